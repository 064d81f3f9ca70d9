// The Qt binding as the workbench's C++ code sees it: script objects of Qt
// objects, text conversion at the boundary, class handles.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <string>
#include <string_view>

#include "vm/value.h"

namespace xb::qt {

// Registers every bound class and the binding's functions with the engine and
// creates the QApplication when none exists. Safe to call more than once.
void install(int& argc, char** argv);

// The live Qt object behind a script object; nullptr for anything else
// (including an object whose Qt object has been deleted).
QObject* objectOf(const Value& v);
template <class T>
T* cast(const Value& v) { return qobject_cast<T*>(objectOf(v)); }

// The one script object of a Qt object, wrapped on first use as its most
// derived bound class; nil for nullptr.
Value wrap(QObject* o);

// CP-437 bytes <-> Unicode.
QString toQString(std::string_view cp437);
std::string fromQString(const QString& s);

// Script value <-> QVariant, as the binding converts arguments and results.
QVariant toVariant(const Value& v);
Value fromVariant(const QVariant& v);

// Class handle of a bound class by Qt class name ("QDialog"); 0 when unbound.
uint16_t classHandle(std::string_view qtClassName);

// Host functions that touch Qt: script threads may not call the functions of
// this module, or the function of this name, any more than the binding's.
void addGuiOnlyModule(const char* module);
void addGuiOnlyFunction(const char* name);

}  // namespace xb::qt

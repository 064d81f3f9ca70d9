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

// ---- nested event loops and the engine ----------------------------------------
// A modal dialog's exec (any nested event loop) runs without the engine, so
// script threads go on while it is open. A ModalRelease lives around the call
// that runs the loop; the call's arguments are converted before it and its
// result after it. Code that Qt calls back during the loop takes the engine
// again with an EngineEntry: the binding's application object does that for
// every event it delivers (signal blocks, timers, deferred deletions, the
// workbench's own connections), so only code that Qt calls outside event
// delivery needs one of its own. Both nest and cost nothing when no loop has
// released the engine; on any thread but the GUI thread they do nothing.
class ModalRelease {
 public:
  ModalRelease();
  ~ModalRelease();
  ModalRelease(const ModalRelease&) = delete;
  ModalRelease& operator=(const ModalRelease&) = delete;
 private:
  bool mine_;
};
class EngineEntry {
 public:
  EngineEntry();
  ~EngineEntry();
  EngineEntry(const EngineEntry&) = delete;
  EngineEntry& operator=(const EngineEntry&) = delete;
 private:
  bool mine_;
};
// True while the GUI thread runs a nested loop without the engine: a script
// thread must not walk Qt objects then.
bool guiLoopUnlocked();

// Host functions that touch Qt: script threads may not call the functions of
// this module, or the function of this name, any more than the binding's.
void addGuiOnlyModule(const char* module);
void addGuiOnlyFunction(const char* name);

}  // namespace xb::qt

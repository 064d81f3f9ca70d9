// The binding's internals: the registry of bound classes, the native handles
// that script objects carry in slot 1, argument matching and result helpers.
//
// A bound class is either a QObject class (its objects hold a QtHandle: a
// guarded pointer to one Qt object, unique per Qt object through the identity
// map), a value class (its objects own a value: QColor, QFont, QVariant...) or
// an item class (QListWidgetItem and friends: a pointer to an item that either
// the script or a Qt container owns). Method tables are written per class;
// QObject classes also reach slots, invokables, signals and properties through
// the meta-object system by name.
#pragma once

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "qtbind/qtbind.h"
#include "vm/api.h"
#include "vm/classes.h"

namespace xb::qt {

// ---- class registry ---------------------------------------------------------

enum class Kind : uint8_t { Object, Value, Item };

struct MethodDef {
  const char* name;
  NativeFn fn;
};

struct ClassDef {
  const char* qtName;              // "QLabel"
  const char* superName;           // bound script superclass, nullptr for a root
  Kind kind;
  const QMetaObject* meta;         // QObject classes only
  NativeFn ctor;                   // the constructor function QLABEL( ... )
  const MethodDef* methods;
  size_t methodCount;
  uint16_t* handle = nullptr;      // receives the class handle (value and item classes)
};

// Each source file that binds classes hands its definitions over at static
// initialisation; install() builds the script classes from them.
struct ClassTable {
  ClassTable(const ClassDef* defs, size_t n);
};
#define XB_QT_CLASSES(table) \
  static ::xb::qt::ClassTable XB_CAT(xb_qtclasses_, __LINE__)(table, sizeof(table) / sizeof(table[0]))
#define XB_METHODS(arr) arr, sizeof(arr) / sizeof(arr[0])

const ClassDef* classDefOf(uint16_t classH);
uint16_t classHandleOfMeta(const QMetaObject* mo);   // nearest bound class, 0 for none

// ---- native handles -----------------------------------------------------------

struct QtHandle : NativeObj {
  QPointer<QObject> ptr;
  QObject* key = nullptr;    // the identity map's key, valid while !dead
  bool owned = false;        // made by a script: deleted when parentless and unreferenced
  bool dead = false;
  QMetaObject::Connection destroyedConn;
  QtHandle();
  const char* typeName() const override { return "QObject"; }
  ~QtHandle() override;
  // The cycle collector sees, as this handle's children, the blocks connected
  // to signals in its Qt subtree and the script objects that the subtree keeps
  // alive, so that a dialog whose button block refers to the dialog is freed.
  void forEachChild(void (*fn)(Value&, void*), void* ud) override;
  void clearChildren() override;
};

struct BoxBase : NativeObj {
  virtual QVariant toVariant() const { return QVariant(); }
};

template <class T>
struct Box : BoxBase {
  T v;
  explicit Box(T x) : v(std::move(x)) {}
  QVariant toVariant() const override {
    if constexpr (std::is_same_v<T, QVariant>) return v;
    else if constexpr (QMetaTypeId2<T>::Defined) return QVariant::fromValue(v);
    else return QVariant();
  }
};

// A value class's script class handle, set when install() builds the class.
template <class T>
uint16_t& boxClass() {
  static uint16_t h = 0;
  return h;
}

// Items (QListWidgetItem, QTableWidgetItem, QStandardItem) live in a container
// that deletes them without telling anyone; the handle checks that the item is
// still in its container before each use.
struct ItemHandle : NativeObj {
  void* item = nullptr;
  int itemKind = 0;                  // ItemKind
  bool owned = true;                 // the script owns it (not in a container)
  QPointer<QObject> container;
  ~ItemHandle() override;
};
enum ItemKind { kListItem = 1, kTableItem = 2, kStdItem = 3 };
uint16_t& itemClass(int itemKind);

// The live item behind a script object, nullptr when none or gone.
void* itemOf(const Value& v, int itemKind);
template <class T>
T* itemAs(const Value& v, int kind) { return static_cast<T*>(itemOf(v, kind)); }
// The one script object of an item; `container` owns it (nullptr: the script does).
Value wrapItem(void* item, int itemKind, QObject* container);
// The item moves into a container (or back to the script with nullptr).
void adoptItem(const Value& v, QObject* container);
void adoptItemPtr(void* item, QObject* container);

// ---- values -----------------------------------------------------------------

template <class T>
T* boxOf(const Value& v) {
  ArrObj* a = arr(v);
  if (!a || a->classH == 0 || a->items.empty()) return nullptr;
  auto* b = nativeOf<Box<T>>(a->items[0]);
  return b ? &b->v : nullptr;
}
BoxBase* anyBox(const Value& v);

template <class T>
Value boxValue(T v) {
  Value o = objectNew(boxClass<T>());
  ArrObj* a = arr(o);
  if (a->items.empty()) a->items.resize(1);
  a->items[0] = pointerValue(new Box<T>(std::move(v)));
  return o;
}

// ---- the receiver -------------------------------------------------------------

// A Qt object that has been deleted: "No exported method" (EG_NOMETHOD, 1004)
// with the message name as operation; the handler's value is the result.
void deadError(Ctx& c);

// The live Qt object of the receiver; raises the dead-object error (nil result)
// and returns nullptr when it is gone.
QObject* selfObject(Ctx& c);
template <class T>
T* selfAs(Ctx& c) {
  QObject* o = selfObject(c);
  if (!o) return nullptr;
  T* t = qobject_cast<T*>(o);
  if (!t) argError(c, 9999);
  return t;
}
template <class T>
T* selfBox(Ctx& c) {
  T* t = boxOf<T>(c.self());
  if (!t) argError(c, 9999);
  return t;
}
template <class T>
T* selfItem(Ctx& c, int kind) {
  T* t = itemAs<T>(c.self(), kind);
  if (!t) deadError(c);
  return t;
}

#define SELF(T)              \
  T* self = selfAs<T>(c);    \
  if (!self) return;
#define NEED(spec) \
  if (!match(c, spec)) return fail(c);

// ---- arguments ------------------------------------------------------------------

// Does the call's argument list fit `spec`? A spec is a comma-separated list of
// N (number), S (text), L (logical), B (code block), A (array), X (anything,
// nil too), or a bound class name (an object of it or of a subclass). A leading
// '?' makes the rest optional: absent or nil. "" matches no arguments.
bool match(Ctx& c, const char* spec);
// Constructor forms: exactly as many arguments as the form names, no nil.
bool matchExact(Ctx& c, const char* spec);
void fail(Ctx& c);   // the argument error, subcode 9999

inline int I(Ctx& c, int i) { return (int)c.arg(i).asInt(); }
inline double D(Ctx& c, int i) { return c.arg(i).asDouble(); }
inline bool L(Ctx& c, int i) { return c.arg(i).asBool(); }
inline bool has(Ctx& c, int i) { return i <= c.argc() && !c.arg(i).isNil(); }
QString S(Ctx& c, int i);
QStringList SL(Ctx& c, int i);   // array of texts or QStringList object
template <class T>
T* O(Ctx& c, int i) { return qobject_cast<T*>(objectOf(c.arg(i))); }
template <class T>
T& V(Ctx& c, int i) { return *boxOf<T>(c.arg(i)); }

// ---- results --------------------------------------------------------------------

inline void retS(Ctx& c, const QString& s) { c.ret(Value::string(fromQString(s))); }
inline void retI(Ctx& c, int64_t n) { c.ret(Value::integer(n)); }
void retD(Ctx& c, double d);
inline void retL(Ctx& c, bool b) { c.ret(Value::logical(b)); }
inline void retO(Ctx& c, QObject* o) { c.ret(wrap(o)); }
template <class T>
void retV(Ctx& c, T v) { c.ret(boxValue<T>(std::move(v))); }
Value numberValue(double d);
Value stringList(const QStringList& l);

// ---- object identity and lifetime ---------------------------------------------------

// Wraps a Qt object that a constructor function just made: the script owns it.
Value adopt(QObject* o);
// Nesting depth of callbacks from Qt (signals, events); objects are deleted
// with deleteLater while it is above zero or an event loop runs.
struct CallbackScope {
  CallbackScope();
  ~CallbackScope();
};
void disposeObject(QObject* o);
// A layout holds a widget that has no parent yet: the widget's script object
// (and so the widget) stays alive as long as the layout does or until the
// widget gets a parent.
void keepWith(QObject* keeper, QObject* o);

// Makes sure a QApplication exists before a widget is made.
void ensureApp();
// The application object the binding makes (its event delivery takes the
// engine back during nested loops, modal_loop.cpp).
QApplication* newApplication(int& argc, char** argv);

// Constructor functions of the common forms: T( [oParent] ).
template <class T>
void newWidget(Ctx& c) {
  ensureApp();
  T* w = matchExact(c, "QWidget") ? new T(qobject_cast<QWidget*>(objectOf(c.arg(1)))) : new T();
  c.ret(adopt(w));
}
template <class T>
void newChildObject(Ctx& c) {
  ensureApp();
  T* o = matchExact(c, "QObject") ? new T(objectOf(c.arg(1))) : new T();
  c.ret(adopt(o));
}

// ---- meta-object calls --------------------------------------------------------------

NativeFn metaResolver(uint16_t classH, const std::string& upperMsg);
// Converts a script value to a QVariant of meta type `typeId` (or named type);
// false when the value does not fit.
bool argToVariant(const Value& v, int typeId, const QByteArray& typeName, QVariant& out);
// Converts a signal's or call's raw argument of a type to a script value.
Value rawToValue(int typeId, const QByteArray& typeName, const void* data, QObject* context);

// Registered by signals.cpp: CONNECT and DISCONNECT of QObject.
void connectMethod(Ctx& c);
// The block a signal relay holds, nullptr when `o` is no relay.
Value* relayBlock(QObject* o);
void disconnectMethod(Ctx& c);

}  // namespace xb::qt

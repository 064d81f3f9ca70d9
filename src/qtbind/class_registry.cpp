// The registry of bound classes: builds one script class per bound Qt class
// (superclasses first), registers the constructor functions, and answers which
// script class a Qt object belongs to (its most derived bound class).
#include <QApplication>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

// Held in a function-local static, so ClassTable constructors running at static initialisation in
// other files find the vector already made.
std::vector<const ClassDef*>& pendingDefs() {
  static std::vector<const ClassDef*> v;
  return v;
}

struct Registry {
  std::unordered_map<uint16_t, const ClassDef*> byHandle;
  std::unordered_map<const QMetaObject*, uint16_t> byMeta;
  std::unordered_map<std::string, uint16_t> byName;   // upper-case Qt name
  bool built = false;
};
Registry& reg() {
  static Registry r;
  return r;
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (auto& ch : u) ch = (char)toupper((unsigned char)ch);
  return u;
}

// obj:New( ... ) makes a new object of the receiver's class, as the class's
// constructor function would.
void newMessage(Ctx& c) {
  for (uint16_t h = classOf(c.self()); h;) {
    const ClassDef* d = classDefOf(h);
    if (d && d->ctor) return d->ctor(c);
    break;
  }
}

// Builds in passes until a pass adds nothing. A definition is built only once its superclass name
// is registered, and later entries in a pass see earlier ones. A definition whose superclass never
// appears stays unbuilt, with no error.
void buildClasses() {
  Registry& r = reg();
  if (r.built) return;
  // Set before building, so a second call or a re-entrant call returns at once.
  r.built = true;
  auto& defs = pendingDefs();
  std::vector<bool> done(defs.size(), false);
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 0; i < defs.size(); ++i) {
      if (done[i]) continue;
      const ClassDef* d = defs[i];
      std::vector<uint16_t> supers;
      if (d->superName) {
        auto it = r.byName.find(upper(d->superName));
        if (it == r.byName.end()) continue;   // its superclass first
        supers.push_back(it->second);
      }
      std::string name = upper(d->qtName);
      uint16_t h = classNew(name, supers, supers.empty() ? 1 : 0);
      for (size_t m = 0; m < d->methodCount; ++m) classAddNative(h, d->methods[m].name, d->methods[m].fn);
      if (d->kind == Kind::Object) {
        classSetResolver(h, metaResolver);
        // Lets classHandleOfMeta map a Qt object's meta-object to its script class.
        if (d->meta) r.byMeta[d->meta] = h;
      }
      // NEW is added to root classes only; subclasses inherit it, and newMessage dispatches on the
      // receiver's actual class.
      if (supers.empty() && d->ctor) classAddNative(h, "NEW", newMessage);
      if (d->handle) *d->handle = h;
      r.byHandle[h] = d;
      r.byName[name] = h;
      // Each constructor becomes a function of module "qtbind" under the upper-case class name.
      if (d->ctor) registerFunction("qtbind", name.c_str(), d->ctor);
      done[i] = true;
      progress = true;
    }
  }
}

// Qt objects belong to the GUI thread: the engine refuses the binding's
// constructors and the methods of its objects in script threads.
std::vector<std::string>& guiOnlyModules() {
  static std::vector<std::string> m{"qtbind"};
  return m;
}
std::vector<std::string>& guiOnlyFunctions() {
  static std::vector<std::string> f;
  return f;
}

// A call is a Qt call when its function belongs to a listed module or has a listed name. It is
// also one when its receiver is an object whose first slot holds one of the binding's three native
// handle kinds.
bool isQtCall(const Symbol* fn, const Value& self) {
  if (fn) {
    for (const auto& m : guiOnlyModules())
      if (fn->module && m == fn->module) return true;
    for (const auto& n : guiOnlyFunctions())
      if (n == fn->name) return true;
  }
  ArrObj* a = arr(self);
  if (!a || !a->classH || a->items.empty()) return false;
  const Value& h = a->items[0];
  return nativeOf<QtHandle>(h) || nativeOf<BoxBase>(h) || nativeOf<ItemHandle>(h);
}
// The comma expression installs the filter during static initialisation.
[[maybe_unused]] const bool kGuiThreadOnly = (setGuiCallFilter(isQtCall), true);

}  // namespace

void addGuiOnlyModule(const char* module) { guiOnlyModules().push_back(module); }
void addGuiOnlyFunction(const char* name) { guiOnlyFunctions().push_back(name); }

ClassTable::ClassTable(const ClassDef* defs, size_t n) {
  // Only pointers are kept, so each table must outlive install(); the tables given are static
  // arrays.
  for (size_t i = 0; i < n; ++i) pendingDefs().push_back(&defs[i]);
}

const ClassDef* classDefOf(uint16_t classH) {
  auto& m = reg().byHandle;
  auto it = m.find(classH);
  return it == m.end() ? nullptr : it->second;
}

uint16_t classHandleOfMeta(const QMetaObject* mo) {
  auto& m = reg().byMeta;
  // Walks up the meta-object chain, so an unbound class maps to its nearest bound ancestor. For
  // example, QRadioButton maps to QAbstractButton.
  for (; mo; mo = mo->superClass()) {
    auto it = m.find(mo);
    if (it != m.end()) return it->second;
  }
  return 0;
}

uint16_t classHandle(std::string_view qtClassName) {
  auto& m = reg().byName;
  // The lookup ignores case because the name is upper-cased; an unknown name gives 0.
  auto it = m.find(upper(qtClassName));
  return it == m.end() ? 0 : it->second;
}

uint16_t& itemClass(int itemKind) {
  static uint16_t h[4] = {0, 0, 0, 0};
  // Kinds 1 to 3 get their own slots; any other value shares a slot through its low two bits.
  return h[itemKind & 3];
}

void ensureApp() {
  if (QCoreApplication::instance()) return;
  // With no display variable set, the offscreen platform is chosen so that widgets can still be
  // made.
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The statics keep argc and argv valid for the application's whole life, which QApplication
  // requires.
  static int argc = 1;
  static char name[] = "lumenkite";
  static char* argv[] = {name, nullptr};
  newApplication(argc, argv);
}

// Unlike ensureApp, install uses the caller's argc and argv and then builds the classes; ensureApp
// never builds them.
void install(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    newApplication(argc, argv);
  }
  buildClasses();
}

}  // namespace xb::qt

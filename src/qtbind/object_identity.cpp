// One script object per Qt object, and who keeps whom alive.
//
// The identity map holds every wrapped QObject. While the Qt object has a
// parent (or was not made by a script) the map holds a counted reference to its
// script object, so data added to it survive as long as the Qt object does.
// A script-made object without a parent is held weakly: when the script lets
// go of it, the script object is freed and the Qt object deleted (at once, or
// with deleteLater inside a callback from Qt or an event loop). Parent changes
// are followed through an event filter. When Qt deletes an object first, its
// handle turns dead and any later use raises an error.
#include <QApplication>
#include <QChildEvent>
#include <QPointer>
#include <QThread>
#include <unordered_map>

#include "qtbind/binding.h"

namespace xb::qt {

namespace {

struct Entry {
  ArrObj* obj;
  QtHandle* h;
  Value strongRef;   // the counted reference while the Qt object keeps it alive
  QPointer<QObject> keeper;   // a layout holding this parentless widget
  bool strong() const { return !strongRef.isNil(); }
};

// Never destroyed: script objects may still be freed while the process exits.
std::unordered_map<QObject*, Entry>& objects() {
  static auto* m = new std::unordered_map<QObject*, Entry>();
  return *m;
}

int gDepth = 0;

void onDestroyed(QObject* o);
void recheck(QObject* o);

class Watcher : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::ParentChange && e->type() != QEvent::ChildAdded) return false;
    EngineEntry entry;
    if (e->type() == QEvent::ParentChange) {
      CallbackScope s;
      recheck(o);
    } else if (e->type() == QEvent::ChildAdded) {
      CallbackScope s;
      recheck(static_cast<QChildEvent*>(e)->child());
    }
    return false;
  }
};

Watcher* watcher() {
  static Watcher* w = new Watcher();
  return w;
}

bool wantsStrong(QObject* o, bool owned) { return !owned || o->parent() != nullptr; }

// Parentless widgets that a layout holds, by layout.
std::unordered_map<QObject*, std::vector<QObject*>>& keptBy() {
  static auto* m = new std::unordered_map<QObject*, std::vector<QObject*>>();
  return *m;
}

void onDestroyed(QObject* o) {
  EngineEntry entry;
  auto& m = objects();
  auto it = m.find(o);
  if (it == m.end()) return;
  Value keep = std::move(it->second.strongRef);
  it->second.h->dead = true;
  m.erase(it);
  CallbackScope s;
  keep = Value();
}

void recheck(QObject* o) {
  auto& m = objects();
  auto it = m.find(o);
  if (it == m.end() || !it->second.h->owned) return;
  bool s = o->parent() != nullptr || it->second.keeper;
  if (s == it->second.strong()) return;
  if (s) {
    it->second.strongRef = Value::fromObj(Type::Array, it->second.obj);
  } else {
    Value drop = std::move(it->second.strongRef);
    drop = Value();   // may free the script object and delete o later
  }
}

Value wrapNew(QObject* o, bool owned) {
  uint16_t h = classHandleOfMeta(o->metaObject());
  if (!h) h = classHandle("QObject");
  if (!h) return Value();
  Value v = objectNew(h);
  ArrObj* a = arr(v);
  if (a->items.empty()) a->items.resize(1);
  auto* hd = new QtHandle();
  hd->ptr = o;
  hd->key = o;
  hd->owned = owned;
  a->items[0] = pointerValue(hd);
  Entry& e = objects()[o];
  e.obj = a;
  e.h = hd;
  e.strongRef = wantsStrong(o, owned) ? v : Value();
  hd->destroyedConn = QObject::connect(o, &QObject::destroyed, watcher(), [o] { onDestroyed(o); });
  o->installEventFilter(watcher());
  return v;
}

// Reports (or clears) what the Qt subtree under `list` holds: relay blocks, and
// the counted references of wrapped descendants, whose own handles cover the
// rest of their subtrees.
void visitSubtree(const QObjectList& list, void (*fn)(Value&, void*), void* ud, bool clear) {
  auto& m = objects();
  for (QObject* ch : list) {
    if (Value* b = relayBlock(ch)) {
      if (clear) *b = Value();
      else fn(*b, ud);
      continue;
    }
    auto it = m.find(ch);
    if (it != m.end() && it->second.strong()) {
      if (clear) it->second.strongRef = Value();
      else fn(it->second.strongRef, ud);
      continue;
    }
    visitSubtree(ch->children(), fn, ud, clear);
  }
}

}  // namespace

QtHandle::QtHandle() { gcLink(this); }

// The parentless widgets that the layout `o` holds, while they stay so.
void visitKept(QObject* o, void (*fn)(Value&, void*), void* ud, bool clear) {
  auto k = keptBy().find(o);
  if (k == keptBy().end()) return;
  auto& m = objects();
  for (QObject* w : k->second) {
    auto it = m.find(w);
    if (it == m.end() || it->second.keeper != o || !it->second.strong() || w->parent()) continue;
    if (clear) it->second.strongRef = Value();
    else fn(it->second.strongRef, ud);
  }
}

// A script thread that collects garbage while the GUI thread runs a modal
// loop must not walk Qt's object trees: the handle then reports nothing, which
// only keeps what it holds alive until a later collection.
void QtHandle::forEachChild(void (*fn)(Value&, void*), void* ud) {
  if (!onMainThread() && guiLoopUnlocked()) return;
  QObject* o = ptr.data();
  if (!o || dead) return;
  visitSubtree(o->children(), fn, ud, false);
  visitKept(o, fn, ud, false);
}

void QtHandle::clearChildren() {
  if (!onMainThread() && guiLoopUnlocked()) return;
  QObject* o = ptr.data();
  if (!o || dead) return;
  visitSubtree(o->children(), nullptr, nullptr, true);
  visitKept(o, nullptr, nullptr, true);
}

void keepWith(QObject* keeper, QObject* o) {
  if (!keeper || !o || o->parent()) return;
  auto& m = objects();
  auto it = m.find(o);
  if (it == m.end() || !it->second.h->owned) return;
  it->second.keeper = keeper;
  if (!it->second.strong()) it->second.strongRef = Value::fromObj(Type::Array, it->second.obj);
  auto& list = keptBy()[keeper];
  if (list.empty()) {
    // When the layout goes, the widgets it held are the script's again.
    QObject::connect(keeper, &QObject::destroyed, watcher(), [keeper] {
      EngineEntry entry;
      auto k = keptBy().find(keeper);
      if (k == keptBy().end()) return;
      std::vector<QObject*> held = std::move(k->second);
      keptBy().erase(k);
      CallbackScope s;
      for (QObject* w : held) recheck(w);
    });
  }
  list.push_back(o);
}

CallbackScope::CallbackScope() { ++gDepth; }
CallbackScope::~CallbackScope() { --gDepth; }

void disposeObject(QObject* o) {
  if (o == QCoreApplication::instance()) return;
  if (gDepth > 0 || QThread::currentThread()->loopLevel() > 0) o->deleteLater();
  else delete o;
}

QtHandle::~QtHandle() {
  gcUnlink(this);
  if (dead) return;
  auto& m = objects();
  auto it = m.find(key);
  if (it != m.end() && it->second.h == this) m.erase(it);
  QObject::disconnect(destroyedConn);
  if (!onMainThread()) {
    // The last reference went in a script thread: Qt is left to the GUI
    // thread. The guarded pointer is copied, not made anew from the object,
    // which the GUI thread may be deleting meanwhile.
    QPointer<QObject> p = ptr;
    if (p.isNull()) return;
    bool own = owned;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [p, own] {
          if (!p) return;
          p->removeEventFilter(watcher());
          if (own && !p->parent()) disposeObject(p);
        },
        Qt::QueuedConnection);
    return;
  }
  QObject* o = ptr.data();
  if (!o) return;
  o->removeEventFilter(watcher());
  if (owned && !o->parent()) disposeObject(o);
}

QObject* objectOf(const Value& v) {
  ArrObj* a = arr(v);
  if (!a || a->classH == 0 || a->items.empty()) return nullptr;
  const Value& s = a->items[0];
  if (s.type != Type::Pointer || (s.flags & Value::kRawPtr)) return nullptr;
  auto* h = dynamic_cast<QtHandle*>(s.u.o);
  return h ? h->ptr.data() : nullptr;
}

Value wrap(QObject* o) {
  if (!o) return Value();
  auto& m = objects();
  auto it = m.find(o);
  if (it != m.end()) return Value::fromObj(Type::Array, it->second.obj);
  return wrapNew(o, false);
}

Value adopt(QObject* o) {
  if (!o) return Value();
  auto& m = objects();
  auto it = m.find(o);
  if (it != m.end()) return Value::fromObj(Type::Array, it->second.obj);
  return wrapNew(o, true);
}

QObject* selfObject(Ctx& c) {
  ArrObj* a = arr(c.self());
  QtHandle* h = nullptr;
  if (a && !a->items.empty()) {
    const Value& s = a->items[0];
    if (s.type == Type::Pointer && !(s.flags & Value::kRawPtr)) h = dynamic_cast<QtHandle*>(s.u.o);
  }
  if (h && h->ptr) return h->ptr.data();
  deadError(c);
  return nullptr;
}

void deadError(Ctx& c) { substError(c, EG_NOMETHOD, 1004); }

void fail(Ctx& c) { argError(c, 9999); }

}  // namespace xb::qt

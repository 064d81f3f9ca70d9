// The list of containers and the cycle collector.
//
// Reference counting frees everything but cycles. The collector uses trial
// deletion: every listed container starts with its count, and each reference
// from another listed container is subtracted. What is left over comes from
// outside the list (the VM stack, statics, memvars, C++ holders), so those
// containers and everything reachable from them are alive; the rest is garbage.
#include "gc_internal.h"

namespace xb {

namespace {
GcObj*& listHead() {
  static GcObj* head = nullptr;
  return head;
}
size_t& listCount() {
  static size_t n = 0;
  return n;
}
size_t& allocsSinceCollect() {
  static size_t n = 0;
  return n;
}
bool g_collecting = false;
size_t g_liveAfterCollect = 0;
}  // namespace

void gcLink(GcObj* o) {
  GcObj*& head = listHead();
  o->gcPrev = nullptr;
  o->gcNext = head;
  if (head) head->gcPrev = o;
  head = o;
  o->onGcList = true;
  ++listCount();
  ++allocsSinceCollect();
}

void gcUnlink(GcObj* o) {
  if (!o->onGcList) return;
  GcObj*& head = listHead();
  if (o->gcPrev) o->gcPrev->gcNext = o->gcNext;
  else head = o->gcNext;
  if (o->gcNext) o->gcNext->gcPrev = o->gcPrev;
  o->gcPrev = o->gcNext = nullptr;
  o->onGcList = false;
  --listCount();
}

// Freeing one object can free what it holds; a queue instead of recursion
// keeps long chains (a list of a million nested arrays) off the C++ stack.
void gcFree(GcObj* o) {
  static std::vector<GcObj*>* pending = new std::vector<GcObj*>();
  static bool freeing = false;
  pending->push_back(o);
  if (freeing) return;
  freeing = true;
  while (!pending->empty()) {
    GcObj* x = pending->back();
    pending->pop_back();
    delete x;
  }
  freeing = false;
}

HashObj::~HashObj() {
  gcUnlink(this);
  hashIndexFree(this);
}
void HashObj::clearChildren() {
  std::vector<std::pair<Value, Value>> t;
  t.swap(pairs);
  defaultValue = Value();
  hashIndexFree(this);
}

static void subtractChild(Value& v, void*) {
  if (v.isGc()) {
    GcObj* c = v.u.o;
    if (c->onGcList && c->gcRefs > 0) --c->gcRefs;
  }
}

static void markChild(Value& v, void* ud) {
  if (v.isGc()) {
    GcObj* c = v.u.o;
    if (c->onGcList && c->gcColor == 0) {
      c->gcColor = 1;
      static_cast<std::vector<GcObj*>*>(ud)->push_back(c);
    }
  }
}

size_t gcLiveContainers() { return listCount(); }

void collectGarbage() {
  if (g_collecting) return;
  g_collecting = true;
  allocsSinceCollect() = 0;
  for (GcObj* o = listHead(); o; o = o->gcNext) {
    o->gcRefs = o->rc;
    o->gcColor = 0;
  }
  for (GcObj* o = listHead(); o; o = o->gcNext) o->forEachChild(subtractChild, nullptr);
  std::vector<GcObj*> work;
  for (GcObj* o = listHead(); o; o = o->gcNext)
    if (o->gcRefs > 0 && o->gcColor == 0) {
      o->gcColor = 1;
      work.push_back(o);
    }
  while (!work.empty()) {
    GcObj* o = work.back();
    work.pop_back();
    o->forEachChild(markChild, &work);
  }
  std::vector<GcObj*> garbage;
  for (GcObj* o = listHead(); o; o = o->gcNext)
    if (o->gcColor == 0) garbage.push_back(o);
  for (GcObj* o : garbage) incRef(o);
  for (GcObj* o : garbage) o->clearChildren();
  g_collecting = false;
  for (GcObj* o : garbage) decRef(o);
  g_liveAfterCollect = listCount();
  allocsSinceCollect() = 0;
}

void gcMaybeCollect() {
  // collect when as many containers were made as were alive after the last
  // collection (at least 20000): the cost stays proportional to the work done
  size_t n = allocsSinceCollect();
  if (n > 20000 && n > g_liveAfterCollect) collectGarbage();
}

}  // namespace xb

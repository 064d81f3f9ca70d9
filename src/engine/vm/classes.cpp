// The class engine: class records, instance slots, message lookup and the
// execution of each kind of message.
#include "classes.h"

#include <chrono>

#include <unordered_map>
#include <unordered_set>

#include "hash.h"
#include "vm_internal.h"

namespace xb {

namespace {

// One entry per message of a class; kind selects which of the other fields is used.
struct MethodRec {
  int kind = kMsgMethod;
  Symbol* fnSym = nullptr;     // kMsgMethod
  Value block;                 // kMsgInline
  NativeFn native = nullptr;   // kMsgNative
  int slot = 0;                // data: absolute slot; class data: index
  bool assign = false;
  uint16_t superH = 0;         // kMsgSuper
  uint16_t scope = 0;          // visibility flags as __CLSADDMSG gives them
};

// Slots 1..superDatas of an instance belong to the superclasses, and superDatas+1..datas to the
// class itself. classData is indexed 1-based by MethodRec::slot of kMsgClassData entries.
struct ClassRec {
  std::string name;
  std::vector<uint16_t> supers;
  int superDatas = 0;
  int datas = 0;               // total, supers included
  std::unordered_map<Symbol*, MethodRec> msgs;
  std::vector<Symbol*> order;  // messages in order of addition
  std::vector<std::pair<int, Value>> inits;
  std::vector<Value> classData;
  MsgResolver resolver = nullptr;
  bool scriptMade = false;
  bool locked = false;         // __CLSLOCK: no further changes
  uint64_t owner = 0;          // serial of the module that made it (scripts)
  std::vector<Symbol*> friends;
  Symbol* onError = nullptr;   // error handler method function
};

// Classes that answer messages sent to values of each scalar type
// (ASSOCIATE CLASS); 0 = none, the built-in answers only.
uint16_t g_scalarClass[(int)Type::Ref + 1] = {};
// The root class every script class falls back to (0 until it exists).
uint16_t g_rootClass = 0;

// A handle is the index plus one, so 0 is never a class. push_back can move every record, so a
// ClassRec pointer from rec() must not be held across a class creation.
std::vector<ClassRec>& classes() {
  static std::vector<ClassRec> c;
  return c;
}

// Handle 0, or a handle past the last class, gives nullptr.
ClassRec* rec(uint16_t h) {
  auto& c = classes();
  return h >= 1 && h <= c.size() ? &c[h - 1] : nullptr;
}

// Receiver stand-in for Super: messages are looked up from `h`, Self stays.
struct SuperObj : NativeObj {
  Value self;
  uint16_t h = 0;
  const char* typeName() const override { return "super"; }
};

// Searches depth-first, so the first listed superclass wins over later ones. The depth limit stops
// a cycle of supers from recursing forever.
const MethodRec* findMethod(uint16_t h, Symbol* msg, int depth = 0) {
  ClassRec* c = rec(h);
  if (!c || depth > 64) return nullptr;
  auto it = c->msgs.find(msg);
  if (it != c->msgs.end()) return &it->second;
  for (uint16_t s : c->supers)
    if (const MethodRec* m = findMethod(s, msg, depth + 1)) return m;
  return nullptr;
}

// A direct-mapped cache of lookups; any change to any class empties it.
struct CacheEnt {
  uint32_t epoch = 0;
  uint16_t h = 0;
  Symbol* sym = nullptr;
  const MethodRec* m = nullptr;
};
CacheEnt g_cache[1024];
uint32_t g_epoch = 1;
void classesChanged() { ++g_epoch; }

const MethodRec* resolveUncached(uint16_t h, Symbol* msg);
const MethodRec* resolveMethod(uint16_t h, Symbol* msg) {
  // The slot mixes bits 4..13 of the symbol's address with the class handle. For h = 1 the handle
  // part is 433 (2654435761 & 1023). A stale epoch makes every old entry miss after any class
  // change.
  CacheEnt& e = g_cache[(((uintptr_t)msg >> 4) ^ (h * 2654435761u)) & 1023];
  if (e.epoch == g_epoch && e.h == h && e.sym == msg) return e.m;
  const MethodRec* m = resolveUncached(h, msg);
  // Only hits are cached, so a message added later is still found on the next lookup.
  if (m) e = {g_epoch, h, msg, m};
  return m;
}

// Own and inherited messages come first. Only then are the classes' resolvers asked, breadth-first
// over at most 64 classes.
const MethodRec* resolveUncached(uint16_t h, Symbol* msg) {
  if (const MethodRec* m = findMethod(h, msg)) return m;
  // resolvers of the class and its supers (the Qt binding)
  std::vector<uint16_t> todo{h};
  for (size_t i = 0; i < todo.size() && i < 64; ++i) {
    ClassRec* c = rec(todo[i]);
    if (!c) continue;
    if (c->resolver) {
      if (NativeFn fn = c->resolver(todo[i], msg->name)) {
        MethodRec m;
        m.kind = kMsgNative;
        m.native = fn;
        // The resolver's answer is stored as a native message of the class whose resolver
        // answered, so it is asked only once. The epoch is bumped before resolveMethod caches the
        // result, so that entry stays valid under the new epoch.
        auto& slot = c->msgs[msg];
        slot = m;
        c->order.push_back(msg);
        classesChanged();
        return &slot;
      }
    }
    for (uint16_t s : c->supers) todo.push_back(s);
  }
  // a script class answers the root class's messages last
  if (g_rootClass && h != g_rootClass && rec(h) && rec(h)->scriptMade) return findMethod(g_rootClass, msg);
  return nullptr;
}

// Initial values that are arrays or hashes are copied for each new object.
Value cloneInit(const Value& v, int depth = 0) {
  // Plain arrays are copied element by element to depth 64, so instances do not share them.
  // Objects and scalars are shared as they are.
  if (v.type == Type::Array && !v.isObject() && depth < 64) {
    Value c = newArray(arr(v)->items.size());
    for (size_t i = 0; i < arr(v)->items.size(); ++i) arr(c)->items[i] = cloneInit(arr(v)->items[i], depth + 1);
    return c;
  }
  if (v.type == Type::Hash) return hashes::clone(hash(v));
  return v;
}

void collectInits(uint16_t h, ArrObj* o, int depth = 0) {
  ClassRec* c = rec(h);
  if (!c || depth > 64) return;
  // Superclass initial values are applied first, so a subclass value for the same slot overwrites
  // them. Slots outside the instance are ignored.
  for (uint16_t s : c->supers) collectInits(s, o, depth + 1);
  for (auto& [slot, v] : c->inits)
    if (slot >= 1 && slot <= (int)o->items.size()) {
      o->items[slot - 1] = cloneInit(v);
    }
}

// Clears the receiver and every argument above it on the stack, then leaves exactly one value, the
// result, at recv. Each dispatched message ends in this state.
void setResult(Value* recv, Value v) {
  VmState& s = vm();
  for (Value* p = recv; p < s.sp; ++p) *p = Value();
  recv[0] = std::move(v);
  s.sp = recv + 1;
}

}  // namespace

uint16_t classNew(std::string_view name, const std::vector<uint16_t>& supers, int ownDatas) {
  classesChanged();
  auto& c = classes();
  ClassRec r;
  r.name = upperName(name);
  // Superclass handles with no class are dropped. superDatas is the sum of the valid supers' slot
  // counts, e.g. supers of 2 and 3 slots put own slot 1 at absolute slot 6.
  for (uint16_t s : supers)
    if (rec(s)) {
      r.supers.push_back(s);
      r.superDatas += rec(s)->datas;
    }
  r.datas = r.superDatas + ownDatas;
  c.push_back(std::move(r));
  uint16_t h = (uint16_t)c.size();
  // SUPER and each superclass name reach the superclass's methods
  if (!supers.empty() && rec(supers[0])) {
    MethodRec m;
    m.kind = kMsgSuper;
    m.superH = supers[0];
    rec(h)->msgs[getSymbol("SUPER")] = m;
    for (uint16_t s : rec(h)->supers) {
      MethodRec ms = m;
      ms.superH = s;
      rec(h)->msgs[getSymbol(rec(s)->name)] = ms;
    }
  }
  return h;
}

// A class made again by a script run (same name) reuses its record, so that
// running a script many times does not add classes.
uint16_t classNewForScript(std::string_view name, const std::vector<uint16_t>& supers, int ownDatas) {
  std::string u = upperName(name);
  auto& c = classes();
  uint64_t owner = callerModuleSerial();
  classesChanged();
  for (size_t i = 0; i < c.size(); ++i)
    if (c[i].scriptMade && c[i].name == u && !moduleSerialLoaded(c[i].owner)) {
      ClassRec fresh;
      fresh.name = u;
      fresh.scriptMade = true;
      fresh.owner = owner;
      c[i] = std::move(fresh);
      uint16_t h = (uint16_t)(i + 1);
      for (uint16_t s : supers)
        if (rec(s) && s != h) {
          rec(h)->supers.push_back(s);
          rec(h)->superDatas += rec(s)->datas;
        }
      rec(h)->datas = rec(h)->superDatas + ownDatas;
      if (!rec(h)->supers.empty()) {
        MethodRec m;
        m.kind = kMsgSuper;
        m.superH = rec(h)->supers[0];
        rec(h)->msgs[getSymbol("SUPER")] = m;
        for (uint16_t s : rec(h)->supers) {
          MethodRec ms = m;
          ms.superH = s;
          rec(h)->msgs[getSymbol(rec(s)->name)] = ms;
        }
      }
      return h;
    }
  uint16_t h = classNew(name, supers, ownDatas);
  rec(h)->scriptMade = true;
  rec(h)->owner = owner;
  return h;
}

uint16_t classFind(std::string_view name) {
  std::string u = upperName(name);
  auto& c = classes();
  // Searches from the newest record, so the latest class of a name wins.
  for (size_t i = c.size(); i-- > 0;)
    if (c[i].name == u) return (uint16_t)(i + 1);
  return 0;
}

const std::string& className(uint16_t h) {
  static const std::string empty;
  ClassRec* c = rec(h);
  return c ? c->name : empty;
}

int classDataCount(uint16_t h) {
  ClassRec* c = rec(h);
  return c ? c->datas : 0;
}

int classIncData(uint16_t h) {
  ClassRec* c = rec(h);
  if (!c) return 0;
  // Returns the new slot as an own number: with superDatas 3 and datas 5, datas becomes 6 and the
  // result is 3.
  ++c->datas;
  return c->datas - c->superDatas;
}

int classSlotIndex(uint16_t h, int ownSlot) {
  ClassRec* c = rec(h);
  return c ? c->superDatas + ownSlot : ownSlot;
}

static void addMethod(uint16_t h, std::string_view msg, MethodRec m) {
  classesChanged();
  ClassRec* c = rec(h);
  // A locked class ignores new messages. Re-adding an existing message replaces it but keeps its
  // first position in order.
  if (!c || c->locked) return;
  Symbol* s = getSymbol(msg);
  if (!c->msgs.count(s)) c->order.push_back(s);
  c->msgs[s] = std::move(m);
}

void classAddNative(uint16_t h, std::string_view msg, NativeFn fn) {
  MethodRec m;
  m.kind = kMsgNative;
  m.native = fn;
  addMethod(h, msg, std::move(m));
}

void classAddInline(uint16_t h, std::string_view msg, Value block) {
  MethodRec m;
  m.kind = kMsgInline;
  m.block = std::move(block);
  addMethod(h, msg, std::move(m));
}

void classAddMethod(uint16_t h, std::string_view msg, Symbol* fn) {
  MethodRec m;
  m.kind = kMsgMethod;
  m.fnSym = fn;
  addMethod(h, msg, std::move(m));
}

void classAddVirtual(uint16_t h, std::string_view msg) {
  MethodRec m;
  m.kind = kMsgVirtual;
  addMethod(h, msg, std::move(m));
}

void classSetOnError(uint16_t h, Symbol* fn) {
  if (ClassRec* c = rec(h)) {
    c->onError = fn;
    classesChanged();
  }
}

// The error handler of a class or the nearest super that has one.
static Symbol* findOnError(uint16_t h) {
  // Breadth-first over at most 64 classes: the class itself, then its supers nearest first.
  std::vector<uint16_t> todo{h};
  for (size_t i = 0; i < todo.size() && i < 64; ++i) {
    ClassRec* c = rec(todo[i]);
    if (!c) continue;
    if (c->onError) return c->onError;
    for (uint16_t s : c->supers) todo.push_back(s);
  }
  return nullptr;
}

void classAddDataAccess(uint16_t h, std::string_view msg, int slot, bool assign) {
  // Slots outside 1..65535 are dropped without adding the message.
  if (slot < 1 || slot > 65535) return;
  MethodRec m;
  m.kind = kMsgData;
  m.slot = slot;
  m.assign = assign;
  addMethod(h, msg, std::move(m));
}

void classAddData(uint16_t h, std::string_view msg, int slot, Value init) {
  if (slot < 1 || slot > 65535) return;
  classAddDataAccess(h, msg, slot, false);
  // The setter is the same name with a leading underscore on the same slot. A nil init is not
  // recorded, so such a slot starts as nil.
  classAddDataAccess(h, "_" + upperName(msg), slot, true);
  ClassRec* c = rec(h);
  if (c && !init.isNil()) c->inits.emplace_back(slot, std::move(init));
}

void classAddClassData(uint16_t h, std::string_view msg, Value init) {
  ClassRec* c = rec(h);
  if (!c) return;
  // The value lives in the class record. Getter and setter share its 1-based index.
  c->classData.push_back(std::move(init));
  int idx = (int)c->classData.size();
  MethodRec m;
  m.kind = kMsgClassData;
  m.slot = idx;
  addMethod(h, msg, m);
  m.assign = true;
  addMethod(h, "_" + upperName(msg), m);
}

void classSetResolver(uint16_t h, MsgResolver r) {
  classesChanged();
  if (ClassRec* c = rec(h)) c->resolver = r;
}

bool classHasMessage(uint16_t h, std::string_view msg) {
  Symbol* s = findSymbol(msg);
  // An unknown name creates its symbol here.
  if (!s) s = getSymbol(msg);
  if (resolveMethod(h, s)) return true;
  // These two are answered by dispatchMessage itself when no method exists.
  return s->name == "CLASSNAME" || s->name == "CLASSH";
}

bool classIsA(uint16_t h, uint16_t base) {
  // Handle 0 is never a class, not even of itself.
  if (h == base) return h != 0;
  ClassRec* c = rec(h);
  if (!c) return false;
  for (uint16_t s : c->supers)
    if (classIsA(s, base)) return true;
  return false;
}

uint16_t classOf(const Value& v) { return v.isObject() ? arr(v)->classH : 0; }

uint16_t classOfValue(const Value& v) {
  if (v.isObject()) return arr(v)->classH;
  if (auto* so = nativeOf<SuperObj>(v)) return so->h;
  if ((int)v.type < (int)Type::Ref) return g_scalarClass[(int)v.type];
  return 0;
}

Value objectNew(uint16_t h) {
  auto* o = new ArrObj();
  Value v = Value::fromObj(Type::Array, o);
  ClassRec* c = rec(h);
  // An unknown handle gives a plain empty array with no class.
  if (!c) return v;
  o->classH = h;
  o->items.resize(c->datas);
  collectInits(h, o);
  return v;
}

std::vector<std::string> classMessageNames(uint16_t h) {
  std::vector<std::string> out;
  std::vector<uint16_t> todo{h};
  for (size_t i = 0; i < todo.size() && i < 64; ++i) {
    ClassRec* c = rec(todo[i]);
    if (!c) continue;
    // Own messages come first, then supers breadth-first. A name already listed is skipped, so an
    // overridden message appears once.
    for (Symbol* s : c->order) {
      bool dup = false;
      for (auto& n : out) dup = dup || n == s->name;
      if (!dup) out.push_back(s->name);
    }
    for (uint16_t s : c->supers) todo.push_back(s);
  }
  return out;
}

// Calls a method's function with Self; its frame names `msg`.
static void callMethodFunction(Symbol* fs, Symbol* msg, Value* recv, int argc) {
  // Self is copied first because the call's result overwrites the stack slots. Arguments start at
  // recv+1, and the result is left in recv[1].
  Value self = *recv;
  if (fs->func) {
    callFunctionAt(static_cast<Function*>(fs->func), fs, recv + 1, argc, &self, msg);
  } else if (fs->native || fs->closure) {
    callNativeAt(fs, fs->native, fs->closure, recv + 1, argc, &self, msg);
  } else {
    // A function symbol with no script or native body raises EG_NOFUNC. The handler's value
    // becomes the message's result.
    setResult(recv, rtError(EG_NOFUNC, 1001, fs->name.c_str(), Value(), true));
    return;
  }
  recv[0] = std::move(recv[1]);
  vm().sp = recv + 1;
}

static bool dispatchMessage(uint16_t h, Symbol* msg, Value* recv, int argc) {
  VmState& s = vm();
  // A Super receiver is replaced by the real Self, while h, which came from the Super, keeps the
  // lookup in the superclass.
  if (auto* so = nativeOf<SuperObj>(*recv)) {
    Value self = so->self;
    *recv = std::move(self);
  }
  const MethodRec* mp = resolveMethod(h, msg);
  if (!mp) {
    // With a block as receiver, EVAL without a method is still run directly.
    if (recv->type == Type::Block && msg->name == "EVAL") {
      // a block keeps its EVAL when a class answers its other messages
      Value keep = *recv;
      callBlockAt(blockOf(keep), recv + 1, argc);
      recv[0] = std::move(recv[1]);
      s.sp = recv + 1;
      return true;
    }
    if (msg->name == "CLASSNAME") {
      setResult(recv, Value::string(className(h)));
      return true;
    }
    if (msg->name == "CLASSH") {
      setResult(recv, Value::integer(h));
      return true;
    }
    // Only objects reach an ON ERROR handler; it is called with the unknown message as its frame's
    // message. Returning false leaves the unknown message to the caller.
    if (Symbol* handler = recv->isObject() ? findOnError(h) : nullptr) {
      callMethodFunction(handler, msg, recv, argc);
      return true;
    }
    return false;
  }
  MethodRec m = *mp;   // the table may change while the method runs
  switch (m.kind) {
    case kMsgData: {
      auto* o = arr(*recv);
      if (!o) return false;
      if (m.assign) {
        Value v = argc >= 1 ? recv[1] : Value();
        // An @ argument is read through, so the slot stores the value and not the reference.
        if (v.type == Type::Ref) v = Value(static_cast<RefObj*>(v.u.o)->v);
        // An instance made before this slot was added is grown to hold it.
        if ((int)o->items.size() < m.slot) o->items.resize(m.slot);
        o->items[m.slot - 1] = v;
        setResult(recv, std::move(v));
      } else {
        // Reading past the end of an older instance gives nil.
        Value v = m.slot <= (int)o->items.size() ? o->items[m.slot - 1] : Value();
        setResult(recv, std::move(v));
      }
      return true;
    }
    case kMsgClassData: {
      ClassRec* c = nullptr;
      // the class that declared it: search the chain for the slot owner
      std::vector<uint16_t> todo{h};
      // The first class on the chain that declares this message as class data owns the storage.
      // Subclasses therefore share the declaring class's value.
      for (size_t i = 0; i < todo.size() && !c; ++i) {
        ClassRec* r = rec(todo[i]);
        if (!r) continue;
        auto it = r->msgs.find(msg);
        if (it != r->msgs.end() && it->second.kind == kMsgClassData) c = r;
        for (uint16_t su : r->supers) todo.push_back(su);
      }
      if (!c || m.slot < 1 || m.slot > (int)c->classData.size()) return false;
      if (m.assign) {
        Value v = argc >= 1 ? recv[1] : Value();
        c->classData[m.slot - 1] = v;
        setResult(recv, std::move(v));
      } else {
        setResult(recv, c->classData[m.slot - 1]);
      }
      return true;
    }
    case kMsgInline: {
      BlockObj* b = blockOf(m.block);
      if (!b) return false;
      Value keep = m.block;
      // The block gets Self as its first parameter, followed by the arguments, hence argc + 1.
      callBlockAt(b, recv, argc + 1, recv);
      return true;
    }
    case kMsgMethod:
      if (!m.fnSym) return false;
      callMethodFunction(m.fnSym, msg, recv, argc);
      return true;
    case kMsgNative: {
      Value self = *recv;
      callNativeAt(msg, m.native, nullptr, recv + 1, argc, &self, msg);
      recv[0] = std::move(recv[1]);
      s.sp = recv + 1;
      return true;
    }
    case kMsgSuper: {
      auto* so = new SuperObj();
      so->self = *recv;
      so->h = m.superH;
      setResult(recv, pointerValue(so));
      return true;
    }
    case kMsgVirtual:
      setResult(recv, Value());
      return true;
    default:
      return false;
  }
}

void (*g_messageProfile)(uint16_t classH, Symbol* msg, uint64_t micros) = nullptr;

bool classFindMessage(uint16_t h, Symbol* msg, Value* recv, int argc) {
  // Timing is paid only while a profile hook is installed, and only handled messages are reported.
  if (!g_messageProfile) return dispatchMessage(h, msg, recv, argc);
  auto t0 = std::chrono::steady_clock::now();
  bool handled = dispatchMessage(h, msg, recv, argc);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  if (handled && g_messageProfile) g_messageProfile(h, msg, (uint64_t)us.count());
  return handled;
}

Value sendMessage(const Value& obj, Symbol* msg, const Value* args, int n) {
  VmState& s = vm();
  Value* at = s.sp;
  // At least 64 stack slots must stay free beyond the arguments; otherwise nothing is sent and nil
  // comes back.
  if (at + n + 64 >= s.stackEnd) return Value();
  *s.sp++ = obj;
  for (int i = 0; i < n; ++i) *s.sp++ = args[i];
  sendAt(msg, at, n);
  Value r = std::move(at[0]);
  // The stack is cleared back to its height on entry, whatever the send left there.
  for (Value* p = at; p < s.sp; ++p) *p = Value();
  s.sp = at;
  return r;
}

Value sendMessage(const Value& obj, std::string_view msg, const Value* args, int n) {
  return sendMessage(obj, getSymbol(msg), args, n);
}


// ---- introspection and editing ------------------------------------------------

bool classMessageInfo(uint16_t h, std::string_view msg, MessageInfo& out) {
  // findSymbol, unlike getSymbol, creates nothing for an unknown name. Inherited messages are
  // reported too.
  Symbol* s = findSymbol(msg);
  if (!s) return false;
  const MethodRec* m = resolveMethod(h, s);
  if (!m) return false;
  out.kind = m->kind;
  out.slot = m->slot;
  out.assign = m->assign;
  out.fn = m->fnSym;
  out.block = m->block;
  out.superH = m->superH;
  out.scope = m->scope;
  return true;
}

bool classDelMessage(uint16_t h, std::string_view msg) {
  ClassRec* c = rec(h);
  Symbol* s = findSymbol(msg);
  if (!c || !s || c->locked) return false;
  // Only the class's own entries can go. A message of the same name in a superclass becomes
  // visible again.
  auto it = c->msgs.find(s);
  if (it == c->msgs.end()) return false;
  c->msgs.erase(it);
  for (size_t i = 0; i < c->order.size(); ++i)
    if (c->order[i] == s) {
      c->order.erase(c->order.begin() + (long)i);
      break;
    }
  classesChanged();
  return true;
}

bool classModMessage(uint16_t h, std::string_view msg, const Value& impl) {
  ClassRec* c = rec(h);
  Symbol* s = findSymbol(msg);
  if (!c || !s || c->locked) return false;
  auto it = c->msgs.find(s);
  if (it == c->msgs.end()) return false;
  MethodRec& m = it->second;
  // Switches an own message to an inline block or a method function. slot, assign and scope are
  // left as they were.
  if (impl.isBlock()) {
    m.kind = kMsgInline;
    m.block = impl;
    m.fnSym = nullptr;
  } else if (impl.isSymbol() || impl.isString()) {
    m.kind = kMsgMethod;
    m.fnSym = impl.isSymbol() ? impl.u.sym : getSymbol(impl.str());
    m.block = Value();
  } else {
    return false;
  }
  classesChanged();
  return true;
}

void classSetMessageScope(uint16_t h, std::string_view msg, uint16_t scope) {
  ClassRec* c = rec(h);
  Symbol* s = findSymbol(msg);
  if (!c || !s) return;
  auto it = c->msgs.find(s);
  if (it != c->msgs.end()) it->second.scope = scope;
}

int classCount() { return (int)classes().size(); }
size_t classReserve(size_t n) {
  // Capped at 65535 because handles are 16 bits. classesChanged comes first because reserving may
  // move the records the cache points into.
  if (n > 65535) n = 65535;
  classesChanged();   // the records may move: cached lookups must go
  classes().reserve(n);
  return classes().capacity();
}
bool classValid(uint16_t h) { return rec(h) != nullptr; }

std::vector<uint16_t> classSupers(uint16_t h) {
  ClassRec* c = rec(h);
  return c ? c->supers : std::vector<uint16_t>();
}

std::vector<uint16_t> classAncestors(uint16_t h) {
  std::vector<uint16_t> out;
  std::vector<uint16_t> todo = classSupers(h);
  // Breadth-first, without h itself and without repeats, over at most 4096 queued entries.
  for (size_t i = 0; i < todo.size() && i < 4096; ++i) {
    uint16_t a = todo[i];
    bool seen = a == h;
    for (uint16_t o : out) seen = seen || o == a;
    if (seen) continue;
    out.push_back(a);
    for (uint16_t s : classSupers(a)) todo.push_back(s);
  }
  return out;
}

bool classIsNamedOrDerived(uint16_t h, std::string_view name) {
  std::string u = upperName(name);
  if (rec(h) && rec(h)->name == u) return true;
  for (uint16_t a : classAncestors(h))
    if (rec(a)->name == u) return true;
  return false;
}

int classOwnDataCount(uint16_t h) {
  ClassRec* c = rec(h);
  return c ? c->datas - c->superDatas : 0;
}
int classClassDataCount(uint16_t h) {
  ClassRec* c = rec(h);
  return c ? (int)c->classData.size() : 0;
}
int classDecData(uint16_t h) {
  ClassRec* c = rec(h);
  if (!c || c->locked) return 0;
  // Never drops below the inherited slots. The result is the remaining own slot count.
  if (c->datas > c->superDatas) --c->datas;
  return c->datas - c->superDatas;
}

void classLock(uint16_t h) {
  // addMethod, classDelMessage, classModMessage and classDecData refuse changes to a locked class.
  if (ClassRec* c = rec(h)) c->locked = true;
}
bool classLocked(uint16_t h) {
  ClassRec* c = rec(h);
  return c && c->locked;
}
void classAddFriend(uint16_t h, Symbol* fn) {
  ClassRec* c = rec(h);
  if (!c || !fn) return;
  // A function is listed once; a null one is ignored.
  for (Symbol* f : c->friends)
    if (f == fn) return;
  c->friends.push_back(fn);
}
bool classIsFriend(uint16_t h, const Symbol* fn) {
  ClassRec* c = rec(h);
  if (!c) return false;
  for (Symbol* f : c->friends)
    if (f == fn) return true;
  return false;
}

std::vector<std::pair<std::string, int>> classDataNames(uint16_t h) {
  std::vector<std::pair<std::string, int>> out;
  for (const std::string& n : classMessageNames(h)) {
    MessageInfo mi;
    // Only getter data messages are listed, each with its absolute slot.
    if (classMessageInfo(h, n, mi) && mi.kind == kMsgData && !mi.assign) out.emplace_back(n, mi.slot);
  }
  return out;
}

void classSetScalar(Type t, uint16_t h) {
  if ((int)t < (int)Type::Ref) g_scalarClass[(int)t] = h;
  // Integer and Double share one class, so associating Integer also covers Double.
  if (t == Type::Integer) g_scalarClass[(int)Type::Double] = h;
  classesChanged();
}
uint16_t classScalar(Type t) { return (int)t < (int)Type::Ref ? g_scalarClass[(int)t] : 0; }
void classSetRoot(uint16_t h) {
  g_rootClass = h;
  classesChanged();
}
uint16_t classRoot() { return g_rootClass; }

}  // namespace xb

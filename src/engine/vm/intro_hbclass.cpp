// HBCLASS: a class described by an object. HBClass():New( cName, xSuper )
// collects data, class data, methods, inline and virtual messages; :Create()
// builds the class in the class engine, :Instance() makes an object of it.
// The lists are plain instance variables, so a script can read them.
#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

// Instance slots of an HBCLASS object, in order.
enum Slot : int {
  kName = 1, kHandle, kSupers, kDatas, kClassDatas, kMethods, kInlines, kVirtuals,
  kOnError, kDestructor, kFunction, kFriends, kSlotCount = kFriends
};
const char* const kSlotNames[] = {"CNAME", "HCLASS", "ASUPER", "ADATAS", "ACLSDATAS", "AMETHODS",
                                  "AINLINES", "AVIRTUALS", "NONERROR", "NDESTRUCTOR", "SCLASSFUNC",
                                  "AFRIENDS"};

// Handle of the HBCLASS class, 0 until buildClass runs; mCreate compares a super's class against
// it to tell HBCLASS objects from class names.
uint16_t g_hbClass = 0;

// Returns the n-th (1-based) instance slot of self, growing the item array to kSlotCount first so
// every slot exists even before NEW. When self has no item array it returns a shared static reset
// to nil, so writes through it are lost.
Value& slot(Ctx& c, int n) {
  static Value dummy;
  ArrObj* o = arr(c.self());
  if (!o) return dummy = Value();
  if ((int)o->items.size() < kSlotCount) o->items.resize(kSlotCount);
  return o->items[n - 1];
}

// Appends one entry array, built from the given values in order, to the list in the given slot,
// and creates the list first when the slot is not yet an array.
void append(Ctx& c, int list, std::initializer_list<Value> entry) {
  Value& l = slot(c, list);
  if (!l.isArray()) l = newArray(0);
  Value e = newArray(0);
  for (const Value& v : entry) arr(e)->items.push_back(v);
  arr(l)->items.push_back(std::move(e));
}

// A scope argument that is not a number defaults to 1.
Value scopeArg(Ctx& c, int i) { return c.arg(i).isNumber() ? c.arg(i) : Value::integer(1); }

// NEW( cName, [xSuper], [sClassFunc] )
void mNew(Ctx& c) {
  slot(c, kName) = Value::string(upperName(c.arg(1).str()));
  // A handle of 0 marks the class as not built yet; mCreate builds only while the stored handle is
  // not positive.
  slot(c, kHandle) = Value::integer(0);
  Value supers = newArray(0);
  const Value& s = c.arg(2);
  // xSuper may be an array of supers or a single one, and nil gives none; New( "A", { "B", "C" } )
  // stores two supers.
  if (s.isArray()) {
    for (const Value& v : arr(s)->items) arr(supers)->items.push_back(v);
  } else if (!s.isNil()) {
    arr(supers)->items.push_back(s);
  }
  slot(c, kSupers) = supers;
  // Every list is replaced with a new empty array, so calling NEW again on the same object drops
  // the entries added before.
  for (int l : {kDatas, kClassDatas, kMethods, kInlines, kVirtuals, kFriends}) slot(c, l) = newArray(0);
  slot(c, kFunction) = c.arg(3);
  c.ret(c.self());
}

// ADDDATA( cName, [xInit], [cType], [nScope], [lNoInit] )
void mAddData(Ctx& c) {
  // Data entries are { name, init, type, scope }, the layout mCreate reads with item(); lNoInit
  // stores nil as the initial value.
  append(c, kDatas, {Value::string(upperName(c.arg(1).str())), c.arg(5).asBool() ? Value() : c.arg(2), c.arg(3),
                     scopeArg(c, 4)});
  c.ret(c.self());
}
// ADDMULTIDATA( cType, xInit, nScope, aNames, lNoInit )
void mAddMultiData(Ctx& c) {
  // The argument order differs from ADDDATA: type first, init second, scope third, names fourth.
  // Names that are not strings are skipped.
  if (c.arg(4).isArray()) {
    Value names = c.arg(4);
    for (const Value& n : arr(names)->items)
      if (n.isString())
        append(c, kDatas, {Value::string(upperName(n.str())), c.arg(5).asBool() ? Value() : c.arg(2), c.arg(1),
                           scopeArg(c, 3)});
  }
  c.ret(c.self());
}
void mAddClassData(Ctx& c) {
  append(c, kClassDatas, {Value::string(upperName(c.arg(1).str())), c.arg(2), c.arg(3), scopeArg(c, 4)});
  c.ret(c.self());
}
void mAddMultiClsData(Ctx& c) {
  if (c.arg(4).isArray()) {
    Value names = c.arg(4);
    for (const Value& n : arr(names)->items)
      if (n.isString()) append(c, kClassDatas, {Value::string(upperName(n.str())), c.arg(2), c.arg(1), scopeArg(c, 3)});
  }
  c.ret(c.self());
}
// ADDMETHOD( cName, @Func() | cFunc, [nScope] )
void mAddMethod(Ctx& c) {
  // Method entries are { name, function, scope }; ADDCLSMETHOD is registered to this same handler.
  append(c, kMethods, {Value::string(upperName(c.arg(1).str())), c.arg(2), scopeArg(c, 3)});
  c.ret(c.self());
}
void mAddInline(Ctx& c) {
  append(c, kInlines, {Value::string(upperName(c.arg(1).str())), c.arg(2), scopeArg(c, 3)});
  c.ret(c.self());
}
void mAddVirtual(Ctx& c) {
  append(c, kVirtuals, {Value::string(upperName(c.arg(1).str()))});
  c.ret(c.self());
}
void mAddFriendFunc(Ctx& c) {
  append(c, kFriends, {c.arg(1)});
  c.ret(c.self());
}
void mSetOnError(Ctx& c) {
  slot(c, kOnError) = c.arg(1);
  c.ret(c.self());
}
void mSetDestructor(Ctx& c) {
  slot(c, kDestructor) = c.arg(1);
  c.ret(c.self());
}

// The 0-based i-th element of an entry, or a shared nil when the entry is not an array or is too
// short.
const Value& item(const Value& entry, size_t i) {
  static const Value nilv;
  ArrObj* a = arr(entry);
  return a && i < a->items.size() ? a->items[i] : nilv;
}

// CREATE(): builds the class (once) and returns its handle.
void mCreate(Ctx& c) {
  // Once built, CREATE returns the stored handle and builds nothing again.
  if (slot(c, kHandle).asInt() > 0) return c.ret(slot(c, kHandle));
  std::vector<uint16_t> supers;
  Value sl = slot(c, kSupers);
  // Each super becomes a handle: an HBCLASS object is sent CREATE, building it first; a symbol or
  // a name no class has yet is instantiated by name and its class taken; anything else goes
  // through introClassArg. A handle of 0 is dropped.
  for (size_t i = 0; arr(sl) && i < arr(sl)->items.size(); ++i) {
    Value s = arr(sl)->items[i];
    uint16_t h = 0;
    if (s.isObject() && classOf(s) == g_hbClass) h = (uint16_t)sendMessage(s, "CREATE", nullptr, 0).asInt();
    else if (s.isSymbol() || (s.isString() && !classFind(s.str()))) {
      Value inst = introInstanceOf(s.isSymbol() ? Value::string(s.u.sym->name) : s);
      h = classOf(inst);
    } else {
      h = introClassArg(s);
    }
    // A pending request while resolving supers stops here with the handle still 0, so a later
    // CREATE or INSTANCE starts over.
    if (requestPending()) return;
    if (h) supers.push_back(h);
  }
  uint16_t h = classNewForScript(slot(c, kName).str(), supers, 0);
  auto each = [&](int list, auto fn) {
    Value l = slot(c, list);
    for (size_t i = 0; arr(l) && i < arr(l)->items.size(); ++i) fn(arr(l)->items[i]);
  };
  each(kDatas, [&](const Value& e) {
    std::string n = item(e, 0).str();
    // Each data gets a new own slot, and its scope is set on both the reading message NAME and the
    // assigning message _NAME.
    int own = classIncData(h);
    classAddData(h, n, classSlotIndex(h, own), item(e, 1));
    classSetMessageScope(h, n, (uint16_t)item(e, 3).asInt());
    classSetMessageScope(h, "_" + n, (uint16_t)item(e, 3).asInt());
  });
  each(kClassDatas, [&](const Value& e) {
    classAddClassData(h, item(e, 0).str(), item(e, 1));
    classSetMessageScope(h, item(e, 0).str(), (uint16_t)item(e, 3).asInt());
  });
  each(kMethods, [&](const Value& e) {
    // A method whose function cannot be resolved is not added, but its scope is still set.
    if (Symbol* fs = introFunctionArg(item(e, 1))) classAddMethod(h, item(e, 0).str(), fs);
    classSetMessageScope(h, item(e, 0).str(), (uint16_t)item(e, 2).asInt());
  });
  each(kInlines, [&](const Value& e) {
    if (item(e, 1).isBlock()) classAddInline(h, item(e, 0).str(), item(e, 1));
    classSetMessageScope(h, item(e, 0).str(), (uint16_t)item(e, 2).asInt());
  });
  each(kVirtuals, [&](const Value& e) { classAddVirtual(h, item(e, 0).str()); });
  each(kFriends, [&](const Value& e) { classAddFriend(h, introFunctionArg(item(e, 0))); });
  slot(c, kHandle) = Value::integer(h);
  c.ret(Value::integer(h));
}

void mInstance(Ctx& c) {
  int64_t h = slot(c, kHandle).asInt();
  // INSTANCE builds the class when needed; if that fails the handle stays 0 and nothing is
  // returned.
  if (h <= 0) {
    mCreate(c);
    h = slot(c, kHandle).asInt();
  }
  if (h > 0) c.ret(objectNew((uint16_t)h));
}

// Built on first use, after the root class exists.
void buildClass() {
  if (g_hbClass) return;
  {
    g_hbClass = classNew("HBCLASS", {classRoot()}, 0);
    // The variables are declared in kSlotNames order, so the n-th name is the slot that slot(c, n)
    // reads.
    for (int i = 0; i < kSlotCount; ++i) {
      int own = classIncData(g_hbClass);
      classAddData(g_hbClass, kSlotNames[i], classSlotIndex(g_hbClass, own));
    }
    const std::pair<const char*, NativeFn> methods[] = {
        {"NEW", mNew},
        {"CREATE", mCreate},
        {"INSTANCE", mInstance},
        {"ADDDATA", mAddData},
        {"ADDMULTIDATA", mAddMultiData},
        {"ADDCLASSDATA", mAddClassData},
        {"ADDMULTICLSDATA", mAddMultiClsData},
        {"ADDMETHOD", mAddMethod},
        {"ADDCLSMETHOD", mAddMethod},
        {"ADDINLINE", mAddInline},
        {"ADDVIRTUAL", mAddVirtual},
        {"ADDFRIENDFUNC", mAddFriendFunc},
        {"SETONERROR", mSetOnError},
        {"SETDESTRUCTOR", mSetDestructor},
    };
    for (auto& [m, fn] : methods) classAddNative(g_hbClass, m, fn);
  }
}

// Builds the class on first call, then returns a new object whose slots stay nil until :New is
// sent.
void fHbClass(Ctx& c) {
  buildClass();
  c.ret(objectNew(g_hbClass));
}

const FuncDef kFns[] = {{"HBCLASS", fHbClass}};

}  // namespace

XB_REGISTER("", kFns);

}  // namespace xb

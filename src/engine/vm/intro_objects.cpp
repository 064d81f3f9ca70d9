// Script functions that look into and edit classes and objects at run time:
// the __CLS* table functions, the __OBJ* helpers built on them (data and
// method lists, adding and removing members, instance variables as arrays,
// cloning) and the old-style __CLASS* family.
#include "intro.h"

#include <algorithm>
#include <unordered_map>

#include "hash.h"
#include "vm_internal.h"

namespace xb {

// ---- shared helpers (intro.h) -------------------------------------------------

void introPlainError(Ctx& c, int genCode, int subCode, const char* description, bool withArgs) {
  // Fills the error with the calling function's name as the operation and, when withArgs is set,
  // with the call's arguments as an array, then raises it; every caller in this file returns
  // straight after, so the value raiseError hands back is not used.
  ErrorSpec e;
  e.genCode = genCode;
  e.subCode = subCode;
  if (description) e.description = description;
  e.operation = c.name();
  if (withArgs) e.args = c.argsArray();
  raiseError(e);
}

// Resolves any class argument to a handle, with 0 meaning no class: an object gives its own class,
// a string goes through classFind, and a number must lie in 1..65535 and pass classValid. The
// range test comes before the cast so that 70000 yields 0 instead of wrapping to 4464.
uint16_t introClassArg(const Value& v) {
  if (v.isObject()) return classOf(v);
  if (v.isNumber()) {
    int64_t h = v.asInt();
    return h > 0 && h <= 65535 && classValid((uint16_t)h) ? (uint16_t)h : 0;
  }
  if (v.isString()) return classFind(v.str());
  return 0;
}

// A symbol passes through as it is and a non-empty string goes through getSymbol; an empty string
// or any other type gives null, which callers treat as no function.
Symbol* introFunctionArg(const Value& v) {
  if (v.isSymbol()) return v.u.sym;
  if (v.isString() && !v.str().empty()) return getSymbol(v.str());
  return nullptr;
}

// When the name is not yet a class but is a visible function, the function is called. An object it
// returns is used directly instead of a new instance; otherwise the class is looked up by name
// again. The result is nil when no class is found, and callers test requestPending because the
// call may raise.
Value introInstanceOf(const Value& cls) {
  uint16_t h = introClassArg(cls);
  if (!h && cls.isString() && isFunctionVisible(cls.str())) {
    // the class function builds the class on its first call
    Value o = callFunction(cls.str());
    if (o.isObject()) return o;
    h = classFind(cls.str());
  }
  return h ? objectNew(h) : Value();
}

namespace {
// Deep-copies arrays and hashes; other values come back as they are. The done map, keyed by the
// source object, is filled before the children are copied, so shared or cyclic references map to
// one copy and cycles end. Past depth 10000 the original is returned uncopied. Hash keys are kept;
// only hash values are recursed into.
Value cloneRec(const Value& v, std::unordered_map<GcObj*, Value>& done, int depth) {
  if ((!v.isArray() && !v.isHash()) || depth > 10000) return v;
  if (auto it = done.find(v.u.o); it != done.end()) return it->second;
  if (v.isHash()) {
    Value h = hashes::clone(hash(v));
    done.emplace(v.u.o, h);
    for (auto& p : hash(h)->pairs) p.second = cloneRec(p.second, done, depth + 1);
    return h;
  }
  ArrObj* src = arr(v);
  Value a = newArray(src->items.size());
  // Copying the class handle keeps an object clone an instance of the same class.
  arr(a)->classH = src->classH;
  done.emplace(v.u.o, a);
  for (size_t i = 0; i < src->items.size(); ++i) arr(a)->items[i] = cloneRec(src->items[i], done, depth + 1);
  return a;
}
}  // namespace

// A fresh map for each call means copies made by separate calls never share sub-arrays.
Value introCloneObject(const Value& v) {
  std::unordered_map<GcObj*, Value> done;
  return cloneRec(v, done, 0);
}

namespace {

void objError(Ctx& c) { introPlainError(c, EG_ARG, 3101); }

// Handle 0 answers false without consulting the class table.
bool hasMsg(uint16_t h, const std::string& msg) { return h && classHasMessage(h, msg); }

// Message names of a class, sorted, the assign halves left out; lData picks
// the names that have an assign half (data) or those that have none.
std::vector<std::string> msgList(uint16_t h, int which /* 1 data, 0 methods, -1 all */) {
  // The root class's names are added only when classMessageInfo also finds them for this class,
  // and names already present are skipped, so the list holds no duplicates.
  std::vector<std::string> all = classMessageNames(h);
  if (uint16_t root = classRoot(); root && root != h) {
    // a script class answers the root class's messages too
    MessageInfo mi;
    for (auto& n : classMessageNames(root))
      if (std::find(all.begin(), all.end(), n) == all.end() && classMessageInfo(h, n, mi)) all.push_back(n);
  }
  // Sorting is needed for the binary_search below.
  std::sort(all.begin(), all.end());
  std::vector<std::string> out;
  for (auto& n : all) {
    // Names starting with an underscore are the assign halves, so they are never listed
    // themselves.
    if (n.empty() || n[0] == '_') continue;
    MessageInfo mi;
    if (classMessageInfo(h, n, mi) && mi.kind == kMsgSuper) continue;
    // A name counts as data when its "_" twin exists: "NAME" with "_NAME" is data, while "RUN"
    // alone is a method. A which of -1 keeps both.
    bool data = std::binary_search(all.begin(), all.end(), "_" + n);
    if (which < 0 || (which == 1) == data) out.push_back(n);
  }
  return out;
}

Value stringArray(const std::vector<std::string>& v) {
  Value a = newArray(v.size());
  for (size_t i = 0; i < v.size(); ++i) arr(a)->items[i] = Value::string(v[i]);
  return a;
}

Value pairOf(const std::string& n, Value v) {
  Value p = newArray(2);
  arr(p)->items[0] = Value::string(n);
  arr(p)->items[1] = std::move(v);
  return p;
}

// Slots are 1-based; a missing array or an out-of-range slot reads as nil.
Value slotValue(const Value& o, int slot) {
  ArrObj* a = arr(o);
  return a && slot >= 1 && slot <= (int)a->items.size() ? a->items[slot - 1] : Value();
}

// Grows the instance array to reach the slot, so writing slot 5 into a 3-item array adds two nils
// first; slots above 65535 are ignored.
void setSlot(const Value& o, int slot, Value v) {
  ArrObj* a = arr(o);
  if (!a || slot < 1 || slot > 65535) return;
  if ((int)a->items.size() < slot) a->items.resize(slot);
  a->items[slot - 1] = std::move(v);
}

// ---- __CLS* ---------------------------------------------------------------------

void fClsAddFriend(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  if (h) classAddFriend(h, introFunctionArg(c.arg(2)));
}

// CHARACTER and MEMO both map to strings and NUMERIC maps to the integer type; an unknown name
// leaves t untouched and returns false.
bool scalarTypeOf(std::string name, Type& t) {
  name = upperName(name);
  static const std::pair<const char*, Type> kTypes[] = {
      {"ARRAY", Type::Array},     {"BLOCK", Type::Block},   {"CHARACTER", Type::String},
      {"DATE", Type::Date},       {"HASH", Type::Hash},     {"LOGICAL", Type::Logical},
      {"NIL", Type::Nil},         {"NUMERIC", Type::Integer}, {"POINTER", Type::Pointer},
      {"SYMBOL", Type::Symbol},   {"TIMESTAMP", Type::Timestamp}, {"MEMO", Type::String},
  };
  for (auto& [n, ty] : kTypes)
    if (name == n) {
      t = ty;
      return true;
    }
  return false;
}

// Returns false without changing anything unless the class resolves, the type name is a string and
// the name is in the table.
void fClsAssocType(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  Type t;
  bool ok = h && c.arg(2).isString() && scalarTypeOf(c.arg(2).str(), t);
  if (ok) classSetScalar(t, h);
  c.ret(Value::logical(ok));
}

void fClsCntClasses(Ctx& c) { c.ret(Value::integer(classCount())); }

void fClsDelMsg(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  if (h && c.arg(2).isString()) classDelMessage(h, c.arg(2).str());
}

void fClsGetAncestors(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  std::vector<uint16_t> a = h ? classAncestors(h) : std::vector<uint16_t>();
  Value out = newArray(a.size());
  for (size_t i = 0; i < a.size(); ++i) arr(out)->items[i] = Value::integer(a[i]);
  c.ret(std::move(out));
}

// Scope bit that marks a data item as persistent.
constexpr uint16_t kScopePersist = 256;

// With allExported, every data item that is neither protected nor hidden is taken; persistent
// items are taken in any case. With allExported false, only the persistent ones come back.
std::vector<std::string> properties(uint16_t h, bool allExported) {
  std::vector<std::string> out;
  for (auto& [n, slot] : classDataNames(h)) {
    MessageInfo mi;
    classMessageInfo(h, n, mi);
    bool hidden = mi.scope & (2 | 4);   // protected, hidden
    if ((allExported && !hidden) || (mi.scope & kScopePersist)) out.push_back(n);
  }
  return out;
}

void fClsGetProperties(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  c.ret(stringArray(h ? properties(h, c.arg(2).asBool()) : std::vector<std::string>()));
}

void fClsLock(Ctx& c) {
  if (uint16_t h = introClassArg(c.arg(1))) classLock(h);
}

// __CLSLOCKDEF( @var ): true when the variable still has to be filled (the
// caller builds the class); __CLSUNLOCKDEF( @var, value ) fills it.
void fClsLockDef(Ctx& c) { c.ret(Value::logical(c.arg(1).isNil())); }
// Stores only while the variable is still nil, so a second caller cannot replace a value already
// filled.
void fClsUnlockDef(Ctx& c) {
  if (c.arg(1).isNil()) c.store(1, c.arg(2));
}

// An unknown message is ignored silently; data and class data are refused with an error, and an
// inline method may only be replaced by a block.
void fClsModMsg(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  if (!h || !c.arg(2).isString()) return;
  MessageInfo mi;
  if (!classMessageInfo(h, c.arg(2).str(), mi)) return;
  if (mi.kind == kMsgData) return introPlainError(c, EG_ARG, 3004, "Cannot modify a DATA item", false);
  if (mi.kind == kMsgClassData)
    return introPlainError(c, EG_ARG, 3005, "Cannot modify a CLASSDATA item", false);
  const Value& impl = c.arg(3);
  if (mi.kind == kMsgInline && !impl.isBlock())
    return introPlainError(c, EG_ARG, 3000, "Cannot modify INLINE method with a non block value", false);
  classModMessage(h, c.arg(2).str(), impl);
}

// Data items are split into assign and access kinds by the assign flag, class data reports 10 for
// assign and 11 for access, and any kind not listed reports as a plain method.
int msgTypeNumber(const MessageInfo& mi) {
  switch (mi.kind) {
    case kMsgData: return mi.assign ? kMsgAssignData : kMsgAccessData;
    case kMsgClassData: return mi.assign ? 10 : 11;
    case kMsgInline: return kMsgInline;
    case kMsgVirtual: return kMsgVirtual;
    case kMsgSuper: return kMsgSuper;
    default: return kMsgMethod;
  }
}

// Returns nil when the class or the message is not found.
void fClsMsgType(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  MessageInfo mi;
  if (h && c.arg(2).isString() && classMessageInfo(h, c.arg(2).str(), mi)) c.ret(Value::integer(msgTypeNumber(mi)));
}

void fClsParent(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  c.ret(Value::logical(h && c.arg(2).isString() && classIsNamedOrDerived(h, c.arg(2).str())));
}

// A negative or non-numeric count reserves 0; the result is whatever classReserve reports.
void fClsPreallocate(Ctx& c) {
  int64_t n = c.arg(1).isNumber() ? c.arg(1).asInt() : 0;
  c.ret(Value::integer((int64_t)classReserve(n > 0 ? (size_t)n : 0)));
}

// The range is checked before the cast, as in introClassArg.
void fClsVerify(Ctx& c) {
  c.ret(Value::logical(c.arg(1).isNumber() && c.arg(1).asInt() > 0 && c.arg(1).asInt() <= 65535 &&
                       classValid((uint16_t)c.arg(1).asInt())));
}

void fClsCntClsData(Ctx& c) { c.ret(Value::integer(classClassDataCount(introClassArg(c.arg(1))))); }
void fClsCntData(Ctx& c) { c.ret(Value::integer(classDataCount(introClassArg(c.arg(1))))); }
// Only the access half of a class-data item with scope bit 32 is counted, so each shared class
// variable counts once.
void fClsCntShrData(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  int n = 0;
  for (auto& name : classMessageNames(h)) {
    MessageInfo mi;
    if (classMessageInfo(h, name, mi) && mi.kind == kMsgClassData && !mi.assign && (mi.scope & 32)) ++n;
  }
  c.ret(Value::integer(n));
}
void fClsDecData(Ctx& c) { c.ret(Value::integer(classDecData(introClassArg(c.arg(1))))); }

// ---- __OBJ* ---------------------------------------------------------------------

bool objAndName(Ctx& c) { return c.arg(1).isObject() && c.arg(2).isString(); }

// Data means both the name and its "_" assign half exist.
void fObjHasData(Ctx& c) {
  if (!objAndName(c)) return objError(c);
  uint16_t h = classOf(c.arg(1));
  const std::string& n = c.arg(2).str();
  c.ret(Value::logical(hasMsg(h, n) && hasMsg(h, "_" + n)));
}

// A method is a name with no "_" assign half.
void fObjHasMethod(Ctx& c) {
  if (!objAndName(c)) return objError(c);
  uint16_t h = classOf(c.arg(1));
  const std::string& n = c.arg(2).str();
  c.ret(Value::logical(hasMsg(h, n) && !hasMsg(h, "_" + n)));
}

// True for any message the class has other than a virtual one.
void fObjHasMsgAssigned(Ctx& c) {
  uint16_t h = classOf(c.arg(1));
  MessageInfo mi;
  c.ret(Value::logical(h && c.arg(2).isString() && classMessageInfo(h, c.arg(2).str(), mi) &&
                       mi.kind != kMsgVirtual));
}

void fObjGetMsgList(Ctx& c) {
  if (!c.arg(1).isObject()) return objError(c);
  // The data names are listed unless the second argument is a logical false.
  bool data = c.arg(2).isLogical() ? c.arg(2).u.l : true;
  c.ret(stringArray(msgList(classOf(c.arg(1)), data ? 1 : 0)));
}

void fObjGetMethodList(Ctx& c) {
  if (!c.arg(1).isObject()) return objError(c);
  c.ret(stringArray(msgList(classOf(c.arg(1)), 0)));
}

// Each entry of the except array is upper-cased before it is compared with the message name.
bool excepted(const Value& except, const std::string& n) {
  if (!except.isArray()) return false;
  for (const Value& x : arr(except)->items)
    if (x.isString() && upperName(x.str()) == n) return true;
  return false;
}

// Each value is fetched by sending the access message; a pending request stops the loop and
// returns nothing, not a partial list.
void fObjGetValueList(Ctx& c) {
  if (!c.arg(1).isObject()) return objError(c);
  Value o = c.arg(1);
  Value out = newArray(0);
  for (auto& n : msgList(classOf(o), 1)) {
    if (excepted(c.arg(2), n)) continue;
    Value v = sendMessage(o, n, nullptr, 0);
    if (requestPending()) return;
    arr(out)->items.push_back(pairOf(n, std::move(v)));
  }
  c.ret(std::move(out));
}

// Each pair is applied by sending the "_" assign message; malformed pairs are skipped, and the
// object is returned even when no array is given.
void fObjSetValueList(Ctx& c) {
  if (!c.arg(1).isObject()) return objError(c);
  Value o = c.arg(1);
  if (c.arg(2).isArray()) {
    Value list = c.arg(2);
    for (const Value& p : arr(list)->items) {
      ArrObj* pa = arr(p);
      if (!pa || pa->items.size() < 2 || !pa->items[0].isString()) continue;
      Value v = pa->items[1];
      sendMessage(o, "_" + pa->items[0].str(), &v, 1);
      if (requestPending()) return;
    }
  }
  c.ret(o);
}

// Inline members need a block, other kinds a symbol or a string. The name is upper-cased, and an
// existing message of that name is left untouched instead of replaced.
void addMember(Ctx& c, int kind) {
  const Value& impl = c.arg(3);
  bool implOk = kind == kMsgInline ? impl.isBlock() : (impl.isSymbol() || impl.isString());
  if (!objAndName(c) || !implOk) return objError(c);
  uint16_t h = classOf(c.arg(1));
  std::string n = upperName(c.arg(2).str());
  if (!hasMsg(h, n)) {
    if (kind == kMsgInline) classAddInline(h, n, impl);
    else classAddMethod(h, n, introFunctionArg(impl));
  }
  c.ret(c.arg(1));
}
void fObjAddMethod(Ctx& c) { addMember(c, kMsgMethod); }
void fObjAddInline(Ctx& c) { addMember(c, kMsgInline); }

// classIncData gives the index of the new own data item and classSlotIndex turns it into the
// instance slot; nothing happens when either half already exists.
void fObjAddData(Ctx& c) {
  if (!objAndName(c)) return objError(c);
  uint16_t h = classOf(c.arg(1));
  std::string n = upperName(c.arg(2).str());
  if (!hasMsg(h, n) && !hasMsg(h, "_" + n)) {
    int own = classIncData(h);
    classAddData(h, n, classSlotIndex(h, own));
  }
  c.ret(c.arg(1));
}

// Only a method, meaning a name without an assign half, is replaced; data names are left as they
// are.
void modMember(Ctx& c, bool inlineKind) {
  const Value& impl = c.arg(3);
  bool implOk = inlineKind ? impl.isBlock() : (impl.isSymbol() || impl.isString());
  if (!objAndName(c) || !implOk) return objError(c);
  uint16_t h = classOf(c.arg(1));
  const std::string& n = c.arg(2).str();
  if (hasMsg(h, n) && !hasMsg(h, "_" + n)) classModMessage(h, n, impl);
  c.ret(c.arg(1));
}
void fObjModMethod(Ctx& c) { modMember(c, false); }
void fObjModInline(Ctx& c) { modMember(c, true); }

// Registered as both __OBJDELMETHOD and __OBJDELINLINE; it removes only a name that has no assign
// half.
void fObjDelMethod(Ctx& c) {
  if (!objAndName(c)) return objError(c);
  uint16_t h = classOf(c.arg(1));
  const std::string& n = c.arg(2).str();
  if (hasMsg(h, n) && !hasMsg(h, "_" + n)) classDelMessage(h, n);
  c.ret(c.arg(1));
}

// Both halves are removed and the class's data count is decreased, only when both exist.
void fObjDelData(Ctx& c) {
  if (!objAndName(c)) return objError(c);
  uint16_t h = classOf(c.arg(1));
  const std::string& n = c.arg(2).str();
  if (hasMsg(h, n) && hasMsg(h, "_" + n)) {
    classDelMessage(h, n);
    classDelMessage(h, "_" + n);
    classDecData(h);
  }
  c.ret(c.arg(1));
}

// An object given as the ancestor is reduced to its class name, so the test always works by name.
void fObjDerivedFrom(Ctx& c) {
  const Value& sup = c.arg(2);
  std::string name;
  if (sup.isObject()) name = className(classOf(sup));
  else if (sup.isString()) name = sup.str();
  else return objError(c);
  if (!c.arg(1).isObject()) return objError(c);
  c.ret(Value::logical(classIsNamedOrDerived(classOf(c.arg(1)), name)));
}

void fObjGetProperties(Ctx& c) {
  if (!c.arg(1).isObject()) return objError(c);
  Value o = c.arg(1);
  Value out = newArray(0);
  for (auto& n : properties(classOf(o), c.arg(2).asBool())) {
    Value v = sendMessage(o, n, nullptr, 0);
    if (requestPending()) return;
    arr(out)->items.push_back(pairOf(n, std::move(v)));
  }
  c.ret(std::move(out));
}

// Values of different types are equal only when both are numbers with the same double value, so
// integer 2 equals 2.0. Dates and timestamps compare day and milliseconds, and arrays and other
// objects compare by identity.
bool sameSimple(const Value& a, const Value& b) {
  if (a.type != b.type) return a.isNumber() && b.isNumber() && a.asDouble() == b.asDouble();
  switch (a.type) {
    case Type::Nil: return true;
    case Type::Logical: return a.u.l == b.u.l;
    case Type::Integer: return a.u.i == b.u.i;
    case Type::Double: return a.u.d == b.u.d;
    case Type::Date: case Type::Timestamp: return a.u.dt.julian == b.u.dt.julian && a.u.dt.ms == b.u.dt.ms;
    case Type::String: return a.str() == b.str();
    case Type::Symbol: return a.u.sym == b.u.sym;
    default: return a.sameObj(b);
  }
}

// __OBJGETIVARS( oObject, [nScope], [lChanged] ): { { cName, xValue }, ... }
// of the instance variables; with lChanged only those that differ from a
// fresh instance's.
void fObjGetIVars(Ctx& c) {
  // A fresh instance is built only when lChanged is set; each slot is then compared with that
  // instance's slot of the same number.
  if (!c.arg(1).isObject()) return introPlainError(c, EG_ARG, 3101, nullptr, true);
  Value o = c.arg(1);
  uint16_t h = classOf(o);
  bool changed = c.arg(3).asBool();
  Value fresh = changed ? objectNew(h) : Value();
  Value out = newArray(0);
  for (auto& [n, slot] : classDataNames(h)) {
    Value v = slotValue(o, slot);
    if (changed && sameSimple(v, slotValue(fresh, slot))) continue;
    arr(out)->items.push_back(pairOf(n, std::move(v)));
  }
  c.ret(std::move(out));
}

// Names are upper-cased and matched against the class's data names, so the first match wins and
// unknown names are skipped.
void setIVars(const Value& o, const Value& list) {
  uint16_t h = classOf(o);
  if (!list.isArray()) return;
  auto names = classDataNames(h);
  for (const Value& p : arr(list)->items) {
    ArrObj* pa = arr(p);
    if (!pa || pa->items.size() < 2 || !pa->items[0].isString()) continue;
    std::string n = upperName(pa->items[0].str());
    for (auto& [dn, slot] : names)
      if (dn == n) {
        setSlot(o, slot, pa->items[1]);
        break;
      }
  }
}

// __OBJSETIVARS( oObject | nClassH | cClassName, aIVars ): the object (a new
// instance for a class) with the listed variables set.
void fObjSetIVars(Ctx& c) {
  // Building the instance may call a class function that raises, hence the request check before
  // the object is used.
  Value o = c.arg(1).isObject() ? c.arg(1) : introInstanceOf(c.arg(1));
  if (requestPending()) return;
  if (!o.isObject()) return;
  setIVars(o, c.arg(2));
  c.ret(o);
}

// __OBJRESTOREIVARS( aIVars, nClassH | cClassName ): a new instance with them.
void fObjRestoreIVars(Ctx& c) {
  Value o = introInstanceOf(c.arg(2));
  if (requestPending()) return;
  if (!o.isObject()) return;
  setIVars(o, c.arg(1));
  c.ret(o);
}

void fObjClone(Ctx& c) {
  if (!c.arg(1).isObject()) return introPlainError(c, EG_ARG, 3001, nullptr, true);
  c.ret(introCloneObject(c.arg(1)));
}

// When the class is unknown, the function named by the third argument (or else the class name) is
// called to build it. The handle is then taken from the returned object or looked up again, and
// the object's class handle is overwritten in place.
void fObjSetClass(Ctx& c) {
  if (!c.arg(1).isObject() || !c.arg(2).isString()) return objError(c);
  uint16_t h = classFind(c.arg(2).str());
  if (!h) {
    std::string fn = c.arg(3).isString() ? c.arg(3).str() : c.arg(2).str();
    if (isFunctionVisible(fn)) {
      Value tmp = callFunction(fn);
      if (requestPending()) return;
      h = tmp.isObject() ? classOf(tmp) : classFind(c.arg(2).str());
    }
  }
  if (h) arr(c.arg(1))->classH = h;
  c.ret(c.arg(1));
}

// Returns the previous handle; a zero or invalid new handle leaves the object unchanged.
void fObjSetClassHandle(Ctx& c) {
  if (!c.arg(1).isObject()) return;
  ArrObj* o = arr(c.arg(1));
  uint16_t old = o->classH;
  uint16_t h = c.arg(2).isNumber() ? (uint16_t)c.arg(2).asInt() : 0;
  if (h && classValid(h)) o->classH = h;
  c.ret(Value::integer(old));
}

// ---- the old-style class functions ---------------------------------------------------

void fClassNew(Ctx& c) {
  // The superclass is added only when the third argument resolves to a class; the result is the
  // handle from classNewForScript.
  std::vector<uint16_t> supers;
  if (uint16_t s = introClassArg(c.arg(3))) supers.push_back(s);
  if (!c.arg(1).isString()) return;
  c.ret(Value::integer(classNewForScript(c.arg(1).str(), supers, (int)c.arg(2).asInt())));
}

// __CLASSADD( hClass, cMessage, cFunction | nSlot, [nType] )
void fClassAdd(Ctx& c) {
  // A block becomes an inline method and a function name becomes a method. A number is a data slot
  // whose message is an assign when it starts with an underscore: "_NAME" with slot 2 writes slot
  // 2.
  uint16_t h = introClassArg(c.arg(1));
  if (!h || !c.arg(2).isString()) return;
  std::string msg = upperName(c.arg(2).str());
  const Value& x = c.arg(3);
  if (x.isBlock()) classAddInline(h, msg, x);
  else if (x.isNumber()) classAddDataAccess(h, msg, classSlotIndex(h, (int)x.asInt()), msg[0] == '_');
  else if (Symbol* fs = introFunctionArg(x)) classAddMethod(h, msg, fs);
}

void fClassName(Ctx& c) { c.ret(Value::string(className(introClassArg(c.arg(1))))); }
void fClassInstance(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  if (h) c.ret(objectNew(h));
}
// Returns 0 for anything that is not an object.
void fClassH(Ctx& c) { c.ret(Value::integer(c.arg(1).isObject() ? classOf(c.arg(1)) : 0)); }
void fClassSel(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  // Unlike the __OBJ* lists, this returns classMessageNames unfiltered, assign halves included.
  c.ret(stringArray(h ? classMessageNames(h) : std::vector<std::string>()));
}

const FuncDef kObjectFns[] = {
    {"__CLSADDFRIEND", fClsAddFriend},
    {"__CLSASSOCTYPE", fClsAssocType},
    {"__CLSCNTCLASSES", fClsCntClasses},
    {"__CLSDELMSG", fClsDelMsg},
    {"__CLSGETANCESTORS", fClsGetAncestors},
    {"__CLSGETPROPERTIES", fClsGetProperties},
    {"__CLSLOCK", fClsLock},
    {"__CLSLOCKDEF", fClsLockDef},
    {"__CLSUNLOCKDEF", fClsUnlockDef},
    {"__CLSMODMSG", fClsModMsg},
    {"__CLSMSGTYPE", fClsMsgType},
    {"__CLSPARENT", fClsParent},
    {"__CLSPREALLOCATE", fClsPreallocate},
    {"__CLSVERIFY", fClsVerify},
    {"__CLS_CNTCLSDATA", fClsCntClsData},
    {"__CLS_CNTDATA", fClsCntData},
    {"__CLS_CNTSHRDATA", fClsCntShrData},
    {"__CLS_DECDATA", fClsDecData},
    {"__OBJHASDATA", fObjHasData},
    {"__OBJHASMETHOD", fObjHasMethod},
    {"__OBJHASMSGASSIGNED", fObjHasMsgAssigned},
    {"__OBJGETMSGLIST", fObjGetMsgList},
    {"__OBJGETMETHODLIST", fObjGetMethodList},
    {"__OBJGETVALUELIST", fObjGetValueList},
    {"__OBJSETVALUELIST", fObjSetValueList},
    {"__OBJADDMETHOD", fObjAddMethod},
    {"__OBJADDINLINE", fObjAddInline},
    {"__OBJADDDATA", fObjAddData},
    {"__OBJMODMETHOD", fObjModMethod},
    {"__OBJMODINLINE", fObjModInline},
    {"__OBJDELMETHOD", fObjDelMethod},
    {"__OBJDELINLINE", fObjDelMethod},
    {"__OBJDELDATA", fObjDelData},
    {"__OBJDERIVEDFROM", fObjDerivedFrom},
    {"__OBJGETPROPERTIES", fObjGetProperties},
    {"__OBJGETIVARS", fObjGetIVars},
    {"__OBJSETIVARS", fObjSetIVars},
    {"__OBJRESTOREIVARS", fObjRestoreIVars},
    {"__OBJCLONE", fObjClone},
    {"__OBJSETCLASS", fObjSetClass},
    {"__OBJSETCLASSHANDLE", fObjSetClassHandle},
    {"HB_SETCLSHANDLE", fObjSetClassHandle},
    {"__CLASSNEW", fClassNew},
    {"__CLASSADD", fClassAdd},
    {"__CLASSNAME", fClassName},
    {"__CLASSINSTANCE", fClassInstance},
    {"__CLASSH", fClassH},
    {"__CLASSSEL", fClassSel},
};

}  // namespace

// Registers every table entry under an empty group name.
XB_REGISTER("", kObjectFns);

}  // namespace xb

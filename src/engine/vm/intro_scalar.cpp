// The classes of the object layer that exist before any script runs:
// HBOBJECT, the root whose messages (INIT, ISKINDOF, ISDERIVEDFROM...) every
// script class answers when it has none of its own, and the scalar classes
// (HBSCALAR and one class per value type: ARRAY, CHARACTER, NUMERIC...).
// A scalar class answers messages sent to plain values only after it has been
// associated with its type (__CLSASSOCTYPE, ASSOCIATE CLASS); until then a
// string or a number knows only CLASSNAME and CLASSH.
#include <algorithm>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

Value self(Ctx& c) { return c.self(); }

// Passes the receiver as the only argument to the named function, so a method such as YEAR on a
// date value returns what YEAR( date ) returns.
Value callWithSelf(Ctx& c, const char* fn) {
  Value v = c.self();
  return callFunction(fn, &v, 1);
}

// ---- HBOBJECT ----------------------------------------------------------------------

void objInit(Ctx& c) { c.ret(self(c)); }

// An object gives its class's name, a string is upper-cased, and a number is taken as a class
// handle; any other value gives "", which makes ISDERIVEDFROM answer .F.
std::string classNameOfArg(const Value& v) {
  if (v.isObject()) return className(classOf(v));
  if (v.isString()) return upperName(v.str());
  if (v.isNumber()) return className((uint16_t)v.asInt());
  return std::string();
}

// Serves both ISDERIVEDFROM and ISKINDOF; the answer is .F. when the argument names no class or
// when the receiver has no class handle (0).
void objIsDerivedFrom(Ctx& c) {
  std::string n = classNameOfArg(c.arg(1));
  uint16_t h = classOfValue(c.self());
  c.ret(Value::logical(!n.empty() && h && classIsNamedOrDerived(h, n)));
}

// Builds a new array of the receiver's message names, in the order classMessageNames returns them.
void objClassSel(Ctx& c) {
  uint16_t h = classOfValue(c.self());
  std::vector<std::string> names = classMessageNames(h);
  Value a = newArray(names.size());
  for (size_t i = 0; i < names.size(); ++i) arr(a)->items[i] = Value::string(names[i]);
  c.ret(std::move(a));
}

// ERROR( cDescription, cClassName, cMessage, nSubCode ): raises that error
// for the object and returns what the error block gives.
void objError(Ctx& c) {
  // A missing method is reported with the generic code EG_NOMETHOD, whatever description the
  // caller passes.
  ErrorSpec e;
  e.genCode = EG_NOMETHOD;
  // A non-numeric fourth argument gives subcode 1004.
  e.subCode = c.arg(4).isNumber() ? (int)c.arg(4).asInt() : 1004;
  // Without a class name argument, the receiver's own class name becomes the subsystem.
  e.subSystem = c.arg(2).isString() ? c.arg(2).str() : className(classOfValue(c.self()));
  e.description = c.arg(1).str();
  e.operation = c.arg(3).str();
  // Allows the error block's return value to become the result of ERROR().
  e.canSubstitute = true;
  // The error's argument array holds the receiver alone.
  e.args = newArray(1);
  arr(e.args)->items[0] = c.self();
  c.ret(raiseError(e));
}

// Handle of HBOBJECT; Setup sets it while static objects are built, and until then it is 0.
uint16_t g_objectClass = 0;

// HBOBJECT() returns a new, uninitialised instance of the root class.
void fHbObject(Ctx& c) { c.ret(objectNew(g_objectClass)); }

// ---- scalar classes ------------------------------------------------------------------

void scCopy(Ctx& c) {
  // Arrays and hashes are cloned through introCloneObject; every other value is returned as it is.
  const Value& v = c.self();
  c.ret(v.isArray() || v.isHash() ? introCloneObject(v) : v);
}
// .T. for every value except arrays and hashes, matching the two kinds that COPY clones.
void scIsScalar(Ctx& c) { c.ret(Value::logical(!c.self().isArray() && !c.self().isHash())); }
void scAsString(Ctx& c) {
  const Value& v = c.self();
  // A string is returned unchanged; every other type is converted by HB_CSTR.
  if (v.isString()) return c.ret(v);
  c.ret(callWithSelf(c, "HB_CSTR"));
}
void scAsExpStr(Ctx& c) { c.ret(callWithSelf(c, "HB_VALTOEXP")); }

// Every caller tests the result for null before touching the items.
ArrObj* selfArray(Ctx& c) { return arr(c.self()); }
// Non-numeric and non-positive arguments become 0, which every caller treats as out of range; e.g.
// 5 stays 5, while -3 and "x" both give 0.
size_t indexArg(Ctx& c, int i) {
  int64_t n = c.arg(i).isNumber() ? c.arg(i).asInt() : 0;
  return n > 0 ? (size_t)n : 0;
}

// A numeric size is capped at 1 << 24 (16,777,216) items; new slots take default values, and a
// non-numeric argument leaves the array as it is.
void arInit(Ctx& c) {
  if (ArrObj* a = selfArray(c))
    if (c.arg(1).isNumber()) a->items.resize(std::min<size_t>(indexArg(c, 1), 1u << 24));
  c.ret(c.self());
}
// Positions are 1-based; an out-of-range position sets no result.
void arAt(Ctx& c) {
  ArrObj* a = selfArray(c);
  size_t n = indexArg(c, 1);
  if (a && n >= 1 && n <= a->items.size()) c.ret(a->items[n - 1]);
}
// Returns the assigned value even when the position is out of range and nothing was stored.
void arAtPut(Ctx& c) {
  ArrObj* a = selfArray(c);
  size_t n = indexArg(c, 1);
  if (a && n >= 1 && n <= a->items.size()) a->items[n - 1] = c.arg(2);
  c.ret(c.arg(2));
}
// Returns the receiver, so ADD calls can be chained.
void arAdd(Ctx& c) {
  if (ArrObj* a = selfArray(c)) a->items.push_back(c.arg(1));
  c.ret(c.self());
}
// Only an array argument is appended; any other argument leaves the receiver unchanged.
void arAddAll(Ctx& c) {
  ArrObj* a = selfArray(c);
  if (a && c.arg(1).isArray()) {
    // The items are copied first, so a:ADDALL( a ) does not walk a vector it is growing; e.g. 3
    // items become 6.
    std::vector<Value> more = arr(c.arg(1))->items;
    for (auto& v : more) a->items.push_back(v);
  }
  c.ret(c.self());
}
// COLLECT( bBlock ): the items for which the block returns .T.
void arCollect(Ctx& c) {
  // Holds the array in a Value and reads arr(me) again on each pass, because the block may resize
  // or replace the items.
  Value me = c.self();
  Value out = newArray(0);
  for (size_t i = 0; arr(me) && i < arr(me)->items.size(); ++i) {
    Value item = arr(me)->items[i];
    Value r = evalBlock(c.arg(1), &item, 1);
    // A BREAK or QUIT raised by the block ends the loop without setting a result.
    if (requestPending()) return;
    // Items for which the block does not return .T. are left out.
    if (r.asBool()) arr(out)->items.push_back(item);
  }
  c.ret(std::move(out));
}
// DO( bBlock ): evaluates the block with each item and its index.
void arDo(Ctx& c) {
  // The block gets the item and its 1-based position; a pending request stops the loop before the
  // receiver is returned.
  Value me = c.self();
  for (size_t i = 0; arr(me) && i < arr(me)->items.size(); ++i) {
    Value args[2] = {arr(me)->items[i], Value::integer((int64_t)i + 1)};
    evalBlock(c.arg(1), args, 2);
    if (requestPending()) return;
  }
  c.ret(me);
}
// The array shrinks by one; an out-of-range position changes nothing.
void arDeleteAt(Ctx& c) {
  ArrObj* a = selfArray(c);
  size_t n = indexArg(c, 1);
  if (a && n >= 1 && n <= a->items.size()) a->items.erase(a->items.begin() + (long)(n - 1));
  c.ret(c.self());
}
// Inserting at size + 1 appends; a larger position first pads with nil values. E.g. with 2 items,
// INSERTAT( 5, x ) resizes to 4, then inserts at index 4, giving 5 items.
void arInsertAt(Ctx& c) {
  ArrObj* a = selfArray(c);
  size_t n = indexArg(c, 1);
  if (a && n >= 1) {
    if (n > a->items.size()) a->items.resize(n - 1);
    a->items.insert(a->items.begin() + (long)(n - 1), c.arg(2));
  }
  c.ret(c.self());
}
// The position comes from ASCAN( self, value ) and is returned unchanged.
void arIndexOf(Ctx& c) {
  Value args[2] = {c.self(), c.arg(1)};
  c.ret(callFunction("ASCAN", args, 2));
}
// Removes only the first item that ASCAN finds; a result that is not a valid position removes
// nothing.
void arRemove(Ctx& c) {
  ArrObj* a = selfArray(c);
  Value args[2] = {c.self(), c.arg(1)};
  Value at = callFunction("ASCAN", args, 2);
  int64_t n = at.asInt();
  if (a && n >= 1 && (size_t)n <= a->items.size()) a->items.erase(a->items.begin() + (long)(n - 1));
  c.ret(c.self());
}
// SCAN is the same message as INDEXOF.
void arScan(Ctx& c) { arIndexOf(c); }
// Gives 0 when the receiver is not an array.
void arSize(Ctx& c) { c.ret(Value::integer(selfArray(c) ? (int64_t)selfArray(c)->items.size() : 0)); }
// This is the assignment form of SIZE. The same 1 << 24 cap applies, and a non-numeric value
// counts as 0, which empties the array. The assigned argument is returned.
void arSetSize(Ctx& c) {
  if (ArrObj* a = selfArray(c)) a->items.resize(std::min<size_t>(indexArg(c, 1), 1u << 24));
  c.ret(c.arg(1));
}

void dtYear(Ctx& c) { c.ret(callWithSelf(c, "YEAR")); }
void dtMonth(Ctx& c) { c.ret(callWithSelf(c, "MONTH")); }
void dtDay(Ctx& c) { c.ret(callWithSelf(c, "DAY")); }
// TIMESTAMP:DATE converts through HB_TTOD; the TIMESTAMP class reuses the date functions for YEAR,
// MONTH and DAY.
void tsDate(Ctx& c) { c.ret(callWithSelf(c, "HB_TTOD")); }
void tsHour(Ctx& c) { c.ret(callWithSelf(c, "HB_HOUR")); }
void tsMinute(Ctx& c) { c.ret(callWithSelf(c, "HB_MINUTE")); }
void tsSec(Ctx& c) { c.ret(callWithSelf(c, "HB_SEC")); }

void hsKeys(Ctx& c) { c.ret(callWithSelf(c, "HB_HKEYS")); }
void hsValues(Ctx& c) { c.ret(callWithSelf(c, "HB_HVALUES")); }

// All arguments of the message are passed on to the block, which is the receiver.
void blEval(Ctx& c) {
  std::vector<Value> a;
  for (int i = 1; i <= c.argc(); ++i) a.push_back(c.arg(i));
  c.ret(evalBlock(c.self(), a.data(), (int)a.size()));
}

// One scalar class: its name, the class function registered for it, and the native methods it
// gets.
struct ScalarDef {
  const char* className;
  const char* function;
  std::vector<std::pair<const char*, NativeFn>> methods;
};

uint16_t g_scalarRoot = 0;
// Maps each class-function name to its class handle; "HBSCALAR" is entered under its own name. It
// is a function-local static, so it is built on first use.
std::vector<std::pair<std::string, uint16_t>>& scalarHandles() {
  static std::vector<std::pair<std::string, uint16_t>> h;
  return h;
}

// Linear search by class-function name; an unknown name gives handle 0.
uint16_t handleOfFunction(const std::string& fn) {
  for (auto& [n, h] : scalarHandles())
    if (n == fn) return h;
  return 0;
}

// The class function of a scalar class: a new instance, as every class
// function returns (__CLSINSTSUPER takes its class from it).
void fScalarClassFn(Ctx& c) { c.ret(objectNew(handleOfFunction(c.name()))); }

// The constructor of g_setup runs during static initialisation, so HBOBJECT and the scalar classes
// exist before any script runs.
struct Setup {
  Setup() {
    g_objectClass = classNew("HBOBJECT");
    classAddNative(g_objectClass, "INIT", objInit);
    classAddNative(g_objectClass, "ISDERIVEDFROM", objIsDerivedFrom);
    classAddNative(g_objectClass, "ISKINDOF", objIsDerivedFrom);
    classAddNative(g_objectClass, "CLASSSEL", objClassSel);
    classAddNative(g_objectClass, "ERROR", objError);
    // Makes HBOBJECT the root class, the one that classRoot() returns.
    classSetRoot(g_objectClass);
    registerFunction("", "HBOBJECT", fHbObject);

    // HBSCALAR derives from HBOBJECT, and each type class below derives from HBSCALAR, so every
    // scalar value also answers the HBOBJECT messages.
    g_scalarRoot = classNew("HBSCALAR", {g_objectClass});
    classAddNative(g_scalarRoot, "COPY", scCopy);
    classAddNative(g_scalarRoot, "ISSCALAR", scIsScalar);
    classAddNative(g_scalarRoot, "ASSTRING", scAsString);
    classAddNative(g_scalarRoot, "ASEXPSTR", scAsExpStr);
    scalarHandles().emplace_back("HBSCALAR", g_scalarRoot);
    registerFunction("", "HBSCALAR", fScalarClassFn);

    const ScalarDef defs[] = {
        {"ARRAY", "__HBARRAY",
         {{"INIT", arInit}, {"AT", arAt}, {"ATPUT", arAtPut}, {"ADD", arAdd}, {"ADDALL", arAddAll},
          {"COLLECT", arCollect}, {"DO", arDo}, {"DELETEAT", arDeleteAt}, {"INSERTAT", arInsertAt},
          {"INDEXOF", arIndexOf}, {"REMOVE", arRemove}, {"SCAN", arScan}, {"SIZE", arSize},
          {"_SIZE", arSetSize}}},
        {"BLOCK", "__HBBLOCK", {{"EVAL", blEval}}},
        {"CHARACTER", "__HBCHARACTER", {}},
        {"DATE", "__HBDATE", {{"YEAR", dtYear}, {"MONTH", dtMonth}, {"DAY", dtDay}}},
        {"HASH", "__HBHASH", {{"KEYS", hsKeys}, {"VALUES", hsValues}}},
        {"LOGICAL", "__HBLOGICAL", {}},
        {"NIL", "__HBNIL", {}},
        {"NUMERIC", "__HBNUMERIC", {}},
        {"POINTER", "__HBPOINTER", {}},
        {"SYMBOL", "__HBSYMBOL", {}},
        {"TIMESTAMP", "__HBTIMESTAMP",
         {{"DATE", tsDate}, {"YEAR", dtYear}, {"MONTH", dtMonth}, {"DAY", dtDay}, {"HOUR", tsHour},
          {"MINUTE", tsMinute}, {"SEC", tsSec}}},
    };
    // Each class function is registered as fScalarClassFn, which finds its handle through
    // c.name(); the name in d.function must therefore match the entry pushed to scalarHandles.
    for (const ScalarDef& d : defs) {
      uint16_t h = classNew(d.className, {g_scalarRoot});
      for (auto& [m, fn] : d.methods) classAddNative(h, m, fn);
      scalarHandles().emplace_back(d.function, h);
      registerFunction("", d.function, fScalarClassFn);
    }
  }
} g_setup;

}  // namespace

}  // namespace xb

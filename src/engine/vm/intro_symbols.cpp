// The table of global symbols seen from scripts (__DYNS*: count, names by
// position in name order, function pointers) and the SYMBOL class, an object
// around one function symbol that can be executed.
#include "intro.h"
#include "vm_internal.h"

namespace xb {

// Calls and time per function symbol while the profiler is on (intro_profiler.cpp).
bool profileOf(const Symbol* s, uint64_t& calls, uint64_t& micros);

namespace {

// A string is looked up by name and a symbol value is used directly; a number is a 1-based
// position in name order, e.g. 1 is the first symbol alphabetically. An out-of-range number or any
// other type gives null.
Symbol* symbolAt(const Value& v) {
  if (v.isString()) return findSymbol(v.str());
  if (v.isSymbol()) return v.u.sym;
  if (v.isNumber()) {
    auto all = allSymbolsByName();
    int64_t n = v.asInt();
    return n >= 1 && n <= (int64_t)all.size() ? all[(size_t)n - 1] : nullptr;
  }
  return nullptr;
}

void fDynsCount(Ctx& c) { c.ret(Value::integer((int64_t)allSymbolsByName().size())); }

// Returns the 1-based position in name order, or 0 when the argument is not a string or names no
// symbol.
void fDynsGetIndex(Ctx& c) {
  Symbol* s = c.arg(1).isString() ? findSymbol(c.arg(1).str()) : nullptr;
  int64_t at = 0;
  if (s) {
    auto all = allSymbolsByName();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == s) at = (int64_t)i + 1;
  }
  c.ret(Value::integer(at));
}

// Only numeric positions are accepted here; an unknown position gives "".
void fDynsGetName(Ctx& c) {
  Symbol* s = c.arg(1).isNumber() ? symbolAt(c.arg(1)) : nullptr;
  c.ret(Value::string(s ? s->name : std::string()));
}

void fDynsIsFun(Ctx& c) {
  Symbol* s = symbolAt(c.arg(1));
  c.ret(Value::logical(s && symbolHasFunction(s)));
}

// Preference order: script function, then native function, then closure. N2PTR and P2NAME both use
// it, so their results agree.
void* functionPointer(const Symbol* s) {
  if (!s) return nullptr;
  if (s->func) return s->func;
  if (s->native) return reinterpret_cast<void*>(s->native);
  return s->closure;
}

void fDynsN2Ptr(Ctx& c) {
  Symbol* s = c.arg(1).isString() ? findSymbol(c.arg(1).str()) : nullptr;
  c.ret(Value::rawPointer(functionPointer(s)));
}

void fDynsN2Sym(Ctx& c) {
  if (c.arg(1).isString()) c.ret(Value::symbol(getSymbol(c.arg(1).str())));
}

// Only raw pointers are matched, by a linear scan over every symbol; no match gives "".
void fDynsP2Name(Ctx& c) {
  const Value& p = c.arg(1);
  void* want = p.isPointer() && (p.flags & Value::kRawPtr) ? p.u.p : nullptr;
  std::string name;
  if (want)
    for (Symbol* s : allSymbolsByName())
      if (functionPointer(s) == want) {
        name = s->name;
        break;
      }
  c.ret(Value::string(name));
}

// __DYNSVERIFY(): 0 when the table is in order, else the first position
// out of order.
void fDynsVerify(Ctx& c) {
  // The comparison is strict, so equal neighbouring names also count as out of order. E.g. for
  // names A, C, B the check at i = 2 finds that C < B fails and returns 3, the 1-based position of
  // B.
  auto all = allSymbolsByName();
  int64_t bad = 0;
  for (size_t i = 1; i < all.size() && !bad; ++i)
    if (!(all[i - 1]->name < all[i]->name)) bad = (int64_t)i + 1;
  c.ret(Value::integer(bad));
}

// __DYNSGETPRF( nIndex ): { nCalls, nTime } gathered by the profiler.
void fDynsGetPrf(Ctx& c) {
  // The counts stay 0 when the argument resolves to no symbol.
  Symbol* s = symbolAt(c.arg(1));
  uint64_t calls = 0, micros = 0;
  if (s) profileOf(s, calls, micros);
  Value a = newArray(2);
  arr(a)->items[0] = Value::integer((int64_t)calls);
  arr(a)->items[1] = Value::integer((int64_t)micros);
  c.ret(std::move(a));
}

// ---- the SYMBOL class ---------------------------------------------------------------

uint16_t g_symbolClass = 0;

// The SYMBOL object's first instance item holds the symbol; an empty object or a non-symbol item
// gives null.
Symbol* selfSymbol(Ctx& c) {
  ArrObj* o = arr(c.self());
  return o && !o->items.empty() && o->items[0].isSymbol() ? o->items[0].u.sym : nullptr;
}

// Accepts a name (resolved with getSymbol) or a symbol value; any other argument leaves the object
// unchanged.
void symNew(Ctx& c) {
  ArrObj* o = arr(c.self());
  if (o && !o->items.empty() && c.arg(1).isString()) o->items[0] = Value::symbol(getSymbol(c.arg(1).str()));
  else if (o && !o->items.empty() && c.arg(1).isSymbol()) o->items[0] = c.arg(1);
  c.ret(c.self());
}
void symName(Ctx& c) {
  Symbol* s = selfSymbol(c);
  c.ret(Value::string(s ? s->name : std::string()));
}
// The argument may be a bare symbol or another SYMBOL object. Equality is identity of the Symbol
// pointers, and two empty objects compare .F.
void symIsEqual(Ctx& c) {
  Symbol* s = selfSymbol(c);
  ArrObj* o = arr(c.arg(1));
  Symbol* t = c.arg(1).isSymbol() ? c.arg(1).u.sym
              : (o && classOf(c.arg(1)) == g_symbolClass && !o->items.empty() && o->items[0].isSymbol())
                  ? o->items[0].u.sym
                  : nullptr;
  c.ret(Value::logical(s && s == t));
}
// Without a symbol, EXEC sets no result; otherwise all message arguments are passed to the call.
void symExec(Ctx& c) {
  Symbol* s = selfSymbol(c);
  if (!s) return;
  std::vector<Value> a;
  for (int i = 1; i <= c.argc(); ++i) a.push_back(c.arg(i));
  c.ret(introCallSymbol(s, a, nullptr));
}

// The class is created on the first SYMBOL() call and is derived from the current root class.
void fSymbol(Ctx& c) {
  if (!g_symbolClass) {
    g_symbolClass = classNew("SYMBOL", {classRoot()}, 1);
    classAddNative(g_symbolClass, "NEW", symNew);
    classAddNative(g_symbolClass, "NAME", symName);
    classAddNative(g_symbolClass, "ISEQUAL", symIsEqual);
    classAddNative(g_symbolClass, "EXEC", symExec);
  }
  c.ret(objectNew(g_symbolClass));
}

const FuncDef kSymbolFns[] = {
    {"__DYNSCOUNT", fDynsCount},     {"__DYNSGETINDEX", fDynsGetIndex}, {"__DYNSGETNAME", fDynsGetName},
    {"__DYNSISFUN", fDynsIsFun},     {"__DYNSN2PTR", fDynsN2Ptr},       {"__DYNSN2SYM", fDynsN2Sym},
    {"__DYNSP2NAME", fDynsP2Name},   {"__DYNSVERIFY", fDynsVerify},     {"__DYNSGETPRF", fDynsGetPrf},
    {"SYMBOL", fSymbol},
};

}  // namespace

XB_REGISTER("", kSymbolFns);

}  // namespace xb

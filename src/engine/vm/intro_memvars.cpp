// Memvars seen from scripts: SAVE TO / RESTORE FROM .mem files (__MVSAVE,
// __MVRESTORE and their old names), the serialised form HB_MVSAVE /
// HB_MVRESTORE, scope and debugger queries, MEMVARBLOCK and the private base.
//
// A .mem file is a run of 32-byte records, each followed by its data, then
// one 0x1A byte. Record: name (10 bytes at most, zero padded to 11), type
// letter + 128 at byte 11, length at bytes 16-17, decimals at byte 17 for
// numbers. Data: a string with its closing zero (length counts it), a number
// or a date (julian day) as a little-endian double, a logical as one byte.
// Other types are not saved. Variables are written in name order.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

constexpr size_t kRecLen = 32;

std::string memFileName(const std::string& name) {
  std::string f = name;
  size_t slash = f.find_last_of('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (f.find('.', base) == std::string::npos) f += ".mem";
  if (slash == std::string::npos && !settings().defaultPath.empty()) {
    std::string d = settings().defaultPath;
    if (d.back() != '/') d += '/';
    f = d + f;
  }
  return f;
}

void putDouble(std::string& out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) out.push_back((char)((bits >> (8 * i)) & 0xFF));
}
double getDouble(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= (uint64_t)p[i] << (8 * i);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string maskArg(Ctx& c, int i) {
  return c.arg(i).isString() && !c.arg(i).str().empty() ? c.arg(i).str() : std::string("*");
}

// One record with its data, or "" for a value of a type that is not saved.
std::string memRecord(const std::string& name, const Value& v) {
  std::string rec(kRecLen, '\0');
  std::memcpy(&rec[0], name.data(), std::min<size_t>(name.size(), 10));
  std::string data;
  if (v.isString()) {
    size_t n = std::min<size_t>(v.strLen() + 1, 0xFFFF);
    rec[11] = (char)('C' + 128);
    rec[16] = (char)(n & 0xFF);
    rec[17] = (char)(n >> 8);
    data = v.str().substr(0, n - 1);
    data.push_back('\0');
  } else if (v.isNumber()) {
    int w, d;
    numberWidthDec(v, w, d);
    rec[11] = (char)('N' + 128);
    rec[16] = (char)(uint8_t)(w + (d ? d + 1 : 0));
    rec[17] = (char)(uint8_t)d;
    putDouble(data, v.asDouble());
  } else if (v.isDate()) {
    rec[11] = (char)('D' + 128);
    rec[16] = 1;
    putDouble(data, (double)v.u.dt.julian);
  } else if (v.isLogical()) {
    rec[11] = (char)('L' + 128);
    rec[16] = 1;
    data.push_back(v.u.l ? 1 : 0);
  } else {
    return std::string();
  }
  return rec + data;
}

// Visible memvars in name order that pass the mask.
std::vector<Symbol*> selected(const std::string& mask, bool include) {
  std::vector<Symbol*> vars = memvarVisible();
  std::sort(vars.begin(), vars.end(), [](Symbol* a, Symbol* b) { return a->name < b->name; });
  std::vector<Symbol*> out;
  for (Symbol* s : vars)
    if (memvarNameMatches(mask, s->name) == include) out.push_back(s);
  return out;
}

// Opens a file for the memvar functions, retrying while the error block asks.
FILE* openWithRetry(Ctx& c, const std::string& file, bool write) {
  for (int tries = 1;; ++tries) {
    FILE* f = std::fopen(file.c_str(), write ? "wb" : "rb");
    if (f) return f;
    ErrorSpec e;
    e.genCode = write ? EG_CREATE : EG_OPEN;
    e.subCode = write ? 2006 : 2005;
    e.operation = c.name();
    e.fileName = file;
    e.osCode = errno;
    e.canRetry = true;
    e.canDefault = true;
    e.tries = tries;
    Value r = raiseError(e);
    if (requestPending() || !r.isLogical() || !r.u.l || tries > 100) return nullptr;
  }
}

// __MVSAVE( cFile, [cMask], [lInclude] )
void fMvSave(Ctx& c) {
  if (!c.arg(1).isString()) return introPlainError(c, EG_ARG, 2008, nullptr, true);
  std::string file = memFileName(c.arg(1).str());
  std::string out;
  bool include = c.arg(3).isLogical() ? c.arg(3).u.l : true;
  for (Symbol* s : selected(maskArg(c, 2), include)) out += memRecord(s->name, *memvarFind(s));
  out.push_back('\x1A');
  FILE* f = openWithRetry(c, file, true);
  if (!f) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

bool readAll(FILE* f, std::string& out) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return true;
}

// Assigns a restored value: to the visible variable of that name, else to a
// new PRIVATE of the calling function.
void restoreVar(const std::string& name, Value v) {
  Symbol* s = getSymbol(name);
  if (Value* cur = memvarFind(s)) *cur = std::move(v);
  else memvarNewPrivate(s, std::move(v));
}

// __MVRESTORE( cFile, [lAdditive], [cMask], [lInclude] ): the last value read.
void fMvRestore(Ctx& c) {
  if (!c.arg(1).isString()) return introPlainError(c, EG_ARG, 2007, nullptr, true);
  std::string file = memFileName(c.arg(1).str());
  if (!c.arg(2).asBool()) memvarClearAll();
  FILE* f = openWithRetry(c, file, false);
  if (!f) return;
  std::string bytes;
  readAll(f, bytes);
  std::fclose(f);
  std::string mask = maskArg(c, 3);
  bool include = c.arg(4).isLogical() ? c.arg(4).u.l : true;
  Value last;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t at = 0, n = bytes.size();
  while (at + kRecLen <= n) {
    const unsigned char* r = p + at;
    at += kRecLen;
    std::string name(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 10));
    int type = r[11] - 128;
    unsigned w = r[16], d = r[17];
    Value v;
    bool ok = true;
    switch (type) {
      case 'C': {
        size_t len = w + d * 256;
        if (at + len > n) { ok = false; break; }
        v = Value::string(reinterpret_cast<const char*>(p + at), len ? len - 1 : 0);
        at += len;
        break;
      }
      case 'N': case 'D': {
        if (at + 8 > n) { ok = false; break; }
        double x = getDouble(p + at);
        at += 8;
        if (type == 'D') {
          v = Value::date((int32_t)x);
        } else {
          int width = (int)w - (d ? (int)d + 1 : 0);
          if (width < 0) width = 0;
          if (d == 0 && x == (double)(int64_t)x && x > -1e18 && x < 1e18) v = Value::integer((int64_t)x, (uint16_t)width);
          else v = Value::number(x, (uint16_t)width, (uint16_t)d);
        }
        break;
      }
      case 'L':
        if (at + 1 > n) { ok = false; break; }
        v = Value::logical(p[at] != 0);
        at += 1;
        break;
      default:
        ok = false;
    }
    if (!ok) break;
    if (memvarNameMatches(mask, name) != include) continue;
    last = v;
    restoreVar(name, std::move(v));
  }
  c.ret(std::move(last));
}

// HB_MVSAVE / HB_MVRESTORE: every type, through the value serialiser.
constexpr char kHbMemSig[] = "\xC0HBV\x01";

void fHbMvSave(Ctx& c) {
  if (!c.arg(1).isString()) return introPlainError(c, EG_ARG, 2008, nullptr, true);
  std::string file = memFileName(c.arg(1).str());
  bool include = c.arg(3).isLogical() ? c.arg(3).u.l : true;
  Value list = newArray(0);
  for (Symbol* s : selected(maskArg(c, 2), include)) {
    Value pr = newArray(2);
    arr(pr)->items[0] = Value::string(s->name);
    arr(pr)->items[1] = *memvarFind(s);
    arr(list)->items.push_back(std::move(pr));
  }
  Value bytes = callFunction("HB_SERIALIZE", &list, 1);
  if (requestPending()) return;
  FILE* f = openWithRetry(c, file, true);
  if (!f) return;
  std::fwrite(kHbMemSig, 1, sizeof kHbMemSig - 1, f);
  std::fwrite(bytes.str().data(), 1, bytes.strLen(), f);
  std::fclose(f);
}

void fHbMvRestore(Ctx& c) {
  if (!c.arg(1).isString()) return introPlainError(c, EG_ARG, 2007, nullptr, true);
  std::string file = memFileName(c.arg(1).str());
  FILE* f = openWithRetry(c, file, false);
  if (!f) return;
  std::string bytes;
  readAll(f, bytes);
  std::fclose(f);
  size_t sig = sizeof kHbMemSig - 1;
  if (bytes.compare(0, sig, kHbMemSig) != 0) return introPlainError(c, EG_CORRUPTION, 2009, nullptr, true);
  if (!c.arg(2).asBool()) memvarClearAll();
  Value data = Value::string(bytes.substr(sig));
  Value list = callFunction("HB_DESERIALIZE", &data, 1);
  if (requestPending() || !list.isArray()) return;
  std::string mask = maskArg(c, 3);
  bool include = c.arg(4).isLogical() ? c.arg(4).u.l : true;
  Value last;
  for (const Value& pr : arr(list)->items) {
    ArrObj* a = arr(pr);
    if (!a || a->items.size() < 2 || !a->items[0].isString()) continue;
    if (memvarNameMatches(mask, a->items[0].str()) != include) continue;
    last = a->items[1];
    restoreVar(a->items[0].str(), a->items[1]);
  }
  c.ret(std::move(last));
}

// ---- queries -------------------------------------------------------------------

size_t callerPrivBase() {
  Frame* f = frameAtLevel(1);
  return f ? f->privBase : 0;
}

// __MVSCOPE( cName ): -2 unknown name, -1 no variable, 1 public, 2 private of
// an outer function, 4 private of the calling function.
void fMvScope(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::integer(0));
  Symbol* s = findSymbol(c.arg(1).str());
  if (!s) return c.ret(Value::integer(-2));
  c.ret(Value::integer(memvarScopeOf(s, callerPrivBase())));
}

void fMvGetDef(Ctx& c) {
  Symbol* s = c.arg(1).isString() ? findSymbol(c.arg(1).str()) : nullptr;
  Value* v = s ? memvarFind(s) : nullptr;
  c.ret(v ? *v : c.arg(2));
}

// __MVSETBASE(): privates made so far by the calling function outlive it;
// its caller releases them.
void fMvSetBase(Ctx&) {
  if (Frame* f = frameAtLevel(1)) f->privBase = memvarPrivateMark();
}

// __MVDBGINFO( nScope, [nPos], [@cName] ): the count of publics (1) or
// privates (2..6); with nPos the value of that variable and its name.
void fMvDbgInfo(Ctx& c) {
  int scope = (int)c.arg(1).asInt();
  std::vector<Symbol*> vars = scope == 1 ? memvarPublicList() : memvarPrivateList();
  if (c.argc() < 2 || !c.arg(2).isNumber()) return c.ret(Value::integer((int64_t)vars.size()));
  int64_t n = c.arg(2).asInt();
  if (n < 1 || n > (int64_t)vars.size()) {
    c.store(3, Value::string("?"));
    return c.ret(Value::string("?"));
  }
  Symbol* s = vars[(size_t)n - 1];
  c.store(3, Value::string(s->name));
  Value* v = memvarFind(s);
  c.ret(v ? *v : Value());
}

// MEMVARBLOCK( cName ): a get/set block of an existing memvar, else nil.
void fMemvarBlock(Ctx& c) {
  Symbol* s = c.arg(1).isString() ? findSymbol(c.arg(1).str()) : nullptr;
  if (!s || !memvarFind(s)) return;
  c.ret(newNativeBlock(
      [s](Ctx& b) {
        Value* v = memvarFind(s);
        if (b.argc() >= 1) {
          if (v) *v = b.arg(1);
          else memvarNewPrivate(s, b.arg(1));
          b.ret(b.arg(1));
        } else {
          b.ret(v ? *v : Value());
        }
      },
      "MEMVARBLOCK"));
}

void fMClear(Ctx&) { memvarClearAll(); }

// __MRELEASE( cSkeleton, lLike ) and __MXRELEASE( names... ): the old names
// of RELEASE ALL LIKE/EXCEPT and RELEASE.
void fMRelease(Ctx& c) {
  bool like = c.argc() < 2 || c.arg(2).isNil() || c.arg(2).asBool();
  memvarReleaseMatching(callerPrivBase(), c.arg(1).isString() ? c.arg(1).str() : "*", like);
}
void fMXRelease(Ctx& c) {
  for (int i = 1; i <= c.argc(); ++i) {
    const Value& v = c.arg(i);
    std::vector<Value> names = v.isArray() ? arr(v)->items : std::vector<Value>{v};
    for (const Value& n : names)
      if (n.isString())
        if (Symbol* s = findSymbol(n.str()))
          if (Value* cur = memvarFind(s)) *cur = Value();
  }
}
void fQQPub(Ctx& c) {
  if (c.arg(1).isString()) memvarNewPublic(getSymbol(c.arg(1).str()));
}

const FuncDef kMemvarFns[] = {
    {"__MVSAVE", fMvSave},         {"__MSAVE", fMvSave},
    {"__MVRESTORE", fMvRestore},   {"__MRESTORE", fMvRestore},
    {"HB_MVSAVE", fHbMvSave},      {"HB_MVRESTORE", fHbMvRestore},
    {"__MVSCOPE", fMvScope},       {"__MVGETDEF", fMvGetDef},
    {"__MVSETBASE", fMvSetBase},   {"__MVDBGINFO", fMvDbgInfo},
    {"MEMVARBLOCK", fMemvarBlock}, {"__MCLEAR", fMClear},
    {"__QQPUB", fQQPub},           {"__MRELEASE", fMRelease},
    {"__MXRELEASE", fMXRelease},
};

}  // namespace

XB_REGISTER("", kMemvarFns);

}  // namespace xb

// File drivers written in script code. IOUSR_REGISTER( aMethods, cPrefix )
// makes every HB_VF* function serve the names that start with cPrefix (any
// letter case) through the script's methods, and the files such a driver
// opened: HB_VFOPEN( "mem:x" ) gives a handle whose reads, writes, seeks...
// go to the driver's READ, WRITE, SEEK methods with the value its OPEN
// returned. Other names and handles go on to the plain file functions.
//
// The redirect point: the first registration puts a dispatcher in front of
// the HB_VF* functions in the name registry (the originals stay behind it),
// so nothing is paid before a script registers a driver.
//
// aMethods holds one function symbol, code block or function name per
// method, at the positions below; a missing method makes its operation fail
// (FERROR 1). IOUSR_SETERROR( nError [, nBase] ) lets a method set FERROR.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/file_support.h"
#include "rtl/native_helpers.h"
#include "vm/api.h"

namespace xb {
namespace {

enum Method {
  kExists = 1, kDelete, kRename, kCopy, kDirExists, kDirMake, kDirRemove, kDirSpace, kDirectory,
  kTimeGet, kTimeSet, kAttrGet, kAttrSet, kLink, kLinkSym, kLinkRead, kOpen, kClose, kLock,
  kLockTest, kRead, kWrite, kReadAt, kWriteAt, kTruncAt, kSeek, kSize, kEof, kFlush, kCommit,
  kConfigure, kHandle, kMethodCount = kHandle
};

struct Driver {
  std::string prefix;         // upper case
  std::vector<Value> methods; // 1..kMethodCount
};
std::vector<Driver>& drivers() {
  static std::vector<Driver> d;
  return d;
}

// A file that a driver opened: the driver and the value its OPEN returned.
struct DriverFile : NativeObj {
  size_t driver;
  Value handle;
  bool open = true;
  DriverFile(size_t d, Value h) : driver(d), handle(std::move(h)) {}
  const char* typeName() const override { return "script file"; }
};

bool startsWithNoCase(const std::string& s, const std::string& upperPrefix) {
  if (s.size() < upperPrefix.size()) return false;
  for (size_t i = 0; i < upperPrefix.size(); ++i) {
    char ch = s[i];
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
    if (ch != upperPrefix[i]) return false;
  }
  return true;
}

// The driver serving a name (the longest matching prefix), or -1.
int driverFor(const Value& name) {
  if (!name.isString()) return -1;
  int best = -1;
  for (size_t i = 0; i < drivers().size(); ++i)
    if (startsWithNoCase(name.str(), drivers()[i].prefix) &&
        (best < 0 || drivers()[i].prefix.size() > drivers()[(size_t)best].prefix.size()))
      best = (int)i;
  return best;
}

// Calls a driver method; `ok` is false when the driver has none.
Value callMethod(size_t d, int m, std::vector<Value> args, bool& ok) {
  const Value& fn = drivers()[d].methods[(size_t)m];
  ok = true;
  rtl::setFileError(0);
  if (fn.isBlock()) return evalBlock(fn, args.data(), (int)args.size());
  if (fn.isSymbol()) return callFunction(fn.u.sym->name, args.data(), (int)args.size());
  if (fn.isString() && !fn.str().empty()) return callFunction(fn.str(), args.data(), (int)args.size());
  ok = false;
  rtl::setFileError(1);
  return Value();
}

Value byRef(Value v) { return Value::fromObj(Type::Ref, new RefObj(std::move(v))); }
const Value& refValue(const Value& r) { return static_cast<RefObj*>(r.u.o)->v; }

std::vector<Value> argsFrom(const Ctx& c, int from, int to) {
  std::vector<Value> a;
  for (int i = from; i <= to; ++i) a.push_back(c.arg(i));
  return a;
}

Value num(int64_t n) { return Value::integer(n); }

// 0 / -1 results of the name operations that report a status code.
Value statusOf(const Value& r, bool ok) { return num(ok && r.asBool() ? 0 : -1); }

std::unordered_map<const Symbol*, NativeFn>& originals() {
  static std::unordered_map<const Symbol*, NativeFn> m;
  return m;
}

// HB_VF* calls with a name of a driver.
bool byName(Ctx& c, size_t d) {
  const std::string& n = c.name();
  bool ok = false;
  auto simple = [&](int m, int nargs) { return callMethod(d, m, argsFrom(c, 1, nargs), ok); };
  if (n == "HB_VFEXISTS") c.ret(Value::logical(simple(kExists, 1).asBool() && ok));
  else if (n == "HB_VFERASE") { Value r = simple(kDelete, 1); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFRENAME" || n == "HB_VFMOVEFILE") { Value r = simple(kRename, 2); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFCOPYFILE") { Value r = simple(kCopy, 2); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFDIREXISTS") c.ret(Value::logical(simple(kDirExists, 1).asBool() && ok));
  else if (n == "HB_VFDIRMAKE") { Value r = simple(kDirMake, 1); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFDIRREMOVE") { Value r = simple(kDirRemove, 1); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFDIRSPACE") { Value r = simple(kDirSpace, 2); c.ret(ok && r.isNumber() ? r : num(0)); }
  else if (n == "HB_VFDIRECTORY") { Value r = simple(kDirectory, 2); c.ret(ok && r.isArray() ? r : newArray(0)); }
  else if (n == "HB_VFTIMEGET" || n == "HB_VFATTRGET") {
    Value cell = byRef(c.arg(2));
    Value r = callMethod(d, n == "HB_VFTIMEGET" ? kTimeGet : kAttrGet, {c.arg(1), cell}, ok);
    if (ok && r.asBool()) c.store(2, refValue(cell));
    c.ret(Value::logical(ok && r.asBool()));
  }
  else if (n == "HB_VFTIMESET") c.ret(Value::logical(simple(kTimeSet, 2).asBool() && ok));
  else if (n == "HB_VFATTRSET") c.ret(Value::logical(simple(kAttrSet, 2).asBool() && ok));
  else if (n == "HB_VFLINK") { Value r = simple(kLink, 2); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFLINKSYM") { Value r = simple(kLinkSym, 2); c.ret(statusOf(r, ok)); }
  else if (n == "HB_VFLINKREAD") { Value r = simple(kLinkRead, 1); c.ret(ok && r.isString() ? r : Value::string("")); }
  else if (n == "HB_VFOPEN") {
    Value h = callMethod(d, kOpen, {c.arg(1), Value::string(""), c.arg(2).isNumber() ? c.arg(2) : num(0), Value::string("")}, ok);
    if (ok && !h.isNil() && !requestPending()) c.ret(pointerValue(new DriverFile(d, h)));
  }
  else if (n == "HB_VFSIZE" || n == "HB_VFLOAD") {
    Value h = callMethod(d, kOpen, {c.arg(1), Value::string(""), num(0), Value::string("")}, ok);
    if (!ok || h.isNil() || requestPending()) {
      if (n == "HB_VFSIZE") c.ret(num(-1));
      return true;
    }
    int64_t size = callMethod(d, kSize, {h}, ok).asInt();
    if (n == "HB_VFSIZE") {
      c.ret(num(ok ? size : -1));
    } else {
      if (c.arg(2).isNumber() && c.arg(2).asInt() >= 0 && c.arg(2).asInt() < size) size = c.arg(2).asInt();
      Value cell = byRef(Value::string(std::string((size_t)std::max<int64_t>(0, std::min<int64_t>(size, (int64_t)rtl::kMaxString)), '\0')));
      int64_t got = callMethod(d, kRead, {h, cell, num(size), num(-1)}, ok).asInt();
      std::string s = refValue(cell).str();
      s.resize((size_t)std::clamp<int64_t>(got, 0, (int64_t)s.size()));
      c.ret(Value::string(s));
    }
    bool closed;
    callMethod(d, kClose, {h}, closed);
  }
  else return false;
  return true;
}

// HB_VF* calls with a file a driver opened.
void byHandle(Ctx& c, DriverFile* f) {
  const std::string& n = c.name();
  bool ok = false;
  size_t d = f->driver;
  if (!f->open) {
    rtl::setFileError(6);
    return c.ret(n == "HB_VFCLOSE" || n == "HB_VFEOF" ? Value::logical(n == "HB_VFEOF") : num(-1));
  }
  auto with = [&](int m, std::vector<Value> rest) {
    rest.insert(rest.begin(), f->handle);
    return callMethod(d, m, std::move(rest), ok);
  };
  if (n == "HB_VFCLOSE") {
    with(kClose, {});
    f->open = false;
    f->handle = Value();
    c.ret(Value::logical(ok));
  } else if (n == "HB_VFREAD" || n == "HB_VFREADAT") {
    if (!c.isByRef(2) || !c.arg(2).isString()) return c.ret(num(-1));
    int64_t len = c.arg(3).isNumber() ? std::clamp<int64_t>(c.arg(3).asInt(), 0, (int64_t)c.arg(2).strLen())
                                      : (int64_t)c.arg(2).strLen();
    Value cell = byRef(c.arg(2));
    Value r = with(n == "HB_VFREAD" ? kRead : kReadAt, {cell, num(len), c.arg(4)});
    if (ok && refValue(cell).isString()) c.store(2, refValue(cell));
    c.ret(num(ok && r.isNumber() ? r.asInt() : -1));
  } else if (n == "HB_VFREADLEN") {
    int64_t len = std::clamp<int64_t>(c.arg(2).asInt(), 0, (int64_t)rtl::kMaxString);
    Value cell = byRef(Value::string(std::string((size_t)len, '\0')));
    int64_t got = with(kRead, {cell, num(len), num(-1)}).asInt();
    std::string s = refValue(cell).str();
    s.resize((size_t)std::clamp<int64_t>(ok ? got : 0, 0, (int64_t)s.size()));
    c.ret(Value::string(s));
  } else if (n == "HB_VFWRITE" || n == "HB_VFWRITEAT") {
    if (!c.arg(2).isString()) return c.ret(num(-1));
    int64_t len = c.arg(3).isNumber() ? std::clamp<int64_t>(c.arg(3).asInt(), 0, (int64_t)c.arg(2).strLen())
                                      : (int64_t)c.arg(2).strLen();
    Value r = with(n == "HB_VFWRITE" ? kWrite : kWriteAt, {c.arg(2), num(len), c.arg(4)});
    c.ret(num(ok && r.isNumber() ? r.asInt() : -1));
  } else if (n == "HB_VFSEEK") {
    Value r = with(kSeek, {c.arg(2).isNumber() ? c.arg(2) : num(0), c.arg(3).isNumber() ? c.arg(3) : num(0)});
    c.ret(num(ok && r.isNumber() ? r.asInt() : -1));
  } else if (n == "HB_VFTRUNC") {
    c.ret(Value::logical(with(kTruncAt, {c.arg(2)}).asBool() && ok));
  } else if (n == "HB_VFSIZE") {
    Value r = with(kSize, {});
    c.ret(num(ok && r.isNumber() ? r.asInt() : -1));
  } else if (n == "HB_VFEOF") {
    Value r = with(kEof, {});
    c.ret(Value::logical(!ok || r.asBool()));
  } else if (n == "HB_VFFLUSH") {
    with(kFlush, {Value::logical(c.arg(2).isLogical() ? c.arg(2).u.l : true)});
  } else if (n == "HB_VFCOMMIT") {
    with(kCommit, {});
  } else if (n == "HB_VFCONFIG") {
    c.ret(Value::logical(with(kConfigure, {c.arg(2), c.arg(3)}).asBool() && ok));
  } else if (n == "HB_VFHANDLE") {
    Value r = with(kHandle, {});
    c.ret(num(ok && r.isNumber() ? r.asInt() : -1));
  } else if (n == "HB_VFLOCK" || n == "HB_VFUNLOCK") {
    int64_t type = n == "HB_VFUNLOCK" ? 1 : (c.arg(4).isNumber() ? c.arg(4).asInt() : 0);
    c.ret(Value::logical(with(kLock, {c.arg(2), c.arg(3), num(type)}).asBool() && ok));
  } else if (n == "HB_VFLOCKTEST") {
    Value r = with(kLockTest, {c.arg(2), c.arg(3), c.arg(4).isNumber() ? c.arg(4) : num(0)});
    c.ret(num(ok && r.isNumber() ? r.asInt() : -1));
  } else {
    rtl::setFileError(1);
    c.ret(Value::logical(false));
  }
}

// The dispatcher put in front of each HB_VF* function.
void dispatch(Ctx& c) {
  if (DriverFile* f = nativeOf<DriverFile>(c.arg(1))) return byHandle(c, f);
  int d = driverFor(c.arg(1));
  if (d >= 0 && byName(c, (size_t)d)) return;
  auto it = originals().find(c.symbol());
  if (it != originals().end()) it->second(c);
}

const char* const kRouted[] = {
    "HB_VFEXISTS", "HB_VFERASE", "HB_VFRENAME", "HB_VFMOVEFILE", "HB_VFCOPYFILE", "HB_VFDIREXISTS",
    "HB_VFDIRMAKE", "HB_VFDIRREMOVE", "HB_VFDIRSPACE", "HB_VFDIRECTORY", "HB_VFTIMEGET", "HB_VFTIMESET",
    "HB_VFATTRGET", "HB_VFATTRSET", "HB_VFLINK", "HB_VFLINKSYM", "HB_VFLINKREAD", "HB_VFOPEN",
    "HB_VFLOAD", "HB_VFCLOSE", "HB_VFREAD", "HB_VFREADAT", "HB_VFREADLEN", "HB_VFWRITE",
    "HB_VFWRITEAT", "HB_VFSEEK", "HB_VFTRUNC", "HB_VFSIZE", "HB_VFEOF", "HB_VFFLUSH",
    "HB_VFCOMMIT", "HB_VFCONFIG", "HB_VFHANDLE", "HB_VFLOCK", "HB_VFUNLOCK", "HB_VFLOCKTEST",
};

void installDispatcher() {
  for (const char* name : kRouted) {
    Symbol* s = findSymbol(name);
    if (!s || !s->native || s->native == dispatch) continue;
    originals()[s] = s->native;
    s->native = dispatch;
  }
}

// IOUSR_REGISTER( aMethods, cPrefix ): .T. when the driver was taken; a
// prefix registered again gets the new methods.
void fnRegister(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a || !c.arg(2).isString() || c.arg(2).str().empty()) return c.ret(Value::logical(false));
  Driver drv;
  for (char ch : c.arg(2).str()) drv.prefix += (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch;
  drv.methods.resize(kMethodCount + 1);
  for (size_t i = 0; i < a->items.size() && i < (size_t)kMethodCount; ++i) drv.methods[i + 1] = a->items[i];
  installDispatcher();
  for (Driver& d : drivers())
    if (d.prefix == drv.prefix) {
      d = std::move(drv);
      return c.ret(Value::logical(true));
    }
  drivers().push_back(std::move(drv));
  c.ret(Value::logical(true));
}

// IOUSR_SETERROR( nError [, nBase] ): FERROR becomes nError + nBase; the
// previous FERROR is returned.
void fnSetError(Ctx& c) {
  int prev = rtl::fileError();
  if (c.arg(1).isNumber())
    rtl::setFileError((int)std::clamp<int64_t>(std::clamp<int64_t>(rtl::intArg(c, 1, 0), INT32_MIN, INT32_MAX) +
                                               std::clamp<int64_t>(rtl::intArg(c, 2, 0), INT32_MIN, INT32_MAX),
                                           INT32_MIN, INT32_MAX));
  c.ret(Value::integer(prev));
}

const FuncDef kIoUsrFunctions[] = {
    {"IOUSR_REGISTER", fnRegister},
    {"IOUSR_SETERROR", fnSetError},
};

}  // namespace

XB_REGISTER("rtl_iousr", kIoUsrFunctions);

}  // namespace xb

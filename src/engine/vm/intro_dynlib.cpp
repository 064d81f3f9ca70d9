// Shared libraries from scripts: HB_LIBLOAD / HB_LIBFREE / HB_LIBERROR over
// dlopen, the platform's library name parts, and HB_DYNCALL, which calls a C
// function of a library with integer, floating, pointer and string arguments.
//
// HB_DYNCALL( { cFunction, pLib | cLib, [nFuncFlags], [nArgFlags...] }, args... )
// The flags give C types: low nibble 1 char, 2 short, 3 int, 4 long, 5 long
// long, 6 float, 7 double, 8 void, 9 bool; 0x10 unsigned; 0x100 a pointer to
// it. Without flags a number goes as an integer (a double when it has
// decimals), a string as a pointer to its bytes, a logical as 0/1.
// A pointer argument given a value of another type points to a zeroed
// scratch buffer instead, so a wrong argument never hands the callee a wild
// address. Calls use the x86-64 register convention: at most six integer
// and eight floating arguments.
// A fault inside the callee (a wrong name, signature or pointer) is caught
// and raised as an argument error instead of ending the host.
#include <dlfcn.h>
#include <setjmp.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "intro.h"

namespace xb {

namespace {

struct LibHandle : NativeObj {
  void* h = nullptr;
  const char* typeName() const override { return "library"; }
  ~LibHandle() override {
    if (h) dlclose(h);
  }
};

std::string& lastError() {
  static std::string e;
  return e;
}

void fLibLoad(Ctx& c) {
  if (!c.arg(1).isString()) return;
  void* h = dlopen(c.arg(1).str().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    lastError() = e ? e : "";
    return;
  }
  lastError().clear();
  auto* l = new LibHandle();
  l->h = h;
  c.ret(pointerValue(l));
}

void fLibFree(Ctx& c) {
  LibHandle* l = nativeOf<LibHandle>(c.arg(1));
  bool ok = l && l->h && dlclose(l->h) == 0;
  if (l) l->h = nullptr;
  c.ret(Value::logical(ok));
}

void fLibError(Ctx& c) { c.ret(Value::string(lastError())); }

// HB_LIBGETFUNSYM( pLib, cName ): the script symbol of a function that the
// library registers for scripts; libraries written for other programs have none.
void fLibGetFunSym(Ctx& c) {
  LibHandle* l = nativeOf<LibHandle>(c.arg(1));
  if (!l || !l->h || !c.arg(2).isString()) return;
  Symbol* s = findSymbol(c.arg(2).str());
  if (s && (s->native || s->closure)) {
    Dl_info info{};
    void* addr = reinterpret_cast<void*>(s->native);
    if (addr && dladdr(addr, &info) && info.dli_fbase) {
      void* self = dlsym(l->h, info.dli_sname ? info.dli_sname : "");
      if (self == addr) c.ret(Value::symbol(s));
    }
  }
}

void fLibExt(Ctx& c) { c.ret(Value::string(".so")); }
void fLibPrefix(Ctx& c) { c.ret(Value::string("lib")); }
void fLibPostfix(Ctx& c) { c.ret(Value::string("")); }
void fLibSuffix(Ctx& c) { c.ret(Value::string(".so")); }

// HB_LIBNAME( cName, [cDir] ): the file name of a library: folder, "lib",
// name and ".so", where the name does not carry them already.
void fLibName(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  std::string n = c.arg(1).str();
  std::string dir = c.arg(2).isString() ? c.arg(2).str() : std::string();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  size_t slash = n.find_last_of('/');
  std::string base = slash == std::string::npos ? n : n.substr(slash + 1);
  std::string path = slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
  if (base.find('.') == std::string::npos) {
    if (base.compare(0, 3, "lib") != 0) base = "lib" + base;
    base += ".so";
  }
  c.ret(Value::string(dir + path + base));
}

// ---- HB_DYNCALL ----------------------------------------------------------------------

enum CType { kDefault = 0, kChar, kShort, kInt, kLong, kLLong, kFloat, kDouble, kVoid, kBool };
constexpr int kUnsigned = 0x10;
constexpr int kPtr = 0x100;

struct Arg {
  bool fp = false;        // goes in a floating register
  bool asFloat = false;   // a float, not a double
  int64_t i = 0;
  double d = 0;
};

// Everything an argument needs to outlive the call: string copies, the
// cells of @ arguments, scratch buffers.
struct Keep {
  std::vector<std::string> strings;
  std::vector<std::pair<int, std::unique_ptr<int64_t[]>>> cells;   // arg index, storage
  std::vector<std::unique_ptr<char[]>> scratch;
};

void* scratchBuffer(Keep& k) {
  k.scratch.emplace_back(new char[64]());
  return k.scratch.back().get();
}

Arg convert(Ctx& c, int i, int ctype, Keep& k) {
  const Value& v = c.arg(i);
  int base = ctype & 0xF;
  Arg a;
  if (ctype & kPtr) {
    if (v.isString() && (base == kChar || base == kVoid || base == kDefault)) {
      k.strings.push_back(v.str());
      a.i = (int64_t)(intptr_t)k.strings.back().c_str();
    } else if (v.isPointer() && (v.flags & Value::kRawPtr)) {
      a.i = (int64_t)(intptr_t)v.u.p;
    } else if (c.isByRef(i) && (v.isNumber() || v.isLogical() || v.isNil())) {
      std::unique_ptr<int64_t[]> cell(new int64_t[2]());
      if (base == kDouble) {
        double d = v.asDouble();
        std::memcpy(cell.get(), &d, 8);
      } else if (base == kFloat) {
        float f = (float)v.asDouble();
        std::memcpy(cell.get(), &f, 4);
      } else {
        cell[0] = v.isLogical() ? v.u.l : v.asInt();
      }
      a.i = (int64_t)(intptr_t)cell.get();
      k.cells.emplace_back(i, std::move(cell));
    } else {
      a.i = (int64_t)(intptr_t)scratchBuffer(k);
    }
    return a;
  }
  if (base == kFloat || base == kDouble) {
    a.fp = true;
    a.asFloat = base == kFloat;
    a.d = v.asDouble();
    return a;
  }
  if (base == kDefault) {
    if (v.isDouble() && v.dec > 0) {
      a.fp = true;
      a.d = v.u.d;
    } else if (v.isString()) {
      k.strings.push_back(v.str());
      a.i = (int64_t)(intptr_t)k.strings.back().c_str();
    } else if (v.isPointer() && (v.flags & Value::kRawPtr)) {
      a.i = (int64_t)(intptr_t)v.u.p;
    } else if (v.isPointer()) {
      a.i = (int64_t)(intptr_t)scratchBuffer(k);
    } else {
      a.i = v.isLogical() ? v.u.l : v.asInt();
    }
    return a;
  }
  int64_t n = v.isLogical() ? v.u.l : v.asInt();
  bool uns = ctype & kUnsigned;
  switch (base) {
    case kChar: n = uns ? (int64_t)(uint8_t)n : (int64_t)(int8_t)n; break;
    case kShort: n = uns ? (int64_t)(uint16_t)n : (int64_t)(int16_t)n; break;
    case kInt: case kLong: case kBool:
      if (base == kBool) n = n != 0;
      else if (base == kInt) n = uns ? (int64_t)(uint32_t)n : (int64_t)(int32_t)n;
      break;
    default: break;
  }
  a.i = n;
  return a;
}

using I = int64_t;
using IntFn = I (*)(I, I, I, I, I, I, ...);
using DblFn = double (*)(I, I, I, I, I, I, ...);
using FltFn = float (*)(I, I, I, I, I, I, ...);

// A double whose low 32 bits hold a float: how a float travels in a register.
double floatInDouble(float f) {
  double d = 0;
  std::memcpy(&d, &f, 4);
  return d;
}

Value resultOf(int rtype, int64_t ri, double rd, float rf) {
  int base = rtype & 0xF;
  bool uns = rtype & kUnsigned;
  if (rtype & kPtr) {
    if (base == kChar) {
      const char* s = reinterpret_cast<const char*>((intptr_t)ri);
      return s ? Value::string(s) : Value();
    }
    return Value::rawPointer(reinterpret_cast<void*>((intptr_t)ri));
  }
  switch (base) {
    case kVoid: return Value();
    case kBool: return Value::logical((ri & 0xFF) != 0);
    case kChar: return Value::integer(uns ? (int64_t)(uint8_t)ri : (int64_t)(int8_t)ri);
    case kShort: return Value::integer(uns ? (int64_t)(uint16_t)ri : (int64_t)(int16_t)ri);
    case kInt: return Value::integer(uns ? (int64_t)(uint32_t)ri : (int64_t)(int32_t)ri);
    case kFloat: return Value::number((double)rf, 0, (uint16_t)settings().decimals);
    case kDouble: return Value::number(rd, 0, (uint16_t)settings().decimals);
    default: return Value::integer(ri);
  }
}

void dynError(Ctx& c) { introPlainError(c, EG_ARG, 2010, nullptr, true); }

// Runs f with the fault signals turned into a jump back here; false when the
// callee faulted. The handlers run on their own stack so that a callee that
// overran its stack can still be recovered from.
thread_local sigjmp_buf* g_faultJump = nullptr;

void onFault(int) {
  if (g_faultJump) siglongjmp(*g_faultJump, 1);
}

template <class F>
bool guardedCall(F&& f) {
  static const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
  static std::unique_ptr<char[]> altStack;
  if (!altStack) {
    altStack.reset(new char[1 << 16]);
    stack_t st{};
    st.ss_sp = altStack.get();
    st.ss_size = 1 << 16;
    sigaltstack(&st, nullptr);
  }
  struct sigaction sa {}, old[4];
  sa.sa_handler = onFault;
  sa.sa_flags = SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &sa, &old[i]);
  sigjmp_buf jump;
  sigjmp_buf* outer = g_faultJump;
  volatile bool ok = true;
  if (sigsetjmp(jump, 1) == 0) {
    g_faultJump = &jump;
    f();
  } else {
    ok = false;
  }
  g_faultJump = outer;
  for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &old[i], nullptr);
  return ok;
}

void fDynCall(Ctx& c) {
  const Value& spec = c.arg(1);
  void* fn = nullptr;
  std::vector<int> flags;
  int rtype = kDefault;
  std::unique_ptr<LibHandle> temp;
  if (spec.isPointer() && (spec.flags & Value::kRawPtr)) {
    fn = spec.u.p;
  } else if (spec.isArray() && !spec.isObject() && !arr(spec)->items.empty()) {
    auto& it = arr(spec)->items;
    if (!it[0].isString()) return dynError(c);
    void* lib = nullptr;
    if (it.size() >= 2) {
      if (LibHandle* l = nativeOf<LibHandle>(it[1])) {
        lib = l->h;
      } else if (it[1].isString()) {
        temp.reset(new LibHandle());
        temp->h = dlopen(it[1].str().c_str(), RTLD_NOW | RTLD_LOCAL);
        lib = temp->h;
      }
    }
    if (!lib) return dynError(c);
    fn = dlsym(lib, it[0].str().c_str());
    if (it.size() >= 3 && it[2].isNumber()) rtype = (int)(it[2].asInt() & 0xFFFF);
    for (size_t i = 3; i < it.size(); ++i) flags.push_back(it[i].isNumber() ? (int)(it[i].asInt() & 0xFFFF) : 0);
  }
  if (!fn) return dynError(c);
  Keep keep;
  I ints[6] = {};
  double dbls[8] = {};
  int ni = 0, nd = 0;
  // declared arguments that were not given are converted from nil too
  int last = std::max(c.argc(), 1 + (int)flags.size());
  for (int i = 2; i <= last; ++i) {
    int ct = (size_t)(i - 2) < flags.size() ? flags[(size_t)i - 2] : kDefault;
    Arg a = convert(c, i, ct, keep);
    if (a.fp) {
      if (nd >= 8) return dynError(c);
      dbls[nd++] = a.asFloat ? floatInDouble((float)a.d) : a.d;
    } else {
      if (ni >= 6) return dynError(c);
      ints[ni++] = a.i;
    }
  }
  int64_t ri = 0;
  double rd = 0;
  float rf = 0;
  int base = rtype & 0xF;
  bool ptr = rtype & kPtr;
  Value result;
  bool ok = guardedCall([&] {
    if (!ptr && base == kDouble) {
      rd = reinterpret_cast<DblFn>(fn)(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], dbls[0], dbls[1], dbls[2],
                                       dbls[3], dbls[4], dbls[5], dbls[6], dbls[7]);
    } else if (!ptr && base == kFloat) {
      rf = reinterpret_cast<FltFn>(fn)(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], dbls[0], dbls[1], dbls[2],
                                       dbls[3], dbls[4], dbls[5], dbls[6], dbls[7]);
    } else {
      ri = reinterpret_cast<IntFn>(fn)(ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], dbls[0], dbls[1], dbls[2],
                                       dbls[3], dbls[4], dbls[5], dbls[6], dbls[7]);
    }
    result = resultOf(rtype, ri, rd, rf);
  });
  if (!ok) return dynError(c);
  // @ arguments get back what the function wrote
  for (auto& [i, cell] : keep.cells) {
    int ct = (size_t)(i - 2) < flags.size() ? flags[(size_t)i - 2] : kDefault;
    int b = ct & 0xF;
    if (b == kDouble) {
      double d;
      std::memcpy(&d, cell.get(), 8);
      c.store(i, Value::number(d, 0, (uint16_t)settings().decimals));
    } else if (b == kFloat) {
      float f;
      std::memcpy(&f, cell.get(), 4);
      c.store(i, Value::number((double)f, 0, (uint16_t)settings().decimals));
    } else if (b == kInt) {
      c.store(i, Value::integer((ct & kUnsigned) ? (int64_t)(uint32_t)cell[0] : (int64_t)(int32_t)cell[0]));
    } else {
      c.store(i, Value::integer(cell[0]));
    }
  }
  c.ret(result);
}

const FuncDef kDynFns[] = {
    {"HB_LIBLOAD", fLibLoad},       {"HB_LIBFREE", fLibFree},       {"HB_LIBERROR", fLibError},
    {"HB_LIBGETFUNSYM", fLibGetFunSym}, {"HB_LIBEXT", fLibExt},     {"HB_LIBPREFIX", fLibPrefix},
    {"HB_LIBPOSTFIX", fLibPostfix}, {"HB_LIBSUFFIX", fLibSuffix},   {"HB_LIBNAME", fLibName},
    {"HB_DYNCALL", fDynCall},
};

}  // namespace

XB_REGISTER("", kDynFns);

}  // namespace xb

// Core functions the virtual machine provides to scripts: evaluation, types,
// parameters, the call stack, errors and requests, console output, memvars,
// in-memory compile and run.
#include <algorithm>
#include <climits>

#include "hash.h"
#include "rtl/set_state.h"
#include "vm_internal.h"

namespace xb {

namespace {

// The frame that called the running native function.
Frame* caller() { return frameAtLevel(1); }

// Returns argument n (1-based) of frame f, or nil when there is no frame or n is outside 1..argc.
// Declared parameters sit at base[0..params-1], and extra arguments are stored after the locals.
// For example, with params 2, locals 5 and n 4, the value is base[6]. Native frames have no fn, so
// params and locals both equal argc and the arguments are contiguous. A by-reference cell is
// dereferenced, so callers get the value and not the Ref.
Value frameArg(Frame* f, int n) {
  if (!f || n < 1 || n > f->argc) return Value();
  int params = f->fn ? f->fn->params : f->argc;
  int locals = f->fn ? f->fn->locals : f->argc;
  const Value& v = n <= params ? f->base[n - 1] : f->base[locals + (n - params - 1)];
  return v.type == Type::Ref ? static_cast<RefObj*>(v.u.o)->v : v;
}

// A block is evaluated with arguments 2..argc passed through. Any other first argument raises
// EG_NOMETHOD 1004, and whatever the error handling yields is returned.
void fEval(Ctx& c) {
  // reached only through a symbol value or native code; the VM runs EVAL directly
  if (c.arg(1).isBlock()) {
    std::vector<Value> a;
    for (int i = 2; i <= c.argc(); ++i) a.push_back(c.arg(i));
    c.ret(evalBlock(c.arg(1), a.data(), (int)a.size()));
  } else {
    c.ret(rtError(EG_NOMETHOD, 1004, "EVAL", errorArgs({c.arg(1)}), true));
  }
}

void fValType(Ctx& c) { c.ret(Value::string(std::string(1, valTypeLetter(c.arg(1))))); }

// Only strings, arrays and hashes have a length; any other type raises argument error 1111.
void fLen(Ctx& c) {
  const Value& v = c.arg(1);
  switch (v.type) {
    case Type::String: c.ret(Value::integer((int64_t)v.strLen())); return;
    case Type::Array: c.ret(Value::integer((int64_t)arr(v)->items.size())); return;
    case Type::Hash: c.ret(Value::integer((int64_t)hash(v)->pairs.size())); return;
    default: argError(c, 1111);
  }
}

// Strings holding only spaces, tabs, CR and LF count as empty, so "" and " \n" both do. A
// timestamp needs both the day and the milliseconds at zero. A pointer can be empty only when it
// carries kRawPtr and is null. Blocks, objects and other types are never empty.
bool isEmpty(const Value& v) {
  switch (v.type) {
    case Type::Nil: return true;
    case Type::Logical: return !v.u.l;
    case Type::Integer: return v.u.i == 0;
    case Type::Double: return v.u.d == 0.0;
    case Type::Date: return v.u.dt.julian == 0;
    case Type::Timestamp: return v.u.dt.julian == 0 && v.u.dt.ms == 0;
    case Type::String:
      for (char ch : v.str())
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') return false;
      return true;
    case Type::Array: return arr(v)->items.empty();
    case Type::Hash: return hash(v)->pairs.empty();
    case Type::Pointer: return (v.flags & Value::kRawPtr) ? v.u.p == nullptr : false;
    default: return false;
  }
}
void fEmpty(Ctx& c) { c.ret(Value::logical(isEmpty(c.arg(1)))); }

// Reads the calling function's frame, not this native's own, so it reports how many arguments the
// script function received.
void fPCount(Ctx& c) {
  Frame* f = caller();
  c.ret(Value::integer(f ? f->argc : 0));
}

// Each slot is filled through frameArg, so by-reference arguments appear as their current values.
void fAParams(Ctx& c) {
  Frame* f = caller();
  int n = f ? f->argc : 0;
  Value a = newArray(n);
  for (int i = 1; i <= n; ++i) arr(a)->items[i - 1] = frameArg(f, i);
  c.ret(std::move(a));
}

// An index outside 1..argc, including 0 from a non-numeric argument, yields nil.
void fPValue(Ctx& c) { c.ret(frameArg(caller(), (int)c.arg(1).asInt())); }

// The level asked for, seen from the native's own frame; out-of-range levels
// stay out of range without overflowing.
int levelArg(Ctx& c) { return stackLevelArg(c.arg(1)) + 1; }
void fProcName(Ctx& c) { c.ret(Value::string(procName(levelArg(c)))); }
void fProcLine(Ctx& c) { c.ret(Value::integer(procLine(levelArg(c)))); }
void fProcFile(Ctx& c) { c.ret(Value::string(procFile(levelArg(c)))); }

// Always returns the previous block. Only a block argument replaces it, so ERRORBLOCK() with no
// argument just reads it.
void fErrorBlock(Ctx& c) {
  Value old = errorBlock();
  if (c.arg(1).isBlock()) setErrorBlock(c.arg(1));
  c.ret(std::move(old));
}

void fBreak(Ctx& c) { requestBreak(c.arg(1)); }

void fErrorNew(Ctx& c) { c.ret(objectNew(errorClass())); }

void fQuit(Ctx&) { requestQuit(); }

// Like ERRORBLOCK: returns the old level and changes it only for a numeric argument.
void fErrorLevel(Ctx& c) {
  int old = errorLevel();
  if (c.arg(1).isNumber()) setErrorLevel((int)c.arg(1).asInt());
  c.ret(Value::integer(old));
}

// Joins every argument's display form with single spaces, so ( 1, "a" ) gives "1 a". No arguments
// give "".
std::string joinItems(Ctx& c) {
  std::string s;
  for (int i = 1; i <= c.argc(); ++i) {
    if (i > 1) s.push_back(' ');
    s += displayString(c.arg(i));
  }
  return s;
}
// The screen (SET CONSOLE) and the SET ALTERNATE / EXTRA / PRINTER copies.
void fQOut(Ctx& c) { rtl::consoleOut(settings().eol + joinItems(c)); }
// QQOUT writes on the current line, while QOUT first emits the end-of-line sequence.
void fQQOut(Ctx& c) { rtl::consoleOut(joinItems(c)); }

// Whether a compiled macro calls a function of a script (a UDF), which TYPE()
// reports as "UI" without evaluating the expression.
static bool callsScriptFunction(const Module* m) {
  // Walks every function's bytecode, stepping past each opcode and its operand bytes, with a
  // negative size treated as none. CALLSTACK counts as a script call because its target is not
  // known here. For CALL/CALLV, the two following bytes are a little-endian symbol index. Any
  // symbol that is out of range, or has neither a native function nor a closure, is taken as a
  // script function.
  for (const FuncImage& fi : m->img.funcs) {
    const auto* code = reinterpret_cast<const uint8_t*>(fi.code.data());
    size_t n = fi.code.size();
    for (size_t pc = 0; pc < n;) {
      Op op = (Op)code[pc];
      if (op == Op::CALLSTACK) return true;
      if ((op == Op::CALL || op == Op::CALLV) && pc + 2 < n) {
        size_t si = code[pc + 1] | (code[pc + 2] << 8);
        const Symbol* sym = si < m->syms.size() ? m->syms[si] : nullptr;
        if (!sym || (!sym->native && !sym->closure)) return true;
      }
      pc += 1 + std::max(0, opOperandBytes(op));
    }
  }
  return false;
}

// TYPE( cExpr ): the type letter of the expression's value, "U" when it
// cannot be evaluated, "UE" when it does not compile, "UI" when it calls a
// function of a script.
void fType(Ctx& c) {
  if (!c.arg(1).isString()) {
    argError(c, 1121);
    return;
  }
  std::string err;
  Module* m = nullptr;
  Function* fn = macroFunction(c.arg(1).str(), false, err, &m);
  if (!fn) {
    c.ret(Value::string("UE"));
    return;
  }
  if (callsScriptFunction(m)) {
    c.ret(Value::string("UI"));
    return;
  }
  // An error block that requests BREAK turns any runtime error during evaluation into kReqBreak.
  // The module is referenced so it stays alive while its function runs. A pending request is
  // cleared so the call is not cut short.
  VmState& s = vm();
  Value oldBlock = errorBlock();
  setErrorBlock(newNativeBlock([](Ctx& e) { requestBreak(Value::logical(true)); }, "TYPE"));
  moduleAddRef(m);
  Value* at = s.sp;
  int savedReq = s.request;
  s.request = kReqNone;
  callFunctionAt(fn, nullptr, at, 0, nullptr, nullptr);
  // The callee leaves its result in the stack slot at, which is moved out and then popped.
  Value r = std::move(at[0]);
  *--s.sp = Value();
  moduleRelease(m);
  // Restored before the request is examined, so the caller's handler is in place again whatever
  // the outcome.
  setErrorBlock(oldBlock);
  // A break means the evaluation failed; its request and break value are discarded so they do not
  // unwind the caller.
  bool failed = s.request == kReqBreak;
  if (failed) {
    s.request = kReqNone;
    s.breakValue = Value();
  }
  // A request pending on entry is put back and replaces anything the evaluation left.
  if (savedReq) s.request = savedReq;
  if (failed) {
    c.ret(Value::string("U"));
    return;
  }
  char t = valTypeLetter(r);
  c.ret(Value::string(std::string(1, t)));
}

// The text is wrapped as "{||text}" and compiled, and running the compiled function yields the
// block itself. A non-string argument or a compile failure gives nil, and the error text is
// dropped.
void fMacroBlock(Ctx& c) {
  if (!c.arg(1).isString()) {
    c.ret(Value());
    return;
  }
  std::string err;
  Module* m = nullptr;
  Function* fn = macroFunction("{||" + c.arg(1).str() + "}", false, err, &m);
  if (!fn) {
    c.ret(Value());
    return;
  }
  VmState& s = vm();
  moduleAddRef(m);
  Value* at = s.sp;
  callFunctionAt(fn, nullptr, at, 0, nullptr, nullptr);
  Value r = std::move(at[0]);
  *--s.sp = Value();
  moduleRelease(m);
  c.ret(std::move(r));
}

// ---- memvars ----------------------------------------------------------------

template <class F>
void forEachName(Ctx& c, F f) {
  // Each argument may be a name or an array of names, one level deep. Values of any other type are
  // skipped.
  for (int i = 1; i <= c.argc(); ++i) {
    const Value& v = c.arg(i);
    if (v.isString()) f(getSymbol(v.str()));
    else if (v.isArray())
      for (const Value& x : arr(v)->items)
        if (x.isString()) f(getSymbol(x.str()));
  }
}
void fMvPublic(Ctx& c) { forEachName(c, [](Symbol* s) { memvarNewPublic(s); }); }
void fMvPrivate(Ctx& c) { forEachName(c, [](Symbol* s) { memvarNewPrivate(s); }); }
void fMvXRelease(Ctx& c) {
  forEachName(c, [](Symbol* s) {
    // The variable stays defined and is only set to nil.
    if (Value* v = memvarFind(s)) *v = Value();
  });
}
// __MVRELEASE( cSkeleton, lIncludeLike ): RELEASE ALL [LIKE | EXCEPT ...]
void fMvRelease(Ctx& c) {
  Frame* f = caller();
  // LIKE is the default when the second argument is missing or nil. The mask defaults to "*", and
  // the caller's privBase is passed (0 without a frame).
  bool like = c.argc() < 2 || c.arg(2).isNil() || c.arg(2).asBool();
  memvarReleaseMatching(f ? f->privBase : 0, c.arg(1).isString() ? c.arg(1).str() : "*", like);
}
void fMvGet(Ctx& c) {
  if (!c.arg(1).isString()) {
    argError(c, 3009);
    return;
  }
  Symbol* s = getSymbol(c.arg(1).str());
  Value* v = memvarFind(s);
  // A missing variable raises EG_NOVAR 1003, and the error's result is returned.
  if (v) c.ret(*v);
  else c.ret(rtError(EG_NOVAR, 1003, s->name.c_str(), Value(), false, true));
}
void fMvPut(Ctx& c) {
  if (!c.arg(1).isString()) {
    argError(c, 3010);
    return;
  }
  Symbol* s = getSymbol(c.arg(1).str());
  RefObj* cell = memvarCell(s);
  // An unknown name is first created as a private, so __MVPUT always stores. It returns the
  // assigned value.
  if (!cell) {
    memvarNewPrivate(s);
    cell = memvarCell(s);
  }
  cell->v = c.arg(2);
  c.ret(c.arg(2));
}
void fMvExist(Ctx& c) {
  // findSymbol is used here, whereas the other memvar calls use getSymbol.
  Symbol* s = c.arg(1).isString() ? findSymbol(c.arg(1).str()) : nullptr;
  c.ret(Value::logical(s && memvarFind(s)));
}
void fMvClear(Ctx&) { memvarClearAll(); }

// ---- compile and run ----------------------------------------------------------

void fCompileFromBuf(Ctx& c) {
  if (!c.arg(1).isString()) {
    argError(c, 3012);
    return;
  }
  std::vector<std::string> args;
  // Non-string options are skipped; with none at all, "harbour" is passed as the only argument.
  for (int i = 2; i <= c.argc(); ++i)
    if (c.arg(i).isString()) args.push_back(c.arg(i).str());
  if (args.empty()) args.push_back("harbour");
  c.ret(compileFromBuffer(c.arg(1).str(), args));
}

void fHrbRun(Ctx& c) {
  std::vector<Value> a;
  for (int i = 2; i <= c.argc(); ++i) a.push_back(c.arg(i));
  c.ret(hrbRun(c.arg(1), a.data(), (int)a.size()));
}

// Self of the calling frame, or nil when there is none.
void fQSelf(Ctx& c) {
  Frame* f = caller();
  c.ret(f ? f->self : Value());
}

// Script-visible names mapped to their natives, registered below under an empty prefix.
const FuncDef kCore[] = {
    {"EVAL", fEval},
    {"VALTYPE", fValType},
    {"LEN", fLen},
    {"EMPTY", fEmpty},
    {"TYPE", fType},
    {"PCOUNT", fPCount},
    {"HB_APARAMS", fAParams},
    {"HB_PVALUE", fPValue},
    {"PROCNAME", fProcName},
    {"PROCLINE", fProcLine},
    {"PROCFILE", fProcFile},
    {"ERRORBLOCK", fErrorBlock},
    {"BREAK", fBreak},
    {"ERRORNEW", fErrorNew},
    {"__QUIT", fQuit},
    {"ERRORLEVEL", fErrorLevel},
    {"QOUT", fQOut},
    {"QQOUT", fQQOut},
    {"__MVPUBLIC", fMvPublic},
    {"__MVPRIVATE", fMvPrivate},
    {"__MVXRELEASE", fMvXRelease},
    {"__MVRELEASE", fMvRelease},
    {"__MVGET", fMvGet},
    {"__MVPUT", fMvPut},
    {"__MVEXIST", fMvExist},
    {"__MVCLEAR", fMvClear},
    {"HB_COMPILEFROMBUF", fCompileFromBuf},
    {"HB_HRBRUN", fHrbRun},
    {"HB_MACROBLOCK", fMacroBlock},
    {"QSELF", fQSelf},
};

}  // namespace

// Gives code outside this file the same emptiness rules EMPTY() uses.
bool valueIsEmpty(const Value& v) { return isEmpty(v); }

XB_REGISTER("", kCore);

}  // namespace xb

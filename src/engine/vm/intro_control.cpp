// Run control seen from scripts: calls built at run time (HB_EXECMSG,
// HB_EXECFROMARRAY), the sender and method of the running call, errors raised
// by name (__ERRRT_BASE, the instance variable checks of old class code),
// the default error handler, and the debugger's view of the call stack:
// levels, locals, parameters, statics and the VM stack.
#include <algorithm>
#include "intro.h"
#include "vm_internal.h"

namespace xb {

Value introCallSymbol(Symbol* fn, const std::vector<Value>& args, const Value* self) {
  VmState& s = vm();
  if (s.sp + args.size() + 64 >= s.stackEnd) return Value();
  Value* at = s.sp;
  for (auto& v : args) *s.sp++ = v;
  int n = (int)args.size();
  if (!self) callSymbolAt(fn, at, n);
  else if (fn->func) callFunctionAt(static_cast<Function*>(fn->func), fn, at, n, self, fn);
  else if (fn->native || fn->closure) callNativeAt(fn, fn->native, fn->closure, at, n, self, fn);
  else callSymbolAt(fn, at, n);   // raises "Undefined function"
  Value r = std::move(at[0]);
  *--s.sp = Value();
  return r;
}

namespace {

// ---- calls built at run time -------------------------------------------------------

Value callWithSelf(Symbol* fn, const Value& self, const std::vector<Value>& args) {
  return introCallSymbol(fn, args, &self);
}
Value callPlain(Symbol* fn, const std::vector<Value>& args) { return introCallSymbol(fn, args, nullptr); }

// HB_EXECMSG( @Func() | cFunc, oSelf, params... ): Func runs with Self = oSelf.
void fExecMsg(Ctx& c) {
  Symbol* fn = introFunctionArg(c.arg(1));
  if (!fn) return introPlainError(c, EG_ARG, 1099, nullptr, true);
  std::vector<Value> args;
  for (int i = 3; i <= c.argc(); ++i) args.push_back(c.arg(i));
  c.ret(callWithSelf(fn, c.arg(2), args));
}

void appendItems(std::vector<Value>& to, const Value& a, size_t from = 0) {
  if (!a.isArray()) return;
  for (size_t i = from; i < arr(a)->items.size(); ++i) to.push_back(arr(a)->items[i]);
}

// What is called: a block, a function (name or symbol), or a message to an
// object; the arguments follow. False when the form is not one of those.
bool execute(Ctx& c, const Value& what, const Value& msg, std::vector<Value> args, bool hasMsg) {
  if (hasMsg) {
    if (!msg.isString() && !msg.isSymbol()) return false;
    Symbol* m = msg.isSymbol() ? getSymbol(msg.u.sym->name) : getSymbol(msg.str());
    c.ret(sendMessage(what, m, args.data(), (int)args.size()));
    return true;
  }
  if (what.isBlock()) {
    c.ret(evalBlock(what, args.data(), (int)args.size()));
    return true;
  }
  if (Symbol* fn = introFunctionArg(what)) {
    c.ret(callPlain(fn, args));
    return true;
  }
  return false;
}

// HB_EXECFROMARRAY( aExec ) with aExec = { xFunc | oObject, [cMsg,] params... },
// or HB_EXECFROMARRAY( xFunc, [aParams] ), or ( oObject, cMsg, [aParams] ).
void fExecFromArray(Ctx& c) {
  bool ok = false;
  const Value& a1 = c.arg(1);
  if (c.argc() == 1 && a1.isArray() && !a1.isObject()) {
    ArrObj* a = arr(a1);
    if (!a->items.empty()) {
      Value head = a->items[0];
      std::vector<Value> args;
      if (head.isObject() && a->items.size() >= 2) {
        Value msg = a->items[1];
        appendItems(args, a1, 2);
        ok = execute(c, head, msg, std::move(args), true);
      } else {
        appendItems(args, a1, 1);
        ok = execute(c, head, Value(), std::move(args), false);
      }
    }
  } else if (a1.isObject() && c.argc() >= 2) {
    std::vector<Value> args;
    if (!c.arg(3).isNil() && !c.arg(3).isArray()) return introPlainError(c, EG_ARG, 1099, nullptr, true);
    appendItems(args, c.arg(3));
    ok = execute(c, a1, c.arg(2), std::move(args), true);
  } else {
    std::vector<Value> args;
    if (!c.arg(2).isNil() && !c.arg(2).isArray()) return introPlainError(c, EG_ARG, 1099, nullptr, true);
    appendItems(args, c.arg(2));
    ok = execute(c, a1, Value(), std::move(args), false);
  }
  if (!ok) introPlainError(c, EG_ARG, 1099, nullptr, true);
}

// DO( cFunction | @Func() | bBlock, params... ): the call's result.
void fDo(Ctx& c) {
  std::vector<Value> args;
  for (int i = 2; i <= c.argc(); ++i) args.push_back(c.arg(i));
  const Value& what = c.arg(1);
  if (what.isBlock()) return c.ret(evalBlock(what, args.data(), (int)args.size()));
  if (Symbol* fn = introFunctionArg(what)) return c.ret(callPlain(fn, args));
  introPlainError(c, EG_ARG, 3012, nullptr, true);
}

// HB_ARRAYTOPARAMS( aValues ) called as a plain function gives the last item.
void fArrayToParams(Ctx& c) {
  if (c.arg(1).isArray() && !arr(c.arg(1))->items.empty()) c.ret(arr(c.arg(1))->items.back());
}

void fPIsByRef(Ctx& c) {
  Frame* f = frameAtLevel(1);
  int64_t n = c.arg(1).asInt();
  bool byRef = false;
  if (f && f->base && n >= 1 && n <= f->argc) {
    int params = f->fn ? f->fn->params : f->argc;
    int locals = f->fn ? f->fn->locals : f->argc;
    const Value& v = n <= params ? f->base[n - 1] : f->base[locals + (n - params - 1)];
    byRef = v.isRef();
  }
  c.ret(Value::logical(byRef));
}

// HB_METHODNAME( [nLevel] ): "CLASS:MESSAGE" of the method at that level.
void fMethodName(Ctx& c) { c.ret(Value::string(procName(stackLevelArg(c.arg(1)) + 1))); }

// __SENDER(): the object whose method sent the message being answered.
void fSender(Ctx& c) {
  Frame* f = frameAtLevel(2);
  if (f && f->self.isObject()) c.ret(f->self);
}

// ---- errors --------------------------------------------------------------------

// __ERRRT_BASE( nGenCode, nSubCode, [cDescription], [cOperation], [nArgs], [xArg] )
void raiseBase(Ctx& c, bool subst) {
  ErrorSpec e;
  e.genCode = (int)c.arg(1).asInt();
  e.subCode = (int)c.arg(2).asInt();
  if (c.arg(3).isString()) e.description = c.arg(3).str();
  if (c.arg(4).isString()) e.operation = c.arg(4).str();
  if (c.argc() > 5 && c.arg(5).asInt() > 0) {
    e.args = newArray(1);
    arr(e.args)->items[0] = c.arg(6);
  }
  e.canSubstitute = subst;
  Value r = raiseError(e);
  if (subst) c.ret(std::move(r));
}
void fErrRtBase(Ctx& c) { raiseBase(c, false); }
void fErrRtSBase(Ctx& c) { raiseBase(c, true); }

// The error recovery has failed for good: the program ends, as after an
// unrecoverable error (a QUIT, so the host keeps running).
void fErrInHandler(Ctx&) {
  terminal().outErr("Unrecoverable error 9001: Error recovery failure\n");
  setErrorLevel(1);
  requestQuit();
}

bool typeMatches(const Value& v, const std::string& type) {
  std::string t(1, valTypeLetter(v));
  return t == type || (type == "C" && t == "M");
}

// __EINSTVAR52( oVar, cMethod, xValue, cType, nSubCode, [xMin], [xMax] ) and
// __EINSTVAR53/_EINSTVAR( oVar, cMethod, xValue, cType, nSubCode, [bValid] ):
// the value when it has the type (and range, or passes the block); otherwise
// an argument error of the object's class whose substitute is taken.
void checkInstVar(Ctx& c, bool withBlock) {
  Value v = c.arg(3);
  std::string type = c.arg(4).str();
  bool bad = !typeMatches(v, type);
  if (!bad && withBlock && c.arg(6).isBlock()) {
    Value r = evalBlock(c.arg(6), &v, 1);
    if (requestPending()) return;
    bad = !(r.isLogical() && r.u.l);
  } else if (!bad && !withBlock && v.isNumber()) {
    bad = (c.arg(6).isNumber() && v.asDouble() < c.arg(6).asDouble()) ||
          (c.arg(7).isNumber() && v.asDouble() > c.arg(7).asDouble());
  }
  if (bad) {
    ErrorSpec e;
    e.genCode = EG_ARG;
    e.subCode = (int)c.arg(5).asInt();
    e.subSystem = c.arg(1).isObject() ? className(classOf(c.arg(1))) : std::string("BASE");
    e.operation = c.arg(2).str();
    e.canSubstitute = true;
    e.args = newArray(1);
    arr(e.args)->items[0] = v;
    v = raiseError(e);
    if (requestPending()) return;
    if (!typeMatches(v, type)) return fErrInHandler(c);
  }
  c.ret(std::move(v));
}
void fEInstVar52(Ctx& c) { checkInstVar(c, false); }
void fEInstVar53(Ctx& c) { checkInstVar(c, true); }

void fBreakBlock(Ctx& c) {
  c.ret(newNativeBlock([](Ctx& b) { requestBreak(b.arg(1)); }, "__BREAKBLOCK"));
}

// ERRORSYS(): the default error handler as the error block: a zero divisor
// that can be substituted gives 0, anything else ends the program with its report.
void fErrorSys(Ctx&) {
  setErrorBlock(newNativeBlock(
      [](Ctx& b) {
        Value e = b.arg(1);
        if (errorSlot(e, "GENCODE").asInt() == EG_ZERODIV && errorSlot(e, "CANSUBSTITUTE").asBool()) {
          b.ret(Value::integer(0));
          return;
        }
        reportUnhandledError(e);
        if (!requestPending()) requestQuit();
      },
      "ERRORSYS"));
}

// Marker functions of the old compilers' libraries: calling them does nothing.
void fNothing(Ctx&) {}

// ---- the debugger's view ----------------------------------------------------------------

bool g_invokeDebug = false;
void fDbgInvokeDebug(Ctx& c) {
  bool old = g_invokeDebug;
  if (c.arg(1).isLogical()) g_invokeDebug = c.arg(1).u.l;
  c.ret(Value::logical(old));
}

void fDbgProcLevel(Ctx& c) { c.ret(Value::integer(vm().depth - 1)); }

// The script frame at a PROCNAME-style level counted from the caller.
Frame* scriptFrame(const Value& level) {
  Frame* f = frameAtLevel(stackLevelArg(level) + 1);
  return f && f->fn && f->base ? f : nullptr;
}

Value frameValues(Frame* f, int from, int to) {
  Value a = newArray(0);
  for (int i = from; f && i < to; ++i) {
    const Value& v = f->base[i];
    arr(a)->items.push_back(v.isRef() ? static_cast<RefObj*>(v.u.o)->v : v);
  }
  return a;
}

void fDbgLocalList(Ctx& c) {
  Frame* f = scriptFrame(c.arg(1));
  c.ret(f ? frameValues(f, f->fn->params, f->fn->locals) : newArray(0));
}
void fDbgParList(Ctx& c) {
  Frame* f = scriptFrame(c.arg(1));
  c.ret(f ? frameValues(f, 0, f->fn->params) : newArray(0));
}

Value* localSlot(Frame* f, const Value& n) {
  int64_t i = n.asInt();
  if (!f || i < 1 || i > f->fn->locals) return nullptr;
  Value* v = &f->base[i - 1];
  return v->isRef() ? &static_cast<RefObj*>(v->u.o)->v : v;
}
void fDbgVarLGet(Ctx& c) {
  if (Value* v = localSlot(scriptFrame(c.arg(1)), c.arg(2))) c.ret(*v);
}
void fDbgVarLSet(Ctx& c) {
  if (Value* v = localSlot(scriptFrame(c.arg(1)), c.arg(2))) *v = c.arg(3);
}

// VM stack items: all of them, or those of one frame (its locals and the
// values it has pushed so far).
void fDbgStkGCount(Ctx& c) { c.ret(Value::integer((int64_t)(vm().sp - vm().stack))); }
void fDbgStkGList(Ctx& c) {
  VmState& s = vm();
  Value a = newArray(0);
  for (Value* p = s.stack; p < s.sp; ++p) arr(a)->items.push_back(p->isRef() ? static_cast<RefObj*>(p->u.o)->v : *p);
  c.ret(std::move(a));
}
Value* frameEnd(Frame* f) {
  // the next frame up the stack starts where this one's values end
  for (Frame* g = vm().top; g; g = g->prev)
    if (g->prev == f && g->base) return g->base;
  return vm().sp;
}
void fDbgStkLCount(Ctx& c) {
  Frame* f = scriptFrame(c.arg(1));
  c.ret(Value::integer(f ? (int64_t)(frameEnd(f) - f->base) : 0));
}
void fDbgStkLList(Ctx& c) {
  Frame* f = scriptFrame(c.arg(1));
  c.ret(f ? frameValues(f, 0, (int)(frameEnd(f) - f->base)) : newArray(0));
}

// Statics of the calling function's module.
Value* moduleStatics() {
  Frame* f = frameAtLevel(1);
  return f && f->fn && f->fn->mod ? &f->fn->mod->statics : nullptr;
}
void fDbgVarSLen(Ctx& c) {
  Value* st = moduleStatics();
  c.ret(Value::integer(st && st->isArray() ? (int64_t)arr(*st)->items.size() : 0));
}
void fDbgVarSList(Ctx& c) {
  Value* st = moduleStatics();
  Value a = newArray(0);
  if (st && st->isArray()) arr(a)->items = arr(*st)->items;
  c.ret(std::move(a));
}
Value* staticSlot(const Value& n) {
  Value* st = moduleStatics();
  int64_t i = n.asInt();
  if (!st || !st->isArray() || i < 1 || i > (int64_t)arr(*st)->items.size()) return nullptr;
  return &arr(*st)->items[(size_t)i - 1];
}
void fDbgVarSGet(Ctx& c) {
  if (Value* v = staticSlot(c.arg(1).isNumber() ? c.arg(1) : c.arg(2))) c.ret(*v);
}
void fDbgVarSSet(Ctx& c) {
  bool indexFirst = c.arg(1).isNumber();
  if (Value* v = staticSlot(indexFirst ? c.arg(1) : c.arg(2))) *v = indexFirst ? c.arg(2) : c.arg(3);
}
// The language has no global variables: the list is empty.
void fDbgVarGList(Ctx& c) { c.ret(newArray(0)); }

// __VMNOINTERNALS(): from then on the debugger's view of locals, statics and
// the VM stack is closed: lists are empty, counts 0, reads nil, writes ignored.
bool g_internalsEnabled = true;
void fVmNoInternals(Ctx&) { g_internalsEnabled = false; }
enum Closed { kClosedList, kClosedCount, kClosedNil };
template <NativeFn F, Closed K>
void guarded(Ctx& c) {
  if (g_internalsEnabled) return F(c);
  if (K == kClosedList) c.ret(newArray(0));
  else if (K == kClosedCount) c.ret(Value::integer(0));
}

// __DBGOTOP(), __DBGOBOTTOM(), __DBGOTO( nRecord ): the old names of the
// positioning commands of the current work area.
void fDbGoTop(Ctx&) { callFunction("DBGOTOP"); }
void fDbGoBottom(Ctx&) { callFunction("DBGOBOTTOM"); }
void fDbGoTo(Ctx& c) {
  Value r = c.arg(1);
  callFunction("DBGOTO", &r, 1);
}

// ---- VM items -----------------------------------------------------------------------

void fVmItemId(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isGc()) c.ret(Value::integer((int64_t)(uintptr_t)v.u.o));
}
void fVmItemRefs(Ctx& c) {
  const Value& v = c.arg(1);
  // the argument slot itself holds one reference
  c.ret(Value::integer(v.isGc() ? (int64_t)v.u.o->rc - 1 : 0));
}

const FuncDef kControlFns[] = {
    {"HB_EXECMSG", fExecMsg},
    {"HB_EXECFROMARRAY", fExecFromArray},
    {"HB_ARRAYTOPARAMS", fArrayToParams},
    {"DO", fDo},
    {"HB_PISBYREF", fPIsByRef},
    {"HB_METHODNAME", fMethodName},
    {"__SENDER", fSender},
    {"__ERRRT_BASE", fErrRtBase},
    {"__ERRRT_SBASE", fErrRtSBase},
    {"__ERRINHANDLER", fErrInHandler},
    {"ERRORINHANDLER", fErrInHandler},
    {"ERRORINHAN", fErrInHandler},
    {"__EINSTVAR52", fEInstVar52},
    {"__EINSTVAR53", fEInstVar53},
    {"_EINSTVAR", fEInstVar53},
    {"__BREAKBLOCK", fBreakBlock},
    {"ERRORSYS", fErrorSys},
    {"SYSINIT", fErrorSys},
    {"CLIPPER520", fNothing},
    {"CLIPPER530", fNothing},
    {"ALTD", fNothing},
    {"__DBGINVOKEDEBUG", fDbgInvokeDebug},
    {"__DBGPROCLEVEL", fDbgProcLevel},
    {"__DBGVMLOCALLIST", guarded<fDbgLocalList, kClosedList>},
    {"__DBGVMPARLLIST", guarded<fDbgParList, kClosedList>},
    {"__DBGVMVARLGET", guarded<fDbgVarLGet, kClosedNil>},
    {"__DBGVMVARLSET", guarded<fDbgVarLSet, kClosedNil>},
    {"__DBGVMSTKGCOUNT", guarded<fDbgStkGCount, kClosedCount>},
    {"__DBGVMSTKGLIST", guarded<fDbgStkGList, kClosedList>},
    {"__DBGVMSTKLCOUNT", guarded<fDbgStkLCount, kClosedCount>},
    {"__DBGVMSTKLLIST", guarded<fDbgStkLList, kClosedList>},
    {"__DBGVMVARSLEN", guarded<fDbgVarSLen, kClosedCount>},
    {"__DBGVMVARSLIST", guarded<fDbgVarSList, kClosedList>},
    {"__DBGVMVARSGET", guarded<fDbgVarSGet, kClosedNil>},
    {"__DBGVMVARSSET", guarded<fDbgVarSSet, kClosedNil>},
    {"__DBGVMVARGLIST", fDbgVarGList},
    {"__VMNOINTERNALS", fVmNoInternals},
    {"__DBGOTOP", fDbGoTop},
    {"__DBGOBOTTOM", fDbGoBottom},
    {"__DBGOTO", fDbGoTo},
    {"__VMITEMID", fVmItemId},
    {"__VMITEMREFS", fVmItemRefs},
};

}  // namespace

XB_REGISTER("", kControlFns);

}  // namespace xb

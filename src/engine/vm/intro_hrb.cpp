// Module images held by scripts: HB_HRBLOAD loads an image (a compiled
// string or a file holding one) and keeps it loaded until HB_HRBUNLOAD or
// until the last reference to its handle goes; HB_HRBDO runs its start
// function; HB_HRBGETFUNLIST / HB_HRBGETFUNSYM list and reach its functions.
#include <fstream>
#include <iterator>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

// Bind options of HB_HRBLOAD.
constexpr int kBindOverload = 2;
constexpr int kBindLazy = 4;

struct HrbHandle : NativeObj {
  Module* mod = nullptr;
  std::vector<std::pair<Symbol*, void*>> overridden;   // OVERLOAD: previous bindings
  const char* typeName() const override { return "hrb"; }
  // Unloads without running EXIT procedures (nothing may run inside a free).
  void drop() {
    if (!mod) return;
    for (auto& [sym, prev] : overridden)
      if (sym->func && static_cast<Function*>(sym->func)->mod == mod) sym->func = prev;
    overridden.clear();
    moduleUnload(mod);
    mod = nullptr;
  }
  ~HrbHandle() override { drop(); }
};

Value runFunction(Function* fn, const Value* args, int n) {
  VmState& s = vm();
  if (s.sp + n + 64 >= s.stackEnd) return Value();
  Value* at = s.sp;
  for (int i = 0; i < n; ++i) *s.sp++ = args[i];
  callFunctionAt(fn, fn->sym, at, n, nullptr, nullptr);
  Value r = std::move(at[0]);
  *--s.sp = Value();
  return r;
}

void openError(Ctx& c, const std::string& file) {
  ErrorSpec e;
  e.genCode = EG_OPEN;
  e.subCode = 6102;
  e.fileName = file;
  raiseError(e);
}

HrbHandle* handleArg(Ctx& c, int i) {
  HrbHandle* h = nativeOf<HrbHandle>(c.arg(i));
  if (!h || !h->mod) {
    introPlainError(c, EG_ARG, 6106, nullptr, true);
    return nullptr;
  }
  return h;
}

// HB_HRBLOAD( [nOptions,] cImage | cFile [, xInitParams...] )
void fHrbLoad(Ctx& c) {
  int first = 1, options = 0;
  if (c.arg(1).isNumber()) {
    options = (int)c.arg(1).asInt();
    first = 2;
  }
  if (!c.arg(first).isString() || c.arg(first).strLen() == 0)
    return introPlainError(c, EG_ARG, 6103, nullptr, true);
  std::string body = c.arg(first).str();
  std::string file;
  if (body.compare(0, 4, kImageSignature) != 0) {
    file = body;
    std::ifstream in(file, std::ios::binary);
    if (!in) return openError(c, file);
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string why;
  Module* m = loadImage(body, false, &why);
  if (!m) return openError(c, file);
  if (!(options & kBindLazy)) {
    for (size_t i = 0; i < m->img.symbols.size(); ++i) {
      const ModuleSymbol& ms = m->img.symbols[i];
      if (!(ms.use & kUseFunc) || ms.func >= 0) continue;
      Symbol* g = m->syms[i];
      if (g->func || ((g->native || g->closure) && !(g->scope & kScopeStatic))) continue;
      ErrorSpec e;
      e.genCode = EG_ARG;
      e.subCode = 6101;
      e.description = "Unknown or unregistered function symbol";
      e.operation = ms.name;
      moduleUnload(m);
      raiseError(e);
      return;
    }
  }
  auto* h = new HrbHandle();
  h->mod = m;   // the handle owns the loader's hold
  Value hv = pointerValue(h);
  if ((options & 3) == kBindOverload) {
    for (size_t i = 0; i < m->img.symbols.size(); ++i) {
      const ModuleSymbol& ms = m->img.symbols[i];
      if (ms.func < 0 || (ms.scope & (kScopeStatic | kScopeInit | kScopeExit))) continue;
      Symbol* g = m->syms[i];
      Function* fn = &m->funcs[(size_t)ms.func];
      if (g->func != fn) {
        h->overridden.emplace_back(g, g->func);
        g->func = fn;
      }
    }
  }
  std::vector<Value> args;
  for (int i = first + 1; i <= c.argc(); ++i) args.push_back(c.arg(i));
  VmState& s = vm();
  if (m->img.staticInit >= 0 && (size_t)m->img.staticInit < m->funcs.size())
    runFunction(&m->funcs[(size_t)m->img.staticInit], nullptr, 0);
  for (size_t i = m->funcs.size(); i-- > 0 && !s.request;)
    if (m->funcs[i].flags & kFuncInit) runFunction(&m->funcs[i], args.data(), (int)args.size());
  c.ret(std::move(hv));
}

Function* startFunction(Module* m) {
  for (Function& f : m->funcs)
    if (f.flags & kFuncFirst) return &f;
  for (Function& f : m->funcs)
    if (!(f.flags & (kFuncInit | kFuncExit | kFuncBlock | kFuncStaticInit | kFuncMacro))) return &f;
  return nullptr;
}

// HB_HRBDO( pHrb, xParams... ): the start function's result.
void fHrbDo(Ctx& c) {
  HrbHandle* h = handleArg(c, 1);
  if (!h) return;
  Value keep = c.arg(1);
  Function* fn = startFunction(h->mod);
  if (!fn) return;
  std::vector<Value> args;
  for (int i = 2; i <= c.argc(); ++i) args.push_back(c.arg(i));
  Module* m = h->mod;
  moduleAddRef(m);   // the module may be unloaded while it runs
  c.ret(runFunction(fn, args.data(), (int)args.size()));
  moduleRelease(m);
}

// HB_HRBUNLOAD( pHrb ): EXIT procedures, then the module leaves.
void fHrbUnload(Ctx& c) {
  HrbHandle* h = nativeOf<HrbHandle>(c.arg(1));
  if (!h) return introPlainError(c, EG_ARG, 6107, nullptr, true);
  if (!h->mod) return;
  Value keep = c.arg(1);
  VmState& s = vm();
  int req = s.request;
  Value bv = std::move(s.breakValue);
  s.request = kReqNone;
  for (Function& f : h->mod->funcs)
    if (f.flags & kFuncExit) {
      runFunction(&f, nullptr, 0);
      if (s.request == kReqQuit) break;
      s.request = kReqNone;
    }
  if (req != kReqNone && s.request != kReqQuit) {
    s.request = req;
    s.breakValue = std::move(bv);
  }
  h->drop();
}

// HB_HRBGETFUNLIST( pHrb, [nType] ): names of the module's functions; type 1
// public, 2 static, 3 both (default), 4 called but defined elsewhere.
void fHrbGetFunList(Ctx& c) {
  HrbHandle* h = handleArg(c, 1);
  if (!h) return;
  int type = c.arg(2).isNumber() ? (int)c.arg(2).asInt() : 3;
  Value out = newArray(0);
  for (const ModuleSymbol& ms : h->mod->img.symbols) {
    bool isStatic = ms.scope & kScopeStatic;
    bool want;
    if (ms.func >= 0) {
      if (ms.scope & (kScopeInit | kScopeExit)) continue;
      want = isStatic ? (type & 2) : (type & 1);
    } else {
      want = (type & 4) && (ms.use & kUseFunc);
    }
    if (want) arr(out)->items.push_back(Value::string(ms.name));
  }
  c.ret(std::move(out));
}

// HB_HRBGETFUNSYM( pHrb, cName ): the symbol of a function the module defines.
void fHrbGetFunSym(Ctx& c) {
  HrbHandle* h = handleArg(c, 1);
  if (!h) return;
  if (!c.arg(2).isString()) return introPlainError(c, EG_ARG, 6106, nullptr, true);
  std::string want = upperName(c.arg(2).str());
  Module* m = h->mod;
  for (size_t i = 0; i < m->img.symbols.size(); ++i) {
    const ModuleSymbol& ms = m->img.symbols[i];
    if (ms.func >= 0 && ms.name == want && !(ms.scope & (kScopeInit | kScopeExit))) {
      Symbol* s = m->syms[i];
      // a public name taken by an earlier definition still reaches this one
      if (s->func != &m->funcs[(size_t)ms.func]) s = m->funcs[(size_t)ms.func].sym;
      if (s) c.ret(Value::symbol(s));
      return;
    }
  }
}

void fHrbSignature(Ctx& c) { c.ret(Value::string(kImageSignature, 4)); }

const FuncDef kHrbFns[] = {
    {"HB_HRBLOAD", fHrbLoad},
    {"HB_HRBDO", fHrbDo},
    {"HB_HRBUNLOAD", fHrbUnload},
    {"HB_HRBGETFUNLIST", fHrbGetFunList},
    {"HB_HRBGETFUNSYM", fHrbGetFunSym},
    {"HB_HRBSIGNATURE", fHrbSignature},
};

}  // namespace

XB_REGISTER("", kHrbFns);

}  // namespace xb

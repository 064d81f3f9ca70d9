// Smaller controls of the VM: cancelling a QUIT from the ALWAYS code it runs,
// the error block that BEGIN SEQUENCE WITH put aside, the check of loaded
// modules for calls that no longer resolve, the macro compiler's switches,
// and the class functions HBHASH/HBPOINTER of the hash and pointer scalar
// classes.
#include <set>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

namespace {

// __QUITCANCEL(): inside ALWAYS code run because of QUIT, the QUIT is
// dropped and the program goes on after END SEQUENCE.
void fQuitCancel(Ctx&) {
  VmState& s = vm();
  if (s.seqs.empty()) return;
  SeqRec& r = s.seqs.back();
  if (r.kind == SeqRec::Resume && r.savedReq == kReqQuit) {
    r.savedReq = kReqNone;
    r.savedValue = Value();
  }
}

// __RECOVERERRORBLOCK(): the error block that was in force before the
// innermost BEGIN SEQUENCE WITH; nil when the innermost sequence has none.
void fRecoverErrorBlock(Ctx& c) {
  VmState& s = vm();
  for (size_t i = s.seqs.size(); i-- > 0;) {
    const SeqRec& r = s.seqs[i];
    if (r.kind != SeqRec::Seq) continue;
    if (r.hasWith) c.ret(r.savedValue);
    return;
  }
}

// __VMMODULESVERIFY(): one "MODULE->NAME" text per function that the code
// of a loaded module calls and that nothing defines any more (its module
// was unloaded); an empty array when every call resolves.
void fModulesVerify(Ctx& c) {
  std::set<Module*> mods;
  for (Symbol* s : allSymbolsByName())
    if (s->func)
      if (Module* m = static_cast<Function*>(s->func)->mod) mods.insert(m);
  for (Frame* f = vm().top; f; f = f->prev)
    if (f->fn && f->fn->mod) mods.insert(f->fn->mod);
  std::set<std::string> lines;
  for (Module* m : mods) {
    if (!m->loaded || m->isMacro) continue;
    for (size_t i = 0; i < m->img.symbols.size() && i < m->syms.size(); ++i) {
      const ModuleSymbol& ms = m->img.symbols[i];
      if (!(ms.use & kUseFunc) || ms.func >= 0) continue;
      if (!symbolHasFunction(m->syms[i])) lines.insert(m->fileName + "->" + ms.name);
    }
  }
  Value a = newArray(0);
  for (const std::string& l : lines) arr(a)->items.push_back(Value::string(l));
  c.ret(std::move(a));
}

// HB_SETMACRO( nSwitch [, lOn] ): the previous state of one switch of the
// macro compiler; nil for an unknown switch or without arguments. The
// switches: 1 Harbour extensions, 2 xBase extensions, 8 shortcut
// evaluation of .AND./.OR., 16 strings indexed as arrays, 64 nested macros.
// The shortcut switch changes the code macros compile to; the others are
// kept and reported, as our macro compiler always accepts those forms.
int g_macroSwitches = 1 | 8;

void fSetMacro(Ctx& c) {
  if (c.argc() < 1) return;
  int sw = (int)c.arg(1).asInt();
  switch (sw) {
    case 1: case 2: case 8: case 16: case 64: break;
    default: return;
  }
  c.ret(Value::logical((g_macroSwitches & sw) != 0));
  if (c.arg(2).isLogical()) {
    if (c.arg(2).u.l) g_macroSwitches |= sw;
    else g_macroSwitches &= ~sw;
  }
}

// HBHASH(), HBPOINTER(): the scalar classes of hashes and pointers under
// their plain names.
void fHbHash(Ctx& c) { c.ret(callFunction("__HBHASH")); }
void fHbPointer(Ctx& c) { c.ret(callFunction("__HBPOINTER")); }

const FuncDef kFns[] = {
    {"__QUITCANCEL", fQuitCancel},
    {"__RECOVERERRORBLOCK", fRecoverErrorBlock},
    {"__VMMODULESVERIFY", fModulesVerify},
    {"HB_SETMACRO", fSetMacro},
    {"HBHASH", fHbHash},
    {"HBPOINTER", fHbPointer},
};

}  // namespace

// The macro compiler's switches (HB_SETMACRO bits).
int macroSwitches() { return g_macroSwitches; }

XB_REGISTER("", kFns);

}  // namespace xb

// Loading the built-in script libraries: compile once, keep the module
// resident, and bind its public functions over the placeholders (a script
// function of a symbol is called before its native one).
#include "rtl/get_library.h"

#include <map>
#include <string>
#include <vector>

#include "vm/vm_internal.h"

namespace xb::rtl {
namespace {

struct LibState {
  bool loaded = false;
  bool failed = false;
};
std::map<const ScriptLibrary*, LibState>& states() {
  static std::map<const ScriptLibrary*, LibState> m;
  return m;
}
std::map<std::string, const ScriptLibrary*>& owners() {
  static std::map<std::string, const ScriptLibrary*> m;
  return m;
}

void runOnce(Function* fn) {
  VmState& s = vm();
  Value* at = s.sp;
  callFunctionAt(fn, fn->sym, at, 0, nullptr, nullptr);
  *--s.sp = Value();
}

// The placeholder: load the library, then call the real function.
void placeholder(Ctx& c) {
  std::string name = c.name();
  auto it = owners().find(name);
  if (it == owners().end() || !loadScriptLibrary(it->second)) return;
  Symbol* sym = findSymbol(name);
  if (!sym || !sym->func) return;  // the library does not define it: nothing to pass on to
  std::vector<Value> args(c.rawArgs(), c.rawArgs() + c.argc());
  c.ret(callFunction(name, args.data(), (int)args.size()));
}

}  // namespace

bool loadScriptLibrary(const ScriptLibrary* lib) {
  LibState& st = states()[lib];
  if (st.loaded) return true;
  if (st.failed) return false;
  std::vector<std::string> messages;
  Value image = compileFromBuffer(lib->source, {"-n", "-q2"}, &messages);
  std::string why;
  Module* m = image.isString() ? loadImage(image.str(), false, &why) : nullptr;
  if (!m) {
    st.failed = true;
    std::string text = std::string("library ") + lib->name + " failed to load\n";
    for (auto& msg : messages) text += msg + "\n";
    terminal().outErr(text + why);
    return false;
  }
  m->fileName = std::string(lib->name) + ".prg";
  moduleAddRef(m);  // resident for the whole run
  for (size_t i = 0; i < m->img.symbols.size(); ++i) {
    const ModuleSymbol& ms = m->img.symbols[i];
    if (ms.func < 0 || (size_t)ms.func >= m->funcs.size()) continue;
    Function* fn = &m->funcs[ms.func];
    if (fn->sym && fn->sym == m->syms[i] && !(fn->flags & (kFuncStatic | kFuncInit | kFuncExit)))
      fn->sym->func = fn;
  }
  st.loaded = true;
  if (m->img.staticInit >= 0 && (size_t)m->img.staticInit < m->funcs.size()) runOnce(&m->funcs[m->img.staticInit]);
  for (size_t i = m->funcs.size(); i-- > 0;)
    if (m->funcs[i].flags & kFuncInit) runOnce(&m->funcs[i]);
  return true;
}

void registerScriptLibrary(const ScriptLibrary* lib, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    owners()[n] = lib;
    registerFunction(lib->name, n, placeholder);
  }
}

}  // namespace xb::rtl

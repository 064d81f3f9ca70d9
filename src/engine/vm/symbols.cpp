// The table of global names: one Symbol per upper-case name, shared by host
// functions, module functions, memvars and messages. Registration may run from
// static initialisers of any translation unit, so the table is a function-local
// static that exists before the first registration.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "api.h"
#include "vm_internal.h"

namespace xb {

namespace {
struct SymbolTable {
  std::unordered_map<std::string, std::unique_ptr<Symbol>> byName;
};
SymbolTable& table() {
  static SymbolTable* t = new SymbolTable();  // never destroyed: natives may outlive statics
  return *t;
}
}  // namespace

std::string upperName(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return u;
}

Symbol* findSymbol(std::string_view name) {
  auto& t = table();
  auto it = t.byName.find(upperName(name));
  return it == t.byName.end() ? nullptr : it->second.get();
}

Symbol* getSymbol(std::string_view name) {
  auto& t = table();
  std::string u = upperName(name);
  auto it = t.byName.find(u);
  if (it != t.byName.end()) return it->second.get();
  auto s = std::make_unique<Symbol>();
  s->name = u;
  Symbol* p = s.get();
  t.byName.emplace(std::move(u), std::move(s));
  return p;
}

void registerFunctions(const char* module, const FuncDef* defs, size_t n, uint16_t scope) {
  for (size_t i = 0; i < n; ++i) registerFunction(module, defs[i].name, defs[i].fn, scope);
}

void registerFunction(const char* module, const char* name, NativeFn fn, uint16_t scope) {
  Symbol* s = getSymbol(name);
  s->native = fn;
  s->module = module ? module : "";
  s->scope = scope | kScopeLocal;
}

void registerFunction(const char* module, const char* name, std::function<void(Ctx&)> fn,
                      uint16_t scope) {
  Symbol* s = getSymbol(name);
  delete s->closure;
  s->closure = new std::function<void(Ctx&)>(std::move(fn));
  s->native = nullptr;
  s->module = module ? module : "";
  s->scope = scope | kScopeLocal;
}

std::vector<Symbol*> allSymbolsByName() {
  std::vector<Symbol*> out;
  out.reserve(table().byName.size());
  for (auto& [n, s] : table().byName) out.push_back(s.get());
  std::sort(out.begin(), out.end(), [](Symbol* a, Symbol* b) { return a->name < b->name; });
  return out;
}

bool symbolHasFunction(const Symbol* s) {
  return s && (s->native || s->closure || s->func);
}

bool isFunctionVisible(std::string_view name) {
  Symbol* s = findSymbol(name);
  if (!symbolHasFunction(s)) return false;
  if (s->func) return true;
  return !(s->scope & kScopeStatic);
}

}  // namespace xb

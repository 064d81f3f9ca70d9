// Memvars: PRIVATE and PUBLIC variables.
//
// Each symbol points at the cell that is visible now. A PRIVATE pushes the
// previous cell on the private stack and installs a new one; returning from
// the function that declared it pops back to the frame's mark, which makes
// the hidden variable visible again. A PUBLIC is a cell that no frame owns.
#include <cctype>

#include "vm_internal.h"

namespace xb {

namespace {
struct PrivEntry {
  Symbol* sym;
  RefObj* previous;   // counted; null when the name had no variable
};
std::vector<PrivEntry>& privStack() {
  static std::vector<PrivEntry> p;
  return p;
}
std::vector<Symbol*>& publics() {
  static std::vector<Symbol*> p;
  return p;
}
RefObj*& cellOf(Symbol* s) { return reinterpret_cast<RefObj*&>(s->memvar); }

void setCell(Symbol* s, RefObj* c) {
  RefObj*& cur = cellOf(s);
  if (c) incRef(c);
  RefObj* old = cur;
  cur = c;
  if (old) decRef(old);
}
}  // namespace

Value* memvarFind(Symbol* s) {
  RefObj* c = cellOf(s);
  return c ? &c->v : nullptr;
}

RefObj* memvarCell(Symbol* s) { return cellOf(s); }

void memvarNewPrivate(Symbol* s, Value init) {
  RefObj* prev = cellOf(s);
  if (prev) incRef(prev);
  privStack().push_back({s, prev});
  auto* c = new RefObj(std::move(init));
  setCell(s, c);
}

void memvarAdoptCell(Symbol* s, RefObj* cell) { setCell(s, cell); }

void memvarNewPublic(Symbol* s) {
  if (cellOf(s)) return;
  setCell(s, new RefObj(Value::logical(false)));
  publics().push_back(s);
}

size_t memvarPrivateMark() { return privStack().size(); }

void memvarReleaseTo(size_t mark) {
  auto& ps = privStack();
  while (ps.size() > mark) {
    PrivEntry e = ps.back();
    ps.pop_back();
    setCell(e.sym, e.previous);
    if (e.previous) decRef(e.previous);
  }
}

void memvarClearAll() {
  memvarReleaseTo(0);
  for (Symbol* s : publics()) setCell(s, nullptr);
  publics().clear();
}

// Releases (sets to nil) or removes a memvar by name, for __MVXRELEASE/RELEASE.
void memvarRelease(Symbol* s) {
  if (RefObj* c = cellOf(s)) c->v = Value();
}

static bool wildMatch(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      for (; *s; ++s)
        if (wildMatch(p + 1, s)) return true;
      return wildMatch(p + 1, s);
    }
    if (!*s || (*p != '?' && *p != *s)) return false;
  }
  return *s == 0;
}

void memvarReleaseMatching(size_t mark, const std::string& skeleton, bool like) {
  auto& ps = privStack();
  std::string pat = upperName(skeleton.empty() ? std::string("*") : skeleton);
  for (size_t i = mark; i < ps.size(); ++i) {
    Symbol* s = ps[i].sym;
    bool m = wildMatch(pat.c_str(), s->name.c_str());
    if (m == like)
      if (RefObj* c = cellOf(s)) c->v = Value();
  }
}

std::string expandMacroText(const std::string& t) {
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    if (t[i] == '&' && i + 1 < t.size() && (std::isalpha((unsigned char)t[i + 1]) || t[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < t.size() && (std::isalnum((unsigned char)t[j]) || t[j] == '_')) ++j;
      std::string name = t.substr(i + 1, j - i - 1);
      Symbol* s = findSymbol(name);
      Value* v = s ? memvarFind(s) : nullptr;
      if (v && v->isString()) {
        out += v->str();
        if (j < t.size() && t[j] == '.') ++j;
        i = j;
        continue;
      }
      out.append(t, i, j - i);
      i = j;
      continue;
    }
    out.push_back(t[i++]);
  }
  return out;
}

}  // namespace xb

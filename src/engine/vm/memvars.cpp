// Memvars: PRIVATE and PUBLIC variables.
//
// Each symbol points at the cell that is visible now. A PRIVATE pushes the
// previous cell on the private stack and installs a new one; returning from
// the function that declared it pops back to the frame's mark, which makes
// the hidden variable visible again. A PUBLIC is a cell that no frame owns.
#include <algorithm>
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

// ---- enumeration for SAVE TO, __MVSCOPE and the debugger (intro.h) -------------

std::vector<Symbol*> memvarVisible() {
  std::vector<Symbol*> out;
  auto seen = [&](Symbol* s) {
    for (Symbol* o : out)
      if (o == s) return true;
    return false;
  };
  for (Symbol* s : publics())
    if (cellOf(s) && !seen(s)) out.push_back(s);
  for (auto& e : privStack())
    if (cellOf(e.sym) && !seen(e.sym)) out.push_back(e.sym);
  return out;
}

int memvarScopeOf(Symbol* s, size_t mark) {
  if (!cellOf(s)) return -1;
  auto& ps = privStack();
  for (size_t i = ps.size(); i-- > 0;)
    if (ps[i].sym == s) return i >= mark ? 4 : 2;
  return 1;
}

std::vector<Symbol*> memvarPublicList() {
  std::vector<Symbol*> out;
  for (Symbol* s : publics())
    if (cellOf(s)) out.push_back(s);
  return out;
}

std::vector<Symbol*> memvarPrivateList() {
  std::vector<Symbol*> out;
  for (auto& e : privStack()) out.push_back(e.sym);
  return out;
}

bool memvarNameMatches(const std::string& pattern, const std::string& name) {
  return wildMatch(upperName(pattern).c_str(), upperName(name).c_str());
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

// ---- per-thread memvars ----------------------------------------------------------
// Every script thread has its own privates and publics. A thread that waits for
// the engine keeps them here; `cells` holds the visible cell of each of its
// names (one count each, as the symbol held it).
struct MemvarThreadState {
  std::vector<PrivEntry> privs;
  std::vector<Symbol*> pubs;
  std::vector<std::pair<Symbol*, RefObj*>> cells;
};

MemvarThreadState* memvarStateNew() { return new MemvarThreadState(); }

void memvarStateDelete(MemvarThreadState* st) {
  if (!st) return;
  for (auto& e : st->privs)
    if (e.previous) decRef(e.previous);
  for (auto& c : st->cells) decRef(c.second);
  delete st;
}

void memvarSwapOut(MemvarThreadState& st) {
  st.privs.swap(privStack());
  st.pubs.swap(publics());
  auto take = [&](Symbol* s) {
    if (RefObj*& c = cellOf(s)) {
      st.cells.emplace_back(s, c);
      c = nullptr;
    }
  };
  for (Symbol* s : st.pubs) take(s);
  for (auto& e : st.privs) take(e.sym);
}

void memvarSwapIn(MemvarThreadState& st) {
  privStack().swap(st.privs);
  publics().swap(st.pubs);
  for (auto& c : st.cells) cellOf(c.first) = c.second;
  st.cells.clear();
}

void memvarInherit(MemvarThreadState& child, bool pubs, bool privs, bool copy) {
  auto share = [copy](RefObj* c) {
    RefObj* r = copy ? new RefObj(c->v) : c;
    incRef(r);
    return r;
  };
  auto& ps = privStack();
  std::vector<std::pair<Symbol*, RefObj*>> pubCells;
  if (pubs) {
    for (Symbol* s : publics()) {
      // A private of the same name hides the public: its entry holds the public cell.
      RefObj* cell = cellOf(s);
      for (auto& e : ps)
        if (e.sym == s) {
          cell = e.previous;
          break;
        }
      if (!cell) continue;
      child.pubs.push_back(s);
      pubCells.emplace_back(s, share(cell));
    }
  }
  if (privs) {
    std::vector<Symbol*> seen;
    for (auto& e : ps) {
      Symbol* s = e.sym;
      if (std::find(seen.begin(), seen.end(), s) != seen.end() || !cellOf(s)) continue;
      seen.push_back(s);
      RefObj* below = nullptr;
      for (auto& pc : pubCells)
        if (pc.first == s) std::swap(below, pc.second);
      child.privs.push_back({s, below});
      child.cells.emplace_back(s, share(cellOf(s)));
    }
  }
  for (auto& pc : pubCells)
    if (pc.second) child.cells.push_back(pc);
}

}  // namespace xb

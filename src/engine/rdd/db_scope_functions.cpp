// Runtime functions that walk a scope of records (DBEVAL, LOCATE/CONTINUE),
// set the filter, and take or release record and file locks.
#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

bool truthy(const Value& v) { return v.isLogical() && v.asBool(); }

// The FOR / WHILE / NEXT / RECORD / REST scope of DBEVAL and LOCATE.
struct Scope {
  Value forCond, whileCond;
  bool hasNext = false;
  int64_t next = 0;
  Value record;
  bool rest = false;
};

Scope scopeArgs(Ctx& c, int first) {
  Scope s;
  s.forCond = c.arg(first);
  s.whileCond = c.arg(first + 1);
  if (c.arg(first + 2).isNumber()) s.hasNext = true, s.next = c.arg(first + 2).asInt();
  s.record = c.arg(first + 3);
  s.rest = c.arg(first + 4).asBool();
  return s;
}

// Walks the scope; `visit` returns false to stop. Leaves the pointer on the
// last record looked at, or at EOF.
template <class Visit>
void walk(WorkArea& a, const Scope& s, Visit visit) {
  if (!s.record.isNil()) {
    a.goTo(s.record.asInt());
    if (!a.eof && (s.whileCond.isNil() || truthy(evalBlock(s.whileCond))) && !requestPending() &&
        (s.forCond.isNil() || truthy(evalBlock(s.forCond))) && !requestPending())
      visit();
    return;
  }
  if (s.whileCond.isNil() && !s.hasNext && !s.rest) a.goTop();
  if (s.hasNext && s.next <= 0) return;
  int64_t left = s.next;
  while (!a.eof && !requestPending()) {
    if (!s.whileCond.isNil()) {
      bool go = truthy(evalBlock(s.whileCond));
      if (requestPending() || !go) break;
    }
    bool take = s.forCond.isNil() || truthy(evalBlock(s.forCond));
    if (requestPending()) break;
    if (take && !visit()) return;
    if (requestPending()) break;
    if (s.hasNext && --left <= 0) break;
    a.skip(1);
  }
}

void fnDbEval(Ctx& c) {
  WorkArea* a = requireArea("DBEVAL");
  if (!a) return;
  const Value& block = c.arg(1);
  bool bad = !block.isBlock();
  for (int i : {2, 3})
    if (!c.arg(i).isNil() && !c.arg(i).isBlock()) bad = true;
  if (bad) {
    raiseDbCmd(EG_ARG, EDBCMD_EVAL_BADPARAMETER, "DBEVAL");
    return;
  }
  Scope s = scopeArgs(c, 2);
  int area = a->number;
  walk(*a, s, [&] {
    evalBlock(block);
    // The block may have closed or replaced the table.
    return !requestPending() && areaAt(area) == a;
  });
}

void fnDbSetFilter(Ctx& c) {
  WorkArea* a = requireArea("DBSETFILTER");
  if (!a) return;
  if (!c.arg(1).isBlock()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "DBSETFILTER");
    return;
  }
  a->filterBlock = c.arg(1);
  a->filterText = c.arg(2).isString() ? c.arg(2).str() : "";
}

void fnDbClearFilter(Ctx& c) {
  WorkArea* a = requireArea("DBCLEARFILTER");
  if (!a) return;
  a->filterBlock = Value();
  a->filterText.clear();
}

void fnDbFilter(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::string(a ? a->filterText : std::string()));
}

void fnDbLocate(Ctx& c) {
  WorkArea* a = requireArea("__DBLOCATE");
  if (!a) return;
  Scope s = scopeArgs(c, 1);
  a->locateFor = s.forCond;
  bool hit = false;
  walk(*a, s, [&] {
    hit = true;
    return false;
  });
  a->found = hit;
}

void fnDbContinue(Ctx& c) {
  WorkArea* a = requireArea("__DBCONTINUE");
  if (!a) return;
  bool hit = false;
  if (!a->locateFor.isNil()) {
    a->skip(1);
    while (!a->eof && !requestPending()) {
      bool take = truthy(evalBlock(a->locateFor));
      if (requestPending()) return;
      if (take) {
        hit = true;
        break;
      }
      a->skip(1);
    }
  }
  a->found = hit;
}

void fnDbSetFound(Ctx& c) {
  WorkArea* a = areaAt();
  if (a && c.arg(1).isLogical()) a->found = c.arg(1).asBool();
}

// ---- locks ------------------------------------------------------------------------

void fnRLock(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  if (!a->table.fileLocked()) a->table.unlockAll();
  bool ok = a->table.atPhantom() || a->table.lockRecord(a->table.recNo());
  if (ok) a->table.reread();   // see what the last holder wrote
  netErr() = !ok;
  c.ret(Value::logical(ok));
}

void fnDbRLock(Ctx& c) {
  WorkArea* a = requireArea("DBRLOCK");
  if (!a) return;
  bool ok;
  if (c.arg(1).isNumber()) {
    int64_t n = c.arg(1).asInt();
    ok = n >= 1 && n <= (int64_t)a->table.recCount() && a->table.lockRecord((uint32_t)n);
  } else {
    // No record number: release the others and lock the current one.
    if (!a->table.fileLocked()) a->table.unlockAll();
    ok = a->table.atPhantom() || a->table.lockRecord(a->table.recNo());
  }
  if (ok && !a->table.atPhantom()) a->table.reread();
  c.ret(Value::logical(ok));
}

void fnDbRUnlock(Ctx& c) {
  WorkArea* a = requireArea("DBRUNLOCK");
  if (!a) return;
  if (c.arg(1).isNumber()) a->table.unlockRecord((uint32_t)c.arg(1).asInt());
  else a->table.unlockAll();
}

void fnFLock(Ctx& c) {
  WorkArea* a = requireArea("FLOCK");
  if (!a) return;
  bool ok = a->table.lockFile();
  if (ok) a->table.reread();
  netErr() = !ok;
  c.ret(Value::logical(ok));
}

void fnDbUnlock(Ctx& c) {
  if (WorkArea* a = requireArea("DBUNLOCK")) a->table.unlockAll();
}

void fnDbUnlockAll(Ctx& c) {
  for (int n = 1; n <= areaCount(); ++n)
    if (WorkArea* a = areaAt(n)) a->table.unlockAll();
}

void fnDbRLockList(Ctx& c) {
  Value out = newArray();
  if (WorkArea* a = areaAt())
    for (uint32_t n : a->table.recordLocks()) arr(out)->items.push_back(Value::integer(n));
  c.ret(std::move(out));
}

const FuncDef kScopeFunctions[] = {
    {"DBEVAL", fnDbEval},         {"DBSETFILTER", fnDbSetFilter}, {"DBCLEARFILTER", fnDbClearFilter},
    {"DBFILTER", fnDbFilter},     {"__DBLOCATE", fnDbLocate},     {"__DBCONTINUE", fnDbContinue},
    {"__DBSETFOUND", fnDbSetFound}, {"RLOCK", fnRLock},           {"DBRLOCK", fnDbRLock},
    {"DBRUNLOCK", fnDbRUnlock},   {"FLOCK", fnFLock},             {"DBUNLOCK", fnDbUnlock},
    {"DBUNLOCKALL", fnDbUnlockAll}, {"DBRLOCKLIST", fnDbRLockList},
};

}  // namespace

XB_REGISTER("rdd", kScopeFunctions);

}  // namespace xb::rdd

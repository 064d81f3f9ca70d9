// Runtime functions that walk a scope of records (DBEVAL, LOCATE/CONTINUE),
// set the filter, and take or release record and file locks.
#include "rdd.h"
#include "record_scope.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

void fnDbEval(Ctx& c) {
  WalkGuard guard;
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
  // walk goes on while the callback returns true.
  walk(*a, s, [&] {
    evalBlock(block);
    return !requestPending() && !a->closed;   // the block may close the table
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
  // The text is kept only for DBFILTER to report; when it is absent, an empty string is stored.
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
  WalkGuard guard;
  WorkArea* a = requireArea("__DBLOCATE");
  if (!a) return;
  Scope s = scopeArgs(c, 1);
  // The FOR condition is stored so that __DBCONTINUE can resume the search. The callback returns
  // false, so walk stops at the first record it yields, and FOUND is true only when such a record
  // was reached.
  a->locateFor = s.forCond;
  bool hit = false;
  walk(*a, s, [&] {
    hit = true;
    return false;
  });
  a->found = hit;
}

void fnDbContinue(Ctx& c) {
  WalkGuard guard;
  WorkArea* a = requireArea("__DBCONTINUE");
  if (!a) return;
  bool hit = false;
  // Without an earlier LOCATE condition, nothing moves and FOUND becomes false.
  if (!a->locateFor.isNil()) {
    a->skip(1);
    while (!a->eof && !requestPending()) {
      bool take = truthy(evalBlock(a->locateFor));
      // A pending request or a closed area returns at once and leaves FOUND unchanged.
      if (requestPending() || a->closed) return;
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

// __DBSKIPPER( n ): skips up to n records (either way) and returns how many
// were passed, stopping on the last record rather than at EOF.
void fnDbSkipper(Ctx& c) {
  WalkGuard guard;
  WorkArea* a = requireArea("__DBSKIPPER");
  if (!a) return;
  int64_t want = c.arg(1).isNumber() ? c.arg(1).asInt() : 1, done = 0;
  if (want == 0) {
    a->skip(0);
  } else if (want > 0) {
    while (done < want && !a->eof && !requestPending() && !a->closed) {
      a->skip(1);
      // Stepping onto EOF is undone, so the pointer stays on the last record. From record 8 of 10
      // with n 5, the moves go to 9 and 10, then to EOF and back to 10, and 2 is returned.
      if (a->eof) {
        a->skip(-1);
        break;
      }
      ++done;
    }
  } else {
    while (done > want && !requestPending() && !a->closed) {
      a->skip(-1);
      // Backwards, a step that hits BOF is not counted. From record 2 with n -5, the result is -1.
      if (a->bof) break;
      --done;
    }
  }
  c.ret(Value::integer(done));
}

// ---- locks ------------------------------------------------------------------------

void fnRLock(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  // RLOCK releases the other record locks unless the file is locked. The phantom record counts as
  // locked without taking any lock.
  if (!a->table.fileLocked()) a->table.unlockAll();
  bool ok = a->table.atPhantom() || a->table.lockRecord(a->table.recNo());
  if (ok) a->table.reread();   // see what the last holder wrote
  // Unlike DBRLOCK, RLOCK sets NETERR from the outcome.
  netErr() = !ok;
  c.ret(Value::logical(ok));
}

void fnDbRLock(Ctx& c) {
  WorkArea* a = requireArea("DBRLOCK");
  if (!a) return;
  bool ok;
  if (c.arg(1).isNumber()) {
    int64_t n = c.arg(1).asInt();
    // An explicit record must lie in 1 to recCount, and locking it keeps every lock already held.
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
  // A number releases only that record; otherwise every lock of the area is released.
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
  // Walks area numbers 1 to areaCount, skipping empty slots.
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
    {"DBUNLOCKALL", fnDbUnlockAll}, {"DBRLOCKLIST", fnDbRLockList}, {"DBRLOCKLIS", fnDbRLockList},
    {"DBSETFILTE", fnDbSetFilter}, {"DBCLEARFIL", fnDbClearFilter}, {"__DBSKIPPER", fnDbSkipper},
};

}  // namespace

XB_REGISTER("rdd", kScopeFunctions);

}  // namespace xb::rdd

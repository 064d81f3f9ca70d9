// The scope clauses of the table commands (FOR, WHILE, NEXT, RECORD, REST)
// and the walk over the records they name, shared by DBEVAL, LOCATE and the
// copy commands. Without WHILE, NEXT or REST the walk starts at the top; it
// leaves the pointer on the last record it looked at, or at EOF.
#pragma once

#include "workarea.h"

namespace xb::rdd {

inline bool truthy(const Value& v) { return v.isLogical() && v.asBool(); }

// The FOR / WHILE / NEXT / RECORD / REST scope of DBEVAL and LOCATE.
struct Scope {
  Value forCond, whileCond;
  bool hasNext = false;
  int64_t next = 0;
  Value record;
  bool rest = false;
};

inline Scope scopeArgs(Ctx& c, int first) {
  Scope s;
  s.forCond = c.arg(first);
  s.whileCond = c.arg(first + 1);
  if (c.arg(first + 2).isNumber()) s.hasNext = true, s.next = c.arg(first + 2).asInt();
  s.record = c.arg(first + 3);
  s.rest = c.arg(first + 4).asBool();
  return s;
}

// Walks the scope; `visit` returns false to stop.
template <class Visit>
void walk(WorkArea& a, const Scope& s, Visit visit) {
  WalkGuard guard;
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
  while (!a.eof && !requestPending() && !a.closed) {
    if (!s.whileCond.isNil()) {
      bool go = truthy(evalBlock(s.whileCond));
      if (requestPending() || a.closed || !go) break;
    }
    bool take = s.forCond.isNil() || truthy(evalBlock(s.forCond));
    if (requestPending() || a.closed) break;
    if (take && !visit()) return;
    if (requestPending() || a.closed) break;
    if (s.hasNext && --left <= 0) break;
    a.skip(1);
  }
}

}  // namespace xb::rdd

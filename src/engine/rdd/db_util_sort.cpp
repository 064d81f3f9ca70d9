// Moving records into another table in bulk: transfer by field name
// (__DBTRANS, __DBTRANSREC), SORT TO (__DBSORT over __DBARRANGE) and
// TOTAL ON (__DBTOTAL). Records go over with their deleted mark.
#include <algorithm>
#include <cctype>

#include "db_util.h"
#include "rdd.h"
#include "record_scope.h"

namespace xb::rdd {

namespace {

// Field names of a structure array or of a list of names.
std::vector<std::string> structNames(const Value& v) {
  std::vector<std::string> out;
  if (ArrObj* a = arr(v))
    for (const Value& e : a->items) {
      const Value& n = arr(e) && !arr(e)->items.empty() ? arr(e)->items[0] : e;
      if (n.isString()) out.push_back(upperText(trimmedText(n.str())));
    }
  return out;
}

// The receiving area of a transfer: in use, and not the one being read
// (appending to the table being walked would never end).
WorkArea* targetArea(const Value& v, const WorkArea& src, const char* op) {
  WorkArea* dst = v.isNumber() ? areaAt((int)v.asInt()) : nullptr;
  if (!dst) raiseDbCmd(EG_NOTABLE, EDBCMD_NOTABLE, op, "Workarea not in use");
  else if (dst == &src) raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, op);
  return dst == &src ? nullptr : dst;
}

// __DBTRANS( nArea, aStruct, bFor, bWhile, nNext, nRecord, lRest )
void fnDbTrans(Ctx& c) {
  WalkGuard guard;
  WorkArea* src = requireArea("__DBTRANS");
  if (!src) return;
  WorkArea* dst = targetArea(c.arg(1), *src, "__DBTRANS");
  if (!dst) return;
  auto map = matchFields(src->table, dst->table, structNames(c.arg(2)));
  Scope s = scopeArgs(c, 3);
  walk(*src, s, [&] { return appendCopy(*src, *dst, map, true); });
  dst->table.flush();
}

// __DBTRANSREC( nArea, aStruct ): the current record only.
void fnDbTransRec(Ctx& c) {
  WorkArea* src = requireArea("__DBTRANSREC");
  if (!src) return;
  WorkArea* dst = targetArea(c.arg(1), *src, "__DBTRANSREC");
  if (!dst) return;
  appendCopy(*src, *dst, matchFields(src->table, dst->table, structNames(c.arg(2))), true);
}

struct SortKey {
  int field;
  bool descending = false, noCase = false;
};

// "NAME", "NAME/D", "name /DC": a field with the flags A, D and C.
std::vector<SortKey> sortKeys(const DbfTable& t, const Value& list) {
  std::vector<SortKey> keys;
  ArrObj* a = arr(list);
  if (!a) return keys;
  for (const Value& v : a->items) {
    if (!v.isString()) continue;
    std::string s = upperText(v.str());
    size_t slash = s.find('/');
    std::string name = trimmedText(s.substr(0, slash));
    if (size_t arrow = name.find("->"); arrow != std::string::npos) name = trimmedText(name.substr(arrow + 2));
    int i = t.fieldIndex(name);
    if (i < 0) continue;
    SortKey k{i};
    if (slash != std::string::npos)
      for (char ch : s.substr(slash + 1)) {
        if (ch == 'D') k.descending = true;
        else if (ch == 'A') k.descending = false;
        else if (ch == 'C') k.noCase = true;
      }
    keys.push_back(k);
  }
  return keys;
}

int compareKey(const Value& a, const Value& b, bool noCase) {
  if (a.isString() && b.isString()) {
    std::string x = noCase ? upperText(a.str()) : a.str(), y = noCase ? upperText(b.str()) : b.str();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (lessThan(a, b)) return -1;
  if (lessThan(b, a)) return 1;
  return 0;
}

// __DBARRANGE( nArea, aStruct, bFor, bWhile, nNext, nRecord, lRest, aKeys ):
// the records of the scope, ordered by the keys, appended to area nArea.
void fnDbArrange(Ctx& c) {
  WalkGuard guard;
  c.ret(Value::logical(false));
  WorkArea* src = requireArea("__DBARRANGE");
  if (!src) return;
  WorkArea* dst = targetArea(c.arg(1), *src, "__DBARRANGE");
  if (!dst) return;
  std::vector<SortKey> keys = sortKeys(src->table, c.arg(8));
  struct Row {
    uint32_t rec;
    std::vector<Value> key;
  };
  std::vector<Row> rows;
  Scope s = scopeArgs(c, 3);
  walk(*src, s, [&] {
    Row r{src->table.recNo(), {}};
    for (const SortKey& k : keys) r.key.push_back(src->table.getField(k.field));
    rows.push_back(std::move(r));
    return true;
  });
  if (requestPending() || src->closed) return;
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& x, const Row& y) {
    for (size_t i = 0; i < keys.size(); ++i) {
      int d = compareKey(x.key[i], y.key[i], keys[i].noCase);
      if (d != 0) return keys[i].descending ? d > 0 : d < 0;
    }
    return false;
  });
  uint32_t back = src->table.recNo();
  bool atEof = src->eof;
  auto map = matchFields(src->table, dst->table, structNames(c.arg(2)));
  bool ok = true;
  for (const Row& r : rows) {
    src->table.goTo(r.rec);
    if (!(ok = appendCopy(*src, *dst, map, true))) break;
  }
  dst->table.flush();
  src->table.goTo(back);
  src->bof = false;
  src->eof = atEof || src->table.atPhantom();
  c.ret(Value::logical(ok && !requestPending()));
}

std::vector<FieldDesc> structureOf(const WorkArea& a, bool withMemo) {
  std::vector<FieldDesc> out;
  for (const FieldDesc& f : a.table.fields())
    if (withMemo || f.type != 'M') out.push_back(f);
  return out;
}

// __DBSORT( cFile, aKeys, bFor, bWhile, nNext, nRecord, lRest, cRdd )
void fnDbSort(Ctx& c) {
  WalkGuard guard;   // keeps `dst` alive should a condition close it
  c.ret(Value::logical(false));
  WorkArea* src = areaAt();
  if (!src || !c.arg(1).isString()) return;
  int home = src->number;
  WorkArea* dst = createAndOpen(c.arg(1).str(), structureOf(*src, true), driverOr(c.arg(8), src->rddName));
  if (!dst) return;
  Value args[8] = {Value::integer(dst->number), Value(), c.arg(3), c.arg(4), c.arg(5), c.arg(6), c.arg(7), c.arg(2)};
  Value ok = callFunction("__DBARRANGE", args, 8);
  if (!dst->closed) closeArea(dst->number);
  selectArea(home);
  c.ret(Value::logical(ok.asBool() || ok.isNil()));
}

Value raisePlusError(const Value& a, const Value& b) {
  ErrorSpec e;
  e.genCode = EG_ARG;
  e.subCode = 1081;
  e.operation = "+";
  e.canSubstitute = true;
  e.args = newArray(2);
  arr(e.args)->items = {a, b};
  return raiseError(e);
}

// __DBTOTAL( cFile, xKey, aFields, xFor, xWhile, nNext, nRecord, lRest, cRdd ):
// one record per run of records with the same key (the first of the run that
// passes FOR), with the numeric fields named in aFields summed over the run.
void fnDbTotal(Ctx& c) {
  WalkGuard guard;
  c.ret(Value::logical(false));
  WorkArea* src = areaAt();
  if (!src || !c.arg(1).isString()) return;
  int home = src->number;
  std::vector<FieldDesc> stru = structureOf(*src, false);
  if (stru.empty()) return;
  Value key = blockArg(c.arg(2));
  if (key.isNil() && isFunctionVisible("ORDKEY")) key = blockArg(callFunction("ORDKEY"));
  Value forCond = blockArg(c.arg(4)), whileCond = blockArg(c.arg(5));
  if (requestPending()) return;

  std::vector<int> sums;   // source field indexes
  for (const std::string& n : fieldNames(c.arg(3))) {
    std::string name = n;
    if (size_t arrow = name.find("->"); arrow != std::string::npos) name = trimmedText(name.substr(arrow + 2));
    int i = src->table.fieldIndex(name);
    if (i < 0) {
      ErrorSpec e;
      e.genCode = EG_NOVAR;
      e.subCode = 1003;
      e.description = "Variable does not exist";
      e.operation = name;
      raiseError(e);
      return;
    }
    sums.push_back(i);
  }

  int64_t next = -1;
  if (c.arg(7).isNumber()) {
    src->goTo(c.arg(7).asInt());
    next = 1;
  } else if (c.arg(6).isNumber()) {
    next = c.arg(6).asInt();
  } else if (!c.arg(8).asBool() && whileCond.isNil()) {
    src->goTop();
  }
  if (requestPending()) return;

  WorkArea* dst = createAndOpen(c.arg(1).str(), stru, driverOr(c.arg(9), src->rddName));
  if (!dst) return;
  auto map = matchFields(src->table, dst->table);
  std::vector<int> sumTargets;
  for (int i : sums) sumTargets.push_back(dst->table.fieldIndex(src->table.fields()[i].name));

  auto stop = [&] { return requestPending() || src->closed || dst->closed; };
  auto test = [&](const Value& block) { return block.isNil() || truthy(evalBlock(block)); };
  while (!src->eof && next != 0 && !stop()) {
    if (!test(whileCond) || stop()) break;
    Value groupKey = key.isNil() ? Value() : evalBlock(key);
    bool written = false;
    std::vector<Value> total(sums.size(), Value::integer(0));
    while (!src->eof && next != 0 && !stop()) {
      if (!test(whileCond) || stop()) break;
      Value k = key.isNil() ? Value() : evalBlock(key);
      if (stop() || !exactlyEqual(groupKey, k)) break;
      if (next > 0) --next;   // NEXT counts the records taken into a run
      bool take = test(forCond);
      if (stop()) break;
      if (take) {
        if (!written && !appendCopy(*src, *dst, map, true)) break;
        written = true;
        for (size_t i = 0; i < sums.size(); ++i) {
          Value v = src->table.getField(sums[i]);
          if (!v.isNumber()) {
            total[i] = raisePlusError(total[i], v);
            if (stop()) break;
            continue;
          }
          double d = total[i].asDouble() + v.asDouble();
          total[i] = total[i].isInteger() && v.isInteger() ? Value::integer(total[i].asInt() + v.asInt())
                                                           : Value::number(d, 0, src->table.fields()[sums[i]].dec);
        }
      }
      if (stop()) break;
      src->skip(1);
    }
    if (written && !stop())
      for (size_t i = 0; i < sums.size(); ++i)
        if (sumTargets[i] >= 0 && (!putFieldChecked(*dst, sumTargets[i], total[i]) || stop())) break;
  }
  bool failed = requestPending();
  if (!dst->closed) closeArea(dst->number);
  selectArea(home);
  c.ret(Value::logical(!failed));
}

const FuncDef kSortFunctions[] = {
    {"__DBTRANS", fnDbTrans},     {"__DBTRANSREC", fnDbTransRec}, {"__DBARRANGE", fnDbArrange},
    {"__DBARRANG", fnDbArrange},  {"__DBSORT", fnDbSort},         {"__DBTOTAL", fnDbTotal},
};

}  // namespace

XB_REGISTER("rdd", kSortFunctions);

}  // namespace xb::rdd

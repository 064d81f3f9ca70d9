// COPY TO and APPEND FROM between DBF tables (__DBCOPY, __DBAPP): records
// of a scope go over field by field where the names match; a value that the
// target field cannot take is left blank there. The deleted mark goes along.
#include <cerrno>

#include "rdd.h"
#include "record_scope.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// Pairs of (source field, target field) indexes, limited to `names` if given.
std::vector<std::pair<int, int>> fieldMap(const DbfTable& from, const DbfTable& to, const Value& names) {
  std::vector<std::pair<int, int>> map;
  ArrObj* list = arr(names);
  for (size_t i = 0; i < from.fields().size(); ++i) {
    const std::string& n = from.fields()[i].name;
    if (list && !list->items.empty()) {
      bool wanted = false;
      for (const Value& v : list->items) wanted |= v.isString() && upperText(v.str()) == n;
      if (!wanted) continue;
    }
    int j = to.fieldIndex(n);
    if (j >= 0) map.emplace_back((int)i, j);
  }
  return map;
}

bool copyRecord(DbfTable& from, DbfTable& to, const std::vector<std::pair<int, int>>& map) {
  bool busy = false;
  if (!to.append(busy)) return false;
  for (auto [i, j] : map) to.putField(j, from.getField(i));
  if (from.deleted()) to.setDeleted(true);
  return true;
}

// __DBCOPY( cFile, aFields, bFor, bWhile, nNext, nRecord, lRest, cRdd )
void fnDbCopy(Ctx& c) {
  WalkGuard guard;
  WorkArea* a = requireArea("__DBCOPY");
  if (!a || !c.arg(1).isString()) return;
  std::vector<FieldDesc> fields;
  ArrObj* list = arr(c.arg(2));
  for (const FieldDesc& f : a->table.fields()) {
    bool wanted = !list || list->items.empty();
    if (list)
      for (const Value& v : list->items) wanted |= v.isString() && upperText(v.str()) == f.name;
    if (wanted) fields.push_back(f);
  }
  if (fields.empty()) return;
  std::string path = tablePath(c.arg(1).str(), false);
  std::string rdd = c.arg(8).isString() && knownRdd(upperText(c.arg(8).str())) ? upperText(c.arg(8).str()) : a->rddName;
  if (!DbfTable::create(path, fields, memoKindOf(rdd))) {
    raiseCreateError(a->rddName, path, errno);
    return;
  }
  DbfTable target;
  int os = 0;
  if (target.open(path, false, false, os) != DbfTable::OpenStatus::Ok) return;
  auto map = fieldMap(a->table, target, c.arg(2));
  Scope s = scopeArgs(c, 3);
  bool failed = false;
  walk(*a, s, [&] {
    failed = !copyRecord(a->table, target, map);
    return !failed;
  });
  target.close();
  if (failed) raiseDriver(*a, EG_WRITE, EDBF_WRITE, "", "Write error", target.lastOsError());
}

// __DBAPP( cFile, aFields, bFor, bWhile, nNext, nRecord, lRest, cRdd ): the
// conditions are evaluated in the source table's area.
void fnDbApp(Ctx& c) {
  WalkGuard guard;
  WorkArea* dst = requireArea("__DBAPP");
  if (!dst || !c.arg(1).isString()) return;
  if (dst->table.readOnly()) {
    raiseDriver(*dst, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return;
  }
  int home = dst->number;
  std::string rdd = c.arg(8).isString() && knownRdd(upperText(c.arg(8).str())) ? upperText(c.arg(8).str()) : dst->rddName;
  std::string alias = "__APP" + std::to_string(home);
  WorkArea* src = openArea(true, rdd, c.arg(1).str(), alias, true, true);
  if (!src) {
    selectArea(home);
    return;
  }
  auto map = fieldMap(src->table, dst->table, c.arg(2));
  Scope s = scopeArgs(c, 3);
  bool failed = false;
  walk(*src, s, [&] {
    failed = !copyRecord(src->table, dst->table, map);
    return !failed;
  });
  if (!src->closed) closeArea(src->number);
  selectArea(home);
  dst->table.flush();
  dst->bof = dst->eof = dst->table.atPhantom();
  if (failed) raiseDriver(*dst, EG_WRITE, EDBF_WRITE, "", "Write error", dst->table.lastOsError());
}

const FuncDef kTransferFunctions[] = {
    {"__DBCOPY", fnDbCopy},
    {"__DBAPP", fnDbApp},
};

}  // namespace

XB_REGISTER("rdd", kTransferFunctions);

}  // namespace xb::rdd

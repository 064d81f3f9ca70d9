// Commands that work on two areas or show records: JOIN WITH (__DBJOIN),
// UPDATE FROM (__DBUPDATE) and LIST / DISPLAY (__DBLIST).
#include <cerrno>
#include <cstdio>

#include "db_util.h"
#include "rdd.h"
#include "record_scope.h"

namespace xb::rdd {

namespace {

struct JoinField {
  bool fromDetail;
  int source, target = -1;
};

// The result's fields: without a list every master field and then the
// detail fields of other names; with one the named fields ("alias->name"
// for a detail field; a plain name is looked for in the master first).
std::vector<JoinField> joinFields(WorkArea& master, WorkArea& detail, const std::vector<std::string>& names,
                                  std::vector<FieldDesc>& stru) {
  std::vector<JoinField> out;
  auto have = [&](const std::string& n) {
    for (const FieldDesc& f : stru)
      if (f.name == n) return true;
    return false;
  };
  auto add = [&](WorkArea& a, int i, bool det) {
    if (i < 0 || have(a.table.fields()[i].name)) return;
    stru.push_back(a.table.fields()[i]);
    out.push_back({det, i});
  };
  if (names.empty()) {
    for (int i = 0; i < (int)master.table.fields().size(); ++i) add(master, i, false);
    for (int i = 0; i < (int)detail.table.fields().size(); ++i) add(detail, i, true);
    return out;
  }
  for (const std::string& n : names) {
    size_t arrow = n.find("->");
    if (arrow != std::string::npos) {
      std::string alias = trimmedText(n.substr(0, arrow)), name = trimmedText(n.substr(arrow + 2));
      WorkArea* a = areaAt(areaOfAlias(alias));
      if (a == &detail) add(detail, detail.table.fieldIndex(name), true);
      else if (a == &master) add(master, master.table.fieldIndex(name), false);
      continue;
    }
    int i = master.table.fieldIndex(n);
    if (i >= 0) add(master, i, false);
    else add(detail, detail.table.fieldIndex(n), true);
  }
  return out;
}

// __DBJOIN( cAlias, cFile, aFields, bFor, cRdd ): a record in cFile for every
// pair of a master record and a record of cAlias for which bFor holds (it is
// evaluated with the master area selected).
void fnDbJoin(Ctx& c) {
  WalkGuard guard;
  c.ret(Value::logical(false));
  WorkArea* master = requireArea("__DBJOIN");
  if (!master) return;
  WorkArea* detail = c.arg(1).isString() ? areaAt(areaOfAlias(c.arg(1).str())) : nullptr;
  if (!detail) {
    ErrorSpec e;
    e.genCode = EG_NOALIAS;
    e.subCode = EDBCMD_NOALIAS;
    e.description = "Alias does not exist";
    e.operation = c.arg(1).str();
    e.canRetry = true;
    raiseError(e);
    return;
  }
  if (!c.arg(2).isString()) return;
  std::vector<FieldDesc> stru;
  std::vector<JoinField> fields = joinFields(*master, *detail, fieldNames(c.arg(3)), stru);
  if (fields.empty()) return;
  int home = master->number;
  WorkArea* out = createAndOpen(c.arg(2).str(), stru, driverOr(c.arg(5), master->rddName));
  if (!out) return;
  for (JoinField& f : fields)
    f.target = out->table.fieldIndex((f.fromDetail ? detail : master)->table.fields()[f.source].name);
  const Value& cond = c.arg(4);
  auto stop = [&] { return requestPending() || master->closed || detail->closed || out->closed; };
  bool ok = true;
  master->goTop();
  while (ok && !master->eof && !stop()) {
    detail->goTop();
    while (ok && !detail->eof && !stop()) {
      bool take = !cond.isBlock() || truthy(evalBlock(cond));
      if (stop()) break;
      if (take) {
        bool busy = false;
        ok = out->table.append(busy);
        if (!ok && !out->table.takeRefused())
          raiseDriver(*out, EG_WRITE, EDBF_WRITE, "", "Write error", out->table.lastOsError());
        for (const JoinField& f : fields) {
          if (!ok) break;
          WorkArea* from = f.fromDetail ? detail : master;
          ok = putFieldChecked(*out, f.target, from->table.getField(f.source)) && !stop();
        }
      }
      if (!stop()) detail->skip(1);
    }
    if (!stop()) master->skip(1);
  }
  bool failed = requestPending();
  if (!out->closed) closeArea(out->number);
  selectArea(home);
  c.ret(Value::logical(!failed));
}

// __DBUPDATE( cAlias, bKey, lRandom, bAssign ): for each record of cAlias,
// finds the record of the current area with the same key (the next one in
// key order, or by DBSEEK when lRandom) and evaluates bAssign there.
void fnDbUpdate(Ctx& c) {
  WalkGuard guard;
  c.ret(Value::logical(false));
  WorkArea* master = requireArea("__DBUPDATE");
  if (!master) return;
  int home = master->number;
  const Value &key = c.arg(2), &assign = c.arg(4);
  bool random = c.arg(3).asBool();
  master->goTop();
  callFunction("DBSELECTAREA", {c.arg(1)});
  WorkArea* detail = requestPending() ? nullptr : areaAt();
  if (!detail) {
    if (!requestPending()) raiseDbCmd(EG_NOTABLE, EDBCMD_NOTABLE, "__DBUPDATE", "Workarea not in use");
    selectArea(home);
    return;
  }
  auto stop = [&] { return requestPending() || master->closed || detail->closed; };
  auto keyOf = [&] { return key.isBlock() ? evalBlock(key) : Value(); };
  detail->goTop();
  while (!detail->eof && !stop()) {
    Value want = keyOf();
    if (stop()) break;
    selectArea(home);
    if (random) {
      Value hit = callFunction("DBSEEK", {want, Value::logical(false)});
      if (!stop() && hit.asBool() && assign.isBlock()) evalBlock(assign);
    } else {
      Value k = keyOf();
      while (!stop() && !master->eof && lessThan(k, want)) {
        master->skip(1);
        if (!stop()) k = keyOf();
      }
      if (!stop() && !master->eof && exactlyEqual(k, want) && assign.isBlock()) evalBlock(assign);
    }
    if (stop()) break;
    selectArea(detail->number);
    detail->skip(1);
  }
  bool failed = requestPending();
  selectArea(home);
  c.ret(Value::logical(!failed));
}

// __DBLIST( lOff, aBlocks, lAll, bFor, bWhile, nNext, nRecord, lRest,
//           lToPrint, cToFile ): one line per record: the record number
// (unless OFF), "*" for a deleted record, and each value followed by a blank.
// Without blocks every field is shown; without a scope only the current
// record. TO FILE copies the lines into a text file.
void fnDbList(Ctx& c) {
  WalkGuard guard;
  WorkArea* a = requireArea("__DBLIST");
  if (!a) return;
  bool off = c.arg(1).asBool();
  std::vector<Value> blocks;
  if (ArrObj* l = arr(c.arg(2)))
    for (const Value& b : l->items)
      if (b.isBlock()) blocks.push_back(b);
  std::vector<int> fields;
  if (blocks.empty())
    for (int i = 0; i < (int)a->table.fields().size(); ++i) fields.push_back(i);

  // TO FILE: the same lines go to a text file (".txt" when no extension).
  FILE* file = nullptr;
  if (c.arg(10).isString() && !trimmedText(c.arg(10).str()).empty()) {
    std::string name = trimmedText(c.arg(10).str());
    size_t slash = name.find_last_of('/');
    if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) name += ".txt";
    file = std::fopen(name.c_str(), "wb");
    if (!file) {
      raiseCreateError(a->rddName, name, errno);
      return;
    }
  }
  auto line = [&] {
    std::string text = settings().eol;
    if (!off) text += numberToString(Value::integer(a->table.recNo()), 7) + " ";
    text += a->table.deleted() ? "*" : " ";
    auto item = [&](const Value& v) { text += displayString(v) + " "; };
    if (blocks.empty()) {
      for (int i : fields) item(a->table.getField(i));
    } else {
      for (const Value& b : blocks) {
        Value v = evalBlock(b);
        if (requestPending() || a->closed) return false;
        item(v);
      }
    }
    callFunction("QQOUT", {Value::string(text)});
    if (file) std::fwrite(text.data(), 1, text.size(), file);
    return !requestPending();
  };
  bool scoped = c.arg(3).asBool() || !c.arg(4).isNil() || !c.arg(5).isNil() || !c.arg(6).isNil() ||
                !c.arg(7).isNil() || c.arg(8).asBool();
  if (scoped) {
    Scope s = scopeArgs(c, 4);
    walk(*a, s, line);
  } else {
    line();
  }
  if (file) std::fclose(file);
}

const FuncDef kJoinFunctions[] = {
    {"__DBJOIN", fnDbJoin},
    {"__DBUPDATE", fnDbUpdate},
    {"__DBLIST", fnDbList},
};

}  // namespace

XB_REGISTER("rdd", kJoinFunctions);

}  // namespace xb::rdd

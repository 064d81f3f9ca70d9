// Runtime functions on table files as a whole: whether one exists, dropping
// one with its memo file, and writing the structure of the current table to a
// new table (plain or "structure extended").
#include <cerrno>
#include <cstdio>

#include "path_names.h"
#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// The driver named by argument 3, or the default one.
std::string driverArg(Ctx& c) {
  return c.arg(3).isString() && !trimmedText(c.arg(3).str()).empty() ? upperText(trimmedText(c.arg(3).str()))
                                                                      : defaultRdd();
}

// The file DBEXISTS and DBDROP act on: the index file when argument 2 is a
// text (the driver's index extension added when it has none), else the table.
// SET DEFAULT and SET PATH apply; "" when the name is empty.
std::string targetFile(Ctx& c, bool& isIndex) {
  isIndex = c.arg(2).isString();
  const Value& v = isIndex ? c.arg(2) : c.arg(1);
  if (!v.isString() || v.str().empty()) return std::string();
  if (!isIndex) return tablePath(v.str(), true);
  std::string name = v.str();
  IndexFormat fmt;
  if (!hasExt(name) && indexFormatOf(driverArg(c), fmt)) name += indexExtOf(driverArg(c));
  // With an extension in place tablePath adds none; it only searches.
  return hasExt(name) ? tablePath(name, true) : name;
}

// DBEXISTS( cTable [, cIndex [, cDriver ] ] ): whether the table, or with
// cIndex the index file, is there.
void fnDbExists(Ctx& c) {
  bool isIndex;
  std::string p = targetFile(c, isIndex);
  c.ret(Value::logical(!p.empty() && pathExists(p)));
}

// DBDROP( cTable [, cIndex [, cDriver ] ] ): erases the table with its memo
// file, or with cIndex just that index file.
void fnDbDrop(Ctx& c) {
  bool isIndex;
  std::string p = targetFile(c, isIndex);
  bool ok = !p.empty() && std::remove(p.c_str()) == 0;
  if (ok && !isIndex)
    for (const char* ext : {".dbt", ".fpt", ".DBT", ".FPT"}) std::remove((withoutExt(p) + ext).c_str());
  c.ret(Value::logical(ok));
}

void fnDbTableExt(Ctx& c) { c.ret(Value::string(".dbf")); }

bool createLike(WorkArea& a, const std::string& path, std::vector<FieldDesc> fields) {
  if (DbfTable::create(path, fields, a.table.hasMemo() ? a.table.memoKind() : memoKindOf(a.rddName))) return true;
  raiseCreateError(a.rddName, path, errno);
  return false;
}

// __DBCOPYSTRUCT( cFile [, aFieldNames ] )
void fnDbCopyStruct(Ctx& c) {
  WorkArea* a = requireArea("__DBCOPYSTRUCT");
  if (!a || !c.arg(1).isString()) return;
  std::vector<FieldDesc> fields;
  ArrObj* names = arr(c.arg(2));
  if (!names || names->items.empty()) {
    fields = a->table.fields();
  } else {
    for (const Value& n : names->items) {
      int i = n.isString() ? a->table.fieldIndex(upperText(n.str())) : -1;
      if (i >= 0) fields.push_back(a->table.fields()[i]);
    }
  }
  if (!fields.empty()) createLike(*a, tablePath(c.arg(1).str(), false), std::move(fields));
}

// __DBCOPYXSTRUCT( cFile ): a table of FIELD_NAME, FIELD_TYPE, FIELD_LEN and
// FIELD_DEC with one record per field of the current table.
void fnDbCopyXStruct(Ctx& c) {
  WorkArea* a = requireArea("__DBCOPYXSTRUCT");
  if (!a || !c.arg(1).isString()) return;
  std::vector<FieldDesc> xs = {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0},
                               {"FIELD_LEN", 'N', 3, 0},   {"FIELD_DEC", 'N', 3, 0}};
  std::string path = tablePath(c.arg(1).str(), false);
  if (!createLike(*a, path, xs)) return;
  DbfTable t;
  int os = 0;
  if (t.open(path, false, false, os) != DbfTable::OpenStatus::Ok) return;
  bool busy = false;
  for (const FieldDesc& f : a->table.fields()) {
    if (!t.append(busy)) break;
    // A character field longer than 255 keeps its high byte in FIELD_DEC.
    uint32_t len = f.type == 'C' ? f.len % 256 : f.len, dec = f.type == 'C' ? f.len / 256 : f.dec;
    t.putField(0, Value::string(f.name));
    t.putField(1, Value::string(std::string(1, f.type)));
    t.putField(2, Value::integer(len));
    t.putField(3, Value::integer(dec));
  }
  t.close();
}

const FuncDef kFileFunctions[] = {
    {"DBEXISTS", fnDbExists},           {"DBDROP", fnDbDrop},
    {"DBTABLEEXT", fnDbTableExt},       {"__DBCOPYSTRUCT", fnDbCopyStruct},
    {"__DBCOPYXSTRUCT", fnDbCopyXStruct},
};

}  // namespace

XB_REGISTER("rdd", kFileFunctions);

}  // namespace xb::rdd

// Questions to the table drivers and about single records: RDDINFO (the
// RDDI_* numbers of dbinfo.ch), the list of drivers, DBRECORDINFO (DBRI_*)
// and moving a field's contents to and from a file (DBFILEGET/DBFILEPUT).
#include <cstdio>

#include "db_util.h"
#include "rdd.h"
#include "rtl/set_state.h"

namespace xb::rdd {

namespace {

enum RddInfo {
  RDDI_ISDBF = 1, RDDI_CANPUTREC, RDDI_DELIMITER, RDDI_SEPARATOR, RDDI_TABLEEXT, RDDI_MEMOEXT,
  RDDI_ORDBAGEXT, RDDI_ORDEREXT, RDDI_ORDSTRUCTEXT, RDDI_LOCAL, RDDI_REMOTE, RDDI_CONNECTION,
  RDDI_TABLETYPE, RDDI_MEMOTYPE, RDDI_LARGEFILE, RDDI_LOCKSCHEME, RDDI_MEMOBLOCKSIZE = 32,
};

Value str(const char* s) { return Value::string(s); }

// RDDINFO( nInfo, [xNew], [cDriver] ): a driver's defaults; the DELIM
// driver's delimiter and separator can be set.
void fnRddInfo(Ctx& c) {
  std::string drv = c.arg(3).isString() ? upperText(trimmedText(c.arg(3).str())) : defaultRdd();
  bool text = drv == "SDF" || drv == "DELIM";
  if (!text && !knownRdd(drv)) {
    raiseDbCmd(EG_ARG, EDBCMD_BADRDD, c.name());
    return;
  }
  if (!c.arg(1).isNumber()) return;
  bool fpt = !text && memoKindOf(drv) == MemoKind::Fpt;
  std::string bag = drv == "DBFNTX" ? ".ntx" : drv == "DBFCDX" ? ".cdx" : drv == "DBFNSX" ? ".nsx" : "";
  switch ((int)c.arg(1).asInt()) {
    case RDDI_ISDBF: c.ret(Value::logical(!text)); break;
    case RDDI_CANPUTREC: c.ret(Value::logical(!text)); break;
    case RDDI_DELIMITER:
    case RDDI_SEPARATOR: {
      if (drv != "DELIM") break;
      std::string& slot = c.arg(1).asInt() == RDDI_DELIMITER ? delimiterDefault() : separatorDefault();
      c.ret(Value::string(slot));
      if (c.arg(2).isString()) slot = c.arg(2).str();
      break;
    }
    case RDDI_TABLEEXT: c.ret(str(text ? ".txt" : ".dbf")); break;
    case RDDI_MEMOEXT: c.ret(str(text ? "" : fpt ? ".fpt" : ".dbt")); break;
    case RDDI_ORDBAGEXT:
    case RDDI_ORDEREXT: c.ret(Value::string(bag)); break;
    case RDDI_ORDSTRUCTEXT: c.ret(Value::string(drv == "DBFNTX" ? "" : bag)); break;
    case RDDI_LOCAL: c.ret(Value::logical(true)); break;
    case RDDI_REMOTE: c.ret(Value::logical(false)); break;
    case RDDI_CONNECTION: c.ret(Value::integer(0)); break;
    case RDDI_TABLETYPE: if (!text) c.ret(Value::integer(1)); break;   // DB_TBL_DBF
    case RDDI_MEMOTYPE: if (!text) c.ret(Value::integer(fpt ? 2 : 1)); break;   // DB_MEMO_FPT / DBT
    case RDDI_LARGEFILE: c.ret(Value::logical(false)); break;
    case RDDI_LOCKSCHEME: if (!text) c.ret(rtl::setGet(rtl::kSetDbfLockScheme)); break;
    case RDDI_MEMOBLOCKSIZE: if (!text) c.ret(Value::integer(fpt ? 64 : 512)); break;
    default: break;
  }
}

Value driverList() { return callFunction("RDDLIST"); }

void fnRddCount(Ctx& c) {
  Value list = driverList();   // held while its items are counted
  ArrObj* l = arr(list);
  c.ret(Value::integer(l ? (int64_t)l->items.size() : 0));
}

// RDD_NAME( n ): the name of the n-th driver, "" past the end.
void fnRddNameAt(Ctx& c) {
  Value l = driverList();
  int64_t n = c.arg(1).asInt();
  ArrObj* a = arr(l);
  c.ret(a && n >= 1 && n <= (int64_t)a->items.size() ? a->items[n - 1] : Value::string(""));
}

// RDDREGISTER( cName, nType ): 1 for a driver that is already there, 2 for a
// name that no driver answers (none can be added at run time).
void fnRddRegister(Ctx& c) {
  std::string n = c.arg(1).isString() ? upperText(trimmedText(c.arg(1).str())) : "";
  c.ret(Value::integer(knownRdd(n) || n == "SDF" || n == "DELIM" ? 1 : 2));
}

enum RecInfo { DBRI_DELETED = 1, DBRI_LOCKED, DBRI_RECSIZE, DBRI_RECNO, DBRI_UPDATED, DBRI_RAWRECORD = 7 };

std::string rawRecord(const DbfTable& t) {
  std::string rec(t.header().recordLen, ' ');
  if (t.deleted()) rec[0] = '*';
  for (size_t i = 0; i < t.fields().size(); ++i) {
    std::string_view f = t.rawField((int)i);
    size_t at = t.fields()[i].offset;   // counts the deleted flag
    if (at + f.size() <= rec.size()) rec.replace(at, f.size(), f);
  }
  return rec;
}

// DBRECORDINFO( nInfo, [nRecord] ): about the current or another record.
void fnDbRecordInfo(Ctx& c) {
  WorkArea* a = requireArea("DBRECORDINFO");
  if (!a) return;
  if (!c.arg(1).isNumber()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "DBRECORDINFO");
    return;
  }
  DbfTable& t = a->table;
  uint32_t here = t.recNo();
  uint32_t n = c.arg(2).isNumber() && c.arg(2).asInt() > 0 ? (uint32_t)c.arg(2).asInt() : here;
  int info = (int)c.arg(1).asInt();
  if (info == DBRI_RECNO) {
    c.ret(Value::integer(n));
    return;
  }
  if (info == DBRI_RECSIZE) {
    c.ret(Value::integer(t.header().recordLen));
    return;
  }
  if (info == DBRI_LOCKED) {
    c.ret(Value::logical(!t.shared() || t.recordLocks().count(n)));
    return;
  }
  if (info == DBRI_UPDATED) {
    c.ret(Value::logical(n == here && t.dirty()));
    return;
  }
  if (info != DBRI_DELETED && info != DBRI_RAWRECORD) return;
  bool moved = n != here;
  if (moved) t.goTo(n);
  c.ret(info == DBRI_DELETED ? Value::logical(t.deleted()) : Value::string(rawRecord(t)));
  if (moved) t.goTo(here);
}

int fieldAt(WorkArea& a, const Value& v) {
  if (v.isString()) return a.table.fieldIndex(upperText(trimmedText(v.str())));
  int64_t n = v.asInt();
  return n >= 1 && n <= (int64_t)a.table.fields().size() ? (int)n - 1 : -1;
}

// The area and field of DBFILEGET/DBFILEPUT( nField, cFile ); -1 after
// raising the error for a missing area or a wrong argument.
int fileFieldArgs(Ctx& c, const char* op, WorkArea*& a) {
  a = requireArea(op);
  if (!a) return -1;
  int i = fieldAt(*a, c.arg(1));
  if (i < 0 || !c.arg(2).isString() || c.arg(2).str().empty()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, op);
    return -1;
  }
  return i;
}

// DBFILEGET( nField, cFile, nMode ): writes the field's contents to a file
// (mode 1 appends to it).
void fnDbFileGet(Ctx& c) {
  c.ret(Value::logical(false));
  WorkArea* a = nullptr;
  int i = fileFieldArgs(c, "DBFILEGET", a);
  if (i < 0) return;
  Value v = a->table.getField(i);
  if (!v.isString()) {
    raiseDriver(*a, EG_DATATYPE, EDBF_DATATYPE, "DBFILEGET", "Data type error");
    return;
  }
  FILE* f = std::fopen(c.arg(2).str().c_str(), c.arg(3).asInt() == 1 ? "ab" : "wb");
  if (!f) return;
  bool ok = std::fwrite(v.str().data(), 1, v.str().size(), f) == v.str().size();
  ok = std::fclose(f) == 0 && ok;
  c.ret(Value::logical(ok));
}

// DBFILEPUT( nField, cFile ): the file's contents into the field.
void fnDbFilePut(Ctx& c) {
  c.ret(Value::logical(false));
  WorkArea* a = nullptr;
  int i = fileFieldArgs(c, "DBFILEPUT", a);
  if (i < 0) return;
  char type = a->table.fields()[i].type;
  if (type != 'M' && type != 'C') {
    raiseDriver(*a, EG_DATATYPE, EDBF_DATATYPE, "DBFILEPUT", "Data type error");
    return;
  }
  FILE* f = std::fopen(c.arg(2).str().c_str(), "rb");
  if (!f) return;
  std::string data;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
  std::fclose(f);
  c.ret(Value::logical(putFieldChecked(*a, i, Value::string(std::move(data))) && !requestPending()));
}

const FuncDef kInfoFunctions[] = {
    {"RDDINFO", fnRddInfo},         {"HB_RDDINFO", fnRddInfo},       {"RDD_COUNT", fnRddCount},
    {"RDD_NAME", fnRddNameAt},      {"RDDREGISTER", fnRddRegister},  {"DBRECORDINFO", fnDbRecordInfo},
    {"DBRECORDIN", fnDbRecordInfo}, {"DBFILEGET", fnDbFileGet},      {"DBFILEPUT", fnDbFilePut},
};

}  // namespace

XB_REGISTER("rdd", kInfoFunctions);

}  // namespace xb::rdd

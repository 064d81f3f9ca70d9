// Runtime functions that open, create, close and select work areas and report
// on a table as a whole.
#include <cctype>
#include <cerrno>

#include "db_util.h"
#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// The driver named by an argument, or the default; "" after raising.
std::string driverArg(const Value& v, const char* op) {
  // A non-text or blank argument falls back to the default driver, and names are trimmed and
  // upper-cased first, so " dbfcdx " is checked as "DBFCDX".
  std::string d = v.isString() ? upperText(trimmedText(v.str())) : "";
  if (d.empty()) d = defaultRdd();
  // An unknown name raises an argument error that names the calling operation; callers treat the
  // empty result as failure and return at once.
  if (!knownRdd(d)) {
    raiseDbCmd(EG_ARG, EDBCMD_BADRDD, op);
    return "";
  }
  return d;
}

Value str(const std::string& s) { return Value::string(s); }

// DBUSEAREA( lNewArea, cDriver, cFile, cAlias, lShared, lReadOnly ). The result is set to .F.
// first, so every early return after a raised error reports failure.
void fnDbUseArea(Ctx& c) {
  c.ret(Value::logical(false));
  bool newArea = c.arg(1).asBool();
  std::string drv = driverArg(c.arg(2), "DBUSEAREA");
  if (drv.empty()) return;
  // The file name is required; a name that is blank after trimming is a parameter error, not a
  // failed open.
  if (!c.arg(3).isString() || trimmedText(c.arg(3).str()).empty()) {
    raiseDbCmd(EG_ARG, EDBCMD_USE_BADPARAMETER, "DBUSEAREA");
    return;
  }
  // When lShared is not a logical, sharing follows SET EXCLUSIVE: with exclusive on, the table is
  // opened unshared.
  bool shared = c.arg(5).isLogical() ? c.arg(5).asBool() : !settings().exclusive;
  bool readOnly = c.arg(6).asBool();
  std::string alias = c.arg(4).isString() ? trimmedText(c.arg(4).str()) : "";
  // Success means only that openArea produced an area.
  c.ret(Value::logical(openArea(newArea, drv, trimmedText(c.arg(3).str()), alias, shared, readOnly) != nullptr));
}

// Checks a structure array: each entry { name, type, len, dec }.
bool readStructure(const Value& s, std::vector<FieldDesc>& out) {
  // An empty or non-array structure fails outright. Each entry needs at least four items; any
  // items past the fourth are ignored.
  ArrObj* a = arr(s);
  if (!a || a->items.empty()) return false;
  for (const Value& e : a->items) {
    ArrObj* f = arr(e);
    if (!f || f->items.size() < 4) return false;
    const Value &nm = f->items[0], &ty = f->items[1], &ln = f->items[2], &dc = f->items[3];
    // The type must be non-empty text. Only its first character is used, upper-cased, so "numeric"
    // becomes 'N'.
    if (!nm.isString() || !ty.isString() || ty.str().empty() || !ln.isNumber() || !dc.isNumber()) return false;
    FieldDesc d;
    d.name = trimmedText(nm.str());
    d.type = (char)std::toupper((unsigned char)ty.str()[0]);
    // Negative sizes are rejected before the unsigned casts, which would otherwise turn -1 into
    // 4294967295.
    if (ln.asInt() < 0 || dc.asInt() < 0) return false;
    d.len = (uint32_t)ln.asInt();
    d.dec = (uint32_t)dc.asInt();
    // normaliseField has the last word on each field. One bad entry fails the whole structure,
    // although entries already pushed stay in `out`.
    if (!normaliseField(d)) return false;
    out.push_back(std::move(d));
  }
  return true;
}

// DBCREATE( cFile, aStruct, cDriver, lNewArea, cAlias ). The name and structure are checked before
// the driver, so a bad structure raises a parameter error even when the driver is also unknown.
void fnDbCreate(Ctx& c) {
  c.ret(Value::logical(false));
  std::vector<FieldDesc> fields;
  if (!c.arg(1).isString() || trimmedText(c.arg(1).str()).empty() || !readStructure(c.arg(2), fields)) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "DBCREATE");
    return;
  }
  std::string drv = driverArg(c.arg(3), "DBCREATE");
  if (drv.empty()) return;
  std::string path = tablePath(trimmedText(c.arg(1).str()), false);
  // Each failed create raises an error. Only a handler that returns .T. retries; any other answer,
  // or a pending request, ends with .F.
  for (;;) {
    // The memo file kind follows the driver, so the same structure can get different memo files
    // under different drivers.
    if (DbfTable::create(path, fields, memoKindOf(drv))) break;
    Value r = raiseCreateError(drv, path, errno);
    if (requestPending() || !(r.isLogical() && r.asBool())) return;
  }
  // A fourth argument keeps the new table open (.T. in a new area).
  if (!c.arg(4).isNil()) {
    std::string alias = c.arg(5).isString() ? trimmedText(c.arg(5).str()) : "";
    // The new table is opened shared unless SET EXCLUSIVE is on, and never read-only. The result
    // then reflects the open, not the create.
    c.ret(Value::logical(openArea(c.arg(4).asBool(), drv, path, alias, !settings().exclusive, false) != nullptr));
    return;
  }
  c.ret(Value::logical(true));
}

void fnDbStruct(Ctx& c) {
  // With no area in use, the result is an empty array rather than nil. Each entry has the
  // four-item { name, type, len, dec } shape that readStructure reads.
  Value out = newArray();
  if (WorkArea* a = areaAt()) {
    for (const FieldDesc& f : a->table.fields()) {
      Value e = newArray(4);
      auto& it = arr(e)->items;
      it[0] = str(f.name);
      it[1] = str(std::string(1, f.type));
      it[2] = Value::integer(f.len);
      it[3] = Value::integer(f.dec);
      arr(out)->items.push_back(std::move(e));
    }
  }
  c.ret(std::move(out));
}

void fnDbCloseArea(Ctx& c) { closeArea(0); }

void fnDbCloseAll(Ctx& c) { closeAll(); }

// A number selects that area directly. Text made only of digits is an area number, and any other
// text is an alias; other argument types do nothing.
void fnDbSelectArea(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isNumber()) {
    selectArea((int)v.asInt());
  } else if (v.isString()) {
    std::string s = trimmedText(v.str());
    bool digits = !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    // At most six digits are parsed, so std::stoi cannot overflow: "1234567" selects area 123456.
    int n = digits ? std::stoi(s.substr(0, 6)) : areaOfAlias(s);
    // An unknown alias comes back as 0 and raises a retryable NOALIAS error carrying the untrimmed
    // text. Typing "0" as digits selects 0 without an error.
    if (n == 0 && !digits) {
      ErrorSpec e;
      e.genCode = EG_NOALIAS;
      e.subCode = EDBCMD_NOALIAS;
      e.subSystem = "BASE";
      e.description = "Alias does not exist";
      e.operation = v.str();
      e.canRetry = true;
      raiseError(e);
      return;
    }
    selectArea(n);
  }
}

// Alias text gives that alias's area number. The number 0 gives the lowest free area, and any
// other number is returned unchecked. No argument gives the current area.
void fnSelect(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isString() && !trimmedText(v.str()).empty()) {
    c.ret(Value::integer(areaOfAlias(v.str())));
    return;
  }
  if (v.isNumber()) {
    int n = (int)v.asInt();
    c.ret(Value::integer(n == 0 ? lowestFreeArea() : n));
    return;
  }
  c.ret(Value::integer(currentArea()));
}

void fnAlias(Ctx& c) {
  // With no argument this reports the current area; both ALIAS and DBF map here.
  WorkArea* a = c.arg(1).isNil() ? areaAt() : areaByArg(c.arg(1));
  c.ret(str(a ? a->alias : ""));
}

void fnUsed(Ctx& c) { c.ret(Value::logical(areaAt() != nullptr)); }

void fnRddName(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(str(a ? a->rddName : ""));
}

// The previous default is always returned. A blank or non-text argument only queries, and an
// unknown name raises and leaves the default unchanged.
void fnRddSetDefault(Ctx& c) {
  std::string old = defaultRdd();
  if (c.arg(1).isString() && !trimmedText(c.arg(1).str()).empty()) {
    std::string d = upperText(trimmedText(c.arg(1).str()));
    if (!knownRdd(d)) {
      raiseDbCmd(EG_ARG, EDBCMD_BADRDD, c.name());
      return;
    }
    defaultRdd() = d;
  }
  c.ret(str(old));
}

void fnRddList(Ctx& c) {
  Value out = newArray();
  // A fixed list, independent of what knownRdd accepts.
  for (const char* n : {"DBF", "DBFNTX", "DBFCDX", "DBFFPT", "DBFNSX"}) arr(out)->items.push_back(str(n));
  c.ret(std::move(out));
}

void fnLastRec(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? a->table.recCount() : 0));
}

void fnRecSize(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? a->table.header().recordLen : 0));
}

void fnHeader(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? a->table.header().headerLen : 0));
}

// The header keeps year, month and day separately; they are turned into a Julian day number. With
// no area the result is date 0.
Value lastUpdate(WorkArea* a) {
  if (!a) return Value::date(0);
  const DbfHeader& h = a->table.header();
  return Value::date(julianFromYmd(h.year, h.month, h.day));
}

void fnLUpdate(Ctx& c) { c.ret(lastUpdate(areaAt())); }

void fnFCount(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::integer(a ? (int64_t)a->table.fields().size() : 0));
}

void fnNetErr(Ctx& c) {
  // The old flag is read before the optional logical argument replaces it.
  bool old = netErr();
  if (c.arg(1).isLogical()) netErr() = c.arg(1).asBool();
  c.ret(Value::logical(old));
}

void fnDbCommit(Ctx& c) {
  // The table is committed before the orders' dirty pages are written.
  if (WorkArea* a = requireArea(c.name().c_str())) {
    a->table.commit();
    a->orders.writeDirty();
  }
}

void fnDbCommitAll(Ctx& c) {
  // Areas are numbered from 1 to areaCount() inclusive; unused slots are skipped.
  for (int n = 1; n <= areaCount(); ++n)
    if (WorkArea* a = areaAt(n)) {
      a->table.commit();
      a->orders.writeDirty();
    }
}

// Read-only is checked before shared, so a read-only shared table reports the read-only error.
// Unlike ORDLISTREBUILD, a file lock does not stand in for exclusive use here.
bool needExclusive(WorkArea& a) {
  if (a.table.readOnly()) {
    raiseDriver(a, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return false;
  }
  if (a.table.shared()) {
    raiseDriver(a, EG_SHARED, EDBF_SHARED, "", "Exclusive required");
    return false;
  }
  return true;
}

void fnDbPack(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a || !needExclusive(*a)) return;
  // A refusal taken from the table suppresses the write error. The orders are still rebuilt and
  // the area moved to the top, even after a failed pack.
  if (!a->table.pack() && !a->table.takeRefused())
    raiseDriver(*a, EG_WRITE, EDBF_WRITE, "", "Write error", a->table.lastOsError());
  a->orders.rebuildAll();   // record numbers moved
  a->goTop();
}

void fnDbZap(Ctx& c) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a || !needExclusive(*a)) return;
  // The same as pack: refused or failed, the indexes are rebuilt and the area repositioned.
  if (!a->table.zap() && !a->table.takeRefused())
    raiseDriver(*a, EG_WRITE, EDBF_WRITE, "", "Write error", a->table.lastOsError());
  a->orders.rebuildAll();
  a->goTop();
}

// DBINFO( nInfo ): the common questions (the numbers of dbinfo.ch).
void fnDbInfo(Ctx& c) {
  WorkArea* a = requireArea("DBINFO");
  if (!a) return;
  DbfTable& t = a->table;
  // Info numbers not listed leave the return value as it was.
  switch ((int)c.arg(1).asInt()) {
    case 1: c.ret(Value::logical(true)); break;                           // DBI_ISDBF
    case 2: c.ret(Value::logical(!t.readOnly())); break;                  // DBI_CANPUTREC
    case 3: c.ret(Value::integer(t.header().headerLen)); break;           // DBI_GETHEADERSIZE
    case 4: c.ret(lastUpdate(a)); break;                                  // DBI_LASTUPDATE
    case 7: c.ret(Value::integer(t.header().recordLen)); break;           // DBI_GETRECSIZE
    case 8: {                                                             // DBI_GETLOCKARRAY
      Value out = newArray();
      for (uint32_t n : t.recordLocks()) arr(out)->items.push_back(Value::integer(n));
      c.ret(std::move(out));
      break;
    }
    case 9: c.ret(str(".dbf")); break;                                    // DBI_TABLEEXT
    case 10: c.ret(str(t.path())); break;                                 // DBI_FULLPATH
    case 20: c.ret(Value::logical(t.fileLocked())); break;                // DBI_ISFLOCK
    case 26: c.ret(Value::logical(a->bof)); break;                        // DBI_BOF
    case 27: c.ret(Value::logical(a->eof)); break;                        // DBI_EOF
    case 28: c.ret(str(a->filterText)); break;                            // DBI_DBFILTER
    case 29: c.ret(Value::logical(a->found)); break;                      // DBI_FOUND
    case 30: c.ret(Value::integer((int64_t)t.fields().size())); break;    // DBI_FCOUNT
    case 31: c.ret(Value::integer((int64_t)t.recordLocks().size())); break;  // DBI_LOCKCOUNT
    case 33: c.ret(str(a->alias)); break;                                 // DBI_ALIAS
    case 36: c.ret(Value::logical(t.shared())); break;                    // DBI_SHARED
    case 37: c.ret(str(t.memoKind() == MemoKind::Dbt ? ".dbt" : ".fpt")); break;  // DBI_MEMOEXT
    // The block size reported is a fixed 512 whenever the table has a memo, whatever its memo
    // kind.
    case 39: c.ret(Value::integer(t.hasMemo() ? 512 : 0)); break;         // DBI_MEMOBLOCKSIZE
    case 41: c.ret(Value::logical(t.readOnly())); break;                  // DBI_ISREADONLY
    default: break;
  }
}

// Several names share one handler; DBF is ALIAS, and RECCOUNT is LASTREC.
const FuncDef kAreaFunctions[] = {
    {"DBUSEAREA", fnDbUseArea},   {"DBCREATE", fnDbCreate},       {"DBSTRUCT", fnDbStruct},
    {"DBCLOSEAREA", fnDbCloseArea}, {"DBCLOSEALL", fnDbCloseAll}, {"DBSELECTAREA", fnDbSelectArea},
    {"SELECT", fnSelect},         {"ALIAS", fnAlias},             {"DBF", fnAlias},
    {"USED", fnUsed},             {"RDDNAME", fnRddName},         {"RDDSETDEFAULT", fnRddSetDefault},
    {"DBSETDRIVER", fnRddSetDefault}, {"RDDLIST", fnRddList},     {"LASTREC", fnLastRec},
    {"RECCOUNT", fnLastRec},      {"RECSIZE", fnRecSize},         {"HEADER", fnHeader},
    {"LUPDATE", fnLUpdate},       {"FCOUNT", fnFCount},           {"NETERR", fnNetErr},
    {"DBCOMMIT", fnDbCommit},     {"DBCOMMITALL", fnDbCommitAll}, {"__DBPACK", fnDbPack},
    {"__DBZAP", fnDbZap},         {"DBINFO", fnDbInfo},
    // The ten-letter forms of the names, as old programs wrote them.
    {"DBCLOSEARE", fnDbCloseArea}, {"DBSELECTAR", fnDbSelectArea}, {"DBSETDRIVE", fnRddSetDefault},
    {"RDDSETDEFA", fnRddSetDefault},
};

}  // namespace

XB_REGISTER("rdd", kAreaFunctions);

}  // namespace xb::rdd

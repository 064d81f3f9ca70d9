// The SX_ table functions: lock and open-mode queries of the current work
// area, record locks that add to the held ones, the table's name and type,
// memo files, files in and out of memo fields, packed dates, the file-name
// and expression helpers, the SX* index-key conversions, the driver's
// version and RDD_INFO.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <map>

#include "rtl/native_helpers.h"
#include "rtl/set_state.h"
#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

Value str(const std::string& s) { return Value::string(s); }

// SX_ISLOCKED( [nRec] ): the record (current by default) or the file is
// locked; always on a table opened exclusive.
void fnIsLocked(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) return c.ret(Value::logical(false));
  uint32_t n = c.arg(1).isNumber() ? (uint32_t)c.arg(1).asInt() : a->table.recNo();
  c.ret(Value::logical(!a->table.shared() || a->table.fileLocked() || a->table.recordLocks().count(n)));
}

void fnIsFLocked(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && a->table.fileLocked()));
}
void fnIsShared(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && a->table.shared()));
}
void fnIsReadOnly(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && a->table.readOnly()));
}
void fnGetLocks(Ctx& c) { c.ret(callFunction("DBRLOCKLIST")); }

// SX_RLOCK( [nRec | aRecs] ): locks without releasing the others; true
// when every lock was granted.
void fnRLock(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(false));
  if (!a) return;
  bool ok = true;
  auto lockOne = [&](const Value& v) {
    int64_t n = v.isNumber() ? v.asInt() : a->table.recNo();
    ok = n >= 1 && n <= (int64_t)a->table.recCount() && a->table.lockRecord((uint32_t)n) && ok;
  };
  if (c.arg(1).isArray()) {
    for (const Value& v : arr(c.arg(1))->items) lockOne(v);
  } else {
    lockOne(c.arg(1));
  }
  if (ok && !a->table.atPhantom()) a->table.reread();
  c.ret(Value::logical(ok));
}

// SX_UNLOCK( [nRec | aRecs] ): those records or every lock.
void fnUnlock(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) return;
  if (c.arg(1).isArray()) {
    for (const Value& v : arr(c.arg(1))->items)
      if (v.isNumber()) a->table.unlockRecord((uint32_t)v.asInt());
  } else if (c.arg(1).isNumber()) {
    a->table.unlockRecord((uint32_t)c.arg(1).asInt());
  } else {
    a->table.unlockAll();
  }
}

// Settings that only answer with their previous value here.
int& lockRetry() {
  static int n = 0;
  return n;
}
void fnLockRetry(Ctx& c) {
  c.ret(Value::integer(lockRetry()));
  if (c.arg(1).isNumber()) lockRetry() = (int)c.arg(1).asInt();
}
void fnSetTurbo(Ctx& c) {
  static bool on = false;
  c.ret(Value::logical(on));
  if (c.arg(1).isLogical()) on = c.arg(1).asBool();
}

// SX_TURBOAREA( [nArea,] lOn ): the previous state of the area's flag.
void fnTurboArea(Ctx& c) {
  static std::map<int, bool> on;
  int n = c.arg(1).isNumber() ? (int)c.arg(1).asInt() : 0;
  if (n == 0) n = currentArea();
  const Value& v = c.arg(1).isLogical() ? c.arg(1) : c.arg(2);
  c.ret(Value::logical(on[n]));
  if (v.isLogical()) on[n] = v.asBool();
}

void setWrapper(Ctx& c, int id) {
  if (c.argc() >= 1 && !c.arg(1).isNil()) c.ret(callFunction("SET", {Value::integer(id), c.arg(1)}));
  else c.ret(callFunction("SET", {Value::integer(id)}));
}
void fnAutoOpen(Ctx& c) { setWrapper(c, rtl::kSetAutOpen); }
void fnAutoShare(Ctx& c) { setWrapper(c, rtl::kSetAutoShare); }

void fnTableName(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(str(a ? a->table.path() : ""));
}

// SX_TABLETYPE(): 1 a plain table, 0 with no table open.
void fnTableType(Ctx& c) { c.ret(Value::integer(areaAt() ? 1 : 0)); }

// SX_DBCREATE( cFile, aStruct [, cDriver] ): field types may be spelled out
// ("Character"); their first letter counts.
void fnDbCreate(Ctx& c) {
  c.ret(Value::logical(false));
  if (!c.arg(2).isArray()) return;
  Value st = newArray();
  for (const Value& f : arr(c.arg(2))->items) {
    if (!f.isArray()) return;
    Value row = newArray();
    for (const Value& x : arr(f)->items) arr(row)->items.push_back(x);
    auto& it = arr(row)->items;
    if (it.size() >= 2 && it[1].isString() && !it[1].str().empty())
      it[1] = str(std::string(1, rtl::upperAscii(it[1].str()[0])));
    arr(st)->items.push_back(std::move(row));
  }
  Value r = callFunction("DBCREATE", {c.arg(1), st, c.arg(3)});
  c.ret(Value::logical(r.asBool() && !requestPending()));
}

MemoKind currentMemoKind() {
  WorkArea* a = areaAt();
  return a && a->table.hasMemo() ? a->table.memoKind() : memoKindOf(defaultRdd());
}

void fnMemoExt(Ctx& c) { c.ret(str(currentMemoKind() == MemoKind::Dbt ? ".dbt" : ".fpt")); }

void fnMemoBlk(Ctx& c) { c.ret(Value::integer(currentMemoKind() == MemoKind::Dbt ? 512 : 64)); }

void fnIsDbt(Ctx& c) { c.ret(Value::logical(currentMemoKind() == MemoKind::Dbt)); }

// The memo field argument i as a 0-based index; -1 when there is none.
int memoField(WorkArea& a, const Value& v) {
  int i = -1;
  if (v.isString()) i = a.table.fieldIndex(upperText(trimmedText(v.str())));
  else if (v.isNumber()) i = (int)v.asInt() - 1;
  if (i < 0 || i >= (int)a.table.fields().size()) return -1;
  return a.table.fields()[i].type == 'M' ? i : -1;
}

// SX_FILE2BLOB( cFile, xField [, nAction] ): the file into a memo field.
void fnFile2Blob(Ctx& c) {
  c.ret(Value::logical(false));
  WorkArea* a = areaAt();
  if (!a || !c.arg(1).isString()) return;
  int i = memoField(*a, c.arg(2));
  if (i < 0 || a->table.atPhantom()) return;
  FILE* f = std::fopen(c.arg(1).str().c_str(), "rb");
  if (!f) return;
  std::string data;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
  std::fclose(f);
  Value v = str(data);
  if (c.arg(3).asInt() & 1) v = callFunction("_SX_STRCOMPRESS", {v});
  c.ret(Value::logical(putFieldChecked(*a, i, v) && !requestPending()));
}

// SX_BLOB2FILE( cFile, xField ): the memo field's bytes into a file.
void fnBlob2File(Ctx& c) {
  c.ret(Value::logical(false));
  WorkArea* a = areaAt();
  if (!a || !c.arg(1).isString()) return;
  int i = memoField(*a, c.arg(2));
  if (i < 0) return;
  Value v = a->table.getField(i);
  if (!v.isString()) return;
  FILE* f = std::fopen(c.arg(1).str().c_str(), "wb");
  if (!f) return;
  bool ok = std::fwrite(v.str().data(), 1, v.str().size(), f) == v.str().size();
  ok = std::fclose(f) == 0 && ok;
  c.ret(Value::logical(ok));
}

// Packed dates: three bytes, big-endian, year << 9 | month << 5 | day.
void fnDtoP(Ctx& c) {
  int y = 0, m = 0, d = 0;
  if (c.arg(1).isDate() || c.arg(1).isTimestamp())
    if (c.arg(1).u.dt.julian) ymdFromJulian(c.arg(1).u.dt.julian, y, m, d);
  uint32_t p = ((uint32_t)y << 9) | ((uint32_t)m << 5) | (uint32_t)d;
  char out[3] = {(char)(p >> 16), (char)(p >> 8), (char)p};
  c.ret(Value::string(out, 3));
}

void fnPtoD(Ctx& c) {
  if (!c.arg(1).isString() || c.arg(1).str().size() < 3) return c.ret(Value::date(0));
  const std::string& s = c.arg(1).str();
  uint32_t p = ((uint32_t)(unsigned char)s[0] << 16) | ((uint32_t)(unsigned char)s[1] << 8) | (unsigned char)s[2];
  c.ret(Value::date(julianFromYmd((int)(p >> 9), (int)((p >> 5) & 15), (int)(p & 31))));
}

// SX_FNAMEPARSER( cFile [, lKeepPath [, lKeepExt]] )
void fnFNameParser(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  std::string s = c.arg(1).str();
  size_t slash = s.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "" : s.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? s : s.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (!c.arg(3).asBool() && dot != std::string::npos && dot > 0) name.erase(dot);
  c.ret(str(c.arg(2).asBool() ? dir + name : name));
}

// SX_SLIMFAST( cExpr ): upper case and single blanks outside quotes.
void fnSlimFast(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  std::string out;
  char quote = 0;
  for (char ch : c.arg(1).str()) {
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == ' ' && !out.empty() && out.back() == ' ') {
      continue;
    } else {
      ch = rtl::upperAscii(ch);
    }
    out += ch;
  }
  c.ret(str(out));
}

// SX_VFGET( cExpr [, nLen] ): the expression's value, padded to nLen.
void fnVfGet(Ctx& c) {
  if (!c.arg(1).isString()) return;
  Value block = callFunction("HB_MACROBLOCK", {c.arg(1)});
  if (requestPending() || !block.isBlock()) return;
  Value v = evalBlock(block);
  if (requestPending()) return;
  if (c.argc() >= 2) v = callFunction("PADR", {v, c.arg(2)});
  c.ret(v);
}

// SX_VSIGLEN( xField ): the field's width; 0 for no such field.
void fnVSigLen(Ctx& c) {
  WorkArea* a = areaAt();
  int i = -1;
  if (a) {
    if (c.arg(1).isString()) i = a->table.fieldIndex(upperText(trimmedText(c.arg(1).str())));
    else if (c.arg(1).isNumber()) i = (int)c.arg(1).asInt() - 1;
  }
  c.ret(Value::integer(a && i >= 0 && i < (int)a->table.fields().size() ? a->table.fields()[i].len : 0));
}

// ---- index-key conversions --------------------------------------------------

// SXCHAR( [nLen], xValue ): text of any value, trimmed left and padded.
void fnSxChar(Ctx& c) {
  const Value& v = c.arg(2);
  bool len = c.arg(1).isNumber();
  std::string s;
  if (v.isString()) s = v.str();
  else if (v.isNumber()) s = numberToString(v);
  else if (v.isDate()) s = callFunction("DTOS", {v}).str();
  else if (v.isLogical()) s = v.asBool() ? "T" : "F";
  else s = len ? "" : std::string(10, ' ');
  if (!len) return c.ret(str(s));
  size_t p = s.find_first_not_of(' ');
  s = p == std::string::npos ? "" : s.substr(p);
  int64_t n = std::max<int64_t>(0, rtl::intArg(c, 1, 0));
  if (rtl::tooLong(c, (double)n)) return;
  s.resize((size_t)n, ' ');
  c.ret(str(s));
}

void fnSxNum(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isNumber()) return c.ret(v);
  if (v.isString()) return c.ret(callFunction("VAL", {v}));
  if (v.isDate()) return c.ret(Value::integer(v.u.dt.julian));
  if (v.isLogical()) return c.ret(Value::integer(v.asBool() ? 1 : 0));
  c.ret(Value::number(0.0, 0, 2));
}

void fnSxDate(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isDate()) return c.ret(v);
  if (v.isString()) return c.ret(callFunction("CTOD", {v}));
  if (v.isNumber()) return c.ret(Value::date((int32_t)v.asInt()));
  c.ret(Value::date(0));
}

void fnSxLog(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isLogical()) return c.ret(v);
  if (v.isString()) {
    const std::string& s = v.str();
    c.ret(Value::logical(s == "T" || s == "t" || s == "Y" || s == "y" || s == ".T." || s == ".t." ||
                         s == ".Y." || s == ".y."));
    return;
  }
  c.ret(Value::logical(v.isNumber() && v.asDouble() != 0));
}

// SX_ROLLBACK( [nArea] ): drops the current record's unwritten changes;
// true when there were some.
void fnRollback(Ctx& c) {
  WorkArea* a = areaAt(c.arg(1).isNumber() ? (int)c.arg(1).asInt() : 0);
  c.ret(Value::logical(a && a->table.discardChanges()));
}

// SX_VERSION( [nType] ): the driver's version text (1: its build date,
// 2: its build time, 3: all three).
void fnVersion(Ctx& c) {
  static const char kVersion[] = "Lumenkite SIx 3.00";
  static const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const char* built = __DATE__;   // "Mmm dd yyyy"
  int month = (int)(std::string_view(kMonths).find(std::string_view(built, 3)) / 3) + 1;
  int32_t date = julianFromYmd(std::atoi(built + 7), month, std::atoi(built + 4));
  switch (c.arg(1).asInt()) {
    case 1: return c.ret(Value::date(date));
    case 2: return c.ret(str(__TIME__));
    case 3: return c.ret(str(std::string(kVersion) + " " + rtl::dtosOf(date) + " " + __TIME__));
    default: return c.ret(str(kVersion));
  }
}

// RDD_INFO( [nArea | cDriver] ): { cDriver, .T., cTableExt, cBagExt,
// cOrderExt, cMemoExt } of the area's driver, of the named one or of the
// default; an empty array for an unused area or an unknown driver.
void fnRddInfoArray(Ctx& c) {
  std::string rdd;
  if (c.arg(1).isNumber()) {
    if (WorkArea* a = areaAt((int)c.arg(1).asInt())) rdd = a->rddName;
  } else if (c.arg(1).isString()) {
    rdd = upperText(trimmedText(c.arg(1).str()));
    if (!knownRdd(rdd)) rdd.clear();
  } else if (c.arg(1).isNil()) {
    rdd = defaultRdd();
  }
  Value out = newArray();
  if (!rdd.empty()) {
    auto info = [&](int n) { return callFunction("RDDINFO", {Value::integer(n), Value(), str(rdd)}); };
    arr(out)->items = {str(rdd), Value::logical(true), info(5), info(7), info(8), info(6)};   // RDDI_ numbers
  }
  c.ret(out);
}

// The name of the compound-index driver; calling it does nothing.
void fnDriverName(Ctx& c) { c.ret(Value()); }

const FuncDef kSixTableFunctions[] = {
    {"SX_ISLOCKED", fnIsLocked},     {"SX_ISFLOCKED", fnIsFLocked},     {"SX_ISSHARED", fnIsShared},
    {"SX_ISREADONLY", fnIsReadOnly}, {"SX_GETLOCKS", fnGetLocks},       {"SX_RLOCK", fnRLock},
    {"SX_UNLOCK", fnUnlock},         {"SX_LOCKRETRY", fnLockRetry},     {"SX_SETTURBO", fnSetTurbo},
    {"SX_AUTOOPEN", fnAutoOpen},     {"SX_AUTOSHARE", fnAutoShare},     {"SX_TABLENAME", fnTableName},
    {"SX_TABLETYPE", fnTableType},   {"SX_DBCREATE", fnDbCreate},       {"SX_MEMOEXT", fnMemoExt},
    {"SX_MEMOBLK", fnMemoBlk},       {"SX_SETMEMOBLOCK", fnMemoBlk},    {"SX_ISDBT", fnIsDbt},
    {"SX_FILE2BLOB", fnFile2Blob},   {"SX_BLOB2FILE", fnBlob2File},     {"SX_DTOP", fnDtoP},
    {"SX_PTOD", fnPtoD},             {"SX_FNAMEPARSER", fnFNameParser}, {"SX_SLIMFAST", fnSlimFast},
    {"SX_VFGET", fnVfGet},           {"SX_VSIGLEN", fnVSigLen},         {"SXCHAR", fnSxChar},
    {"SXNUM", fnSxNum},              {"SXDATE", fnSxDate},              {"SXLOG", fnSxLog},
    {"SIXCDX", fnDriverName},        {"SX_TURBOAREA", fnTurboArea},
    {"SX_ROLLBACK", fnRollback},     {"SX_VERSION", fnVersion},
    {"RDD_INFO", fnRddInfoArray},
};

}  // namespace

XB_REGISTER("rdd", kSixTableFunctions);

}  // namespace xb::rdd

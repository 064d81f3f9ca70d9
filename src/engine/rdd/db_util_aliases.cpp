// Other names of the table functions: the internal names that the old
// command set calls, the HB_ forms, the functions named after table drivers
// (they do nothing; a program names them to ask for the driver), and the
// field queries of the CT library. Also CREATE ... FROM (__DBCREATE) and the
// structure filter of COPY STRUCTURE.
#include "db_util.h"
#include "rdd.h"

namespace xb::rdd {

namespace {

template <const char* Target, bool KeepName = false>
void forwardTo(Ctx& c) {
  forwardCall(c, Target, KeepName);
}

constexpr char kDbAppend[] = "DBAPPEND", kDbCloseArea[] = "DBCLOSEAREA", kDbCommit[] = "DBCOMMIT",
               kDbCommitAll[] = "DBCOMMITALL", kDbDelete[] = "DBDELETE", kDbRecall[] = "DBRECALL",
               kDbSelectArea[] = "DBSELECTAREA", kDbSetFilter[] = "DBSETFILTER", kDbSkip[] = "DBSKIP",
               kDbUnlockAll[] = "DBUNLOCKALL", kDbUnlock[] = "DBUNLOCK", kDbUseArea[] = "DBUSEAREA",
               kCopyStruct[] = "__DBCOPYSTRUCT", kCopyXStruct[] = "__DBCOPYXSTRUCT", kPack[] = "__DBPACK",
               kZap[] = "__DBZAP", kDrop[] = "DBDROP", kExists[] = "DBEXISTS", kRLock[] = "RLOCK",
               kFieldPos[] = "FIELDPOS", kFieldLen[] = "FIELDLEN", kFieldDec[] = "FIELDDEC";

// __DBSETLOCATE( bFor ): the condition that CONTINUE goes on with.
void fnDbSetLocate(Ctx& c) {
  WorkArea* a = areaAt();
  if (a && c.arg(1).isBlock()) a->locateFor = c.arg(1);
}

// HB_DBGETFILTER(): the filter block of the current area.
void fnDbGetFilter(Ctx& c) {
  if (WorkArea* a = areaAt()) c.ret(a->filterBlock);
}

// DBFSIZE(): the bytes the table takes: header, records and the end byte.
void fnDbfSize(Ctx& c) {
  int64_t size = 0;
  if (WorkArea* a = areaAt())
    size = (int64_t)a->table.header().headerLen + 1 + (int64_t)a->table.recCount() * a->table.header().recordLen;
  c.ret(Value::integer(size));
}

// Driver names as functions: a program calls or REQUESTs them to have the
// driver; the drivers are always here.
void fnDriverName(Ctx&) {}

// __DBSTRUCTFILTER( aStruct, aFieldNames ): the entries of aStruct named in
// the list, in the list's order; aStruct itself when the list is empty.
void fnDbStructFilter(Ctx& c) {
  ArrObj* names = arr(c.arg(2));
  if (!names || names->items.empty()) {
    c.ret(c.arg(1));
    return;
  }
  Value out = newArray();
  ArrObj* stru = arr(c.arg(1));
  for (const Value& n : names->items) {
    if (!n.isString() || !stru) continue;
    std::string want = upperText(n.str());
    while (!want.empty() && want.back() == ' ') want.pop_back();
    for (const Value& e : stru->items) {
      ArrObj* f = arr(e);
      if (f && !f->items.empty() && f->items[0].isString() && f->items[0].str() == want) {
        arr(out)->items.push_back(e);
        break;
      }
    }
  }
  c.ret(std::move(out));
}

// __DBCREATE( cFile, cFrom, cRdd, lNew, cAlias ): CREATE [FROM]. Without a
// source it makes and opens an empty "structure extended" table; with one it
// builds cFile from the FIELD_NAME/TYPE/LEN/DEC records of the source. The
// result is whether an area is in use afterwards.
void fnDbCreate(Ctx& c) {
  c.ret(Value::logical(false));
  if (!c.arg(1).isString()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "__DBCREATE");
    return;
  }
  std::string file = c.arg(1).str();
  bool newArea = c.arg(4).asBool();
  Value alias = c.arg(5);
  if (!alias.isString()) {
    // The alias defaults to the file's base name.
    std::string base = file;
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    alias = Value::string(base);
  }
  Value drv = c.arg(3);
  if (areaAt() && !newArea) closeArea(0);
  std::string from = c.arg(2).isString() ? trimmedText(c.arg(2).str()) : "";
  Value stru = newArray();
  if (from.empty()) {
    for (auto [name, type, len] : {std::tuple{"FIELD_NAME", "C", 10}, std::tuple{"FIELD_TYPE", "C", 1},
                                   std::tuple{"FIELD_LEN", "N", 3}, std::tuple{"FIELD_DEC", "N", 3}}) {
      Value f = newArray();
      arr(f)->items = {Value::string(name), Value::string(type), Value::integer(len), Value::integer(0)};
      arr(stru)->items.push_back(f);
    }
  } else {
    int home = currentArea();
    callFunction("DBUSEAREA", {Value::logical(newArea), drv, Value::string(from), Value::string("")});
    WorkArea* src = requestPending() ? nullptr : areaAt();
    if (!src) return;
    int iName = src->table.fieldIndex("FIELD_NAME"), iType = src->table.fieldIndex("FIELD_TYPE"),
        iLen = src->table.fieldIndex("FIELD_LEN"), iDec = src->table.fieldIndex("FIELD_DEC");
    src->goTop();
    while (!src->eof && !requestPending()) {
      Value f = newArray();
      auto get = [&](int i) { return i >= 0 ? src->table.getField(i) : Value(); };
      arr(f)->items = {get(iName), get(iType), get(iLen), get(iDec)};
      // A character field longer than 255 keeps its high byte in FIELD_DEC.
      auto& it = arr(f)->items;
      if (it[1].isString() && !it[1].str().empty() && (it[1].str()[0] == 'C' || it[1].str()[0] == 'c') &&
          it[3].asInt() != 0) {
        it[2] = Value::integer(it[2].asInt() + it[3].asInt() * 256);
        it[3] = Value::integer(0);
      }
      arr(stru)->items.push_back(f);
      src->skip(1);
    }
    closeArea(0);
    if (newArea) selectArea(home);
    if (requestPending()) return;
  }
  callFunction("DBCREATE", {Value::string(file), stru, drv, Value::logical(newArea), alias});
  if (!requestPending()) c.ret(Value::logical(areaAt() != nullptr));
}

const FuncDef kAliasFunctions[] = {
    {"__DBAPPEND", forwardTo<kDbAppend>},       {"__DBCLOSE", forwardTo<kDbCloseArea>},
    {"__DBCLOSEAREA", forwardTo<kDbCloseArea>}, {"__DBCOMMIT", forwardTo<kDbCommit>},
    {"__DBCOMMITALL", forwardTo<kDbCommitAll>}, {"__DBDELETE", forwardTo<kDbDelete>},
    {"__DBRECALL", forwardTo<kDbRecall>},       {"__DBSELECT", forwardTo<kDbSelectArea>},
    {"__DBSETFILTER", forwardTo<kDbSetFilter>}, {"__DBSKIP", forwardTo<kDbSkip>},
    {"__DBUNLALL", forwardTo<kDbUnlockAll>},    {"__DBUNLOCK", forwardTo<kDbUnlock>},
    {"__DBUSE", forwardTo<kDbUseArea>},         {"__DBCOPYST", forwardTo<kCopyStruct>},
    {"__DBCOPYXS", forwardTo<kCopyXStruct>},    {"HB_DBPACK", forwardTo<kPack, true>},
    {"HB_DBZAP", forwardTo<kZap, true>},        {"HB_DBDROP", forwardTo<kDrop>},
    {"HB_DBEXISTS", forwardTo<kExists>},        {"LOCK", forwardTo<kRLock, true>},
    {"FIELDNUM", forwardTo<kFieldPos>},         {"FIELDSIZE", forwardTo<kFieldLen>},
    {"FIELDDECI", forwardTo<kFieldDec>},        {"__DBSETLOCATE", fnDbSetLocate},
    {"HB_DBGETFILTER", fnDbGetFilter},          {"DBFSIZE", fnDbfSize},
    {"__DBSTRUCTFILTER", fnDbStructFilter},     {"__DBCREATE", fnDbCreate},
    {"_DBF", fnDriverName},                     {"SDF", fnDriverName},
    {"DELIM", fnDriverName},                    {"DBFDBT", fnDriverName},
    {"DBFFPT", fnDriverName},                   {"DBFBLOB", fnDriverName},
    {"DBFSMT", fnDriverName},                   {"DBFNSX", fnDriverName},
};

}  // namespace

XB_REGISTER("rdd", kAliasFunctions);

}  // namespace xb::rdd

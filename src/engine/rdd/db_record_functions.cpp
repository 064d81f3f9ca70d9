// Runtime functions on fields and records of the current work area: reading
// and writing fields, the record pointer, appending and deleting.
#include <algorithm>
#include <cctype>

#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// Trims and upper-cases a name argument, so a caller's " name " finds the field NAME through
// fieldIndex and FIELDBLOCK binds the same normalised name.
std::string fieldNameArg(const Value& v) { return upperText(trimmedText(v.str())); }

// 0-based field index of FIELDGET( n )-style arguments; -1 when out of range.
int fieldNumber(WorkArea* a, const Value& v) {
  // A missing area or a non-numeric argument gives -1, the same as an out-of-range number, so
  // every caller treats all three alike.
  if (!a || !v.isNumber()) return -1;
  int64_t n = v.asInt();
  // The range test runs on the 64-bit value before narrowing, so a huge argument cannot wrap into
  // range. The result is 1-based in and 0-based out: with 5 fields, 5 gives 4, while 0 and 6 give
  // -1.
  return n >= 1 && n <= (int64_t)a->table.fields().size() ? (int)n - 1 : -1;
}

void fnFieldGet(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldNumber(a, c.arg(1));
  // With no valid field the function returns nothing at all, not an empty value.
  if (i >= 0) c.ret(a->table.getField(i));
}

void fnFieldPut(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldNumber(a, c.arg(1));
  // The argument is echoed back only when the index is valid and putFieldChecked accepts the
  // value; any other case returns nothing.
  if (i >= 0 && putFieldChecked(*a, i, c.arg(2))) c.ret(c.arg(2));
}

void fnFieldName(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldNumber(a, c.arg(1));
  // An unknown field number gives an empty string rather than an error.
  c.ret(Value::string(i >= 0 ? a->table.fields()[i].name : std::string()));
}

void fnFieldPos(Ctx& c) {
  WorkArea* a = areaAt();
  // A field name that is not found gives -1 from fieldIndex, and adding one makes it 0. A found
  // index 2 becomes position 3.
  int i = a && c.arg(1).isString() ? a->table.fieldIndex(fieldNameArg(c.arg(1))) : -1;
  c.ret(Value::integer(i + 1));
}

// DBFIELDINFO( nInfo, nField ): DBS_NAME 1, DBS_TYPE 2, DBS_LEN 3, DBS_DEC 4.
void fnDbFieldInfo(Ctx& c) {
  // The area comes through requireArea with the function's name, where the plain field queries use
  // areaAt.
  WorkArea* a = requireArea("DBFIELDINFO");
  if (!a) return;
  int i = fieldNumber(a, c.arg(2));
  if (i < 0) return;
  const FieldDesc& f = a->table.fields()[i];
  // Info codes outside 1 to 4 reach the default and return nothing.
  switch ((int)c.arg(1).asInt()) {
    case 1: c.ret(Value::string(f.name)); break;
    case 2: c.ret(Value::string(std::string(1, f.type))); break;
    case 3: c.ret(Value::integer(f.len)); break;
    case 4: c.ret(Value::integer(f.dec)); break;
    default: break;
  }
}

// Builds a retryable EG_NOVAR error with the field name as the operation and hands back whatever
// raiseError yields.
Value raiseNoVar(const std::string& name) {
  ErrorSpec e;
  e.genCode = EG_NOVAR;
  e.subCode = 1003;
  e.description = "Variable does not exist";
  e.operation = name;
  e.canRetry = true;
  return raiseError(e);
}

// The block of FIELDBLOCK/FIELDWBLOCK: no argument reads the field, one
// argument assigns it; `area` 0 means the area current at evaluation.
Value makeFieldBlock(const std::string& name, int area, const char* definer) {
  return newNativeBlock(
      [name, area](Ctx& b) {
        Value v;
        // A nil first argument counts as a read, so passing NIL to the block never stores nil.
        if (b.argc() == 0 || b.arg(1).isNil()) {
          if (!fieldGet(area, name, v)) v = raiseNoVar(name);
          b.ret(std::move(v));
          return;
        }
        // A failed assignment raises the error but discards its result; the block still returns
        // the value it was given.
        if (!fieldPut(area, name, b.arg(1))) raiseNoVar(name);
        b.ret(b.arg(1));
      },
      definer);
}

void fnFieldBlock(Ctx& c) {
  // A name that trims to nothing yields no block.
  if (!c.arg(1).isString() || fieldNameArg(c.arg(1)).empty()) return;
  c.ret(makeFieldBlock(fieldNameArg(c.arg(1)), 0, "FIELDBLOCK"));
}

void fnFieldWBlock(Ctx& c) {
  if (!c.arg(1).isString() || fieldNameArg(c.arg(1)).empty() || !c.arg(2).isNumber()) return;
  int area = (int)c.arg(2).asInt();
  // A zero or negative area is fixed to the area current at creation. FIELDBLOCK instead passes 0,
  // which defers the choice to evaluation time.
  if (area <= 0) area = currentArea();
  c.ret(makeFieldBlock(fieldNameArg(c.arg(1)), area, "FIELDWBLOCK"));
}

// FIELDTYPE/FIELDLEN/FIELDDEC( n ); the HB_ forms take a name as well.
int fieldArg(WorkArea* a, const Value& v) {
  // A string is looked up by name and anything else by 1-based number. An unknown name gives -1
  // just as an out-of-range number does.
  if (a && v.isString()) return a->table.fieldIndex(fieldNameArg(v));
  return fieldNumber(a, v);
}

void fnFieldType(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldArg(a, c.arg(1));
  // An unknown field gives an empty type here, and 0 for the length and decimals below.
  c.ret(Value::string(i >= 0 ? std::string(1, a->table.fields()[i].type) : std::string()));
}

void fnFieldLen(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldArg(a, c.arg(1));
  c.ret(Value::integer(i >= 0 ? a->table.fields()[i].len : 0));
}

void fnFieldDec(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldArg(a, c.arg(1));
  c.ret(Value::integer(i >= 0 ? a->table.fields()[i].dec : 0));
}

void fnHbFieldGet(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldArg(a, c.arg(1));
  if (i >= 0) c.ret(a->table.getField(i));
}

void fnHbFieldPut(Ctx& c) {
  WorkArea* a = areaAt();
  int i = fieldArg(a, c.arg(1));
  if (i >= 0 && putFieldChecked(*a, i, c.arg(2))) c.ret(c.arg(2));
}

// AFIELDS( aNames, aTypes, aLens, aDecs ): fills as many entries as the
// shortest array given has room for; returns that count.
void fnAFields(Ctx& c) {
  WorkArea* a = areaAt();
  if (!a) {
    c.ret(Value::integer(0));
    return;
  }
  // n starts at the field count and shrinks to the shortest array passed. With 6 fields, a 4-slot
  // aNames and a 10-slot aTypes, n is 4. Arguments that are not arrays are ignored.
  size_t n = a->table.fields().size();
  bool any = false;
  for (int k = 1; k <= 4; ++k)
    if (ArrObj* o = arr(c.arg(k))) n = std::min(n, o->items.size()), any = true;
  // When no argument is an array, nothing is filled and 0 is returned.
  if (!any) n = 0;
  for (size_t i = 0; i < n; ++i) {
    const FieldDesc& f = a->table.fields()[i];
    if (ArrObj* o = arr(c.arg(1))) o->items[i] = Value::string(f.name);
    if (ArrObj* o = arr(c.arg(2))) o->items[i] = Value::string(std::string(1, f.type));
    if (ArrObj* o = arr(c.arg(3))) o->items[i] = Value::integer(f.len);
    if (ArrObj* o = arr(c.arg(4))) o->items[i] = Value::integer(f.dec);
  }
  c.ret(Value::integer((int64_t)n));
}

// ---- the record pointer ---------------------------------------------------------

void fnRecNo(Ctx& c) {
  WorkArea* a = areaAt();
  // With no area, RECNO gives 0, BOF and EOF give true, and FOUND and DELETED give false.
  c.ret(Value::integer(a ? a->table.recNo() : 0));
}

void fnBof(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a ? a->bof : true));
}

void fnEof(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a ? a->eof : true));
}

void fnFound(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a ? a->found : false));
}

void fnDeleted(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a ? a->table.deleted() : false));
}

void fnDbGoto(Ctx& c) {
  WorkArea* a = requireArea("DBGOTO");
  if (!a) return;
  if (!c.arg(1).isNumber()) {
    // A non-numeric record number raises an argument error and leaves the record pointer where it
    // is.
    raiseDbCmd(EG_ARG, 1003, "DBGOTO");
    return;
  }
  a->goTo(c.arg(1).asInt());
}

void fnDbGoTop(Ctx& c) {
  if (WorkArea* a = requireArea("DBGOTOP")) a->goTop();
}

void fnDbGoBottom(Ctx& c) {
  if (WorkArea* a = requireArea("DBGOBOTTOM")) a->goBottom();
}

void fnDbSkip(Ctx& c) {
  WorkArea* a = requireArea("DBSKIP");
  if (!a) return;
  // A missing or non-numeric count skips one record forward.
  a->skip(c.arg(1).isNumber() ? c.arg(1).asInt() : 1);
}

void fnDbAppend(Ctx& c) {
  WorkArea* a = requireArea("DBAPPEND");
  if (!a) return;
  // NETERR is cleared first so that it reports only this append.
  netErr() = false;
  if (a->table.readOnly()) {
    raiseDriver(*a, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return;
  }
  // DBAPPEND( .F. ) keeps the record locks already held.
  if (!c.arg(1).isLogical() || c.arg(1).asBool()) {
    // This runs only for a missing, non-logical or true argument. Even then, an area holding the
    // file lock keeps its record locks.
    if (!a->table.fileLocked()) a->table.unlockAll();
  }
  bool busy = false;
  bool ok = a->table.append(busy);
  // A busy lock sets NETERR and raises no error.
  if (busy) netErr() = true;
  // A trigger's refusal is no error of the append's own.
  if (!ok && !busy && !a->table.takeRefused())
    raiseDriver(*a, EG_WRITE, EDBF_WRITE, "", "Write error", a->table.lastOsError());
  // BOF and EOF both take the phantom state of the table, so they end up both true or both false.
  // FOUND is then cleared.
  a->bof = a->eof = a->table.atPhantom();
  a->found = false;
}

void fnDbDelete(Ctx& c) {
  WorkArea* a = requireArea("DBDELETE");
  // Deletion happens only when checkWritable passes; DBRECALL below follows the same rule.
  if (a && checkWritable(*a)) a->table.setDeleted(true);
}

void fnDbRecall(Ctx& c) {
  WorkArea* a = requireArea("DBRECALL");
  if (a && checkWritable(*a)) a->table.setDeleted(false);
}

// Ten-letter short names such as DBFIELDINF, and the HB_ type, length and decimals names, share
// handlers with the full names.
const FuncDef kRecordFunctions[] = {
    {"FIELDGET", fnFieldGet},     {"FIELDPUT", fnFieldPut},     {"FIELDNAME", fnFieldName},
    {"FIELDPOS", fnFieldPos},     {"DBFIELDINFO", fnDbFieldInfo}, {"DBFIELDINF", fnDbFieldInfo},
    {"FIELDTYPE", fnFieldType},   {"FIELDLEN", fnFieldLen},     {"FIELDDEC", fnFieldDec},
    {"HB_FIELDTYPE", fnFieldType}, {"HB_FIELDLEN", fnFieldLen}, {"HB_FIELDDEC", fnFieldDec},
    {"HB_FIELDGET", fnHbFieldGet}, {"HB_FIELDPUT", fnHbFieldPut}, {"AFIELDS", fnAFields},
    {"FIELDBLOCK", fnFieldBlock}, {"FIELDWBLOCK", fnFieldWBlock}, {"RECNO", fnRecNo},
    {"BOF", fnBof},               {"EOF", fnEof},               {"FOUND", fnFound},
    {"DELETED", fnDeleted},       {"DBGOTO", fnDbGoto},         {"DBGOTOP", fnDbGoTop},
    {"DBGOBOTTOM", fnDbGoBottom}, {"DBSKIP", fnDbSkip},         {"DBAPPEND", fnDbAppend},
    {"DBDELETE", fnDbDelete},     {"DBRECALL", fnDbRecall},
};

}  // namespace

XB_REGISTER("rdd", kRecordFunctions);

}  // namespace xb::rdd

// Runtime functions on relations between work areas: a parent's move
// repositions each child, by a seek on the child's controlling order or by
// record number when the child has none.
#include "rdd.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// A number counts only when areaAt finds an area there, and text goes through areaOfAlias.
// Anything else gives 0, which setRelation reports as a missing alias.
int childArea(const Value& v) {
  if (v.isNumber()) return areaAt((int)v.asInt()) ? (int)v.asInt() : 0;
  if (v.isString()) return areaOfAlias(v.str());
  return 0;
}

// DBSETRELATION( xChild, bKey, cKey [, lScoped ] ) and ORDSETRELATION.
void setRelation(Ctx& c, bool scoped) {
  WorkArea* a = requireArea(c.name().c_str());
  if (!a) return;
  int child = childArea(c.arg(1));
  if (!child || !areaAt(child)) {
    raiseDbCmd(EG_NOALIAS, EDBCMD_NOALIAS, c.name(), "Alias does not exist");
    return;
  }
  // Relating an area to itself, or giving a key that is not a block, raises argument error 1006.
  if (child == a->number || !c.arg(2).isBlock()) {
    raiseDbCmd(EG_ARG, 1006, c.name());
    return;
  }
  Relation r;
  r.child = child;
  r.block = c.arg(2);
  r.text = c.arg(3).isString() ? c.arg(3).str() : "";
  // ORDSETRELATION is always scoped; DBSETRELATION is scoped only when its fourth argument is
  // true.
  r.scoped = scoped || c.arg(4).asBool();
  a->relations.push_back(std::move(r));
  // Relations are appended, so one parent can drive several children, and syncRelations positions
  // them at once.
  a->syncRelations();
}

void fnDbSetRelation(Ctx& c) { setRelation(c, false); }
void fnOrdSetRelation(Ctx& c) { setRelation(c, true); }

void fnDbClearRelation(Ctx& c) {
  // Only the current area's relations are cleared; with no area the call does nothing.
  if (WorkArea* a = areaAt()) a->relations.clear();
}

void fnDbRelation(Ctx& c) {
  WorkArea* a = areaAt();
  int64_t n = c.arg(1).isNumber() ? c.arg(1).asInt() : 1;
  // n is 1-based and defaults to 1; an out-of-range n gives an empty string here and 0 in
  // DBRSELECT.
  if (a && n >= 1 && n <= (int64_t)a->relations.size()) c.ret(Value::string(a->relations[n - 1].text));
  else c.ret(Value::string(""));
}

void fnDbRSelect(Ctx& c) {
  WorkArea* a = areaAt();
  int64_t n = c.arg(1).isNumber() ? c.arg(1).asInt() : 1;
  if (a && n >= 1 && n <= (int64_t)a->relations.size()) c.ret(Value::integer(a->relations[n - 1].child));
  else c.ret(Value::integer(0));
}

const FuncDef kRelationFunctions[] = {
    {"DBSETRELATION", fnDbSetRelation},     {"DBSETRELAT", fnDbSetRelation},
    {"__DBSETRELATION", fnDbSetRelation},   {"ORDSETRELATION", fnOrdSetRelation},
    {"ORDSETRELA", fnOrdSetRelation},       {"DBCLEARRELATION", fnDbClearRelation},
    {"DBCLEARREL", fnDbClearRelation},      {"__DBCLEARRELATION", fnDbClearRelation},
    {"DBRELATION", fnDbRelation},           {"DBRSELECT", fnDbRSelect},
};

}  // namespace

XB_REGISTER("rdd", kRelationFunctions);

}  // namespace xb::rdd

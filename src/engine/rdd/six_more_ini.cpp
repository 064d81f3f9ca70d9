// The table's .ini: when a table opens, a file of the same name with the
// extension .ini beside it is read. Its [SXKEYWORDS] section may set
// SHARED=YES|NO, READONLY=YES|NO, ALIAS=name and TRIGGER=function for that
// open; every section stays readable through SX_INIHEADER while the area
// holds the table. _SX_INIINIT( nArea ) does the reading, _SXOPENINIT
// applies the open choices to the table that is opening in an area.
#include <map>

#include "path_names.h"
#include "rdd.h"
#include "six_more_hooks.h"
#include "vm/hash.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// Never destroyed: the hashes may outlive the engine's heap at exit.
std::map<int, Value>& iniOfArea() {
  static auto* m = new std::map<int, Value>;
  return *m;
}

// The open in progress, which _SXOPENINIT may change.
OpenRequest* opening = nullptr;
int openingArea = 0;

std::string iniPathOf(const std::string& table) {
  size_t slash = table.find_last_of('/');
  size_t dot = table.find_last_of('.');
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? table.substr(0, dot) : table;
  return base + ".ini";
}

bool isYes(const Value& v) { return v.isString() && upperText(trimmedText(v.str())) == "YES"; }

Value* entry(const Value& section, const char* key) {
  HashObj* h = hash(section);
  return h ? hashes::get(h, Value::string(key)) : nullptr;
}

// _SXOPENINIT( nArea, [lShared], [lReadOnly], [cAlias] )
void fnOpenInit(Ctx& c) {
  if (!opening || c.arg(1).asInt() != openingArea || openingArea == 0) return;
  if (c.arg(2).isLogical()) opening->shared = c.arg(2).asBool();
  if (c.arg(3).isLogical()) opening->readOnly = c.arg(3).asBool();
  if (c.arg(4).isString()) opening->alias = upperText(trimmedText(c.arg(4).str()));
}

// _SX_INIINIT( nArea ): reads the .ini of the area's table; always .F..
void fnIniInit(Ctx& c) {
  c.ret(Value::logical(false));
  int n = (int)c.arg(1).asInt();
  std::string table;
  if (opening && n == openingArea) table = opening->path;
  else if (WorkArea* a = areaAt(n)) table = a->table.path();
  if (n < 1 || table.empty()) return;
  iniOfArea().erase(n);
  std::string path = iniPathOf(table);
  if (!pathExists(path) || !isFunctionVisible("HB_INIREAD")) return;
  Value ini = callFunction("HB_INIREAD", {Value::string(path), Value::logical(false), Value(), Value::logical(false)});
  if (requestPending() || !ini.isHash() || hash(ini)->pairs.empty()) return;
  iniOfArea()[n] = ini;
  Value* keys = entry(ini, "SXKEYWORDS");
  if (!keys || !keys->isHash()) return;
  Value args[4] = {Value::integer(n), Value(), Value(), Value()};
  if (Value* v = entry(*keys, "SHARED")) args[1] = Value::logical(isYes(*v));
  if (Value* v = entry(*keys, "READONLY")) args[2] = Value::logical(isYes(*v));
  if (Value* v = entry(*keys, "ALIAS"); v && v->isString()) args[3] = *v;
  callFunction("_SXOPENINIT", args, 4);
  Value* trig = entry(*keys, "TRIGGER");
  if (!trig || !trig->isString() || trimmedText(trig->str()).empty()) return;
  if (opening && n == openingArea) opening->trigger = trimmedText(trig->str());
  else if (WorkArea* a = areaAt(n)) sixInstallTrigger(*a, trig->str());
}

// SX_INIHEADER( cSection [, nArea] ): that section of the area's .ini as a
// hash, an empty hash when there is none.
void fnIniHeader(Ctx& c) {
  int n = c.arg(2).isNumber() ? (int)c.arg(2).asInt() : currentArea();
  auto it = iniOfArea().find(n);
  Value* sec = it != iniOfArea().end() && c.arg(1).isString() ? entry(it->second, c.arg(1).str().c_str()) : nullptr;
  c.ret(sec && sec->isHash() ? *sec : hashes::newHash());
}

const FuncDef kSixIniFunctions[] = {
    {"_SX_INIINIT", fnIniInit},
    {"_SXOPENINIT", fnOpenInit},
    {"SX_INIHEADER", fnIniHeader},
};

}  // namespace

void sixIniOnOpen(WorkArea& a, OpenRequest& r) {
  iniOfArea().erase(a.number);
  OpenRequest* outer = opening;
  int outerArea = openingArea;
  opening = &r;
  openingArea = a.number;
  callFunction("_SX_INIINIT", {Value::integer(a.number)});
  opening = outer;
  openingArea = outerArea;
}

void sixIniForget(int area) { iniOfArea().erase(area); }

XB_REGISTER("rdd", kSixIniFunctions);

}  // namespace xb::rdd

// Small runtime services: waiting (HB_IDLESLEEP, HB_RELEASECPU), garbage
// collection, MEMORY, the HB_IS* type tests, defaults (HB_DEFAULT,
// HB_DEFAULTVALUE, __DEFAULTNIL) and HB_FORNEXT.
#include <sys/sysinfo.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "vm/api.h"

namespace xb {
namespace {

// HB_IDLESLEEP( seconds ): a script may pause, but never for more than an hour.
void fnIdleSleep(Ctx& c) {
  double secs = c.arg(1).asDouble();
  if (secs <= 0) return;
  if (secs > 3600) secs = 3600;
  // other script threads run meanwhile; a quit request ends the wait
  EngineUnlocked free;
  auto until = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(secs));
  while (!threadQuitAsked()) {
    auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
  }
}

void fnReleaseCpu(Ctx& c) {
  EngineUnlocked free;
  std::this_thread::yield();
}
void fnGcAll(Ctx& c) { collectGarbage(); }

// MEMORY( n ): free memory in kilobytes for the classic queries (0, 1, 2);
// other queries report 0.
void fnMemory(Ctx& c) {
  int64_t q = c.arg(1).asInt();
  struct sysinfo si {};
  if (q >= 0 && q <= 2 && sysinfo(&si) == 0) {
    c.ret(Value::integer((int64_t)((double)si.freeram * si.mem_unit / 1024.0)));
    return;
  }
  c.ret(Value::integer(0));
}

void fnIsArray(Ctx& c) { c.ret(Value::logical(c.arg(1).isArray() && !c.arg(1).isObject())); }
void fnIsBlock(Ctx& c) { c.ret(Value::logical(c.arg(1).isBlock())); }
void fnIsString(Ctx& c) { c.ret(Value::logical(c.arg(1).isString())); }
void fnIsMemo(Ctx& c) { c.ret(Value::logical(c.arg(1).isMemo())); }
void fnIsDate(Ctx& c) { c.ret(Value::logical(c.arg(1).isDate())); }
void fnIsDateTime(Ctx& c) { c.ret(Value::logical(c.arg(1).isDateTime())); }
void fnIsTimestamp(Ctx& c) { c.ret(Value::logical(c.arg(1).isTimestamp())); }
void fnIsNumeric(Ctx& c) { c.ret(Value::logical(c.arg(1).isNumber())); }
void fnIsLogical(Ctx& c) { c.ret(Value::logical(c.arg(1).isLogical())); }
void fnIsNil(Ctx& c) { c.ret(Value::logical(c.arg(1).isNil())); }
void fnIsObject(Ctx& c) { c.ret(Value::logical(c.arg(1).isObject())); }
void fnIsPointer(Ctx& c) { c.ret(Value::logical(c.arg(1).isPointer())); }
void fnIsSymbol(Ctx& c) { c.ret(Value::logical(c.arg(1).isSymbol())); }
void fnIsEvalItem(Ctx& c) { c.ret(Value::logical(c.arg(1).isBlock() || c.arg(1).isSymbol())); }

// HB_ISNULL( x ): an empty text, array or hash.
void fnIsNull(Ctx& c) {
  const Value& v = c.arg(1);
  bool empty = (v.isString() && v.strLen() == 0) || (v.isArray() && arr(v)->items.empty()) ||
               (v.isHash() && hash(v)->pairs.empty());
  c.ret(Value::logical(empty));
}

void fnIsFunction(Ctx& c) {
  c.ret(Value::logical(c.arg(1).isString() && !c.arg(1).str().empty() && isFunctionVisible(c.arg(1).str())));
}

// Type classes for defaults: numbers of either kind are one type, dates and
// timestamps two.
int typeClass(const Value& v) {
  if (v.isNumber()) return 100;
  return (int)v.type;
}

// HB_DEFAULT( @var, default ): var takes the default when its type differs.
void fnDefault(Ctx& c) {
  if (typeClass(c.arg(1)) != typeClass(c.arg(2))) c.store(1, c.arg(2));
}

void fnDefaultValue(Ctx& c) {
  c.ret(typeClass(c.arg(1)) == typeClass(c.arg(2)) ? c.arg(1) : c.arg(2));
}

// __DEFAULTNIL( @var, default ): var takes the default when it is nil.
void fnDefaultNil(Ctx& c) {
  if (c.arg(1).isNil()) c.store(1, c.arg(2));
}

// HB_FORNEXT( start, end, bBlock [, step ] ): block( i ) for each i.
void fnForNext(Ctx& c) {
  if (!c.arg(3).isBlock() || !c.arg(1).isNumber() || !c.arg(2).isNumber()) return;
  Value block = c.arg(3);
  double step = c.arg(4).isNumber() ? c.arg(4).asDouble() : 1;
  if (step == 0) return;
  double end = c.arg(2).asDouble();
  bool ints = c.arg(1).isInteger() && (!c.arg(4).isNumber() || c.arg(4).isInteger());
  for (double i = c.arg(1).asDouble(); step > 0 ? i <= end : i >= end; i += step) {
    evalBlock(block, {ints ? Value::integer((int64_t)i) : Value::number(i)});
    if (requestPending() || i + step == i) return;  // a step too small to move on
  }
}

const FuncDef kMiscFunctions[] = {
    {"HB_IDLESLEEP", fnIdleSleep},   {"HB_RELEASECPU", fnReleaseCpu}, {"HB_GCALL", fnGcAll},
    {"HB_GCSTEP", fnGcAll},          {"MEMORY", fnMemory},            {"HB_ISARRAY", fnIsArray},
    {"HB_ISBLOCK", fnIsBlock},       {"HB_ISCHAR", fnIsString},       {"HB_ISSTRING", fnIsString},
    {"HB_ISMEMO", fnIsMemo},         {"HB_ISDATE", fnIsDate},         {"HB_ISDATETIME", fnIsDateTime},
    {"HB_ISTIMESTAMP", fnIsTimestamp}, {"HB_ISNUMERIC", fnIsNumeric}, {"HB_ISLOGICAL", fnIsLogical},
    {"HB_ISNIL", fnIsNil},           {"HB_ISOBJECT", fnIsObject},     {"HB_ISPOINTER", fnIsPointer},
    {"HB_ISSYMBOL", fnIsSymbol},     {"HB_ISEVALITEM", fnIsEvalItem}, {"HB_ISNULL", fnIsNull},
    {"HB_ISFUNCTION", fnIsFunction}, {"HB_DEFAULT", fnDefault},       {"HB_DEFAULTVALUE", fnDefaultValue},
    {"__DEFAULTNIL", fnDefaultNil},  {"HB_FORNEXT", fnForNext},
};

}  // namespace
XB_REGISTER("rtl_misc", kMiscFunctions);
}  // namespace xb

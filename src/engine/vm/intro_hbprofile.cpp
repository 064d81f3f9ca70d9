// The profiler's class layer: HBProfile():Gather() turns what the profiler
// counted (see intro_profiler.cpp) into entities, one per function
// (HBProfileFunction) and per message of a class (HBProfileMethod), each with
// its name, calls and ticks (microseconds). The report classes write one line
// per entity: HBProfileReportToString gives the text, ...ToArray the rows,
// ...ToFile writes the text to a file, ...ToTBrowse a TBrowse over the rows.
// HBProfileLowLevel gathers the VM's instructions too (HBProfileOpcode, one
// per instruction that ran, from __OPGETPRF).
#include <algorithm>
#include <cstdio>
#include <functional>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

// prGather reads the callback's arguments as name, whether it is a method, calls and ticks.
void profileForEach(const std::function<void(const std::string&, bool, uint64_t, uint64_t)>& fn);
void profileClear();

namespace {

// Class handles, all 0 until build() runs; build() checks g_entity alone and assigns every handle
// in one pass.
uint16_t g_entity = 0, g_function = 0, g_method = 0, g_opcode = 0, g_profile = 0, g_lowLevel = 0;
uint16_t g_report = 0, g_toString = 0, g_toArray = 0, g_toFile = 0, g_toBrowse = 0;

// Entity slots: name, calls, ticks. Profile slots: entities, profiler state.
enum { kName = 1, kCalls, kTicks };
// Profile slot 1 holds the entity array, slot 2 the profiler state found when the profile was
// created.
enum { kEntities = 1, kStartState };

// Returns the n-th (1-based) slot of an object, growing its items to at least n; for n below 1 or
// a value without items it returns a shared static reset to nil.
Value& slotOf(const Value& self, int n) {
  static Value dummy;
  ArrObj* o = arr(self);
  if (!o || n < 1) return dummy = Value();
  if ((int)o->items.size() < n) o->items.resize(n);
  return o->items[n - 1];
}

// Calls and ticks are read as doubles, so means and totals divide without integer truncation.
double ticks(const Value& e) { return slotOf(e, kTicks).asDouble(); }
double calls(const Value& e) { return slotOf(e, kCalls).asDouble(); }
Value dbl(double d) { return Value::number(d, 0, (uint16_t)settings().decimals); }

// ---- entities ---------------------------------------------------------------------

void enInit(Ctx& c) {
  slotOf(c.self(), kName) = c.arg(1);
  // Calls and ticks that are not numbers start at 0.
  slotOf(c.self(), kCalls) = c.arg(2).isNumber() ? c.arg(2) : Value::integer(0);
  slotOf(c.self(), kTicks) = c.arg(3).isNumber() ? c.arg(3) : Value::integer(0);
  c.ret(c.self());
}
// Ticks are microseconds: 2500000 ticks give 2.5 seconds.
void enSeconds(Ctx& c) { c.ret(dbl(ticks(c.self()) / 1e6)); }
// The mean is 0 when there were no calls, avoiding a division by zero; 10 calls over 5000 ticks
// give 500.
void enMeanTicks(Ctx& c) {
  double n = calls(c.self());
  c.ret(dbl(n > 0 ? ticks(c.self()) / n : 0));
}
void enMeanSeconds(Ctx& c) {
  double n = calls(c.self());
  c.ret(dbl(n > 0 ? ticks(c.self()) / n / 1e6 : 0));
}
void enDescribeEntity(Ctx& c) { c.ret(Value::string("Entity")); }
void enDescribeFunction(Ctx& c) { c.ret(Value::string("Function")); }
void enDescribeMethod(Ctx& c) { c.ret(Value::string("Method")); }
void enDescribeOpcode(Ctx& c) { c.ret(Value::string("Opcode")); }

// Fills the three slots directly instead of sending INIT.
Value newEntity(uint16_t cls, const std::string& name, uint64_t n, uint64_t t) {
  Value e = objectNew(cls);
  slotOf(e, kName) = Value::string(name);
  slotOf(e, kCalls) = Value::integer((int64_t)n);
  slotOf(e, kTicks) = Value::integer((int64_t)t);
  return e;
}

// ---- HBProfile ----------------------------------------------------------------------

Value& entities(Ctx& c) {
  // A slot that is not an array is replaced by an empty one, so sorts, totals and ForEach also
  // work on objects that never ran NEW.
  Value& l = slotOf(c.self(), kEntities);
  if (!l.isArray()) l = newArray(0);
  return l;
}

// The profiler is turned off only to learn its current state, which __SETPROFILER returns, and is
// at once set back to that state.
void prNew(Ctx& c) {
  slotOf(c.self(), kEntities) = newArray(0);
  Value off = Value::logical(false);
  slotOf(c.self(), kStartState) = callFunction("__SETPROFILER", &off, 1);
  Value back = slotOf(c.self(), kStartState);
  callFunction("__SETPROFILER", &back, 1);
  c.ret(c.self());
}

void prGather(Ctx& c) {
  Value off = Value::logical(false);
  Value was = callFunction("__SETPROFILER", &off, 1);   // gathering is not profiled
  Value list = newArray(0);
  std::vector<std::tuple<std::string, bool, uint64_t, uint64_t>> rows;
  profileForEach([&](const std::string& n, bool m, uint64_t k, uint64_t t) { rows.emplace_back(n, m, k, t); });
  // Rows sort by name first and then by the method flag, so a function comes before a method of
  // the same name.
  std::sort(rows.begin(), rows.end());
  for (auto& [n, m, k, t] : rows) arr(list)->items.push_back(newEntity(m ? g_method : g_function, n, k, t));
  // The new list replaces any earlier one, so gathering twice does not duplicate entities.
  slotOf(c.self(), kEntities) = list;
  callFunction("__SETPROFILER", &was, 1);
  c.ret(c.self());
}

// HBProfileLowLevel:Gather(): functions and methods, then every instruction
// that ran, named after it.
void llGather(Ctx& c) {
  prGather(c);
  Value list = entities(c);
  // __OPGETPRF gives { calls, ticks } per instruction; instructions with 0 calls, or a result with
  // fewer than two items, make no entity.
  int64_t n = callFunction("__OPCOUNT").asInt();
  for (int64_t op = 0; op < n; ++op) {
    Value code = Value::integer(op);
    Value info = callFunction("__OPGETPRF", &code, 1);
    ArrObj* a = arr(info);
    if (!a || a->items.size() < 2 || a->items[0].asInt() == 0) continue;
    std::string name = std::string("OPCODE( ") + opName((Op)op) + " )";
    arr(list)->items.push_back(
        newEntity(g_opcode, name, (uint64_t)a->items[0].asInt(), (uint64_t)a->items[1].asInt()));
  }
  c.ret(c.self());
}

// Evaluates the block with each entity in turn; on a pending request it stops without returning
// self.
void prForEach(Ctx& c) {
  Value l = entities(c);
  for (size_t i = 0; i < arr(l)->items.size(); ++i) {
    Value e = arr(l)->items[i];
    evalBlock(c.arg(1), &e, 1);
    if (requestPending()) return;
  }
  c.ret(c.self());
}

// A stable sort keeps entities that compare equal in their previous order, so sorts chain:
// NameSort then CallSort orders by calls with ties by name.
void sortBy(Ctx& c, const std::function<bool(const Value&, const Value&)>& before) {
  Value l = entities(c);
  std::stable_sort(arr(l)->items.begin(), arr(l)->items.end(), before);
  c.ret(c.self());
}
void prSort(Ctx& c) {
  Value b = c.arg(1);
  // Without a block the order is left as it is.
  if (!b.isBlock()) return c.ret(c.self());
  sortBy(c, [&](const Value& x, const Value& y) {
    Value a[2] = {x, y};
    // Once a request is pending the comparator answers false without evaluating the block again.
    return !requestPending() && evalBlock(b, a, 2).asBool();
  });
}
void prNameSort(Ctx& c) {
  sortBy(c, [](const Value& x, const Value& y) { return slotOf(x, kName).str() < slotOf(y, kName).str(); });
}
// CallSort and TimeSort put the largest first; NameSort is ascending.
void prCallSort(Ctx& c) { sortBy(c, [](const Value& x, const Value& y) { return calls(x) > calls(y); }); }
void prTimeSort(Ctx& c) { sortBy(c, [](const Value& x, const Value& y) { return ticks(x) > ticks(y); }); }

// Sums f over all entities; TotalCalls and TotalTicks truncate the sum to an integer.
double total(Ctx& c, double (*f)(const Value&)) {
  double t = 0;
  Value l = entities(c);
  for (const Value& e : arr(l)->items) t += f(e);
  return t;
}
void prTotalCalls(Ctx& c) { c.ret(Value::integer((int64_t)total(c, calls))); }
void prTotalTicks(Ctx& c) { c.ret(Value::integer((int64_t)total(c, ticks))); }
void prTotalSeconds(Ctx& c) { c.ret(dbl(total(c, ticks) / 1e6)); }
// Clears both the profiler's counts and the entities already gathered.
void prReset(Ctx& c) {
  profileClear();
  slotOf(c.self(), kEntities) = newArray(0);
  c.ret(c.self());
}

// ---- reports ---------------------------------------------------------------------

enum { kProfile = 1 };

// Pads on the right (padL on the left) to width n; longer text is not cut, so a name over 35
// characters shifts the later columns.
std::string padR(std::string s, size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}
std::string padL(const std::string& s, size_t n) { return s.size() < n ? std::string(n - s.size(), ' ') + s : s; }
std::string fixed(double d, int dec) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", dec, d);
  return buf;
}

// Any class other than the method and opcode classes is reported as Function, plain entities
// included.
std::string kindOf(const Value& e) {
  uint16_t h = classOf(e);
  return h == g_method ? "Method" : h == g_opcode ? "Opcode" : "Function";
}

// Column widths 35, 8, 10, 12, 12 and 12 match those used by line().
std::string header() {
  return padR("Name", 35) + " " + padR("Type", 8) + " " + padL("Calls", 10) + " " + padL("Ticks", 12) + " " +
         padL("Seconds", 12) + " " + padL("Mean", 12);
}
// For 4 calls and 3000000 ticks: Calls 4, Ticks 3000000, Seconds 3.000000, Mean 750000.00.
std::string line(const Value& e) {
  double n = calls(e), t = ticks(e);
  return padR(slotOf(e, kName).str(), 35) + " " + padR(kindOf(e), 8) + " " + padL(fixed(n, 0), 10) + " " +
         padL(fixed(t, 0), 12) + " " + padL(fixed(t / 1e6, 6), 12) + " " + padL(fixed(n > 0 ? t / n : 0, 2), 12);
}

void rpNew(Ctx& c) {
  slotOf(c.self(), kProfile) = c.arg(1);
  c.ret(c.self());
}

// The entities of the report's profile that pass the filter block.
bool selected(Ctx& c, int filterArg, std::vector<Value>& out) {
  // A report without a profile object or an entity array selects nothing but still succeeds. False
  // comes only from a pending request raised by the filter block.
  Value prof = slotOf(c.self(), kProfile);
  Value l = prof.isObject() ? slotOf(prof, kEntities) : Value();
  if (!l.isArray()) return true;
  for (size_t i = 0; i < arr(l)->items.size(); ++i) {
    Value e = arr(l)->items[i];
    if (c.arg(filterArg).isBlock()) {
      Value keep = evalBlock(c.arg(filterArg), &e, 1);
      if (requestPending()) return false;
      if (!keep.asBool()) continue;
    }
    out.push_back(e);
  }
  return true;
}

std::string reportText(Ctx& c, int filterArg, bool& ok) {
  std::vector<Value> es;
  ok = selected(c, filterArg, es);
  // The header is always built; callers drop the text when ok is false.
  std::string t = header() + settings().eol;
  for (auto& e : es) t += line(e) + settings().eol;
  return t;
}

void rpToString(Ctx& c) {
  bool ok;
  std::string t = reportText(c, 1, ok);
  if (ok) c.ret(Value::string(t));
}

// ToArray: { { cName, cType, nCalls, nTicks, nSeconds, nMeanTicks }, ... }
void rpToArray(Ctx& c) {
  std::vector<Value> es;
  if (!selected(c, 1, es)) return;
  Value out = newArray(0);
  for (auto& e : es) {
    Value row = newArray(6);
    auto& r = arr(row)->items;
    double n = calls(e), t = ticks(e);
    r[0] = slotOf(e, kName);
    r[1] = Value::string(kindOf(e));
    r[2] = Value::integer((int64_t)n);
    r[3] = Value::integer((int64_t)t);
    r[4] = dbl(t / 1e6);
    r[5] = dbl(n > 0 ? t / n : 0);
    arr(out)->items.push_back(std::move(row));
  }
  c.ret(std::move(out));
}

// ToFile: GENERATE( bFilter, cFile ) writes the text; .T. when written.
void rpToFile(Ctx& c) {
  bool ok;
  std::string t = reportText(c, 1, ok);
  // False when the filter stopped on a request or no file name was given; "wb" replaces an
  // existing file, and only a complete write gives true.
  if (!ok || !c.arg(2).isString()) return c.ret(Value::logical(false));
  FILE* f = std::fopen(c.arg(2).str().c_str(), "wb");
  bool written = f && std::fwrite(t.data(), 1, t.size(), f) == t.size();
  if (f) std::fclose(f);
  c.ret(Value::logical(written));
}

// ToTBrowse: GENERATE( bFilter, nTop, nLeft, nBottom, nRight ) gives a
// TBrowse whose rows are the selected entities, with the columns of the text
// report; CURRENTENTITY() is the entity of the browse's current row.
struct BrowseRows : NativeObj {
  // The selected entities and the current row, counted from 1.
  std::vector<Value> rows;
  int64_t pos = 1;
  const char* typeName() const override { return "profile rows"; }
};
// The browse rows sit in slot 2, the one after the report's profile slot.
enum { kBrowseRows = 2 };

BrowseRows* rowsOf(const Value& report) { return nativeOf<BrowseRows>(slotOf(report, kBrowseRows)); }

// The position is clamped into 1..rows, so a stale position still reads a row; with no rows every
// column is nil, and any column past 4 gives the mean.
Value rowCell(BrowseRows* r, int col) {
  if (r->rows.empty()) return Value();
  const Value& e = r->rows[(size_t)std::clamp<int64_t>(r->pos, 1, (int64_t)r->rows.size()) - 1];
  double n = calls(e), t = ticks(e);
  switch (col) {
    case 0: return slotOf(e, kName);
    case 1: return Value::string(kindOf(e));
    case 2: return Value::integer((int64_t)n);
    case 3: return Value::integer((int64_t)t);
    case 4: return dbl(t / 1e6);
    default: return dbl(n > 0 ? t / n : 0);
  }
}

void rpToBrowse(Ctx& c) {
  // The rows are wrapped at once; every block below captures this one value, so they all share the
  // same rows and position.
  auto* rows = new BrowseRows();
  Value keep = pointerValue(rows);
  // On a pending request nothing is returned and the rows are not stored.
  if (!selected(c, 1, rows->rows)) return;
  // Stored so that CURRENTENTITY can find the rows later.
  slotOf(c.self(), kBrowseRows) = keep;
  Value pos[4];
  for (int i = 0; i < 4; ++i) pos[i] = c.arg(i + 2);
  Value b = callFunction("TBROWSENEW", pos, 4);
  if (requestPending() || !b.isObject()) return;
  Value top = newNativeBlock([keep](Ctx&) { nativeOf<BrowseRows>(keep)->pos = 1; }, "HBPROFILEREPORTTOTBROWSE");
  Value bottom = newNativeBlock(
      [keep](Ctx&) {
        BrowseRows* r = nativeOf<BrowseRows>(keep);
        // Go bottom sets the last row, or 1 when there are no rows.
        r->pos = std::max<int64_t>(1, (int64_t)r->rows.size());
      },
      "HBPROFILEREPORTTOTBROWSE");
  Value skip = newNativeBlock(
      [keep](Ctx& k) {
        BrowseRows* r = nativeOf<BrowseRows>(keep);
        int64_t want = k.arg(1).isNumber() ? k.arg(1).asInt() : 0;
        int64_t last = std::max<int64_t>(1, (int64_t)r->rows.size());
        // Clamps the target row into 1..last and returns the rows actually moved: with 5 rows at
        // row 4, a skip of 3 moves to row 5 and returns 1.
        int64_t to = std::clamp<int64_t>(r->pos + want, 1, last);
        k.ret(Value::integer(to - r->pos));
        r->pos = to;
      },
      "HBPROFILEREPORTTOTBROWSE");
  sendMessage(b, "_GOTOPBLOCK", {top});
  sendMessage(b, "_GOBOTTOMBLOCK", {bottom});
  sendMessage(b, "_SKIPBLOCK", {skip});
  const char* heads[] = {"Name", "Type", "Calls", "Ticks", "Seconds", "Mean"};
  for (int col = 0; col < 6; ++col) {
    // Each column block captures its own column number and reads the current row through rowCell.
    Value block = newNativeBlock([keep, col](Ctx& k) { k.ret(rowCell(nativeOf<BrowseRows>(keep), col)); },
                                 "HBPROFILEREPORTTOTBROWSE");
    Value args[2] = {Value::string(heads[col]), block};
    Value column = callFunction("TBCOLUMNNEW", args, 2);
    if (requestPending()) return;
    sendMessage(b, "ADDCOLUMN", {column});
    if (requestPending()) return;
  }
  c.ret(b);
}

// Returns nothing when GENERATE has not stored rows or the position is outside them.
void rpCurrentEntity(Ctx& c) {
  BrowseRows* r = rowsOf(c.self());
  if (r && r->pos >= 1 && r->pos <= (int64_t)r->rows.size()) c.ret(r->rows[(size_t)r->pos - 1]);
}

// Creates a class with one super, declares dataNames as instance variables in order, and registers
// the natives; subclasses that pass no names add no variables.
uint16_t makeClass(const char* name, uint16_t super, int datas,
                   std::initializer_list<std::pair<const char*, NativeFn>> methods,
                   std::initializer_list<const char*> dataNames = {}) {
  uint16_t h = classNew(name, {super}, 0);
  for (const char* d : dataNames) {
    int own = classIncData(h);
    classAddData(h, d, classSlotIndex(h, own));
  }
  (void)datas;
  for (auto& [m, fn] : methods) classAddNative(h, m, fn);
  return h;
}

void build() {
  if (g_entity) return;
  g_entity = makeClass("HBPROFILEENTITY", classRoot(), 3,
                       {{"NEW", enInit}, {"INIT", enInit}, {"NSECONDS", enSeconds}, {"NMEANTICKS", enMeanTicks},
                        {"NMEANSECONDS", enMeanSeconds}, {"DESCRIBE", enDescribeEntity}},
                       {"CNAME", "NCALLS", "NTICKS"});
  g_function = makeClass("HBPROFILEFUNCTION", g_entity, 0, {{"DESCRIBE", enDescribeFunction}});
  g_method = makeClass("HBPROFILEMETHOD", g_entity, 0, {{"DESCRIBE", enDescribeMethod}});
  g_opcode = makeClass("HBPROFILEOPCODE", g_entity, 0, {{"DESCRIBE", enDescribeOpcode}});
  g_profile = makeClass("HBPROFILE", classRoot(), 2,
                        {{"NEW", prNew}, {"INIT", prNew}, {"GATHER", prGather}, {"FOREACH", prForEach},
                         {"SORT", prSort}, {"NAMESORT", prNameSort}, {"CALLSORT", prCallSort},
                         {"TIMESORT", prTimeSort}, {"TOTALCALLS", prTotalCalls}, {"TOTALTICKS", prTotalTicks},
                         {"TOTALSECONDS", prTotalSeconds}, {"RESET", prReset}},
                        {"APROFILE", "LSTARTSTATE"});
  // HBProfileLowLevel inherits everything from HBProfile except GATHER.
  g_lowLevel = makeClass("HBPROFILELOWLEVEL", g_profile, 0, {{"GATHER", llGather}});
  g_report = makeClass("HBPROFILEREPORT", classRoot(), 1, {{"NEW", rpNew}, {"INIT", rpNew}}, {"OPROFILE"});
  g_toString = makeClass("HBPROFILEREPORTTOSTRING", g_report, 0, {{"GENERATE", rpToString}});
  g_toArray = makeClass("HBPROFILEREPORTTOARRAY", g_report, 0, {{"GENERATE", rpToArray}});
  g_toFile = makeClass("HBPROFILEREPORTTOFILE", g_report, 0, {{"GENERATE", rpToFile}});
  g_toBrowse = makeClass("HBPROFILEREPORTTOTBROWSE", g_report, 0,
                         {{"GENERATE", rpToBrowse}, {"CURRENTENTITY", rpCurrentEntity}}, {"OROWS"});
}

// One instance per class handle: builds all classes on first use, then returns a new object whose
// slots are nil until NEW or INIT.
template <uint16_t* H>
void classFn(Ctx& c) {
  build();
  c.ret(objectNew(*H));
}

const FuncDef kFns[] = {
    {"HBPROFILEENTITY", classFn<&g_entity>},
    {"HBPROFILEFUNCTION", classFn<&g_function>},
    {"HBPROFILEMETHOD", classFn<&g_method>},
    {"HBPROFILEOPCODE", classFn<&g_opcode>},
    {"HBPROFILELOWLEVEL", classFn<&g_lowLevel>},
    {"HBPROFILEREPORTTOTBROWSE", classFn<&g_toBrowse>},
    {"HBPROFILE", classFn<&g_profile>},
    {"HBPROFILEREPORT", classFn<&g_report>},
    {"HBPROFILEREPORTTOSTRING", classFn<&g_toString>},
    {"HBPROFILEREPORTTOARRAY", classFn<&g_toArray>},
    {"HBPROFILEREPORTTOFILE", classFn<&g_toFile>},
};

}  // namespace

XB_REGISTER("", kFns);

}  // namespace xb

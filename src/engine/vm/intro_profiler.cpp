// The profiler and the call tracer. While __SETPROFILER( .T. ) is in force
// every call of a function, method or code block is counted against its
// symbol with the time spent inside it (callees included), which
// __DYNSGETPRF reports. __TRACEPRGCALLS( .T. ) writes one trace line per call
// of a script function. Both work through the VM's frame hook, so nothing is
// paid while they are off. Script frames entered while profiling run in the
// interpreter's counting loop (until profiling is switched off), which
// __OPGETPRF reports per instruction.
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "intro.h"
#include "vm_internal.h"

namespace xb {

void (*g_frameHook)(const Frame& f, bool entering) = nullptr;

// Instruction counts and times of the profiling dispatch loop (interp.cpp),
// in ticks of its clock (opNowTick: the time stamp counter, or nanoseconds
// where there is none).
extern bool g_opProfiling;
uint64_t opNowTick();
uint64_t g_opCounts[(int)Op::Count_ + 1];
uint64_t g_opTicks[(int)Op::Count_ + 1];
int g_opLast = -1;
uint64_t g_opLastTick = 0;

namespace {
uint64_t g_calTick = 0, g_calNanos = 0;   // a reference point for converting ticks
uint64_t monoNanos() {
  return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void opProfileClear() {
  std::memset(g_opCounts, 0, sizeof g_opCounts);
  std::memset(g_opTicks, 0, sizeof g_opTicks);
  g_opLast = -1;
}
// Profiling switched on again: the time while it was off belongs to no
// instruction.
void opProfileRestart() {
  g_opLast = -1;
  if (!g_calTick) {
    g_calTick = opNowTick();
    g_calNanos = monoNanos();
  }
}
// Microseconds of a count of ticks, by the rate measured since profiling was
// first switched on.
uint64_t opTicksToMicros(uint64_t ticks) {
#if defined(__x86_64__) || defined(__i386__)
  uint64_t dt = opNowTick() - g_calTick, dn = monoNanos() - g_calNanos;
  if (!g_calTick || dt == 0) return 0;
  return (uint64_t)((long double)ticks * (long double)dn / (long double)dt / 1000.0L);
#else
  return ticks / 1000;
#endif
}

// Trace output (intro_trace.cpp).
void traceWrite(int level, const std::string& text);

namespace {

struct Counts {
  uint64_t calls = 0;
  uint64_t micros = 0;
  uint16_t classH = 0;        // messages: the class and the message
  const Symbol* msg = nullptr;
};
std::unordered_map<const Symbol*, Counts>& counts() {
  static auto* m = new std::unordered_map<const Symbol*, Counts>();
  return *m;
}
struct Open {
  const Frame* f;
  const Symbol* sym;
  std::chrono::steady_clock::time_point start;
};
std::vector<Open>& openFrames() {
  static auto* v = new std::vector<Open>();
  return *v;
}
std::unordered_map<uint64_t, Counts>& msgCounts() {
  static auto* m = new std::unordered_map<uint64_t, Counts>();
  return *m;
}
uint64_t msgKey(uint16_t h, const Symbol* msg) { return ((uint64_t)h << 48) ^ (uint64_t)(uintptr_t)msg; }
void messageHook(uint16_t h, Symbol* msg, uint64_t micros) {
  Counts& c = msgCounts()[msgKey(h, msg)];
  c.classH = h;
  c.msg = msg;
  ++c.calls;
  c.micros += micros;
}
bool g_profiling = false;
bool g_tracing = false;

// Function calls count against the function's symbol; messages are counted
// per class by the message hook.
const Symbol* frameSymbol(const Frame& f) {
  if (f.kind == Frame::Method || f.kind == Frame::Block || f.msg) return nullptr;
  if (f.sym) return f.sym;
  return f.fn ? f.fn->sym : nullptr;
}

void hook(const Frame& f, bool entering) {
  if (f.transparent) return;
  const Symbol* s = frameSymbol(f);
  if (entering) {
    if (g_tracing && f.kind == Frame::Script && f.fn) traceWrite(5, "Calling: " + f.fn->name);
    if (g_profiling && s) {
      ++counts()[s].calls;
      openFrames().push_back({&f, s, std::chrono::steady_clock::now()});
    }
    return;
  }
  auto& open = openFrames();
  if (!open.empty() && open.back().f == &f) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                    open.back().start);
    counts()[open.back().sym].micros += (uint64_t)us.count();
    open.pop_back();
  }
}

void updateHook() {
  g_frameHook = (g_profiling || g_tracing) ? hook : nullptr;
  g_messageProfile = g_profiling ? messageHook : nullptr;
  if (g_profiling && !g_opProfiling) opProfileRestart();
  g_opProfiling = g_profiling;
  if (!g_profiling) openFrames().clear();
}

// __SETPROFILER( [lOn] ): the previous state.
void fSetProfiler(Ctx& c) {
  bool old = g_profiling;
  if (c.arg(1).isLogical()) {
    g_profiling = c.arg(1).u.l;
    updateHook();
  }
  c.ret(Value::logical(old));
}

void fTracePrgCalls(Ctx& c) {
  bool old = g_tracing;
  if (c.arg(1).isLogical()) {
    g_tracing = c.arg(1).u.l;
    updateHook();
  }
  c.ret(Value::logical(old));
}

// __GETMSGPRF( hClass, cMessage ): { nCalls, nTime } of a message of a class.
void fGetMsgPrf(Ctx& c) {
  uint16_t h = introClassArg(c.arg(1));
  Symbol* m = c.arg(2).isString() ? findSymbol(c.arg(2).str()) : nullptr;
  Counts k;
  if (h && m) {
    auto it = msgCounts().find(msgKey(h, m));
    if (it != msgCounts().end()) k = it->second;
  }
  Value a = newArray(2);
  arr(a)->items[0] = Value::integer((int64_t)k.calls);
  arr(a)->items[1] = Value::integer((int64_t)k.micros);
  c.ret(std::move(a));
}

// __OPCOUNT(): how many instructions the VM has.
void fOpCount(Ctx& c) { c.ret(Value::integer((int64_t)Op::Count_)); }

// __OPGETPRF( nOpcode ): { nTimes, nMicroseconds } of a 0-based instruction
// code; zeros for a code the VM does not have.
void fOpGetPrf(Ctx& c) {
  int64_t op = c.arg(1).isNumber() ? c.arg(1).asInt() : 0;
  bool known = op >= 0 && op < (int64_t)Op::Count_;
  Value a = newArray(2);
  arr(a)->items[0] = Value::integer(known ? (int64_t)g_opCounts[op] : 0);
  arr(a)->items[1] = Value::integer(known ? (int64_t)opTicksToMicros(g_opTicks[op]) : 0);
  c.ret(std::move(a));
}

const FuncDef kProfilerFns[] = {
    {"__OPGETPRF", fOpGetPrf},
    {"__SETPROFILER", fSetProfiler},
    {"__TRACEPRGCALLS", fTracePrgCalls},
    {"__OPCOUNT", fOpCount},
    {"__GETMSGPRF", fGetMsgPrf},
};

}  // namespace

void profileForEach(const std::function<void(const std::string&, bool, uint64_t, uint64_t)>& fn) {
  std::vector<std::pair<std::string, Counts>> all;
  for (auto& [s, k] : counts())
    if (k.calls) all.emplace_back(s->name, k);
  for (auto& [key, k] : msgCounts())
    if (k.calls && k.msg) all.emplace_back(className(k.classH) + ":" + k.msg->name, k);
  for (auto& [n, k] : all) fn(n, k.msg != nullptr, k.calls, k.micros);
}

void profileClear() {
  counts().clear();
  msgCounts().clear();
  opProfileClear();
}

bool profileOf(const Symbol* s, uint64_t& calls, uint64_t& micros) {
  auto it = counts().find(s);
  if (it == counts().end()) return false;
  calls = it->second.calls;
  micros = it->second.micros;
  return true;
}

XB_REGISTER("", kProfilerFns);

}  // namespace xb

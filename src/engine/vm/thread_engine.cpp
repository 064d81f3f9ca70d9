// The engine lock, the hand-over between script threads, and the life of a
// thread: start, run, end, and the stop of the threads a run leaves behind.
//
// The lock is a ticket lock: the thread whose ticket equals `serving` holds
// the engine. Ticket 0 belongs to the thread that uses the engine first, so a
// program that never starts a thread never touches the lock. Threads waiting
// for a ticket and threads in a blocking wait sleep on one condition
// variable; a blocking wait ends when the event generation moves (a mutex
// freed, a notification, a thread ended, a quit request) and its condition
// then holds.
#include "thread_engine.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace xb {

std::atomic<int> g_engineContended{0};
bool g_threadsStarted = false;

namespace {

constexpr size_t kThreadStack = 16u << 20;   // C++ stack of a script thread
constexpr int kSlice = 4000;                 // safe points between hand-overs

std::mutex g_m;
std::condition_variable g_cv;
uint64_t g_nextTicket = 1;   // ticket 0: the first engine thread holds the engine
uint64_t g_serving = 0;
uint64_t g_eventGen = 0;

thread_local ThreadRec* t_self = nullptr;   // null on the main thread
thread_local int t_released = 0;            // EngineUnlocked depth on this thread

std::shared_ptr<ThreadRec> g_main;
std::vector<std::shared_ptr<ThreadRec>> g_threads;   // started, not yet reaped
uint64_t g_lastSerial = 0;
int g_lastNumber = 1;
int g_sliceLeft = kSlice;
GuiCallFilter g_guiFilter = nullptr;

void wakeAll();

std::vector<ThreadStateHooks>& hooks() {
  static std::vector<ThreadStateHooks> h;
  return h;
}

ThreadRec* mainRec() {
  if (!g_main) {
    g_main = std::make_shared<ThreadRec>();
    g_main->number = 1;
    g_main->isMain = true;
    g_main->vm = &vm();
    g_main->memvars = memvarStateNew();
  }
  return g_main.get();
}

// Moves the leaving thread's globals into its record.
void saveContext(ThreadRec* r) {
  memvarSwapOut(*r->memvars);
  auto& hs = hooks();
  while (r->slots.size() < hs.size()) r->slots.push_back(hs[r->slots.size()].make());
  for (size_t i = 0; i < hs.size(); ++i) hs[i].exchange(r->slots[i]);
}

// Installs the arriving thread's globals.
void installContext(ThreadRec* r) {
  g_vmState = r->vm;
  memvarSwapIn(*r->memvars);
  auto& hs = hooks();
  for (size_t i = 0; i < r->slots.size() && i < hs.size(); ++i) hs[i].exchange(r->slots[i]);
}

// A quit request arrives once: code that runs while the thread unwinds
// (ALWAYS clauses) is not cut short again.
void deliverQuit(ThreadRec* r) {
  if (r->quitAsked.load() && !r->quitDelivered) {
    r->quitDelivered = true;
    requestQuit();
  }
}

// With g_m held: waits for a ticket, then installs the thread.
void takeEngine(std::unique_lock<std::mutex>& lk, ThreadRec* r) {
  uint64_t t = g_nextTicket++;
  g_engineContended.fetch_add(1, std::memory_order_relaxed);
  g_cv.wait(lk, [&] { return g_serving == t; });
  g_engineContended.fetch_sub(1, std::memory_order_relaxed);
  lk.unlock();
  installContext(r);
  deliverQuit(r);
}

void lockEngine(ThreadRec* r) {
  std::unique_lock<std::mutex> lk(g_m);
  takeEngine(lk, r);
}

void unlockEngine(ThreadRec* r) {
  saveContext(r);
  std::lock_guard<std::mutex> lk(g_m);
  ++g_serving;
  g_cv.notify_all();
}

// The thread's own end: its state is released while it still holds the
// engine, then the engine goes to the next thread for good.
void endThread(ThreadRec* r) {
  VmState& s = *r->vm;
  memvarClearAll();
  mutexesReleaseOwnedBy(r);
  s.request = kReqNone;
  s.breakValue = Value();
  s.seqs.clear();
  s.errorBlock = Value();
  r->start = Value();
  r->params.clear();
  saveContext(r);
  auto& hs = hooks();
  for (size_t i = 0; i < r->slots.size() && i < hs.size(); ++i) hs[i].drop(r->slots[i]);
  r->slots.clear();
  memvarStateDelete(r->memvars);
  r->memvars = nullptr;
  vmDeleteState(r->vm);
  r->vm = nullptr;
  g_vmState = nullptr;
  r->finished = true;
  wakeAll();
  std::lock_guard<std::mutex> lk(g_m);
  ++g_eventGen;
  ++g_serving;
  g_cv.notify_all();
}

void* threadMain(void* p) {
  auto* r = static_cast<ThreadRec*>(p);
  t_self = r;
  char probe;
  lockEngine(r);
  VmState& s = *r->vm;
  // Recursion may use the thread's stack but for a reserve of 2 MB.
  auto top = reinterpret_cast<uintptr_t>(&probe);
  size_t budget = kThreadStack - (2u << 20);
  s.stackLimit = reinterpret_cast<char*>(top - budget);
  s.stackLimitNormal = reinterpret_cast<char*>(top - budget * 3 / 4);
  if (s.request != kReqQuit) {
    Value start = r->start;
    int n = (int)r->params.size();
    Value* at = s.sp;
    for (auto& v : r->params) *s.sp++ = v;
    if (BlockObj* b = blockOf(start)) callBlockAt(b, at, n);
    else callSymbolAt(start.u.sym, at, n);
    r->result = std::move(at[0]);
    for (Value* q = at; q < s.sp; ++q) *q = Value();
    s.sp = at;
  }
  endThread(r);
  return nullptr;
}

struct ThreadHandleObj : NativeObj {
  std::shared_ptr<ThreadRec> rec;
  const char* typeName() const override { return "thread"; }
  ~ThreadHandleObj() override {
    if (rec && rec->handle == this) rec->handle = nullptr;
  }
};

std::shared_ptr<ThreadRec> sharedOf(ThreadRec* r) {
  if (r == g_main.get()) return g_main;
  for (auto& t : g_threads)
    if (t.get() == r) return t;
  return nullptr;
}

// Joins and forgets the ended threads that nothing refers to any more.
void reapEnded() {
  for (size_t i = 0; i < g_threads.size();) {
    ThreadRec* t = g_threads[i].get();
    if (t->finished) {
      reapThread(t);
      if (!t->handle) {
        g_threads.erase(g_threads.begin() + (long)i);
        continue;
      }
    }
    ++i;
  }
}

bool g_breakMainWait = false;

// An event wakes every waiting thread to check its condition again: until it
// waits again, none of them counts as waiting for ever.
void wakeAll() {
  if (g_main) g_main->blockedForever = false;
  for (auto& t : g_threads) t->blockedForever = false;
}

// Whether every other thread waits without a time limit, so that a wait of
// `r` without a limit could never end.
bool waitWouldDeadlock(ThreadRec* r) {
  ThreadRec* main = mainRec();
  if (main != r && !main->blockedForever) return false;
  for (auto& t : g_threads)
    if (t.get() != r && !t->finished && (!t->blockedForever || t->quitAsked.load())) return false;
  return true;
}

}  // namespace

ThreadRec* currentThread() { return t_self ? t_self : mainRec(); }

std::shared_ptr<ThreadRec> threadStart(Value start, std::vector<Value> params, int attrs) {
  currentThread();
  reapEnded();
  auto r = std::make_shared<ThreadRec>();
  r->number = ++g_lastNumber;
  r->serial = ++g_lastSerial;
  r->vm = vmNewState(errorBlock());
  r->memvars = memvarStateNew();
  memvarInherit(*r->memvars, (attrs & 1) != 0, (attrs & 2) != 0, (attrs & 4) != 0);
  for (auto& h : hooks()) r->slots.push_back(h.make());
  r->start = std::move(start);
  r->params = std::move(params);
  g_threadsStarted = true;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kThreadStack);
  int rc = pthread_create(&r->os, &attr, threadMain, r.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // Never ran: drop what was made for it (it was never installed).
    r->start = Value();
    r->params.clear();
    auto& hs = hooks();
    for (size_t i = 0; i < r->slots.size(); ++i) hs[i].drop(r->slots[i]);
    memvarStateDelete(r->memvars);
    vmDeleteState(r->vm);
    return nullptr;
  }
  r->osRunning = true;
  g_threads.push_back(r);
  return r;
}

void reapThread(ThreadRec* r) {
  if (r->finished && r->osRunning) {
    pthread_join(r->os, nullptr);
    r->osRunning = false;
  }
}

Value threadHandle(ThreadRec* r) {
  if (r->handle) return pointerValue(r->handle);
  auto* h = new ThreadHandleObj();
  h->rec = sharedOf(r);
  r->handle = h;
  return pointerValue(h);
}

ThreadRec* threadOfValue(const Value& v) {
  auto* h = nativeOf<ThreadHandleObj>(v);
  return h ? h->rec.get() : nullptr;
}

std::vector<ThreadRec*> liveThreads() {
  std::vector<ThreadRec*> out;
  for (auto& t : g_threads)
    if (!t->finished) out.push_back(t.get());
  return out;
}

void countThreads(int& stacks, int& running) {
  ThreadRec* main = mainRec();
  stacks = 1;
  running = main->blocked ? 0 : 1;
  for (ThreadRec* t : liveThreads()) {
    ++stacks;
    running += t->blocked ? 0 : 1;
  }
}

void signalEvent() {
  if (!g_threadsStarted) return;
  wakeAll();
  std::lock_guard<std::mutex> lk(g_m);
  ++g_eventGen;
  g_cv.notify_all();
}

void askQuit(ThreadRec* r) {
  if (r->finished) return;
  wakeAll();
  {
    std::lock_guard<std::mutex> lk(g_m);
    r->quitAsked = true;
    ++g_eventGen;
    g_cv.notify_all();
  }
  if (r == currentThread()) deliverQuit(r);
}

bool waitUntil(const std::function<bool()>& ready, double timeout, bool ignoreQuit) {
  using Clock = std::chrono::steady_clock;
  ThreadRec* r = currentThread();
  if (r->isMain) g_breakMainWait = false;
  bool forever = timeout < 0;
  Clock::time_point deadline =
      Clock::now() + std::chrono::microseconds(forever ? 0 : (int64_t)(timeout * 1e6));
  for (;;) {
    if (ready()) return true;
    if (!ignoreQuit && (r->quitAsked.load() || vm().request == kReqQuit)) return false;
    if (!forever && Clock::now() >= deadline) return false;
    if (r->isMain && g_breakMainWait && !ignoreQuit) return false;
    bool wakeMain = false;
    if (forever && !ignoreQuit && waitWouldDeadlock(r)) {
      if (r->isMain) return false;
      wakeMain = g_breakMainWait = true;   // the main thread's wait gives up instead
      wakeAll();
    }
    r->blocked = true;
    r->blockedForever = forever;
    saveContext(r);
    std::unique_lock<std::mutex> lk(g_m);
    if (wakeMain) ++g_eventGen;
    uint64_t gen = g_eventGen;
    ++g_serving;
    g_cv.notify_all();
    auto woken = [&] { return g_eventGen != gen || (!ignoreQuit && r->quitAsked.load()); };
    if (forever) g_cv.wait(lk, woken);
    else g_cv.wait_until(lk, deadline, woken);
    takeEngine(lk, r);
    r->blocked = r->blockedForever = false;
  }
}

void engineYield() {
  if (--g_sliceLeft > 0) return;
  g_sliceLeft = kSlice;
  if (t_released) return;
  ThreadRec* r = currentThread();
  unlockEngine(r);
  lockEngine(r);
}

uint64_t threadsMark() { return g_lastSerial; }

void threadsStopFrom(uint64_t mark) {
  if (!g_threadsStarted) return;
  ThreadRec* self = currentThread();
  std::vector<ThreadRec*> targets;
  for (auto& t : g_threads)
    if (t->serial > mark && t.get() != self && !t->finished) targets.push_back(t.get());
  for (ThreadRec* t : targets) askQuit(t);
  auto allEnded = [&] {
    for (auto& t : g_threads)
      if (t->serial > mark && t.get() != self && !t->finished) return false;
    return true;
  };
  while (!waitUntil(allEnded, -1, true)) {
  }
  for (size_t i = 0; i < g_threads.size();) {
    ThreadRec* t = g_threads[i].get();
    if (t->serial > mark && t->finished) {
      reapThread(t);
      g_threads.erase(g_threads.begin() + (long)i);
      continue;
    }
    ++i;
  }
  // With no thread left, the next run numbers its threads from 2 again.
  if (g_threads.empty()) g_lastNumber = 1;
}

void registerThreadState(ThreadStateHooks h) { hooks().push_back(std::move(h)); }

// ---- the public helpers ---------------------------------------------------------

EngineUnlocked::EngineUnlocked() : released_(false) {
  if (!g_threadsStarted || t_released) return;
  ThreadRec* r = currentThread();
  r->blocked = true;
  unlockEngine(r);
  ++t_released;
  released_ = true;
}

EngineUnlocked::~EngineUnlocked() {
  if (!released_) return;
  --t_released;
  ThreadRec* r = currentThread();
  lockEngine(r);
  r->blocked = false;
}

bool onMainThread() { return t_self == nullptr; }

bool threadQuitAsked() {
  ThreadRec* r = t_self ? t_self : g_main.get();
  return r && r->quitAsked.load();
}

void setGuiCallFilter(GuiCallFilter filter) { g_guiFilter = filter; }

bool guiCallRefused(Symbol* sym, const Value* self, const Value* args, int argc, Value* ret) {
  static const Value nil;
  if (!g_guiFilter || !t_self || !sym || !g_guiFilter(sym, self ? *self : nil)) return false;
  ErrorSpec e;
  e.genCode = EG_UNSUPPORTED;
  e.subCode = 9999;
  e.description = "Qt objects can be used only from the GUI thread";
  e.operation = sym->name;
  e.args = newArray((size_t)argc);
  for (int i = 0; i < argc; ++i) {
    const Value& a = args[i];
    arr(e.args)->items[(size_t)i] = a.type == Type::Ref ? static_cast<RefObj*>(a.u.o)->v : a;
  }
  e.canSubstitute = true;
  *ret = raiseError(e);
  return true;
}

}  // namespace xb

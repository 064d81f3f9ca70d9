// The thread functions of the runtime: HB_THREADSTART and friends, the
// one-time initialisers, HB_MTVM and __VMCOUNTTHREADS, and the header
// hbthread.ch with the inheritance flags of HB_THREADSTART.
#include <algorithm>

#include "../pp/pp.h"
#include "thread_engine.h"

namespace xb {

namespace {

// Argument errors of the thread and mutex functions share one subcode.
constexpr int kThreadArgSubcode = 1099;

// A thread handle argument, or null after raising the argument error.
ThreadRec* threadArg(Ctx& c, int i) {
  ThreadRec* r = threadOfValue(c.arg(i));
  if (!r) argError(c, kThreadArgSubcode);
  return r;
}

// HB_THREADSTART( [nAttrs,] bStart | @sStart() | cStart [, params...] )
void fThreadStart(Ctx& c) {
  int i = 1, attrs = 0;
  if (c.arg(1).isNumber()) {
    attrs = (int)c.arg(1).asInt();
    i = 2;
  }
  Value start = c.arg(i);
  if (start.isString()) {
    Symbol* s = findSymbol(start.str());
    start = s && symbolHasFunction(s) ? Value::symbol(s) : Value();
  } else if (start.isSymbol() && !symbolHasFunction(start.u.sym)) {
    start = Value();
  }
  if (!start.isBlock() && !start.isSymbol()) return argError(c, kThreadArgSubcode);
  std::vector<Value> params;
  for (int k = i + 1; k <= c.argc(); ++k) params.push_back(c.arg(k));
  auto r = threadStart(std::move(start), std::move(params), attrs);
  c.ret(r ? threadHandle(r.get()) : Value());
}

// HB_THREADJOIN( pThread [, @xResult] ): waits for the end of a thread.
void fThreadJoin(Ctx& c) {
  ThreadRec* r = threadArg(c, 1);
  if (!r) return;
  if (r == currentThread() || r->isMain || r->joined || r->detached) return c.ret(Value::logical(false));
  if (!waitUntil([r] { return r->finished; }, -1)) return c.ret(Value::logical(false));
  r->joined = true;
  reapThread(r);
  c.store(2, r->result);
  c.ret(Value::logical(true));
}

void fThreadDetach(Ctx& c) {
  ThreadRec* r = threadArg(c, 1);
  if (!r) return;
  bool ok = !r->isMain && !r->joined && !r->detached;
  if (ok) r->detached = true;
  c.ret(Value::logical(ok));
}

void fThreadQuitRequest(Ctx& c) {
  ThreadRec* r = threadArg(c, 1);
  if (!r) return;
  bool ok = !r->finished;
  if (ok) askQuit(r);
  c.ret(Value::logical(ok));
}

bool allEnded(ThreadRec* except) {
  for (ThreadRec* t : liveThreads())
    if (t != except) return false;
  return true;
}

// HB_THREADTERMINATEALL(): the main thread asks every other thread to quit
// and waits for them.
void fThreadTerminateAll(Ctx& c) {
  ThreadRec* self = currentThread();
  if (self->isMain) {
    for (ThreadRec* t : liveThreads()) askQuit(t);
    waitUntil([self] { return allEnded(self); }, -1);
  }
  c.ret(Value());
}

void fThreadWaitForAll(Ctx& c) {
  ThreadRec* self = currentThread();
  waitUntil([self] { return allEnded(self); }, -1);
  c.ret(Value());
}

// HB_THREADWAIT( pThread | aThreads [, nTimeOut] [, lAll] ): the position of
// the first thread that has ended (0 after the timeout); with lAll, how many
// have ended.
void fThreadWait(Ctx& c) {
  std::vector<ThreadRec*> ths;
  const Value& a = c.arg(1);
  if (ArrObj* list = arr(a)) {
    for (const Value& v : list->items) {
      ThreadRec* r = threadOfValue(v);
      if (!r) return argError(c, kThreadArgSubcode);
      ths.push_back(r);
    }
  } else {
    ThreadRec* r = threadArg(c, 1);
    if (!r) return;
    ths.push_back(r);
  }
  double timeout = c.arg(2).isNumber() ? std::max(0.0, c.arg(2).asDouble()) : -1;
  bool all = c.arg(3).asBool();
  auto ended = [&] {
    int n = 0;
    for (ThreadRec* r : ths) n += r->finished ? 1 : 0;
    return n;
  };
  if (all) {
    waitUntil([&] { return ended() == (int)ths.size(); }, timeout);
    return c.ret(Value::integer(ended()));
  }
  waitUntil([&] { return ended() > 0; }, timeout);
  for (size_t k = 0; k < ths.size(); ++k)
    if (ths[k]->finished) return c.ret(Value::integer((int64_t)k + 1));
  c.ret(Value::integer(0));
}

void fThreadSelf(Ctx& c) { c.ret(threadHandle(currentThread())); }

void fThreadId(Ctx& c) {
  ThreadRec* r = currentThread();
  if (c.argc() >= 1 && !c.arg(1).isNil() && !(r = threadArg(c, 1))) return;
  c.ret(Value::integer(r->number));
}

void fThreadIsMain(Ctx& c) {
  ThreadRec* r = currentThread();
  if (c.argc() >= 1 && !c.arg(1).isNil() && !(r = threadArg(c, 1))) return;
  c.ret(Value::logical(r->isMain));
}

// Cells of HB_THREADONCE controls whose action is running now.
std::vector<RefObj*>& onceRunning() {
  static std::vector<RefObj*> v;
  return v;
}

// HB_THREADONCE( @control [, bAction] ): runs the action only for the first
// caller whose control is still nil; callers meanwhile wait for it to finish.
void fThreadOnce(Ctx& c) {
  if (!c.isByRef(1) || !(c.arg(1).isNil() || c.arg(1).isLogical())) return argError(c, kThreadArgSubcode);
  auto* cell = static_cast<RefObj*>(c.rawArgs()[0].u.o);
  auto& running = onceRunning();
  auto busy = [&] { return std::find(running.begin(), running.end(), cell) != running.end(); };
  if (busy()) {
    Value keep = c.rawArgs()[0];
    waitUntil([&] { return !busy(); }, -1);
    return c.ret(Value::logical(false));
  }
  if (!cell->v.isNil()) return c.ret(Value::logical(false));
  Value keep = c.rawArgs()[0];
  running.push_back(cell);
  const Value& action = c.arg(2);
  if (action.isBlock()) evalBlock(action);
  else if (action.isSymbol()) callFunction(action.u.sym->name);
  running.erase(std::find(running.begin(), running.end(), cell));
  cell->v = Value::logical(true);
  signalEvent();
  c.ret(Value::logical(true));
}

// HB_THREADONCEINIT( @item, value ): sets a nil item, once.
void fThreadOnceInit(Ctx& c) {
  if (!c.isByRef(1) || c.argc() < 2) return argError(c, kThreadArgSubcode);
  bool set = c.arg(1).isNil();
  if (set) c.store(1, c.arg(2));
  c.ret(Value::logical(set));
}

void fMtVm(Ctx& c) { c.ret(Value::logical(true)); }

// __VMCOUNTTHREADS( [@nStacks], [@nRunning] ): VM states that exist and
// threads not blocked in a wait.
void fVmCountThreads(Ctx& c) {
  int stacks = 0, running = 0;
  countThreads(stacks, running);
  c.store(1, Value::integer(stacks));
  c.store(2, Value::integer(running));
  c.ret(Value::integer(running));
}

const FuncDef kThreadFns[] = {
    {"HB_THREADSTART", fThreadStart},
    {"HB_THREADJOIN", fThreadJoin},
    {"HB_THREADDETACH", fThreadDetach},
    {"HB_THREADQUITREQUEST", fThreadQuitRequest},
    {"HB_THREADTERMINATEALL", fThreadTerminateAll},
    {"HB_THREADWAIT", fThreadWait},
    {"HB_THREADWAITFORALL", fThreadWaitForAll},
    {"HB_THREADSELF", fThreadSelf},
    {"HB_THREADID", fThreadId},
    {"HB_THREADISMAIN", fThreadIsMain},
    {"HB_THREADONCE", fThreadOnce},
    {"HB_THREADONCEINIT", fThreadOnceInit},
    {"HB_MTVM", fMtVm},
    {"__VMCOUNTTHREADS", fVmCountThreads},
};
XB_REGISTER("hbthread", kThreadFns);

const char* const kHbThreadCh = R"(#ifndef LK_HBTHREAD_CH
#define LK_HBTHREAD_CH
#define HB_THREAD_INHERIT_PUBLIC    1
#define HB_THREAD_INHERIT_PRIVATE   2
#define HB_THREAD_INHERIT_MEMVARS   3
#define HB_THREAD_MEMVARS_COPY      4
#endif
)";

struct HeaderRegistrar {
  HeaderRegistrar() { pp::registerBuiltinHeader("hbthread.ch", kHbThreadCh); }
};
HeaderRegistrar g_headerRegistrar;

}  // namespace

}  // namespace xb

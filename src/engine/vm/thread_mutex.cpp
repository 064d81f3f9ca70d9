// Script mutexes: HB_MUTEX* and the sync waits of classes.
//
// A mutex is owned by one thread at a time and may be locked again by its
// owner (it counts). It also carries a queue of notifications: NOTIFY appends
// a value, SUBSCRIBE takes the oldest one or waits for one; a subscriber that
// owns the mutex gives it up while it waits and gets it back afterwards. A
// thread that ends releases the mutexes it owns. All of this is engine state,
// guarded by the engine lock like every other value.
#include <deque>

#include "thread_engine.h"

namespace xb {

namespace {

constexpr int kMutexArgSubcode = 1099;

struct ScriptMutex;
std::vector<ScriptMutex*>& allMutexes() {
  static std::vector<ScriptMutex*> v;
  return v;
}

struct ScriptMutex : NativeObj {
  ThreadRec* owner = nullptr;
  int count = 0;
  int subscribers = 0;
  std::deque<Value> events;
  ScriptMutex() { allMutexes().push_back(this); }
  ~ScriptMutex() override {
    auto& v = allMutexes();
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == this) {
        v.erase(v.begin() + (long)i);
        break;
      }
  }
  const char* typeName() const override { return "mutex"; }
};

ScriptMutex* mutexArg(Ctx& c, int i) {
  auto* m = nativeOf<ScriptMutex>(c.arg(i));
  if (!m) argError(c, kMutexArgSubcode);
  return m;
}

// Seconds of an optional timeout argument; < 0 for none.
double timeoutArg(Ctx& c, int i) {
  const Value& v = c.arg(i);
  if (!v.isNumber()) return -1;
  double t = v.asDouble();
  return t < 0 ? 0 : t;
}

bool lockMutex(ScriptMutex* m, double timeout) {
  ThreadRec* self = currentThread();
  if (m->owner == self) {
    ++m->count;
    return true;
  }
  Value keep = pointerValue(m);
  if (!waitUntil([m] { return m->owner == nullptr; }, timeout)) return false;
  m->owner = self;
  m->count = 1;
  return true;
}

bool unlockMutex(ScriptMutex* m) {
  if (m->owner != currentThread()) return false;
  if (--m->count == 0) {
    m->owner = nullptr;
    signalEvent();
  }
  return true;
}

// Waits for a notification; `fresh` drops the ones already queued first.
bool subscribe(ScriptMutex* m, double timeout, Value& got, bool fresh) {
  Value keep = pointerValue(m);
  ThreadRec* self = currentThread();
  int held = m->owner == self ? m->count : 0;
  if (held) {
    m->owner = nullptr;
    m->count = 0;
    signalEvent();
  }
  if (fresh) m->events.clear();
  bool ok = !m->events.empty();
  if (!ok) {
    ++m->subscribers;
    ok = waitUntil([m] { return !m->events.empty(); }, timeout);
    --m->subscribers;
  }
  if (ok) {
    got = std::move(m->events.front());
    m->events.pop_front();
  }
  if (held && waitUntil([m] { return m->owner == nullptr; }, -1, true)) {
    m->owner = self;
    m->count = held;
  }
  return ok;
}

void fMutexCreate(Ctx& c) { c.ret(pointerValue(new ScriptMutex())); }

void fMutexLock(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  c.ret(Value::logical(lockMutex(m, timeoutArg(c, 2))));
}

void fMutexUnlock(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  c.ret(Value::logical(unlockMutex(m)));
}

// HB_MUTEXNOTIFY( pMtx [, xValue] ): queues one notification.
void fMutexNotify(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  m->events.push_back(c.arg(2));
  signalEvent();
  c.ret(Value());
}

// HB_MUTEXNOTIFYALL( pMtx [, xValue] ): one notification for every thread
// waiting now that has none queued for it.
void fMutexNotifyAll(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  for (int n = m->subscribers - (int)m->events.size(); n > 0; --n) m->events.push_back(c.arg(2));
  signalEvent();
  c.ret(Value());
}

// HB_MUTEXSUBSCRIBE[NOW]( pMtx [, nTimeOut] [, @xValue] ) -> lNotified
void subscribeFn(Ctx& c, bool fresh) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  Value got;
  bool ok = subscribe(m, timeoutArg(c, 2), got, fresh);
  if (ok) c.store(3, std::move(got));
  c.ret(Value::logical(ok));
}
void fMutexSubscribe(Ctx& c) { subscribeFn(c, false); }
void fMutexSubscribeNow(Ctx& c) { subscribeFn(c, true); }

// HB_MUTEXEVAL( pMtx, bCode | @sFunc() [, params...] ): runs the code with
// the mutex locked.
void fMutexEval(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  const Value& code = c.arg(2);
  if (!code.isBlock() && !code.isSymbol()) return argError(c, kMutexArgSubcode);
  std::vector<Value> params;
  for (int k = 3; k <= c.argc(); ++k) params.push_back(c.arg(k));
  Value keep = pointerValue(m), fn = code;
  if (!lockMutex(m, -1)) return c.ret(Value());
  Value r = fn.isBlock() ? evalBlock(fn, params.data(), (int)params.size())
                         : callFunction(fn.u.sym->name, params.data(), (int)params.size());
  unlockMutex(m);
  c.ret(std::move(r));
}

void fMutexExists(Ctx& c) { c.ret(Value::logical(nativeOf<ScriptMutex>(c.arg(1)) != nullptr)); }

// HB_MUTEXQUEUEINFO( pMtx, [@nWaiters], [@nEvents] )
void fMutexQueueInfo(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  c.store(2, Value::integer(m->subscribers));
  c.store(3, Value::integer((int64_t)m->events.size()));
  c.ret(Value::logical(true));
}

// __CLSSYNCSIGNAL( pMtx ) and __CLSSYNCWAIT( pMtx [, nTimeOut] ): the plain
// signal and wait of a sync object, notifications without a value.
void fClsSyncSignal(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  m->events.push_back(Value());
  signalEvent();
  c.ret(Value());
}
void fClsSyncWait(Ctx& c) {
  ScriptMutex* m = mutexArg(c, 1);
  if (!m) return;
  Value got;
  c.ret(Value::logical(subscribe(m, timeoutArg(c, 2), got, false)));
}

const FuncDef kMutexFns[] = {
    {"HB_MUTEXCREATE", fMutexCreate},
    {"HB_MUTEXLOCK", fMutexLock},
    {"HB_MUTEXUNLOCK", fMutexUnlock},
    {"HB_MUTEXNOTIFY", fMutexNotify},
    {"HB_MUTEXNOTIFYALL", fMutexNotifyAll},
    {"HB_MUTEXSUBSCRIBE", fMutexSubscribe},
    {"HB_MUTEXSUBSCRIBENOW", fMutexSubscribeNow},
    {"HB_MUTEXEVAL", fMutexEval},
    {"HB_MUTEXEXISTS", fMutexExists},
    {"HB_MUTEXQUEUEINFO", fMutexQueueInfo},
    {"__CLSSYNCSIGNAL", fClsSyncSignal},
    {"__CLSSYNCWAIT", fClsSyncWait},
};
XB_REGISTER("hbthread", kMutexFns);

}  // namespace

void mutexesReleaseOwnedBy(ThreadRec* r) {
  bool any = false;
  for (ScriptMutex* m : allMutexes())
    if (m->owner == r) {
      m->owner = nullptr;
      m->count = 0;
      any = true;
    }
  if (any) signalEvent();
}

}  // namespace xb

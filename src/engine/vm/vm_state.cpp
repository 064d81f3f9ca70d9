// The VM state: the value stack, requests, the call-stack queries.
#include <sys/resource.h>

#include <cstdlib>

#include "vm_internal.h"

namespace xb {

namespace {
constexpr size_t kStackSlots = 1u << 20;   // 16 MB of address space, touched as used
}

VmState* g_vmState = nullptr;

VmState* vmNewState(Value errorBlock) {
  auto* st = new VmState();
  // All-zero bytes are a nil Value, so calloc gives a ready stack.
  st->stack = static_cast<Value*>(std::calloc(kStackSlots, sizeof(Value)));
  st->sp = st->stack;
  st->stackEnd = st->stack + kStackSlots - 64;
  st->errorBlock = std::move(errorBlock);
  return st;
}

void vmDeleteState(VmState* s) {
  if (!s) return;
  for (Value* p = s->stack; p < s->sp; ++p) *p = Value();
  std::free(s->stack);
  delete s;
}

VmState& vmCreate() {
  static VmState* s = [] {
    return vmNewState(newNativeBlock(
        [](Ctx& c) {
          const Value& e = c.arg(1);
          if (errorSlot(e, "GENCODE").asInt() == EG_ZERODIV && errorSlot(e, "CANSUBSTITUTE").asBool()) {
            c.ret(Value::integer(0));
            return;
          }
          reportUnhandledError(e);
          c.ret(Value());
        },
        "ERRORSYS"));
  }();
  g_vmState = s;
  return *s;
}

// The deepest C++ stack address the interpreter may reach: a budget below the
// address seen first, within the process's stack limit.
static char* stackLimitFrom(char* here) {
  size_t budget = 6u << 20;
  rlimit rl{};
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    size_t lim = (size_t)rl.rlim_cur;
    budget = lim > (3u << 20) ? lim - (2u << 20) : lim / 2;
    if (budget > (64u << 20)) budget = 64u << 20;
  }
  return here - budget;
}

bool depthExceeded() {
  char probe;
  VmState& s = vm();
  if (!s.stackLimit) {
    s.stackLimit = stackLimitFrom(&probe);
    s.stackLimitNormal = &probe - (&probe - s.stackLimit) * 3 / 4;
  }
  // An error handler gets some extra room so that it can report the overflow.
  char* limit = s.errorDepth > 0 ? s.stackLimit : s.stackLimitNormal;
  if (&probe < limit) return true;
  return s.depth > (s.errorDepth > 0 ? 200000 : 100000) || s.sp + 4096 > s.stackEnd;
}

Value* stackReserve(int n) {
  VmState& s = vm();
  Value* p = s.sp;
  s.sp += n;
  return p;
}

bool requestPending() { return vm().request != kReqNone; }
bool quitRequested() { return vm().request == kReqQuit; }
void requestBreak(Value v) {
  VmState& s = vm();
  if (s.request == kReqQuit) return;
  s.request = kReqBreak;
  s.breakValue = std::move(v);
}
void requestQuit() {
  VmState& s = vm();
  s.request = kReqQuit;
  s.breakValue = Value();
}
// ERRORLEVEL belongs to the process, not to a thread.
namespace {
int g_errorLevel = 0;
}
int errorLevel() { return g_errorLevel; }
void setErrorLevel(int n) { g_errorLevel = n; }

// Each script thread has its own SET values, a copy of its parent's.
Settings& settings() {
  static Settings s;
  return s;
}
[[maybe_unused]] static const bool kSettingsPerThread = registerThreadState(settings(), [] { return settings(); });

// ---- call stack -------------------------------------------------------------

static Frame* frameAt(int level);
Frame* frameAtLevel(int level) { return frameAt(level); }

static Frame* frameAt(int level) {
  Frame* f = vm().top;
  while (f && f->transparent) f = f->prev;
  while (f && level > 0) {
    f = f->prev;
    while (f && f->transparent) f = f->prev;
    --level;
  }
  return level < 0 ? nullptr : f;
}

std::string frameName(const Frame* f) {
  switch (f->kind) {
    case Frame::Block:
      return "(b)" + (f->block ? f->block->definer : std::string());
    case Frame::Method: {
      std::string cls = className(classOfValue(f->self));
      return cls + ":" + (f->msg ? f->msg->name : std::string());
    }
    case Frame::Native:
      if (f->msg) return className(classOfValue(f->self)) + ":" + f->msg->name;
      return f->sym ? f->sym->name : std::string();
    default:
      return f->sym ? f->sym->name : (f->fn ? f->fn->name : std::string());
  }
}

std::string procName(int level) {
  Frame* f = frameAt(level);
  return f ? frameName(f) : std::string();
}

int procLine(int level) {
  Frame* f = frameAt(level);
  return f && f->kind != Frame::Native ? f->line : 0;
}

std::string procFile(int level) {
  Frame* f = frameAt(level);
  if (!f) return std::string();
  if (f->kind == Frame::Native) return f->sym && f->sym->module ? f->sym->module : "";
  if (f->fn && f->fn->mod) return f->fn->mod->fileName;
  return std::string();
}

Value currentSelf(int level) {
  Frame* f = frameAt(level);
  return f ? f->self : Value();
}

}  // namespace xb

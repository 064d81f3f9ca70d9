// Internal structures of the virtual machine, shared by the files of vm/:
// loaded modules and their functions, code block objects, call frames, the
// request state (break/quit), and helpers the interpreter and the core
// functions use. Nothing outside vm/ includes this header.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api.h"
#include "classes.h"
#include "module.h"

namespace xb {

struct Module;

// A function of a loaded module (also code blocks, macros, static initialiser).
struct Function {
  Module* mod = nullptr;
  std::string name;             // upper case
  uint16_t flags = 0;
  uint16_t params = 0;
  uint16_t locals = 0;          // params included
  uint16_t captures = 0;
  int line = 0;
  const uint8_t* code = nullptr;
  size_t codeLen = 0;
  std::vector<Value> consts;
  std::string codeBuf;          // the code followed by a RETURN, so running off the end returns
  Symbol* sym = nullptr;        // global or module-private symbol naming it
};

// A loaded module image. Counted: the loader holds one reference while the
// module is loaded, each code block of the module holds one.
struct Module {
  int refs = 0;
  bool loaded = false;
  std::string fileName;         // PROCFILE: "pcode.hrb"
  ModuleImage img;
  std::vector<Function> funcs;
  std::vector<Symbol*> syms;            // per module symbol: the symbol to use
  std::vector<Symbol*> msgSyms;         // per module symbol: the global symbol, for sends
  std::vector<Function*> directFn;      // per module symbol: module function to call, or null
  std::vector<Symbol*> privateSyms;     // symbols of static functions (recycled, never freed)
  std::vector<Symbol*> boundHere;       // global symbols whose func we set
  Value statics;                        // array 1..staticCount
  bool isMacro = false;
  uint64_t serial = 0;          // unique per load
};
// The module whose code called the running native function (0 = none), and
// whether a module of that serial is still loaded.
uint64_t callerModuleSerial();
bool moduleSerialLoaded(uint64_t serial);
void moduleAddRef(Module* m);
void moduleRelease(Module* m);

// A code block: a function of a module with its captured cells, or native code.
struct BlockObj : GcObj {
  Function* fn = nullptr;
  Module* mod = nullptr;
  std::vector<Value> captures;    // RefObj values
  Value self;                     // Self of the frame that made the block
  std::string definer;            // PROCNAME after "(b)"
  std::function<void(Ctx&)> native;
  BlockObj() { kind = (uint8_t)Type::Block; gcLink(this); }
  ~BlockObj() override;
  void forEachChild(void (*f)(Value&, void*), void* ud) override {
    for (auto& v : captures) f(v, ud);
    f(self, ud);
  }
  void clearChildren() override {
    std::vector<Value> t;
    t.swap(captures);
    self = Value();
  }
};
inline BlockObj* blockOf(const Value& v) {
  return v.type == Type::Block ? static_cast<BlockObj*>(v.u.o) : nullptr;
}

// One level of the call stack.
struct Frame {
  enum Kind : uint8_t { Script, Block, Native, Method };
  Kind kind = Script;
  Function* fn = nullptr;       // script code (Script, Block, Method)
  Symbol* sym = nullptr;        // the called symbol (Script, Native)
  BlockObj* block = nullptr;    // Block frames
  Symbol* msg = nullptr;        // Method frames (also natives called as methods)
  Value self;                   // receiver for methods, block's Self
  Value* base = nullptr;        // first local
  int argc = 0;
  int line = 0;
  size_t privBase = 0;          // memvar private stack mark
  size_t seqBase = 0;           // sequence records mark
  size_t enumBase = 0;
  size_t withBase = 0;
  bool transparent = false;     // macro code: no level of its own
  Frame* prev = nullptr;
};

// Sequence bookkeeping of the running frames.
struct SeqRec {
  enum Kind : uint8_t { Seq, Always, Resume };
  Kind kind = Seq;
  uint32_t addr = 0;            // recover / always code
  Value* sp = nullptr;          // stack depth to restore
  size_t enumDepth = 0, withDepth = 0;
  bool hasAlways = false;       // Seq: an ALWAYS clause belongs to it
  bool hasWith = false;         // Seq: BEGIN SEQUENCE WITH: errorBlock saved in savedValue
  uint32_t after = 0;           // offset after the opening instruction
  int savedReq = 0;             // Resume: the request to resume
  Value savedValue;
};

// ---- the VM state ------------------------------------------------------------
enum Request : int { kReqNone = 0, kReqBreak = 1, kReqQuit = 2 };
struct VmState {
  Value* stack = nullptr;
  Value* sp = nullptr;          // next free slot
  Value* stackEnd = nullptr;
  Frame* top = nullptr;
  int depth = 0;
  int request = kReqNone;
  Value breakValue;
  std::vector<SeqRec> seqs;
  Value errorBlock;
  int errorDepth = 0;
  int errorLevel = 0;
  char* stackLimit = nullptr;   // C++ stack address below which we refuse to recurse
  char* stackLimitNormal = nullptr;  // the same outside error handlers (leaves them room)
};
VmState& vmCreate();
extern VmState* g_vmState;
inline VmState& vm() { return g_vmState ? *g_vmState : vmCreate(); }

// ---- helpers -----------------------------------------------------------------
std::string upperName(std::string_view s);
bool symbolHasFunction(const Symbol* s);
int defaultIntWidth(int64_t v);
int defaultDoubleWidth(double d);
void numberWidthDec(const Value& v, int& width, int& dec);

// Runs a script function with args already on the stack at `args` (argc of
// them); the result replaces them (stack top = args + 1 on return).
void callFunctionAt(Function* fn, Symbol* sym, Value* args, int argc, const Value* self, Symbol* msg);
// Calls whatever a symbol is bound to, args on the stack at `args`.
void callSymbolAt(Symbol* sym, Value* args, int argc);
// Evaluates a block with args on the stack at `args`.
void callBlockAt(BlockObj* b, Value* args, int argc, const Value* self = nullptr);
// Sends message with receiver at args[-1]... (see interp.cpp)
void sendAt(Symbol* msg, Value* recv, int argc);
// Calls a native function with args on the stack.
void callNativeAt(Symbol* sym, NativeFn fn, std::function<void(Ctx&)>* closure, Value* args, int argc,
                  const Value* self, Symbol* msg);
// Pushes/pops on the VM stack for native-to-script calls.
Value* stackReserve(int n);
// Raises the "stack overflow" style error; true when the depth is too deep.
bool depthExceeded();

// Errors raised by the VM itself.
Value errorArgs(std::initializer_list<Value> vs);
Value rtError(int genCode, int subCode, const char* op, Value args, bool canSubst,
              bool canRetry = false, bool canDefault = false);

// Memvars (memvars.cpp)
Value* memvarFind(Symbol* s);                  // current visible value, null when none
RefObj* memvarCell(Symbol* s);                 // the current cell (null when none)
void memvarNewPrivate(Symbol* s, Value init = Value());
void memvarNewPublic(Symbol* s);
void memvarReleaseTo(size_t mark);             // drop privates above mark
size_t memvarPrivateMark();
void memvarClearAll();
// RELEASE ALL [LIKE|EXCEPT skeleton]: privates made since `mark`.
void memvarReleaseMatching(size_t mark, const std::string& skeleton, bool like);
// Makes an existing cell (a @ argument) the value of the newest private of s.
void memvarAdoptCell(Symbol* s, RefObj* cell);
// Expands &name and &name. in a text with the values of memvars.
std::string expandMacroText(const std::string& text);

// Modules (loader.cpp)
Module* loadImage(std::string_view bytes, bool macro, std::string* err);
Function* macroFunction(const std::string& text, bool assignable, std::string& err, Module** mod);

// Classes
uint16_t classOfValue(const Value& v);
bool classFindMessage(uint16_t classH, Symbol* msg, Value* recv, int argc);  // true when handled
void classesReset();

// Enumerators (interp.cpp)
bool enumMessage(const Value& recv, Symbol* msg, Value& out);

// GC hook (gc.cpp)
void gcMaybeCollect();

// Error object helpers
uint16_t errorClass();
Value errorSlot(const Value& err, const char* name);
void reportUnhandledError(const Value& err);

// Called on entering (true) and leaving (false) every frame while set: the
// profiler's hook (intro_profiler.cpp).
extern void (*g_frameHook)(const Frame& f, bool entering);

// HB_SETMACRO's switches (intro_rest_vm.cpp): 8 = shortcut .AND./.OR.
int macroSwitches();

// The current frame's self (QSELF).
Value currentSelf(int level);
// The frame of a call-stack level (0 = running), skipping macro frames.
Frame* frameAtLevel(int level);
// A PROCNAME-style level argument (0 when not a number), kept clear of the
// int limits so that a caller's "+ 1" cannot overflow; a level out of range
// finds no frame.
inline int stackLevelArg(const Value& v) {
  return v.isNumber() ? (int)std::clamp<int64_t>(v.asInt(), INT32_MIN + 1, INT32_MAX - 1) : 0;
}

// ---- script threads (thread_engine.cpp) ----------------------------------------
// Threads waiting for the engine; while it is zero the interpreter's safe
// points cost one load.
extern std::atomic<int> g_engineContended;
void engineYield();
// A place where the running thread may hand the engine to a waiting one
// (loop turns and calls). True when it may have: check the request state
// then, since a quit request sent to this thread arrives here.
inline bool safePoint() {
  if (g_engineContended.load(std::memory_order_relaxed) == 0) [[likely]] return false;
  engineYield();
  return true;
}
// True once a script thread has been started: until then no call is checked
// for the GUI thread.
extern bool g_threadsStarted;
// Refuses a GUI-only native called from a script thread: raises the error,
// leaves its result in *ret and returns true.
bool guiCallRefused(Symbol* sym, const Value* self, const Value* args, int argc, Value* ret);
// Threads started from now on get serial numbers above the mark; stopping
// from a mark asks those threads to quit and waits until they have ended.
uint64_t threadsMark();
void threadsStopFrom(uint64_t mark);
// A fresh VM state for a new thread (value stack, the given error block).
VmState* vmNewState(Value errorBlock);
void vmDeleteState(VmState* s);

// Memvars of a thread that is not running (memvars.cpp): while it waits for
// the engine, its privates and publics are kept here and no symbol refers
// to them.
struct MemvarThreadState;
MemvarThreadState* memvarStateNew();
void memvarStateDelete(MemvarThreadState* st);   // an empty state (after memvarClearAll)
void memvarSwapOut(MemvarThreadState& st);
void memvarSwapIn(MemvarThreadState& st);
// Gives a new thread's state the running thread's publics and/or visible
// privates: the same variables, or copies of their values.
void memvarInherit(MemvarThreadState& child, bool publics, bool privates, bool copy);

}  // namespace xb

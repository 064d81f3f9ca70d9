// The interpreter: one switch over the opcodes of opcodes.def, call frames,
// sequences, enumerators and WITH OBJECT.
//
// Calls between script functions recurse in C++ (one execute() per frame);
// depthExceeded() bounds that recursion, so runaway scripts get a run-time
// error and never a C++ stack overflow. Every slot at or above the stack
// pointer is nil; popping resets the slot.
#include <cstring>
#include <ctime>

#include "hash.h"
#include "ops.h"
#include "vm_internal.h"
#include "../rdd/rdd.h"

namespace xb {

namespace {

// One record per control variable of a FOR EACH. The records of one loop sit next to each other in
// enums(). The first holds the variable count in group and the rest hold 0, so ENUMNEXT and
// ENUMEND find a loop's start by scanning back over the zero entries.
struct Enumerator {
  // ENUMSTART takes a count on this cell and enumDropTo gives it back, so the cell outlives the
  // frame slot that boxed it until the loop ends.
  RefObj* var = nullptr;      // the control variable's cell (counted)
  Value coll;
  Value saved;                // the variable's value before the loop
  // enumWriteBack compares the variable's current bits against this copy to tell whether the loop
  // body assigned to the control variable.
  Value loaded;               // the element last stored into the variable
  int64_t pos = 0;            // 1-based
  // The loop length: the shortest collection of the group, and lowered again by ENUMNEXT when a
  // collection shrinks during the loop.
  int64_t len = 0;
  bool desc = false;
  int group = 1;              // the first record of a FOR EACH holds the count
};

// Pending copy-back for an element passed by reference. ARRAYPUSHREF records the container, the
// index, the cell handed to the callee and the frame that made it. flushWriteBacks copies the
// cell's value back into the element after the call.
struct WriteBack {
  Value array, index, ref;
  Frame* frame;
};

// Function-local statics, so each vector exists before registerThreadState is handed it during
// static initialisation.
std::vector<Enumerator>& enums() {
  static std::vector<Enumerator> e;
  return e;
}
std::vector<Value>& withs() {
  static std::vector<Value> w;
  return w;
}
std::vector<WriteBack> g_writeBacks;   // used only while scripts run
inline std::vector<WriteBack>& writeBacks() { return g_writeBacks; }
// Each script thread has its own loops, WITH objects and pending write-backs.
[[maybe_unused]] const bool kEnumsPerThread = registerThreadState(enums(), [] { return std::vector<Enumerator>(); });
[[maybe_unused]] const bool kWithsPerThread = registerThreadState(withs(), [] { return std::vector<Value>(); });
[[maybe_unused]] const bool kWriteBacksPerThread =
    registerThreadState(g_writeBacks, [] { return std::vector<WriteBack>(); });

// Operands are little-endian. For example, bytes 34 12 read as 0x1234.
inline uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t rd32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Copies into a nil slot (every slot at or above the stack pointer is nil).
inline void copyInto(Value* slot, const Value& v) {
  // Copies the raw bits and then counts the new reference. No old value needs releasing because
  // the target slot is nil.
  std::memcpy((void*)slot, (const void*)&v, sizeof(Value));
  if (v.isGc()) incRef(v.u.o);
}
// Move-assigns, with the common scalar case inline.
inline void moveAssign(Value& dst, Value& src) {
  // A GC object in dst must be released, so the normal move runs. Otherwise the bits are taken
  // over directly and src is marked nil, so only dst owns any object that was moved.
  if (dst.isGc()) {
    dst = std::move(src);
  } else {
    std::memcpy((void*)&dst, (const void*)&src, sizeof(Value));
    src.type = Type::Nil;
  }
}

inline void clearRange(Value* from, Value* to) {
  // Assigning nil releases each reference and restores the rule that slots at or above the stack
  // pointer are nil.
  for (Value* p = from; p < to; ++p) *p = Value();
}

Symbol* evalSym() {
  // Looked up once and cached. Block frames and native blocks report this symbol as their name.
  static Symbol* s = getSymbol("EVAL");
  return s;
}

// The element of a collection at a 1-based position, for FOR EACH.
Value enumElement(const Value& coll, int64_t pos) {
  if (coll.type == Type::Array) {
    auto* a = arr(coll);
    // Out-of-range positions give nil. Hashes are walked by the order of their pairs, strings by
    // single characters: "abc" at position 2 gives "b".
    return pos >= 1 && pos <= (int64_t)a->items.size() ? a->items[pos - 1] : Value();
  }
  if (coll.type == Type::Hash) {
    auto* h = hash(coll);
    return pos >= 1 && pos <= (int64_t)h->pairs.size() ? h->pairs[pos - 1].second : Value();
  }
  if (coll.type == Type::String) {
    const std::string& s = coll.str();
    return pos >= 1 && pos <= (int64_t)s.size() ? Value::string(s.substr(pos - 1, 1)) : Value();
  }
  return Value();
}

int64_t enumLength(const Value& coll) {
  // -1 marks a value that FOR EACH cannot walk. ENUMSTART raises an argument error for it.
  if (coll.type == Type::Array) return (int64_t)arr(coll)->items.size();
  if (coll.type == Type::Hash) return (int64_t)hash(coll)->pairs.size();
  if (coll.type == Type::String) return (int64_t)coll.strLen();
  return -1;
}

bool sameBits(const Value& a, const Value& b) {
  // Compares raw bits. A GC value is therefore "the same" only when it is the same object: a new
  // string with equal text counts as a change and is written back.
  return a.type == b.type && std::memcmp(&a.u, &b.u, sizeof a.u) == 0 && a.dec == b.dec;
}

void enumWriteBack(Enumerator& e) {
  // Only array and hash elements are written back. A string collection never changes. A position
  // outside the collection (it shrank) is skipped.
  const Value& cur = e.var->v;
  if (sameBits(cur, e.loaded)) return;
  if (e.coll.type == Type::Array) {
    auto* a = arr(e.coll);
    if (e.pos >= 1 && e.pos <= (int64_t)a->items.size()) a->items[e.pos - 1] = cur;
  } else if (e.coll.type == Type::Hash) {
    auto* h = hash(e.coll);
    if (e.pos >= 1 && e.pos <= (int64_t)h->pairs.size()) h->pairs[e.pos - 1].second = cur;
  }
  // Remembering the written value means a second write-back for the same position does nothing.
  e.loaded = cur;
}

void enumLoad(Enumerator& e) {
  e.loaded = enumElement(e.coll, e.pos);
  e.var->v = e.loaded;
}

// Pops loop records above depth. Each control variable gets its value from before the loop back: x
// = 5 before FOR EACH x IN {1, 2} is 5 again afterwards. The count taken by ENUMSTART is then
// released.
void enumDropTo(size_t depth) {
  auto& es = enums();
  while (es.size() > depth) {
    Enumerator& e = es.back();
    e.var->v = e.saved;
    decRef(e.var);
    es.pop_back();
  }
}

void withDropTo(size_t depth) {
  auto& w = withs();
  while (w.size() > depth) w.pop_back();
}

// Only entries at the top that belong to f are handled, newest first. An index no longer inside
// the array (it shrank during the call) is skipped. A hash key is set again, so a key removed
// during the call comes back.
void flushWriteBacks(Frame* f) {
  auto& wb = writeBacks();
  while (!wb.empty() && wb.back().frame == f) {
    WriteBack w = std::move(wb.back());
    wb.pop_back();
    auto* a = arr(w.array);
    const Value& v = static_cast<RefObj*>(w.ref.u.o)->v;
    if (a) {
      int64_t i = w.index.asInt();
      if (i >= 1 && i <= (int64_t)a->items.size()) a->items[i - 1] = v;
    } else if (auto* h = hash(w.array)) {
      if (hashes::validKey(w.index)) hashes::set(h, w.index) = v;
    }
  }
}

// Used when the frame ends: pending copies of this frame are discarded, not applied.
void dropWriteBacks(Frame* f) {
  auto& wb = writeBacks();
  while (!wb.empty() && wb.back().frame == f) wb.pop_back();
}

// Drops sequence records down to `depth`, putting back the error block of
// every BEGIN SEQUENCE WITH that is left.
void seqDropTo(size_t depth) {
  // Only a BEGIN SEQUENCE that took an error block with SEQWITH restores the previous one. ALWAYS
  // and resume records are simply dropped.
  auto& q = vm().seqs;
  while (q.size() > depth) {
    SeqRec& r = q.back();
    if (r.kind == SeqRec::Seq && r.hasWith) vm().errorBlock = std::move(r.savedValue);
    q.pop_back();
  }
}

// At a call: lets other script threads run, and drops the call (its
// arguments and all) when this thread has been asked to quit meanwhile.
inline bool quitAtSafePoint(Value* args) {
  // When the thread must quit, the arguments are released and one nil slot is left at args as the
  // call's result. Every call thus still leaves exactly one value for the caller.
  VmState& s = vm();
  if (!safePoint() || s.request != kReqQuit) return false;
  clearRange(args, s.sp);
  s.sp = args + 1;
  return true;
}

// The next non-transparent frame at or below f.
Frame* realFrame(Frame* f) {
  while (f && f->transparent) f = f->prev;
  return f;
}

// Skips one instruction; returns the offset after it (0 when malformed).
size_t nextInstr(const Function* fn, size_t at) {
  // opOperandBytes gives the operand size of fixed-length instructions. A negative size means the
  // 16-bit count at offset 3 gives how many 16-bit words follow the five-byte head. MAKEBLOCK with
  // a count of 3 ends 5 + 6 = 11 bytes after its opcode.
  if (at >= fn->codeLen) return 0;
  Op op = (Op)fn->code[at];
  int n = opOperandBytes(op);
  if (n >= 0) return at + 1 + n;
  if (at + 5 > fn->codeLen) return 0;
  return at + 5 + 2 * (size_t)rd16(fn->code + at + 3);
}

// End of a sequence without RECOVER: the target of its SEQEND.
uint32_t seqEndTarget(const Function* fn, size_t after) {
  // Walks forward from the instruction after SEQBEGIN and counts nested SEQBEGINs, so the SEQENDs
  // of inner sequences are passed over. A malformed instruction stops the walk, and then the code
  // length is returned.
  int nest = 0;
  for (size_t at = after; at && at < fn->codeLen; at = nextInstr(fn, at)) {
    Op op = (Op)fn->code[at];
    if (op == Op::SEQBEGIN) ++nest;
    else if (op == Op::SEQEND) {
      if (nest == 0) return rd32(fn->code + at + 1);
      --nest;
    }
  }
  return (uint32_t)fn->codeLen;
}

}  // namespace

const std::string& Ctx::name() const {
  static const std::string empty;
  // A shared empty string lets the reference stay valid when no symbol is set.
  return sym_ ? sym_->name : empty;
}

// Answers the __ENUM* messages sent to a FOR EACH control variable, passed as its reference cell.
// Records are searched innermost first, so nested loops over the same variable answer for the
// inner loop. A descending loop counts its last position as the first: with len 3, __ENUMISFIRST
// is true at pos 3.
bool enumMessage(const Value& recv, Symbol* msg, Value& out) {
  if (recv.type != Type::Ref) return false;
  auto* cell = static_cast<RefObj*>(recv.u.o);
  auto& es = enums();
  for (size_t i = es.size(); i-- > 0;) {
    Enumerator& e = es[i];
    if (e.var != cell) continue;
    const std::string& m = msg->name;
    if (m == "__ENUMINDEX") out = Value::integer(e.pos);
    else if (m == "__ENUMVALUE") out = e.var->v;
    else if (m == "__ENUMBASE") out = e.coll;
    else if (m == "__ENUMKEY") {
      auto* h = hash(e.coll);
      // __ENUMKEY is nil for collections that are not hashes.
      out = h && e.pos >= 1 && e.pos <= (int64_t)h->pairs.size() ? h->pairs[e.pos - 1].first : Value();
    } else if (m == "__ENUMISFIRST") out = Value::logical(e.desc ? e.pos == e.len : e.pos == 1);
    else if (m == "__ENUMISLAST") out = Value::logical(e.desc ? e.pos == 1 : e.pos == e.len);
    else return false;
    return true;
  }
  return false;
}

static Value execute(Frame& f);

// Records the depths of every per-thread stack at entry, so leaveFrame and the unwinder can cut
// them back to exactly what this frame added.
static void enterFrame(Frame& f, Value* args, int argc) {
  VmState& s = vm();
  f.base = args;
  f.argc = argc;
  f.privBase = memvarPrivateMark();
  f.seqBase = s.seqs.size();
  f.enumBase = enums().size();
  f.withBase = withs().size();
  f.prev = s.top;
  s.top = &f;
  ++s.depth;
  if (g_frameHook) g_frameHook(f, true);
}

// Cleanup runs in this order: the hook while the frame is still top, loop variables restored, WITH
// objects and sequence records dropped (putting back error blocks), pending write-backs discarded,
// privates released. Then the result takes args[0] and the stack ends just above it. With args at
// slot 10 and sp at 13, slot 10 holds the result and sp becomes 11.
static void leaveFrame(Frame& f, Value* args, Value&& result) {
  VmState& s = vm();
  if (g_frameHook) g_frameHook(f, false);
  enumDropTo(f.enumBase);
  withDropTo(f.withBase);
  if (s.seqs.size() > f.seqBase) seqDropTo(f.seqBase);
  dropWriteBacks(&f);
  // Transparent and native frames leave privates to the frame around them, so those a macro
  // declares stay visible after it returns.
  if (!f.transparent && f.kind != Frame::Native) memvarReleaseTo(f.privBase);
  s.top = f.prev;
  --s.depth;
  clearRange(args, s.sp);
  args[0] = std::move(result);
  s.sp = args + 1;
}

// Lays out the locals of a function over its arguments: parameters first, then
// LOCALs (nil), then the arguments beyond the parameters.
static bool setupLocals(Function* fn, Value* args, int argc) {
  // params = 2, locals = 5, argc = 4 gives extra = 2. args[2..3] move to args[5..6], slots 2 to 4
  // stay nil as LOCALs, and sp becomes args + 7. Copying from the top down keeps overlapping
  // ranges intact.
  VmState& s = vm();
  int params = fn->params, locals = fn->locals;
  int extra = argc > params ? argc - params : 0;
  // The 64-slot margin matches the straight-line allowance that executeLoop grants each frame.
  if (args + locals + extra + 64 >= s.stackEnd) return false;
  if (extra > 0 && locals > params) {
    for (int i = extra - 1; i >= 0; --i) args[locals + i] = std::move(args[params + i]);
  }
  s.sp = args + locals + extra;
  return true;
}

// Replaces the call with a "Stack overflow" limit error. If raising it left no request pending, a
// break is requested so the script unwinds instead of carrying on.
static void overflowError(Value* args, Symbol* sym, const std::string& name) {
  VmState& s = vm();
  clearRange(args, s.sp);
  s.sp = args;
  ErrorSpec e;
  e.genCode = EG_LIMIT;
  e.subCode = 1001;
  e.description = "Stack overflow";
  e.operation = sym ? sym->name : name;
  Value r = raiseError(e);
  if (!s.request) requestBreak(Value());
  args[0] = std::move(r);
  s.sp = args + 1;
}

void callFunctionAt(Function* fn, Symbol* sym, Value* args, int argc, const Value* self, Symbol* msg) {
  VmState& s = vm();
  // The depth and stack checks come before any frame state is built, so a refused call only has
  // its arguments to release.
  if (depthExceeded() || !setupLocals(fn, args, argc)) {
    overflowError(args, sym, fn->name);
    return;
  }
  gcMaybeCollect();
  if (quitAtSafePoint(args)) return;
  Frame f;
  f.kind = msg ? Frame::Method : Frame::Script;
  f.fn = fn;
  f.sym = sym ? sym : fn->sym;
  f.msg = msg;
  if (self) f.self = *self;
  f.line = fn->line;
  // A macro function runs transparently and takes self from the nearest real frame instead of from
  // the call.
  f.transparent = (fn->flags & kFuncMacro) != 0;
  if (f.transparent && s.top) {
    Frame* up = realFrame(s.top);
    if (up) f.self = up->self;
  }
  enterFrame(f, args, argc);
  Value r = execute(f);
  leaveFrame(f, args, std::move(r));
}

void callBlockAt(BlockObj* b, Value* args, int argc, const Value* self) {
  VmState& s = vm();
  // Native blocks get a frame but no depth or stack check. An exception from them becomes a nil
  // result.
  if (b->native) {
    Frame f;
    f.kind = Frame::Block;
    f.block = b;
    f.self = self ? *self : b->self;
    enterFrame(f, args, argc);
    Value ret;
    // The Ctx writes the native result into ret, which leaveFrame then stores in args[0].
    Ctx c(args, argc, &ret, nullptr, evalSym());
    try {
      b->native(c);
    } catch (...) {
      ret = Value();
    }
    leaveFrame(f, args, std::move(ret));
    return;
  }
  if (depthExceeded() || !setupLocals(b->fn, args, argc)) {
    overflowError(args, evalSym(), "EVAL");
    return;
  }
  if (quitAtSafePoint(args)) return;
  Frame f;
  f.kind = Frame::Block;
  f.fn = b->fn;
  f.block = b;
  f.sym = evalSym();
  f.self = self ? *self : b->self;
  f.line = b->fn->line;
  enterFrame(f, args, argc);
  incRef(b);   // the block may drop its last other reference while running
  Value r = execute(f);
  leaveFrame(f, args, std::move(r));
  decRef(b);
}

void callNativeAt(Symbol* sym, NativeFn fn, std::function<void(Ctx&)>* closure, Value* args, int argc,
                  const Value* self, Symbol* msg) {
  Value ret;
  // Once script threads have started, guiCallRefused may answer the call itself. Its ret then
  // becomes the result without a frame.
  if (g_threadsStarted && guiCallRefused(msg ? msg : sym, self, args, argc, &ret)) [[unlikely]] {
    VmState& s = vm();
    clearRange(args, s.sp);
    args[0] = std::move(ret);
    s.sp = args + 1;
    return;
  }
  Frame f;
  f.kind = Frame::Native;
  f.sym = sym;
  f.msg = msg;
  if (self) f.self = *self;
  enterFrame(f, args, argc);
  Ctx c(args, argc, &ret, self, msg ? msg : sym);
  try {
    if (fn) fn(c);
    else if (closure) (*closure)(c);
  } catch (...) {
    ret = Value();
  }
  leaveFrame(f, args, std::move(ret));
}

static void noFunction(Symbol* sym, Value* args) {
  // The error is raised with the callee's arguments already released. Its return value becomes the
  // call's result.
  VmState& s = vm();
  clearRange(args, s.sp);
  s.sp = args;
  Value r = rtError(EG_NOFUNC, 1001, sym->name.c_str(), Value(), true);
  args[0] = std::move(r);
  s.sp = args + 1;
}

// EVAL( b, args... ) runs the block directly, with no level of its own.
static void callEvalAt(Value* args, int argc) {
  // args[0] is the block and args + 1 the block's arguments. callBlockAt leaves the result at
  // args[1], which is moved down to args[0]. The block stays referenced by args[0] until then.
  VmState& s = vm();
  if (argc >= 1 && args[0].type == Type::Block) {
    BlockObj* b = blockOf(args[0]);
    callBlockAt(b, args + 1, argc - 1);
    args[0] = std::move(args[1]);
    s.sp = args + 1;
    return;
  }
  // A non-block receiver raises a 1004 error that carries the first argument, or nil.
  Value a0 = argc >= 1 ? args[0] : Value();
  clearRange(args, s.sp);
  s.sp = args;
  Value r = rtError(EG_NOMETHOD, 1004, "EVAL", errorArgs({a0}), true);
  args[0] = std::move(r);
  s.sp = args + 1;
}

void callSymbolAt(Symbol* sym, Value* args, int argc) {
  // Resolution order: a compiled function, the EVAL special case, a native function or closure,
  // then a no-function error.
  if (sym->func) {
    callFunctionAt(static_cast<Function*>(sym->func), sym, args, argc, nullptr, nullptr);
  } else if (sym == evalSym()) {
    callEvalAt(args, argc);
  } else if (sym->native || sym->closure) {
    callNativeAt(sym, sym->native, sym->closure, args, argc, nullptr, nullptr);
  } else {
    noFunction(sym, args);
  }
}

// Class names reported by CLASSNAME for values that have no class. Integer and double both count
// as NUMERIC.
static const char* typeClassName(const Value& v) {
  switch (v.type) {
    case Type::Nil: return "NIL";
    case Type::Logical: return "LOGICAL";
    case Type::Integer: case Type::Double: return "NUMERIC";
    case Type::Date: return "DATE";
    case Type::Timestamp: return "TIMESTAMP";
    case Type::String: return "CHARACTER";
    case Type::Array: return "ARRAY";
    case Type::Hash: return "HASH";
    case Type::Block: return "BLOCK";
    case Type::Pointer: return "POINTER";
    case Type::Symbol: return "SYMBOL";
    default: return "NIL";
  }
}

// recv points at the receiver with argc arguments above it, and the result replaces the receiver.
// A reference receiver first gets the FOR EACH messages and is otherwise dereferenced. Values with
// a class go to classFindMessage. Classless values answer EVAL (blocks), CLASSNAME and CLASSH
// here. Anything else raises an error whose arguments array holds the receiver followed by the
// arguments.
void sendAt(Symbol* msg, Value* recv, int argc) {
  VmState& s = vm();
  if (recv->type == Type::Ref) {
    Value out;
    if (enumMessage(*recv, msg, out)) {
      clearRange(recv, s.sp);
      recv[0] = std::move(out);
      s.sp = recv + 1;
      return;
    }
    Value v = static_cast<RefObj*>(recv->u.o)->v;
    *recv = std::move(v);
  }
  uint16_t h = classOfValue(*recv);
  if (h && classFindMessage(h, msg, recv, argc)) return;
  const std::string& m = msg->name;
  if (!h) {
    if (recv->type == Type::Block && m == "EVAL") {
      BlockObj* b = blockOf(*recv);
      // keep holds a counted copy of the block while the call runs, since the slot at recv is
      // overwritten by the result.
      Value keep = *recv;
      callBlockAt(b, recv + 1, argc);
      recv[0] = std::move(recv[1]);
      s.sp = recv + 1;
      return;
    }
    if (m == "CLASSNAME") {
      const char* n = typeClassName(*recv);
      clearRange(recv, s.sp);
      recv[0] = Value::string(n);
      s.sp = recv + 1;
      return;
    }
    if (m == "CLASSH") {
      clearRange(recv, s.sp);
      recv[0] = Value::integer(0);
      s.sp = recv + 1;
      return;
    }
  }
  Value args = newArray(argc + 1);
  // Element 1 is the receiver and elements 2 onward are the message arguments.
  for (int i = 0; i <= argc; ++i) arr(args)->items[i] = recv[i];
  clearRange(recv, s.sp);
  s.sp = recv;
  Value r;
  // A message starting with "_" and taking one argument is an assignment. "_NAME" reports NAME as
  // a missing instance variable rather than a missing method.
  if (m.size() > 1 && m[0] == '_' && argc == 1)
    r = rtError(EG_NOVARMETHOD, 1005, m.c_str() + 1, std::move(args), true);
  else
    r = rtError(EG_NOMETHOD, 1004, m.c_str(), std::move(args), true);
  recv[0] = std::move(r);
  s.sp = recv + 1;
}

// ---- the loop ------------------------------------------------------------------

// Pops the count of a varargs group; a count that does not fit the frame's
// own values (a malformed image) counts as none.
static int varCount(VmState& s, Value* floor, int fixed) {
  // Pops the count pushed by PUSHVARARGS. The count is accepted only when it and the fixed values
  // all lie above floor. With fixed = 2, n = 3 needs five values at or above floor, or the group
  // counts as none.
  Value c = std::move(*--s.sp);
  int64_t n = c.type == Type::Integer ? c.u.i : 0;
  if (n < 0 || s.sp - n - fixed < floor) n = 0;
  return (int)n;
}

// PUSH assigns into the nil slot at sp. CHECK leaves normal dispatch for the unwinder as soon as
// any break or quit request is pending.
#define PUSH(v) (*s.sp++ = (v))
#define PUSHCOPY(v) copyInto(s.sp++, (v))
#define CHECK()            \
  do {                     \
    if (s.request) goto unwind; \
  } while (0)

// Opcode profiling (__SETPROFILER with __OPGETPRF): a second instantiation
// of the dispatch loop counts and times each instruction. Which loop runs is
// chosen when a frame starts, so the plain loop pays nothing while it is off.
// The counts and their reports live in intro_profiler.cpp.
bool g_opProfiling = false;
// Defined with the profiler reports. Count_ is the extra bucket for byte values outside the opcode
// set.
extern uint64_t g_opCounts[];
extern uint64_t g_opTicks[];
extern int g_opLast;
extern uint64_t g_opLastTick;
namespace {
// The time stamp counter where there is one (a clock read per instruction
// would cost more than most instructions); converted to time when read.
inline uint64_t nowTick() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_ia32_rdtsc();
#else
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
#endif
}
// Time runs against the instruction that was executing until now.
inline void profileOp(uint8_t op) {
  // Ticks since the previous instruction are charged to that instruction, not the one starting
  // now. A first call only sets the start, since g_opLast is then negative.
  uint64_t t = nowTick();
  if (g_opLast >= 0) g_opTicks[g_opLast] += t - g_opLastTick;
  int k = op < (uint8_t)Op::Count_ ? op : (int)Op::Count_;
  ++g_opCounts[k];
  g_opLast = k;
  g_opLastTick = t;
}
}  // namespace
// Gives the profiler reports the same clock, so they can convert the tick sums.
uint64_t opNowTick() { return nowTick(); }

// Counting starts in the frames entered after profiling was switched on (a
// check in the plain loop would cost every call). When a function that the
// counting loop called switched it off, the loop returns with g_loopAgain
// set and the plain loop resumes the frame where it stopped.
static uint32_t g_resumeAt = 0;
// g_resumeFloor keeps the frame's original floor, so varCount still checks against the right
// bottom after the switch.
static Value* g_resumeFloor = nullptr;
static bool g_loopAgain = false;

// kProfile picks the counting loop. kResume continues a frame from g_resumeAt instead of its
// start.
template <bool kProfile, bool kResume = false>
static Value executeLoop(Frame& f);

// Kept out of line so the plain path in execute stays small. Each time a callee switches profiling
// off, the frame resumes in the plain loop at the saved offset.
[[gnu::noinline]] static Value executeCounted(Frame& f) {
  Value v = executeLoop<true>(f);
  while (g_loopAgain) {
    g_loopAgain = false;
    v = executeLoop<false, true>(f);
  }
  return v;
}

static Value execute(Frame& f) {
  // Chosen once per frame. Frames already running keep their loop until a call returns into the
  // counting loop.
  if (g_opProfiling) [[unlikely]] return executeCounted(f);
  return executeLoop<false>(f);
}

template <bool kProfile, bool kResume>
static Value executeLoop(Frame& f) {
  VmState& s = vm();
  Function* fn = f.fn;
  Module* mod = fn->mod;
  const uint8_t* code = fn->code;
  const uint8_t* pc = code;
  const uint8_t* end = code + fn->codeLen;
  Value* base = f.base;
  Value* consts = fn->consts.data();
  Value result;
  // Straight-line code pushes at most one value per byte; loops are checked
  // against this limit at their backward jumps.
  Value* stackLimit = s.sp + 64;
  // The bottom of this frame's temporaries. varCount refuses counts that would reach below it.
  Value* floor = s.sp;   // this frame's own values start here
  // A resumed frame passed the stack check when it first started, so only its limits are restored.
  if constexpr (kResume) {
    floor = g_resumeFloor;
    stackLimit = floor + 64;
    pc = code + g_resumeAt;
  } else if (stackLimit + fn->codeLen + 2 * f.argc >= s.stackEnd) {
    overflowError(s.sp, nullptr, fn->name);
    return Value();
  }
  (void)end;

  for (;;) {
  dispatch:
    if constexpr (kProfile) profileOp(*pc);
    // Every case leaves pc after its operands. Cases that can raise end with CHECK so a request
    // stops the frame at once.
    switch ((Op)*pc++) {
      case Op::NOP: break;
      // Popping nils the slot, keeping the invariant that PUSHNIL and copyInto rely on.
      case Op::POP: *--s.sp = Value(); break;
      case Op::DUP: { Value v = s.sp[-1]; PUSH(std::move(v)); break; }
      case Op::DUP2: { Value a = s.sp[-2], b = s.sp[-1]; PUSH(std::move(a)); PUSH(std::move(b)); break; }
      case Op::SWAP: std::swap(s.sp[-1], s.sp[-2]); break;
      case Op::PUSHNIL: ++s.sp; break;
      case Op::PUSHTRUE: PUSH(Value::logical(true)); break;
      case Op::PUSHFALSE: PUSH(Value::logical(false)); break;
      // The fields are written straight into the nil slot. The 32-bit operand is sign-extended:
      // bytes FF FF FF FF give -1.
      case Op::PUSHINT: {
        Value* d = s.sp++;
        d->type = Type::Integer;
        d->width = 0;
        d->u.i = (int32_t)rd32(pc);
        pc += 4;
        break;
      }
      case Op::PUSHCONST: PUSHCOPY(consts[rd16(pc)]); pc += 2; break;
      case Op::PUSHFUNCSYM: PUSH(Value::symbol(mod->syms[rd16(pc)])); pc += 2; break;
      case Op::PUSHSELF: PUSH(f.self); break;

      case Op::PUSHLOCAL: {
        // Local numbers are 1-based from the frame base. A local turned into a Ref (captured or
        // passed by reference) is read through its cell.
        Value& v = base[rd16(pc) - 1];
        pc += 2;
        if (v.type == Type::Ref) PUSHCOPY(static_cast<RefObj*>(v.u.o)->v);
        else PUSHCOPY(v);
        break;
      }
      case Op::POPLOCAL: {
        Value& v = base[rd16(pc) - 1];
        pc += 2;
        --s.sp;
        // Writing through the cell keeps blocks and callers that share the cell in step.
        if (v.type == Type::Ref) static_cast<RefObj*>(v.u.o)->v = std::move(*s.sp);
        else moveAssign(v, *s.sp);
        break;
      }
      case Op::PUSHLOCALREF: {
        Value& v = base[rd16(pc) - 1];
        pc += 2;
        // Boxes the local in place on first use. From then on every access to this local goes
        // through the shared cell.
        if (v.type != Type::Ref) v = Value::fromObj(Type::Ref, new RefObj(std::move(v)));
        PUSH(v);
        break;
      }
      case Op::PUSHOUTER: {
        // MAKEBLOCK only ever stores Ref cells as captures, so they are read through without a
        // type test.
        Value& v = f.block->captures[rd16(pc) - 1];
        pc += 2;
        PUSH(static_cast<RefObj*>(v.u.o)->v);
        break;
      }
      case Op::POPOUTER: {
        Value& v = f.block->captures[rd16(pc) - 1];
        pc += 2;
        --s.sp;
        static_cast<RefObj*>(v.u.o)->v = std::move(*s.sp);
        break;
      }
      case Op::PUSHOUTERREF: PUSH(f.block->captures[rd16(pc) - 1]); pc += 2; break;
      case Op::PUSHSTATIC: {
        // Statics live in the module's statics array, indexed 1-based. They may have been boxed by
        // PUSHSTATICREF.
        Value& v = arr(mod->statics)->items[rd16(pc) - 1];
        pc += 2;
        if (v.type == Type::Ref) PUSH(static_cast<RefObj*>(v.u.o)->v);
        else PUSH(v);
        break;
      }
      case Op::POPSTATIC: {
        Value& v = arr(mod->statics)->items[rd16(pc) - 1];
        pc += 2;
        --s.sp;
        if (v.type == Type::Ref) static_cast<RefObj*>(v.u.o)->v = std::move(*s.sp);
        else v = std::move(*s.sp);
        break;
      }
      case Op::PUSHSTATICREF: {
        Value& v = arr(mod->statics)->items[rd16(pc) - 1];
        pc += 2;
        if (v.type != Type::Ref) v = Value::fromObj(Type::Ref, new RefObj(std::move(v)));
        PUSH(v);
        break;
      }
      case Op::PUSHMEMVAR: {
        Symbol* sym = mod->syms[rd16(pc)];
        pc += 2;
        // If the lookup fails, an error is raised. When the handler returns without a request, the
        // variable is looked up again, since the handler may have created it, and nil is pushed
        // otherwise.
        Value* v = memvarFind(sym);
        if (v) { PUSH(*v); break; }
        Value r = rtError(EG_NOVAR, 1003, sym->name.c_str(), Value(), false, true);
        CHECK();
        v = memvarFind(sym);
        PUSH(v ? *v : Value());
        break;
      }
      case Op::POPMEMVAR: {
        Symbol* sym = mod->syms[rd16(pc)];
        pc += 2;
        RefObj* c = memvarCell(sym);
        // Assigning to an undeclared memvar creates it as a private of the current procedure.
        if (!c) {
          memvarNewPrivate(sym);
          c = memvarCell(sym);
        }
        --s.sp;
        c->v = std::move(*s.sp);
        break;
      }
      case Op::PUSHMEMVARREF: case Op::PUSHVARREF: {
        Symbol* sym = mod->syms[rd16(pc)];
        pc += 2;
        RefObj* c = memvarCell(sym);
        if (!c) {
          memvarNewPrivate(sym);
          c = memvarCell(sym);
        }
        PUSH(Value::fromObj(Type::Ref, c));
        break;
      }
      case Op::PUSHFIELD: case Op::PUSHVAR: {
        // Both try a field of work area 0 first. PUSHVAR then falls back to memvars, while
        // PUSHFIELD goes straight to the error.
        bool field = (Op)pc[-1] == Op::PUSHFIELD;
        Symbol* sym = mod->syms[rd16(pc)];
        pc += 2;
        Value out;
        // a field access can raise (a data type error, say): check the request
        if (rdd::fieldGet(0, sym->name, out)) { PUSH(std::move(out)); CHECK(); break; }
        if (!field) {
          Value* v = memvarFind(sym);
          if (v) { PUSH(*v); break; }
        }
        Value r = rtError(EG_NOVAR, 1003, sym->name.c_str(), Value(), false, true);
        CHECK();
        Value* v = field ? nullptr : memvarFind(sym);
        PUSH(v ? *v : Value());
        break;
      }
      case Op::POPFIELD: case Op::POPVAR: {
        bool field = (Op)pc[-1] == Op::POPFIELD;
        Symbol* sym = mod->syms[rd16(pc)];
        pc += 2;
        --s.sp;
        Value v = std::move(*s.sp);
        // A field write can raise, so the request is checked even on success. Only POPVAR falls
        // back to creating or setting a memvar.
        if (rdd::fieldPut(0, sym->name, v)) { CHECK(); break; }
        if (field) {
          rtError(EG_NOVAR, 1003, sym->name.c_str(), Value(), false);
          CHECK();
          break;
        }
        RefObj* c = memvarCell(sym);
        if (!c) {
          memvarNewPrivate(sym);
          c = memvarCell(sym);
        }
        c->v = std::move(v);
        break;
      }
      case Op::PUSHALIASED: case Op::POPALIASED: {
        // Push turns [alias] into [value]; pop consumes [alias value]. An alias of M or MEMVAR
        // (any case, via upperName) means memory variables. A number is taken as the area, and any
        // other text is looked up with areaOfAlias.
        bool pop = (Op)pc[-1] == Op::POPALIASED;
        Symbol* sym = mod->syms[rd16(pc)];
        pc += 2;
        Value alias = pop ? s.sp[-2] : s.sp[-1];
        std::string an = alias.isString() ? upperName(alias.str()) : std::string();
        if (an == "M" || an == "MEMVAR") {
          if (pop) {
            RefObj* c = memvarCell(sym);
            if (!c) { memvarNewPrivate(sym); c = memvarCell(sym); }
            c->v = std::move(s.sp[-1]);
            s.sp[-2] = Value();
            s.sp -= 2;
          } else {
            Value* v = memvarFind(sym);
            if (v) s.sp[-1] = *v;
            else {
              s.sp[-1] = Value();
              Value r = rtError(EG_NOVAR, 1003, sym->name.c_str(), Value(), false, true);
              CHECK();
              v = memvarFind(sym);
              if (v) s.sp[-1] = *v;
            }
          }
          break;
        }
        int area = alias.isNumber() ? (int)alias.asInt() : rdd::areaOfAlias(an);
        // An unknown alias clears the operands and raises a 1002 error. For a push, nil is left as
        // the value.
        if (area <= 0) {
          if (pop) { s.sp[-1] = Value(); s.sp[-2] = Value(); s.sp -= 2; }
          else s.sp[-1] = Value();
          rtError(EG_NOALIAS, 1002, an.c_str(), Value(), false, true);
          CHECK();
          if (!pop) break;
          break;
        }
        if (pop) {
          bool ok = rdd::fieldPut(area, sym->name, s.sp[-1]);
          s.sp[-1] = Value(); s.sp[-2] = Value(); s.sp -= 2;
          if (!ok) rtError(EG_NOVAR, 1003, sym->name.c_str(), Value(), false);
          CHECK();
        } else {
          Value out;
          if (!rdd::fieldGet(area, sym->name, out)) {
            s.sp[-1] = Value();
            rtError(EG_NOVAR, 1003, sym->name.c_str(), Value(), false, true);
            CHECK();
          } else {
            s.sp[-1] = std::move(out);
            CHECK();
          }
        }
        break;
      }
      case Op::ALIASSELECT: {
        // Swaps the alias on the stack for the previously selected area number before selecting
        // the new one. ALIASRESTORE later uses that number.
        Value alias = std::move(s.sp[-1]);
        int prev = rdd::currentArea();
        int area = alias.isNumber() ? (int)alias.asInt() : rdd::areaOfAlias(alias.str());
        s.sp[-1] = Value::integer(prev);
        if (area <= 0) {
          rtError(EG_NOALIAS, 1002, upperName(alias.str()).c_str(), Value(), false);
          CHECK();
        } else {
          rdd::selectArea(area);
        }
        break;
      }
      case Op::ALIASRESTORE: {
        // [prevArea value] becomes [value] after reselecting prevArea.
        Value v = std::move(s.sp[-1]);
        --s.sp;
        rdd::selectArea((int)s.sp[-1].asInt());
        s.sp[-1] = std::move(v);
        break;
      }

      case Op::PRIVATE: memvarNewPrivate(mod->syms[rd16(pc)]); pc += 2; break;
      case Op::PUBLIC: memvarNewPublic(mod->syms[rd16(pc)]); pc += 2; break;
      case Op::PRIVATEMACRO: case Op::PUBLICMACRO: {
        bool pub = (Op)pc[-1] == Op::PUBLICMACRO;
        Value n = std::move(*--s.sp);
        // A name from a macro must be a non-empty string. Anything else declares nothing.
        if (n.isString() && !n.str().empty()) {
          Symbol* sym = getSymbol(n.str());
          if (pub) memvarNewPublic(sym);
          else memvarNewPrivate(sym);
        }
        break;
      }
      case Op::PARAMETER: {
        Symbol* sym = mod->syms[rd16(pc)];
        // Binds private sym to argument n of the real frame. Arguments beyond the parameters sit
        // above the LOCALs: with params 1 and locals 3, n = 2 reads base[3].
        int n = rd16(pc + 2);
        pc += 4;
        Frame* rf = realFrame(&f);
        Value arg;
        if (rf && n >= 1 && n <= rf->argc) {
          Function* rfn = rf->fn;
          int params = rfn ? rfn->params : rf->argc;
          int locals = rfn ? rfn->locals : rf->argc;
          arg = n <= params ? rf->base[n - 1] : rf->base[locals + (n - params - 1)];
        }
        // An argument passed by reference is adopted as the private's cell, so assignments reach
        // the caller's variable.
        if (arg.type == Type::Ref) {
          memvarNewPrivate(sym);
          memvarAdoptCell(sym, static_cast<RefObj*>(arg.u.o));
        } else {
          memvarNewPrivate(sym, std::move(arg));
        }
        break;
      }

      // ---- operators ----
      case Op::PLUS: {
        Value& a = s.sp[-2];
        Value& b = s.sp[-1];
        // Integer fast path. Overflow falls through to ops::plus, which handles the wider
        // arithmetic.
        if (a.type == Type::Integer && b.type == Type::Integer) {
          int64_t r;
          if (!__builtin_add_overflow(a.u.i, b.u.i, &r)) {
            a.u.i = r;
            a.width = 0;
            b.type = Type::Nil;   // slots above the stack pointer stay nil (PUSHNIL relies on it)
            --s.sp;
            break;
          }
        }
        if (a.type == Type::String && b.type == Type::String && pc < end) {
          // x += "..." : the variable is about to be replaced by the result, so
          // let go of its reference and append in place
          Value* target = nullptr;
          if ((Op)*pc == Op::POPLOCAL) target = &base[rd16(pc + 1) - 1];
          else if ((Op)*pc == Op::POPSTATIC) target = &arr(mod->statics)->items[rd16(pc + 1) - 1];
          else if ((Op)*pc == Op::POPMEMVAR) target = memvarFind(mod->syms[rd16(pc + 1)]);
          if (target && target->type == Type::Ref) target = &static_cast<RefObj*>(target->u.o)->v;
          // An rc of 2 means the string is held only by the operand on the stack and the variable
          // that POPLOCAL, POPSTATIC or POPMEMVAR will overwrite next. Clearing the variable first
          // leaves the operand as the only holder.
          if (target && target->type == Type::String && target->u.o == a.u.o && a.u.o->rc == 2) *target = Value();
        }
        ops::plus(a, b);
        *--s.sp = Value();
        CHECK();
        break;
      }
      case Op::MINUS: {
        Value& a = s.sp[-2];
        Value& b = s.sp[-1];
        if (a.type == Type::Integer && b.type == Type::Integer) {
          int64_t r;
          if (!__builtin_sub_overflow(a.u.i, b.u.i, &r)) {
            a.u.i = r;
            a.width = 0;
            b.type = Type::Nil;   // slots above the stack pointer stay nil (PUSHNIL relies on it)
            --s.sp;
            break;
          }
        }
        ops::minus(a, b);
        *--s.sp = Value();
        CHECK();
        break;
      }
      case Op::MULT: ops::mult(s.sp[-2], s.sp[-1]); *--s.sp = Value(); CHECK(); break;
      case Op::DIVIDE: ops::divide(s.sp[-2], s.sp[-1]); *--s.sp = Value(); CHECK(); break;
      case Op::MODULUS: ops::modulus(s.sp[-2], s.sp[-1]); *--s.sp = Value(); CHECK(); break;
      case Op::POWER: ops::power(s.sp[-2], s.sp[-1]); *--s.sp = Value(); CHECK(); break;
      case Op::NEGATE: ops::negate(s.sp[-1]); CHECK(); break;
      case Op::INC: {
        Value& a = s.sp[-1];
        // The limit test keeps ++ from overflowing. INT64_MAX goes to ops::inc instead.
        if (a.type == Type::Integer && a.u.i < INT64_MAX) { ++a.u.i; a.width = 0; break; }
        ops::inc(a);
        CHECK();
        break;
      }
      case Op::DEC: {
        Value& a = s.sp[-1];
        if (a.type == Type::Integer && a.u.i > INT64_MIN) { --a.u.i; a.width = 0; break; }
        ops::dec(a);
        CHECK();
        break;
      }
      case Op::EQUAL: case Op::EXACTEQUAL: case Op::NOTEQUAL: case Op::LESS:
      case Op::LESSEQUAL: case Op::GREATER: case Op::GREATEREQUAL: {
        static const ops::Cmp kinds[] = {ops::kEq, ops::kExactEq, ops::kNe, ops::kLt,
                                         ops::kLe, ops::kGt, ops::kGe};
        // The table is indexed by distance from EQUAL, so the seven comparison opcodes must stay
        // together in this order.
        ops::Cmp k = kinds[(int)(Op)pc[-1] - (int)Op::EQUAL];
        Value& a = s.sp[-2];
        const Value& b = s.sp[-1];
        // For integers, exact and plain equality are the same test.
        if (a.type == Type::Integer && b.type == Type::Integer) {
          int64_t x = a.u.i, y = b.u.i;
          bool r;
          switch (k) {
            case ops::kEq: case ops::kExactEq: r = x == y; break;
            case ops::kNe: r = x != y; break;
            case ops::kLt: r = x < y; break;
            case ops::kLe: r = x <= y; break;
            case ops::kGt: r = x > y; break;
            default: r = x >= y; break;
          }
          --s.sp;   // b is a scalar: nothing to release
          s.sp->type = Type::Nil;
          a.type = Type::Logical;
          a.width = 0;
          a.u.l = r;
          break;
        }
        ops::compare(s.sp[-2], s.sp[-1], k);
        *--s.sp = Value();
        CHECK();
        break;
      }
      case Op::INSTRING: ops::instring(s.sp[-2], s.sp[-1]); *--s.sp = Value(); CHECK(); break;
      case Op::NOT: ops::logicalNot(s.sp[-1]); CHECK(); break;
      case Op::AND: case Op::OR:
        ops::logicalAnd(s.sp[-2], s.sp[-1], (Op)pc[-1] == Op::AND);
        *--s.sp = Value();
        CHECK();
        break;
      case Op::SWITCHEQ: {
        // SWITCHEQ raises nothing, so it needs no request check.
        bool r = ops::switchEq(s.sp[-2], s.sp[-1]);
        *--s.sp = Value();
        s.sp[-1] = Value::logical(r);
        break;
      }
      // [var end step] becomes [logical]. The loop counts down only for a numeric negative step,
      // so var = 3, end = 5, step = -1 tests 3 >= 5 and gives false.
      case Op::FORTEST: {
        Value& var = s.sp[-3];
        Value& endv = s.sp[-2];
        Value& step = s.sp[-1];
        bool up = !(step.isNumber() && step.asDouble() < 0);
        if (var.type == Type::Integer && endv.type == Type::Integer) {
          bool r = up ? var.u.i <= endv.u.i : var.u.i >= endv.u.i;
          s.sp[-1] = Value(); s.sp[-2] = Value();
          s.sp -= 2;
          s.sp[-1] = Value::logical(r);
          break;
        }
        *--s.sp = Value();
        ops::compare(s.sp[-2], s.sp[-1], up ? ops::kLe : ops::kGe);
        *--s.sp = Value();
        CHECK();
        break;
      }

      // ---- jumps ----
      case Op::JUMP: {
        const uint8_t* to = code + rd32(pc);
        // A backward jump closes a loop. Values left behind by each pass would grow the stack, so
        // the limit is checked here, along with a collection and a quit point.
        if (to < pc) {
          if (s.sp > stackLimit) {
            overflowError(s.sp, nullptr, fn->name);
            goto unwind;
          }
          gcMaybeCollect();
          if (safePoint() && s.request == kReqQuit) goto unwind;
        }
        pc = to;
        break;
      }
      case Op::JUMPFALSE: case Op::JUMPTRUE: {
        bool onTrue = (Op)pc[-1] == Op::JUMPTRUE;
        uint32_t to = rd32(pc);
        pc += 4;
        Value& top = s.sp[-1];
        bool b;
        if (top.type == Type::Logical) {
          b = top.u.l;
          top.type = Type::Nil;
          --s.sp;
        } else {
          // A non-logical condition raises 1066. The error handler's return value is used as the
          // condition.
          Value v = std::move(*--s.sp);
          Value r = rtError(EG_ARG, 1066, "conditional", errorArgs({v}), false);
          CHECK();
          b = r.asBool();
        }
        // The same loop-edge checks as JUMP apply when the taken branch goes backward.
        if (b == onTrue) {
          if (code + to < pc) {
            if (s.sp > stackLimit) {
              overflowError(s.sp, nullptr, fn->name);
              goto unwind;
            }
            gcMaybeCollect();
          if (safePoint() && s.request == kReqQuit) goto unwind;
          }
          pc = code + to;
        }
        break;
      }

      // ---- calls ----
      case Op::CALL: case Op::CALLV: {
        bool var = (Op)pc[-1] == Op::CALLV;
        uint16_t si = rd16(pc);
        // The operands are a symbol index and an argument count. CALLV adds the count that
        // PUSHVARARGS left on top.
        int argc = rd16(pc + 2);
        pc += 4;
        if (var) argc += varCount(s, floor, argc);
        f.line = f.line;
        Value* args = s.sp - argc;
        // directFn holds a function bound at load time and skips resolution through the symbol.
        if (Function* d = mod->directFn[si]) callFunctionAt(d, mod->syms[si], args, argc, nullptr, nullptr);
        else callSymbolAt(mod->syms[si], args, argc);
        // Copies values of elements passed by reference back into their containers now that the
        // callee has returned.
        if (!writeBacks().empty()) flushWriteBacks(&f);
        CHECK();
        if constexpr (kProfile) {
          // The callee switched profiling off: the position and floor are saved and the frame
          // continues in the plain loop, via executeCounted.
          if (!g_opProfiling) [[unlikely]] {
            g_resumeAt = (uint32_t)(pc - code);
            g_resumeFloor = floor;
            g_loopAgain = true;
            return Value();
          }
        }
        break;
      }
      case Op::CALLSTACK: {
        int argc = rd16(pc);
        pc += 2;
        // The callee value sits just below its arguments. A symbol or a string names a function,
        // and a block is called directly.
        Value* callee = s.sp - argc - 1;
        Symbol* sym = nullptr;
        if (callee->type == Type::Symbol) sym = callee->u.sym;
        else if (callee->type == Type::String) sym = getSymbol(callee->str());
        if (callee->type == Type::Block) {
          // keep holds the block while its own slot is about to receive the result.
          Value keep = *callee;
          callBlockAt(blockOf(keep), callee + 1, argc);
        } else if (sym) {
          callSymbolAt(sym, callee + 1, argc);
        } else {
          clearRange(callee + 1, s.sp);
          s.sp = callee + 1;
          // A callee that is neither a block nor a name raises a no-function error with an empty
          // name. Its return value is placed where a callee would leave its result.
          callee[1] = rtError(EG_NOFUNC, 1001, "", Value(), true);
          s.sp = callee + 2;
        }
        // Every branch leaves the result at callee + 1. Moving it down replaces the callee value.
        callee[0] = std::move(callee[1]);
        s.sp = callee + 1;
        if (!writeBacks().empty()) flushWriteBacks(&f);
        CHECK();
        break;
      }
      case Op::SEND: case Op::SENDV: {
        bool var = (Op)pc[-1] == Op::SENDV;
        Symbol* msg = mod->msgSyms[rd16(pc)];
        int argc = rd16(pc + 2);
        pc += 4;
        // The receiver counts among the fixed values when checking a varargs count against the
        // floor.
        if (var) argc += varCount(s, floor, argc + 1);
        sendAt(msg, s.sp - argc - 1, argc);
        if (!writeBacks().empty()) flushWriteBacks(&f);
        CHECK();
        break;
      }
      case Op::SENDSTACK: {
        int argc = rd16(pc);
        pc += 2;
        // [recv msg args...] is shifted down over the message to the [recv args...] layout that
        // sendAt expects.
        Value* recv = s.sp - argc - 2;
        Value m = std::move(recv[1]);
        for (int i = 0; i < argc; ++i) recv[1 + i] = std::move(recv[2 + i]);
        --s.sp;
        Symbol* msg = m.type == Type::Symbol ? m.u.sym : getSymbol(m.str());
        sendAt(msg, recv, argc);
        CHECK();
        break;
      }
      case Op::PUSHVARARGS: {
        // Pushes the real frame's arguments beyond its parameters, dereferenced, then their count
        // for CALLV, SENDV or ARRAYGENV. With argc 5 and params 2 it pushes three values and then
        // 3.
        Frame* rf = realFrame(&f);
        int n = 0;
        if (rf && rf->fn) {
          int params = rf->fn->params, locals = rf->fn->locals;
          n = rf->argc > params ? rf->argc - params : 0;
          for (int i = 0; i < n; ++i) {
            Value& v = rf->base[locals + i];
            PUSH(v.type == Type::Ref ? static_cast<RefObj*>(v.u.o)->v : v);
          }
        }
        PUSH(Value::integer(n));
        break;
      }
      case Op::RETVALUE: result = std::move(*--s.sp); goto done;
      case Op::RETURN: goto done;
      // Keeps the frame's current source line for error reports and frame hooks.
      case Op::LINE: f.line = (int)rd32(pc); pc += 4; break;

      // ---- arrays, hashes, blocks ----
      case Op::ARRAYGEN: case Op::ARRAYGENV: {
        bool var = (Op)pc[-1] == Op::ARRAYGENV;
        int n = rd16(pc);
        pc += 2;
        if (var) n += varCount(s, floor, n);
        Value a = newArray(n);
        // The n top values become elements 1..n in stack order.
        Value* from = s.sp - n;
        for (int i = 0; i < n; ++i) arr(a)->items[i] = std::move(from[i]);
        s.sp = from;
        PUSH(std::move(a));
        break;
      }
      case Op::HASHGEN: {
        int n = rd16(pc);
        pc += 2;
        Value h = hashes::newHash();
        Value* from = s.sp - 2 * n;
        for (int i = 0; i < n; ++i) {
          // Keys that validKey rejects are dropped. Set overwrites, so a key given twice keeps its
          // later value.
          if (hashes::validKey(from[2 * i])) hashes::set(hash(h), from[2 * i]) = std::move(from[2 * i + 1]);
        }
        clearRange(from, s.sp);
        s.sp = from;
        PUSH(std::move(h));
        break;
      }
      case Op::ARRAYPUSH: {
        // [array index] becomes [element]. Positions are 1-based. A failed access leaves the error
        // handler's return value in place of the element.
        Value& a = s.sp[-2];
        Value& idx = s.sp[-1];
        if (a.type == Type::Array && idx.isNumber()) {
          auto* ao = arr(a);
          int64_t i = idx.asInt();
          if (i >= 1 && i <= (int64_t)ao->items.size()) {
            Value v = ao->items[i - 1];
            *--s.sp = Value();
            s.sp[-1] = std::move(v);
            break;
          }
          Value r = rtError(EG_BOUND, 1132, "array access", errorArgs({a, idx}), false);
          *--s.sp = Value();
          s.sp[-1] = std::move(r);
          CHECK();
          break;
        }
        if (a.type == Type::Hash) {
          HashObj* ho = hash(a);
          Value* v = hashes::validKey(idx) ? hashes::get(ho, idx) : nullptr;
          if (v) {
            Value x = *v;
            *--s.sp = Value();
            s.sp[-1] = std::move(x);
            break;
          }
          // A missing key in a hash with kAutoAddAccess is stored with the hash's default value,
          // which is also returned.
          if (hashes::validKey(idx) && (ho->hflags & hashes::kAutoAddAccess)) {
            Value x = ho->defaultValue;
            hashes::set(ho, idx) = x;
            *--s.sp = Value();
            s.sp[-1] = std::move(x);
            break;
          }
          Value r = rtError(EG_BOUND, 1132, "array access", errorArgs({a, idx}), false);
          *--s.sp = Value();
          s.sp[-1] = std::move(r);
          CHECK();
          break;
        }
        Value r = rtError(EG_ARG, 1068, "array access", errorArgs({a, idx}), false);
        *--s.sp = Value();
        s.sp[-1] = std::move(r);
        CHECK();
        break;
      }
      case Op::ARRAYPOP: case Op::ARRAYPUT: {
        // [array index value] becomes [] for ARRAYPOP or [value] for ARRAYPUT. A hash assignment
        // adds the key when missing. Error return values are not used.
        bool keep = (Op)pc[-1] == Op::ARRAYPUT;
        Value& a = s.sp[-3];
        Value& idx = s.sp[-2];
        Value& v = s.sp[-1];
        bool raised = false;
        if (a.type == Type::Array && idx.isNumber()) {
          auto* ao = arr(a);
          int64_t i = idx.asInt();
          if (i >= 1 && i <= (int64_t)ao->items.size()) ao->items[i - 1] = v;
          else {
            rtError(EG_BOUND, 1133, "array assign", errorArgs({idx}), false);
            raised = true;
          }
        } else if (a.type == Type::Hash && hashes::validKey(idx)) {
          hashes::set(hash(a), idx) = v;
        } else {
          rtError(EG_ARG, 1069, "array assign", errorArgs({a, idx}), false);
          raised = true;
        }
        Value r = keep ? std::move(v) : Value();
        s.sp[-1] = Value(); s.sp[-2] = Value(); s.sp[-3] = Value();
        s.sp -= 3;
        if (keep) PUSH(std::move(r));
        if (raised) CHECK();
        break;
      }
      case Op::ARRAYPUSHREF: {
        // The element is copied into a new cell rather than shared. Changes made through the cell
        // reach the element only when flushWriteBacks runs after the call. A missing hash key
        // starts the cell at nil.
        Value a = std::move(s.sp[-2]);
        Value idx = std::move(s.sp[-1]);
        --s.sp;
        Value cur;
        if (a.type == Type::Array && idx.isNumber()) {
          int64_t i = idx.asInt();
          auto* ao = arr(a);
          if (i >= 1 && i <= (int64_t)ao->items.size()) cur = ao->items[i - 1];
          else {
            s.sp[-1] = rtError(EG_BOUND, 1132, "array access", errorArgs({a, idx}), false);
            CHECK();
            break;
          }
        } else if (a.type == Type::Hash && hashes::validKey(idx)) {
          Value* p = hashes::get(hash(a), idx);
          if (p) cur = *p;
        } else {
          s.sp[-1] = rtError(EG_ARG, 1068, "array access", errorArgs({a, idx}), false);
          CHECK();
          break;
        }
        Value ref = Value::fromObj(Type::Ref, new RefObj(std::move(cur)));
        writeBacks().push_back({std::move(a), std::move(idx), ref, &f});
        s.sp[-1] = std::move(ref);
        break;
      }
      case Op::MAKEBLOCK: {
        // The operands are a function index, a capture count and that many 16-bit capture words.
        uint16_t fi = rd16(pc);
        int n = rd16(pc + 2);
        const uint8_t* caps = pc + 4;
        pc += 4 + 2 * n;
        auto* b = new BlockObj();
        Value bv = Value::fromObj(Type::Block, b);
        b->fn = &mod->funcs[fi];
        b->mod = mod;
        moduleAddRef(mod);
        b->captures.reserve(n);
        for (int i = 0; i < n; ++i) {
          uint16_t c = rd16(caps + 2 * i);
          // A word with the high bit set names (1-based) a capture of the enclosing block: 0x8002
          // shares its second capture. With no such capture, a fresh nil cell is used.
          if (c & 0x8000) {
            uint16_t k = c & 0x7FFF;
            if (f.block && k >= 1 && k <= f.block->captures.size()) b->captures.push_back(f.block->captures[k - 1]);
            else b->captures.push_back(Value::fromObj(Type::Ref, new RefObj()));
          } else {
            Value& v = base[c - 1];
            // A plain word is a local number. The local is boxed in place so the frame and the
            // block share one cell.
            if (v.type != Type::Ref) v = Value::fromObj(Type::Ref, new RefObj(std::move(v)));
            b->captures.push_back(v);
          }
        }
        b->self = f.self;
        Frame* rf = realFrame(&f);
        // definer names where the block was made: EVAL for a block made inside a block, otherwise
        // the real frame's symbol or function name.
        if (!rf) b->definer = fn->name;
        else if (rf->kind == Frame::Block) b->definer = "EVAL";
        else if (rf->sym) b->definer = rf->sym->name;
        else b->definer = rf->fn ? rf->fn->name : std::string();
        PUSH(std::move(bv));
        break;
      }

      // ---- macros ----
      case Op::MACROPUSH: case Op::MACROPOP: {
        bool pop = (Op)pc[-1] == Op::MACROPOP;
        Value* at = pop ? s.sp - 2 : s.sp - 1;
        std::string text = at->isString() ? at->str() : std::string();
        std::string err;
        Module* mm = nullptr;
        // macroFunction compiles the text into a function of module mm. The pop form compiles an
        // assignment whose value comes in as the single argument.
        Function* mf = at->isString() ? macroFunction(text, pop, err, &mm) : nullptr;
        if (!mf) {
          clearRange(at, s.sp);
          s.sp = at;
          Value r = rtError(EG_SYNTAX, 1449, text.c_str(), Value(), false);
          if (!pop) PUSH(std::move(r));
          CHECK();
          break;
        }
        *at = Value();
        // The module is held while its function runs, since the block or frame may be the last
        // user of it.
        moduleAddRef(mm);
        if (pop) {
          // [text v] -> call with v
          at[0] = std::move(at[1]);
          s.sp = at + 1;
          // [text v] becomes [v] as the one argument. The call's result is then popped, leaving
          // nothing.
          callFunctionAt(mf, nullptr, at, 1, nullptr, nullptr);
          *--s.sp = Value();
        } else {
          s.sp = at;
          // The push form calls with no arguments and its result replaces the text.
          callFunctionAt(mf, nullptr, at, 0, nullptr, nullptr);
        }
        moduleRelease(mm);
        CHECK();
        break;
      }
      case Op::MACROPUSHREF: {
        Value t = std::move(s.sp[-1]);
        // The named variable is passed by reference. An undeclared name is created as a private.
        Symbol* sym = getSymbol(t.str());
        RefObj* c = memvarCell(sym);
        if (!c) { memvarNewPrivate(sym); c = memvarCell(sym); }
        s.sp[-1] = Value::fromObj(Type::Ref, c);
        break;
      }
      case Op::MACROSYMBOL: {
        Value t = std::move(s.sp[-1]);
        std::string n = t.isString() ? t.str() : std::string();
        while (!n.empty() && n.back() == ' ') n.pop_back();
        s.sp[-1] = Value::symbol(getSymbol(n));
        break;
      }
      case Op::MACROTEXT: {
        Value& t = s.sp[-1];
        if (t.isString()) t = Value::string(expandMacroText(t.str()));
        break;
      }
      case Op::MACROALIASED: {
        rtError(EG_UNSUPPORTED, 1001, "&->", Value(), false);
        CHECK();
        break;
      }

      // ---- sequences ----
      case Op::SEQBEGIN: {
        // Records the RECOVER address (all ones when there is none, as the unwinder checks), the
        // stack height and the loop and WITH depths to restore on a break.
        SeqRec r;
        r.kind = SeqRec::Seq;
        r.addr = rd32(pc);
        size_t here = (size_t)(pc - 1 - code);
        pc += 4;
        r.sp = s.sp;
        r.enumDepth = enums().size();
        r.withDepth = withs().size();
        // hasAlways is set when the record just below is an ALWAYS pushed by an ALWAYSBEGIN
        // immediately before this instruction, so the two belong to one statement.
        r.hasAlways = !s.seqs.empty() && s.seqs.size() > f.seqBase && s.seqs.back().kind == SeqRec::Always &&
                      s.seqs.back().after == here;
        r.after = (uint32_t)(pc - code);
        s.seqs.push_back(std::move(r));
        break;
      }
      case Op::SEQEND: {
        uint32_t to = rd32(pc);
        pc += 4;
        // The normal end of a sequence pops its own record, restoring any error block from
        // SEQWITH, and jumps past the RECOVER code.
        if (s.seqs.size() > f.seqBase && s.seqs.back().kind == SeqRec::Seq) seqDropTo(s.seqs.size() - 1);
        pc = code + to;
        break;
      }
      case Op::SEQWITH: {
        Value b = std::move(*--s.sp);
        // Only the first SEQWITH of an open sequence counts. Its record saves the old error block
        // and moves its stack height above the popped block.
        if (s.seqs.size() > f.seqBase && s.seqs.back().kind == SeqRec::Seq && !s.seqs.back().hasWith) {
          SeqRec& r = s.seqs.back();
          r.hasWith = true;
          r.savedValue = s.errorBlock;
          r.sp = s.sp;
          if (b.type == Type::Block) s.errorBlock = std::move(b);
        }
        break;
      }
      case Op::ALWAYSBEGIN: {
        SeqRec r;
        r.kind = SeqRec::Always;
        // addr is the offset of the matching ALWAYSCODE. Falling through reaches it and pops this
        // record; unwinding jumps there after replacing this record with a resume record.
        r.addr = rd32(pc);
        pc += 4;
        r.after = (uint32_t)(pc - code);
        r.sp = s.sp;
        r.enumDepth = enums().size();
        r.withDepth = withs().size();
        s.seqs.push_back(std::move(r));
        break;
      }
      case Op::ALWAYSCODE: {
        // When ALWAYSCODE is reached through the unwinder, the top record is a resume record, so
        // nothing is popped here.
        uint32_t here = (uint32_t)(pc - 1 - code);
        if (s.seqs.size() > f.seqBase && s.seqs.back().kind == SeqRec::Always && s.seqs.back().addr == here)
          s.seqs.pop_back();
        break;
      }
      case Op::ALWAYSEND: {
        // Leaving ALWAYS code puts back the request that unwinding set aside, unless a newer
        // request is pending. CHECK then carries on unwinding.
        if (s.seqs.size() > f.seqBase && s.seqs.back().kind == SeqRec::Resume) {
          SeqRec r = std::move(s.seqs.back());
          s.seqs.pop_back();
          if (r.savedReq && s.request == kReqNone) {
            s.request = r.savedReq;
            s.breakValue = std::move(r.savedValue);
          }
          CHECK();
        }
        break;
      }

      // ---- FOR EACH ----
      case Op::ENUMSTART: {
        // Operands are one byte of variable count and one byte of direction. The stack holds count
        // pairs of [variable reference, collection].
        int n = pc[0];
        bool desc = pc[1] != 0;
        pc += 2;
        Value* from = s.sp - 2 * n;
        auto& es = enums();
        size_t first = es.size();
        bool any = n > 0;
        int64_t minLen = -1;
        bool bad = false;
        for (int i = 0; i < n; ++i) {
          Value& ref = from[2 * i];
          Value& coll = from[2 * i + 1];
          Enumerator e;
          // A variable that was not passed as a reference is boxed. Its box is kept only by the
          // loop record.
          if (ref.type != Type::Ref) ref = Value::fromObj(Type::Ref, new RefObj(std::move(ref)));
          e.var = static_cast<RefObj*>(ref.u.o);
          incRef(e.var);
          e.saved = e.var->v;
          e.coll = coll;
          e.len = enumLength(coll);
          if (e.len < 0) bad = true;
          e.desc = desc;
          e.group = i == 0 ? n : 0;
          // All variables share the shortest length: {1, 2, 3} with "ab" runs twice.
          if (minLen < 0 || e.len < minLen) minLen = e.len;
          es.push_back(std::move(e));
        }
        clearRange(from, s.sp);
        s.sp = from;
        // An unwalkable collection raises 1068 and the loop is made empty.
        if (bad) {
          Value coll;
          for (size_t i = first; i < es.size(); ++i)
            if (es[i].len < 0) coll = es[i].coll;
          rtError(EG_ARG, 1068, "FOR EACH", errorArgs({coll}), false);
          for (size_t i = first; i < es.size(); ++i) es[i].len = 0;
          minLen = 0;
          CHECK();
        }
        if (minLen <= 0) any = false;
        for (size_t i = first; i < es.size(); ++i) {
          es[i].len = minLen < 0 ? 0 : minLen;
          // A descending loop starts at the last position. Variables are loaded only when at least
          // one pass will run.
          es[i].pos = desc ? es[i].len : 1;
          if (any) enumLoad(es[i]);
        }
        // The logical result tells the compiled code whether to enter the loop body.
        PUSH(Value::logical(any));
        break;
      }
      case Op::ENUMNEXT: {
        auto& es = enums();
        size_t first = es.size();
        while (first > 0 && es[first - 1].group == 0) --first;
        if (first == 0) { PUSH(Value::logical(false)); break; }
        --first;
        bool more = true;
        for (size_t i = first; i < es.size(); ++i) {
          Enumerator& e = es[i];
          enumWriteBack(e);
          // Re-reading the length ends the loop early when the body shrank a collection.
          int64_t len = enumLength(e.coll);
          if (len < e.len) e.len = len;
          e.pos += e.desc ? -1 : 1;
          if (e.pos < 1 || e.pos > e.len) more = false;
        }
        // Variables are loaded only when every variable still has a next element.
        if (more)
          for (size_t i = first; i < es.size(); ++i) enumLoad(es[i]);
        PUSH(Value::logical(more));
        break;
      }
      case Op::ENUMEND: {
        auto& es = enums();
        size_t first = es.size();
        while (first > f.enumBase && es[first - 1].group == 0) --first;
        if (first > f.enumBase) {
          --first;
          // The body's last assignment to each variable is stored before the variables get their
          // old values back.
          for (size_t i = first; i < es.size(); ++i) enumWriteBack(es[i]);
          enumDropTo(first);
        }
        break;
      }

      // ---- WITH OBJECT ----
      case Op::WITHOBJSTART: withs().push_back(std::move(*--s.sp)); break;
      // Outside any WITH OBJECT of this frame, the object is nil.
      case Op::PUSHWITHOBJ: PUSH(withs().size() > f.withBase ? withs().back() : Value()); break;
      case Op::WITHOBJEND: if (withs().size() > f.withBase) withs().pop_back(); break;

      default:
        // An unknown opcode ends the frame with the current result.
        goto done;
    }
    continue;

  unwind:
    // A break or quit request: find the innermost sequence of this frame.
    while (s.seqs.size() > f.seqBase) {
      SeqRec& r = s.seqs.back();
      // A resume record belongs to ALWAYS code that is itself being left by a new request. It is
      // discarded and the search goes on.
      if (r.kind == SeqRec::Resume) {
        s.seqs.pop_back();
        continue;
      }
      // Cuts the stack and the loop and WITH stacks back to what they were when the record was
      // made.
      clearRange(r.sp, s.sp);
      s.sp = r.sp;
      enumDropTo(r.enumDepth);
      withDropTo(r.withDepth);
      if (r.kind == SeqRec::Seq) {
        // Only a break is caught, and a quit always passes on. A sequence without RECOVER but with
        // ALWAYS lets the break through to its ALWAYS record.
        if (s.request == kReqBreak && !(r.addr == 0xFFFFFFFFu && r.hasAlways)) {
          uint32_t addr = r.addr;
          uint32_t after = r.after;
          seqDropTo(s.seqs.size() - 1);
          Value bv = std::move(s.breakValue);
          s.breakValue = Value();
          s.request = kReqNone;
          // Without RECOVER, execution continues after the sequence. With it, the break value is
          // pushed for the RECOVER code.
          if (addr == 0xFFFFFFFFu) {
            pc = code + seqEndTarget(fn, after);
          } else {
            PUSH(std::move(bv));
            pc = code + addr;
          }
          goto dispatch;
        }
        seqDropTo(s.seqs.size() - 1);
        continue;
      }
      // ALWAYS code runs with the request put aside, then resumes it.
      SeqRec res;
      // The resume record replaces the ALWAYS record and keeps the request. ALWAYSEND puts the
      // request back once the ALWAYS code finishes.
      res.kind = SeqRec::Resume;
      res.savedReq = s.request;
      res.savedValue = std::move(s.breakValue);
      s.breakValue = Value();
      s.request = kReqNone;
      uint32_t addr = r.addr;
      s.seqs.pop_back();
      s.seqs.push_back(std::move(res));
      pc = code + addr;
      goto dispatch;
    }
    // No sequence of this frame handled the request. The frame returns nil with the request still
    // set, so its caller's CHECK keeps unwinding.
    result = Value();
    goto done;
  }
done:
  return result;
}

}  // namespace xb

// Loading and running module images: verification, binding of names, INIT
// and EXIT procedures, unloading; macros; calls from native code into scripts.
#include <sys/resource.h>

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "../compiler/compiler.h"
#include "../rdd/rdd.h"
#include "gc_internal.h"
#include "vm_internal.h"

namespace xb {

namespace {

// Operands are stored little-endian; e.g. the bytes 0x34 0x12 read as 0x1234.
inline uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t rd32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// Stack use of one instruction: how many values it needs, its net effect.
// A varargs group (PUSHVARARGS) counts as one value here; the VM checks the
// group's count when it consumes it.
void stackUse(Op op, const uint8_t* p, int& need, int& effect) {
  // Instructions with no stack effect keep both values at 0.
  need = 0;
  effect = 0;
  switch (op) {
    case Op::NOP: case Op::PRIVATE: case Op::PUBLIC: case Op::PARAMETER: case Op::JUMP:
    case Op::RETURN: case Op::LINE: case Op::SEQBEGIN: case Op::SEQEND: case Op::ALWAYSBEGIN:
    case Op::ALWAYSCODE: case Op::ALWAYSEND: case Op::ENUMEND: case Op::WITHOBJEND:
      return;
    case Op::POP: need = 1; effect = -1; return;
    case Op::DUP: need = 1; effect = 1; return;
    case Op::DUP2: need = 2; effect = 2; return;
    // SWAP reorders the top two values without changing the depth.
    case Op::SWAP: need = 2; return;
    case Op::PUSHNIL: case Op::PUSHTRUE: case Op::PUSHFALSE: case Op::PUSHINT: case Op::PUSHCONST:
    case Op::PUSHFUNCSYM: case Op::PUSHSELF: case Op::PUSHLOCAL: case Op::PUSHLOCALREF:
    case Op::PUSHOUTER: case Op::PUSHOUTERREF: case Op::PUSHSTATIC: case Op::PUSHSTATICREF:
    case Op::PUSHMEMVAR: case Op::PUSHMEMVARREF: case Op::PUSHFIELD: case Op::PUSHVAR:
    case Op::PUSHVARREF: case Op::MAKEBLOCK: case Op::ENUMNEXT: case Op::PUSHWITHOBJ:
    case Op::PUSHVARARGS:
      effect = 1;
      return;
    // Pops the error block that BEGIN SEQUENCE WITH installs.
    case Op::SEQWITH:
      need = 1;
      effect = -1;
      return;
    case Op::POPLOCAL: case Op::POPOUTER: case Op::POPSTATIC: case Op::POPMEMVAR: case Op::POPFIELD:
    case Op::POPVAR: case Op::PRIVATEMACRO: case Op::PUBLICMACRO: case Op::JUMPFALSE:
    case Op::JUMPTRUE: case Op::RETVALUE: case Op::WITHOBJSTART:
      need = 1;
      effect = -1;
      return;
    // These replace the top value, so they need one value and leave the depth unchanged.
    case Op::PUSHALIASED: case Op::ALIASSELECT: case Op::NEGATE: case Op::INC: case Op::DEC:
    case Op::NOT: case Op::MACROPUSH: case Op::MACROPUSHREF: case Op::MACROSYMBOL:
    case Op::MACROTEXT: case Op::MACROALIASED:
      need = 1;
      return;
    case Op::POPALIASED: case Op::MACROPOP: need = 2; effect = -2; return;
    // Two operands in, one result out; e.g. ARRAYPUSH takes the array and the index and pushes the
    // element.
    case Op::ALIASRESTORE: case Op::ARRAYPUSH: case Op::ARRAYPUSHREF: need = 2; effect = -1; return;
    case Op::PLUS: case Op::MINUS: case Op::MULT: case Op::DIVIDE: case Op::MODULUS: case Op::POWER:
    case Op::EQUAL: case Op::EXACTEQUAL: case Op::NOTEQUAL: case Op::LESS: case Op::LESSEQUAL:
    case Op::GREATER: case Op::GREATEREQUAL: case Op::INSTRING: case Op::AND: case Op::OR:
    case Op::SWITCHEQ:
      need = 2;
      effect = -1;
      return;
    case Op::FORTEST: need = 3; effect = -2; return;
    case Op::ARRAYPOP: need = 3; effect = -3; return;
    case Op::ARRAYPUT: need = 3; effect = -2; return;
    // The argument count sits after the 2-byte symbol index. E.g. n = 3 needs 3 values and leaves
    // 1 result, an effect of -2.
    case Op::CALL: { int n = rd16(p + 2); need = n; effect = 1 - n; return; }
    // The callee value lies under its n arguments, so n + 1 values collapse to one result.
    case Op::CALLV: { int n = rd16(p + 2); need = n + 1; effect = -n; return; }
    case Op::CALLSTACK: { int n = rd16(p); need = n + 1; effect = -n; return; }
    case Op::SEND: { int n = rd16(p + 2); need = n + 1; effect = -n; return; }
    case Op::SENDV: { int n = rd16(p + 2); need = n + 2; effect = -n - 1; return; }
    // The receiver and the message both lie on the stack under the n arguments.
    case Op::SENDSTACK: { int n = rd16(p); need = n + 2; effect = -n - 1; return; }
    case Op::ARRAYGEN: { int n = rd16(p); need = n; effect = 1 - n; return; }
    case Op::ARRAYGENV: { int n = rd16(p); need = n + 1; effect = -n; return; }
    // Each entry is a key and a value; e.g. n = 2 takes 4 values and leaves the new hash.
    case Op::HASHGEN: { int n = rd16(p); need = 2 * n; effect = 1 - 2 * n; return; }
    // The count is a single byte, and each enumerated variable takes two values.
    case Op::ENUMSTART: { int n = p[0]; need = 2 * n; effect = 1 - 2 * n; return; }
    default:
      // A need no depth can reach makes verifyStack refuse any opcode not listed.
      need = 1 << 20;   // unknown: refuse
      return;
  }
}

// Follows every path through a function and refuses it when some instruction
// could take more values than its own code pushed.
bool verifyStack(const Function& f, std::string& why) {
  // Depth per code offset, with -1 for not yet reached; there is one extra slot so that offset n,
  // the end of the code, can be a target.
  size_t n = f.codeLen;
  std::vector<int> depth(n + 1, -1);
  std::vector<size_t> work;
  // Keeps the smallest depth that reaches each offset and queues the offset again whenever that
  // depth drops, so each instruction is checked against its worst case. E.g. an offset first
  // reached at depth 3 and later at 1 is checked again at 1.
  auto reach = [&](size_t at, int d) {
    if (at > n) return;
    if (depth[at] < 0 || d < depth[at]) {
      depth[at] = d;
      work.push_back(at);
    }
  };
  reach(0, 0);
  while (!work.empty()) {
    size_t at = work.back();
    work.pop_back();
    // Offset n is the end of the image code, where nothing more is checked.
    if (at >= n) continue;
    int d = depth[at];
    Op op = (Op)f.code[at];
    const uint8_t* p = f.code + at + 1;
    int need, effect;
    stackUse(op, p, need, effect);
    if (need > d) {
      why = "stack";
      return false;
    }
    int ob = opOperandBytes(op);
    // A variable-length instruction has 4 fixed operand bytes plus 2 bytes per count read at p+2,
    // the layout MAKEBLOCK uses.
    size_t next = at + 1 + (ob < 0 ? 4 + 2 * (size_t)rd16(p + 2) : (size_t)ob);
    int nd = d + effect;
    switch (op) {
      // JUMP and SEQEND continue only at their target, never at the next instruction.
      case Op::JUMP: case Op::SEQEND:
        reach(rd32(p), nd);
        continue;
      case Op::RETURN: case Op::RETVALUE:
        continue;
      case Op::JUMPFALSE: case Op::JUMPTRUE:
        reach(rd32(p), nd);
        break;
      case Op::SEQBEGIN:
        // The recover target is entered with one more value than the depth here. The all-ones
        // operand marks a sequence with no recover target.
        if (rd32(p) != 0xFFFFFFFFu) reach(rd32(p), d + 1);
        break;
      case Op::ALWAYSBEGIN:
        // ALWAYSBEGIN's target is entered at the depth before the instruction.
        reach(rd32(p), d);
        break;
      default:
        break;
    }
    reach(next, nd);
  }
  return true;
}

// Checks every operand of every instruction against the module's tables, so
// that a malformed image is refused instead of read out of bounds.
bool verify(const Module& m, std::string& why) {
  size_t nsym = m.img.symbols.size();
  for (const Function& f : m.funcs) {
    const uint8_t* c = f.code;
    size_t n = f.codeLen;
    // Marks every offset where an instruction starts; the end offset n is marked too, so a jump to
    // the end counts as valid.
    std::vector<bool> starts(n + 1, false);
    std::vector<uint32_t> targets;
    starts[n] = true;
    for (size_t at = 0; at < n;) {
      starts[at] = true;
      uint8_t opb = c[at];
      // Opcodes at or above Op::Count_ are refused before opOperandBytes sees them.
      if (opb >= (uint8_t)Op::Count_) { why = "bad opcode"; return false; }
      Op op = (Op)opb;
      int ob = opOperandBytes(op);
      size_t len = 1 + (ob < 0 ? 4 : ob);
      // The whole instruction, opcode and operands, must fit inside the code.
      if (at + len > n) { why = "truncated"; return false; }
      const uint8_t* p = c + at + 1;
      switch (op) {
        case Op::PUSHCONST:
          if (rd16(p) >= f.consts.size()) { why = "const"; return false; }
          break;
        case Op::PUSHFUNCSYM: case Op::PUSHMEMVAR: case Op::POPMEMVAR: case Op::PUSHMEMVARREF:
        case Op::PUSHFIELD: case Op::POPFIELD: case Op::PUSHVAR: case Op::POPVAR: case Op::PUSHVARREF:
        case Op::PUSHALIASED: case Op::POPALIASED: case Op::PRIVATE: case Op::PUBLIC:
        case Op::PARAMETER: case Op::CALL: case Op::CALLV: case Op::SEND: case Op::SENDV:
          if (rd16(p) >= nsym) { why = "symbol"; return false; }
          break;
        case Op::PUSHLOCAL: case Op::POPLOCAL: case Op::PUSHLOCALREF: {
          uint16_t l = rd16(p);
          // Local indexes are 1-based and must lie within f.locals, which loadImage has already
          // raised to at least the parameter count.
          if (l < 1 || l > f.locals) { why = "local"; return false; }
          break;
        }
        case Op::PUSHOUTER: case Op::POPOUTER: case Op::PUSHOUTERREF: {
          uint16_t k = rd16(p);
          // Outer variables exist only inside blocks and are 1-based within the block's captures.
          if (!(f.flags & kFuncBlock) || k < 1 || k > f.captures) { why = "outer"; return false; }
          break;
        }
        case Op::PUSHSTATIC: case Op::POPSTATIC: case Op::PUSHSTATICREF: {
          uint16_t k = rd16(p);
          // Static indexes are 1-based across the whole module.
          if (k < 1 || k > m.img.staticCount) { why = "static"; return false; }
          break;
        }
        case Op::JUMP: case Op::JUMPFALSE: case Op::JUMPTRUE: case Op::SEQEND: case Op::ALWAYSBEGIN:
          // A target may equal n (the end). Targets are checked only after the scan, once every
          // instruction start is known.
          if (rd32(p) > n) { why = "jump"; return false; }
          targets.push_back(rd32(p));
          break;
        case Op::SEQBEGIN:
          if (rd32(p) > n && rd32(p) != 0xFFFFFFFFu) { why = "jump"; return false; }
          if (rd32(p) != 0xFFFFFFFFu) targets.push_back(rd32(p));
          break;
        case Op::ENUMSTART:
          // An enumeration must name at least one variable.
          if (p[0] == 0) { why = "enum"; return false; }
          break;
        case Op::MAKEBLOCK: {
          uint16_t fi = rd16(p);
          uint16_t k = rd16(p + 2);
          // Length is the opcode, a 2-byte function index, a 2-byte count and 2 bytes per capture;
          // e.g. k = 2 gives 9 bytes.
          len = 5 + 2 * (size_t)k;
          if (at + len > n) { why = "truncated"; return false; }
          // The target must be a block function whose declared capture count equals k.
          if (fi >= m.funcs.size() || !(m.funcs[fi].flags & kFuncBlock) || m.funcs[fi].captures != k) {
            why = "block";
            return false;
          }
          for (uint16_t i = 0; i < k; ++i) {
            uint16_t cap = rd16(p + 4 + 2 * i);
            // Set high bit: capture an outer variable of the enclosing block, allowed only inside
            // a block; e.g. 0x8002 is its second capture. Otherwise the value is a 1-based local.
            if (cap & 0x8000) {
              if (!(f.flags & kFuncBlock) || (cap & 0x7FFF) < 1 || (cap & 0x7FFF) > f.captures) {
                why = "capture";
                return false;
              }
            } else if (cap < 1 || cap > f.locals) {
              why = "capture";
              return false;
            }
          }
          break;
        }
        default:
          break;
      }
      at += len;
    }
    for (uint32_t t : targets)
      if (!starts[t]) { why = "jump into an instruction"; return false; }
    // The stack check runs only after every operand is proven in range, since stackUse reads
    // counts from those operands.
    if (!verifyStack(f, why)) return false;
  }
  return true;
}

// Turns an image constant into a runtime value; an unknown kind gives nil.
Value constantValue(const Constant& k) {
  switch (k.kind) {
    case Constant::Integer: return Value::integer(k.i, k.width);
    case Constant::Double: return Value::number(k.d, k.width, k.dec);
    case Constant::String: return Value::string(k.s);
    case Constant::Date: return Value::date((int32_t)k.i);
    case Constant::Timestamp: return Value::timestamp((int32_t)k.i, k.ms);
  }
  return Value();
}

// Compiled macros by key: the text plus prefixes for the assignable and shortcut settings. The
// cache holds one reference to each module.
struct MacroCache {
  std::unordered_map<std::string, Module*> byText;
};
MacroCache& macroCache() {
  static MacroCache* c = new MacroCache();
  return *c;
}

std::vector<std::function<void()>>& initHooks() {
  static std::vector<std::function<void()>> h;
  return h;
}

}  // namespace

BlockObj::~BlockObj() {
  gcUnlink(this);
  if (mod) moduleRelease(mod);
}

void moduleAddRef(Module* m) { ++m->refs; }
// Symbols of static functions may live on in symbol values and class tables
// after their module is gone; they are recycled by name instead of freed.
static std::unordered_multimap<std::string, Symbol*>& deadSymbols() {
  static auto* d = new std::unordered_multimap<std::string, Symbol*>();
  return *d;
}
// Reuses a parked symbol of the same name if one exists, so a symbol value kept from an unloaded
// module becomes bound to the new module's function.
static Symbol* privateSymbol(const std::string& name) {
  auto& d = deadSymbols();
  auto it = d.find(name);
  if (it != d.end()) {
    Symbol* s = it->second;
    d.erase(it);
    return s;
  }
  auto* s = new Symbol();
  s->name = name;
  return s;
}
// At zero references, each private symbol loses its function and is parked for reuse, and only
// then is the module deleted.
void moduleRelease(Module* m) {
  if (--m->refs == 0) {
    for (Symbol* s : m->privateSyms) {
      s->func = nullptr;
      deadSymbols().emplace(s->name, s);
    }
    delete m;
  }
}

static std::unordered_set<uint64_t>& loadedSerials() {
  static auto* s = new std::unordered_set<uint64_t>();
  return *s;
}
// Serial 0 is never loaded, since serials start at 1.
bool moduleSerialLoaded(uint64_t serial) { return serial && loadedSerials().count(serial); }
// Walks outward from the caller's frame, skipping native frames and macro modules; it gives 0 when
// no script module is found.
uint64_t callerModuleSerial() {
  for (int lvl = 1; lvl < 100000; ++lvl) {
    Frame* f = frameAtLevel(lvl);
    if (!f) return 0;
    if (f->fn && f->fn->mod && !f->fn->mod->isMacro) return f->fn->mod->serial;
  }
  return 0;
}

Module* loadImage(std::string_view bytes, bool macro, std::string* err) {
  static uint64_t nextSerial = 0;
  auto* m = new Module();
  // Serials are unique within the process and never 0.
  m->serial = ++nextSerial;
  if (!readImage(bytes, m->img)) {
    delete m;
    if (err) *err = "image";
    return nullptr;
  }
  m->isMacro = macro;
  m->fileName = "pcode.hrb";
  size_t nf = m->img.funcs.size();
  m->funcs.resize(nf);
  for (size_t i = 0; i < nf; ++i) {
    const FuncImage& fi = m->img.funcs[i];
    Function& f = m->funcs[i];
    f.mod = m;
    f.name = fi.name;
    f.flags = fi.flags;
    f.params = fi.paramCount;
    // Parameters occupy the first locals, so the local count is at least the parameter count.
    f.locals = std::max(fi.localCount, fi.paramCount);
    f.captures = fi.captureCount;
    f.line = fi.line;
    f.codeBuf = fi.code;
    // The extra RETURN makes running past the last instruction return. codeLen leaves it out, so
    // verification covers only the image's own bytes.
    f.codeBuf.push_back((char)Op::RETURN);
    f.code = reinterpret_cast<const uint8_t*>(f.codeBuf.data());
    f.codeLen = fi.code.size();
    for (const Constant& k : fi.consts) f.consts.push_back(constantValue(k));
  }
  std::string why;
  // Verification comes before any symbol is bound, so a refused image leaves the global symbol
  // table untouched.
  if (!verify(*m, why)) {
    delete m;
    if (err) *err = why;
    return nullptr;
  }
  m->statics = newArray(m->img.staticCount);
  size_t ns = m->img.symbols.size();
  m->syms.assign(ns, nullptr);
  m->msgSyms.assign(ns, nullptr);
  m->directFn.assign(ns, nullptr);
  for (size_t i = 0; i < ns; ++i) {
    const ModuleSymbol& ms = m->img.symbols[i];
    if (ms.func >= 0 && (size_t)ms.func < nf) {
      Function* fn = &m->funcs[ms.func];
      // Static, INIT and EXIT functions get a private symbol and a direct function entry, so their
      // names never enter the global table.
      bool hidden = (ms.scope & (kScopeStatic | kScopeInit | kScopeExit)) ||
                    (fn->flags & (kFuncStatic | kFuncInit | kFuncExit));
      if (hidden) {
        Symbol* ps = privateSymbol(ms.name);
        ps->func = fn;
        ps->scope = ms.scope;
        fn->sym = ps;
        m->syms[i] = ps;
        m->directFn[i] = fn;
        m->privateSyms.push_back(ps);
      } else {
        Symbol* g = getSymbol(ms.name);
        m->syms[i] = g;
        fn->sym = g;
        // The first definition of a global name wins. boundHere records only the names this module
        // bound, so unloading clears just those.
        if (!symbolHasFunction(g)) {
          g->func = fn;
          m->boundHere.push_back(g);
        }
      }
    } else {
      // A name this module does not define resolves through the global symbol.
      m->syms[i] = getSymbol(ms.name);
    }
  }
  // A message is looked up by its global name even when a static function
  // of the module has the same name.
  for (size_t i = 0; i < ns; ++i) m->msgSyms[i] = getSymbol(m->img.symbols[i].name);
  for (Function& f : m->funcs)
    if (!f.sym) f.sym = nullptr;
  // This reference stands for the loaded state; unloadModule releases it.
  moduleAddRef(m);
  m->loaded = true;
  // Macro modules are kept out of loadedSerials, so moduleSerialLoaded never reports them.
  if (!macro) loadedSerials().insert(m->serial);
  return m;
}

// Takes a module out of service: its public names stop resolving to it.
static void unloadModule(Module* m) {
  // A second unload does nothing.
  if (!m->loaded) return;
  m->loaded = false;
  loadedSerials().erase(m->serial);
  for (Symbol* g : m->boundHere) {
    Function* f = static_cast<Function*>(g->func);
    // A name is cleared only while it still points at this module's function.
    if (f && f->mod == m) g->func = nullptr;
  }
  for (Symbol* ps : m->privateSyms) ps->func = nullptr;
  // drop the statics: breaks cycles through them and frees what they hold
  Value st = std::move(m->statics);
  m->statics = newArray(m->img.staticCount);
  st = Value();
  // Drops the load reference; blocks and frames still holding the module keep it alive until they
  // release it.
  moduleRelease(m);
}

// Takes a module out of service for the script functions that hold modules
// (HB_HRBLOAD/HB_HRBUNLOAD).
void moduleUnload(Module* m) { unloadModule(m); }

// The module's privates symbols may still be referenced by symbol values and
// class methods after unload; they are kept (without function) while the
// module lives.

Function* macroFunction(const std::string& text, bool assignable, std::string& err, Module** out) {
  auto& cache = macroCache();
  bool shortcuts = (macroSwitches() & 8) != 0;
  // Separate keys keep compilations under different switch settings apart; e.g. text "a",
  // assignable, with shortcuts off gives "=!a".
  std::string key = std::string(assignable ? "=" : "") + (shortcuts ? "" : "!") + text;
  auto it = cache.byText.find(key);
  if (it != cache.byText.end()) {
    *out = it->second;
    return &it->second->funcs[0];
  }
  auto img = compileMacro(text, assignable, err, shortcuts);
  if (!img) return nullptr;
  Module* m = loadImage(*img, true, &err);
  // A module with no function is released at once, and the caller gets null with err as set by the
  // compiler or loader.
  if (!m || m->funcs.empty()) {
    if (m) moduleRelease(m);
    return nullptr;
  }
  m->fileName = "";
  // Past 4000 entries the whole cache is dropped at once; modules still in use survive through
  // their other references.
  if (cache.byText.size() > 4000) {
    // drop the oldest texts; modules in use stay alive through their counts
    for (auto& [k, mod] : cache.byText) moduleRelease(mod);
    cache.byText.clear();
  }
  cache.byText.emplace(key, m);
  *out = m;
  return &m->funcs[0];
}

// ---- running images -------------------------------------------------------

static void runProcedure(Module* m, Function* fn) {
  // Calls fn with no arguments at the current stack top, then pops and clears the one result slot.
  VmState& s = vm();
  Value* at = s.sp;
  callFunctionAt(fn, fn->sym, at, 0, nullptr, nullptr);
  *--s.sp = Value();
}

// Runs EXIT procedures with any pending request put aside.
static void runExits(Module* m) {
  // Each EXIT procedure starts with no request pending. A QUIT stops the remaining ones and takes
  // precedence; otherwise the saved request and break value are restored.
  VmState& s = vm();
  int req = s.request;
  Value bv = std::move(s.breakValue);
  s.request = kReqNone;
  for (Function& f : m->funcs)
    if (f.flags & kFuncExit) {
      runProcedure(m, &f);
      if (s.request == kReqQuit) break;
      s.request = kReqNone;
    }
  if (req != kReqNone && s.request != kReqQuit) {
    s.request = req;
    s.breakValue = std::move(bv);
  }
}

Value hrbRun(const Value& image, const Value* args, int n) {
  VmState& s = vm();
  // A non-string or empty image raises subcode 6103, with the image and the arguments as the
  // error's arguments.
  if (!image.isString() || image.strLen() == 0) {
    ErrorSpec e;
    e.genCode = EG_ARG;
    e.subCode = 6103;
    e.operation = "HB_HRBRUN";
    e.args = newArray(0);
    arr(e.args)->items.push_back(image);
    for (int i = 0; i < n; ++i) arr(e.args)->items.push_back(args[i]);
    return raiseError(e);
  }
  std::string why;
  Module* m = loadImage(image.str(), false, &why);
  if (!m) {
    ErrorSpec e;
    e.genCode = EG_OPEN;
    e.subCode = 6102;
    return raiseError(e);
  }
  // With two references held, unloadModule drops one and the final moduleRelease the other, so the
  // module lives through its EXIT procedures.
  moduleAddRef(m);   // our own hold until the end of this run
  // Every called name must be known before anything runs.
  for (size_t i = 0; i < m->img.symbols.size(); ++i) {
    const ModuleSymbol& ms = m->img.symbols[i];
    if (!(ms.use & kUseFunc) || ms.func >= 0) continue;
    Symbol* g = m->syms[i];
    // An external call resolves when the name has a script function, or a native function or
    // closure whose scope is not static.
    bool ok = g->func || ((g->native || g->closure) && !(g->scope & kScopeStatic));
    if (!ok) {
      ErrorSpec e;
      e.genCode = EG_ARG;
      e.subCode = 6101;
      e.description = "Unknown or unregistered function symbol";
      e.operation = ms.name;   // copied before the module goes
      unloadModule(m);
      moduleRelease(m);
      return raiseError(e);
    }
  }
  Value result;
  // Marks the thread list, so that threads started during this run can be stopped afterwards.
  uint64_t threadMark = threadsMark();
  // The static initialiser runs first, then INIT procedures in reverse order; any pending request
  // stops further setup and the start call.
  if (m->img.staticInit >= 0 && (size_t)m->img.staticInit < m->funcs.size()) {
    runProcedure(m, &m->funcs[m->img.staticInit]);
  }
  // INIT procedures run last-written first.
  for (size_t i = m->funcs.size(); i-- > 0 && !s.request;)
    if (m->funcs[i].flags & kFuncInit) runProcedure(m, &m->funcs[i]);
  if (!s.request) {
    // The start function is the one flagged kFuncFirst; failing that, the first function that is
    // not INIT, EXIT, block, static initialiser or macro.
    Function* start = nullptr;
    for (Function& f : m->funcs)
      if (f.flags & kFuncFirst) {
        start = &f;
        break;
      }
    if (!start)
      for (Function& f : m->funcs)
        if (!(f.flags & (kFuncInit | kFuncExit | kFuncBlock | kFuncStaticInit | kFuncMacro))) {
          start = &f;
          break;
        }
    if (start) {
      Value* at = s.sp;
      for (int i = 0; i < n; ++i) *s.sp++ = args[i];
      Symbol* sym = start->sym;
      // When the start function's global name was already bound to another function, the call goes
      // through the symbol to that bound function.
      if (sym && sym->func != start && symbolHasFunction(sym)) callSymbolAt(sym, at, n);
      else callFunctionAt(start, sym, at, n, nullptr, nullptr);
      result = std::move(at[0]);
      *--s.sp = Value();
    }
  }
  // Threads the run started end with it: they may run the module's code.
  threadsStopFrom(threadMark);
  runExits(m);
  unloadModule(m);
  moduleRelease(m);
  collectGarbage();
  // A pending request (BREAK or QUIT) discards the result and gives nil.
  return s.request ? Value() : result;
}

// Compiler messages go to the caller's vector when one is given, otherwise to standard error. A
// failed compilation gives nil; success gives the image bytes as a string.
Value compileFromBuffer(std::string_view text, const std::vector<std::string>& args,
                        std::vector<std::string>* messages) {
  CompileOptions opts = parseCompileArgs(args);
  std::vector<std::string> msgs;
  auto img = compileModule(text, opts, msgs);
  if (messages) {
    messages->insert(messages->end(), msgs.begin(), msgs.end());
  } else {
    for (auto& m : msgs) terminal().outErr(m + "\n");
  }
  if (!img) return Value();
  return Value::string(std::move(*img));
}

// ---- native to script -------------------------------------------------------

Value evalBlock(const Value& block, const Value* args, int n) {
  VmState& s = vm();
  BlockObj* b = blockOf(block);
  // A pending QUIT or a value that is not a block gives nil without calling anything.
  if (!b || s.request == kReqQuit) return Value();
  // Keeps 64 slots of headroom; when the stack is nearly full, nil is returned instead of making
  // the call.
  if (s.sp + n + 64 >= s.stackEnd) return Value();
  // A break left pending by an earlier callback waits while this one runs.
  int savedReq = s.request;
  Value savedVal;
  if (savedReq) {
    savedVal = std::move(s.breakValue);
    s.request = kReqNone;
  }
  // The copy keeps the block alive for the length of the call.
  Value keep = block;
  Value* at = s.sp;
  for (int i = 0; i < n; ++i) *s.sp++ = args[i];
  callBlockAt(b, at, n);
  Value r = std::move(at[0]);
  // Clears every slot the call left above the base before lowering the stack pointer.
  for (Value* p = at; p < s.sp; ++p) *p = Value();
  s.sp = at;
  // The saved request comes back only when the block raised none of its own.
  if (savedReq && s.request == kReqNone) {
    s.request = savedReq;
    s.breakValue = std::move(savedVal);
  }
  return r;
}

Value evalValue(const Value& v, const Value* args, int n) {
  if (v.type == Type::Block) return evalBlock(v, args, n);
  return v;
}

// Resolves the name through getSymbol; the stack handling is the same as in evalBlock, without the
// request saving.
Value callFunction(std::string_view name, const Value* args, int n) {
  VmState& s = vm();
  Symbol* sym = getSymbol(name);
  if (s.sp + n + 64 >= s.stackEnd) return Value();
  Value* at = s.sp;
  for (int i = 0; i < n; ++i) *s.sp++ = args[i];
  callSymbolAt(sym, at, n);
  Value r = std::move(at[0]);
  for (Value* p = at; p < s.sp; ++p) *p = Value();
  s.sp = at;
  return r;
}

// Wraps a C++ callable in a block value; a null definer is stored as "".
Value newNativeBlock(std::function<void(Ctx&)> fn, const char* definer) {
  auto* b = new BlockObj();
  b->native = std::move(fn);
  b->definer = definer ? definer : "";
  return Value::fromObj(Type::Block, b);
}

void addInitHook(std::function<void()> fn) { initHooks().push_back(std::move(fn)); }

// Only the first call has any effect.
void engineInit(int argc, char** argv) {
  static bool done = false;
  if (done) return;
  done = true;
  (void)argc;
  (void)argv;
  // Script calls recurse on the C++ stack: let the main thread's stack grow
  // to 64 MB (Linux grows it on demand up to the soft limit).
  rlimit rl{};
  // The soft stack limit is raised to 64 MB (67,108,864 bytes) only when it is finite, below that
  // size, and allowed by the hard limit.
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < (64u << 20)) {
    rlim_t want = 64u << 20;
    if (rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= want) {
      rl.rlim_cur = want;
      setrlimit(RLIMIT_STACK, &rl);
    }
  }
  // The VM state is built before the init hooks run, which go in registration order.
  vm();
  for (auto& h : initHooks()) h();
}

void engineShutdown() {
  // Threads are stopped first and pending requests cleared, so that the memvars, work areas and
  // garbage are then torn down with no script still running.
  threadsStopFrom(0);
  VmState& s = vm();
  s.request = kReqNone;
  memvarClearAll();
  rdd::closeAll();
  collectGarbage();
}

}  // namespace xb

// Code generation for expressions, lvalues and code blocks.
#include "compiler_impl.h"

namespace xb::comp {

// ---- emission helpers --------------------------------------------------------

FuncImage& Compiler::func() { return mod_.funcs[(size_t)fs_->funcIndex]; }
// code() and func() both follow fs_. When genBlock switches fs_, all emission goes to the block's
// image until fs_ is restored.
std::string& Compiler::code() { return func().code; }

void Compiler::emit(Op op) { emit8((uint8_t)op); }

// Returns the offset of the four-byte target rather than of the opcode. patch() needs that offset
// to fill in the target once it is known.
size_t Compiler::emitJump(Op op, uint32_t target) {
  emit(op);
  size_t p = code().size();
  emit32(target);
  return p;
}

// Writes the target in the same little-endian layout that emit32 uses.
void Compiler::patch(size_t p, uint32_t target) {
  std::string& c = code();
  c[p] = (char)(target & 0xFF);
  c[p + 1] = (char)((target >> 8) & 0xFF);
  c[p + 2] = (char)((target >> 16) & 0xFF);
  c[p + 3] = (char)((target >> 24) & 0xFF);
}

void Compiler::emitLine(int ln) {
  if (ln <= 0) return;
  if (fs_->lastLinePos != SIZE_MAX && fs_->lastLinePos + 5 == code().size()) {
    patch(fs_->lastLinePos + 1, (uint32_t)ln);
  } else {
    fs_->lastLinePos = code().size();
    emit(Op::LINE);
    emit32((uint32_t)ln);
  }
  fs_->lastLine = ln;
}

// Symbols are shared by the whole module and deduplicated by name. A repeat request ORs the new
// use bits into the existing entry, so one name can serve as function, memvar and field at once.
uint16_t Compiler::symbol(const std::string& name, uint8_t use) {
  auto it = symIndex_.find(name);
  if (it != symIndex_.end()) {
    mod_.symbols[it->second].use |= use;
    return it->second;
  }
  // Indices are 16 bits wide. At the limit, error 53 is reported once per statement through
  // failed_, and index 0 is returned so that generation can go on.
  if (mod_.symbols.size() >= 0xFFFF) {
    if (!failed_) { error(53); failed_ = true; }
    return 0;
  }
  uint16_t idx = (uint16_t)mod_.symbols.size();
  ModuleSymbol s;
  s.name = name;
  s.use = use;
  mod_.symbols.push_back(std::move(s));
  symIndex_[name] = idx;
  return idx;
}

// The per-function pool does not deduplicate; strings go through strConst for that.
uint16_t Compiler::constant(const Constant& c) {
  auto& consts = func().consts;
  if (consts.size() >= 0xFFFF) {
    if (!failed_) { error(53); failed_ = true; }
    return 0;
  }
  consts.push_back(c);
  return (uint16_t)(consts.size() - 1);
}

// Equal strings within one function share a single pool entry through the strConsts map.
uint16_t Compiler::strConst(const std::string& s) {
  auto it = fs_->strConsts.find(s);
  if (it != fs_->strConsts.end()) return it->second;
  Constant c;
  c.kind = Constant::String;
  c.s = s;
  uint16_t i = constant(c);
  fs_->strConsts[s] = i;
  return i;
}

// A temporary is a new local slot after all declared ones; slots are 1-based because of the
// pre-increment. At the limit, error 52 is reported once per statement and slot 1 is returned.
uint16_t Compiler::newTemp() {
  if (fs_->localCount >= 0xFFF0) {
    if (!failed_) { error(52, "", ""); failed_ = true; }
    return 1;
  }
  return ++fs_->localCount;
}

// ---- variables ------------------------------------------------------------------

const VarDecl* Compiler::findDecl(const FuncState* fs, const std::string& name) const {
  // byName records the newest declaration of a name, so a redeclaration shadows earlier entries.
  // The older entries stay in vars.
  auto it = fs->byName.find(name);
  return it == fs->byName.end() ? nullptr : &fs->vars[it->second];
}

void Compiler::addDecl(FuncState* fs, VarDecl d) {
  fs->byName[d.name] = fs->vars.size();
  fs->vars.push_back(std::move(d));
}

// Gives the 1-based capture slot of a name in block fs, adding a capture when an enclosing scope
// holds it as a local. If the parent is a block that does not declare the name, the parent
// captures it first, and the source becomes 0x8000|k, meaning the parent's capture slot k. For
// example, a function local in slot 2 is captured by block A with source 2; block B nested in A
// then gets source 0x8001. The result is 0 for names that are not outer locals and -1 after an
// error.
int Compiler::captureIndex(FuncState* fs, const std::string& name, int ln) {
  for (size_t i = 0; i < fs->captureNames.size(); ++i)
    if (fs->captureNames[i] == name) return (int)i + 1;
  FuncState* p = fs->parent;
  if (!p) return 0;
  uint16_t src;
  if (const VarDecl* d = findDecl(p, name)) {
    if (d->kind != VarKind::Local) return 0;
    // A parameter of an enclosing block is reported as error 5 instead of being captured.
    if (d->blockParam && p->isBlock) {
      error(5, name, "", ln);
      return -1;
    }
    src = d->index;
  } else if (p->isBlock) {
    int k = captureIndex(p, name, ln);
    if (k <= 0) return k;
    src = (uint16_t)(0x8000 | k);
  } else {
    return 0;
  }
  // The limit stays below 0x8000 because the high bit of a source marks a capture of a capture.
  if (fs->captureNames.size() >= 0x7FFF) {
    error(52, name, "", ln);
    return -1;
  }
  fs->captureNames.push_back(name);
  fs->captureSrc.push_back(src);
  return (int)fs->captureNames.size();
}

// Walks from the current scope outward through enclosing blocks and stops after the first real
// function, so one function never sees another function's locals. A local of the current scope is
// used directly, and a local of an enclosing scope becomes a capture. Statics, memvars and fields
// resolve wherever they are found. File scope is checked last.
Compiler::Resolved Compiler::resolve(const std::string& name, int ln) {
  for (FuncState* fs = fs_; fs; fs = fs->parent) {
    if (const VarDecl* d = findDecl(fs, name)) {
      switch (d->kind) {
        case VarKind::Local:
          // The hidden Self slot is treated as undeclared in its own function, which makes
          // genVarPush emit PUSHSELF.
          if (d->hiddenSelf && fs == fs_) return {Resolved::Undeclared, 0};
          if (fs == fs_) return {Resolved::Local, d->index};
          break;   // an outer local: captured below
        case VarKind::Static: return {Resolved::Static, d->index};
        case VarKind::Memvar: return {Resolved::Memvar, 0};
        case VarKind::Field: return {Resolved::Field, 0};
      }
      int k = captureIndex(fs_, name, ln);
      if (k > 0) return {Resolved::Outer, (uint16_t)k};
      return {Resolved::Undeclared, 0};
    }
    // Reaching a non-block scope ends the walk at the function boundary.
    if (!fs->isBlock) break;
  }
  if (const VarDecl* d = findDecl(&fileScope_, name)) {
    if (d->kind == VarKind::Static) return {Resolved::Static, d->index};
    if (d->kind == VarKind::Memvar) return {Resolved::Memvar, 0};
    if (d->kind == VarKind::Field) return {Resolved::Field, 0};
  }
  // Reached when a block names an undeclared SELF. A hidden local is added to the outermost
  // function and captured through every enclosing block. genBlock fills that local just before
  // MAKEBLOCK.
  if (name == "SELF" && fs_->isBlock) {
    // a block inside a method sees the method's Self: keep it in a hidden
    // local of the function, set right before each block is made
    FuncState* top = fs_;
    while (top->parent) top = top->parent;
    // If no local slot is left, SELF falls through to Undeclared.
    if (top->localCount < 0xFFF0) {
      VarDecl d{"SELF", VarKind::Local, ++top->localCount, false, true};
      addDecl(top, d);
      int k = captureIndex(fs_, name, ln);
      if (k > 0) return {Resolved::Outer, (uint16_t)k};
    }
  }
  return {Resolved::Undeclared, 0};
}

// The opcode follows the resolved kind, and ref selects the by-reference variant. A field taken by
// reference goes through PUSHVARREF with the memvar use bit. Any other undeclared name becomes a
// run-time PUSHVAR flagged for memvar or field, except SELF read by value, which becomes PUSHSELF.
void Compiler::genVarPush(const std::string& name, int ln, bool ref) {
  Resolved r = resolve(name, ln);
  switch (r.k) {
    case Resolved::Local: emitOp16(ref ? Op::PUSHLOCALREF : Op::PUSHLOCAL, r.index); break;
    case Resolved::Outer: emitOp16(ref ? Op::PUSHOUTERREF : Op::PUSHOUTER, r.index); break;
    case Resolved::Static: emitOp16(ref ? Op::PUSHSTATICREF : Op::PUSHSTATIC, r.index); break;
    case Resolved::Memvar: emitOp16(ref ? Op::PUSHMEMVARREF : Op::PUSHMEMVAR, symbol(name, kUseMemvar)); break;
    case Resolved::Field:
      if (ref) emitOp16(Op::PUSHVARREF, symbol(name, kUseMemvar));
      else emitOp16(Op::PUSHFIELD, symbol(name, kUseField));
      break;
    case Resolved::Undeclared:
      if (name == "SELF" && !ref) { emit(Op::PUSHSELF); break; }
      emitOp16(ref ? Op::PUSHVARREF : Op::PUSHVAR, symbol(name, kUseMemvar | kUseField));
      break;
  }
}

// Mirrors genVarPush for stores, which have no by-reference form.
void Compiler::genVarPop(const std::string& name, int ln) {
  Resolved r = resolve(name, ln);
  switch (r.k) {
    case Resolved::Local: emitOp16(Op::POPLOCAL, r.index); break;
    case Resolved::Outer: emitOp16(Op::POPOUTER, r.index); break;
    case Resolved::Static: emitOp16(Op::POPSTATIC, r.index); break;
    case Resolved::Memvar: emitOp16(Op::POPMEMVAR, symbol(name, kUseMemvar)); break;
    case Resolved::Field: emitOp16(Op::POPFIELD, symbol(name, kUseField)); break;
    case Resolved::Undeclared: emitOp16(Op::POPVAR, symbol(name, kUseMemvar | kUseField)); break;
  }
}

// Names inside a macro text are memvars looked up at run time; a declared
// local or static there can never be reached.
void Compiler::genMacroText(const std::string& text, int ln) {
  // Each &name in the text is checked against locals and statics visible from the current scope,
  // and each hit is reported once as error 42. A bare & followed by no name character is skipped.
  // The text itself is then pushed as a string constant and expanded by MACROTEXT.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    size_t j = i + 1;
    while (j < text.size() && (isalnum((unsigned char)text[j]) || text[j] == '_')) ++j;
    if (j == i + 1) continue;
    std::string n = upperName(text.substr(i + 1, j - i - 1));
    for (FuncState* fs = fs_; fs; fs = fs->parent) {
      const VarDecl* d = findDecl(fs, n);
      if (d && (d->kind == VarKind::Local || d->kind == VarKind::Static)) {
        error(42, n, "", ln);
        break;
      }
      if (!fs->isBlock) break;
    }
  }
  emitOp16(Op::PUSHCONST, strConst(text));
  emit(Op::MACROTEXT);
}

// A MacroText marked "string" is a string with embedded macros, not a target. A Send is assignable
// only with one kid, its receiver, and no arguments.
bool Compiler::isLvalue(const Expr& e) const {
  switch (e.kind) {
    case EK::Var: case EK::MemvarAlias: case EK::FieldAlias: case EK::Index:
    case EK::MacroVar: case EK::MacroExpr:
      return true;
    case EK::MacroText: return e.op != "string";
    case EK::Send: return e.kids.size() == 1;
    default: return false;
  }
}

// ---- lvalue protocol ---------------------------------------------------------------
// A target is compiled as: operands (0, 1 or 2 values), then load or store.

namespace {
// Counts the values a target needs beneath the value before load or store: array and index for
// Index, the receiver for Send, the macro value for macro forms, and the alias for an aliased
// field.
int operandCount(const Expr& t) {
  switch (t.kind) {
    case EK::Index: return 2;
    case EK::Send: case EK::MacroVar: case EK::MacroExpr: case EK::MacroText: return 1;
    case EK::FieldAlias: return t.kids.empty() ? 0 : 1;
    default: return 0;
  }
}
}  // namespace

// Pushes only the target's operands and, if given, the value. The store itself is emitted
// afterwards by storeInstr. Plain variables and memvar aliases need no operands, and a Send
// without a receiver uses the WITH OBJECT object.
void Compiler::genStore(const Expr& t, const Expr* value, bool keep) {
  // operands
  switch (t.kind) {
    case EK::Index: genExpr(*t.kids[0]); genExpr(*t.kids[1]); break;
    case EK::Send:
      if (t.kids[0]) genExpr(*t.kids[0]); else emit(Op::PUSHWITHOBJ);
      break;
    case EK::MacroVar: genVarPush(t.name, t.line, false); break;
    case EK::MacroExpr: genExpr(*t.kids[0]); break;
    case EK::MacroText: genMacroText(t.name, t.line); break;
    case EK::FieldAlias: if (!t.kids.empty()) genExpr(*t.kids[0]); break;
    default: break;
  }
  if (value) genExpr(*value);
}

// Pushes the operands once and duplicates them, so one copy feeds the load and the other the
// store. For a[i] += 1 the stack runs: a i, then DUP2 gives a i a i, then ARRAYPUSH gives a i v,
// then 1 and PLUS give a i v+1, which storeInstr writes back.
void Compiler::genOpAssign(const Expr& e, bool keep) {
  const Expr& t = *e.kids[0];
  genStore(t, nullptr, false);
  int n = operandCount(t);
  if (n == 1) emit(Op::DUP);
  if (n == 2) emit(Op::DUP2);
  // load from the duplicated operands
  switch (t.kind) {
    case EK::Index: emit(Op::ARRAYPUSH); break;
    // The current value is read by sending the message with zero arguments.
    case EK::Send: emit(Op::SEND); emit16(symbol(t.name, kUseMessage)); emit16(0); break;
    case EK::MacroVar: case EK::MacroExpr: case EK::MacroText: emit(Op::MACROPUSH); break;
    case EK::FieldAlias:
      if (t.kids.empty()) emitOp16(Op::PUSHFIELD, symbol(t.name, kUseField));
      else emitOp16(Op::PUSHALIASED, symbol(t.name, kUseField));
      break;
    case EK::MemvarAlias: emitOp16(Op::PUSHMEMVAR, symbol(t.name, kUseMemvar)); break;
    default: genVarPush(t.name, t.line, false); break;
  }
  // For a postfix form whose value is kept, the old value is parked in a temporary before INC or
  // DEC. With x equal to 5, x++ stores 6 and then PUSHLOCAL leaves 5.
  uint16_t tmp = 0;
  if (e.kind == EK::OpAssign) {
    genExpr(*e.kids[1]);
    emit(binaryOp(e.op));
  } else {
    bool post = e.kind == EK::PostInc || e.kind == EK::PostDec;
    if (post && keep) {
      tmp = newTemp();
      emit(Op::DUP);
      emitOp16(Op::POPLOCAL, tmp);
    }
    emit(e.kind == EK::PreInc || e.kind == EK::PostInc ? Op::INC : Op::DEC);
    // The new value is then stored without keep, because the result comes from the temporary.
    if (post) keep = false;
  }
  storeInstr(t, keep);
  if (tmp) emitOp16(Op::PUSHLOCAL, tmp);
}

// Expects the operands and the value already on the stack. Index uses ARRAYPUT to keep the value
// or ARRAYPOP to drop it. A Send calls the "_" prefixed message with one argument and keeps or
// pops what it returns.
void Compiler::storeInstr(const Expr& t, bool keep) {
  switch (t.kind) {
    case EK::Index: emit(keep ? Op::ARRAYPUT : Op::ARRAYPOP); return;
    case EK::Send: {
      emit(Op::SEND);
      emit16(symbol("_" + t.name, kUseMessage));
      emit16(1);
      if (!keep) emit(Op::POP);
      return;
    }
    default: break;
  }
  // With keep, the value is duplicated. If operands lie under it, the copy goes into a temporary,
  // because the store consumes operands and value together. The copy is pushed back after the
  // store.
  uint16_t tmp = 0;
  if (keep) {
    emit(Op::DUP);
    if (operandCount(t) > 0) {
      tmp = newTemp();
      emitOp16(Op::POPLOCAL, tmp);
    }
  }
  switch (t.kind) {
    case EK::MacroVar: case EK::MacroExpr: case EK::MacroText: emit(Op::MACROPOP); break;
    case EK::FieldAlias:
      if (t.kids.empty()) emitOp16(Op::POPFIELD, symbol(t.name, kUseField));
      else emitOp16(Op::POPALIASED, symbol(t.name, kUseField));
      break;
    case EK::MemvarAlias: emitOp16(Op::POPMEMVAR, symbol(t.name, kUseMemvar)); break;
    default: genVarPop(t.name, t.line); break;
  }
  if (tmp) emitOp16(Op::PUSHLOCAL, tmp);
}

// A reference is pushed for @ arguments and array elements. Macro forms evaluate to a name and
// then take a reference through MACROPUSHREF. Any other expression is pushed by value.
void Compiler::genRef(const Expr& e) {
  switch (e.kind) {
    case EK::Var: genVarPush(e.name, e.line, true); return;
    case EK::MemvarAlias: emitOp16(Op::PUSHMEMVARREF, symbol(e.name, kUseMemvar)); return;
    case EK::Index:
      genExpr(*e.kids[0]);
      genExpr(*e.kids[1]);
      emit(Op::ARRAYPUSHREF);
      return;
    case EK::MacroVar: genVarPush(e.name, e.line, false); emit(Op::MACROPUSHREF); return;
    case EK::MacroText: genMacroText(e.name, e.line); emit(Op::MACROPUSHREF); return;
    case EK::MacroExpr: genExpr(*e.kids[0]); emit(Op::MACROPUSHREF); return;
    default:
      genExpr(e);
      return;
  }
}

// Pushes arguments from index `from`, counting them. An empty argument pushes NIL and @x pushes a
// reference. "..." must come last and is accepted only in a function that takes variable
// arguments; otherwise error 16 is reported. "..." itself is not counted in argc.
void Compiler::genArgs(const std::vector<ExprP>& args, size_t from, uint16_t& argc, bool& varargs) {
  argc = 0;
  varargs = false;
  if (args.size() >= 0xFFF0) {
    error(53, "", "", args.front()->line);
    return;
  }
  for (size_t i = from; i < args.size(); ++i) {
    const Expr& a = *args[i];
    if (a.kind == EK::VarArgs) {
      if (i + 1 != args.size() || !(fs_->varargs)) {
        error(16, "...", "", a.line);
        return;
      }
      emit(Op::PUSHVARARGS);
      varargs = true;
      return;
    }
    if (a.kind == EK::Empty) emit(Op::PUSHNIL);
    else if (a.kind == EK::Ref) genRef(*a.kids[0]);
    else genExpr(a);
    ++argc;
  }
}

// A call through a macro turns the evaluated callee into a function symbol with MACROSYMBOL, then
// uses CALLSTACK. Forwarding "..." is rejected in that case. A named call takes its symbol before
// the arguments are pushed and uses CALLV when "..." was forwarded.
void Compiler::genCall(const Expr& e) {
  uint16_t argc;
  bool va;
  if (e.kind == EK::CallExpr) {
    const Expr& callee = *e.kids[0];
    if (callee.kind == EK::MacroVar) genVarPush(callee.name, callee.line, false);
    else if (callee.kind == EK::MacroText) genMacroText(callee.name, callee.line);
    else genExpr(*callee.kids[0]);
    emit(Op::MACROSYMBOL);
    genArgs(e.kids, 1, argc, va);
    if (va) { error(16, "...", "", e.line); return; }
    emitOp16(Op::CALLSTACK, argc);
    return;
  }
  uint16_t sym = symbol(e.name, kUseFunc);
  genArgs(e.kids, 0, argc, va);
  emit(va ? Op::CALLV : Op::CALL);
  emit16(sym);
  emit16(argc);
}

void Compiler::genSend(const Expr& e) {
  const Expr* recv = e.kids[0].get();
  uint16_t argc;
  bool va;
  if (!recv) {
    emit(Op::PUSHWITHOBJ);
  } else if (e.kind == EK::Send && recv->kind == EK::Var && e.name.rfind("__ENUM", 0) == 0) {
    genVarPush(recv->name, recv->line, true);   // the enumerator answers these
  } else {
    genExpr(*recv);
  }
  // For a macro message, kids[1] computes the message at run time and the arguments start at
  // kids[2]. "..." is rejected here as well.
  if (e.kind == EK::SendMacro) {
    genExpr(*e.kids[1]);
    genArgs(e.kids, 2, argc, va);
    if (va) { error(16, "...", "", e.line); return; }
    emitOp16(Op::SENDSTACK, argc);
    return;
  }
  uint16_t sym = symbol(e.name, kUseMessage);
  genArgs(e.kids, 1, argc, va);
  emit(va ? Op::SENDV : Op::SEND);
  emit16(sym);
  emit16(argc);
}

// Operator text with no match yields NOP.
Op Compiler::binaryOp(const std::string& op) const {
  if (op == "+") return Op::PLUS;
  if (op == "-") return Op::MINUS;
  if (op == "*") return Op::MULT;
  if (op == "/") return Op::DIVIDE;
  if (op == "%") return Op::MODULUS;
  if (op == "^") return Op::POWER;
  if (op == "=") return Op::EQUAL;
  if (op == "==") return Op::EXACTEQUAL;
  if (op == "!=") return Op::NOTEQUAL;
  if (op == "<") return Op::LESS;
  if (op == "<=") return Op::LESSEQUAL;
  if (op == ">") return Op::GREATER;
  if (op == ">=") return Op::GREATEREQUAL;
  if (op == "$") return Op::INSTRING;
  return Op::NOP;
}

// A block becomes its own function image, appended to the module and compiled with fs_ switched to
// a new scope whose parent is the current one. Parameters occupy local slots 1 to n and are marked
// blockParam. Every body expression but the last is compiled as a statement, and the last one is
// returned. MAKEBLOCK is then emitted in the enclosing code.
void Compiler::genBlock(const Expr& e) {
  const BlockDef& def = *e.block;
  FuncImage img;
  // PROCNAME of a block names the function it is written in
  FuncState* top = fs_;
  while (top->parent) top = top->parent;
  img.name = mod_.funcs[(size_t)top->funcIndex].name;
  img.flags = kFuncBlock | (def.varargs ? kFuncVarargs : 0);
  img.parent = fs_->funcIndex;
  img.paramCount = (uint16_t)def.params.size();
  img.line = e.line;
  int index = (int)mod_.funcs.size();
  // The image is added before the body is compiled, so nested blocks append after it and the index
  // stays fixed.
  mod_.funcs.push_back(std::move(img));

  auto bs = std::make_unique<FuncState>();
  bs->parent = fs_;
  bs->funcIndex = index;
  bs->isBlock = true;
  bs->varargs = def.varargs;
  for (size_t i = 0; i < def.params.size(); ++i) {
    VarDecl d{def.params[i], VarKind::Local, (uint16_t)(i + 1), true};
    addDecl(bs.get(), d);
  }
  bs->localCount = (uint16_t)def.params.size();
  FuncState* saved = fs_;
  fs_ = bs.get();
  emitLine(e.line);
  for (size_t i = 0; i < def.body.size(); ++i) {
    if (i + 1 < def.body.size()) {
      genStatementExpr(*def.body[i]);
    } else {
      genExpr(*def.body[i]);
      emit(Op::RETVALUE);
    }
  }
  // The image is fetched again by index, because nested blocks pushing onto funcs may have moved
  // it.
  FuncImage& f = mod_.funcs[(size_t)index];
  f.localCount = bs->localCount;
  f.captureCount = (uint16_t)bs->captureNames.size();
  // The capture list is copied because bs is destroyed when this call returns.
  std::vector<uint16_t> caps = bs->captureSrc;
  fs_ = saved;
  // In a function (not in a block), a captured hidden Self local is loaded with the current Self
  // right before MAKEBLOCK, so the block sees the Self in effect when it was created.
  if (!fs_->isBlock) {
    const VarDecl* self = findDecl(fs_, "SELF");
    if (self && self->hiddenSelf)
      for (uint16_t c : caps)
        if (c == self->index) {
          emit(Op::PUSHSELF);
          emitOp16(Op::POPLOCAL, self->index);
        }
  }
  emit(Op::MAKEBLOCK);
  emit16((uint16_t)index);
  emit16((uint16_t)caps.size());
  for (uint16_t c : caps) emit16(c);
}

// Short text for error messages; any other kind yields an empty string.
std::string Compiler::exprText(const Expr& e) const {
  switch (e.kind) {
    case EK::Int: return std::to_string(e.i);
    case EK::Dbl: {
      char b[64];
      snprintf(b, sizeof b, "%.*f", (int)e.dec, e.d);
      return b;
    }
    case EK::Str: return "\"" + e.name + "\"";
    case EK::Var: case EK::MemvarAlias: return e.name;
    case EK::Call: return e.name + "()";
    case EK::Nil: return "NIL";
    case EK::True: return ".T.";
    case EK::False: return ".F.";
    default: return "";
  }
}

// True when an initialiser is built only from literals and blocks, combined by the listed
// operators. A null kid does not make it non-constant.
bool Compiler::isConstInit(const Expr& e) const {
  switch (e.kind) {
    case EK::Nil: case EK::True: case EK::False: case EK::Int: case EK::Dbl: case EK::Str:
    case EK::Date: case EK::Timestamp: case EK::Empty: case EK::Block:
      return true;
    case EK::Array: case EK::Hash: case EK::Binary: case EK::Neg: case EK::Not: case EK::And:
    case EK::Or: case EK::IIf: case EK::List:
      for (auto& k : e.kids)
        if (k && !isConstInit(*k)) return false;
      return true;
    default:
      return false;
  }
}

// ---- expressions ------------------------------------------------------------------

void Compiler::genStatementExpr(const Expr& e) {
  // In statement context, stores run without keep and lists are handled element by element, so
  // nothing is left on the stack. Any other expression is evaluated and popped.
  switch (e.kind) {
    case EK::Assign: genStore(*e.kids[0], e.kids[1].get(), false); storeInstr(*e.kids[0], false); return;
    case EK::OpAssign: case EK::PreInc: case EK::PreDec: case EK::PostInc: case EK::PostDec:
      genOpAssign(e, false);
      return;
    case EK::List:
      for (auto& k : e.kids) genStatementExpr(*k);
      return;
    default:
      genExpr(e);
      emit(Op::POP);
  }
}

void Compiler::genExpr(const Expr& e) {
  switch (e.kind) {
    case EK::Nil: case EK::Empty: emit(Op::PUSHNIL); return;
    case EK::True: emit(Op::PUSHTRUE); return;
    case EK::False: emit(Op::PUSHFALSE); return;
    case EK::Int:
      // Integers that fit in 32 bits are inlined in PUSHINT; wider ones, such as 3000000000, go to
      // the constant pool.
      if (e.i >= INT32_MIN && e.i <= INT32_MAX) {
        emit(Op::PUSHINT);
        emit32((uint32_t)(int32_t)e.i);
      } else {
        Constant c;
        c.kind = Constant::Integer;
        c.i = e.i;
        emitOp16(Op::PUSHCONST, constant(c));
      }
      return;
    case EK::Dbl: {
      Constant c;
      c.kind = Constant::Double;
      c.d = e.d;
      c.dec = e.dec;
      emitOp16(Op::PUSHCONST, constant(c));
      return;
    }
    case EK::Str: emitOp16(Op::PUSHCONST, strConst(e.name)); return;
    case EK::Date: {
      Constant c;
      c.kind = Constant::Date;
      c.i = e.i;
      emitOp16(Op::PUSHCONST, constant(c));
      return;
    }
    case EK::Timestamp: {
      Constant c;
      c.kind = Constant::Timestamp;
      c.i = e.i;
      c.ms = e.ms;
      emitOp16(Op::PUSHCONST, constant(c));
      return;
    }
    case EK::Self: emit(Op::PUSHSELF); return;
    case EK::Var: genVarPush(e.name, e.line, false); return;
    case EK::MemvarAlias: emitOp16(Op::PUSHMEMVAR, symbol(e.name, kUseMemvar)); return;
    case EK::FieldAlias:
      if (e.kids.empty()) {
        emitOp16(Op::PUSHFIELD, symbol(e.name, kUseField));
      } else {
        genExpr(*e.kids[0]);
        emitOp16(Op::PUSHALIASED, symbol(e.name, kUseField));
      }
      return;
    // The work area is selected from kids[0], kids[1] is evaluated in it, and the previous area is
    // restored.
    case EK::AliasExpr:
      genExpr(*e.kids[0]);
      emit(Op::ALIASSELECT);
      genExpr(*e.kids[1]);
      emit(Op::ALIASRESTORE);
      return;
    case EK::Index:
      genExpr(*e.kids[0]);
      genExpr(*e.kids[1]);
      emit(Op::ARRAYPUSH);
      return;
    case EK::Send: case EK::SendMacro: genSend(e); return;
    case EK::Call: case EK::CallExpr: genCall(e); return;
    case EK::FuncRef: emitOp16(Op::PUSHFUNCSYM, symbol(e.name, kUseFunc)); return;
    // A by-reference @ is accepted only as an argument or array element, so reaching it here is
    // error 23.
    case EK::Ref: error(23, "@", "", e.line); return;
    case EK::MacroVar: genVarPush(e.name, e.line, false); emit(Op::MACROPUSH); return;
    case EK::MacroExpr: genExpr(*e.kids[0]); emit(Op::MACROPUSH); return;
    case EK::MacroText:
      // A "string" macro text leaves the expanded string itself; any other form expands the text
      // and then evaluates the resulting name or expression with MACROPUSH.
      if (e.op == "string") {
        emitOp16(Op::PUSHCONST, strConst(e.name));
        emit(Op::MACROTEXT);
      } else {
        genMacroText(e.name, e.line);
        emit(Op::MACROPUSH);
      }
      return;
    // Array elements are pushed in order, and a trailing "..." switches to ARRAYGENV.
    case EK::Array: {
      uint16_t n = 0;
      if (e.kids.size() >= 0xFFF0) { error(53, "", "", e.line); return; }
      bool va = false;
      for (auto& k : e.kids) {
        if (k->kind == EK::VarArgs) {
          if (&k != &e.kids.back() || !fs_->varargs) { error(16, "...", "", k->line); return; }
          emit(Op::PUSHVARARGS);
          va = true;
          break;
        }
        if (k->kind == EK::Ref) genRef(*k->kids[0]);
        else genExpr(*k);
        ++n;
      }
      emitOp16(va ? Op::ARRAYGENV : Op::ARRAYGEN, n);
      return;
    }
    case EK::Hash:
      if (e.kids.size() >= 0xFFF0) { error(53, "", "", e.line); return; }
      for (auto& k : e.kids) genExpr(*k);
      // Keys and values alternate in kids, so the pair count is half their number.
      emitOp16(Op::HASHGEN, (uint16_t)(e.kids.size() / 2));
      return;
    case EK::Block: genBlock(e); return;
    case EK::Assign: genStore(*e.kids[0], e.kids[1].get(), true); storeInstr(*e.kids[0], true); return;
    case EK::OpAssign: case EK::PreInc: case EK::PreDec: case EK::PostInc: case EK::PostDec:
      genOpAssign(e, true);
      return;
    case EK::Neg: genExpr(*e.kids[0]); emit(Op::NEGATE); return;
    case EK::Not: genExpr(*e.kids[0]); emit(Op::NOT); return;
    case EK::Binary:
      genExpr(*e.kids[0]);
      genExpr(*e.kids[1]);
      emit(binaryOp(e.op));
      return;
    // Without shortcuts, both sides are evaluated before AND or OR. With shortcuts, the left value
    // is duplicated; if it decides the result, the jump keeps that copy as the result. Otherwise
    // the copy is popped and the right side computes the result. For .F. .AND. f(), the JUMPFALSE
    // is taken and f() never runs.
    case EK::And: case EK::Or: {
      if (!shortcuts) {
        genExpr(*e.kids[0]);
        genExpr(*e.kids[1]);
        emit(e.kind == EK::And ? Op::AND : Op::OR);
        return;
      }
      genExpr(*e.kids[0]);
      emit(Op::DUP);
      size_t j = emitJump(e.kind == EK::And ? Op::JUMPFALSE : Op::JUMPTRUE);
      emit(Op::POP);
      genExpr(*e.kids[1]);
      patchHere(j);
      return;
    }
    // Only the chosen branch runs; both jumps land after the code of the branch they skip.
    case EK::IIf: {
      genExpr(*e.kids[0]);
      size_t jf = emitJump(Op::JUMPFALSE);
      genExpr(*e.kids[1]);
      size_t je = emitJump(Op::JUMP);
      patchHere(jf);
      genExpr(*e.kids[2]);
      patchHere(je);
      return;
    }
    // Every element but the last is evaluated and discarded, and the last one gives the value.
    case EK::List:
      for (size_t i = 0; i + 1 < e.kids.size(); ++i) genStatementExpr(*e.kids[i]);
      genExpr(*e.kids.back());
      return;
    case EK::VarArgs:
      error(16, "...", "", e.line);
      return;
  }
}

}  // namespace xb::comp

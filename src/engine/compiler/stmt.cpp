// Statements: function headers, declarations, control structures and
// expression statements. Control structures are kept on an explicit stack
// (Control), so nesting depth costs no C++ stack.
#include <cstring>

#include "compiler_impl.h"

namespace xb::comp {

namespace {
// Texts that, right after a statement's first identifier, make that identifier an operand rather
// than a keyword: assignment operators, '[' indexing, '->' aliasing, '++'/'--', ':' sends and '('
// calls. declaration() and controlStatement() check it so that, for example, `local := 5` compiles
// as an expression statement.
bool isAssignOpText(const std::string& s) {
  return s == ":=" || s == "+=" || s == "-=" || s == "*=" || s == "/=" || s == "%=" || s == "^=" ||
         s == "=" || s == "[" || s == "->" || s == "++" || s == "--" || s == ":" || s == "(";
}
}  // namespace

// The statement keyword under the cursor, upper case; keywords may be
// shortened to four letters (RETU, ENDI, OTHE ...).
std::string Compiler::stmtWord(size_t ahead) const {
  // Only these keywords accept shortening; any other word comes back whole and upper-cased.
  static const char* const kAbbrev[] = {"LOCAL", "STATIC", "MEMVAR", "FIELD", "PRIVATE", "PUBLIC",
                                        "PARAMETERS", "DECLARE", "ENDIF", "ENDDO", "ENDCASE", "OTHERWISE",
                                        "RETURN", "RECOVER", "EXTERNAL", "ANNOUNCE", "WHILE", "REQUEST"};
  const Token& t = tok(ahead);
  // A non-identifier gives an empty string, so no keyword comparison made by the callers can match
  // it.
  if (t.kind != Tok::Ident) return std::string();
  std::string w = upperName(t.text);
  // Words of three letters or fewer are returned as they are, so a shortened keyword needs at
  // least four letters.
  if (w.size() < 4) return w;
  for (const char* k : kAbbrev)
    if (w == k) return w;
  // An exact match has already been returned; otherwise the first keyword in table order whose
  // leading letters equal the word wins, e.g. 'RETU' gives 'RETURN' and 'PARAM' gives
  // 'PARAMETERS'. A word longer than a keyword never matches it, because strncmp then compares the
  // keyword's terminating zero against a letter.
  for (const char* k : kAbbrev)
    if (strncmp(k, w.c_str(), w.size()) == 0) return k;
  return w;
}

void Compiler::requireEos() {
  // A syntax error is reported only if none is recorded yet for this statement; the skip always
  // happens, so parsing resumes at the next statement.
  if (!failed_ && !atEos()) syntaxError();
  skipStatement();
}

// Once set, localDecl and memvarDecl report error 4 for any declaration that follows in the same
// function.
void Compiler::markCode() { fs_->codeSeen = true; }

void Compiler::declareVar(FuncState* fs, const std::string& name, VarKind k, int ln, uint16_t index) {
  // A null fs means a file-wide declaration.
  FuncState* scope = fs ? fs : &fileScope_;
  if (const VarDecl* old = findDecl(scope, name)) {
    const VarDecl& d = *old;
    bool newIsVar = k == VarKind::Local || k == VarKind::Static;
    bool oldIsVar = d.kind == VarKind::Local || d.kind == VarKind::Static;
    // A repeated name is error 3 if either declaration is LOCAL or STATIC, or if exactly one of
    // them is FIELD. Two FIELDs, or two memvar-kind declarations, are accepted silently and the
    // first entry is kept.
    if (newIsVar || oldIsVar || (k == VarKind::Field) != (d.kind == VarKind::Field)) {
      error(3, name, "", ln);
      return;
    }
    return;   // a memvar named again
  }
  addDecl(scope, VarDecl{name, k, index, false});
}

// ---- functions ---------------------------------------------------------------------

void Compiler::openFunction(const std::string& name, int ln, bool isStatic, bool isInit, bool isExit, bool isProc) {
  // Builds the image of a new function and binds the module symbol of its name to it; the flags
  // combine the PROCEDURE, STATIC, INIT and EXIT bits.
  FuncImage img;
  img.name = name;
  img.line = ln;
  img.flags = (isProc ? kFuncProcedure : 0) | (isStatic ? kFuncStatic : 0) | (isInit ? kFuncInit : 0) |
              (isExit ? kFuncExit : 0);
  int index = (int)mod_.funcs.size();
  uint16_t sym = symbol(name, 0);
  ModuleSymbol& s = mod_.symbols[sym];
  // A symbol that is already bound to a function is a duplicate definition: error 2 is reported,
  // but the new function still takes over the symbol.
  if (s.func >= 0) error(2, name, "", ln);
  s.func = index;
  s.scope = kScopeLocal | (isStatic ? kScopeStatic : kScopePublic);
  // INIT and EXIT overwrite the static/public scope completely, so such functions never carry
  // kScopePublic.
  if (isInit) s.scope = kScopeLocal | kScopeInit;
  if (isExit) s.scope = kScopeLocal | kScopeExit;
  // Only the first ordinary function opened in the compile (not INIT or EXIT) is marked first.
  // This includes the start procedure when statement() opens it before any other function.
  if (!isInit && !isExit && !firstAssigned_) {
    firstAssigned_ = true;
    s.scope |= kScopeFirst;
    img.flags |= kFuncFirst;
  }
  img.symbol = sym;
  mod_.funcs.push_back(std::move(img));

  // Only one FuncState exists at a time. Clearing the stack drops the previous function's state,
  // so endFunction must already have copied its counts into that function's image.
  funcStack_.clear();
  funcStack_.push_back(std::make_unique<FuncState>());
  fs_ = funcStack_.back().get();
  fs_->funcIndex = index;

}

void Compiler::beginFunction() {
  int ln = line();
  bool isStatic = false, isInit = false, isExit = false;
  if (acceptWord("STATIC")) isStatic = true;
  else if (acceptWord("INIT")) isInit = true;
  else if (acceptWord("EXIT")) isExit = true;
  // The test accepts PROCEDURE shortened to four letters. The increment that follows steps past
  // whichever keyword is present, FUNCTION or PROCEDURE.
  bool isProc = isWordPrefix("PROCEDURE", 4);
  ++pos_;
  // A new header implicitly ends the body of the previous function.
  if (inFunction_) endFunction();
  inFunction_ = true;
  if (tok().kind != Tok::Ident) {
    syntaxError();
    // keep a function open so the body still compiles
  }
  // A missing name becomes '_'. INIT and EXIT functions get a '$' suffix, so INIT PROCEDURE Setup
  // is stored as SETUP$ and does not clash with an ordinary SETUP.
  std::string name = tok().kind == Tok::Ident ? upperName(tok().text) : std::string("_");
  if (tok().kind == Tok::Ident) ++pos_;
  if (isInit || isExit) name += "$";

  openFunction(name, ln, isStatic, isInit, isExit, isProc);

  // parameters
  if (acceptOp("(")) {
    if (!acceptOp(")")) {
      for (;;) {
        // '...' makes the function variadic and takes no local slot.
        if (isOp("...")) {
          ++pos_;
          fs_->varargs = true;
        } else if (tok().kind == Tok::Ident) {
          std::string p = upperName(tok().text);
          int pl = line();
          ++pos_;
          // An `AS type` clause is read past and ignored.
          if (isWord("AS")) {
            ++pos_;
            if (tok().kind == Tok::Ident) ++pos_;
          }
          // The parameter count is capped below 0xFFF0: error 52 stops the list at that point.
          if (fs_->localCount >= 0xFFF0) {
            error(52, p, "", pl);
            break;
          }
          // The pre-increment numbers slots from 1, so the first parameter gets slot 1, the second
          // slot 2, and so on.
          uint16_t slot = ++fs_->localCount;
          declareVar(fs_, p, VarKind::Local, pl, slot);
        } else {
          syntaxError();
          break;
        }
        if (acceptOp(",")) continue;
        if (acceptOp(")")) break;
        syntaxError();
        break;
      }
    }
  }
  // At this point the declared locals are the parameters only, so FUNCTION F(a, b) gets paramCount
  // 2; '...' adds nothing.
  func().paramCount = fs_->localCount;
  requireEos();
}

void Compiler::endFunction() {
  if (!inFunction_) return;
  // Every structure still open is reported with error 17, giving its opening word and line.
  while (!fs_->ctl.empty()) {
    Control& c = fs_->ctl.back();
    error(17, c.word, "", c.line);
    fs_->ctl.pop_back();
  }
  // A closing RETURN is always emitted, so the body cannot run past its end.
  emit(Op::RETURN);
  FuncImage& f = func();
  f.localCount = fs_->localCount;
  if (fs_->varargs) f.flags |= kFuncVarargs;
  inFunction_ = false;
}

// ---- declarations -----------------------------------------------------------------------

// dims := { "[" expr { "," expr } "]" }  -- the sizes of a declared array
bool Compiler::parseDimensions(std::vector<ExprP>& dims) {
  // Returns true with dims left empty when no '[' follows. Both `[3,4]` and `[3][4]` give two size
  // expressions. Returns false after a parse or syntax error.
  if (!acceptOp("[")) return true;
  for (;;) {
    dims.push_back(parseExpr());
    if (failed_) return false;
    if (acceptOp(",")) continue;
    if (acceptOp("]")) {
      if (acceptOp("[")) continue;
      return true;
    }
    syntaxError();
    return false;
  }
}

void Compiler::localDecl(bool isStatic) {
  const char* word = isStatic ? "STATIC" : "LOCAL";
  int ln = line();
  ++pos_;
  // Once a statement has produced code in this function, a later LOCAL or STATIC is error 4; it is
  // still compiled.
  if (inFunction_ && fs_->codeSeen) error(4, word, "", ln);
  for (;;) {
    if (tok().kind != Tok::Ident) { syntaxError(); return; }
    std::string name = upperName(tok().text);
    int vl = line();
    ++pos_;
    std::vector<ExprP> dims;
    if (!parseDimensions(dims)) return;
    // `AS type`, and `AS type OF name` or `AS type CLASS name`, are read past and ignored.
    if (isWord("AS")) {
      ++pos_;
      if (tok().kind == Tok::Ident) ++pos_;
      if (isWord("OF") || isWord("CLASS")) { ++pos_; if (tok().kind == Tok::Ident) ++pos_; }
    }
    ExprP init;
    if (acceptOp(":=") || acceptOp("=")) {
      init = parseExpr();
      if (failed_) return;
    } else if (!dims.empty()) {
      init = mk(EK::Call, vl);
      init->name = "ARRAY";
      init->kids = std::move(dims);
    }
    // The counter checked is the module's static count or the function's local count. At 0xFFF0
    // the declaration is error 52 and the rest of the statement is dropped.
    if ((isStatic ? mod_.staticCount : fs_->localCount) >= 0xFFF0) {
      error(52, name, "", vl);
      skipStatement();
      return;
    }
    if (isStatic) {
      // Statics are numbered module-wide from 1. The name itself goes into the function scope, or
      // into the file scope outside a function.
      uint16_t idx = ++mod_.staticCount;
      declareVar(inFunction_ ? fs_ : nullptr, name, VarKind::Static, vl, idx);
      if (init) {
        // Error 9 reports an initialiser that is not constant, together with its source text.
        if (!isConstInit(*init)) {
          error(9, name, exprText(*init), vl);
        } else {
          // initial values are set once, by the module's static initialiser
          FuncState* saved = fs_;
          // The (_INITSTATICS) function is created the first time a static needs an initial value,
          // and mod_.staticInit records its index. fs_ is pointed at its state only while the
          // value is compiled, so the code lands there and not in the current function.
          if (staticInit_.funcIndex < 0) {
            FuncImage img;
            img.name = "(_INITSTATICS)";
            img.flags = kFuncStaticInit;
            staticInit_.funcIndex = (int)mod_.funcs.size();
            mod_.funcs.push_back(std::move(img));
            mod_.staticInit = staticInit_.funcIndex;
          }
          fs_ = &staticInit_;
          genExpr(*init);
          emitOp16(Op::POPSTATIC, idx);
          fs_ = saved;
        }
      }
    } else {
      uint16_t slot = ++fs_->localCount;
      declareVar(fs_, name, VarKind::Local, vl, slot);
      // A local's initialiser is compiled in place, after a line marker, and is stored into its
      // slot where the declaration stands.
      if (init) {
        emitLine(vl);
        genExpr(*init);
        emitOp16(Op::POPLOCAL, slot);
      }
    }
    if (acceptOp(",")) continue;
    break;
  }
  requireEos();
}

void Compiler::memvarDecl(VarKind k) {
  int ln = line();
  ++pos_;
  // MEMVAR and FIELD only declare names to the compiler and emit no code.
  if (inFunction_ && fs_->codeSeen) error(4, k == VarKind::Field ? "FIELD" : "MEMVAR", "", ln);
  for (;;) {
    if (tok().kind != Tok::Ident) { syntaxError(); return; }
    std::string name = upperName(tok().text);
    int vl = line();
    ++pos_;
    declareVar(inFunction_ ? fs_ : nullptr, name, k, vl);
    if (acceptOp(",")) continue;
    break;
  }
  // A FIELD list may end with `IN alias`; the alias name is skipped.
  if (k == VarKind::Field && acceptWord("IN")) {
    if (tok().kind == Tok::Ident) ++pos_;
  }
  requireEos();
}

void Compiler::privatePublic(bool isPublic) {
  // PRIVATE and PUBLIC emit code, so a LOCAL that follows them becomes error 4.
  markCode();
  ++pos_;
  for (;;) {
    int vl = line();
    emitLine(vl);
    // For a macro name, the name to declare is pushed: the variable's value for a macro variable,
    // the text constant followed by MACROTEXT for macro text, and otherwise the value of the
    // enclosed expression. PUBLICMACRO or PRIVATEMACRO then declares it at run time.
    if (tok().kind == Tok::Macro) {
      ExprP m = parseMacro();
      if (failed_) return;
      if (m->kind == EK::MacroVar) genVarPush(m->name, vl, false);
      else if (m->kind == EK::MacroText) { emitOp16(Op::PUSHCONST, strConst(m->name)); emit(Op::MACROTEXT); }
      else genExpr(*m->kids[0]);
      emit(isPublic ? Op::PUBLICMACRO : Op::PRIVATEMACRO);
    } else {
      if (tok().kind != Tok::Ident) { syntaxError(); return; }
      std::string name = upperName(tok().text);
      ++pos_;
      std::vector<ExprP> dims;
      if (!parseDimensions(dims)) return;
      if (isWord("AS")) {
        ++pos_;
        if (tok().kind == Tok::Ident) ++pos_;
      }
      declareVar(fs_, name, VarKind::Memvar, vl);
      uint16_t sym = symbol(name, kUseMemvar);
      // The memvar is created at run time before any initialiser is stored into it.
      emitOp16(isPublic ? Op::PUBLIC : Op::PRIVATE, sym);
      ExprP init;
      // Only ':=' initialises here, whereas LOCAL also accepts '='.
      if (acceptOp(":=")) {
        init = parseExpr();
        if (failed_) return;
      } else if (!dims.empty()) {
        init = mk(EK::Call, vl);
        init->name = "ARRAY";
        init->kids = std::move(dims);
      }
      if (init) {
        genExpr(*init);
        emitOp16(Op::POPMEMVAR, sym);
      }
    }
    if (acceptOp(",")) continue;
    break;
  }
  requireEos();
}

// PARAMETERS creates memvars at run time, so it emits code and calls markCode.
void Compiler::parameters() {
  markCode();
  emitLine(line());
  ++pos_;
  uint16_t n = 0;
  for (;;) {
    if (tok().kind != Tok::Ident) { syntaxError(); return; }
    std::string name = upperName(tok().text);
    int vl = line();
    ++pos_;
    if (isWord("AS")) {
      ++pos_;
      if (tok().kind == Tok::Ident) ++pos_;
    }
    declareVar(fs_, name, VarKind::Memvar, vl);
    emit(Op::PARAMETER);
    emit16(symbol(name, kUseMemvar));
    // Each PARAMETER operation carries the symbol and the 1-based argument position, so PARAMETERS
    // a, b binds a to argument 1 and b to argument 2.
    emit16(++n);
    if (acceptOp(",")) continue;
    break;
  }
  requireEos();
}

bool Compiler::declaration() {
  // A keyword followed by an assignment-like operator is an expression, e.g. `public := 1`, so the
  // false return hands it on.
  if (tok(1).kind == Tok::Op && isAssignOpText(tok(1).text)) return false;
  std::string w = stmtWord();
  if (w == "LOCAL") { localDecl(false); return true; }
  if (w == "STATIC") { localDecl(true); return true; }
  if (w == "MEMVAR") { memvarDecl(VarKind::Memvar); return true; }
  if (w == "FIELD") { memvarDecl(VarKind::Field); return true; }
  // LOCAL, STATIC, MEMVAR and FIELD are also taken at file level; PRIVATE, DECLARE (compiled like
  // PRIVATE), PUBLIC and PARAMETERS are declarations only inside a function.
  if (!inFunction_) return false;
  if (w == "PRIVATE" || w == "DECLARE") { privatePublic(false); return true; }
  if (w == "PUBLIC") { privatePublic(true); return true; }
  if (w == "PARAMETERS") { parameters(); return true; }
  return false;
}

// ---- control structures ----------------------------------------------------------------

static const char* ctlWord(Ctl k) {
  // Gives the opening keyword of each structure for error messages; FOR EACH is reported as FOR.
  switch (k) {
    case Ctl::If: return "IF";
    case Ctl::While: return "WHILE";
    case Ctl::For: return "FOR";
    case Ctl::ForEach: return "FOR";
    case Ctl::Case: return "CASE";
    case Ctl::Switch: return "SWITCH";
    case Ctl::Seq: return "SEQUENCE";
    case Ctl::With: return "WITH";
  }
  return "";
}

void Compiler::doExit(bool isLoop) {
  const char* word = isLoop ? "LOOP" : "EXIT";
  int ln = line();
  ++pos_;
  std::vector<Control>& st = fs_->ctl;
  int withs = 0;
  // Searches the control stack from the innermost structure outwards. EXIT stops at the nearest
  // loop or SWITCH; LOOP stops only at a loop and passes SWITCH by.
  for (size_t i = st.size(); i-- > 0;) {
    Control& c = st[i];
    if (c.kind == Ctl::Seq) {
      // the body and the ALWAYS code cannot be left by a jump
      if (c.seqPart != 1) { error(25, word, "", ln); requireEos(); return; }
      // From RECOVER code (part 1) the jump is allowed. The first such line and its word are
      // remembered, so that an ALWAYS part added later can report them.
      if (!c.leftRecoverLine) {
        c.leftRecoverLine = ln;
        c.leftRecoverWord = word;
      }
      continue;
    }
    // Each WITH OBJECT crossed gets a WITHOBJEND before the jump, which keeps the object stack
    // balanced on every way out.
    if (c.kind == Ctl::With) { ++withs; continue; }
    bool loop = c.kind == Ctl::While || c.kind == Ctl::For || c.kind == Ctl::ForEach;
    if (loop || (!isLoop && c.kind == Ctl::Switch)) {
      emitLine(ln);
      for (int w = 0; w < withs; ++w) emit(Op::WITHOBJEND);
      // LOOP in a WHILE jumps straight back to the condition at loopStart. In FOR and FOR EACH the
      // target, the step code, is emitted only at NEXT, so the jump is patched there.
      if (isLoop) {
        if (c.kind == Ctl::While) emitJump(Op::JUMP, c.loopStart);
        else st[i].loopPatches.push_back(emitJump(Op::JUMP));
      } else {
        st[i].exitPatches.push_back(emitJump(Op::JUMP));
      }
      requireEos();
      return;
    }
  }
  // No enclosing loop, or no loop or SWITCH for EXIT, gives error 18.
  error(18, word, "", ln);
  requireEos();
}

void Compiler::doReturn() {
  int ln = line();
  ++pos_;
  // seqDepth is positive inside a SEQUENCE body and inside ALWAYS code, so RETURN there is error
  // 25.
  if (fs_->seqDepth > 0) {
    error(25, "RETURN", "", ln);
    skipStatement();
    return;
  }
  // In RECOVER code RETURN compiles, but each open RECOVER section that has no leaving line yet
  // records this one.
  for (auto& c : fs_->ctl)
    if (c.kind == Ctl::Seq && c.seqPart == 1 && !c.leftRecoverLine) {
      c.leftRecoverLine = ln;
      c.leftRecoverWord = "RETURN";
    }
  emitLine(ln);
  // A bare RETURN emits RETURN; a RETURN with a value emits RETVALUE.
  if (atEos()) {
    emit(Op::RETURN);
    return;
  }
  ExprP e = parseExpr();
  if (failed_) { skipStatement(); return; }
  genExpr(*e);
  emit(Op::RETVALUE);
  requireEos();
}

void Compiler::endControl(Control& c) {
  switch (c.kind) {
    // IF and CASE: the last false test and every jump out of an earlier branch land here. After
    // ELSE or OTHERWISE, nextPatch is SIZE_MAX, meaning no false test is left.
    case Ctl::If:
    case Ctl::Case:
      if (c.nextPatch != SIZE_MAX) patchHere(c.nextPatch);
      for (size_t p : c.endPatches) patchHere(p);
      break;
    case Ctl::While:
      emitJump(Op::JUMP, c.loopStart);
      for (size_t p : c.exitPatches) patchHere(p);
      break;
    // Layout: the start value is stored, then a JUMP goes to the test, the body sits at loopStart,
    // and the step and test follow it. The end and STEP expressions are evaluated again on every
    // pass.
    case Ctl::For: {
      // increment, then the test; LOOP lands on the increment
      for (size_t p : c.loopPatches) patchHere(p);
      const Expr& v = *c.forVar;
      genExpr(v);
      if (c.forStep) {
        genExpr(*c.forStep);
        emit(Op::PLUS);
      } else {
        emit(Op::INC);
      }
      storeInstr(v, false);
      patchHere(c.nextPatch);   // first test
      genExpr(v);
      genExpr(*c.forEnd);
      // Without STEP the test is var <= end. A literal numeric STEP picks the comparison by its
      // sign, so STEP -1 gives var >= end. Any other STEP is evaluated again and FORTEST decides
      // at run time.
      if (!c.forStep) {
        emit(Op::LESSEQUAL);
      } else if (c.forStep->kind == EK::Int || c.forStep->kind == EK::Dbl) {
        bool neg = c.forStep->kind == EK::Int ? c.forStep->i < 0 : c.forStep->d < 0;
        emit(neg ? Op::GREATEREQUAL : Op::LESSEQUAL);
      } else {
        genExpr(*c.forStep);
        emit(Op::FORTEST);
      }
      emitJump(Op::JUMPTRUE, c.loopStart);
      for (size_t p : c.exitPatches) patchHere(p);
      break;
    }
    case Ctl::ForEach:
      // LOOP jumps land before ENUMNEXT, whose result decides the jump back to the body. The
      // JUMPFALSE from ENUMSTART and all EXIT jumps land before ENUMEND, so every way out ends the
      // enumeration.
      for (size_t p : c.loopPatches) patchHere(p);
      emit(Op::ENUMNEXT);
      emitJump(Op::JUMPTRUE, c.loopStart);
      patchHere(c.nextPatch);
      for (size_t p : c.exitPatches) patchHere(p);
      emit(Op::ENUMEND);
      break;
    case Ctl::Switch:
      // SWITCH: a false last test and EXIT jumps land after the last case body.
      if (c.nextPatch != SIZE_MAX) patchHere(c.nextPatch);
      for (size_t p : c.exitPatches) patchHere(p);
      break;
    case Ctl::Seq:
      // Part 0 is a body with neither RECOVER nor ALWAYS: SEQEND jumps past, and the SEQBEGIN
      // target becomes a POP that discards the value left there, which RECOVER USING would
      // otherwise store. Part 1 patches the body's SEQEND to land after the RECOVER code. Part 2
      // closes the ALWAYS code.
      if (c.seqPart == 0) {
        --fs_->seqDepth;
        size_t e = emitJump(Op::SEQEND);
        patchHere(c.seqBeginPatch);
        emit(Op::POP);
        patchHere(e);
      } else if (c.seqPart == 1) {
        patchHere(c.seqEndPatch);
      } else {
        --fs_->seqDepth;
        emit(Op::ALWAYSEND);
      }
      break;
    case Ctl::With:
      emit(Op::WITHOBJEND);
      break;
  }
}

void Compiler::closeControl(Ctl expect, int mismatchCode, const char* word) {
  int ln = line();
  ++pos_;
  std::vector<Control>& st = fs_->ctl;
  // NEXT and ENDFOR also close a FOR EACH.
  bool ok = !st.empty() && (st.back().kind == expect || (expect == Ctl::For && st.back().kind == Ctl::ForEach));
  // On a mismatch the stack is left untouched. mismatchCode is reported, or a plain syntax error
  // when it is 0.
  if (!ok) {
    if (mismatchCode) error(mismatchCode, word, "", ln);
    else syntaxError();
    skipStatement();
    return;
  }
  if (expect == Ctl::For || expect == Ctl::While) emitLine(ln);
  // The structure is popped before endControl emits its closing code.
  Control c = std::move(st.back());
  st.pop_back();
  endControl(c);
  skipStatement();   // NEXT i, END SEQUENCE, ENDCASE comments...
}

bool Compiler::controlStatement() {
  const Token& t = tok();
  if (t.kind != Tok::Ident) return false;
  // Most keywords followed by an assignment-like operator are operands, e.g. `exit := .t.`. IF and
  // WHILE always stay keywords, as do CASE, RETURN, BREAK, ELSEIF and SWITCH before '(', so
  // `RETURN (x)` is a statement.
  if (isAssignOpText(tok(1).text) && tok(1).kind == Tok::Op && !isWord("IF") && !isWord("WHILE") &&
      !(isWord("CASE") && isOp("(", 1)) && !(isWord("RETURN") && isOp("(", 1)) &&
      !(isWord("BREAK") && isOp("(", 1)) && !(isWord("ELSEIF") && isOp("(", 1)) &&
      !(isWord("SWITCH") && isOp("(", 1)))
    return false;
  std::string w = stmtWord();
  int ln = t.line;
  std::vector<Control>& st = fs_->ctl;
  auto push = [&](Ctl k) -> Control& {
    // At kMaxControlDepth error 53 is reported once and failed_ is set. The structure is still
    // pushed, so the statement that closes it finds a match.
    if (st.size() >= (size_t)kMaxControlDepth && !failed_) {
      error(53);
      failed_ = true;
    }
    st.emplace_back();
    st.back().kind = k;
    st.back().line = ln;
    st.back().word = ctlWord(k);
    return st.back();
  };

  if (w == "IF") {
    markCode();
    ++pos_;
    emitLine(ln);
    ExprP c = parseExpr();
    if (failed_) return true;
    genExpr(*c);
    Control& ctl = push(Ctl::If);
    // The false jump stays open in nextPatch until ELSEIF, ELSE or ENDIF.
    ctl.nextPatch = emitJump(Op::JUMPFALSE);
    requireEos();
    return true;
  }
  if (w == "ELSEIF") {
    ++pos_;
    // ELSEIF after ELSE, or outside an IF, is error 15.
    if (st.empty() || st.back().kind != Ctl::If || st.back().sawElse) {
      error(15, "", "", ln);
      skipStatement();
      return true;
    }
    Control& ctl = st.back();
    // The previous branch now ends with a jump to ENDIF, and its false test is patched to this new
    // condition.
    ctl.endPatches.push_back(emitJump(Op::JUMP));
    patchHere(ctl.nextPatch);
    emitLine(ln);
    ExprP c = parseExpr();
    if (failed_) return true;
    genExpr(*c);
    st.back().nextPatch = emitJump(Op::JUMPFALSE);
    requireEos();
    return true;
  }
  if (w == "ELSE") {
    ++pos_;
    // ELSE after ELSE, or outside an IF, is error 14.
    if (st.empty() || st.back().kind != Ctl::If || st.back().sawElse) {
      error(14, "", "", ln);
      skipStatement();
      return true;
    }
    Control& ctl = st.back();
    ctl.endPatches.push_back(emitJump(Op::JUMP));
    patchHere(ctl.nextPatch);
    ctl.nextPatch = SIZE_MAX;
    ctl.sawElse = true;
    requireEos();
    return true;
  }
  if (w == "ENDIF") { closeControl(Ctl::If, 10, "ENDIF"); return true; }
  if (w == "ENDDO" || w == "ENDWHILE") { closeControl(Ctl::While, 11, "ENDDO"); return true; }
  if (w == "ENDCASE") { closeControl(Ctl::Case, 12, "ENDCASE"); return true; }
  if (w == "NEXT" || w == "ENDFOR") { closeControl(Ctl::For, 13, "NEXT"); return true; }
  if (w == "ENDSWITCH") { closeControl(Ctl::Switch, 0, "ENDSWITCH"); return true; }
  if (w == "ENDSEQUENCE") { closeControl(Ctl::Seq, 0, "END"); return true; }
  if (w == "ENDWITH") { closeControl(Ctl::With, 0, "ENDWITH"); return true; }
  if (w == "END") {
    // END closes whatever structure is innermost, so it cannot mismatch; it only needs a non-empty
    // stack.
    if (st.empty()) {
      syntaxError();
      skipStatement();
      return true;
    }
    Ctl k = st.back().kind;
    closeControl(k == Ctl::ForEach ? Ctl::For : k, 0, "END");
    return true;
  }
  // The condition is compiled at start, so both the closing jump and LOOP re-evaluate it. Its
  // false exit joins the EXIT jumps.
  if ((w == "DO" && stmtWord(1) == "WHILE") || w == "WHILE") {
    markCode();
    pos_ += w == "DO" ? 2 : 1;
    emitLine(ln);
    uint32_t start = label();
    ExprP c = parseExpr();
    if (failed_) return true;
    genExpr(*c);
    Control& ctl = push(Ctl::While);
    ctl.loopStart = start;
    ctl.exitPatches.push_back(emitJump(Op::JUMPFALSE));
    requireEos();
    return true;
  }
  // DO CASE emits nothing itself; the first CASE starts the chain of tests.
  if (w == "DO" && isWord("CASE", 1)) {
    markCode();
    pos_ += 2;
    push(Ctl::Case);
    requireEos();
    return true;
  }
  if (w == "CASE" || w == "OTHERWISE") {
    ++pos_;
    // CASE or OTHERWISE outside DO CASE or SWITCH is error 46; any of them after OTHERWISE is
    // error 37.
    if (st.empty() || (st.back().kind != Ctl::Case && st.back().kind != Ctl::Switch)) {
      error(46, "", "", ln);
      skipStatement();
      return true;
    }
    Control& ctl = st.back();
    if (ctl.sawElse) {
      error(37, "", "", ln);
      skipStatement();
      return true;
    }
    // In DO CASE every branch after the first ends with a jump to ENDCASE, and the previous false
    // test lands on the next condition. With two CASEs: test1 jumps false to test2, body1 jumps to
    // the end, test2 jumps false to the end, then body2.
    if (ctl.kind == Ctl::Case) {
      if (ctl.sawCase) ctl.endPatches.push_back(emitJump(Op::JUMP));
      if (ctl.nextPatch != SIZE_MAX) patchHere(ctl.nextPatch);
      ctl.nextPatch = SIZE_MAX;
      ctl.sawCase = true;
      if (w == "OTHERWISE") {
        ctl.sawElse = true;
        requireEos();
        return true;
      }
      emitLine(ln);
      ExprP c = parseExpr();
      if (failed_) return true;
      genExpr(*c);
      st.back().nextPatch = emitJump(Op::JUMPFALSE);
      requireEos();
      return true;
    }
    // SWITCH: a case body falls through into the next one, past its test
    size_t fall = ctl.sawCase ? emitJump(Op::JUMP) : SIZE_MAX;
    if (ctl.nextPatch != SIZE_MAX) patchHere(ctl.nextPatch);
    ctl.nextPatch = SIZE_MAX;
    ctl.sawCase = true;
    if (w == "CASE") {
      emitLine(ln);
      // Each test compares the stored switch value against the case expression with SWITCHEQ.
      emitOp16(Op::PUSHLOCAL, ctl.switchTemp);
      ExprP c = parseExpr();
      if (failed_) return true;
      genExpr(*c);
      emit(Op::SWITCHEQ);
      st.back().nextPatch = emitJump(Op::JUMPFALSE);
    } else {
      ctl.sawElse = true;
    }
    if (fall != SIZE_MAX) patchHere(fall);
    requireEos();
    return true;
  }
  if (w == "SWITCH") {
    markCode();
    ++pos_;
    emitLine(ln);
    ExprP c = parseExpr();
    if (failed_) return true;
    genExpr(*c);
    // The switch value is evaluated once and kept in a fresh temporary slot, which every CASE
    // reads back.
    uint16_t tmp = newTemp();
    emitOp16(Op::POPLOCAL, tmp);
    Control& ctl = push(Ctl::Switch);
    ctl.switchTemp = tmp;
    requireEos();
    return true;
  }
  if (w == "FOR" && isWord("EACH", 1)) {
    markCode();
    pos_ += 2;
    emitLine(ln);
    std::vector<ExprP> vars, colls;
    for (;;) {
      ExprP v = parsePostfix(parsePrimary());
      if (failed_) return true;
      if (v->kind != EK::Var && v->kind != EK::MemvarAlias) { syntaxError(); return true; }
      vars.push_back(std::move(v));
      if (acceptOp(",")) continue;
      break;
    }
    if (!acceptWord("IN")) { syntaxError(); return true; }
    for (;;) {
      colls.push_back(parseExpr());
      if (failed_) return true;
      if (acceptOp(",")) continue;
      break;
    }
    bool descend = acceptWord("DESCEND");
    // Variables and collections pair up by position. Their counts must match and be at most 255,
    // because the count is emitted as one byte.
    if (vars.size() != colls.size() || vars.size() > 255) { syntaxError(); return true; }
    for (size_t i = 0; i < vars.size(); ++i) {
      // A reference to each variable and the value of its collection are pushed in pairs;
      // ENUMSTART then takes the count and the DESCEND flag.
      genRef(*vars[i]);
      genExpr(*colls[i]);
    }
    emit(Op::ENUMSTART);
    emit8((uint8_t)vars.size());
    emit8(descend ? 1 : 0);
    // ENUMSTART's false jump is held in nextPatch and patched at NEXT to just before ENUMEND,
    // which skips the body.
    size_t jf = emitJump(Op::JUMPFALSE);
    Control& ctl = push(Ctl::ForEach);
    ctl.nextPatch = jf;
    ctl.loopStart = label();
    requireEos();
    return true;
  }
  if (w == "FOR") {
    markCode();
    ++pos_;
    emitLine(ln);
    // A LOCAL word after FOR is skipped; the variable is not declared by it.
    if (isWord("LOCAL")) ++pos_;
    ExprP v = parsePostfix(parsePrimary());
    if (failed_) return true;
    if (v->kind != EK::Var && v->kind != EK::MemvarAlias) { syntaxError(); return true; }
    if (!acceptOp(":=") && !acceptOp("=")) { syntaxError(); return true; }
    ExprP start = parseExpr();
    if (failed_) return true;
    if (!acceptWord("TO")) { syntaxError(); return true; }
    ExprP end = parseExpr();
    if (failed_) return true;
    ExprP step;
    if (acceptWord("STEP")) {
      step = parseExpr();
      if (failed_) return true;
    }
    genExpr(*start);
    storeInstr(*v, false);
    // After the start value is stored, this jump goes to the first test that endControl emits at
    // NEXT. The variable, end and STEP expressions are kept in the Control so they can be compiled
    // there.
    size_t jt = emitJump(Op::JUMP);
    Control& ctl = push(Ctl::For);
    ctl.nextPatch = jt;
    ctl.loopStart = label();
    ctl.forVar = std::move(v);
    ctl.forEnd = std::move(end);
    ctl.forStep = std::move(step);
    requireEos();
    return true;
  }
  if (w == "EXIT") { markCode(); doExit(false); return true; }
  if (w == "LOOP") { markCode(); doExit(true); return true; }
  if (w == "RETURN") { markCode(); doReturn(); return true; }
  if (w == "BREAK") {
    markCode();
    ++pos_;
    emitLine(ln);
    // BREAK compiles as a call of the function BREAK with zero or one argument, and its result is
    // discarded.
    uint16_t sym = symbol("BREAK", kUseFunc);
    uint16_t argc = 0;
    if (!atEos()) {
      ExprP e = parseExpr();
      if (failed_) return true;
      genExpr(*e);
      argc = 1;
    }
    emit(Op::CALL);
    emit16(sym);
    emit16(argc);
    emit(Op::POP);
    requireEos();
    return true;
  }
  if (w == "BEGIN" && isWord("SEQUENCE", 1)) {
    markCode();
    pos_ += 2;
    emitLine(ln);
    Control& ctl = push(Ctl::Seq);
    // room for ALWAYSBEGIN, filled in when an ALWAYS part shows up
    ctl.alwaysPatch = here();
    // Five bytes are reserved: ALWAYS writes the opcode into the first and patches its address
    // starting at the next one.
    for (int i = 0; i < 5; ++i) emit(Op::NOP);
    // The SEQBEGIN target starts unresolved and is patched at RECOVER, or at the end when the
    // sequence has no RECOVER.
    ctl.seqBeginPatch = emitJump(Op::SEQBEGIN, 0xFFFFFFFFu);
    ++fs_->seqDepth;
    if (acceptWord("WITH")) {
      ExprP b = parseExpr();
      if (failed_) return true;
      genExpr(*b);
      emit(Op::SEQWITH);
    }
    requireEos();
    return true;
  }
  if (w == "RECOVER") {
    ++pos_;
    // RECOVER is valid only directly after the body (part 0).
    if (st.empty() || st.back().kind != Ctl::Seq || st.back().seqPart != 0) {
      syntaxError();
      skipStatement();
      return true;
    }
    Control& ctl = st.back();
    // Leaving the body lowers seqDepth, so RETURN is allowed in RECOVER code.
    --fs_->seqDepth;
    ctl.seqEndPatch = emitJump(Op::SEQEND);
    patchHere(ctl.seqBeginPatch);
    ctl.seqPart = 1;
    // USING stores the value found at the SEQBEGIN target in a variable; without USING the value
    // is popped.
    if (acceptWord("USING")) {
      ExprP v = parsePostfix(parsePrimary());
      if (failed_) return true;
      if (v->kind != EK::Var && v->kind != EK::MemvarAlias) { syntaxError(); return true; }
      storeInstr(*v, false);
    } else {
      emit(Op::POP);
    }
    requireEos();
    return true;
  }
  if (w == "ALWAYS") {
    ++pos_;
    // ALWAYS is accepted once, after the body or after RECOVER.
    if (st.empty() || st.back().kind != Ctl::Seq || st.back().seqPart == 2) {
      syntaxError();
      skipStatement();
      return true;
    }
    Control& ctl = st.back();
    if (ctl.leftRecoverLine) error(25, ctl.leftRecoverWord, "", ctl.leftRecoverLine);
    if (ctl.seqPart == 0)
      ctl.seqEndPatch = emitJump(Op::SEQEND);   // no RECOVER: a break is not caught here
    else
      ++fs_->seqDepth;                          // RETURN is refused in ALWAYS code too
    // The body's SEQEND, or the one from RECOVER, now lands on the ALWAYS code. The reserved bytes
    // become ALWAYSBEGIN with this address.
    patchHere(ctl.seqEndPatch);
    uint32_t a = label();
    std::string& c = code();
    c[ctl.alwaysPatch] = (char)Op::ALWAYSBEGIN;
    patch(ctl.alwaysPatch + 1, a);
    emit(Op::ALWAYSCODE);
    ctl.seqPart = 2;
    requireEos();
    return true;
  }
  if (w == "WITH" && isWord("OBJECT", 1)) {
    markCode();
    pos_ += 2;
    emitLine(ln);
    ExprP e = parseExpr();
    if (failed_) return true;
    genExpr(*e);
    emit(Op::WITHOBJSTART);
    push(Ctl::With);
    requireEos();
    return true;
  }
  if (w == "DO" && tok(1).kind == Tok::Ident) {
    // DO proc [WITH args]: plain variables are passed by reference
    markCode();
    ++pos_;
    emitLine(ln);
    std::string name = upperName(tok().text);
    ++pos_;
    uint16_t sym = symbol(name, kUseFunc);
    uint16_t argc = 0;
    if (acceptWord("WITH")) {
      for (;;) {
        // An empty position passes NIL. A plain or alias variable, or @var, passes a reference;
        // any other expression passes its value. DO Report WITH a, , b+1 therefore passes a
        // reference, NIL, then a value.
        if (isOp(",")) {
          emit(Op::PUSHNIL);
        } else {
          ExprP a = parseExpr();
          if (failed_) return true;
          if (a->kind == EK::Var || a->kind == EK::MemvarAlias) genRef(*a);
          else if (a->kind == EK::Ref) genRef(*a->kids[0]);
          else genExpr(*a);
        }
        ++argc;
        if (acceptOp(",")) continue;
        break;
      }
    }
    emit(Op::CALL);
    emit16(sym);
    emit16(argc);
    emit(Op::POP);
    requireEos();
    return true;
  }
  if ((w == "EXTERNAL" || w == "REQUEST" || w == "DYNAMIC") && tok(1).kind == Tok::Ident) {
    ++pos_;
    for (;;) {
      if (tok().kind != Tok::Ident) { syntaxError(); break; }
      // EXTERNAL and REQUEST register each name as a used function symbol; DYNAMIC names are only
      // read.
      if (w != "DYNAMIC") symbol(upperName(tok().text), kUseFunc);
      ++pos_;
      if (acceptOp(",")) continue;
      break;
    }
    requireEos();
    return true;
  }
  // ANNOUNCE is read past as a whole and emits nothing.
  if (w == "ANNOUNCE" && tok(1).kind == Tok::Ident) {
    skipStatement();
    return true;
  }
  return false;
}

void Compiler::exprStatement() {
  markCode();
  int ln = line();
  emitLine(ln);
  ExprP e = parseExpr();
  if (failed_) { skipStatement(); return; }
  // `=` as a statement assigns
  if (e->kind == EK::Binary && e->op == "=" && isLvalue(*e->kids[0])) e->kind = EK::Assign;
  // Tokens left over after a complete expression are a syntax error.
  if (!atEos()) { syntaxError(); skipStatement(); return; }
  genStatementExpr(*e);
}

void Compiler::statement() {
  // Both are reset for each statement, so an error does not carry over to the next one.
  failed_ = false;
  nest_ = 0;
  if (atEos()) { ++pos_; return; }
  bool fn = false;
  // A function header needs its name right after FUNCTION or PROCEDURE, or after the STATIC, INIT
  // or EXIT prefix; otherwise, for example, `function := 1` stays an expression.
  if (isWordPrefix("FUNCTION", 4) || isWordPrefix("PROCEDURE", 4)) fn = tok(1).kind == Tok::Ident;
  else if ((isWord("STATIC") || isWord("INIT") || isWord("EXIT")) &&
           (isWordPrefix("FUNCTION", 4, 1) || isWordPrefix("PROCEDURE", 4, 1)))
    fn = tok(2).kind == Tok::Ident;
  if (fn) {
    beginFunction();
  } else if (!inFunction_ && startProc_ && !((isWord("STATIC") || isWord("MEMVAR") || isWord("FIELD")) &&
                                              tok(1).kind == Tok::Ident)) {
    // -n-: statements before the first function form the start procedure
    inFunction_ = true;
    // The start procedure opens as a PROCEDURE named startName_ at the first statement that is not
    // a file-wide STATIC, MEMVAR or FIELD declaration; those stay file-wide even before it.
    openFunction(startName_, line(), false, false, false, true);
    if (!declaration() && !controlStatement()) exprStatement();
  } else if (!inFunction_) {
    if ((isWord("STATIC") || isWord("MEMVAR") || isWord("FIELD")) && tok(1).kind == Tok::Ident) {
      // STATIC initial values compile into the static initialiser, and inFunction_ is restored
      // afterwards.
      fs_ = &staticInit_;   // file-wide declarations: no code of their own
      bool saveIn = inFunction_;
      declaration();
      inFunction_ = saveIn;
    } else if ((isWord("EXTERNAL") || isWord("REQUEST") || isWord("ANNOUNCE") || isWord("DYNAMIC")) &&
               tok(1).kind == Tok::Ident) {
      FuncState* saved = fs_;
      // controlStatement reads fs_->ctl before it dispatches, so these statements get a throwaway
      // FuncState, which they leave empty.
      FuncState dummy;
      fs_ = &dummy;
      dummy.funcIndex = -1;
      controlStatement();
      fs_ = saved;
    } else {
      // Anything else before the first function, when there is no start procedure, is error 1.
      error(1);
      skipStatement();
    }
  } else if (!declaration() && !controlStatement()) {
    exprStatement();
  }
  // After a failure the rest of the statement is dropped; the end-of-statement token is then
  // consumed unless the token list is exhausted.
  if (failed_) skipStatement();
  if (atEos() && pos_ < toks_.size()) ++pos_;
}

}  // namespace xb::comp

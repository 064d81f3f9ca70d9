// The compiler's working state: the module being built, the function being
// compiled (with its scopes and open control structures), the token cursor,
// and the error list. The parts are implemented in expr_parse.cpp (expression
// syntax), expr_gen.cpp (expression code), stmt.cpp (statements and control
// structures) and compile.cpp (the driver).
#pragma once

#include <map>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ast.h"
#include "pp/token.h"
#include "vm/api.h"
#include "vm/module.h"

namespace xb::comp {

using pp::Tok;
using pp::Token;

// Limits that keep hostile input from exhausting the stack.
inline constexpr int kMaxNesting = 200;     // nested parentheses, blocks, calls
inline constexpr int kMaxTreeDepth = 2000;  // height of one expression tree
inline constexpr int kMaxControlDepth = 500;

enum class VarKind : uint8_t { Local, Static, Memvar, Field };

struct VarDecl {
  std::string name;     // upper case
  VarKind kind;
  uint16_t index = 0;   // local slot or static slot
  bool blockParam = false;
  bool hiddenSelf = false;   // Self of a method, kept for the blocks that use it
};

enum class Ctl : uint8_t { If, While, For, ForEach, Case, Switch, Seq, With };

struct Control {
  Ctl kind;
  int line = 0;
  std::string word;              // keyword that opened it (messages)
  std::vector<size_t> exitPatches;  // EXIT jumps (loops, SWITCH)
  std::vector<size_t> endPatches;   // jumps to the end (IF branches, CASE)
  size_t nextPatch = SIZE_MAX;   // IF/CASE: JUMPFALSE of the current branch
  uint32_t loopStart = 0;        // LOOP target (WHILE: condition; FOR: increment)
  std::vector<size_t> loopPatches;  // LOOP jumps when the target is not known yet
  bool sawElse = false;          // IF: ELSE seen; CASE/SWITCH: OTHERWISE seen
  bool sawCase = false;
  int seqPart = 0;               // SEQ: 0 body, 1 recover, 2 always
  size_t seqBeginPatch = SIZE_MAX, seqEndPatch = SIZE_MAX, alwaysPatch = SIZE_MAX;
  int leftRecoverLine = 0;          // an EXIT/LOOP left the RECOVER code (bad once ALWAYS follows)
  const char* leftRecoverWord = "";
  // FOR
  ExprP forVar, forEnd, forStep;
  // SWITCH
  uint16_t switchTemp = 0;
};

struct FuncState {
  FuncState* parent = nullptr;   // enclosing function of a block
  int funcIndex = -1;            // into module.funcs
  bool isBlock = false;
  bool codeSeen = false;         // an executable statement was compiled
  bool varargs = false;
  std::vector<VarDecl> vars;     // locals, statics, memvars, fields declared here
  std::unordered_map<std::string, size_t> byName;   // latest declaration of a name in vars
  uint16_t localCount = 0;
  std::vector<std::string> captureNames;   // blocks: outer variables (upper case)
  std::vector<uint16_t> captureSrc;        // MAKEBLOCK operands
  std::vector<Control> ctl;
  int seqDepth = 0;              // open BEGIN SEQUENCE bodies (RETURN/EXIT checks)
  std::map<std::string, uint16_t> strConsts;
  int lastLine = -1;
  size_t lastLinePos = SIZE_MAX;
};

class Compiler {
 public:
  Compiler(const std::vector<Token>& toks, const std::vector<std::string>& files,
           std::string sourceName, std::vector<std::string>& messages);

  // Whole module; nothing after any error.
  std::optional<std::string> compileModule();
  // One expression for the macro operator.
  std::optional<std::string> compileMacro(bool assignable, std::string& err);

  int errorCount() const { return errors_; }
  bool shortcuts = true;   // .AND./.OR. skip their right side when they can

 private:
  // ---- tokens ----
  const Token& tok(size_t ahead = 0) const;
  bool atEos() const { return tok().kind == Tok::EOS; }
  bool isOp(const char* s, size_t ahead = 0) const;
  bool isWord(const char* s, size_t ahead = 0) const;     // identifier, any case
  bool isWordPrefix(const char* s, size_t minLen, size_t ahead = 0) const;
  bool acceptOp(const char* s);
  bool acceptWord(const char* s);
  void skipStatement();
  int line() const { return tok().line; }

  // ---- errors ----
  void error(int code, const std::string& a = "", const std::string& b = "", int line = -1);
  void syntaxError();
  bool parseDimensions(std::vector<ExprP>& dims);

  // ---- expressions (expr_parse.cpp) ----
  ExprP parseExpr();
  ExprP parseAssignExpr();
  ExprP parseBinary(int minPrec);
  ExprP parseUnary();
  ExprP parsePostfix(ExprP e);
  ExprP parsePrimary();
  ExprP parseMacro();
  ExprP parseBlock();
  ExprP parseArrayOrHash();
  void parseArgs(std::vector<ExprP>& out);   // after '(' up to ')'
  ExprP parseSend(ExprP recv, int line);
  ExprP fold(ExprP e);
  ExprP newNode(EK k, int line, std::vector<ExprP> kids);
  int nest_ = 0;
  bool failed_ = false;      // current statement hit a syntax error

  // ---- expression code (expr_gen.cpp) ----
  void genExpr(const Expr& e);                 // leaves one value
  void genStatementExpr(const Expr& e);        // leaves nothing
  void genStore(const Expr& target, const Expr* value, bool keep);
  void storeInstr(const Expr& target, bool keep);   // [operands value] -> stored
  void genOpAssign(const Expr& e, bool keep);
  void genCall(const Expr& e);
  void genSend(const Expr& e);
  void genArgs(const std::vector<ExprP>& args, size_t from, uint16_t& argc, bool& varargs);
  void genBlock(const Expr& e);
  void genRef(const Expr& e);
  void genVarPush(const std::string& name, int line, bool ref);
  void genVarPop(const std::string& name, int line);
  void genMacroText(const std::string& text, int line);
  bool isLvalue(const Expr& e) const;
  Op binaryOp(const std::string& op) const;
  bool isConstInit(const Expr& e) const;
  std::string exprText(const Expr& e) const;   // short form for messages

  // Variable lookup for the running function (and its blocks).
  struct Resolved {
    enum K { Local, Outer, Static, Memvar, Field, Undeclared } k;
    uint16_t index = 0;
  };
  Resolved resolve(const std::string& name, int line);
  int captureIndex(FuncState* fs, const std::string& name, int line);  // 1-based, or 0 when not an outer local
  const VarDecl* findDecl(const FuncState* fs, const std::string& name) const;
  static void addDecl(FuncState* fs, VarDecl d);

  // ---- statements (stmt.cpp) ----
  void statement();
  std::string stmtWord(size_t ahead = 0) const;
  bool declaration();     // LOCAL STATIC MEMVAR FIELD PRIVATE PUBLIC PARAMETERS
  void localDecl(bool isStatic);
  void memvarDecl(VarKind k);
  void privatePublic(bool isPublic);
  void parameters();
  void beginFunction();
  void openFunction(const std::string& name, int line, bool isStatic, bool isInit, bool isExit, bool isProc);
  void endFunction();
  bool controlStatement();
  void exprStatement();
  void closeControl(Ctl expect, int mismatchCode, const char* word);
  void endControl(Control& c);
  void doExit(bool isLoop);
  void doReturn();
  void requireEos();
  void markCode();
  void declareVar(FuncState* fs, const std::string& name, VarKind k, int line, uint16_t index = 0);

  // ---- emission ----
  std::string& code();
  FuncImage& func();
  uint32_t here() { return (uint32_t)code().size(); }
  void emit(Op op);
  void emit8(uint8_t v) { code().push_back((char)v); }
  void emit16(uint16_t v) { emit8(v & 0xFF); emit8(v >> 8); }
  void emit32(uint32_t v) { emit16(v & 0xFFFF); emit16(v >> 16); }
  void emitOp16(Op op, uint16_t a) { emit(op); emit16(a); }
  size_t emitJump(Op op, uint32_t target = 0);   // returns operand position
  void patch(size_t pos, uint32_t target);
  void patchHere(size_t pos) { patch(pos, label()); }
  // here() as a jump target: the next LINE must not be merged into an earlier one
  uint32_t label() { fs_->lastLinePos = SIZE_MAX; return here(); }
  void emitLine(int line);
  uint16_t symbol(const std::string& name, uint8_t use);
  uint16_t constant(const Constant& c);
  uint16_t strConst(const std::string& s);
  uint16_t newTemp();

  const std::vector<Token>& toks_;
  const std::vector<std::string>& files_;
  std::vector<std::string>& messages_;
  std::string sourceName_;
  size_t pos_ = 0;
  int errors_ = 0;
  Token eos_;

  ModuleImage mod_;
  std::map<std::string, uint16_t> symIndex_;
  FuncState fileScope_;                    // file-wide statics, memvars, fields (vars only)
  std::vector<std::unique_ptr<FuncState>> funcStack_;   // current function (+ blocks being built)
  FuncState* fs_ = nullptr;
  bool firstAssigned_ = false;
  bool inFunction_ = false;
  FuncState staticInit_;                   // code of the static initialisers
  bool macroMode_ = false;

 public:
  bool startProc_ = false;      // statements before the first function make a procedure
  std::string startName_;
};

std::string upperName(std::string_view s);
int32_t julianDay(int y, int m, int d);

}  // namespace xb::comp

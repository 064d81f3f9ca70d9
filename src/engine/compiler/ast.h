// Expression trees: what the parser builds for one expression before the
// code generator turns it into instructions. Statements are not kept as
// trees; they are emitted as they are read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xb::comp {

struct Expr;
using ExprP = std::unique_ptr<Expr>;

enum class EK : uint8_t {
  Nil, True, False, Int, Dbl, Str, Date, Timestamp,
  Empty,       // a skipped argument: f( 1, , 3 )
  Self,        // Self with no declaration of that name
  Var,         // name
  MemvarAlias, // M->name, MEMVAR->name
  FieldAlias,  // FIELD->name, or alias->name with kids[0] the alias expression
  AliasExpr,   // alias->( expr ): kids[0] alias, kids[1] expr
  Index,       // kids[0][ kids[1] ]
  Send,        // kids[0]:name( kids[1..] ); kids[0] null = WITH OBJECT receiver
  SendMacro,   // kids[0]:&( kids[1] )( kids[2..] )
  Call,        // name( kids... )
  CallExpr,    // kids[0]( kids[1..] ), callee is a macro symbol
  FuncRef,     // @name()
  Ref,         // @kids[0]
  MacroVar,    // &name: the text is the value of variable `name`
  MacroExpr,   // &( kids[0] )
  MacroText,   // text with &parts expanded at run time (m_&x, "a &x b")
  Array, Hash, Block,
  Assign,      // kids[0] := kids[1]
  OpAssign,    // kids[0] op= kids[1], op in `op`
  PreInc, PreDec, PostInc, PostDec,
  Neg, Not,
  Binary,      // op in `op`
  And, Or,
  IIf,         // kids[0] ? kids[1] : kids[2]
  List,        // ( a, b, c ): value of the last
  VarArgs,     // ...
};

struct BlockDef {
  std::vector<std::string> params;   // upper case
  std::vector<int> paramLines;
  bool varargs = false;
  std::vector<ExprP> body;
};

struct Expr {
  EK kind;
  int line = 0;
  int depth = 1;              // tree height, bounded by the parser
  std::string name;           // names upper case; strings as bytes
  std::string op;             // operator text
  int64_t i = 0;
  double d = 0;
  uint16_t dec = 0;
  int32_t ms = 0;
  std::vector<ExprP> kids;
  std::unique_ptr<BlockDef> block;

  Expr(EK k, int l) : kind(k), line(l) {}
  ~Expr();
};

ExprP mk(EK k, int line);

}  // namespace xb::comp

// Expression syntax: precedence climbing over the preprocessor's tokens.
//
// Levels, loosest first: assignment (:= and op=, right to left), .OR.,
// .AND., .NOT., comparison (= == != <> # < <= > >= $), + -, * / %, ** ^
// (left to right), unary - +, prefix ++ --, then postfix [ ] : ( ) ++ --.
#include <cerrno>
#include <cstring>
#include <cmath>
#include <cstdlib>

#include "compiler_impl.h"

namespace xb::comp {

Expr::~Expr() = default;

ExprP mk(EK k, int line) { return std::make_unique<Expr>(k, line); }

// Uppercases ASCII letters only; any other byte, including non-ASCII, is copied unchanged, so
// names compare case-insensitively only within A–Z.
std::string upperName(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  return r;
}

// Converts a calendar date to a day number and returns 0 for any impossible date. For 2000-01-01,
// a=1, yy=6799 and mm=10, so 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
int32_t julianDay(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return 0;
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // February gets a 29th day only in leap years, so 1900-02-29 is rejected while 2000-02-29 is
  // accepted.
  if (d > mdays[m - 1] + (m == 2 && leap ? 1 : 0)) return 0;
  // Shifts the year so it starts in March; the leap day then falls at the end of the shifted year
  // and the month lengths follow the 153/5 pattern.
  int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// ---- tokens -----------------------------------------------------------------

const Token& Compiler::tok(size_t ahead) const {
  size_t p = pos_ + ahead;
  // Reading past the end yields the shared end-of-statement token, so lookahead never indexes out
  // of range.
  return p < toks_.size() ? toks_[p] : eos_;
}

bool Compiler::isOp(const char* s, size_t ahead) const {
  const Token& t = tok(ahead);
  // The first-character test is a cheap reject before the full string compare.
  return t.kind == Tok::Op && !t.text.empty() && t.text[0] == s[0] && t.text == s;
}

static bool sameNoCase(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

// Matches a whole identifier against an uppercase keyword regardless of the identifier's case.
bool Compiler::isWord(const char* s, size_t ahead) const {
  const Token& t = tok(ahead);
  return t.kind == Tok::Ident && sameNoCase(t.text, s);
}

// Accepts an abbreviation: the identifier must have at least minLen characters, no more than the
// keyword, and match the keyword's leading characters. With minLen 4, "memv" matches "MEMVAR" but
// "mem" does not.
bool Compiler::isWordPrefix(const char* s, size_t minLen, size_t ahead) const {
  const Token& t = tok(ahead);
  if (t.kind != Tok::Ident || t.text.size() < minLen || t.text.size() > strlen(s)) return false;
  for (size_t i = 0; i < t.text.size(); ++i) {
    char c = t.text[i];
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    if (c != s[i]) return false;
  }
  return true;
}

bool Compiler::acceptOp(const char* s) {
  if (!isOp(s)) return false;
  ++pos_;
  return true;
}

bool Compiler::acceptWord(const char* s) {
  if (!isWord(s)) return false;
  ++pos_;
  return true;
}

// Stops on the end-of-statement token without consuming it, so the caller still sees where the
// statement ended.
void Compiler::skipStatement() {
  while (pos_ < toks_.size() && toks_[pos_].kind != Tok::EOS) ++pos_;
}

// ---- nodes -------------------------------------------------------------------

ExprP Compiler::newNode(EK k, int ln, std::vector<ExprP> kids) {
  // A node's depth is one more than its deepest child; null children, as in a WITH OBJECT send,
  // count as depth 0.
  auto e = mk(k, ln);
  int d = 0;
  for (auto& c : kids)
    if (c && c->depth > d) d = c->depth;
  e->depth = d + 1;
  e->kids = std::move(kids);
  // Only the first too-deep node reports error 53; setting failed_ makes the callers unwind
  // without reporting again.
  if (e->depth > kMaxTreeDepth && !failed_) {
    error(53);
    failed_ = true;
  }
  return e;
}

static std::vector<ExprP> two(ExprP a, ExprP b) {
  std::vector<ExprP> v;
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return v;
}
static std::vector<ExprP> one(ExprP a) {
  std::vector<ExprP> v;
  v.push_back(std::move(a));
  return v;
}

namespace {
// Bumps the shared recursion counter nest_ for the lifetime of one parse level and restores it on
// every return path.
struct NestGuard {
  int& n;
  explicit NestGuard(int& x) : n(x) { ++n; }
  ~NestGuard() { --n; }
};
}  // namespace

// ---- levels -------------------------------------------------------------------

ExprP Compiler::parseExpr() { return parseAssignExpr(); }

static const char* const kAssignOps[] = {":=", "+=", "-=", "*=", "/=", "%=", "^="};

// Assignment is right-associative because the right side recurses into this same level, so a := b
// := 1 becomes a := (b := 1).
ExprP Compiler::parseAssignExpr() {
  NestGuard g(nest_);
  if (nest_ > kMaxNesting) {
    if (!failed_) { error(53); failed_ = true; }
    return mk(EK::Nil, line());
  }
  ExprP lhs = parseBinary(0);
  if (failed_) return lhs;
  const Token& at = tok();
  // Every assignment operator is two characters ending in '=', so other tokens return before the
  // table scan.
  if (at.kind != Tok::Op || at.text.size() != 2 || at.text[1] != '=') return lhs;
  for (const char* op : kAssignOps) {
    if (isOp(op)) {
      int ln = line();
      ++pos_;
      // The left side is already parsed when the operator is seen, so the lvalue check happens
      // only after the fact and the error quotes its text.
      if (!isLvalue(*lhs)) {
        error(22, exprText(*lhs));
        failed_ = true;
        return lhs;
      }
      ExprP rhs = parseAssignExpr();
      ExprP e = newNode(op[0] == ':' ? EK::Assign : EK::OpAssign, ln, two(std::move(lhs), std::move(rhs)));
      // Compound assignment keeps only the arithmetic character: "+=" stores "+" and "^=" stores
      // "^".
      if (op[0] != ':') e->op = std::string(1, op[0]);
      return e;
    }
  }
  return lhs;
}

// Binary levels: 1 .OR., 2 .AND., (3 .NOT. is unary), 4 comparison, 5 + -, 6 * / %, 7 ** ^
static int binPrec(const Token& t) {
  // Returns -1 for anything that is not a binary operator, which ends the climbing loop.
  if (t.kind != Tok::Op) return -1;
  const std::string& s = t.text;
  if (s == ".OR.") return 1;
  if (s == ".AND.") return 2;
  if (s == "=" || s == "==" || s == "!=" || s == "<>" || s == "#" || s == "<" || s == "<=" || s == ">" ||
      s == ">=" || s == "$")
    return 4;
  if (s == "+" || s == "-") return 5;
  if (s == "*" || s == "/" || s == "%") return 6;
  if (s == "**" || s == "^") return 7;
  return -1;
}

// Precedence climbing: operands bind at this level or tighter. For 1 + 2 * 3, the + loop parses
// its right side at level 6, which takes 2 * 3 and folds it to 6, then 1 + 6 folds to 7.
ExprP Compiler::parseBinary(int minPrec) {
  ExprP lhs;
  // .NOT. sits between .AND. and the comparisons.
  if (minPrec <= 3 && (isOp("!") || isOp(".NOT."))) {
    int ln = line();
    ++pos_;
    NestGuard g(nest_);
    if (nest_ > kMaxNesting) {
      if (!failed_) { error(53); failed_ = true; }
      return mk(EK::Nil, ln);
    }
    // The operand is parsed at level 3, so comparisons and arithmetic stay inside: .NOT. a = b
    // means .NOT. (a = b), but .NOT. a .AND. b stops before .AND.
    ExprP operand = parseBinary(3);
    lhs = fold(newNode(EK::Not, ln, one(std::move(operand))));
  } else {
    lhs = parseUnary();
  }
  for (;;) {
    if (failed_) return lhs;
    int p = binPrec(tok());
    if (p < 0 || p < minPrec || (p == 3)) return lhs;
    std::string op = tok().text;
    int ln = line();
    ++pos_;
    // Parsing the right side one level tighter makes every binary level left-associative,
    // including ** and ^: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2.
    ExprP rhs = parseBinary(p + 1);
    if (p == 1)
      lhs = newNode(EK::Or, ln, two(std::move(lhs), std::move(rhs)));
    else if (p == 2)
      lhs = newNode(EK::And, ln, two(std::move(lhs), std::move(rhs)));
    else {
      // Spellings are normalised so later stages see one operator: ** becomes ^, and <> and #
      // become !=.
      if (op == "**") op = "^";
      if (op == "<>" || op == "#") op = "!=";
      lhs = newNode(EK::Binary, ln, two(std::move(lhs), std::move(rhs)));
      lhs->op = op;
      lhs = fold(std::move(lhs));
    }
  }
}

// Handles the prefix operators, each recursing into itself, before handing over to primary and
// postfix parsing.
ExprP Compiler::parseUnary() {
  NestGuard g(nest_);
  int ln = line();
  if (nest_ > kMaxNesting) {
    if (!failed_) { error(53); failed_ = true; }
    return mk(EK::Nil, ln);
  }
  if (isOp("-") || isOp("+")) {
    bool neg = isOp("-");
    ++pos_;
    ExprP operand = parseUnary();
    // Unary plus adds no node and returns the operand itself.
    if (!neg) return operand;
    return fold(newNode(EK::Neg, ln, one(std::move(operand))));
  }
  if (isOp("!") || isOp(".NOT.")) {
    ++pos_;
    ExprP operand = parseUnary();
    return fold(newNode(EK::Not, ln, one(std::move(operand))));
  }
  if (isOp("++") || isOp("--")) {
    bool inc = isOp("++");
    ++pos_;
    ExprP operand = parseUnary();
    if (!failed_ && !isLvalue(*operand)) {
      error(22, exprText(*operand));
      failed_ = true;
    }
    return newNode(inc ? EK::PreInc : EK::PreDec, ln, one(std::move(operand)));
  }
  if (isOp("@")) {
    ++pos_;
    // @Func() is a function reference; @var passes by reference.
    if (tok().kind == Tok::Ident && isOp("(", 1) && isOp(")", 2)) {
      auto e = mk(EK::FuncRef, ln);
      e->name = upperName(tok().text);
      pos_ += 3;
      return e;
    }
    ExprP operand = parsePostfix(parsePrimary());
    // Only variables, alias forms, array elements and macro forms can be passed by reference;
    // anything else reports error 23.
    if (!failed_ && operand->kind != EK::Var && operand->kind != EK::MemvarAlias && operand->kind != EK::Index &&
        operand->kind != EK::MacroVar && operand->kind != EK::MacroText && operand->kind != EK::FieldAlias) {
      error(23, "@");
      failed_ = true;
    }
    return newNode(EK::Ref, ln, one(std::move(operand)));
  }
  return parsePostfix(parsePrimary());
}

// Applies suffixes repeatedly until none matches, so a[1]:b()[2] nests left to right.
ExprP Compiler::parsePostfix(ExprP e) {
  for (;;) {
    if (failed_) return e;
    int ln = line();
    if (isOp("[")) {
      ++pos_;
      for (;;) {
        ExprP idx = parseExpr();
        if (failed_) return e;
        // Each comma in a subscript adds one more Index level, so a[1,2] becomes
        // Index(Index(a,1),2), the same as a[1][2].
        e = newNode(EK::Index, ln, two(std::move(e), std::move(idx)));
        if (acceptOp(",")) continue;
        if (!acceptOp("]")) { syntaxError(); return e; }
        break;
      }
      continue;
    }
    if (isOp(":") || isOp("::")) {
      // "::" after an expression cannot occur in valid code
      if (isOp("::")) { syntaxError(); return e; }
      ++pos_;
      e = parseSend(std::move(e), ln);
      continue;
    }
    // Only a macro may be called like a function here; named calls are recognised earlier in
    // parsePrimary.
    if (isOp("(") && (e->kind == EK::MacroVar || e->kind == EK::MacroText || e->kind == EK::MacroExpr)) {
      ++pos_;
      std::vector<ExprP> kids = one(std::move(e));
      parseArgs(kids);
      e = newNode(EK::CallExpr, ln, std::move(kids));
      continue;
    }
    // A postfix ++ or -- that does not follow an lvalue is not consumed and is left for the caller
    // to handle.
    if ((isOp("++") || isOp("--")) && isLvalue(*e)) {
      bool inc = isOp("++");
      ++pos_;
      e = newNode(inc ? EK::PostInc : EK::PostDec, ln, one(std::move(e)));
      continue;
    }
    // The -> suffix applies only to a parenthesised expression, which parsePrimary wraps in a
    // List, or to a macro variable.
    if (isOp("->") && (e->kind == EK::List || e->kind == EK::MacroVar)) {
      // (alias)->name, (alias)->( expr )
      ++pos_;
      if (acceptOp("(")) {
        ExprP inner = parseExpr();
        // Several comma-separated expressions inside (alias)->( ... ) are chained into nested
        // two-child List nodes.
        while (!failed_ && acceptOp(",")) {
          ExprP nx = parseExpr();
          inner = newNode(EK::List, ln, two(std::move(inner), std::move(nx)));
        }
        if (!acceptOp(")")) { syntaxError(); return e; }
        e = newNode(EK::AliasExpr, ln, two(std::move(e), std::move(inner)));
        continue;
      }
      if (tok().kind != Tok::Ident) { syntaxError(); return e; }
      std::string name = upperName(tok().text);
      ++pos_;
      e = newNode(EK::FieldAlias, ln, one(std::move(e)));
      e->name = name;
      continue;
    }
    return e;
  }
}

// After the ':' of a send: the message (a name or &( expr )) and its arguments.
ExprP Compiler::parseSend(ExprP recv, int ln) {
  // A macro selector builds children receiver, selector expression, then the arguments; a named
  // send builds receiver, then the arguments, and stores the message name.
  if (tok().kind == Tok::Macro && tok().text == "&") {
    ++pos_;
    if (!acceptOp("(")) { syntaxError(); return recv; }
    ExprP m = parseExpr();
    if (!acceptOp(")")) { syntaxError(); return recv; }
    std::vector<ExprP> kids = two(std::move(recv), std::move(m));
    if (acceptOp("(")) parseArgs(kids);
    return newNode(EK::SendMacro, ln, std::move(kids));
  }
  if (tok().kind != Tok::Ident) { syntaxError(); return recv; }
  std::string name = upperName(tok().text);
  ++pos_;
  std::vector<ExprP> kids = one(std::move(recv));
  if (acceptOp("(")) parseArgs(kids);
  ExprP e = newNode(EK::Send, ln, std::move(kids));
  e->name = name;
  return e;
}

// Appends to out, so a caller can place fixed children such as a receiver first. f(,x) gives
// Empty, x; f(x,) gives x, Empty; f() gives no arguments.
void Compiler::parseArgs(std::vector<ExprP>& out) {
  // after '(' ; empty positions are skipped arguments
  if (acceptOp(")")) return;
  for (;;) {
    if (isOp(",")) {
      out.push_back(mk(EK::Empty, line()));
    } else if (isOp(")")) {
      out.push_back(mk(EK::Empty, line()));
    } else if (isOp("...") && (isOp(")", 1) || isOp(",", 1))) {
      out.push_back(mk(EK::VarArgs, line()));
      ++pos_;
    } else {
      out.push_back(parseExpr());
      if (failed_) return;
    }
    if (acceptOp(",")) continue;
    if (acceptOp(")")) return;
    syntaxError();
    return;
  }
}

// A string needs runtime expansion only when an '&' is followed by a letter or underscore: "&x"
// qualifies, "a & b" does not.
static bool hasMacroPart(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    char c = s[i + 1];
    if (s[i] == '&' && (c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return true;
  }
  return false;
}

ExprP Compiler::parseMacro() {
  const Token& t = tok();
  int ln = t.line;
  std::string text = t.text;
  ++pos_;
  // A bare "&" token can only start &( expr ).
  if (text == "&") {
    // &( expr )
    if (!acceptOp("(")) { syntaxError(); return mk(EK::Nil, ln); }
    ExprP inner = parseExpr();
    if (!acceptOp(")")) { syntaxError(); return inner; }
    return newNode(EK::MacroExpr, ln, one(std::move(inner)));
  }
  // "&name" or "&name." alone: the text is the variable's value
  std::string body = text.substr(1);
  if (text[0] == '&') {
    // A single trailing dot only ends the macro name, so "&name." names the same variable as
    // "&name".
    if (!body.empty() && body.back() == '.') body.pop_back();
    // Text with a further '&' or an inner dot, such as "&a.b", keeps its raw spelling as MacroText
    // so it can be expanded as a whole.
    if (body.find('&') == std::string::npos && body.find('.') == std::string::npos) {
      auto e = mk(EK::MacroVar, ln);
      e->name = upperName(body);
      return e;
    }
  }
  auto e = mk(EK::MacroText, ln);
  e->name = text;
  return e;
}

ExprP Compiler::parseBlock() {
  // at "{" "|"
  int ln = line();
  // Consumes both "{" and the opening "|"; the next token is either the closing "|" or the first
  // parameter.
  pos_ += 2;
  auto def = std::make_unique<BlockDef>();
  if (!acceptOp("|")) {
    for (;;) {
      if (isOp("...")) {
        def->varargs = true;
        ++pos_;
      } else if (tok().kind == Tok::Ident) {
        std::string n = upperName(tok().text);
        // A duplicate parameter is reported but still added, and parsing goes on.
        for (auto& p : def->params)
          if (p == n) error(3, n);
        if (def->params.size() >= 0xFFF0) {
          error(52, n);
          failed_ = true;
          return mk(EK::Nil, ln);
        }
        def->params.push_back(n);
        def->paramLines.push_back(line());
        ++pos_;
        if (isWord("AS")) {   // type annotation: ignored
          ++pos_;
          if (tok().kind == Tok::Ident) ++pos_;
        }
      } else {
        syntaxError();
        return mk(EK::Nil, ln);
      }
      if (acceptOp(",")) continue;
      if (acceptOp("|")) break;
      syntaxError();
      return mk(EK::Nil, ln);
    }
  }
  if (isOp("}")) {   // an empty body is not allowed
    syntaxError();
    return mk(EK::Nil, ln);
  }
  // Block nodes are not built with newNode, so their depth is taken from the deepest body
  // expression, and the depth limit is not checked here.
  int d = 0;
  for (;;) {
    def->body.push_back(parseExpr());
    if (failed_) return mk(EK::Nil, ln);
    d = std::max(d, def->body.back()->depth);
    if (acceptOp(",")) continue;
    if (acceptOp("}")) break;
    syntaxError();
    return mk(EK::Nil, ln);
  }
  auto e = mk(EK::Block, ln);
  e->block = std::move(def);
  e->depth = d + 1;
  return e;
}

ExprP Compiler::parseArrayOrHash() {
  int ln = line();
  ++pos_;  // {
  // "{=>}" is the empty hash; "{}" is the empty array.
  if (isOp("=>") && isOp("}", 1)) {
    pos_ += 2;
    return mk(EK::Hash, ln);
  }
  std::vector<ExprP> items;
  if (acceptOp("}")) return newNode(EK::Array, ln, {});
  bool isHash = false;
  for (size_t n = 0;; ++n) {
    if (isOp(",") || isOp("}")) {
      // An empty position is allowed only in an array, where it becomes NIL: {1,,3} holds 1, NIL,
      // 3.
      if (isHash) { syntaxError(); return mk(EK::Nil, ln); }
      items.push_back(mk(EK::Nil, line()));
    } else if (isOp("...") && (isOp(",", 1) || isOp("}", 1))) {
      items.push_back(mk(EK::VarArgs, line()));
      ++pos_;
    } else {
      items.push_back(parseExpr());
      if (failed_) return mk(EK::Nil, ln);
      // Only a "=>" after the first item makes the literal a hash; from then on every entry must
      // be a key => value pair, stored in items alternately, so {1=>2, 3=>4} gives 1, 2, 3, 4.
      if (n == 0 && isOp("=>")) isHash = true;
      if (isHash) {
        if (!acceptOp("=>")) { syntaxError(); return mk(EK::Nil, ln); }
        items.push_back(parseExpr());
        if (failed_) return mk(EK::Nil, ln);
      }
    }
    if (acceptOp(",")) continue;
    if (acceptOp("}")) break;
    syntaxError();
    return mk(EK::Nil, ln);
  }
  return newNode(isHash ? EK::Hash : EK::Array, ln, std::move(items));
}

static bool parseNumber(const std::string& t, Expr& e) {
  // A hex literal always yields an integer node.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    uint64_t v = 0;
    for (size_t i = 2; i < t.size(); ++i) {
      char c = t[i];
      int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      v = v * 16 + (uint64_t)d;
    }
    e.kind = EK::Int;
    e.i = (int64_t)v;
    return true;
  }
  size_t dot = t.find('.');
  if (dot == std::string::npos) {
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(t.c_str(), &end, 10);
    // A decimal integer too large for 64 bits makes strtoll set errno, and the literal becomes a
    // double with no decimal places.
    if (errno == 0) {
      e.kind = EK::Int;
      e.i = v;
      return true;
    }
    e.kind = EK::Dbl;
    e.d = strtod(t.c_str(), nullptr);
    e.dec = 0;
    return true;
  }
  e.kind = EK::Dbl;
  e.d = strtod(t.c_str(), nullptr);
  // Decimal places are the digits after the dot, capped at 99: "3.14" gives 4 - 1 - 1 = 2.
  e.dec = (uint16_t)std::min<size_t>(t.size() - dot - 1, 99);
  return true;
}

ExprP Compiler::parsePrimary() {
  const Token& t = tok();
  int ln = t.line;
  switch (t.kind) {
    case Tok::Number: {
      auto e = mk(EK::Int, ln);
      parseNumber(t.text, *e);
      ++pos_;
      return e;
    }
    case Tok::String: {
      ExprP e;
      // A string with a macro part becomes MacroText tagged "string" unless the parser is in macro
      // mode, where it stays a plain string.
      if (hasMacroPart(t.text) && !macroMode_) {
        e = mk(EK::MacroText, ln);
        e->op = "string";
      } else {
        e = mk(EK::Str, ln);
      }
      e->name = t.text;
      ++pos_;
      return e;
    }
    case Tok::Date: {
      auto e = mk(EK::Date, ln);
      const std::string& s = t.text;
      // Only an eight-character YYYYMMDD date token is converted; otherwise no day number is set
      // here.
      if (s.size() == 8) {
        int y = std::atoi(s.substr(0, 4).c_str()), m = std::atoi(s.substr(4, 2).c_str()),
            d = std::atoi(s.substr(6, 2).c_str());
        e->i = julianDay(y, m, d);
      }
      ++pos_;
      return e;
    }
    case Tok::Timestamp: {
      auto e = mk(EK::Timestamp, ln);
      int y = 0, mo = 0, d = 0, h = 0, mi = 0;
      double sec = 0;
      sscanf(t.text.c_str(), "%d-%d-%d %d:%d:%lf", &y, &mo, &d, &h, &mi, &sec);
      e->i = julianDay(y, mo, d);
      // The time becomes milliseconds since midnight: 12:30:15.5 gives (43200 + 1800) * 1000 +
      // 15500 = 45015500.
      e->ms = (int32_t)((h * 3600 + mi * 60) * 1000 + (int)std::lround(sec * 1000));
      ++pos_;
      return e;
    }
    case Tok::Logical: {
      // Only the text "T" makes a true literal; every other logical token is false.
      auto e = mk(t.text == "T" ? EK::True : EK::False, ln);
      ++pos_;
      return e;
    }
    case Tok::Macro: {
      ExprP m = parseMacro();
      if (failed_) return m;
      if (isOp("->")) {
        // &alias->name: the macro gives the alias
        ++pos_;
        if (tok().kind != Tok::Ident) { syntaxError(); return m; }
        std::string name = upperName(tok().text);
        ++pos_;
        auto e = newNode(EK::FieldAlias, ln, one(std::move(m)));
        e->name = name;
        return e;
      }
      return m;
    }
    case Tok::Op: {
      if (t.text == "(") {
        ++pos_;
        NestGuard g(nest_);
        ExprP e = parseExpr();
        if (failed_) return e;
        if (isOp(",")) {
          std::vector<ExprP> items;
          items.push_back(std::move(e));
          while (acceptOp(",")) {
            items.push_back(parseExpr());
            if (failed_) return mk(EK::Nil, ln);
          }
          e = newNode(EK::List, ln, std::move(items));
          if (!acceptOp(")")) { syntaxError(); return e; }
          return e;
        }
        if (!acceptOp(")")) { syntaxError(); return e; }
        // (alias)->... needs to know the parentheses were there
        if (isOp("->")) return newNode(EK::List, ln, one(std::move(e)));
        return e;
      }
      if (t.text == "{") {
        NestGuard g(nest_);
        if (isOp("|", 1)) return parseBlock();
        return parseArrayOrHash();
      }
      if (t.text == "::") {
        // ::name is Self:name
        ++pos_;
        // The implied receiver is the variable SELF, and the send then continues through the same
        // path as expr:name.
        auto self = mk(EK::Var, ln);
        self->name = "SELF";
        return parseSend(std::move(self), ln);
      }
      if (t.text == ":" && (tok(1).kind == Tok::Ident)) {
        // :msg inside WITH OBJECT
        ++pos_;
        std::string name = upperName(tok().text);
        ++pos_;
        std::vector<ExprP> kids;
        // A WITH OBJECT send has a null receiver as its first child.
        kids.push_back(nullptr);
        if (acceptOp("(")) parseArgs(kids);
        auto e = newNode(EK::Send, ln, std::move(kids));
        e->name = name;
        return e;
      }
      if (t.text == "...") {
        ++pos_;
        return mk(EK::VarArgs, ln);
      }
      syntaxError();
      return mk(EK::Nil, ln);
    }
    case Tok::Ident: {
      std::string name = upperName(t.text);
      ++pos_;
      // NIL followed by "(" is parsed as a call to a function named NIL.
      if (name == "NIL" && !isOp("(")) return mk(EK::Nil, ln);
      if (isOp("->")) {
        ++pos_;
        // These spellings select the memory-variable alias and the field alias; any other name
        // before -> is a work-area alias kept as a string node.
        bool mem = name == "M" || name == "MEMVAR" || name == "MEMV" || name == "MEMVA";
        bool fld = name == "FIELD" || name == "_FIELD" || name == "FIEL";
        if (isOp("(") && !mem && !fld) {
          ++pos_;
          ExprP inner = parseExpr();
          if (!acceptOp(")")) { syntaxError(); return inner; }
          auto al = mk(EK::Str, ln);
          al->name = name;
          return newNode(EK::AliasExpr, ln, two(std::move(al), std::move(inner)));
        }
        if (tok().kind == Tok::Macro) {
          // After M-> or another alias, a macro name returns only the macro node, and the alias
          // name is dropped.
          ExprP m = parseMacro();
          // M->&name: the memvar named by the macro
          return m;
        }
        if (tok().kind != Tok::Ident) { syntaxError(); return mk(EK::Nil, ln); }
        std::string field = upperName(tok().text);
        ++pos_;
        if (mem) {
          auto e = mk(EK::MemvarAlias, ln);
          e->name = field;
          return e;
        }
        ExprP e;
        if (fld) {
          e = mk(EK::FieldAlias, ln);
        } else {
          auto al = mk(EK::Str, ln);
          al->name = name;
          e = newNode(EK::FieldAlias, ln, one(std::move(al)));
        }
        e->name = field;
        return e;
      }
      if (isOp("(")) {
        ++pos_;
        std::vector<ExprP> args;
        parseArgs(args);
        if (failed_) return mk(EK::Nil, ln);
        // IIF and IF need exactly three arguments, counting empty ones; an empty branch becomes
        // NIL, so IIF(c,,x) yields NIL when c is true.
        if (name == "IIF" || name == "IF") {
          if (args.size() != 3) {
            error(21, name, "");
            failed_ = true;
            return mk(EK::Nil, ln);
          }
          for (auto& a : args)
            if (a->kind == EK::Empty) a = mk(EK::Nil, ln);
          return newNode(EK::IIf, ln, std::move(args));
        }
        auto e = newNode(EK::Call, ln, std::move(args));
        e->name = name;
        return e;
      }
      auto e = mk(EK::Var, ln);
      e->name = name;
      return e;
    }
    case Tok::EOS:
    default:
      syntaxError();
      return mk(EK::Nil, ln);
  }
}

// ---- constant folding -------------------------------------------------------------

static bool isNum(const Expr& e) { return e.kind == EK::Int || e.kind == EK::Dbl; }

// Constant folding reuses the left or only child and returns it in place of the operator node.
ExprP Compiler::fold(ExprP e) {
  if (failed_) return e;
  if (e->kind == EK::Neg) {
    Expr& a = *e->kids[0];
    // INT64_MIN is left unfolded because its negation does not fit in int64_t.
    if (a.kind == EK::Int && a.i != INT64_MIN) { a.i = -a.i; return std::move(e->kids[0]); }
    if (a.kind == EK::Dbl) { a.d = -a.d; return std::move(e->kids[0]); }
    return e;
  }
  if (e->kind == EK::Not) {
    Expr& a = *e->kids[0];
    if (a.kind == EK::True || a.kind == EK::False) {
      a.kind = a.kind == EK::True ? EK::False : EK::True;
      return std::move(e->kids[0]);
    }
    return e;
  }
  if (e->kind != EK::Binary) return e;
  Expr& a = *e->kids[0];
  Expr& b = *e->kids[1];
  const std::string& op = e->op;
  if (a.kind == EK::Int && b.kind == EK::Int) {
    int64_t r;
    bool ok = false;
    if (op == "+") ok = !__builtin_add_overflow(a.i, b.i, &r);
    else if (op == "-") ok = !__builtin_sub_overflow(a.i, b.i, &r);
    else if (op == "*") ok = !__builtin_mul_overflow(a.i, b.i, &r);
    else if (op == "%" && b.i != 0 && !(a.i == INT64_MIN && b.i == -1)) { r = a.i % b.i; ok = true; }
    else if (op == "/" && b.i != 0 && !(a.i == INT64_MIN && b.i == -1) && a.i % b.i == 0) { r = a.i / b.i; ok = true; }
    if (ok) {
      a.i = r;
      return std::move(e->kids[0]);
    }
    // When + - or * overflows 64 bits, the result is folded as a double with no decimal places;
    // INT64_MAX + 1 becomes about 9.22e18.
    if (op == "+" || op == "-" || op == "*") {
      double d = op == "+" ? (double)a.i + (double)b.i : op == "-" ? (double)a.i - (double)b.i : (double)a.i * (double)b.i;
      a.kind = EK::Dbl;
      a.d = d;
      a.dec = 0;
      return std::move(e->kids[0]);
    }
    return e;
  }
  // Adjacent string literals joined with + are concatenated while the combined length stays under
  // 65536.
  if (a.kind == EK::Str && b.kind == EK::Str && op == "+" && a.name.size() + b.name.size() < 65536) {
    a.name += b.name;
    return std::move(e->kids[0]);
  }
  (void)isNum;
  return e;
}

}  // namespace xb::comp

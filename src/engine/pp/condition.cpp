// Constant expressions of #if / #elif: numbers, strings, logicals, names
// (0 when not defined), parentheses, arithmetic, comparisons, .AND. .OR. .NOT.
#include "condition.h"

#include <cstdlib>

namespace xb::pp {

namespace {

// Recursive-descent evaluator over a token list. `i` is the read position and `bad` records any
// syntax error, which `evalConstant` checks after parsing. Precedence runs from loosest to
// tightest: `orExpr`, `andExpr`, `cmp`, `add`, `mul`, `primary`.
struct CondEval {
  const std::vector<Token>& t;
  size_t i = 0;
  bool bad = false;

  // A value is either a string (`str` true, `s` used) or a number (`n` used). Results of logical
  // and comparison operators are the numbers 0 or 1.
  struct V {
    bool str = false;
    double n = 0;
    std::string s;
  };

  // Strings are true when non-empty, numbers when non-zero.
  bool truthy(const V& v) { return v.str ? !v.s.empty() : v.n != 0; }
  bool at(const char* op) { return i < t.size() && t[i].kind == Tok::Op && t[i].text == op; }

  int depth = 0;

  V primary() {
    // `depth` caps nesting of `primary` at 200, so deeply nested parentheses or unary chains set
    // `bad` instead of exhausting the stack. `Leave` restores the depth on every return path.
    if (i >= t.size() || ++depth > 200) { bad = true; return {}; }
    struct Leave { int& d; ~Leave() { --d; } } leave{depth};
    const Token& k = t[i++];
    switch (k.kind) {
      case Tok::Number:
        // Text such as "0x1F" is read as hex from its third character. Other numbers go through
        // atof, so "3.5" gives 3.5.
        if (k.text.size() > 2 && (k.text[1] == 'x' || k.text[1] == 'X')) return {false, double(std::strtoull(k.text.c_str() + 2, nullptr, 16)), {}};
        return {false, std::atof(k.text.c_str()), {}};
      case Tok::Logical: return {false, k.text == "T" ? 1.0 : 0.0, {}};
      case Tok::String: return {true, 0, k.text};
      // Any name still present after define replacement counts as 0.
      case Tok::Ident: return {};
      case Tok::Op:
        if (k.text == "(") {
          V v = orExpr();
          if (at(")")) ++i;
          else bad = true;
          return v;
        }
        // Unary minus negates only `n`, so a string operand keeps its text.
        if (k.text == "-") { V v = primary(); v.n = -v.n; return v; }
        if (k.text == "+") return primary();
        if (k.text == "!" || k.text == ".NOT.") { V v = primary(); return {false, truthy(v) ? 0.0 : 1.0, {}}; }
        bad = true;
        return {};
      default:
        bad = true;
        return {};
    }
  }
  V mul() {
    V a = primary();
    while (at("*") || at("/") || at("%")) {
      std::string op = t[i++].text;
      V b = primary();
      // Division or remainder by zero yields 0 instead of failing. % works on integer-truncated
      // operands, so 7.9 % 2 gives 1.
      long long bi = static_cast<long long>(b.n);
      if (op == "*") a.n *= b.n;
      else if (b.n == 0 || (op == "%" && bi == 0)) a.n = 0;
      else if (op == "/") a.n /= b.n;
      else a.n = double(static_cast<long long>(a.n) % bi);
    }
    return a;
  }
  V add() {
    V a = mul();
    while (at("+") || at("-")) {
      std::string op = t[i++].text;
      V b = mul();
      // Only string + string concatenates. Every other case does arithmetic on `n`.
      if (a.str && b.str && op == "+") a.s += b.s;
      else a.n = op == "+" ? a.n + b.n : a.n - b.n;
    }
    return a;
  }
  V cmp() {
    V a = add();
    static const char* const ops[] = {"==", "=", "!=", "<>", "#", "<=", ">=", "<", ">"};
    for (;;) {
      const char* found = nullptr;
      for (const char* o : ops)
        if (at(o)) { found = o; break; }
      if (!found) return a;
      ++i;
      V b = add();
      std::string op = found;
      // Strings compare with std::string::compare, numbers numerically. The result replaces `a` as
      // 1 or 0, so 1 < 2 < 3 compares that 0/1 result with 3.
      int c = a.str ? a.s.compare(b.s) : (a.n < b.n ? -1 : a.n > b.n ? 1 : 0);
      // "!=", "<>" and "#" all reach the final c != 0 branch.
      bool r = op == "==" || op == "=" ? c == 0 : op == "<=" ? c <= 0 : op == ">=" ? c >= 0
             : op == "<" ? c < 0 : op == ">" ? c > 0 : c != 0;
      a = {false, r ? 1.0 : 0.0, {}};
    }
  }
  V andExpr() {
    V a = cmp();
    while (at(".AND.") || at("&&")) {
      ++i;
      V b = cmp();
      a = {false, truthy(a) && truthy(b) ? 1.0 : 0.0, {}};
    }
    return a;
  }
  V orExpr() {
    V a = andExpr();
    while (at(".OR.") || at("||")) {
      ++i;
      V b = andExpr();
      a = {false, truthy(a) || truthy(b) ? 1.0 : 0.0, {}};
    }
    return a;
  }
};


}  // namespace

bool evalConstant(const std::vector<Token>& toks, bool& value) {
  CondEval ev{toks};
  CondEval::V v = ev.orExpr();
  // The parse must consume every token, so trailing input such as "1 2" makes the expression
  // invalid.
  if (ev.bad || ev.i != toks.size()) return false;
  value = ev.truthy(v);
  return true;
}

}  // namespace xb::pp

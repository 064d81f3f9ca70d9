// Line lexer; see lexer.h.
#include "lexer.h"

#include <cstring>

namespace xb::pp {

bool isIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }
static bool isDigit(char c) { return c >= '0' && c <= '9'; }
static bool isHex(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// ASCII-only upper-casing: bytes outside a–z are left unchanged.
static char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = up(c);
  return r;
}

namespace {

// Per-line lexing state. `s` is the line and `i` the read position. `space` records whitespace
// seen since the last token, so the next pushed token gets `spaceBefore`. `st` belongs to the
// caller and carries over between lines.
struct Lexer {
  std::string_view s;
  size_t i = 0;
  int lineNo;
  uint16_t file;
  LexMode mode;
  LexState& st;
  std::vector<Token>& out;
  LexError& err;
  bool space = false;

  void push(Tok k, std::string text, uint8_t flags = 0) {
    Token t;
    t.kind = k;
    t.text = std::move(text);
    t.line = lineNo;
    t.file = file;
    t.spaceBefore = space;
    t.ppFlags = flags;
    out.push_back(std::move(t));
    space = false;
    // Only a plain ";" (no escape or marker flag) makes the next token a statement start. That
    // enables the "*" and NOTE line-comment checks in `run`.
    st.stmtStart = (k == Tok::Op && out.back().text == ";" && flags == 0);
  }

  char at(size_t k) const { return k < s.size() ? s[k] : '\0'; }

  // '[' opens a string unless it follows something that can be indexed.
  bool bracketIsString() const {
    // In rule mode '[' never opens a string. In code mode a '[' with no token before it in the
    // output opens one.
    if (mode == LexMode::Rule || out.empty()) return mode != LexMode::Rule;
    const Token& p = out.back();
    if (p.ppFlags & kFlagMarker) return false;
    switch (p.kind) {
      case Tok::Ident: case Tok::Macro: case Tok::Number: case Tok::String:
      case Tok::Date: case Tok::Timestamp: case Tok::Logical:
        return false;
      case Tok::Op:
        // After ')', ']' or '}' the bracket indexes. After any other operator, as in x := [abc],
        // it opens a string.
        return !(p.text == ")" || p.text == "]" || p.text == "}");
      default:
        return true;
    }
  }

  bool lexQuoted(char q) {
    // The string ends at the next identical quote character and there is no escaping inside, so
    // 'it''s' lexes as the two strings "it" and "s".
    size_t e = s.find(q, i + 1);
    if (e == std::string_view::npos) {
      err = {"Unterminated string", "E0036"};
      return false;
    }
    push(Tok::String, std::string(s.substr(i + 1, e - i - 1)));
    i = e + 1;
    return true;
  }

  // e"..." with C-like escapes
  bool lexEscaped() {
    // Scanning starts after the e and its opening quote. A backslash in the last position is kept
    // as a literal character.
    std::string v;
    size_t k = i + 2;
    while (k < s.size() && s[k] != '"') {
      char c = s[k];
      if (c != '\\' || k + 1 >= s.size()) { v += c; ++k; continue; }
      char n = s[++k];
      ++k;
      switch (n) {
        case 'n': v += '\n'; break;
        case 't': v += '\t'; break;
        case 'r': v += '\r'; break;
        case 'a': v += '\a'; break;
        case 'b': v += '\b'; break;
        case 'f': v += '\f'; break;
        case 'v': v += '\v'; break;
        case 'x': case 'X': {
          int val = 0, cnt = 0;
          while (cnt < 2 && k < s.size() && isHex(s[k])) {
            char h = s[k++];
            val = val * 16 + (isDigit(h) ? h - '0' : (up(h) - 'A' + 10));
            ++cnt;
          }
          // \x takes at most two hex digits, so "\x41B" gives 'A' then 'B'. With no hex digits the
          // x itself is kept.
          v += cnt ? char(val) : 'x';
          break;
        }
        default:
          // Octal takes up to three digits: "\101" gives 'A'. Values above 255 are masked to one
          // byte.
          if (n >= '0' && n <= '7') {
            int val = n - '0', cnt = 1;
            while (cnt < 3 && k < s.size() && s[k] >= '0' && s[k] <= '7') {
              val = val * 8 + (s[k++] - '0');
              ++cnt;
            }
            v += char(val & 0xFF);
          } else {
            v += n;
          }
      }
    }
    // Reaching the end of the line without an unescaped closing quote is an unterminated-string
    // error.
    if (k >= s.size()) {
      err = {"Unterminated string", "E0036"};
      return false;
    }
    push(Tok::String, std::move(v));
    i = k + 1;
    return true;
  }

  // <... marker in rule mode; returns false if this '<' is an operator.
  bool lexMarker(bool dumb) {
    // Expects optional blanks, an opening character that chooses the kind, a name, then the
    // matching close and '>'. Examples: "<( x )>" gives text "px", "<x,...>" gives "lx", and "<x:
    // A, B>" gives "zx" then '\n' then " A, B".
    size_t k = i + 1;
    while (at(k) == ' ' || at(k) == '\t') ++k;
    char open = at(k);
    char close = 0, kind = 0;
    switch (open) {
      case '"': close = '"'; kind = 'q'; break;
      case '(': close = ')'; kind = 'p'; break;
      case '{': close = '}'; kind = 'b'; break;
      case '.': close = '.'; kind = 'g'; break;
      case '*': close = '*'; kind = 'w'; break;
      case '!': close = '!'; kind = 'm'; break;
      default: break;
    }
    if (kind) ++k;
    while (at(k) == ' ' || at(k) == '\t') ++k;
    // Text not shaped like a marker, such as "< 3", returns false without moving `i`, so the '<'
    // is lexed as an ordinary operator.
    if (!isIdentStart(at(k))) return false;
    size_t ns = k;
    while (isIdentChar(at(k))) ++k;
    std::string name(s.substr(ns, k - ns));
    while (at(k) == ' ' || at(k) == '\t') ++k;
    std::string extra;
    if (kind) {
      if (at(k) != close) return false;
      ++k;
      while (at(k) == ' ' || at(k) == '\t') ++k;
      if (at(k) != '>') return false;
      ++k;
    } else if (at(k) == '>') {
      kind = 'r';
      ++k;
    } else if (at(k) == ',') {
      size_t m = k + 1;
      while (at(m) == ' ' || at(m) == '\t') ++m;
      if (s.substr(m, 3) != "...") return false;
      m += 3;
      while (at(m) == ' ' || at(m) == '\t') ++m;
      if (at(m) != '>') return false;
      kind = 'l';
      k = m + 1;
    } else if (at(k) == ':') {
      size_t e = s.find('>', k + 1);
      if (e == std::string_view::npos) return false;
      kind = 'z';
      extra = std::string(s.substr(k + 1, e - k - 1));
      k = e + 1;
    } else {
      return false;
    }
    // The #<x> form always yields kind 'd', whatever form appeared inside the brackets.
    if (dumb) kind = 'd';
    std::string text(1, kind);
    text += name;
    if (kind == 'z') { text += '\n'; text += extra; }
    push(Tok::EOS, std::move(text), kFlagMarker);
    i = k;
    return true;
  }

  bool dotWord() {
    // .T. .F. .Y. .N. .AND. .OR. .NOT.
    size_t k = i + 1;
    while (isIdentStart(at(k)) && k - i <= 4) ++k;
    // At most four letters are read before the closing dot, so ".AND." fits. Longer words, or a
    // dot with no letters, fall through to a plain "." operator.
    if (at(k) != '.' || k == i + 1) return false;
    std::string w = upper(s.substr(i + 1, k - i - 1));
    if (w == "T" || w == "Y") push(Tok::Logical, "T");
    else if (w == "F" || w == "N") push(Tok::Logical, "F");
    else if (w == "AND" || w == "OR" || w == "NOT") push(Tok::Op, "." + w + ".");
    else return false;
    i = k + 1;
    return true;
  }

  void lexNumber() {
    size_t k = i;
    // A "0x" prefix is taken only when a hex digit follows, so "0x" alone lexes as 0 then the name
    // x. A decimal takes a fraction only if a digit follows the dot, so "1." lexes as 1 then ".".
    if (s[k] == '0' && (at(k + 1) == 'x' || at(k + 1) == 'X') && isHex(at(k + 2))) {
      k += 2;
      while (isHex(at(k))) ++k;
    } else {
      while (isDigit(at(k))) ++k;
      if (at(k) == '.' && isDigit(at(k + 1))) {
        ++k;
        while (isDigit(at(k))) ++k;
      }
    }
    push(Tok::Number, std::string(s.substr(i, k - i)));
    i = k;
  }

  // &name, &name., &name.suffix, with further &parts; "&" before "(".
  void lexMacroTail(std::string& text) {
    for (;;) {
      // Chained "&name" and "&name.suffix" pieces are gathered into one text, so "a&b.c&d" stays a
      // single Macro token.
      if (at(i) == '&' && isIdentStart(at(i + 1))) {
        text += '&';
        ++i;
        while (isIdentChar(at(i))) text += s[i++];
        if (at(i) == '.') {
          text += '.';
          ++i;
          while (isIdentChar(at(i))) text += s[i++];
        }
        continue;
      }
      break;
    }
  }

  bool run() {
    while (i < s.size()) {
      if (st.inComment) {
        size_t e = s.find("*/", i);
        // An unclosed comment swallows the rest of the line. `st.inComment` carries it into the
        // next call.
        if (e == std::string_view::npos) { i = s.size(); return true; }
        i = e + 2;
        st.inComment = false;
        space = true;
        continue;
      }
      char c = s[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') { ++i; space = true; continue; }
      // Both "//" and "&&" stop lexing, and the rest of the line is dropped.
      if (c == '/' && at(i + 1) == '/') return true;
      if (c == '&' && at(i + 1) == '&') return true;
      if (c == '/' && at(i + 1) == '*') { st.inComment = true; i += 2; continue; }
      // At a statement start in code mode, a leading "*", or the word NOTE followed by a blank or
      // the line end, makes the rest of the line a comment.
      if (st.stmtStart && mode == LexMode::Code) {
        if (c == '*') return true;
        if ((c == 'n' || c == 'N') && upper(s.substr(i, 4)) == "NOTE" &&
            (i + 4 >= s.size() || s[i + 4] == ' ' || s[i + 4] == '\t'))
          return true;
      }
      if (mode == LexMode::Rule) {
        // In a rule, a backslash turns the next character into a literal operator flagged as
        // escaped, so "\[" is not read as an optional clause.
        if (c == '\\' && i + 1 < s.size()) {
          push(Tok::Op, std::string(1, s[i + 1]), kFlagEscaped);
          i += 2;
          continue;
        }
        if (c == '<' && lexMarker(false)) continue;
        // "#<" tries the #<x> marker form. On failure `i` is restored and '#' is lexed normally.
        if (c == '#' && at(i + 1) == '<') {
          size_t save = i;
          ++i;
          if (lexMarker(true)) continue;
          i = save;
        }
      }
      if (isIdentStart(c)) {
        char n = at(i + 1);
        // e"..." is an escaped string, d"..." a date that keeps only its digit characters, and
        // t"..." a timestamp kept as written.
        if (n == '"' && (c == 'e' || c == 'E')) { if (!lexEscaped()) return false; continue; }
        if (n == '"' && (c == 'd' || c == 'D')) {
          size_t e = s.find('"', i + 2);
          if (e == std::string_view::npos) { err = {"Unterminated string", "E0036"}; return false; }
          std::string d;
          for (size_t k = i + 2; k < e; ++k) if (isDigit(s[k])) d += s[k];
          push(Tok::Date, std::move(d));
          i = e + 1;
          continue;
        }
        if (n == '"' && (c == 't' || c == 'T')) {
          size_t e = s.find('"', i + 2);
          if (e == std::string_view::npos) { err = {"Unterminated string", "E0036"}; return false; }
          push(Tok::Timestamp, std::string(s.substr(i + 2, e - i - 2)));
          i = e + 1;
          continue;
        }
        size_t k = i;
        while (isIdentChar(at(k))) ++k;
        std::string text(s.substr(i, k - i));
        i = k;
        // A name immediately followed by "&name" joins with it into one Macro token.
        if (at(i) == '&' && isIdentStart(at(i + 1))) {
          lexMacroTail(text);
          push(Tok::Macro, std::move(text));
        } else {
          push(Tok::Ident, std::move(text));
        }
        continue;
      }
      if (isDigit(c)) {
        // "0d" followed by digits is a date literal holding only those digits. "0d" with no digit
        // after it lexes as the number 0 and the name d.
        if (c == '0' && (at(i + 1) == 'd' || at(i + 1) == 'D') && isDigit(at(i + 2))) {
          size_t k = i + 2;
          while (isDigit(at(k))) ++k;
          push(Tok::Date, std::string(s.substr(i + 2, k - i - 2)));
          i = k;
          continue;
        }
        lexNumber();
        continue;
      }
      if (c == '.') {
        // A number starting with a dot, such as ".5", keeps the dot in its text, so atof later
        // reads it as 0.5.
        if (isDigit(at(i + 1))) {
          size_t k = i + 1;
          while (isDigit(at(k))) ++k;
          push(Tok::Number, std::string(s.substr(i, k - i)));
          i = k;
          continue;
        }
        if (s.substr(i, 3) == "...") { push(Tok::Op, "..."); i += 3; continue; }
        if (dotWord()) continue;
        push(Tok::Op, ".");
        ++i;
        continue;
      }
      if (c == '"' || c == '\'') { if (!lexQuoted(c)) return false; continue; }
      // If no ']' follows on the line, the '[' falls through and is lexed as an operator.
      if (c == '[' && bracketIsString()) {
        size_t e = s.find(']', i + 1);
        if (e != std::string_view::npos) {
          push(Tok::String, std::string(s.substr(i + 1, e - i - 1)));
          i = e + 1;
          continue;
        }
      }
      if (c == '&') {
        if (isIdentStart(at(i + 1))) {
          std::string text;
          lexMacroTail(text);
          push(Tok::Macro, std::move(text));
          continue;
        }
        // "&" directly before "(" becomes a Macro token with text "&". Any other lone '&' becomes
        // an operator.
        if (at(i + 1) == '(') { push(Tok::Macro, "&"); ++i; continue; }
      }
      // Two-character operators are tried before the single-character fallback, so ":=" is one
      // token rather than ":" and "=".
      static const char* const two[] = {":=", "+=", "-=", "*=", "/=", "%=", "^=", "==", "!=", "<>",
                                        "<=", ">=", "++", "--", "->", "::", "=>", "**"};
      bool done = false;
      if (i + 1 < s.size()) {
        for (const char* t : two) {
          if (s[i] == t[0] && s[i + 1] == t[1]) {
            push(Tok::Op, std::string(t, 2));
            i += 2;
            done = true;
            break;
          }
        }
      }
      if (done) continue;
      push(Tok::Op, std::string(1, c));
      ++i;
    }
    return true;
  }
};

}  // namespace

bool lexLine(std::string_view line, int lineNo, uint16_t file, LexMode mode, LexState& st,
             std::vector<Token>& out, LexError& err) {
  Lexer lx{line, 0, lineNo, file, mode, st, out, err};
  // On a continuation line, the first token counts as preceded by space whenever `out` already
  // holds tokens.
  lx.space = !out.empty();
  return lx.run();
}

}  // namespace xb::pp

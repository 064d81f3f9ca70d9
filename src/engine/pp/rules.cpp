// Rule parsing, matching and expansion; see rules.h.
#include "rules.h"

#include "lexer.h"

namespace xb::pp {

// Uppercases only ASCII a-z and leaves every other byte as it is, so non-ASCII letters never fold.
static char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// kw must already be uppercase, as the parser stores it, while word is folded here. With abbrev, a
// word of 4 or more characters that is shorter than kw matches kw's prefix: "dele" matches
// "DELETE", "del" does not, and "deletes" never does.
bool keywordMatches(const std::string& kw, const std::string& word, bool abbrev) {
  size_t n = word.size();
  if (n != kw.size() && !(abbrev && n >= 4 && n < kw.size())) return false;
  for (size_t i = 0; i < n; ++i)
    if (up(word[i]) != kw[i]) return false;
  return true;
}

// Match markers reach these helpers as EOS tokens carrying kFlagMarker. The first character of
// their text is the kind letter and the rest is the name.
static bool isOp(const Token& t, const char* s) { return t.kind == Tok::Op && t.text == s; }
static bool isMarker(const Token& t) { return t.kind == Tok::EOS && (t.ppFlags & kFlagMarker); }
// A bracket with kFlagEscaped set is an ordinary literal, not an optional-clause delimiter.
static bool isBracket(const Token& t, const char* s) {
  return t.kind == Tok::Op && !(t.ppFlags & kFlagEscaped) && t.text == s;
}

// ---------------------------------------------------------------- text

static std::string quoted(const std::string& s) {
  // Uses the first delimiter not found in the text: double quote, then single quote, then square
  // brackets. So He said "hi" becomes 'He said "hi"'.
  if (s.find('"') == std::string::npos) return "\"" + s + "\"";
  if (s.find('\'') == std::string::npos) return "'" + s + "'";
  return "[" + s + "]";
}

// Writes a token back in source form. A Logical whose text is "T" becomes .T. and any other text
// becomes .F.
static void appendText(std::string& r, const Token& t) {
  switch (t.kind) {
    case Tok::String: r += quoted(t.text); break;
    case Tok::Logical: r += t.text == "T" ? ".T." : ".F."; break;
    case Tok::Date: r += "0d" + t.text; break;
    case Tok::Timestamp: r += "t\"" + t.text + "\""; break;
    default: r += t.text;
  }
}

// Joins the half-open range [b,e). A blank goes before a token only if it had one in the source,
// and never before the first.
std::string tokensText(const std::vector<Token>& toks, size_t b, size_t e) {
  std::string r;
  for (size_t i = b; i < e; ++i) {
    if (i > b && toks[i].spaceBefore) r += ' ';
    appendText(r, toks[i]);
  }
  return r;
}

// Each EOS becomes "; " and resets the first-token state, so no blank follows it. Trailing blanks
// and semicolons are then trimmed from the end.
std::string renderTokens(const std::vector<Token>& toks) {
  std::string r;
  bool first = true;
  for (const Token& t : toks) {
    if (t.kind == Tok::EOS) {
      r += "; ";
      first = true;
      continue;
    }
    if (!first && t.spaceBefore) r += ' ';
    appendText(r, t);
    first = false;
  }
  while (!r.empty() && (r.back() == ' ' || r.back() == ';')) r.pop_back();
  return r;
}

// ---------------------------------------------------------------- expressions

static size_t skipGroup(const std::vector<Token>& toks, size_t pos, size_t end) {
  // pos should sit on an opener. All three bracket kinds share one depth counter and are not
  // checked for pairing. Returns the index after the closer that brings the depth back to zero, or
  // end if none does.
  int depth = 0;
  for (size_t i = pos; i < end; ++i) {
    const Token& t = toks[i];
    if (t.kind != Tok::Op || t.text.size() != 1) continue;
    char c = t.text[0];
    if (c == '(' || c == '[' || c == '{') ++depth;
    else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) return i + 1;
    }
  }
  return end;
}

// Operators after which another operand is expected; the list is scanned linearly.
static bool isBinaryOp(const std::string& s) {
  static const char* const ops[] = {"+", "-", "*", "/", "%", "^", "**", "=", "==", "!=", "<>",
                                    "#", "<", ">", "<=", ">=", "$", ".AND.", ".OR.", ":=",
                                    "+=", "-=", "*=", "/=", "%=", "^=", "->"};
  for (const char* o : ops)
    if (s == o) return true;
  return false;
}

// Kinds must be equal. Identifiers compare through keywordMatches, with the pattern literal
// already uppercase, and everything else by exact text.
static bool litMatches(const Token& lit, const Token& t, bool abbrev) {
  if (lit.kind != t.kind) return false;
  if (lit.kind == Tok::Ident) return keywordMatches(lit.text, t.text, abbrev);
  return lit.text == t.text;
}

// Scans an expression from pos using a two-state machine, and returns the first index past it, or
// pos if nothing qualifies. With stops {TO}, "a + b TO c" stops at TO and returns index 3.
size_t skipExpression(const std::vector<Token>& toks, size_t pos, size_t end,
                      const std::vector<Token>* stops, bool abbrev) {
  // True while an operand is expected, false right after one.
  bool operand = true;
  size_t i = pos;
  // a keyword the pattern expects next does not start an expression
  if (stops && pos < end && toks[pos].kind == Tok::Ident) {
    // A stop keyword in the first position means no expression at all, so nothing is consumed.
    for (const Token& st : *stops)
      if (litMatches(st, toks[pos], abbrev)) return pos;
  }
  while (i < end) {
    const Token& t = toks[i];
    if (operand) {
      // an expected keyword ends the expression even after an operator, so
      // that a mask such as p* stops before the TO that follows it
      if (stops && i > pos && t.kind == Tok::Ident) {
        for (const Token& st : *stops)
          if (litMatches(st, t, abbrev)) return i;
      }
      switch (t.kind) {
        // Literal operands take one token and switch to the after-operand state.
        case Tok::Ident: case Tok::Number: case Tok::String: case Tok::Date:
        case Tok::Timestamp: case Tok::Logical:
          ++i;
          operand = false;
          continue;
        // "&" directly followed by "(" swallows the whole parenthesized group as one macro
        // operand.
        case Tok::Macro:
          ++i;
          if (t.text == "&" && i < end && isOp(toks[i], "(")) i = skipGroup(toks, i, end);
          operand = false;
          continue;
        case Tok::Op: {
          const std::string& s = t.text;
          // A bracketed group counts as one whole operand.
          if (s == "(" || s == "{" || s == "[") {
            i = skipGroup(toks, i, end);
            operand = false;
            continue;
          }
          // Prefix operators leave the scanner still expecting an operand.
          if (s == "-" || s == "+" || s == "!" || s == ".NOT." || s == "@" || s == "++" ||
              s == "--" || s == "::" || s == "&") {
            ++i;
            continue;
          }
          if (s == "...") {
            ++i;
            operand = false;
            continue;
          }
          // Any other operator where an operand is expected ends the expression before that
          // operator.
          return i == pos ? pos : i;
        }
        // Kinds not listed, such as EOS, end the expression.
        default:
          return i;
      }
    }
    // after an operand
    if (stops) {
      // After an operand, any stop token ends the expression, whatever its kind.
      for (const Token& st : *stops)
        if (litMatches(st, t, abbrev)) return i;
    }
    if (t.kind != Tok::Op) return i;
    const std::string& s = t.text;
    // A call or index suffix is skipped as a group, and the state stays after-operand.
    if (s == "(" || s == "[") {
      i = skipGroup(toks, i, end);
      continue;
    }
    if (s == "++" || s == "--") {
      ++i;
      continue;
    }
    // Member or send operators need another operand after them.
    if (s == ":" || s == "::") {
      ++i;
      operand = true;
      continue;
    }
    if (isBinaryOp(s)) {
      ++i;
      operand = true;
      continue;
    }
    // Tokens such as "," or ")" end the expression here.
    return i;
  }
  return i;
}

// ---------------------------------------------------------------- parsing

namespace {

// Fills a Rule's pattern and result trees from a directive's tokens. Marker names are recorded in
// rule.markers, and error keeps the message of the first failure.
struct Parser {
  Rule& rule;
  const std::vector<Token>& toks;
  std::string error;

  // Looks up an uppercase name by linear scan. When create is set, it appends the name together
  // with its optional flag, keeping markers and markerOptional parallel.
  int markerIndex(const std::string& nameUpper, bool create, bool optional) {
    for (size_t i = 0; i < rule.markers.size(); ++i)
      if (rule.markers[i] == nameUpper) return int(i);
    if (!create) return -1;
    rule.markers.push_back(nameUpper);
    rule.markerOptional.push_back(optional);
    return int(rule.markers.size() - 1);
  }

  // Caps the recursion depth for nested [ ] clauses.
  static constexpr int kMaxNesting = 32;

  // Returns at a "]" without consuming it, so the caller can check that token. A "]" at depth 0 is
  // an error.
  bool parsePattern(size_t& i, size_t end, std::vector<PElem>& out, int depth) {
    if (depth > kMaxNesting) { error = "Optional clauses nested too deeply"; return false; }
    while (i < end) {
      const Token& t = toks[i];
      if (isBracket(t, "[")) {
        ++i;
        PElem e;
        e.type = PElem::Opt;
        if (!parsePattern(i, end, e.kids, depth + 1)) return false;
        if (i >= end || !isBracket(toks[i], "]")) {
          error = "Unclosed optional clause";
          return false;
        }
        ++i;
        out.push_back(std::move(e));
        continue;
      }
      if (isBracket(t, "]")) {
        if (depth == 0) { error = "Unbalanced ] in pattern"; return false; }
        return true;
      }
      PElem e;
      // For a restricted 'z' marker, the body holds the name, then a newline, then the word list.
      if (isMarker(t)) {
        char k = t.text[0];
        std::string body = t.text.substr(1);
        std::string words;
        if (k == 'z') {
          size_t nl = body.find('\n');
          words = body.substr(nl + 1);
          body = body.substr(0, nl);
        }
        // Both 'r' and 'm' become 'r', and 'p' is stored as 'x', the kind Matcher::marker handles.
        switch (k) {
          case 'r': case 'm': e.mkind = 'r'; break;
          case 'l': e.mkind = 'l'; break;
          case 'z': e.mkind = 'z'; break;
          case 'w': e.mkind = 'w'; break;
          case 'p': e.mkind = 'x'; break;
          default: error = "Bad match marker"; return false;
        }
        e.type = PElem::Marker;
        std::string name = upper(body);
        // A second marker with the same name in one pattern is rejected.
        if (markerIndex(name, false, false) >= 0) { error = "Duplicate match marker"; return false; }
        // A marker first declared inside [ ] is optional, which changes how Expander::pick treats
        // missing captures.
        e.marker = markerIndex(name, true, depth > 0);
        if (k == 'z' && !parseWords(words, e.words)) return false;
      } else {
        // Literals lose their flags, and identifiers are uppercased to suit keywordMatches.
        e.type = PElem::Lit;
        e.lit = t;
        e.lit.ppFlags = 0;
        if (t.kind == Tok::Ident) e.lit.text = upper(t.text);
      }
      out.push_back(std::move(e));
      ++i;
    }
    return depth == 0 || (error = "Unclosed optional clause", false);
  }

  // Lexes the list in Rule mode and splits it at commas into alternatives. "ON,OFF,&" gives [ON]
  // [OFF] [&]. An empty alternative such as "A,,B" is an error.
  bool parseWords(const std::string& text, std::vector<std::vector<Token>>& words) {
    std::vector<Token> ts;
    LexState st;
    st.stmtStart = false;
    LexError err;
    if (!lexLine(text, 0, 0, LexMode::Rule, st, ts, err)) { error = err.text; return false; }
    words.emplace_back();
    for (Token& t : ts) {
      if (isOp(t, ",")) { words.emplace_back(); continue; }
      t.ppFlags = 0;
      if (t.kind == Tok::Ident) t.text = upper(t.text);
      words.back().push_back(std::move(t));
    }
    for (auto& w : words)
      if (w.empty()) { error = "Bad restricted marker"; return false; }
    return true;
  }

  bool parseResult(size_t& i, size_t end, std::vector<RElem>& out, int depth) {
    if (depth > kMaxNesting) { error = "Optional result groups nested too deeply"; return false; }
    while (i < end) {
      const Token& t = toks[i];
      if (isBracket(t, "[")) {
        ++i;
        RElem e;
        e.type = RElem::Opt;
        if (!parseResult(i, end, e.kids, depth + 1)) return false;
        if (i >= end) { error = "Unclosed optional result group"; return false; }
        ++i;
        out.push_back(std::move(e));
        continue;
      }
      if (isBracket(t, "]")) {
        if (depth == 0) { error = "Unbalanced ] in result"; return false; }
        return true;
      }
      RElem e;
      if (isMarker(t)) {
        char k = t.text[0];
        std::string body = t.text.substr(1);
        if (k == 'z') body = body.substr(0, body.find('\n'));
        switch (k) {
          // Result kinds map to Expander codes. 'r' copies tokens, 'd' makes one string, 'n' and
          // 's' stringify selectively, 'b' wraps a code block, and 'g' yields a logical.
          case 'r': case 'l': case 'w': case 'm': e.mkind = 'r'; break;
          case 'd': e.mkind = 'd'; break;
          case 'q': e.mkind = 'n'; break;
          case 'p': e.mkind = 's'; break;
          case 'b': e.mkind = 'b'; break;
          case 'g': e.mkind = 'g'; break;
          default: error = "Bad result marker"; return false;
        }
        e.type = RElem::Marker;
        // The marker token is kept so its spaceBefore later decides whether it pastes.
        e.lit = t;
        // A result marker must name a marker already declared in the pattern.
        e.marker = markerIndex(upper(body), false, false);
        if (e.marker < 0) { error = "Unknown result marker <" + body + ">"; return false; }
      } else {
        e.type = RElem::Lit;
        e.lit = t;
        e.lit.ppFlags = 0;
      }
      out.push_back(std::move(e));
      ++i;
    }
    if (depth > 0) { error = "Unclosed optional result group"; return false; }
    return true;
  }
};

// Collects the literals that can come first from position k. An optional clause adds its own first
// literals and scanning continues past it. A literal is added and ends the scan, while a marker
// ends it without adding anything. Reaching the end appends follow.
void firstFrom(const std::vector<PElem>& seq, size_t k, const std::vector<Token>& follow,
               std::vector<Token>& out) {
  for (size_t j = k; j < seq.size(); ++j) {
    const PElem& e = seq[j];
    if (e.type == PElem::Lit) { out.push_back(e.lit); return; }
    if (e.type == PElem::Marker) return;
    // Inside a clause, follow is empty because the outer loop goes on to what comes after.
    std::vector<Token> none;
    firstFrom(e.kids, 0, none, out);
  }
  out.insert(out.end(), follow.begin(), follow.end());
}

// Gathers the first literals of every optional clause at every depth. Each marker stops at all of
// them, so clauses can appear in any order.
void collectOptFirsts(const std::vector<PElem>& seq, std::vector<Token>& out) {
  for (const PElem& e : seq) {
    if (e.type != PElem::Opt) continue;
    std::vector<Token> none;
    firstFrom(e.kids, 0, none, out);
    collectOptFirsts(e.kids, out);
  }
}

// A marker's stops are whatever can follow it plus every optional first. An optional clause's
// follow set is what comes after it in the enclosing sequence.
void fillStops(std::vector<PElem>& seq, const std::vector<Token>& follow,
               const std::vector<Token>& optFirsts) {
  for (size_t k = 0; k < seq.size(); ++k) {
    PElem& e = seq[k];
    if (e.type == PElem::Marker) {
      firstFrom(seq, k + 1, follow, e.stops);
      e.stops.insert(e.stops.end(), optFirsts.begin(), optFirsts.end());
    } else if (e.type == PElem::Opt) {
      std::vector<Token> f;
      firstFrom(seq, k + 1, follow, f);
      fillStops(e.kids, f, optFirsts);
    }
  }
}

// Renders the pattern shape from literals, marker kinds and brackets, leaving out marker names.
void signatureOf(const std::vector<PElem>& seq, std::string& s) {
  for (const PElem& e : seq) {
    if (e.type == PElem::Lit) s += e.lit.text + " ";
    else if (e.type == PElem::Marker) s += std::string("<") + e.mkind + ">" + " ";
    else {
      s += "[ ";
      signatureOf(e.kids, s);
      s += "] ";
    }
  }
}

}  // namespace

// arrowAt is the index of the token that separates the result, or negative when there is no
// result. Returns "" on success and an error message otherwise.
std::string parseRule(const std::vector<Token>& toks, int arrowAt, bool command, bool abbrev,
                      Rule& out) {
  out = Rule{};
  out.command = command;
  out.abbrev = abbrev;
  Parser p{out, toks, {}};
  size_t pend = arrowAt < 0 ? toks.size() : size_t(arrowAt);
  size_t i = 0;
  if (!p.parsePattern(i, pend, out.pattern, 0)) return p.error;
  if (out.pattern.empty()) return "Empty pattern";
  if (arrowAt >= 0) {
    i = size_t(arrowAt) + 1;
    if (!p.parseResult(i, toks.size(), out.result, 0)) return p.error;
  }
  std::vector<Token> optFirsts, none;
  collectOptFirsts(out.pattern, optFirsts);
  fillStops(out.pattern, none, optFirsts);
  // The key is the first literal if it is an identifier or operator. With abbrev it is cut to 4
  // letters, the shortest abbreviation keywordMatches accepts.
  const PElem& f = out.pattern[0];
  if (f.type == PElem::Lit && (f.lit.kind == Tok::Ident || f.lit.kind == Tok::Op)) {
    out.key = f.lit.text;
    if (abbrev && f.lit.kind == Tok::Ident && out.key.size() > 4) out.key.resize(4);
  }
  signatureOf(out.pattern, out.signature);
  // Only top-level identifier literals after the first are required; keywords inside [ ] may be
  // absent.
  for (size_t k = 1; k < out.pattern.size(); ++k)
    if (out.pattern[k].type == PElem::Lit && out.pattern[k].lit.kind == Tok::Ident)
      out.required.push_back(out.pattern[k].lit.text);
  return "";
}

// ---------------------------------------------------------------- matching

namespace {

// Holds one marker occurrence as half-open token ranges into toks. List markers keep one range per
// element, and repeated optional clauses add several Captures for the same marker.
struct Capture {
  int marker;
  std::vector<std::pair<uint32_t, uint32_t>> elems;
};

// Matching is greedy and never backtracks except by resetting a failed optional clause. steps caps
// the total work for one match at 100000.
struct Matcher {
  const Rule& rule;
  const std::vector<Token>& toks;
  size_t end;
  std::vector<Capture> caps;
  int steps = 0;

  // On failure, pos and caps may already be advanced, so the caller restores them.
  bool seq(const std::vector<PElem>& s, size_t& pos) {
    size_t k = 0;
    while (k < s.size()) {
      if (++steps > 100000) return false;
      const PElem& e = s[k];
      // A run of adjacent optional clauses is matched in any order, repeatedly. For [TO <x>] [FROM
      // <y>] on "FROM 1 TO 2", round one takes FROM, round two takes TO, and round three finds
      // nothing and stops.
      if (e.type == PElem::Opt) {
        size_t m = k;
        while (m < s.size() && s[m].type == PElem::Opt) ++m;
        for (;;) {
          bool progress = false;
          for (size_t j = k; j < m; ++j) {
            size_t save = pos, saveCaps = caps.size();
            // A clause must consume tokens, or an empty match would repeat forever.
            if (seq(s[j].kids, pos) && pos > save) { progress = true; break; }
            pos = save;
            caps.resize(saveCaps);
          }
          if (!progress) break;
        }
        k = m;
        continue;
      }
      // A literal must match the token at pos exactly, or the whole sequence fails.
      if (e.type == PElem::Lit) {
        if (pos >= end || !litMatches(e.lit, toks[pos], rule.abbrev)) return false;
        ++pos;
        ++k;
        continue;
      }
      if (!marker(e, pos)) return false;
      ++k;
    }
    return true;
  }

  bool marker(const PElem& e, size_t& pos) {
    Capture c{e.marker, {}};
    switch (e.mkind) {
      // Captures exactly one expression, and an empty one fails.
      case 'r': {
        size_t q = skipExpression(toks, pos, end, &e.stops, rule.abbrev);
        if (q == pos) return false;
        c.elems.emplace_back(pos, q);
        pos = q;
        break;
      }
      // Captures a comma list whose elements may be empty, so "a,,b" gives three ranges. It fails
      // only when nothing at all is consumed.
      case 'l': {
        size_t start = pos;
        for (;;) {
          size_t q = skipExpression(toks, pos, end, &e.stops, rule.abbrev);
          c.elems.emplace_back(pos, q);
          pos = q;
          if (pos < end && isOp(toks[pos], ",")) { ++pos; continue; }
          break;
        }
        if (pos == start) return false;
        break;
      }
      // Alternatives are tried in order, and the first one matching at pos wins.
      case 'z': {
        bool found = false;
        for (const auto& w : e.words) {
          if (pos + w.size() > end) continue;
          bool ok = true;
          for (size_t i = 0; i < w.size() && ok; ++i) {
            // the word "&" stands for any macro (SET EXACT &cValue)
            ok = (w[i].kind == Tok::Op && w[i].text == "&" && toks[pos + i].kind == Tok::Macro) ||
                 litMatches(w[i], toks[pos + i], rule.abbrev);
          }
          if (ok) {
            c.elems.emplace_back(pos, pos + w.size());
            pos += w.size();
            found = true;
            break;
          }
        }
        if (!found) return false;
        break;
      }
      // Always succeeds and consumes up to end. "a, f(b,c)" gives the ranges [a] and [f(b,c)].
      case 'w': {
        // the rest of the statement; stringify sees its top-level commas
        size_t b = pos;
        int depth = 0;
        for (size_t i = pos; i < end; ++i) {
          const Token& t = toks[i];
          if (t.kind == Tok::Op && t.text.size() == 1) {
            char ch = t.text[0];
            if (ch == '(' || ch == '[' || ch == '{') ++depth;
            else if (ch == ')' || ch == ']' || ch == '}') --depth;
            else if (ch == ',' && depth == 0) {
              c.elems.emplace_back(b, i);
              b = i + 1;
            }
          }
        }
        // After a comma the last range is kept even when empty, so "a," yields a trailing empty
        // element.
        if (b < end || !c.elems.empty()) c.elems.emplace_back(b, end);
        // An empty rest still produces one empty range, so the capture exists and counts as
        // present.
        if (c.elems.empty()) c.elems.emplace_back(pos, pos);
        pos = end;
        break;
      }
      // Takes either a parenthesized expression or a run of tokens written without blanks up to a
      // comma. A lone non-operator token falls back to a full expression, so "a + b" is taken
      // whole.
      case 'x': {
        if (pos >= end) return false;
        size_t q;
        if (isOp(toks[pos], "(")) {
          q = skipExpression(toks, pos, end, &e.stops, rule.abbrev);
        } else {
          q = pos + 1;
          while (q < end && !toks[q].spaceBefore && !isOp(toks[q], ",")) ++q;
          if (q == pos + 1 && toks[pos].kind != Tok::Op)
            q = skipExpression(toks, pos, end, &e.stops, rule.abbrev);
          // At least one token is always consumed.
          if (q == pos) q = pos + 1;
        }
        c.elems.emplace_back(pos, q);
        pos = q;
        break;
      }
      default:
        return false;
    }
    caps.push_back(std::move(c));
    return true;
  }
};

// Writes the result elements into out. iter chooses which repetition of a repeated optional group
// is being emitted.
struct Expander {
  const Rule& rule;
  const std::vector<Token>& toks;
  const std::vector<Capture>& caps;
  const Token& origin;
  std::vector<Token>& out;

  // Returns the iter-th capture of the marker. If there are fewer, a non-optional marker falls
  // back to its first capture, so its value repeats in every iteration, while an optional one
  // yields null.
  const Capture* pick(int marker, int iter) const {
    int n = 0;
    const Capture* first = nullptr;
    for (const Capture& c : caps) {
      if (c.marker != marker) continue;
      if (!first) first = &c;
      if (n == iter) return &c;
      ++n;
    }
    if (first && !rule.markerOptional[marker]) return first;
    return nullptr;
  }

  int count(int marker) const {
    int n = 0;
    for (const Capture& c : caps) n += c.marker == marker;
    return n;
  }

  // New tokens take origin's line and file, so later errors point at the matched statement.
  Token make(Tok k, std::string text, bool space) const {
    Token t;
    t.kind = k;
    t.text = std::move(text);
    t.line = origin.line;
    t.file = origin.file;
    t.spaceBefore = space;
    return t;
  }

  // Only the first copied token gets the caller's spacing.
  void copy(uint32_t b, uint32_t e, bool space) {
    for (uint32_t i = b; i < e; ++i) {
      out.push_back(toks[i]);
      if (i == b) out.back().spaceBefore = space;
    }
  }

  // Accepts "&name" or "&name." and yields name. A bare "&" or non-identifier characters such as
  // "&(x)" are refused.
  static bool macroName(const Token& t, std::string& name) {
    if (t.kind != Tok::Macro || t.text.size() < 2 || t.text[0] != '&') return false;
    std::string n = t.text.substr(1);
    if (!n.empty() && n.back() == '.') n.pop_back();
    for (char c : n)
      if (!isIdentChar(c)) return false;
    name = n;
    return true;
  }

  void marker(const RElem& e, int iter) {
    const Capture* c = pick(e.marker, iter);
    bool space = e.lit.spaceBefore;
    if (e.mkind == 'g') {
      out.push_back(make(Tok::Logical, c ? "T" : "F", space));
      return;
    }
    // Spans from the first element's start to the last one's end, commas included. An absent
    // capture gives "".
    if (e.mkind == 'd') {
      std::string text = c ? tokensText(toks, c->elems.front().first, c->elems.back().second) : "";
      out.push_back(make(Tok::String, std::move(text), space));
      return;
    }
    // The remaining kinds emit nothing for an absent capture.
    if (!c) return;
    bool firstElem = true;
    for (auto [b, en] : c->elems) {
      // List elements are rejoined with commas, and every element after the first gets a blank.
      if (!firstElem) out.push_back(make(Tok::Op, ",", false));
      bool sp = firstElem ? space : true;
      firstElem = false;
      std::string name;
      switch (e.mkind) {
        case 'r':
          copy(b, en, sp);
          break;
        // A single &cFile becomes the identifier cFile, "a b" becomes the string "a b", and an
        // empty element emits nothing.
        case 'n':
          if (b == en) break;
          if (en == b + 1 && macroName(toks[b], name)) out.push_back(make(Tok::Ident, name, sp));
          else out.push_back(make(Tok::String, tokensText(toks, b, en), sp));
          break;
        // Strings and parenthesized elements are kept as written, a lone macro becomes a name, and
        // anything else is stringified.
        case 's':
          if (b == en) break;
          if (en == b + 1 && toks[b].kind == Tok::String) copy(b, en, sp);
          else if (isOp(toks[b], "(")) copy(b, en, sp);
          else if (en == b + 1 && macroName(toks[b], name)) out.push_back(make(Tok::Ident, name, sp));
          else out.push_back(make(Tok::String, tokensText(toks, b, en), sp));
          break;
        // An element already starting with {| is kept. Otherwise x+1 becomes {|| x+1 }.
        case 'b':
          if (b == en) break;
          if (en > b + 1 && isOp(toks[b], "{") && isOp(toks[b + 1], "|")) {
            copy(b, en, sp);
          } else {
            out.push_back(make(Tok::Op, "{", sp));
            out.push_back(make(Tok::Op, "|", false));
            out.push_back(make(Tok::Op, "|", false));
            copy(b, en, true);
            out.push_back(make(Tok::Op, "}", true));
          }
          break;
      }
    }
  }

  // Records whether the previous result element was a marker, so that a literal glued to it is
  // flagged for pasting.
  bool lastMarker = false;

  void seq(const std::vector<RElem>& s, int iter) {
    for (const RElem& e : s) {
      if (e.type == RElem::Lit) {
        out.push_back(e.lit);
        out.back().line = origin.line;
        out.back().file = origin.file;
        out.back().ppFlags = (!e.lit.spaceBefore && lastMarker) ? kFlagPaste : 0;
        lastMarker = false;
      } else if (e.type == RElem::Marker) {
        size_t before = out.size();
        marker(e, iter);
        if (out.size() > before && !e.lit.spaceBefore) out[before].ppFlags |= kFlagPaste;
        lastMarker = true;
      } else {
        // A group repeats as many times as the largest capture count among its markers. A
        // mandatory marker counts at least 1, and a group whose markers are all optional and
        // uncaptured emits nothing.
        int n = 0;
        for (const RElem& k : e.kids) {
          if (k.type != RElem::Marker) continue;
          int c = count(k.marker);
          if (c == 0 && !rule.markerOptional[k.marker]) c = 1;
          n = std::max(n, c);
        }
        for (int it = 0; it < n; ++it) seq(e.kids, it);
      }
    }
  }
};

}  // namespace

// Matches the tokens from pos up to end and expands the result into result. The merge pass below
// walks the whole vector. matchEnd is set only on success.
bool applyRule(const Rule& rule, const std::vector<Token>& toks, size_t pos, size_t end,
               std::vector<Token>& result, size_t& matchEnd) {
  // Quick reject when a required keyword is not found anywhere after pos.
  for (const std::string& kw : rule.required) {
    bool found = false;
    for (size_t i = pos + 1; i < end && !found; ++i)
      found = toks[i].kind == Tok::Ident && keywordMatches(kw, toks[i].text, rule.abbrev);
    if (!found) return false;
  }
  Matcher m{rule, toks, end, {}};
  size_t p = pos;
  if (!m.seq(rule.pattern, p)) return false;
  // A command must consume the whole statement, while a translate rule may match only a prefix.
  if (rule.command && p != end) return false;
  if (p == pos) return false;
  Expander x{rule, toks, m.caps, toks[pos], result};
  x.seq(rule.result, 0);
  // a name written next to a marker with no blank between (<cls>_<m>) is one name
  size_t w = 0;
  // An identifier followed by an unspaced identifier or number flagged kFlagPaste absorbs it.
  // <cls>_<m> with Foo and Bar becomes Foo_Bar. Every kept token has its flags cleared.
  for (size_t r = 0; r < result.size(); ++r) {
    if (w > 0 && !result[r].spaceBefore && result[w - 1].kind == Tok::Ident &&
        (result[r].kind == Tok::Ident || result[r].kind == Tok::Number) &&
        (result[r].ppFlags & kFlagPaste)) {
      result[w - 1].text += result[r].text;
      continue;
    }
    if (w != r) result[w] = std::move(result[r]);
    result[w].ppFlags = 0;
    ++w;
  }
  result.resize(w);
  matchEnd = p;
  return true;
}

}  // namespace xb::pp

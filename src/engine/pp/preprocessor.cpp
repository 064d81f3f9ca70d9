// The preprocessor driver: lines, directives, statements; see preprocessor.h.
#include "preprocessor.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "condition.h"
#include "lexer.h"

namespace xb::pp {

namespace {

// Limits on nested includes, expansions counted by `spend` per statement, nesting depth of
// `expand`, and token growth per statement. Exceeding any of the last three sets circularity.
constexpr int kMaxIncludeDepth = 64;
constexpr int kMaxExpansions = 1000;    // per source statement
constexpr int kMaxDepth = 64;           // nested command results
constexpr size_t kMaxGrowth = 8192;        // tokens written by expansions, per statement

// Trims only blanks, tabs and carriage returns.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool isOp(const Token& t, const char* s) { return t.kind == Tok::Op && t.text == s; }

// Case-insensitive comparison through toupper. Strings of different length are never equal.
bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
  return true;
}

// C-like escapes of a __cstream line.
std::string unescapeC(std::string_view s) {
  std::string v;
  for (size_t k = 0; k < s.size();) {
    char c = s[k++];
    // A lone backslash at the end is kept as written.
    if (c != '\\' || k >= s.size()) { v += c; continue; }
    char n = s[k++];
    switch (n) {
      case 'a': v += '\a'; break;
      case 'b': v += '\b'; break;
      case 'f': v += '\f'; break;
      case 'n': v += '\n'; break;
      case 'r': v += '\r'; break;
      case 't': v += '\t'; break;
      case 'v': v += '\v'; break;
      case 'x': case 'X': {
        int val = 0, cnt = 0;
        while (k < s.size() && cnt < 2 && std::isxdigit((unsigned char)s[k])) {
          char h = s[k++];
          val = val * 16 + (std::isdigit((unsigned char)h) ? h - '0' : (std::toupper(h) - 'A' + 10));
          ++cnt;
        }
        // With no hex digits after \x, the letter itself is kept.
        if (cnt) v += char(val);
        else v += n;
        break;
      }
      default:
        if (n >= '0' && n <= '7') {
          int val = n - '0', cnt = 1;
          while (k < s.size() && cnt < 3 && s[k] >= '0' && s[k] <= '7') {
            val = val * 8 + (s[k++] - '0');
            ++cnt;
          }
          v += char(val & 0xFF);
        } else {
          v += n;
        }
    }
  }
  return v;
}

// A DOS end-of-file byte (0x1A) ends a source text: files written in the
// document form carry one after their text.
std::string_view beforeEndOfFileMark(std::string_view text) {
  size_t eof = text.find('\x1a');
  return eof == std::string_view::npos ? text : text.substr(0, eof);
}

bool readFile(const std::string& path, std::string& text) {
  std::error_code ec;
  // Directories and missing paths fail here, so `includeDirective` moves on to its next candidate
  // path.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  text = ss.str();
  text.resize(beforeEndOfFileMark(text).size());
  return true;
}

}  // namespace

// ---------------------------------------------------------------- rule sets

void RuleSet::add(Rule r) {
  // Rules are indexed by kind (0 command, 1 translate) and by key. Keyless rules go into `anyKey`
  // and are candidates for every token. Indices grow in insertion order, which `forCandidates`
  // relies on to try the newest rule first.
  int idx = int(rules.size());
  int kind = r.command ? 0 : 1;
  if (r.key.empty()) anyKey[kind].push_back(idx);
  else byKey[kind][r.key].push_back(idx);
  rules.push_back(std::move(r));
}

bool Preprocessor::Source::nextLine(std::string_view& l) {
  // Returns one line without its '\n' and any trailing '\r', and increments `line`, so the first
  // line is numbered 1.
  if (pos >= text.size()) return false;
  size_t e = text.find('\n', pos);
  if (e == std::string_view::npos) e = text.size();
  l = text.substr(pos, e - pos);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  pos = e + 1;
  ++line;
  return true;
}

Preprocessor::Preprocessor(const Options& opts, Output& out, const RuleSet* base)
    : opts_(opts), out_(out), base_(base) {
  if (base_) {
    // The base set is only read. Removals by #uncommand are recorded in this preprocessor's
    // `baseRemoved_`. `defines_` starts as a copy of the base defines.
    baseRemoved_.assign(base_->rules.size(), false);
    defines_ = base_->defines;
  }
}

void Preprocessor::error(int line, const char* code, const std::string& text) {
  uint16_t f = src_ ? src_->file : 0;
  // Messages use the name of the file being read, or the option's file name when that index is not
  // registered.
  std::string name = f < out_.files.size() ? out_.files[f] : opts_.fileName;
  out_.messages.push_back(name + "(" + std::to_string(line) + ") Error " + code + "  " + text);
  out_.ok = false;
}

void Preprocessor::error(const Token& t, const char* code, const std::string& text) {
  std::string name = t.file < out_.files.size() ? out_.files[t.file] : opts_.fileName;
  out_.messages.push_back(name + "(" + std::to_string(t.line) + ") Error " + code + "  " + text);
  out_.ok = false;
}

void Preprocessor::run(std::string_view text) {
  text = beforeEndOfFileMark(text);
  // File index 0 is the main text, so its name is registered first.
  if (out_.files.empty()) out_.files.push_back(opts_.fileName);
  for (const auto& [name, value] : opts_.defines) {
    Define d;
    LexState st;
    st.stmtStart = false;
    LexError err;
    // Each -D value is lexed as one code line into the define's body. An empty value gives an
    // empty body, and the name still counts as defined.
    lexLine(value, 0, 0, LexMode::Code, st, d.body, err);
    defines_[name] = std::move(d);
  }
  out_.tokens.reserve(out_.tokens.size() + text.size() / 2 + 64);
  Source s;
  s.text = text;
  s.file = 0;
  s.dir = opts_.fileDir;
  processSource(s);
}

void Preprocessor::processSource(Source& src) {
  Source* saved = src_;
  src_ = &src;
  // Any #if entries this source leaves above `condBase` are reported at its end and dropped, so an
  // #if left open inside an include does not leak into the includer.
  size_t condBase = conds_.size();
  LexState st;
  std::vector<Token> line;
  bool continuing = false;
  std::string_view l;
  while (src.nextLine(l)) {
    bool active = conds_.empty() || conds_.back().active;
    // A '#' line is a directive only when it begins a logical line outside a comment. Directives
    // are handled even in inactive parts so #else and #endif still pair up.
    if (!continuing && !st.inComment) {
      std::string_view t = trim(l);
      if (!t.empty() && t[0] == '#') {
        directive(src, t);
        continue;
      }
    }
    if (!active) {
      std::vector<Token> scratch;
      LexError err;
      st.stmtStart = true;
      lexLine(l, src.line, src.file, LexMode::Code, st, scratch, err);
      continue;
    }
    if (!continuing) st.stmtStart = true;
    LexError err;
    if (!lexLine(l, src.line, src.file, LexMode::Code, st, line, err)) {
      error(src.line, err.code.c_str(), err.text);
      line.clear();
      continuing = false;
      continue;
    }
    // A trailing ';' continues the statement on the next line. `stmtStart` is cleared so a leading
    // '*' there is not taken as a comment.
    if (!line.empty() && isOp(line.back(), ";")) {
      line.pop_back();
      continuing = true;
      st.stmtStart = false;
      continue;
    }
    if (st.inComment && !line.empty()) {
      // a /* comment */ over several lines joins them
      continuing = true;
      continue;
    }
    continuing = false;
    // split the logical line into statements
    size_t b = 0;
    // Inner ';' tokens split the logical line into statements. Empty parts, such as from ";;",
    // produce nothing.
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || isOp(line[i], ";")) {
        if (i > b) statement(std::vector<Token>(std::make_move_iterator(line.begin() + b),
                                                std::make_move_iterator(line.begin() + i)));
        b = i + 1;
      }
    }
    line.clear();
  }
  // A final line that ended in ';' or inside an open comment is still processed when the text
  // ends.
  if (!line.empty()) statement(std::move(line));
  if (conds_.size() > condBase) {
    error(src.line, "E0015", "Missing #endif");
    conds_.resize(condBase);
  }
  src_ = saved;
}

// ---------------------------------------------------------------- directives

void Preprocessor::directive(Source& src, std::string_view line) {
  line.remove_prefix(1);
  line = trim(line);
  size_t k = 0;
  while (k < line.size() && isIdentChar(line[k])) ++k;
  std::string word = upper(line.substr(0, k));
  std::string_view rest = trim(line.substr(k));
  // Directive words are upper-cased, so #ifdef and #IFDEF are handled alike.
  bool active = conds_.empty() || conds_.back().active;

  if (word == "IFDEF" || word == "IFNDEF" || word == "IF") {
    bool v = false;
    // Inside an inactive part nothing is evaluated and the new entry is never active. It is still
    // pushed so that its #endif matches.
    if (active) {
      if (word == "IF") {
        v = evalCondition(src, rest);
      } else {
        size_t e = 0;
        while (e < rest.size() && isIdentChar(rest[e])) ++e;
        bool def = defines_.count(std::string(rest.substr(0, e))) > 0;
        // Example: #ifndef X with X undefined compares false == false, giving true.
        v = (word == "IFDEF") == def;
      }
    }
    // The entry records whether the enclosing part was active, whether this branch is active,
    // whether any branch was taken, and whether #else was seen. Taken keeps later #elif and #else
    // branches off.
    conds_.push_back({active, active && v, active && v, false});
    return;
  }
  if (word == "ELIF" || word == "ELSE" || word == "ENDIF") {
    if (conds_.empty()) {
      error(src.line, word == "ENDIF" ? "E0014" : "E0013", "#" + std::string(line.substr(0, k)) + " without #if");
      return;
    }
    Cond& c = conds_.back();
    if (word == "ENDIF") {
      conds_.pop_back();
      return;
    }
    if (c.elseSeen) {
      error(src.line, "E0013", "#" + std::string(line.substr(0, k)) + " after #else");
      return;
    }
    if (word == "ELSE") {
      c.elseSeen = true;
      // #else is active only when the enclosing part is active and no earlier branch was taken.
      c.active = c.parentActive && !c.taken;
      c.taken = c.taken || c.active;
      return;
    }
    // The expression is evaluated only while still needed, so an #elif after a taken branch is not
    // parsed and its errors are not reported.
    bool v = c.parentActive && !c.taken && evalCondition(src, rest);
    c.active = v;
    c.taken = c.taken || v;
    return;
  }
  if (!active) {
    // a continued directive in a skipped part: skip its continuation lines too
    std::string_view t = line, next;
    while (!t.empty() && t.back() == ';' && src.nextLine(next)) t = trim(next);
    return;
  }

  if (word == "DEFINE") return defineDirective(src, rest);
  if (word == "UNDEF") {
    size_t e = 0;
    while (e < rest.size() && isIdentChar(rest[e])) ++e;
    // Any change to defines or rules clears `poisoned_`, so directives marked circular are tried
    // again.
    poisoned_.clear();
    defines_.erase(std::string(rest.substr(0, e)));
    return;
  }
  if (word == "INCLUDE") return includeDirective(src, rest);
  if (word == "ERROR") {
    error(src.line, "E0019", "#error '" + std::string(rest) + "'");
    return;
  }
  if (word == "STDOUT") {
    out_.stdoutText += rest;
    out_.stdoutText += '\n';
    return;
  }
  if (word == "WARNING") return;
  if (word == "PRAGMA") return pragmaDirective(src, rest);
  static const char* const ruleWords[] = {
      "COMMAND", "XCOMMAND", "TRANSLATE", "XTRANSLATE", "YCOMMAND", "YTRANSLATE",
      "UNCOMMAND", "XUNCOMMAND", "UNTRANSLATE", "XUNTRANSLATE", "YUNCOMMAND", "YUNTRANSLATE"};
  for (const char* w : ruleWords) {
    std::string_view ws(w);
    // Abbreviations of four or more letters are accepted only for COMMAND and TRANSLATE, so #COMM
    // means #COMMAND and #TRAN means #TRANSLATE.
    if (word == ws || (word.size() >= 4 && word.size() < ws.size() && ws.substr(0, word.size()) == word &&
                       (ws == "COMMAND" || ws == "TRANSLATE"))) {
      return ruleDirective(src, ws, rest);
    }
  }
  error(src.line, "E0016", "Invalid directive '#" + std::string(line.substr(0, k)) + "'");
}

void Preprocessor::ruleDirective(Source& src, std::string_view word, std::string_view rest) {
  int startLine = src.line;
  std::vector<Token> toks;
  LexState st;
  st.stmtStart = false;
  LexError err;
  std::string_view l = rest;
  for (;;) {
    // Rule text is lexed in rule mode. Following lines are joined while the text ends with an
    // unescaped ';'.
    if (!lexLine(l, src.line, src.file, LexMode::Rule, st, toks, err)) {
      error(src.line, err.code.c_str(), err.text);
      return;
    }
    if (!toks.empty() && isOp(toks.back(), ";") && toks.back().ppFlags == 0) {
      toks.pop_back();
      if (!src.nextLine(l)) break;
      continue;
    }
    break;
  }
  // Words are classified by substring: any containing "UN" removes a rule, and any containing
  // "COMMAND" targets statement rules. `abbrev` is set only for the four words without an X or Y
  // prefix.
  bool un = word.find("UN") != std::string_view::npos;
  bool command = word.find("COMMAND") != std::string_view::npos;
  bool abbrev = word == "COMMAND" || word == "TRANSLATE" || word == "UNCOMMAND" || word == "UNTRANSLATE";
  int arrow = -1;
  for (size_t i = 0; i < toks.size(); ++i)
    if (isOp(toks[i], "=>") && toks[i].ppFlags == 0) { arrow = int(i); break; }
  // A removal needs no result part, so a missing => is an error only when adding a rule.
  if (arrow < 0 && !un) {
    error(startLine, "E0007", "Missing => in #" + std::string(word));
    return;
  }
  Rule r;
  std::string e = parseRule(toks, arrow, command, abbrev, r);
  if (!e.empty()) {
    error(startLine, "E0008", e + " in #" + std::string(word));
    return;
  }
  poisoned_.clear();
  if (!un) {
    own_.add(std::move(r));
    ownRemoved_.push_back(false);
    return;
  }
  // Removal searches own rules newest first, then the base set, and marks only the first rule with
  // the same kind and signature. A removal that matches nothing has no effect.
  for (int i = int(own_.rules.size()) - 1; i >= 0; --i) {
    if (!ownRemoved_[i] && own_.rules[i].command == command && own_.rules[i].signature == r.signature) {
      ownRemoved_[i] = true;
      return;
    }
  }
  if (base_) {
    for (int i = int(base_->rules.size()) - 1; i >= 0; --i) {
      const Rule& b = base_->rules[i];
      if (!baseRemoved_[i] && b.command == command && b.signature == r.signature) {
        baseRemoved_[i] = true;
        return;
      }
    }
  }
}

void Preprocessor::defineDirective(Source& src, std::string_view rest) {
  std::vector<Token> toks;
  LexState st;
  st.stmtStart = false;
  LexError err;
  std::string_view l = rest;
  for (;;) {
    if (!lexLine(l, src.line, src.file, LexMode::Code, st, toks, err)) {
      error(src.line, err.code.c_str(), err.text);
      return;
    }
    if (!toks.empty() && isOp(toks.back(), ";")) {
      toks.pop_back();
      if (!src.nextLine(l)) break;
      continue;
    }
    break;
  }
  if (toks.empty() || toks[0].kind != Tok::Ident) {
    error(src.line, "E0012", "Bad name in #define");
    return;
  }
  Define d;
  size_t i = 1;
  // A function-like define needs '(' written directly after the name, so "#define F (x)" defines F
  // with the body "(x)".
  if (toks.size() > 1 && isOp(toks[1], "(") && !toks[1].spaceBefore) {
    d.function = true;
    i = 2;
    // Parameters must be names separated by commas. Any other token, or a missing ')', is an
    // error.
    while (i < toks.size() && !isOp(toks[i], ")")) {
      if (toks[i].kind == Tok::Ident) d.params.push_back(toks[i].text);
      else if (!isOp(toks[i], ",")) {
        error(src.line, "E0012", "Bad parameter list in #define");
        return;
      }
      ++i;
    }
    if (i >= toks.size()) {
      error(src.line, "E0012", "Bad parameter list in #define");
      return;
    }
    ++i;
  }
  d.body.assign(toks.begin() + i, toks.end());
  poisoned_.clear();
  // A redefinition replaces the earlier definition without a message.
  defines_[toks[0].text] = std::move(d);
}

void Preprocessor::includeDirective(Source& src, std::string_view rest) {
  std::string name;
  // The name is taken from between "...", <...> or '...'. An empty or unclosed name is an error.
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '<' || rest[0] == '\'')) {
    char close = rest[0] == '<' ? '>' : rest[0];
    size_t e = rest.find(close, 1);
    if (e != std::string_view::npos) name = std::string(rest.substr(1, e - 1));
  }
  if (name.empty()) {
    error(src.line, "E0028", "Bad filename in #include");
    return;
  }
  if (includeDepth_ >= kMaxIncludeDepth) {
    error(src.line, "F0030", "Too many nested #include files '" + name + "'");
    return;
  }
  // File indices are stored as uint16_t, so the number of registered files is capped at 60000.
  if (out_.files.size() >= 60000) {
    error(src.line, "F0030", "Too many #include files '" + name + "'");
    return;
  }
  std::string text, path, dir;
  bool found = false;
  // Built-in headers are found before the file system and have no folder. Their own relative
  // includes are therefore searched as given and under the include paths.
  if (const std::string* b = builtinHeader(name)) {
    text = *b;
    path = name;
    found = true;
  } else {
    namespace fs = std::filesystem;
    std::vector<std::string> tries;
    fs::path p(name);
    if (p.is_absolute()) {
      tries.push_back(name);
    } else {
      // Relative names are tried next to the including file, then as given (relative to the
      // working directory), then under each include path in order. The first readable file wins.
      if (!src.dir.empty()) tries.push_back((fs::path(src.dir) / p).string());
      tries.push_back(name);
      for (const auto& ip : opts_.includePaths) tries.push_back((fs::path(ip) / p).string());
    }
    for (const auto& t : tries) {
      if (readFile(t, text)) {
        path = t;
        found = true;
        break;
      }
    }
    // The found file's folder becomes the base for its own relative includes.
    if (found) dir = fs::path(path).parent_path().string();
  }
  if (!found) {
    error(src.line, "F0029", "Cannot open include file '" + name + "'");
    return;
  }
  Source s;
  s.text = text;
  s.file = uint16_t(out_.files.size());
  s.dir = dir;
  // The index is registered before processing, so includes nested inside get later indices.
  out_.files.push_back(path);
  ++includeDepth_;
  processSource(s);
  --includeDepth_;
}

void Preprocessor::pragmaDirective(Source& src, std::string_view rest) {
  std::string w = upper(rest);
  if (w.rfind("__CSTREAM", 0) == 0 || w.rfind("__STREAM", 0) == 0 || w.rfind("__TEXT", 0) == 0) {
    std::vector<Token> toks;
    LexState st;
    st.stmtStart = false;
    LexError err;
    std::string_view l = rest;
    if (!lexLine(l, src.line, src.file, LexMode::Code, st, toks, err)) {
      error(src.line, err.code.c_str(), err.text);
      return;
    }
    Token h;
    h.kind = Tok::Op;
    h.text = "#";
    h.line = src.line;
    h.file = src.file;
    Token p = h;
    p.kind = Tok::Ident;
    p.text = "pragma";
    toks.insert(toks.begin(), {h, p});
    stream(toks, 2);
    return;
  }
  if (w == "BEGINDUMP") {
    std::string_view l;
    while (src.nextLine(l)) {
      std::string t = upper(trim(l));
      t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
      if (t == "#PRAGMAENDDUMP") break;
    }
  }
  // other pragmas (warning levels, __endtext outside a block) change nothing here
}

// ---------------------------------------------------------------- #if

bool Preprocessor::evalCondition(Source& src, std::string_view rest) {
  std::vector<Token> toks;
  LexState st;
  st.stmtStart = false;
  LexError err;
  if (!lexLine(rest, src.line, src.file, LexMode::Code, st, toks, err)) {
    error(src.line, err.code.c_str(), err.text);
    return false;
  }
  // defined( NAME ) is decided before the names are replaced
  std::vector<Token> t;
  for (size_t i = 0; i < toks.size(); ++i) {
    // Only the exact form defined ( NAME ) is replaced, by a Number token "1" or "0". The name is
    // looked up with its case as written.
    if (toks[i].kind == Tok::Ident && ieq(toks[i].text, "defined") && i + 3 < toks.size() + 0 &&
        isOp(toks[i + 1], "(") && toks[i + 2].kind == Tok::Ident && isOp(toks[i + 3], ")")) {
      Token n = toks[i];
      n.kind = Tok::Number;
      n.text = defines_.count(toks[i + 2].text) ? "1" : "0";
      t.push_back(n);
      i += 3;
      continue;
    }
    t.push_back(toks[i]);
  }
  // The #if expression gets its own expansion budget. Only defines are replaced here; rules are
  // not applied.
  budget_ = 0;
  grown_ = 0;
  circular_ = false;
  used_.clear();
  translatePass(t, true);
  // A circular define makes the condition false without an error being reported here.
  if (circular_) return false;
  bool value = false;
  if (!evalConstant(t, value)) {
    error(src.line, "E0021", "Bad #if expression");
    return false;
  }
  return value;
}

// ---------------------------------------------------------------- statements

// Counts one expansion by `what` (a Define or Rule). When a statement runs out
// of expansions, the directives that did most of them are marked circular, so
// later statements that use them fail at once instead of expanding again.
bool Preprocessor::spend(const void* what) {
  // Once circularity is set, every later `spend` in the same statement fails.
  if (circular_) return false;
  if (poisoned_.count(what)) {
    circular_ = true;
    return false;
  }
  ++used_[what];
  if (++budget_ > kMaxExpansions) {
    circular_ = true;
    // Each directive used more than 50 times (`kMaxExpansions` / 20) in the failing statement is
    // poisoned.
    for (const auto& [p, n] : used_)
      if (n > kMaxExpansions / 20) poisoned_.insert(p);
    return false;
  }
  return true;
}

template <class F>
void Preprocessor::forCandidates(const Token& t, bool command, F&& f) {
  // own rules (latest first), then the standard ones; f returns true to stop
  int k = command ? 0 : 1;
  // Returns at once when neither set holds rules of this kind.
  auto none = [k](const RuleSet* rs) { return !rs || (rs->byKey[k].empty() && rs->anyKey[k].empty()); };
  if (none(&own_) && none(base_)) return;
  std::string key;
  // Keys are upper-cased names or operator text. Numbers, strings and other token kinds never
  // start a rule.
  if (t.kind == Tok::Ident) key = upper(t.text);
  else if (t.kind == Tok::Op) key = t.text;
  else return;
  // Names longer than four letters are also looked up under their first four letters, so "DISPLAY"
  // also checks the key "DISP".
  std::string key4 = (t.kind == Tok::Ident && key.size() > 4) ? key.substr(0, 4) : std::string();
  auto visit = [&](const RuleSet& rs, std::vector<bool>& removed) -> bool {
    if (rs.rules.empty()) return false;
    const std::vector<int>* a = nullptr;
    const std::vector<int>* b = nullptr;
    int kind = command ? 0 : 1;
    const auto& index = rs.byKey[kind];
    const std::vector<int>* c = rs.anyKey[kind].empty() ? nullptr : &rs.anyKey[kind];
    if (index.empty() && !c) return false;
    if (auto it = index.find(key); it != index.end()) a = &it->second;
    if (!key4.empty())
      if (auto it = index.find(key4); it != index.end()) b = &it->second;
    if (t.kind == Tok::Ident && key.size() == 4) b = nullptr;   // same list as a
    size_t ia = a ? a->size() : 0, ib = b ? b->size() : 0, ic = c ? c->size() : 0;
    // Merges up to three ascending index lists by always taking the largest remaining index, so
    // the newest rule is tried first across keyed and keyless lists. Example: a = {2, 7} and c =
    // {5} give the order 7, 5, 2.
    while (ia || ib || ic) {
      int va = ia ? (*a)[ia - 1] : -1, vb = ib ? (*b)[ib - 1] : -1, vc = ic ? (*c)[ic - 1] : -1;
      int v = std::max(va, std::max(vb, vc));
      if (v == va) --ia;
      else if (v == vb) --ib;
      else --ic;
      const Rule& r = rs.rules[v];
      // Rules of the other kind, and rules marked removed, are skipped.
      if (r.command != command || removed[v]) continue;
      if (f(r)) return true;
    }
    return false;
  };
  // Own rules come first. Base rules are tried only if no own rule accepted the token.
  if (visit(own_, ownRemoved_)) return;
  if (base_) visit(*base_, baseRemoved_);
}

bool Preprocessor::applyDefine(std::vector<Token>& toks, size_t i, const Define& d) {
  const Token origin = toks[i];
  std::vector<Token> body;
  size_t endAt = i + 1;
  // An object-like define copies its body. A function-like one needs '(' right after the name;
  // otherwise the name is left unchanged.
  if (!d.function) {
    body = d.body;
  } else {
    if (i + 1 >= toks.size() || !isOp(toks[i + 1], "(")) return false;
    std::vector<std::pair<size_t, size_t>> args;
    int depth = 0;
    size_t b = i + 2, k = i + 1;
    // Arguments split at commas at depth 1, and every bracket kind nests, so F(a[1,2], b) has two
    // arguments. An unclosed '(' leaves the name unchanged.
    for (; k < toks.size(); ++k) {
      const Token& t = toks[k];
      if (t.kind != Tok::Op) continue;
      if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
      else if (t.text == ")" || t.text == "]" || t.text == "}") {
        if (--depth == 0) break;
      } else if (t.text == "," && depth == 1) {
        args.emplace_back(b, k);
        b = k + 1;
      }
    }
    if (k >= toks.size()) return false;
    args.emplace_back(b, k);
    // "F()" yields one empty argument, which counts as none for a define without parameters.
    if (d.params.empty() && args.size() == 1 && args[0].first == args[0].second) args.clear();
    // A wrong argument count leaves the name unchanged.
    if (args.size() != d.params.size()) return false;
    endAt = k + 1;
    // Each parameter name in the body, matched case-sensitively, is replaced by its argument
    // tokens. The first of those tokens takes the parameter's spacing.
    for (const Token& t : d.body) {
      if (t.kind == Tok::Ident) {
        auto p = std::find(d.params.begin(), d.params.end(), t.text);
        if (p != d.params.end()) {
          auto [ab, ae] = args[p - d.params.begin()];
          for (size_t q = ab; q < ae; ++q) {
            body.push_back(toks[q]);
            if (q == ab) body.back().spaceBefore = t.spaceBefore;
          }
          continue;
        }
      }
      body.push_back(t);
    }
  }
  // Expanded tokens take the line and file of the replaced name, so later errors point at the
  // place of use.
  for (Token& t : body) {
    t.line = origin.line;
    t.file = origin.file;
  }
  if (!body.empty()) body.front().spaceBefore = origin.spaceBefore;
  toks.erase(toks.begin() + i, toks.begin() + endAt);
  toks.insert(toks.begin() + i, body.begin(), body.end());
  return true;
}

bool Preprocessor::translatePass(std::vector<Token>& toks, bool definesOnly) {
  std::vector<Token> result;
  size_t i = 0;
  while (i < toks.size()) {
    const Token& t = toks[i];
    if (t.kind == Tok::Ident && !defines_.empty()) {
      auto it = defines_.find(t.text);
      if (it != defines_.end()) {
        if (poisoned_.count(&it->second)) { circular_ = true; return false; }
        // Growth counts the tokens a define adds plus one per use. For example, A with body A+1
        // adds 2 tokens and counts 3.
        size_t before = toks.size();
        // After an expansion the same position is scanned again, so a body that begins with
        // another define is expanded too. `spend` and the growth limit stop self-reference such as
        // A defined as A+1.
        if (applyDefine(toks, i, it->second)) {
          grown_ += (toks.size() > before ? toks.size() - before : 0) + 1;
          if (!spend(&it->second) || grown_ > kMaxGrowth) { circular_ = true; return false; }
          continue;
        }
      }
    }
    if (!definesOnly && (t.kind == Tok::Ident || t.kind == Tok::Op)) {
      const Rule* matched = nullptr;
      size_t matchEnd = 0;
      // Translate rules may match at any name or operator in the statement. The matched span from
      // i to `matchEnd` is replaced and rescanned from i.
      forCandidates(t, false, [&](const Rule& r) {
        result.clear();
        if (applyRule(r, toks, i, toks.size(), result, matchEnd)) {
          matched = &r;
          return true;
        }
        return false;
      });
      if (matched) {
        if (!spend(matched)) return false;
        // The replacement keeps the spacing of the first replaced token.
        if (!result.empty()) result.front().spaceBefore = toks[i].spaceBefore;
        toks.erase(toks.begin() + i, toks.begin() + matchEnd);
        toks.insert(toks.begin() + i, result.begin(), result.end());
        grown_ += result.size();
        if (grown_ > kMaxGrowth) { circular_ = true; return false; }
        continue;
      }
    }
    ++i;
  }
  return true;
}

void Preprocessor::statement(std::vector<Token>&& toks) {
  // Each source statement starts with a fresh expansion budget and growth count.
  budget_ = 0;
  grown_ = 0;
  circular_ = false;
  used_.clear();
  expand(toks, 0);
  // The error uses the line of the first remaining token, or the current source line if none
  // remain.
  if (circular_) error(toks.empty() ? (src_ ? src_->line : 0) : toks[0].line, "E0022", "Circularity detected");
}

void Preprocessor::expand(std::vector<Token>& toks, int depth) {
  if (toks.empty() || circular_) return;
  // Going beyond `kMaxDepth` nested command results poisons directives used at least 32 times.
  if (depth > kMaxDepth) {
    circular_ = true;
    for (const auto& [p, n] : used_)
      if (n >= kMaxDepth / 2) poisoned_.insert(p);
    return;
  }
  if (!translatePass(toks, false)) return;
  if (toks.empty()) return;
  // a result may hold several statements
  for (size_t i = 0; i < toks.size(); ++i) {
    if (isOp(toks[i], ";")) {
      // Each ';'-separated part of a translated result is expanded as its own statement one level
      // deeper.
      expandStatements(toks, depth);
      return;
    }
  }
  if (toks.size() > 1 && isOp(toks[0], "#") && toks[1].kind == Tok::Ident && ieq(toks[1].text, "pragma")) {
    stream(toks, 2);
    return;
  }
  std::vector<Token> result;
  const Rule* matched = nullptr;
  // Command rules are tried only against the first token, with the whole statement as the range.
  forCandidates(toks[0], true, [&](const Rule& r) {
    size_t me = 0;
    result.clear();
    if (applyRule(r, toks, 0, toks.size(), result, me)) {
      matched = &r;
      return true;
    }
    return false;
  });
  // A statement that no command matches is written out as it stands.
  if (!matched) {
    emit(toks);
    return;
  }
  if (!spend(matched)) return;
  grown_ += result.size();
  if (grown_ > kMaxGrowth) {
    circular_ = true;
    return;
  }
  // The result is expanded again, so a command may produce further commands or translates, down to
  // `kMaxDepth` levels.
  if (!result.empty()) result.front().spaceBefore = false;
  expandStatements(result, depth);
}

// Expands each ';'-separated statement of a token list one level deeper.
void Preprocessor::expandStatements(std::vector<Token>& toks, int depth) {
  size_t b = 0;
  for (size_t k = 0; k <= toks.size(); ++k) {
    if (k == toks.size() || isOp(toks[k], ";")) {
      if (k > b) {
        std::vector<Token> part(std::make_move_iterator(toks.begin() + b),
                                std::make_move_iterator(toks.begin() + k));
        expand(part, depth + 1);
        if (circular_) return;
      }
      b = k + 1;
    }
  }
}

// Callers pass a non-empty list. Preprocessor flags are cleared and an EOS token carrying the last
// token's position ends the statement.
void Preprocessor::emit(std::vector<Token>& toks) {
  Token e;
  e.kind = Tok::EOS;
  e.line = toks.back().line;
  e.file = toks.back().file;
  for (Token& t : toks) {
    t.ppFlags = 0;
    out_.tokens.push_back(std::move(t));
  }
  out_.tokens.push_back(std::move(e));
}

// toks: "#" "pragma" KIND "|" template [ "|" template ]   (at = index of KIND)
void Preprocessor::stream(const std::vector<Token>& toks, size_t at) {
  const Token& origin = toks[0];
  // Only __CSTREAM, __STREAM and __TEXT are handled. Any other kind is dropped without a message.
  if (at >= toks.size() || toks[at].kind != Tok::Ident) return;
  std::string kind = upper(toks[at].text);
  if (kind != "__CSTREAM" && kind != "__STREAM" && kind != "__TEXT") return;
  std::vector<Token> t1, t2;
  // An optional '|' after the kind is skipped. For __TEXT, a '|' at bracket depth 0 separates the
  // per-line template from the template used once at the end.
  size_t i = at + 1;
  if (i < toks.size() && isOp(toks[i], "|")) ++i;
  int depth = 0;
  std::vector<Token>* cur = &t1;
  for (; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (t.kind == Tok::Op && (t.text == "(" || t.text == "{" || t.text == "[")) ++depth;
    if (t.kind == Tok::Op && (t.text == ")" || t.text == "}" || t.text == "]")) --depth;
    if (depth == 0 && isOp(t, "|") && cur == &t1 && kind == "__TEXT") {
      cur = &t2;
      continue;
    }
    cur->push_back(t);
  }
  if (!src_) return;
  std::vector<std::string> lines;
  std::vector<int> lineNos;
  std::string_view l;
  bool closed = false;
  while (src_->nextLine(l)) {
    std::string u = upper(trim(l));
    std::string squeezed = u;
    squeezed.erase(std::remove(squeezed.begin(), squeezed.end(), ' '), squeezed.end());
    if (u == "ENDTEXT" || squeezed == "#PRAGMA__ENDTEXT") {
      closed = true;
      break;
    }
    lines.emplace_back(l);
    lineNos.push_back(src_->line);
  }
  // Without the end line, every remaining line has been consumed and nothing is emitted.
  if (!closed) {
    error(origin, "E0003", "Missing ENDTEXT");
    return;
  }
  auto fill = [&](const std::vector<Token>& templ, const std::string& text, int line) {
    std::vector<Token> s;
    bool put = false;
    for (size_t k = 0; k < templ.size(); ++k) {
      // The first %s in a template becomes a String token holding the text. Any later %s is kept
      // as written.
      if (!put && isOp(templ[k], "%") && k + 1 < templ.size() && templ[k + 1].kind == Tok::Ident &&
          ieq(templ[k + 1].text, "s")) {
        Token str = templ[k];
        str.kind = Tok::String;
        str.text = text;
        str.line = line;
        s.push_back(std::move(str));
        ++k;
        put = true;
        continue;
      }
      s.push_back(templ[k]);
      s.back().line = line;
    }
    if (!s.empty()) {
      // Each filled template is expanded as a fresh statement starting at depth 1, with its own
      // budget.
      budget_ = 0;
      grown_ = 0;
      circular_ = false;
      used_.clear();
      expand(s, 1);
      if (circular_) error(origin, "E0022", "Circularity detected");
    }
  };
  // __TEXT fills `t1` once per line with that line's number, then fills `t2` once with an empty
  // string.
  if (kind == "__TEXT") {
    for (size_t k = 0; k < lines.size(); ++k) fill(t1, lines[k], lineNos[k]);
    fill(t2, "", origin.line);
    return;
  }
  // __STREAM and __CSTREAM join all lines into one string, each ending in '\n'. __CSTREAM decodes
  // C escapes in each line first.
  std::string text;
  for (const std::string& s : lines) {
    text += kind == "__CSTREAM" ? unescapeC(s) : s;
    text += '\n';
  }
  fill(t1, text, origin.line);
}

// ---------------------------------------------------------------- entry points

std::vector<std::string>& standardCommandErrors() {
  // Holds the messages from building the standard rule set, filled by `standardRules`.
  static std::vector<std::string> errors;
  return errors;
}

const RuleSet& standardRules() {
  // Built once, on the first call, by running the preprocessor over `kStandardCommands` with no
  // base set. Its own rules and defines become the base for every `preprocess` call.
  static const RuleSet set = [] {
    Output o;
    Options opts;
    opts.fileName = "std.ch";
    Preprocessor p(opts, o, nullptr);
    p.run(kStandardCommands);
    standardCommandErrors() = o.messages;
    RuleSet r = std::move(p.ownRules());
    r.defines = p.defines();
    return r;
  }();
  return set;
}

Output preprocess(std::string_view text, const Options& opts) {
  Output out;
  // Exceptions from any stage become an E0099 message and a failed Output instead of propagating.
  try {
    Preprocessor p(opts, out, &standardRules());
    p.run(text);
  } catch (const std::exception& e) {
    out.messages.push_back(opts.fileName + "(0) Error E0099  Internal preprocessor error: " + e.what());
    out.ok = false;
  }
  return out;
}

}  // namespace xb::pp

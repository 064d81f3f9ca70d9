// Regular expressions with PCRE2: HB_REGEXCOMP compiles a pattern into a
// handle that every other function also accepts in place of the pattern
// text; HB_REGEX (first match and its groups), HB_REGEXMATCH/HB_REGEXHAS
// (found anywhere), HB_REGEXLIKE (the whole text matches), HB_REGEXATX
// (groups with positions), HB_REGEXALL (every match) and HB_REGEXSPLIT.
//
// Options: lCaseSensitive (default .T.) and lNewLine (default .F., "^" and
// "$" then match at every line). Positions are 1-based, ends inclusive.
// An invalid pattern is an argument error.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>
#include <vector>

#include "rtl/plain_error.h"
#include "vm/api.h"

namespace xb {
namespace {

struct Regex : NativeObj {
  pcre2_code* code = nullptr;
  ~Regex() override {
    if (code) pcre2_code_free(code);
  }
  const char* typeName() const override { return "regex"; }
};

// Keeps a compiled regex alive for one call: the script's handle or one
// compiled here from the pattern text.
struct RegexRef {
  Value holder;
  pcre2_code* code = nullptr;
};

bool compile(Ctx& c, const Value& pattern, bool caseSensitive, bool newLine, RegexRef& out) {
  if (Regex* r = nativeOf<Regex>(pattern)) {
    out.holder = pattern;
    out.code = r->code;
    return out.code != nullptr;
  }
  if (!pattern.isString()) {
    rtl::plainArgError(c, 3012);
    return false;
  }
  uint32_t opts = (caseSensitive ? 0 : PCRE2_CASELESS) | (newLine ? PCRE2_MULTILINE : 0);
  int err;
  PCRE2_SIZE off;
  pcre2_code* code = pcre2_compile((PCRE2_SPTR)pattern.str().data(), pattern.strLen(), opts, &err, &off, nullptr);
  if (!code) {
    ErrorSpec e;
    e.genCode = EG_ARG;
    e.subCode = 3015;
    e.operation = c.name();
    e.description = "Invalid Regular expression";
    e.args = c.argsArray();
      raiseError(e);
    return false;
  }
  auto* r = new Regex();
  r->code = code;
  out.holder = pointerValue(r);
  out.code = code;
  return true;
}

bool regexArgs(Ctx& c, RegexRef& re) {
  bool cs = c.arg(3).isLogical() ? c.arg(3).asBool() : true;
  bool nl = c.arg(4).asBool();
  if (!compile(c, c.arg(1), cs, nl, re)) return false;
  if (!c.arg(2).isString()) {
    rtl::plainArgError(c, 3014);
    return false;
  }
  return true;
}

// One match: the [start, end) byte ranges of the whole match and each group
// (npos for a group that did not take part).
struct Match {
  std::vector<std::pair<size_t, size_t>> groups;
};

// Matches from byte `from`; false when there is no further match.
bool matchAt(pcre2_code* code, const std::string& s, size_t from, Match& m, uint32_t opts = 0) {
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  int rc = pcre2_match(code, (PCRE2_SPTR)s.data(), s.size(), from, opts, md, nullptr);
  bool ok = rc > 0;
  if (ok) {
    uint32_t n = pcre2_get_ovector_count(md);
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    m.groups.clear();
    uint32_t cap = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &cap);
    for (uint32_t i = 0; i <= cap && i < n; ++i) {
      if (ov[2 * i] == PCRE2_UNSET) m.groups.emplace_back(std::string::npos, std::string::npos);
      else m.groups.emplace_back(ov[2 * i], ov[2 * i + 1]);
    }
  }
  pcre2_match_data_free(md);
  return ok;
}

std::string groupText(const std::string& s, const std::pair<size_t, size_t>& g) {
  return g.first == std::string::npos ? std::string() : s.substr(g.first, g.second - g.first);
}

// { text, start, end } with 1-based inclusive positions (0, 0 when unset).
Value groupWithPos(const std::string& s, const std::pair<size_t, size_t>& g) {
  Value a = newArray(3);
  arr(a)->items[0] = Value::string(groupText(s, g));
  bool set = g.first != std::string::npos;
  arr(a)->items[1] = Value::integer(set ? (int64_t)g.first + 1 : 0);
  arr(a)->items[2] = Value::integer(set ? (int64_t)g.second : 0);
  return a;
}

// Every match from the start, advancing past empty matches.
std::vector<Match> allMatches(pcre2_code* code, const std::string& s, int64_t max) {
  std::vector<Match> out;
  size_t from = 0;
  while (from <= s.size() && (max <= 0 || (int64_t)out.size() < max)) {
    Match m;
    if (!matchAt(code, s, from, m)) break;
    size_t end = m.groups[0].second;
    out.push_back(std::move(m));
    from = end > out.back().groups[0].first ? end : end + 1;
  }
  return out;
}

void fnRegexComp(Ctx& c) {
  RegexRef re;
  bool cs = c.arg(2).isLogical() ? c.arg(2).asBool() : true;
  if (compile(c, c.arg(1), cs, c.arg(3).asBool(), re)) c.ret(re.holder);
}

void fnIsRegex(Ctx& c) { c.ret(Value::logical(nativeOf<Regex>(c.arg(1)) != nullptr)); }

// HB_REGEX( regex, text, lCase, lNewLine ): { match, group1, ... } or {}.
void fnRegex(Ctx& c) {
  RegexRef re;
  if (!regexArgs(c, re)) return;
  const std::string& s = c.arg(2).str();
  Match m;
  if (!matchAt(re.code, s, 0, m)) {
    c.ret(newArray(0));
    return;
  }
  Value a = newArray(m.groups.size());
  for (size_t i = 0; i < m.groups.size(); ++i) arr(a)->items[i] = Value::string(groupText(s, m.groups[i]));
  c.ret(std::move(a));
}

void fnRegexHas(Ctx& c) {
  RegexRef re;
  if (!regexArgs(c, re)) return;
  Match m;
  c.ret(Value::logical(matchAt(re.code, c.arg(2).str(), 0, m)));
}

void fnRegexLike(Ctx& c) {
  RegexRef re;
  if (!regexArgs(c, re)) return;
  Match m;
  const std::string& s = c.arg(2).str();
  bool ok = matchAt(re.code, s, 0, m, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
  c.ret(Value::logical(ok));
}

// HB_REGEXATX( regex, text, lCase, lNewLine ): { { text, start, end }, ... }
// for the whole match and its groups, or {}.
void fnRegexAtX(Ctx& c) {
  RegexRef re;
  if (!regexArgs(c, re)) return;
  const std::string& s = c.arg(2).str();
  Match m;
  if (!matchAt(re.code, s, 0, m)) {
    c.ret(newArray(0));
    return;
  }
  Value a = newArray(m.groups.size());
  for (size_t i = 0; i < m.groups.size(); ++i) arr(a)->items[i] = groupWithPos(s, m.groups[i]);
  c.ret(std::move(a));
}

// HB_REGEXALL( regex, text, lCase, lNewLine, nMaxMatches, nGetMatch,
// lOnlyMatch ): one entry per match; nGetMatch 0 gives every group of it
// (an array), n > 0 only group n - 1 (1 = the whole match). With
// lOnlyMatch .F. each item is { text, start, end }.
void fnRegexAll(Ctx& c) {
  RegexRef re;
  if (!regexArgs(c, re)) return;
  const std::string& s = c.arg(2).str();
  int64_t max = c.arg(5).asInt();
  int64_t get = c.arg(6).isNumber() ? c.arg(6).asInt() : 0;
  bool onlyMatch = c.arg(7).isLogical() ? c.arg(7).asBool() : true;
  auto matches = allMatches(re.code, s, max);
  if (matches.empty()) return;
  Value out = newArray(matches.size());
  for (size_t k = 0; k < matches.size(); ++k) {
    const Match& m = matches[k];
    auto item = [&](size_t g) { return onlyMatch ? Value::string(groupText(s, m.groups[g])) : groupWithPos(s, m.groups[g]); };
    if (get > 0) {
      arr(out)->items[k] = (size_t)get <= m.groups.size() ? item((size_t)get - 1) : Value();
    } else {
      Value row = newArray(m.groups.size());
      for (size_t g = 0; g < m.groups.size(); ++g) arr(row)->items[g] = item(g);
      arr(out)->items[k] = std::move(row);
    }
  }
  c.ret(std::move(out));
}

// HB_REGEXSPLIT( regex, text, lCase, lNewLine, nMaxMatches ): the pieces
// between matches.
void fnRegexSplit(Ctx& c) {
  RegexRef re;
  if (!regexArgs(c, re)) return;
  const std::string& s = c.arg(2).str();
  auto matches = allMatches(re.code, s, c.arg(5).asInt());
  Value out = newArray(0);
  size_t from = 0;
  for (const Match& m : matches) {
    if (m.groups[0].first == m.groups[0].second && m.groups[0].first == from && from != 0) continue;
    arr(out)->items.push_back(Value::string(s.substr(from, m.groups[0].first - from)));
    from = m.groups[0].second;
  }
  arr(out)->items.push_back(Value::string(s.substr(from)));
  c.ret(std::move(out));
}

const FuncDef kRegexFunctions[] = {
    {"HB_REGEXCOMP", fnRegexComp}, {"HB_ISREGEX", fnIsRegex},     {"HB_REGEX", fnRegex},
    {"HB_REGEXMATCH", fnRegexHas}, {"HB_REGEXHAS", fnRegexHas},   {"HB_REGEXLIKE", fnRegexLike},
    {"HB_REGEXATX", fnRegexAtX},   {"HB_REGEXALL", fnRegexAll},   {"HB_REGEXSPLIT", fnRegexSplit},
};

}  // namespace
XB_REGISTER("rtl_regex", kRegexFunctions);
}  // namespace xb

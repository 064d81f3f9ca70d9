// Splitting text into tokens: HB_ATOKENS, HB_TOKENCOUNT, HB_TOKENGET and
// HB_TOKENPTR share one tokenizer.
//
// With no separator given, runs of blanks separate words and blanks at the
// ends are ignored (a text of blanks only is one empty word). A separator
// text splits at each of its occurrences, so neighbouring separators give
// empty tokens. A logical .T. in place of the separator splits lines at CR LF,
// LF or CR. Optionally quoted parts ("..." and, unless only double quotes
// count, '...') keep their separators.
#include <vector>

#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

struct TokenRule {
  enum Mode { Blanks, Separator, Lines } mode = Blanks;
  std::string sep;
  bool quotes = false;
  bool doubleOnly = false;
};

// Reads the separator argument at `i` and the two quote flags after it.
TokenRule ruleFrom(const Ctx& c, int i) {
  TokenRule r;
  const Value& s = c.arg(i);
  if (s.isLogical() && s.u.l) {
    r.mode = TokenRule::Lines;
  } else if (s.isString() && s.strLen() > 0) {
    r.mode = TokenRule::Separator;
    r.sep = s.str();
  }
  r.quotes = logArg(c, i + 1, false);
  r.doubleOnly = logArg(c, i + 2, false);
  return r;
}

// Length of the separator at position p, 0 when there is none.
size_t sepAt(const std::string& t, size_t p, const TokenRule& r) {
  switch (r.mode) {
    case TokenRule::Blanks: return t[p] == ' ' ? 1 : 0;
    case TokenRule::Separator: return t.compare(p, r.sep.size(), r.sep) == 0 ? r.sep.size() : 0;
    case TokenRule::Lines:
      if (t[p] == '\r') return p + 1 < t.size() && t[p + 1] == '\n' ? 2 : 1;
      return t[p] == '\n' ? 1 : 0;
  }
  return 0;
}

// Token boundaries as [begin, end) pairs.
std::vector<std::pair<size_t, size_t>> tokenize(const std::string& t, const TokenRule& r) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t begin = 0, end = t.size();
  if (r.mode == TokenRule::Blanks) {
    while (begin < end && t[begin] == ' ') ++begin;
    while (end > begin && t[end - 1] == ' ') --end;
  }
  size_t start = begin;
  char quote = 0;
  for (size_t p = begin; p < end;) {
    char ch = t[p];
    if (quote) {
      if (ch == quote) quote = 0;
      ++p;
      continue;
    }
    if (r.quotes && (ch == '"' || (ch == '\'' && !r.doubleOnly))) {
      quote = ch;
      ++p;
      continue;
    }
    size_t n = sepAt(t, p, r);
    if (n == 0 || p + n > end) {
      ++p;
      continue;
    }
    out.emplace_back(start, p);
    p += n;
    if (r.mode == TokenRule::Blanks)
      while (p < end && t[p] == ' ') ++p;
    start = p;
  }
  out.emplace_back(start, end);
  return out;
}

void fnHbAtokens(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(newArray(0));
  const std::string& t = c.arg(1).str();
  auto toks = tokenize(t, ruleFrom(c, 2));
  Value a = newArray(toks.size());
  for (size_t i = 0; i < toks.size(); ++i)
    arr(a)->items[i] = Value::string(t.substr(toks[i].first, toks[i].second - toks[i].first));
  c.ret(std::move(a));
}

void fnHbTokencount(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(0));
  c.ret(intValue((int64_t)tokenize(c.arg(1).str(), ruleFrom(c, 2)).size()));
}

// HB_TOKENGET( text, n, [separator], [quotes], [double only] )
void fnHbTokenget(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& t = c.arg(1).str();
  auto toks = tokenize(t, ruleFrom(c, 3));
  int64_t n = intArg(c, 2, 0);
  if (n < 1 || (size_t)n > toks.size()) return c.ret(Value::string(""));
  auto [b, e] = toks[(size_t)n - 1];
  c.ret(Value::string(t.substr(b, e - b)));
}

// HB_TOKENPTR( text, @nSkip, [separator], [quotes], [double only] ): the token
// that starts at offset nSkip; nSkip moves past it and its separator.
void fnHbTokenptr(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& t = c.arg(1).str();
  int64_t skip = intArg(c, 2, 0);
  if (skip < 0) skip = 0;
  if ((size_t)skip > t.size()) {
    c.store(2, intValue((int64_t)t.size() + 1));
    return c.ret(Value::string(""));
  }
  std::string rest = t.substr((size_t)skip);
  TokenRule r = ruleFrom(c, 3);
  auto toks = tokenize(rest, r);
  auto [b, e] = toks.front();
  size_t next = e;
  if (next < rest.size()) next += std::max<size_t>(1, sepAt(rest, next, r));
  else next = rest.size() + 1;
  c.store(2, intValue(skip + (int64_t)next));
  c.ret(Value::string(rest.substr(b, e - b)));
}

const FuncDef kTokenFunctions[] = {
    {"HB_ATOKENS", fnHbAtokens},
    {"HB_TOKENCOUNT", fnHbTokencount},
    {"HB_TOKENGET", fnHbTokenget},
    {"HB_TOKENPTR", fnHbTokenptr},
};

}  // namespace

XB_REGISTER("", kTokenFunctions);

}  // namespace xb::rtl

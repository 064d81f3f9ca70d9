// CT library tokens: TOKEN, NUMTOKEN, ATTOKEN, TOKENLOWER, TOKENUPPER, and
// the incremental tokenizer TOKENINIT / TOKENNEXT / TOKENNUM / TOKENEND /
// TOKENAT / TOKENSEP / TOKENEXIT with SAVETOKEN / RESTTOKEN.
//
// A token is a run of characters that are not separators. The skip width
// says how many neighbouring separators count as one boundary: 0 (the
// default) merges any number, 1 makes each separator a boundary so that two
// in a row enclose an empty token.
#include <vector>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

const std::string& defaultSeparators() {
  static const std::string* s = new std::string(
      std::string("\0\t\n\f\r\x1a \x8a\x8d", 9) + ",.;:!?/\\<>()#&%+-*");
  return *s;
}

struct Span {
  size_t begin, end;
};

std::vector<Span> ctTokens(const std::string& s, const std::string& seps, int64_t skip) {
  std::vector<Span> out;
  auto isSep = [&](char ch) { return seps.find(ch) != std::string::npos; };
  size_t i = 0;
  while (i < s.size()) {
    int64_t n = 0;
    while (i < s.size() && isSep(s[i]) && (skip <= 0 || n < skip)) ++i, ++n;
    if (i >= s.size()) break;
    size_t start = i;
    while (i < s.size() && !isSep(s[i])) ++i;
    out.push_back({start, i});
  }
  return out;
}

const std::string& sepArg(const Ctx& c, int i) {
  const Value& v = c.arg(i);
  return v.isString() && v.strLen() ? v.str() : defaultSeparators();
}

// The n-th token (argument `ni`, default the last); false when there is none.
bool pickToken(const Ctx& c, const std::vector<Span>& toks, int ni, Span& out) {
  if (toks.empty()) return false;
  int64_t n = intArg(c, ni, (int64_t)toks.size());
  if (n == 0) n = (int64_t)toks.size();
  if (n < 1 || (size_t)n > toks.size()) return false;
  out = toks[(size_t)n - 1];
  return true;
}

// TOKEN( text, [separators], [n], [skip width], [@sep before], [@sep after] )
void fnToken(Ctx& c) {
  const std::string& s = strArg(c, 1);
  auto toks = ctTokens(s, sepArg(c, 2), intArg(c, 4, 0));
  Span t;
  if (!pickToken(c, toks, 3, t)) {
    c.store(5, Value::string(""));
    c.store(6, Value::string(""));
    return c.ret(Value::string(""));
  }
  c.store(5, Value::string(t.begin > 0 ? s.substr(t.begin - 1, 1) : std::string()));
  c.store(6, Value::string(t.end < s.size() ? s.substr(t.end, 1) : std::string()));
  c.ret(Value::string(s.substr(t.begin, t.end - t.begin)));
}

void fnNumtoken(Ctx& c) {
  c.ret(intValue((int64_t)ctTokens(strArg(c, 1), sepArg(c, 2), intArg(c, 3, 0)).size()));
}

void fnAttoken(Ctx& c) {
  auto toks = ctTokens(strArg(c, 1), sepArg(c, 2), intArg(c, 4, 0));
  Span t;
  c.ret(intValue(pickToken(c, toks, 3, t) ? (int64_t)t.begin + 1 : 0));
}

// TOKENLOWER/TOKENUPPER( text, [separators], [count], [skip] ): the first
// letter of each of the first `count` tokens changes case.
void tokenCase(Ctx& c, bool upper) {
  std::string s = strArg(c, 1);
  auto toks = ctTokens(s, sepArg(c, 2), intArg(c, 4, 0));
  int64_t n = intArg(c, 3, (int64_t)toks.size());
  for (size_t i = 0; i < toks.size() && (int64_t)i < n; ++i) {
    char& ch = s[toks[i].begin];
    ch = upper ? upperAscii(ch) : lowerAscii(ch);
  }
  retChanged(c, 1, std::move(s));
}
void fnTokenlower(Ctx& c) { tokenCase(c, false); }
void fnTokenupper(Ctx& c) { tokenCase(c, true); }

// ---- incremental tokenizer -------------------------------------------------------

struct TokenEnv {
  std::string text;
  std::vector<Span> toks;
  size_t next = 0;   // index of the token TOKENNEXT returns next
};

TokenEnv& env() {
  static TokenEnv* e = new TokenEnv();
  return *e;
}

// The environment as a string (SAVETOKEN) and back (RESTTOKEN).
std::string packEnv(const TokenEnv& e) {
  std::string out = std::to_string(e.next) + ";";
  for (auto& t : e.toks) out += std::to_string(t.begin) + "," + std::to_string(t.end) + ";";
  out += "|" + e.text;
  return out;
}

bool unpackEnv(const std::string& s, TokenEnv& e) {
  size_t bar = s.find('|');
  if (bar == std::string::npos) return false;
  TokenEnv r;
  r.text = s.substr(bar + 1);
  size_t p = 0;
  auto num = [&](size_t& v) {
    size_t q = p;
    v = 0;
    while (q < bar && s[q] >= '0' && s[q] <= '9') v = v * 10 + (size_t)(s[q++] - '0');
    bool ok = q > p;
    p = q + 1;
    return ok;
  };
  if (!num(r.next)) return false;
  while (p < bar) {
    Span t{};
    if (!num(t.begin) || !num(t.end) || t.end > r.text.size() || t.begin > t.end) return false;
    r.toks.push_back(t);
  }
  e = std::move(r);
  return true;
}

// TOKENINIT( [@text], [separators], [skip], [@env] )
void fnTokeninit(Ctx& c) {
  TokenEnv& e = env();
  if (c.arg(1).isString()) {
    e.text = c.arg(1).str();
    e.toks = ctTokens(e.text, sepArg(c, 2), intArg(c, 3, 0));
  }
  e.next = 0;
  if (c.isByRef(4)) c.store(4, Value::string(packEnv(e)));
  c.ret(Value::logical(c.arg(1).isString() || !e.toks.empty()));
}

void fnTokennext(Ctx& c) {
  TokenEnv& e = env();
  int64_t n = intArg(c, 2, 0);
  if (n > 0) e.next = (size_t)n - 1;
  if (e.next >= e.toks.size()) return c.ret(Value::string(""));
  Span t = e.toks[e.next++];
  c.ret(Value::string(e.text.substr(t.begin, t.end - t.begin)));
}

void fnTokennum(Ctx& c) { c.ret(intValue((int64_t)env().toks.size())); }
void fnTokenend(Ctx& c) { c.ret(Value::logical(env().next >= env().toks.size())); }

void fnTokenexit(Ctx& c) {
  env() = TokenEnv();
  c.ret(Value::logical(true));
}

// TOKENAT( [end position], [n] ): where the last (or n-th) token starts or ends.
void fnTokenat(Ctx& c) {
  TokenEnv& e = env();
  bool atEnd = logArg(c, 1, false);
  int64_t n = intArg(c, 2, (int64_t)e.next);
  if (n < 1 || (size_t)n > e.toks.size()) return c.ret(intValue(0));
  Span t = e.toks[(size_t)n - 1];
  c.ret(intValue(atEnd ? (int64_t)t.end + 1 : (int64_t)t.begin + 1));
}

// TOKENSEP( [after] ): the separator before (or after) the last token read.
void fnTokensep(Ctx& c) {
  TokenEnv& e = env();
  if (e.next == 0 || e.next > e.toks.size()) return c.ret(Value::string(""));
  Span t = e.toks[e.next - 1];
  bool after = logArg(c, 1, false);
  if (after) return c.ret(Value::string(t.end < e.text.size() ? e.text.substr(t.end, 1) : std::string()));
  c.ret(Value::string(t.begin > 0 ? e.text.substr(t.begin - 1, 1) : std::string()));
}

void fnSavetoken(Ctx& c) { c.ret(Value::string(packEnv(env()))); }

void fnResttoken(Ctx& c) {
  std::string old = packEnv(env());
  if (c.arg(1).isString()) unpackEnv(c.arg(1).str(), env());
  c.ret(Value::string(std::move(old)));
}

const FuncDef kCtTokenFunctions[] = {
    {"TOKEN", fnToken},
    {"NUMTOKEN", fnNumtoken},
    {"ATTOKEN", fnAttoken},
    {"TOKENLOWER", fnTokenlower},
    {"TOKENUPPER", fnTokenupper},
    {"TOKENINIT", fnTokeninit},
    {"TOKENNEXT", fnTokennext},
    {"TOKENNUM", fnTokennum},
    {"TOKENEND", fnTokenend},
    {"TOKENEXIT", fnTokenexit},
    {"TOKENAT", fnTokenat},
    {"TOKENSEP", fnTokensep},
    {"SAVETOKEN", fnSavetoken},
    {"RESTTOKEN", fnResttoken},
};

}  // namespace

XB_REGISTER("", kCtTokenFunctions);

}  // namespace xb::rtl::ct

// CT library odds and ends: two-byte "word" functions (WORDONE, WORDONLY,
// WORDREM, WORDREPL, WORDSWAP, WORDTOCHAR), STRDIFF (weighted edit
// distance), text measures (MAXLINE, NUMLINE), COMPLEMENT, NUL, the library
// switches (CSETCENT, CSETREF, CSETSAFETY) and the library start/stop calls
// (CTINIT, CTEXIT...), and the process texts EXENAME, DOSPARAM, ENVPARAM.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "rtl/ct_screen.h"
#include "rtl/ct_support.h"

extern char** environ;

namespace xb::rtl::ct {
namespace {

Value str(std::string s) { return Value::string(std::move(s)); }

// The two-byte words of a text; an odd last byte is not a word.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  for (size_t i = 0; i + 1 < s.size(); i += 2) w.push_back(s.substr(i, 2));
  return w;
}
std::string oddTail(const std::string& s) { return s.size() % 2 ? s.substr(s.size() - 1) : std::string(); }

bool inWords(const std::vector<std::string>& set, const std::string& w) {
  for (auto& x : set)
    if (x == w) return true;
  return false;
}

// WORDONE( [words], text ): runs of one repeated word shrink to one.
void fnWordone(Ctx& c) {
  bool hasSet = c.argc() >= 2;
  auto set = hasSet ? words(strArg(c, 1)) : std::vector<std::string>();
  const std::string& s = strArg(c, hasSet ? 2 : 1);
  std::string out, last;
  for (auto& w : words(s)) {
    if (w == last && (!hasSet || inWords(set, w))) continue;
    out += w;
    last = w;
  }
  c.ret(str(out + oddTail(s)));
}

void keepWords(Ctx& c, bool keep) {
  auto set = words(strArg(c, 1));
  const std::string& s = strArg(c, 2);
  std::string out;
  for (auto& w : words(s))
    if (inWords(set, w) == keep) out += w;
  c.ret(str(std::move(out)));
}
void fnWordonly(Ctx& c) { keepWords(c, true); }
void fnWordrem(Ctx& c) { keepWords(c, false); }

// WORDREPL( search words, text, replace words, [any position] ): each search
// word becomes the replace word at the same index (the last one when there
// are fewer); by default only words at even offsets count.
void fnWordrepl(Ctx& c) {
  auto from = words(strArg(c, 1));
  std::string s = strArg(c, 2);
  auto to = words(strArg(c, 3));
  bool anyPos = logArg(c, 4, false);
  if (from.empty() || to.empty()) return c.ret(str(s));
  for (size_t i = 0; i + 1 < s.size(); i += anyPos ? 1 : 2) {
    for (size_t k = 0; k < from.size(); ++k) {
      if (s.compare(i, 2, from[k]) == 0) {
        s.replace(i, 2, to[std::min(k, to.size() - 1)]);
        if (anyPos) ++i;
        break;
      }
    }
  }
  retChanged(c, 2, std::move(s));
}

// WORDSWAP( text, [swap bytes too] ): exchanges neighbouring words.
void fnWordswap(Ctx& c) {
  std::string s = strArg(c, 1);
  bool bytes = logArg(c, 2, false);
  for (size_t i = 0; i + 3 < s.size(); i += 4) {
    std::swap(s[i], s[i + 2]);
    std::swap(s[i + 1], s[i + 3]);
    if (bytes) {
      std::swap(s[i], s[i + 1]);
      std::swap(s[i + 2], s[i + 3]);
    }
  }
  retChanged(c, 1, std::move(s));
}

// WORDTOCHAR( search words, text, replace chars ): each search word found at
// an even offset becomes one character.
void fnWordtochar(Ctx& c) {
  auto from = words(strArg(c, 1));
  const std::string& s = strArg(c, 2);
  const std::string& to = strArg(c, 3);
  std::string out;
  size_t i = 0;
  for (; i + 1 < s.size(); i += 2) {
    std::string w = s.substr(i, 2);
    size_t k = 0;
    for (; k < from.size() && from[k] != w; ++k) {}
    if (k < from.size() && !to.empty()) out += to[std::min(k, to.size() - 1)];
    else out += w;
  }
  out += s.substr(i);
  c.ret(str(std::move(out)));
}

// STRDIFF( a, b, [replace cost], [delete cost], [insert cost] ): the cheapest
// edit turning a into b; -1 when the texts are too long to compare.
void fnStrdiff(Ctx& c) {
  const std::string& a = strArg(c, 1);
  const std::string& b = strArg(c, 2);
  int64_t rep = intArg(c, 3, 3), del = intArg(c, 4, 6), ins = intArg(c, 5, 1);
  if ((double)(a.size() + 1) * (double)(b.size() + 1) > 4e7) return c.ret(intValue(-1));
  std::vector<int64_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = (int64_t)j * ins;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = (int64_t)i * del;
    for (size_t j = 1; j <= b.size(); ++j) {
      int64_t best = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : rep);
      best = std::min(best, prev[j] + del);
      best = std::min(best, cur[j - 1] + ins);
      cur[j] = best;
    }
    std::swap(prev, cur);
  }
  c.ret(intValue(prev[b.size()]));
}

// The lines of a text, split at CR LF, LF or CR.
std::vector<size_t> lineLengths(const std::string& s) {
  std::vector<size_t> out;
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      out.push_back(n);
      n = 0;
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      ++n;
    }
  }
  out.push_back(n);
  return out;
}

void fnMaxline(Ctx& c) {
  size_t m = 0;
  for (size_t n : lineLengths(strArg(c, 1))) m = std::max(m, n);
  c.ret(intValue((int64_t)m));
}

// NUMLINE( text, [width] ): the screen lines the text needs at that width.
void fnNumline(Ctx& c) {
  int64_t w = intArg(c, 2, 80);
  if (w < 1) w = 80;
  int64_t lines = 0;
  for (size_t n : lineLengths(strArg(c, 1))) lines += n == 0 ? 1 : (int64_t)((n + (size_t)w - 1) / (size_t)w);
  c.ret(intValue(lines));
}

// COMPLEMENT( value ): the opposite value of the same type.
void fnComplement(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isString()) {
    std::string s = v.str();
    for (auto& ch : s) ch = (char)~ch;
    return c.ret(str(std::move(s)));
  }
  if (v.isInteger()) return c.ret(Value::integer(-v.u.i, v.width));
  if (v.isDouble()) return c.ret(Value::number(-v.u.d, v.width, v.dec));
  if (v.isLogical()) return c.ret(Value::logical(!v.u.l));
  if (v.isDate()) return c.ret(Value::date(v.u.dt.julian > 0 ? 5231808 - v.u.dt.julian : 0));
  c.ret(Value());
}

void fnNul(Ctx& c) { c.ret(str("")); }

void fnCsetcent(Ctx& c) {
  Value old = callFunction("__SETCENTURY");
  if (c.arg(1).isLogical() || c.arg(1).isString()) callFunction("__SETCENTURY", {c.arg(1)});
  c.ret(old);
}

bool& refSwitch() {
  static bool on = false;
  return on;
}
bool& safetySwitch() {
  static bool on = true;
  return on;
}
void flag(Ctx& c, bool& f) {
  bool old = f;
  if (c.arg(1).isLogical()) f = c.arg(1).u.l;
  c.ret(Value::logical(old));
}
void fnCsetref(Ctx& c) { flag(c, refSwitch()); }
void fnCsetsafety(Ctx& c) { flag(c, safetySwitch()); }

// The library needs no set-up: the start and stop calls only answer.
void fnCtinit(Ctx& c) { c.ret(Value::logical(true)); }
void fnCtexit(Ctx& c) { c.ret(Value()); }

void fnExename(Ctx& c) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  c.ret(str(n > 0 ? std::string(buf, (size_t)n) : std::string()));
}

// DOSPARAM(): the command line after the program name.
void fnDosparam(Ctx& c) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t p = 0; p < all.size();) {
    size_t e = all.find('\0', p);
    if (e == std::string::npos) e = all.size();
    args.push_back(all.substr(p, e - p));
    p = e + 1;
  }
  std::string out;
  for (size_t i = 1; i < args.size(); ++i) out += (i > 1 ? " " : "") + args[i];
  c.ret(str(std::move(out)));
}

// ENVPARAM(): every environment variable as NAME=value, one a line.
void fnEnvparam(Ctx& c) {
  std::string out;
  for (char** e = environ; e && *e; ++e) out += std::string(*e) + "\r\n";
  c.ret(str(std::move(out)));
}


// ---- colours -----------------------------------------------------------------

// Colour letters of the standard palette, by attribute number 0..7.
const char* kColorLetters[] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// One "fore/back" colour text to an attribute: the screen layer's parser.
int colorToAttr(const std::string& spec) { return colorTextToAttr(spec); }

std::string attrToColor(int attr, bool letters) {
  int fg = attr & 15, bg = (attr >> 4) & 15;
  if (!letters) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d", fg, bg);
    return buf;
  }
  std::string out = kColorLetters[fg & 7];
  if (fg & 8) out += "+";
  out += "/";
  out += kColorLetters[bg & 7];
  if (bg & 8) out += "*";
  return out;
}

void fnColorton(Ctx& c) {
  if (c.arg(1).isNumber()) return c.ret(intValue(intArg(c, 1, 0)));
  std::string s = strArg(c, 1);
  c.ret(intValue(colorToAttr(s.substr(0, s.find(',')))));
}

void fnNtocolor(Ctx& c) { c.ret(str(attrToColor((int)intArg(c, 1, 0), logArg(c, 2, false)))); }

// ---- small core helpers of the same kind ----------------------------------------

// The engine keeps one code page on every platform, so OEM and ANSI texts
// are the same bytes.
void fnSameText(Ctx& c) { c.ret(c.arg(1).isString() ? c.arg(1) : str("")); }

void fnHbRandstr(Ctx& c) {
  int64_t n = intArg(c, 1, 0);
  if (n <= 0) return c.ret(str(""));
  if (tooLong(c, (double)n)) return;
  std::string s((size_t)n, '\0');
  for (auto& ch : s) ch = (char)(std::rand() & 0xFF);
  c.ret(str(std::move(s)));
}

// HB_STRCLEAR( @text ): overwrites a secret with zero bytes.
void fnHbStrclear(Ctx& c) {
  if (!c.isByRef(1) || !c.arg(1).isString()) return c.ret(Value::logical(false));
  c.store(1, str(std::string(c.arg(1).strLen(), '\0')));
  c.ret(Value::logical(true));
}

// WORD( n ): the compatibility marker for 16-bit CALL arguments; the number.
void fnWord(Ctx& c) { c.ret(intValue(intArg(c, 1, 0))); }

// INVERTATTR( attribute | colour ): fore and back colours exchanged.
void fnInvertattr(Ctx& c) {
  int a = c.arg(1).isString() ? colorToAttr(c.arg(1).str()) : (int)(intArg(c, 1, 0) & 0xFF);
  c.ret(intValue(((a & 0x0F) << 4) | ((a >> 4) & 0x0F)));
}

// CHARRELA( search 1, text 1, search 2, text 2 ): the first position where
// search 1 stands in text 1 and search 2 in text 2 at the same place.
void fnCharrela(Ctx& c) {
  const std::string& s1 = strArg(c, 1);
  const std::string& t1 = strArg(c, 2);
  const std::string& s2 = strArg(c, 3);
  const std::string& t2 = strArg(c, 4);
  if (s1.empty() || s2.empty()) return c.ret(intValue(0));
  for (size_t p = t1.find(s1); p != std::string::npos; p = t1.find(s1, p + 1))
    if (t2.compare(p, s2.size(), s2) == 0 && p + s2.size() <= t2.size()) return c.ret(intValue((int64_t)p + 1));
  c.ret(intValue(0));
}

int& createAttr() {
  static int a = 0;
  return a;
}
// SETFCREATE( [attribute] ): the attribute new files get; the previous one.
void fnSetfcreate(Ctx& c) {
  int old = createAttr();
  if (c.arg(1).isNumber()) createAttr() = (int)intArg(c, 1, 0);
  c.ret(intValue(old));
}

// ALLOFREE(): memory still available, in bytes.
void fnAllofree(Ctx& c) {
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  c.ret(intValue(pages > 0 && size > 0 ? (int64_t)pages * size : 0));
}

const FuncDef kCtMiscFunctions[] = {
    {"WORDONE", fnWordone},
    {"WORDONLY", fnWordonly},
    {"WORDREM", fnWordrem},
    {"WORDREPL", fnWordrepl},
    {"WORDSWAP", fnWordswap},
    {"WORDTOCHAR", fnWordtochar},
    {"STRDIFF", fnStrdiff},
    {"MAXLINE", fnMaxline},
    {"NUMLINE", fnNumline},
    {"COMPLEMENT", fnComplement},
    {"NUL", fnNul},
    {"CSETCENT", fnCsetcent},
    {"CSETREF", fnCsetref},
    {"CSETSAFETY", fnCsetsafety},
    {"CTINIT", fnCtinit},
    {"CTCINIT", fnCtinit},
    {"CTEXIT", fnCtexit},
    {"CTCEXIT", fnCtexit},
    {"EXENAME", fnExename},
    {"DOSPARAM", fnDosparam},
    {"ENVPARAM", fnEnvparam},
    {"COLORTON", fnColorton},
    {"NTOCOLOR", fnNtocolor},
    {"HB_ANSITOOEM", fnSameText},
    {"HB_OEMTOANSI", fnSameText},
    {"HB_RANDSTR", fnHbRandstr},
    {"HB_STRCLEAR", fnHbStrclear},
    {"WORD", fnWord},
    {"INVERTATTR", fnInvertattr},
    {"CHARRELA", fnCharrela},
    {"SETFCREATE", fnSetfcreate},
    {"ALLOFREE", fnAllofree},
};

}  // namespace

bool refSwitchOn() { return refSwitch(); }

XB_REGISTER("", kCtMiscFunctions);

}  // namespace xb::rtl::ct

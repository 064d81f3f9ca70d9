// Number functions: conversions to and from text (STR, STRZERO, VAL,
// HB_NTOS, HB_NTOC, HB_NUMTOHEX, HB_HEXTONUM, LENNUM), rounding (INT,
// ROUND), arithmetic helpers (ABS, MIN, MAX, MOD, SQRT, EXP, LOG) and the
// random numbers of HB_RANDOM*.
//
// A number carries its display width and decimals; each function gives its
// result the width and decimals the reference library gives it, because `?`
// and STR() print numbers by them. The digits themselves always come from
// numberToString (vm/display.cpp), the one formatter of the engine.
#include <random>

#include "rtl/native_helpers.h"

namespace xb::rtl {

// STR( n, [width], [decimals] ) as text; shared with TRANSFORM and CT.
std::string strOf(const Value& n, const Value& width, const Value& dec) {
  int w = -1, d = -1;
  if (width.isNumber()) {
    int64_t x = width.asInt();
    w = (x < 1 || x > 0xFFFF) ? 10 : (int)x;
    d = 0;
  }
  if (dec.isNumber()) {
    int64_t x = dec.asInt();
    d = x < 0 ? 0 : x > 0xFFFF ? 0xFFFF : (int)x;
  }
  if (n.isDouble() && !std::isfinite(n.u.d)) {
    // infinity and NaN do not fit any width: the field is all asterisks
    int dd = d >= 0 ? d : (settings().fixed ? settings().decimals : n.dec);
    int ww = w >= 0 ? w : (n.width ? n.width : 20) + (dd > 0 ? dd + 1 : 0);
    return std::string((size_t)ww, '*');
  }
  return numberToString(n, w, d);
}

namespace {

void fnStr(Ctx& c) {
  const Value& n = c.arg(1);
  // width and decimals, when passed at all, must be numbers (even NIL is wrong)
  bool ok = n.isNumber() && (c.argc() < 2 || c.arg(2).isNumber()) && (c.argc() < 3 || c.arg(3).isNumber());
  if (!ok) return argError(c, 1099);
  c.ret(Value::string(strOf(n, c.arg(2), c.arg(3))));
}

void fnStrzero(Ctx& c) {
  const Value& n = c.arg(1);
  // width and decimals, when passed at all, must be numbers (even NIL is wrong)
  bool ok = n.isNumber() && (c.argc() < 2 || c.arg(2).isNumber()) && (c.argc() < 3 || c.arg(3).isNumber());
  if (!ok) return argError(c, 9999);
  std::string s = strOf(n, c.arg(2), c.arg(3));
  size_t minus = s.find('-');
  size_t i = 0;
  if (minus != std::string::npos) {
    s[minus] = '0';
    s[0] = '-';
    i = 1;
  }
  for (; i < s.size() && s[i] == ' '; ++i) s[i] = '0';
  c.ret(Value::string(std::move(s)));
}

// Reads a number the way VAL does: leading blanks, an optional sign, digits,
// an optional point and decimals; anything else ends it. Sets the width and
// decimals VAL gives its result.
Value parseVal(const std::string& s, int64_t lenArg) {
  size_t i = 0, n = s.size();
  while (i < n && isWhite((unsigned char)s[i])) ++i;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  size_t intStart = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  size_t intEnd = i;
  bool point = false;
  size_t decStart = i, decEnd = i;
  if (i < n && s[i] == '.') {
    point = true;
    decStart = ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    decEnd = i;
  }
  int dec = (int)(decEnd - decStart);
  int64_t len = lenArg >= 0 ? lenArg : (int64_t)n;
  std::string digits = s.substr(intStart, intEnd - intStart);
  bool bigInt = digits.size() > 18;
  if (point && dec > 0) {
    std::string text = (neg ? "-" : "") + (digits.empty() ? std::string("0") : digits) + "." +
                       s.substr(decStart, decEnd - decStart);
    double d = std::strtod(text.c_str(), nullptr);
    int64_t w = len - dec - 1;
    int64_t before = (int64_t)(intEnd > intStart ? intEnd : intStart);   // chars before the point
    if (w < before) w = before;
    if (w < 1) w = 1;
    return Value::number(d, (uint16_t)std::min<int64_t>(w, 0xFFFF), (uint16_t)dec);
  }
  int64_t w = len < 0 ? 0 : len;
  if (bigInt) {
    double d = std::strtod(digits.c_str(), nullptr);
    return Value::number(neg ? -d : d, (uint16_t)std::min<int64_t>(w, 0xFFFF), 0);
  }
  int64_t v = digits.empty() ? 0 : std::stoll(digits);
  return Value::integer(neg ? -v : v, (uint16_t)std::min<int64_t>(w, 0xFFFF));
}

void fnVal(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1098);
  c.ret(parseVal(c.arg(1).str(), c.arg(2).isNumber() ? intArg(c, 2, 0) : -1));
}

std::string ltrimmed(std::string s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

void fnHbNtos(Ctx& c) {
  if (!c.arg(1).isNumber()) return c.ret(Value::string(""));
  c.ret(Value::string(ltrimmed(numberToString(c.arg(1)))));
}

void fnLennum(Ctx& c) {
  if (!c.arg(1).isNumber()) return c.ret(intValue(0));
  c.ret(intValue((int64_t)ltrimmed(numberToString(c.arg(1))).size()));
}

// HB_NTOC( n, [decimals] ): the number without blanks and without trailing
// decimal zeros.
void fnHbNtoc(Ctx& c) {
  const Value& v = c.arg(1);
  if (!v.isNumber()) return c.ret(Value::string(""));
  if (v.isInteger()) return c.ret(Value::string(std::to_string(v.u.i)));
  double d = v.u.d;
  if (!std::isfinite(d)) return c.ret(Value::string(""));
  int dec = c.arg(2).isNumber() ? (int)std::clamp<int64_t>(intArg(c, 2, 0), 0, 30) : 15;
  char buf[400];
  if (c.arg(2).isNumber()) {
    std::snprintf(buf, sizeof buf, "%.*f", dec, roundDecimal(d, dec));
  } else {
    // Up to 15 significant digits, never in exponent form.
    int intDigits = std::fabs(d) < 1 ? 1 : (int)std::floor(std::log10(std::fabs(d))) + 1;
    int places = std::clamp(15 - intDigits, 0, 30);
    std::snprintf(buf, sizeof buf, "%.*f", places, d);
  }
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  c.ret(Value::string(std::move(s)));
}

void fnHbNumtohex(Ctx& c) {
  const Value& v = c.arg(1);
  uint64_t n;
  if (v.isNumber()) n = (uint64_t)(v.isInteger() ? v.u.i : (int64_t)v.u.d);
  else if (v.isPointer()) n = (uint64_t)(uintptr_t)(v.flags & Value::kRawPtr ? v.u.p : (void*)v.u.o);
  else return argError(c, 9999);
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), digits[n & 15]);
    n >>= 4;
  } while (n);
  if (c.arg(2).isNumber()) {
    int64_t w = std::clamp<int64_t>(intArg(c, 2, 0), 0, 64);
    if ((int64_t)s.size() < w) s.insert(0, (size_t)(w - (int64_t)s.size()), '0');
    else if (w > 0 && (int64_t)s.size() > w) s = s.substr(s.size() - (size_t)w);
  }
  c.ret(Value::string(std::move(s)));
}

void fnHbHextonum(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(0));
  uint64_t n = 0;
  for (char ch : c.arg(1).str()) {
    int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
            : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : -1;
    if (d < 0) return c.ret(intValue(0));
    n = n * 16 + (uint64_t)d;
  }
  c.ret(intValue((int64_t)n));
}

// ---- rounding and arithmetic ---------------------------------------------------

void fnInt(Ctx& c) {
  const Value& v = c.arg(1);
  if (!v.isNumber()) return argError(c, 1090);
  if (v.isInteger()) return c.ret(v);
  double t = std::trunc(v.u.d);
  // The result keeps the width of its operand; a double without an explicit
  // width shows its integer part in at least ten places.
  uint16_t width = v.width;
  if (width == 0) {
    char buf[400];
    int digits = std::snprintf(buf, sizeof buf, "%.0f", t);
    width = (uint16_t)std::max(10, digits);
  }
  if (std::fabs(t) < 9.0e18) return c.ret(Value::integer((int64_t)t, width));
  c.ret(Value::number(t, v.width, 0));
}

void fnRound(Ctx& c) {
  const Value& v = c.arg(1);
  if (!v.isNumber() || !c.arg(2).isNumber()) return argError(c, 1094);
  int dec = (int)std::clamp<int64_t>(intArg(c, 2, 0), -300, 300);
  if (dec == 0 && v.isInteger()) return c.ret(Value::integer(v.u.i));
  double r = roundDecimal(v.asDouble(), dec);
  c.ret(numValue(r, 0, dec < 0 ? 0 : dec));
}

void fnAbs(Ctx& c) {
  const Value& v = c.arg(1);
  if (!v.isNumber()) return argError(c, 1089);
  if (v.isInteger()) {
    if (v.u.i == INT64_MIN) return c.ret(Value::number(9223372036854775808.0, v.width, 0));
    return c.ret(Value::integer(v.u.i < 0 ? -v.u.i : v.u.i, v.width));
  }
  c.ret(Value::number(std::fabs(v.u.d), v.width, v.dec));
}

// MIN/MAX: numbers, dates and timestamps, or logicals; the chosen argument
// comes back as it is, the first one on a tie.
void minMax(Ctx& c, bool wantMax, int subCode) {
  const Value& a = c.arg(1);
  const Value& b = c.arg(2);
  int cmp;
  if (a.isNumber() && b.isNumber()) {
    if (a.isInteger() && b.isInteger()) cmp = a.u.i < b.u.i ? -1 : a.u.i > b.u.i;
    else cmp = a.asDouble() < b.asDouble() ? -1 : a.asDouble() > b.asDouble();
  } else if (a.isDateTime() && b.isDateTime()) {
    int64_t x = (int64_t)a.u.dt.julian * 86400000 + (a.isTimestamp() ? a.u.dt.ms : 0);
    int64_t y = (int64_t)b.u.dt.julian * 86400000 + (b.isTimestamp() ? b.u.dt.ms : 0);
    cmp = x < y ? -1 : x > y;
  } else if (a.isLogical() && b.isLogical()) {
    cmp = (int)a.u.l - (int)b.u.l;
  } else {
    return argError(c, subCode);
  }
  if (wantMax) c.ret(cmp >= 0 ? a : b);
  else c.ret(cmp <= 0 ? a : b);
}

void fnMax(Ctx& c) { minMax(c, true, 1092); }
void fnMin(Ctx& c) { minMax(c, false, 1093); }

void fnMod(Ctx& c) {
  const Value& a = c.arg(1);
  const Value& b = c.arg(2);
  if (!a.isNumber() || !b.isNumber()) return argError(c, 1085, "%");
  double x = a.asDouble(), y = b.asDouble();
  if (y == 0.0) return c.ret(a);
  double r = std::fmod(x, y);
  if (r != 0.0 && (x > 0 ? y < 0 : y > 0)) r += y;
  c.ret(dblValue(r));
}

void fnSqrt(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, 1097);
  double x = c.arg(1).asDouble();
  c.ret(dblValue(x > 0 ? std::sqrt(x) : 0.0));
}

void fnExp(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, 1096);
  c.ret(dblValue(std::exp(c.arg(1).asDouble())));
}

void fnLog(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, 1095);
  double x = c.arg(1).asDouble();
  c.ret(dblValue(x > 0 ? std::log(x) : -HUGE_VAL));
}

// ---- random numbers ---------------------------------------------------------------

std::mt19937_64& rng() {
  static std::mt19937_64 g{std::random_device{}()};
  return g;
}
double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng()); }

// HB_RANDOM(): [0,1); HB_RANDOM( n ): [0,n); HB_RANDOM( a, b ): [a,b).
void fnHbRandom(Ctx& c) {
  double lo = 0, hi = 1;
  if (c.arg(1).isNumber() && c.arg(2).isNumber()) {
    lo = dblArg(c, 1, 0);
    hi = dblArg(c, 2, 1);
  } else if (c.arg(1).isNumber()) {
    hi = dblArg(c, 1, 1);
  }
  if (lo > hi) std::swap(lo, hi);
  c.ret(dblValue(lo + (hi - lo) * unit()));
}

// HB_RANDOMINT(): 0 or 1; HB_RANDOMINT( n ): 1..n; HB_RANDOMINT( a, b ): a..b.
void fnHbRandomint(Ctx& c) {
  int64_t lo = 0, hi = 1;
  if (c.arg(1).isNumber() && c.arg(2).isNumber()) {
    lo = intArg(c, 1, 0);
    hi = intArg(c, 2, 1);
  } else if (c.arg(1).isNumber()) {
    lo = 1;
    hi = intArg(c, 1, 1);
  }
  if (lo > hi) std::swap(lo, hi);
  c.ret(intValue(std::uniform_int_distribution<int64_t>(lo, hi)(rng())));
}

void fnHbRandomseed(Ctx& c) {
  if (c.arg(1).isNumber()) rng().seed((uint64_t)intArg(c, 1, 0));
  else rng().seed(std::random_device{}());
  c.ret(Value());
}

void fnHbRand32(Ctx& c) { c.ret(intValue((int64_t)(rng()() & 0xFFFFFFFFu))); }
void fnHbRandomintmax(Ctx& c) { c.ret(intValue(INT64_MAX)); }

// Math error handling mode; the engine reports math errors through results
// (infinity, zero), so the mode is only remembered.
int& matherMode() {
  static int mode = 0;
  return mode;
}
void fnHbMathermode(Ctx& c) {
  int old = matherMode();
  if (c.arg(1).isNumber()) matherMode() = (int)intArg(c, 1, 0);
  c.ret(intValue(old));
}
Value& matherBlock() {
  static Value* block = new Value();   // never destroyed: outlives the engine
  return *block;
}
void fnHbMatherblock(Ctx& c) {
  Value old = matherBlock();
  if (c.arg(1).isBlock()) matherBlock() = c.arg(1);
  c.ret(old);
}

const FuncDef kNumberFunctions[] = {
    {"STR", fnStr},
    {"STRZERO", fnStrzero},
    {"VAL", fnVal},
    {"HB_VAL", fnVal},
    {"HB_NTOS", fnHbNtos},
    {"HB_NTOC", fnHbNtoc},
    {"LENNUM", fnLennum},
    {"HB_NUMTOHEX", fnHbNumtohex},
    {"HB_HEXTONUM", fnHbHextonum},
    {"INT", fnInt},
    {"ROUND", fnRound},
    {"ABS", fnAbs},
    {"MIN", fnMin},
    {"MAX", fnMax},
    {"MOD", fnMod},
    {"SQRT", fnSqrt},
    {"EXP", fnExp},
    {"LOG", fnLog},
    {"HB_RANDOM", fnHbRandom},
    {"HB_RANDNUM", fnHbRandom},
    {"HB_RANDOMINT", fnHbRandomint},
    {"HB_RANDINT", fnHbRandomint},
    {"HB_RANDOMSEED", fnHbRandomseed},
    {"HB_RAND32", fnHbRand32},
    {"HB_RANDOMINTMAX", fnHbRandomintmax},
    {"HB_MATHERMODE", fnHbMathermode},
    {"HB_MATHERBLOCK", fnHbMatherblock},
};

}  // namespace

XB_REGISTER("", kNumberFunctions);

}  // namespace xb::rtl

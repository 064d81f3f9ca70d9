// CT library math and numbers: trigonometry (SIN, COS, TAN, COT, ASIN,
// ACOS, ATAN, ATN2, the hyperbolic ones, DTOR, RTOD, PI), rounding (FLOOR,
// CEILING), LOG10, FACT, SIGN, EXPONENT/MANTISSA, INFINITY, the financial
// functions (FV, PV, PAYMENT, PERIODS, RATE), temperature conversion, and
// the integer tools: bits (SETBIT, CLEARBIT, ISBIT, NUMAND...), bytes
// (NUMHIGH, NUMLOW, NUMMIRR, NUMROL), bases (NTOC, CTON), binary texts
// (BITTOC, CTOBIT, FTOC, CTOF, XTOC, LTOC, LTON) and random numbers.
#include <cfloat>
#include <cstring>
#include <random>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

int& precision() {
  static int p = 16;
  return p;
}

void ret(Ctx& c, double d) { c.ret(dblValue(d)); }

template <double (*F)(double)>
void unary(Ctx& c) {
  if (!c.arg(1).isNumber()) return ret(c, 0.0);
  ret(c, F(c.arg(1).asDouble()));
}

double cot(double x) { return 1.0 / std::tan(x); }
double dtor(double x) { return x * M_PI / 180.0; }
double rtod(double x) { return x * 180.0 / M_PI; }
double celsius(double f) { return (f - 32.0) * 5.0 / 9.0; }
double fahrenheit(double c) { return c * 9.0 / 5.0 + 32.0; }

void fnPi(Ctx& c) { ret(c, M_PI); }

void fnAtn2(Ctx& c) { ret(c, std::atan2(dblArg(c, 1, 0), dblArg(c, 2, 0))); }

void wholeResult(Ctx& c, double d) {
  if (std::fabs(d) < 9.0e18) return c.ret(intValue((int64_t)d));
  c.ret(Value::number(d, 0, 0));
}
void fnFloor(Ctx& c) {
  if (!c.arg(1).isNumber()) return c.ret(intValue(0));
  wholeResult(c, std::floor(c.arg(1).asDouble()));
}
void fnCeiling(Ctx& c) {
  if (!c.arg(1).isNumber()) return c.ret(intValue(0));
  wholeResult(c, std::ceil(c.arg(1).asDouble()));
}

void fnLog10(Ctx& c) {
  double x = dblArg(c, 1, 0);
  ret(c, x > 0 ? std::log10(x) : -HUGE_VAL);
}

void fnFact(Ctx& c) {
  int64_t n = intArg(c, 1, 0);
  if (n < 0 || n > 170) return c.ret(intValue(-1));
  double f = 1;
  for (int64_t i = 2; i <= n; ++i) f *= (double)i;
  if (n <= 20) return c.ret(intValue((int64_t)f));
  c.ret(Value::number(f, 0, 0));
}

void fnSign(Ctx& c) {
  double x = dblArg(c, 1, 0);
  c.ret(intValue(x > 0 ? 1 : x < 0 ? -1 : 0));
}

void fnExponent(Ctx& c) {
  double x = dblArg(c, 1, 0);
  if (x == 0) return c.ret(intValue(0));
  int e;
  std::frexp(x, &e);
  c.ret(intValue(e - 1));
}

void fnMantissa(Ctx& c) {
  double x = dblArg(c, 1, 0);
  if (x == 0) return ret(c, 0.0);
  int e;
  double m = std::frexp(x, &e);
  ret(c, m * 2.0);
}

void fnInfinity(Ctx& c) { ret(c, logArg(c, 1, false) ? HUGE_VAL : DBL_MAX); }

void fnGetprec(Ctx& c) { c.ret(intValue(precision())); }
void fnSetprec(Ctx& c) {
  int64_t p = intArg(c, 1, 16);
  if (p >= 1 && p <= 16) precision() = (int)p;
  c.ret(Value::string(""));
}

// FV( payment, rate, periods ): the value of a series of payments.
void fnFv(Ctx& c) {
  double pmt = dblArg(c, 1, 0), r = dblArg(c, 2, 0), n = dblArg(c, 3, 0);
  ret(c, r == 0 ? pmt * n : pmt * (std::pow(1 + r, n) - 1) / r);
}
// PV( payment, rate, periods ): today's value of a series of payments.
void fnPv(Ctx& c) {
  double pmt = dblArg(c, 1, 0), r = dblArg(c, 2, 0), n = dblArg(c, 3, 0);
  ret(c, r == 0 ? pmt * n : pmt * (1 - std::pow(1 + r, -n)) / r);
}
// PAYMENT( loan, rate, periods ): the payment that repays a loan.
void fnPayment(Ctx& c) {
  double loan = dblArg(c, 1, 0), r = dblArg(c, 2, 0), n = dblArg(c, 3, 0);
  if (n <= 0) return ret(c, 0.0);
  ret(c, r == 0 ? loan / n : loan * r / (1 - std::pow(1 + r, -n)));
}
// PERIODS( loan, payment, rate ): how many payments repay a loan; -1 never.
void fnPeriods(Ctx& c) {
  double loan = dblArg(c, 1, 0), pmt = dblArg(c, 2, 0), r = dblArg(c, 3, 0);
  if (pmt <= 0) return ret(c, -1.0);
  if (r == 0) return ret(c, loan / pmt);
  double x = 1 - loan * r / pmt;
  if (x <= 0) return ret(c, -1.0);
  ret(c, -std::log(x) / std::log(1 + r));
}
// RATE( loan, payment, periods ): the interest rate, by bisection.
void fnRate(Ctx& c) {
  double loan = dblArg(c, 1, 0), pmt = dblArg(c, 2, 0), n = dblArg(c, 3, 0);
  if (loan <= 0 || pmt <= 0 || n <= 0 || pmt * n < loan) return ret(c, 0.0);
  double lo = 0, hi = 1;
  for (int i = 0; i < 200; ++i) {
    double mid = (lo + hi) / 2;
    double pv = mid == 0 ? pmt * n : pmt * (1 - std::pow(1 + mid, -n)) / mid;
    if (pv > loan) lo = mid;
    else hi = mid;
  }
  ret(c, (lo + hi) / 2);
}

// ---- integers and bits --------------------------------------------------------------

// A CT integer argument: a number, or a text of hex digits ending in "h".
int64_t ctInt(const Ctx& c, int i) {
  const Value& v = c.arg(i);
  if (v.isNumber()) return v.asInt();
  if (v.isString()) {
    std::string s = v.str();
    if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) s.pop_back();
    int64_t n = 0;
    for (char ch : s) {
      int d = (ch >= '0' && ch <= '9') ? ch - '0' : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
              : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10 : -1;
      if (d < 0) return 0;
      n = n * 16 + d;
    }
    return n;
  }
  return 0;
}

template <int Op>
void numLogic(Ctx& c) {
  int64_t r = ctInt(c, 1);
  for (int i = 2; i <= c.argc(); ++i) {
    int64_t v = ctInt(c, i);
    r = Op == 0 ? (r & v) : Op == 1 ? (r | v) : (r ^ v);
  }
  c.ret(intValue(r));
}

void fnNumnot(Ctx& c) { c.ret(intValue(~ctInt(c, 1) & 0xFFFF)); }
void fnNumhigh(Ctx& c) { c.ret(intValue((ctInt(c, 1) >> 8) & 0xFF)); }
void fnNumlow(Ctx& c) { c.ret(intValue(ctInt(c, 1) & 0xFF)); }

// NUMROL( n, bits, [low byte only] ): rotates a 16-bit value left.
void fnNumrol(Ctx& c) {
  uint32_t n = (uint32_t)ctInt(c, 1) & 0xFFFF;
  int s = (int)(intArg(c, 2, 0) & 15);
  if (logArg(c, 3, false)) {
    uint32_t lo = n & 0xFF;
    int s8 = s & 7;
    lo = ((lo << s8) | (lo >> ((8 - s8) & 7))) & 0xFF;
    return c.ret(intValue((n & 0xFF00) | lo));
  }
  c.ret(intValue(((n << s) | (n >> ((16 - s) & 15))) & 0xFFFF));
}

void fnNummirr(Ctx& c) {
  uint32_t n = (uint32_t)ctInt(c, 1);
  int bits = logArg(c, 2, false) ? 8 : 16;
  uint32_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (n & (1u << i)) r |= 1u << (bits - 1 - i);
  if (bits == 8) r |= n & 0xFF00;
  c.ret(intValue(r));
}

// SETBIT/CLEARBIT( n, bit, ... ): bits counted from 1; -1 for a bit outside
// 1..32.
void bitChange(Ctx& c, bool set) {
  int64_t n = ctInt(c, 1);
  for (int i = 2; i <= c.argc(); ++i) {
    int64_t b = intArg(c, i, 0);
    if (b < 1 || b > 32) return c.ret(intValue(-1));
    if (set) n |= (int64_t)1 << (b - 1);
    else n &= ~((int64_t)1 << (b - 1));
  }
  c.ret(intValue(n));
}
void fnSetbit(Ctx& c) { bitChange(c, true); }
void fnClearbit(Ctx& c) { bitChange(c, false); }

void fnIsbit(Ctx& c) {
  int64_t b = intArg(c, 2, 1);
  if (b < 1 || b > 32) return c.ret(Value::logical(false));
  c.ret(Value::logical((ctInt(c, 1) >> (b - 1)) & 1));
}

void fnIntneg(Ctx& c) {
  uint32_t n = (uint32_t)ctInt(c, 1);
  c.ret(intValue(logArg(c, 2, false) ? (int64_t)(int16_t)(n & 0xFFFF) : (int64_t)(int32_t)n));
}
void fnIntpos(Ctx& c) {
  int64_t n = ctInt(c, 1);
  c.ret(intValue(logArg(c, 2, false) ? (n & 0xFFFF) : (n & 0xFFFFFFFFLL)));
}

// NTOC( n, [base], [length], [fill] ): n written in base 2..36.
void fnNtoc(Ctx& c) {
  int64_t n = ctInt(c, 1);
  int64_t base = intArg(c, 2, 10);
  if (base < 2 || base > 36) return c.ret(Value::string(""));
  uint64_t u = (uint64_t)n;
  if (n < 0) u = (uint64_t)(uint32_t)n;
  std::string s;
  do {
    int d = (int)(u % (uint64_t)base);
    s.insert(s.begin(), (char)(d < 10 ? '0' + d : 'A' + d - 10));
    u /= (uint64_t)base;
  } while (u);
  if (c.arg(3).isNumber()) {
    int64_t len = intArg(c, 3, 0);
    char fill = charArg(c, 4, ' ');
    if (tooLong(c, (double)len)) return;
    if (len > 0 && (int64_t)s.size() > len) s = std::string((size_t)len, '*');
    else if (len > (int64_t)s.size()) s.insert(0, (size_t)len - s.size(), fill);
  }
  c.ret(Value::string(std::move(s)));
}

// CTON( text, [base] ): the number that text writes in base 2..36.
void fnCton(Ctx& c) {
  const std::string& s = strArg(c, 1);
  int64_t base = intArg(c, 2, 10);
  if (base < 2 || base > 36) return c.ret(intValue(0));
  uint64_t n = 0;
  for (char ch : s) {
    if (ch == ' ') continue;
    char u = upperAscii(ch);
    int d = (u >= '0' && u <= '9') ? u - '0' : (u >= 'A' && u <= 'Z') ? u - 'A' + 10 : 99;
    if (d >= base) break;
    n = n * (uint64_t)base + (uint64_t)d;
  }
  c.ret(intValue((int64_t)n));
}

// BITTOC( n, pattern, [all] ): the pattern characters of the set bits
// (the last character is bit 1); with `all`, clear bits show as blanks.
void fnBittoc(Ctx& c) {
  int64_t n = ctInt(c, 1);
  const std::string& pat = strArg(c, 2);
  bool all = logArg(c, 3, false);
  std::string out;
  size_t len = std::min<size_t>(pat.size(), 16);
  for (size_t i = 0; i < len; ++i) {
    int bit = (int)(len - 1 - i);
    if ((n >> bit) & 1) out += pat[pat.size() - len + i];
    else if (all) out += ' ';
  }
  c.ret(Value::string(std::move(out)));
}

// CTOBIT( text, pattern ): the bits whose pattern characters occur in text.
void fnCtobit(Ctx& c) {
  const std::string& s = strArg(c, 1);
  const std::string& pat = strArg(c, 2);
  if (pat.empty() || pat.size() > 16) return c.ret(intValue(-1));
  int64_t n = 0;
  for (size_t i = 0; i < pat.size(); ++i)
    if (s.find(pat[i]) != std::string::npos) n |= (int64_t)1 << (pat.size() - 1 - i);
  c.ret(intValue(n));
}

void fnFtoc(Ctx& c) {
  double d = dblArg(c, 1, 0);
  c.ret(Value::string(std::string(reinterpret_cast<const char*>(&d), sizeof d)));
}
void fnCtof(Ctx& c) {
  const std::string& s = strArg(c, 1);
  if (s.size() < sizeof(double)) return ret(c, 0.0);
  double d;
  std::memcpy(&d, s.data(), sizeof d);
  ret(c, d);
}

void fnLtoc(Ctx& c) { c.ret(Value::string(logArg(c, 1, false) ? "T" : "F")); }
void fnLton(Ctx& c) { c.ret(intValue(logArg(c, 1, false) ? 1 : 0)); }

// XTOC( value ): a fixed text form of a value (used to build index keys).
void fnXtoc(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isString()) return c.ret(v);
  if (v.isNumber()) {
    double d = v.asDouble();
    return c.ret(Value::string(std::string(reinterpret_cast<const char*>(&d), sizeof d)));
  }
  if (v.isLogical()) return c.ret(Value::string(v.u.l ? "T" : "F"));
  if (v.isDate()) {
    int y = 0, m = 0, d = 0;
    if (v.u.dt.julian > 0) ymdFromJulian(v.u.dt.julian, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return c.ret(Value::string(v.u.dt.julian > 0 ? std::string(buf) : std::string(8, ' ')));
  }
  c.ret(Value::string(""));
}

std::mt19937& gen() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}
// RANDOM( [signed] ): a random 16-bit integer.
void fnRandom(Ctx& c) {
  int v = (int)(gen()() & 0xFFFF);
  c.ret(intValue(logArg(c, 1, false) ? (int16_t)v : v));
}
// RAND( [seed] ): a random number in [0, 1).
void fnRand(Ctx& c) {
  if (c.arg(1).isNumber()) gen().seed((uint32_t)intArg(c, 1, 0));
  ret(c, std::uniform_real_distribution<double>(0, 1)(gen()));
}

double ctSin(double x) { return std::sin(x); }
double ctCos(double x) { return std::cos(x); }
double ctTan(double x) { return std::tan(x); }
double ctAsin(double x) { return std::asin(x); }
double ctAcos(double x) { return std::acos(x); }
double ctAtan(double x) { return std::atan(x); }
double ctSinh(double x) { return std::sinh(x); }
double ctCosh(double x) { return std::cosh(x); }
double ctTanh(double x) { return std::tanh(x); }

const FuncDef kCtMathFunctions[] = {
    {"SIN", unary<ctSin>},
    {"COS", unary<ctCos>},
    {"TAN", unary<ctTan>},
    {"COT", unary<cot>},
    {"ASIN", unary<ctAsin>},
    {"ACOS", unary<ctAcos>},
    {"ATAN", unary<ctAtan>},
    {"ATN2", fnAtn2},
    {"SINH", unary<ctSinh>},
    {"COSH", unary<ctCosh>},
    {"TANH", unary<ctTanh>},
    {"DTOR", unary<dtor>},
    {"RTOD", unary<rtod>},
    {"PI", fnPi},
    {"FLOOR", fnFloor},
    {"CEILING", fnCeiling},
    {"LOG10", fnLog10},
    {"FACT", fnFact},
    {"SIGN", fnSign},
    {"EXPONENT", fnExponent},
    {"MANTISSA", fnMantissa},
    {"INFINITY", fnInfinity},
    {"GETPREC", fnGetprec},
    {"SETPREC", fnSetprec},
    {"CELSIUS", unary<celsius>},
    {"FAHRENHEIT", unary<fahrenheit>},
    {"FV", fnFv},
    {"PV", fnPv},
    {"PAYMENT", fnPayment},
    {"PERIODS", fnPeriods},
    {"RATE", fnRate},
    {"NUMAND", numLogic<0>},
    {"NUMOR", numLogic<1>},
    {"NUMXOR", numLogic<2>},
    {"NUMNOT", fnNumnot},
    {"NUMHIGH", fnNumhigh},
    {"NUMLOW", fnNumlow},
    {"NUMROL", fnNumrol},
    {"NUMMIRR", fnNummirr},
    {"SETBIT", fnSetbit},
    {"CLEARBIT", fnClearbit},
    {"ISBIT", fnIsbit},
    {"INTNEG", fnIntneg},
    {"INTPOS", fnIntpos},
    {"NTOC", fnNtoc},
    {"CTON", fnCton},
    {"BITTOC", fnBittoc},
    {"CTOBIT", fnCtobit},
    {"FTOC", fnFtoc},
    {"CTOF", fnCtof},
    {"LTOC", fnLtoc},
    {"LTON", fnLton},
    {"XTOC", fnXtoc},
    {"RANDOM", fnRandom},
    {"RAND", fnRand},
};

}  // namespace

XB_REGISTER("", kCtMathFunctions);

}  // namespace xb::rtl::ct

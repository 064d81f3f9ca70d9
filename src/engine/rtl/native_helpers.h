// Small helpers shared by the string, number, date and CT runtime functions:
// reading optional arguments the way the reference library does (a wrong type
// counts as "not given"), building numeric results with the reference widths,
// and the decimal rounding that ROUND, TRANSFORM and friends share.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vm/api.h"

namespace xb::rtl {

// Longest string a function may build; past it the function raises
// "String overflow" instead of exhausting memory.
constexpr size_t kMaxString = size_t(1) << 28;

// Numeric argument i truncated toward zero, or def when it is not a number.
// Huge floating values stop at +-2^62, so that a caller's small sums and
// differences on the result cannot overflow.
inline int64_t intArg(const Ctx& c, int i, int64_t def) {
  const Value& v = c.arg(i);
  if (v.isInteger()) return v.u.i;
  if (v.isDouble()) {
    double d = v.u.d;
    constexpr int64_t kHuge = int64_t(1) << 62;
    if (std::isnan(d)) return 0;
    if (d >= (double)kHuge) return kHuge;
    if (d <= -(double)kHuge) return -kHuge;
    return (int64_t)d;
  }
  return def;
}
inline double dblArg(const Ctx& c, int i, double def) {
  const Value& v = c.arg(i);
  return v.isNumber() ? v.asDouble() : def;
}
inline bool logArg(const Ctx& c, int i, bool def) {
  const Value& v = c.arg(i);
  return v.isLogical() ? v.u.l : def;
}
inline const std::string& strArg(const Ctx& c, int i) { return c.arg(i).str(); }

// An integer result; width 0 is the default display width.
inline Value intValue(int64_t n, int width = 0) { return Value::integer(n, (uint16_t)(width < 0 ? 0 : width)); }
// A computed floating result: default width, SET DECIMALS places.
inline Value dblValue(double d) { return Value::number(d, 0, (uint16_t)settings().decimals); }
// A floating result with explicit decimals; whole numbers with no decimals
// become integers, as the reference library stores them.
inline Value numValue(double d, int width, int dec) {
  if (dec <= 0 && std::fabs(d) < 9.0e18 && d == std::floor(d)) return intValue((int64_t)d, width);
  return Value::number(d, (uint16_t)(width < 0 ? 0 : width), (uint16_t)(dec < 0 ? 0 : dec));
}

// Rounds half away from zero at `dec` places (negative: tens, hundreds...).
// The scaled value is first read back through 15 significant digits so that
// 1.005 rounds to 1.01, as a user reading the decimal literal expects.
inline double roundDecimal(double x, int dec) {
  if (x == 0.0 || !std::isfinite(x)) return x;
  if (dec > 300) return x;
  double p = std::pow(10.0, dec < 0 ? -dec : dec);
  double s = dec < 0 ? x / p : x * p;
  if (!std::isfinite(s)) return x;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", s);
  s = std::strtod(buf, nullptr);
  double r = s < 0 ? -std::floor(-s + 0.5) : std::floor(s + 0.5);
  return dec < 0 ? r * p : r / p;
}

// Raises "String overflow" for a result that would be too long; true when
// the caller must stop.
inline bool tooLong(Ctx& c, double len, const char* op = nullptr) {
  if (len <= (double)kMaxString) return false;
  substError(c, EG_STROVERFLOW, 1234, op);
  return true;
}

// STR( n, [width], [decimals] ) as text (number_functions.cpp).
std::string strOf(const Value& n, const Value& width, const Value& dec);

// A date as text in an explicit format (date_functions.cpp).
std::string dateWithFormat(int32_t julian, const std::string& fmt);
// DTOS text: "YYYYMMDD", blanks for the empty date (date_functions.cpp).
std::string dtosOf(int32_t julian);
// A date read from text written in format fmt; 0 when invalid.
int32_t dateFromText(const std::string& text, const std::string& fmt);

// The engine's white space: blank, tab, line feed, carriage return.
inline bool isWhite(unsigned char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
inline char upperAscii(char ch) { return (ch >= 'a' && ch <= 'z') ? char(ch - 32) : ch; }
inline char lowerAscii(char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch; }

}  // namespace xb::rtl

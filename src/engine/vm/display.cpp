// Display texts of values: what `?`, STR(), DTOC() and friends print.
//
// A number prints in its display width (the integer part) plus, when it has
// decimals, a point and the decimals. Rounding is half away from zero on the
// value taken to 16 significant digits, which hides the usual binary noise
// (0.125 -> 0.13, 1.005 -> 1.01).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "api.h"
#include "vm_internal.h"

namespace xb {

// Width for an integer with no width of its own: 10 in the common range, 20 below -999999999, and
// above 999999999 its digit count plus one, so 1234567890 (10 digits) gets 11.
int defaultIntWidth(int64_t v) {
  if (v < -999999999) return 20;
  if (v > 999999999) {
    int n = 0;
    for (uint64_t x = (uint64_t)v; x; x /= 10) ++n;
    return n + 1;
  }
  return 10;
}

// Magnitudes from 1e10 up get 20 positions, all others 10; numberToString adds room for the
// decimals.
int defaultDoubleWidth(double d) { return (d >= 10000000000.0 || d <= -10000000000.0) ? 20 : 10; }

// Fixed-point text of |d| rounded to dec places: integer digits, fraction digits.
static void roundedDigits(double d, int dec, std::string& ip, std::string& fp) {
  ip.clear();
  fp.clear();
  // Infinity and NaN give a single asterisk with no fraction digits.
  if (!std::isfinite(d)) {
    ip = "*";
    return;
  }
  double a = std::fabs(d);
  if (a == 0.0) {
    ip = "0";
    fp.assign(dec, '0');
    return;
  }
  char buf[64];
  // %.15e gives 16 significant digits (one before the point, fifteen after) and the exponent;
  // rounding this text drops the binary noise past them.
  std::snprintf(buf, sizeof buf, "%.15e", a);
  std::string digits;
  int e = 0;
  {
    const char* p = buf;
    // Keeps only the digits, skipping the point, and stops at the exponent marker.
    for (; *p && *p != 'e'; ++p)
      if (*p >= '0' && *p <= '9') digits.push_back(*p);
    if (*p == 'e') e = std::atoi(p + 1);
  }
  // value = 0.digits * 10^(e+1)
  int pointPos = e + 1;             // digits before the decimal point
  int keep = pointPos + dec;        // digits to keep
  // Everything rounds away at this precision, e.g. 0.0004 with 2 decimals: e=-4, pointPos=-3,
  // keep=-1.
  if (keep < 0) {
    ip = "0";
    fp.assign(dec, '0');
    return;
  }
  if (keep < (int)digits.size()) {
    // The first dropped digit decides, on the magnitude, so rounding is half away from zero. Trace
    // 0.125, dec 2: e=-1, pointPos=0, keep=2, digits[2] is '5', so "12" becomes "13".
    bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) ++digits[i];
      else {
        digits.insert(digits.begin(), '1');
        ++pointPos;
      }
    }
  } else {
    // More places than significant digits: pad with zeros, e.g. 12 with 18 decimals needs 20
    // digits.
    digits.append(keep - digits.size(), '0');
  }
  // digits now has pointPos + dec characters (pointPos may be <= 0)
  if (pointPos <= 0) {
    ip = "0";
    // Zeros between the point and the first digit: 0.006 with 2 decimals has keep=0, carries to
    // pointPos=-1, and the fraction becomes "01".
    fp.assign(-pointPos, '0');
    fp += digits;
  } else {
    ip = digits.substr(0, pointPos);
    fp = digits.substr(pointPos);
  }
  if (ip.empty()) ip = "0";
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  // Exactly dec fraction digits on every path.
  fp.resize(dec, '0');
}

std::string formatNumber(double d, int width, int dec) {
  // Non-finite values fill the whole width with asterisks, at least one.
  if (!std::isfinite(d)) return std::string(width > 0 ? width : 1, '*');
  std::string ip, fp;
  roundedDigits(d, dec, ip, fp);
  // A value that rounds to zero prints unsigned, so -0.001 with 2 decimals is "0.00".
  bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
  std::string s;
  if (d < 0 && !zero) s.push_back('-');
  s += ip;
  if (dec > 0) {
    s.push_back('.');
    s += fp;
  }
  if (width > 0) {
    // Too long for the width gives all asterisks (12345 in width 3 is "***"); shorter text is
    // right-aligned.
    if ((int)s.size() > width) return std::string(width, '*');
    s.insert(0, width - s.size(), ' ');
  }
  return s;
}

// Prints from the exact 64-bit value, so large integers lose no digits to a double.
static std::string formatInt(int64_t v, int width) {
  std::string s = std::to_string(v);
  if (width > 0) {
    if ((int)s.size() > width) return std::string(width, '*');
    s.insert(0, width - s.size(), ' ');
  }
  return s;
}

void numberWidthDec(const Value& v, int& width, int& dec) {
  if (v.type == Type::Integer) {
    // A width of 0 on the value means none was set, so the type default applies; integers never
    // carry decimals.
    width = v.width ? v.width : defaultIntWidth(v.u.i);
    dec = 0;
  } else {
    width = v.width ? v.width : defaultDoubleWidth(v.u.d);
    dec = v.dec;
  }
}

std::string numberToString(const Value& v, int width, int dec) {
  if (!v.isNumber()) return std::string();
  int w, d;
  // A negative width means none was given: the value's own width and decimals, then the fixed
  // setting, then an explicit dec, and the point plus decimals widen the field, so width 10 with 2
  // decimals gives 13.
  if (width < 0) {
    numberWidthDec(v, w, d);
    if (settings().fixed) d = settings().decimals;
    if (dec >= 0) d = dec;
    if (d > 0) w += d + 1;
  } else {
    w = width;
    d = dec < 0 ? 0 : dec;
    if (w == 0) w = 10;
  }
  // E.g. width 3 with 2 decimals leaves no integer position and gives "***".
  if (d > 0 && w <= d + 1) {
    // no room for the integer part: the reference prints asterisks
    return std::string(w, '*');
  }
  if (v.type == Type::Integer && d == 0) return formatInt(v.u.i, w);
  return formatNumber(v.asDouble(), w, d);
}

// ---- dates ------------------------------------------------------------------

int32_t julianFromYmd(int y, int m, int d) {
  // Invalid dates give 0, the empty date; February's limit includes the leap day.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return 0;
  static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int md = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (d > md) return 0;
  // a is 1 for January and February, counting them as the last months of the previous year so the
  // leap day ends the shifted year; the result is the Julian day number.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void ymdFromJulian(int32_t j, int& y, int& m, int& d) {
  // Zero and negatives are the empty date.
  if (j <= 0) {
    y = m = d = 0;
    return;
  }
  int a = j + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  // mm counts months from March; mm / 10 is 1 for January and February, which belong to the next
  // calendar year.
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

std::string dateToString(int32_t julian) {
  std::string fmt = settings().dateFormat;
  int y = 0, m = 0, d = 0;
  if (julian > 0) ymdFromJulian(julian, y, m, d);
  std::string out;
  for (size_t i = 0; i < fmt.size();) {
    char c = fmt[i];
    // OR-ing 0x20 lowercases ASCII letters, so y, m and d match in either case.
    char lc = (char)(c | 0x20);
    if (lc == 'y' || lc == 'm' || lc == 'd') {
      size_t n = 0;
      while (i + n < fmt.size() && (char)(fmt[i + n] | 0x20) == lc) ++n;
      size_t groupLen = n;
      int val = lc == 'y' ? y : lc == 'm' ? m : d;
      // With the century setting a two-letter year shows four digits, while i still advances by
      // the group's own length.
      if (lc == 'y' && settings().century && n == 2) n = 4;
      if (julian <= 0) {
        // The empty date keeps the layout, with spaces.
        out.append(n, ' ');
      } else {
        char buf[16];
        if (lc == 'y' && n <= 2) std::snprintf(buf, sizeof buf, "%02d", val % 100);
        else std::snprintf(buf, sizeof buf, "%0*d", (int)n, val);
        std::string s = buf;
        // Keeps the last n digits, so a single y shows only the year's last digit.
        if (s.size() > n) s = s.substr(s.size() - n);
        out += s;
      }
      i += groupLen;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

static std::string timeText(int32_t ms) {
  char buf[32];
  // Milliseconds since midnight: 3723004 gives 01:02:03.004.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

char valTypeLetter(const Value& v) {
  switch (v.type) {
    case Type::Nil: return 'U';
    case Type::Logical: return 'L';
    case Type::Integer: case Type::Double: return 'N';
    case Type::Date: return 'D';
    case Type::Timestamp: return 'T';
    case Type::String: return (v.flags & Value::kMemo) ? 'M' : 'C';
    case Type::Array: return v.isObject() ? 'O' : 'A';
    case Type::Hash: return 'H';
    case Type::Block: return 'B';
    case Type::Pointer: return 'P';
    case Type::Symbol: return 'S';
    // A reference reports the type of the value it refers to.
    case Type::Ref: return valTypeLetter(static_cast<RefObj*>(v.u.o)->v);
  }
  return 'U';
}

std::string displayString(const Value& v) {
  switch (v.type) {
    case Type::Nil: return "NIL";
    case Type::Logical: return v.u.l ? ".T." : ".F.";
    case Type::Integer: case Type::Double: return numberToString(v);
    case Type::Date: return dateToString(v.u.dt.julian);
    case Type::Timestamp: {
      std::string d = dateToString(v.u.dt.julian);
      return d + " " + timeText(v.u.dt.ms);
    }
    case Type::String: return v.str();
    case Type::Symbol: return "@" + v.u.sym->name + "()";
    case Type::Pointer: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%llx", (unsigned long long)(uintptr_t)v.u.p);
      return buf;
    }
    case Type::Ref: return displayString(static_cast<RefObj*>(v.u.o)->v);
    // Arrays, hashes and blocks give empty text, which reportUnhandledError uses to omit their
    // value.
    default: return std::string();
  }
}

}  // namespace xb

/*
 * Turns key values into fixed-length byte strings that sort by plain byte comparison, and turns
 * stored keys back into values. keyShapeOf takes the type, length and decimals from a sample
 * value. encodeKey pads or cuts a value to that shape, encodeSeekKey leaves strings short for
 * prefix search, and decodeKey reverses encodeKey. For numbers and dates the NTX family uses a
 * text form and the CDX family an eight-byte sortable double, so one value gives different bytes
 * in each format.
 */
#include "index_key.h"

#include <cmath>
#include <cstring>

#include "../vm/api.h"

namespace xb::rdd {

namespace {

// Numbers as the NTX family stores them: STR() with leading zeros; in a
// negative number each digit d becomes the byte ',' - d, so that negatives
// sort below every positive and bigger magnitudes sort lower.
std::string ntxNumber(const Value& v, const KeyShape& s) {
  // When the text does not come out at exactly the key width, the key becomes asterisks of that
  // width.
  std::string t = numberToString(v, s.len, s.dec);
  if ((int)t.size() != s.len) t.assign(s.len, '*');
  bool neg = t.find('-') != std::string::npos;
  for (char& ch : t) {
    // Blanks and the minus sign turn into '0' first and are then flipped along with the digits, so
    // every byte of a negative key falls between '#' and ',', below the '0' to '9' of positive
    // keys.
    if (ch == ' ' || ch == '-') ch = '0';
    if (neg && ch >= '0' && ch <= '9') ch = (char)(',' - (ch - '0'));
  }
  return t;
}

// A double as eight big-endian bytes that sort like the numbers.
std::string sortableDouble(double d) {
  if (d == 0) d = 0;   // -0 and +0 are one key
  uint64_t u;
  memcpy(&u, &d, 8);
  // Flipping every bit of a negative and setting the sign bit of a positive makes unsigned integer
  // order match number order: negatives end up below positives, and larger negative magnitudes
  // sort lower.
  u = (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
  std::string r(8, '\0');
  // Most significant byte first, so comparing bytes compares the integers.
  for (int i = 0; i < 8; ++i) r[i] = (char)(u >> (56 - 8 * i));
  return r;
}

double doubleFromSortable(const std::string& k) {
  uint64_t u = 0;
  for (int i = 0; i < 8 && i < (int)k.size(); ++i) u = (u << 8) | (unsigned char)k[i];
  // A set top bit marks a value that was non-negative, so only that bit is cleared; otherwise
  // every bit is flipped back.
  u = (u & 0x8000000000000000ull) ? (u & ~0x8000000000000000ull) : ~u;
  double d;
  memcpy(&d, &u, 8);
  return d;
}

std::string dateText(int32_t julian) {
  // Julian 0 is the empty date, and its eight blanks sort before any digit text.
  if (julian == 0) return std::string(8, ' ');
  int y, m, d;
  ymdFromJulian(julian, y, m, d);
  char tmp[16];
  // y % 10000 keeps the year to four digits.
  snprintf(tmp, sizeof tmp, "%04d%02d%02d", y % 10000, m, d);
  return tmp;
}

}  // namespace

bool keyShapeOf(const Value& v, IndexFormat fmt, KeyShape& out) {
  if (v.isString()) {
    // A character key takes the sample string's exact length; later values are padded or cut to
    // it.
    out = {'C', (int)v.str().size(), 0};
    return true;
  }
  if (v.isNumber()) {
    // CDX numbers are always eight-byte doubles with no decimals in the shape, while NTX takes
    // width and decimals from the value's text form.
    if (fmt == IndexFormat::Cdx) {
      out = {'N', 8, 0};
    } else {
      int dec = v.isInteger() ? 0 : v.dec;
      out = {'N', (int)numberToString(v).size(), dec};
    }
    return true;
  }
  if (v.isDateTime()) {
    out = {'D', 8, 0};
    return true;
  }
  if (v.isLogical()) {
    out = {'L', 1, 0};
    return true;
  }
  return false;
}

bool encodeKey(const Value& v, const KeyShape& s, IndexFormat fmt, std::string& out) {
  switch (s.type) {
    case 'C':
      // Strings are cut to the key length and padded with blanks, so "AB" in a C key of length 4
      // becomes "AB  ".
      if (!v.isString()) return false;
      out = v.str().substr(0, s.len);
      out.resize(s.len, ' ');
      return true;
    case 'N':
      if (!v.isNumber()) return false;
      out = fmt == IndexFormat::Cdx ? sortableDouble(v.asDouble()) : ntxNumber(v, s);
      return true;
    case 'D':
      if (!v.isDateTime()) return false;
      // A date is keyed by its julian day number: as a sortable double for CDX, as YYYYMMDD text
      // for NTX.
      out = fmt == IndexFormat::Cdx ? sortableDouble((double)v.u.dt.julian) : dateText(v.u.dt.julian);
      return true;
    case 'L':
      if (!v.isLogical()) return false;
      out = v.asBool() ? "T" : "F";
      return true;
  }
  return false;
}

bool encodeSeekKey(const Value& v, const KeyShape& s, IndexFormat fmt, std::string& out) {
  // Character seek keys are cut but not padded, so a shorter string matches every key that starts
  // with it; other types go through encodeKey.
  if (s.type == 'C' && v.isString()) {
    out = v.str().substr(0, s.len);
    return true;
  }
  return encodeKey(v, s, fmt, out);
}

Value decodeKey(const std::string& key, const KeyShape& s, IndexFormat fmt) {
  switch (s.type) {
    case 'C':
      return Value::string(key);
    case 'N': {
      if (fmt == IndexFormat::Cdx) return Value::number(doubleFromSortable(key));
      std::string t = key;
      // Any byte of the flipped range marks a negative key, and the loop maps those bytes back to
      // digits with the inverse of ntxNumber's flip.
      bool neg = t.find_first_of(",+*)('&%$#") != std::string::npos;
      if (neg)
        for (char& ch : t)
          if (ch >= '#' && ch <= ',') ch = (char)('0' + (',' - ch));
      double d = atof(t.c_str());
      if (neg) d = -d;
      // Whole-number shapes come back as integers carrying the key width while the magnitude is
      // below 1e15; other values come back as doubles with the shape's width and decimals.
      if (s.dec == 0 && std::fabs(d) < 1e15) return Value::integer((int64_t)d, (uint16_t)s.len);
      Value r = Value::number(d);
      r.width = (uint16_t)s.len;
      r.dec = (uint16_t)s.dec;
      return r;
    }
    case 'D': {
      if (fmt == IndexFormat::Cdx) return Value::date((int32_t)doubleFromSortable(key));
      // A short key, or one that starts with a blank, is the empty date, the inverse of dateText's
      // blanks.
      if (key.size() < 8 || key[0] == ' ') return Value::date(0);
      int y = atoi(key.substr(0, 4).c_str()), m = atoi(key.substr(4, 2).c_str()), d = atoi(key.substr(6, 2).c_str());
      return Value::date(julianFromYmd(y, m, d));
    }
    case 'L':
      // Only a leading 'T' reads as true; an empty key reads as false.
      return Value::logical(!key.empty() && key[0] == 'T');
  }
  return Value();
}

}  // namespace xb::rdd

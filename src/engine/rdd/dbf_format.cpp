/*
 * Reads and writes the fixed header of a DBF table file, checks and adjusts field descriptions,
 * and converts numbers to and from fixed-decimal text. parseHeader fills a DbfHeader from raw
 * bytes and gives each field its byte offset in the record. buildHeader does the reverse: it first
 * recomputes the offsets and both lengths from the field list, then lays out the bytes, taking
 * bytes 1 to 7 from buildCountBytes. normaliseField applies the per-type length rules a field must
 * meet before a table is created. formatFixed and parseNumber are the number-to-text pair that the
 * text import and export code relies on.
 */
#include "dbf_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xb::rdd {

namespace {

// Little-endian read; the last byte is widened to uint32_t first so that shifting it by 24 cannot
// overflow a signed int.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (char)((v >> (8 * i)) & 0xFF);
}
void put16(char* p, uint16_t v) { p[0] = (char)(v & 0xFF); p[1] = (char)(v >> 8); }

}  // namespace

bool parseHeader(std::string_view bytes, DbfHeader& h, std::string* why) {
  auto fail = [&](const char* m) {
    if (why) *why = m;
    return false;
  };
  // Even the shortest valid file needs the fixed header plus one terminator byte.
  if (bytes.size() < kHeaderSize + 1) return fail("file too short for a header");
  auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  h.version = p[0];
  // The year byte holds an offset from 1900, and buildCountBytes subtracts it again.
  h.year = 1900 + p[1];
  h.month = p[2];
  h.day = p[3];
  h.recCount = le32(p + 4);
  h.headerLen = le16(p + 8);
  h.recordLen = le16(p + 10);
  // Fields start at offset 1 of a record, so a record length of 0 can hold nothing.
  if (h.headerLen < kHeaderSize + 1 || h.recordLen < 1) return fail("bad header or record length");
  if (bytes.size() < h.headerLen) return fail("header cut short");
  h.fields.clear();
  uint32_t offset = 1;
  // Descriptors are read until the 0x0D terminator, or until the next one would run past
  // headerLen.
  for (size_t pos = kHeaderSize; pos + kFieldDescSize <= h.headerLen && p[pos] != 0x0D; pos += kFieldDescSize) {
    FieldDesc f;
    const char* nm = reinterpret_cast<const char*>(p + pos);
    size_t n = 0;
    while (n < 11 && nm[n] != 0) ++n;
    f.name.assign(nm, n);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    for (auto& c : f.name) c = (char)std::toupper((unsigned char)c);
    f.type = (char)std::toupper(p[pos + 11]);
    f.len = p[pos + 16];
    f.dec = p[pos + 17];
    // For example, a length byte of 44 with a decimals byte of 1 gives 44 + 256 = 300.
    if (f.type == 'C' && f.dec) {   // long character fields keep the high byte in "decimals"
      f.len += f.dec * 256;
      f.dec = 0;
    }
    f.offset = offset;
    offset += f.len;
    h.fields.push_back(std::move(f));
  }
  if (h.fields.empty()) return fail("no fields");
  // A record longer than its fields is accepted; only fields that overrun it are refused.
  if (offset > h.recordLen) return fail("fields longer than the record");
  return true;
}

// Changes h: the offsets, recordLen and headerLen all follow from the field list. The extra 2
// bytes are the 0x0D terminator and one further zero byte; with 3 fields headerLen is kHeaderSize
// + 3 * kFieldDescSize + 2.
std::string buildHeader(DbfHeader& h) {
  uint32_t offset = 1;
  for (auto& f : h.fields) {
    f.offset = offset;
    offset += f.len;
  }
  h.recordLen = (uint16_t)offset;
  h.headerLen = (uint16_t)(kHeaderSize + kFieldDescSize * h.fields.size() + 2);
  std::string out(h.headerLen, '\0');
  out[0] = (char)h.version;
  std::string cnt = buildCountBytes(h);
  memcpy(&out[1], cnt.data(), cnt.size());
  put16(&out[8], h.headerLen);
  put16(&out[10], h.recordLen);
  size_t pos = kHeaderSize;
  for (auto& f : h.fields) {
    // Names are capped at 10 bytes, so the zero-filled 11th byte always ends the name as
    // parseHeader expects.
    memcpy(&out[pos], f.name.data(), std::min<size_t>(f.name.size(), 10));
    out[pos + 11] = f.type;
    // This mirrors parseHeader: a character length is split into its low byte and its high byte in
    // the decimals slot.
    if (f.type == 'C') {
      out[pos + 16] = (char)(f.len & 0xFF);
      out[pos + 17] = (char)(f.len >> 8);
    } else {
      out[pos + 16] = (char)f.len;
      out[pos + 17] = (char)f.dec;
    }
    pos += kFieldDescSize;
  }
  out[pos] = 0x0D;
  return out;
}

// These 7 bytes fill header offsets 1 to 7: year minus 1900, month, day, then the record count low
// byte first.
std::string buildCountBytes(const DbfHeader& h) {
  std::string b(7, '\0');
  b[0] = (char)((h.year - 1900) & 0xFF);
  b[1] = (char)h.month;
  b[2] = (char)h.day;
  put32(&b[3], h.recCount);
  return b;
}

bool normaliseField(FieldDesc& f) {
  for (auto& c : f.name) c = (char)std::toupper((unsigned char)c);
  while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
  // The 10-byte cap matches what buildHeader writes.
  if (f.name.size() > 10) f.name.resize(10);
  if (f.name.empty()) return false;
  switch (f.type) {
    case 'C':
      f.len += f.dec * 256;   // Clipper's way of asking for more than 255
      f.dec = 0;
      return f.len >= 1 && f.len <= 65535;
    case 'N': case 'F':
      if (f.len < 1 || f.len > 255) return false;
      // Decimals must leave room for the point and at least one digit. N(5,4) becomes N(5,3), and
      // N(2,1) becomes N(2,0).
      if (f.dec > 0 && f.dec + 1 >= f.len) f.dec = f.len > 2 ? f.len - 2 : 0;
      return true;
    case 'D': f.len = 8; f.dec = 0; return true;
    case 'L': f.len = 1; f.dec = 0; return true;
    case 'M': f.len = 10; f.dec = 0; return true;
    case 'I': f.len = 4; f.dec = 0; return true;
    default: return false;
  }
}

// Rounds half up in decimal on the 15-digit form rather than on the binary value. For 2.675 with
// dec 2, digits are 267500…, keep is 3, so 267 rounds up on the 5 to "2.68".
std::string formatFixed(double v, int dec) {
  if (!std::isfinite(v)) return "*";
  if (dec < 0) dec = 0;
  bool neg = v < 0;
  double a = std::fabs(v);
  char buf[400];
  // 15 significant digits: the shortest decimal form of what was typed.
  snprintf(buf, sizeof buf, "%.14e", a);
  std::string digits;
  const char* q = buf;
  for (; *q && *q != 'e'; ++q)
    if (std::isdigit((unsigned char)*q)) digits += *q;
  int exp10 = *q == 'e' ? atoi(q + 1) : 0;
  int keep = exp10 + 1 + dec;   // digits of round(a * 10^dec)
  std::string intDigits;
  // Past 15 digits there is nothing extra to recover, so printf's own rounding is used.
  if (keep > 15) {
    snprintf(buf, sizeof buf, "%.*f", dec, a);
    std::string s = buf;
    return (neg && s.find_first_not_of("0.") != std::string::npos) ? "-" + s : s;
  }
  // The value lies below the last kept place. For 0.006 with dec 2, exp10 is -3 and keep is 0; the
  // 6 rounds to "1", which is padded to "001" and gives "0.01".
  if (keep <= 0) {
    intDigits = (keep == 0 && digits[0] >= '5') ? "1" : "0";
  } else {
    intDigits = digits.substr(0, keep);
    if (digits[keep] >= '5') {
      int i = keep - 1;
      while (i >= 0 && intDigits[i] == '9') intDigits[i--] = '0';
      // The carry ran past the first digit. For 9.996 with dec 2, "999" becomes "1000" and the
      // result is "10.00".
      if (i < 0) intDigits.insert(intDigits.begin(), '1');
      else ++intDigits[i];
    }
  }
  if ((int)intDigits.size() <= dec) intDigits.insert(0, dec + 1 - intDigits.size(), '0');
  std::string s = intDigits;
  if (dec > 0) s.insert(s.size() - dec, ".");
  // No minus sign when the rounded result is all zeros, so -0.001 with dec 2 gives "0.00".
  if (neg && s.find_first_not_of("0.") != std::string::npos) s.insert(0, "-");
  return s;
}

// Skips leading spaces and reads an optional sign, digits, and an optional fraction; it stops at
// the first other character. asInt gets the signed integer part. isInteger is false only when a
// nonzero fraction digit appears or the integer part outgrew int64; "7.00" counts as the integer
// 7.
double parseNumber(std::string_view t, bool* isInteger, int64_t* asInt) {
  static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                  1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  size_t i = 0, n = t.size();
  while (i < n && t[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  size_t start = i;
  uint64_t mant = 0;      // every digit, before and after the point
  int digits = 0, fracDigits = 0;
  int64_t ip = 0;
  bool any = false, frac = false, big = false;
  while (i < n && std::isdigit((unsigned char)t[i])) {
    // Once ip would overflow, big is set and ip stops growing, but mant keeps counting.
    if (ip > (INT64_MAX - 9) / 10) big = true;
    else ip = ip * 10 + (t[i] - '0');
    // Leading zeros are not counted in digits, so "0005" has one significant digit.
    if (mant || t[i] != '0') mant = mant * 10 + (uint64_t)(t[i] - '0'), ++digits;
    ++i;
    any = true;
  }
  if (i < n && t[i] == '.') {
    ++i;
    size_t f0 = i;
    while (i < n && std::isdigit((unsigned char)t[i])) {
      if (t[i] != '0') frac = true;
      if (mant || t[i] != '0') ++digits;
      mant = mant * 10 + (uint64_t)(t[i] - '0');
      ++fracDigits;
      ++i;
    }
    any |= i > f0;
  }
  if (isInteger) *isInteger = !any || (!frac && !big);
  if (asInt) *asInt = any ? (neg ? -ip : ip) : 0;
  if (!any) return 0;
  double d;
  // Up to 15 significant digits the quotient of two exact doubles is the
  // correctly rounded value; longer texts go through strtod.
  if (digits <= 15 && fracDigits <= 18) {
    d = (double)mant / kPow10[fracDigits];
  } else {
    std::string s(t.substr(start, i - start));
    d = strtod(s.c_str(), nullptr);
  }
  return neg ? -d : d;
}

}  // namespace xb::rdd

// Byte, code-page and UTF-8 string functions: HB_B* (bytes), HB_U* (the
// characters of the engine's code page, CP-437, one byte each), HB_UTF8*
// (UTF-8 texts counted in code points), the conversions HB_STRTOUTF8 /
// HB_UTF8TOSTR / HB_TRANSLATE, the code page queries HB_CDP*, and the binary
// number texts BIN2I, BIN2W, BIN2L, I2BIN, L2BIN.
#include <cstring>

#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

// Unicode of the CP-437 bytes 128..255.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes 0..127 are their own code points. A byte 128..255 reads entry b - 128 of the table, so
// byte 200 uses entry 72. Every result fits in 16 bits because the table is char16_t.
uint32_t unicodeOf(unsigned char b) { return b < 128 ? b : kCp437High[b - 128]; }

// The CP-437 byte of a code point; '?' when the code page lacks it.
char byteOf(uint32_t u) {
  if (u < 128) return (char)u;
  // Linear search of the 128 entries. The first equal entry wins and its index plus 128 is the
  // byte, so only code points listed in the table survive a round trip through unicodeOf.
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == u) return (char)(128 + i);
  // Anything unlisted, including every value above 0xFFFF, becomes '?'. The conversion is
  // therefore lossy: afterwards a real '?' and a missing character look the same.
  return '?';
}

void appendUtf8(std::string& out, uint32_t u) {
  // Picks 1 to 4 bytes by range. For example 0xE9 is below 0x800, so it becomes 0xC0|3 = 0xC3
  // followed by 0x80|0x29 = 0xA9. HB_UTF8CHR and HB_UTF8POKE clamp to 0..0x10FFFF before calling,
  // which keeps the four-byte branch within its range.
  if (u < 0x80) {
    out += (char)u;
  } else if (u < 0x800) {
    out += (char)(0xC0 | (u >> 6));
    out += (char)(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += (char)(0xE0 | (u >> 12));
    out += (char)(0x80 | ((u >> 6) & 0x3F));
    out += (char)(0x80 | (u & 0x3F));
  } else {
    out += (char)(0xF0 | (u >> 18));
    out += (char)(0x80 | ((u >> 12) & 0x3F));
    out += (char)(0x80 | ((u >> 6) & 0x3F));
    out += (char)(0x80 | (u & 0x3F));
  }
}

// Decodes one code point at p; an invalid sequence counts as one byte.
uint32_t decodeUtf8(const std::string& s, size_t& p) {
  unsigned char b = (unsigned char)s[p];
  // Gets the continuation count from the lead byte's top bits: 0xxxxxxx gives 0, 110xxxxx gives 1,
  // 1110xxxx gives 2 and 11110xxx gives 3. A stray continuation byte (10xxxxxx) or a byte of 0xF8
  // and above gives -1.
  int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  // For n > 0, all n continuation bytes must lie inside s, so p + n < size. For n == 0 the bound
  // grows by one, so a plain byte always passes. For example, with s = "A\xC3" and p = 1, 1 + 1 >=
  // 2, so the cut-off lead byte is returned alone.
  if (n < 0 || p + (size_t)n >= s.size() + (n ? 0 : 1)) {
    // Failure always consumes exactly one byte and returns it raw. Callers therefore always make
    // progress, and HB_STRISUTF8 can spot a failure as a one-byte step whose value is 0x80 or
    // more.
    ++p;
    return b;
  }
  // Keeps the payload bits the lead byte carries: 7, 5, 4 or 3 of them.
  uint32_t u = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
  for (int i = 1; i <= n; ++i) {
    unsigned char cb = (unsigned char)s[p + (size_t)i];
    // A byte inside the sequence that is not 10xxxxxx ends it. Only the lead byte is consumed, so
    // the offending byte is read again as the start of the next point.
    if ((cb & 0xC0) != 0x80) {
      ++p;
      return b;
    }
    u = (u << 6) | (cb & 0x3F);
  }
  p += (size_t)n + 1;
  return u;
}

// Byte offsets of the code points of s, plus s.size() at the end.
std::vector<size_t> utf8Offsets(const std::string& s) {
  // Walks the text once with decodeUtf8, so every invalid byte counts as a point of its own. For
  // "aé" (bytes 61 C3 A9) the result is {0, 1, 3}.
  std::vector<size_t> off;
  for (size_t p = 0; p < s.size();) {
    off.push_back(p);
    decodeUtf8(s, p);
  }
  // The closing sentinel lets callers take off[i + 1] - off[i] as the byte length of point i. It
  // also makes off.size() - 1 the point count, which is 0 for an empty text.
  off.push_back(s.size());
  return off;
}

// Runs the registered function `name` on this call's arguments; its errors
// name the function that was called.
void forward(Ctx& c, const char* name) {
  // The lookup runs on every call. If no symbol has that name, or the symbol has no native body,
  // nothing is returned here.
  Symbol* s = findSymbol(name);
  if (s && s->native) s->native(c);
}

// Counts bytes. HB_ULEN shares this body because each code-page character is one byte.
void fnHbBlen(Ctx& c) { c.ret(intValue((int64_t)c.arg(1).strLen())); }
void fnHbBsubstr(Ctx& c) { forward(c, "SUBSTR"); }
void fnHbBleft(Ctx& c) { forward(c, "LEFT"); }
void fnHbBright(Ctx& c) { forward(c, "RIGHT"); }
void fnHbBat(Ctx& c) { forward(c, "HB_AT"); }
void fnHbBrat(Ctx& c) { forward(c, "HB_RAT"); }
void fnHbBchar(Ctx& c) { forward(c, "CHR"); }
void fnHbBcode(Ctx& c) { forward(c, "ASC"); }
void fnHbBpadl(Ctx& c) { forward(c, "PADL"); }
void fnHbBpadr(Ctx& c) { forward(c, "PADR"); }
void fnHbBpadc(Ctx& c) { forward(c, "PADC"); }
void fnHbBstuff(Ctx& c) { forward(c, "STUFF"); }

// HB_BPEEK( text, n ): the byte at n (0 outside the text).
void fnHbBpeek(Ctx& c) {
  const std::string& s = strArg(c, 1);
  int64_t n = intArg(c, 2, 0);
  // Positions are 1-based. Position 0, negative positions and positions past the end give 0, e.g.
  // HB_BPEEK("AB", 3) is 0.
  c.ret(intValue(n >= 1 && (size_t)n <= s.size() ? (unsigned char)s[(size_t)n - 1] : 0));
}

// HB_BPOKE( [@]text, n, byte ): the text with byte n replaced.
void fnHbBpoke(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isNumber() || !c.arg(3).isNumber()) return argError(c, 1111);
  std::string s = c.arg(1).str();
  int64_t n = intArg(c, 2, 0);
  // An out-of-range position leaves the text as it was. The new value keeps only its low 8 bits,
  // so 321 stores 65.
  if (n >= 1 && (size_t)n <= s.size()) s[(size_t)n - 1] = (char)(intArg(c, 3, 0) & 0xFF);
  // The changed text is stored into argument 1 as well as returned, which serves the [@]text form.
  c.store(1, Value::string(s));
  c.ret(Value::string(std::move(s)));
}

// ---- code-page characters -------------------------------------------------------

void fnHbUchar(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, 1104);
  // A code point missing from the code page yields "?", not an error.
  c.ret(Value::string(std::string(1, byteOf((uint32_t)intArg(c, 1, 0)))));
}

void fnHbUcode(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1107);
  const std::string& s = c.arg(1).str();
  // Only the first byte counts; an empty text gives 0.
  c.ret(intValue(s.empty() ? 0 : unicodeOf((unsigned char)s[0])));
}

void fnHbUpeek(Ctx& c) {
  const std::string& s = strArg(c, 1);
  int64_t n = intArg(c, 2, 0);
  c.ret(intValue(n >= 1 && (size_t)n <= s.size() ? unicodeOf((unsigned char)s[(size_t)n - 1]) : 0));
}

void fnHbUpoke(Ctx& c) {
  std::string s = strArg(c, 1);
  int64_t n = intArg(c, 2, 0);
  // Uses the same position rule as HB_BPOKE, but the value is a code point mapped through byteOf,
  // so an unmapped one writes '?'.
  if (n >= 1 && (size_t)n <= s.size()) s[(size_t)n - 1] = byteOf((uint32_t)intArg(c, 3, 0));
  c.store(1, Value::string(s));
  c.ret(Value::string(std::move(s)));
}

// ---- UTF-8 texts ------------------------------------------------------------------

void fnHbStrtoutf8(Ctx& c) {
  // Any argument that is not a text gives an empty text rather than an argument error.
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  std::string out;
  // Each byte becomes 1 to 3 UTF-8 bytes, since every table entry fits in 16 bits.
  for (unsigned char b : c.arg(1).str()) appendUtf8(out, unicodeOf(b));
  c.ret(Value::string(std::move(out)));
}

void fnHbUtf8tostr(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& s = c.arg(1).str();
  std::string out;
  // An invalid byte comes back from decodeUtf8 as its own value and is looked up like a code
  // point. It turns into '?' unless the table holds that value.
  for (size_t p = 0; p < s.size();) out += byteOf(decodeUtf8(s, p));
  c.ret(Value::string(std::move(out)));
}

void fnHbStrisutf8(Ctx& c) {
  const std::string& s = strArg(c, 1);
  bool ok = true;
  for (size_t p = 0; ok && p < s.size();) {
    size_t q = p;
    uint32_t u = decodeUtf8(s, q);
    // A valid single-byte point is always below 0x80, and a valid longer one moves q by more than
    // one. This pair of tests therefore flags exactly the failures of decodeUtf8. An empty text
    // stays true.
    ok = !(q == p + 1 && u >= 0x80);
    p = q;
  }
  c.ret(Value::logical(ok));
}

void fnHbUtf8len(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(0));
  // The point count is the number of offsets minus the sentinel; each invalid byte counts as one
  // point.
  c.ret(intValue((int64_t)utf8Offsets(c.arg(1).str()).size() - 1));
}

// HB_UTF8SUBSTR( text, [start], [count] ) with SUBSTR's rules on code points.
void fnHbUtf8substr(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& s = c.arg(1).str();
  auto off = utf8Offsets(s);
  int64_t n = (int64_t)off.size() - 1;
  int64_t pos = intArg(c, 2, 1);
  // Follows SUBSTR's start rules. A start of 0 is treated like 1, a positive start becomes
  // 0-based, and a negative one counts back from the end, stopping at the first point. For example
  // "héllo" has 5 points, so start -2 gives 3, and with the default count the result is "lo".
  if (pos < 0) pos = std::max<int64_t>(0, pos + n);
  else if (pos > 0) --pos;
  if (pos >= n) return c.ret(Value::string(""));
  // A missing count means the rest of the text. A larger count is cut to the rest, and zero or
  // less gives an empty text.
  int64_t len = c.arg(3).isNumber() ? intArg(c, 3, 0) : n - pos;
  if (len > n - pos) len = n - pos;
  if (len <= 0) return c.ret(Value::string(""));
  // Point positions become byte offsets only here, so a multi-byte point is never split.
  c.ret(Value::string(s.substr(off[(size_t)pos], off[(size_t)(pos + len)] - off[(size_t)pos])));
}

void fnHbUtf8left(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& s = c.arg(1).str();
  auto off = utf8Offsets(s);
  // A negative count gives "" and a count past the end gives the whole text.
  int64_t n = std::clamp<int64_t>(intArg(c, 2, 0), 0, (int64_t)off.size() - 1);
  c.ret(Value::string(s.substr(0, off[(size_t)n])));
}

void fnHbUtf8right(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& s = c.arg(1).str();
  auto off = utf8Offsets(s);
  int64_t total = (int64_t)off.size() - 1;
  int64_t n = std::clamp<int64_t>(intArg(c, 2, 0), 0, total);
  // Takes from point total - n to the end. With n = 0 it starts at off[total], which is the text's
  // size, and gives "".
  c.ret(Value::string(s.substr(off[(size_t)(total - n)])));
}

// Code-point position of a byte offset.
int64_t pointIndex(const std::vector<size_t>& off, size_t byte) {
  // The offsets are ascending, so lower_bound finds the point that starts at byte. A match
  // starting inside a multi-byte point maps to the next point. With {0, 1, 3}, byte 1 gives index
  // 1.
  return (int64_t)(std::lower_bound(off.begin(), off.end(), byte) - off.begin());
}

void utf8Search(Ctx& c, bool last) {
  const std::string& needle = strArg(c, 1);
  const std::string& hay = strArg(c, 2);
  if (needle.empty() || !c.arg(2).isString()) return c.ret(intValue(0));
  // The search itself runs on bytes. Only the found offset is turned into a 1-based point
  // position.
  size_t p = last ? hay.rfind(needle) : hay.find(needle);
  if (p == std::string::npos) return c.ret(intValue(0));
  c.ret(intValue(pointIndex(utf8Offsets(hay), p) + 1));
}
void fnHbUtf8at(Ctx& c) { utf8Search(c, false); }
void fnHbUtf8rat(Ctx& c) { utf8Search(c, true); }

void fnHbUtf8chr(Ctx& c) {
  std::string out;
  // Clamped to 0..0x10FFFF, so -5 gives a single NUL byte and any larger value encodes 0x10FFFF.
  appendUtf8(out, (uint32_t)std::clamp<int64_t>(intArg(c, 1, 0), 0, 0x10FFFF));
  c.ret(Value::string(std::move(out)));
}

void fnHbUtf8asc(Ctx& c) {
  const std::string& s = strArg(c, 1);
  size_t p = 0;
  // Decodes only the first point; a broken lead byte returns its raw value.
  c.ret(intValue(s.empty() ? 0 : decodeUtf8(s, p)));
}

void fnHbUtf8peek(Ctx& c) {
  const std::string& s = strArg(c, 1);
  auto off = utf8Offsets(s);
  int64_t n = intArg(c, 2, 0);
  // n must be in 1..points. off.size() is points + 1, so an n equal to it is already past the end.
  if (n < 1 || (size_t)n >= off.size()) return c.ret(intValue(0));
  size_t p = off[(size_t)n - 1];
  c.ret(intValue(decodeUtf8(s, p)));
}

void fnHbUtf8poke(Ctx& c) {
  std::string s = strArg(c, 1);
  auto off = utf8Offsets(s);
  int64_t n = intArg(c, 2, 0);
  if (n >= 1 && (size_t)n < off.size()) {
    std::string ch;
    appendUtf8(ch, (uint32_t)std::clamp<int64_t>(intArg(c, 3, 0), 0, 0x10FFFF));
    // The new point may have a different byte length from the old one, so the text can grow or
    // shrink. For example, replacing 'a' with 0xE9 adds one byte.
    s.replace(off[(size_t)n - 1], off[(size_t)n] - off[(size_t)n - 1], ch);
  }
  c.ret(Value::string(std::move(s)));
}

// HB_UTF8STUFF( text, start, delete, insert ) on code points.
void fnHbUtf8stuff(Ctx& c) {
  std::string s = strArg(c, 1);
  auto off = utf8Offsets(s);
  int64_t n = (int64_t)off.size() - 1;
  int64_t pos = intArg(c, 2, 0), del = intArg(c, 3, 0);
  // A start of 0 stays at the first point. Starts outside 1..points become points, which appends
  // at the end, and the rest become 0-based. For example "abc" with start 2, delete 1 and insert
  // "XY" gives pos 1, removes bytes off[1]..off[2], and results in "aXYc".
  if (pos) pos = (pos < 1 || pos > n) ? n : pos - 1;
  // A negative delete count, or one reaching past the end, deletes everything from pos on.
  if (del < 0 || del > n - pos) del = n - pos;
  std::string out = s.substr(0, off[(size_t)pos]) + strArg(c, 4) + s.substr(off[(size_t)(pos + del)]);
  c.ret(Value::string(std::move(out)));
}

// No positions or counts are converted to code points here; STRTRAN's own rules apply to the whole
// call.
void fnHbUtf8strtran(Ctx& c) { forward(c, "STRTRAN"); }


// ---- code pages ---------------------------------------------------------------
// The engine has one code page, "EN" (CP-437); UTF-8 is known for
// conversions. Selecting another code page is not possible and keeps "EN".

std::string cpName(const Value& v) {
  std::string n;
  for (char ch : v.str()) n += upperAscii(ch);
  // "UTF-8" and "UTF8" are one name. "437", "CP437", "EN" and the empty text all mean "EN". Other
  // names pass through upper-cased and so count as unknown to the callers.
  if (n == "UTF-8") n = "UTF8";
  if (n == "437" || n == "CP437" || n == "EN" || n.empty()) n = "EN";
  return n;
}

// Ignores its argument, because "EN" is the only page that can be current.
void fnHbCdpselect(Ctx& c) { c.ret(Value::string("EN")); }
void fnHbCdpterm(Ctx& c) { c.ret(Value::string("EN")); }
void fnHbCdpos(Ctx& c) { c.ret(Value::string("UTF8")); }
void fnHbCdpexists(Ctx& c) {
  std::string n = cpName(c.arg(1));
  // Only a text argument is considered. Since an empty text normalises to "EN", HB_CDPEXISTS("")
  // is true.
  c.ret(Value::logical(c.arg(1).isString() && (n == "EN" || n == "UTF8")));
}
void fnHbCdpisutf8(Ctx& c) { c.ret(Value::logical(c.arg(1).isString() && cpName(c.arg(1)) == "UTF8")); }
void fnHbCdpuniid(Ctx& c) {
  std::string n = cpName(c.arg(1));
  // Unknown names give an empty text.
  c.ret(Value::string(n == "EN" ? "cp437" : n == "UTF8" ? "utf8" : ""));
}
void fnHbCdplist(Ctx& c) {
  Value a = newArray(2);
  arr(a)->items = {Value::string("EN"), Value::string("UTF8")};
  c.ret(std::move(a));
}
// Every name other than a UTF-8 one, unknown names included, reports 255.
void fnHbCdpcharmax(Ctx& c) { c.ret(intValue(c.arg(1).isString() && cpName(c.arg(1)) == "UTF8" ? 0x10FFFF : 255)); }

// HB_TRANSLATE( text, [from], [to] ) between "EN" and "UTF8".
void fnHbTranslate(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  std::string from = cpName(c.arg(2)), to = cpName(c.arg(3));
  const std::string& s = c.arg(1).str();
  std::string out;
  // Only the two cross directions convert. The same page on both sides, or any unknown name,
  // returns argument 1 as it came.
  if (from == "EN" && to == "UTF8") {
    for (unsigned char b : s) appendUtf8(out, unicodeOf(b));
  } else if (from == "UTF8" && to == "EN") {
    for (size_t p = 0; p < s.size();) out += byteOf(decodeUtf8(s, p));
  } else {
    return c.ret(c.arg(1));
  }
  c.ret(Value::string(std::move(out)));
}

// ---- binary number texts -------------------------------------------------------

int64_t fromBytes(const std::string& s, size_t n, bool sign) {
  uint64_t v = 0;
  // Reads little-endian: byte i fills bits 8i..8i+7. Missing bytes count as 0 and extra bytes are
  // ignored, so BIN2I("A") is 65.
  for (size_t i = 0; i < n; ++i) v |= (uint64_t)(i < s.size() ? (unsigned char)s[i] : 0) << (8 * i);
  // Sign-extends from bit 8n-1 when asked, so "\xFF\xFF" gives -1 for BIN2I but 65535 for BIN2W.
  if (sign && n < 8 && (v >> (8 * n - 1)) & 1) v |= ~(uint64_t)0 << (8 * n);
  return (int64_t)v;
}

std::string toBytes(int64_t v, size_t n) {
  std::string s(n, '\0');
  // Writes the low n bytes little-endian and drops the rest, so I2BIN(65536) is two NUL bytes and
  // I2BIN(-1) is FF FF.
  for (size_t i = 0; i < n; ++i) s[i] = (char)((uint64_t)v >> (8 * i) & 0xFF);
  return s;
}

void fnBin2i(Ctx& c) { c.ret(intValue(fromBytes(strArg(c, 1), 2, true))); }
void fnBin2w(Ctx& c) { c.ret(intValue(fromBytes(strArg(c, 1), 2, false))); }
void fnBin2l(Ctx& c) { c.ret(intValue(fromBytes(strArg(c, 1), 4, true))); }
void fnI2bin(Ctx& c) { c.ret(Value::string(toBytes(intArg(c, 1, 0), 2))); }
void fnL2bin(Ctx& c) { c.ret(Value::string(toBytes(intArg(c, 1, 0), 4))); }

// The HB_U* names reuse the byte functions wherever one byte per character makes the two the same.
// HB_UTF8TOSTRBOX shares the body of HB_UTF8TOSTR.
const FuncDef kByteFunctions[] = {
    {"HB_BLEN", fnHbBlen},
    {"HB_BSUBSTR", fnHbBsubstr},
    {"HB_BLEFT", fnHbBleft},
    {"HB_BRIGHT", fnHbBright},
    {"HB_BAT", fnHbBat},
    {"HB_BRAT", fnHbBrat},
    {"HB_BCHAR", fnHbBchar},
    {"HB_BCODE", fnHbBcode},
    {"HB_BPADL", fnHbBpadl},
    {"HB_BPADR", fnHbBpadr},
    {"HB_BPADC", fnHbBpadc},
    {"HB_BSTUFF", fnHbBstuff},
    {"HB_BPEEK", fnHbBpeek},
    {"HB_BPOKE", fnHbBpoke},
    {"HB_ULEN", fnHbBlen},
    {"HB_USUBSTR", fnHbBsubstr},
    {"HB_ULEFT", fnHbBleft},
    {"HB_URIGHT", fnHbBright},
    {"HB_UAT", fnHbBat},
    {"HB_UPADL", fnHbBpadl},
    {"HB_UPADR", fnHbBpadr},
    {"HB_UPADC", fnHbBpadc},
    {"HB_USTUFF", fnHbBstuff},
    {"HB_UCHAR", fnHbUchar},
    {"HB_UCODE", fnHbUcode},
    {"HB_UPEEK", fnHbUpeek},
    {"HB_UPOKE", fnHbUpoke},
    {"HB_STRTOUTF8", fnHbStrtoutf8},
    {"HB_UTF8TOSTR", fnHbUtf8tostr},
    {"HB_UTF8TOSTRBOX", fnHbUtf8tostr},
    {"HB_STRISUTF8", fnHbStrisutf8},
    {"HB_UTF8LEN", fnHbUtf8len},
    {"HB_UTF8SUBSTR", fnHbUtf8substr},
    {"HB_UTF8LEFT", fnHbUtf8left},
    {"HB_UTF8RIGHT", fnHbUtf8right},
    {"HB_UTF8AT", fnHbUtf8at},
    {"HB_UTF8RAT", fnHbUtf8rat},
    {"HB_UTF8CHR", fnHbUtf8chr},
    {"HB_UTF8ASC", fnHbUtf8asc},
    {"HB_UTF8PEEK", fnHbUtf8peek},
    {"HB_UTF8POKE", fnHbUtf8poke},
    {"HB_UTF8STUFF", fnHbUtf8stuff},
    {"HB_UTF8STRTRAN", fnHbUtf8strtran},
    {"HB_CDPSELECT", fnHbCdpselect},
    {"HB_CDPTERM", fnHbCdpterm},
    {"HB_CDPOS", fnHbCdpos},
    {"HB_CDPEXISTS", fnHbCdpexists},
    {"HB_CDPISUTF8", fnHbCdpisutf8},
    {"HB_CDPUNIID", fnHbCdpuniid},
    {"HB_CDPLIST", fnHbCdplist},
    {"HB_CDPCHARMAX", fnHbCdpcharmax},
    {"HB_TRANSLATE", fnHbTranslate},
    {"BIN2I", fnBin2i},
    {"BIN2W", fnBin2w},
    {"BIN2L", fnBin2l},
    {"I2BIN", fnI2bin},
    {"L2BIN", fnL2bin},
};

}  // namespace

XB_REGISTER("", kByteFunctions);

}  // namespace xb::rtl

// String functions: cutting (LEFT, RIGHT, SUBSTR, STUFF), searching (AT,
// RAT, HB_AT, HB_RAT, HB_ATI), replacing (STRTRAN, HB_STRREPLACE), trimming,
// padding, SPACE/REPLICATE and the small HB_STR* helpers.
//
// Positions are 1-based; lengths and positions given as decimals are
// truncated. Wrong argument types raise the reference library's argument
// error where it has one, and give an empty result where it has none.
#include <algorithm>
#include <cstring>

#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

// Copies the value and clears only the memo flag, so a string handed back whole (for example LEFT
// with a count past the end) keeps its text and other flags but is no longer marked memo.
Value plainString(const Value& v) {
  Value r = v;
  r.flags &= (uint8_t)~Value::kMemo;
  return r;
}

// First occurrence of needle in hay[from, to) (0-based), npos when none.
size_t findIn(const std::string& hay, const std::string& needle, size_t from, size_t to) {
  // Gives npos for an empty needle, a window reaching past the text, an empty window or a needle
  // longer than the window. For example, hay "abcabc", needle "bc", from 2, to 6 searches indices
  // 2..5 and returns 4.
  if (needle.empty() || to > hay.size() || from >= to || needle.size() > to - from) return std::string::npos;
  const char* base = hay.data();
  const char* end = base + to;
  // std::search returns `end` when nothing matches; because `end` is base + to, a match that would
  // run past `to` is never reported.
  const char* p = std::search(base + from, end, needle.begin(), needle.end());
  return p == end ? std::string::npos : size_t(p - base);
}

// Last occurrence of needle lying wholly inside hay[from, to).
size_t rfindIn(const std::string& hay, const std::string& needle, size_t from, size_t to) {
  if (needle.empty() || to > hay.size() || from >= to || needle.size() > to - from) return std::string::npos;
  // The first start tested is to - needle.size(), the last start where the needle still fits. The
  // post-decrement in the condition stops after testing `from` and cannot wrap below zero. For
  // example, with to 6 and needle size 2 the loop tests 4, 3, ... down to from.
  for (size_t i = to - needle.size() + 1; i-- > from;) {
    if (std::memcmp(hay.data() + i, needle.data(), needle.size()) == 0) return i;
  }
  return std::string::npos;
}

// LEFT: a non-string text or a non-numeric count raises argument error 1124.
void fnLeft(Ctx& c) {
  const Value& s = c.arg(1);
  if (!s.isString() || !c.arg(2).isNumber()) return argError(c, 1124);
  int64_t n = intArg(c, 2, 0);
  // A zero or negative count gives an empty string.
  if (n <= 0) return c.ret(Value::string(""));
  // A count equal to or longer than the text returns the value itself, through plainString, rather
  // than a copy of its text.
  if ((size_t)n >= s.strLen()) return c.ret(plainString(s));
  c.ret(Value::string(s.str().substr(0, (size_t)n)));
}

// RIGHT: unlike LEFT, wrong argument types give an empty string instead of an error.
void fnRight(Ctx& c) {
  const Value& s = c.arg(1);
  if (!s.isString() || !c.arg(2).isNumber()) return c.ret(Value::string(""));
  int64_t n = intArg(c, 2, 0);
  if (n <= 0) return c.ret(Value::string(""));
  if ((size_t)n >= s.strLen()) return c.ret(plainString(s));
  // The cut starts at length - n. For example, "hello" with n 2 starts at index 3 and gives "lo".
  c.ret(Value::string(s.str().substr(s.strLen() - (size_t)n)));
}

void fnSubstr(Ctx& c) {
  const Value& s = c.arg(1);
  // The length argument is type-checked only when it is passed.
  if (!s.isString() || !c.arg(2).isNumber() || (c.argc() >= 3 && !c.arg(3).isNumber()))
    return argError(c, 1110);
  int64_t size = (int64_t)s.strLen();
  int64_t pos = intArg(c, 2, 0);
  // A negative start counts back from the end and is clamped at the first character. For example,
  // size 5 with start -2 gives index 3, the last two characters; -9 gives index 0.
  if (pos < 0) {
    pos += size;
    if (pos < 0) pos = 0;
  } else if (pos > 0) {
    --pos;
  }
  // A start past the end gives an empty string before any length is read.
  if (pos >= size) return c.ret(Value::string(""));
  // A missing length means the rest of the text; a longer one is clipped to what remains. For
  // example, "hello", 2, 10 gives pos 1, len 4 and "ello".
  int64_t len = c.argc() >= 3 ? intArg(c, 3, 0) : size - pos;
  if (len > size - pos) len = size - pos;
  if (len <= 0) return c.ret(Value::string(""));
  // A cut covering the whole text returns the original value through plainString.
  if (pos == 0 && len == size) return c.ret(plainString(s));
  c.ret(Value::string(s.str().substr((size_t)pos, (size_t)len)));
}

void fnAt(Ctx& c) {
  // AT takes the needle first and the text second. The result is 1-based, and 0 when there is no
  // match or the needle is empty.
  if (!c.arg(1).isString() || !c.arg(2).isString()) return argError(c, 1108);
  const std::string& hay = c.arg(2).str();
  size_t p = findIn(hay, c.arg(1).str(), 0, hay.size());
  c.ret(intValue(p == std::string::npos ? 0 : (int64_t)p + 1));
}

void fnRat(Ctx& c) {
  // RAT reads both arguments through strArg with no type check of its own. It reports the last
  // match, 1-based, or 0.
  const std::string& hay = strArg(c, 2);
  size_t p = rfindIn(hay, strArg(c, 1), 0, hay.size());
  c.ret(intValue(p == std::string::npos ? 0 : (int64_t)p + 1));
}

// The [start, end] window of HB_AT/HB_RAT/HB_ATI as a 0-based half-open range;
// false when it is empty.
bool window(const Ctx& c, size_t len, size_t& from, size_t& to) {
  // Start defaults to 1 and end to the text length. A start below 1 is raised to 1 and an end past
  // the text is lowered to its length.
  int64_t start = intArg(c, 3, 1);
  int64_t end = intArg(c, 4, (int64_t)len);
  if (start < 1) start = 1;
  if (end > (int64_t)len) end = (int64_t)len;
  // For example, len 10, start 3, end 5 gives from 2 and to 5, covering characters 3..5. A start
  // past the text or an end before the start gives false, and the caller returns 0.
  if (start > (int64_t)len || end < start) return false;
  from = (size_t)start - 1;
  to = (size_t)end;
  return true;
}

void fnHbAt(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return argError(c, 1108);
  const std::string& hay = c.arg(2).str();
  size_t from, to, p = std::string::npos;
  // A match must lie wholly inside the window because findIn bounds it by `to`. The result is
  // still a position in the whole text.
  if (window(c, hay.size(), from, to)) p = findIn(hay, c.arg(1).str(), from, to);
  c.ret(intValue(p == std::string::npos ? 0 : (int64_t)p + 1));
}

void fnHbRat(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return argError(c, 1108);
  const std::string& hay = c.arg(2).str();
  size_t from, to, p = std::string::npos;
  // The last match lying wholly inside the window, as a 1-based position in the whole text.
  if (window(c, hay.size(), from, to)) p = rfindIn(hay, c.arg(1).str(), from, to);
  c.ret(intValue(p == std::string::npos ? 0 : (int64_t)p + 1));
}

void fnHbAti(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return argError(c, 1108);
  // Works on copies, so the caller's strings keep their case.
  std::string hay = c.arg(2).str(), needle = c.arg(1).str();
  // Each byte of both copies goes through upperAscii one for one. Positions in the copies are
  // therefore positions in the original text.
  for (auto& ch : hay) ch = upperAscii(ch);
  for (auto& ch : needle) ch = upperAscii(ch);
  size_t from, to, p = std::string::npos;
  if (window(c, hay.size(), from, to)) p = findIn(hay, needle, from, to);
  c.ret(intValue(p == std::string::npos ? 0 : (int64_t)p + 1));
}

// STRTRAN( text, search, [replace], [first occurrence], [count] )
void fnStrtran(Ctx& c) {
  const Value& text = c.arg(1);
  const Value& seek = c.arg(2);
  if (!text.isString() || !seek.isString()) return argError(c, 1126);
  const std::string& t = text.str();
  const std::string& s = seek.str();
  const std::string& r = strArg(c, 3);
  // An empty search string, or one longer than the text, returns the text unchanged.
  if (s.empty() || s.size() > t.size()) return c.ret(plainString(text));
  int64_t start = intArg(c, 4, 1);
  int64_t count = intArg(c, 5, -1);
  // The count defaults to -1, which means no limit. A start or count of 0 gives an empty string; a
  // negative start returns the text unchanged.
  if (start == 0 || count == 0) return c.ret(Value::string(""));
  if (start < 0) return c.ret(plainString(text));
  std::string out;
  size_t pos = 0, found = 0, done = 0;
  bool changed = false;
  // Matches never overlap because pos moves past each one. Matches before the `start`-th are
  // copied with their text; from there on, up to `count` are replaced. For example, "a-a-a", "a",
  // "b", 2, 1 gives "a-b-a".
  while (true) {
    size_t p = findIn(t, s, pos, t.size());
    if (p == std::string::npos) break;
    ++found;
    if ((int64_t)found >= start) {
      if (count > 0 && (int64_t)done >= count) break;
      out.append(t, pos, p - pos);
      out += r;
      ++done;
      changed = true;
      // The growing result is checked after each replacement. tooLong reports the size, and the
      // function returns with nothing further.
      if (out.size() > kMaxString) return (void)tooLong(c, (double)out.size());
    } else {
      out.append(t, pos, p - pos + s.size());
    }
    pos = p + s.size();
  }
  // Nothing replaced, for example fewer matches than `start`: the original value comes back
  // through plainString.
  if (!changed) return c.ret(plainString(text));
  // The tail after the last match handled, or after the point where the count ran out, is copied
  // as is.
  out.append(t, pos, std::string::npos);
  c.ret(Value::string(std::move(out)));
}

// STUFF( text, start, delete count, insert )
void fnStuff(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& t = c.arg(1).str();
  int64_t n = (int64_t)t.size();
  int64_t pos = intArg(c, 2, 0);
  int64_t del = intArg(c, 3, 0);
  // A start of 0 stays 0 and inserts at the front. 1..n become 0-based, and any other start
  // becomes n, which appends.
  if (pos) {
    if (pos < 1 || pos > n) pos = n;
    else --pos;
  }
  // A delete count of 0 removes nothing. A negative count, or one past the end, removes the rest.
  if (del) {
    if (del < 1 || del > n - pos) del = n - pos;
  }
  // For example, "abcdef", 2, 3, "XY" gives pos 1, del 3 and "aXYef".
  std::string out = t.substr(0, (size_t)pos);
  out += strArg(c, 4);
  out.append(t, (size_t)(pos + del), std::string::npos);
  c.ret(Value::string(std::move(out)));
}

void fnSpace(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, 1105);
  int64_t n = intArg(c, 1, 0);
  if (n <= 0) return c.ret(Value::string(""));
  // The requested size is checked before the string is built; when tooLong reports it, nothing is
  // returned here.
  if (tooLong(c, (double)n)) return;
  c.ret(Value::string(std::string((size_t)n, ' ')));
}

void fnReplicate(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isNumber()) return argError(c, 1106);
  const std::string& s = c.arg(1).str();
  int64_t n = intArg(c, 2, 0);
  // A non-positive count or an empty text gives an empty string.
  if (n <= 0 || s.empty()) return c.ret(Value::string(""));
  // The product is computed in double, so a huge count cannot overflow before the size check.
  if (tooLong(c, (double)n * (double)s.size())) return;
  std::string out;
  out.reserve(s.size() * (size_t)n);
  for (int64_t i = 0; i < n; ++i) out += s;
  c.ret(Value::string(std::move(out)));
}

// ---- trimming ------------------------------------------------------------

size_t rtrimLen(const std::string& s) {
  // Only the blank character ' ' is cut on the right, while the left side uses isWhite.
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}
size_t ltrimPos(const std::string& s) {
  // Counts the leading characters isWhite accepts; the result is the first one kept.
  size_t i = 0;
  while (i < s.size() && isWhite((unsigned char)s[i])) ++i;
  return i;
}

// Serves both TRIM and RTRIM.
void fnRtrim(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1100);
  const std::string& s = c.arg(1).str();
  size_t n = rtrimLen(s);
  // When nothing was cut, the original value comes back through plainString.
  if (n == s.size()) return c.ret(plainString(c.arg(1)));
  c.ret(Value::string(s.substr(0, n)));
}

void fnLtrim(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1101);
  const std::string& s = c.arg(1).str();
  size_t i = ltrimPos(s);
  if (i == 0) return c.ret(plainString(c.arg(1)));
  c.ret(Value::string(s.substr(i)));
}

void fnAlltrim(Ctx& c) {
  // ALLTRIM raises argument error 2022 for a non-string.
  if (!c.arg(1).isString()) return argError(c, 2022);
  const std::string& s = c.arg(1).str();
  // The right cut comes first, so the left scan below stops at n. A text of blanks only gives i ==
  // n and an empty result.
  size_t n = rtrimLen(s);
  size_t i = 0;
  while (i < n && isWhite((unsigned char)s[i])) ++i;
  if (i == 0 && n == s.size()) return c.ret(plainString(c.arg(1)));
  c.ret(Value::string(s.substr(i, n - i)));
}

// ---- padding ---------------------------------------------------------------

// The text PADx pads: strings as they are, numbers as STR without leading
// blanks, dates by SET DATE; false for other types.
bool padText(const Value& v, std::string& out) {
  if (v.isString()) {
    out = v.str();
    return true;
  }
  if (v.isNumber()) {
    out = numberToString(v);
    // Leading blanks of the number's text are erased; when it is all blanks, all of it goes. For
    // example, "        12" becomes "12".
    out.erase(0, out.find_first_not_of(' ') == std::string::npos ? out.size() : out.find_first_not_of(' '));
    return true;
  }
  if (v.isDate()) {
    // A date is turned into text from its julian day number by dateToString.
    out = dateToString(v.u.dt.julian);
    return true;
  }
  return false;
}

enum class Side { Right, Left, Center };

void pad(Ctx& c, Side side) {
  std::string s;
  // An unsupported type or a non-numeric length gives an empty string.
  if (!padText(c.arg(1), s) || !c.arg(2).isNumber()) return c.ret(Value::string(""));
  int64_t n = intArg(c, 2, 0);
  if (n <= 0) return c.ret(Value::string(""));
  // A target no longer than the text cuts it from the left, on every side, with no filling.
  if ((size_t)n <= s.size()) return c.ret(Value::string(s.substr(0, (size_t)n)));
  if (tooLong(c, (double)n)) return;
  char fill = ' ';
  // The fill is the first character of a non-empty string third argument, or the low byte of a
  // numeric one; otherwise it is a blank.
  if (c.arg(3).isString() && c.arg(3).strLen() > 0) fill = c.arg(3).str()[0];
  else if (c.arg(3).isNumber()) fill = (char)(intArg(c, 3, 32) & 0xFF);
  size_t extra = (size_t)n - s.size();
  std::string out;
  out.reserve((size_t)n);
  // Centering puts the smaller half on the left: extra 5 gives 2 fill characters before and 3
  // after, so PADC("ab", 7) is "  ab   ".
  size_t left = side == Side::Right ? 0 : side == Side::Left ? extra : extra / 2;
  out.append(left, fill);
  out += s;
  out.append(extra - left, fill);
  c.ret(Value::string(std::move(out)));
}

// PADR and PAD share this function.
void fnPadr(Ctx& c) { pad(c, Side::Right); }
void fnPadl(Ctx& c) { pad(c, Side::Left); }
void fnPadc(Ctx& c) { pad(c, Side::Center); }

// ---- comparisons and small helpers ----------------------------------------

void fnHbLefteq(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return argError(c, 1071);
  const std::string& a = c.arg(1).str();
  const std::string& b = c.arg(2).str();
  // True when the second string is a prefix of the first; an empty second string always gives
  // true.
  c.ret(Value::logical(b.size() <= a.size() && a.compare(0, b.size(), b) == 0));
}

void fnHbLefteqi(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return argError(c, 1071);
  const std::string& a = c.arg(1).str();
  const std::string& b = c.arg(2).str();
  bool eq = b.size() <= a.size();
  // Byte by byte through upperAscii, stopping at the first mismatch.
  for (size_t i = 0; eq && i < b.size(); ++i) eq = upperAscii(a[i]) == upperAscii(b[i]);
  c.ret(Value::logical(eq));
}

void fnHbStrshrink(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& s = c.arg(1).str();
  // The count defaults to 1, which drops the last character. A non-positive count returns the text
  // unchanged, and a count at or past its length gives an empty string.
  int64_t n = intArg(c, 2, 1);
  if (n <= 0) return c.ret(plainString(c.arg(1)));
  if ((size_t)n >= s.size()) return c.ret(Value::string(""));
  c.ret(Value::string(s.substr(0, s.size() - (size_t)n)));
}

// HB_STRREPLACE( text, from, to ): each character (or string of an array)
// of `from` becomes the matching character (or string) of `to`; one with no
// partner is removed.
void fnHbStrreplace(Ctx& c) {
  const Value& text = c.arg(1);
  if (!text.isString()) return argError(c, 1126);
  const Value& from = c.arg(2);
  const Value& to = c.arg(3);
  std::vector<std::string> src, dst;
  if (from.isString()) {
    // A string `from` is split into one-character entries.
    for (char ch : from.str()) src.emplace_back(1, ch);
  } else if (from.isArray()) {
    for (const Value& v : arr(from)->items) src.push_back(v.str());
  } else {
    // A `from` that is neither string nor array returns the text unchanged.
    return c.ret(plainString(text));
  }
  // A `to` that is neither string nor array leaves dst empty, so every match is removed.
  bool toIsArray = to.isArray();
  if (to.isString()) {
    for (char ch : to.str()) dst.emplace_back(1, ch);
  } else if (toIsArray) {
    for (const Value& v : arr(to)->items) dst.push_back(v.str());
  }
  const std::string& t = text.str();
  std::string out;
  for (size_t i = 0; i < t.size();) {
    size_t k = 0;
    // Entries are tried in order and the first that matches wins; empty entries never match. For
    // example, from {"ab","a"} and to {"X"} turn "abac" into "Xc".
    for (; k < src.size(); ++k) {
      const std::string& s = src[k];
      if (!s.empty() && t.compare(i, s.size(), s) == 0) break;
    }
    if (k == src.size()) {
      // Text matching no entry is copied one byte at a time.
      out += t[i++];
      continue;
    }
    if (k < dst.size()) out += dst[k];
    i += src[k].size();
  }
  c.ret(Value::string(std::move(out)));
}

void fnHbStrtohex(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1099);
  static const char* digits = "0123456789ABCDEF";
  const std::string& s = c.arg(1).str();
  const std::string& sep = strArg(c, 2);
  // The output is 2 characters per byte plus a separator between bytes, so 3 bytes with ":" give
  // 8. The check is skipped for an empty text, where s.size() - 1 would wrap.
  if (!s.empty() && tooLong(c, 2.0 * (double)s.size() + (double)(s.size() - 1) * (double)sep.size())) return;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i && !sep.empty()) out += sep;
    unsigned char b = (unsigned char)s[i];
    // High nibble first, then low, in upper-case digits: byte 0x4A becomes "4A".
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  c.ret(Value::string(std::move(out)));
}

int hexDigit(char ch) {
  // Accepts both cases; -1 marks a non-hex character.
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

void fnHbHextostr(Ctx& c) {
  // A non-string gives an empty string rather than an error.
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  std::string out;
  int hi = -1;
  for (char ch : c.arg(1).str()) {
    int d = hexDigit(ch);
    // Non-hex characters are skipped, so separators of any kind are allowed. Digits pair up in
    // order, and a trailing unpaired digit is dropped: "4 1-4" gives the single byte 0x41.
    if (d < 0) continue;
    if (hi < 0) {
      hi = d;
    } else {
      out += (char)(hi * 16 + d);
      hi = -1;
    }
  }
  c.ret(Value::string(std::move(out)));
}

void fnHbStrxor(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1099);
  std::string s = c.arg(1).str();
  const Value& k = c.arg(2);
  // A non-empty string key is repeated across the text. A numeric key's low byte is applied to
  // every byte. Any other key returns an unchanged copy.
  if (k.isString() && k.strLen() > 0) {
    const std::string& key = k.str();
    for (size_t i = 0; i < s.size(); ++i) s[i] = (char)(s[i] ^ key[i % key.size()]);
  } else if (k.isNumber()) {
    char b = (char)(intArg(c, 2, 0) & 0xFF);
    for (auto& ch : s) ch = (char)(ch ^ b);
  }
  c.ret(Value::string(std::move(s)));
}

// HB_STRDECODESCAPE( text ): C escapes (\n, \t, \x41, \101, \\ ...).
void fnHbStrdecodescape(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& s = c.arg(1).str();
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    // Plain characters, and a backslash that ends the text, are copied as they are.
    if (ch != '\\' || i + 1 >= s.size()) {
      out += ch;
      continue;
    }
    char e = s[++i];
    switch (e) {
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      // Takes at most two hex digits: "\x414" gives byte 0x41 followed by '4'. With no digit at
      // all, only the 'x' is kept.
      case 'x': {
        int v = 0, n = 0;
        while (n < 2 && i + 1 < s.size() && hexDigit(s[i + 1]) >= 0) v = v * 16 + hexDigit(s[++i]), ++n;
        if (n == 0) out += 'x';
        else out += (char)v;
        break;
      }
      default:
        // Octal takes up to three digits, counting the first: "\101" gives byte 65.
        if (e >= '0' && e <= '7') {
          int v = e - '0', n = 1;
          while (n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7') v = v * 8 + (s[++i] - '0'), ++n;
          out += (char)v;
        } else {
          // Any other escaped character stands for itself, so "\\" gives one backslash and "\q"
          // gives "q".
          out += e;
        }
    }
  }
  c.ret(Value::string(std::move(out)));
}

// DESCEND( value ): a value that sorts in the opposite order.
void fnDescend(Ctx& c) {
  const Value& v = c.arg(1);
  if (v.isString()) {
    const std::string& s = v.str();
    std::string out(s.size(), '\0');
    // Each byte b becomes 256 - b, kept as a byte: 1 becomes 255, 255 becomes 1, and 0 stays 0.
    if (!(s.size() == 1 && s[0] == '\0'))
      for (size_t i = 0; i < s.size(); ++i) out[i] = (char)(256 - (unsigned char)s[i]);
    return c.ret(Value::string(std::move(out)));
  }
  // Numbers are negated, keeping their width and, for doubles, their decimals.
  if (v.isInteger()) return c.ret(Value::integer(-v.u.i, v.width));
  if (v.isDouble()) return c.ret(Value::number(-v.u.d, v.width, v.dec));
  if (v.isDate()) return c.ret(intValue(5231808 - (int64_t)v.u.dt.julian));
  // A timestamp is its julian day plus the milliseconds as a fraction of a day, subtracted from
  // the same constant as dates.
  if (v.isTimestamp()) return c.ret(dblValue(5231808.0 - (v.u.dt.julian + v.u.dt.ms / 86400000.0)));
  if (v.isLogical()) return c.ret(Value::logical(!v.u.l));
  // Any other type gives an empty (NIL) value.
  c.ret(Value());
}

// SOUNDEX( text ): the four-character phonetic code.
void fnSoundex(Ctx& c) {
  // Indexed by letter - 'A'; each entry is the digit code for that letter.
  static const char* codes = "01230120022455012623010202";   // A..Z
  std::string out;
  if (c.arg(1).isString()) {
    char last = 0;
    for (char ch0 : c.arg(1).str()) {
      char ch = upperAscii(ch0);
      // Characters other than ASCII letters, after upperAscii, are skipped without touching
      // `last`.
      if (ch < 'A' || ch > 'Z') continue;
      char code = codes[ch - 'A'];
      // The first letter is kept as a letter, and its code seeds `last` so that a following letter
      // with the same code is not repeated.
      if (out.empty()) {
        out += ch;
        last = code;
        continue;
      }
      // Code '0' is never written, and neither is a code equal to the previous one. Output stops
      // at four characters.
      if (code != '0' && code != last) {
        out += code;
        if (out.size() == 4) break;
      }
      // H and W leave `last` unchanged, so equal codes on both sides of them count as one. Letters
      // with code '0' do update it and so separate repeats.
      if (ch != 'H' && ch != 'W') last = code;
    }
    if (!out.empty()) out.append(4 - out.size(), '0');
  }
  // A text with no letters, or a non-string, gives four blanks.
  if (out.empty()) out = "    ";
  c.ret(Value::string(std::move(out)));
}


// HB_STRFORMAT( format, values... ): printf-style %s, %d, %f, %x, %X, %c and
// %% with the flags - 0 + and blank, a width and a precision.
void fnHbStrformat(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1099);
  const std::string& f = c.arg(1).str();
  std::string out;
  // The argument index starts at 2 and moves on only after a conversion has used one.
  int next = 2;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    // "%%" writes one percent sign and uses no argument.
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    std::string spec = "%";
    while (j < f.size() && std::strchr("-0+ #", f[j])) spec += f[j++];
    while (j < f.size() && f[j] >= '0' && f[j] <= '9' && spec.size() < 8) spec += f[j++];
    if (j < f.size() && f[j] == '.') {
      spec += f[j++];
      while (j < f.size() && f[j] >= '0' && f[j] <= '9' && spec.size() < 12) spec += f[j++];
    }
    while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;   // absurd widths are cut
    // A specification that runs off the end of the format is copied literally, and formatting
    // stops.
    if (j >= f.size()) {
      out.append(f, i, std::string::npos);
      break;
    }
    char type = f[j];
    const Value& v = c.arg(next);
    // snprintf cuts its output to this buffer.
    char buf[512];
    switch (type) {
      case 'd': case 'i': {
        // Numbers go through asInt, strings through atoll, and anything else is 0, printed with
        // "lld" appended to the flags, width and precision.
        int64_t n = v.isNumber() ? v.asInt() : v.isString() ? std::atoll(v.str().c_str()) : 0;
        std::snprintf(buf, sizeof buf, (spec + "lld").c_str(), (long long)n);
        out += buf;
        break;
      }
      case 'f': case 'e': case 'g': {
        double d = v.isNumber() ? v.asDouble() : v.isString() ? std::atof(v.str().c_str()) : 0.0;
        std::snprintf(buf, sizeof buf, (spec + type).c_str(), d);
        out += buf;
        break;
      }
      case 'x': case 'X': {
        // Non-numbers print as 0.
        std::snprintf(buf, sizeof buf, (spec + "ll" + type).c_str(), (unsigned long long)(v.isNumber() ? v.asInt() : 0));
        out += buf;
        break;
      }
      case 'c': {
        // A number gives its low byte, a string its first character, and anything else a blank;
        // the result is then formatted with %s.
        std::string one(1, v.isNumber() ? (char)(v.asInt() & 0xFF) : v.strLen() ? v.str()[0] : ' ');
        std::snprintf(buf, sizeof buf, (spec + "s").c_str(), one.c_str());
        out += buf;
        break;
      }
      case 's': {
        // Non-strings use displayString, and numbers lose their leading blanks. Width and
        // precision are read back from spec and applied here. For example, "%-6.2s" with "hello"
        // gives "he    ". The '0' flag is read but always pads with blanks.
        std::string text = v.isString() ? v.str() : displayString(v);
        if (v.isNumber()) text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
        // width and precision by hand: the text may hold zero bytes
        int width = 0, prec = -1;
        bool left = spec.find('-') != std::string::npos;
        size_t k = 1;
        while (k < spec.size() && std::strchr("-0+ #", spec[k])) ++k;
        while (k < spec.size() && spec[k] >= '0' && spec[k] <= '9') width = width * 10 + (spec[k++] - '0');
        if (k < spec.size() && spec[k] == '.') {
          prec = 0;
          for (++k; k < spec.size(); ++k) prec = prec * 10 + (spec[k] - '0');
        }
        if (prec >= 0 && (size_t)prec < text.size()) text.resize((size_t)prec);
        if ((size_t)width > text.size()) {
          std::string pad((size_t)width - text.size(), ' ');
          text = left ? text + pad : pad + text;
        }
        out += text;
        break;
      }
      default:
        // An unknown conversion character is copied with its flags, uses no argument, and lets
        // scanning go on after it.
        out.append(f, i, j - i + 1);
        i = j;
        continue;
    }
    ++next;
    i = j;
  }
  c.ret(Value::string(std::move(out)));
}

// Maps each name to its function; TRIM/RTRIM and PAD/PADR are aliases of one function.
const FuncDef kStringFunctions[] = {
    {"LEFT", fnLeft},
    {"RIGHT", fnRight},
    {"SUBSTR", fnSubstr},
    {"AT", fnAt},
    {"RAT", fnRat},
    {"HB_AT", fnHbAt},
    {"HB_RAT", fnHbRat},
    {"HB_ATI", fnHbAti},
    {"STRTRAN", fnStrtran},
    {"STUFF", fnStuff},
    {"SPACE", fnSpace},
    {"REPLICATE", fnReplicate},
    {"TRIM", fnRtrim},
    {"RTRIM", fnRtrim},
    {"LTRIM", fnLtrim},
    {"ALLTRIM", fnAlltrim},
    {"PADR", fnPadr},
    {"PAD", fnPadr},
    {"PADL", fnPadl},
    {"PADC", fnPadc},
    {"HB_LEFTEQ", fnHbLefteq},
    {"HB_LEFTEQI", fnHbLefteqi},
    {"HB_STRSHRINK", fnHbStrshrink},
    {"HB_STRREPLACE", fnHbStrreplace},
    {"HB_STRTOHEX", fnHbStrtohex},
    {"HB_HEXTOSTR", fnHbHextostr},
    {"HB_STRXOR", fnHbStrxor},
    {"HB_STRDECODESCAPE", fnHbStrdecodescape},
    {"DESCEND", fnDescend},
    {"SOUNDEX", fnSoundex},
    {"HB_STRFORMAT", fnHbStrformat},
};

}  // namespace

// Hands kStringFunctions to XB_REGISTER with an empty first argument.
XB_REGISTER("", kStringFunctions);

}  // namespace xb::rtl

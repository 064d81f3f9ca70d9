// CT library string functions: searching by occurrence (ATNUM, AFTERATNUM,
// BEFORATNUM, ATREPL, NUMAT), character sets (CHARREPL, CHARREM, CHARONLY,
// CHARLIST...), byte arithmetic on texts (CHARADD, CHARXOR...), padding and
// justification (PADLEFT, PADRIGHT, CENTER, JUSTLEFT...), trimming and
// replacing at the ends (REMALL, REPLALL...), positions (POSALPHA, POSINS...)
// and small helpers (ASCIISUM, ASCPOS, VALPOS, LIKE, BLANK...).
//
// CT functions do not raise argument errors: a wrong argument gives the
// neutral result (an empty text, 0 or the text unchanged).
#include <algorithm>
#include <array>
#include <cstring>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {

// Settings shared by every CT string function: multi-pass searching, the SETATLIKE mode and
// wildcard character, and the argument-error mode.
CtState& state() {
  static CtState s;
  return s;
}

namespace {

Value str(std::string s) { return Value::string(std::move(s)); }

// Does needle match hay at p? SETATLIKE's wildcard matches any character.
bool matchAt(const std::string& hay, size_t p, const std::string& needle) {
  // A needle that would run past the end of hay never matches.
  if (p + needle.size() > hay.size()) return false;
  const CtState& st = state();
  for (size_t i = 0; i < needle.size(); ++i) {
    // The wildcard counts only in mode 1. In any other mode it is compared like any other
    // character.
    if (st.atLikeMode == 1 && needle[i] == st.atLikeChar) continue;
    if (hay[p + i] != needle[i]) return false;
  }
  return true;
}

// Start positions (0-based) of the occurrences of needle after `ignore`
// characters, stopping after `limit` of them (0 = all).
std::vector<size_t> occurrences(const std::string& needle, const std::string& hay, size_t ignore, size_t limit) {
  std::vector<size_t> out;
  if (needle.empty()) return out;
  for (size_t p = ignore; p + needle.size() <= hay.size();) {
    if (matchAt(hay, p, needle)) {
      out.push_back(p);
      if (limit && out.size() == limit) break;
      // Multi-pass mode resumes one character after a match start, so matches may overlap.
      // Searching "aa" in "aaaa" gives 0 and 2 normally and 0, 1 and 2 in multi-pass mode.
      p += state().atMultiPass ? 1 : needle.size();
    } else {
      ++p;
    }
  }
  return out;
}

// The n-th occurrence (argument 3, default the last), or npos.
size_t nthOccurrence(const Ctx& c) {
  const std::string& needle = strArg(c, 1);
  const std::string& hay = strArg(c, 2);
  // n of 0 means "the last one". Every occurrence is collected and the last is taken.
  int64_t n = intArg(c, 3, 0);
  int64_t ignore = std::max<int64_t>(0, intArg(c, 4, 0));
  if (n < 0) return std::string::npos;
  auto occ = occurrences(needle, hay, (size_t)ignore, (size_t)n);
  // With n > 0 the search stops at n matches, and fewer than n gives npos. For example, "a" in
  // "banana" with n of 2 finds 1 and 3, takes 3, and ATNUM returns 4.
  if (occ.empty() || (n > 0 && occ.size() < (size_t)n)) return std::string::npos;
  return occ.back();
}

void fnAtnum(Ctx& c) {
  size_t p = nthOccurrence(c);
  c.ret(intValue(p == std::string::npos ? 0 : (int64_t)p + 1));
}

void fnAfteratnum(Ctx& c) {
  size_t p = nthOccurrence(c);
  if (p == std::string::npos) return c.ret(str(""));
  // The text after the n-th match, which skips the needle itself.
  c.ret(str(strArg(c, 2).substr(p + strArg(c, 1).size())));
}

void fnBeforatnum(Ctx& c) {
  size_t p = nthOccurrence(c);
  if (p == std::string::npos) return c.ret(str(""));
  c.ret(str(strArg(c, 2).substr(0, p)));
}

// ATREPL( search, text, replace, [n], [only the n-th], [ignore] )
void fnAtrepl(Ctx& c) {
  const std::string& needle = strArg(c, 1);
  const std::string& hay = strArg(c, 2);
  const std::string& repl = strArg(c, 3);
  int64_t n = intArg(c, 4, 0);
  bool onlyNth = logArg(c, 5, false);
  int64_t ignore = std::max<int64_t>(0, intArg(c, 6, 0));
  // A text that is not a string gives an empty result, although the other arguments were read
  // first.
  if (!c.arg(2).isString()) return c.ret(str(""));
  auto occ = occurrences(needle, hay, (size_t)ignore, n > 0 ? (size_t)n : 0);
  // In only-the-n-th mode the search stops at n matches and keeps just the last one. With fewer
  // than n matches the text comes back unchanged. Otherwise n > 0 limits replacements to the first
  // n matches, and n of 0 replaces every match.
  if (onlyNth && n > 0) {
    if (occ.size() < (size_t)n) return c.ret(c.arg(2));
    occ = {occ.back()};
  }
  std::string out;
  size_t pos = 0;
  for (size_t p : occ) {
    if (p < pos) continue;   // overlapping matches of multi-pass mode
    out.append(hay, pos, p - pos);
    out += repl;
    pos = p + needle.size();
  }
  out.append(hay, std::min(pos, hay.size()), std::string::npos);
  c.ret(str(std::move(out)));
}

void fnNumat(Ctx& c) {
  int64_t ignore = std::max<int64_t>(0, intArg(c, 3, 0));
  // Counts every occurrence after the ignored prefix. The count follows the multi-pass setting and
  // the wildcard mode.
  c.ret(intValue((int64_t)occurrences(strArg(c, 1), strArg(c, 2), (size_t)ignore, 0).size()));
}

// ---- character sets ----------------------------------------------------------

// CHARREPL( search chars, text, replace chars, [one pass] )
void fnCharrepl(Ctx& c) {
  const std::string& search = strArg(c, 1);
  std::string s = strArg(c, 2);
  const std::string& repl = strArg(c, 3);
  bool onePass = logArg(c, 4, false);
  if (!c.arg(2).isString()) return c.ret(str(""));
  // An empty search or replacement list returns the text unchanged.
  if (search.empty() || repl.empty()) return c.ret(str(s));
  // Search characters past the end of the replacement list use its last character. For search
  // "abc" and replace "xy", "c" becomes "y".
  auto replFor = [&](size_t i) { return repl[std::min(i, repl.size() - 1)]; };
  if (onePass) {
    for (auto& ch : s) {
      // One-pass mode replaces each character once, by the first position where it appears in the
      // search list.
      size_t k = search.find(ch);
      if (k != std::string::npos) ch = replFor(k);
    }
  } else {
    // One pass per search character, composed into one byte map first so
    // that long texts and long search lists stay linear.
    unsigned char map[256];
    for (int b = 0; b < 256; ++b) map[b] = (unsigned char)b;
    // The map applies the search characters one after another, so a later search character may
    // replace an earlier result again. For search "ab" and replace "bc", "a" becomes "b" and then
    // "c". One-pass mode would give "b".
    for (size_t k = 0; k < search.size(); ++k)
      for (int b = 0; b < 256; ++b)
        if (map[b] == (unsigned char)search[k]) map[b] = (unsigned char)replFor(k);
    for (auto& ch : s) ch = (char)map[(unsigned char)ch];
  }
  retChanged(c, 2, std::move(s));
}

void keepOrRemove(Ctx& c, bool keep) {
  const std::string& set = strArg(c, 1);
  const std::string& s = strArg(c, 2);
  std::string out;
  for (char ch : s)
    if ((set.find(ch) != std::string::npos) == keep) out += ch;
  c.ret(str(std::move(out)));
}
void fnCharrem(Ctx& c) { keepOrRemove(c, false); }
void fnCharonly(Ctx& c) { keepOrRemove(c, true); }

void fnCharlist(Ctx& c) {
  std::array<bool, 256> seen{};
  std::string out;
  for (unsigned char ch : strArg(c, 1))
    if (!seen[ch]) seen[ch] = true, out += (char)ch;
  c.ret(str(std::move(out)));
}

void fnCharslist(Ctx& c) {
  std::array<bool, 256> seen{};
  for (unsigned char ch : strArg(c, 1)) seen[ch] = true;
  std::string out;
  // Unlike CHARLIST, the characters come out in byte order.
  for (int i = 0; i < 256; ++i)
    if (seen[i]) out += (char)i;
  c.ret(str(std::move(out)));
}

void fnCharnolist(Ctx& c) {
  std::array<bool, 256> seen{};
  for (unsigned char ch : strArg(c, 1)) seen[ch] = true;
  std::string out;
  // Every byte value that does not occur in the text, in byte order.
  for (int i = 0; i < 256; ++i)
    if (!seen[i]) out += (char)i;
  c.ret(str(std::move(out)));
}

void fnCharhist(Ctx& c) {
  Value a = newArray(256);
  std::array<int64_t, 256> n{};
  for (unsigned char ch : strArg(c, 1)) ++n[ch];
  // The array has 256 counts, indexed by the character code from 0, so code c is at index c.
  for (int i = 0; i < 256; ++i) arr(a)->items[i] = intValue(n[i]);
  c.ret(std::move(a));
}

// CHARONE( [chars], text ): runs of one repeated character shrink to one.
void fnCharone(Ctx& c) {
  // With a single argument that argument is the text, and every repeated character collapses. With
  // a set, only the characters in it collapse. For example, "aabbb" with the set "b" gives "aab".
  bool hasSet = c.argc() >= 2;
  const std::string& set = hasSet ? strArg(c, 1) : emptyStdString();
  const std::string& s = strArg(c, hasSet ? 2 : 1);
  std::string out;
  for (char ch : s) {
    if (!out.empty() && out.back() == ch && (!hasSet || set.find(ch) != std::string::npos)) continue;
    out += ch;
  }
  c.ret(str(std::move(out)));
}

void fnCharmirr(Ctx& c) {
  std::string s = strArg(c, 1);
  size_t end = s.size();
  // Trailing spaces are left out of the reversal and stay at the end: "ab  " with the flag gives
  // "ba  ".
  if (logArg(c, 2, false))
    while (end > 0 && s[end - 1] == ' ') --end;
  std::reverse(s.begin(), s.begin() + (long)end);
  retChanged(c, 1, std::move(s));
}

void fnCharswap(Ctx& c) {
  std::string s = strArg(c, 1);
  // Swaps neighbouring pairs. An odd last character stays where it is.
  for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
  retChanged(c, 1, std::move(s));
}

void everyOther(Ctx& c, size_t first) {
  const std::string& s = strArg(c, 1);
  std::string out;
  for (size_t i = first; i < s.size(); i += 2) out += s[i];
  c.ret(str(std::move(out)));
}
// 0-based index 1 means 1-based positions 2, 4, 6 and so on. CHARODD takes 1, 3, 5 and so on.
void fnChareven(Ctx& c) { everyOther(c, 1); }
void fnCharodd(Ctx& c) { everyOther(c, 0); }

// CHARMIX( a, [b] ): a's characters each followed by the next of b (cyclic).
void fnCharmix(Ctx& c) {
  const std::string& a = strArg(c, 1);
  // A missing or empty second text becomes one space. For example, "abc" and "12" give "a1b2c1".
  std::string b = c.arg(2).isString() && c.arg(2).strLen() ? c.arg(2).str() : std::string(" ");
  std::string out;
  for (size_t i = 0; i < a.size(); ++i) {
    out += a[i];
    out += b[i % b.size()];
  }
  c.ret(str(std::move(out)));
}

void fnCharsort(Ctx& c) {
  std::string s = strArg(c, 1);
  size_t elem = (size_t)std::max<int64_t>(1, intArg(c, 2, 1));
  bool desc = logArg(c, 7, false);
  std::vector<std::string> parts;
  // Only whole elements are sorted. A shorter remainder is appended after them as it was.
  for (size_t i = 0; i + elem <= s.size(); i += elem) parts.push_back(s.substr(i, elem));
  std::string rest = s.substr(parts.size() * elem);
  std::stable_sort(parts.begin(), parts.end(), [desc](const std::string& x, const std::string& y) {
    return desc ? y < x : x < y;
  });
  std::string out;
  for (auto& p : parts) out += p;
  retChanged(c, 1, out + rest);
}

// ---- byte arithmetic ----------------------------------------------------------

template <int Op>
void charOp(Ctx& c) {
  std::string s = strArg(c, 1);
  const std::string& k = strArg(c, 2);
  // An empty key returns the text unchanged. Otherwise the key repeats across the text.
  if (k.empty()) return c.ret(str(std::move(s)));
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char a = (unsigned char)s[i], b = (unsigned char)k[i % k.size()];
    // Op selects the operation: 0 adds and 1 subtracts, both wrapping modulo 256, 2 is AND, 3 is
    // OR, and anything else is XOR.
    unsigned char r = Op == 0 ? (unsigned char)(a + b) : Op == 1 ? (unsigned char)(a - b) : Op == 2 ? (a & b)
                      : Op == 3 ? (a | b) : (a ^ b);
    s[i] = (char)r;
  }
  retChanged(c, 1, std::move(s));
}

void fnCharnot(Ctx& c) {
  std::string s = strArg(c, 1);
  for (auto& ch : s) ch = (char)~ch;
  retChanged(c, 1, std::move(s));
}

template <int Op>
void charShift(Ctx& c) {
  std::string s = strArg(c, 1);
  // The shift count is taken modulo 8, so 8 shifts by 0 and 9 shifts by 1.
  int n = (int)(intArg(c, 2, 1) & 7);
  for (auto& ch : s) {
    unsigned char a = (unsigned char)ch;
    switch (Op) {
      case 0: a = (unsigned char)(a << n); break;                      // SHL
      case 1: a = (unsigned char)(a >> n); break;                      // SHR
      // The masked complement makes a count of 0 shift by 0 instead of 8. With a count of 1, RLL
      // turns 0x81 into 0x03.
      case 2: a = (unsigned char)((a << n) | (a >> ((8 - n) & 7))); break;   // RLL
      default: a = (unsigned char)((a >> n) | (a << ((8 - n) & 7))); break;  // RLR
    }
    ch = (char)a;
  }
  c.ret(str(std::move(s)));
}

// ---- padding, centring, justification --------------------------------------

void ctPad(Ctx& c, bool left) {
  const std::string& s = strArg(c, 1);
  int64_t n = intArg(c, 2, 0);
  char fill = charArg(c, 3, ' ');
  // A length of 0 or less gives an empty text.
  if (n <= 0) return c.ret(str(""));
  if (tooLong(c, (double)n)) return;
  // A shorter length truncates. PADLEFT keeps the last n characters and PADRIGHT the first n, so
  // PADLEFT("abcdef", 3) gives "def".
  if ((size_t)n <= s.size()) return c.ret(str(left ? s.substr(s.size() - (size_t)n) : s.substr(0, (size_t)n)));
  std::string pad((size_t)n - s.size(), fill);
  c.ret(str(left ? pad + s : s + pad));
}
void fnPadleft(Ctx& c) { ctPad(c, true); }
void fnPadright(Ctx& c) { ctPad(c, false); }

// CENTER( text, [width], [fill], [fill the right too] )
void fnCenter(Ctx& c) {
  std::string s = strArg(c, 1);
  size_t b = s.find_first_not_of(' ');
  // Spaces are trimmed from both ends before centring.
  s = b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
  // The default width is the current terminal width.
  int64_t n = intArg(c, 2, terminal().maxCol() + 1);
  char fill = charArg(c, 3, ' ');
  bool both = logArg(c, 4, false);
  // When there is no room for fill, the trimmed text is returned.
  if (n <= (int64_t)s.size()) return c.ret(str(s));
  if (tooLong(c, (double)n)) return;
  size_t extra = (size_t)n - s.size();
  // The left side gets half the extra fill, rounded down. The right side gets the rest only when
  // asked. For "ab" centred in 7, 2 fill characters go left and 3 go right.
  std::string out(extra / 2, fill);
  out += s;
  if (both) out.append(extra - extra / 2, fill);
  c.ret(str(std::move(out)));
}

size_t countLead(const std::string& s, char ch) {
  size_t i = 0;
  while (i < s.size() && s[i] == ch) ++i;
  return i;
}
size_t countTrail(const std::string& s, char ch) {
  size_t i = 0;
  while (i < s.size() && s[s.size() - 1 - i] == ch) ++i;
  return i;
}

void fnCountleft(Ctx& c) { c.ret(intValue((int64_t)countLead(strArg(c, 1), charArg(c, 2, ' ')))); }
void fnCountright(Ctx& c) { c.ret(intValue((int64_t)countTrail(strArg(c, 1), charArg(c, 2, ' ')))); }

void fnJustleft(Ctx& c) {
  const std::string& s = strArg(c, 1);
  char ch = charArg(c, 2, ' ');
  size_t n = countLead(s, ch);
  // Leading fill characters move to the end, so the length is kept.
  retChanged(c, 1, s.substr(n) + std::string(n, ch));
}
void fnJustright(Ctx& c) {
  const std::string& s = strArg(c, 1);
  char ch = charArg(c, 2, ' ');
  size_t n = countTrail(s, ch);
  retChanged(c, 1, std::string(n, ch) + s.substr(0, s.size() - n));
}

void remEnds(Ctx& c, bool left, bool right) {
  const std::string& s = strArg(c, 1);
  char ch = charArg(c, 2, ' ');
  size_t a = left ? countLead(s, ch) : 0;
  // When the whole text is fill, the trailing count is skipped so the fill is not counted twice.
  // The result is then empty.
  size_t b = right && a < s.size() ? countTrail(s, ch) : 0;
  if (a >= s.size()) return c.ret(str(""));
  c.ret(str(s.substr(a, s.size() - a - b)));
}
void fnRemall(Ctx& c) { remEnds(c, true, true); }
void fnRemleft(Ctx& c) { remEnds(c, true, false); }
void fnRemright(Ctx& c) { remEnds(c, false, true); }

// REPLALL( text, new char, [old char] ): the old characters at the ends
// become the new one.
void replEnds(Ctx& c, bool left, bool right) {
  std::string s = strArg(c, 1);
  char to = charArg(c, 2, ' ');
  char from = charArg(c, 3, ' ');
  size_t a = left ? countLead(s, from) : 0;
  size_t b = right ? countTrail(s, from) : 0;
  // Only the runs of the old character at the ends change. The length is kept.
  for (size_t i = 0; i < a; ++i) s[i] = to;
  for (size_t i = 0; i < b; ++i) s[s.size() - 1 - i] = to;
  retChanged(c, 1, std::move(s));
}
void fnReplall(Ctx& c) { replEnds(c, true, true); }
void fnReplleft(Ctx& c) { replEnds(c, true, false); }
void fnReplright(Ctx& c) { replEnds(c, false, true); }

// EXPAND( text, [n], [char] ): n fill characters between neighbours.
void fnExpand(Ctx& c) {
  const std::string& s = strArg(c, 1);
  int64_t n = std::max<int64_t>(1, intArg(c, 2, 1));
  char fill = charArg(c, 3, ' ');
  // A text given as the second argument is the fill character, with a count of 1.
  if (c.arg(2).isString()) fill = charArg(c, 2, ' '), n = 1;
  // The size check uses the length times n+1, which is slightly above the real result.
  if (tooLong(c, (double)s.size() * (double)(n + 1))) return;
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i) out.append((size_t)n, fill);
    out += s[i];
  }
  c.ret(str(std::move(out)));
}

// TABEXPAND( text, [tab width], [fill] ): tabs become fill characters up to
// the next tab stop; line ends restart the column.
void fnTabexpand(Ctx& c) {
  const std::string& s = strArg(c, 1);
  int64_t w = intArg(c, 2, 8);
  // A tab width below 1 falls back to 8.
  if (w < 1) w = 8;
  char fill = charArg(c, 3, ' ');
  std::string out;
  size_t col = 0;
  for (char ch : s) {
    if (ch == '\t') {
      // Fills up to the next multiple of the tab width. At column 3 with a width of 8, 5 fill
      // characters are added.
      size_t n = (size_t)w - col % (size_t)w;
      if (tooLong(c, (double)out.size() + (double)n)) return;
      out.append(n, fill);
      col += n;
    } else {
      out += ch;
      col = (ch == '\n' || ch == '\r') ? 0 : col + 1;
    }
  }
  c.ret(str(std::move(out)));
}

// ---- positions -------------------------------------------------------------------

// First position after `ignore` whose character passes (or, in the other
// mode, fails) the test; 0 when none.
template <bool (*Test)(unsigned char)>
void posOf(Ctx& c) {
  const std::string& s = strArg(c, 1);
  bool invert = logArg(c, 2, false);
  size_t ignore = (size_t)std::max<int64_t>(0, intArg(c, 3, 0));
  for (size_t i = ignore; i < s.size(); ++i)
    if (Test((unsigned char)s[i]) != invert) return c.ret(intValue((int64_t)i + 1));
  c.ret(intValue(0));
}
bool alphaCh(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool lowerCh(unsigned char ch) { return ch >= 'a' && ch <= 'z'; }
bool upperCh(unsigned char ch) { return ch >= 'A' && ch <= 'Z'; }

// POSRANGE( from char, to char, text, [outside], [ignore] )
void fnPosrange(Ctx& c) {
  unsigned char lo = (unsigned char)charArg(c, 1, 0), hi = (unsigned char)charArg(c, 2, 0);
  const std::string& s = strArg(c, 3);
  bool invert = logArg(c, 4, false);
  size_t ignore = (size_t)std::max<int64_t>(0, intArg(c, 5, 0));
  for (size_t i = ignore; i < s.size(); ++i) {
    unsigned char ch = (unsigned char)s[i];
    // Both bounds of the range are inclusive.
    if ((ch >= lo && ch <= hi) != invert) return c.ret(intValue((int64_t)i + 1));
  }
  c.ret(intValue(0));
}

// A position argument that counts from 1, defaulting to the last character.
size_t posArg(const Ctx& c, int i, size_t len) {
  int64_t p = intArg(c, i, (int64_t)len);
  // A missing position or one below 1 means the last character. A position beyond the text is
  // returned as it is, and callers check it.
  if (p < 1) p = (int64_t)len;
  return (size_t)p;
}

void fnPoschar(Ctx& c) {
  std::string s = strArg(c, 1);
  char ch = charArg(c, 2, 0);
  // A missing text or character argument returns the text unchanged.
  if (!c.arg(1).isString() || (!c.arg(2).isString() && !c.arg(2).isNumber())) return c.ret(str(s));
  size_t p = posArg(c, 3, s.size());
  if (p >= 1 && p <= s.size()) s[p - 1] = ch;
  retChanged(c, 1, std::move(s));
}

// POSDEL( text, [start], length ): without a start the characters go from
// the end.
void fnPosdel(Ctx& c) {
  const std::string& s = strArg(c, 1);
  int64_t len = std::max<int64_t>(0, intArg(c, 3, 0));
  // Without a start, the last len characters are removed: "abcdef" with length 2 starts at 5 and
  // gives "abcd".
  int64_t start = c.arg(2).isNumber() ? intArg(c, 2, 1) : (int64_t)s.size() - len + 1;
  // A start outside the text returns it unchanged. erase cuts a length that runs past the end down
  // to the end.
  if (start < 1 || (size_t)start > s.size()) return c.ret(str(s));
  std::string out = s;
  out.erase((size_t)start - 1, (size_t)len);
  c.ret(str(std::move(out)));
}

void fnPosins(Ctx& c) {
  const std::string& s = strArg(c, 1);
  const std::string& ins = strArg(c, 2);
  // Without a position the insert goes at the end. Positions run from 1 to the length plus 1.
  int64_t p = c.arg(3).isNumber() ? intArg(c, 3, 1) : (int64_t)s.size() + 1;
  if (p < 1 || (size_t)p > s.size() + 1) return c.ret(str(s));
  std::string out = s;
  out.insert((size_t)p - 1, ins);
  c.ret(str(std::move(out)));
}

// POSREPL( text, replacement, [start] ): without a start the replacement
// ends at the last character.
void fnPosrepl(Ctx& c) {
  std::string s = strArg(c, 1);
  const std::string& r = strArg(c, 2);
  // Without a start the replacement lines up with the end. A replacement longer than the text
  // pulls the start down to 1.
  int64_t p = c.arg(3).isNumber() ? intArg(c, 3, 1) : (int64_t)s.size() - (int64_t)r.size() + 1;
  if (p < 1) p = 1;
  if ((size_t)p > s.size() + 1) return c.ret(str(s));
  size_t at = (size_t)p - 1;
  // A replacement running past the end first pads the text with spaces: "abc" with "XYZ" at 2
  // gives "aXYZ".
  if (at + r.size() > s.size()) s.resize(at + r.size(), ' ');
  s.replace(at, r.size(), r);
  retChanged(c, 1, std::move(s));
}

void fnPosdiff(Ctx& c) {
  const std::string& a = strArg(c, 1);
  const std::string& b = strArg(c, 2);
  size_t ignore = (size_t)std::max<int64_t>(0, intArg(c, 3, 0));
  size_t n = std::max(a.size(), b.size());
  for (size_t i = ignore; i < n; ++i)
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) return c.ret(intValue((int64_t)i + 1));
  c.ret(intValue(0));
}

void fnPosequal(Ctx& c) {
  const std::string& a = strArg(c, 1);
  const std::string& b = strArg(c, 2);
  size_t n = std::min(a.size(), b.size());
  // The required run defaults to the common length, which means all of it must match.
  size_t run = (size_t)std::max<int64_t>(1, intArg(c, 3, (int64_t)n));
  size_t ignore = (size_t)std::max<int64_t>(0, intArg(c, 4, 0));
  size_t count = 0;
  for (size_t i = ignore; i < n; ++i) {
    count = a[i] == b[i] ? count + 1 : 0;
    // Returns the 1-based start of the run. A run of 2 completed at index 4 starts at index 3, so
    // the result is 4.
    if (count == run) return c.ret(intValue((int64_t)(i - run + 2)));
  }
  c.ret(intValue(0));
}

void fnRangerem(Ctx& c) {
  unsigned char lo = (unsigned char)charArg(c, 1, 0), hi = (unsigned char)charArg(c, 2, 0);
  std::string out;
  for (unsigned char ch : strArg(c, 3)) {
    // A low bound above the high bound wraps around: the range is lo..255 together with 0..hi.
    bool in = lo <= hi ? (ch >= lo && ch <= hi) : (ch >= lo || ch <= hi);
    if (!in) out += (char)ch;
  }
  c.ret(str(std::move(out)));
}

void fnRangerepl(Ctx& c) {
  unsigned char lo = (unsigned char)charArg(c, 1, 0), hi = (unsigned char)charArg(c, 2, 0);
  std::string s = strArg(c, 3);
  char to = charArg(c, 4, ' ');
  for (auto& ch : s) {
    unsigned char u = (unsigned char)ch;
    bool in = lo <= hi ? (u >= lo && u <= hi) : (u >= lo || u <= hi);
    if (in) ch = to;
  }
  retChanged(c, 3, std::move(s));
}

// ---- small helpers ----------------------------------------------------------------

void fnAsciisum(Ctx& c) {
  int64_t n = 0;
  for (unsigned char ch : strArg(c, 1)) n += ch;
  c.ret(intValue(n));
}

void fnAscpos(Ctx& c) {
  const std::string& s = strArg(c, 1);
  size_t p = posArg(c, 2, s.size());
  // A position outside the text gives 0.
  c.ret(intValue(p >= 1 && p <= s.size() ? (unsigned char)s[p - 1] : 0));
}

void fnValpos(Ctx& c) {
  const std::string& s = strArg(c, 1);
  size_t p = posArg(c, 2, s.size());
  char ch = p >= 1 && p <= s.size() ? s[p - 1] : 0;
  // The value of a digit, and 0 for any other character.
  c.ret(intValue(ch >= '0' && ch <= '9' ? ch - '0' : 0));
}

// ADDASCII( text, value, [position], [carry] ): adds to one character's code.
void fnAddascii(Ctx& c) {
  std::string s = strArg(c, 1);
  int64_t add = intArg(c, 2, 0);
  size_t p = posArg(c, 3, s.size());
  bool carry = logArg(c, 4, false);
  if (p >= 1 && p <= s.size()) {
    size_t i = p - 1;
    int64_t v = (unsigned char)s[i] + add;
    s[i] = (char)(v & 0xFF);
    while (carry && i > 0 && (v > 255 || v < 0)) {
      // A sum above 255 carries its multiple of 256 into the previous character. A negative sum
      // borrows 1 from it. The loop continues leftward while there is an overflow. For example,
      // adding 1 to the last character of "a\xFF" gives 0x00 there and changes the "a" to "b".
      int64_t k = v > 255 ? v / 256 : -1;
      --i;
      v = (unsigned char)s[i] + k;
      s[i] = (char)(v & 0xFF);
    }
  }
  retChanged(c, 1, std::move(s));
}

// '?' matches any one character. '*' tries every remaining split, including an empty one and the
// very end, and backtracks by recursion. A match needs the whole subject to be used up.
bool wildMatch(const char* p, const char* pe, const char* s, const char* se) {
  while (p < pe) {
    if (*p == '*') {
      ++p;
      for (const char* t = s; t <= se; ++t)
        if (wildMatch(p, pe, t, se)) return true;
      return false;
    }
    if (s >= se) return false;
    if (*p != '?' && *p != *s) return false;
    ++p, ++s;
  }
  return s == se;
}

void fnLike(Ctx& c) {
  const std::string& w = strArg(c, 1);
  const std::string& s = strArg(c, 2);
  // If either argument is not a text, the result is false.
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(Value::logical(false));
  c.ret(Value::logical(wildMatch(w.data(), w.data() + w.size(), s.data(), s.data() + s.size())));
}

// BLANK( value, [keep length] ): the empty value of the same type.
void fnBlank(Ctx& c) {
  const Value& v = c.arg(1);
  bool keep = logArg(c, 2, false);
  if (v.isString()) return c.ret(str(keep ? std::string(v.strLen(), ' ') : std::string()));
  if (v.isNumber()) return c.ret(intValue(0));
  if (v.isDate()) return c.ret(Value::date(0));
  if (v.isLogical()) return c.ret(Value::logical(false));
  if (v.isArray()) return c.ret(newArray(0));
  // Any other type gives false.
  c.ret(Value::logical(false));
}

// STRSWAP( @a, @b ): exchanges the characters of two texts up to the
// shorter length.
void fnStrswap(Ctx& c) {
  std::string a = strArg(c, 1), b = strArg(c, 2);
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) std::swap(a[i], b[i]);
  // Both texts go back through their by-reference arguments. The function itself returns an empty
  // text.
  c.store(1, str(a));
  c.store(2, str(b));
  c.ret(str(""));
}

void fnCsetatmupa(Ctx& c) {
  bool old = state().atMultiPass;
  // Returns the previous setting. Only a logical argument changes it.
  if (c.arg(1).isLogical()) state().atMultiPass = c.arg(1).u.l;
  c.ret(Value::logical(old));
}

void fnSetatlike(Ctx& c) {
  int old = state().atLikeMode;
  if (c.arg(1).isNumber()) state().atLikeMode = (int)intArg(c, 1, 0);
  // When the second argument is passed by reference, a non-empty text in it sets the wildcard. The
  // current wildcard is then written back to it. The mode returned is the one before the call.
  if (c.isByRef(2)) {
    Value cur = c.arg(2);
    if (cur.isString() && cur.strLen()) state().atLikeChar = cur.str()[0];
    c.store(2, str(std::string(1, state().atLikeChar)));
  } else if (c.arg(2).isString() && c.arg(2).strLen()) {
    state().atLikeChar = c.arg(2).str()[0];
  }
  c.ret(intValue(old));
}

void fnCsetargerr(Ctx& c) {
  int old = state().argErrorMode;
  // Returns the previous mode. Only a numeric argument changes it.
  if (c.arg(1).isNumber()) state().argErrorMode = (int)intArg(c, 1, 0);
  c.ret(intValue(old));
}

const FuncDef kCtStringFunctions[] = {
    {"ATNUM", fnAtnum},
    {"AFTERATNUM", fnAfteratnum},
    {"BEFORATNUM", fnBeforatnum},
    {"ATREPL", fnAtrepl},
    {"NUMAT", fnNumat},
    {"CHARREPL", fnCharrepl},
    {"CHARREM", fnCharrem},
    {"CHARONLY", fnCharonly},
    {"CHARLIST", fnCharlist},
    {"CHARSLIST", fnCharslist},
    {"CHARNOLIST", fnCharnolist},
    {"CHARHIST", fnCharhist},
    {"CHARONE", fnCharone},
    {"CHARMIRR", fnCharmirr},
    {"CHARSWAP", fnCharswap},
    {"CHAREVEN", fnChareven},
    {"CHARODD", fnCharodd},
    {"CHARMIX", fnCharmix},
    {"CHARSORT", fnCharsort},
    {"CHARADD", charOp<0>},
    {"CHARSUB", charOp<1>},
    {"CHARAND", charOp<2>},
    {"CHAROR", charOp<3>},
    {"CHARXOR", charOp<4>},
    {"CHARNOT", fnCharnot},
    {"CHARSHL", charShift<0>},
    {"CHARSHR", charShift<1>},
    {"CHARRLL", charShift<2>},
    {"CHARRLR", charShift<3>},
    {"PADLEFT", fnPadleft},
    {"PADRIGHT", fnPadright},
    {"CENTER", fnCenter},
    {"COUNTLEFT", fnCountleft},
    {"COUNTRIGHT", fnCountright},
    {"JUSTLEFT", fnJustleft},
    {"JUSTRIGHT", fnJustright},
    {"REMALL", fnRemall},
    {"REMLEFT", fnRemleft},
    {"REMRIGHT", fnRemright},
    {"REPLALL", fnReplall},
    {"REPLLEFT", fnReplleft},
    {"REPLRIGHT", fnReplright},
    {"EXPAND", fnExpand},
    {"TABEXPAND", fnTabexpand},
    {"POSALPHA", posOf<alphaCh>},
    {"POSLOWER", posOf<lowerCh>},
    {"POSUPPER", posOf<upperCh>},
    {"POSRANGE", fnPosrange},
    {"POSCHAR", fnPoschar},
    {"POSDEL", fnPosdel},
    {"POSINS", fnPosins},
    {"POSREPL", fnPosrepl},
    {"POSDIFF", fnPosdiff},
    {"POSEQUAL", fnPosequal},
    {"RANGEREM", fnRangerem},
    {"RANGEREPL", fnRangerepl},
    {"ASCIISUM", fnAsciisum},
    {"ASCPOS", fnAscpos},
    {"VALPOS", fnValpos},
    {"ADDASCII", fnAddascii},
    {"LIKE", fnLike},
    {"BLANK", fnBlank},
    {"STRSWAP", fnStrswap},
    {"CSETATMUPA", fnCsetatmupa},
    {"SETATLIKE", fnSetatlike},
    {"CSETARGERR", fnCsetargerr},
};

}  // namespace

// Lets other CT files search with the same multi-pass and wildcard rules as ATNUM and NUMAT.
std::vector<size_t> atOccurrences(const std::string& needle, const std::string& hay, size_t ignore, size_t limit) {
  return occurrences(needle, hay, ignore, limit);
}

XB_REGISTER("", kCtStringFunctions);

}  // namespace xb::rtl::ct

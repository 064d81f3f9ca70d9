// CT string layout functions: moving an occurrence to a column (ATADJUST),
// replacing by positional correlation of two texts (CHARRELREP), widening
// the gaps between words (CHARSPREAD) and turning runs of fill characters
// back into tabs (TABPACK, the inverse of TABEXPAND).
//
// Like the rest of the CT string family, wrong arguments give a neutral
// result (an empty text or the text unchanged), never an error.
#include <algorithm>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

Value str(std::string s) { return Value::string(std::move(s)); }

// ATADJUST( search, text, column, [n], [ignore], [fill] ): moves the n-th
// occurrence (default the last) so that it starts at the column, by
// inserting fill characters before it or by removing fill characters in
// front of it. Anything else than fill characters in the way leaves the
// text as it is.
void fnAtadjust(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString() || !c.arg(3).isNumber()) return c.ret(str(""));
  const std::string& needle = strArg(c, 1);
  const std::string& s = strArg(c, 2);
  int64_t column = intArg(c, 3, 0);
  int64_t n = std::max<int64_t>(0, intArg(c, 4, 0));
  int64_t ignore = std::max<int64_t>(0, intArg(c, 5, 0));
  char fill = charArg(c, 6, ' ');
  if ((size_t)ignore >= s.size() || column < 1) return c.ret(c.arg(2));
  auto occ = atOccurrences(needle, s, (size_t)ignore, (size_t)n);
  if (occ.empty() || (n > 0 && occ.size() < (size_t)n)) return c.ret(c.arg(2));
  size_t at = occ.back(), want = (size_t)column - 1;
  if (at == want) return c.ret(c.arg(2));
  if (at > want) {
    for (size_t i = want; i < at; ++i)
      if (s[i] != fill) return c.ret(c.arg(2));
    return c.ret(str(s.substr(0, want) + s.substr(at)));
  }
  if (tooLong(c, (double)s.size() + (double)(want - at))) return;
  c.ret(str(s.substr(0, at) + std::string(want - at, fill) + s.substr(at)));
}

// CHARRELREP( search 1, text 1, search 2, text 2, replacement ): wherever
// search 1 stands in text 1 at the same place as search 2 in text 2, that
// occurrence in text 2 is overwritten by the replacement (its last
// character repeated when it is shorter). Text 2 keeps its length; a @
// text 2 is changed in place (CSETREF).
void fnCharrelrep(Ctx& c) {
  const std::string& s1 = strArg(c, 1);
  const std::string& t1 = strArg(c, 2);
  const std::string& s2 = strArg(c, 3);
  const std::string& t2 = strArg(c, 4);
  const std::string& repl = strArg(c, 5);
  if (!c.arg(4).isString()) return c.ret(str(""));
  std::string out = t2;
  if (s1.empty() || s2.empty() || repl.empty()) return c.ret(str(std::move(out)));
  for (size_t p = 0; p + s2.size() <= t2.size() && p + s1.size() <= t1.size();) {
    if (t1.compare(p, s1.size(), s1) == 0 && t2.compare(p, s2.size(), s2) == 0) {
      for (size_t k = 0; k < s2.size(); ++k) out[p + k] = repl[std::min(k, repl.size() - 1)];
      p += s2.size();
    } else {
      ++p;
    }
  }
  retChanged(c, 4, std::move(out));
}

// CHARSPREAD( text, length, [delimiter] ): widens every run of delimiters
// (default blank) until the text is `length` long. The gaps grow evenly;
// the gaps that get one more are those in the middle.
void fnCharspread(Ctx& c) {
  const std::string& s = strArg(c, 1);
  if (s.empty()) return c.ret(str(""));
  int64_t want = intArg(c, 2, -1);
  if (want < 0 || (size_t)want <= s.size()) return c.ret(c.arg(1));
  char delim = charArg(c, 3, ' ');
  size_t gaps = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == delim && (i == 0 || s[i - 1] != delim)) ++gaps;
  if (gaps == 0) return c.ret(c.arg(1));
  if (tooLong(c, (double)want)) return;
  size_t extra = (size_t)want - s.size();
  size_t each = extra / gaps, rest = extra % gaps;
  size_t skip = (gaps + 1 - rest) / 2;   // gaps before the ones that get one more
  std::string out;
  out.reserve((size_t)want);
  size_t gap = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == delim && (i + 1 == s.size() || s[i + 1] != delim)) {
      size_t add = each + (gap >= skip && gap < skip + rest ? 1 : 0);
      out.append(add, delim);
      ++gap;
    }
  }
  c.ret(str(std::move(out)));
}

// TABPACK( text, [tab width], [fill], [line end], [tab char], [ignore 141] ):
// a run of fill characters (default blank) that reaches a tab stop becomes
// one tab character. Line ends (CR and LF, or the line end given) start
// the column again; a soft line end (141) does too unless ignored.
void fnTabpack(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  const std::string& s = strArg(c, 1);
  int64_t w = intArg(c, 2, 8);
  if (w < 1) w = 8;
  char fill = charArg(c, 3, ' ');
  std::string eol = c.arg(4).isString() && c.arg(4).strLen() ? c.arg(4).str() : std::string();
  char tab = charArg(c, 5, '\t');
  bool ignoreSoft = logArg(c, 6, false);
  std::string out;
  size_t col = 0, pending = 0;
  auto flush = [&] {
    out.append(pending, fill);
    pending = 0;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    bool lineEnd = eol.empty() ? (ch == '\r' || ch == '\n') : s.compare(i, eol.size(), eol) == 0;
    if (lineEnd || (!ignoreSoft && (unsigned char)ch == 141)) {
      flush();
      size_t n = lineEnd && !eol.empty() ? eol.size() : 1;
      out.append(s, i, n);
      i += n - 1;
      col = 0;
    } else if (ch == tab) {
      pending = 0;   // the tab covers the fill characters before it
      out += tab;
      col += (size_t)w - col % (size_t)w;
    } else if (ch == fill) {
      ++pending;
      if (++col % (size_t)w == 0) {
        out += tab;
        pending = 0;
      }
    } else {
      flush();
      out += ch;
      ++col;
    }
  }
  flush();
  c.ret(str(std::move(out)));
}

const FuncDef kCtRestStringFunctions[] = {
    {"ATADJUST", fnAtadjust},
    {"CHARRELREP", fnCharrelrep},
    {"CHARSPREAD", fnCharspread},
    {"TABPACK", fnTabpack},
};

}  // namespace

XB_REGISTER("", kCtRestStringFunctions);

}  // namespace xb::rtl::ct

// Memo text: whole-file reads and writes (MEMOREAD, MEMOWRIT and the HB_
// variants), the memo line layout (MEMOLINE, MLCOUNT, MLPOS, MLCTOPOS,
// MPOSTOLC), line-end translation (MEMOTRAN, HARDCR) and the line ends
// themselves (HB_EOL, HB_OSNEWLINE).
//
// File form: MEMOWRIT writes the text and, only when all of it was written,
// one end-of-file byte 0x1A; MEMOREAD drops exactly one trailing 0x1A. The
// HB_ variants leave the bytes alone.
//
// Line layout: lines end at the line end in force (SET EOL, hb_eol()) or wrap
// at the width: at the last blank that still fits (the blank stays on the
// line), at a blank just past the width (the blank is dropped), or inside a
// word longer than the width. Tabs advance to the next multiple of the tab
// size and come back as blanks; returned lines are padded to the width.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "rtl/file_support.h"
#include "rtl/native_helpers.h"
#include "vm/api.h"

namespace xb {
namespace {

using rtl::setFileError;
using rtl::setFileErrorFromErrno;

constexpr char kEof = 0x1A;

bool readWholeFile(const std::string& name, std::string& out) {
  out.clear();
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setFileErrorFromErrno(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    setFileError(5);
    ::close(fd);
    return false;
  }
  if (st.st_size > 0) out.reserve((size_t)st.st_size);
  char buf[1 << 16];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      setFileErrorFromErrno(errno);
      ::close(fd);
      out.clear();
      return false;
    }
    if (r == 0) break;
    out.append(buf, (size_t)r);
  }
  ::close(fd);
  setFileError(0);
  return true;
}

bool writeWholeFile(const std::string& name, const std::string& text, bool withEof) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    setFileErrorFromErrno(errno);
    return false;
  }
  // Exclusive use while writing, as far as the platform's advisory locks go.
  flock(fd, LOCK_EX | LOCK_NB);
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      setFileErrorFromErrno(w < 0 ? errno : ENOSPC);
      ok = false;
      break;
    }
    done += (size_t)w;
  }
  if (ok && withEof) {
    for (;;) {
      ssize_t w = ::write(fd, &kEof, 1);
      if (w < 0 && errno == EINTR) continue;
      if (w != 1) {
        setFileErrorFromErrno(w < 0 ? errno : ENOSPC);
        ok = false;
      }
      break;
    }
  }
  if (::close(fd) != 0 && ok) {
    setFileErrorFromErrno(errno);
    ok = false;
  }
  if (ok) setFileError(0);
  return ok;
}

void fnMemoRead(Ctx& c) {
  std::string s;
  if (c.arg(1).isString()) readWholeFile(c.arg(1).str(), s);
  if (!s.empty() && s.back() == kEof) s.pop_back();
  c.ret(Value::string(std::move(s)));
}

void fnHbMemoRead(Ctx& c) {
  std::string s;
  if (c.arg(1).isString()) readWholeFile(c.arg(1).str(), s);
  c.ret(Value::string(std::move(s)));
}

// MEMOWRIT( name, text [, lEof = .T. ] )
void fnMemoWrit(Ctx& c) {
  bool ok = c.arg(1).isString() && c.arg(2).isString() && !c.arg(1).str().empty() &&
            writeWholeFile(c.arg(1).str(), c.arg(2).str(), c.arg(3).isLogical() ? c.arg(3).asBool() : true);
  c.ret(Value::logical(ok));
}

void fnHbMemoWrit(Ctx& c) {
  bool ok = c.arg(1).isString() && c.arg(2).isString() && !c.arg(1).str().empty() &&
            writeWholeFile(c.arg(1).str(), c.arg(2).str(), false);
  c.ret(Value::logical(ok));
}

// ---- line layout -------------------------------------------------------------

struct Layout {
  size_t width = 79;
  size_t tab = 4;
  bool wrap = true;
  std::string eol;
};

// Layout from ( width, tab, wrap ) at argument positions; missing or
// unusable values take the defaults.
// Widest line a script may ask for; padding lines wider than this would only
// exhaust memory.
constexpr size_t kMaxWidth = size_t(1) << 20;

Layout layoutArgs(const Ctx& c, int widthArg, int tabArg, int wrapArg) {
  Layout L;
  if (c.arg(widthArg).isNumber() && c.arg(widthArg).asInt() > 0)
    L.width = std::min((size_t)c.arg(widthArg).asInt(), kMaxWidth);
  if (c.arg(tabArg).isNumber() && c.arg(tabArg).asInt() > 0) L.tab = (size_t)c.arg(tabArg).asInt();
  if (L.tab >= L.width) L.tab = L.width > 1 ? L.width - 1 : 1;
  if (c.arg(wrapArg).isLogical()) L.wrap = c.arg(wrapArg).asBool();
  L.eol = settings().eol.empty() ? std::string("\n") : settings().eol;
  return L;
}

bool softBreakAt(std::string_view t, size_t i) {
  return (unsigned char)t[i] == 0x8D && i + 1 < t.size() && t[i + 1] == '\n';
}

// The line that starts at pos: its text is [pos, end), the next line starts
// at next. Call only with pos < t.size().
void nextLine(std::string_view t, size_t pos, const Layout& L, size_t& end, size_t& next) {
  size_t col = 0, lastBlank = std::string_view::npos;
  for (size_t i = pos; i < t.size(); ++i) {
    if (t.compare(i, L.eol.size(), L.eol) == 0) {
      end = i;
      next = i + L.eol.size();
      return;
    }
    if (softBreakAt(t, i)) {
      end = i;
      next = i + 2;
      return;
    }
    char ch = t[i];
    size_t w = ch == '\t' ? L.tab - (col % L.tab) : 1;
    if (col + w > L.width) {
      if (L.wrap && ch == ' ') {
        end = i;
        next = i + 1;
      } else if (L.wrap && lastBlank != std::string_view::npos) {
        end = next = lastBlank + 1;
      } else {
        end = next = (i == pos ? i + 1 : i);
      }
      return;
    }
    if (ch == ' ') lastBlank = i;
    col += w;
  }
  end = next = t.size();
}

// Start of line n (1-based); false when the text has no such line. Line 1 of
// an empty text exists (as an empty line).
bool findLine(std::string_view t, int64_t n, const Layout& L, size_t& start) {
  if (n < 1) return false;
  size_t pos = 0;
  for (int64_t k = 1; k < n; ++k) {
    if (pos >= t.size()) return false;
    size_t end, next;
    nextLine(t, pos, L, end, next);
    pos = next;
  }
  if (n > 1 && pos >= t.size()) return false;
  start = pos;
  return true;
}

std::string renderLine(std::string_view t, size_t from, size_t to, const Layout& L) {
  std::string out;
  out.reserve(L.width);
  for (size_t i = from; i < to; ++i) {
    if (t[i] == '\t') {
      size_t w = L.tab - (out.size() % L.tab);
      out.append(w, ' ');
    } else {
      out.push_back(t[i]);
    }
  }
  if (out.size() < L.width) out.append(L.width - out.size(), ' ');
  return out;
}

// MEMOLINE( text, width, line, tab, wrap )
void fnMemoLine(Ctx& c) {
  std::string_view t = c.arg(1).str();
  Layout L = layoutArgs(c, 2, 4, 5);
  int64_t n = c.arg(3).isNumber() ? c.arg(3).asInt() : 1;
  size_t start;
  if (!findLine(t, n, L, start)) {
    c.ret(Value::string(""));
    return;
  }
  size_t end = start, next;
  if (start < t.size()) nextLine(t, start, L, end, next);
  c.ret(Value::string(renderLine(t, start, end, L)));
}

// MLCOUNT( text, width, tab, wrap )
void fnMLCount(Ctx& c) {
  std::string_view t = c.arg(1).str();
  Layout L = layoutArgs(c, 2, 3, 4);
  int64_t n = 0;
  for (size_t pos = 0; pos < t.size(); ++n) {
    size_t end, next;
    nextLine(t, pos, L, end, next);
    pos = next;
  }
  c.ret(Value::integer(n));
}

// MLPOS( text, width, line, tab, wrap ): 1-based position where the line
// starts; past the last line, one past the end of the text.
void fnMLPos(Ctx& c) {
  std::string_view t = c.arg(1).str();
  Layout L = layoutArgs(c, 2, 4, 5);
  int64_t n = c.arg(3).isNumber() ? c.arg(3).asInt() : 1;
  size_t start;
  if (n < 1) n = 1;
  if (!findLine(t, n, L, start)) start = t.size();
  c.ret(Value::integer((int64_t)start + 1));
}

// Column (0-based, tabs expanded) of byte i within a line that starts at from.
size_t columnOf(std::string_view t, size_t from, size_t i, const Layout& L) {
  size_t col = 0;
  for (size_t k = from; k < i && k < t.size(); ++k) col += t[k] == '\t' ? L.tab - (col % L.tab) : 1;
  return col;
}

// MLCTOPOS( text, width, line, col, tab, wrap ): 1-based byte position of a
// line and 0-based column.
void fnMLCToPos(Ctx& c) {
  std::string_view t = c.arg(1).str();
  Layout L = layoutArgs(c, 2, 5, 6);
  int64_t n = c.arg(3).isNumber() ? c.arg(3).asInt() : 1;
  int64_t col = c.arg(4).asInt();
  size_t start;
  if (n < 1 || !findLine(t, n, L, start)) {
    c.ret(Value::integer((int64_t)t.size() + 1));
    return;
  }
  size_t end = start, next;
  if (start < t.size()) nextLine(t, start, L, end, next);
  size_t i = start;
  while (i < end && (int64_t)columnOf(t, start, i + 1, L) <= col) ++i;
  c.ret(Value::integer((int64_t)i + 1));
}

// MPOSTOLC( text, width, pos, tab, wrap ): { line, col } of a 1-based position.
void fnMPosToLC(Ctx& c) {
  std::string_view t = c.arg(1).str();
  Layout L = layoutArgs(c, 2, 4, 5);
  int64_t pos = c.arg(3).isNumber() ? c.arg(3).asInt() : 1;
  if (pos < 1) pos = 1;
  size_t target = (size_t)pos - 1;
  int64_t line = 1;
  size_t start = 0;
  while (start < t.size()) {
    size_t end, next;
    nextLine(t, start, L, end, next);
    if (target < next || next >= t.size()) break;
    start = next;
    ++line;
  }
  Value a = newArray(2);
  arr(a)->items[0] = Value::integer(line);
  arr(a)->items[1] = Value::integer((int64_t)columnOf(t, start, target, L));
  c.ret(std::move(a));
}

// MEMOTRAN( text, cHard = ";", cSoft = " " ): CR LF pairs and soft breaks
// (0x8D LF) replaced.
void fnMemoTran(Ctx& c) {
  std::string_view t = c.arg(1).str();
  std::string hard = c.arg(2).isString() ? c.arg(2).str() : std::string(";");
  std::string soft = c.arg(3).isString() ? c.arg(3).str() : std::string(" ");
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
      out += hard;
      ++i;
    } else if (softBreakAt(t, i)) {
      out += soft;
      ++i;
    } else {
      out.push_back(t[i]);
    }
    if (out.size() > rtl::kMaxString) return (void)rtl::tooLong(c, (double)out.size());
  }
  c.ret(Value::string(std::move(out)));
}

// HARDCR( text ): soft breaks become CR LF.
void fnHardCR(Ctx& c) {
  std::string s = c.arg(1).str();
  for (size_t i = 0; i + 1 < s.size(); ++i)
    if ((unsigned char)s[i] == 0x8D && s[i + 1] == '\n') s[i] = '\r';
  c.ret(Value::string(std::move(s)));
}

void fnHbEol(Ctx& c) { c.ret(Value::string(settings().eol.empty() ? std::string("\n") : settings().eol)); }
void fnHbOsNewLine(Ctx& c) { c.ret(Value::string("\n")); }

const FuncDef kMemoFunctions[] = {
    {"MEMOREAD", fnMemoRead},   {"HB_MEMOREAD", fnHbMemoRead}, {"MEMOWRIT", fnMemoWrit},
    {"HB_MEMOWRIT", fnHbMemoWrit}, {"MEMOLINE", fnMemoLine},  {"MLCOUNT", fnMLCount},
    {"MLPOS", fnMLPos},         {"MLCTOPOS", fnMLCToPos},      {"MPOSTOLC", fnMPosToLC},
    {"MEMOTRAN", fnMemoTran},   {"HARDCR", fnHardCR},          {"HB_EOL", fnHbEol},
    {"HB_OSNEWLINE", fnHbOsNewLine},
};

}  // namespace
XB_REGISTER("rtl_memo", kMemoFunctions);
}  // namespace xb

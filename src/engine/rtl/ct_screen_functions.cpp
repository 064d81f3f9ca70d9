// The CT screen functions: clearing and colouring regions (CLEAREOL,
// CLEARWIN, COLORWIN, COLORREPL, INVERTWIN, UNTEXTWIN, CHARWIN), reading and
// writing cells (SCREENATTR, SCREENSTR, STRSCREEN, SCREENMIX, SCREENTEXT,
// SCREENMARK), the screen to and from a file (SCREENFILE, FILESCREEN), the
// SAY family, the colour selection (STANDARD, ENHANCED, UNSELECTED), the
// cursor (SETRC, CSETCURS, SAVECURSOR, RESTCURSOR) and the clock of SHOWTIME.
// All coordinates are those of the selected window (ct_screen.h).
#include <algorithm>
#include <cctype>
#include <ctime>
#include <fstream>
#include <iterator>

#include "rtl/ct_screen.h"
#include "rtl/native_helpers.h"
#include "rtl/set_state.h"

namespace xb::rtl::ct {
namespace {

// SETCLEARA/SETCLEARB: what the clearing functions use by default.
int clearAttr = 7;
unsigned char clearChar = ' ';

// Coordinates and counts: far-off values stop at +-2^30, off every screen,
// so that positions computed from them cannot overflow.
int argInt(const Ctx& c, int i, int def) {
  return (int)std::clamp<int64_t>(intArg(c, i, def), -(int64_t(1) << 30), int64_t(1) << 30);
}

unsigned char charArgOf(const Ctx& c, int i, unsigned char def) {
  const Value& v = c.arg(i);
  if (v.isString() && v.strLen() > 0) return (unsigned char)v.str()[0];
  if (v.isNumber()) return (unsigned char)(v.asInt() & 0xFF);
  return def;
}

void retEmpty(Ctx& c) { c.ret(Value::string("")); }

// A region from arguments first..first+3: cursor position and the lower right
// corner of the window by default.
struct Region {
  int top, left, bottom, right;
};
Region regionArgs(const Ctx& c, int first) {
  Terminal& t = terminal();
  Region r;
  r.top = argInt(c, first, t.row());
  r.left = argInt(c, first + 1, t.col());
  r.bottom = argInt(c, first + 2, surfaceRows() - 1);
  r.right = argInt(c, first + 3, surfaceCols() - 1);
  r.bottom = std::min(r.bottom, surfaceRows() - 1);
  r.right = std::min(r.right, surfaceCols() - 1);
  return r;
}

template <typename F>
void eachCell(const Region& r, F f) {
  for (int row = std::max(r.top, 0); row <= r.bottom; ++row)
    for (int col = std::max(r.left, 0); col <= r.right; ++col) {
      Cell cell = cellAt(row, col);
      if (f(cell)) setCell(row, col, cell);
    }
}

void fnSetClearA(Ctx& c) {
  clearAttr = attrArg(c, 1, clearAttr);
  retEmpty(c);
}
void fnSetClearB(Ctx& c) {
  clearChar = charArgOf(c, 1, clearChar);
  retEmpty(c);
}
void fnGetClearA(Ctx& c) { c.ret(Value::integer(clearAttr)); }
void fnGetClearB(Ctx& c) { c.ret(Value::integer(clearChar)); }

// CLEAREOL( [nRow], [nCol], [xAttr], [xChar] ): blanks the rest of a line.
void fnClearEol(Ctx& c) {
  Terminal& t = terminal();
  int row = argInt(c, 1, t.row()), col = argInt(c, 2, t.col());
  fillRegion(row, col, row, surfaceCols() - 1,
             Cell{charArgOf(c, 4, clearChar), (unsigned char)attrArg(c, 3, clearAttr)});
  retEmpty(c);
}

// CLEARWIN( [nTop], [nLeft], [nBottom], [nRight], [xAttr], [xChar] ).
void fnClearWin(Ctx& c) {
  Region r = regionArgs(c, 1);
  fillRegion(r.top, r.left, r.bottom, r.right,
             Cell{charArgOf(c, 6, clearChar), (unsigned char)attrArg(c, 5, clearAttr)});
  retEmpty(c);
}

// CLEARSLOW( nDelay, [nTop], [nLeft], [nBottom], [nRight], [xChar] ): clears
// from the edges inwards. There is no display to watch, so the delay
// between the steps is not waited for.
void fnClearSlow(Ctx& c) {
  Region r = regionArgs(c, 2);
  Cell blank{charArgOf(c, 6, clearChar), (unsigned char)clearAttr};
  fillRegion(r.top, r.left, r.bottom, r.right, blank);
  retEmpty(c);
}

// COLORWIN( [nTop], [nLeft], [nBottom], [nRight], [xAttr] ).
void fnColorWin(Ctx& c) {
  Region r = regionArgs(c, 1);
  unsigned char attr = (unsigned char)attrArg(c, 5, clearAttr);
  eachCell(r, [&](Cell& cell) {
    cell.attr = attr;
    return true;
  });
  retEmpty(c);
}

// COLORREPL( [xNew], [xOld] ): every cell of the old attribute (all cells
// without one) gets the new attribute.
void fnColorRepl(Ctx& c) {
  int attr = attrArg(c, 1, clearAttr);
  bool all = !(c.arg(2).isNumber() || c.arg(2).isString());
  int old = attrArg(c, 2, 0);
  eachCell(Region{0, 0, surfaceRows() - 1, surfaceCols() - 1}, [&](Cell& cell) {
    if (!all && cell.attr != old) return false;
    cell.attr = (unsigned char)attr;
    return true;
  });
  retEmpty(c);
}

// INVERTWIN( [nTop], [nLeft], [nBottom], [nRight] ): foreground and
// background colours swap; the bright and blink bits stay.
void fnInvertWin(Ctx& c) {
  eachCell(regionArgs(c, 1), [](Cell& cell) {
    int a = cell.attr;
    cell.attr = (unsigned char)((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
    return true;
  });
  retEmpty(c);
}

// UNTEXTWIN( [nTop], [nLeft], [nBottom], [nRight], [xRepl], [xFirst],
// [xLast] ): every character outside first..last (the frame characters 176
// to 223 by default) becomes the replacement.
void fnUntextWin(Ctx& c) {
  unsigned char repl = charArgOf(c, 5, ' '), first = charArgOf(c, 6, 176), last = charArgOf(c, 7, 223);
  eachCell(regionArgs(c, 1), [&](Cell& cell) {
    bool keep = first <= last ? (cell.ch >= first && cell.ch <= last) : (cell.ch >= first || cell.ch <= last);
    if (keep) return false;
    cell.ch = repl;
    return true;
  });
  retEmpty(c);
}

// CHARWIN( [nTop], [nLeft], [nBottom], [nRight], [xNew], [xOld] ): the old
// character (every character without one) becomes the new one.
void fnCharWin(Ctx& c) {
  unsigned char ch = charArgOf(c, 5, clearChar);
  bool all = !(c.arg(6).isNumber() || (c.arg(6).isString() && c.arg(6).strLen() > 0));
  unsigned char old = charArgOf(c, 6, 0);
  eachCell(regionArgs(c, 1), [&](Cell& cell) {
    if (!all && cell.ch != old) return false;
    cell.ch = ch;
    return true;
  });
  retEmpty(c);
}

void fnScreenAttr(Ctx& c) {
  Terminal& t = terminal();
  c.ret(Value::integer(cellAt(argInt(c, 1, t.row()), argInt(c, 2, t.col())).attr));
}

// Cells from a position onwards, line after line, as character and
// attribute pairs.
std::string cellsFrom(int row, int col, int64_t count) {
  int rows = surfaceRows(), cols = surfaceCols();
  std::string s;
  if (row < 0 || col < 0 || row >= rows || col >= cols) return s;
  int64_t rest = (int64_t)(rows - row) * cols - col;
  if (count < 0 || count > rest) count = rest;
  s.reserve((size_t)count * 2);
  for (int64_t i = 0; i < count; ++i) {
    int64_t pos = (int64_t)row * cols + col + i;
    Cell cell = cellAt((int)(pos / cols), (int)(pos % cols));
    s.push_back((char)cell.ch);
    s.push_back((char)cell.attr);
  }
  return s;
}

void pairsAt(int row, int col, const std::string& pairs) {
  int rows = surfaceRows(), cols = surfaceCols();
  if (row < 0 || col < 0 || row >= rows || col >= cols) return;
  int64_t pos = (int64_t)row * cols + col, end = (int64_t)rows * cols;
  for (size_t i = 0; i + 1 < pairs.size() && pos < end; i += 2, ++pos)
    setCell((int)(pos / cols), (int)(pos % cols), Cell{(unsigned char)pairs[i], (unsigned char)pairs[i + 1]});
}

// SCREENSTR( [nRow], [nCol], [nCount] ).
void fnScreenStr(Ctx& c) {
  Terminal& t = terminal();
  c.ret(Value::string(cellsFrom(argInt(c, 1, t.row()), argInt(c, 2, t.col()), intArg(c, 3, -1))));
}

// STRSCREEN( cPairs, [nRow], [nCol] ).
void fnStrScreen(Ctx& c) {
  Terminal& t = terminal();
  if (c.arg(1).isString()) pairsAt(argInt(c, 2, t.row()), argInt(c, 3, t.col()), c.arg(1).str());
  retEmpty(c);
}

// SCREENMIX( cChars, cAttrs, [nRow], [nCol] ): each character with its own
// attribute; past the end of cAttrs the last one goes on.
void fnScreenMix(Ctx& c) {
  Terminal& t = terminal();
  const std::string& chars = c.arg(1).str();
  const std::string& attrs = c.arg(2).str();
  int row = argInt(c, 3, t.row()), col = argInt(c, 4, t.col());
  if (!attrs.empty())
    for (size_t i = 0; i < chars.size(); ++i)
      setCell(row, col + (int)i, Cell{(unsigned char)chars[i], (unsigned char)attrs[std::min(i, attrs.size() - 1)]});
  retEmpty(c);
}

// SCREENTEXT( [nTop], [nLeft], [nBottom], [nRight] ): the characters of a
// region, without attributes or line ends.
void fnScreenText(Ctx& c) {
  int top = argInt(c, 1, 0), left = argInt(c, 2, 0);
  int bottom = std::min(argInt(c, 3, surfaceRows() - 1), surfaceRows() - 1);
  int right = std::min(argInt(c, 4, surfaceCols() - 1), surfaceCols() - 1);
  std::string s;
  for (int r = std::max(top, 0); r <= bottom; ++r)
    for (int col = std::max(left, 0); col <= right; ++col) s.push_back((char)cellAt(r, col).ch);
  c.ret(Value::string(s));
}

// SCREENMARK( cSearch, xAttr, [lIgnoreCase], [lAll], [cBefore], [cAfter] ):
// colours the first (or every) place where the text stands on the screen,
// read as one line; cBefore/cAfter list the characters allowed next to it.
// Whether the text was found.
void fnScreenMark(Ctx& c) {
  const std::string& what = c.arg(1).str();
  int attr = attrArg(c, 2, clearAttr);
  bool noCase = logArg(c, 3, false), all = logArg(c, 4, false);
  const Value& before = c.arg(5);
  const Value& after = c.arg(6);
  int rows = surfaceRows(), cols = surfaceCols();
  std::string screen;
  for (int r = 0; r < rows; ++r)
    for (int col = 0; col < cols; ++col) screen.push_back((char)cellAt(r, col).ch);
  auto fold = [&](char ch) { return noCase ? (char)std::toupper((unsigned char)ch) : ch; };
  bool found = false;
  if (!what.empty()) {
    for (size_t p = 0; p + what.size() <= screen.size(); ++p) {
      size_t i = 0;
      while (i < what.size() && fold(screen[p + i]) == fold(what[i])) ++i;
      if (i < what.size()) continue;
      if (before.isString() && p > 0 && before.str().find(screen[p - 1]) == std::string::npos) continue;
      size_t e = p + what.size();
      if (after.isString() && e < screen.size() && after.str().find(screen[e]) == std::string::npos) continue;
      found = true;
      for (size_t k = p; k < e; ++k) {
        Cell cell = cellAt((int)(k / cols), (int)(k % cols));
        cell.attr = (unsigned char)attr;
        setCell((int)(k / cols), (int)(k % cols), cell);
      }
      if (!all) break;
      p = e - 1;
    }
  }
  c.ret(Value::logical(found));
}

// SCREENFILE( cFile, [lAppend], [nOffset] ): the whole screen's cells into a
// file; the number of bytes written.
void fnScreenFile(Ctx& c) {
  if (!c.arg(1).isString()) {
    c.ret(Value::integer(0));
    return;
  }
  std::string data = cellsFrom(0, 0, -1);
  std::string name = c.arg(1).str();
  std::fstream f;
  if (logArg(c, 2, false)) {
    f.open(name, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    if (!f) f.open(name, std::ios::out | std::ios::binary);
  } else if (c.arg(3).isNumber()) {
    f.open(name, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) f.open(name, std::ios::out | std::ios::binary);
    f.seekp(std::max<int64_t>(0, intArg(c, 3, 0)));
  } else {
    f.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  }
  if (!f) {
    c.ret(Value::integer(0));
    return;
  }
  f.write(data.data(), (std::streamsize)data.size());
  c.ret(Value::integer(f ? (int64_t)data.size() : 0));
}

// FILESCREEN( cFile, [nOffset] ): the screen's cells from a file; the number
// of bytes read.
void fnFileScreen(Ctx& c) {
  std::ifstream f(c.arg(1).str(), std::ios::binary);
  if (!c.arg(1).isString() || !f) {
    c.ret(Value::integer(0));
    return;
  }
  f.seekg(std::max<int64_t>(0, intArg(c, 2, 0)));
  std::string data((size_t)surfaceRows() * (size_t)surfaceCols() * 2, '\0');
  f.read(data.data(), (std::streamsize)data.size());
  data.resize((size_t)f.gcount() & ~(size_t)1);
  pairsAt(0, 0, data);
  c.ret(Value::integer((int64_t)data.size()));
}

// SAYDOWN( cText, [nDelay], [nRow], [nCol] ): the text downwards, one
// character a line, in the standard colour.
void fnSayDown(Ctx& c) {
  Terminal& t = terminal();
  const std::string& s = c.arg(1).str();
  int row = argInt(c, 3, t.row()), col = argInt(c, 4, t.col());
  for (size_t i = 0; i < s.size(); ++i) putText(row + (int)i, col, std::string(1, s[i]), standardAttr());
  retEmpty(c);
}

// SAYMOVEIN( cText, [nDelay], [nRow], [nCol], [lFromLeft] ) and SAYSPREAD(
// cText, [nDelay], [nRow], [nCol] ): animated on a display; what stays is the
// text at its place (SAYSPREAD centres it on the line by default).
void fnSayMoveIn(Ctx& c) {
  Terminal& t = terminal();
  putText(argInt(c, 3, t.row()), argInt(c, 4, t.col()), c.arg(1).str(), standardAttr());
  retEmpty(c);
}
void fnSaySpread(Ctx& c) {
  Terminal& t = terminal();
  const std::string& s = c.arg(1).str();
  int col = argInt(c, 4, std::max(0, (surfaceCols() - (int)s.size()) / 2));
  putText(argInt(c, 3, t.row()), col, s, standardAttr());
  retEmpty(c);
}

// SAYSCREEN( cText, [nRow], [nCol] ): characters only, each cell keeps its
// attribute.
void fnSayScreen(Ctx& c) {
  Terminal& t = terminal();
  const std::string& s = c.arg(1).str();
  int row = argInt(c, 2, t.row()), col = argInt(c, 3, t.col());
  for (size_t i = 0; i < s.size(); ++i) {
    Cell cell = cellAt(row, col + (int)i);
    cell.ch = (unsigned char)s[i];
    setCell(row, col + (int)i, cell);
  }
  retEmpty(c);
}

// COLORSELECT( n ), STANDARD(), ENHANCED(), UNSELECTED(): which colour of
// SETCOLOR output uses.
void fnColorSelect(Ctx& c) {
  if (c.arg(1).isNumber()) selectColor(argInt(c, 1, 0));
}
void fnStandard(Ctx& c) {
  selectColor(0);
  retEmpty(c);
}
void fnEnhanced(Ctx& c) {
  selectColor(1);
  retEmpty(c);
}
void fnUnselected(Ctx& c) {
  selectColor(4);
  retEmpty(c);
}

void fnSetRc(Ctx& c) {
  Terminal& t = terminal();
  t.setPos(argInt(c, 1, t.row()), argInt(c, 2, t.col()));
  retEmpty(c);
}

// CSETCURS( [lOn] ): whether the cursor shows; the previous state.
void fnCSetCurs(Ctx& c) {
  bool old = setGet(kSetCursor).asInt() != 0;
  if (c.arg(1).isLogical()) setPut(kSetCursor, Value::integer(c.arg(1).asBool() ? 1 : 0));
  c.ret(Value::logical(old));
}

// SAVECURSOR(): row, column and shape in one number (row * 256 + column +
// shape * 65536) for RESTCURSOR.
void fnSaveCursor(Ctx& c) {
  Terminal& t = terminal();
  int64_t shape = setGet(kSetCursor).asInt();
  c.ret(Value::integer((int64_t)t.row() * 256 + t.col() + shape * 65536));
}
void fnRestCursor(Ctx& c) {
  int64_t n = intArg(c, 1, 0);
  terminal().setPos((int)((n >> 8) & 0xFF), (int)(n & 0xFF));
  setPut(kSetCursor, Value::integer((n >> 16) & 0xFF));
  retEmpty(c);
}

void fnHbctMaxRow(Ctx& c) { c.ret(Value::integer(screenRows() - 1)); }
void fnHbctMaxCol(Ctx& c) { c.ret(Value::integer(screenCols() - 1)); }

// The clock of SHOWTIME: where, how and whether it shows.
struct ClockState {
  bool on = false;
  int row = 0, col = 0, attr = 7;
  bool noSeconds = false, twelve = false, amPm = false;
} shown;

void drawClock() {
  if (!shown.on) return;
  initWindows();
  Window& w0 = windows().windows[0];
  if (shown.row >= w0.height()) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  int hour = tm.tm_hour;
  bool pm = hour >= 12;
  if (shown.twelve) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  char buf[32];
  if (shown.noSeconds) std::snprintf(buf, sizeof buf, "%02d:%02d", hour, tm.tm_min);
  else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, tm.tm_min, tm.tm_sec);
  std::string text = buf;
  if (shown.twelve && shown.amPm) text += pm ? "pm" : "am";
  for (size_t i = 0; i < text.size() && shown.col + (int)i < w0.width(); ++i)
    w0.at(shown.row, shown.col + (int)i) = Cell{(unsigned char)text[i], (unsigned char)shown.attr};
}

// Reads the clock settings from arguments 1 to 6.
void clockArgs(const Ctx& c, ClockState& k) {
  k.noSeconds = logArg(c, 3, false);
  k.row = std::clamp(argInt(c, 1, 0), 0, screenRows() - 1);
  k.col = std::clamp(argInt(c, 2, screenCols() - (k.noSeconds ? 5 : 8)), 0, screenCols() - 1);
  k.attr = attrArg(c, 4, standardAttr());
  k.twelve = logArg(c, 5, false);
  k.amPm = logArg(c, 6, false);
}

// SHOWTIME( [nRow], [nCol], [lNoSeconds], [xColor], [l12Hour], [lAmPm] ):
// keeps the time shown on the screen (window 0); without arguments it
// stops. The time is drawn now, whenever a key is read and whenever the
// idle tasks run.
void fnShowTime(Ctx& c) {
  initWindows();
  static bool idleTask = false;
  if (c.argc() == 0) {
    shown.on = false;
    retEmpty(c);
    return;
  }
  clockArgs(c, shown);
  shown.on = true;
  drawClock();
  if (!idleTask) {
    idleTask = true;
    callFunction("HB_IDLEADD", {newNativeBlock([](Ctx&) { drawClock(); }, "SHOWTIME")});
  }
  retEmpty(c);
}

// __HBCT_DSPTIME( [nRow], [nCol], [lNoSeconds], [xColor], [l12Hour],
// [lAmPm] ): draws the time once, where SHOWTIME keeps it without arguments.
void fnDspTime(Ctx& c) {
  initWindows();
  if (c.argc() == 0) {
    drawClock();
    return;
  }
  ClockState saved = shown;
  clockArgs(c, shown);
  shown.on = true;
  drawClock();
  shown = saved;
}

const FuncDef kCtScreenFunctions[] = {
    {"SETCLEARA", fnSetClearA},   {"SETCLEARB", fnSetClearB},   {"GETCLEARA", fnGetClearA},
    {"GETCLEARB", fnGetClearB},   {"CLEAREOL", fnClearEol},     {"CLEOL", fnClearEol},
    {"CLEARWIN", fnClearWin},     {"CLWIN", fnClearWin},        {"CLEARSLOW", fnClearSlow},
    {"COLORWIN", fnColorWin},     {"COLORREPL", fnColorRepl},   {"INVERTWIN", fnInvertWin},
    {"UNTEXTWIN", fnUntextWin},   {"CHARWIN", fnCharWin},       {"SCREENATTR", fnScreenAttr},
    {"SCREENSTR", fnScreenStr},   {"STRSCREEN", fnStrScreen},   {"SCREENMIX", fnScreenMix},
    {"SCREENTEXT", fnScreenText}, {"SCREENMARK", fnScreenMark}, {"SCREENFILE", fnScreenFile},
    {"FILESCREEN", fnFileScreen}, {"SAYDOWN", fnSayDown},       {"SAYMOVEIN", fnSayMoveIn},
    {"SAYSPREAD", fnSaySpread},   {"SAYSCREEN", fnSayScreen},   {"STANDARD", fnStandard},
    {"ENHANCED", fnEnhanced},     {"UNSELECTED", fnUnselected}, {"SETRC", fnSetRc},
    {"CSETCURS", fnCSetCurs},     {"SAVECURSOR", fnSaveCursor}, {"RESTCURSOR", fnRestCursor},
    {"HBCT_MAXROW", fnHbctMaxRow}, {"HBCT_MAXCOL", fnHbctMaxCol}, {"SHOWTIME", fnShowTime},
    {"__HBCT_DSPTIME", fnDspTime}, {"COLORSELECT", fnColorSelect},
};

}  // namespace

void refreshClock() { drawClock(); }

XB_REGISTER("ct_screen", kCtScreenFunctions);
}  // namespace xb::rtl::ct

// The CT window functions: opening, selecting, closing, formatting, framing
// and moving windows (WOPEN, WSELECT, WCLOSE, WFORMAT, WBOX, WMOVE...), their
// coordinates (WROW, WFROW...) and the settings of the window system (WBOARD,
// WMODE, WSHADOW, WSETMOVE, WSTEP). The windows themselves live in the screen
// layer (ct_screen.h).
#include <algorithm>

#include "rtl/ct_screen.h"
#include "rtl/native_helpers.h"

namespace xb::rtl::ct {
namespace {

// Coordinates are kept far from int overflow; no screen is that large.
constexpr int kFar = 1 << 15;
int argInt(const Ctx& c, int i, int def) { return (int)std::clamp<int64_t>(intArg(c, i, def), -kFar, kFar); }

void retHandle(Ctx& c, int h) { c.ret(Value::integer(h)); }

// The board edges, -1 meaning the screen's own edge.
int boardBottom() {
  WindowSystem& ws = windows();
  return ws.boardBottom < 0 ? screenRows() - 1 : ws.boardBottom;
}
int boardRight() {
  WindowSystem& ws = windows();
  return ws.boardRight < 0 ? screenCols() - 1 : ws.boardRight;
}

// Whether a window at these coordinates stays where the board and WMODE
// allow it to be.
bool fitsBoard(int top, int left, int bottom, int right) {
  WindowSystem& ws = windows();
  if (!(ws.modeBits & 1) && top < ws.boardTop) return false;
  if (!(ws.modeBits & 2) && left < ws.boardLeft) return false;
  if (!(ws.modeBits & 4) && bottom > boardBottom()) return false;
  if (!(ws.modeBits & 8) && right > boardRight()) return false;
  return true;
}

void fnCtwInit(Ctx& c) {
  initWindows();
  c.ret(Value::logical(true));
}

// WOPEN( nTop, nLeft, nBottom, nRight, [lClear], [xColor] ): the new
// window's handle, -1 when the coordinates make no window.
void fnWOpen(Ctx& c) {
  initWindows();
  int top = argInt(c, 1, 0), left = argInt(c, 2, 0), bottom = argInt(c, 3, 0), right = argInt(c, 4, 0);
  WindowSystem& ws = windows();
  // Coordinates past the board are pulled back onto it, unless WMODE lets
  // windows leave it on that side.
  if (!(ws.modeBits & 1)) top = std::max(top, ws.boardTop);
  if (!(ws.modeBits & 2)) left = std::max(left, ws.boardLeft);
  if (!(ws.modeBits & 4)) bottom = std::min(bottom, boardBottom());
  if (!(ws.modeBits & 8)) right = std::min(right, boardRight());
  // A window past the screen's edges (WMODE) is still at most a few screens big.
  bool tooBig = (int64_t)(bottom - top + 1) * (right - left + 1) > 16 * (int64_t)screenRows() * screenCols();
  if (bottom < top || right < left || tooBig || ws.windows.size() > 255) {
    retHandle(c, -1);
    return;
  }
  retHandle(c, openWindow(top, left, bottom, right, logArg(c, 5, false), attrArg(c, 6, standardAttr())));
}

void fnWClose(Ctx& c) {
  initWindows();
  int h = c.arg(1).isNumber() ? argInt(c, 1, 0) : windows().selected;
  retHandle(c, closeWindow(h));
}

void fnWAClose(Ctx& c) {
  initWindows();
  WindowSystem& ws = windows();
  selectWindow(0);
  ws.windows.resize(1);
  retHandle(c, 0);
}

// WSELECT( [nWindow] ): the selected window after the call.
void fnWSelect(Ctx& c) {
  initWindows();
  if (c.arg(1).isNumber()) selectWindow(argInt(c, 1, 0));
  retHandle(c, windows().selected);
}

void fnWNum(Ctx& c) {
  int top = 0;
  for (const Window& w : windows().windows) top = std::max(top, w.handle);
  retHandle(c, top);
}

// WROW( [lCenter] ) and friends: the selected window's edges on the screen;
// with lCenter, where the edge would be if the window were centred.
int centredTop(const Window& w) { return std::max(0, (screenRows() - w.height()) / 2); }
int centredLeft(const Window& w) { return std::max(0, (screenCols() - w.width()) / 2); }

void fnWRow(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? centredTop(w) : w.top);
}
void fnWCol(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? centredLeft(w) : w.left);
}
void fnWLastRow(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? centredTop(w) + w.height() - 1 : w.bottom);
}
void fnWLastCol(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? centredLeft(w) + w.width() - 1 : w.right);
}

// WFROW( [lRelative] ) and friends: the formatted area's edges, on the
// screen or (lRelative) as margins inside the window.
void fnWFRow(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? w.fTop : w.top + w.fTop);
}
void fnWFCol(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? w.fLeft : w.left + w.fLeft);
}
void fnWFLastRow(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? w.fBottom : w.bottom - w.fBottom);
}
void fnWFLastCol(Ctx& c) {
  Window& w = selectedWindow();
  retHandle(c, logArg(c, 1, false) ? w.fRight : w.right - w.fRight);
}

// Changes the margins of the formatted area; the cursor keeps its place on
// the screen as far as the new area allows.
void setFormat(Window& w, int top, int left, int bottom, int right) {
  if (top < 0 || left < 0 || bottom < 0 || right < 0) return;
  if (top + bottom >= w.height() || left + right >= w.width()) return;
  int absRow = w.handle == 0 ? terminalDevice().row() : w.row + w.fTop;
  int absCol = w.handle == 0 ? terminalDevice().col() : w.col + w.fLeft;
  w.fTop = top;
  w.fLeft = left;
  w.fBottom = bottom;
  w.fRight = right;
  int rows = w.height() - top - bottom, cols = w.width() - left - right;
  int r = std::clamp(absRow - top, 0, rows - 1), col = std::clamp(absCol - left, 0, cols - 1);
  if (w.handle == 0) terminalDevice().setPos(r + top, col + left);
  else { w.row = r; w.col = col; }
}

// WFORMAT( [nTop], [nLeft], [nBottom], [nRight] ): narrows the formatted
// area by the given amounts (negative widen it); without arguments the whole
// window is usable again.
void fnWFormat(Ctx& c) {
  initWindows();
  Window& w = selectedWindow();
  if (c.argc() == 0) {
    setFormat(w, 0, 0, 0, 0);
  } else {
    setFormat(w, w.fTop + argInt(c, 1, 0), w.fLeft + argInt(c, 2, 0), w.fBottom + argInt(c, 3, 0),
              w.fRight + argInt(c, 4, 0));
  }
  retHandle(c, w.handle);
}

// The frames of WBOX by number: top left, top, top right, right, bottom
// right, bottom, bottom left, left (code page 437).
const char* const kFrames[4] = {
    "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA",
    "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3",
    "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3",
    "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA",
};

// WBOX( [nFrame | cFrame], [xColor] ): a frame on the edge of the formatted
// area, which then shrinks inside it. Frames 0-3 clear the inside, 4-7 keep
// it; a text gives the eight frame characters (and a ninth to fill with).
void fnWBox(Ctx& c) {
  initWindows();
  Window& w = selectedWindow();
  std::string frame;
  bool clear = true;
  char fill = ' ';
  if (c.arg(1).isString()) {
    frame = c.arg(1).str();
    clear = frame.size() > 8;
    if (clear) fill = frame[8];
    frame.resize(8, ' ');
  } else {
    int n = argInt(c, 1, 0) & 15;
    frame = kFrames[n & 3];
    clear = (n & 4) == 0;
  }
  int attr = attrArg(c, 2, standardAttr());
  int rows = surfaceRows(), cols = surfaceCols();
  if (rows < 2 || cols < 2) {
    retHandle(c, -1);
    return;
  }
  auto at = [&](int r, int col, char ch) { setCell(r, col, Cell{(unsigned char)ch, (unsigned char)attr}); };
  at(0, 0, frame[0]);
  at(0, cols - 1, frame[2]);
  at(rows - 1, cols - 1, frame[4]);
  at(rows - 1, 0, frame[6]);
  for (int col = 1; col < cols - 1; ++col) {
    at(0, col, frame[1]);
    at(rows - 1, col, frame[5]);
  }
  for (int r = 1; r < rows - 1; ++r) {
    at(r, cols - 1, frame[3]);
    at(r, 0, frame[7]);
  }
  if (clear) fillRegion(1, 1, rows - 2, cols - 2, Cell{(unsigned char)fill, (unsigned char)attr});
  setFormat(w, w.fTop + 1, w.fLeft + 1, w.fBottom + 1, w.fRight + 1);
  if (w.handle == 0) terminalDevice().setPos(w.fTop, w.fLeft);
  else w.row = w.col = 0;
  retHandle(c, w.handle);
}

// WMOVE( nTop, nLeft ): moves the selected window with its contents; the
// handle, or -1 when the board does not allow the place.
void fnWMove(Ctx& c) {
  initWindows();
  Window& w = selectedWindow();
  if (w.handle == 0) {
    retHandle(c, 0);
    return;
  }
  int top = argInt(c, 1, w.top), left = argInt(c, 2, w.left);
  if (!fitsBoard(top, left, top + w.height() - 1, left + w.width() - 1)) {
    retHandle(c, -1);
    return;
  }
  moveWindow(w, top, left);
  retHandle(c, w.handle);
}

// WCENTER( [lCenter] ): with .T. centres the selected window on the screen;
// otherwise brings a window that lies partly off the screen back onto it.
void fnWCenter(Ctx& c) {
  initWindows();
  Window& w = selectedWindow();
  if (w.handle != 0) {
    if (logArg(c, 1, false)) {
      moveWindow(w, centredTop(w), centredLeft(w));
    } else {
      int top = std::clamp(w.top, 0, std::max(0, screenRows() - w.height()));
      int left = std::clamp(w.left, 0, std::max(0, screenCols() - w.width()));
      moveWindow(w, top, left);
    }
  }
  retHandle(c, w.handle);
}

// WBOARD( [nTop], [nLeft], [nBottom], [nRight] ): where windows may lie;
// 0, or -1 for edges outside the screen.
void fnWBoard(Ctx& c) {
  initWindows();
  WindowSystem& ws = windows();
  int top = argInt(c, 1, 0), left = argInt(c, 2, 0);
  int bottom = argInt(c, 3, screenRows() - 1), right = argInt(c, 4, screenCols() - 1);
  if (top < 0 || left < 0 || bottom >= screenRows() || right >= screenCols() || bottom < top || right < left) {
    retHandle(c, -1);
    return;
  }
  ws.boardTop = top;
  ws.boardLeft = left;
  ws.boardBottom = bottom;
  ws.boardRight = right;
  retHandle(c, 0);
}

// WMODE( [lTop], [lLeft], [lBottom], [lRight] ): which board edges windows
// may cross (bits 1, 2, 4, 8); the setting after the call.
void fnWMode(Ctx& c) {
  WindowSystem& ws = windows();
  for (int i = 0; i < 4; ++i)
    if (c.arg(i + 1).isLogical()) {
      if (c.arg(i + 1).asBool()) ws.modeBits |= 1 << i;
      else ws.modeBits &= ~(1 << i);
    }
  retHandle(c, ws.modeBits);
}

// WSETSHADOW( [xColor] ): the shadow of windows opened from now on (-1 for
// none); the previous setting.
void fnWSetShadow(Ctx& c) {
  WindowSystem& ws = windows();
  int old = ws.shadowAttr;
  if (c.arg(1).isNumber() && c.arg(1).asInt() < 0) ws.shadowAttr = -1;
  else ws.shadowAttr = attrArg(c, 1, ws.shadowAttr);
  retHandle(c, old);
}

// WSHADOW( [xColor] ): the selected window's own shadow; the previous one.
void fnWShadow(Ctx& c) {
  Window& w = selectedWindow();
  int old = w.shadow;
  if (w.handle != 0) {
    if (c.arg(1).isNumber() && c.arg(1).asInt() < 0) w.shadow = -1;
    else w.shadow = attrArg(c, 1, w.shadow);
  }
  retHandle(c, old);
}

void fnWSetMove(Ctx& c) {
  WindowSystem& ws = windows();
  bool old = ws.moveAllowed;
  if (c.arg(1).isLogical()) ws.moveAllowed = c.arg(1).asBool();
  c.ret(Value::logical(old));
}

// WSTEP( nRows, nCols ): the steps of a window moved by keys; 0, or -1 for
// steps that do not fit the screen.
void fnWStep(Ctx& c) {
  int r = argInt(c, 1, -1), col = argInt(c, 2, -1);
  if (r < 1 || col < 1 || r > screenRows() || col > screenCols()) {
    retHandle(c, -1);
    return;
  }
  windows().stepRows = r;
  windows().stepCols = col;
  retHandle(c, 0);
}

// WLEVEL( [nLevel] ): the selected window's stacking level (0 bottom,
// 1 normal, 2 top); the previous level.
void fnWLevel(Ctx& c) {
  Window& w = selectedWindow();
  int old = w.level;
  if (w.handle != 0 && c.arg(1).isNumber()) {
    int h = w.handle;
    w.level = std::clamp(argInt(c, 1, 1), 0, 2);
    selectWindow(h);
  }
  retHandle(c, old);
}

// WLIST(): the handles of the open windows from the bottom up, one
// character each.
void fnWList(Ctx& c) {
  std::string s;
  for (const Window& w : windows().windows)
    if (w.handle != 0) s += (char)w.handle;
  c.ret(Value::string(s));
}

// _WSTACK(): the handles of the open windows from the bottom up, as an
// array (WLIST gives the same as one character each).
void fnWStack(Ctx& c) {
  Value a = newArray(0);
  for (const Window& w : windows().windows)
    if (w.handle != 0) arr(a)->items.push_back(Value::integer(w.handle));
  c.ret(std::move(a));
}

void setHidden(Ctx& c, bool hidden) {
  initWindows();
  Window* w = findWindow(c.arg(1).isNumber() ? argInt(c, 1, 0) : windows().selected);
  if (w && w->handle != 0) w->hidden = hidden;
}
void fnWHide(Ctx& c) { setHidden(c, true); }
void fnWShow(Ctx& c) { setHidden(c, false); }

// WALIAS( nHandle ): gives the selected window another free handle; the new
// handle, or -1.
void fnWAlias(Ctx& c) {
  WindowSystem& ws = windows();
  Window& w = selectedWindow();
  int h = argInt(c, 1, -1);
  if (w.handle == 0 || h < 1 || h > 255 || findWindow(h)) {
    retHandle(c, -1);
    return;
  }
  w.handle = h;
  ws.selected = h;
  retHandle(c, h);
}

// CTWLASTKEY( [nKey] ): the last key the device gave, before translation;
// a number replaces it.
void fnCtwLastKey(Ctx& c) {
  WindowSystem& ws = windows();
  int old = ws.lastKey;
  if (c.arg(1).isNumber()) ws.lastKey = argInt(c, 1, 0);
  retHandle(c, old);
}

const FuncDef kWindowFunctions[] = {
    {"CTWINIT", fnCtwInit},     {"WOPEN", fnWOpen},         {"WCLOSE", fnWClose},
    {"WACLOSE", fnWAClose},     {"WSELECT", fnWSelect},     {"WNUM", fnWNum},
    {"WROW", fnWRow},           {"WCOL", fnWCol},           {"WLASTROW", fnWLastRow},
    {"WLASTCOL", fnWLastCol},   {"WFROW", fnWFRow},         {"WFCOL", fnWFCol},
    {"WFLASTROW", fnWFLastRow}, {"WFLASTCOL", fnWFLastCol}, {"WFORMAT", fnWFormat},
    {"WBOX", fnWBox},           {"WMOVE", fnWMove},         {"WCENTER", fnWCenter},
    {"WBOARD", fnWBoard},       {"WMODE", fnWMode},         {"WSETSHADOW", fnWSetShadow},
    {"WSHADOW", fnWShadow},     {"WSETMOVE", fnWSetMove},   {"WSTEP", fnWStep},
    {"WLEVEL", fnWLevel},       {"WLIST", fnWList},         {"WHIDE", fnWHide},
    {"WSHOW", fnWShow},         {"WALIAS", fnWAlias},       {"CTWLASTKEY", fnCtwLastKey},
    {"_WSTACK", fnWStack},
};

}  // namespace
XB_REGISTER("ct_window", kWindowFunctions);
}  // namespace xb::rtl::ct

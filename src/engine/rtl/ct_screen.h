// The screen's character cells and the CT window system. A layer sits between
// the terminal functions and the installed device (setTerminalLayer): it keeps
// a cell (character, attribute) for every screen position, passes output on
// to the device, and, once windows are open, turns cursor positions, output,
// MAXROW/MAXCOL and screen reads into the selected window's own coordinates.
//
// Window 0 is the whole screen. Every window owns its cells, so moving,
// hiding or closing a window never loses what it or the screen beneath holds;
// the visible screen is window 0 with the shown windows (and their shadows)
// drawn over it in stacking order. Coordinates given to the cell functions
// below are relative to the selected window's formatted area, as scripts see
// them; out-of-range positions are ignored on writes and read as blanks.
#pragma once

#include <string>
#include <vector>

#include "vm/api.h"

namespace xb::rtl {

// The attribute of a colour text such as "W+/B" (screen_functions.cpp).
int colorTextToAttr(const std::string& text);

namespace ct {

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 7;
};

struct Window {
  int handle = 0;
  int top = 0, left = 0, bottom = 0, right = 0;   // absolute, the whole window
  int fTop = 0, fLeft = 0, fBottom = 0, fRight = 0;  // WFORMAT margins
  int row = 0, col = 0;                           // cursor, in the formatted area
  int shadow = -1;                                // shadow attribute, -1 none
  bool hidden = false;
  int level = 1;                                  // stacking level (WLEVEL)
  std::string color;                              // SETCOLOR while not selected
  int cursor = 1;                                 // SETCURSOR while not selected
  std::vector<Cell> cells;                        // (bottom-top+1) x (right-left+1)

  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  Cell& at(int r, int c) { return cells[(size_t)r * (size_t)width() + (size_t)c]; }
};

// ---- the selected window's surface ------------------------------------------

int surfaceRows();              // MAXROW()+1 of the selected window
int surfaceCols();              // MAXCOL()+1
Cell cellAt(int row, int col);
void setCell(int row, int col, Cell cell);
// The attribute of the standard colour of SETCOLOR.
int standardAttr();
// The attribute of the n-th colour of SETCOLOR (0 standard, 1 enhanced...).
int colorAttr(int index);
// COLORSELECT: which colour of SETCOLOR output is written in.
void selectColor(int index);
int outputAttr();
// Writes text at a position without moving the cursor, clipped; the device
// sees it too.
void putText(int row, int col, const std::string& text, int attr);
// Fills a region (inclusive, clipped) with a character and attribute.
void fillRegion(int top, int left, int bottom, int right, Cell cell);
// Scrolls a region up (n > 0) or down (n < 0), blanking with attr.
void scrollRegion(int top, int left, int bottom, int right, int n, int attr);

// A colour argument: an attribute number or a colour text ("GR+/B"); def
// when it is neither.
inline int attrArg(const Ctx& c, int i, int def) {
  const Value& v = c.arg(i);
  if (v.isNumber()) return (int)(v.asInt() & 0xFF);
  if (v.isString() && !v.str().empty()) return colorTextToAttr(v.str().substr(0, v.str().find(',')));
  return def;
}

// ---- the visible screen -----------------------------------------------------

int screenRows();
int screenCols();
Cell visibleCell(int row, int col);   // absolute coordinates, windows drawn

// ---- windows ----------------------------------------------------------------

struct WindowSystem {
  bool initialised = false;
  std::vector<Window> windows;      // index 0 is the screen; others in stacking order
  int selected = 0;                 // handle
  int shadowAttr = -1;              // WSHADOW for windows opened later
  bool moveAllowed = true;          // WSETMOVE
  int stepRows = 2, stepCols = 5;   // WSTEP
  int boardTop = 0, boardLeft = 0, boardBottom = -1, boardRight = -1;  // WBOARD (-1: screen edge)
  int modeBits = 0;                 // WMODE: 1 top, 2 left, 4 bottom, 8 right may leave the board
  int lastKey = 0;                  // CTWLASTKEY: the last key read from the device
};
WindowSystem& windows();
// Makes sure the layer is installed and window 0 matches the screen size.
void initWindows();
Window* findWindow(int handle);
Window& selectedWindow();
// Opens a window (absolute coordinates); its handle.
int openWindow(int top, int left, int bottom, int right, bool clear, int attr);
// Closes a window; the handle then selected.
int closeWindow(int handle);
// Selects a window and brings it to the top of its level.
void selectWindow(int handle);
// Moves a window's top left corner, keeping its contents.
void moveWindow(Window& w, int top, int left);
// The window's contents initialised from what is visible beneath it.
void captureBeneath(Window& w);

// Redraws the time SHOWTIME keeps on the screen (ct_screen_functions.cpp).
void refreshClock();

// ---- keys (ct_keyboard.cpp) ----------------------------------------------------

// A key read from the device, through the table of SETKXLAT.
int translateKey(int key);
// A key that KEYSEC/KEYTIME put in at this moment (0 when none is due).
int dueTimedKey();
// Seconds until the next timed key is due; negative when none is armed.
double secondsToTimedKey();
// A key came from the keyboard (KEYSEC's timer may start over).
void keyPressed();

}  // namespace ct
}  // namespace xb::rtl

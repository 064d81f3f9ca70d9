// Terminal functions: output to the standard streams (OUTSTD, OUTERR), the
// cursor and screen (DEVPOS, DEVOUT, SETPOS, ROW, COL, MAXROW, MAXCOL,
// SCROLL, DISPOUT, DISPBOX...), the keyboard (INKEY, NEXTKEY, LASTKEY, the
// typeahead buffer of __KEYBOARD/HB_KEYPUT, SETKEY), prompts (__WAIT,
// __ACCEPT, ALERT) and screen settings (SETCOLOR, SETCURSOR...). Everything
// goes through terminal() of vm/api.h: plain text in lkrun, a terminal that
// shows nothing in the workbench. Beside that stream the library keeps a
// screen of cells (character and colour attribute) that every screen write
// lands in, so SAVESCREEN/RESTSCREEN, boxes, scrolling and the full-screen
// editors (GET, TBrowse, menus) see what was drawn. Under SET DEVICE TO
// PRINTER, DEVPOS and DEVOUT move and write on the printer instead.
//
// Waiting for a key: INKEY() polls, INKEY( 0 ) waits for a key, INKEY( n )
// waits at most n seconds; the terminal receives the seconds, with -1 for a
// poll.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rtl/ct_screen.h"
#include "rtl/set_state.h"
#include "vm/api.h"

namespace xb {
namespace {

struct Keyboard {
  std::deque<int> buffer;
  int last = 0;
};
Keyboard& keyboard() {
  static Keyboard k;
  return k;
}

std::string joinArgs(const Ctx& c) {
  std::string s;
  for (int i = 1; i <= c.argc(); ++i) {
    if (i > 1) s += ' ';
    s += displayString(c.arg(i));
  }
  return s;
}

void fnOutStd(Ctx& c) { terminal().outStd(joinArgs(c)); }
void fnOutErr(Ctx& c) { terminal().outErr(joinArgs(c)); }

// ---- the screen of cells -------------------------------------------------------
// The cells are those of the screen layer (rtl/ct_screen.h): output through
// terminal() lands there, the functions below read and draw on them.

struct Screen {
  int rows = 0, cols = 0;
  void put(int64_t r, int64_t c, char ch, int attr) {
    if (r < 0 || c < 0 || r >= rows || c >= cols) return;
    rtl::ct::setCell((int)r, (int)c, rtl::ct::Cell{(unsigned char)ch, (unsigned char)attr});
  }
  rtl::ct::Cell at(int64_t r, int64_t c) const { return rtl::ct::cellAt((int)r, (int)c); }
};
Screen& screen() {
  static Screen s;
  rtl::ct::initWindows();
  s.rows = rtl::ct::surfaceRows();
  s.cols = rtl::ct::surfaceCols();
  return s;
}

// The attribute of colour n (0-based) of a colour list; the standard colour
// of SETCOLOR when the text is not given.
int colorAttr(const Value& spec, int n = 0) {
  if (spec.isNumber()) return (int)(spec.asInt() & 0xFF);
  if (!spec.isString() || spec.str().empty()) return rtl::ct::colorAttr(n);
  const std::string& list = spec.str();
  size_t p = 0;
  for (int i = 0; i < n && p != std::string::npos; ++i) {
    p = list.find(',', p);
    if (p != std::string::npos) ++p;
  }
  if (p == std::string::npos) p = 0;
  size_t e = list.find(',', p);
  std::string part = list.substr(p, e == std::string::npos ? std::string::npos : e - p);
  if (part.find_first_not_of(' ') == std::string::npos) return rtl::ct::colorAttr(n);
  return rtl::colorTextToAttr(part);
}

void putText(int64_t r, int64_t c, const std::string& text, int attr) {
  Screen& s = screen();
  for (size_t i = 0; i < text.size(); ++i) s.put(r, c + (int64_t)i, text[i], attr);
}

// A screen position v + plus from a wide number, inside the int range.
int toPos(int64_t v, int64_t plus = 0) {
  return (int)std::clamp<int64_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX) + plus, INT32_MIN, INT32_MAX);
}

// Writes text at the cursor (in colour attr, or the layer's output colour)
// and moves the cursor past it.
void writeAtCursor(const std::string& text, int attr = -1) {
  Terminal& t = terminal();
  int r = t.row(), col = t.col();
  t.out(text);
  if (attr >= 0) putText(r, col, text, attr);
  t.setPos(r, toPos(col, (int64_t)text.size()));
}

// The region of arguments first..first+3, clipped to the screen; false when empty.
bool regionArgs(const Ctx& c, int first, int64_t& top, int64_t& left, int64_t& bottom, int64_t& right) {
  Screen& s = screen();
  top = c.arg(first).isNumber() ? c.arg(first).asInt() : 0;
  left = c.arg(first + 1).isNumber() ? c.arg(first + 1).asInt() : 0;
  bottom = c.arg(first + 2).isNumber() ? c.arg(first + 2).asInt() : s.rows - 1;
  right = c.arg(first + 3).isNumber() ? c.arg(first + 3).asInt() : s.cols - 1;
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= s.rows) bottom = s.rows - 1;
  if (right >= s.cols) right = s.cols - 1;
  return top <= bottom && left <= right;
}

void fillRegion(int64_t top, int64_t left, int64_t bottom, int64_t right, char ch, int attr) {
  for (int64_t r = top; r <= bottom; ++r)
    for (int64_t col = left; col <= right; ++col) screen().put(r, col, ch, attr);
}

// Scrolls a region by v rows up (negative: down) and h columns left.
void scrollRegion(int64_t top, int64_t left, int64_t bottom, int64_t right, int64_t v, int64_t h, int attr) {
  Screen& s = screen();
  int64_t height = bottom - top + 1, width = right - left + 1;
  if (v >= height || -v >= height || h >= width || -h >= width || (v == 0 && h == 0)) {
    fillRegion(top, left, bottom, right, ' ', attr);
    return;
  }
  std::vector<rtl::ct::Cell> old;
  old.reserve((size_t)(height * width));
  for (int64_t r = top; r <= bottom; ++r)
    for (int64_t col = left; col <= right; ++col) old.push_back(s.at(r, col));
  for (int64_t r = top; r <= bottom; ++r)
    for (int64_t col = left; col <= right; ++col) {
      int64_t sr = r + v, sc = col + h;
      if (sr >= top && sr <= bottom && sc >= left && sc <= right) {
        const rtl::ct::Cell& from = old[(size_t)((sr - top) * width + (sc - left))];
        s.put(r, col, (char)from.ch, from.attr);
      } else {
        s.put(r, col, ' ', attr);
      }
    }
}

// Draws a frame of 8 characters (clockwise from the top left corner) and
// fills the inside with the ninth when there is one.
void drawBox(int64_t top, int64_t left, int64_t bottom, int64_t right, const std::string& frame, int attr) {
  std::string f = frame;
  if (f.size() < 8) f.resize(8, f.empty() ? ' ' : f.back());
  Screen& s = screen();
  for (int64_t* v : {&top, &left, &bottom, &right}) *v = std::clamp<int64_t>(*v, INT32_MIN, INT32_MAX);
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  // only the cells on the screen are walked, however far the box reaches
  for (int64_t col = std::max<int64_t>(left + 1, -1), end = std::min<int64_t>(right, s.cols + 1); col < end; ++col) {
    s.put(top, col, f[1], attr);
    if (bottom != top) s.put(bottom, col, f[5], attr);
  }
  for (int64_t r = std::max<int64_t>(top + 1, -1), end = std::min<int64_t>(bottom, s.rows + 1); r < end; ++r) {
    s.put(r, left, f[7], attr);
    if (right != left) s.put(r, right, f[3], attr);
  }
  s.put(top, left, f[0], attr);
  s.put(top, right, f[2], attr);
  s.put(bottom, right, f[4], attr);
  s.put(bottom, left, f[6], attr);
  if (f.size() > 8) fillRegion(top + 1, left + 1, bottom - 1, right - 1, f[8], attr);
}

const char kBoxSingle[] = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
const char kBoxDouble[] = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

void fnSetPos(Ctx& c) {
  if (c.arg(1).isNumber() && c.arg(2).isNumber())
    terminal().setPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
}

// DEVPOS/DEVOUT follow SET DEVICE: the printer head or the screen's cursor.
void fnDevPos(Ctx& c) {
  if (!rtl::devicePrinter()) return fnSetPos(c);
  if (c.arg(1).isNumber() && c.arg(2).isNumber()) rtl::printerMoveTo((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
}

void devWrite(const std::string& text, const Value& color) {
  if (rtl::devicePrinter()) rtl::printerOut(text);
  else writeAtCursor(text, color.isString() && !color.str().empty() ? colorAttr(color) : -1);
}

void fnDevOut(Ctx& c) { devWrite(displayString(c.arg(1)), c.arg(2)); }

// DISPOUT always writes on the screen.
void fnDispOut(Ctx& c) {
  writeAtCursor(displayString(c.arg(1)), c.arg(2).isString() && !c.arg(2).str().empty() ? colorAttr(c.arg(2)) : -1);
}

// DEVOUTPICT( value, picture ): DEVOUT of TRANSFORM( value, picture ).
void fnDevOutPict(Ctx& c) {
  if (!c.arg(2).isString()) {
    fnDevOut(c);
    return;
  }
  Value text = callFunction("TRANSFORM", {c.arg(1), c.arg(2)});
  if (requestPending()) return;
  devWrite(text.isString() ? text.str() : displayString(text), c.arg(3));
}

// DISPOUTAT( row, col, value ) and HB_DISPOUTAT: the cursor stays where it was.
void fnDispOutAt(Ctx& c) {
  Terminal& t = terminal();
  int r = t.row(), col = t.col();
  if (c.arg(1).isNumber() && c.arg(2).isNumber()) t.setPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
  std::string text = displayString(c.arg(3));
  int atR = t.row(), atC = t.col();
  t.out(text);
  putText(atR, atC, text, colorAttr(c.arg(4)));
  t.setPos(r, col);
}

void fnRow(Ctx& c) { c.ret(Value::integer(terminal().row())); }
void fnCol(Ctx& c) { c.ret(Value::integer(terminal().col())); }
void fnMaxRow(Ctx& c) { c.ret(Value::integer(terminal().maxRow())); }
void fnMaxCol(Ctx& c) { c.ret(Value::integer(terminal().maxCol())); }

// SCROLL() without a region clears the screen; scrolling a region has
// nothing to show.
void fnScroll(Ctx& c) {
  bool whole = true;
  for (int i = 1; i <= 4; ++i) whole &= c.arg(i).isNil();
  int64_t v = c.arg(5).asInt(), h = c.arg(6).asInt();
  if (whole && v == 0 && h == 0) terminal().clear();
  int64_t top, left, bottom, right;
  if (regionArgs(c, 1, top, left, bottom, right)) scrollRegion(top, left, bottom, right, v, h, colorAttr(Value()));
}

// __ATCLEAR/@ ... CLEAR: clears a region, cursor to its top left.
void fnAtClear(Ctx& c) {
  int64_t top, left, bottom, right;
  if (regionArgs(c, 1, top, left, bottom, right)) fillRegion(top, left, bottom, right, ' ', colorAttr(Value()));
  if (c.arg(1).isNumber() && c.arg(2).isNumber())
    terminal().setPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
}

void fnClearScreen(Ctx& c) {
  terminal().clear();
  Screen& s = screen();
  fillRegion(0, 0, s.rows - 1, s.cols - 1, ' ', colorAttr(Value()));
  terminal().setPos(0, 0);
}

// DISPBOX( top, left, bottom, right, [ nBox | cFrame ], [ cColor ] ):
// 1 single, 2 double lines, a text of 8 or 9 frame characters.
void fnDispBox(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isNumber() || !c.arg(3).isNumber() || !c.arg(4).isNumber()) return;
  std::string frame = kBoxSingle;
  if (c.arg(5).isNumber() && c.arg(5).asInt() == 2) frame = kBoxDouble;
  else if (c.arg(5).isString() && !c.arg(5).str().empty()) frame = c.arg(5).str();
  drawBox(c.arg(1).asInt(), c.arg(2).asInt(), c.arg(3).asInt(), c.arg(4).asInt(), frame,
          colorAttr(c.arg(6)));
  terminal().setPos(toPos(c.arg(1).asInt(), 1), toPos(c.arg(2).asInt(), 1));
}

// __BOXD/__BOXS( top, left, bottom, right [, cColor ] ): double / single frame.
void fnBoxD(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isNumber() || !c.arg(3).isNumber() || !c.arg(4).isNumber()) return;
  drawBox(c.arg(1).asInt(), c.arg(2).asInt(), c.arg(3).asInt(), c.arg(4).asInt(), kBoxDouble, colorAttr(c.arg(5)));
  terminal().setPos(toPos(c.arg(1).asInt(), 1), toPos(c.arg(2).asInt(), 1));
}
void fnBoxS(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isNumber() || !c.arg(3).isNumber() || !c.arg(4).isNumber()) return;
  drawBox(c.arg(1).asInt(), c.arg(2).asInt(), c.arg(3).asInt(), c.arg(4).asInt(), kBoxSingle, colorAttr(c.arg(5)));
  terminal().setPos(toPos(c.arg(1).asInt(), 1), toPos(c.arg(2).asInt(), 1));
}
// __BOX( top, left, bottom, right, cFrame [, cColor ] )
void fnBox(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isNumber() || !c.arg(3).isNumber() || !c.arg(4).isNumber()) return;
  drawBox(c.arg(1).asInt(), c.arg(2).asInt(), c.arg(3).asInt(), c.arg(4).asInt(),
          c.arg(5).isString() && !c.arg(5).str().empty() ? c.arg(5).str() : std::string(kBoxSingle),
          colorAttr(c.arg(6)));
  terminal().setPos(toPos(c.arg(1).asInt(), 1), toPos(c.arg(2).asInt(), 1));
}

// HB_CLRAREA( top, left, bottom, right, nAttr ): recolours a region.
void fnClrArea(Ctx& c) {
  int64_t top, left, bottom, right;
  if (!regionArgs(c, 1, top, left, bottom, right)) return;
  Screen& s = screen();
  for (int64_t r = top; r <= bottom; ++r)
    for (int64_t col = left; col <= right; ++col) s.put(r, col, (char)s.at(r, col).ch, (int)c.arg(5).asInt());
}

void fnNoEffect(Ctx& c) {}

int dispDepth = 0;
void fnDispBegin(Ctx& c) { ++dispDepth; }
void fnDispEnd(Ctx& c) { if (dispDepth > 0) --dispDepth; }
void fnDispCount(Ctx& c) { c.ret(Value::integer(dispDepth)); }

// ---- keyboard --------------------------------------------------------------------

int readKey(double seconds) {
  Keyboard& k = keyboard();
  int key;
  if (!k.buffer.empty()) {
    key = k.buffer.front();
    k.buffer.pop_front();
  } else {
    key = terminal().inkey(seconds);
  }
  if (key != 0) k.last = key;
  return key;
}

void fnInkey(Ctx& c) {
  double secs = c.arg(1).isNumber() ? c.arg(1).asDouble() : -1.0;
  if (secs < 0 && c.arg(1).isNumber()) secs = 0;
  c.ret(Value::integer(readKey(secs)));
}

void fnNextKey(Ctx& c) {
  Keyboard& k = keyboard();
  c.ret(Value::integer(k.buffer.empty() ? 0 : k.buffer.front()));
}

void fnLastKey(Ctx& c) { c.ret(Value::integer(keyboard().last)); }

void fnHbKeySetLast(Ctx& c) {
  int old = keyboard().last;
  if (c.arg(1).isNumber()) keyboard().last = (int)c.arg(1).asInt();
  c.ret(Value::integer(old));
}

// Keys from a number, a text (one key per byte) or an array of those.
void pushKeys(const Value& v, bool front) {
  Keyboard& k = keyboard();
  std::vector<int> keys;
  auto add = [&](const Value& x) {
    if (x.isNumber()) keys.push_back((int)x.asInt());
    else if (x.isString())
      for (unsigned char ch : x.str()) keys.push_back(ch);
  };
  if (v.isArray()) {
    for (const Value& x : arr(v)->items) add(x);
  } else {
    add(v);
  }
  // A script cannot make the buffer grow without bound.
  constexpr size_t kMaxKeys = 1 << 16;
  if (front) {
    for (auto it = keys.rbegin(); it != keys.rend() && k.buffer.size() < kMaxKeys; ++it) k.buffer.push_front(*it);
  } else {
    for (int key : keys)
      if (k.buffer.size() < kMaxKeys) k.buffer.push_back(key);
  }
}

// __KEYBOARD( [ cKeys ] ): empties the typeahead buffer, then stuffs it.
void fnKeyboard(Ctx& c) {
  keyboard().buffer.clear();
  if (c.arg(1).isString() || c.arg(1).isNumber() || c.arg(1).isArray()) pushKeys(c.arg(1), false);
}

void fnHbKeyPut(Ctx& c) { pushKeys(c.arg(1), false); }
void fnHbKeyIns(Ctx& c) { pushKeys(c.arg(1), true); }
void fnHbKeyClear(Ctx& c) { keyboard().buffer.clear(); }
void fnHbKeyLast(Ctx& c) { c.ret(Value::integer(keyboard().last)); }
void fnHbKeyNext(Ctx& c) { fnNextKey(c); }

std::map<int64_t, std::pair<Value, Value>>& keyBlocks() {
  static std::map<int64_t, std::pair<Value, Value>> m;
  return m;
}

// SETKEY( nKey [, bAction [, bCondition ] ] ): the old block of a key.
void fnSetKey(Ctx& c) {
  if (!c.arg(1).isNumber()) return;
  int64_t key = c.arg(1).asInt();
  auto& m = keyBlocks();
  auto it = m.find(key);
  Value old = it == m.end() ? Value() : it->second.first;
  if (c.argc() >= 2) {
    if (c.arg(2).isBlock()) m[key] = {c.arg(2), c.arg(3)};
    else if (c.arg(2).isNil()) m.erase(key);
  }
  c.ret(std::move(old));
}

// HB_SETKEYGET( nKey [, @bCondition ] ): the block of a key.
void fnHbSetKeyGet(Ctx& c) {
  auto it = keyBlocks().find(c.arg(1).asInt());
  if (it == keyBlocks().end()) return;
  c.store(2, it->second.second);
  c.ret(it->second.first);
}

// HB_SETKEYSAVE( [ aNew ] ): every key setting as { { nKey, bAction,
// bCondition }, ... }; with aNew (or nil) they are replaced.
void fnHbSetKeySave(Ctx& c) {
  auto& m = keyBlocks();
  Value out = newArray(0);
  for (auto& [key, blocks] : m) {
    Value row = newArray(3);
    arr(row)->items[0] = Value::integer(key);
    arr(row)->items[1] = blocks.first;
    arr(row)->items[2] = blocks.second;
    arr(out)->items.push_back(std::move(row));
  }
  if (c.argc() >= 1) {
    m.clear();
    if (ArrObj* a = arr(c.arg(1)))
      for (const Value& row : a->items)
        if (ArrObj* r = arr(row); r && r->items.size() >= 2 && r->items[0].isNumber() && r->items[1].isBlock())
          m[r->items[0].asInt()] = {r->items[1], r->items.size() > 2 ? r->items[2] : Value()};
  }
  c.ret(std::move(out));
}

// HB_SETKEYCHECK( nKey [, p1, p2, p3 ] ): runs the key's block with the
// parameters (when its condition allows); whether a block ran.
void fnHbSetKeyCheck(Ctx& c) {
  auto it = keyBlocks().find(c.arg(1).asInt());
  if (it == keyBlocks().end()) { c.ret(Value::logical(false)); return; }
  auto blocks = it->second;
  if (blocks.second.isBlock()) {
    Value ok = evalBlock(blocks.second, {c.arg(1)});
    if (requestPending() || !ok.asBool()) { c.ret(Value::logical(false)); return; }
  }
  evalBlock(blocks.first, {c.arg(2), c.arg(3), c.arg(4)});
  c.ret(Value::logical(true));
}

// HB_SETKEYARRAY( aKeys, bAction ): the same block for several keys.
void fnHbSetKeyArray(Ctx& c) {
  if (ArrObj* a = arr(c.arg(1)))
    for (const Value& k : a->items)
      if (k.isNumber()) {
        if (c.arg(2).isBlock()) keyBlocks()[k.asInt()] = {c.arg(2), c.arg(3)};
        else keyBlocks().erase(k.asInt());
      }
}

// __WAIT( [ prompt ] ): shows the prompt, waits for a key, returns it as text.
void fnWait(Ctx& c) {
  Value prompt = c.arg(1).isNil() ? Value::string("Press any key to continue...") : c.arg(1);
  callFunction("QOUT", {prompt});
  if (requestPending()) return;
  int key = readKey(0);
  c.ret(Value::string(key > 0 && key < 256 ? std::string(1, (char)key) : std::string()));
}

// Reads a line of keys up to Enter; stops when no key comes.
std::string readLine() {
  std::string s;
  for (size_t n = 0; n < 4096; ++n) {
    int key = readKey(0);
    if (key == 0 || key == 13 || key == 27) break;
    if (key == 8) {
      if (!s.empty()) s.pop_back();
      continue;
    }
    if (key > 0 && key < 256) s.push_back((char)key);
  }
  return s;
}

std::string& lastAccepted() {
  static std::string s;
  return s;
}

// __ACCEPT( [ prompt ] ): the line typed after the prompt.
void fnAccept(Ctx& c) {
  if (!c.arg(1).isNil()) {
    callFunction("QOUT", {c.arg(1)});
    if (requestPending()) return;
  }
  lastAccepted() = readLine();
  c.ret(Value::string(lastAccepted()));
}

// __INPUT( [ prompt ] ): the typed line evaluated as an expression (nil for
// an empty line).
void fnInput(Ctx& c) {
  fnAccept(c);
  if (requestPending() || lastAccepted().empty()) {
    c.ret(Value());
    return;
  }
  Value block = callFunction("HB_MACROBLOCK", {Value::string(lastAccepted())});
  if (requestPending() || !block.isBlock()) return;
  c.ret(evalBlock(block));
}

// SETPOSBS(): the cursor one column back.
void fnSetPosBS(Ctx& c) {
  Terminal& t = terminal();
  if (t.col() > 0) t.setPos(t.row(), t.col() - 1);
}

// __ACCEPTSTR(): the line __ACCEPT read last.
void fnAcceptStr(Ctx& c) { c.ret(Value::string(lastAccepted())); }

// Key-driven choice among n items, starting at `current` (1-based): Enter
// takes the current one, Esc (or no key at all) gives 0, Up/Down/Home/End
// move; `show` draws the current item each time it changes.
int64_t chooseByKeys(int64_t n, int64_t current, const std::function<void(int64_t)>& show = nullptr) {
  if (n <= 0) return 0;
  if (current < 1 || current > n) current = 1;
  bool wrap = rtl::setGet(rtl::kSetWrap).asBool();   // past the ends only with SET WRAP ON
  for (;;) {
    if (show) show(current);
    int key = readKey(0);
    switch (key) {
      case 13: return current;
      case 0: case 27: return 0;
      case 5: case 19:   // up, left
        current = current > 1 ? current - 1 : (wrap ? n : 1);
        break;
      case 24: case 4:   // down, right
        current = current < n ? current + 1 : (wrap ? 1 : n);
        break;
      case 1: current = 1; break;                                // home
      case 6: current = n; break;                                // end
      default: break;
    }
  }
}

struct Prompt {
  int row, col;
  std::string text;
  std::string message;
};
std::vector<Prompt>& prompts() {
  static std::vector<Prompt> p;
  return p;
}

// __ATPROMPT( row, col, cPrompt [, cMessage ] ): shows a menu item.
void fnAtPrompt(Ctx& c) {
  Prompt p{(int)c.arg(1).asInt(), (int)c.arg(2).asInt(), c.arg(3).str(), c.arg(4).isString() ? c.arg(4).str() : ""};
  terminal().setPos(p.row, p.col);
  writeAtCursor(p.text);
  prompts().push_back(std::move(p));
}

// __MENUTO( bVar, cVarName ): the chosen item of the prompts shown since the
// last menu (0 when none); the variable receives it through the block.
void fnMenuTo(Ctx& c) {
  int64_t start = 1;
  if (c.arg(1).isBlock()) {
    Value cur = evalBlock(c.arg(1));
    if (requestPending()) return;
    if (cur.isNumber()) start = cur.asInt();
  }
  // the current prompt in the enhanced colour, the others in the standard one
  std::vector<Prompt> items = prompts();
  int64_t shown = 0;
  auto show = [&](int64_t cur) {
    if (shown == cur) return;
    for (int64_t i = 1; i <= (int64_t)items.size(); ++i)
      if (i == cur || i == shown)
        putText(items[(size_t)i - 1].row, items[(size_t)i - 1].col, items[(size_t)i - 1].text,
                colorAttr(Value(), i == cur ? 1 : 0));
    shown = cur;
    if (cur < 1 || cur > (int64_t)items.size()) return;
    // SET MESSAGE TO: the prompt's message on that row, centred with CENTER
    Value msgRow = rtl::setGet(rtl::kSetMessage);
    if (msgRow.isNumber() && msgRow.asInt() > 0) {
      int cols = terminal().maxCol() + 1;
      const std::string& m = items[(size_t)cur - 1].message;
      int at = rtl::setGet(rtl::kSetMCenter).asBool() ? std::max(0, (cols - (int)m.size()) / 2) : 0;
      putText(msgRow.asInt(), 0, std::string((size_t)cols, ' '), colorAttr(Value(), 0));
      putText(msgRow.asInt(), at, m, colorAttr(Value(), 0));
    }
    terminal().setPos(items[(size_t)cur - 1].row, items[(size_t)cur - 1].col);
  };
  int64_t choice = chooseByKeys((int64_t)items.size(), start, show);
  prompts().clear();
  if (c.arg(1).isBlock()) {
    evalBlock(c.arg(1), {Value::integer(choice)});
    if (requestPending()) return;
  }
  c.ret(Value::integer(choice));
}


// Started with //NOALERT, ALERT shows nothing and returns nil, until
// __NONOALERT() lifts the switch (-1: command line not read yet).
int g_noAlert = -1;

bool noAlert() {
  if (g_noAlert < 0) g_noAlert = callFunction("HB_ARGCHECK", {Value::string("NOALERT")}).asBool() ? 1 : 0;
  return g_noAlert == 1;
}

void fnNoNoAlert(Ctx& c) {
  g_noAlert = 0;
  c.ret(Value());
}

// ALERT( message, aOptions ): the chosen option, 0 when none. ";" in the
// message starts a new line.
void fnAlert(Ctx& c) {
  if (noAlert()) return c.ret(Value());
  std::string text = c.arg(1).isString() ? c.arg(1).str() : displayString(c.arg(1));
  for (char& ch : text)
    if (ch == ';') ch = '\n';
  std::vector<std::string> options;
  if (ArrObj* a = arr(c.arg(2)))
    for (const Value& v : a->items)
      if (v.isString() && !v.str().empty()) options.push_back(v.str());
  if (options.empty()) options.push_back("Ok");
  c.ret(Value::integer(terminal().alert(text, options)));
}

void fnSetColor(Ctx& c) {
  Value old = rtl::setGet(rtl::kSetColor);
  // An empty text restores the standard colours.
  if (c.arg(1).isString())
    rtl::setPut(rtl::kSetColor, c.arg(1).str().empty() ? Value::string("W/N,N/W,N/N,N/N,N/W") : c.arg(1));
  c.ret(std::move(old));
}

void fnSetCursor(Ctx& c) {
  Value old = rtl::setGet(rtl::kSetCursor);
  if (c.arg(1).isNumber()) rtl::setPut(rtl::kSetCursor, c.arg(1));
  c.ret(std::move(old));
}

void fnSetTypeahead(Ctx& c) {
  Value old = rtl::setGet(rtl::kSetTypeahead);
  if (c.arg(1).isNumber()) rtl::setPut(rtl::kSetTypeahead, c.arg(1));
  c.ret(std::move(old));
}

bool blink = true;
void fnSetBlink(Ctx& c) {
  bool old = blink;
  if (c.arg(1).isLogical()) blink = c.arg(1).asBool();
  c.ret(Value::logical(old));
}

void fnTrue(Ctx& c) { c.ret(Value::logical(true)); }
void fnFalse(Ctx& c) { c.ret(Value::logical(false)); }

// SAVESCREEN( top, left, bottom, right ): two bytes (character, colour) per
// cell of the region.
void fnSaveScreen(Ctx& c) {
  int64_t top, left, bottom, right;
  std::string out;
  if (regionArgs(c, 1, top, left, bottom, right)) {
    Screen& s = screen();
    out.reserve((size_t)((bottom - top + 1) * (right - left + 1) * 2));
    for (int64_t r = top; r <= bottom; ++r)
      for (int64_t col = left; col <= right; ++col) {
        rtl::ct::Cell cell = s.at(r, col);
        out.push_back((char)cell.ch);
        out.push_back((char)cell.attr);
      }
  }
  c.ret(Value::string(std::move(out)));
}

// RESTSCREEN( top, left, bottom, right, cScreen ): puts saved cells back, row
// by row, as far as the text reaches.
void fnRestScreen(Ctx& c) {
  int64_t top = c.arg(1).isNumber() ? c.arg(1).asInt() : 0;
  int64_t left = c.arg(2).isNumber() ? c.arg(2).asInt() : 0;
  Screen& s = screen();
  int64_t bottom = c.arg(3).isNumber() ? c.arg(3).asInt() : s.rows - 1;
  int64_t right = c.arg(4).isNumber() ? c.arg(4).asInt() : s.cols - 1;
  const std::string& data = c.arg(5).str();
  if (left > right) return;   // no cells to fill, however many rows
  size_t i = 0;
  for (int64_t r = top; r <= bottom; ++r)
    for (int64_t col = left; col <= right; ++col, i += 2) {
      if (i + 1 >= data.size()) return;
      s.put(r, col, data[i], (unsigned char)data[i + 1]);
    }
}

std::string& xSavedScreen() {
  static std::string saved;
  return saved;
}
// __XSAVESCREEN/__XRESTSCREEN: the whole screen kept aside and put back.
void fnXSaveScreen(Ctx& c) {
  Screen& s = screen();
  std::string all;
  for (int r = 0; r < s.rows; ++r)
    for (int col = 0; col < s.cols; ++col) {
      rtl::ct::Cell cell = s.at(r, col);
      all.push_back((char)cell.ch);
      all.push_back((char)cell.attr);
    }
  xSavedScreen() = std::move(all);
}
void fnXRestScreen(Ctx& c) {
  Screen& s = screen();
  const std::string& all = xSavedScreen();
  size_t i = 0;
  for (int r = 0; r < s.rows; ++r)
    for (int col = 0; col < s.cols; ++col, i += 2)
      if (i + 1 < all.size()) s.put(r, col, all[i], (unsigned char)all[i + 1]);
}

// The printer head: PROW(), PCOL(), SETPRC( nRow, nCol ), __EJECT().
void fnPRow(Ctx& c) { c.ret(Value::integer(rtl::printerRow())); }
void fnPCol(Ctx& c) { c.ret(Value::integer(rtl::printerCol())); }
void fnSetPrc(Ctx& c) {
  if (c.arg(1).isNumber() && c.arg(2).isNumber()) rtl::setPrinterPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
}
void fnEject(Ctx&) { rtl::printerEject(); }

const FuncDef kTerminalFunctions[] = {
    {"OUTSTD", fnOutStd},           {"OUTERR", fnOutErr},           {"DEVPOS", fnDevPos},
    {"SETPOS", fnSetPos},           {"DEVOUT", fnDevOut},           {"DEVOUTPICT", fnDevOutPict},
    {"DISPOUT", fnDispOut},          {"DISPOUTAT", fnDispOutAt},     {"HB_DISPOUTAT", fnDispOutAt},
    {"ROW", fnRow},                 {"COL", fnCol},                 {"MAXROW", fnMaxRow},
    {"MAXCOL", fnMaxCol},           {"HB_SCRMAXROW", fnMaxRow},     {"HB_SCRMAXCOL", fnMaxCol},
    {"SCROLL", fnScroll},           {"HB_SCROLL", fnScroll},        {"__ATCLEAR", fnAtClear},
    {"__CLEAR", fnClearScreen},     {"DISPBOX", fnDispBox},         {"HB_DISPBOX", fnDispBox},
    {"__BOX", fnBox},               {"__BOXD", fnBoxD},             {"__BOXS", fnBoxS},
    {"HB_CLRAREA", fnClrArea},     {"DISPBEGIN", fnDispBegin},     {"DISPEND", fnDispEnd},
    {"DISPCOUNT", fnDispCount},     {"INKEY", fnInkey},             {"NEXTKEY", fnNextKey},
    {"LASTKEY", fnLastKey},         {"HB_KEYSETLAST", fnHbKeySetLast}, {"HB_SETLASTKEY", fnHbKeySetLast},
    {"__KEYBOARD", fnKeyboard},     {"HB_KEYPUT", fnHbKeyPut},      {"HB_KEYINS", fnHbKeyIns},
    {"HB_KEYCLEAR", fnHbKeyClear},  {"HB_KEYLAST", fnHbKeyLast},    {"HB_KEYNEXT", fnHbKeyNext},
    {"SETKEY", fnSetKey},           {"HB_SETKEY", fnSetKey},        {"HB_SETKEYGET", fnHbSetKeyGet},
    {"HB_SETKEYSAVE", fnHbSetKeySave}, {"HB_SETKEYCHECK", fnHbSetKeyCheck}, {"HB_SETKEYARRAY", fnHbSetKeyArray},        {"__WAIT", fnWait},
    {"__ATPROMPT", fnAtPrompt},     {"__MENUTO", fnMenuTo},
    {"__ACCEPT", fnAccept},         {"__INPUT", fnInput},           {"SETPOSBS", fnSetPosBS},
    {"HB_DISPOUTATBOX", fnDispOutAt}, {"HB_GTALERT", fnAlert},         {"__ACCEPTSTR", fnAcceptStr},         {"ALERT", fnAlert}, {"__NONOALERT", fnNoNoAlert},             {"HB_ALERT", fnAlert},
    {"TONE", fnNoEffect},           {"SETCOLOR", fnSetColor},       {"SETCURSOR", fnSetCursor},
    {"SETTYPEAHEAD", fnSetTypeahead}, {"SETBLINK", fnSetBlink},     {"SETMODE", fnFalse},
    {"ISCOLOR", fnTrue},            {"NOSNOW", fnNoEffect},         {"SAVESCREEN", fnSaveScreen},
    {"RESTSCREEN", fnRestScreen},   {"__XSAVESCREEN", fnXSaveScreen}, {"__XRESTSCREEN", fnXRestScreen},
    {"PROW", fnPRow},               {"PCOL", fnPCol},               {"SETPRC", fnSetPrc},
    {"__EJECT", fnEject},           {"MPRESENT", fnFalse},
};

}  // namespace
XB_REGISTER("rtl_terminal", kTerminalFunctions);
}  // namespace xb

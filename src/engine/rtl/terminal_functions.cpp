// Terminal functions: output to the standard streams (OUTSTD, OUTERR), the
// cursor and screen (DEVPOS, DEVOUT, SETPOS, ROW, COL, MAXROW, MAXCOL,
// SCROLL, DISPOUT, DISPBOX...), the keyboard (INKEY, NEXTKEY, LASTKEY, the
// typeahead buffer of __KEYBOARD/HB_KEYPUT, SETKEY), prompts (__WAIT,
// __ACCEPT, ALERT) and screen settings (SETCOLOR, SETCURSOR...). Everything
// goes through terminal() of vm/api.h: plain text in lkrun, a terminal that
// shows nothing in the workbench. Boxes, colours and saved screens have no
// device to draw on and are accepted without effect.
//
// Waiting for a key: INKEY() polls, INKEY( 0 ) waits for a key, INKEY( n )
// waits at most n seconds; the terminal receives the seconds, with -1 for a
// poll.
#include <deque>
#include <map>
#include <string>
#include <vector>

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

// Writes text at the cursor and moves the cursor past it.
void writeAtCursor(const std::string& text) {
  Terminal& t = terminal();
  int r = t.row(), col = t.col();
  t.out(text);
  t.setPos(r, col + (int)text.size());
}

void fnDevPos(Ctx& c) {
  if (c.arg(1).isNumber() && c.arg(2).isNumber())
    terminal().setPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
}

void fnSetPos(Ctx& c) { fnDevPos(c); }

void fnDevOut(Ctx& c) { writeAtCursor(displayString(c.arg(1))); }

// DEVOUTPICT( value, picture ): DEVOUT of TRANSFORM( value, picture ).
void fnDevOutPict(Ctx& c) {
  if (!c.arg(2).isString()) {
    fnDevOut(c);
    return;
  }
  Value text = callFunction("TRANSFORM", {c.arg(1), c.arg(2)});
  if (requestPending()) return;
  writeAtCursor(text.isString() ? text.str() : displayString(text));
}

// DISPOUTAT( row, col, value ) and HB_DISPOUTAT: the cursor stays where it was.
void fnDispOutAt(Ctx& c) {
  Terminal& t = terminal();
  int r = t.row(), col = t.col();
  if (c.arg(1).isNumber() && c.arg(2).isNumber()) t.setPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
  t.out(displayString(c.arg(3)));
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
}

// __ATCLEAR/@ ... CLEAR: clears a region, cursor to its top left.
void fnAtClear(Ctx& c) {
  if (c.arg(1).isNumber() && c.arg(2).isNumber())
    terminal().setPos((int)c.arg(1).asInt(), (int)c.arg(2).asInt());
}

void fnClearScreen(Ctx& c) {
  terminal().clear();
  terminal().setPos(0, 0);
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
// move. What a menu shows has no device here, but typed keys still choose.
int64_t chooseByKeys(int64_t n, int64_t current) {
  if (n <= 0) return 0;
  if (current < 1 || current > n) current = 1;
  for (;;) {
    int key = readKey(0);
    switch (key) {
      case 13: return current;
      case 0: case 27: return 0;
      case 5: current = current > 1 ? current - 1 : n; break;   // up
      case 24: current = current < n ? current + 1 : 1; break;  // down
      case 1: current = 1; break;                                // home
      case 6: current = n; break;                                // end
      default: break;
    }
  }
}

struct Prompt {
  int row, col;
  std::string text;
};
std::vector<Prompt>& prompts() {
  static std::vector<Prompt> p;
  return p;
}

// __ATPROMPT( row, col, cPrompt [, cMessage ] ): shows a menu item.
void fnAtPrompt(Ctx& c) {
  Prompt p{(int)c.arg(1).asInt(), (int)c.arg(2).asInt(), c.arg(3).str()};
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
  int64_t choice = chooseByKeys((int64_t)prompts().size(), start);
  prompts().clear();
  if (c.arg(1).isBlock()) {
    evalBlock(c.arg(1), {Value::integer(choice)});
    if (requestPending()) return;
  }
  c.ret(Value::integer(choice));
}

// ACHOICE( top, left, bottom, right, aItems, ..., nInitial ): the chosen
// item's number, 0 when the choice is abandoned.
void fnAChoice(Ctx& c) {
  ArrObj* items = arr(c.arg(5));
  int64_t n = items ? (int64_t)items->items.size() : 0;
  c.ret(Value::integer(chooseByKeys(n, c.arg(8).isNumber() ? c.arg(8).asInt() : 1)));
}

// MEMOEDIT( cText, ... ): there is no editor on this terminal; the text
// comes back unchanged, as when an edit is abandoned.
void fnMemoEdit(Ctx& c) { c.ret(c.arg(1).isString() ? c.arg(1) : Value::string("")); }

// ALERT( message, aOptions ): the chosen option, 0 when none. ";" in the
// message starts a new line.
void fnAlert(Ctx& c) {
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
void fnZero(Ctx& c) { c.ret(Value::integer(0)); }

// SAVESCREEN( top, left, bottom, right ): two bytes (character, colour) per
// cell of the region, blank on this terminal.
void fnSaveScreen(Ctx& c) {
  Terminal& t = terminal();
  int64_t top = c.arg(1).isNumber() ? c.arg(1).asInt() : 0;
  int64_t left = c.arg(2).isNumber() ? c.arg(2).asInt() : 0;
  int64_t bottom = c.arg(3).isNumber() ? c.arg(3).asInt() : t.maxRow();
  int64_t right = c.arg(4).isNumber() ? c.arg(4).asInt() : t.maxCol();
  if (bottom > t.maxRow()) bottom = t.maxRow();
  if (right > t.maxCol()) right = t.maxCol();
  int64_t cells = (bottom >= top && right >= left) ? (bottom - top + 1) * (right - left + 1) : 0;
  std::string s;
  s.reserve((size_t)cells * 2);
  for (int64_t i = 0; i < cells; ++i) {
    s.push_back(' ');
    s.push_back('\x07');
  }
  c.ret(Value::string(std::move(s)));
}

const FuncDef kTerminalFunctions[] = {
    {"OUTSTD", fnOutStd},           {"OUTERR", fnOutErr},           {"DEVPOS", fnDevPos},
    {"SETPOS", fnSetPos},           {"DEVOUT", fnDevOut},           {"DEVOUTPICT", fnDevOutPict},
    {"DISPOUT", fnDevOut},          {"DISPOUTAT", fnDispOutAt},     {"HB_DISPOUTAT", fnDispOutAt},
    {"ROW", fnRow},                 {"COL", fnCol},                 {"MAXROW", fnMaxRow},
    {"MAXCOL", fnMaxCol},           {"HB_SCRMAXROW", fnMaxRow},     {"HB_SCRMAXCOL", fnMaxCol},
    {"SCROLL", fnScroll},           {"HB_SCROLL", fnScroll},        {"__ATCLEAR", fnAtClear},
    {"__CLEAR", fnClearScreen},     {"DISPBOX", fnNoEffect},        {"HB_DISPBOX", fnNoEffect},
    {"__BOX", fnNoEffect},          {"__BOXD", fnNoEffect},         {"__BOXS", fnNoEffect},
    {"HB_CLRAREA", fnNoEffect},     {"DISPBEGIN", fnDispBegin},     {"DISPEND", fnDispEnd},
    {"DISPCOUNT", fnDispCount},     {"INKEY", fnInkey},             {"NEXTKEY", fnNextKey},
    {"LASTKEY", fnLastKey},         {"HB_KEYSETLAST", fnHbKeySetLast}, {"HB_SETLASTKEY", fnHbKeySetLast},
    {"__KEYBOARD", fnKeyboard},     {"HB_KEYPUT", fnHbKeyPut},      {"HB_KEYINS", fnHbKeyIns},
    {"HB_KEYCLEAR", fnHbKeyClear},  {"HB_KEYLAST", fnHbKeyLast},    {"HB_KEYNEXT", fnHbKeyNext},
    {"SETKEY", fnSetKey},           {"HB_SETKEY", fnSetKey},        {"HB_SETKEYGET", fnHbSetKeyGet},
    {"HB_SETKEYSAVE", fnHbSetKeySave}, {"HB_SETKEYCHECK", fnHbSetKeyCheck}, {"HB_SETKEYARRAY", fnHbSetKeyArray},        {"__WAIT", fnWait},
    {"__ATPROMPT", fnAtPrompt},     {"__MENUTO", fnMenuTo},         {"ACHOICE", fnAChoice},
    {"MEMOEDIT", fnMemoEdit},       {"__ACCEPT", fnAccept},         {"__INPUT", fnInput},           {"SETPOSBS", fnSetPosBS},
    {"HB_DISPOUTATBOX", fnDispOutAt}, {"HB_GTALERT", fnAlert},         {"__ACCEPTSTR", fnAcceptStr},         {"ALERT", fnAlert},             {"HB_ALERT", fnAlert},
    {"TONE", fnNoEffect},           {"SETCOLOR", fnSetColor},       {"SETCURSOR", fnSetCursor},
    {"SETTYPEAHEAD", fnSetTypeahead}, {"SETBLINK", fnSetBlink},     {"SETMODE", fnFalse},
    {"ISCOLOR", fnTrue},            {"NOSNOW", fnNoEffect},         {"SAVESCREEN", fnSaveScreen},
    {"RESTSCREEN", fnNoEffect},     {"__XSAVESCREEN", fnNoEffect},  {"__XRESTSCREEN", fnNoEffect},
    {"PROW", fnZero},               {"PCOL", fnZero},               {"SETPRC", fnNoEffect},
    {"__EJECT", fnNoEffect},        {"MROW", fnZero},               {"MCOL", fnZero},
    {"MPRESENT", fnFalse},          {"MSHOW", fnNoEffect},          {"MHIDE", fnNoEffect},
};

}  // namespace
XB_REGISTER("rtl_terminal", kTerminalFunctions);
}  // namespace xb

// Screen and keyboard odds and ends that have no device to act on here:
// terminal queries (HB_GTINFO, HB_GTVERSION), colour texts and numbers
// (HB_COLORINDEX, HB_NTOCOLOR, HB_COLORTON), key code helpers (HB_KEYCHAR,
// HB_KEYCODE...), idle tasks (HB_IDLEADD, HB_IDLEDEL, HB_IDLESTATE), the
// printer queries, DOSERROR, __DEFPATH and __TYPEFILE.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "vm/api.h"

namespace xb {
namespace {

// HB_GTINFO( nInfo [, newValue ] ): the terminal keeps no such settings; a
// value set is given back by the next query.
void fnGtInfo(Ctx& c) {
  static std::map<int64_t, Value> info;
  int64_t k = c.arg(1).asInt();
  auto it = info.find(k);
  Value old = it == info.end() ? Value() : it->second;
  if (c.argc() >= 2) info[k] = c.arg(2);
  c.ret(std::move(old));
}

void fnGtVersion(Ctx& c) {
  c.ret(Value::string(c.arg(1).asInt() == 1 ? "Lumenkite terminal" : "STD"));
}

// HB_COLORINDEX( cColors, n ): the n-th (0-based) colour of a list, trimmed.
void fnColorIndex(Ctx& c) {
  const std::string& s = c.arg(1).str();
  int64_t n = c.arg(2).asInt();
  size_t p = 0;
  for (int64_t i = 0; i < n && p != std::string::npos; ++i) {
    p = s.find(',', p);
    if (p != std::string::npos) ++p;
  }
  if (p == std::string::npos || n < 0) {
    c.ret(Value::string(""));
    return;
  }
  size_t e = s.find(',', p);
  std::string part = s.substr(p, e == std::string::npos ? std::string::npos : e - p);
  size_t a = part.find_first_not_of(' '), b = part.find_last_not_of(' ');
  c.ret(Value::string(a == std::string::npos ? std::string() : part.substr(a, b - a + 1)));
}

const char* kColorNames[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// One "fore/back" colour as an attribute byte: fore | back << 4. Only the
// first colour of a list counts (a comma ends it). Colour letters add up, so
// "BG" and "GB" are both cyan; a part that starts with a digit is a number
// that keeps all four bits ("15/1"); U, I and X stand for blue, white and
// black. "+" makes the fore colour bright, "*" the back colour (blink); a
// part not given is black.
int colorToNumber(const std::string& text) {
  int val[2] = {0, 0};
  std::string part[2];
  int side = 0;
  bool bright = false, blink = false;
  for (char ch : text) {
    char u = (char)std::toupper((unsigned char)ch);
    if (u == ',') break;
    if (u == '/') side = 1;
    else if (u == '+') bright = true;
    else if (u == '*') blink = true;
    else if (u != ' ') part[side] += u;
  }
  for (int k = 0; k < 2; ++k) {
    const std::string& p = part[k];
    if (p.empty()) continue;
    if (std::isdigit((unsigned char)p[0])) val[k] = std::atoi(p.c_str()) & 0x0F;
    else if (p == "U") val[k] = 1;
    else if (p == "I") val[k] = 7;
    else if (p != "X")
      for (char l : p) val[k] |= l == 'B' ? 1 : l == 'G' ? 2 : l == 'R' ? 4 : l == 'W' ? 7 : 0;
  }
  return val[0] | (bright ? 0x08 : 0) | (val[1] << 4) | (blink ? 0x80 : 0);
}

void fnColorToN(Ctx& c) {
  if (c.arg(1).isNumber()) c.ret(Value::integer(c.arg(1).asInt()));
  else c.ret(Value::integer(colorToNumber(c.arg(1).str())));
}

void fnNToColor(Ctx& c) {
  int n = (int)c.arg(1).asInt();
  std::string s = kColorNames[n & 7];
  if (n & 8) s += '+';
  s += '/';
  s += kColorNames[(n >> 4) & 7];
  if (n & 128) s += '*';
  c.ret(Value::string(s));
}

void fnKeyChar(Ctx& c) {
  int64_t k = c.arg(1).asInt();
  c.ret(Value::string(k >= 32 && k < 256 ? std::string(1, (char)k) : std::string()));
}
void fnKeyCode(Ctx& c) {
  const std::string& s = c.arg(1).str();
  c.ret(Value::integer(s.empty() ? 0 : (unsigned char)s[0]));
}
void fnKeyStd(Ctx& c) { c.ret(Value::integer(c.arg(1).asInt())); }
void fnKeyMod(Ctx& c) { c.ret(Value::integer(0)); }

std::vector<std::pair<int64_t, Value>>& idleTasks() {
  static std::vector<std::pair<int64_t, Value>> v;
  return v;
}

// HB_IDLEADD( bTask ): a handle for HB_IDLEDEL.
void fnIdleAdd(Ctx& c) {
  static int64_t next = 1;
  if (!c.arg(1).isBlock()) return;
  idleTasks().emplace_back(next, c.arg(1));
  c.ret(Value::integer(next++));
}

void fnIdleDel(Ctx& c) {
  auto& v = idleTasks();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].first == c.arg(1).asInt()) {
      c.ret(v[i].second);
      v.erase(v.begin() + (long)i);
      return;
    }
}

// HB_IDLESTATE(): runs every idle task once.
void fnIdleState(Ctx& c) {
  auto tasks = idleTasks();
  for (auto& t : tasks) {
    evalBlock(t.second);
    if (requestPending()) return;
  }
}

void fnIdleReset(Ctx& c) {}
void fnFalse(Ctx& c) { c.ret(Value::logical(false)); }
void fnZero(Ctx& c) { c.ret(Value::integer(0)); }
void fnEmptyText(Ctx& c) { c.ret(Value::string("")); }

void fnDosError(Ctx& c) {
  static int64_t code = 0;
  int64_t old = code;
  if (c.arg(1).isNumber()) code = c.arg(1).asInt();
  c.ret(Value::integer(old));
}

// __DEFPATH(): SET DEFAULT with a trailing separator ("" when not set).
void fnDefPath(Ctx& c) {
  std::string d = settings().defaultPath;
  if (!d.empty() && d.back() != '/') d += '/';
  c.ret(Value::string(d));
}

// __TYPEFILE( cFile ): the file's text on the console; an open error when it
// cannot be read.
void fnTypeFile(Ctx& c) {
  std::ifstream f(c.arg(1).str(), std::ios::binary);
  if (!c.arg(1).isString() || !f) {
    ErrorSpec e;
    e.genCode = EG_OPEN;
    e.subCode = 2011;
    e.operation = "TYPE";
    e.fileName = c.arg(1).str();
    e.canDefault = true;
    raiseError(e);
    return;
  }
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  terminal().out(text);
}

const FuncDef kScreenFunctions[] = {
    {"HB_GTINFO", fnGtInfo},       {"HB_GTVERSION", fnGtVersion}, {"HB_COLORINDEX", fnColorIndex},
    {"HB_COLORTON", fnColorToN},   {"HB_NTOCOLOR", fnNToColor},   {"HB_KEYCHAR", fnKeyChar},
    {"HB_KEYCODE", fnKeyCode},     {"HB_KEYSTD", fnKeyStd},       {"HB_KEYVAL", fnKeyStd},
    {"HB_KEYEXT", fnKeyStd},       {"HB_KEYMOD", fnKeyMod},       {"HB_IDLEADD", fnIdleAdd},
    {"HB_IDLEDEL", fnIdleDel},     {"HB_IDLESTATE", fnIdleState}, {"HB_IDLERESET", fnIdleReset},
    {"ISPRINTER", fnFalse},        {"HB_ISPRINTER", fnFalse},     {"FSETDEVMOD", fnZero},
    {"HB_FSETDEVMODE", fnZero},    {"DISKNAME", fnEmptyText},     {"DOSERROR", fnDosError},
    {"__DEFPATH", fnDefPath},      {"DEFPATH", fnDefPath},        {"__TYPEFILE", fnTypeFile},
};

}  // namespace
XB_REGISTER("rtl_screen", kScreenFunctions);

namespace rtl {
// The attribute of a colour text, for the screen layer (rtl/ct_screen.h).
int colorTextToAttr(const std::string& text) { return colorToNumber(text); }
}  // namespace rtl
}  // namespace xb

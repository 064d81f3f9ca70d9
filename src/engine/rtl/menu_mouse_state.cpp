// The mouse as scripts see it on a terminal without a mouse device: a
// position that MSETPOS moves and MROW/MCOL report, a cursor flag, bounds,
// saved and restored states, buttons that are never down and the double
// click time. Also the function key labels (FKLABEL, FKMAX).
#include <cstdio>
#include <string>

#include "vm/api.h"

namespace xb {
namespace {

struct MouseState {
  int row = 0, col = 0;
  bool visible = false;
  int top = 0, left = 0, bottom = -1, right = -1;  // -1: the screen's edge
  int doubleClick = 168;                            // milliseconds
};
MouseState& mouse() {
  static MouseState m;
  return m;
}

int boundBottom() { return mouse().bottom < 0 ? terminal().maxRow() : mouse().bottom; }
int boundRight() { return mouse().right < 0 ? terminal().maxCol() : mouse().right; }

void fnMRow(Ctx& c) { c.ret(Value::integer(mouse().row)); }
void fnMCol(Ctx& c) { c.ret(Value::integer(mouse().col)); }

// MSETPOS( nRow, nCol ): inside the bounds.
void fnMSetPos(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isNumber()) return;
  MouseState& m = mouse();
  int64_t r = c.arg(1).asInt(), col = c.arg(2).asInt();
  if (r < m.top || r > boundBottom() || col < m.left || col > boundRight()) return;
  m.row = (int)r;
  m.col = (int)col;
}

// MSETCURSOR( [lShow] ): whether the mouse cursor was shown.
void fnMSetCursor(Ctx& c) {
  bool old = mouse().visible;
  if (c.arg(1).isLogical()) mouse().visible = c.arg(1).asBool();
  c.ret(Value::logical(old));
}

void fnMShow(Ctx& c) { mouse().visible = true; }
void fnMHide(Ctx& c) { mouse().visible = false; }

// MSETBOUNDS( [top], [left], [bottom], [right] ): no arguments, the screen.
void fnMSetBounds(Ctx& c) {
  MouseState& m = mouse();
  m.top = c.arg(1).isNumber() ? (int)c.arg(1).asInt() : 0;
  m.left = c.arg(2).isNumber() ? (int)c.arg(2).asInt() : 0;
  m.bottom = c.arg(3).isNumber() ? (int)c.arg(3).asInt() : -1;
  m.right = c.arg(4).isNumber() ? (int)c.arg(4).asInt() : -1;
}

// HB_MGETBOUNDS( @top, @left, @bottom, @right )
void fnMGetBounds(Ctx& c) {
  MouseState& m = mouse();
  c.store(1, Value::integer(m.top));
  c.store(2, Value::integer(m.left));
  c.store(3, Value::integer(boundBottom()));
  c.store(4, Value::integer(boundRight()));
}

// MSAVESTATE(): the state as text, for MRESTSTATE.
void fnMSaveState(Ctx& c) {
  MouseState& m = mouse();
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d,%d,%d", m.row, m.col, m.visible ? 1 : 0, m.top, m.left,
                m.bottom, m.right);
  c.ret(Value::string(buf));
}

void fnMRestState(Ctx& c) {
  if (!c.arg(1).isString()) return;
  int v[7];
  if (std::sscanf(c.arg(1).str().c_str(), "%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &v[6]) != 7)
    return;
  MouseState& m = mouse();
  m.row = v[0];
  m.col = v[1];
  m.visible = v[2] != 0;
  m.top = v[3];
  m.left = v[4];
  m.bottom = v[5];
  m.right = v[6];
}

void fnNotDown(Ctx& c) { c.ret(Value::logical(false)); }

// MDBLCLK( [nMilliseconds] ): the double click time before the call.
void fnMDblClk(Ctx& c) {
  int old = mouse().doubleClick;
  if (c.arg(1).isNumber() && c.arg(1).asInt() > 0) mouse().doubleClick = (int)c.arg(1).asInt();
  c.ret(Value::integer(old));
}

// FKMAX(): 40 function keys; FKLABEL( n ): "F1" ... "F40", "" outside.
void fnFkMax(Ctx& c) { c.ret(Value::integer(40)); }
void fnFkLabel(Ctx& c) {
  int64_t n = c.arg(1).isNumber() ? c.arg(1).asInt() : 0;
  c.ret(Value::string(n >= 1 && n <= 40 ? "F" + std::to_string(n) : std::string()));
}

const FuncDef kMouseFunctions[] = {
    {"MROW", fnMRow},               {"MCOL", fnMCol},           {"MSETPOS", fnMSetPos},
    {"MSETCURSOR", fnMSetCursor},   {"MSHOW", fnMShow},         {"MHIDE", fnMHide},
    {"MSETBOUNDS", fnMSetBounds},   {"HB_MGETBOUNDS", fnMGetBounds}, {"MSAVESTATE", fnMSaveState},
    {"MRESTSTATE", fnMRestState},   {"MLEFTDOWN", fnNotDown},   {"MRIGHTDOWN", fnNotDown},
    {"MMIDDLEDOWN", fnNotDown},     {"HB_MMIDDLEDOWN", fnNotDown}, {"MDBLCLK", fnMDblClk},
    {"FKMAX", fnFkMax},             {"FKLABEL", fnFkLabel},
};

}  // namespace
XB_REGISTER("rtl_mouse", kMouseFunctions);
}  // namespace xb

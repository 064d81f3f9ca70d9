// HB_SHADOW( nTop, nLeft, nBottom, nRight, [nAttr] ): the shadow of a box on
// the screen cells: the two columns right of it (from its second row down
// to one row past its bottom) and the row below it (from its third column
// on) take the attribute, 7 unless given; the characters stay.
#include "rtl/ct_screen.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

void shade(int row, int col, int attr) {
  if (row < 0 || col < 0 || row >= ct::surfaceRows() || col >= ct::surfaceCols()) return;
  ct::Cell cell = ct::cellAt(row, col);
  cell.attr = (unsigned char)attr;
  ct::setCell(row, col, cell);
}

void fnShadow(Ctx& c) {
  for (int i = 1; i <= 4; ++i)
    if (!c.arg(i).isNumber()) return;
  int top = (int)intArg(c, 1, 0), left = (int)intArg(c, 2, 0);
  int bottom = (int)intArg(c, 3, 0), right = (int)intArg(c, 4, 0);
  if (top > bottom || left > right) return;
  int attr = ct::attrArg(c, 5, 7);
  for (int r = top + 1; r <= bottom + 1; ++r)
    for (int k = 1; k <= 2; ++k) shade(r, right + k, attr);
  for (int col = left + 2; col <= right; ++col) shade(bottom + 1, col, attr);
}

const FuncDef kShadowFunctions[] = {
    {"HB_SHADOW", fnShadow},
};

}  // namespace

XB_REGISTER("", kShadowFunctions);

}  // namespace xb::rtl

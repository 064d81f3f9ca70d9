// HB_SHADOW( nTop, nLeft, nBottom, nRight, [nAttr] ): the shadow of a box on
// the screen cells: the two columns right of it (from its second row down
// to one row past its bottom) and the row below it (from its third column
// on) take the attribute, 7 unless given; the characters stay.
#include <algorithm>

#include "rtl/ct_screen.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

void shade(int64_t row, int64_t col, int attr) {
  if (row < 0 || col < 0 || row >= ct::surfaceRows() || col >= ct::surfaceCols()) return;
  ct::Cell cell = ct::cellAt((int)row, (int)col);
  cell.attr = (unsigned char)attr;
  ct::setCell((int)row, (int)col, cell);
}

void fnShadow(Ctx& c) {
  for (int i = 1; i <= 4; ++i)
    if (!c.arg(i).isNumber()) return;
  // 64-bit coordinates, and loops kept to the surface: huge boxes neither
  // overflow nor walk billions of cells that are not there.
  auto coord = [&](int i) { return std::clamp<int64_t>(intArg(c, i, 0), -(int64_t(1) << 40), int64_t(1) << 40); };
  int64_t top = coord(1), left = coord(2), bottom = coord(3), right = coord(4);
  if (top > bottom || left > right) return;
  int attr = ct::attrArg(c, 5, 7);
  int64_t rows = ct::surfaceRows(), cols = ct::surfaceCols();
  for (int64_t r = std::max<int64_t>(top, -1) + 1; r <= bottom && r < rows; ++r)
    for (int k = 1; k <= 2; ++k) shade(r, right + k, attr);
  if (bottom < rows - 1) shade(bottom + 1, right + 1, attr), shade(bottom + 1, right + 2, attr);
  for (int64_t col = std::max<int64_t>(left + 2, 0); col <= right && col < cols; ++col) shade(bottom + 1, col, attr);
}

const FuncDef kShadowFunctions[] = {
    {"HB_SHADOW", fnShadow},
};

}  // namespace

XB_REGISTER("", kShadowFunctions);

}  // namespace xb::rtl

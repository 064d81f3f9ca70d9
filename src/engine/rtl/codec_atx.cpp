// HB_ATX( cRegex, cText, [lCaseSensitive], [@nStart], [@nLen] ): the first
// text that the expression matches within cText from nStart (1-based) over
// nLen bytes; nStart and nLen then tell where it is. Nothing found gives nil
// and zeros. The matching is the regular-expression library's (HB_REGEXATX).
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

void fnAtx(Ctx& c) {
  auto none = [&] {
    c.store(4, intValue(0));
    c.store(5, intValue(0));
  };
  const Value& text = c.arg(2);
  if (!text.isString()) return none();
  int64_t size = (int64_t)text.strLen();
  int64_t start = intArg(c, 4, 1), len = intArg(c, 5, size);
  if (start < 1) start = 1;
  if (start > size + 1 || len < 0) return none();
  if (len > size - start + 1) len = size - start + 1;
  Value lCase = c.arg(3).isLogical() ? c.arg(3) : Value::logical(true);
  Value part = Value::string(text.str().substr((size_t)(start - 1), (size_t)len));
  Value found = callFunction("HB_REGEXATX", {c.arg(1), part, lCase});
  if (requestPending()) return;
  ArrObj* groups = arr(found);
  if (!groups || groups->items.empty()) return none();
  ArrObj* whole = arr(groups->items[0]);
  if (!whole || whole->items.size() < 3) return none();
  int64_t at = whole->items[1].asInt(), end = whole->items[2].asInt();
  c.store(4, intValue(start + at - 1));
  c.store(5, intValue(end - at + 1));
  c.ret(whole->items[0]);
}

const FuncDef kAtxFunctions[] = {
    {"HB_ATX", fnAtx},
};

}  // namespace

XB_REGISTER("", kAtxFunctions);

}  // namespace xb::rtl

// Bit operations on integers (HB_BITAND, HB_BITOR, HB_BITXOR, HB_BITNOT,
// HB_BITTEST, HB_BITSET, HB_BITRESET, HB_BITSHIFT) and byte order swaps
// (HB_BYTESWAPI/W/L/U/LL). Bits are numbered from 0; numbers with decimals
// are truncated first.
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

// Subcode passed to argError by every function in this file on bad arguments.
constexpr int kBitSubCode = 1089;

bool allNumbers(const Ctx& c, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (!c.arg(i).isNumber()) return false;
  return true;
}

template <int Op>
void bitLogic(Ctx& c) {
  // The logic functions need at least two arguments, all numbers; otherwise an argument error.
  if (c.argc() < 2 || !allNumbers(c, 1, c.argc())) return argError(c, kBitSubCode);
  int64_t r = intArg(c, 1, 0);
  for (int i = 2; i <= c.argc(); ++i) {
    int64_t v = intArg(c, i, 0);
    // Folds left to right, e.g. HB_BITAND( 12, 10, 8 ): 12 & 10 = 8, then 8 & 8 = 8.
    r = Op == 0 ? (r & v) : Op == 1 ? (r | v) : (r ^ v);
  }
  c.ret(intValue(r));
}

void fnBitnot(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, kBitSubCode);
  c.ret(intValue(~intArg(c, 1, 0)));
}

void fnBittest(Ctx& c) {
  if (!allNumbers(c, 1, 2)) return argError(c, kBitSubCode);
  int64_t b = intArg(c, 2, 0);
  // A bit outside 0..63 gives .F.; the unsigned cast makes HB_BITTEST( -1, 63 ) give .T.
  c.ret(Value::logical(b >= 0 && b < 64 && ((uint64_t)intArg(c, 1, 0) >> b) & 1));
}

void bitChange(Ctx& c, bool set) {
  if (!allNumbers(c, 1, 2)) return argError(c, kBitSubCode);
  int64_t n = intArg(c, 1, 0), b = intArg(c, 2, 0);
  // An out-of-range bit number returns n unchanged.
  if (b >= 0 && b < 64) {
    uint64_t m = (uint64_t)1 << b;
    n = (int64_t)(set ? ((uint64_t)n | m) : ((uint64_t)n & ~m));
  }
  c.ret(intValue(n));
}
void fnBitset(Ctx& c) { bitChange(c, true); }
void fnBitreset(Ctx& c) { bitChange(c, false); }

// HB_BITSHIFT( n, bits ): left for positive bits, arithmetic right for negative.
void fnBitshift(Ctx& c) {
  if (!allNumbers(c, 1, 2)) return argError(c, kBitSubCode);
  int64_t n = intArg(c, 1, 0), s = intArg(c, 2, 0);
  if (s >= 64) return c.ret(intValue(0));
  // Shifting right by 64 or more leaves only the sign: -1 for negatives, 0 otherwise.
  if (s <= -64) return c.ret(intValue(n < 0 ? -1 : 0));
  // Left shifts are done unsigned so bits pushed past bit 63 drop off, e.g. HB_BITSHIFT( -8, -1 )
  // gives -4.
  c.ret(intValue(s >= 0 ? (int64_t)((uint64_t)n << s) : (n >> -s)));
}

template <int Bytes, bool Signed>
void byteSwap(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, kBitSubCode);
  uint64_t v = (uint64_t)intArg(c, 1, 0), r = 0;
  // Byte i moves to position Bytes-1-i: 0x1234 with Bytes 2 becomes 0x3412.
  for (int i = 0; i < Bytes; ++i) r |= ((v >> (8 * i)) & 0xFF) << (8 * (Bytes - 1 - i));
  int64_t out = (int64_t)r;
  // Signed widths extend the swapped value's top bit: 0x0080 swaps to 0x8000, giving -32768 for
  // HB_BYTESWAPI but 32768 for HB_BYTESWAPW.
  if (Signed && Bytes < 8 && (r >> (8 * Bytes - 1)) & 1) out = (int64_t)(r | (~(uint64_t)0 << (8 * Bytes)));
  c.ret(intValue(out));
}

const FuncDef kBitFunctions[] = {
    {"HB_BITAND", bitLogic<0>},
    {"HB_BITOR", bitLogic<1>},
    {"HB_BITXOR", bitLogic<2>},
    {"HB_BITNOT", fnBitnot},
    {"HB_BITTEST", fnBittest},
    {"HB_BITSET", fnBitset},
    {"HB_BITRESET", fnBitreset},
    {"HB_BITSHIFT", fnBitshift},
    {"HB_BYTESWAPI", byteSwap<2, true>},
    {"HB_BYTESWAPW", byteSwap<2, false>},
    {"HB_BYTESWAPL", byteSwap<4, true>},
    {"HB_BYTESWAPU", byteSwap<4, false>},
    {"HB_BYTESWAPLL", byteSwap<8, true>},
};

}  // namespace

XB_REGISTER("", kBitFunctions);

}  // namespace xb::rtl

// The CRC family beside HB_CRC32: HB_CRC (any polynomial, bits taken low
// first, the register inverted before and after, so results chain), HB_CRC16
// (that form with the 16-bit polynomial 0x18005), and HB_CRCCT (high bit
// first, no inversion, CCITT 0x11021 by default, the form of the CT COM_CRC).
// A polynomial is given with its top bit, which also sets the width of the
// result.
#include "rtl/crc.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

uint64_t crcReflected(uint64_t crc, const std::string& s, uint64_t poly) {
  uint64_t mask = 1, rev = 0;
  while (poly > 1) {
    mask <<= 1;
    rev = (rev << 1) | (poly & 1);
    poly >>= 1;
  }
  --mask;
  if (!mask) return 0;
  crc = (crc ^ mask) & mask;
  for (unsigned char b : s) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ rev : crc >> 1;
  }
  return (crc ^ mask) & mask;
}

uint64_t polyArg(Ctx& c, int i, uint64_t def) {
  int64_t p = intArg(c, i, 0);
  return p > 0 ? (uint64_t)p : def;
}

void fnCrc(Ctx& c) {
  c.ret(intValue((int64_t)crcReflected((uint64_t)intArg(c, 2, 0), strArg(c, 1), polyArg(c, 3, 0x104C11DB7ull))));
}
void fnCrc16(Ctx& c) { c.ret(intValue((int64_t)crcReflected((uint64_t)intArg(c, 2, 0), strArg(c, 1), 0x18005))); }
void fnCrcCt(Ctx& c) {
  c.ret(intValue((int64_t)crcHighFirst((uint64_t)intArg(c, 2, 0), strArg(c, 1), polyArg(c, 3, 0x11021))));
}

const FuncDef kCrcFunctions[] = {
    {"HB_CRC", fnCrc},
    {"HB_CRC16", fnCrc16},
    {"HB_CRCCT", fnCrcCt},
};

}  // namespace

uint64_t crcHighFirst(uint64_t crc, const std::string& s, uint64_t poly) {
  int width = 0;
  for (uint64_t p = poly; p > 1; p >>= 1) ++width;
  if (width < 8) return 0;
  uint64_t top = uint64_t(1) << (width - 1), mask = top | (top - 1);
  crc &= mask;
  for (unsigned char b : s) {
    crc ^= (uint64_t)b << (width - 8);
    for (int i = 0; i < 8; ++i) crc = (crc & top) ? ((crc << 1) ^ poly) & mask : (crc << 1) & mask;
  }
  return crc;
}

XB_REGISTER("", kCrcFunctions);

}  // namespace xb::rtl

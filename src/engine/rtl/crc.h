// CRC over bytes taken high bit first, without inversion (the form of
// HB_CRCCT and the CT COM_CRC). The polynomial carries its top bit, which
// sets the width of the result; widths under 8 give 0.
#pragma once

#include <cstdint>
#include <string>

namespace xb::rtl {

uint64_t crcHighFirst(uint64_t crc, const std::string& s, uint64_t poly);

}  // namespace xb::rtl

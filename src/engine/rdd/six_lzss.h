// The LZSS form of the compressed strings, files and blobs of the SX_
// functions: a 4-byte little-endian length of the original, then groups of
// eight items led by a flag byte (bit set = one literal byte, bit clear = a
// two-byte reference into a 4096-byte ring of earlier output that starts
// filled with blanks at position 4078, copying 3 to 18 bytes).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xb::rdd {

std::string lzssCompress(std::string_view in);
// The original bytes; nullopt when the data is cut short or its length
// does not match the header.
std::optional<std::string> lzssDecompress(std::string_view in);

}  // namespace xb::rdd

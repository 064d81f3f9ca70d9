// The Blowfish block cipher: the expanded key (P-array and S-boxes, laid out
// as HB_BLOWFISHKEY returns it) and the encryption of one 64-bit block. The
// initial tables are the hexadecimal digits of pi, computed once with
// fixed-point arithmetic instead of being listed.
#pragma once

#include <cstdint>
#include <string>

namespace xb::rtl {

struct Blowfish {
  uint32_t p[18];
  uint32_t s[4][256];
};
static_assert(sizeof(Blowfish) == 4168);

// Expands a key; an empty key counts as zero bytes.
void initKey(Blowfish& bf, const std::string& key);
void encryptBlock(const Blowfish& bf, uint32_t& l, uint32_t& r);
void decryptBlock(const Blowfish& bf, uint32_t& l, uint32_t& r);

}  // namespace xb::rtl

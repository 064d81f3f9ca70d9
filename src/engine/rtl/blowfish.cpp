// Blowfish: the key schedule and the block cipher (see blowfish.h).
#include "rtl/blowfish.h"

#include <cstring>
#include <vector>

namespace xb::rtl {
namespace {

// Fixed-point numbers in base 2^32: word 0 is the integer part.
using Fixed = std::vector<uint32_t>;

// Divides from word `from` on; the words before it must be zero.
void divSmall(Fixed& a, uint64_t d, size_t from = 0) {
  uint64_t rem = 0;
  for (size_t i = from; i < a.size(); ++i) {
    uint64_t cur = (rem << 32) | a[i];
    a[i] = (uint32_t)(cur / d);
    rem = cur % d;
  }
}
void addTo(Fixed& a, const Fixed& b, bool subtract) {
  int64_t carry = 0;
  for (size_t i = a.size(); i-- > 0;) {
    int64_t v = (int64_t)a[i] + (subtract ? -(int64_t)b[i] : (int64_t)b[i]) + carry;
    carry = v < 0 ? -1 : (v >> 32);
    a[i] = (uint32_t)v;
  }
}
void mulSmall(Fixed& a, uint32_t m) {
  uint64_t carry = 0;
  for (size_t i = a.size(); i-- > 0;) {
    uint64_t v = (uint64_t)a[i] * m + carry;
    a[i] = (uint32_t)v;
    carry = v >> 32;
  }
}
bool isZero(const Fixed& a) {
  for (uint32_t w : a)
    if (w) return false;
  return true;
}

// atan(1/x) by its series, to the precision of the array.
Fixed atanInverse(uint32_t x, size_t words) {
  Fixed sum(words, 0), power(words, 0), term;
  power[0] = 1;
  divSmall(power, x);
  size_t lead = 0;   // leading zero words of power, which only shrinks
  for (uint64_t k = 0; !isZero(power); ++k) {
    term = power;
    divSmall(term, 2 * k + 1, lead);
    addTo(sum, term, k & 1);
    divSmall(power, (uint64_t)x * x, lead);
    while (lead < power.size() && power[lead] == 0) ++lead;
  }
  return sum;
}

// The fraction of pi as 32-bit words: 0x243F6A88, 0x85A308D3, ...
const std::vector<uint32_t>& piWords() {
  static const std::vector<uint32_t> words = [] {
    const size_t need = 18 + 4 * 256, words = need + 4;
    Fixed a = atanInverse(5, words), b = atanInverse(239, words);
    mulSmall(a, 4);
    addTo(a, b, true);
    mulSmall(a, 4);   // pi = 4 * (4 atan 1/5 - atan 1/239)
    return std::vector<uint32_t>(a.begin() + 1, a.begin() + 1 + need);
  }();
  return words;
}

uint32_t feistel(const Blowfish& bf, uint32_t x) {
  return ((bf.s[0][x >> 24] + bf.s[1][(x >> 16) & 0xFF]) ^ bf.s[2][(x >> 8) & 0xFF]) + bf.s[3][x & 0xFF];
}

}  // namespace

void encryptBlock(const Blowfish& bf, uint32_t& l, uint32_t& r) {
  for (int i = 0; i < 16; ++i) {
    l ^= bf.p[i];
    r ^= feistel(bf, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= bf.p[16];
  l ^= bf.p[17];
}

void decryptBlock(const Blowfish& bf, uint32_t& l, uint32_t& r) {
  for (int i = 17; i > 1; --i) {
    l ^= bf.p[i];
    r ^= feistel(bf, l);
    std::swap(l, r);
  }
  std::swap(l, r);
  r ^= bf.p[1];
  l ^= bf.p[0];
}

void initKey(Blowfish& bf, const std::string& key) {
  const auto& pi = piWords();
  std::memcpy(bf.p, pi.data(), sizeof bf.p);
  std::memcpy(bf.s, pi.data() + 18, sizeof bf.s);
  size_t k = 0;
  for (uint32_t& pe : bf.p) {
    uint32_t v = 0;
    for (int j = 0; j < 4; ++j) v = (v << 8) | (key.empty() ? 0u : (unsigned char)key[k++ % key.size()]);
    pe ^= v;
  }
  uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    encryptBlock(bf, l, r);
    bf.p[i] = l;
    bf.p[i + 1] = r;
  }
  for (auto& box : bf.s)
    for (int i = 0; i < 256; i += 2) {
      encryptBlock(bf, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
}


}  // namespace xb::rtl

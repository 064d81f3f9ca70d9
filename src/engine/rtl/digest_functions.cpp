// Checksums, digests and Base64: HB_CRC32, HB_ADLER32, HB_MD5, HB_MD5FILE,
// HB_SHA1, HB_SHA224 to HB_SHA512, their HMAC forms, HB_BASE64ENCODE and
// HB_BASE64DECODE. Digests come back as lower-case hex text, or as raw bytes
// when the "binary" argument is .T.
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "vm/api.h"

namespace xb {
namespace {

// Rotates left by n bits; n must lie between 1 and 31, since shifting a 32-bit value by 32 is
// undefined, and every call in this file passes such a count.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Right rotation used by SHA-224 and SHA-256, with the same 1 to 31 limit on n.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Pads a message the MD5/SHA way: 0x80, zeros, 64-bit bit length.
std::string padded(std::string_view msg, bool bigEndian) {
  // Works on a copy, and the result's length is a multiple of 64, which the block loops of md5,
  // sha1 and sha256 rely on.
  std::string m(msg);
  // The bit length is taken from the original message, before any padding byte is added.
  uint64_t bits = (uint64_t)msg.size() * 8;
  m.push_back((char)0x80);
  while (m.size() % 64 != 56) m.push_back('\0');
  // Eight length bytes follow: most significant first for the SHA forms, least significant first
  // for MD5. Example: "abc" gives 3 bytes, 0x80, 52 zeros and the length 24, 64 bytes in all; a
  // 56-byte message no longer leaves room, so the zeros run to 120 bytes and the result is 128
  // bytes, two blocks.
  for (int i = 0; i < 8; ++i) m.push_back((char)(bigEndian ? (bits >> (56 - 8 * i)) : (bits >> (8 * i))));
  return m;
}

// Returns the 16 raw bytes of the MD5 digest: the padded message is fed in 64-byte blocks, each
// updating the four-word state h.
std::string md5(std::string_view msg) {
  // K holds one additive constant per round, indexed by the round number i.
  static const uint32_t K[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  // Left-rotation count per round; each 16-round stage repeats its own four counts.
  static const int S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::string m = padded(msg, false);
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* p = (const unsigned char*)m.data() + off + 4 * i;
      // MD5 reads words little-endian, so bytes 01 02 03 04 become 0x04030201; p[3] is widened
      // first because a byte of 0x80 or more shifted 24 places would not fit an int.
      w[i] = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // Each 16-round stage has its own mixing function and its own order of message words, picked
      // by g: stage two starts at (5*16+1)%16 = 1, stage three at (3*32+5)%16 = 5, stage four at
      // (7*48)%16 = 0.
      if (i < 16) { f = (b & c) | (~b & d); g = i; }
      else if (i < 32) { f = (d & b) | (~d & c); g = (5 * i + 1) % 16; }
      else if (i < 48) { f = b ^ c ^ d; g = (3 * i + 5) % 16; }
      else { f = c ^ (b | ~d); g = (7 * i) % 16; }
      // The working words rotate one place: old d becomes a, and only b receives the newly mixed
      // value.
      uint32_t t = d;
      d = c;
      c = b;
      b = b + rotl(a + f + K[i] + w[g], S[i]);
      a = t;
    }
    // Adding the block's result back into the state chains each block to the ones before it.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d;
  }
  std::string out;
  // Each state word goes out least significant byte first, four words giving 16 bytes.
  for (uint32_t v : h)
    for (int i = 0; i < 4; ++i) out.push_back((char)(v >> (8 * i)));
  return out;
}

// Returns the 20 raw bytes of SHA-1; words are big-endian and each 64-byte block runs 80 rounds.
std::string sha1(std::string_view msg) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string m = padded(msg, true);
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* p = (const unsigned char*)m.data() + off + 4 * i;
      w[i] = ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    // Expands the 16 block words to 80, each the one-bit left rotation of the XOR of four earlier
    // words.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      // Four 20-round stages: choose, parity, majority, then parity again, each with its own
      // constant k.
      if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
      else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
      else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
      else { f = b ^ c ^ d; k = 0xCA62C1D6; }
      uint32_t t = rotl(a, 5) + f + e + k + w[i];
      // Shifts the working words down one place; c receives b rotated left 30 bits.
      e = d; d = c; c = rotl(b, 30); b = a; a = t;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
  }
  std::string out;
  // Big-endian output: five words of four bytes give 20 bytes.
  for (uint32_t v : h)
    for (int i = 3; i >= 0; --i) out.push_back((char)(v >> (8 * i)));
  return out;
}

// SHA-224 and SHA-256 share this compression; is224 changes only the starting state and how many
// words are output.
std::string sha256(std::string_view msg, bool is224) {
  static const uint32_t K[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  uint32_t h256[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint32_t h224[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
  uint32_t h[8];
  // Copies the chosen starting state; both tables are eight words, so sizeof h fits either.
  memcpy(h, is224 ? h224 : h256, sizeof h);
  std::string m = padded(msg, true);
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* p = (const unsigned char*)m.data() + off + 4 * i;
      w[i] = ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    // Extends the schedule to 64 words, mixing w[i-15] and w[i-2] through two small sigma
    // functions with the words 16 and 7 places back.
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      // Each round builds t1 from e's sigma, the choose of e, f and g, the round constant and the
      // word, and t2 from a's sigma and the majority of a, b and c; the words then shift down,
      // with e and a taking the new values.
      uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
      uint32_t ch = (e & f) ^ (~e & g);
      uint32_t t1 = hh + S1 + ch + K[i] + w[i];
      uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
      uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
      uint32_t t2 = S0 + mj;
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  std::string out;
  // SHA-224 outputs the first 7 words (28 bytes), SHA-256 all 8 (32 bytes).
  for (int k = 0; k < (is224 ? 7 : 8); ++k)
    for (int i = 3; i >= 0; --i) out.push_back((char)(h[k] >> (8 * i)));
  return out;
}

// 64-bit rotation for SHA-384 and SHA-512; n must lie between 1 and 63.
uint64_t rotr64(uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }

// SHA-512 and SHA-384 (128-byte blocks, 128-bit length).
std::string sha512(std::string_view msg, bool is384) {
  static const uint64_t K[80] = {
      0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc, 0x3956c25bf348b538,
      0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118, 0xd807aa98a3030242, 0x12835b0145706fbe,
      0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2, 0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235,
      0xc19bf174cf692694, 0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
      0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5, 0x983e5152ee66dfab,
      0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4, 0xc6e00bf33da88fc2, 0xd5a79147930aa725,
      0x06ca6351e003826f, 0x142929670a0e6e70, 0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed,
      0x53380d139d95b3df, 0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
      0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30, 0xd192e819d6ef5218,
      0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8, 0x19a4c116b8d2d0c8, 0x1e376c085141ab53,
      0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8, 0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373,
      0x682e6ff3d6b2b8a3, 0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
      0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b, 0xca273eceea26619c,
      0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178, 0x06f067aa72176fba, 0x0a637dc5a2c898a6,
      0x113f9804bef90dae, 0x1b710b35131c471b, 0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc,
      0x431d67c49c100d4c, 0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};
  // Starting states; H384 is used when is384 is set.
  static const uint64_t H512[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
                                   0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
  static const uint64_t H384[8] = {0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
                                   0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
  uint64_t h[8];
  memcpy(h, is384 ? H384 : H512, sizeof h);
  // Pads inline instead of through padded(), since these digests use 128-byte blocks and a 16-byte
  // length field. Example: an empty message becomes 0x80, 111 zeros and 16 length bytes, one
  // 128-byte block.
  std::string m(msg);
  uint64_t bits = (uint64_t)msg.size() * 8;
  m.push_back((char)0x80);
  while (m.size() % 128 != 112) m.push_back('\0');
  // The high eight bytes of the 128-bit length are written as zero; the next loop writes the bit
  // count big-endian in the low eight.
  for (int i = 0; i < 8; ++i) m.push_back('\0');
  for (int i = 0; i < 8; ++i) m.push_back((char)(bits >> (56 - 8 * i)));
  for (size_t off = 0; off < m.size(); off += 128) {
    uint64_t w[80];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      // Builds each 64-bit word from eight bytes, most significant first; the unsigned char cast
      // keeps bytes of 0x80 or more from sign-extending into the word.
      for (int k = 0; k < 8; ++k) w[i] = (w[i] << 8) | (unsigned char)m[off + 8 * i + k];
    }
    for (int i = 16; i < 80; ++i) {
      uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
      uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 80; ++i) {
      uint64_t S1 = rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41);
      uint64_t ch = (e & f) ^ (~e & g);
      uint64_t t1 = hh + S1 + ch + K[i] + w[i];
      uint64_t S0 = rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39);
      uint64_t mj = (a & b) ^ (a & c) ^ (b & c);
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + S0 + mj;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  std::string out;
  // SHA-384 keeps 6 words (48 bytes), SHA-512 all 8 (64 bytes), each written most significant byte
  // first.
  for (int k = 0; k < (is384 ? 6 : 8); ++k)
    for (int i = 7; i >= 0; --i) out.push_back((char)(h[k] >> (8 * i)));
  return out;
}

// Two lower-case hex digits per byte, high nibble first: byte 0xA7 becomes "a7"; empty input gives
// an empty string.
std::string toHex(std::string_view raw) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(raw.size() * 2);
  for (unsigned char ch : raw) {
    s.push_back(digits[ch >> 4]);
    s.push_back(digits[ch & 15]);
  }
  return s;
}

using DigestFn = std::string (*)(std::string_view);
// These wrappers fix the flag so each digest matches DigestFn and can be passed to digest and
// hmac.
std::string sha256Only(std::string_view m) { return sha256(m, false); }
std::string sha224Only(std::string_view m) { return sha256(m, true); }
std::string sha384Only(std::string_view m) { return sha512(m, true); }
std::string sha512Only(std::string_view m) { return sha512(m, false); }

// Hashes the text of argument 1 and returns raw bytes when argument 2 is .T., otherwise hex, so
// MD5 yields 32 characters and SHA-1 yields 40.
void digest(Ctx& c, DigestFn fn) {
  std::string raw = fn(c.arg(1).str());
  c.ret(Value::string(c.arg(2).asBool() ? raw : toHex(raw)));
}

// HMAC over a block digest; ( text, key, lBinary ).
void hmac(Ctx& c, DigestFn fn, size_t block = 64) {
  // A key longer than the block is replaced by its digest; then every key is zero-padded to
  // exactly block bytes, and a key of exactly block bytes is used unchanged.
  std::string key = c.arg(2).str();
  if (key.size() > block) key = fn(key);
  key.resize(block, '\0');
  // Inner and outer pads are the padded key XORed with HMAC's bytes 0x36 and 0x5c.
  std::string ipad(block, 0), opad(block, 0);
  for (size_t i = 0; i < block; ++i) {
    ipad[i] = (char)(key[i] ^ 0x36);
    opad[i] = (char)(key[i] ^ 0x5c);
  }
  // The inner digest of ipad plus text stays raw bytes and is hashed again after opad; the lBinary
  // choice applies only to the final result.
  std::string raw = fn(opad + fn(ipad + c.arg(1).str()));
  c.ret(Value::string(c.arg(3).asBool() ? raw : toHex(raw)));
}

// One handler per script function; the SHA-384 and SHA-512 HMAC forms pass 128 because those
// digests work on 128-byte blocks, the rest keep the 64-byte default.
void fnMd5(Ctx& c) { digest(c, md5); }
void fnSha1(Ctx& c) { digest(c, sha1); }
void fnSha224(Ctx& c) { digest(c, sha224Only); }
void fnSha256(Ctx& c) { digest(c, sha256Only); }
void fnHmacMd5(Ctx& c) { hmac(c, md5); }
void fnHmacSha1(Ctx& c) { hmac(c, sha1); }
void fnHmacSha224(Ctx& c) { hmac(c, sha224Only); }
void fnHmacSha256(Ctx& c) { hmac(c, sha256Only); }
void fnSha384(Ctx& c) { digest(c, sha384Only); }
void fnSha512(Ctx& c) { digest(c, sha512Only); }
void fnHmacSha384(Ctx& c) { hmac(c, sha384Only, 128); }
void fnHmacSha512(Ctx& c) { hmac(c, sha512Only, 128); }

// HB_MD5FILE( name [, lBinary ] ): "" when the file cannot be read.
void fnMd5File(Ctx& c) {
  std::ifstream f(c.arg(1).str(), std::ios::binary);
  if (!c.arg(1).isString() || !f) {
    c.ret(Value::string(""));
    return;
  }
  // Reads the whole file into memory in binary mode, then hashes it the same way as HB_MD5.
  std::string data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string raw = md5(data);
  c.ret(Value::string(c.arg(2).asBool() ? raw : toHex(raw)));
}

// Table-driven CRC-32 over reflected bits with polynomial 0xEDB88320; the 256-entry table is built
// once, on the first call.
uint32_t crc32(std::string_view s, uint32_t start) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Because start is XORed with all ones on entry and the result on exit, an earlier result passed
  // as start continues it: crc32("b", crc32("a", 0)) equals crc32("ab", 0); empty text returns
  // start unchanged.
  uint32_t c = start ^ 0xFFFFFFFFu;
  for (unsigned char ch : s) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void fnCrc32(Ctx& c) {
  // A non-numeric second argument starts the CRC from 0.
  uint32_t start = c.arg(2).isNumber() ? (uint32_t)c.arg(2).asInt() : 0;
  c.ret(Value::integer(crc32(c.arg(1).str(), start)));
}

void fnAdler32(Ctx& c) {
  // The start packs b in its high 16 bits and a in its low 16; the default 1 gives a = 1, b = 0,
  // and an earlier result passed back continues the checksum. Example: "a" (97) gives a = 98, b =
  // 98, so the result is 98*65536+98 = 6422626.
  uint32_t start = c.arg(2).isNumber() ? (uint32_t)c.arg(2).asInt() : 1;
  uint32_t a = start & 0xFFFF, b = start >> 16;
  for (unsigned char ch : c.arg(1).str()) {
    // Both sums are kept modulo 65521 after every byte, so neither can grow past 16 bits between
    // steps.
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  c.ret(Value::integer(((int64_t)b << 16) | a));
}

// The standard Base64 alphabet; a character's position is its 6-bit value.
const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// HB_BASE64ENCODE( data [, nLineLength ] ): lines of that length joined by
// CR LF when a length is given.
void fnBase64Encode(Ctx& c) {
  std::string_view s = c.arg(1).str();
  std::string out;
  // Four output characters for every started group of three bytes: (n+2)/3*4.
  out.reserve((s.size() + 2) / 3 * 4);
  for (size_t i = 0; i < s.size(); i += 3) {
    // Packs up to three bytes into a 24-bit value and emits four 6-bit characters, with '=' for
    // each missing byte. Example: "M" is 0x4D0000, whose first two indexes are 19 and 16, giving
    // "TQ==".
    uint32_t v = (unsigned char)s[i] << 16;
    if (i + 1 < s.size()) v |= (unsigned char)s[i + 1] << 8;
    if (i + 2 < s.size()) v |= (unsigned char)s[i + 2];
    out.push_back(kB64[(v >> 18) & 63]);
    out.push_back(kB64[(v >> 12) & 63]);
    out.push_back(i + 1 < s.size() ? kB64[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < s.size() ? kB64[v & 63] : '=');
  }
  // Only a positive length wraps, and only when the encoding is longer than it. Example: 100
  // characters with length 64 give 64 characters, CR LF, then 36, with no line end after the last.
  int64_t line = c.arg(2).isNumber() ? c.arg(2).asInt() : 0;
  if (line > 0 && (int64_t)out.size() > line) {
    std::string wrapped;
    for (size_t i = 0; i < out.size(); i += (size_t)line) {
      if (i) wrapped += "\r\n";
      wrapped += out.substr(i, (size_t)line);
    }
    out.swap(wrapped);
  }
  c.ret(Value::string(std::move(out)));
}

// HB_BASE64DECODE( text ): characters outside the alphabet are skipped.
void fnBase64Decode(Ctx& c) {
  // The reverse table is rebuilt on every call; -1 marks characters outside the alphabet, which
  // are skipped.
  int8_t map[256];
  memset(map, -1, sizeof map);
  for (int i = 0; i < 64; ++i) map[(unsigned char)kB64[i]] = (int8_t)i;
  // '-' and '_' decode as '+' and '/' do, so URL-safe text is read as well.
  map[(unsigned char)'-'] = 62;  // URL-safe alphabet too
  map[(unsigned char)'_'] = 63;
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char ch : c.arg(1).str()) {
    // The first '=' ends decoding; anything after it is ignored.
    if (ch == '=') break;
    if (map[ch] < 0) continue;
    // Six bits are added per character and a byte is emitted once eight are pending, so bits stays
    // between 0 and 7 between characters and only the low 14 bits of acc matter. Example: "TQ"
    // gives 19 then 16, acc 1232 with 12 bits; (1232 >> 4) & 0xFF is 77, "M", and the 4 leftover
    // bits are dropped.
    acc = (acc << 6) | (uint32_t)map[ch];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back((char)((acc >> bits) & 0xFF));
    }
  }
  c.ret(Value::string(std::move(out)));
}

// Maps each script-level name to its handler; every HB_HMAC_ name shares hmac with its own digest
// and block size.
const FuncDef kDigestFunctions[] = {
    {"HB_MD5", fnMd5},           {"HB_MD5FILE", fnMd5File},         {"HB_SHA1", fnSha1},
    {"HB_SHA224", fnSha224},     {"HB_SHA256", fnSha256},           {"HB_SHA384", fnSha384},
    {"HB_SHA512", fnSha512},     {"HB_HMAC_SHA384", fnHmacSha384},  {"HB_HMAC_SHA512", fnHmacSha512},           {"HB_HMAC_MD5", fnHmacMd5},
    {"HB_HMAC_SHA1", fnHmacSha1}, {"HB_HMAC_SHA224", fnHmacSha224}, {"HB_HMAC_SHA256", fnHmacSha256},
    {"HB_CRC32", fnCrc32},       {"HB_ADLER32", fnAdler32},         {"HB_BASE64ENCODE", fnBase64Encode},
    {"HB_BASE64DECODE", fnBase64Decode},
};

}  // namespace
XB_REGISTER("rtl_digest", kDigestFunctions);
}  // namespace xb

// LZSS coder of six_lzss.h. The coder looks for the longest earlier match
// through hash chains of 3-byte prefixes; the decoder takes any valid
// reference, blanks of the initial ring included.
#include "six_lzss.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace xb::rdd {

namespace {

// Compresses and expands byte strings in the ring-buffer LZSS form. The coder tracks where each
// byte would sit in the decoder's ring, so its references name the same bytes there. Candidate
// matches come from hash chains: head holds the newest position of each 3-byte hash, and prev
// links each position to the one before it. The search looks at no more than kChainSteps
// candidates per position.
constexpr int kRing = 4096, kMaxLen = 18, kMinLen = 3, kStart = kRing - kMaxLen;
constexpr int kMaxDistance = kRing - 1, kChainSteps = 256, kHashSize = 1 << 14;

// Mixes three bytes into a 14-bit bucket index. Different prefixes may share a bucket, so each
// candidate is checked byte by byte.
inline uint32_t hash3(const unsigned char* p) { return ((p[0] << 6) ^ (p[1] << 3) ^ p[2]) & (kHashSize - 1); }

}  // namespace

std::string lzssCompress(std::string_view in) {
  const auto* src = reinterpret_cast<const unsigned char*>(in.data());
  size_t n = in.size();
  std::string out;
  // Room for the worst case: every byte a literal, one flag byte per eight of them, plus the
  // 4-byte length.
  out.reserve(n + n / 8 + 16);
  for (int i = 0; i < 4; ++i) out += (char)((n >> (8 * i)) & 0xFF);
  std::vector<int32_t> head(kHashSize, -1), prev(n, -1);
  auto link = [&](size_t j) {
    // Only positions with at least three bytes left can start a match, so shorter tails are never
    // hashed.
    if (j + kMinLen > n) return;
    uint32_t h = hash3(src + j);
    prev[j] = head[h];
    head[h] = (int32_t)j;
  };
  size_t flagAt = 0;
  int bit = 8;
  for (size_t j = 0; j < n;) {
    if (bit == 8) {
      flagAt = out.size();
      out += '\0';
      bit = 0;
    }
    size_t best = 0, bestFrom = 0;
    if (j + kMinLen <= n) {
      size_t limit = std::min<size_t>(kMaxLen, n - j);
      int steps = kChainSteps;
      // The chain runs from the newest position backwards, so distances only grow, and the walk
      // stops at the first one beyond the ring's reach.
      for (int32_t s = head[hash3(src + j)]; s >= 0 && j - (size_t)s <= kMaxDistance && steps--; s = prev[s]) {
        size_t len = 0;
        while (len < limit && src[s + len] == src[j + len]) ++len;
        if (len > best) {
          best = len;
          bestFrom = (size_t)s;
          if (len == limit) break;
        }
      }
    }
    if (best >= (size_t)kMinLen) {
      // Output byte m lands in ring slot (4078 + m) mod 4096, so this slot holds the start of the
      // match. Example: bestFrom 0 gives 4078 = 0xFEE, written as 0xEE, then 0xF0 joined with the
      // length. A length of 5 is stored as 5 - 3 = 2, which makes the second byte 0xF2.
      unsigned pos = (unsigned)((kStart + bestFrom) & (kRing - 1));
      out += (char)(pos & 0xFF);
      out += (char)(((pos >> 4) & 0xF0) | (unsigned)(best - kMinLen));
      // Every covered position joins the chains, so later searches can match inside this run.
      for (size_t k = 0; k < best; ++k) link(j + k);
      j += best;
    } else {
      // A set flag bit marks a literal.
      out[flagAt] = (char)((unsigned char)out[flagAt] | (1u << bit));
      out += (char)src[j];
      link(j);
      ++j;
    }
    ++bit;
  }
  return out;
}

std::optional<std::string> lzssDecompress(std::string_view in) {
  if (in.size() < 4) return std::nullopt;
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  size_t want = (size_t)p[0] | ((size_t)p[1] << 8) | ((size_t)p[2] << 16) | ((size_t)p[3] << 24);
  // A reference yields at most 18 bytes per 2 input bytes: a larger claim is damage.
  if (want > (in.size() - 4) * 9 + 8) return std::nullopt;
  unsigned char ring[kRing];
  // The blanks match the ring's starting state, so a reference into slots not yet written yields
  // spaces.
  std::fill(ring, ring + kRing, ' ');
  unsigned r = kStart;
  std::string out;
  out.reserve(want);
  size_t i = 4;
  while (out.size() < want) {
    // Each read is checked against the input size, so truncated input gives nullopt instead of
    // reading past the end.
    if (i >= in.size()) return std::nullopt;
    unsigned flags = p[i++];
    for (int b = 0; b < 8 && out.size() < want; ++b) {
      if (flags & (1u << b)) {
        if (i >= in.size()) return std::nullopt;
        unsigned char ch = p[i++];
        out += (char)ch;
        ring[r] = ch;
        r = (r + 1) & (kRing - 1);
      } else {
        if (i + 1 >= in.size()) return std::nullopt;
        unsigned lo = p[i], hi = p[i + 1];
        i += 2;
        unsigned pos = lo | ((hi & 0xF0) << 4);
        unsigned len = (hi & 0x0F) + kMinLen;
        // Copying one byte at a time lets a reference overlap the bytes it is producing. For
        // example, a source one byte back with length 18 repeats that byte 18 times. The loop also
        // stops once want bytes have been produced.
        for (unsigned k = 0; k < len && out.size() < want; ++k) {
          unsigned char ch = ring[(pos + k) & (kRing - 1)];
          out += (char)ch;
          ring[r] = ch;
          r = (r + 1) & (kRing - 1);
        }
      }
    }
  }
  return out;
}

}  // namespace xb::rdd

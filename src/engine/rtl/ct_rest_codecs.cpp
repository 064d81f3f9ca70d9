// CT byte-level transforms of whole texts: packing (CHARPACK, CHARUNPACK),
// a checksum (CHECKSUM), the symmetric cipher CRYPT, and HDLC-style bit
// stuffing (ZEROINSERT, ZEROREMOVE).
//
// Packed texts: a six-byte mark, the escape byte, the original length
// (four bytes, low first), then the runs. A run of four or more equal bytes,
// or any occurrence of the escape byte, is written as escape, count (1-255),
// byte; other bytes stand as they are. The escape is the rarest byte of the
// text, so ordinary text carries almost no overhead. CHARUNPACK gives a
// text without the mark (or with a damaged body) back unchanged.
//
// Bit stuffing works on the bits of the text, highest bit of each byte
// first: after five 1 bits in a row ZEROINSERT puts a 0 bit, and the last
// byte is filled up with 0 bits. ZEROREMOVE drops every 0 bit that follows
// five 1 bits and returns the whole bytes, so ZEROREMOVE( ZEROINSERT( s ) )
// is s.
#include <array>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

Value str(std::string s) { return Value::string(std::move(s)); }

const char kPackMark[] = "\xA5\x5A" "CTPK";
constexpr size_t kMarkLen = 6, kHeadLen = kMarkLen + 1 + 4;
constexpr size_t kMinRun = 4;

std::string pack(const std::string& s) {
  std::array<size_t, 256> freq{};
  for (unsigned char ch : s) ++freq[ch];
  unsigned esc = 0;
  for (unsigned b = 1; b < 256; ++b)
    if (freq[b] < freq[esc]) esc = b;
  std::string out(kPackMark, kMarkLen);
  out += (char)esc;
  for (int i = 0; i < 4; ++i) out += (char)((s.size() >> (8 * i)) & 0xFF);
  for (size_t i = 0; i < s.size();) {
    size_t j = i;
    while (j < s.size() && s[j] == s[i]) ++j;
    size_t run = j - i;
    if (run >= kMinRun || (unsigned char)s[i] == esc) {
      for (size_t left = run; left > 0;) {
        size_t k = left < 255 ? left : 255;
        out += (char)esc;
        out += (char)k;
        out += s[i];
        left -= k;
      }
    } else {
      out.append(run, s[i]);
    }
    i = j;
  }
  return out;
}

// False when the text is not a packed text or its body is damaged.
bool unpack(const std::string& s, std::string& out) {
  if (s.size() < kHeadLen || s.compare(0, kMarkLen, kPackMark, kMarkLen) != 0) return false;
  char esc = s[kMarkLen];
  size_t len = 0;
  for (int i = 0; i < 4; ++i) len |= (size_t)(unsigned char)s[kMarkLen + 1 + i] << (8 * i);
  if (len > kMaxString) return false;
  out.clear();
  out.reserve(len);
  for (size_t i = kHeadLen; i < s.size(); ++i) {
    if (s[i] != esc) {
      out += s[i];
    } else {
      if (i + 2 >= s.size() || s[i + 1] == 0) return false;
      out.append((size_t)(unsigned char)s[i + 1], s[i + 2]);
      i += 2;
    }
    if (out.size() > len) return false;
  }
  return out.size() == len;
}

// CHARPACK( text, [method] ): the packed text (one method; the argument is
// accepted for compatibility).
void fnCharpack(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  c.ret(str(pack(strArg(c, 1))));
}

void fnCharunpack(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  std::string out;
  if (!unpack(strArg(c, 1), out)) return c.ret(c.arg(1));
  c.ret(str(std::move(out)));
}

// CHECKSUM( text ): a Fletcher sum of the bytes (two 12-bit halves, so
// the order of the bytes counts) with the length's low byte on top.
void fnChecksum(Ctx& c) {
  constexpr uint32_t kMod = 4093;
  uint32_t s1 = 0, s2 = 0;
  for (unsigned char ch : strArg(c, 1)) {
    s1 = (s1 + ch) % kMod;
    s2 = (s2 + s1) % kMod;
  }
  c.ret(intValue((int64_t)((s2 << 12) | s1 | ((uint32_t)(strArg(c, 1).size() & 0xFF) << 24))));
}

// CRYPT( text, key ): encrypts and, applied again with the same key,
// decrypts. Each byte is combined with a key byte and with a key stream
// that depends on the whole key and the position, so equal plain bytes do
// not give equal cipher bytes. A key of fewer than two characters leaves
// the text as it is. A @ text is changed in place (CSETREF).
void fnCrypt(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  std::string s = strArg(c, 1);
  const std::string& key = strArg(c, 2);
  if (key.size() < 2) return c.ret(c.arg(1));
  uint32_t state = 2166136261u;   // FNV-1a of the key seeds the stream
  for (unsigned char k : key) state = (state ^ k) * 16777619u;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char k = (unsigned char)key[i % key.size()];
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    state += k;
    s[i] = (char)((unsigned char)s[i] ^ k ^ (unsigned char)(state >> 24));
  }
  retChanged(c, 1, std::move(s));
}

// Appends bits to a byte text, highest bit first.
struct BitWriter {
  std::string out;
  unsigned cur = 0;
  int used = 0;
  void put(unsigned bit) {
    cur = (cur << 1) | bit;
    if (++used == 8) {
      out += (char)cur;
      cur = 0;
      used = 0;
    }
  }
  void finish() {
    while (used) put(0);
  }
};

void fnZeroinsert(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  const std::string& s = strArg(c, 1);
  if (tooLong(c, (double)s.size() * 1.25 + 1)) return;
  BitWriter w;
  int ones = 0;
  for (unsigned char ch : s) {
    for (int b = 7; b >= 0; --b) {
      unsigned bit = (ch >> b) & 1;
      w.put(bit);
      ones = bit ? ones + 1 : 0;
      if (ones == 5) {
        w.put(0);
        ones = 0;
      }
    }
  }
  w.finish();
  c.ret(str(std::move(w.out)));
}

void fnZeroremove(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(str(""));
  BitWriter w;
  int ones = 0;
  for (unsigned char ch : strArg(c, 1)) {
    for (int b = 7; b >= 0; --b) {
      unsigned bit = (ch >> b) & 1;
      if (ones == 5) {   // the stuffed bit
        ones = 0;
        if (!bit) continue;
      }
      w.put(bit);
      ones = bit ? ones + 1 : 0;
    }
  }
  c.ret(str(std::move(w.out)));   // a partial last byte is fill, dropped
}

const FuncDef kCtRestCodecFunctions[] = {
    {"CHARPACK", fnCharpack},
    {"CHARUNPACK", fnCharunpack},
    {"CHECKSUM", fnChecksum},
    {"CRYPT", fnCrypt},
    {"ZEROINSERT", fnZeroinsert},
    {"ZEROREMOVE", fnZeroremove},
};

}  // namespace

XB_REGISTER("", kCtRestCodecFunctions);

}  // namespace xb::rtl::ct

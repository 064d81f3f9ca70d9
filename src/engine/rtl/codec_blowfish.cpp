// Blowfish: HB_BLOWFISHKEY builds the expanded key (the P-array and the four
// S-boxes as one binary string), HB_BLOWFISHENCRYPT/DECRYPT work block by
// block (ECB) with ANSI X.923 padding or, raw, zero padding, and the _CFB
// pair runs the cipher in 64-bit cipher feedback mode. Blocks are read and
// written big-endian.
#include <cstring>
#include <vector>

#include "rtl/blowfish.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

uint32_t getBe(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t)u[0] << 24 | (uint32_t)u[1] << 16 | (uint32_t)u[2] << 8 | u[3];
}
void putBe(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (char)(v >> (24 - 8 * i));
}

// The expanded key of argument 1, or nullptr when it is not one.
const Blowfish* keyArg(Ctx& c) {
  const Value& k = c.arg(1);
  if (!k.isString() || k.strLen() != sizeof(Blowfish)) return nullptr;
  return reinterpret_cast<const Blowfish*>(k.str().data());
}

void fnKey(Ctx& c) {
  if (!c.arg(1).isString() || c.arg(1).strLen() == 0) return;
  Blowfish bf;
  initKey(bf, c.arg(1).str());
  c.ret(Value::string(reinterpret_cast<const char*>(&bf), sizeof bf));
}

void fnEncrypt(Ctx& c) {
  const Blowfish* bf = keyArg(c);
  if (!bf || !c.arg(2).isString()) return;
  const std::string& in = c.arg(2).str();
  if (in.empty()) return c.ret(Value::string(""));
  bool raw = logArg(c, 3, false);
  size_t size = raw ? (in.size() + 7) / 8 * 8 : (in.size() / 8 + 1) * 8;
  std::string out(in);
  out.resize(size, '\0');
  if (!raw) out[size - 1] = (char)(size - in.size());
  for (size_t i = 0; i < size; i += 8) {
    uint32_t l = getBe(&out[i]), r = getBe(&out[i + 4]);
    encryptBlock(*bf, l, r);
    putBe(&out[i], l);
    putBe(&out[i + 4], r);
  }
  c.ret(Value::string(std::move(out)));
}

void fnDecrypt(Ctx& c) {
  const Blowfish* bf = keyArg(c);
  if (!bf || !c.arg(2).isString()) return;
  std::string out = c.arg(2).str();
  if (out.empty()) return c.ret(Value::string(""));
  if (out.size() % 8) return;
  for (size_t i = 0; i < out.size(); i += 8) {
    uint32_t l = getBe(&out[i]), r = getBe(&out[i + 4]);
    decryptBlock(*bf, l, r);
    putBe(&out[i], l);
    putBe(&out[i + 4], r);
  }
  if (!logArg(c, 3, false)) {
    size_t pad = (unsigned char)out.back();
    if (pad < 1 || pad > 8) return;   // not X.923 padding: wrong key or data
    out.resize(out.size() - pad);
  }
  c.ret(Value::string(std::move(out)));
}

// CFB-64: the key stream is the encrypted previous cipher block, starting
// from the seed (zero bytes when none is given).
void cfb(Ctx& c, bool encrypt) {
  const Blowfish* bf = keyArg(c);
  if (!bf || !c.arg(2).isString()) return;
  char iv[8] = {};
  if (c.arg(3).isString()) std::memcpy(iv, c.arg(3).str().data(), std::min<size_t>(8, c.arg(3).strLen()));
  std::string out = c.arg(2).str();
  for (size_t i = 0; i < out.size(); i += 8) {
    uint32_t l = getBe(iv), r = getBe(iv + 4);
    encryptBlock(*bf, l, r);
    char ks[8];
    putBe(ks, l);
    putBe(ks + 4, r);
    size_t n = std::min<size_t>(8, out.size() - i);
    for (size_t j = 0; j < n; ++j) {
      char in = out[i + j];
      out[i + j] = (char)(in ^ ks[j]);
      iv[j] = encrypt ? out[i + j] : in;
    }
  }
  c.ret(Value::string(std::move(out)));
}
void fnEncryptCfb(Ctx& c) { cfb(c, true); }
void fnDecryptCfb(Ctx& c) { cfb(c, false); }

const FuncDef kBlowfishFunctions[] = {
    {"HB_BLOWFISHKEY", fnKey},
    {"HB_BLOWFISHENCRYPT", fnEncrypt},
    {"HB_BLOWFISHDECRYPT", fnDecrypt},
    {"HB_BLOWFISHENCRYPT_CFB", fnEncryptCfb},
    {"HB_BLOWFISHDECRYPT_CFB", fnDecryptCfb},
};

}  // namespace

XB_REGISTER("", kBlowfishFunctions);

}  // namespace xb::rtl

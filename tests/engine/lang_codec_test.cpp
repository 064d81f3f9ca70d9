// Blowfish against the published vectors, its padding and feedback modes,
// and the CRC family against the usual check values.
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

std::string fromHex(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += (char)std::stoi(h.substr(i, 2), nullptr, 16);
  return s;
}
std::string toHex(const std::string& s) {
  static const char* d = "0123456789ABCDEF";
  std::string h;
  for (unsigned char ch : s) h += {d[ch >> 4], d[ch & 15]};
  return h;
}

}  // namespace

TEST(LangCodec, BlowfishMatchesPublishedVectors) {
  struct Case { const char* key; const char* plain; const char* cipher; } cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  for (auto& k : cases) {
    Value key = call("HB_BLOWFISHKEY", {S(fromHex(k.key))});
    ASSERT_EQ(key.strLen(), 4168u);
    Value enc = call("HB_BLOWFISHENCRYPT", {key, S(fromHex(k.plain)), L(true)});
    EXPECT_EQ(toHex(enc.str()), k.cipher) << k.key;
    EXPECT_EQ(toHex(call("HB_BLOWFISHDECRYPT", {key, enc, L(true)}).str()), k.plain) << k.key;
  }
}

TEST(LangCodec, BlowfishPaddingAndFeedbackRoundTrip) {
  Value key = call("HB_BLOWFISHKEY", {S("secret key")});
  for (std::string text : {"a", "exactly8", "a longer text of 27 bytes.."}) {
    Value enc = call("HB_BLOWFISHENCRYPT", {key, S(text)});
    EXPECT_EQ(enc.strLen(), (text.size() / 8 + 1) * 8) << text;   // X.923 always adds a block part
    EXPECT_EQ(call("HB_BLOWFISHDECRYPT", {key, enc}).str(), text);
    Value cfb = call("HB_BLOWFISHENCRYPT_CFB", {key, S(text), S("initvect")});
    EXPECT_EQ(cfb.strLen(), text.size());
    EXPECT_NE(cfb.str(), text);
    EXPECT_EQ(call("HB_BLOWFISHDECRYPT_CFB", {key, cfb, S("initvect")}).str(), text);
    EXPECT_NE(call("HB_BLOWFISHDECRYPT_CFB", {key, cfb, S("otherseed")}).str(), text);
  }
  // Raw mode pads with zero bytes; a wrong key breaks the padding check.
  EXPECT_EQ(call("HB_BLOWFISHENCRYPT", {key, S("abc"), L(true)}).strLen(), 8u);
  Value other = call("HB_BLOWFISHKEY", {S("other key")});
  Value enc = call("HB_BLOWFISHENCRYPT", {key, S("some text here")});
  Value wrong = call("HB_BLOWFISHDECRYPT", {other, enc});
  EXPECT_TRUE(wrong.isNil() || wrong.str() != "some text here");
  // Not a key, not a multiple of the block size: no result.
  EXPECT_TRUE(call("HB_BLOWFISHENCRYPT", {S("short"), S("text")}).isNil());
  EXPECT_TRUE(call("HB_BLOWFISHDECRYPT", {key, S("1234567")}).isNil());
  EXPECT_TRUE(call("HB_BLOWFISHKEY", {S("")}).isNil());
}

TEST(LangCodec, CrcFamilyMatchesCheckValues) {
  struct Case { const char* fn; std::vector<Value> args; int64_t expected; } cases[] = {
      {"HB_CRC", {S("123456789")}, 0xCBF43926},                    // default: the CRC-32 polynomial
      {"HB_CRC", {S("123456789"), N(0), N(0x18005)}, 0xB4C8},
      {"HB_CRC16", {S("123456789")}, 0xB4C8},
      {"HB_CRCCT", {S("123456789")}, 0x31C3},                      // CCITT, high bit first, no inversion
      {"HB_CRCCT", {S("123456789"), N(0xFFFF)}, 0x29B1},
      {"HB_CRCCT", {S("123456789"), N(0), N(0x18005)}, 0xFEE8},
      {"HB_CRC", {S("")}, 0},
  };
  for (auto& k : cases) EXPECT_EQ(call(k.fn, k.args).asInt(), k.expected) << k.fn;
  // Chaining: the CRC of the first part is the start of the second.
  Value part = call("HB_CRC", {S("12345")});
  EXPECT_EQ(call("HB_CRC", {S("6789"), part}).asInt(), 0xCBF43926);
  EXPECT_EQ(call("HB_CRC32", {S("123456789")}).asInt(), call("HB_CRC", {S("123456789")}).asInt());
}

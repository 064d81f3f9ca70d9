// Digests, checksums, Base64, zlib, regular expressions and serialization,
// each against published vectors or a round trip, plus malformed input.
#include <stdlib.h>

#include "rtlb_support.h"
#include "vm/hash.h"

using namespace rtlb;
using xb::Value;

// Checks each digest, HMAC and checksum function against fixed expected results, then Base64 in
// both directions.
TEST(RtlbCodec, DigestsAndChecksumsMatchKnownVectors) {
  // Each case holds the function name, its argument list and the expected lowercase hex text. For
  // the HMAC entries the message comes first and the key second.
  struct Case { const char* fn; std::vector<Value> args; const char* hex; } cases[] = {
      {"HB_MD5", {S("abc")}, "900150983cd24fb0d6963f7d28e17f72"},
      {"HB_MD5", {S("")}, "d41d8cd98f00b204e9800998ecf8427e"},
      {"HB_SHA1", {S("abc")}, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"HB_SHA224", {S("abc")}, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {"HB_SHA256", {S(std::string(1000, 'a'))}, "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
      {"HB_SHA384", {S("abc")}, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {"HB_SHA512", {S("abc")}, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"HB_HMAC_SHA512", {S("what do ya want for nothing?"), S("Jefe")},
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {"HB_HMAC_SHA256", {S("what do ya want for nothing?"), S("Jefe")},
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  // The function name is streamed into the failure message, so a mismatch shows which case failed.
  for (auto& k : cases) EXPECT_EQ(call(k.fn, k.args).str(), k.hex) << k.fn;
  // A true second argument makes HB_MD5 return the raw digest, so its length is 16 bytes instead
  // of the 32 hex characters used above.
  EXPECT_EQ(call("HB_MD5", {S("abc"), L(true)}).strLen(), 16u);
  // The constant is above the signed 32-bit range, so the checksum must come back as a
  // non-negative integer to compare equal.
  EXPECT_EQ(call("HB_CRC32", {S("123456789")}).asInt(), 0xCBF43926);
  EXPECT_EQ(call("HB_ADLER32", {S("Wikipedia")}).asInt(), 0x11E60398);
  // Seven bytes make two full 3-byte groups, which give eight characters. The one leftover byte
  // gives two more characters and two '=' pads, twelve in all.
  EXPECT_EQ(call("HB_BASE64ENCODE", {S("hello!?")}).str(), "aGVsbG8hPw==");
  // The embedded CR LF must be skipped by the decoder, not rejected.
  EXPECT_EQ(call("HB_BASE64DECODE", {S("aGVs\r\nbG8hPw==")}).str(), "hello!?");
}

// Compresses a repetitive 2000-line text and checks the size and the round trip for both zlib and
// gzip framing. It then feeds truncated and foreign data.
TEST(RtlbCodec, ZlibRoundTripsAndRejectsDamage) {
  std::string text;
  // Only 17 distinct lines repeat, which is why the next check can demand less than a quarter of
  // the original size.
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 17) + "\n";
  Value z = call("HB_ZCOMPRESS", {S(text)});
  ASSERT_TRUE(z.isString());
  EXPECT_LT(z.strLen(), text.size() / 4);
  EXPECT_EQ(call("HB_ZUNCOMPRESS", {z}).str(), text);
  // HB_ZUNCOMPRESSLEN must report the uncompressed length from the compressed stream.
  EXPECT_EQ(call("HB_ZUNCOMPRESSLEN", {z}).asInt(), (int64_t)text.size());
  Value gz = call("HB_GZCOMPRESS", {S(text)});
  ASSERT_TRUE(gz.isString());
  // gzip output starts with the 0x1f magic byte, unlike the zlib stream above, and HB_ZUNCOMPRESS
  // accepts both.
  EXPECT_EQ((unsigned char)gz.str()[0], 0x1f);
  EXPECT_EQ(call("HB_ZUNCOMPRESS", {gz}).str(), text);

  // Keeping only the first half leaves the stream incomplete.
  std::string damaged = z.str().substr(0, z.strLen() / 2);
  RefCell rc;
  // The second argument stays nil. Failure gives a nil result and leaves a nonzero code in the
  // third, by-reference argument.
  EXPECT_TRUE(call("HB_ZUNCOMPRESS", {S(damaged), Value(), rc.ref}).isNil());
  EXPECT_NE(rc.get().asInt(), 0);
  // A limit of 10 bytes is far below the text length, so decompression gives up and returns nil.
  EXPECT_TRUE(call("HB_ZUNCOMPRESS", {z, N(10)}).isNil());  // longer than allowed
  // Input that is not a zlib stream yields -1 instead of a length.
  EXPECT_EQ(call("HB_ZUNCOMPRESSLEN", {S("not zlib")}).asInt(), -1);
}

// Writes a gzip file in a private temporary directory and reads it back by line and by buffer. It
// also checks a closed handle and a missing file.
TEST(RtlbCodec, GzipFilesWriteAndReadBack) {
  char tmpl[] = "/tmp/rtlb_gz_XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so tmpl must be a writable array.
  std::string dir = mkdtemp(tmpl), name = dir + "/t.gz";
  Value g = call("HB_GZOPEN", {S(name), S("wb")});
  ASSERT_TRUE(g.isPointer());
  // 17 is the uncompressed byte count: 11 for "first line\n" plus 6 for "second".
  EXPECT_EQ(call("HB_GZWRITE", {g, S("first line\nsecond")}).asInt(), 17);
  EXPECT_EQ(call("HB_GZCLOSE", {g}).asInt(), 0);
  // Writing through a closed handle returns -1 instead of failing.
  EXPECT_EQ(call("HB_GZWRITE", {g, S("x")}).asInt(), -1);  // closed
  g = call("HB_GZOPEN", {S(name), S("rb")});
  // HB_GZGETS stops after the newline, which leaves "second" for the next read.
  EXPECT_EQ(call("HB_GZGETS", {g, N(100)}).str(), "first line\n");
  RefCell buf(S(std::string(20, ' ')));
  // HB_GZREAD fills the referenced 20-byte string and returns how many bytes it got, here only the
  // 6 left.
  EXPECT_EQ(call("HB_GZREAD", {g, buf.ref}).asInt(), 6);
  EXPECT_EQ(buf.get().str().substr(0, 6), "second");
  EXPECT_TRUE(call("HB_GZEOF", {g}).asBool());
  g = Value();  // the last reference closes the stream
  // Opening a missing file for reading gives nil, not a pointer.
  EXPECT_TRUE(call("HB_GZOPEN", {S(dir + "/missing.gz"), S("rb")}).isNil());
  call("FERASE", {S(name)});
  call("DIRREMOVE", {S(dir)});
}

// Covers regex search, the case and multiline flags, full-match tests, positions, repeated
// matching, splitting, precompiled patterns and the error on a bad pattern.
TEST(RtlbCodec, RegexMatchesGroupsPositionsAndSplits) {
  Value m = call("HB_REGEX", {S("(\\d+)-(\\d+)"), S("tel 12-345 x")});
  // The result array holds the whole match followed by each capture group.
  EXPECT_EQ(join(m), "12-345,12,345");
  EXPECT_EQ(join(call("HB_REGEX", {S("z"), S("abc")})), "");
  // A false third argument turns off case sensitivity. The default is case-sensitive, so the next
  // line finds nothing.
  EXPECT_TRUE(call("HB_REGEXHAS", {S("B"), S("abc"), L(false)}).asBool());
  EXPECT_FALSE(call("HB_REGEXHAS", {S("B"), S("abc")}).asBool());
  // HB_REGEXLIKE needs the whole string to match, so the trailing 'a' makes it fail.
  EXPECT_TRUE(call("HB_REGEXLIKE", {S("\\d+"), S("123")}).asBool());
  EXPECT_FALSE(call("HB_REGEXLIKE", {S("\\d+"), S("123a")}).asBool());
  // The fourth argument enables multiline mode, which lets ^ match after the newline.
  EXPECT_TRUE(call("HB_REGEXHAS", {S("^b"), S("a\nb"), Value(), L(true)}).asBool());
  EXPECT_FALSE(call("HB_REGEXHAS", {S("^b"), S("a\nb")}).asBool());

  // For the match and for each group, HB_REGEXATX gives the text with its 1-based start and end.
  // "bc" spans 2 to 3 in "abcd", and "c" spans 3 to 3.
  Value atx = call("HB_REGEXATX", {S("b(c)"), S("abcd")});
  ASSERT_EQ(xb::arr(atx)->items.size(), 2u);
  EXPECT_EQ(join(xb::arr(atx)->items[0]), "bc,2,3");
  EXPECT_EQ(join(xb::arr(atx)->items[1]), "c,3,3");

  // With 2 as the sixth argument, each match contributes only its captured letter, so "abacad"
  // gives b, c and d.
  Value all = call("HB_REGEXALL", {S("a(.)"), S("abacad"), Value(), Value(), Value(), N(2)});
  EXPECT_EQ(join(all), "b,c,d");
  // The empty field between the two adjacent commas is kept.
  EXPECT_EQ(join(call("HB_REGEXSPLIT", {S(",\\s*"), S("a, b,,c")})), "a,b,,c");
  // join prints '?' for each item that is not a string, number, nil or logical. Three items for a
  // two-letter text show that the scan moves on after each empty match.
  EXPECT_EQ(join(call("HB_REGEXALL", {S("x*"), S("ab")})), "?,?,?");  // empty matches advance

  // A pattern compiled once can be passed where a pattern string is accepted.
  Value re = call("HB_REGEXCOMP", {S("o+")});
  EXPECT_TRUE(call("HB_ISREGEX", {re}).asBool());
  EXPECT_EQ(join(call("HB_REGEX", {re, S("foo")})), "oo");

  // With the trap in place, the error is recorded and answered with nil instead of stopping the
  // test.
  ErrorTrap trap;
  call("HB_REGEX", {S("(unclosed"), S("x")});
  EXPECT_EQ(trap.lastDescription(), "Invalid Regular expression");
}

// Serializes an array holding a shared array, a hash that refers to it, a number with width and
// decimals, a date, a logical, nil, and a cycle back to the array itself. The restored copy must
// keep the identity links, and truncated or foreign bytes must give nil.
TEST(RtlbCodec, SerializeRoundTripKeepsSharingAndRejectsGarbage) {
  Value inner = arrayOf({N(1), S("two")});
  Value h = xb::hashes::newHash();
  xb::hashes::set(xb::hash(h), S("k")) = inner;
  Value v = arrayOf({inner, h, Value::number(2.5, 10, 2), Value::date(2460311), L(true), Value()});
  // inner now contains v, so the restored b[0] must hold back itself, as checked below.
  xb::arr(inner)->items.push_back(v);  // a cycle
  Value s = call("HB_SERIALIZE", {v});
  Value back = call("HB_DESERIALIZE", {s});
  ASSERT_TRUE(back.isArray());
  const auto& b = xb::arr(back)->items;
  ASSERT_EQ(b.size(), 6u);
  // The hash value and the array at index 0 must be one object after restoring, not two copies.
  EXPECT_TRUE(xb::hashes::get(xb::hash(b[1]), S("k"))->sameObj(b[0]));
  EXPECT_TRUE(xb::arr(b[0])->items[2].sameObj(back));
  EXPECT_EQ(b[2].asDouble(), 2.5);
  // dec keeps the decimals given to Value::number, 2 for 2.5.
  EXPECT_EQ(b[2].dec, 2);
  EXPECT_EQ(b[3].u.dt.julian, 2460311);
  EXPECT_TRUE(b[4].asBool());

  // Dropping the last three bytes makes the stream end early.
  std::string cut = s.str().substr(0, s.strLen() - 3);
  EXPECT_TRUE(call("HB_DESERIALIZE", {S(cut)}).isNil());
  EXPECT_TRUE(call("HB_DESERIALIZE", {S("LKS1A\xff\xff\xff\xff")}).isNil());
  EXPECT_TRUE(call("HB_DESERIALIZE", {S("garbage")}).isNil());
  // Emptying both arrays breaks the reference loops between inner and v and between their restored
  // copies.
  xb::arr(inner)->items.clear();
  xb::arr(b[0])->items.clear();
}

// Covers JSON output in compact and indented form, and decoding of whitespace, numbers, escapes
// and surrogate pairs. It also covers rejection of malformed text and the consumed-length result.
TEST(RtlbCodec, JsonEncodesDecodesAndRejectsBadText) {
  Value h = xb::hashes::newHash();
  xb::hashes::set(xb::hash(h), S("a")) = N(1);
  xb::hashes::set(xb::hash(h), S("b")) = arrayOf({Value::number(1.5, 0, 1), S("x\n\"q\""), L(true), Value()});
  // Keys come out in the order they were set. 1 stays an integer while 1.5 keeps its fraction, the
  // newline and the quotes are escaped, and nil becomes null.
  EXPECT_EQ(call("HB_JSONENCODE", {h}).str(), R"({"a":1,"b":[1.5,"x\n\"q\"",true,null]})");
  // A true second argument indents by two spaces and puts each item on its own line.
  EXPECT_EQ(call("HB_JSONENCODE", {arrayOf({N(1)}), L(true)}).str(), "[\n  1\n]");

  Value d = call("HB_JSONDECODE", {S(R"( {"k": [1, 2.25, "\u00e9\ud83d\ude00"], "z": null} )")});
  ASSERT_TRUE(d.isHash());
  Value k = *xb::hashes::get(xb::hash(d), S("k"));
  // A number without a fraction decodes as an integer.
  EXPECT_TRUE(xb::arr(k)->items[0].isInteger());
  EXPECT_EQ(xb::arr(k)->items[1].asDouble(), 2.25);
  // The result is UTF-8: two bytes for the single escape and four for the surrogate pair combined.
  EXPECT_EQ(xb::arr(k)->items[2].str(), "\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(xb::hashes::get(xb::hash(d), S("z"))->isNil());
  // Each text fails differently: an unquoted key, a trailing comma, an unterminated string, two
  // top-level values, and empty input.
  for (const char* bad : {"{bad", "[1,]", "\"open", "1 2", ""}) EXPECT_TRUE(call("HB_JSONDECODE", {S(bad)}).isNil()) << bad;
  RefCell out;
  // With a by-reference second argument, trailing text is allowed. The value goes to out, and the
  // return is the number of characters consumed, 3 for "[1]".
  EXPECT_EQ(call("HB_JSONDECODE", {S("[1] tail"), out.ref}).asInt(), 3);
  EXPECT_TRUE(out.get().isArray());
}

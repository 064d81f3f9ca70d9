// Memo files and memo lines: the end-of-file byte rules of MEMOWRIT and
// MEMOREAD on real files, and the line layout of MEMOLINE and MLCOUNT.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

// Falls back to /tmp when mkdtemp fails.
std::string tempDir() {
  char tmpl[] = "/tmp/rtlb_memo_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

// Reads the file byte for byte, with no end-of-file handling.
std::string rawRead(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void rawWrite(const std::string& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f << bytes;
}

}  // namespace

// MEMOWRIT appends exactly one 0x1A byte, even when the text already ends with one or contains a
// NUL. MEMOREAD removes a single trailing 0x1A.
TEST(RtlbMemo, WriteAddsOneEofAndReadDropsOne) {
  std::string dir = tempDir(), f = dir + "/a.txt";
  struct Case { std::string text, disk; } cases[] = {
      {"abc", "abc\x1a"}, {"", "\x1a"}, {"x\r\ny", "x\r\ny\x1a"},
      {"ab\x1a", "ab\x1a\x1a"}, {std::string("a\0b", 3), std::string("a\0b\x1a", 4)},
  };
  for (auto& k : cases) {
    EXPECT_TRUE(call("MEMOWRIT", {S(f), S(k.text)}).asBool());
    EXPECT_EQ(rawRead(f), k.disk);
    EXPECT_EQ(call("MEMOREAD", {S(f)}).str(), k.text);
  }
  // For raw files, two trailing markers lose only one, a lone marker reads as empty, and a marker
  // that is not last is kept.
  struct Read { std::string disk, text; } reads[] = {
      {"ab\x1a\x1a", "ab\x1a"}, {"\x1a", ""}, {"", ""}, {"\x1az", "\x1az"},
  };
  for (auto& k : reads) {
    rawWrite(f, k.disk);
    EXPECT_EQ(call("MEMOREAD", {S(f)}).str(), k.text);
  }
  // The HB_ variants neither add nor drop the marker, and MEMOWRIT with false as its third
  // argument writes none.
  EXPECT_TRUE(call("HB_MEMOWRIT", {S(f), S("q")}).asBool());
  EXPECT_EQ(rawRead(f), "q");
  rawWrite(f, "q\x1a");
  EXPECT_EQ(call("HB_MEMOREAD", {S(f)}).str(), "q\x1a");
  EXPECT_TRUE(call("MEMOWRIT", {S(f), S("t"), L(false)}).asBool());
  EXPECT_EQ(rawRead(f), "t");

  // A missing file and a directory both read as an empty string.
  EXPECT_EQ(call("MEMOREAD", {S(dir + "/missing")}).str(), "");
  EXPECT_EQ(call("MEMOREAD", {S(dir)}).str(), "");
  // Writing into a missing directory fails and sets FERROR to 2.
  EXPECT_FALSE(call("MEMOWRIT", {S(dir + "/no/dir.txt"), S("x")}).asBool());
  EXPECT_EQ(call("FERROR").asInt(), 2);
  unlink(f.c_str());
  rmdir(dir.c_str());
}

TEST(RtlbMemo, LineCountsForLineEndsAndWraps) {
  // Fixes the end-of-line setting for the counts below.
  xb::settings().eol = "\n";
  std::string longText =
      "The quick brown fox jumps over the lazy dog and then keeps running across the whole wide field until the sun sets";
  // A trailing line end does not add a line, a lone CR is not a break, and leading empty lines
  // count. 79 'a' fit width 79 but 80 need two lines. A word longer than the width is cut, so
  // "abcdefghijklmnop qr" at width 6 gives abcdef, ghijkl, mnop and qr.
  struct Case { std::string text; int64_t width, count; } cases[] = {
      {"", 79, 0}, {"one", 79, 1}, {"one\r\ntwo\r\n", 79, 2}, {"one\n", 79, 1},
      {"one\rtwo", 79, 1}, {"\n\nx", 79, 3}, {longText, 79, 2}, {std::string(79, 'a'), 79, 1},
      {std::string(80, 'a'), 79, 2}, {longText, 20, 6}, {"abcdefghijklmnop qr", 6, 4},
      {"abcde fghij", 5, 2}, {std::string(5, 'a') + "\n", 5, 1},
  };
  for (auto& k : cases)
    EXPECT_EQ(call("MLCOUNT", {S(k.text), N(k.width)}).asInt(), k.count) << "[" << k.text << "] width " << k.width;
}

TEST(RtlbMemo, LinesArePaddedWrappedAndTabExpanded) {
  xb::settings().eol = "\n";
  std::string longText =
      "The quick brown fox jumps over the lazy dog and then keeps running across the whole wide field until the sun sets";
  struct Case { std::string text; Value width; int64_t line; Value tab; std::string out; } cases[] = {
      {"abc", Value(), 1, Value(), "abc" + std::string(76, ' ')},
      {"one\ntwo", N(5), 2, Value(), "two  "},
      {"one", N(5), 3, Value(), ""},
      {"one\ntwo", N(5), 0, Value(), ""},
      {"", N(5), 1, Value(), "     "},
      {longText, N(20), 3, Value(), "dog and then keeps  "},
      {longText, N(20), 5, Value(), "whole wide field    "},
      {"abcdefghijklmnop qr", N(6), 3, Value(), "mnop  "},
      {"abcde fghij", N(5), 2, Value(), "fghij"},
      {"a\tb", N(12), 1, N(4), "a   b       "},
      {"a\tb", N(12), 1, N(8), "a       b   "},
  };
  for (auto& k : cases)
    EXPECT_EQ(call("MEMOLINE", {S(k.text), k.width, N(k.line), k.tab}).str(), k.out) << "[" << k.text << "] line " << k.line;
  EXPECT_EQ(call("MLPOS", {S("abc def ghi"), N(4), N(2)}).asInt(), 5);
  // MEMOTRAN turns CR LF into ';' and the 0x8D LF pair into a space, while HARDCR turns that pair
  // into CR LF.
  EXPECT_EQ(call("MEMOTRAN", {S("a\r\nb\x8d\nc")}).str(), "a;b c");
  EXPECT_EQ(call("HARDCR", {S("a\x8d\nb")}).str(), "a\r\nb");
}

// CT file and miscellaneous functions on real files in a scratch folder:
// texts to files and back, copies, moves, deletes by pattern, and the
// CT result codes for missing files.
#include <filesystem>
#include <fstream>

#include "rtla_support.h"

using namespace rtla;
namespace fs = std::filesystem;

namespace {

// The folder name carries the process id so concurrent test processes do not share it. Leftovers
// from an earlier run are removed before it is made.
struct ScratchDir {
  fs::path dir;
  ScratchDir() {
    dir = fs::temp_directory_path() / ("rtla_ct_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string operator()(const char* name) const { return (dir / name).string(); }
};

}  // namespace

TEST(RtlaCtFiles, TextsToFilesAndBack) {
  ScratchDir d;
  // The 0x1A byte is written like any other, so all 11 bytes land in the file.
  EXPECT_EQ(call("STRFILE", {S("hello\x1Aworld"), S(d("a.txt"))}).asInt(), 11);
  EXPECT_EQ(call("FILESIZE", {S(d("a.txt"))}).asInt(), 11);
  EXPECT_EQ(call("FILESTR", {S(d("a.txt"))}).str(), "hello\x1Aworld");
  // Three bytes are read starting at offset 1.
  EXPECT_EQ(call("FILESTR", {S(d("a.txt")), N(3), N(1)}).str(), "ell");
  // When the last argument is true, reading stops at the 0x1A byte.
  EXPECT_EQ(call("FILESTR", {S(d("a.txt")), Nil(), Nil(), L(true)}).str(), "hello");
  // "HE" overwrites offset 0 and the rest of the file is kept.
  EXPECT_EQ(call("STRFILE", {S("HE"), S(d("a.txt")), L(true), N(0)}).asInt(), 2);
  EXPECT_EQ(call("FILESTR", {S(d("a.txt")), N(5)}).str(), "HEllo");
  // The trailing true cuts the file off after the byte written at offset 5, so the 11 bytes shrink
  // to "HEllo!".
  EXPECT_EQ(call("STRFILE", {S("!"), S(d("a.txt")), L(true), N(5), L(true)}).asInt(), 1);
  EXPECT_EQ(call("FILESTR", {S(d("a.txt"))}).str(), "HEllo!");
  EXPECT_EQ(call("FILEDATE", {S(d("a.txt"))}).u.dt.julian, call("DATE").u.dt.julian);
  // Bit 32 is the archive attribute.
  EXPECT_EQ(call("FILEATTR", {S(d("a.txt"))}).asInt() & 32, 32);
}

TEST(RtlaCtFiles, CopyMoveDelete) {
  ScratchDir d;
  call("STRFILE", {S("abc"), S(d("x.dat"))});
  EXPECT_EQ(call("FILECOPY", {S(d("x.dat")), S(d("y.dat"))}).asInt(), 3);
  // FILEAPPEND adds x.dat's 3 bytes to the end of y.dat.
  EXPECT_EQ(call("FILEAPPEND", {S(d("x.dat")), S(d("y.dat"))}).asInt(), 3);
  EXPECT_EQ(call("FILESTR", {S(d("y.dat"))}).str(), "abcabc");
  EXPECT_EQ(call("RENAMEFILE", {S(d("x.dat")), S(d("y.dat"))}).asInt(), -5) << "target exists";
  EXPECT_EQ(call("FILEMOVE", {S(d("x.dat")), S(d("z.dat"))}).asInt(), 0);
  // A missing file gives -1 here and -2 from DELETEFILE.
  EXPECT_EQ(call("FILESIZE", {S(d("x.dat"))}).asInt(), -1);
  EXPECT_EQ(call("DELETEFILE", {S(d("x.dat"))}).asInt(), -2);
  // Only z.dat and y.dat remain, each 3 bytes.
  EXPECT_EQ(call("FILESIZE", {S(d("*.dat"))}).asInt(), 3) << "a pattern reports its first match";
  EXPECT_TRUE(call("FILEDELETE", {S(d("*.dat"))}).asBool());
  EXPECT_FALSE(fs::exists(d("y.dat")) || fs::exists(d("z.dat")));
  EXPECT_EQ(call("DIRMAKE", {S(d("sub"))}).asInt(), 0);
  EXPECT_TRUE(fs::is_directory(d("sub")));
  std::string t = call("TEMPFILE", {S(d("sub")), S("tmp")}).str();
  EXPECT_TRUE(fs::exists(t)) << t;
  EXPECT_EQ(fs::path(t).extension(), ".tmp");
}

TEST(RtlaCtMisc, WordsDistanceAndLines) {
  // The string is taken as two-character pairs at even offsets: ab|cd|ab|ef.
  EXPECT_EQ(call("WORDREM", {S("ab"), S("abcdabef")}).str(), "cdef");
  EXPECT_EQ(call("WORDONLY", {S("ab"), S("abcdab")}).str(), "abab");
  // Each pair that repeats the one before it is dropped: ab ab cd cd becomes abcd.
  EXPECT_EQ(call("WORDONE", {S("ababcdcd")}).str(), "abcd");
  // In "abxab" the pairs are ab|xa|b, so the second "ab", at odd offset 3, is not a match.
  EXPECT_EQ(call("WORDREPL", {S("ab"), S("abxab"), S("ZZ")}).str(), "ZZxab") << "only even offsets";
  EXPECT_EQ(call("WORDSWAP", {S("abcd")}).str(), "cdab");
  EXPECT_EQ(call("WORDTOCHAR", {S("ab"), S("abcdab"), S("*")}).str(), "*cd*");
  // These results show the default costs: an insertion costs 1, a replacement 3 and a removal 6.
  EXPECT_EQ(call("STRDIFF", {S("abc"), S("abc")}).asInt(), 0);
  EXPECT_EQ(call("STRDIFF", {S("abc"), S("abxc")}).asInt(), 1);
  EXPECT_EQ(call("STRDIFF", {S("abc"), S("ac")}).asInt(), 6);
  EXPECT_EQ(call("STRDIFF", {S("abc"), S("abd")}).asInt(), 3);
  EXPECT_EQ(call("MAXLINE", {S("ab\r\nabcd\nx")}).asInt(), 4);
  // The first line of 10 characters wraps at width 4 into 3 lines, and "xy" makes the 4th.
  EXPECT_EQ(call("NUMLINE", {S("abcdefghij\r\nxy"), N(4)}).asInt(), 4);
  EXPECT_EQ(call("COMPLEMENT", {L(true)}).asBool(), false);
  EXPECT_EQ(call("COMPLEMENT", {N(5)}).asInt(), -5);
}

TEST(RtlaCtMisc, ColourTextsAndAttributes) {
  // Foreground W is 7 and background B is 1, which lies 16 higher, so 7 + 16 = 23.
  EXPECT_EQ(call("COLORTON", {S("W/B")}).asInt(), 23);
  // GR is 6 and "+" adds 8, giving 14.
  EXPECT_EQ(call("COLORTON", {S("GR+/N")}).asInt(), 14);
  // Only the first pair counts: N is 0 and W as background gives 7 × 16 = 112.
  EXPECT_EQ(call("COLORTON", {S("N/W, W/N")}).asInt(), 112);
  EXPECT_EQ(call("COLORTON", {S("GB/R")}).asInt(), 3 + 4 * 16);
  EXPECT_EQ(call("NTOCOLOR", {N(23), L(true)}).str(), "W/B");
  EXPECT_EQ(call("NTOCOLOR", {N(23)}).str(), "07/01");
  // Bit 128 shows as the trailing "*".
  EXPECT_EQ(call("NTOCOLOR", {N(14 + 128), L(true)}).str(), "GR+/N*");
  // 23 is 0x17. Swapping its two nibbles gives 0x71.
  EXPECT_EQ(call("INVERTATTR", {N(23)}).asInt(), 0x71);
  // "b" is at positions 2 and 4 of "abcb", and "z" at 3 and 4 of "xyzz". Position 4 is the first
  // they share.
  EXPECT_EQ(call("CHARRELA", {S("b"), S("abcb"), S("z"), S("xyzz")}).asInt(), 4);
}

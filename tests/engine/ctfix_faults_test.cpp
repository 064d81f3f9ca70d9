// Faults found in the screen, CT file, SET and table-file functions: colour
// texts with a list after the first colour, the CT file queries after
// FILESEEK, console output copied to SET ALTERNATE / EXTRA / PRINTER files,
// index files in DBEXISTS/DBDROP, and the FILECOPY continuation protocol.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "rdd_test_support.h"
#include "rtla_support.h"

using namespace rtla;
namespace fs = std::filesystem;

namespace {

// A scratch folder; d("name") is a path inside it.
struct ScratchDir : rddtest::TempDir {
  // Gives the path of `name` inside the temporary folder through TempDir's file().
  std::string operator()(const std::string& name) const { return file(name); }
};

// Binary mode writes the bytes unchanged. The temporary stream is closed at the end of the
// statement, so the file is complete before it is used.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
using rddtest::readFile;

// Records what reaches the screen.
struct RecordingTerminal : xb::Terminal {
  // Screen output and standard output both land in `shown` and error output is dropped, so the
  // expectations see one stream.
  std::string shown;
  void out(std::string_view t) override { shown += t; }
  void outStd(std::string_view t) override { shown += t; }
  void outErr(std::string_view) override {}
};

// SET numbers, passed as SET's first argument.
constexpr int kSetConsole = 17, kSetAlternate = 18, kSetAltFile = 19, kSetExtra = 21,
              kSetExtraFile = 22, kSetPrinter = 23, kSetPrintFile = 24;

}  // namespace

// Lists that share a first colour give the same attribute: "W/B" and "W/B,N/W" both give 0x17,
// while "N/W,W/B" differs. So only the part before the first comma counts. Numeric colours such as
// "15/1" match the letter form "W+/B".
TEST(CtfixColors, OnlyTheFirstColourOfAListCounts) {
  struct Case {
    const char* text;
    int64_t attr;
  } cases[] = {
      {"W/B", 0x17},     {"W/B,N/W", 0x17}, {"N/W,W/B", 0x70}, {"W+/B,N/W,N/N", 0x1F},
      {"GR+/RB", 0x5E},  {"W/R*", 0xC7}, {"15/1", 0x1F}, {"7/1,0/7", 0x17},
  };
  for (const Case& k : cases) EXPECT_EQ(call("HB_COLORTON", {S(k.text)}).asInt(), k.attr) << k.text;
}

TEST(CtfixFileSeek, QueriesWithoutANameReportTheLastMatch) {
  ScratchDir d;
  writeFile(d("a.txt"), "12345");
  writeFile(d("b.txt"), "1234567");
  struct utimbuf t{};
  std::tm tm{};
  // tm_mon counts from zero. tm_isdst -1 lets mktime choose daylight saving, so FILETIME reads
  // back the hour set here.
  tm.tm_year = 2001 - 1900, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 6;
  tm.tm_isdst = -1;
  t.actime = t.modtime = std::mktime(&tm);
  ASSERT_EQ(utime(d("b.txt").c_str(), &t), 0);
  ::chmod(d("b.txt").c_str(), 0444);

  EXPECT_EQ(call("FILESEEK", {S(d("*.txt"))}).str(), "a.txt");
  EXPECT_EQ(call("FILESIZE").asInt(), 5);
  EXPECT_EQ(call("FILESEEK").str(), "b.txt");
  EXPECT_EQ(call("FILESIZE").asInt(), 7);
  EXPECT_EQ(dtos(call("FILEDATE")), "20010203");
  EXPECT_EQ(call("FILETIME").str(), "04:05:06");
  // The attribute check is skipped when running as root.
  if (::geteuid() != 0) EXPECT_EQ(call("FILEATTR").asInt(), 33) << "read-only archive";
  // Once the matches run out, FILESEEK gives "" and FILESIZE gives -1.
  EXPECT_EQ(call("FILESEEK").str(), "");
  EXPECT_EQ(call("FILESIZE").asInt(), -1) << "the search ran out";
  ::chmod(d("b.txt").c_str(), 0644);
}

TEST(CtfixConsoleCopy, QoutFeedsTheAlternateExtraAndPrinterFiles) {
  ScratchDir d;
  RecordingTerminal screen;
  xb::setTerminal(&screen);
  call("SET", {N(kSetAltFile), S(d("alt"))});
  call("SET", {N(kSetExtraFile), S(d("extra.log"))});
  call("SET", {N(kSetPrintFile), S(d("report"))});
  // Before ALTERNATE and EXTRA are on, "before" must reach only the screen.
  call("QOUT", {S("before")});                        // ALTERNATE still OFF
  call("SET", {N(kSetAlternate), L(true)});
  call("SET", {N(kSetExtra), L(true)});
  // QOUT starts with a newline. The number is padded to a width of 10 after a one-space separator,
  // which gives "a" plus ten blanks and "1".
  call("QOUT", {S("a"), N(1)});
  call("QQOUT", {S("b")});
  call("SET", {N(kSetPrinter), L(true)});
  // With CONSOLE off and PRINTER on, "c" reaches all three files but not the screen. The printer
  // file holds only "\nc" because PRINTER was switched on just before.
  call("SET", {N(kSetConsole), L(false)});
  call("QOUT", {S("c")});
  call("SET", {N(kSetConsole), L(true)});
  call("SET", {N(kSetPrinter), L(false)});
  call("SET", {N(kSetAlternate), L(false)});
  call("SET", {N(kSetExtra), L(false)});
  call("QOUT", {S("after")});
  // The files are read only after their SET names are cleared and the terminal is reset.
  call("SET", {N(kSetAltFile), S("")});
  call("SET", {N(kSetExtraFile), S("")});
  call("SET", {N(kSetPrintFile), S("")});
  xb::setTerminal(nullptr);

  EXPECT_EQ(screen.shown, "\nbefore\na          1b\nafter") << "SET CONSOLE OFF keeps c off the screen";
  // alt and report, given without an extension, receive .txt and .prn; extra.log keeps its own.
  EXPECT_EQ(readFile(d("alt.txt")), "\na          1b\nc") << "the default extension is .txt";
  EXPECT_EQ(readFile(d("extra.log")), "\na          1b\nc");
  EXPECT_EQ(readFile(d("report.prn")), "\nc");
}

// The index name takes the extension of the driver: .ntx by default and .cdx with DBFCDX. So c is
// found only when DBFCDX is passed. An index given with its extension is found even though the
// table is missing; an empty index name gives .F.
TEST(CtfixDbFiles, ExistsAndDropTakeIndexFiles) {
  ScratchDir d;
  writeFile(d("t.dbf"), "x");
  writeFile(d("t.dbt"), "x");
  writeFile(d("t.ntx"), "x");
  writeFile(d("c.cdx"), "x");
  EXPECT_TRUE(call("DBEXISTS", {S(d("t")), S(d("t"))}).asBool()) << ".ntx of the default driver";
  EXPECT_FALSE(call("DBEXISTS", {S(d("t")), S(d("c"))}).asBool());
  EXPECT_TRUE(call("DBEXISTS", {S(d("t")), S(d("c")), S("DBFCDX")}).asBool());
  EXPECT_TRUE(call("DBEXISTS", {S(d("nothere")), S(d("c.cdx"))}).asBool()) << "only the index is asked for";
  EXPECT_FALSE(call("DBEXISTS", {S(d("t")), S("")}).asBool());

  // Dropping with an index name removes only that index, and a second drop of it gives .F.
  // Dropping with the table name alone removes both .dbf and .dbt.
  EXPECT_TRUE(call("DBDROP", {S(d("t")), S(d("t"))}).asBool());
  EXPECT_FALSE(fs::exists(d("t.ntx")));
  EXPECT_TRUE(fs::exists(d("t.dbf")) && fs::exists(d("t.dbt"))) << "dropping an index leaves the table";
  EXPECT_FALSE(call("DBDROP", {S(d("t")), S(d("t"))}).asBool()) << "already gone";
  EXPECT_TRUE(call("DBDROP", {S(d("c")), S(d("c")), S("DBFCDX")}).asBool());
  EXPECT_FALSE(fs::exists(d("c.cdx")));
  EXPECT_TRUE(call("DBDROP", {S(d("t"))}).asBool());
  EXPECT_FALSE(fs::exists(d("t.dbf")) || fs::exists(d("t.dbt")));
}

// Every write to /dev/full fails, so FILECOPY copies 0 bytes. With backup mode (.T.) the source
// stays open, and FILECCONT writes all 200000 bytes into part2.
TEST(CtfixFileCopy, BackupModeGoesOnIntoTheNextTarget) {
  ScratchDir d;
  std::string data(200000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  writeFile(d("src"), data);

  // A full target: backup mode keeps the source open where writing stopped.
  EXPECT_EQ(call("FILECOPY", {S(d("src")), S("/dev/full"), L(true)}).asInt(), 0);
  EXPECT_TRUE(call("FILECOPEN").asBool());
  EXPECT_EQ(call("FILECCONT", {S(d("part2"))}).asInt(), (int64_t)data.size());
  EXPECT_EQ(readFile(d("part2")), data);
  // After a finished continuation nothing is pending, so FILECCONT gives 0 and FILECCLOSE gives
  // .F.
  EXPECT_FALSE(call("FILECOPEN").asBool()) << "the copy is complete";
  EXPECT_EQ(call("FILECCONT", {S(d("part3"))}).asInt(), 0);
  EXPECT_FALSE(call("FILECCLOSE").asBool());

  // Without backup mode the source is closed after the first target.
  EXPECT_EQ(call("FILECOPY", {S(d("src")), S("/dev/full")}).asInt(), 0);
  EXPECT_FALSE(call("FILECOPEN").asBool());
  // FILECCLOSE is .T. only while a backup-mode copy is still pending.
  EXPECT_EQ(call("FILECOPY", {S(d("src")), S("/dev/full"), L(true)}).asInt(), 0);
  EXPECT_TRUE(call("FILECCLOSE").asBool());
  EXPECT_FALSE(call("FILECOPEN").asBool());
  EXPECT_EQ(call("FILECOPY", {S(d("missing")), S(d("dst"))}).asInt(), 0);
  EXPECT_FALSE(fs::exists(d("dst")));
  // "./src" names the source by another path; the copy gives 0 and the source keeps its bytes.
  EXPECT_EQ(call("FILECOPY", {S(d("src")), S(d("./src"))}).asInt(), 0);
  EXPECT_EQ(readFile(d("src")), data) << "a copy onto itself leaves the file alone";
}

// The copy takes the source's modification time. FILECDATI(.F.) returns the old setting and
// switches this off, so "now" gets the current time. FILECDATI(.T.) then restores the setting for
// later tests.
TEST(CtfixFileCopy, TargetTakesTheSourceTimeUnlessSwitchedOff) {
  ScratchDir d;
  writeFile(d("src"), "abc");
  struct utimbuf t{};
  t.actime = t.modtime = 1000000000;   // 2001
  ASSERT_EQ(utime(d("src").c_str(), &t), 0);
  EXPECT_EQ(call("FILECOPY", {S(d("src")), S(d("same"))}).asInt(), 3);
  struct stat st;
  ASSERT_EQ(::stat(d("same").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);

  EXPECT_TRUE(call("FILECDATI", {L(false)}).asBool()) << "on by default";
  EXPECT_EQ(call("FILECOPY", {S(d("src")), S(d("now"))}).asInt(), 3);
  EXPECT_FALSE(call("FILECDATI", {L(true)}).asBool());
  ASSERT_EQ(::stat(d("now").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 1000000000);
}

// Every network and volume query on drive X: gives .F., an empty name or -1.
TEST(CtfixNetwork, NoRedirectionOrVolumesHere) {
  for (const char* name : {"NETWORK", "NNETWORK", "NETCANCEL", "NETDISK", "NETPRINTER", "NETREDIR", "VOLUME"})
    EXPECT_EQ(text(call(name, {S("X:")})), ".F.") << name;
  EXPECT_EQ(call("NETRMTNAME", {S("X:")}).str(), "");
  EXPECT_EQ(call("VOLSERIAL").asInt(), -1);
}

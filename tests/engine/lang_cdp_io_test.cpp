// Code page queries and the translating display, HB_ATX, and the byte
// transfers HB_PREAD/HB_PWRITE (on a real child process), HB_FCOPY and
// HB_FSETDATETIME.
#include <sys/stat.h>

#include "rdd_test_support.h"
#include "rtl/ct_screen.h"
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

// Collects normal, standard and error output into one string, so a test can compare the exact
// bytes after code page translation.
struct Capture : xb::Terminal {
  std::string text;
  void out(std::string_view t) override { text += t; }
  void outStd(std::string_view t) override { text += t; }
  void outErr(std::string_view t) override { text += t; }
};

}  // namespace

TEST(LangCdpIo, DisplayCodePageTranslatesOutput) {
  Capture cap;
  // The terminal is a pointer to this stack object, so it must be reset to nullptr before the test
  // ends, or later output would go to a dead object.
  xb::setTerminal(&cap);
  call("HB_SETDISPCP", {S("UTF8")});
  xb::terminalDevice().out("\x82t\x82");   // CP-437 e-acute
  call("HB_SETDISPCP", {S("UTF8")});       // again: still one translation, not two
  xb::terminalDevice().out("\x84");
  // After the terminal code page is set to EN, the same byte passes through untranslated. This is
  // why the last expected byte is the raw 0x82.
  call("HB_SETTERMCP", {S("EN")});
  xb::terminalDevice().out("\x82");
  xb::setTerminal(nullptr);
  EXPECT_EQ(cap.text, "\xC3\xA9t\xC3\xA9\xC3\xA4\x82");

  // A number is rejected as a code page id with subcode 1089. A lone nil is accepted, so the error
  // count stays at 1.
  ErrorTrap trap;
  call("HB_SETDISPCP", {N(5)});
  EXPECT_EQ(trap.lastSubCode(), 1089);
  call("HB_SETKEYCP", {Value()});          // nil alone is allowed
  EXPECT_EQ(trap.errors.size(), 1u);

  // Ids are matched regardless of case ('cp437'). An unknown id gives an empty string, and no
  // argument reports the same page as EN.
  struct Case { std::vector<Value> args; const char* info; } infos[] = {
      {{}, "English CP-437"}, {{S("UTF8")}, "UTF-8"}, {{S("cp437")}, "English CP-437"}, {{S("XX")}, ""}};
  for (auto& k : infos) EXPECT_EQ(call("HB_CDPINFO", k.args).str(), k.info);
  EXPECT_FALSE(call("HB_CDPISCHARIDX", {S("EN"), L(true)}).asBool());
  EXPECT_FALSE(call("HB_CDPISCHARIDX", {S("EN")}).asBool());   // single-byte: always bytes
  EXPECT_FALSE(call("HB_CDPISCHARIDX", {S("UTF8"), L(true)}).asBool());
  EXPECT_TRUE(call("HB_CDPISCHARIDX", {S("UTF8"), L(false)}).asBool());
}

TEST(LangCdpIo, AtxFindsWithinTheGivenRange) {
  // Start and length are passed by reference. On a match they are set to the found position and
  // length; on no match both become 0 and the result is nil. For example, start 7 with length 6
  // searches "cd 45" and finds "45" at 11, length 2. Passing .F. as the third argument makes "CD"
  // match "cd", which nil does not.
  struct Case { const char* re; const char* text; Value lcase; int64_t start, len; const char* found; int64_t at, n; } cases[] = {
      {"[0-9]+", "ab 123 cd 45", Value(), 1, 12, "123", 4, 3},
      {"[0-9]+", "ab 123 cd 45", Value(), 7, 6, "45", 11, 2},
      {"[0-9]+", "ab 123 cd 45", Value(), 1, 4, "1", 4, 1},      // the range cuts the match
      {"CD", "ab 123 cd 45", L(false), 1, 12, "cd", 8, 2},
      {"CD", "ab 123 cd 45", Value(), 1, 12, nullptr, 0, 0},
      {"x", "abc", Value(), 9, 1, nullptr, 0, 0},
  };
  for (auto& k : cases) {
    RefCell start(N(k.start)), len(N(k.len));
    Value r = call("HB_ATX", {S(k.re), S(k.text), k.lcase, start.ref, len.ref});
    if (k.found) EXPECT_EQ(r.str(), k.found) << k.re << " " << k.start;
    else EXPECT_TRUE(r.isNil()) << k.re;
    EXPECT_EQ(start.get().asInt(), k.at) << k.re << " " << k.start;
    EXPECT_EQ(len.get().asInt(), k.n) << k.re << " " << k.start;
  }
  EXPECT_EQ(call("HB_ATX", {S("b+"), S("abbbc")}).str(), "bbb");
}

TEST(LangCdpIo, PipesOfAChildProcess) {
  RefCell in, out;
  // Only the first 5 bytes of "hello pipe" are written. Closing the write end gives tr end of
  // input so it can finish. The read loop then stops at the first read returning 0 or less, with
  // at most 100 reads of 64 bytes.
  Value pid = call("HB_PROCESSOPEN", {S("tr a-z A-Z"), in.ref, out.ref});
  ASSERT_GT(pid.asInt(), 0);
  EXPECT_EQ(call("HB_PWRITE", {in.get(), S("hello pipe"), N(5)}).asInt(), 5);
  call("FCLOSE", {in.get()});
  std::string got;
  for (int i = 0; i < 100; ++i) {   // until end of data, each read bounded
    RefCell buf(S(std::string(64, ' ')));
    int64_t n = call("HB_PREAD", {out.get(), buf.ref, Value(), N(10000)}).asInt();
    if (n <= 0) break;
    got += buf.get().str().substr(0, (size_t)n);
  }
  EXPECT_EQ(got, "HELLO");
  call("FCLOSE", {out.get()});
  call("HB_PROCESSVALUE", {pid});
  RefCell buf(S("xx"));
  // Numbers that were never returned as handles give -1 from both read and write.
  EXPECT_EQ(call("HB_PREAD", {N(9999), buf.ref}).asInt(), -1);   // not a script handle
  EXPECT_EQ(call("HB_PWRITE", {N(1234), S("x")}).asInt(), -1);
}

TEST(LangCdpIo, FileCopyAndModificationTime) {
  rddtest::TempDir dir;
  std::string a = dir.file("a.bin"), b = dir.file("b.bin");
  // 200000 bytes with a zero byte inside check that the copy keeps binary data whole, not stopping
  // at a zero byte.
  std::string data(200000, 'x');
  data[12345] = '\0';
  std::ofstream(a, std::ios::binary) << data;
  ASSERT_TRUE(call("HB_FSETDATETIME", {S(a), Value::date(xb::julianFromYmd(2001, 2, 3)), S("04:05:06")}).asBool());
  EXPECT_EQ(call("HB_FCOPY", {S(a), S(b)}).asInt(), 0);
  EXPECT_EQ(rddtest::readFile(b), data);
  struct stat sa{}, sb{};
  stat(a.c_str(), &sa);
  stat(b.c_str(), &sb);
  // The copy keeps the source's modification time, which is checked in local time against the
  // values set above.
  EXPECT_EQ(sa.st_mtime, sb.st_mtime);
  std::tm lt{};
  localtime_r(&sb.st_mtime, &lt);
  EXPECT_EQ(lt.tm_year + 1900, 2001);
  EXPECT_EQ(lt.tm_mon + 1, 2);
  EXPECT_EQ(lt.tm_mday, 3);
  EXPECT_EQ(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec, 4 * 3600 + 5 * 60 + 6);

  // A missing source gives -1 with FERROR 2. A target in a directory that does not exist also
  // gives -1. Hour 25 is rejected.
  EXPECT_EQ(call("HB_FCOPY", {S(dir.file("missing")), S(b)}).asInt(), -1);
  EXPECT_EQ(call("FERROR").asInt(), 2);
  EXPECT_EQ(call("HB_FCOPY", {S(a), S(dir.file("no/such/dir/x"))}).asInt(), -1);
  EXPECT_FALSE(call("HB_FSETDATETIME", {S(dir.file("missing")), Value::date(xb::julianFromYmd(2001, 2, 3))}).asBool());
  EXPECT_FALSE(call("HB_FSETDATETIME", {S(a), Value(), S("25:00")}).asBool());

  std::string c = dir.file("c.txt");
  EXPECT_TRUE(call("HB_VFSAVE", {S(c), S(data)}).asBool());
  EXPECT_EQ(rddtest::readFile(c), data);
  EXPECT_TRUE(call("HB_VFSAVE", {S(c), S("short")}).asBool());   // truncates
  EXPECT_EQ(rddtest::readFile(c), "short");
  EXPECT_FALSE(call("HB_VFSAVE", {S(dir.file("no/dir/x")), S("x")}).asBool());
}

TEST(LangCdpIo, ShadowChangesOnlyTheAttributesBesideAndBelowABox) {
  namespace ct = xb::rtl::ct;
  ct::fillRegion(0, 0, 10, 20, ct::Cell{'.', 0x1F});
  // The box covers rows 2-4 and columns 3-8. The map over rows 1-6 and columns 2-11 shows the
  // shadow in columns 9-10 of rows 3-4, and in columns 5-10 of row 5. Characters stay '.', and
  // only attributes change from 0x1F.
  call("HB_SHADOW", {N(2), N(3), N(4), N(8), N(0x08)});
  std::string map;
  for (int r = 1; r <= 6; ++r) {
    for (int col = 2; col <= 11; ++col) {
      ct::Cell cell = ct::cellAt(r, col);
      EXPECT_EQ(cell.ch, '.');
      map += cell.attr == 0x08 ? '#' : '-';
    }
    map += '/';
  }
  EXPECT_EQ(map, "----------/----------/-------##-/-------##-/---######-/----------/");
  call("HB_SHADOW", {N(0), N(0), N(1), N(1)});   // default attribute
  EXPECT_EQ(ct::cellAt(1, 2).attr, 7);
  call("HB_SHADOW", {N(5), N(5), N(1), N(1)});   // an empty box casts none
  EXPECT_EQ(ct::cellAt(2, 6).attr, 0x1F);
}

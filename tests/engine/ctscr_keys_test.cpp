// Keys read through the screen layer (translation, keys put in by KEYSEC
// and KEYTIME), the keyboard toggles, saved SETKEY settings, several screens
// on one device, and FILESEEK over a small folder.
#include <filesystem>
#include <fstream>

#include "ctscr_support.h"

using namespace ctscr;

// SETKXLAT( 'a', 'b' ) makes INKEY return 'b' when 'a' is typed, and GETKXLAT gives 0 for a key
// with no translation. LASTKEY holds the translated key, while CTWLASTKEY holds the key as typed.
// GETKXTAB gives the table as text, four bytes per key.
TEST(CtscrKeys, TranslationAppliesToTypedKeysAndTablesRoundTrip) {
  Screen scr;
  EXPECT_TRUE(call("SETKXLAT", {N('a'), N('b')}).asBool());
  EXPECT_EQ(call("GETKXLAT", {N('a')}).asInt(), 'b');
  EXPECT_EQ(call("GETKXLAT", {N('c')}).asInt(), 0);
  scr.dev.typed = "ac";
  EXPECT_EQ(call("INKEY").asInt(), 'b');
  EXPECT_EQ(call("INKEY").asInt(), 'c');
  EXPECT_EQ(call("LASTKEY").asInt(), 'c');
  scr.dev.typed = "a";
  call("INKEY");
  EXPECT_EQ(call("CTWLASTKEY").asInt(), 'a');
  std::string table = call("GETKXTAB").str();
  // One pair in the table takes 8 bytes: 'a' in the first four and 'b' in the next four, each
  // padded with zero bytes.
  EXPECT_EQ(table, std::string("a\0\0\0b\0\0\0", 8));
  // The same four-byte form for a negative code: -47 comes out low byte first, with the high bytes
  // all 0xFF, and it converts back to -47.
  EXPECT_EQ(call("__HBCT_KEY_N_TO_C", {N(-47)}).str(), std::string("\xD1\xFF\xFF\xFF", 4));
  EXPECT_EQ(call("__HBCT_KEY_C_TO_N", {S(std::string("\xD1\xFF\xFF\xFF", 4))}).asInt(), -47);
  // SETKXLAT with only the key removes its translation, so the table becomes empty.
  EXPECT_TRUE(call("SETKXLAT", {N('a')}).asBool());
  EXPECT_EQ(call("GETKXTAB").str(), "");
  // A 3-byte text is refused, while the 8-byte table saved above is accepted and brings back the
  // 'a' to 'b' pair.
  EXPECT_FALSE(call("SETKXTAB", {S("odd")}).asBool());
  EXPECT_TRUE(call("SETKXTAB", {S(table)}).asBool());
  EXPECT_EQ(call("GETKXLAT", {N('a')}).asInt(), 'b');
  // Empties the table again so that no translation is left for the tests that follow.
  call("SETKXTAB", {S("")});
}

// KEYSEC( key, seconds, count ) queues 27 as due at once for two reads. The plain poll and INKEY(
// 0 ) each get one, and the third read finds nothing.
TEST(CtscrKeys, TimedKeysArriveWhenAKeyIsRead) {
  Screen scr;
  // Due at once, twice, then no more.
  EXPECT_TRUE(call("KEYSEC", {N(27), N(0), N(2)}).asBool());
  EXPECT_EQ(call("INKEY").asInt(), 27);
  EXPECT_EQ(call("INKEY", {N(0)}).asInt(), 27);
  EXPECT_EQ(call("INKEY").asInt(), 0);
  // INKEY( 0 ) waits for one that falls due later.
  call("KEYSEC", {N(13), Value::number(0.05, 0, 2)});
  EXPECT_EQ(call("INKEY", {N(0)}).asInt(), 13);
  // A poll does not wait for it; KEYSEC() disarms.
  call("KEYSEC", {N(13), N(600)});
  EXPECT_EQ(call("INKEY").asInt(), 0);
  EXPECT_FALSE(call("KEYSEC").asBool());
  // KEYTIME at a clock time already passed today fires at the next read.
  EXPECT_TRUE(call("KEYTIME", {N('t'), S("00:00:00")}).asBool());
  EXPECT_EQ(call("INKEY").asInt(), 't');
  // An hour of 25 is not a clock time, so the key is not set.
  EXPECT_FALSE(call("KEYTIME", {N('t'), S("25:00:00")}).asBool());
  // WAITPERIOD with a count starts a long period, and the call without arguments stays true while
  // that period runs. WAITPERIOD( 0 ) gives a period that has already run out, so the next check
  // is false.
  EXPECT_TRUE(call("WAITPERIOD", {N(100000)}).asBool());
  EXPECT_TRUE(call("WAITPERIOD").asBool());
  call("WAITPERIOD", {N(0)});
  EXPECT_FALSE(call("WAITPERIOD").asBool());
}

// Each KSET function returns the state before the call. The first call gives .F. because the state
// starts off, and turning it off again gives .T.; KBDSTAT then shows only that toggle's bit.
TEST(CtscrKeys, TogglesSetKeysAndLastKey) {
  Screen scr;
  struct Case { const char* set; int bit; } cases[] = {
      {"KSETSCROLL", 0x10}, {"KSETNUM", 0x20}, {"KSETCAPS", 0x40}, {"KSETINS", 0x80}};
  for (const Case& k : cases) {
    EXPECT_FALSE(call(k.set, {L(true)}).asBool()) << k.set;
    EXPECT_EQ(call("KBDSTAT").asInt(), k.bit) << k.set;
    EXPECT_TRUE(call(k.set, {L(false)}).asBool()) << k.set;
    EXPECT_EQ(call("KBDSTAT").asInt(), 0) << k.set;
  }
  // SETLASTKEY changes LASTKEY without any key being read.
  call("SETLASTKEY", {N(300)});
  EXPECT_EQ(call("LASTKEY").asInt(), 300);
  Value block = xb::newNativeBlock([](xb::Ctx&) {}, "TEST");
  call("SETKEY", {N(-1), block});
  // The settings are saved while key -1 has a block, then cleared, then restored. SETKEY( -1 )
  // proves the block is back.
  Value saved = call("SAVESETKEY");
  call("SETKEY", {N(-1), Nil()});
  EXPECT_TRUE(call("SETKEY", {N(-1)}).isNil());
  EXPECT_TRUE(call("RESTSETKEY", {saved}).asBool());
  EXPECT_TRUE(call("SETKEY", {N(-1)}).isBlock());
  // Clears the block so it does not outlast this test.
  call("SETKEY", {N(-1), Nil()});
}

// HB_GTEXISTS matches "std" although the driver is created as "STD". HB_GTSELECT returns the
// screen that was selected before, which is how "first" is kept. Each screen keeps its own text
// and its own windows, and HB_GTRELOAD closes the windows of the screen it reloads.
TEST(CtscrKeys, EachTerminalInstanceHasItsOwnScreen) {
  Screen scr;
  say(0, 0, "first");
  EXPECT_TRUE(call("HB_GTEXISTS", {S("std")}).asBool());
  EXPECT_FALSE(call("HB_GTEXISTS", {S("XWC")}).asBool());
  EXPECT_TRUE(call("HB_GTCREATE", {S("NOSUCH")}).isNil());
  Value second = call("HB_GTCREATE", {S("STD")});
  Value first = call("HB_GTSELECT", {second});
  EXPECT_TRUE(first.isPointer());
  EXPECT_EQ(visibleText(0, 0, 5), "     ");
  call("WOPEN", {N(1), N(1), N(3), N(3)});
  EXPECT_EQ(call("WNUM").asInt(), 1);
  call("HB_GTSELECT", {first});
  EXPECT_EQ(visibleText(0, 0, 5), "first");
  EXPECT_EQ(call("WNUM").asInt(), 0);
  call("HB_GTSELECT", {second});
  EXPECT_EQ(call("WNUM").asInt(), 1);
  EXPECT_TRUE(call("HB_GTRELOAD", {S("STD")}).asBool());
  EXPECT_EQ(call("WNUM").asInt(), 0);
  call("HB_GTSELECT", {first});
  // An empty SETCOLOR text brings back the default colour, so ISDEFCOLOR reads .T.
  call("SETCOLOR", {S("")});
  EXPECT_TRUE(call("ISDEFCOLOR").asBool());
  call("SETCOLOR", {S("W/B")});
  EXPECT_FALSE(call("ISDEFCOLOR").asBool());
}

// The folder holds two matching files created out of name order, a dot-named file, a file that
// does not match, and a directory whose name matches the mask.
TEST(CtscrKeys, FileSeekWalksTheMatches) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("ctscr_seek_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub.txt");
  for (const char* n : {"b.txt", "a.txt", ".hidden.txt", "c.dat"}) std::ofstream(dir / n) << "x";
  std::string mask = (dir / "*.txt").string();
  // FILESEEK is called with the mask once, then with no arguments until it returns an empty text;
  // each name is followed by ";".
  auto walk = [&](std::vector<Value> args) {
    std::string s = call("FILESEEK", args).str(), all;
    while (!s.empty()) {
      all += s + ";";
      s = call("FILESEEK").str();
    }
    return all;
  };
  EXPECT_EQ(walk({S(mask)}), "a.txt;b.txt;");
  // Attribute 16 adds the directory, and attribute 2 adds the dot-named file. With .T. as the
  // third argument, only entries that carry the attribute are returned.
  EXPECT_EQ(walk({S(mask), N(16)}), "a.txt;b.txt;sub.txt;");
  EXPECT_EQ(walk({S(mask), N(2)}), ".hidden.txt;a.txt;b.txt;");
  EXPECT_EQ(walk({S(mask), N(16), L(true)}), "sub.txt;");
  // With no match, the first call already returns an empty text.
  EXPECT_EQ(walk({S((dir / "none*").string())}), "");
  fs::remove_all(dir);
}

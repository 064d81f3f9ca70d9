// The screen functions read back cell by cell: region edits (clearing,
// colouring, inverting, replacing characters), pair strings, marks, the
// screen saved to a file and restored, and the cursor functions.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>

#include "ctscr_support.h"

using namespace ctscr;

namespace {

// Row 1 reads "abcdefghij" in W/N, row 2 "klmnopqrst" in GR/B.
void fixture() {
  say(1, 0, "abcdefghij");
  // GR/B becomes attribute 0x16 in every case below.
  call("SETCOLOR", {S("GR/B")});
  say(2, 0, "klmnopqrst");
  // Switches back to W/N so that a test's own output lands in 0x07.
  call("SETCOLOR", {S("W/N")});
}

// Formats attributes as two-digit upper-case hex separated by spaces, for example "07 07 16".
std::string attrs(int row, int col, int n) {
  std::string s;
  char buf[8];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", visibleAttr(row, col + i));
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

}  // namespace

// Examples: CLEAREOL( 1, 3, 0x70, "-" ) fills row 1 from column 3 with '-' in 0x70. INVERTWIN
// swaps the nibbles, so 0x16 becomes 0x61. COLORREPL turns every 0x16 into 0x2F. In SCREENMIX the
// last attribute is reused, so 'Z' gets 02 as well.
TEST(CtscrScreen, RegionEditsChangeTheCellsTheyName) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::string row1, row2, attrs1, attrs2;   // columns 0..5 of rows 1 and 2
  } cases[] = {
      {"CLEAREOL", [] { call("CLEAREOL", {N(1), N(3), N(0x70), S("-")}); },
       "abc---", "klmnop", "07 07 07 70 70 70", "16 16 16 16 16 16"},
      {"CLEAREOL defaults", [] { call("SETCLEARB", {N('.')}); call("SETCLEARA", {S("R/W")});
         // With no arguments, CLEAREOL starts at the cursor (2,4) and uses the clear character and
         // attribute, R/W being 0x74. Screen() does not reset either setting, so both are put back
         // here.
         call("DEVPOS", {N(2), N(4)}); call("CLEAREOL"); call("SETCLEARB", {N(' ')}); call("SETCLEARA", {N(7)}); },
       "abcdef", "klmn..", "07 07 07 07 07 07", "16 16 16 16 74 74"},
      {"CLEARWIN", [] { call("CLEARWIN", {N(1), N(1), N(2), N(2)}); },
       "a  def", "k  nop", "07 07 07 07 07 07", "16 07 07 16 16 16"},
      {"COLORWIN", [] { call("COLORWIN", {N(1), N(4), N(2), N(5), S("W+/R")}); },
       "abcdef", "klmnop", "07 07 07 07 4F 4F", "16 16 16 16 4F 4F"},
      {"INVERTWIN", [] { call("INVERTWIN", {N(2), N(0), N(2), N(1)}); },
       "abcdef", "klmnop", "07 07 07 07 07 07", "61 61 16 16 16 16"},
      {"CHARWIN one character", [] { call("CHARWIN", {N(1), N(0), N(2), N(9), S("*"), S("c")}); },
       "ab*def", "klmnop", "07 07 07 07 07 07", "16 16 16 16 16 16"},
      {"CHARWIN every character", [] { call("CHARWIN", {N(2), N(2), N(2), N(3), S("#")}); },
       "abcdef", "kl##op", "07 07 07 07 07 07", "16 16 16 16 16 16"},
      {"COLORREPL", [] { call("COLORREPL", {N(0x2F), N(0x16)}); },
       "abcdef", "klmnop", "07 07 07 07 07 07", "2F 2F 2F 2F 2F 2F"},
      {"SCREENMIX", [] { call("SCREENMIX", {S("XYZ"), S("\x01\x02"), N(1), N(1)}); },
       "aXYZef", "klmnop", "07 01 02 02 07 07", "16 16 16 16 16 16"},
      {"SAYSCREEN keeps attributes", [] { call("SAYSCREEN", {S("QR"), N(2), N(1)}); },
       "abcdef", "kQRnop", "07 07 07 07 07 07", "16 16 16 16 16 16"},
      {"SAYDOWN", [] { call("SAYDOWN", {S("12"), Nil(), N(1), N(5)}); },
       "abcde1", "klmno2", "07 07 07 07 07 07", "16 16 16 16 16 07"},
      {"SCREENMARK", [] { EXPECT_TRUE(call("SCREENMARK", {S("CD"), N(0x40), L(true)}).asBool()); },
       "abcdef", "klmnop", "07 07 40 40 07 07", "16 16 16 16 16 16"},
      {"STRSCREEN wraps to the next line", [] { call("STRSCREEN", {S("1\x11" "2\x12"), N(1), N(79)}); },
       "abcdef", "2lmnop", "07 07 07 07 07 07", "12 16 16 16 16 16"},
  };
  // Each case gets a new Screen and fixture, so no edit carries over into the next case.
  for (const Case& k : cases) {
    Screen scr;
    fixture();
    k.act();
    EXPECT_EQ(visibleText(1, 0, 6), k.row1) << k.what;
    EXPECT_EQ(visibleText(2, 0, 6), k.row2) << k.what;
    EXPECT_EQ(attrs(1, 0, 6), k.attrs1) << k.what;
    EXPECT_EQ(attrs(2, 0, 6), k.attrs2) << k.what;
  }
}

// UNTEXTWIN replaces only 'a' and 'b'; the frame characters on each side stay.
TEST(CtscrScreen, UntextKeepsFramesAndMarksNeedTheirNeighbours) {
  Screen scr;
  say(0, 0, "\xC9\xCD" "ab" "\xBB");
  call("UNTEXTWIN", {N(0), N(0), N(0), N(4), S(".")});
  EXPECT_EQ(visibleText(0, 0, 5), "\xC9\xCD.." "\xBB");
  say(1, 0, "cat concat cat");
  // Only where a blank (or the screen's edge) stands before it.
  EXPECT_TRUE(call("SCREENMARK", {S("cat"), N(0x70), L(false), L(true), S(" ")}).asBool());
  EXPECT_EQ(attrs(1, 0, 3), "70 70 70");
  EXPECT_EQ(attrs(1, 7, 3), "07 07 07");
  EXPECT_EQ(attrs(1, 11, 3), "70 70 70");
  // A text that appears nowhere marks nothing and returns .F.
  EXPECT_FALSE(call("SCREENMARK", {S("dog"), N(0x70)}).asBool());
}

TEST(CtscrScreen, PairStringsReadAndWriteAcrossLines) {
  Screen scr;
  fixture();
  // SCREENSTR gives character and attribute pairs; three cells from column 8 run past "j" into a
  // blank W/N cell. Without a count it reads to the end of the screen, here two cells.
  EXPECT_EQ(call("SCREENSTR", {N(1), N(8), N(3)}).str(), "i\x07" "j\x07" " \x07");
  EXPECT_EQ(call("SCREENSTR", {N(24), N(78)}).str(), " \x07 \x07");
  EXPECT_EQ(call("SCREENATTR", {N(2), N(0)}).asInt(), 0x16);
  // The second pair goes past column 79, so it is written at row 2, column 0.
  call("STRSCREEN", {S("1\x11" "2\x12"), N(1), N(79)});
  EXPECT_EQ(visibleText(1, 79, 1), "1");
  EXPECT_EQ(visibleAttr(2, 0), 0x12);
  EXPECT_EQ(visibleText(2, 0, 2), "2l");
  // The rectangle covers rows 1 to 2 and columns 0 to 2, so it takes "abc" and then "2lm" after
  // the write above.
  EXPECT_EQ(call("SCREENTEXT", {N(1), N(0), N(2), N(2)}).str(), "abc2lm");
}

TEST(CtscrScreen, ScreenFileRoundTrip) {
  auto path = std::filesystem::temp_directory_path() / ("ctscr_screen_" + std::to_string(::getpid()) + ".scr");
  const std::string file = path.string();
  {
    Screen scr;
    fixture();
    // Each cell is stored as one character byte and one attribute byte: 25 * 80 * 2 = 4000 bytes.
    EXPECT_EQ(call("SCREENFILE", {S(file)}).asInt(), 25 * 80 * 2);
    EXPECT_EQ((int64_t)std::filesystem::file_size(path), 25 * 80 * 2);
    // A second screen appended after the first.
    call("COLORWIN", {N(0), N(0), N(24), N(79), N(0x70)});
    // .T. appends, so the file then holds two screens, or 8000 bytes.
    EXPECT_EQ(call("SCREENFILE", {S(file), L(true)}).asInt(), 25 * 80 * 2);
    EXPECT_EQ((int64_t)std::filesystem::file_size(path), 2 * 25 * 80 * 2);
  }
  {
    Screen scr;
    EXPECT_EQ(visibleText(1, 0, 3), "   ");
    EXPECT_EQ(call("FILESCREEN", {S(file)}).asInt(), 25 * 80 * 2);
    EXPECT_EQ(visibleText(1, 0, 10), "abcdefghij");
    EXPECT_EQ(attrs(2, 0, 2), "16 16");
    // An offset of 4000 skips the first screen and loads the second, which was recoloured 0x70.
    EXPECT_EQ(call("FILESCREEN", {S(file), N(25 * 80 * 2)}).asInt(), 25 * 80 * 2);
    EXPECT_EQ(attrs(2, 0, 2), "70 70");
    EXPECT_EQ(visibleText(2, 0, 3), "klm");
  }
  std::filesystem::remove(path);
  // Once the file is gone, FILESCREEN loads nothing and returns 0.
  EXPECT_EQ(call("FILESCREEN", {S(file)}).asInt(), 0);
}

TEST(CtscrScreen, CursorFunctions) {
  Screen scr;
  call("SETRC", {N(4), N(9)});
  EXPECT_EQ(call("ROW").asInt(), 4);
  EXPECT_EQ(call("COL").asInt(), 9);
  // SAVECURSOR packs position and shape into one number. CSETCURS( .F. ) returns the earlier state
  // .T. and hides the cursor. RESTCURSOR brings back row 4, column 9 and shape 1, even after both
  // were changed.
  int64_t saved = call("SAVECURSOR").asInt();
  EXPECT_TRUE(call("CSETCURS", {L(false)}).asBool());
  EXPECT_EQ(call("SETCURSOR").asInt(), 0);
  EXPECT_FALSE(call("CSETCURS", {L(true)}).asBool());
  call("SETRC", {N(0), N(0)});
  call("SETCURSOR", {N(0)});
  EXPECT_EQ(call("RESTCURSOR", {N(saved)}).str(), "");
  EXPECT_EQ(call("ROW").asInt(), 4);
  EXPECT_EQ(call("COL").asInt(), 9);
  EXPECT_EQ(call("SETCURSOR").asInt(), 1);
}

TEST(CtscrScreen, ShowTimeKeepsTheClockOnWindowZero) {
  Screen scr;
  // Accepts HH:MM with optional seconds, so the same check fits the 8-cell and 5-cell displays.
  auto isTime = [](const std::string& s) { return std::regex_match(s, std::regex("[0-2][0-9]:[0-5][0-9](:[0-5][0-9])?")); };
  call("SHOWTIME", {N(0), N(72), Nil(), N(0x1F)});
  EXPECT_TRUE(isTime(visibleText(0, 72, 8))) << visibleText(0, 72, 8);
  EXPECT_EQ(visibleAttr(0, 72), 0x1F);
  // Key reads redraw it.
  say(0, 72, "xxxxxxxx");
  call("INKEY");
  EXPECT_TRUE(isTime(visibleText(0, 72, 8))) << visibleText(0, 72, 8);
  // With .T. the time is shown without seconds in five cells, and column 5 stays blank.
  call("__HBCT_DSPTIME", {N(3), N(0), L(true)});
  EXPECT_TRUE(isTime(visibleText(3, 0, 5))) << visibleText(3, 0, 5);
  EXPECT_EQ(visibleText(3, 5, 1), " ");
  // SHOWTIME() with no arguments stops the clock, so a later key read leaves the text alone.
  call("SHOWTIME");
  say(0, 72, "xxxxxxxx");
  call("INKEY");
  EXPECT_EQ(visibleText(0, 72, 8), "xxxxxxxx");
}

// The core and the CT colour functions read a colour text alike, whatever
// order its letters come in and wherever a list goes on.
TEST(CtscrScreen, ColourTextsReadAlikeEverywhere) {
  // Colour letters in any order, mixed case, spaces, digits, '+' and '*' all map to one attribute.
  struct Case {
    const char* text;
    int attr;
  } cases[] = {
      {"W/B", 0x17},     {"gb/r", 0x43},    {"BG/R", 0x43},   {"RG+/BR", 0x5E}, {"GR+/RB*", 0xDE},
      {"W/B,N/W", 0x17}, {" w + / n ", 0x0F}, {"15/1", 0x1F}, {"7+/1*", 0x9F},  {"U/I", 0x71},
      {"X/W", 0x70},     {"/B", 0x10},      {"N", 0x00},      {"", 0x00},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call("HB_COLORTON", {S(k.text)}).asInt(), k.attr) << k.text;
    EXPECT_EQ(call("COLORTON", {S(k.text)}).asInt(), k.attr) << k.text;
    // INVERTATTR swaps the nibbles; W/B, 0x17, gives 0x71.
    EXPECT_EQ(call("INVERTATTR", {S(k.text)}).asInt(), ((k.attr & 0x0F) << 4) | (k.attr >> 4)) << k.text;
  }
}

// The window system: output in window coordinates and clipped to the window,
// what closing, moving, hiding and framing do to the visible screen, shadows,
// formats, the board, and each window keeping its own colour and cursor.
#include "ctscr_support.h"

using namespace ctscr;

TEST(CtscrWindow, OutputUsesWindowCoordinatesAndIsClipped) {
  Screen scr;
  call("SETCOLOR", {S("W/B")});
  EXPECT_EQ(call("WOPEN", {N(2), N(5), N(6), N(14), L(true)}).asInt(), 1);
  EXPECT_EQ(call("MAXROW").asInt(), 4);
  EXPECT_EQ(call("MAXCOL").asInt(), 9);
  EXPECT_EQ(call("HBCT_MAXROW").asInt(), 24);
  say(1, 2, "abcdefghijkl");
  EXPECT_EQ(call("ROW").asInt(), 1);
  EXPECT_EQ(call("COL").asInt(), 14);
  // Columns 7..14 of screen row 3 hold the text; column 15 is outside.
  EXPECT_EQ(visibleText(3, 5, 11), "  abcdefgh ");
  EXPECT_EQ(visibleAttr(3, 7), 0x17);
  EXPECT_EQ(visibleAttr(3, 15), 0x07);
  // Reads are in window coordinates too.
  EXPECT_EQ(call("SCREENTEXT", {N(1), N(0), N(1), N(9)}).str(), "  abcdefgh");
  EXPECT_EQ(call("SCREENSTR", {N(1), N(2), N(2)}).str(), "a\x17" "b\x17");
}

TEST(CtscrWindow, ConsoleOutputScrollsInsideTheWindow) {
  Screen scr;
  call("WOPEN", {N(10), N(10), N(12), N(19), L(true)});
  call("QQOUT", {S("one")});
  call("QOUT", {S("two")});
  call("QOUT", {S("three")});
  call("QOUT", {S("four")});
  EXPECT_EQ(visibleText(10, 10, 10), "two       ");
  EXPECT_EQ(visibleText(11, 10, 10), "three     ");
  EXPECT_EQ(visibleText(12, 10, 10), "four      ");
  EXPECT_EQ(visibleText(13, 10, 10), "          ");
}

TEST(CtscrWindow, ClosingMovingAndHidingKeepContents) {
  Screen scr;
  say(3, 3, "underneath");
  // Without clearing, a window starts with what it covers.
  int w = (int)call("WOPEN", {N(3), N(3), N(5), N(12)}).asInt();
  EXPECT_EQ(call("SCREENTEXT", {N(0), N(0), N(0), N(9)}).str(), "underneath");
  say(1, 0, "window");
  EXPECT_EQ(call("WMOVE", {N(10), N(20)}).asInt(), w);
  EXPECT_EQ(call("WROW").asInt(), 10);
  EXPECT_EQ(call("WCOL").asInt(), 20);
  EXPECT_EQ(call("WLASTROW").asInt(), 12);
  EXPECT_EQ(call("WLASTCOL").asInt(), 29);
  EXPECT_EQ(visibleText(11, 20, 6), "window");
  EXPECT_EQ(visibleText(4, 3, 6), "      ");   // the screen beneath shows again
  EXPECT_EQ(visibleText(3, 3, 10), "underneath");
  call("WHIDE");
  EXPECT_EQ(visibleText(11, 20, 6), "      ");
  call("WSHOW");
  EXPECT_EQ(visibleText(11, 20, 6), "window");
  EXPECT_EQ(call("WCLOSE").asInt(), 0);
  EXPECT_EQ(visibleText(11, 20, 6), "      ");
  EXPECT_EQ(call("MAXROW").asInt(), 24);
  EXPECT_EQ(call("WNUM").asInt(), 0);
}

TEST(CtscrWindow, StackingSelectionAndHandles) {
  Screen scr;
  EXPECT_EQ(call("WOPEN", {N(0), N(0), N(4), N(9), L(true)}).asInt(), 1);
  say(0, 0, "first");
  EXPECT_EQ(call("WOPEN", {N(0), N(3), N(4), N(12), L(true)}).asInt(), 2);
  say(0, 0, "second");
  EXPECT_EQ(visibleText(0, 0, 10), "firsecond ");
  EXPECT_EQ(call("WLIST").str(), std::string("\x01\x02"));
  // Selecting brings a window to the top.
  EXPECT_EQ(call("WSELECT", {N(1)}).asInt(), 1);
  EXPECT_EQ(visibleText(0, 0, 10), "first     ");
  EXPECT_EQ(call("WLIST").str(), std::string("\x02\x01"));
  EXPECT_EQ(call("WSELECT", {N(7)}).asInt(), 1);   // no such window
  EXPECT_EQ(call("WNUM").asInt(), 2);
  EXPECT_EQ(call("WALIAS", {N(2)}).asInt(), -1);  // taken
  EXPECT_EQ(call("WALIAS", {N(9)}).asInt(), 9);
  EXPECT_EQ(call("WSELECT").asInt(), 9);
  // Closing the selected window selects the top one left; freed handles
  // are given out again.
  EXPECT_EQ(call("WCLOSE").asInt(), 2);
  EXPECT_EQ(call("WOPEN", {N(5), N(5), N(6), N(6)}).asInt(), 1);
  EXPECT_EQ(call("WACLOSE").asInt(), 0);
  EXPECT_EQ(call("WSELECT").asInt(), 0);
  EXPECT_EQ(call("WOPEN", {N(5), N(5), N(4), N(6)}).asInt(), -1);
}

TEST(CtscrWindow, BoxAndFormatNarrowTheUsableArea) {
  Screen scr;
  call("WOPEN", {N(2), N(5), N(6), N(14), L(true)});
  EXPECT_EQ(call("WBOX", {N(1)}).asInt(), 1);
  EXPECT_EQ(visibleText(2, 5, 10), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(visibleText(3, 5, 1), "\xB3");
  EXPECT_EQ(visibleText(6, 14, 1), "\xD9");
  EXPECT_EQ(call("MAXROW").asInt(), 2);
  EXPECT_EQ(call("MAXCOL").asInt(), 7);
  EXPECT_EQ(call("WFROW").asInt(), 3);
  EXPECT_EQ(call("WFCOL").asInt(), 6);
  EXPECT_EQ(call("WFLASTROW").asInt(), 5);
  EXPECT_EQ(call("WFLASTCOL").asInt(), 13);
  EXPECT_EQ(call("WFROW", {L(true)}).asInt(), 1);
  EXPECT_EQ(call("WFLASTCOL", {L(true)}).asInt(), 1);
  say(0, 0, "inside the box");
  EXPECT_EQ(visibleText(3, 5, 10), "\xB3inside t\xB3");
  // WFORMAT adds to the margins; without arguments they are gone.
  call("WFORMAT", {N(1), N(0), N(0), N(2)});
  EXPECT_EQ(call("MAXROW").asInt(), 1);
  EXPECT_EQ(call("MAXCOL").asInt(), 5);
  call("WFORMAT");
  EXPECT_EQ(call("MAXROW").asInt(), 4);
  EXPECT_EQ(call("SCREENTEXT", {N(0), N(0), N(0), N(2)}).str(), "\xDA\xC4\xC4");
  // A frame text with a fill character.
  call("WBOX", {S("12345678.")});
  EXPECT_EQ(visibleText(2, 5, 10), "1222222223");
  EXPECT_EQ(visibleText(3, 5, 10), "8........4");
  EXPECT_EQ(visibleText(6, 5, 10), "7666666665");
}

TEST(CtscrWindow, ShadowsDarkenTheCellsRightAndBelow) {
  Screen scr;
  say(5, 0, "abcdefghijklmnop");
  EXPECT_EQ(call("WSETSHADOW", {N(8)}).asInt(), -1);
  call("WOPEN", {N(3), N(2), N(4), N(6), L(true)});
  struct Case { int row, col, attr; char ch; } cases[] = {
      {5, 3, 0x07, 'd'},   // below, left of the shadow
      {5, 4, 0x08, 'e'},   {5, 8, 0x08, 'i'},  {5, 9, 0x07, 'j'},
      {4, 7, 0x08, ' '},   {4, 8, 0x08, ' '},  {3, 7, 0x07, ' '},  // the top row casts none
  };
  for (const Case& k : cases) {
    EXPECT_EQ(visibleAttr(k.row, k.col), k.attr) << k.row << "," << k.col;
    EXPECT_EQ(visibleText(k.row, k.col, 1), std::string(1, k.ch)) << k.row << "," << k.col;
  }
  EXPECT_EQ(call("WSHADOW", {N(-1)}).asInt(), 8);
  EXPECT_EQ(visibleAttr(5, 4), 0x07);
}

TEST(CtscrWindow, BoardModeAndCentring) {
  Screen scr;
  EXPECT_EQ(call("WBOARD", {N(5), N(5), N(20), N(70)}).asInt(), 0);
  EXPECT_EQ(call("WBOARD", {N(5), N(5), N(30), N(70)}).asInt(), -1);
  // Opening past the board is pulled back onto it.
  call("WOPEN", {N(2), N(2), N(8), N(8)});
  EXPECT_EQ(call("WROW").asInt(), 5);
  EXPECT_EQ(call("WCOL").asInt(), 5);
  EXPECT_EQ(call("WMOVE", {N(1), N(10)}).asInt(), -1);
  EXPECT_EQ(call("WROW").asInt(), 5);
  EXPECT_EQ(call("WMODE", {L(true)}).asInt(), 1);
  EXPECT_EQ(call("WMOVE", {N(1), N(10)}).asInt(), 1);
  EXPECT_EQ(call("WROW").asInt(), 1);
  EXPECT_EQ(call("WCENTER", {L(true)}).asInt(), 1);
  EXPECT_EQ(call("WROW").asInt(), 10);   // (25 - 4) / 2
  EXPECT_EQ(call("WCOL").asInt(), 38);   // (80 - 4) / 2
  EXPECT_EQ(call("WROW", {L(true)}).asInt(), 10);
  EXPECT_EQ(call("WSTEP", {N(0), N(1)}).asInt(), -1);
  EXPECT_EQ(call("WSTEP", {N(1), N(1)}).asInt(), 0);
  EXPECT_TRUE(call("WSETMOVE", {L(false)}).asBool());
  EXPECT_FALSE(call("WSETMOVE").asBool());
}

TEST(CtscrWindow, EachWindowKeepsItsColourAndCursor) {
  Screen scr;
  call("SETCOLOR", {S("W/N")});
  call("DEVPOS", {N(7), N(8)});
  call("WOPEN", {N(1), N(1), N(5), N(30), L(true)});
  call("SETCOLOR", {S("GR+/B")});
  call("DEVPOS", {N(2), N(3)});
  call("WSELECT", {N(0)});
  EXPECT_EQ(call("SETCOLOR").str(), "W/N");
  EXPECT_EQ(call("ROW").asInt(), 7);
  EXPECT_EQ(call("COL").asInt(), 8);
  call("WSELECT", {N(1)});
  EXPECT_EQ(call("SETCOLOR").str(), "GR+/B");
  EXPECT_EQ(call("ROW").asInt(), 2);
  call("DEVOUT", {S("x")});
  EXPECT_EQ(visibleAttr(3, 4), 0x1E);
  // ENHANCED writes in the second colour.
  call("SETCOLOR", {S("W/N,R/W")});
  call("ENHANCED");
  call("DEVOUT", {S("y")});
  call("STANDARD");
  call("DEVOUT", {S("z")});
  EXPECT_EQ(visibleAttr(3, 5), 0x74);
  EXPECT_EQ(visibleAttr(3, 6), 0x07);
  // Window 0's cursor stayed where it was while the window was written to.
  call("WSELECT", {N(0)});
  EXPECT_EQ(call("ROW").asInt(), 7);
  EXPECT_EQ(call("COL").asInt(), 8);
}

TEST(CtscrWindow, OutlandishArgumentsAreRefused) {
  Screen scr;
  call("WMODE", {L(true), L(true), L(true), L(true)});
  EXPECT_EQ(call("WOPEN", {N(0), N(0), N(int64_t(1) << 40), N(int64_t(1) << 40)}).asInt(), -1);
  EXPECT_EQ(call("WOPEN", {N(-3), N(-3), N(2), N(2), L(true)}).asInt(), 1);
  say(3, 3, "x");   // the visible corner of a window partly off the screen
  EXPECT_EQ(visibleText(0, 0, 1), "x");
  EXPECT_EQ(call("WMOVE", {N(int64_t(1) << 40), N(5)}).asInt(), 1);
  EXPECT_EQ(call("WFORMAT", {N(int64_t(1) << 40)}).asInt(), 1);
  EXPECT_EQ(call("MAXROW").asInt(), 5);
  EXPECT_EQ(call("SAYDOWN", {S("long text going down")}).str(), "");
}

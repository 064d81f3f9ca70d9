// The CT library functions called directly: occurrence searches, tokens,
// character sets and padding, integer tools, and the date helpers.
#include "rtla_support.h"

using namespace rtla;

// ATNUM with no count returns the start of the last match. "ab" occurs in "abcabcab" at 1, 4 and
// 7, so the default gives 7 and a count of 2 gives 4.
TEST(RtlaCt, OccurrenceSearches) {
  EXPECT_EQ(call("ATNUM", {S("ab"), S("abcabcab")}).asInt(), 7) << "default: the last";
  EXPECT_EQ(call("ATNUM", {S("ab"), S("abcabcab"), N(2)}).asInt(), 4);
  // There are only three matches, so asking for the fourth gives 0 instead of raising an error.
  EXPECT_EQ(call("ATNUM", {S("ab"), S("abcabcab"), N(4)}).asInt(), 0);
  // With overlap off, "aa" matches "aaaa" at 1 and 3, so the second match starts at 3.
  EXPECT_EQ(call("ATNUM", {S("aa"), S("aaaa"), N(2)}).asInt(), 3) << "no overlap by default";
  // AFTERATNUM returns the text after the nth match, so after the first "." of "a.b.c" it gives
  // "b.c". BEFORATNUM with no count cuts before the last match, giving "a.b".
  EXPECT_EQ(call("AFTERATNUM", {S("."), S("a.b.c"), N(1)}).str(), "b.c");
  EXPECT_EQ(call("BEFORATNUM", {S("."), S("a.b.c")}).str(), "a.b");
  EXPECT_EQ(call("ATREPL", {S("ab"), S("abxab"), S("_")}).str(), "_x_");
  // The count of 2 and the logical true make ATREPL replace only the second of the matches at 1, 4
  // and 6, so only the "ab" at 4 becomes "_".
  EXPECT_EQ(call("ATREPL", {S("ab"), S("abxabab"), S("_"), N(2), L(true)}).str(), "abx_ab");
  // "an" occurs twice in "banana", at 2 and 4.
  EXPECT_EQ(call("NUMAT", {S("an"), S("banana")}).asInt(), 2);
  // CSETATMUPA returns the previous setting, false here, and switches overlapping matches on for
  // every later CT search.
  EXPECT_TRUE(call("CSETATMUPA", {L(true)}).asBool() == false);
  // With overlap on, "aa" matches at 1, 2 and 3, so the same call as above now gives 2.
  EXPECT_EQ(call("ATNUM", {S("aa"), S("aaaa"), N(2)}).asInt(), 2);
  // The switch is global, so turning it back off keeps the other tests on non-overlapping matches.
  call("CSETATMUPA", {L(false)});
}

TEST(RtlaCt, Tokens) {
  // In "one, two;three" the comma, the space and the semicolon all separate tokens. The last token
  // is "three", and with nil separators and count 2 the call gives "two".
  EXPECT_EQ(call("TOKEN", {S("one, two;three")}).str(), "three");
  EXPECT_EQ(call("TOKEN", {S("one, two;three"), Nil(), N(2)}).str(), "two");
  // The empty tokens in ",a,,b," are skipped by default, giving 2. A skip width of 1 in the next
  // call keeps the empty token in "a,,b", giving 3.
  EXPECT_EQ(call("NUMTOKEN", {S(",a,,b,")}).asInt(), 2);
  EXPECT_EQ(call("NUMTOKEN", {S("a,,b"), S(","), N(1)}).asInt(), 3) << "skip width 1 keeps empty tokens";
  // ATTOKEN returns where the second token starts: "cd" begins at position 4 of "ab cd ef".
  EXPECT_EQ(call("ATTOKEN", {S("ab cd ef"), S(" "), N(2)}).asInt(), 4);
  EXPECT_EQ(call("TOKENUPPER", {S("hello big world")}).str(), "Hello Big World");
  // Both cells are passed as @ references, so TOKEN can write back the separator found before the
  // token and the one found after it.
  Ref before, after;
  EXPECT_EQ(call("TOKEN", {S("a-b+c"), S("-+"), N(2), N(0), before.ref, after.ref}).str(), "b");
  EXPECT_EQ(before.get().str(), "-");
  EXPECT_EQ(after.get().str(), "+");
  // TOKENINIT sets up the shared tokenizer state that TOKENNUM, TOKENNEXT, SAVETOKEN, RESTTOKEN
  // and TOKENEND read. The calls that follow depend on running in this order.
  EXPECT_TRUE(call("TOKENINIT", {S("x y z"), S(" ")}).asBool());
  EXPECT_EQ(call("TOKENNUM").asInt(), 3);
  EXPECT_EQ(call("TOKENNEXT", {S("x y z")}).str(), "x");
  // The saved state points just past "x". Restoring it after "y" has been read makes the next
  // TOKENNEXT return "y" again.
  Value saved = call("SAVETOKEN");
  EXPECT_EQ(call("TOKENNEXT", {S("x y z")}).str(), "y");
  call("RESTTOKEN", {saved});
  EXPECT_EQ(call("TOKENNEXT", {S("x y z")}).str(), "y");
  EXPECT_EQ(call("TOKENNEXT", {S("x y z")}).str(), "z");
  // "z" was the last of the three tokens, so TOKENEND is true. TOKENEXIT then drops the tokenizer
  // state.
  EXPECT_TRUE(call("TOKENEND").asBool());
  call("TOKENEXIT");
}

TEST(RtlaCt, CharacterSetsAndPadding) {
  // Every space and hyphen is removed, wherever it stands.
  EXPECT_EQ(call("CHARREM", {S(" -"), S(" a-b c ")}).str(), "abc");
  EXPECT_EQ(call("CHARONLY", {S("0123456789"), S("t1e2l3")}).str(), "123");
  // Each character of the first set maps to the character at the same place in the replacement, so
  // a becomes X and b becomes Y.
  EXPECT_EQ(call("CHARREPL", {S("ab"), S("abcab"), S("XY")}).str(), "XYcXY");
  EXPECT_EQ(call("CHARREPL", {S("ab"), S("ab"), S("ba"), L(true)}).str(), "ba");
  // CHARLIST keeps first occurrences in input order ("ban"), while CHARSLIST returns the same set
  // sorted ("abn").
  EXPECT_EQ(call("CHARLIST", {S("banana")}).str(), "ban");
  EXPECT_EQ(call("CHARSLIST", {S("banana")}).str(), "abn");
  // With the logical true, the trailing spaces stay at the end and only "abc" is mirrored.
  EXPECT_EQ(call("CHARMIRR", {S("abc  "), L(true)}).str(), "cba  ");
  // Neighbouring pairs are exchanged, and the odd last character "e" stays in place.
  EXPECT_EQ(call("CHARSWAP", {S("abcde")}).str(), "badce");
  EXPECT_EQ(call("CHAREVEN", {S("abcdef")}).str(), "bdf");
  EXPECT_EQ(call("CHARODD", {S("abcdef")}).str(), "ace");
  // The second string is reused from its start when it runs out, so "c" is paired with "1" again.
  EXPECT_EQ(call("CHARMIX", {S("abc"), S("12")}).str(), "a1b2c1");
  // Each run of one character shrinks to a single copy: "aa", "bbb" and the double space.
  EXPECT_EQ(call("CHARONE", {S("aabbbc  d")}).str(), "abc d");
  // XOR with the same key bytes cancels out, so applying CHARXOR twice restores "secret".
  EXPECT_EQ(call("CHARXOR", {call("CHARXOR", {S("secret"), S("k3y")}), S("k3y")}).str(), "secret");
  EXPECT_EQ(call("PADLEFT", {S("ab"), N(4), S("*")}).str(), "**ab");
  // When the text is longer than the width, PADLEFT keeps its last 3 characters.
  EXPECT_EQ(call("PADLEFT", {S("abcdef"), N(3)}).str(), "def");
  // The fill can be given as a character code: 46 is ".".
  EXPECT_EQ(call("PADRIGHT", {S("ab"), N(4), N(46)}).str(), "ab..");
  // With the logical true, the surrounding spaces are dropped first, so "ab" is centred in 6
  // columns with two "-" on each side.
  EXPECT_EQ(call("CENTER", {S(" ab "), N(6), S("-"), L(true)}).str(), "--ab--");
  EXPECT_EQ(call("JUSTRIGHT", {S("ab  ")}).str(), "  ab");
  // The leading "0" fill moves to the end and the length stays 4.
  EXPECT_EQ(call("JUSTLEFT", {S("00ab"), S("0")}).str(), "ab00");
  // REMALL strips "." from both ends only, so the inner "." stays.
  EXPECT_EQ(call("REMALL", {S("..a.b..."), S(".")}).str(), "a.b");
  EXPECT_EQ(call("REPLLEFT", {S("  12"), S("0")}).str(), "0012");
  EXPECT_EQ(call("COUNTRIGHT", {S("ab...."), S(".")}).asInt(), 4);
  // Two "-" go between each pair of characters and none go at the ends.
  EXPECT_EQ(call("EXPAND", {S("abc"), N(2), S("-")}).str(), "a--b--c");
  // The tab after "a" in column 1 runs to the tab stop at column 5, so three spaces replace it.
  EXPECT_EQ(call("TABEXPAND", {S("a\tb"), N(4)}).str(), "a   b");
  EXPECT_EQ(call("POSALPHA", {S("12ab")}).asInt(), 3);
  EXPECT_EQ(call("POSUPPER", {S("abC")}).asInt(), 3);
  // POSINS inserts before position 2. POSDEL removes 3 characters from position 2 ("bcd"). POSREPL
  // with no position overwrites the end of the text.
  EXPECT_EQ(call("POSINS", {S("abc"), S("XY"), N(2)}).str(), "aXYbc");
  EXPECT_EQ(call("POSDEL", {S("abcdef"), N(2), N(3)}).str(), "aef");
  EXPECT_EQ(call("POSREPL", {S("abcdef"), S("XY")}).str(), "abcdXY");
  EXPECT_EQ(call("POSDIFF", {S("abcd"), S("abxd")}).asInt(), 3);
  // Every character from "0" to "9" inclusive is removed.
  EXPECT_EQ(call("RANGEREM", {S("0"), S("9"), S("a1b22c")}).str(), "abc");
  // The ASCII codes 65 and 66 sum to 131.
  EXPECT_EQ(call("ASCIISUM", {S("AB")}).asInt(), 131);
  // With no position given, VALPOS reads the last character.
  EXPECT_EQ(call("VALPOS", {S("a7")}).asInt(), 7);
  // In LIKE, "*" matches any run and "?" one character. "a*c" fails on "abcd" because the pattern
  // must also cover the trailing "d".
  EXPECT_TRUE(call("LIKE", {S("a*c?"), S("abbbcd")}).asBool());
  EXPECT_FALSE(call("LIKE", {S("a*c"), S("abcd")}).asBool());
  // Only the last character is shifted, so "Z" plus 1 becomes "[".
  EXPECT_EQ(call("ADDASCII", {S("AZ"), N(1)}).str(), "A[");
}

TEST(RtlaCt, IntegersAndMath) {
  EXPECT_EQ(call("NTOC", {N(255), N(16)}).str(), "FF");
  // With width 8 and fill "0", 5 in base 2 ("101") is padded to eight digits.
  EXPECT_EQ(call("NTOC", {N(5), N(2), N(8), S("0")}).str(), "00000101");
  EXPECT_EQ(call("CTON", {S("FF"), N(16)}).asInt(), 255);
  EXPECT_EQ(call("CTON", {S("101"), N(2)}).asInt(), 5);
  // SETBIT counts bits from 1, so setting bits 1 and 3 of 0 gives 1 + 4 = 5. Clearing bit 2 of 7
  // gives 5, and bit 3 of 4 is set.
  EXPECT_EQ(call("SETBIT", {N(0), N(1), N(3)}).asInt(), 5);
  EXPECT_EQ(call("CLEARBIT", {N(7), N(2)}).asInt(), 5);
  EXPECT_TRUE(call("ISBIT", {N(4), N(3)}).asBool());
  // 1100 AND 1010 is 1000, which is 8. A trailing "h" makes the text hex, so "FFh" AND 15 is 15.
  EXPECT_EQ(call("NUMAND", {N(12), N(10)}).asInt(), 8);
  EXPECT_EQ(call("NUMAND", {S("FFh"), N(15)}).asInt(), 15);
  EXPECT_EQ(call("NUMHIGH", {N(0x1234)}).asInt(), 0x12);
  // The rotation stays within 16 bits: the top bit of 0x8001 wraps round to bit 0, giving 0x0003.
  EXPECT_EQ(call("NUMROL", {N(0x8001), N(1)}).asInt(), 0x0003);
  EXPECT_EQ(call("CTOBIT", {call("BITTOC", {N(5), S("ABC")}), S("ABC")}).asInt(), 5);
  // 3.25 is exact in binary, so the round trip through FTOC compares equal.
  EXPECT_DOUBLE_EQ(call("CTOF", {call("FTOC", {F(3.25, 2)})}).asDouble(), 3.25);
  // FLOOR rounds down toward minus infinity, so -1.5 gives -2.
  EXPECT_EQ(call("FLOOR", {F(-1.5, 1)}).asInt(), -2);
  EXPECT_EQ(call("CEILING", {F(1.2, 1)}).asInt(), 2);
  EXPECT_EQ(call("FACT", {N(5)}).asInt(), 120);
  EXPECT_EQ(call("SIGN", {F(-0.1, 1)}).asInt(), -1);
  EXPECT_NEAR(call("PI").asDouble(), 3.14159265358979, 1e-12);
  EXPECT_NEAR(call("LOG10", {N(1000)}).asDouble(), 3.0, 1e-12);
  EXPECT_NEAR(call("ATN2", {N(1), N(1)}).asDouble(), 0.785398163397448, 1e-12);
  EXPECT_NEAR(call("RTOD", {call("DTOR", {N(90)})}).asDouble(), 90.0, 1e-9);
  // The payment for 1000 at 1% per period over 12 periods is fed back into RATE and PERIODS, which
  // must recover 0.01 and 12.
  EXPECT_NEAR(call("PAYMENT", {N(1000), F(0.01, 2), N(12)}).asDouble(), 88.8487886783417, 1e-9);
  EXPECT_NEAR(call("RATE", {N(1000), call("PAYMENT", {N(1000), F(0.01, 2), N(12)}), N(12)}).asDouble(), 0.01, 1e-9);
  EXPECT_NEAR(call("PERIODS", {N(1000), call("PAYMENT", {N(1000), F(0.01, 2), N(12)}), F(0.01, 2)}).asDouble(), 12.0, 1e-9);
  EXPECT_NEAR(call("FAHRENHEIT", {N(100)}).asDouble(), 212.0, 1e-12);
}

TEST(RtlaCt, Dates) {
  EXPECT_EQ(dtos(call("BOM", {D(2024, 2, 29)})), "20240201");
  // 2023 is not a leap year, so February ends on the 28th.
  EXPECT_EQ(dtos(call("EOM", {D(2023, 2, 10)})), "20230228");
  // 15 May falls in the quarter running from 1 April to 30 June.
  EXPECT_EQ(dtos(call("BOQ", {D(2024, 5, 15)})), "20240401");
  EXPECT_EQ(dtos(call("EOQ", {D(2024, 5, 15)})), "20240630");
  EXPECT_EQ(dtos(call("EOY", {D(2024, 5, 15)})), "20241231");
  // ADDMONTH clamps to the end of the target month. 31 January plus one month gives 29 February
  // 2024, and 31 March 2024 minus 13 months lands in February 2023, clamped to the 28th.
  EXPECT_EQ(dtos(call("ADDMONTH", {D(2024, 1, 31), N(1)})), "20240229");
  EXPECT_EQ(dtos(call("ADDMONTH", {D(2024, 3, 31), N(-13)})), "20230228");
  // 31 days of January plus 29 of February, plus 1, gives 61.
  EXPECT_EQ(call("DOY", {D(2024, 3, 1)}).asInt(), 61);
  // 2000 is divisible by 400, so it is a leap year. 1900 is divisible by 100 but not by 400, so it
  // is not.
  EXPECT_TRUE(call("ISLEAP", {D(2000, 1, 1)}).asBool());
  EXPECT_FALSE(call("ISLEAP", {D(1900, 1, 1)}).asBool());
  EXPECT_EQ(call("DAYSINMONTH", {N(2), L(true)}).asInt(), 29);
  // In a non-leap year, the days before March are 31 + 28 = 59.
  EXPECT_EQ(call("DAYSTOMONTH", {N(3), L(false)}).asInt(), 59);
  EXPECT_EQ(call("QUARTER", {D(2024, 10, 1)}).asInt(), 4);
  // 3 January 2021 counts as week 53, the last week of the previous year.
  EXPECT_EQ(call("WEEK", {D(2021, 1, 3)}).asInt(), 53);
  EXPECT_EQ(call("CTOMONTH", {S("feb")}).asInt(), 2);
  EXPECT_EQ(call("CTODOW", {S("SUNDAY")}).asInt(), 1);
  EXPECT_EQ(call("NTOCMONTH", {N(12)}).str(), "December");
  // The empty date (julian 0) stays empty, and DTOS shows it as eight spaces.
  EXPECT_EQ(dtos(call("BOM", {Value::date(0)})), "        ");
  // The logical true adds hundredths: 3723.5 seconds is 1 h 2 min 3.5 s.
  EXPECT_EQ(call("SECTOTIME", {F(3723.5, 1), L(true)}).str(), "01:02:03.50");
  EXPECT_DOUBLE_EQ(call("TIMETOSEC", {S("01:02:03.50")}).asDouble(), 3723.5);
  EXPECT_TRUE(call("TIMEVALID", {S("23:59")}).asBool());
  EXPECT_FALSE(call("TIMEVALID", {S("12:60")}).asBool());
}

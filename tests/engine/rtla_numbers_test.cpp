// Number functions called directly: the widths and decimals their results
// carry (which decide what STR and `?` print), rounding, and conversions.
#include "rtla_support.h"

using namespace rtla;

// The text's length mostly sets the width ("42xyz" prints in 5 columns, "1.5abc" in 6). An empty
// text gives the default 10 columns, and ".25" gains a leading zero.
TEST(RtlaNumbers, ValKeepsTheWidthOfItsText) {
  struct Case { const char* in; const char* str; } cases[] = {
      {"42", "42"}, {"  42", "  42"}, {"42xyz", "   42"}, {"-1.25", "-1.25"}, {"1.5abc", "   1.5"},
      {".25", "0.25"}, {"+0.5", " 0.5"}, {"", "         0"}, {"12345678901", "12345678901"},
  };
  for (auto& k : cases) EXPECT_EQ(call("STR", {call("VAL", {S(k.in)})}).str(), k.str) << k.in;
}

TEST(RtlaNumbers, StrAndStrzeroWidths) {
  // Width 6 with 2 decimals right-aligns -1.50. A number too wide for its width prints as stars.
  EXPECT_EQ(call("STR", {F(-1.5, 1), N(6), N(2)}).str(), " -1.50");
  EXPECT_EQ(call("STR", {N(123), N(2)}).str(), "**");
  // STRZERO puts the zeros after the minus sign.
  EXPECT_EQ(call("STRZERO", {F(-1.5, 1), N(6), N(1)}).str(), "-001.5");
  EXPECT_EQ(call("STR", {call("LOG", {N(0)})}).str(), std::string(23, '*'));
  // "-1.25" has 5 characters.
  EXPECT_EQ(call("LENNUM", {F(-1.25, 2)}).asInt(), 5);
}

// Each value is rounded and then printed. 1.005 and 2.675 still round up even though binary stores
// them slightly low. Negative decimals round to hundreds: 1234.5 gives 1200 and -1250 gives -1300.
TEST(RtlaNumbers, RoundingHalfAwayFromZero) {
  struct Case { double v; int dec; const char* str; } cases[] = {
      {2.5, 0, "3"}, {-2.5, 0, "-3"}, {1.005, 2, "1.01"}, {-1.005, 2, "-1.01"}, {2.675, 2, "2.68"},
      {1234.5, -2, "1200"}, {-1250, -2, "-1300"}, {0.0049, 2, "0.00"}, {-0.0049, 2, "0.00"},
  };
  for (auto& k : cases) {
    Value r = call("ROUND", {Value::number(k.v, 0, 3), N(k.dec)});
    std::string s = call("STR", {r}).str();
    EXPECT_EQ(s.substr(s.find_first_not_of(' ')), k.str) << k.v << " at " << k.dec;
  }
  // Rounding to 0 decimals yields an integer value.
  EXPECT_TRUE(call("ROUND", {F(2.5, 1), N(0)}).isInteger());
}

TEST(RtlaNumbers, IntAbsMinMaxKeepTheirOperands) {
  Value wide = Value::number(-12.75, 6, 2);
  // INT keeps the operand's width of 6 and cuts toward zero, giving -12.
  EXPECT_EQ(call("INT", {wide}).width, 6);
  EXPECT_EQ(call("INT", {wide}).asInt(), -12);
  EXPECT_EQ(xb::displayString(call("ABS", {wide})), "    12.75");
  Value a = F(2.0, 1), b = N(2);
  // On a tie the first argument is returned, so the result's type (double or integer) shows which
  // argument came back.
  EXPECT_TRUE(call("MAX", {a, b}).isDouble()) << "ties give the first argument";
  EXPECT_TRUE(call("MIN", {b, a}).isInteger());
  Value t1 = Value::timestamp(xb::julianFromYmd(2024, 1, 1), 1000);
  // The timestamp is 1000 ms into the same day, so it is larger than the date.
  EXPECT_EQ(call("MAX", {D(2024, 1, 1), t1}).type, xb::Type::Timestamp);
  // The result takes the sign of the divisor: -7.5 = -4 × 2 + 0.5.
  EXPECT_EQ(call("MOD", {F(-7.5, 1), N(2)}).asDouble(), 0.5);
}

TEST(RtlaNumbers, TextConversions) {
  // HB_NTOS trims spaces but keeps the decimals. HB_NTOC drops trailing zeros, and with a decimals
  // argument of 3 it rounds 2/3 to 0.667.
  EXPECT_EQ(call("HB_NTOS", {F(-0.5, 2)}).str(), "-0.50");
  EXPECT_EQ(call("HB_NTOC", {F(1.2500, 4)}).str(), "1.25");
  EXPECT_EQ(call("HB_NTOC", {F(2.0 / 3, 2), N(3)}).str(), "0.667");
  EXPECT_EQ(call("HB_NUMTOHEX", {N(255), N(4)}).str(), "00FF");
  // -1 is written as its 64-bit two's complement, sixteen F digits.
  EXPECT_EQ(call("HB_NUMTOHEX", {N(-1)}).str(), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(call("HB_HEXTONUM", {S("ff")}).asInt(), 255);
  // Any character that is not a hex digit gives 0.
  EXPECT_EQ(call("HB_HEXTONUM", {S("fg")}).asInt(), 0);
}

TEST(RtlaNumbers, RandomRanges) {
  // 200 draws check that HB_RANDOMINT includes both bounds and HB_RANDOM stays below 10.
  for (int i = 0; i < 200; ++i) {
    int64_t n = call("HB_RANDOMINT", {N(3), N(5)}).asInt();
    ASSERT_TRUE(n >= 3 && n <= 5) << n;
    double d = call("HB_RANDOM", {N(10)}).asDouble();
    ASSERT_TRUE(d >= 0 && d < 10) << d;
  }
  // Reseeding with the same value restarts the same sequence.
  call("HB_RANDOMSEED", {N(7)});
  int64_t first = call("HB_RANDOMINT", {N(1000000)}).asInt();
  call("HB_RANDOMSEED", {N(7)});
  EXPECT_EQ(call("HB_RANDOMINT", {N(1000000)}).asInt(), first);
}

TEST(RtlaTransform, PicturesBeyondTheCommonOnes) {
  // "," groups thousands and a picture too small gives stars. @X shows a negative with " DB", @Z
  // blanks a zero and @E swaps the point and comma. @S3 shows 3 characters and @R inserts the
  // mask's literal characters.
  struct Case { Value v; const char* pic; const char* out; } cases[] = {
      {N(-1234), "99,999", "-1,234"},
      {N(42), "9,999", "   42"},
      {N(123456), "9,999", "*****"},
      {F(-3.5, 1), "@X 99.9", " 3.5 DB"},
      {N(0), "@Z 99.99", "     "},
      {F(1234.5, 1), "@E 9999.99", "1234,50"},
      {S("abcdef"), "@S3", "abc"},
      {S("ab"), "@R 9-9-9", "a-b"},
      {S("12345"), "@R (999) 99", "(123) 45"},
      {L(false), "Y", "N"},
  };
  for (auto& k : cases) EXPECT_EQ(call("TRANSFORM", {k.v, S(k.pic)}).str(), k.out) << k.pic;
  SettingsGuard g;
  // With the century on, @E writes the date day first with a four-digit year.
  xb::settings().century = true;
  EXPECT_EQ(call("TRANSFORM", {D(2024, 2, 29), S("@E")}).str(), "29/02/2024");
}

TEST(RtlaValToStr, ExpressionsRebuildTheValue) {
  Value a = xb::newArray(3);
  xb::arr(a)->items = {N(1), S("x\"y"), L(true)};
  // A string that contains a double quote is written in single quotes. Dates use the 0d literal
  // and control characters use an e"..." string.
  EXPECT_EQ(call("HB_VALTOEXP", {a}).str(), "{1, 'x\"y', .T.}");
  EXPECT_EQ(call("HB_VALTOEXP", {D(2024, 2, 29)}).str(), "0d20240229");
  EXPECT_EQ(call("HB_VALTOEXP", {S("a\nb")}).str(), "e\"a\\nb\"");
  EXPECT_EQ(call("HB_VALTOEXP", {Nil()}).str(), "NIL");
  xb::arr(a)->items[2] = a;   // a cycle must not recurse forever
  // The element that points back to the array is written as "{...}".
  EXPECT_EQ(call("HB_VALTOEXP", {a}).str(), "{1, 'x\"y', {...}}");
  // Emptying the items breaks the self-reference.
  xb::arr(a)->items.clear();
  EXPECT_EQ(call("HB_CSTR", {D(2024, 2, 29)}).str(), "20240229");
  EXPECT_EQ(call("HB_CSTR", {F(1.5, 1)}).str(), "         1.5");   // as STR() writes it
  // The text holds both kinds of quote, so brackets delimit it.
  EXPECT_EQ(call("HB_STRTOEXP", {S("it's \"x\"")}).str(), "[it's \"x\"]");
}

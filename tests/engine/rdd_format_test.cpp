// Numeric field text both ways: rounding on the decimal form when writing,
// and exact values when reading back (including blanks and overflow stars).
#include <gtest/gtest.h>

#include "rdd/dbf_format.h"

using namespace xb::rdd;

// formatFixed rounds the decimal digits, not the binary value: 12.345 and -1.005 are stored
// slightly below their halves yet still round away to 12.35 and -1.01. A result that rounds to
// zero loses its minus sign (-0.001 gives 0.00), a carry can add a digit (99999.999 gives
// 100000.00), and 1e17 is written in full.
TEST(RddFormat, FixedPointTextRoundsHalfAwayOnTheDecimalForm) {
  struct { double v; int dec; const char* want; } cases[] = {
      {12.345, 2, "12.35"},  {-1.005, 2, "-1.01"},   {2.6, 0, "3"},       {2.5, 0, "3"},
      {-2.5, 0, "-3"},       {0.5, 2, "0.50"},       {0.005, 2, "0.01"},  {0.004, 2, "0.00"},
      {-0.001, 2, "0.00"},   {99999.999, 2, "100000.00"}, {0, 3, "0.000"}, {1e17, 1, "100000000000000000.0"},
      {123456.7, 0, "123457"},
  };
  for (auto& c : cases) EXPECT_EQ(formatFixed(c.v, c.dec), c.want) << c.v << " dec " << c.dec;
}

// Blank text and overflow stars read as 0 and integral, and integral is true for a whole value
// even when written with decimals, as in " 7.00"; each value must equal the double literal
// exactly.
TEST(RddFormat, NumberTextReadsExactly) {
  struct { const char* text; double want; bool integral; } cases[] = {
      {"   12.35", 12.35, false}, {"   -1.01", -1.01, false}, {"  0.05", 0.05, false},
      {"        ", 0, true},      {"***", 0, true},           {"  43", 43, true},
      {"-99", -99, true},         {" 7.00", 7, true},          {"123456789012.3456789", 123456789012.3456789, false},
  };
  for (auto& c : cases) {
    bool integral = false;
    EXPECT_EQ(parseNumber(c.text, &integral), c.want) << c.text;
    EXPECT_EQ(integral, c.integral) << c.text;
  }
}

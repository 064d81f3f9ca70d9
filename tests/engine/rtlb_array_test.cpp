// Array functions called directly: search rules, ranges, sorting order and
// stability, and safety when a block changes the array it walks.
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

TEST(RtlbArray, ScanMatchesByKindAndExactness) {
  Value a = arrayOf({N(10), S("abc"), Value(), L(true), Value::date(2460311), S("ab"), N(10)});
  // Values of different kinds never match, so "10" misses 10, while 10.0 matches 10. With exact
  // off, "" and "ab" match "abc" as prefixes. With exact on, only a full match counts.
  struct Case { Value wanted; bool exact; int64_t pos; } cases[] = {
      {N(10), false, 1},           {S("ab"), false, 2},   {S(""), false, 2},
      {S("abcd"), false, 0},       {S("ab"), true, 6},    {S(""), true, 0},
      {Value(), false, 3},         {L(true), false, 4},   {Value::date(2460311), false, 5},
      {Value::number(10.0), false, 1}, {S("10"), false, 0},
  };
  for (auto& k : cases) {
    xb::settings().exact = k.exact;
    EXPECT_EQ(call("ASCAN", {a, k.wanted}).asInt(), k.pos) << xb::displayString(k.wanted) << " exact " << k.exact;
  }
  // The exact setting is global, so it is reset after the loop.
  xb::settings().exact = false;
  // Starting at 2 skips the first 10, so the last one, at 7, is found. A count of 3 limits the
  // search to positions 2 to 4, giving 0.
  EXPECT_EQ(call("ASCAN", {a, N(10), N(2)}).asInt(), 7);
  EXPECT_EQ(call("ASCAN", {a, N(10), N(2), N(3)}).asInt(), 0);
  // The logical true makes the comparison exact whatever the setting, so "ab" matches only at 6.
  // HB_RASCAN searches from the end.
  EXPECT_EQ(call("HB_ASCAN", {a, S("ab"), Value(), Value(), L(true)}).asInt(), 6);
  EXPECT_EQ(call("HB_RASCAN", {a, N(10)}).asInt(), 7);
}

TEST(RtlbArray, InsertDeleteFillAndCopyRanges) {
  Value a = arrayOf({N(1), N(2), N(3), N(4), N(5)});
  // Position 0 removes the first element, shifts the rest left and leaves nil at the end.
  call("ADEL", {a, N(0)});
  EXPECT_EQ(join(a), "2,3,4,5,nil");
  // AINS shifts right from 2 and drops the last element, so the length stays 5.
  call("AINS", {a, N(2)});
  EXPECT_EQ(join(a), "2,nil,3,4,5");
  // The logical true lets HB_AINS grow the array by appending at 6, and lets HB_ADEL shrink it.
  call("HB_AINS", {a, N(6), S("x"), L(true)});
  EXPECT_EQ(join(a), "2,nil,3,4,5,x");
  call("HB_ADEL", {a, N(1), L(true)});
  EXPECT_EQ(join(a), "nil,3,4,5,x");
  call("AFILL", {a, N(0), N(2), N(2)});
  EXPECT_EQ(join(a), "nil,0,0,5,x");
  Value b = arrayOf({S("a"), S("b"), S("c")});
  // Copying starts at source 2 into target 2. b has room for only two elements, so the count of 10
  // copies the two zeros.
  call("ACOPY", {a, b, N(2), N(10), N(2)});
  EXPECT_EQ(join(b), "a,0,0");
  EXPECT_EQ(join(call("ARRAY", {N(2)})), "nil,nil");
  ErrorTrap trap;
  call("ASIZE", {S("x"), N(2)});
  // Each wrong argument kind reports its own subcode. A negative size raises a bound error.
  EXPECT_EQ(trap.lastSubCode(), 2023);
  call("AADD", {N(1), N(2)});
  EXPECT_EQ(trap.lastSubCode(), 1123);
  call("ARRAY", {N(-1)});
  EXPECT_EQ(trap.lastDescription(), "Bound error");
}

TEST(RtlbArray, EvalPassesElementAndIndexOverRange) {
  Value a = arrayOf({S("a"), S("b"), S("c"), S("d")});
  std::string log;
  Value block = xb::newNativeBlock([&](xb::Ctx& c) { log += c.arg(1).str() + std::to_string(c.arg(2).asInt()); }, "T");
  // The block sees each element and its index, so starting at 2 with count 2 logs b2 and c3. A
  // start past the end visits nothing.
  call("AEVAL", {a, block, N(2), N(2)});
  EXPECT_EQ(log, "b2c3");
  log.clear();
  call("AEVAL", {a, block, N(9)});
  EXPECT_EQ(log, "");
  ErrorTrap trap;
  call("AEVAL", {S("x"), block});
  EXPECT_EQ(trap.lastSubCode(), 2017);
  EXPECT_EQ(trap.lastDescription(), "Argument error");
}

TEST(RtlbArray, SortDefaultOrderAcrossKinds) {
  Value a = arrayOf({S("b"), N(2), L(true), S("a"), N(1), Value::date(2460311), L(false)});
  call("ASORT", {a});
  const auto& it = xb::arr(a)->items;
  std::string kinds;
  for (const Value& v : it) kinds += xb::valTypeLetter(v);
  // The default order puts strings first, then logicals, dates and numbers, with false before
  // true.
  EXPECT_EQ(kinds, "CCLLDNN");
  EXPECT_EQ(it[0].str(), "a");
  EXPECT_FALSE(it[2].asBool());
  Value s = arrayOf({S("b"), S("B"), S("a"), S("ab"), S(""), S("A"), S("aa"), S("a ")});
  call("ASORT", {s});
  // Strings sort by byte value: "" first, capitals before small letters, and "a" before "a "
  // before "aa".
  EXPECT_EQ(join(s), ",A,B,a,a ,aa,ab,b");
}

TEST(RtlbArray, SortWithBlockIsStableAndRangeLimited) {
  // Equal lengths keep their original order.
  Value a = arrayOf({S("bb"), S("a"), S("cc"), S("d"), S("aa")});
  Value byLen = xb::newNativeBlock(
      [](xb::Ctx& c) { c.ret(Value::logical(c.arg(1).strLen() < c.arg(2).strLen())); }, "T");
  call("ASORT", {a, Value(), Value(), byLen});
  // The block compares lengths only, so the sort being stable keeps "a" before "d" and "bb", "cc",
  // "aa" in their given order.
  EXPECT_EQ(join(a), "a,d,bb,cc,aa");
  Value r = arrayOf({N(9), N(8), N(7), N(6), N(5)});
  // Start 2 and count 2 sort only the 8 and the 7.
  call("ASORT", {r, N(2), N(2)});
  EXPECT_EQ(join(r), "9,7,8,6,5");
}

TEST(RtlbArray, SortSurvivesBlockThatEmptiesTheArray) {
  Value a = arrayOf({N(3), N(1), N(2), N(5), N(4), N(9), N(7), N(8), N(6), N(0)});
  Value shrink = xb::newNativeBlock(
      [&](xb::Ctx& c) {
        // The array is emptied on the block's first call. ASORT must still return the same array,
        // left empty, without reading the missing items.
        xb::arr(a)->items.clear();
        c.ret(Value::logical(c.arg(1).asInt() < c.arg(2).asInt()));
      },
      "T");
  Value r = call("ASORT", {a, Value(), Value(), shrink});
  EXPECT_TRUE(r.sameObj(a));
  EXPECT_TRUE(xb::arr(a)->items.empty());
}

TEST(RtlbArray, CloneIsDeepAndKeepsCycles) {
  Value inner = arrayOf({N(2), N(3)});
  Value a = arrayOf({N(1), inner, inner});
  xb::arr(inner)->items.push_back(a);  // a cycle through the outer array
  // The shared inner array is copied once and used at both slots, and its back link points at the
  // clone, not at a.
  Value c = call("ACLONE", {a});
  ASSERT_TRUE(c.isArray());
  const auto& ci = xb::arr(c)->items;
  EXPECT_FALSE(ci[1].sameObj(inner));
  EXPECT_TRUE(ci[1].sameObj(ci[2]));
  EXPECT_TRUE(xb::arr(ci[1])->items[2].sameObj(c));
  xb::arr(inner)->items.clear();  // break the cycles for the collector
  xb::arr(ci[1])->items.clear();
}

// Values: display of numbers, hashes, and the collection of garbage cycles.
#include <cmath>

#include "vm_test_support.h"

#include "vm/hash.h"

namespace xb {
// Count of containers the collector tracks, used as the heap measure in the tests below.
size_t gcLiveContainers();   // vm/gc.cpp
namespace {

using test::Capture;
using test::compileText;
using test::runText;

// Integers take width 10, and one more column once they pass ten digits, as with 1234567890. A
// value beyond 32 bits takes width 20. With two decimals, 0.125 shows as 0.13 and 1.005 as 1.01.
// NaN fills the field with asterisks, and 123456 in width 3 gives "***".
TEST(VmValues, NumberDisplayFollowsWidthAndDecimals) {
  struct Case {
    Value v;
    const char* text;
  } cases[] = {
      {Value::integer(10), "        10"},
      {Value::integer(-5), "        -5"},
      {Value::integer(1234567890), " 1234567890"},
      {Value::integer(-2147483649LL), "         -2147483649"},
      {Value::number(2.5, 0, 2), "         2.50"},
      {Value::number(0.125, 0, 2), "         0.13"},
      {Value::number(1.005, 0, 2), "         1.01"},
      {Value::number(-3.5, 0, 2), "        -3.50"},
      {Value::number(9.223372036854776e18, 0, 0), " 9223372036854776000"},
      {Value::number(0.0 / 0.0, 0, 2), "*************"},
  };
  for (auto& c : cases) EXPECT_EQ(displayString(c.v), c.text);
  EXPECT_EQ(numberToString(Value::number(3.14159, 0, 5), 8, 2), "    3.14");
  EXPECT_EQ(numberToString(Value::integer(123456), 3, 0), "***");
}

TEST(VmValues, DatesAndOtherTypesDisplay) {
  // An impossible date, such as 2023-02-29, gives 0, and 0 shows as an empty date. An array
  // displays as empty text.
  int32_t j = julianFromYmd(2024, 2, 29);
  EXPECT_EQ(dateToString(j), "02/29/24");
  EXPECT_EQ(dateToString(0), "  /  /  ");
  int y, m, d;
  ymdFromJulian(j, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  EXPECT_EQ(julianFromYmd(2023, 2, 29), 0);
  EXPECT_EQ(displayString(Value()), "NIL");
  EXPECT_EQ(displayString(Value::logical(true)), ".T.");
  EXPECT_EQ(displayString(newArray(2)), "");
}

// NaN is unordered: every comparison but != is false, so a FOR up to NaN
// runs no turn; a huge double taken as an integer saturates.
TEST(VmValues, NaNComparesUnordered) {
  // Exp( 1000 ) overflows to infinity, and infinity minus infinity is NaN. asInt clamps values
  // past the int64 range to its ends, and gives 0 for NaN.
  std::string out = runText(
      "function f()\n local n := Exp( 1000 ) - Exp( 1000 ), i, k := 0\n"
      " ? n == n, n != n, n < 1, n <= 1, n > 1, n >= 1, 1 == n, n = 1\n"
      " for i := 1 to n\n  k++\n next\n ? k\n return nil\n");
  EXPECT_EQ(out, "\n.F. .T. .F. .F. .F. .F. .F. .F.\n         0");
  EXPECT_EQ(Value::number(1e300).asInt(), INT64_MAX);
  EXPECT_EQ(Value::number(-1e300).asInt(), INT64_MIN);
  EXPECT_EQ(Value::number(std::nan("")).asInt(), 0);
}

// The number 1.0 matches the existing integer key 1, so it overwrites that entry: 41 pairs and
// "float". find gives a 1-based position, or 0 when the key is absent. k39 moves from 40 to 39
// after k0 is removed. Setting kIgnoreCase needs rebuildIndex before K39 is found.
TEST(VmValues, HashesKeepOrderAndMatchNumbersAndCase) {
  Value h = hashes::newHash();
  HashObj* ho = hash(h);
  for (int i = 0; i < 40; ++i) hashes::set(ho, Value::string("k" + std::to_string(i))) = Value::integer(i);
  hashes::set(ho, Value::integer(1)) = Value::string("int");
  hashes::set(ho, Value::number(1.0, 0, 1)) = Value::string("float");
  EXPECT_EQ(ho->pairs.size(), 41u);
  EXPECT_EQ(hashes::get(ho, Value::integer(1))->str(), "float");
  EXPECT_EQ(hashes::find(ho, Value::string("k39")), 40u);
  hashes::remove(ho, Value::string("k0"));
  EXPECT_EQ(hashes::find(ho, Value::string("k39")), 39u);
  EXPECT_EQ(hashes::find(ho, Value::string("K39")), 0u);
  ho->hflags |= hashes::kIgnoreCase;
  hashes::rebuildIndex(ho);
  EXPECT_EQ(hashes::find(ho, Value::string("K39")), 39u);
  EXPECT_FALSE(hashes::validKey(Value::logical(true)));
}

// The self-referencing array, the self-referencing hash and the array that holds both outlive
// their scope, so the count stays above the baseline until collectGarbage. keep survives because
// it is still referenced. Clearing it at the end breaks its cycle so it can be freed.
TEST(VmValues, CyclesAreCollected) {
  engineInit(0, nullptr);
  collectGarbage();
  size_t before = gcLiveContainers();
  {
    Value a = newArray(1);
    arr(a)->items[0] = a;                     // an array holding itself
    Value h = hashes::newHash();
    hashes::set(hash(h), Value::string("self")) = h;
    Value b = newArray(2);
    arr(b)->items[0] = h;
    arr(b)->items[1] = a;
  }
  EXPECT_GT(gcLiveContainers(), before);
  collectGarbage();
  EXPECT_EQ(gcLiveContainers(), before);
  // what is still referenced from outside survives
  Value keep = newArray(1);
  arr(keep)->items[0] = keep;
  collectGarbage();
  EXPECT_EQ(arr(keep)->items.size(), 1u);
  arr(keep)->items.clear();
}

// The first run sets up what stays loaded, such as the class, before the baseline is taken. After
// that, 1000 runs that each leave cycles through an array, a block and an object may add at most 2
// containers.
TEST(VmValues, RepeatedRunsDoNotGrowTheHeap) {
  Capture cap;
  Value img = compileText(
      "#include 'hbclass.ch'\n"
      "function f()\n local a := {}, b, o\n"
      " AAdd( a, a )\n b := {|| a }\n AAdd( a, b )\n"
      " o := Node():New()\n o:next := o\n"
      " return Len( a )\n"
      "CREATE CLASS Node\n VAR next\n METHOD New() INLINE Self\nENDCLASS\n");
  ASSERT_TRUE(img.isString());
  hrbRun(img);
  collectGarbage();
  size_t base = gcLiveContainers();
  for (int i = 0; i < 1000; ++i) hrbRun(img);
  collectGarbage();
  EXPECT_LE(gcLiveContainers(), base + 2);
}

// Each block fails in one operator. The line prints that operator and its subCode. Indexing past
// the end of an array reports "array access" 1132 or "array assign" 1133, while indexing a number
// reports "array access" 1068.
TEST(VmValues, OperatorErrorsCarryTheReferenceCodes) {
  std::string out = runText(
      "function f()\n local e, aCase, n := 0, c := 'abc', a := { 1 }\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " for each aCase in { {|| 1 + c }, {|| c - 1 }, {|| c * c }, {|| 10 / n }, {|| 10 % n },"
      " {|| -c }, {|| 1 < c }, {|| c == 1 }, {|| a = a }, {|| c $ 1 }, {|| ! c }, {|| a[ 2 ] },"
      " {|| a[ 3 ] := 1 }, {|| n[ 1 ] }, {|| c++ } }\n"
      "  begin sequence\n   Eval( aCase )\n  recover using e\n"
      "   ?? e:operation + '/' + hb_ntos( e:subCode ) + ' '\n"
      "  end sequence\n next\n return nil\n");
  EXPECT_EQ(out,
            "+/1081 -/1082 */1083 //1340 %/1341 -/1080 </1073 ==/1070 =/1071 $/1109 .NOT./1077 "
            "array access/1132 array assign/1133 array access/1068 ++/1086 ");
}

}  // namespace
}  // namespace xb

// Hash options and merging, and SET(): old values, "ON"/"OFF", the settings
// the engine reads, and argument errors.
#include <stdlib.h>

#include "rtlb_support.h"
#include "rtl/set_state.h"
#include "vm/hash.h"

using namespace rtlb;
using xb::Value;

namespace {
// Builds a new hash and sets the pairs in the order given.
Value hashOf(std::vector<std::pair<Value, Value>> pairs) {
  Value h = xb::hashes::newHash();
  for (auto& p : pairs) xb::hashes::set(xb::hash(h), p.first) = p.second;
  return h;
}
}  // namespace

TEST(RtlbHash, MergeModes) {
  // The destination starts as a=1,b=2,c=3 and the source is a=9,b=2. Mode 0 overwrites and adds,
  // so a becomes 9. Mode 1 keeps only the shared keys, with the source values. Mode 2 keeps what
  // the source lacks, here c. Mode 3 also gives c, because the source has no key of its own.
  struct Case { int64_t mode; std::string keys, values; } cases[] = {
      {0, "a,b,c", "9,2,3"}, {1, "a,b", "9,2"}, {2, "c", "3"}, {3, "c", "3"},
  };
  for (auto& k : cases) {
    Value dst = hashOf({{S("a"), N(1)}, {S("b"), N(2)}, {S("c"), N(3)}});
    Value src = hashOf({{S("a"), N(9)}, {S("b"), N(2)}});
    Value r = call("HB_HMERGE", {dst, src, N(k.mode)});
    // The merge works in place and returns the destination object itself.
    EXPECT_TRUE(r.sameObj(dst));
    EXPECT_EQ(join(call("HB_HKEYS", {dst})), k.keys) << "mode " << k.mode;
    EXPECT_EQ(join(call("HB_HVALUES", {dst})), k.values) << "mode " << k.mode;
  }
  Value dst = hashOf({{S("a"), N(1)}});
  Value src = hashOf({{S("x"), N(5)}, {S("y"), N(6)}});
  // A block given in place of a mode decides each pair. It gets the key as its first argument and
  // accepts only y, so x is skipped.
  Value onlyY = xb::newNativeBlock([](xb::Ctx& c) { c.ret(Value::logical(c.arg(1).str() == "y")); }, "T");
  call("HB_HMERGE", {dst, src, onlyY});
  EXPECT_EQ(join(call("HB_HKEYS", {dst})), "a,y");
}

TEST(RtlbHash, OptionsLookupsAndErrors) {
  Value h = hashOf({{S("Key"), N(1)}});
  // HB_HCASEMATCH returns the previous flag, true at first. With it off, "KEY" finds "Key".
  EXPECT_TRUE(call("HB_HCASEMATCH", {h, L(false)}).asBool());
  EXPECT_TRUE(call("HB_HHASKEY", {h, S("KEY")}).asBool());
  EXPECT_FALSE(call("HB_HCASEMATCH", {h}).asBool());
  RefCell pos;
  // The by-reference third argument receives the 1-based position of the key.
  EXPECT_TRUE(call("HB_HHASKEY", {h, S("key"), pos.ref}).asBool());
  EXPECT_EQ(pos.get().asInt(), 1);

  Value d = xb::hashes::newHash();
  // Auto-add mode 3 with a default makes HB_HGET of a missing key create that key with the
  // default, so the hash gains one pair.
  call("HB_HAUTOADD", {d, N(3), S("dflt")});
  EXPECT_EQ(call("HB_HGET", {d, S("new")}).str(), "dflt");
  EXPECT_EQ(xb::hash(d)->pairs.size(), 1u);
  EXPECT_EQ(call("HB_HDEFAULT", {d, S("other")}).str(), "dflt");

  Value s = hashOf({{S("x"), N(1)}, {S("y"), N(2)}});
  EXPECT_EQ(call("HB_HSCAN", {s, N(2)}).asInt(), 2);
  EXPECT_EQ(join(call("HB_HPAIRAT", {s, N(1)})), "x,1");

  ErrorTrap trap;
  call("HB_HGET", {s, S("zz")});
  EXPECT_EQ(trap.lastSubCode(), 1132);
  EXPECT_EQ(trap.lastDescription(), "Bound error");
  call("HB_HKEYAT", {s, N(3)});
  EXPECT_EQ(trap.lastDescription(), "Bound error");
  // A logical key raises subcode 1123, as does the non-hash argument below, which brings the trap
  // to four errors.
  call("HB_HSET", {s, L(true), N(1)});
  EXPECT_EQ(trap.lastSubCode(), 1123);
  call("HB_HKEYS", {arrayOf({})});
  EXPECT_EQ(trap.lastSubCode(), 1123);
  EXPECT_EQ(trap.errors.size(), 4u);
}

// SET returns the previous value and accepts "on"/"OFF" text for logical settings. It also changes
// the flags the engine reads through xb::settings().
TEST(RtlbSet, OldValuesConversionsAndEngineSettings) {
  using namespace xb::rtl;
  // The old value false comes back while "on" turns EXACT on.
  EXPECT_FALSE(call("SET", {N(kSetExact), S("on")}).asBool());
  EXPECT_TRUE(xb::settings().exact);
  EXPECT_TRUE(call("SET", {N(kSetExact), L(false)}).asBool());
  EXPECT_FALSE(xb::settings().exact);
  call("SET", {N(kSetExact), N(7)});  // neither logical nor ON/OFF: unchanged
  EXPECT_FALSE(xb::settings().exact);

  // The previous format is returned. A four-digit year in the new format sets century, and a
  // two-digit one clears it.
  EXPECT_EQ(call("SET", {N(kSetDateFormat), S("dd/mm/yyyy")}).str(), "mm/dd/yy");
  EXPECT_TRUE(xb::settings().century);
  call("SET", {N(kSetDateFormat), S("mm/dd/yy")});
  EXPECT_FALSE(xb::settings().century);

  // Decimals start at 2, and the reset below keeps that default for later tests.
  EXPECT_EQ(call("SET", {N(kSetDecimals), N(4)}).asInt(), 2);
  EXPECT_EQ(call("SET", {N(kSetDecimals)}).asInt(), 4);
  call("SET", {N(kSetDecimals), N(2)});

  // Device text is stored upper-cased, so "printer" comes back as "PRINTER".
  EXPECT_EQ(call("SET", {N(kSetDevice), S("printer")}).str(), "SCREEN");
  EXPECT_EQ(call("SET", {N(kSetDevice), S("SCREEN")}).str(), "PRINTER");
  EXPECT_EQ(call("SET", {N(kSetFileCase), S("LOWER")}).asInt(), 0);
  EXPECT_EQ(call("SET", {N(kSetFileCase), N(0)}).asInt(), 1);
  // SETCOLOR returns the old colour string and stores the new one as given.
  EXPECT_EQ(call("SETCOLOR", {S("W+/B")}).str(), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(call("SET", {N(kSetColor)}).str(), "W+/B");
  EXPECT_TRUE(call("SET", {N(999)}).isNil());

  ErrorTrap trap;
  // A negative decimal count raises subcode 2020 and leaves the value at 2.
  call("SET", {N(kSetDecimals), N(-1)});
  EXPECT_EQ(trap.lastSubCode(), 2020);
  EXPECT_EQ(call("SET", {N(kSetDecimals)}).asInt(), 2);
}

// Console text reaches the alternate file only between SET ALTERNATE ON and OFF. Reopening with
// true appends, and an empty name closes the file before MEMOREAD reads it.
TEST(RtlbSet, AlternateFileReceivesConsoleTextWhileOn) {
  using namespace xb::rtl;
  char tmpl[] = "/tmp/rtlb_alt_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  call("SET", {N(kSetAltFile), S(dir + "/log")});  // ".txt" is added
  consoleCopy("hidden ");                            // SET ALTERNATE is still OFF
  call("SET", {N(kSetAlternate), S("ON")});
  consoleCopy("one\n");
  call("SET", {N(kSetAlternate), S("OFF")});
  consoleCopy("two\n");
  call("SET", {N(kSetAltFile), S(dir + "/log"), L(true)});  // additive
  call("SET", {N(kSetAlternate), L(true)});
  consoleCopy("three\n");
  call("SET", {N(kSetAlternate), L(false)});
  call("SET", {N(kSetAltFile), S("")});
  EXPECT_EQ(call("MEMOREAD", {S(dir + "/log.txt")}).str(), "one\nthree\n");
  call("FERASE", {S(dir + "/log.txt")});
  call("DIRREMOVE", {S(dir)});
}

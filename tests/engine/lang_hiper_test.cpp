// HiPer-SEEK indexes over a scratch table: building from an expression,
// searching with candidates and verification, filters on the work area,
// deleted and replaced entries, reopening the file, and bad handles.
#include <set>

#include "rdd_test_support.h"
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

const char* kRows[][2] = {
    {"Anna Smith", "likes green apples"}, {"Bob Stone", "red car"}, {"Carla Green", "blue sky"},
    {"Dan Brown", "apple pie"},           {"Eve Apple", ""},        {"Finn Ash", "grape juice"},
};

struct Table {
  rddtest::TempDir dir;
  Table() {
    Value fields = arrayOf({arrayOf({S("NAME"), S("C"), N(20), N(0)}), arrayOf({S("NOTE"), S("C"), N(30), N(0)})});
    call("DBCREATE", {S(dir.file("people.dbf")), fields});
    call("DBUSEAREA", {L(true), Value(), S(dir.file("people.dbf")), S("PEOPLE")});
    for (auto& r : kRows) {
      call("DBAPPEND");
      call("FIELDPUT", {N(1), S(r[0])});
      call("FIELDPUT", {N(2), S(r[1])});
    }
    call("DBGOTOP");
  }
  ~Table() { call("DBCLOSEAREA"); }
};

std::set<int64_t> candidates(const Value& h) {
  std::set<int64_t> s;
  for (int64_t r; (r = call("HS_NEXT", {h}).asInt()) > 0;) s.insert(r);
  return s;
}

bool holds(const std::set<int64_t>& s, std::initializer_list<int64_t> recs) {
  for (int64_t r : recs)
    if (!s.count(r)) return false;
  return true;
}

}  // namespace

TEST(LangHiper, IndexSearchAndFilterOverATable) {
  Table t;
  std::string file = t.dir.file("people.hsx");
  Value h = call("HS_INDEX", {S(file), S("NAME + NOTE")});
  ASSERT_GE(h.asInt(), 0);
  EXPECT_EQ(call("HS_KEYCOUNT", {h}).asInt(), 6);
  EXPECT_EQ(call("RECNO").asInt(), 1);   // the record pointer is put back

  ASSERT_EQ(call("HS_SET", {h, S("APPLE")}).asInt(), 1);
  std::set<int64_t> c = candidates(h);
  EXPECT_TRUE(holds(c, {1, 4, 5}));
  EXPECT_FALSE(c.count(2) || c.count(3));
  call("DBGOTO", {N(4)});
  EXPECT_TRUE(call("HS_VERIFY", {h}).asBool());
  call("DBGOTO", {N(6)});
  EXPECT_FALSE(call("HS_VERIFY", {h}).asBool());   // "grape" shares letters but not the text

  // The filter keeps the verified records only.
  EXPECT_EQ(call("HS_FILTER", {h, S("apple")}).asInt(), 3);
  std::vector<int64_t> seen;
  for (call("DBGOTOP"); !call("EOF").asBool(); call("DBSKIP")) seen.push_back(call("RECNO").asInt());
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 4, 5}));
  call("DBCLEARFILTER");

  // Deleted entries are skipped; a replaced entry is found by its new text.
  EXPECT_EQ(call("HS_DELETE", {h, N(4)}).asInt(), 1);
  EXPECT_EQ(call("HS_IFDEL", {h, N(4)}).asInt(), 1);
  EXPECT_EQ(call("HS_IFDEL", {h, N(1)}).asInt(), 0);
  EXPECT_EQ(call("HS_REPLACE", {h, S("crab apple tree"), N(2)}).asInt(), 1);
  call("HS_SET", {h, S("apple")});
  c = candidates(h);
  EXPECT_TRUE(holds(c, {1, 2, 5}));
  EXPECT_FALSE(c.count(4));
  EXPECT_EQ(call("HS_UNDELETE", {h, N(4)}).asInt(), 1);
  EXPECT_EQ(call("HS_CLOSE", {h}).asInt(), 1);

  // Reopened: the entries, flags and expression are in the file.
  Value h2 = call("HS_OPEN", {S(file), N(0), N(1)});
  ASSERT_GE(h2.asInt(), 0);
  EXPECT_EQ(call("HS_KEYCOUNT", {h2}).asInt(), 6);
  call("HS_SET", {h2, S("stone")});
  EXPECT_FALSE(candidates(h2).count(2));   // record 2 now indexes "crab apple tree"
  EXPECT_LT(call("HS_ADD", {h2, S("read-only")}).asInt(), 0);
  EXPECT_EQ(call("HS_FILTER", {S(file), S("green")}).asInt(), 2);   // by file name, verified by NAME + NOTE
  call("DBCLEARFILTER");
  call("HS_CLOSE", {h2});
}

TEST(LangHiper, CreateAddCaseAndErrors) {
  rddtest::TempDir dir;
  std::string file = dir.file("words.hsx");
  Value cs = call("HS_CREATE", {S(file), N(8), N(3), L(false), N(1)});   // case-sensitive, 64-byte keys
  ASSERT_GE(cs.asInt(), 0);
  EXPECT_EQ(call("HS_ADD", {cs, S("alpha beta")}).asInt(), 1);
  EXPECT_EQ(call("HS_ADD", {cs, S("GAMMA delta")}).asInt(), 2);
  call("HS_SET", {cs, S("gamma")});
  EXPECT_FALSE(candidates(cs).count(2));
  call("HS_SET", {cs, S("GAMMA")});
  EXPECT_TRUE(candidates(cs).count(2));
  EXPECT_EQ(call("HS_CLOSE", {cs}).asInt(), 1);

  EXPECT_TRUE(call("HS_VERIFY", {S("Green Apples"), S("apple")}).asBool());
  EXPECT_FALSE(call("HS_VERIFY", {S("Green Apples"), S("pear")}).asBool());

  Value ft = call("CFTSCREA", {S(dir.file("c.hsx"))});
  ASSERT_GE(ft.asInt(), 0);
  EXPECT_EQ(call("CFTSADD", {ft, S("full text search")}).asInt(), 1);
  call("CFTSSET", {ft, S("TEXT")});
  EXPECT_EQ(call("CFTSNEXT", {ft}).asInt(), 1);
  EXPECT_EQ(call("CFTSNEXT", {ft}).asInt(), 0);
  EXPECT_EQ(call("CFTSRECN", {ft}).asInt(), 1);
  EXPECT_EQ(call("CFTSCLOSE", {ft}).asInt(), 1);

  struct Bad { const char* fn; std::vector<Value> args; } bad[] = {
      {"HS_ADD", {N(99), S("x")}}, {"HS_NEXT", {N(-1)}}, {"HS_CLOSE", {cs}}, {"HS_SET", {S("h"), S("x")}},
      {"HS_OPEN", {S(dir.file("missing.hsx"))}}, {"HS_CREATE", {S(dir.file("k.hsx")), N(0), N(7)}},
      {"HS_INDEX", {S(dir.file("i.hsx")), S("")}},
  };
  for (auto& b : bad) EXPECT_LT(call(b.fn, b.args).asInt(), 0) << b.fn;
  // A file that is not an index is refused.
  std::ofstream(dir.file("junk.hsx")) << "not an index";
  EXPECT_LT(call("HS_OPEN", {S(dir.file("junk.hsx"))}).asInt(), 0);
  EXPECT_FALSE(call("HS_VERSION").str().empty());
}

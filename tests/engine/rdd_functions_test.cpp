// The table functions as scripts call them: the pointer under a filter and
// SET DELETED together, and locking between two work areas on one file.
#include <gtest/gtest.h>

#include <vector>

#include "rdd/rdd.h"
#include "rdd_test_support.h"
#include "native_call.h"
#include "vm/api.h"

using namespace xb;
using rddtest::TempDir;

namespace {

using nativetest::call;

Value str(const char* s) { return Value::string(s); }
Value num(int64_t n) { return Value::integer(n); }
Value yes() { return Value::logical(true); }
Value no() { return Value::logical(false); }

// Counts errors raised to the test's error block and keeps the codes and texts of the latest one.
struct Caught {
  int count = 0, genCode = 0, subCode = 0, osCode = 0;
  std::string description, subSystem;
};
// It is global so the capture-less error block lambda can write to it; SetUp resets it for every
// test.
Caught caught;

class RddFunctions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engineInit(0, nullptr); }
  void SetUp() override {
    caught = Caught();
    oldBlock_ = errorBlock();
    // Every error raised during a test goes to this block, which records it in caught and returns
    // .F.; the previous block is saved first and put back in TearDown.
    setErrorBlock(newNativeBlock(
        [](Ctx& c) {
          const Value& e = c.arg(1);
          ++caught.count;
          caught.genCode = (int)sendMessage(e, "GENCODE").asInt();
          caught.subCode = (int)sendMessage(e, "SUBCODE").asInt();
          caught.osCode = (int)sendMessage(e, "OSCODE").asInt();
          caught.description = sendMessage(e, "DESCRIPTION").str();
          caught.subSystem = sendMessage(e, "SUBSYSTEM").str();
          c.ret(Value::logical(false));
        },
        "RDDTEST"));
  }
  void TearDown() override {
    // Closing all areas, clearing SET DELETED and restoring the block are needed because
    // settings() and the error block are shared by every test in the process.
    rdd::closeAll();
    settings().deleted = false;
    setErrorBlock(oldBlock_);
  }
  // A table of n records whose QTY is the record number.
  std::string numbered(int n) {
    // The structure is an array of {name, type, length, decimals} rows; DBUSEAREA opens it in a
    // new area with the shared flag off, and the table is left open and selected for the caller.
    std::string p = dir_.file("nums");
    Value stru = newArray();
    for (auto [name, type, len] : {std::tuple{"NAME", "C", 8}, std::tuple{"QTY", "N", 4}}) {
      Value f = newArray();
      arr(f)->items = {str(name), str(type), num(len), num(0)};
      arr(stru)->items.push_back(f);
    }
    call("DBCREATE", {Value::string(p), stru});
    call("DBUSEAREA", {yes(), Value(), Value::string(p), Value(), no()});
    for (int i = 1; i <= n; ++i) {
      call("DBAPPEND");
      // Field 2 is QTY, written on the record just appended.
      call("FIELDPUT", {num(2), num(i)});
    }
    return p;
  }
  int64_t recNo() { return call("RECNO").asInt(); }
  bool bof() { return call("BOF").asBool(); }
  bool eof() { return call("EOF").asBool(); }

  TempDir dir_;
  Value oldBlock_;
};

}  // namespace

TEST_F(RddFunctions, PointerSkipsWhatFilterAndSetDeletedHide) {
  numbered(8);
  call("DBGOTO", {num(4)});
  // Record 4 is deleted, so once SET DELETED is on below, it is hidden along with every odd QTY.
  call("DBDELETE");
  // Visible: even QTY (the filter) and not deleted: 2, 6, 8.
  call("DBSETFILTER", {newNativeBlock(
                           [](Ctx& c) {
                             Value q = call("FIELDGET", {num(2)});
                             c.ret(Value::logical(q.asInt() % 2 == 0));
                           },
                           "RDDTEST"),
                       str("QTY % 2 == 0")});
  // SET DELETED is switched on only after the filter is set; neither step moves the pointer, which
  // stays on the deleted record 4.
  settings().deleted = true;
  EXPECT_EQ(call("DBFILTER").str(), "QTY % 2 == 0");
  EXPECT_EQ(recNo(), 4);   // setting the filter does not move

  call("DBGOTOP");
  EXPECT_EQ(recNo(), 2);
  std::vector<int64_t> seen;
  while (!eof()) {
    seen.push_back(recNo());
    call("DBSKIP");
  }
  EXPECT_EQ(seen, (std::vector<int64_t>{2, 6, 8}));
  // Skipping past the last visible record leaves EOF on LASTREC + 1, here 9.
  EXPECT_EQ(recNo(), 9);

  call("DBSKIP", {num(-1)});
  EXPECT_EQ(recNo(), 8);
  call("DBSKIP", {num(-2)});
  // From 8, two visible steps back pass 6 and land on 2.
  EXPECT_EQ(recNo(), 2);
  EXPECT_FALSE(bof());
  call("DBSKIP", {num(-1)});   // nothing visible before 2
  EXPECT_EQ(recNo(), 2);
  // BOF is set, but the pointer stays on the first visible record rather than moving off it.
  EXPECT_TRUE(bof());
  EXPECT_FALSE(eof());

  call("DBGOBOTTOM");
  EXPECT_EQ(recNo(), 8);
  settings().deleted = false;
  // With SET DELETED now off, the even record 4 passes the filter again, so the two steps go 8, 6,
  // 4.
  call("DBSKIP", {num(-1)});   // 6, then 4 shows again
  call("DBSKIP", {num(-1)});
  EXPECT_EQ(recNo(), 4);

  // DBEVAL with a NEXT count starting at a filtered-out record's neighbour.
  call("DBCLEARFILTER");
  call("DBGOTO", {num(3)});
  std::vector<int64_t> visited;
  // DBEVAL takes a block, FOR, WHILE and a NEXT count; with no filter and SET DELETED off, three
  // records from 3 are visited, including the deleted 4, and the pointer is left on the last one.
  call("DBEVAL", {newNativeBlock([&](Ctx&) { visited.push_back(recNo()); }, "RDDTEST"), Value(), Value(), num(3)});
  EXPECT_EQ(visited, (std::vector<int64_t>{3, 4, 5}));
  EXPECT_EQ(recNo(), 5);
  // No step of this walk raised an error.
  EXPECT_EQ(caught.count, 0);
}

TEST_F(RddFunctions, TwoAreasOnOneFileLockEachOther) {
  std::string p = numbered(3);
  call("DBCLOSEAREA");
  // The table is reopened twice, shared, under the aliases one and two; the newest area becomes
  // current.
  call("DBUSEAREA", {yes(), Value(), Value::string(p), str("one"), yes()});
  call("DBUSEAREA", {yes(), Value(), Value::string(p), str("two"), yes()});
  EXPECT_EQ(call("SELECT").asInt(), 2);

  // Writing to a shared table needs a lock.
  call("FIELDPUT", {num(1), str("x")});
  // Area two holds no lock, so the FIELDPUT raises one error with the unlocked code; the subsystem
  // is DBFNTX although no driver was named.
  EXPECT_EQ(caught.count, 1);
  EXPECT_EQ(caught.genCode, EG_UNLOCKED);
  EXPECT_EQ(caught.subCode, 1022);
  EXPECT_EQ(caught.subSystem, "DBFNTX");

  call("DBSELECTAREA", {str("ONE")});
  EXPECT_TRUE(call("RLOCK").asBool());
  call("FIELDPUT", {num(1), str("first")});
  call("DBSELECTAREA", {num(2)});
  // Area one already holds record 1, so area two's RLOCK fails and sets NETERR; locking record 2
  // instead succeeds.
  EXPECT_FALSE(call("RLOCK").asBool());
  EXPECT_TRUE(call("NETERR").asBool());
  EXPECT_TRUE(call("DBRLOCK", {num(2)}).asBool());
  call("DBSELECTAREA", {num(1)});
  // FLOCK in area one fails while area two holds its lock on record 2.
  EXPECT_FALSE(call("FLOCK").asBool());
  call("DBSELECTAREA", {num(2)});
  call("DBUNLOCK");
  call("DBSELECTAREA", {num(1)});
  EXPECT_TRUE(call("FLOCK").asBool());   // also writes record 1 out
  call("DBSELECTAREA", {num(2)});
  // While area one holds the file lock, an append from area two fails with NETERR and the record
  // count stays 3.
  call("DBAPPEND");
  EXPECT_TRUE(call("NETERR").asBool());
  EXPECT_EQ(call("LASTREC").asInt(), 3);
  call("DBGOTO", {num(1)});
  // Area two reads area one's write, padded to the field width of 8.
  EXPECT_EQ(call("FIELDGET", {num(1)}).str(), "first   ");
  // It is called from area two, yet it also drops area one's file lock, since the next append
  // succeeds.
  call("DBUNLOCKALL");
  call("DBAPPEND");
  EXPECT_FALSE(call("NETERR").asBool());
  // The append makes record 4, and the lock list then has one entry.
  EXPECT_EQ(recNo(), 4);
  Value locks = call("DBRLOCKLIST");
  ASSERT_TRUE(locks.isArray());
  EXPECT_EQ(arr(locks)->items.size(), 1u);

  // An exclusive open of a table others share fails with the sharing code.
  caught = Caught();
  // An exclusive open in a new area while two areas share the file raises EG_OPEN with OS code 32,
  // sets NETERR and leaves the new area unused.
  call("DBUSEAREA", {yes(), Value(), Value::string(p), str("three"), no()});
  EXPECT_EQ(caught.genCode, EG_OPEN);
  EXPECT_EQ(caught.osCode, 32);
  EXPECT_TRUE(call("NETERR").asBool());
  EXPECT_FALSE(call("USED").asBool());
}

// Record 2 is renamed and deleted before copying; the field list names the fields in lower case
// and in the other order, and the block keeps QTY up to 3.
TEST_F(RddFunctions, CopyToAndAppendFromMatchFieldsByName) {
  numbered(5);
  call("DBGOTO", {num(2)});
  call("FIELDPUT", {num(1), str("two")});
  call("DBDELETE");
  Value qtyAtMost3 = newNativeBlock(
      [](Ctx& c) { c.ret(Value::logical(call("FIELDGET", {num(2)}).asInt() <= 3)); }, "RDDTEST");
  Value list = newArray();
  arr(list)->items = {str("qty"), str("name")};
  std::string out = dir_.file("copy");
  call("__DBCOPY", {Value::string(out), list, qtyAtMost3});
  // With SET DELETED off, the deleted record 2 is copied, and it stays marked deleted in the copy.
  EXPECT_EQ(caught.count, 0);

  // The copy: records 1 to 3 with both fields, record 2 still deleted.
  call("DBUSEAREA", {no(), Value(), Value::string(out), Value(), no()});
  EXPECT_EQ(call("LASTREC").asInt(), 3);
  call("DBGOTO", {num(2)});
  // The copy keeps NAME's width, so the text is padded to 8 characters.
  EXPECT_EQ(call("FIELDGET", {num(1)}).str(), "two     ");
  EXPECT_TRUE(call("DELETED").asBool());

  // Appending the original's records 4 and 5 back into the copy.
  Value qtyAbove3 = newNativeBlock(
      [](Ctx& c) { c.ret(Value::logical(call("FIELDGET", {num(2)}).asInt() > 3)); }, "RDDTEST");
  // __DBAPP opens the source file itself, yet the copy's area is current again afterwards; of the
  // five source records only 4 and 5 pass the block, so the copy grows from 3 to 5.
  int copyArea = (int)call("SELECT").asInt();
  call("__DBAPP", {Value::string(dir_.file("nums")), Value(), qtyAbove3});
  EXPECT_EQ(call("SELECT").asInt(), copyArea);
  EXPECT_EQ(call("LASTREC").asInt(), 5);
  call("DBGOBOTTOM");
  EXPECT_EQ(call("FIELDGET", {num(2)}).asInt(), 5);
  EXPECT_EQ(caught.count, 0);
}

// Script code run by a walk (a DBEVAL block, a filter) may close the very
// table being walked: the walk stops and nothing is touched afterwards.
TEST_F(RddFunctions, ClosingTheTableFromInsideAWalkStopsIt) {
  numbered(6);
  int visits = 0;
  // The block closes the table on its second call; DBEVAL stops there instead of moving on, so
  // visits stays 2 and no error is raised.
  call("DBEVAL", {newNativeBlock(
                      [&](Ctx&) {
                        if (++visits == 2) call("DBCLOSEAREA");
                      },
                      "RDDTEST")});
  EXPECT_EQ(visits, 2);
  EXPECT_FALSE(call("USED").asBool());

  // A fresh six-record table is built at the same path and opened again for the second case.
  numbered(6);
  call("DBSETFILTER", {newNativeBlock(
                           [](Ctx& c) {
                             // The filter closes the table while DBGOTOP tests record 3, so the
                             // top search ends with the table closed and no record found.
                             if (call("RECNO").asInt() == 3) call("DBCLOSEAREA");
                             c.ret(Value::logical(false));
                           },
                           "RDDTEST")});
  call("DBGOTOP");
  EXPECT_FALSE(call("USED").asBool());
  // Neither close from inside a walk raised an error.
  EXPECT_EQ(caught.count, 0);
}

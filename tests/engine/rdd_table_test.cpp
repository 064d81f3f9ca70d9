// The DBF driver on real files: what it writes, what it reads back, what a
// crash or a full disk leaves, locks between two opens, and tables of other
// tools in both directions.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "rdd/dbf_table.h"
#include "rdd_test_support.h"
#include "vm/api.h"

using namespace xb;
using namespace xb::rdd;
using rddtest::TempDir;

namespace {

// The "name" field is given in lower case so the header check can confirm it is stored
// upper-cased. The widths 10+8+3+8+1+10 plus one deletion-flag byte give the 41-byte record the
// tests count with.
std::vector<FieldDesc> sampleFields() {
  return {{"name", 'C', 10, 0}, {"AMOUNT", 'N', 8, 2}, {"QTY", 'N', 3, 0},
          {"WHEN", 'D', 8, 0},  {"OK", 'L', 1, 0},     {"NOTES", 'M', 10, 0}};
}

// The memo file is created next to the table with the same base name, as new.dbt and f.fpt show,
// so tests can read it through the folder.
std::string makeTable(const TempDir& d, const std::string& name, MemoKind memo = MemoKind::Dbt) {
  std::string p = d.file(name);
  auto f = sampleFields();
  EXPECT_TRUE(DbfTable::create(p, f, memo));
  return p;
}

// On failure, `os` carries the errno of the failed open into the assertion message.
void openOk(DbfTable& t, const std::string& p, bool shared = false, bool readOnly = false) {
  int os = 0;
  ASSERT_EQ(t.open(p, shared, readOnly, os), DbfTable::OpenStatus::Ok) << p << " errno " << os;
}

// Fields are filled by position in the order sampleFields declares, so this helper only fits
// tables built from that list.
void appendRow(DbfTable& t, const char* name, double amount, int64_t qty, int32_t julian, bool ok,
               const std::string& memo) {
  bool busy = false;
  ASSERT_TRUE(t.append(busy));
  EXPECT_EQ(t.putField(0, Value::string(name)), PutStatus::Ok);
  EXPECT_EQ(t.putField(1, Value::number(amount)), PutStatus::Ok);
  EXPECT_EQ(t.putField(2, Value::integer(qty)), PutStatus::Ok);
  EXPECT_EQ(t.putField(3, Value::date(julian)), PutStatus::Ok);
  EXPECT_EQ(t.putField(4, Value::logical(ok)), PutStatus::Ok);
  EXPECT_EQ(t.putField(5, Value::string(memo)), PutStatus::Ok);
}

}  // namespace

TEST(RddTable, WritesTheStandardLayoutAndReadsItBack) {
  TempDir d;
  std::string p = makeTable(d, "new.dbf");
  std::string bytes = rddtest::readFile(p);
  // The header is 32 bytes, plus six 32-byte field descriptors, plus the 0x0D terminator and one
  // pad byte, giving 226. The file ends with a single 0x1A byte.
  ASSERT_EQ(bytes.size(), 227u);   // 32 + 6 * 32 + terminator and pad + EOF byte
  EXPECT_EQ((unsigned char)bytes[0], 0x83);
  // Bytes 8 and 9 hold the header length, low byte first.
  EXPECT_EQ((unsigned char)bytes[8] | ((unsigned char)bytes[9] << 8), 226);
  // Byte 10 holds the record length: 40 bytes of fields plus the deletion flag.
  EXPECT_EQ((unsigned char)bytes[10], 41);
  EXPECT_EQ(bytes.substr(32, 5), std::string("NAME\0", 5));   // names upper case
  EXPECT_EQ(bytes[224], 0x0D);
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(rddtest::readFile(d.file("new.dbt")).size(), 512u);

  int32_t leap = julianFromYmd(2024, 2, 29);
  {
    DbfTable t;
    openOk(t, p);
    EXPECT_EQ(t.recCount(), 0u);
    EXPECT_TRUE(t.atPhantom());
    appendRow(t, "Alpha", 12.345, 7, leap, true, "memo text\r\nline 2");
    appendRow(t, "a name longer than ten", -1.005, -99, 0, false, "");
    appendRow(t, "Gamma", 0.5, 999, leap + 1, true, std::string(2000, 'x'));
  }
  bytes = rddtest::readFile(p);
  ASSERT_EQ(bytes.size(), 226u + 3 * 41 + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  // The record is a space deletion flag, "Alpha" padded to 10, 12.345 rounded to "   12.35", "
  // 7", "20240229", "T", and memo block 1 right-aligned in 10 columns.
  EXPECT_EQ(bytes.substr(226, 41), " Alpha        12.35  720240229T         1");
  // The name is cut to 10 characters, and -1.005 is written as -1.01. A zero date and an empty
  // memo are left as spaces.
  EXPECT_EQ(bytes.substr(267, 41), " a name lon   -1.01-99        F          ");

  DbfTable t;
  openOk(t, p, true, true);
  ASSERT_EQ(t.recCount(), 3u);
  EXPECT_EQ(t.recNo(), 1u);
  EXPECT_EQ(t.getField(0).str(), "Alpha     ");
  Value amount = t.getField(1);
  EXPECT_DOUBLE_EQ(amount.asDouble(), 12.35);
  // Field width 8 minus 2 decimals minus the point leaves 5.
  EXPECT_EQ(amount.width, 5);   // digits before the point, as `?` expects
  EXPECT_EQ(amount.dec, 2);
  Value qty = t.getField(2);
  EXPECT_TRUE(qty.isInteger());
  EXPECT_EQ(qty.asInt(), 7);
  EXPECT_EQ(qty.width, 3);
  EXPECT_EQ(t.getField(3).u.dt.julian, leap);
  EXPECT_TRUE(t.getField(4).asBool());
  Value memo = t.getField(5);
  EXPECT_TRUE(memo.isMemo());
  EXPECT_EQ(memo.str(), "memo text\r\nline 2");
  t.goTo(2);
  EXPECT_EQ(t.getField(3).u.dt.julian, 0);   // blank date
  EXPECT_EQ(t.getField(5).str(), "");
  t.goTo(3);
  EXPECT_EQ(t.getField(5).str(), std::string(2000, 'x'));
  // Moving past the last record lands on the phantom record, which reads as blanks and zeros.
  t.goTo(4);
  EXPECT_TRUE(t.atPhantom());
  EXPECT_EQ(t.getField(0).str(), std::string(10, ' '));
  EXPECT_EQ(t.getField(2).asInt(), 0);
}

TEST(RddTable, RejectsValuesOfTheWrongTypeOrWidth) {
  TempDir d;
  std::string p = makeTable(d, "t.dbf");
  DbfTable t;
  openOk(t, p);
  bool busy;
  ASSERT_TRUE(t.append(busy));
  // Cases run in order against one appended record, so each `raw` is that field's bytes after that
  // write.
  struct Case {
    int field;
    Value v;
    PutStatus want;
    const char* raw;
  } cases[] = {
      {2, Value::integer(999), PutStatus::Ok, "999"},
      {2, Value::integer(-100), PutStatus::WidthError, "***"},
      {2, Value::number(2.6), PutStatus::Ok, "  3"},
      {1, Value::number(99999.999), PutStatus::WidthError, "********"},
      {1, Value::number(99999.99), PutStatus::Ok, "99999.99"},
      {1, Value::integer(5), PutStatus::Ok, "    5.00"},
      {0, Value::integer(5), PutStatus::TypeError, "          "},
      {3, Value::string("20240101"), PutStatus::TypeError, "        "},
      {4, Value(), PutStatus::TypeError, " "},
      {5, Value::logical(true), PutStatus::TypeError, "          "},
  };
  // A rejected type leaves the field blank. A value too wide for the field fills it with stars:
  // -100 needs 4 columns where QTY has 3, and 99999.999 rounds to 100000.00, which is 9 columns
  // where AMOUNT has 8.
  for (auto& c : cases) {
    EXPECT_EQ(t.putField(c.field, c.v), c.want) << c.raw;
    EXPECT_EQ(t.rawField(c.field), c.raw);
  }
  // A field that did not fit reads as zero, as the reference engine shows it.
  t.putField(2, Value::integer(12345));
  // The stars left by 12345 in the 3-wide QTY field read back as 0.
  EXPECT_EQ(t.getField(2).asInt(), 0);
}

TEST(RddTable, ReadsTheTableOfAnotherTool) {
  DbfTable t;
  openOk(t, rddtest::fixtureTable(), true, true);
  EXPECT_EQ(t.recCount(), 500u);
  // 32 + 11 × 32 + 2 gives 386 for the eleven fields.
  EXPECT_EQ(t.header().headerLen, 386);
  EXPECT_EQ(t.header().recordLen, 200);
  ASSERT_EQ(t.fields().size(), 11u);
  EXPECT_EQ(t.fields()[8].name, "AGE");
  EXPECT_EQ(t.fields()[10].len, 70u);
  t.goTo(3);
  EXPECT_EQ(t.getField(0).str(), "Reg                 ");
  EXPECT_EQ(t.getField(8).asInt(), 43);
  EXPECT_EQ(t.getField(9).asInt(), 82900);
  EXPECT_EQ(t.getField(6).u.dt.julian, julianFromYmd(1989, 5, 23));
  EXPECT_TRUE(t.getField(7).asBool());
  t.goTo(500);
  EXPECT_EQ(t.getField(1).str().substr(0, 6), "Dysert");
  // A read-only open refuses nothing on reading, and writing is the caller's check.
  EXPECT_TRUE(t.readOnly());
}

TEST(RddTable, FptMemosRoundTripAndReuseTheirBlocks) {
  TempDir d;
  std::string p = makeTable(d, "f.dbf", MemoKind::Fpt);
  EXPECT_EQ((unsigned char)rddtest::readFile(p)[0], 0xF5);
  DbfTable t;
  openOk(t, p);
  bool busy;
  ASSERT_TRUE(t.append(busy));
  // The 0x1A and NUL bytes inside check that FPT stores the memo by length rather than stopping at
  // a terminator.
  std::string bin("a\x1A" "b\0c", 5);   // FPT keeps any byte
  ASSERT_EQ(t.putField(5, Value::string(bin)), PutStatus::Ok);
  std::string first(t.rawField(5));
  ASSERT_EQ(t.putField(5, Value::string("short")), PutStatus::Ok);
  // The raw field holds the memo's block reference. It stays the same when the new text fits the
  // block already used.
  EXPECT_EQ(t.rawField(5), first);   // fits in the old block: written in place
  size_t before = rddtest::readFile(d.file("f.fpt")).size();
  // Text that no longer fits the old block gets new space, so the reference changes and the memo
  // file grows.
  ASSERT_EQ(t.putField(5, Value::string(std::string(300, 'y'))), PutStatus::Ok);
  EXPECT_NE(t.rawField(5), first);
  EXPECT_GT(rddtest::readFile(d.file("f.fpt")).size(), before);
  t.close();
  openOk(t, p);
  EXPECT_EQ(t.getField(5).str(), std::string(300, 'y'));
  ASSERT_EQ(t.putField(5, Value::string(bin)), PutStatus::Ok);
  t.goTo(1);
  EXPECT_EQ(t.getField(5).str(), bin);
}

TEST(RddTable, OpensWhatAnInterruptedAppendLeft) {
  TempDir d;
  std::string p = makeTable(d, "c.dbf");
  {
    DbfTable t;
    openOk(t, p);
    for (int i = 0; i < 5; ++i) appendRow(t, "row", i, i, 0, false, "");
  }
  // The header claims a sixth record of which only part reached the disk.
  std::string bytes = rddtest::readFile(p);
  // Byte 4 is the low byte of the record count. Setting it to 6 makes the header claim one record
  // more than was written.
  bytes[4] = 6;
  // The file keeps five whole records plus 17 bytes of a sixth, with no closing 0x1A byte.
  bytes.resize(226 + 5 * 41 + 17);
  {
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  DbfTable t;
  openOk(t, p);
  // The count comes from what the file length holds, not from the header's claim of 6.
  EXPECT_EQ(t.recCount(), 5u);
  appendRow(t, "sixth", 6, 6, 0, true, "");
  t.close();
  bytes = rddtest::readFile(p);
  // The append overwrites the partial record, so the file is whole again and ends in 0x1A.
  EXPECT_EQ(bytes.size(), 226u + 6 * 41 + 1);
  EXPECT_EQ(bytes[4], 6);
  openOk(t, p);
  t.goTo(6);
  EXPECT_EQ(t.getField(0).str(), "sixth     ");
}

TEST(RddTable, AFullDiskLeavesNoHalfRecord) {
  TempDir d;
  std::string p = makeTable(d, "full.dbf");
  DbfTable t;
  openOk(t, p);
  appendRow(t, "kept", 1, 1, 0, true, "");
  ASSERT_TRUE(t.flush());
  size_t size = rddtest::readFile(p).size();

  // A file size limit makes the next append's write fail part-way.
  auto old = signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit lim = saved;
  // The limit allows 20 bytes past the current size, but a new record needs 41 plus the EOF byte,
  // so the append's write runs out part-way. With SIGXFSZ ignored, the process survives and the
  // write fails instead.
  lim.rlim_cur = size + 20;
  setrlimit(RLIMIT_FSIZE, &lim);
  bool busy = false;
  // Evaluation stops at the first step that fails.
  bool ok = t.append(busy) && t.putField(0, Value::string("lost")) == PutStatus::Ok && t.flush();
  // The limit and signal handler are restored before any check, so later file writes in this
  // process are not cut short.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old);

  EXPECT_FALSE(ok);
  EXPECT_TRUE(t.takeWriteError());
  EXPECT_EQ(t.recCount(), 1u);
  std::string bytes = rddtest::readFile(p);
  // After the failure, the file is back to its earlier size and count, and still ends in 0x1A.
  EXPECT_EQ(bytes.size(), size);
  EXPECT_EQ(bytes[4], 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  t.close();
  openOk(t, p);
  EXPECT_EQ(t.recCount(), 1u);
  EXPECT_EQ(t.getField(0).str(), "kept      ");
}

TEST(RddTable, LocksConflictBetweenTwoOpens) {
  TempDir d;
  std::string p = makeTable(d, "l.dbf");
  {
    DbfTable t;
    openOk(t, p);
    for (int i = 0; i < 3; ++i) appendRow(t, "r", i, i, 0, false, "");
  }
  DbfTable a, b;
  openOk(a, p, true);
  openOk(b, p, true);
  EXPECT_TRUE(a.lockRecord(1));
  EXPECT_FALSE(b.lockRecord(1));
  EXPECT_TRUE(b.lockRecord(2));
  // The file lock needs every record free, and b still holds record 2.
  EXPECT_FALSE(a.lockFile());   // b holds record 2
  b.unlockAll();
  EXPECT_TRUE(a.lockFile());
  EXPECT_FALSE(b.lockRecord(3));
  bool busy = false;
  // b's append is refused and reported as busy, because a holds the file lock.
  EXPECT_FALSE(b.append(busy));   // the append lock lies inside the file lock
  EXPECT_TRUE(busy);
  a.unlockAll();
  EXPECT_TRUE(b.append(busy));
  // A successful append leaves the new record locked by the opener.
  EXPECT_TRUE(b.isRecordLocked(4));
  EXPECT_EQ(a.recCount(), 4u);   // a shared open sees the other's append

  // Exclusive against shared, both ways.
  DbfTable x;
  int os = 0;
  EXPECT_EQ(x.open(p, false, false, os), DbfTable::OpenStatus::ShareConflict);
  a.close();
  b.close();
  openOk(x, p);
  EXPECT_EQ(a.open(p, true, true, os), DbfTable::OpenStatus::ShareConflict);
  x.close();
  openOk(a, p, true, true);
}

TEST(RddTable, PackAndZapKeepTheFileWhole) {
  TempDir d;
  std::string p = makeTable(d, "p.dbf");
  DbfTable t;
  openOk(t, p);
  const char* names[] = {"one", "two", "three", "four", "five"};
  for (auto* n : names) appendRow(t, n, 0, 0, 0, false, n);
  // Records 1, 3 and 4 are marked deleted, leaving "two" and "five".
  for (uint32_t n : {1u, 3u, 4u}) {
    t.goTo(n);
    t.setDeleted(true);
  }
  ASSERT_TRUE(t.pack());
  EXPECT_EQ(t.recCount(), 2u);
  EXPECT_EQ(rddtest::readFile(p).size(), 226u + 2 * 41 + 1);
  t.goTo(2);
  EXPECT_EQ(t.getField(0).str(), "five      ");
  // After the pack, the memo still belongs to the record it was written with.
  EXPECT_EQ(t.getField(5).str(), "five");
  ASSERT_TRUE(t.zap());
  EXPECT_EQ(t.recCount(), 0u);
  EXPECT_TRUE(t.atPhantom());
  // After the zap, the file is the same 227 bytes as a fresh table.
  EXPECT_EQ(rddtest::readFile(p).size(), 227u);
}

// Another DBF reader (Debian's dbview) must read what we write.
TEST(RddTable, AnotherToolReadsOurTable) {
  const char* tool = "/usr/bin/dbview";
  // The test is skipped rather than failed when the tool is missing.
  if (access(tool, X_OK) != 0) GTEST_SKIP() << "dbview is not installed";
  TempDir d;
  std::string p = d.file("shared.dbf");
  std::vector<FieldDesc> f = {{"NAME", 'C', 12, 0}, {"PRICE", 'N', 9, 2}, {"QTY", 'N', 4, 0},
                              {"SINCE", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0}};
  ASSERT_TRUE(DbfTable::create(p, f, MemoKind::Dbt));
  {
    DbfTable t;
    openOk(t, p);
    bool busy;
    struct Row { const char* name; double price; int qty; int y, m, d; bool active; } rows[] = {
        {"Widget", 12.5, 3, 2023, 1, 31, true}, {"Gadget", -0.75, 120, 1999, 12, 1, false}};
    for (auto& r : rows) {
      ASSERT_TRUE(t.append(busy));
      t.putField(0, Value::string(r.name));
      t.putField(1, Value::number(r.price));
      t.putField(2, Value::integer(r.qty));
      t.putField(3, Value::date(julianFromYmd(r.y, r.m, r.d)));
      t.putField(4, Value::logical(r.active));
    }
    // The deleted "Gone" row must not appear in the expected output.
    ASSERT_TRUE(t.append(busy));   // a deleted record, which the tool leaves out
    t.putField(0, Value::string("Gone"));
    t.setDeleted(true);
  }
  std::string cmd = std::string(tool) + " -b -t -d '|' " + p + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  EXPECT_EQ(out, "Widget|12.50|3|20230131|T|\nGadget|-0.75|120|19991201|F|\n");
}

TEST(RddTable, DamagedFilesAreRefusedOrReadSafely) {
  TempDir d;
  auto write = [](const std::string& p, const std::string& bytes) {
    FILE* f = fopen(p.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  std::string good = rddtest::readFile(makeTable(d, "good.dbf", MemoKind::Fpt));
  std::string fieldsTooLong = good;
  // Byte 10 is the record length's low byte. The high byte is already 0, since 41 is below 256, so
  // this sets the length to 5, less than the 40 bytes of fields.
  fieldsTooLong[10] = 5;   // record length below the fields' total
  // Forty bytes hold the header and only part of the first field descriptor, with no 0x0D
  // terminator.
  std::string noTerminator = good.substr(0, 40);
  for (const std::string& bytes : {std::string("garbage"), fieldsTooLong, noTerminator}) {
    std::string p = d.file("bad.dbf");
    write(p, bytes);
    DbfTable t;
    int os = 0;
    EXPECT_EQ(t.open(p, false, true, os), DbfTable::OpenStatus::Damaged);
  }

  // A memo block whose length claims 4 GB gives what the file holds.
  std::string p = d.file("good.dbf");
  {
    DbfTable t;
    openOk(t, p);
    bool busy;
    ASSERT_TRUE(t.append(busy));
    ASSERT_EQ(t.putField(5, Value::string("short memo")), PutStatus::Ok);
  }
  std::string memo = rddtest::readFile(d.file("good.fpt"));
  // The memo's block starts at byte 512. Its big-endian length sits at bytes 4 to 7 of that block.
  // Setting the three high bytes to 0xFF, with the low byte still 10 for "short memo", makes the
  // length 0xFFFFFF0A.
  memo[512 + 4] = memo[512 + 5] = memo[512 + 6] = (char)0xFF;
  write(d.file("good.fpt"), memo);
  DbfTable t;
  openOk(t, p);
  // Only the first 10 characters are compared, because the read may return whatever else the file
  // holds after the memo.
  EXPECT_EQ(t.getField(5).str().substr(0, 10), "short memo");
}

// The index files on disk: NTX and CDX files written by scripts are checked
// byte by byte against the documented layouts by readers written here from
// those layouts, and a shared table's index written by one area is seen by
// another.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "index_support.h"

using indextest::run;

namespace {

// Reads a little-endian 16-bit value at a byte offset. le32 joins two such halves, and be32 reads
// the big-endian child pointers that cdxKeys follows down the compact tree.
uint32_t le16(const std::string& b, size_t at) { return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8); }
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
uint32_t be32(const std::string& b, size_t at) {
  return ((uint32_t)(unsigned char)b[at] << 24) | ((unsigned char)b[at + 1] << 16) | ((unsigned char)b[at + 2] << 8) |
         (unsigned char)b[at + 3];
}

// One entry as a reader gets it back: the key bytes as they appear in the file and the record
// number stored with them.
struct Key {
  std::string key;
  uint32_t rec;
};

// An in-order walk of an NTX page tree.
void ntxWalk(const std::string& f, uint32_t page, int keyLen, int maxItems, std::vector<Key>& out, int depth) {
  // The depth cap makes a looping child pointer fail the test instead of recursing without end.
  // The alignment and bounds checks come before any byte of the page is read.
  ASSERT_LT(depth, 10);
  ASSERT_EQ(page % 1024, 0u);
  ASSERT_LE(page + 1024, f.size());
  // A page opens with its key count. Then come count+1 two-byte item offsets, taken from the page
  // start. Each item holds a child page at +0, a record at +4 and the key at +8.
  int count = (int)le16(f, page);
  ASSERT_LE(count, maxItems);
  // The loop runs one item past count because the last item carries only the rightmost child. With
  // count 2 the order is: child0, key0, child1, key1, child2.
  for (int k = 0; k <= count; ++k) {
    uint32_t item = page + le16(f, page + 2 + 2 * k);
    uint32_t child = le32(f, item);
    if (child) ntxWalk(f, child, keyLen, maxItems, out, depth + 1);
    if (k < count) out.push_back({f.substr(item + 8, keyLen), le32(f, item + 4)});
  }
}

// The keys of a compact tree, from the leftmost leaf along the right links.
std::vector<Key> cdxKeys(const std::string& f, uint32_t root, int keyLen, char pad) {
  std::vector<Key> out;
  // Goes down from the root through the first entry's child pointer until a node has attribute bit
  // 2. That pointer is big-endian and sits after the key and four more bytes. The walk then runs
  // along the leaf level.
  uint32_t node = root;
  while (!(le16(f, node) & 2)) node = be32(f, node + 12 + keyLen + 4);
  // The right link read at +8 ends the chain with all bits set, after the last leaf.
  while (node != 0xFFFFFFFFu) {
    EXPECT_EQ(node % 512, 0u);
    int count = (int)le16(f, node);
    count = (int)le16(f, node + 2);
    // Each leaf packs its entries with its own widths: a record mask, bit counts for record and
    // duplicate fields, masks for duplicate and trailing counts, and the bytes per entry.
    uint32_t recMask = le32(f, node + 14);
    int recBits = (unsigned char)f[node + 20], dupBits = (unsigned char)f[node + 21];
    int dupMask = (unsigned char)f[node + 18], trailMask = (unsigned char)f[node + 19];
    int bytes = (unsigned char)f[node + 23];
    size_t end = node + 512;
    // prev starts empty in each leaf, so a key can only share leading bytes with earlier keys in
    // the same leaf.
    std::string prev;
    for (int i = 0; i < count; ++i) {
      uint64_t v = 0;
      // Entries lie from node+24 on, each `bytes` wide and little-endian. They are gathered into
      // one value before their fields are split off.
      for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | (unsigned char)f[node + 24 + i * bytes + b];
      // The record sits in the low recBits. Above it is the count of leading bytes shared with the
      // previous key, and above that the count of trailing pad bytes.
      int dup = (int)((v >> recBits) & dupMask), trail = (int)((v >> (recBits + dupBits)) & trailMask);
      // Only the differing middle of a key is stored, packed backward from the end of the node.
      // For example, with prev "C00001  " and key "C00002  ", dup is 5 and trail 2, so one byte,
      // '2', is taken.
      int len = keyLen - dup - trail;
      end -= len;
      std::string k = prev.substr(0, dup) + f.substr(end, len) + std::string(trail, pad);
      out.push_back({k, (uint32_t)(v & recMask)});
      prev = k;
    }
    // Used space is the 24-byte header, plus the packed entries, plus the key bytes taken from the
    // node's end.
    size_t used = 24 + (size_t)count * bytes + (node + 512 - end);
    EXPECT_EQ(le16(f, node + 12), 512 - used);   // the free-space field
    node = le32(f, node + 8);
  }
  return out;
}

// The CODE values, 'C' + (i*7919)%2003, are all distinct for i up to 2000, because 2003 is prime
// and 7919 is not a multiple of it. QTY takes 50 values, from -20.5 (i%50 == 0) to 28.5 (i%50 ==
// 49), 40 records each.
const char* kTable =
    "LOCAL i\n"
    "rddSetDefault( 'DBFNTX' )\n"
    "dbCreate( 'codes', { { 'CODE', 'C', 8, 0 }, { 'QTY', 'N', 6, 1 } } )\n"
    "USE codes\n"
    "FOR i := 1 TO 2000\n"
    "  APPEND BLANK\n"
    "  REPLACE CODE WITH 'C' + StrZero( ( i * 7919 ) % 2003, 5 ), QTY WITH ( i % 50 ) - 20.5\n"
    "NEXT\n";

TEST(IndexFiles, NtxPagesFollowTheLayout) {
  indextest::ScratchCwd cwd;
  std::string out = run(std::string(kTable) +
                        "INDEX ON CODE TO bycode\n"
                        "INDEX ON QTY TO byqty UNIQUE DESCENDING\n"
                        "? OrdKeyCount()\n"
                        "CLOSE\n");
  // The UNIQUE order keeps one key per QTY value, so its count is 50.
  EXPECT_EQ(out, "        50\n");
  std::string f = rddtest::readFile(cwd.file("bycode.ntx"));
  // The file must hold at least a header page and one node page.
  ASSERT_GE(f.size(), 2048u);
  EXPECT_EQ(le16(f, 0), 6u);         // type
  EXPECT_EQ(le16(f, 14), 8u);        // key size
  EXPECT_EQ(le16(f, 12), 16u);       // item size
  int maxItems = (int)le16(f, 18);
  // The half-page field must be exactly half of the maximum item count.
  EXPECT_EQ(le16(f, 20), (uint32_t)maxItems / 2);
  // The count word, maxItems+1 offsets and maxItems+1 sixteen-byte items must fit in one 1024-byte
  // page.
  EXPECT_LE(2 + 2 * (maxItems + 1) + (maxItems + 1) * 16, 1024);
  // The key expression is stored as NUL-terminated text from byte 22.
  EXPECT_EQ(std::string(f.c_str() + 22), "CODE");
  // Byte 278 is zero here, against 1 in the UNIQUE file checked below.
  EXPECT_EQ(f[278], 0);
  EXPECT_EQ(f.size() % 1024, 0u);
  std::vector<Key> keys;
  // The root page's offset is stored at byte 4.
  ntxWalk(f, le32(f, 4), 8, maxItems, keys, 0);
  ASSERT_EQ(keys.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; }));
  EXPECT_EQ(keys.front().key, "C00001  ");
  EXPECT_EQ(keys.front().rec, 1723u);   // ( 1723 * 7919 ) % 2003 == 1

  // Numbers as text that sorts: the digits of a negative one below '0'.
  std::string g = rddtest::readFile(cwd.file("byqty.ntx"));
  // The key width follows the field's six characters, decimal point included.
  EXPECT_EQ(le16(g, 14), 6u);
  EXPECT_EQ(le16(g, 16), 1u);   // decimals
  EXPECT_EQ(g[278], 1);         // unique
  EXPECT_EQ(g[280], 1);         // descend
  std::vector<Key> q;
  ntxWalk(g, le32(g, 4), 6, (int)le16(g, 18), q, 0);
  ASSERT_EQ(q.size(), 50u);
  EXPECT_EQ(q.front().key, ",,*,.'");   // -20.5: digits below '0'
  // The largest key, 28.5, is zero-padded to the field width, so the text sorts as the number
  // does.
  EXPECT_EQ(q.back().key, "0028.5");
}

TEST(IndexFiles, CdxTagsFollowTheLayout) {
  indextest::ScratchCwd cwd;
  // The table is built with NTX, then reopened with CDX so the three tags go into one compound
  // file.
  std::string out = run(std::string(kTable) + "CLOSE\nrddSetDefault( 'DBFCDX' )\nUSE codes\n" +
                        "INDEX ON CODE TAG code\n"
                        "INDEX ON QTY TAG qty DESCENDING\n"
                        "INDEX ON CODE TAG few UNIQUE FOR QTY > 25\n"
                        "CLOSE\n"
                        "USE codes\n"                       // the compound file opens with the table
                        "? OrdCount(), OrdName( 1 ), OrdName( 3 ), OrdFor( 3 ), IndexOrd()\n"
                        "SET ORDER TO TAG qty\n"
                        "GO TOP\n"
                        "? QTY, OrdKeyCount( 'FEW' )\n"
                        "CLOSE\n");
  // FEW counts 160. QTY > 25 holds for the four values 25.5 to 28.5, each on 40 records, and
  // UNIQUE on the distinct codes drops none. IndexOrd() is 0 because opening the table sets no
  // controlling order.
  EXPECT_EQ(out, "         3 CODE FEW QTY > 25          0\n  28.5        160\n");
  // Bit 0 of table header byte 28 marks that a compound index goes with the table.
  EXPECT_EQ(rddtest::readFile(cwd.file("codes.dbf"))[28] & 1, 1);   // has its own compound index
  std::string f = rddtest::readFile(cwd.file("codes.cdx"));
  ASSERT_GE(f.size(), 1024u * 4);
  EXPECT_EQ(f.size() % 512, 0u);
  // The tag directory keys are 10 bytes wide.
  EXPECT_EQ(le16(f, 12), 10u);                       // tag names
  EXPECT_EQ((unsigned char)f[14], 0xE0u);            // compact, compound, directory
  // The tag directory is itself a compact tree rooted at the offset in byte 0. Its keys are
  // space-padded tag names, and each record is the offset of that tag's header.
  std::vector<Key> tags = cdxKeys(f, le32(f, 0), 10, ' ');
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0].key, "CODE      ");
  EXPECT_EQ(tags[1].key, "FEW       ");
  EXPECT_EQ(tags[2].key, "QTY       ");
  for (const Key& t : tags) {
    // Each tag header is one 512-byte page, followed by a page that holds its expression texts.
    const size_t h = t.rec;
    ASSERT_LE(h + 1024, f.size());
    std::string name = t.key.substr(0, t.key.find(' '));
    int keyLen = (int)le16(f, h + 12);
    // The key expression is read as text from h+512, at the offset stored at h+508.
    std::string expr(f.c_str() + h + 512 + le16(f, h + 508));
    if (name == "CODE") {
      EXPECT_EQ((unsigned char)f[h + 14], 0x60u);
      EXPECT_EQ(keyLen, 8);
      EXPECT_EQ(expr, "CODE");
      std::vector<Key> keys = cdxKeys(f, le32(f, h), keyLen, ' ');
      ASSERT_EQ(keys.size(), 2000u);
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; }));
      EXPECT_EQ(keys.front().rec, 1723u);
    } else if (name == "QTY") {
      EXPECT_EQ(keyLen, 8);
      EXPECT_EQ(le16(f, h + 502), 1u);   // descending
      // Numeric keys are binary, so trailing pad bytes are filled with NUL, not space.
      std::vector<Key> keys = cdxKeys(f, le32(f, h), keyLen, '\0');
      ASSERT_EQ(keys.size(), 2000u);
      // Eight-byte doubles that sort: the top bit set for positives.
      EXPECT_EQ((unsigned char)keys.front().key[0], 0x3Fu);
      // The leaf chain is expected to run from a key without the top bit to one with it, so this
      // DESCENDING tag's keys lie in ascending byte order in the file.
      EXPECT_EQ((unsigned char)keys.back().key[0], 0xC0u);
    } else {
      EXPECT_EQ((unsigned char)f[h + 14], 0x69u);   // unique, FOR
      EXPECT_EQ(std::string(f.c_str() + h + 512 + le16(f, h + 504)), "QTY > 25");
      // 160 keys, matching OrdKeyCount( 'FEW' ) in the script output.
      EXPECT_EQ(cdxKeys(f, le32(f, h), keyLen, ' ').size(), 160u);
    }
  }
}

TEST(IndexFiles, ASharedIndexChangedByOneAreaIsSeenByAnother) {
  indextest::ScratchCwd cwd;
  // Two aliases share one table and one NTX file. Area one's append must show up in area two's
  // seek and count, and area two's change must show up in area one's walk.
  std::string out = run(std::string(kTable) +
                        "INDEX ON CODE TO bycode\n"
                        "CLOSE\n"
                        "USE codes SHARED NEW ALIAS one INDEX bycode\n"
                        "USE codes SHARED NEW ALIAS two INDEX bycode\n"
                        "SELECT one\n"
                        "APPEND BLANK\n"
                        "REPLACE CODE WITH 'A'\n"
                        "dbUnlock()\n"
                        "SELECT two\n"
                        "? dbSeek( 'A' ), RecNo(), OrdKeyCount()\n"
                        "GO 5\n"
                        "IF RLock()\n"
                        "  REPLACE CODE WITH 'B'\n"
                        "  dbUnlock()\n"
                        "ENDIF\n"
                        "SELECT one\n"
                        "GO TOP\n"
                        "? RecNo(), CODE\n"
                        "SKIP\n"
                        "? RecNo(), CODE\n"
                        "CLOSE ALL\n");
  // 'A' sorts before every 'C' code, so record 2001 comes first in area one. Record 5, renamed
  // 'B', follows it.
  EXPECT_EQ(out, ".T.       2001       2001\n      2001 A       \n         5 B       \n");
}

// Two processes append to one shared table at once: the index lock makes
// each key change a whole read-change-write, so no process's keys are lost.
TEST(IndexFiles, TwoProcessesAppendingKeepEveryKey) {
  indextest::ScratchCwd cwd;
  run("rddSetDefault( 'DBFNTX' )\n"
      "dbCreate( 'log', { { 'WHO', 'C', 1, 0 }, { 'N', 'N', 5, 0 } } )\n"
      "USE log\n"
      "INDEX ON WHO + Str( N, 5 ) TO logkey\n"
      "CLOSE\n");
  // The log table and its index start empty. Each process then appends 150 records of its own, and
  // the check below counts both sets.
  indextest::appendFromTwoProcesses("USE log SHARED VIA 'DBFNTX' INDEX logkey");
  std::string out = run("LOCAL i, nA := 0, nB := 0\n"
                        "USE log VIA 'DBFNTX' INDEX logkey\n"
                        "FOR i := 1 TO 150\n"
                        "  nA += iif( dbSeek( 'A' + Str( i, 5 ) ), 1, 0 )\n"
                        "  nB += iif( dbSeek( 'B' + Str( i, 5 ) ), 1, 0 )\n"
                        "NEXT\n"
                        "? LastRec(), OrdKeyCount(), nA, nB\n"
                        "CLOSE\n");
  // 300 records and 300 keys, with all 150 of each writer found by seek.
  EXPECT_EQ(out, "       300        300        150        150\n");
}

// Another program's index reader (Debian's libdbd-xbase-perl) reads what we
// write: the key count, the first and the last key with their records.
TEST(IndexFiles, AnotherReaderReadsOurIndexes) {
  // Skips, rather than fails, when the Perl module cannot be loaded.
  if (system("perl -MXBase::Index -e 1 2>/dev/null") != 0) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  indextest::ScratchCwd cwd;
  run(std::string(kTable) +
      "INDEX ON CODE TO bycode\n"
      "INDEX ON QTY TO byqty\n"
      "CLOSE\n"
      "rddSetDefault( 'DBFCDX' )\n"
      "USE codes\n"
      "INDEX ON CODE TAG code\n"
      "INDEX ON QTY TAG qty\n"
      "CLOSE\n");
  // The helper script prints "count|first|last", where first and last are each a key and its
  // record joined by a space.
  std::ofstream(cwd.file("rd.pl")) << "use XBase::Index;\n"
                                      "my ($file, $type, $tag) = @ARGV;\n"
                                      "my $i = new XBase::Index($file, type => $type, $tag ? (tag => $tag) : ()) or die;\n"
                                      "$i->prepare_select;\n"
                                      "my ($n, $first, $last) = (0);\n"
                                      "while (my @d = $i->fetch) { $first //= \"@d\"; $last = \"@d\"; $n++; }\n"
                                      "print \"$n|$first|$last\\n\";\n";
  // Runs the helper script and collects its output. Error text is merged in, so a reader's failure
  // shows up in the compared string. If the pipe fails to open, the empty result makes the checks
  // fail.
  auto read = [](const std::string& args) {
    std::string out;
    FILE* p = popen(("perl rd.pl " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
  };
  // The last code is C02002 on record 280, since 280*7919 = 2003*1106 + 2002.
  EXPECT_EQ(read("bycode.ntx C"), "2000|C00001   1723|C02002   280\n");
  // -20.5 first occurs on record 50 and 28.5 last on record 1999. Equal keys follow record order,
  // so these are the ends of the run.
  EXPECT_EQ(read("byqty.ntx N"), "2000|-20.5 50|28.5 1999\n");
  // The CDX tags must give the same count, ends and records as the NTX files.
  EXPECT_EQ(read("codes.cdx C CODE"), "2000|C00001 1723|C02002 280\n");
  EXPECT_EQ(read("codes.cdx N QTY"), "2000|-20.5 50|28.5 1999\n");
}

}  // namespace

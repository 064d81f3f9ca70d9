// The DBFNSX driver's compound index files: scripts behave as with DBFCDX
// (the same printed results for the same work), the file on disk follows
// the documented page layout, the structural file opens with its table,
// two processes share one file, and a damaged file is an open error.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "index_support.h"
#include "rdd/nsx_file.h"

using indextest::run;

namespace {

std::string readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

uint32_t le16(const std::string& b, size_t at) { return (unsigned char)b[at] | ((unsigned char)b[at + 1] << 8); }
uint32_t le32(const std::string& b, size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
void setLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (char)(v >> (8 * i));
}

// The documented checksum: FNV-1a over the file with bytes 20..23 as zeros.
void reseal(std::string& f) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < f.size(); ++i) h = (h ^ (i >= 20 && i < 24 ? 0u : (unsigned char)f[i])) * 16777619u;
  setLe32(f, 20, h);
}

// A table of 3000 records; CODE repeats (about 1000 different values), NUM
// is a permutation with negatives, DAY spreads over some years.
std::string table(const std::string& rdd) {
  return "LOCAL i, n, e, c, aTags\n"
         "rddSetDefault( '" + rdd + "' )\n"
         "dbCreate( 'items', { { 'CODE', 'C', 6, 0 }, { 'NUM', 'N', 8, 2 }, { 'DAY', 'D', 8, 0 }, { 'OK', 'L', 1, 0 } } )\n"
         "USE items\n"
         "FOR i := 1 TO 3000\n"
         "  APPEND BLANK\n"
         "  REPLACE CODE WITH 'K' + StrZero( ( i * 7919 ) % 1009, 4 ), NUM WITH ( ( i * 4001 ) % 3001 ) / 4 - 300,"
         " DAY WITH 0d20200101 + ( i * 37 ) % 1500, OK WITH i % 3 == 0\n"
         "NEXT\n";
}

// A digest of the current order: how many records a walk meets and a sum
// that depends on their sequence, plus the first and last records.
const char* kDigest =
    "FUNCTION Digest()\n"
    "  LOCAL n := 0, s := 0, cFirst := '', nLast := 0\n"
    "  GO TOP\n"
    "  DO WHILE ! Eof()\n"
    "    n++\n"
    "    s := ( s * 31 + RecNo() ) % 1000003\n"
    "    IF n <= 3\n"
    "      cFirst += hb_ntos( RecNo() ) + ' '\n"
    "    ENDIF\n"
    "    nLast := RecNo()\n"
    "    SKIP\n"
    "  ENDDO\n"
    "RETURN hb_ntos( n ) + '/' + hb_ntos( s ) + '/' + cFirst + hb_ntos( nLast )\n";

std::string runWith(const std::string& rdd, const std::string& body) {
  indextest::ScratchCwd cwd;
  return run(table(rdd) + "ErrorBlock( {| e | QOut( 'Error:', e:description, e:operation ), Break( e ) } )\n" + body + "\nRETURN\n" + kDigest + "PROCEDURE Dummy()");
}

struct ParityCase {
  const char* name;
  const char* body;
};

// Each case runs on both drivers; the compound file kinds must agree on
// every printed result.
const ParityCase kParity[] = {
    {"multi-tag build and walks",
     "INDEX ON CODE TAG code\n"
     "INDEX ON NUM TAG num\n"
     "INDEX ON DAY TAG day DESCENDING\n"
     "INDEX ON CODE TAG ucode UNIQUE\n"
     "INDEX ON CODE + Str( NUM, 8, 2 ) TAG odd FOR OK\n"
     "INDEX ON OK TAG flag\n"
     "? OrdCount(), OrdBagName( 1 ) == OrdBagName( 6 )\n"
     "FOR i := 1 TO OrdCount()\n"
     "  ordSetFocus( i )\n"
     "  ? OrdName(), OrdKey(), OrdFor(), OrdKeyCount(), OrdIsUnique(), OrdDescend(), Digest()\n"
     "NEXT\n"},
    {"seeks: exact, soft, last, numbers and dates",
     "INDEX ON CODE TAG code\n"
     "INDEX ON NUM TAG num\n"
     "INDEX ON DAY TAG day DESCENDING\n"
     "ordSetFocus( 'code' )\n"
     "? dbSeek( 'K0500' ), RecNo(), CODE\n"
     "? dbSeek( 'K0500', .F., .T. ), RecNo()\n"
     "? dbSeek( 'K05' ), RecNo(), dbSeek( 'K05', , .T. ), RecNo()\n"
     "? dbSeek( 'K1008X' ), Eof(), dbSeek( 'K1008X', .T. ), Eof(), RecNo()\n"
     "? dbSeek( 'A', .T. ), RecNo(), CODE\n"
     "ordSetFocus( 'num' )\n"
     "? dbSeek( -300 ), RecNo(), dbSeek( 10.25 ), RecNo(), dbSeek( 10.3, .T. ), NUM\n"
     "ordSetFocus( 'day' )\n"
     "? dbSeek( 0d20210315 ), RecNo(), dbSeek( 0d20190101, .T. ), Eof(), dbSeek( 0d20300101, .T. ), DAY\n"
     "SKIP -1\n"
     "? Bof(), RecNo()\n"},
    {"scopes and key positions",
     "INDEX ON CODE TAG code\n"
     "INDEX ON NUM TAG num\n"
     "ordSetFocus( 1 )\n"
     "ordScope( 0, 'K01' )\n"
     "ordScope( 1, 'K02' )\n"
     "? OrdKeyCount(), Digest()\n"
     "GO BOTTOM\n"
     "? CODE, OrdKeyNo(), OrdKeyGoto( 5 ), CODE, OrdKeyNo()\n"
     "? dbSeek( 'K03' ), Eof(), dbSeek( 'K015' ), CODE\n"
     "SKIP 10000\n"
     "? Eof()\n"
     "ordScope( 0, Nil )\n"
     "ordScope( 1, Nil )\n"
     "SET ORDER TO TAG num\n"
     "SET SCOPE TO -10, 10\n"
     "? OrdKeyCount(), Digest(), OrdScope( 0 ), OrdScope( 1 )\n"
     "SET SCOPE TO\n"
     "SET FILTER TO OK\n"
     "? OrdKeyCount(), Digest()\n"},
    {"keys follow replace, append, delete, pack, zap",
     "INDEX ON CODE TAG code\n"
     "INDEX ON NUM TAG num DESCENDING\n"
     "GO 10\n"
     "REPLACE CODE WITH 'A0000', NUM WITH 99999\n"
     "SET ORDER TO 1\n"
     "GO TOP\n"
     "? RecNo(), CODE\n"
     "SET ORDER TO 2\n"
     "GO TOP\n"
     "? RecNo(), NUM\n"
     "APPEND BLANK\n"
     "REPLACE CODE WITH 'ZZZ', NUM WITH -9999\n"
     "GO BOTTOM\n"
     "? RecNo(), OrdKeyCount()\n"
     "FOR i := 1 TO 3000 STEP 2\n"
     "  GO i\n"
     "  DELETE\n"
     "NEXT\n"
     "PACK\n"
     "? LastRec(), OrdKeyCount(), Digest()\n"
     "SET ORDER TO 1\n"
     "? OrdKeyCount(), Digest(), dbSeek( 'ZZZ' ), RecNo()\n"
     "CLOSE\n"
     "USE items\n"
     "? OrdCount(), IndexOrd(), OrdName( 1 ), OrdName( 2 )\n"
     "SET ORDER TO 2\n"
     "? OrdKeyCount(), Digest()\n"
     "ZAP\n"
     "? OrdKeyCount(), LastRec()\n"
     "APPEND BLANK\n"
     "REPLACE CODE WITH 'NEW'\n"
     "SET ORDER TO 1\n"
     "? OrdKeyCount(), dbSeek( 'NEW' )\n"},
    {"bags: add, focus, destroy, reindex, while",
     "INDEX ON CODE TAG code\n"
     "INDEX ON NUM TAG num TO other\n"
     "INDEX ON DAY TAG day TO other\n"
     "? OrdCount(), hb_FNameName( OrdBagName( 2 ) ), hb_FNameName( OrdBagName( 3 ) )\n"
     "CLOSE\n"
     "USE items\n"
     "? OrdCount(), IndexOrd()\n"
     "ordListAdd( 'other' )\n"
     "? OrdCount(), IndexOrd(), OrdName( 2 ), OrdName( 3 )\n"
     "ordSetFocus( 'day', 'other' )\n"
     "? IndexOrd(), Digest()\n"
     "ordDestroy( 'num', 'other' )\n"
     "? OrdCount(), OrdName( 2 ), IndexOrd()\n"
     "ordListClear()\n"
     "? OrdCount()\n"
     "REINDEX\n"
     "? OrdCount(), OrdKeyCount( 1 )\n"
     "GO 100\n"
     "ordCondSet( , , , {|| RecNo() < 200 }, , , RecNo() )\n"
     "ordCreate( , 'part', 'CODE' )\n"
     "? OrdKeyCount(), Digest()\n"},
};

TEST(NsxIndex, ScriptsSeeWhatTheyWouldSeeWithCdx) {
  for (const ParityCase& c : kParity) {
    SCOPED_TRACE(c.name);
    std::string cdx = runWith("DBFCDX", c.body), nsx = runWith("DBFNSX", c.body);
    EXPECT_NE(cdx.find('\n'), std::string::npos);
    EXPECT_EQ(cdx.find("rror"), std::string::npos) << cdx;
    EXPECT_EQ(nsx, cdx);
  }
}

TEST(NsxIndex, StructuralFileOpensWithItsTable) {
  indextest::ScratchCwd cwd;
  std::string out = run(table("DBFNSX") +
                        "INDEX ON CODE TAG code\n"
                        "INDEX ON NUM TAG num\n"
                        "INDEX ON CODE TAG twelvechars12\n"
                        "? OrdBagExt(), rddInfo( 7 ), dbOrderInfo( 8 ), File( 'items.nsx' ), File( 'items.cdx' )\n"
                        "? OrdName( 3 ), dbOrderInfo( 114 ), OrdKeyCount( 2 )\n"
                        "CLOSE\n"
                        "USE items SHARED\n"
                        "? OrdCount(), IndexOrd(), OrdKey( 2 )\n"
                        "SET ORDER TO 1\n"
                        "? dbSeek( 'K0001' ), RecNo()\n"
                        "SET ORDER TO TAG num\n"
                        "GO TOP\n"
                        "? RecNo(), NUM, OrdKeyVal() == NUM\n"
                        "CLOSE\n");
  EXPECT_EQ(out,
            ".nsx .nsx .nsx .T. .F.\n"
            "TWELVECHARS .T.       3000\n"
            "         3          0 NUM\n"
            ".T.        244\n"
            "      2998  -299.75 .T.\n");
  std::string dbf = readFile(cwd.file("items.dbf"));
  ASSERT_GT(dbf.size(), 32u);
  EXPECT_EQ(dbf[28] & 1, 1);   // the table says it has a production index
}

TEST(NsxIndex, CustomOrdersKeepTheirKeysAcrossReopening) {
  indextest::ScratchCwd cwd;
  std::string out = run(table("DBFNSX") +
                        "INDEX ON CODE TAG mine CUSTOM\n"
                        "? OrdCustom(), OrdKeyCount()\n"
                        "GO 7\n"
                        "? OrdKeyAdd(), OrdKeyAdd()\n"
                        "GO 3\n"
                        "? OrdKeyAdd(), OrdKeyCount()\n"
                        "REPLACE CODE WITH 'A'\n"         // a custom order's keys stay as added
                        "CLOSE\n"
                        "USE items\n"
                        "SET ORDER TO 1\n"
                        "? OrdCustom(), OrdKeyCount(), Walk()\n"
                        "GO 7\n"
                        "? OrdKeyDel(), OrdKeyCount()\n"
                        "CLOSE\n");
  EXPECT_EQ(out,
            ".T.          0\n"
            ".T. .F.\n"
            ".T.          2\n"
            ".T.          2 3 7 \n"
            ".T.          1\n");
}

// The file is read back with a walker written from the documented layout.
TEST(NsxIndex, FileFollowsTheDocumentedLayout) {
  indextest::ScratchCwd cwd;
  run(table("DBFNSX") +
      "INDEX ON CODE TAG code\n"
      "INDEX ON NUM TAG num DESCENDING FOR NUM > 0\n"
      "CLOSE\n");
  std::string f = readFile(cwd.file("items.nsx"));
  ASSERT_GE(f.size(), 4u * 1024);
  EXPECT_EQ(f.substr(0, 4), std::string("NSX\x1A"));
  EXPECT_EQ(le16(f, 4), 1u);
  ASSERT_EQ(le16(f, 6), 2u);
  EXPECT_EQ(le16(f, 12), 1024u);
  EXPECT_EQ(le32(f, 16), f.size() / 1024);
  EXPECT_EQ(f.substr(32, 5), std::string("CODE\0", 5));
  EXPECT_EQ(f.substr(48, 4), std::string("NUM\0", 4));

  // The CODE tag.
  uint32_t h = le32(f, 32 + 12);
  ASSERT_TRUE(h % 1024 == 0 && h + 1024 <= f.size());
  EXPECT_EQ(le16(f, h + 8), 6u);
  EXPECT_EQ(f[h + 10], 'C');
  EXPECT_EQ(le32(f, h + 4), 3000u);
  EXPECT_EQ(f.substr(h + 32, 5), std::string("CODE\0", 5));
  int depth = (unsigned char)f[h + 13];
  ASSERT_GE(depth, 2);   // 3000 keys do not fit one page
  using Entry = std::pair<std::string, uint32_t>;
  auto leafEntries = [&](uint32_t node) {
    std::vector<Entry> out;
    size_t at = node + 12;
    std::string prev;
    for (uint32_t i = 0, n = le16(f, node + 2); i < n && at + 6 <= node + 1024u; ++i) {
      int dup = (unsigned char)f[at + 4], len = (unsigned char)f[at + 5];
      std::string k = prev.substr(0, dup) + f.substr(at + 6, len);
      k.resize(6, ' ');
      out.push_back({k, le32(f, at)});
      prev = k;
      at += 6 + len;
    }
    EXPECT_LE(at, node + 1024u);
    return out;
  };
  // Down the left edge; on the way every branch entry carries the last key
  // and record under its child.
  uint32_t node = le32(f, h);
  for (int d = depth; d > 1; --d) {
    ASSERT_EQ(f[node], 2);
    ASSERT_GT(le16(f, node + 2), 0u);
    for (uint32_t i = 0, n = le16(f, node + 2); i < n; ++i) {
      size_t at = node + 12 + i * (6 + 8);
      uint32_t last = le32(f, at);
      while (f[last] == 2) last = le32(f, last + 12 + (le16(f, last + 2) - 1) * (6 + 8));
      ASSERT_EQ(f[last], 1);
      Entry want = leafEntries(last).back();
      EXPECT_EQ(f.substr(at + 8, 6), want.first);
      EXPECT_EQ(le32(f, at + 4), want.second);
    }
    node = le32(f, node + 12);
  }
  // Along the leaves: every key in order, the leaves chained both ways.
  std::vector<Entry> keys;
  uint32_t prevLeaf = 0;
  while (node) {
    ASSERT_EQ(f[node], 1);
    EXPECT_EQ(le32(f, node + 8), prevLeaf);
    for (Entry& e : leafEntries(node)) keys.push_back(e);
    prevLeaf = node;
    node = le32(f, node + 4);
  }
  ASSERT_EQ(keys.size(), 3000u);
  for (size_t i = 1; i < keys.size(); ++i) ASSERT_LT(keys[i - 1], keys[i]) << i;
  for (auto& [k, rec] : keys) {
    char want[8];
    snprintf(want, sizeof want, "K%04u ", (rec * 7919u) % 1009u);
    ASSERT_EQ(k, want) << rec;
  }

  // The NUM tag: flags and its FOR expression after the key expression.
  uint32_t h2 = le32(f, 48 + 12);
  EXPECT_EQ(f[h2 + 10], 'N');
  EXPECT_EQ(le16(f, h2 + 8), 8u);
  EXPECT_EQ((unsigned char)f[h2 + 12], 2u | 8u);
  EXPECT_EQ(f.substr(h2 + 32, 11), std::string("NUM\0NUM > 0", 11));
}

TEST(NsxIndex, TwoProcessesAppendingKeepEveryKey) {
  indextest::ScratchCwd cwd;
  run("rddSetDefault( 'DBFNSX' )\n"
      "dbCreate( 'log', { { 'WHO', 'C', 1, 0 }, { 'N', 'N', 5, 0 } } )\n"
      "USE log\n"
      "INDEX ON WHO + Str( N, 5 ) TAG bykey\n"
      "INDEX ON N TAG byn\n"
      "CLOSE\n");
  indextest::appendFromTwoProcesses("USE log SHARED VIA 'DBFNSX'");
  std::string out = run("LOCAL i, nA := 0, nB := 0\n"
                        "USE log VIA 'DBFNSX'\n"
                        "SET ORDER TO TAG bykey\n"
                        "FOR i := 1 TO 150\n"
                        "  nA += iif( dbSeek( 'A' + Str( i, 5 ) ), 1, 0 )\n"
                        "  nB += iif( dbSeek( 'B' + Str( i, 5 ) ), 1, 0 )\n"
                        "NEXT\n"
                        "? LastRec(), OrdKeyCount(), nA, nB, OrdKeyCount( 'byn' )\n"
                        "CLOSE\n");
  EXPECT_EQ(out, "       300        300        150        150        300\n");
}

// A truncated or damaged file is refused as a whole, with the driver's
// corruption error from ORDLISTADD; the area stays usable.
TEST(NsxIndex, DamagedFilesAreOpenErrors) {
  indextest::ScratchCwd cwd;
  run(table("DBFNSX") +
      "INDEX ON CODE TAG code TO good\n"
      "INDEX ON DAY TAG day TO good\n"
      "CLOSE\n");
  const std::string good = readFile(cwd.file("good.nsx"));
  ASSERT_GT(good.size(), 8u * 1024);
  std::vector<std::unique_ptr<xb::rdd::IndexOrder>> tags;
  ASSERT_TRUE(xb::rdd::readNsx(cwd.file("good.nsx"), tags));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[1]->size(), 3000);

  // Cut short anywhere, or one byte changed.
  std::vector<std::string> bad;
  for (size_t cut : {size_t(0), size_t(11), size_t(1024), size_t(2048), good.size() / 2, good.size() - 1024,
                     good.size() - 1})
    bad.push_back(good.substr(0, cut));
  for (size_t at : {size_t(3), size_t(9), size_t(40), size_t(1030), good.size() - 100}) {
    bad.push_back(good);
    bad.back()[at] ^= 0x40;
  }
  // Structural damage behind a valid checksum: each must be caught by the
  // reader's own checks.
  auto sealed = [&](auto change) {
    std::string f = good;
    change(f);
    reseal(f);
    bad.push_back(f);
  };
  uint32_t h = le32(good, 32 + 12);
  uint32_t root = le32(good, h);
  sealed([&](std::string& f) { setLe32(f, h, 12345); });                 // root not on a page
  sealed([&](std::string& f) { setLe32(f, h, (uint32_t)f.size()); });    // root past the end
  sealed([&](std::string& f) { setLe32(f, h + 4, 2999); });              // key count wrong
  sealed([&](std::string& f) { setLe32(f, h + 4, 0xFFFFFFF0u); });
  sealed([&](std::string& f) { f[h + 13] = 40; });                       // depth absurd
  sealed([&](std::string& f) { f[h + 13] = 1; });                        // a branch taken for a leaf
  sealed([&](std::string& f) { f[h + 8] = 0; });                          // key length 0
  sealed([&](std::string& f) { f[h + 10] = 'X'; });                       // key type unknown
  sealed([&](std::string& f) { setLe32(f, 32 + 12, 0); });                // directory points at the header
  sealed([&](std::string& f) { f[6] = 70; });                             // too many tags
  sealed([&](std::string& f) {                                            // a leaf chained to itself
    uint32_t n = root;
    while (f[n] == 2) n = le32(f, n + 12);
    setLe32(f, n + 4, n);
  });
  sealed([&](std::string& f) {                                            // leaf entry overruns the page
    uint32_t n = root;
    while (f[n] == 2) n = le32(f, n + 12);
    f[n + 2] = (char)0xFF, f[n + 3] = 0x7F;
  });
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    writeFile(cwd.file("bad.nsx"), bad[i]);
    errno = 0;
    EXPECT_FALSE(xb::rdd::readNsx(cwd.file("bad.nsx"), tags));
    EXPECT_EQ(errno, EINVAL);
  }

  writeFile(cwd.file("bad.nsx"), good.substr(0, good.size() / 2));
  std::string out = run("LOCAL e, cBag\n"
                        "rddSetDefault( 'DBFNSX' )\n"
                        "dbCreate( 'nums', { { 'CODE', 'N', 5, 0 } } )\n"
                        "USE nums\n"
                        "INDEX ON CODE TAG code TO numcode\n"    // a key of another type than items' CODE
                        "CLOSE\n"
                        "USE items\n"
                        "FOR EACH cBag IN { 'bad', 'numcode' }\n"
                        "  BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
                        "    ordListAdd( cBag )\n"
                        "  RECOVER USING e\n"
                        "    ? e:description, e:genCode, e:subCode, e:subSystem, cBag + '.nsx' $ e:filename\n"
                        "  END SEQUENCE\n"
                        "NEXT\n"
                        "? OrdCount()\n"
                        "ordListAdd( 'good' )\n"
                        "? OrdCount(), dbSeek( 'K0007' ), RecNo()\n"
                        "INDEX ON CODE TAG fresh TO bad\n"      // a new order replaces the damaged file
                        "CLOSE\n"
                        "USE items INDEX bad\n"
                        "? OrdCount(), OrdName( 1 ), OrdKeyCount()\n"
                        "CLOSE\n");
  EXPECT_EQ(out,
            "Corruption detected         32       1012 DBFNSX .T.\n"
            "Corruption detected         32       1012 DBFNSX .T.\n"
            "         0\n"
            "         2 .T.        699\n"
            "         1 FRESH       3000\n");
}

}  // namespace

// SORT, TOTAL, JOIN, UPDATE and LIST/DISPLAY on real tables.
#include "dbutil_support.h"

using namespace xb;
using dbutiltest::withSource;

namespace {

class DbBulk : public dbutiltest::InTempDir {};

// Prints every record of the table just opened: number, deleted mark, fields.
const char* kDump = R"(
   dbGoTop()
   DO WHILE ! Eof()
      QOut( hb_ntos( RecNo() ) + iif( Deleted(), "*", "" ) )
      AEval( dbStruct(), {| f, i | QQOut( " " + hb_ValToStr( FieldGet( i ) ) ) } )
      dbSkip()
   ENDDO
)";

// Source NAMEs are beta, Alpha, beta, alpha, gamma. Plain keys compare case-sensitively, so Alpha
// sorts before alpha. Under /C the two tie and QTY decides: /D puts Alpha (10) first, while
// ascending puts alpha (7) first. FOR QTY > 1 drops gamma, and NEXT 3 sorts only records 1 to 3 by
// AMT: -3.25, 1.50, 2.00.
TEST_F(DbBulk, SortKeysDirectionsAndCase) {
  struct Case {
    const char* command;
    const char* names;
  } cases[] = {
      {"SORT TO out ON NAME", "Alpha alpha beta beta gamma"},
      {"SORT TO out ON NAME /C, QTY /D", "Alpha alpha beta beta gamma"},
      {"SORT TO out ON NAME /DC, QTY", "gamma beta beta alpha Alpha"},
      {"SORT TO out ON QTY /D FOR QTY > 1", "Alpha alpha beta beta"},
      {"SORT TO out ON AMT NEXT 3", "Alpha beta beta"},
  };
  for (const Case& c : cases) {
    std::string out = test::runText(withSource(std::string(c.command) + R"(
   USE out NEW
   x := ""
   dbEval( {|| x += iif( Empty( x ), "", " " ) + RTrim( NAME ) } )
   QQOut( x )
)"));
    EXPECT_EQ(out, c.names) << c.command;
  }
}

TEST_F(DbBulk, SortKeepsWholeRecordsAndDeletedMark) {
  // Deleted record 3 (beta, QTY 5) comes out as record 3 with its "*" mark, and the copy of record
  // 1 keeps WHEN, OK and the memo "n1".
  std::string out = test::runText(withSource(std::string(R"(
   dbGoto( 3 ) ; dbDelete()
   SORT TO out ON QTY /D, NAME
   USE out NEW
)") + kDump));
  EXPECT_EQ(out,
            "\n1 Alpha      10   -3.25   /  /   .F. "
            "\n2 alpha       7    0.00   /  /   .F. "
            "\n3* beta        5    2.00   /  /   .F. "
            "\n4 beta        2    1.50 01/31/24 .T. n1"
            "\n5 gamma       1    0.25   /  /   .F. ");
}

TEST_F(DbBulk, TotalSumsRunsOfEqualKeys) {
  // After SORT ON NAME /C the BETA run holds the records with QTY 2 and 5: WHEN and OK come from
  // the first of them, QTY sums to 7 and AMT to 1.50 + 2.00 = 3.50.
  std::string out = test::runText(withSource(std::string(R"(
   SORT TO sorted ON NAME /C
   USE sorted NEW
   TOTAL ON Upper( NAME ) TO tot FIELDS QTY, AMT FOR QTY != 7
   USE tot NEW
   QOut( FCount() )
)") + kDump));
  // The memo field is left out; "alpha" (QTY 7) fails FOR, so its run keeps
  // the first passing record, "Alpha".
  EXPECT_EQ(out,
            "\n         5"
            "\n1 Alpha      10   -3.25   /  /   .F."
            "\n2 beta        7    3.50 01/31/24 .T."
            "\n3 gamma       1    0.25   /  /   .F.");
}

TEST_F(DbBulk, TotalScopes) {
  struct Case {
    const char* scope;
    const char* runs;
  } cases[] = {
      {"", "a3 b12 c6"},
      {"NEXT 3", "a2 b7"},          // from record 2: records 2 to 4
      {"WHILE K < \"c\"", "a2 b12"},
      {"RECORD 4", "b4"},
      {"REST FOR N % 2 == 1", "b8"},   // runs whose records all fail FOR are left out
  };
  for (const Case& c : cases) {
    // s holds keys a a b b b c, with N equal to the record number, and record 2 is current. With
    // no scope the whole table is totalled, so a gets 1 + 2 = 3. NEXT, WHILE and REST start at
    // record 2, so there a gets only 2.
    std::string out = test::runText(R"(
function Main()
   local x := ""
   field K, N
   dbCreate( "s", { { "K", "C", 1, 0 }, { "N", "N", 3, 0 } } )
   USE s NEW
   AEval( { "a", "a", "b", "b", "b", "c" }, {| k, i | dbAppend(), FIELD->K := k, FIELD->N := i } )
   dbGoto( 2 )
   TOTAL ON K TO t FIELDS N )" + std::string(c.scope) + R"(
   USE t
   dbEval( {|| x += iif( Empty( x ), "", " " ) + K + hb_ntos( N ) } )
   QQOut( x )
   return NIL
)");
    EXPECT_EQ(out, c.runs) << c.scope;
  }
}

TEST_F(DbBulk, TotalOverflowRaisesDataWidthError) {
  // 60 + 50 = 110 needs three digits but N is two wide, so writing the run's total fails. The
  // error names field N as its operation, and BIG is still open and selected afterwards.
  std::string out = test::runText(withSource(R"(
   dbCreate( "big", { { "K", "C", 1, 0 }, { "N", "N", 2, 0 } } )
   USE big NEW
   APPEND BLANK ; REPLACE K WITH "a", N WITH 60
   APPEND BLANK ; REPLACE K WITH "a", N WITH 50
   ErrorBlock( {| e | Fail( e ) } )
   BEGIN SEQUENCE
      TOTAL ON K TO bigtot FIELDS N
   END SEQUENCE
   QOut( Alias(), Used( ) )
)"));
  EXPECT_EQ(out, "\nerror Data width error DBFNTX/1021 N \nBIG .T.");
}

// Writing over the table being read, or appending it to itself, is refused
// and leaves the table as it was.
TEST_F(DbBulk, TargetThatIsTheSourceIsRefused) {
  std::string out = test::runText(withSource(R"(
   ErrorBlock( {| e | Fail( e ) } )
   BEGIN SEQUENCE
      SORT TO src ON NAME
   END SEQUENCE
   BEGIN SEQUENCE
      __dbTrans( Select(), dbStruct() )
   END SEQUENCE
   QOut( LastRec(), RTrim( NAME ) )
)"));
  EXPECT_EQ(out,
            "\nerror Create error DBFNTX/1004  src.dbf"
            "\nerror Argument error DBCMD/1014 __DBTRANS "
            "\n         5 beta");
}

TEST_F(DbBulk, JoinPairsRecordsThatPassFor) {
  // j1 pairs each src record with each ord record of equal NAME: both betas with 1.5 and gamma
  // with 9.0. Its structure is every src field, memo included, then PRICE, the one ord field src
  // lacks. j2 holds only PRICE then QTY, for the three src records with QTY > 4 times both ord
  // records, with src order outer.
  std::string out = test::runText(withSource(std::string(R"(
   dbCreate( "ord", { { "NAME", "C", 8, 0 }, { "PRICE", "N", 5, 1 } } )
   USE ord NEW
   APPEND BLANK ; REPLACE NAME WITH "beta", PRICE WITH 1.5
   APPEND BLANK ; REPLACE NAME WITH "gamma", PRICE WITH 9
   SELECT src
   JOIN WITH ord TO j1 FOR NAME == ord->NAME
   JOIN WITH ord TO j2 FIELDS ord->PRICE, QTY FOR QTY > 4
   USE j1 NEW
   AEval( dbStruct(), {| f | QOut( f[ 1 ], f[ 2 ], f[ 3 ], f[ 4 ] ) } )
)") + kDump + R"(
   USE j2
)" + kDump));
  EXPECT_EQ(out,
            "\nNAME C          8          0\nQTY N          4          0\nAMT N          7          2"
            "\nWHEN D          8          0\nOK L          1          0\nNOTE M         10          0"
            "\nPRICE N          5          1"
            "\n1 beta        2    1.50 01/31/24 .T. n1   1.5"
            "\n2 beta        5    2.00   /  /   .F.    1.5"
            "\n3 gamma       1    0.25   /  /   .F.    9.0"
            "\n1   1.5   10\n2   9.0   10\n3   1.5    5\n4   9.0    5\n5   1.5    7\n6   9.0    7");
}

TEST_F(DbBulk, UpdateAddsMatchingDetailRecords) {
  // srt and acc are both in NAME order and matching is case-sensitive. Alpha gets -3.25 and one
  // hit while alpha adds nothing. The two betas give 1.50 + 2.00 = 3.50 and two hits. gamma has no
  // master and delta gets no detail.
  std::string out = test::runText(withSource(R"(
   dbCreate( "acc", { { "NAME", "C", 8, 0 }, { "SUM", "N", 6, 2 }, { "HITS", "N", 2, 0 } } )
   USE acc NEW
   APPEND BLANK ; REPLACE NAME WITH "Alpha"
   APPEND BLANK ; REPLACE NAME WITH "beta"
   APPEND BLANK ; REPLACE NAME WITH "delta"
   SELECT src
   SORT TO srt ON NAME
   USE srt NEW
   SELECT acc
   UPDATE FROM srt ON NAME REPLACE SUM WITH SUM + srt->AMT, HITS WITH HITS + 1
   dbEval( {|| QOut( NAME, SUM, HITS ) } )
)"));
  EXPECT_EQ(out, "\nAlpha     -3.25  1\nbeta       3.50  2\ndelta      0.00  0");
}

// RANDOM finds each detail key by seeking in the current area's order.
TEST_F(DbBulk, UpdateRandomSeeksEachKey) {
  // det is not in key order (c 1, a 2, c 3, x 4), and each key is sought through index accn. c
  // gets 1 + 3 = 4, a gets 2, x finds nothing, and b stays 0.
  std::string out = test::runText(R"(
function Main()
   field NAME, SUM
   dbCreate( "acc", { { "NAME", "C", 8, 0 }, { "SUM", "N", 6, 2 } } )
   dbCreate( "det", { { "NAME", "C", 8, 0 }, { "AMT", "N", 6, 2 } } )
   USE det NEW
   AEval( { "c", "a", "c", "x" }, {| k, i | dbAppend(), FIELD->NAME := k, FIELD->AMT := i } )
   USE acc NEW
   AEval( { "c", "b", "a" }, {| k | dbAppend(), FIELD->NAME := k } )
   INDEX ON NAME TO accn
   UPDATE FROM det ON NAME RANDOM REPLACE SUM WITH SUM + det->AMT
   SET INDEX TO
   dbEval( {|| QOut( NAME, SUM ) } )
   return NIL
)");
  EXPECT_EQ(out, "\nc          4.00\nb          0.00\na          2.00");
}

TEST_F(DbBulk, ListAndDisplayOutput) {
  // Deleted record 2 is still listed, marked "*", and QTY * 2 prints 20, 10, 14. OFF drops the
  // record number but keeps the mark column, and DISPLAY with no scope shows only the current
  // record. The TO FILE run stops at QTY 10 under WHILE, echoes to the screen too, and leaves
  // _SET_EXTRA off.
  std::string out = test::runText(withSource(R"(
   dbGoto( 2 ) ; dbDelete()
   QOut( "-list" )
   LIST NAME, QTY * 2 FOR QTY > 4
   QOut( "-off" )
   dbGoTop()
   LIST NAME OFF NEXT 2
   QOut( "-display" )
   dbGoto( 2 )
   DISPLAY
   QOut( "-display all" )
   DISPLAY QTY ALL
   QOut( "-to file" )
   dbGoTop()
   LIST QTY TO FILE listing WHILE QTY < 10
   QOut( Set( _SET_EXTRA ) )
)"));
  EXPECT_EQ(out,
            "\n-list"
            "\n      2 *Alpha            20 "
            "\n      3  beta             10 "
            "\n      4  alpha            14 "
            "\n-off"
            "\n beta     "
            "\n*Alpha    "
            "\n-display"
            "\n      2 *Alpha      10   -3.25   /  /   .F.  "
            "\n-display all"
            "\n      1     2 \n      2 *  10 \n      3     5 \n      4     7 \n      5     1 "
            "\n-to file"
            "\n      1     2 "
            "\n.F.");
  EXPECT_EQ(bytes("listing.txt"), "\n      1     2 ");
}

}  // namespace

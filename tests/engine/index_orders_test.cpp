// Index orders as scripts use them: building, walking and seeking in key
// order, keys kept right by updates, reopening, UNIQUE and DESCENDING,
// scopes, relations and the errors of the order functions; on both index
// file kinds where they behave alike.
#include <gtest/gtest.h>

#include "index_support.h"

using indextest::run;

namespace {

// A table of six names with ages; `rdd` is the driver for every area.
std::string people(const std::string& rdd) {
  // Ages are i*7-20: -13, -6, 1, 8, 15, 22 for records 1 to 6. Records 2 and 6 share the name Bob.
  // By name the order is 4 2 6 5 1 3.
  return "LOCAL i, e, aN := { 'Mary', 'Bob', 'Zed', 'Alice', 'Carl', 'Bob' }\n"
         "rddSetDefault( '" + rdd + "' )\n"
         "dbCreate( 'people', { { 'NAME', 'C', 10, 0 }, { 'AGE', 'N', 3, 0 } } )\n"
         "USE people\n"
         "FOR i := 1 TO 6\n"
         "  APPEND BLANK\n"
         "  REPLACE NAME WITH aN[ i ], AGE WITH i * 7 - 20\n"
         "NEXT\n";
}

// Prints the record numbers in the current order on one line.
const char* kWalk = "? Walk()\n";

// Each test body is run once per driver given at the foot of the file. The fixture's scratch
// folder keeps the index files of each run apart.
class IndexOrders : public ::testing::TestWithParam<const char*> {
 protected:
  indextest::ScratchCwd cwd_;
};

TEST_P(IndexOrders, WalkAndSeekInKeyOrder) {
  // The seeks cover a miss and a soft seek with 'Bz', a soft seek past the last key with 'Zzz',
  // and a partial match with 'Ca'. SKIP is also tried at both ends.
  std::string out = run(people(GetParam()) +
                        "INDEX ON NAME TO byname\n" + kWalk +
                        "SEEK 'Bob'\n"
                        "? Found(), RecNo(), Eof()\n"
                        "SEEK 'Bob' LAST\n"
                        "? Found(), RecNo()\n"
                        "SEEK 'Bz'\n"
                        "? Found(), RecNo(), Eof(), Bof()\n"
                        "? dbSeek( 'Bz', .T. ), RecNo(), Eof()\n"
                        "? dbSeek( 'Zzz', .T. ), Eof()\n"
                        "SEEK 'Ca'\n"
                        "? Found(), NAME\n"
                        "GO BOTTOM\n"
                        "? RecNo()\n"
                        "SKIP -1\n"
                        "? RecNo()\n"
                        "GO TOP\n"
                        "SKIP -1\n"
                        "? RecNo(), Bof(), Eof()\n"
                        "GO BOTTOM\n"
                        "SKIP\n"
                        "? RecNo(), Eof(), Bof()\n"
                        "SKIP -1\n"
                        "? RecNo()\n");
  // A failed seek leaves record 7, one past the last, with Eof set. The soft 'Bz' lands on Carl,
  // record 5. SKIP -1 from the top stays on record 4 with Bof set. SKIP -1 from past the end comes
  // back to record 3.
  EXPECT_EQ(out,
            "4 2 6 5 1 3 \n"
            ".T.          2 .F.\n"
            ".T.          6\n"
            ".F.          7 .T. .F.\n"
            ".F.          5 .F.\n"
            ".F. .T.\n"
            ".T. Carl      \n"
            "         3\n"
            "         1\n"
            "         4 .T. .F.\n"
            "         7 .T. .F.\n"
            "         3\n");
}

TEST_P(IndexOrders, UpdatesKeepTheOrderAndSurviveReopening) {
  // Renaming the first key, adding Abe and deleting Zed must keep both indexes right, in memory
  // and after the files are reopened.
  std::string out = run(people(GetParam()) +
                        "INDEX ON NAME TO byname\n"
                        "INDEX ON AGE TO byage ADDITIVE\n"
                        "SET ORDER TO 1\n"
                        "GO TOP\n"
                        "REPLACE NAME WITH 'Zoe'\n"        // Alice moves to the end
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'Abe', AGE WITH 50\n"
                        "GO 3\n"
                        "DELETE\n" +
                        kWalk +
                        "SET DELETED ON\n" + kWalk +
                        "SET DELETED OFF\n"
                        "CLOSE\n"
                        "USE people INDEX byname, byage\n"
                        "? OrdCount(), IndexOrd(), OrdName( 2 ), IndexKey( 2 )\n" + kWalk +
                        "SET ORDER TO 2\n" + kWalk +
                        "? dbSeek( 50 ), RecNo(), OrdKeyNo(), OrdKeyCount()\n"
                        "CLOSE\n");
  // Zoe (record 4) moves to the end, and Abe (record 7) comes first. Record 3 drops out only with
  // SET DELETED ON. By age the order is 1..7, and 50 is the seventh key.
  EXPECT_EQ(out,
            "7 2 6 5 1 3 4 \n"
            "7 2 6 5 1 4 \n"
            "         2          1 BYAGE AGE\n"
            "7 2 6 5 1 3 4 \n"
            "1 2 3 4 5 6 7 \n"
            ".T.          7          7          7\n");
}

TEST_P(IndexOrders, UniqueDescendingAndConditionalOrders) {
  // The UNIQUE order keeps one Bob, and a second Carl adds no key. The DESCENDING order includes
  // the appended record's age 0. The FOR order holds only ages below 10.
  std::string out = run(people(GetParam()) +
                        "INDEX ON NAME TO uname UNIQUE\n" + kWalk +
                        "? OrdKeyCount(), OrdIsUnique()\n"
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'Carl'\n"
                        "? OrdKeyCount()\n"
                        "INDEX ON AGE TO dage DESCENDING\n" + kWalk +
                        "? OrdDescend(), dbSeek( 1 ), RecNo()\n"
                        "SEEK 2 SOFTSEEK\n"                  // the next key downwards
                        "? RecNo(), AGE\n"
                        "INDEX ON NAME TO young FOR AGE < 10\n" + kWalk +
                        "? OrdFor(), OrdKeyCount()\n"
                        "GO 3\n"
                        "REPLACE AGE WITH 50\n" + kWalk +
                        "CLOSE\n");
  // The soft seek for 2 in descending order lands on age 1, record 3. The FOR order holds records
  // 1, 2, 3, 4 and 7. Setting record 3's age to 50 takes it out.
  EXPECT_EQ(out,
            "4 2 5 1 3 \n"
            "         5 .T.\n"
            "         5\n"
            "6 5 4 3 7 2 1 \n"
            ".T. .T.          3\n"
            "         3   1\n"
            "4 2 7 1 3 \n"
            "AGE < 10          5\n"
            "4 2 7 1 \n");
}

TEST_P(IndexOrders, ScopesAndKeyPositions) {
  // The scope 'B'..'M' keeps Bob, Bob, Carl and Mary. Alice then lies outside it. The filter AGE >
  // 0 leaves records 3 to 6.
  std::string out = run(people(GetParam()) +
                        "INDEX ON NAME TO byname\n"
                        "SET SCOPE TO 'B', 'M'\n"
                        "? OrdKeyCount()\n" + kWalk +
                        "? OrdScope( 0 ), OrdScope( 1 )\n"
                        "GO BOTTOM\n"
                        "? RecNo(), OrdKeyNo()\n"
                        "? OrdKeyGoto( 2 ), RecNo()\n"
                        "? dbSeek( 'Alice' ), Eof()\n"
                        "SET SCOPE TO\n"
                        "? OrdKeyCount(), OrdKeyGoto( 1 ), RecNo()\n"
                        "? OrdSkipUnique(), RecNo()\n"
                        "? OrdSkipUnique(), RecNo()\n"
                        "SET FILTER TO AGE > 0\n"
                        "? OrdKeyCount()\n" + kWalk +
                        "? OrdFindRec( 3 ), RecNo(), OrdWildSeek( 'C*' ), RecNo()\n"
                        "CLOSE\n");
  // OrdSkipUnique goes from Alice to the first Bob (record 2), then past the second Bob to Carl
  // (record 5). Under the filter, walking by name gives Alice, Bob/6, Carl and Zed.
  EXPECT_EQ(out,
            "         4\n"
            "2 6 5 1 \n"
            "B M\n"
            "         1          4\n"
            ".T.          6\n"
            ".F. .T.\n"
            "         6 .T.          4\n"
            ".T.          2\n"
            ".T.          5\n"
            "         4\n"
            "4 6 5 3 \n"
            ".T.          3 .T.          5\n");
}

TEST_P(IndexOrders, RelationsRepositionTheChild) {
  // cust is keyed on ID 30, 10 and 20, in records 1 to 3. Each order record's CUST seeks the
  // child: 20 finds record 3, 40 misses and 10 finds record 2.
  std::string out = run(std::string("rddSetDefault( '") + GetParam() + "' )\n"
                        "dbCreate( 'cust', { { 'ID', 'N', 4, 0 }, { 'NAME', 'C', 8, 0 } } )\n"
                        "dbCreate( 'ord', { { 'CUST', 'N', 4, 0 }, { 'ITEM', 'C', 4, 0 } } )\n"
                        "USE cust NEW\n"
                        "AEval( { 30, 10, 20 }, {| n | dbAppend(), FieldPut( 1, n ), FieldPut( 2, 'C' + hb_ntos( n ) ) } )\n"
                        "INDEX ON ID TO custid\n"
                        "USE ord NEW\n"
                        "AEval( { 20, 40, 10 }, {| n | dbAppend(), FieldPut( 1, n ), FieldPut( 2, 'I' + hb_ntos( n ) ) } )\n"
                        "SET RELATION TO CUST INTO cust\n"
                        "? dbRelation(), dbRSelect( 1 ) == Select( 'cust' )\n"
                        "GO TOP\n"
                        "DO WHILE ! Eof()\n"
                        "  ? ITEM, cust->NAME, cust->( RecNo() ), cust->( Found() )\n"
                        "  SKIP\n"
                        "ENDDO\n"
                        "? cust->( Eof() )\n"
                        "cust->( dbClearIndex() )\n"
                        "SET RELATION TO 4 - RecNo() INTO cust\n"
                        "GO TOP\n"
                        "? cust->( RecNo() ), cust->NAME\n"
                        "SET RELATION TO\n"
                        "SKIP\n"
                        "? dbRelation(), cust->( RecNo() )\n"
                        "cust->( dbSetIndex( 'custid' ) )\n"
                        "ordSetRelation( 'cust', {|| CUST }, 'CUST' )\n"   // the child scoped to the key
                        "GO TOP\n"
                        "? cust->( OrdKeyCount() ), cust->NAME, cust->( OrdScope( 0 ) )\n"
                        "CLOSE ALL\n");
  // A missed seek leaves the child past its end, on record 4. Once the parent passes its last
  // record, the child is at Eof too. A relation by record number sends parent record 1 to child
  // record 3 (4-1). After the relation is cleared, the child stays on 3. The scoped relation
  // narrows cust to the single key 20.
  EXPECT_EQ(out,
            "CUST .T.\n"
            "I20  C20               3 .T.\n"
            "I40                    4 .F.\n"
            "I10  C10               2 .T.\n"
            ".T.\n"
            "         3 C20     \n"
            "          3\n"
            "         1 C20        20\n");
}

TEST_P(IndexOrders, ErrorsOfTheOrderFunctions) {
  // Each failure is caught by a break handler, and its error object is printed. The cases are a
  // seek with no order, opening a missing index, an index on an empty array, and ordCreate after
  // CLOSE.
  std::string out = run(people(GetParam()) +
                        "BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
                        "  dbSeek( 'Bob' )\n"
                        "RECOVER USING e\n"
                        "  ? e:description, e:genCode, e:subCode, e:subSystem == RddName()\n"
                        "END SEQUENCE\n"
                        "BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
                        "  SET INDEX TO nothere\n"
                        "RECOVER USING e\n"
                        "  ? e:description, e:genCode, e:subCode, e:osCode, '" + std::string(GetParam()) + "' == e:subSystem\n"
                        "END SEQUENCE\n"
                        "BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
                        "  INDEX ON {} TO bad\n"
                        "RECOVER USING e\n"
                        "  ? e:description, e:subCode\n"
                        "END SEQUENCE\n"
                        "CLOSE\n"
                        "BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
                        "  ordCreate( 'x', , 'NAME' )\n"
                        "RECOVER USING e\n"
                        "  ? e:description, e:subCode, e:subSystem\n"
                        "END SEQUENCE\n");
  // The missing index reports OS code 2. An order function called with no table open has its error
  // raised by DBCMD, not by the driver.
  EXPECT_EQ(out,
            "Workarea not indexed         36       1201 .T.\n"
            "Open error         21       1003          2 .T.\n"
            "Invalid key       1026\n"
            "Workarea not in use       2001 DBCMD\n");
}

// A key of another type than the order's is refused before the pointer moves.
TEST_P(IndexOrders, SeekWithAKeyOfAnotherTypeIsADataTypeError) {
  // Builds a script part that tries a seek under a break handler and then prints the position.
  // This shows whether the pointer moved.
  auto trySeek = [](const std::string& key) {
    return "BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
           "  ? dbSeek( " + key + " )\n"
           "RECOVER USING e\n"
           "  ? e:description, e:genCode, e:subCode, e:subSystem == RddName(), '[' + e:operation + ']'\n"
           "END SEQUENCE\n"
           "? RecNo(), Found(), Eof()\n";
  };
  // By name a number is refused. By age 15 succeeds and moves to record 5, and a date or a string
  // is then refused there.
  std::string out = run(people(GetParam()) +
                        "INDEX ON NAME TO byname\n"
                        "INDEX ON AGE TO byage ADDITIVE\n"
                        "SET ORDER TO 1\n"
                        "GO 3\n" + trySeek("5") +
                        "SET ORDER TO 2\n" + trySeek("15") + trySeek("Date()") + trySeek("'Bob'"));
  // After each refused seek the record stays where it was, with Found and Eof false. The error's
  // operation text is empty.
  EXPECT_EQ(out,
            "Data type error         33       1020 .T. []\n"
            "         3 .F. .F.\n"
            ".T.\n"
            "         5 .T. .F.\n"
            "Data type error         33       1020 .T. []\n"
            "         5 .F. .F.\n"
            "Data type error         33       1020 .T. []\n"
            "         5 .F. .F.\n");
}

TEST_P(IndexOrders, PackZapReindexAndCustomOrders) {
  // PACK renumbers the kept records and the index follows. A CUSTOM order starts empty and takes
  // only keys added by hand. ZAP empties both the table and the order.
  std::string out = run(people(GetParam()) +
                        "INDEX ON NAME TO byname\n"
                        "? dbOrderInfo( 24 ), dbOrderInfo( 25 ), dbOrderInfo( 2 ), dbOrderInfo( 5 ), OrdKeyVal()\n"
                        "GO 2\n"
                        "DELETE\n"
                        "GO 4\n"
                        "DELETE\n"
                        "PACK\n" + kWalk +
                        "? dbSeek( 'Zed' ), RecNo(), OrdKeyCount()\n"
                        "REINDEX\n"
                        "? OrdKeyCount(), IndexOrd()\n"
                        "INDEX ON AGE TO mine CUSTOM ADDITIVE\n"
                        "? OrdCustom(), OrdKeyCount()\n"
                        "GO 3\n"
                        "? OrdKeyAdd(), OrdKeyAdd(), OrdKeyCount(), hb_ntos( OrdKeyVal() )\n"
                        "GO 1\n"
                        "? OrdKeyAdd( , , 99 ), OrdKeyCount()\n" + kWalk +
                        "GO 3\n"
                        "? OrdKeyDel(), OrdKeyCount()\n"
                        "SET ORDER TO 1\n"
                        "ZAP\n"
                        "? OrdKeyCount(), LastRec(), Eof()\n"
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'New'\n"
                        "? OrdKeyCount(), dbSeek( 'New' )\n"
                        "CLOSE\n");
  // Deleting records 2 and 4 leaves Mary 1, Zed 2, Carl 3 and Bob 4. A second OrdKeyAdd for the
  // same record fails. Record 1 goes in under the given key 99, after Carl's 15.
  EXPECT_EQ(out,
            "C         10 NAME BYNAME Alice     \n"
            "4 3 1 2 \n"
            ".T.          2          4\n"
            "         4          1\n"
            ".T.          0\n"
            ".T. .F.          1 15\n"
            ".T.          2\n"
            "3 1 \n"
            ".T.          1\n"
            "         0          0 .T.\n"
            "         1 .T.\n");
}

TEST_P(IndexOrders, CommandClauses) {
  // N is 11 - i, from 10 down to 1. WHILE starts at the current record and stops at the first N
  // not above 4, taking records 3 to 6. NEXT 3 from record 2 runs the EVAL block once for each of
  // the three records.
  std::string out = run(std::string("LOCAL i, nEv := 0\n"
                                    "rddSetDefault( '") + GetParam() + "' )\n"
                        "dbCreate( 'w', { { 'N', 'N', 4, 0 } } )\n"
                        "USE w\n"
                        "FOR i := 1 TO 10\n"
                        "  APPEND BLANK\n"
                        "  REPLACE N WITH 11 - i\n"
                        "NEXT\n"
                        "GO 3\n"
                        "INDEX ON N TAG wn TO wn WHILE N > 4\n"   // from the current record on
                        "? OrdKeyCount(), RecNo()\n"
                        "GO 2\n"
                        "INDEX ON N TAG wn2 TO wn2 NEXT 3 EVAL {|| nEv++, .T. } EVERY 1\n"
                        "? OrdKeyCount(), nEv\n"
                        "INDEX ON N TAG wn3 TO wn3 FOR N % 2 == 0 DESCENDING\n"
                        "? OrdKeyCount(), OrdFor(), OrdDescend(), N\n"
                        "SET INDEX TO wn, wn3\n"
                        "? OrdCount(), OrdName( 1 ), OrdName( 2 )\n"
                        "SET ORDER TO TAG wn3\n"
                        "? IndexOrd()\n"
                        "DELETE TAG wn3\n"
                        "? OrdCount()\n"
                        "CLOSE INDEXES\n"
                        "? OrdCount(), IndexOrd()\n"
                        "CLOSE\n");
  // The even N values are 10, 8, 6, 4 and 2, so there are five keys. N reads 10 after the
  // descending build. Removing the wn3 order leaves one, and CLOSE INDEXES leaves none and order
  // 0.
  EXPECT_EQ(out,
            "         4          6\n"
            "         3          3\n"
            "         5 N % 2 == 0 .T.   10\n"
            "         2 WN WN3\n"
            "         2\n"
            "         1\n"
            "         0          0\n");
}

// Every test above runs once with the NTX driver and once with the CDX driver.
INSTANTIATE_TEST_SUITE_P(Drivers, IndexOrders, ::testing::Values("DBFNTX", "DBFCDX"));

}  // namespace

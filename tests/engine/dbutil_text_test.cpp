// COPY TO / APPEND FROM with SDF and DELIMITED text files: the exact bytes
// written, reading them back, and the open error for a missing file.
#include <fstream>

#include "dbutil_support.h"

using namespace xb;
using dbutiltest::withSource;

namespace {

class DbText : public dbutiltest::InTempDir {};

// SDF writes each field at full width with no separators: NAME 8, QTY 4, AMT 7 with two decimals,
// WHEN as YYYYMMDD or 8 blanks, and OK as T or F. The memo is left out and each line ends in LF.
TEST_F(DbText, SdfExportWritesFixedWidthLinesWithoutMemos) {
  test::runText(withSource("COPY TO out SDF"));
  EXPECT_EQ(bytes("out.txt"),
            "beta       2   1.5020240131T\n"
            "Alpha     10  -3.25        F\n"
            "beta       5   2.00        F\n"
            "alpha      7   0.00        F\n"
            "gamma      1   0.25        F\n");
}

// By default character fields are trimmed and quoted with ", fields are split by commas, and an
// empty date is 8 blanks. BLANK, TAB and PIPE set the separator and drop the quotes. A
// one-character WITH string replaces only the quote, and an array gives both quote and separator.
TEST_F(DbText, DelimitedExportVariants) {
  struct Case {
    const char* command;
    const char* expected;
  } cases[] = {
      {"COPY TO out DELIMITED NEXT 2",
       "\"beta\",2,1.50,20240131,T\n\"Alpha\",10,-3.25,        ,F\n"},
      {"COPY TO out DELIMITED WITH BLANK FIELDS QTY, NAME FOR QTY > 5",
       "10 Alpha\n7 alpha\n"},
      {"COPY TO out DELIMITED WITH TAB FIELDS NAME, AMT RECORD 2", "Alpha\t-3.25\n"},
      {"COPY TO out DELIMITED WITH PIPE FIELDS NAME, AMT RECORD 2", "Alpha|-3.25\n"},
      {"COPY TO out DELIMITED WITH \"|\" FIELDS NAME, OK WHILE QTY < 10",
       "|beta|,T\n"},
      {"COPY TO out DELIMITED WITH ( { \"'\", \";\" } ) FIELDS NAME RECORD 5",
       "'gamma'\n"},
  };
  for (const Case& c : cases) {
    test::runText(withSource(c.command));
    EXPECT_EQ(bytes("out.txt"), c.expected) << c.command;
  }
}

TEST_F(DbText, EofByteFollowsUnderSetEof) {
  test::runText(withSource("Set( _SET_EOF, .T. )\nCOPY TO out SDF FIELDS QTY NEXT 1\nSet( _SET_EOF, .F. )"));
  EXPECT_EQ(bytes("out.txt"), "   2\n\x1A");
}

TEST_F(DbText, RoundTripsThroughBothFormats) {
  // back starts empty with src's structure. The SDF import takes the three records with QTY > 4,
  // every field but the memo. The delimited import adds all five with only NAME and WHEN, so only
  // the first beta gets a date.
  std::string out = test::runText(withSource(R"(
   COPY TO s SDF
   COPY TO d DELIMITED
   COPY STRUCTURE TO back
   USE back NEW EXCLUSIVE
   APPEND FROM s SDF FOR QTY > 4
   APPEND FROM d DELIMITED FIELDS NAME, WHEN
   dbGoTop()
   DO WHILE ! Eof()
      QOut( RecNo(), NAME, QTY, AMT, DToS( WHEN ), OK, "[" + NOTE + "]" )
      dbSkip()
   ENDDO
)"));
  EXPECT_EQ(out,
            "\n         1 Alpha      10   -3.25          .F. []"
            "\n         2 beta        5    2.00          .F. []"
            "\n         3 alpha       7    0.00          .F. []"
            "\n         4 beta        0    0.00 20240131 .F. []"
            "\n         5 Alpha       0    0.00          .F. []"
            "\n         6 beta        0    0.00          .F. []"
            "\n         7 alpha       0    0.00          .F. []"
            "\n         8 gamma       0    0.00          .F. []");
}

// A hand-made file: CR LF line ends, a quoted comma, a short line, and data
// after the end-of-file byte that must not be read.
TEST_F(DbText, DelimitedImportOfForeignFile) {
  // "a, b" stays one field despite its comma. The short line "c" leaves the rest blank. In "d" the
  // empty fields give zero and a blank date, and "y" reads as true.
  std::ofstream(cwd_.file("in.txt"), std::ios::binary)
      << "\"a, b\",12,1.5,20230405,T\r\n\"c\"\r\n\"d\",3,,,y\r\n\x1A\"zz\",9\r\n";
  std::string out = test::runText(withSource(R"(
   ZAP
   APPEND FROM in DELIMITED
   dbGoTop()
   DO WHILE ! Eof()
      QOut( NAME, QTY, AMT, DToS( WHEN ), OK )
      dbSkip()
   ENDDO
   QOut( LastRec() )
)"));
  EXPECT_EQ(out,
            "\na, b       12    1.50 20230405 .T."
            "\nc           0    0.00          .F."
            "\nd           3    0.00          .T."
            "\n         3");
}

TEST_F(DbText, Errors) {
  std::string out = test::runText(withSource(R"(
   ErrorBlock( {| e | Fail( e ) } )
   BEGIN SEQUENCE
      APPEND FROM nosuch SDF
   END SEQUENCE
   QOut( "records", LastRec(), Select() )
   dbCloseArea()
   BEGIN SEQUENCE
      COPY TO x DELIMITED
   END SEQUENCE
)"));
  // The missing file's name gets .txt, and src stays selected with its 5 records. With no area
  // open, the export fails and writes no x.txt.
  EXPECT_EQ(out,
            "\nerror Open error SDF/1001  nosuch.txt"
            "\nrecords          5          1"
            "\nerror Workarea not in use DBCMD/2001 __DBDELIM ");
  EXPECT_FALSE(exists("x.txt"));
}

}  // namespace

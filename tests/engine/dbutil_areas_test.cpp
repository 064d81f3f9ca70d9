// Structures and whole tables: COPY STRUCTURE [EXTENDED] and CREATE FROM,
// renaming and dropping, temporary tables, detached areas, and the record
// and driver queries.
#include "dbutil_support.h"

using namespace xb;
using dbutiltest::withSource;

namespace {

class DbAreas : public dbutiltest::InTempDir {};

// Prints each field of the current area's structure as name, type, length and decimals. The script
// fragments below end with it.
const char* kStruct = R"(
   AEval( dbStruct(), {| f | QOut( f[ 1 ], f[ 2 ], hb_ntos( f[ 3 ] ), hb_ntos( f[ 4 ] ) ) } )
)";

// The structure-extended table stores a length of 300 as FIELD_LEN 44 and FIELD_DEC 1 (44 + 1 *
// 256). CREATE FROM joins the two again into C 300. A plain CREATE gives an empty table with the
// four structure fields.
TEST_F(DbAreas, StructureExtendedRoundTrip) {
  std::string out = test::runText(withSource(std::string(R"(
   dbCreate( "wide", { { "LONGC", "C", 300, 0 }, { "PRICE", "N", 9, 3 } } )
   USE wide NEW
   COPY STRUCTURE EXTENDED TO ext
   USE ext NEW
   dbEval( {|| QOut( FIELD_NAME, FIELD_TYPE, FIELD_LEN, FIELD_DEC ) } )
   USE
   CREATE copy FROM ext NEW ALIAS cp
   QOut( Alias(), Select() )
)") + kStruct + R"(
   CLOSE ALL
   CREATE fresh
   QOut( Alias(), LastRec() )
)" + kStruct));
  EXPECT_EQ(out,
            "\nLONGC      C  44   1\nPRICE      N   9   3"
            "\nCP          3"
            "\nLONGC C 300 0\nPRICE N 9 3"
            "\nFRESH          0"
            "\nFIELD_NAME C 10 0\nFIELD_TYPE C 1 0\nFIELD_LEN N 3 0\nFIELD_DEC N 3 0");
}

// __dbStructFilter trims names and matches them ignoring case, so "when " finds WHEN, and unknown
// names are dropped. An empty list returns a structure that compares equal to its input.
TEST_F(DbAreas, CopyStructureFieldsAndStructFilter) {
  std::string out = test::runText(withSource(std::string(R"(
   COPY STRUCTURE TO part FIELDS ok, Name
   x := __dbStructFilter( dbStruct(), { "when ", "nosuch", "QTY" } )
   AEval( x, {| f | QOut( f[ 1 ] ) } )
   QOut( __dbStructFilter( x, {} ) == x )
   USE part NEW
)") + kStruct));
  EXPECT_EQ(out, "\nWHEN\nQTY\n.T.\nOK L 1 0\nNAME C 8 0");
}

// hb_dbRename moves the memo file along with the table. Renaming "src" a second time fails because
// it is gone, and hb_dbDrop removes both files, so a second drop returns .F.
TEST_F(DbAreas, RenameDropExistsWithMemoFiles) {
  std::string out = test::runText(withSource(R"(
   CLOSE ALL
   QOut( hb_dbExists( "src" ), hb_dbRename( "src", , "moved" ), hb_dbExists( "src" ), File( "moved.dbt" ) )
   QOut( hb_dbRename( "src", , "again" ) )
   USE moved NEW
   QOut( LastRec(), RTrim( NOTE ) )
   USE
   QOut( hb_dbDrop( "moved" ), File( "moved.dbf" ), File( "moved.dbt" ), hb_dbDrop( "moved" ) )
)"));
  EXPECT_EQ(out, "\n.T. .T. .F. .T.\n.F.\n         5 n1\n.T. .F. .F. .F.");
}

// The temporary alias counter advances once __HBTMP001 is used. The table opens in area 2, holds
// its memo, and File() finds no file at the path dbInfo( 10 ) reports.
TEST_F(DbAreas, TemporaryTableLeavesNoFiles) {
  std::string out = test::runText(withSource(R"(
   QOut( hb_rddGetTempAlias() )
   QOut( hb_dbCreateTemp( "__HBTMP001", { { "T", "C", 4, 0 }, { "M", "M", 10, 0 } } ), Alias(), Select() )
   APPEND BLANK ; REPLACE T WITH "xy", M WITH "memo"
   dbCommit()
   dbGoTop()
   QOut( FIELD->T, FIELD->M, LastRec(), hb_rddGetTempAlias() )
   QOut( File( dbInfo( 10 ) ) )
)"));
  EXPECT_EQ(out, "\n__HBTMP001\n.T. __HBTMP001          2\nxy   memo          1 __HBTMP002\n.F.");
}

// Detaching leaves the area unused and Select( "SRC" ) at 0. Only the alias that was detached can
// be requested; the request hands back the cargo in x and keeps record 3 current. Requesting it
// again fails, and detaching an unknown alias raises DBCMD/2001.
TEST_F(DbAreas, DetachAndRequest) {
  std::string out = test::runText(withSource(R"(
   dbGoto( 3 )
   QOut( hb_dbDetach( , { "cargo" } ), Used(), Select( "SRC" ) )
   QOut( hb_dbRequest( "OTHER", .T. ), hb_dbRequest( "SRC", .T., @x ), x[ 1 ], Alias(), RecNo(), RTrim( NAME ) )
   QOut( hb_dbRequest( "SRC" ) )
   ErrorBlock( {| e | Fail( e ) } )
   BEGIN SEQUENCE
      hb_dbDetach( "NOSUCH" )
   END SEQUENCE
   hb_dbDetach( "SRC" )
)"));
  EXPECT_EQ(out,
            "\n.T. .F.          0"
            "\n.F. .T. cargo SRC          3 beta"
            "\n.F."
            "\nerror Workarea not in use DBCMD/2001 HB_DBDETACH ");
  // The table left detached was closed with the run: it opens exclusively.
  std::string again = test::runText("function Main()\n USE src EXCLUSIVE\n QQOut( Used(), LastRec() )\n return NIL\n");
  EXPECT_EQ(again, ".T.          5");
}

// dbRecordInfo with a record number reads another record without moving, so RecNo() stays 5. The
// raw buffer of deleted record 2 begins with '*'. The flag read by code 5 turns .T. on record 5
// after the REPLACE, while record 1 stays .F.
TEST_F(DbAreas, RecordInfoAndSize) {
  std::string out = test::runText(withSource(R"(
   dbGoto( 2 ) ; dbDelete()
   dbGoto( 5 )
   QOut( dbRecordInfo( 4 ), dbRecordInfo( 3 ), dbRecordInfo( 1 ), dbRecordInfo( 1, 2 ), RecNo() )
   QOut( "[" + dbRecordInfo( 7, 2 ) + "]" )
   QOut( dbRecordInfo( 2 ), dbRecordInfo( 5 ) )
   REPLACE QTY WITH 3
   QOut( dbRecordInfo( 5 ), dbRecordInfo( 5, 1 ) )
   QOut( DbfSize(), FieldSize( 3 ), FieldDeci( 3 ), FieldNum( "amt" ) )
   CLOSE ALL
)"));
  EXPECT_EQ(out,
            "\n         5         39 .F. .T.          5"
            "\n[*Alpha     10  -3.25" + std::string(19, ' ') + "]"
            "\n.T. .F."
            "\n.T. .F."
            "\n       422          7          2          3");
  // DbfSize() equals the size of the file on disk after the close.
  EXPECT_EQ(bytes("src.dbf").size(), 422u);
}

// __dbContinue from the top finds the records where QTY > 4, 2 and then 3. With a filter set,
// hb_dbGetFilter returns a block; evaluated on record 3 it gives .F.
TEST_F(DbAreas, LocateConditionAndFilterBlock) {
  std::string out = test::runText(withSource(R"(
   __dbSetLocate( {|| QTY > 4 } )
   dbGoTop()
   __dbContinue()
   QOut( RecNo(), Found() )
   __dbContinue()
   QOut( RecNo(), Found() )
   QOut( hb_dbGetFilter() == NIL )
   SET FILTER TO QTY < 3
   x := hb_dbGetFilter()
   QOut( ValType( x ), dbFilter(), Eval( x ) )
)"));
  EXPECT_EQ(out, "\n         2 .T.\n         3 .T.\n.T.\nB QTY < 3 .F.");
}

// dbFilePut copies all 7 bytes, including the zero byte, into the memo. dbFileGet with mode 1
// appends, so out.bin holds the content twice. A missing input file returns .F., and a numeric
// field raises a data type error.
TEST_F(DbAreas, FieldContentsToAndFromFiles) {
  std::string out = test::runText(withSource(R"(
   hb_MemoWrit( "in.bin", "abc" + Chr( 0 ) + "def" )
   dbGoto( 2 )
   QOut( dbFilePut( FieldPos( "NOTE" ), "in.bin" ), Len( NOTE ) )
   QOut( dbFileGet( 6, "out.bin", 0 ), dbFileGet( 6, "out.bin", 1 ), dbFilePut( 6, "nosuch.bin" ) )
   ErrorBlock( {| e | Fail( e ) } )
   BEGIN SEQUENCE
      dbFileGet( 2, "num.bin" )
   END SEQUENCE
)"));
  EXPECT_EQ(out, "\n.T.          7\n.T. .T. .F.\nerror Data type error DBFNTX/1020 DBFILEGET ");
  EXPECT_EQ(bytes("out.bin"), std::string("abc\0defabc\0def", 14));
}

// rddInfo with a value returns the setting before the change. That is why setting ";" shows ",",
// and the call that puts back "," shows ";". rdd_Name( 99 ) gives an empty text, and rddRegister
// returns 1 for DBFCDX and 2 for an unknown name.
TEST_F(DbAreas, DriverInfo) {
  std::string out = test::runText(R"(
function Main()
   QOut( rddInfo( 1 ), rddInfo( 5 ), rddInfo( 6 ), rddInfo( 7 ), rddInfo( 14 ), rddInfo( 32 ) )
   QOut( rddInfo( 6, , "DBFCDX" ), rddInfo( 7, , "DBFCDX" ), rddInfo( 32, , "DBFCDX" ), rddInfo( 5, , "SDF" ) )
   QOut( rddInfo( 4, ";", "DELIM" ), rddInfo( 4, , "DELIM" ), rddInfo( 4, ",", "DELIM" ) )
   QOut( rdd_Count() == Len( rddList() ), rdd_Name( 1 ) == rddList()[ 1 ], rdd_Name( 99 ) )
   QOut( rddRegister( "DBFCDX", 1 ), rddRegister( "NOSUCH", 1 ) )
   return NIL
)");
  EXPECT_EQ(out, "\n.T. .dbf .dbt .ntx          1        512\n.fpt .cdx         64 .txt\n, ; ;\n.T. .T. \n         1          2");
}

}  // namespace

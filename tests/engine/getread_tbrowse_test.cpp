// TBrowse over an array and over a table, and DBEDIT: the screen after
// stabilizing, moves up and down past the ends, paging, columns scrolling
// sideways, and the keys that leave.
#include <filesystem>

#include "getread_support.h"
#include "rdd_test_support.h"

namespace {

// ArrayBrowse keeps the current index n in a local shared by its blocks, and cargo returns a block
// giving n so column blocks can read the current row. ASkip clamps n to 1..nLen and returns how
// far it really moved: n = 4, x = 3, nLen = 5 gives n = 5 and returns 1, which tells the browse it
// reached an end.
const char* kArrayBrowse = R"(
static function ArrayBrowse( a, nTop, nLeft, nBottom, nRight )
   local o := TBrowseNew( nTop, nLeft, nBottom, nRight ), n := 1
   o:skipBlock := {|x| ASkip( x, @n, Len( a ) ) }
   o:goTopBlock := {|| n := 1 }
   o:goBottomBlock := {|| n := Len( a ) }
   o:cargo := {|| n }
   return o

static function ASkip( x, n, nLen )
   local nOld := n
   n := Max( 1, Min( nLen, n + x ) )
   return n - nOld

static function Rows( nFrom, nTo, nLeft, nRight )
   local i, c := ""
   for i := nFrom to nTo
      c += "[" + ScreenRow( i, nLeft, nRight ) + "]"
   next
   return c
)";

TEST(GetreadTBrowse, ArrayBrowseDrawsAndMoves) {
  std::string out = getread::run(std::string(R"(
function Main()
   local a := { { "one", 1 }, { "two", 22 }, { "six", 333 }, { "ten", 4 }, { "end", 5 } }, o, cRes
   o := ArrayBrowse( a, 2, 0, 6, 20 )
   o:addColumn( TBColumnNew( "Name", {|| a[ Eval( o:cargo ) ][ 1 ] } ) )
   o:addColumn( TBColumnNew( "Num", {|| a[ Eval( o:cargo ) ][ 2 ] } ) )
   o:getColumn( 2 ):picture := "999"
   o:headSep := "-"
   o:forceStable()
   cRes := Rows( 2, 6, 0, 20 ) + hb_ntos( o:rowCount ) + "," + hb_ntos( o:rowPos ) + ";"
   o:down() ; o:down() ; o:down() ; o:forceStable()
   cRes += Rows( 4, 6, 0, 20 ) + hb_ntos( o:rowPos ) + "," + hb_ntos( Eval( o:cargo ) ) + ";"
   o:down() ; o:forceStable() ; o:down() ; o:forceStable()
   cRes += hb_ntos( Eval( o:cargo ) ) + iif( o:hitBottom, "B", "-" ) + ";"
   o:goTop() ; o:forceStable() ; o:up() ; o:forceStable()
   cRes += Rows( 4, 4, 0, 20 ) + iif( o:hitTop, "T", "-" ) + hb_ntos( o:rowPos ) + ";"
   o:goBottom() ; o:forceStable()
   cRes += Rows( 4, 6, 0, 20 ) + hb_ntos( o:rowPos ) + "," + hb_ntos( Eval( o:cargo ) ) + ";"
   o:right() ; o:forceStable()
   cRes += hb_ntos( o:colPos ) + "," + hb_ntos( Row() ) + "," + hb_ntos( Col() ) + "," + ;
           hb_ntos( o:colWidth( 1 ) ) + "," + hb_ntos( o:colCount )
   // the key first, then the browse: 19 is Left
   TApplyKey( 19, o ) ; o:forceStable()
   cRes += "," + hb_ntos( o:colPos )
   QQOut( Chr( 1 ) + cRes )
   return nil
)") + kArrayBrowse);
  // Rows 2 and 3 hold the heading and the "-" separator, leaving rowCount 3. Name is 4 wide from
  // its heading and Num 3 from "999", with one blank between, so Num starts at column 5, where the
  // cursor sits after right(). Three Downs bring rowPos to 3 and scroll once, showing two to ten
  // with index 4.
  EXPECT_EQ(out,
            "[Name Num][--------][one    1][two   22][six  333]3,1;"
            "[two   22][six  333][ten    4]3,4;"
            "5B;"
            "[one    1]T1;"
            "[six  333][ten    4][end    5]3,5;"
            "2,6,5,4,2,1");
}

TEST(GetreadTBrowse, ColumnsScrollSidewaysAndFreeze) {
  std::string out = getread::run(std::string(R"(
function Main()
   local a := { { "aaaa", "bbbb", "cccc", "dddd" } }, o, n, cRes := ""
   o := ArrayBrowse( a, 0, 0, 1, 9 )
   for n := 1 to 4
      o:addColumn( TBColumnNew( Chr( 64 + n ), MakeBlock( a, n ) ) )
   next
   o:forceStable()
   cRes += Rows( 1, 1, 0, 9 ) + hb_ntos( o:rightVisible ) + ";"
   o:right() ; o:right() ; o:forceStable()
   cRes += Rows( 1, 1, 0, 9 ) + hb_ntos( o:leftVisible ) + hb_ntos( o:colPos ) + ";"
   o:freeze := 1
   o:panEnd() ; o:forceStable()
   cRes += Rows( 1, 1, 0, 9 ) + hb_ntos( o:colPos ) + ";"
   o:panHome() ; o:forceStable()
   cRes += Rows( 1, 1, 0, 9 ) + hb_ntos( o:colPos )
   QQOut( Chr( 1 ) + cRes )
   return nil

static function MakeBlock( a, n )
   return {|| a[ 1 ][ n ] }
)") + kArrayBrowse);
  // Each column is 4 wide plus a blank, so two fit in 10 columns. Two right() moves shift the view
  // to columns 2 and 3. With freeze 1, column A stays on the left while panEnd shows D.
  EXPECT_EQ(out, "[aaaa bbbb]2;[bbbb cccc]23;[aaaa dddd]4;[aaaa bbbb]1");
}

TEST(GetreadTBrowse, TableBrowseAndDbEdit) {
  rddtest::TempDir dir;
  std::string table = dir.file("people.dbf");
  std::string out = getread::run(std::string(R"(
function Main()
   local o, cRes := "", aModes := {}
   dbCreate( ")") + table + R"(", { { "NAME", "C", 5, 0 }, { "AGE", "N", 3, 0 } } )
   use ")" + table + R"(" new
   AEval( { { "ann", 31 }, { "bob", 42 }, { "cy", 7 } }, {|r| dbAppend(), FIELD->NAME := r[ 1 ], FIELD->AGE := r[ 2 ] } )
   dbGoTop()
   o := TBrowseDB( 0, 0, 3, 15 )
   o:addColumn( TBColumnNew( "Name", FieldBlock( "NAME" ) ) )
   o:addColumn( TBColumnNew( "Age", FieldBlock( "AGE" ) ) )
   o:forceStable()
   cRes += Rows( 0, 3, 0, 15 ) + ";"
   o:pageDown() ; o:forceStable()
   cRes += hb_ntos( RecNo() ) + hb_ntos( o:rowPos ) + ";"
   o:down() ; o:forceStable()
   cRes += hb_ntos( RecNo() ) + iif( o:hitBottom, "B", "-" ) + ";"
   dbGoTop()
   hb_KeyPut( { 24, 24, 27 } )
   dbEdit( 5, 0, 9, 20 )
   cRes += hb_ntos( RecNo() ) + Rows( 5, 6, 0, 20 ) + ";"
   dbGoTop()
   hb_KeyPut( { 5, 24, Asc( "x" ) } )
   dbEdit( 5, 0, 9, 20, { "NAME" }, {|nMode, nCol| AAdd( aModes, nMode ), iif( nMode == 4, 0, 1 ) } )
   AEval( aModes, {|m| cRes += hb_ntos( m ) } )
   cRes += hb_ntos( RecNo() )
   dbCloseArea()
   QQOut( Chr( 1 ) + cRes )
   return nil
)" + kArrayBrowse);
  // Window rows 0 to 3 give a heading and three records, with no separator line. pageDown lands on
  // record 3, and a further Down only sets hitBottom. dbEdit without a column list heads columns
  // with the field names. Its user function sees mode 1 for Up at the top and 4 for "x", and
  // returning 0 for mode 4 ends dbEdit on record 2.
  EXPECT_EQ(out,
            "[Name  Age][ann    31][bob    42][cy      7];"
            "33;3B;"
            "3[NAME    AGE][" "\xCD\xCD\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD" "];"
            "142");
}

}  // namespace

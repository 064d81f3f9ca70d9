// The browse helper functions: a browse made, filled, moved and closed with
// plain calls, the modal key loop, mouse clicks on cells, editing a cell
// in place, and a browse as the control of a get in a READ.
#include "getread_support.h"
#include "rdd_test_support.h"

namespace {

// An array browse made with TBCREATE; Cur() is the current element.
const char* kFixture = R"(
static function MakeBrowse( a, nTop, nLeft, nBottom, nRight )
   local o, n := 1
   o := TBCreate( nTop, nLeft, nBottom, nRight, {|x| ASkip( x, @n, Len( a ) ) }, ;
                  {|| n := 1 }, {|| n := Len( a ) } )
   o:cargo := {|| n }
   TBAddCol( o, "Name", {|| a[ n ][ 1 ] } )
   TBAddCol( o, TBColumnNew( "Num", {|x| iif( x == NIL, a[ n ][ 2 ], a[ n ][ 2 ] := x ) } ) )
   o:getColumn( 2 ):picture := "999"
   return o

static function ASkip( x, n, nLen )
   local nOld := n
   n := Max( 1, Min( nLen, n + x ) )
   return n - nOld

static function Cur( o )
   return Eval( o:cargo )

static function Rows( nFrom, nTo, nLeft, nRight )
   local i, c := ""
   for i := nFrom to nTo
      c += "[" + ScreenRow( i, nLeft, nRight ) + "]"
   next
   return c

// the colour number of a screen cell
static function Attr( nRow, nCol )
   return Asc( SubStr( SaveScreen( nRow, nCol, nRow, nCol ), 2, 1 ) )

static function Data()
   return { { "one", 1 }, { "two", 22 }, { "six", 333 }, { "ten", 4 }, { "end", 5 } }
)";

// Main comes first and the fixture's static helpers follow it. Each script prints Chr( 1 ) before
// its result, and the expected strings hold only the text after that marker.
std::string run(const std::string& main) { return getread::run("#include \"inkey.ch\"\n" + main + kFixture); }

// The browse covers rows 2 to 5: row 2 is the heading, row 3 the "-" separator, and rows 4 and 5
// are the two data rows. TBSkip returns the distance it actually moved. From element 3, a skip of
// 10 stops at 5 and returns 2, and the next skip returns 0 with hitBottom set.
TEST(TbuiBrowse, BuildMoveAndCloseThroughFunctions) {
  std::string out = run(R"(
function Main()
   local a := Data(), o, cRes := "", bOld, oCol
   DispOutAt( 3, 0, "the separator row" )
   DispOutAt( 5, 0, "under the browse" )
   o := MakeBrowse( a, 2, 0, 5, 12 )
   o:headSep := "-"
   TBDisplay( o )
   cRes += Rows( 2, 5, 0, 12 ) + ";"
   // skipping moves the data under a cursor that keeps its row
   cRes += hb_ntos( TBSkip( o, 2 ) ) + ","
   TBDisplay( o )
   cRes += hb_ntos( Cur( o ) ) + "," + hb_ntos( o:rowPos ) + Rows( 4, 5, 0, 12 ) + ";"
   cRes += hb_ntos( TBSkip( o, 10 ) ) + "," + hb_ntos( TBSkip( o, 10 ) ) + iif( o:hitBottom, "B", "-" ) + ";"
   TBGoTop( o ) ; TBDisplay( o )
   cRes += hb_ntos( Cur( o ) ) + ","
   TBGoBot( o ) ; TBDisplay( o )
   cRes += hb_ntos( Cur( o ) ) + "," + hb_ntos( o:rowPos ) + ";"
   // columns: insert before the first, delete it again, nothing past the end
   oCol := TBInsCol( o, 1, TBColumnNew( "X", {|| "x" } ) )
   TBDisplay( o )
   cRes += oCol:heading + hb_ntos( o:colCount ) + Rows( 2, 2, 0, 12 )
   cRes += TBDelCol( o, 1 ):heading + hb_ntos( o:colCount ) + ValType( TBDelCol( o, 9 ) ) + ";"
   // the movement blocks: the old one back, a new one kept
   bOld := TBSBlock( o )
   cRes += ValType( bOld ) + ValType( TBFBlock( o ) ) + ValType( TBBBlock( o ) )
   TBBBlock( o, {|| Eval( TBFBlock( o ) ) } )
   TBGoBot( o ) ; TBDisplay( o )
   cRes += hb_ntos( Cur( o ) ) + ";"
   cRes += iif( TBClose( o ), "T", "F" ) + iif( TBClose( o ), "T", "F" ) + Rows( 2, 5, 0, 16 )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // The Num column is three wide because of its "999" picture, so 1 shows as "  1". The last
  // movement reads element 1 because the go-bottom block now runs the go-top block. After TBClose,
  // the text written before the browse shows again, and a second TBClose gives .F.
  EXPECT_EQ(out,
            "[Name Num][--------][one    1][two   22];"
            "2,3,1[six  333][ten    4];"
            "2,0B;"
            "1,5,2;"
            "X3[X Name Num]X2U;"
            "BBB1;"
            "TF[][the separator row][][under the browse]");
}

// Row 0 is the heading and rows 1 to 4 hold elements 1 to 4, with no separator row. Num ends at
// column 7, so a click at row 4, column 7 lands on element 4 in column 2. TBApplyKey returns -1
// for Esc, 1 for an unknown key and 0 for a key it handled.
TEST(TbuiBrowse, ModalLoopKeysAndMouse) {
  std::string out = run(R"(
function Main()
   local a := Data(), o, cRes := ""
   o := MakeBrowse( a, 0, 0, 4, 12 )
   // two rows down, Enter ends and is the result
   KEYBOARD Chr( K_DOWN ) + Chr( K_DOWN ) + Chr( K_ENTER )
   cRes += hb_ntos( TBModal( o ) ) + "," + hb_ntos( Cur( o ) ) + ";"
   // a key the browse does not know ends the loop too, after the moves
   KEYBOARD Chr( K_UP ) + Chr( K_RIGHT ) + "x"
   cRes += hb_ntos( TBModal( o ) ) + "," + hb_ntos( Cur( o ) ) + "," + hb_ntos( o:colPos ) + ";"
   cRes += hb_ntos( TBApplyKey( o, K_ESC ) ) + hb_ntos( TBApplyKey( o, 999 ) ) + hb_ntos( TBApplyKey( o, K_LEFT ) ) + ";"
   // a click on the fourth data row, second column
   cRes += hb_ntos( TBMouse( o, 4, 7 ) ) + "," + hb_ntos( Cur( o ) ) + "," + hb_ntos( o:rowPos ) + "," + hb_ntos( o:colPos ) + ","
   // on the heading, and right of the last column: not a cell
   cRes += hb_ntos( TBMouse( o, 0, 1 ) ) + hb_ntos( TBMouse( o, 2, 11 ) ) + hb_ntos( TBMouse( o, 4, 20 ) ) + ";"
   // a click read by the modal loop, then Esc
   MSetPos( 1, 1 )
   hb_keyPut( 1002 )
   hb_keyPut( K_ESC )
   cRes += hb_ntos( TBModal( o ) ) + "," + hb_ntos( Cur( o ) ) + "," + hb_ntos( o:colPos ) + ","
   cRes += hb_ntos( Attr( 1, 0 ) ) + "," + hb_ntos( Attr( 2, 0 ) )
   cRes += "," + hb_ntos( TBModal( "no browse" ) ) + hb_ntos( TBApplyKey( NIL, K_DOWN ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // TBModal returns the key that ended it: 13, then 120 for "x". After the click read by the loop,
  // the current cell's colour number is 112, while the row below it has 7. TBModal on a non-browse
  // returns 0, and TBApplyKey on NIL returns 1.
  EXPECT_EQ(out, "13,3;120,2,2;-110;0,4,4,2,111;27,1,1,112,7,01");
}

// TBEditCell returns .T. when Enter stores the typed value through the column's block, and .F.
// when Esc leaves the value alone. While the VALID refuses 1, the edit stays open until 9 is
// typed.
TEST(TbuiBrowse, EditCellStoresThroughTheColumnBlock) {
  std::string out = run(R"(
function Main()
   local a := Data(), o, cRes := ""
   o := MakeBrowse( a, 0, 0, 4, 12 )
   TBDisplay( o )
   o:down() ; o:right() ; TBDisplay( o )
   // the number of the second row, typed over in place
   KEYBOARD "77" + Chr( K_ENTER )
   cRes += iif( TBEditCell( o, "999" ), "T", "F" ) + hb_ntos( a[ 2 ][ 2 ] ) + Rows( 2, 2, 0, 12 ) + ";"
   // Esc leaves the value as it was
   KEYBOARD "5" + Chr( K_ESC )
   cRes += iif( TBEditCell( o ), "T", "F" ) + hb_ntos( a[ 2 ][ 2 ] ) + ";"
   // a VALID that refuses, then a value it takes
   KEYBOARD "1" + Chr( K_ENTER ) + "9" + Chr( K_ENTER )
   cRes += iif( TBEditCell( o, "999", {|g| g:varGet() > 5 } ), "T", "F" ) + hb_ntos( a[ 2 ][ 2 ] )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "T77[two   77];F77;T9");
}

// The get's box, rows 2 to 6, replaces the browse's own coordinates, so rows 5 and 6 end up
// holding elements 3 and 4. The browse keeps its place across Shift+Tab and Tab. With four
// arguments, TBApplyKey returns 0 for Tab (which sets exitState to 2) and for Down, and returns 1
// for an unknown key or a non-browse.
TEST(TbuiBrowse, BrowseAsTheControlOfAGet) {
  std::string out = run(R"(
function Main()
   local a := Data(), o, cName := "abc", xDummy := 0, cRes := "", oGet
   local GetList := {}
   o := MakeBrowse( a, 1, 1, 3, 3 )
   @ 0, 0 GET cName
   @ 2, 0, 6, 12 GET xDummy TBROWSE o
   oGet := ATail( GetList )
   // Enter leaves the first get; in the browse two rows down, Shift+Tab back
   // up, then Tab into the browse again, one down and Enter ends the READ
   KEYBOARD Chr( K_ENTER ) + Chr( K_DOWN ) + Chr( K_DOWN ) + Chr( K_SH_TAB ) + ;
            Chr( K_TAB ) + Chr( K_DOWN ) + Chr( K_ENTER )
   READ
   cRes += hb_ntos( Cur( o ) ) + "," + hb_ntos( Attr( 6, 0 ) ) + Rows( 5, 6, 0, 12 ) + ";"
   // Esc leaves the READ from inside the browse
   GetList := { oGet }
   KEYBOARD Chr( K_UP ) + Chr( K_ESC )
   READ
   cRes += hb_ntos( Cur( o ) ) + "," + hb_ntos( LastKey() ) + ";"
   // one key at a time: a key that leaves, one for the browse, one it does not know
   oGet:exitState := 0
   cRes += hb_ntos( TBApplyKey( oGet, o, GetList, K_TAB ) ) + hb_ntos( oGet:exitState ) + ","
   oGet:exitState := 0
   cRes += hb_ntos( TBApplyKey( oGet, o, GetList, K_DOWN ) ) + hb_ntos( TBApplyKey( oGet, o, GetList, 999 ) ) + ;
           hb_ntos( oGet:exitState ) + hb_ntos( TBApplyKey( oGet, "x", GetList, K_DOWN ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "4,7[six  333][ten    4];3,27;02,0101");
}

// The table path is spliced into the script between raw strings. With no blocks given, the browse
// moves the record pointer itself. Typing "Z" overwrites only the first character of "bb  ". A
// skip of -5 from record 2 stops at record 1 and returns -1.
TEST(TbuiBrowse, OverTheCurrentWorkArea) {
  rddtest::TempDir dir;
  std::string table = dir.file("names.dbf");
  std::string out = run(R"(
function Main()
   local o, cRes := ""
   dbCreate( ")" + table + R"(", { { "NAME", "C", 4, 0 } } )
   use ")" + table + R"(" new
   AEval( { "aa", "bb", "cc" }, {|c| dbAppend(), FIELD->NAME := c } )
   dbGoTop()
   // no blocks given: the browse moves through the table
   o := TBCreate( 0, 0, 4, 20 )
   TBAddCol( o, "Name", FieldBlock( "NAME" ) )
   KEYBOARD Chr( K_DOWN ) + Chr( K_DOWN ) + Chr( K_UP ) + Chr( K_ENTER )
   cRes += hb_ntos( TBModal( o ) ) + "," + hb_ntos( RecNo() ) + ","
   KEYBOARD "Z" + Chr( K_ENTER )
   cRes += iif( TBEditCell( o ), "T", "F" ) + ","
   dbGoTo( 2 )
   cRes += FIELD->NAME + "," + hb_ntos( TBSkip( o, -5 ) ) + hb_ntos( RecNo() )
   dbCloseArea()
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "13,2,T,Zb  ,-11");
}

}  // namespace

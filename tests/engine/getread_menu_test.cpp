// Menus and editors on the screen: ACHOICE, MENU TO prompts, MEMOEDIT, the
// CT one-value reads and GETLIST helpers, the mouse state without a mouse,
// and the screen cells that boxes, scrolling and saved screens work on.
#include "getread_support.h"
#include "rdd_test_support.h"

namespace {

TEST(GetreadMenu, AChoiceKeysAndScreen) {
  // The logical array covers only three items, and Banana's .F. makes Down go straight from Apple
  // to Cherry. The user function's answer 2 keeps the menu running and 1 selects the current item.
  std::string out = getread::run(R"(
function Main()
   local a := { "Apple", "Banana", "Cherry", "Date", "Elder" }, cRes := "", aModes := {}
   hb_KeyPut( { 24, 24, 13 } )
   cRes += hb_ntos( AChoice( 1, 1, 3, 10, a ) ) + ScreenRow( 1, 1, 10 ) + "/" + ScreenRow( 3, 1, 10 ) + ";"
   hb_KeyPut( { Asc( "d" ), 13 } )
   cRes += hb_ntos( AChoice( 1, 1, 3, 10, a ) ) + ";"
   hb_KeyPut( { 24, 13 } )
   cRes += hb_ntos( AChoice( 1, 1, 3, 10, a, { .T., .F., .T. } ) ) + ";"
   hb_KeyPut( { 27 } )
   cRes += hb_ntos( AChoice( 1, 1, 3, 10, a, , , 4 ) ) + ";"
   hb_KeyPut( { 5, 24, 13 } )
   cRes += hb_ntos( AChoice( 1, 1, 3, 10, a, , {|m, p| AAdd( aModes, m ), iif( m == 3, 1, 2 ) } ) )
   AEval( aModes, {|m| cRes += hb_ntos( m ) } )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // scrolled so that Cherry is the last row; Enter on Date found by its letter;
  // Banana cannot be chosen; Esc abandons; the user function sees the top, then Enter as an exception and selects
  EXPECT_EQ(out, "3Apple/Cherry;4;3;0;213");
}

TEST(GetreadMenu, MenuToHighlightsTheCurrentPrompt) {
  std::string out = getread::run(R"(
function Main()
   local nChoice := 2, cScr, cRes
   @ 1, 2 PROMPT "One"
   @ 2, 2 PROMPT "Two"
   hb_KeyPut( { 13 } )
   MENU TO nChoice
   cScr := SaveScreen( 2, 2, 2, 2 )
   cRes := hb_ntos( nChoice ) + "," + ScreenRow( 1 ) + ScreenRow( 2 ) + "," + hb_NToColor( Asc( SubStr( cScr, 2, 1 ) ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // nChoice starting at 2 puts the bar on "Two", so Enter returns 2. The attribute of the first
  // cell of "Two" shows it still drawn in the highlight colour after MENU TO returns.
  EXPECT_EQ(out, "2,  One  Two,N/W");
}

TEST(GetreadMenu, MemoEditEditsAndAbandons) {
  std::string out = getread::run(R"(
function Main()
   local cText := "first" + Chr( 13 ) + Chr( 10 ) + "second", cNew, cRes
   // end of line one, type, go down, home, delete, new line, Ctrl+W
   hb_KeyPut( { 6, Asc( "!" ), 24, 1, 7, 13, 23 } )
   cNew := MemoEdit( cText, 2, 0, 6, 19 )
   cRes := StrTran( cNew, Chr( 13 ) + Chr( 10 ), "|" ) + ";" + ScreenRow( 2 ) + "/" + ScreenRow( 4 ) + ";"
   hb_KeyPut( { Asc( "x" ), 27 } )
   cRes += iif( MemoEdit( cText, 2, 0, 6, 19 ) == cText, "same", "changed" ) + ";"
   hb_KeyPut( { Asc( "a" ), Asc( " " ), Asc( "b" ), Asc( "c" ), Asc( "d" ), 23 } )
   cNew := MemoEdit( "", 0, 0, 3, 9, , , 4 )
   cRes += StrTran( StrTran( cNew, Chr( 141 ) + Chr( 10 ), "~" ), Chr( 13 ) + Chr( 10 ), "|" )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "first!||econd;first!/econd;same;a ~bcd");
}

TEST(GetreadMenu, CtGetHelpers) {
  std::string out = getread::run(R"(
function Main()
   local a := "abc", b := 12, cRes := "", aSaved, cPw
   @ 3, 4 GET a
   @ 5, 6 GET b
   cRes += hb_ntos( CountGets() ) + hb_ntos( GetFldRow( 2 ) ) + hb_ntos( GetFldCol( 2 ) ) + GetFldVar( 1 ) + ","
   aSaved := SaveGets()
   cRes += hb_ntos( CountGets() )
   RestGets( aSaved )
   cRes += hb_ntos( CountGets() ) + ","
   hb_KeyPut( { Asc( "7" ), 13 } )
   cRes += hb_ntos( GetInput( 5, 10, 0, .F., "Qty" ) ) + ScreenRow( 10 ) + ","
   hb_KeyPut( "pw" + Chr( 13 ) )
   cPw := GetSecret( Space( 4 ), 11, 0 )
   cRes += cPw + "|" + ScreenRow( 11 )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // SaveGets() hands back the active Gets and leaves none until RestGets() puts both back.
  // GetInput() returns the typed 7 as a number and leaves prompt and field on row 10. GetSecret()
  // pads the result to the width of its starting value, "pw  ", while the screen shows one
  // asterisk per typed character.
  EXPECT_EQ(out, "256a,02,7Qty          7,pw  |**");
}

TEST(GetreadMenu, MouseStateWithoutAMouse) {
  std::string out = getread::run(R"(
function Main()
   local cRes := "", cState, t, l, b, r
   MSetPos( 3, 7 )
   cRes += hb_ntos( MRow() ) + hb_ntos( MCol() ) + iif( MSetCursor( .T. ), "V", "-" ) + iif( MSetCursor(), "V", "-" ) + ","
   cState := MSaveState()
   MSetBounds( 1, 1, 5, 5 )
   MSetPos( 9, 9 )
   hb_MGetBounds( @t, @l, @b, @r )
   cRes += hb_ntos( MRow() ) + hb_ntos( t ) + hb_ntos( r ) + ","
   MRestState( cState )
   hb_MGetBounds( @t, @l, @b, @r )
   cRes += hb_ntos( b ) + hb_ntos( r ) + iif( MLeftDown() .or. MRightDown() .or. MMiddleDown(), "D", "-" )
   cRes += hb_ntos( MDblClk( 300 ) ) + hb_ntos( MDblClk() ) + hb_ntos( FkMax() ) + FkLabel( 12 ) + "[" + FkLabel( 41 ) + "]"
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // MSetCursor returns the setting before the call, so the first call reads hidden and the second
  // visible. MRow() still reads 3 after MSetPos( 9, 9 ) outside the 1..5 bounds, and MRestState()
  // brings back bounds reaching 24 and 79. MDblClk( 300 ) likewise returns the old 168, then 300.
  EXPECT_EQ(out, "37-V,315,2479-16830040F12[]");
}

TEST(GetreadMenu, ScreenCellsBoxesScrollAndSavedScreens) {
  std::string out = getread::run(R"(
function Main()
   local cRes := "", cScr
   DispBox( 0, 0, 2, 4, "+-+|+-+|." )
   cRes += ScreenRow( 0, 0, 4 ) + "/" + ScreenRow( 1, 0, 4 ) + "/" + ScreenRow( 2, 0, 4 ) + ","
   cScr := SaveScreen( 0, 0, 2, 4 )
   @ 5, 0 SAY "line5"
   @ 6, 0 SAY "line6"
   Scroll( 5, 0, 6, 9, 1 )
   cRes += ScreenRow( 5 ) + "/" + ScreenRow( 6 ) + ","
   @ 0, 0 CLEAR TO 2, 4
   cRes += "[" + ScreenRow( 1, 0, 4 ) + "]"
   RestScreen( 0, 0, 2, 4, cScr )
   cRes += ScreenRow( 1, 0, 4 ) + "," + hb_ntos( Len( cScr ) )
   DispOutAt( 8, 2, "hi", "GR+/B" )
   cScr := SaveScreen( 8, 2, 8, 2 )
   cRes += "," + hb_NToColor( Asc( SubStr( cScr, 2, 1 ) ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // The ninth frame character fills the interior with dots. SaveScreen keeps two bytes per cell,
  // character then attribute, so the 3 by 5 box takes 30 bytes and a cell's second byte is its
  // colour. Scrolling up one line moves "line6" to row 5 and blanks row 6.
  EXPECT_EQ(out, "+---+/|...|/+---+,line6/,[]|...|,30,GR+/B");
}

}  // namespace

namespace {

TEST(GetreadMenu, MenuMessagesGetListObjectAndHelp) {
  std::string out = getread::run(R"(
function Main()
   local n := 1, a := "ab", cRes := "", o
   SET MESSAGE TO 10 CENTER
   @ 1, 0 PROMPT "Open" MESSAGE "open a file"
   @ 2, 0 PROMPT "Quit" MESSAGE "leave"
   hb_KeyPut( { 24, 13 } )
   MENU TO n
   SET MESSAGE TO
   cRes += hb_ntos( n ) + "[" + ScreenRow( 10 ) + "],"
   o := HBGetList():New( { GetNew( 4, 0, {|x| iif( PCount() == 0, a, a := x ) }, "a" ) } )
   hb_KeyPut( "z" + Chr( 13 ) )
   o:ReadModal()
   cRes += a + iif( o:Updated(), "U", "-" ) + ","
   hb_KeyPut( { 28, 13 } )
   SetKey( 28, {|| __XHelp() } )
   @ 5, 0 GET a
   READ
   SetKey( 28, NIL )
   cRes += a
   QQOut( Chr( 1 ) + cRes )
   return nil

function Help( cProc, nLine, cVar )
   GetActive():varPut( "h" + Lower( cVar ) )
   return nil
)");
  // The five-letter message "leave" is centred on the 80-column row after (80 - 5) / 2 = 37
  // blanks, and it stays after MENU TO returns. The key bound to __XHelp reaches Help() with the
  // variable name, and its varPut() through GetActive() leaves "ha" in a when Enter ends the READ.
  EXPECT_EQ(out, "2[                                     leave],zbU,ha");
}

TEST(GetreadMenu, BrowseEditsAField) {
  rddtest::TempDir dir;
  std::string table = dir.file("items.dbf");
  std::string out = getread::run(R"(
function Main()
   local cRes
   dbCreate( ")" + table + R"(", { { "NAME", "C", 4, 0 } } )
   use ")" + table + R"(" new
   dbAppend() ; FIELD->NAME := "aa"
   dbAppend() ; FIELD->NAME := "bb"
   dbGoTop()
   hb_KeyPut( { 24, 13, Asc( "Z" ), 13, 27 } )
   Browse( 0, 0, 8, 20 )
   dbGoTo( 2 )
   cRes := FIELD->NAME + "," + ScreenRow( 1, 0, 20 )
   dbCloseArea()
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // Down then Enter edits NAME of record 2: "Z" overwrites the first character and the value keeps
  // the field width of 4. Row 1 reads empty afterwards, so Browse does not leave its window on
  // screen.
  EXPECT_EQ(out, "Zb  ,");
}

}  // namespace

namespace {

TEST(GetreadMenu, CheckBoxAndPushButtonInARead) {
  std::string out = getread::run(R"(
function Main()
   local lOk := .F., lNo := .T., lBtn := .F., nPressed := 0, cRes := ""
   @ 1, 0 GET lOk CHECKBOX CAPTION "&Ok"
   @ 2, 0 GET lNo CHECKBOX CAPTION "No"
   @ 3, 0 GET lBtn PUSHBUTTON CAPTION "Go" STATE {|| nPressed++ }
   cRes += ScreenRow( 1 ) + "|" + ScreenRow( 3 ) + ","
   hb_KeyPut( { 32, 24, 24, 13 } )
   READ
   cRes += iif( lOk, "T", "F" ) + iif( lNo, "T", "F" ) + hb_ntos( nPressed ) + "," + ScreenRow( 1 ) + ","
   cRes += CheckBox( 5, 5, "x" ):ClassName() + "," + PushButton( 5, 5, "y" ):ClassName()
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // Captions lose their "&", and the push button is drawn in angle brackets. Space toggles lOk,
  // the two Downs move past lNo to the button, and Enter there runs its STATE block once while lNo
  // keeps .T..
  EXPECT_EQ(out, "[ ] Ok|<Go>,TT1,[\xFB] Ok,HBCHECKBOX,HBPUSHBUTTON");
}

}  // namespace

namespace {

TEST(GetreadMenu, MenuBarWithPopups) {
  std::string out = getread::run(R"(
function Main()
   local oBar, oFile, oEdit, nId, cRes := "", cRan := ""
   oBar := TopBar( 0, 0, 40 )
   oFile := Popup()
   oFile:addItem( MenuItem( "&Open", {|| cRan += "open" }, , "open a file", 11 ) )
   oFile:addItem( MenuItem( "&Quit", {|| cRan += "quit" }, , "leave", 12 ) )
   oEdit := Popup()
   oEdit:addItem( MenuItem( "&Copy", {|| cRan += "copy" }, , , 21 ) )
   oBar:addItem( MenuItem( "&File", oFile ) )
   oBar:addItem( MenuItem( "&Edit", oEdit ) )
   // open File, look at it, move to Quit and take it
   hb_KeyPut( { 24, 24, 13 } )
   nId := MenuModal( oBar, 1, 24, 0, 40 )
   cRes += hb_ntos( nId ) + cRan + "[" + ScreenRow( 0 ) + "][" + ScreenRow( 1 ) + "],"
   cRan := ""
   // Right to Edit, open it, Esc closes it, Esc leaves
   hb_KeyPut( { 4, 24, 27, 27 } )
   cRes += hb_ntos( MenuModal( oBar, 1 ) ) + cRan + ","
   // the accelerator letters choose
   hb_KeyPut( { Asc( "e" ), Asc( "c" ) } )
   cRes += hb_ntos( MenuModal( oBar, 1 ) ) + cRan + "," + oBar:getItem( 1 ):ClassName() + hb_ntos( oFile:width() ) + ;
           iif( oBar:getItem( 1 ):isPopUp(), "P", "-" )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // After Quit is taken the popup is closed, so row 1 is empty, and the menu returns the item's id
  // 12. Two Escs return 0 without running a block. The letters "e" then "c" pick Copy, and an item
  // holding a Popup reports isPopUp().
  EXPECT_EQ(out, "12quit[ File  Edit][],0,21copy,HBMENUITEM6P");
}

}  // namespace

namespace {

TEST(GetreadMenu, RadioGroupInAReadAndScrollBar) {
  std::string out = getread::run(R"(
function Main()
   local cSize := "M", cRes := "", aButtons, oBar
   aButtons := { RadioButton( 2, 2, "&Small", "S" ), RadioButton( 3, 2, "&Medium", "M" ), RadioButton( 4, 2, "&Large", "L" ) }
   @ 1, 1, 5, 14 GET cSize RADIOGROUP aButtons CAPTION "Size"
   cRes += ScreenRow( 3, 2, 12 ) + "|" + ScreenRow( 4, 2, 12 ) + ","
   hb_KeyPut( { 24, 13 } )
   READ
   cRes += cSize + "," + ScreenRow( 4, 2, 12 ) + ","
   oBar := ScrollBar( 0, 6, 30 )
   oBar:total := 11
   oBar:current := 6
   oBar:update()
   cRes += hb_ntos( oBar:thumbPos ) + hb_ntos( oBar:hitTest( 3, 30 ) ) + hb_ntos( oBar:hitTest( 3, 29 ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // Medium starts marked because its value "M" matches cSize; Down moves to Large and Enter stores
  // "L".
  EXPECT_EQ(out, "(*) Medium|( ) Large,L,(*) Large,340");
}

}  // namespace

namespace {

TEST(GetreadMenu, ListBoxInARead) {
  std::string out = getread::run(R"(
function Main()
   local nColor := 1, cRes := "", o
   @ 1, 1, 3, 8 GET nColor LISTBOX { "Red", "Green", "Blue", "Black" }
   hb_KeyPut( { 24, 24, 24, 13 } )
   READ
   cRes += hb_ntos( nColor ) + "[" + ScreenRow( 1, 1, 8 ) + "][" + ScreenRow( 3, 1, 8 ) + "],"
   o := ListBox( 5, 1, 6, 8 )
   o:addItem( "one", "A" )
   o:addItem( "two", "B" )
   o:select( "B" )
   cRes += o:textValue + o:buffer + hb_ntos( o:findText( "on" ) ) + hb_ntos( o:itemCount() )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // Three Downs from Red reach Black, and the three-row list scrolls so Green is on top. select()
  // finds an item by its data, so "B" picks "two", and findText( "on" ) matches the start of
  // "one", item 1.
  EXPECT_EQ(out, "4[Green][Black],twoB12");
}

}  // namespace

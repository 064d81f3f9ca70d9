// The default colours of the controls and menus (with the standard SETCOLOR
// and with another), filling a colour list from defaults, the colours the
// controls draw with, and the menu system: captions, item places, shortcut
// keys found deep in popups, the message line, TSTRING.
#include "getread_support.h"

namespace {

// Clr turns the attribute byte that SaveScreen keeps after a cell's character back into a colour
// string, so colours can be compared as text.
const char* kHelpers = R"(
// the colour of a screen cell as text
static function Clr( nRow, nCol )
   return hb_NToColor( Asc( SubStr( SaveScreen( nRow, nCol, nRow, nCol ), 2, 1 ) ) )

static function TF( l )
   return iif( l, "T", "F" )
)";

std::string run(const std::string& main) { return getread::run("#include \"inkey.ch\"\n" + main + kHelpers); }

// Under "W/B,GR+/R,G/B,BG/B,B/W", CheckDefCo gives the unselected, enhanced, standard and
// background pairs, while RadGrDefCo gives border, standard and background. ApplyDefau fills gaps
// by SETCOLOR pair number: in "R/G,,W+/" with 1,2,3,4, the empty pair becomes GR+/R and "W+/"
// takes the B of pair 3. SetClrPair leaves a list unchanged when the pair number is past its end,
// and __GuiColor gives "" in that case.
TEST(TbuiMenu, DefaultColoursFollowSetColor) {
  std::string out = run(R"(
function Main()
   local cRes := ""
   SetColor( "W/N,N/W,N/N,N/N,N/W" )
   cRes += CheckDefCo() + "|" + ButtnDefCo() + "|" + MenuDefCol() + ";"
   // any other SETCOLOR: its standard, enhanced, border, background and unselected pairs
   SetColor( "W/B,GR+/R,G/B,BG/B,B/W" )
   cRes += CheckDefCo() + "|" + ListBDefCo() + "|" + ComboDefCo() + "|" + RadGrDefCo() + "|" + ;
           RadItDefCo() + "|" + MenuDefCol() + ";"
   // a given list keeps its pairs; missing pairs and halves come from the defaults
   cRes += ApplyDefau( "R/G,,W+/", 1, 2, 3, 4 ) + "|" + ApplyDefau( "/N,X", "W/B" ) + "|" + ;
           ApplyDefau( NIL, "N/W", 5 ) + "|" + CheckDefCo( "R/G" ) + ";"
   cRes += SetClrPair( "W/N,N/W,R/G", 2, "B/W" ) + "|" + SetClrPair( "W/N", 3, "B/W" ) + "|" + ;
           __GuiColor( "W/N,N/W,R/G", 3 ) + "|" + __GuiColor( "W/N", 5 ) + "|"
   // the controls take theirs from the helpers
   cRes += TF( CheckBox( 1, 1, "x" ):colorSpec == CheckDefCo() ) + TF( PushButton( 1, 1, "x" ):colorSpec == ButtnDefCo() ) + ;
           TF( RadioGroup( 1, 1, 3, 9 ):colorSpec == RadGrDefCo() ) + TF( RadioButton( 1, 1, "x" ):colorSpec == RadItDefCo() ) + ;
           TF( ListBox( 1, 1, 3, 9 ):colorSpec == ListBDefCo() ) + TF( ListBox( 1, 1, 3, 9, .T. ):colorSpec == ComboDefCo() ) + ;
           TF( TopBar( 0, 0, 9 ):colorSpec == MenuDefCol() ) + TF( Popup():colorSpec == MenuDefCol() )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // The first line, under the standard SETCOLOR, does not follow SETCOLOR's pairs the way the
  // second line does. For example, a check box gets "W/N,W+/N,W/N,W+/N".
  EXPECT_EQ(out,
            "W/N,W+/N,W/N,W+/N|W/N,N/W,W+/N,W+/N|N/W,W/N,W+/W,W+/N,N+/W,W/N;"
            "B/W,GR+/R,W/B,BG/B|B/W,B/W,B/W,GR+/R,G/B,W/B,BG/B|B/W,B/W,B/W,GR+/R,G/B,W/B,BG/B,B/W|"
            "G/B,W/B,BG/B|B/W,B/W,GR+/R,GR+/R,W/B,W/B,BG/B|B/W,GR+/R,BG/B,GR+/R,W/B,G/B;"
            "R/G,GR+/R,W+/B,BG/B|W/N,X|N/W,B/W|R/G,GR+/R,W/B,BG/B;"
            "W/N,B/W,R/G|W/N|R/G||TTTTTTTT");
}

// The group's box is drawn in G/B and its caption in W/B. The button that is not chosen is B/W.
// The chosen one is GR+/R while the group has focus and B/W after killFocus. The list's chosen row
// turns from B/W to GR+/R only once the list has focus.
TEST(TbuiMenu, ControlsDrawWithTheirPairs) {
  std::string out = run(R"(
function Main()
   local cRes := "", oGrp, oList
   SetColor( "W/B,GR+/R,G/B,BG/B,B/W" )
   oGrp := RadioGroup( 5, 0, 8, 20 )
   oGrp:caption := "Size"
   oGrp:addItem( RadioButton( 6, 2, "&One" ) )
   oGrp:addItem( RadioButton( 7, 2, "&Two" ) )
   oGrp:select( 2 )
   oGrp:setFocus()
   // box, caption, the other button, the chosen one with focus, a button's caption
   cRes += Clr( 5, 0 ) + "," + Clr( 5, 2 ) + "," + Clr( 6, 2 ) + "," + Clr( 7, 2 ) + "," + Clr( 7, 6 ) + ";"
   oGrp:killFocus()
   cRes += Clr( 7, 2 ) + ";"
   oList := ListBox( 10, 0, 12, 9 )
   oList:addItem( "Red" ) ; oList:addItem( "Green" )
   oList:select( 2 )
   cRes += Clr( 10, 0 ) + "," + Clr( 11, 0 ) + ","
   oList:setFocus()
   cRes += Clr( 10, 0 ) + "," + Clr( 11, 0 )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "G/B,W/B,B/W,GR+/R,W/B;B/W;B/W,B/W,B/W,GR+/R");
}

// A bar with File (Open F2, Save F3, More > Deep F4) and Help (F1).
const char* kMenu = R"(
static function MakeMenu()
   local oBar, oFile, oSub
   oBar := TopBar( 0, 0, 39 )
   oFile := Popup()
   oFile:addItem( MenuItem( "&Open", {|| Ran( "open" ) }, K_F2, "open a file", 11 ) )
   oFile:addItem( MenuItem( "&Save", {|| Ran( "save" ) }, K_F3, "save it", 12 ) )
   oSub := Popup()
   oSub:addItem( MenuItem( "&Deep", {|| Ran( "deep" ) }, K_F4, , 31 ) )
   oFile:addItem( MenuItem( "&More", oSub ) )
   oBar:addItem( MenuItem( "&File", oFile ) )
   oBar:addItem( MenuItem( "&Help", {|| Ran( "help" ) }, K_F1, "help line", 41 ) )
   return oBar

// what the items ran, read and cleared
static function Ran( cAdd )
   static s_cRan := ""
   local cOld := s_cRan
   if cAdd == NIL
      s_cRan := ""
      return cOld
   endif
   s_cRan += cAdd
   return nil
)";

// MenuModal returns the id of the item a shortcut ran, and returns 0 with nothing run for a
// disabled item. IsShortCut runs the item it finds, which is why Ran() then reads "open". IsQuick
// searches only the popup it is given, including its nested popup, so it finds F4 but not the
// bar's F1.
TEST(TbuiMenu, ShortcutsCaptionsAndMessages) {
  std::string out = getread::run(std::string("#include \"inkey.ch\"\n") + R"(
function Main()
   local oBar := MakeMenu(), oFile, nID := 0, cRes := "", aMsg
   oFile := oBar:getItem( 1 ):data
   // a shortcut deep in a popup, one of the bar, a disabled item's is ignored
   hb_keyPut( K_F4 )
   cRes += hb_ntos( MenuModal( oBar, 1 ) ) + Ran() + ","
   hb_keyPut( K_F1 )
   cRes += hb_ntos( MenuModal( oBar, 1 ) ) + Ran() + ","
   oFile:getItem( 2 ):enabled := .F.
   hb_keyPut( K_F3 )
   cRes += hb_ntos( MenuModal( oBar, 1 ) ) + "[" + Ran() + "];"
   // the searches by themselves
   cRes += TF( IsShortCut( oBar, K_F2, @nID ) ) + hb_ntos( nID ) + Ran() + TF( IsQuick( oFile, K_F1, @nID ) ) + ;
           TF( IsQuick( oFile, K_F4, @nID ) ) + hb_ntos( nID ) + TF( IsShortCut( "x", K_F2 ) ) + ";"
   // captions, widths and places
   oBar:display()
   cRes += __Caption( "&Open" ) + "|" + __Caption( "a && b" ) + "|" + hb_ntos( __CapLength( "&Open" ) ) + ;
           hb_ntos( __CapMetrics( oFile:getItem( 1 ) ) ) + hb_ntos( oFile:width() ) + "|" + ;
           hb_ntos( __MIRow( oBar:getItem( 2 ) ) ) + hb_ntos( __MIColumn( oBar:getItem( 2 ) ) ) + ;
           hb_ntos( __MIColumn( oBar:getItem( 2 ), 9 ) ) + hb_ntos( oBar:getItem( 2 ):column ) + ";"
   // the message line shows the current item's message and gives the line back
   DispOutAt( 24, 0, "status line" )
   oFile:select( 1 )
   aMsg := { .T., 24, 0, 19, "W+/B", NIL, oFile }
   ShowMsg( aMsg, .T. )
   cRes += "[" + ScreenRow( 24 ) + "]" + Clr( 24, 5 )
   ShowMsg( aMsg, .F. )
   cRes += "[" + ScreenRow( 24 ) + "]"
   hb_keyPut( { K_DOWN, K_ENTER } )
   cRes += hb_ntos( MenuModal( oBar, 1, 24, 0, 19, "W+/B" ) ) + "[" + ScreenRow( 24 ) + "];"
   cRes += TString( 3661 ) + " " + TString( 86399 ) + " " + TString( 90000 ) + " " + TString( -1 ) + " " + ;
           TString( "x" ) + " " + HBMenuSys():New( oBar ):ClassName()
   QQOut( Chr( 1 ) + cRes )
   return nil
)" + kMenu + kHelpers);
  // __Caption drops the "&" marker and turns "&&" into one "&". The message, in 20 columns from
  // column 0, starts four columns in, and hiding it brings back "status line". TString wraps
  // seconds into one day, so 90000 gives 01:00:00 and -1 gives 23:59:59.
  EXPECT_EQ(out,
            "31deep,41help,0[];"
            "T11openFT31F;"
            "Open|a & b|466|0699;"
            "[    open a file]W+/B[status line]11[status line];"
            "01:01:01 23:59:59 01:00:00 23:59:59 00:00:00 HBMENUSYS");
}

// oPop holds itself, yet both searches end and report .F. No block ever runs. With both bar items
// disabled, every queued key is read, so NextKey is 0, and current stays 0.
TEST(TbuiMenu, NothingEnabledNothingChosen) {
  std::string out = run(R"(
function Main()
   local oBar := TopBar( 0, 0, 39 ), oPop := Popup(), cRes := ""
   oPop:addItem( MenuItem( "&In", {|| cRes += "ran" }, K_F2, , 5 ) )
   oBar:addItem( MenuItem( "&Off", oPop ) )
   oBar:addItem( MenuItem( "&Gone", {|| cRes += "ran" }, K_F3, , 6 ) )
   // a popup that holds itself is searched once
   oPop:addItem( MenuItem( "&Again", oPop ) )
   cRes += iif( IsQuick( oPop, 999 ), "T", "F" ) + iif( IsShortCut( oBar, 999 ), "T", "F" )
   hb_keyPut( { K_DOWN, K_DOWN, K_ENTER, K_ESC, K_ESC } )
   cRes += hb_ntos( MenuModal( oBar ) ) + "[" + ScreenRow( 1 ) + ScreenRow( 2 ) + "]"
   AEval( { 1, 2 }, {|n| oBar:getItem( n ):enabled := .F. } )
   hb_keyPut( { K_DOWN, K_RIGHT, K_LEFT, K_ENTER, K_F2, K_F3, Asc( "g" ), K_ESC } )
   cRes += hb_ntos( MenuModal( oBar ) ) + hb_ntos( oBar:current ) + hb_ntos( NextKey() )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "FF0[]000");
}

// ReadModal takes the bar and a message line at row 24, columns 0 to 39. The menu keys never reach
// the get, so "a" and "b" land side by side. F2 runs Open, and the Alt+F, Down and Enter sequence
// runs Save.
TEST(TbuiMenu, ReadWithAMenuBar) {
  std::string out = getread::run(std::string("#include \"inkey.ch\"\n") + R"(
function Main()
   local oBar := MakeMenu(), cText := Space( 5 ), GetList := {}, cRes := ""
   @ 2, 0 GET cText
   // a shortcut runs its item; Alt+F opens File, Down, Enter takes Save;
   // the get goes on with the next letter
   hb_keyPut( { Asc( "a" ), K_F2, 289, K_DOWN, K_ENTER, Asc( "b" ), K_ENTER } )
   ReadModal( GetList, 1, oBar, 24, 0, 39 )
   cRes += "[" + cText + "]" + Ran() + "[" + ScreenRow( 1 ) + "]"
   QQOut( Chr( 1 ) + cRes )
   return nil
)" + kMenu + kHelpers);
  EXPECT_EQ(out, "[ab   ]opensave[]");
}

// Going by the result, 302 moves to the city get, and 272 moves nowhere, so "b" follows "a" there.
// 305 moves to the name get, and 280 moves to the check box, where the space sets it. When the
// name get is entered a second time, "y" overwrites "x" at its first position.
TEST(TbuiMenu, AltAndACaptionLetterMovesToThatGet) {
  std::string out = run(R"(
function Main()
   local cName := Space( 4 ), cCity := Space( 4 ), lOk := .F., GetList := {}
   @ 1, 0 GET cName CAPTION "&Name"
   @ 2, 0 GET cCity CAPTION "&City"
   @ 3, 0 GET lOk CHECKBOX CAPTION "&Ok"
   // Alt+C, Alt+N, Alt+O, Alt+N again (Alt+Q, the letter of no caption, is
   // not a move); a get entered again starts at its first position
   hb_keyPut( { 302, Asc( "a" ), 272, Asc( "b" ), 305, Asc( "x" ), 280, Asc( " " ), 305, Asc( "y" ), K_CTRL_W } )
   READ
   QQOut( Chr( 1 ) + "[" + cName + "][" + cCity + "]" + iif( lOk, "T", "F" ) )
   return nil
)");
  EXPECT_EQ(out, "[y   ][ab  ]T");
}

}  // namespace

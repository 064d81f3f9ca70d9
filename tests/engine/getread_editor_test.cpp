// The editor classes: text in and out as lines, wrapping, editing keys, and
// the memo editor's user function.
#include "getread_support.h"

TEST(GetreadEditor, TextLineDefaults) {
  // The script prints Chr( 1 ) before its report, and run() returns only what follows that mark.
  std::string out = getread::run(R"(
function Main()
   local o1 := HBTextLine():New(), o2 := HBTextLine():New( "abc", .T. )
   QQOut( Chr( 1 ) + "[" + o1:cText + "]" + iif( o1:lSoftCR, "T", "F" ) + o2:cText + iif( o2:lSoftCR, "T", "F" ) )
   return nil
)");
  // A line built with no arguments has empty text and no soft return; the two arguments set the
  // text and the soft-return flag.
  EXPECT_EQ(out, "[]FabcT");
}

TEST(GetreadEditor, LoadTextSplitsAndGetTextJoins) {
  // line ends CR LF, LF and a soft return; soft returns dropped unless asked for
  std::string out = getread::run(R"(
function Main()
   local o := HBEditor():New( "one" + Chr( 13 ) + Chr( 10 ) + "two" + Chr( 10 ) + "thr" + Chr( 141 ) + Chr( 10 ) + "ee", 0, 0, 5, 20 )
   local cRes := hb_ntos( o:LineCount() ) + ";" + o:GetLine( 2 ) + ";" + hb_ntos( o:LineLen( 4 ) ) + ";" + o:GetLine( 9 ) + ";"
   cRes += StrTran( o:GetText(), hb_eol(), "|" ) + ";"
   cRes += StrTran( StrTran( o:GetText( .T. ), Chr( 141 ) + Chr( 10 ), "~" ), hb_eol(), "|" ) + ";"
   o:InsertLine( "zero", .F., 1 )
   o:RemoveLine( 3 )
   o:AddLine( "end" )
   cRes += StrTran( o:GetText(), hb_eol(), "|" ) + ";" + iif( o:Changed(), "C", "-" )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "4;two;2;;one|two|three;one|two|thr~ee;zero|one|three|end;-");
}

TEST(GetreadEditor, WordWrapBreaksAtTheLastBlank) {
  std::string out = getread::run(R"(
#include "inkey.ch"
function Main()
   local o := HBEditor():New( "hello big world", 0, 0, 5, 20, .T., 10 ), cRes, n
   cRes := iif( o:IsWordWrap(), "W", "-" ) + hb_ntos( o:WordWrapCol() ) + ":"
   FOR n := 1 TO o:LineCount()
      cRes += "[" + o:GetLine( n ) + "]"
   NEXT
   // typing past the wrap column re-wraps the paragraph and the cursor follows;
   // Edit( nKey ) applies one key
   hb_KeyPut( { K_END, Asc( "x" ) } )
   o:Edit( Inkey() )
   cRes += "<" + hb_ntos( o:RowPos() ) + "," + hb_ntos( o:ColPos() ) + ">"
   o:Edit( Inkey() )
   cRes += "<" + hb_ntos( o:RowPos() ) + "," + hb_ntos( o:ColPos() ) + ">"
   hb_KeyPut( { K_CTRL_W } )
   o:Edit()
   cRes += iif( o:Saved(), "S", "-" ) + ":"
   FOR n := 1 TO o:LineCount()
      cRes += "[" + o:GetLine( n ) + "]"
   NEXT
   cRes += hb_ntos( o:RowPos() ) + "," + hb_ntos( o:ColPos() ) + ":" + o:GetText()
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  EXPECT_EQ(out, "W10:[hello big ][world]<1,11><2,2>S:[hello big ][xworld]2,2:hello big xworld");
}

TEST(GetreadEditor, EditingKeysAndScreen) {
  std::string out = getread::run(R"(
#include "inkey.ch"
function Main()
   local o := HBEditor():New( "abc" + hb_eol() + "def", 2, 5, 4, 14 ), cRes
   Set( _SET_INSERT, .T. )
   o:InsertState( .T. )
   // X inserted at the start; Enter splits "def"; Backspace at a line start joins;
   // Del removes a character; Ctrl-Y drops a line
   hb_KeyPut( { Asc( "X" ), K_DOWN, K_HOME, K_RIGHT, K_ENTER, K_BS, K_DEL, K_UP, K_CTRL_Y, K_ESC } )
   o:Edit()
   cRes := StrTran( o:GetText(), hb_eol(), "|" ) + ";" + iif( o:Changed(), "C", "-" ) + iif( o:ExitState(), "E", "-" ) + iif( o:Saved(), "S", "-" ) + ";"
   cRes += ScreenRow( 2, 5, 14 ) + "/" + ScreenRow( 3, 5, 14 )
   o:InsertState( .F. )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // after Enter/Bs the line is "def" again; Del takes its "e"; Ctrl-Y on "Xabc"
  EXPECT_EQ(out, "df;CE-;df/");
}

// The sixth argument .F. opens the editor read-only: Z and Del leave "abc" and Changed() false,
// yet Ctrl-W still sets Saved().
TEST(GetreadEditor, ViewModeAndMemoEditorUserFunction) {
  std::string out = getread::run(R"(
#include "inkey.ch"
function Main()
   local o := HBEditor():New( "abc", 0, 0, 3, 10, .F. ), m, aSeen := {}, cRes
   hb_KeyPut( { Asc( "Z" ), K_DEL, K_CTRL_W } )
   o:Edit()
   cRes := o:GetText() + iif( o:Changed(), "C", "-" ) + iif( o:Saved(), "S", "-" ) + ";"
   // unhandled keys reach the user function with the 1-based row and 0-based column;
   // its answer K_CTRL_W saves and leaves
   m := HBMemoEditor():New( "line", 0, 0, 3, 10, .T. )
   m:MemoInit( {| nMode, nRow, nCol | AAdd( aSeen, hb_ntos( nMode ) + "@" + hb_ntos( nRow ) + "," + hb_ntos( nCol ) ), ;
                iif( nMode == 1, K_CTRL_W, 0 ) } )
   hb_KeyPut( { K_END, K_F2 } )
   m:Edit()
   AEval( aSeen, {| c | cRes += c + " " } )
   cRes += iif( m:Saved(), "S", "-" ) + iif( m:ExitState(), "E", "-" )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // Mode 3 is the start-up call at row 1, column 0. End is handled by the editor, so only F2
  // reaches the function, at column 4 just past "line".
  EXPECT_EQ(out, "abc-S;3@1,0 1@1,4 SE");
}

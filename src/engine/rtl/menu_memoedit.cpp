// MEMOEDIT: a text edited in a window of the screen, lines wrapped at their
// length, Ctrl+W to keep the edit and Esc to abandon it, a user function
// for the keys it does not know. Written in the engine's language and
// compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// SplitText builds two parallel arrays: aLines holds each line without its break, and aSoft is .T.
// where that line ended in the soft break. Every row inserted or deleted goes into or out of both
// arrays, so JoinText can write each break back. Rows count from 1 and columns from 0. Wrap with
// nLineLen 10: typing makes "abcd efghij". The last blank in its first 10 is at 5, so the row
// keeps "abcd " and "efghij" opens a new row, or goes before the next row when this row was soft
// already. The cursor at 11 moves to the next row, column 6. Tab with size 4 at column 6 adds 2
// blanks.
const char* const kSource = R"PRG(#include "inkey.ch"
#include "set.ch"

#define ME_IDLE     0
#define ME_UNKEY    1
#define ME_UNKEYX   2
#define ME_INIT     3
#define ME_DEFAULT  0
#define ME_IGNORE   32
#define ME_DATA     33

// MEMOEDIT(): a text edited in a window. Ctrl+W ends and gives the edited
// text (lines ended by CR LF, wrapped lines by the soft break 141+10), Esc
// gives the text back as it was.
// n inside nLow..nHigh; a number that is no number (NaN) gives nLow.
STATIC FUNCTION OnScreen( n, nLow, nHigh )
   IF ! HB_ISNUMERIC( n ) .OR. ! ( n >= nLow )
      RETURN nLow
   ENDIF
   IF ! ( n <= nHigh )
      RETURN nHigh
   ENDIF
   RETURN Int( n )

FUNCTION MemoEdit( cString, nTop, nLeft, nBottom, nRight, lEdit, xUserFunc, nLineLen, nTabSize, ;
                   nBufRow, nBufCol, nWinRow, nWinCol )
   LOCAL aLines, aSoft, nRow, nCol, nFirst, nFirstCol, nKey, nHeight, nWidth, cLine, n, nRet
   LOCAL lDone := .F., cResult, nIter, lUnkey
   IF ! HB_ISSTRING( cString ) ; cString := "" ; ENDIF
   IF ! HB_ISNUMERIC( nTop ) ; nTop := 0 ; ENDIF
   IF ! HB_ISNUMERIC( nLeft ) ; nLeft := 0 ; ENDIF
   IF ! HB_ISNUMERIC( nBottom ) ; nBottom := MaxRow() ; ENDIF
   IF ! HB_ISNUMERIC( nRight ) ; nRight := MaxCol() ; ENDIF
   IF ! HB_ISLOGICAL( lEdit ) ; lEdit := .T. ; ENDIF
   // the window is kept on the screen: no more rows or columns are drawn
   nTop := OnScreen( nTop, 0, MaxRow() )
   nLeft := OnScreen( nLeft, 0, MaxCol() )
   nBottom := OnScreen( nBottom, nTop, MaxRow() )
   nRight := OnScreen( nRight, nLeft, MaxCol() )
   nHeight := nBottom - nTop + 1
   nWidth := nRight - nLeft + 1
   IF ! HB_ISNUMERIC( nLineLen ) .OR. nLineLen < 1 ; nLineLen := nWidth ; ENDIF
   IF ! HB_ISNUMERIC( nTabSize ) .OR. nTabSize < 1 ; nTabSize := 4 ; ENDIF
   SplitText( cString, @aLines, @aSoft )
   nRow := iif( HB_ISNUMERIC( nBufRow ) .AND. nBufRow >= 1, Min( nBufRow, Len( aLines ) ), 1 )
   nCol := iif( HB_ISNUMERIC( nBufCol ) .AND. nBufCol >= 0, nBufCol, 0 )
   nFirst := Max( 1, nRow - iif( HB_ISNUMERIC( nWinRow ), nWinRow, 0 ) )
   nFirstCol := Max( 0, nCol - iif( HB_ISNUMERIC( nWinCol ), nWinCol, 0 ) )
   IF ( HB_ISSTRING( xUserFunc ) .AND. ! Empty( xUserFunc ) ) .OR. HB_ISBLOCK( xUserFunc )
      nIter := 0
      DO WHILE nIter++ < 100
         Show( aLines, nTop, nLeft, nHeight, nWidth, nFirst, nFirstCol )
         nRet := CallUser( xUserFunc, ME_INIT, nRow, nCol )
         IF nRet == ME_DEFAULT .OR. nRet == ME_IGNORE
            EXIT
         ENDIF
      ENDDO
   ENDIF
   DO WHILE ! lDone
      IF nRow < nFirst
         nFirst := nRow
      ELSEIF nRow > nFirst + nHeight - 1
         nFirst := nRow - nHeight + 1
      ENDIF
      IF nCol < nFirstCol
         nFirstCol := nCol
      ELSEIF nCol > nFirstCol + nWidth - 1
         nFirstCol := nCol - nWidth + 1
      ENDIF
      Show( aLines, nTop, nLeft, nHeight, nWidth, nFirst, nFirstCol )
      SetPos( nTop + nRow - nFirst, nLeft + nCol - nFirstCol )
      nKey := Inkey( 0 )
      cLine := aLines[ nRow ]
      lUnkey := .F.
      DO CASE
      CASE nKey == 0 .OR. nKey == K_ESC
         cResult := cString
         lDone := .T.
      CASE nKey == K_CTRL_W
         cResult := JoinText( aLines, aSoft )
         lDone := .T.
      CASE nKey == K_UP
         IF nRow > 1 ; nRow-- ; ENDIF
      CASE nKey == K_DOWN
         IF nRow < Len( aLines ) ; nRow++ ; ENDIF
      CASE nKey == K_LEFT
         IF nCol > 0
            nCol--
         ELSEIF nRow > 1
            nRow--
            nCol := Len( aLines[ nRow ] )
         ENDIF
      CASE nKey == K_RIGHT
         nCol++
      CASE nKey == K_HOME
         nCol := 0
      CASE nKey == K_END
         nCol := Len( cLine )
      CASE nKey == K_PGUP
         nRow := Max( 1, nRow - nHeight )
      CASE nKey == K_PGDN
         nRow := Min( Len( aLines ), nRow + nHeight )
      CASE nKey == K_CTRL_PGUP
         nRow := 1
         nCol := 0
      CASE nKey == K_CTRL_PGDN
         nRow := Len( aLines )
         nCol := Len( aLines[ nRow ] )
      CASE nKey == K_INS
         Set( _SET_INSERT, ! Set( _SET_INSERT ) )
      CASE ! lEdit
         lUnkey := .T.
      CASE nKey == K_ENTER
         hb_AIns( aLines, nRow + 1, SubStr( cLine, nCol + 1 ), .T. )
         hb_AIns( aSoft, nRow + 1, aSoft[ nRow ], .T. )
         aLines[ nRow ] := Left( cLine, nCol )
         aSoft[ nRow ] := .F.
         nRow++
         nCol := 0
      CASE nKey == K_BS
         IF nCol > 0
            IF nCol <= Len( cLine )
               aLines[ nRow ] := Stuff( cLine, nCol, 1, "" )
            ENDIF
            nCol--
            ELSEIF nRow > 1
            nCol := Len( aLines[ nRow - 1 ] )
            aLines[ nRow - 1 ] += cLine
            aSoft[ nRow - 1 ] := aSoft[ nRow ]
            hb_ADel( aLines, nRow, .T. )
            hb_ADel( aSoft, nRow, .T. )
            nRow--
            ENDIF
      CASE nKey == K_DEL
         IF nCol < Len( cLine )
            aLines[ nRow ] := Stuff( cLine, nCol + 1, 1, "" )
         ELSEIF nRow < Len( aLines )
            aLines[ nRow ] := AtLeast( cLine, nCol ) + aLines[ nRow + 1 ]
            aSoft[ nRow ] := aSoft[ nRow + 1 ]
            hb_ADel( aLines, nRow + 1, .T. )
            hb_ADel( aSoft, nRow + 1, .T. )
         ENDIF
      CASE nKey == K_CTRL_Y
         IF Len( aLines ) > 1
            hb_ADel( aLines, nRow, .T. )
            hb_ADel( aSoft, nRow, .T. )
            nRow := Min( nRow, Len( aLines ) )
         ELSE
            aLines[ 1 ] := ""
         ENDIF
         nCol := 0
      CASE nKey == K_TAB
         n := nTabSize - ( nCol % nTabSize )
         aLines[ nRow ] := Stuff( AtLeast( cLine, nCol ), nCol + 1, 0, Space( n ) )
         nCol += n
      CASE nKey >= 32 .AND. nKey <= 255
         cLine := AtLeast( cLine, nCol )
         IF Set( _SET_INSERT )
            cLine := Stuff( cLine, nCol + 1, 0, Chr( nKey ) )
         ELSE
            cLine := Stuff( cLine, nCol + 1, 1, Chr( nKey ) )
         ENDIF
         aLines[ nRow ] := cLine
         nCol++
         // a line past its length wraps at its last blank
         IF Len( aLines[ nRow ] ) > nLineLen
            Wrap( aLines, aSoft, nRow, nLineLen, @nRow, @nCol )
         ENDIF
      OTHERWISE
         lUnkey := .T.
      ENDCASE
      // a key the editor does not handle (any change key when viewing) goes to the user function
      IF lUnkey .AND. ! Empty( xUserFunc )
         nRet := CallUser( xUserFunc, ME_UNKEY, nRow, nCol )
         IF nRet == K_CTRL_W
            cResult := JoinText( aLines, aSoft )
            lDone := .T.
         ELSEIF nRet == K_ESC
            cResult := cString
            lDone := .T.
         ENDIF
      ENDIF
   ENDDO
   RETURN cResult

STATIC PROCEDURE Wrap( aLines, aSoft, nLine, nLineLen, nRow, nCol )
   LOCAL cLine := aLines[ nLine ], nAt, cRest
   nAt := RAt( " ", Left( cLine, nLineLen ) )
   IF nAt == 0
      nAt := nLineLen
   ENDIF
   cRest := SubStr( cLine, nAt + 1 )
   aLines[ nLine ] := Left( cLine, nAt )
   IF aSoft[ nLine ] .AND. nLine < Len( aLines )
      aLines[ nLine + 1 ] := cRest + aLines[ nLine + 1 ]
   ELSE
      hb_AIns( aLines, nLine + 1, cRest, .T. )
      hb_AIns( aSoft, nLine + 1, aSoft[ nLine ], .T. )
   ENDIF
   aSoft[ nLine ] := .T.
   IF nCol > nAt
      nRow := nLine + 1
      nCol := nCol - nAt
   ENDIF
   RETURN

STATIC PROCEDURE SplitText( cText, aLines, aSoft )
   LOCAL nAt, cSep
   aLines := {}
   aSoft := {}
   cText := StrTran( cText, Chr( 13 ) + Chr( 10 ), Chr( 10 ) )
   cText := StrTran( cText, Chr( 141 ), Chr( 13 ) )
   DO WHILE ( nAt := At( Chr( 10 ), cText ) ) > 0
      cSep := iif( nAt > 1 .AND. SubStr( cText, nAt - 1, 1 ) == Chr( 13 ), Chr( 13 ), "" )
      AAdd( aLines, Left( cText, nAt - 1 - Len( cSep ) ) )
      AAdd( aSoft, ! Empty( cSep ) )
      cText := SubStr( cText, nAt + 1 )
   ENDDO
   AAdd( aLines, cText )
   AAdd( aSoft, .F. )
   RETURN

STATIC FUNCTION JoinText( aLines, aSoft )
   LOCAL cText := "", n
   FOR n := 1 TO Len( aLines )
      cText += aLines[ n ]
      IF n < Len( aLines )
         cText += iif( aSoft[ n ], Chr( 141 ) + Chr( 10 ), Chr( 13 ) + Chr( 10 ) )
      ENDIF
   NEXT
   RETURN cText

STATIC PROCEDURE Show( aLines, nTop, nLeft, nHeight, nWidth, nFirst, nFirstCol )
   LOCAL i, n
   DispBegin()
   FOR i := 0 TO nHeight - 1
      n := nFirst + i
      DispOutAt( nTop + i, nLeft, PadR( iif( n <= Len( aLines ), SubStr( aLines[ n ], nFirstCol + 1 ), "" ), nWidth ) )
   NEXT
   DispEnd()
   RETURN

STATIC FUNCTION CallUser( xUserFunc, nMode, nRow, nCol )
   LOCAL xRet
   IF HB_ISBLOCK( xUserFunc )
      xRet := Eval( xUserFunc, nMode, nRow, nCol )
   ELSEIF HB_ISSTRING( xUserFunc ) .AND. ! Empty( xUserFunc )
      xRet := Eval( &( "{|m, r, c| " + xUserFunc + "( m, r, c ) }" ), nMode, nRow, nCol )
   ENDIF
   RETURN iif( HB_ISNUMERIC( xRet ), xRet, ME_DEFAULT )

// The line padded with blanks up to the cursor column.
STATIC FUNCTION AtLeast( cLine, nCol )
   RETURN iif( Len( cLine ) < nCol, PadR( cLine, nCol ), cLine )
)PRG";

// Pairs the library name "memoedit" with kSource. The source is a raw string literal, so the
// script's quotes, backslashes and // comments pass through unchanged, and it ends only at the
// )PRG" delimiter. Both objects have static storage, so the address handed to
// registerScriptLibrary stays valid for the whole run of the program.
const ScriptLibrary kLibrary{"memoedit", kSource};

// Exists only so that its constructor runs when g_registrar is initialized; it has no members and
// nothing else uses the type. Inside the unnamed namespace it has internal linkage, so every rtl
// file can define its own Registrar and g_registrar without a clash at link time.
struct Registrar {
  // Namespace-scope objects of one translation unit are initialized in the order they are written.
  // kLibrary, defined above, is therefore ready when this runs, so g_registrar has to stay below
  // it.
  Registrar() {
    // The list gives the names the script makes public: "MEMOEDIT" for its FUNCTION MemoEdit.
    // OnScreen, Wrap, SplitText, JoinText, Show, CallUser and AtLeast are STATIC in the script and
    // are not listed.
    registerScriptLibrary(&kLibrary, {
                        "MEMOEDIT"});
  }
};
// The single instance; defining it is what performs the registration, and nothing reads it
// afterwards.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

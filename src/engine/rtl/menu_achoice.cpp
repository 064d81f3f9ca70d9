// ACHOICE: a scrolling list of items on the screen, the current one in the
// enhanced colour, items that cannot be chosen in the unselected colour, keys
// and first letters moving the choice, a user function for the rest.
// Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// ACHOICE, written in the engine's language. AChoice counts items up to the first non-text or
// empty entry and marks each one selectable through Selectable. It then loops: redraw, Inkey(0),
// and a move through NextOk, whose 0 result turns the move into AC_HITTOP or AC_HITBOTTOM. The
// starting window comes from nHiLiteRow: with nPos 10, nHiLiteRow 3 and 5 rows, nFirst is 7 and
// item 10 sits on the fourth row. A user function answering 0, 1 or 3 aborts, selects or jumps by
// first letter; a non-numeric answer counts as AC_CONT.
const char* const kSource = R"PRG(#include "inkey.ch"
#include "set.ch"

#define AC_IDLE       0
#define AC_HITTOP     1
#define AC_HITBOTTOM  2
#define AC_EXCEPT     3
#define AC_NOITEM     4
#define AC_ABORT      0
#define AC_SELECT     1
#define AC_CONT       2
#define AC_GOTO       3

// ACHOICE(): a list of items in a window; the chosen item's number, 0 when
// the choice is abandoned.
FUNCTION AChoice( nTop, nLeft, nBottom, nRight, acItems, xSelect, xUserFunc, nPos, nHiLiteRow )
   LOCAL nItems, nRows, nFirst, nKey, nMode, nRet, n, lDone := .F., nChoice := 0, cStd, cEnh, cUns, nOld
   LOCAL aOk
   IF ! HB_ISNUMERIC( nTop ) ; nTop := 0 ; ENDIF
   IF ! HB_ISNUMERIC( nLeft ) ; nLeft := 0 ; ENDIF
   IF ! HB_ISNUMERIC( nBottom ) ; nBottom := MaxRow() ; ENDIF
   IF ! HB_ISNUMERIC( nRight ) ; nRight := MaxCol() ; ENDIF
   IF ! HB_ISARRAY( acItems )
      RETURN 0
   ENDIF
   // the list ends at the first item that is not a text or is empty
   nItems := 0
   DO WHILE nItems < Len( acItems ) .AND. HB_ISSTRING( acItems[ nItems + 1 ] ) .AND. ! acItems[ nItems + 1 ] == ""
      nItems++
   ENDDO
   aOk := Array( nItems )
   FOR n := 1 TO nItems
      aOk[ n ] := Selectable( xSelect, n )
   NEXT
   cStd := hb_ColorIndex( SetColor(), 0 )
   cEnh := hb_ColorIndex( SetColor(), 1 )
   cUns := hb_ColorIndex( SetColor(), 4 )
   IF Empty( cUns ) ; cUns := cStd ; ENDIF
   nRows := nBottom - nTop + 1
   IF ! HB_ISNUMERIC( nPos ) .OR. nPos < 1 ; nPos := 1 ; ENDIF
   IF nPos > nItems ; nPos := nItems ; ENDIF
   IF ! HB_ISNUMERIC( nHiLiteRow ) ; nHiLiteRow := 0 ; ENDIF
   nFirst := Max( 1, nPos - Min( nHiLiteRow, nRows - 1 ) )
   IF nItems == 0 .OR. AScan( aOk, .T. ) == 0
      Draw( nTop, nLeft, nRight, nRows, acItems, aOk, nItems, nFirst, 0, cStd, cEnh, cUns )
      IF ! Empty( xUserFunc )
         CallUser( xUserFunc, AC_NOITEM, nPos, 0 )
      ENDIF
      RETURN 0
   ENDIF
   IF ! aOk[ nPos ]
      nPos := NextOk( aOk, nPos, 1, nItems )
   ENDIF
   DO WHILE ! lDone
      nFirst := FirstShown( nPos, nFirst, nRows )
      Draw( nTop, nLeft, nRight, nRows, acItems, aOk, nItems, nFirst, nPos, cStd, cEnh, cUns )
      SetPos( nTop + nPos - nFirst, nLeft )
      nMode := AC_IDLE
      nKey := Inkey( 0 )
      IF nKey == 0
         EXIT
      ENDIF
      nOld := nPos
      DO CASE
      CASE nKey == K_UP
         n := NextOk( aOk, nPos - 1, -1, nItems )
         IF n == 0
            nMode := AC_HITTOP
         ELSE
            nPos := n
         ENDIF
      CASE nKey == K_DOWN
         n := NextOk( aOk, nPos + 1, 1, nItems )
         IF n == 0
            nMode := AC_HITBOTTOM
         ELSE
            nPos := n
         ENDIF
      CASE nKey == K_PGUP
         IF nPos == nFirst
            n := NextOk( aOk, Max( 1, nPos - nRows ), 1, nItems )
            nFirst := Max( 1, nFirst - nRows )
         ELSE
            n := NextOk( aOk, nFirst, 1, nItems )
         ENDIF
         IF n == 0 .OR. n == nOld
            nMode := AC_HITTOP
         ELSE
            nPos := n
         ENDIF
      CASE nKey == K_PGDN
         IF nPos == nFirst + nRows - 1 .OR. nPos == nItems
            n := NextOk( aOk, Min( nItems, nPos + nRows ), -1, nItems )
         ELSE
            n := NextOk( aOk, Min( nItems, nFirst + nRows - 1 ), -1, nItems )
         ENDIF
         IF n == 0 .OR. n == nOld
            nMode := AC_HITBOTTOM
         ELSE
            nPos := n
         ENDIF
      CASE nKey == K_CTRL_PGUP .OR. ( nKey == K_HOME .AND. Empty( xUserFunc ) )
         nPos := NextOk( aOk, 1, 1, nItems )
      CASE nKey == K_CTRL_PGDN .OR. ( nKey == K_END .AND. Empty( xUserFunc ) )
         nPos := NextOk( aOk, nItems, -1, nItems )
      CASE nKey == K_CTRL_HOME
         nPos := NextOk( aOk, nFirst, 1, nItems )
      CASE nKey == K_CTRL_END
         nPos := NextOk( aOk, Min( nItems, nFirst + nRows - 1 ), -1, nItems )
      CASE Empty( xUserFunc ) .AND. nKey == K_ENTER
         nChoice := nPos
         lDone := .T.
      CASE Empty( xUserFunc ) .AND. ( nKey == K_ESC .OR. nKey == K_LEFT .OR. nKey == K_RIGHT )
         nChoice := 0
         lDone := .T.
      CASE Empty( xUserFunc ) .AND. nKey >= 32 .AND. nKey <= 255
         n := FirstLetter( acItems, aOk, nItems, nPos, Chr( nKey ) )
         IF n > 0
            nPos := n
         ENDIF
      OTHERWISE
         nMode := AC_EXCEPT
      ENDCASE
      IF ! lDone .AND. ! Empty( xUserFunc ) .AND. ( nMode != AC_IDLE .OR. NextKey() == 0 )
         nFirst := FirstShown( nPos, nFirst, nRows )
         Draw( nTop, nLeft, nRight, nRows, acItems, aOk, nItems, nFirst, nPos, cStd, cEnh, cUns )
         nRet := CallUser( xUserFunc, nMode, nPos, nPos - nFirst )
         DO CASE
         CASE nRet == AC_ABORT
            nChoice := 0
            lDone := .T.
         CASE nRet == AC_SELECT
            nChoice := nPos
            lDone := .T.
         CASE nRet == AC_GOTO .AND. nKey >= 32 .AND. nKey <= 255
            n := FirstLetter( acItems, aOk, nItems, nPos, Chr( nKey ) )
            IF n > 0
               nPos := n
            ENDIF
         ENDCASE
      ENDIF
   ENDDO
   RETURN nChoice

// The first item shown once the window of nRows scrolls just enough to
// show item nPos.
STATIC FUNCTION FirstShown( nPos, nFirst, nRows )
   IF nPos < nFirst
      RETURN nPos
   ELSEIF nPos > nFirst + nRows - 1
      RETURN nPos - nRows + 1
   ENDIF
   RETURN nFirst

STATIC FUNCTION Selectable( xSelect, n )
   LOCAL x
   IF HB_ISLOGICAL( xSelect )
      RETURN xSelect
   ENDIF
   IF HB_ISARRAY( xSelect )
      IF n > Len( xSelect )
         RETURN .T.
      ENDIF
      x := xSelect[ n ]
      IF HB_ISSTRING( x ) .AND. ! Empty( x )
         x := &( x )
      ENDIF
      RETURN ! HB_ISLOGICAL( x ) .OR. x
   ENDIF
   RETURN .T.

STATIC FUNCTION NextOk( aOk, nFrom, nStep, nItems )
   LOCAL n
   FOR n := nFrom TO iif( nStep > 0, nItems, 1 ) STEP nStep
      IF n >= 1 .AND. n <= nItems .AND. aOk[ n ]
         RETURN n
      ENDIF
   NEXT
   RETURN 0

STATIC FUNCTION FirstLetter( acItems, aOk, nItems, nPos, cChar )
   LOCAL n, i
   cChar := Upper( cChar )
   FOR i := 1 TO nItems
      n := nPos + i
      IF n > nItems
         n -= nItems
      ENDIF
      IF aOk[ n ] .AND. Upper( Left( LTrim( acItems[ n ] ), 1 ) ) == cChar
         RETURN n
      ENDIF
   NEXT
   RETURN 0

STATIC PROCEDURE Draw( nTop, nLeft, nRight, nRows, acItems, aOk, nItems, nFirst, nPos, cStd, cEnh, cUns )
   LOCAL n, i, nWidth := nRight - nLeft + 1
   DispBegin()
   FOR i := 0 TO nRows - 1
      n := nFirst + i
      IF n <= nItems
         DispOutAt( nTop + i, nLeft, PadR( acItems[ n ], nWidth ), ;
                    iif( n == nPos, cEnh, iif( aOk[ n ], cStd, cUns ) ) )
      ELSE
         DispOutAt( nTop + i, nLeft, Space( nWidth ), cStd )
      ENDIF
   NEXT
   DispEnd()
   RETURN

STATIC FUNCTION CallUser( xUserFunc, nMode, nPos, nRow )
   LOCAL xRet
   IF HB_ISBLOCK( xUserFunc )
      xRet := Eval( xUserFunc, nMode, nPos, nRow )
   ELSEIF HB_ISSTRING( xUserFunc )
      xRet := Eval( &( "{|m, p, r| " + xUserFunc + "( m, p, r ) }" ), nMode, nPos, nRow )
   ENDIF
   RETURN iif( HB_ISNUMERIC( xRet ), xRet, AC_CONT )
)PRG";

// Pairs the library name "achoice" with the source above. Its address is handed to
// registerScriptLibrary, and as a namespace-scope constant it lasts for the whole run.
const ScriptLibrary kLibrary{"achoice", kSource};

// Exists only for its constructor, so that linking this file in is enough to register the library.
struct Registrar {
  Registrar() {
    // Only ACHOICE is listed. The helpers in the source (FirstShown, Selectable, NextOk,
    // FirstLetter, Draw, CallUser) are STATIC functions of the library and are not named here.
    registerScriptLibrary(&kLibrary, {
                        "ACHOICE"});
  }
};
// The single instance. Its constructor runs while this file's globals are initialised, so
// registration needs no call from any other code.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

// The text editor classes: HBTextLine (one line of text and whether a soft
// return ends it), HBEditor (a text held as lines, shown in a window of the
// screen and edited with the keyboard) and HBMemoEditor (an HBEditor that
// passes the keys it does not handle to a user function, as MEMOEDIT does).
// Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// Script source for the three classes. HBEditor keeps the text in aText as HBTextLine objects,
// with 1-based nRow and nCol and a window origin in nFirstRow and nFirstCol. Edit reads keys with
// Inkey and passes each to ApplyKey, which tries MoveCursor first, then exit, insert and editing
// keys, and hands the rest to KeyboardHook; RefreshWindow then scrolls and redraws. Right has no
// column limit, so PutText pads lines with blanks. SplitLine re-flows runs of soft-returned lines,
// and HBMemoEditor overrides both hooks to reach the user function through xDo.
const char* const kSource = R"PRG(#include "hbclass.ch"
#include "inkey.ch"
#include "set.ch"

#define ME_IDLE     0
#define ME_UNKEY    1
#define ME_INIT     3
#define ME_IGNORE   32
#define ME_TOGGLEWRAP   34
#define ME_DEFAULT  0

// A soft return: the line break a wrap made, not one the user typed.
#define SOFT_EOL    ( Chr( 141 ) + Chr( 10 ) )

CREATE CLASS HBTextLine
   VAR cText
   VAR lSoftCR
   METHOD New( cLine, lSoftCR )
ENDCLASS

METHOD New( cLine, lSoftCR ) CLASS HBTextLine
   ::cText := iif( HB_ISSTRING( cLine ), cLine, "" )
   ::lSoftCR := iif( HB_ISLOGICAL( lSoftCR ), lSoftCR, .F. )
   RETURN Self

CREATE CLASS HBEditor
   VAR cFile INIT ""
   VAR aText INIT {}
   VAR nTop
   VAR nLeft
   VAR nBottom
   VAR nRight
   VAR nFirstCol INIT 1
   VAR nFirstRow INIT 1
   VAR nRow INIT 1
   VAR nCol INIT 1
   VAR nNumCols INIT 1
   VAR nNumRows INIT 1
   VAR lInsert INIT .F.
   VAR nTabWidth INIT 8
   VAR lEditAllow INIT .T.
   VAR lSaved INIT .F.
   VAR lWordWrap INIT .F.
   VAR nWordWrapCol INIT 0
   VAR lChanged INIT .F.
   VAR lExitEdit INIT .F.
   VAR cColorSpec
   METHOD New( cString, nTop, nLeft, nBottom, nRight, lEditMode, nLineLength, nTabSize, nTextRow, nTextCol, nWndRow, nWndCol )
   METHOD LoadFile( cFile )
   METHOD LoadText( cString )
   METHOD SaveFile()
   METHOD AddLine( cLine, lSoftCR )
   METHOD InsertLine( cLine, lSoftCR, nRow )
   METHOD RemoveLine( nRow )
   METHOD GetLine( nRow )
   METHOD LineLen( nRow )
   METHOD SplitLine( nRow )
   METHOD GotoLine( nRow )
   METHOD LineCount()
   METHOD GetText( lSoftCR )
   METHOD Display()
   METHOD DisplayLine( nLine )
   METHOD RefreshWindow()
   METHOD MoveCursor( nKey )
   METHOD InsertState( lInsState )
   METHOD Edit( nPassedKey )
   METHOD KeyboardHook( nKey )
   METHOD IdleHook()
   METHOD ExitState()
   METHOD RowPos()
   METHOD ColPos()
   METHOD Saved()
   METHOD Changed()
   METHOD IsWordWrap()
   METHOD WordWrapCol()
   METHOD SetColor( cColorString )
   METHOD Resize( nTop, nLeft, nBottom, nRight )
   METHOD ApplyKey( nKey )
ENDCLASS

METHOD New( cString, nTop, nLeft, nBottom, nRight, lEditMode, nLineLength, nTabSize, nTextRow, nTextCol, nWndRow, nWndCol ) CLASS HBEditor
   ::cColorSpec := SetColor()
   ::nTop := iif( HB_ISNUMERIC( nTop ), nTop, 0 )
   ::nLeft := iif( HB_ISNUMERIC( nLeft ), nLeft, 0 )
   ::nBottom := iif( HB_ISNUMERIC( nBottom ), nBottom, MaxRow() )
   ::nRight := iif( HB_ISNUMERIC( nRight ), nRight, MaxCol() )
   ::nNumRows := Max( 1, ::nBottom - ::nTop + 1 )
   ::nNumCols := Max( 1, ::nRight - ::nLeft + 1 )
   ::lEditAllow := iif( HB_ISLOGICAL( lEditMode ), lEditMode, .T. )
   IF HB_ISNUMERIC( nLineLength ) .AND. nLineLength > 0
      ::lWordWrap := .T.
      ::nWordWrapCol := nLineLength
   ENDIF
   IF HB_ISNUMERIC( nTabSize ) .AND. nTabSize > 0
      ::nTabWidth := nTabSize
   ENDIF
   ::lInsert := Set( _SET_INSERT )
   ::LoadText( iif( HB_ISSTRING( cString ), cString, "" ) )
   ::nRow := Max( 1, Min( iif( HB_ISNUMERIC( nTextRow ), nTextRow, 1 ), Len( ::aText ) ) )
   ::nCol := Max( 1, iif( HB_ISNUMERIC( nTextCol ), nTextCol + 1, 1 ) )
   ::nFirstRow := Max( 1, ::nRow - iif( HB_ISNUMERIC( nWndRow ), nWndRow, 0 ) )
   ::nFirstCol := Max( 1, ::nCol - iif( HB_ISNUMERIC( nWndCol ), nWndCol, 0 ) )
   RETURN Self

// Splits a text into lines at CR LF, LF, or a soft return; a word-wrapping
// editor breaks longer lines at their last blank within the wrap column.
METHOD LoadText( cString ) CLASS HBEditor
   LOCAL nPos := 1, nLen, nAt, cLine, lSoft, cChar
   ::aText := {}
   cString := iif( HB_ISSTRING( cString ), cString, "" )
   nLen := Len( cString )
   DO WHILE .T.
      nAt := nPos
      DO WHILE nAt <= nLen .AND. !( ( cChar := SubStr( cString, nAt, 1 ) ) == Chr( 10 ) .OR. cChar == Chr( 13 ) .OR. cChar == Chr( 141 ) )
         nAt++
      ENDDO
      cLine := SubStr( cString, nPos, nAt - nPos )
      lSoft := .F.
      IF nAt > nLen
         WrapInto( ::aText, iif( ::lWordWrap, ::nWordWrapCol, 0 ), cLine, .F. )
         EXIT
      ENDIF
      IF cChar == Chr( 141 ) .OR. cChar == Chr( 13 )
         lSoft := ( cChar == Chr( 141 ) )
         nAt++
         IF SubStr( cString, nAt, 1 ) == Chr( 10 )
            nAt++
         ENDIF
      ELSE
         nAt++
      ENDIF
      WrapInto( ::aText, iif( ::lWordWrap, ::nWordWrapCol, 0 ), cLine, lSoft )
      nPos := nAt
   ENDDO
   ::lChanged := .F.
   RETURN Self

// Appends cLine to aText as lines of at most nWrapCol characters (0: one
// line), broken after their last blank; the breaks are soft returns.
STATIC PROCEDURE WrapInto( aText, nWrapCol, cLine, lSoft )
   LOCAL nBreak
   IF nWrapCol > 0
      DO WHILE Len( cLine ) > nWrapCol
         nBreak := RAt( " ", Left( cLine, nWrapCol ) )
         IF nBreak == 0
            nBreak := nWrapCol
         ENDIF
         AAdd( aText, HBTextLine():New( Left( cLine, nBreak ), .T. ) )
         cLine := SubStr( cLine, nBreak + 1 )
      ENDDO
   ENDIF
   AAdd( aText, HBTextLine():New( cLine, lSoft ) )
   RETURN

METHOD LoadFile( cFile ) CLASS HBEditor
   IF HB_ISSTRING( cFile ) .AND. File( cFile )
      ::cFile := cFile
      ::LoadText( MemoRead( cFile ) )
   ENDIF
   RETURN Self

METHOD SaveFile() CLASS HBEditor
   IF ! Empty( ::cFile )
      ::lSaved := MemoWrit( ::cFile, ::GetText() )
      RETURN ::lSaved
   ENDIF
   RETURN .F.

// The text with its lines joined by the system's line end; a soft return is
// kept as one only when lSoftCR asks for it.
METHOD GetText( lSoftCR ) CLASS HBEditor
   LOCAL cText := "", n, nLines := Len( ::aText ), cEol := hb_eol()
   lSoftCR := iif( HB_ISLOGICAL( lSoftCR ), lSoftCR, .F. )
   FOR n := 1 TO nLines
      cText += ::aText[ n ]:cText
      IF n < nLines
         IF ::aText[ n ]:lSoftCR
            IF lSoftCR
               cText += SOFT_EOL
            ENDIF
         ELSE
            cText += cEol
         ENDIF
      ENDIF
   NEXT
   RETURN cText

METHOD AddLine( cLine, lSoftCR ) CLASS HBEditor
   AAdd( ::aText, HBTextLine():New( cLine, lSoftCR ) )
   RETURN Self

METHOD InsertLine( cLine, lSoftCR, nRow ) CLASS HBEditor
   IF ! HB_ISNUMERIC( nRow ) .OR. nRow > Len( ::aText )
      AAdd( ::aText, HBTextLine():New( cLine, lSoftCR ) )
   ELSE
      hb_AIns( ::aText, Max( 1, nRow ), HBTextLine():New( cLine, lSoftCR ), .T. )
   ENDIF
   RETURN Self

METHOD RemoveLine( nRow ) CLASS HBEditor
   IF HB_ISNUMERIC( nRow ) .AND. nRow >= 1 .AND. nRow <= Len( ::aText )
      hb_ADel( ::aText, nRow, .T. )
   ENDIF
   RETURN Self

METHOD GetLine( nRow ) CLASS HBEditor
   IF HB_ISNUMERIC( nRow ) .AND. nRow >= 1 .AND. nRow <= Len( ::aText )
      RETURN ::aText[ nRow ]:cText
   ENDIF
   RETURN ""

METHOD LineLen( nRow ) CLASS HBEditor
   RETURN Len( ::GetLine( nRow ) )

// Re-wraps line nRow and the soft-returned lines after it as one paragraph.
METHOD SplitLine( nRow ) CLASS HBEditor
   LOCAL cPara, lSoft, aNew := {}, n
   IF ! ::lWordWrap .OR. ! HB_ISNUMERIC( nRow ) .OR. nRow < 1 .OR. nRow > Len( ::aText )
      RETURN Self
   ENDIF
   cPara := ""
   DO WHILE nRow <= Len( ::aText )
      cPara += ::aText[ nRow ]:cText
      lSoft := ::aText[ nRow ]:lSoftCR
      hb_ADel( ::aText, nRow, .T. )
      IF ! lSoft
         EXIT
      ENDIF
   ENDDO
   WrapInto( aNew, ::nWordWrapCol, cPara, lSoft )
   FOR n := Len( aNew ) TO 1 STEP -1
      hb_AIns( ::aText, nRow, aNew[ n ], .T. )
   NEXT
   RETURN Self

METHOD GotoLine( nRow ) CLASS HBEditor
   IF HB_ISNUMERIC( nRow ) .AND. nRow >= 1 .AND. nRow <= Len( ::aText )
      ::nRow := nRow
      ::nCol := 1
      ::RefreshWindow()
   ENDIF
   RETURN Self

METHOD LineCount() CLASS HBEditor
   RETURN Len( ::aText )

METHOD DisplayLine( nLine ) CLASS HBEditor
   LOCAL nScr := ::nTop + nLine - ::nFirstRow
   IF nScr >= ::nTop .AND. nScr <= ::nBottom
      DispOutAt( nScr, ::nLeft, PadR( SubStr( ::GetLine( nLine ), ::nFirstCol ), ::nNumCols ), ;
                 hb_ColorIndex( ::cColorSpec, 0 ) )
   ENDIF
   RETURN Self

METHOD Display() CLASS HBEditor
   LOCAL n
   DispBegin()
   FOR n := 0 TO ::nNumRows - 1
      ::DisplayLine( ::nFirstRow + n )
   NEXT
   DispEnd()
   SetPos( ::nTop + ::nRow - ::nFirstRow, ::nLeft + ::nCol - ::nFirstCol )
   RETURN Self

// Scrolls the window just enough to show the cursor, then redraws it.
METHOD RefreshWindow() CLASS HBEditor
   IF ::nRow < ::nFirstRow
      ::nFirstRow := ::nRow
   ELSEIF ::nRow > ::nFirstRow + ::nNumRows - 1
      ::nFirstRow := ::nRow - ::nNumRows + 1
   ENDIF
   IF ::nCol < ::nFirstCol
      ::nFirstCol := ::nCol
   ELSEIF ::nCol > ::nFirstCol + ::nNumCols - 1
      ::nFirstCol := ::nCol - ::nNumCols + 1
   ENDIF
   ::Display()
   RETURN Self

// The cursor keys; .F. when nKey is not one of them. Ctrl-End shares its
// code with Ctrl-W, which saves.
METHOD MoveCursor( nKey ) CLASS HBEditor
   LOCAL nLines := Len( ::aText )
   DO CASE
   CASE nKey == K_UP
      IF ::nRow > 1 ; ::nRow-- ; ENDIF
   CASE nKey == K_DOWN
      IF ::nRow < nLines ; ::nRow++ ; ENDIF
   CASE nKey == K_LEFT
      IF ::nCol > 1
         ::nCol--
      ELSEIF ::nRow > 1
         ::nRow--
         ::nCol := ::LineLen( ::nRow ) + 1
      ENDIF
   CASE nKey == K_RIGHT
      ::nCol++
   CASE nKey == K_HOME
      ::nCol := 1
   CASE nKey == K_END
      ::nCol := ::LineLen( ::nRow ) + 1
   CASE nKey == K_PGUP
      ::nRow := Max( 1, ::nRow - ::nNumRows )
   CASE nKey == K_PGDN
      ::nRow := Min( nLines, ::nRow + ::nNumRows )
   CASE nKey == K_CTRL_PGUP
      ::nRow := 1
      ::nCol := 1
   CASE nKey == K_CTRL_PGDN
      ::nRow := nLines
      ::nCol := ::LineLen( nLines ) + 1
   CASE nKey == K_CTRL_HOME
      ::nRow := ::nFirstRow
      ::nCol := 1
   OTHERWISE
      RETURN .F.
   ENDCASE
   ::RefreshWindow()
   RETURN .T.

METHOD InsertState( lInsState ) CLASS HBEditor
   IF HB_ISLOGICAL( lInsState )
      ::lInsert := lInsState
      Set( _SET_INSERT, lInsState )
   ENDIF
   RETURN Self

// One key: moving, changing the text (when editing is allowed), saving
// (Ctrl-W) or leaving (Esc); any other key goes to KeyboardHook.
METHOD ApplyKey( nKey ) CLASS HBEditor
   LOCAL oLine, cText
   // lines removed from outside: keep one line and the cursor on the text
   IF Empty( ::aText )
      AAdd( ::aText, HBTextLine():New() )
   ENDIF
   ::nRow := Max( 1, Min( ::nRow, Len( ::aText ) ) )
   IF ::MoveCursor( nKey )
      RETURN Self
   ENDIF
   oLine := ::aText[ ::nRow ]
   DO CASE
   CASE nKey == K_ESC
      ::lExitEdit := .T.
   CASE nKey == K_CTRL_W
      ::lSaved := .T.
      ::lExitEdit := .T.
   CASE nKey == K_INS
      ::InsertState( ! ::lInsert )
   CASE ! ::lEditAllow
      ::KeyboardHook( nKey )
   CASE nKey == K_ENTER
      cText := oLine:cText
      oLine:cText := Left( cText, ::nCol - 1 )
      hb_AIns( ::aText, ::nRow + 1, HBTextLine():New( SubStr( cText, ::nCol ), oLine:lSoftCR ), .T. )
      oLine:lSoftCR := .F.
      ::nRow++
      ::nCol := 1
      ::lChanged := .T.
   CASE nKey == K_BS
      IF ::nCol > 1
         oLine:cText := Stuff( oLine:cText, ::nCol - 1, 1, "" )
         ::nCol--
         ::lChanged := .T.
      ELSEIF ::nRow > 1
         ::nRow--
         ::nCol := ::LineLen( ::nRow ) + 1
         JoinNext( Self )
      ENDIF
   CASE nKey == K_DEL
      IF ::nCol <= Len( oLine:cText )
         oLine:cText := Stuff( oLine:cText, ::nCol, 1, "" )
         ::lChanged := .T.
      ELSE
         JoinNext( Self )
      ENDIF
   CASE nKey == K_CTRL_Y
      IF Len( ::aText ) > 1
         hb_ADel( ::aText, ::nRow, .T. )
         ::nRow := Min( ::nRow, Len( ::aText ) )
      ELSE
         ::aText[ 1 ] := HBTextLine():New()
      ENDIF
      ::nCol := 1
      ::lChanged := .T.
   CASE nKey == K_TAB
      PutText( Self, Space( ::nTabWidth - ( ::nCol - 1 ) % ::nTabWidth ) )
   CASE nKey >= 32 .AND. nKey <= 255
      PutText( Self, Chr( nKey ) )
   OTHERWISE
      ::KeyboardHook( nKey )
   ENDCASE
   ::RefreshWindow()
   RETURN Self

// Types cText at the cursor (inserted or over the text there), the line
// padded with blanks up to the cursor; a wrapping editor re-wraps the line.
STATIC PROCEDURE PutText( oEd, cText )
   LOCAL oLine := oEd:aText[ oEd:nRow ], cLine, nLen := Len( cText ), nRow, nCol, n
   cLine := PadR( oLine:cText, Max( Len( oLine:cText ), oEd:nCol - 1 ) )
   cLine := Stuff( cLine, oEd:nCol, iif( oEd:lInsert, 0, nLen ), cText )
   oLine:cText := cLine
   oEd:nCol += nLen
   oEd:lChanged := .T.
   IF oEd:lWordWrap .AND. Len( cLine ) > oEd:nWordWrapCol
      nRow := oEd:nRow
      nCol := oEd:nCol
      oEd:SplitLine( nRow )
      // follow the cursor onto the line its column fell on
      DO WHILE nRow < Len( oEd:aText ) .AND. nCol > Len( oEd:aText[ nRow ]:cText ) + 1 .AND. oEd:aText[ nRow ]:lSoftCR
         n := Len( oEd:aText[ nRow ]:cText )
         nCol -= n
         nRow++
      ENDDO
      oEd:nRow := nRow
      oEd:nCol := nCol
   ENDIF
   RETURN

// Appends the next line to the cursor's line.
STATIC PROCEDURE JoinNext( oEd )
   LOCAL oLine := oEd:aText[ oEd:nRow ]
   IF oEd:nRow < Len( oEd:aText )
      oLine:cText := PadR( oLine:cText, oEd:nCol - 1 ) + oEd:aText[ oEd:nRow + 1 ]:cText
      oLine:lSoftCR := oEd:aText[ oEd:nRow + 1 ]:lSoftCR
      hb_ADel( oEd:aText, oEd:nRow + 1, .T. )
      oEd:lChanged := .T.
      oEd:SplitLine( oEd:nRow )
   ENDIF
   RETURN

// Edits until Esc or Ctrl-W; with nPassedKey, applies that one key only.
METHOD Edit( nPassedKey ) CLASS HBEditor
   LOCAL nKey
   IF HB_ISNUMERIC( nPassedKey )
      ::ApplyKey( nPassedKey )
      RETURN Self
   ENDIF
   ::lExitEdit := .F.
   ::RefreshWindow()
   DO WHILE ! ::lExitEdit
      IF NextKey() == 0
         ::IdleHook()
      ENDIF
      nKey := Inkey( 0 )
      IF nKey == 0
         // no more keys will come: leave as if abandoned
         ::lExitEdit := .T.
         EXIT
      ENDIF
      ::ApplyKey( nKey )
   ENDDO
   RETURN Self

METHOD KeyboardHook( nKey ) CLASS HBEditor
   RETURN Self

METHOD IdleHook() CLASS HBEditor
   RETURN Self

METHOD ExitState() CLASS HBEditor
   RETURN ::lExitEdit

METHOD RowPos() CLASS HBEditor
   RETURN ::nRow

METHOD ColPos() CLASS HBEditor
   RETURN ::nCol

METHOD Saved() CLASS HBEditor
   RETURN ::lSaved

METHOD Changed() CLASS HBEditor
   RETURN ::lChanged

METHOD IsWordWrap() CLASS HBEditor
   RETURN ::lWordWrap

METHOD WordWrapCol() CLASS HBEditor
   RETURN ::nWordWrapCol

METHOD SetColor( cColorString ) CLASS HBEditor
   LOCAL cOld := ::cColorSpec
   IF HB_ISSTRING( cColorString )
      ::cColorSpec := cColorString
   ENDIF
   RETURN cOld

METHOD Resize( nTop, nLeft, nBottom, nRight ) CLASS HBEditor
   ::nTop := nTop
   ::nLeft := nLeft
   ::nBottom := nBottom
   ::nRight := nRight
   ::nNumRows := Max( 1, nBottom - nTop + 1 )
   ::nNumCols := Max( 1, nRight - nLeft + 1 )
   ::RefreshWindow()
   RETURN Self

// An editor whose unhandled keys (and idle moments) go to a user function,
// a function name or a block called with ( nMode, nRow, nCol ), nCol 0-based.
CREATE CLASS HBMemoEditor INHERIT HBEditor
   VAR xUserFunction
   METHOD MemoInit( xUserFunction )
   METHOD KeyboardHook( nKey )
   METHOD IdleHook()
   METHOD HandleUserKey( nKey, nUserKey )
   METHOD xDo( nStatus )
ENDCLASS

METHOD MemoInit( xUserFunction ) CLASS HBMemoEditor
   LOCAL nKey, nIter := 0
   ::xUserFunction := xUserFunction
   IF HasUserFunc( xUserFunction )
      // the user function configures the editor until it answers ME_DEFAULT
      DO WHILE nIter++ < 100
         ::Display()
         nKey := ::xDo( ME_INIT )
         IF ! HB_ISNUMERIC( nKey ) .OR. nKey == ME_DEFAULT
            EXIT
         ENDIF
         ::HandleUserKey( ME_INIT, nKey )
      ENDDO
   ENDIF
   RETURN Self

METHOD KeyboardHook( nKey ) CLASS HBMemoEditor
   LOCAL nUserKey
   IF HasUserFunc( ::xUserFunction )
      nUserKey := ::xDo( ME_UNKEY )
      ::HandleUserKey( nKey, nUserKey )
   ENDIF
   RETURN Self

METHOD IdleHook() CLASS HBMemoEditor
   IF HasUserFunc( ::xUserFunction )
      ::xDo( ME_IDLE )
   ENDIF
   RETURN Self

// What the user function's answer does: ME_DEFAULT applies the key itself
// (Ctrl-W and Esc leave), ME_IGNORE drops it, a control key's number is
// applied as that key.
METHOD HandleUserKey( nKey, nUserKey ) CLASS HBMemoEditor
   IF ! HB_ISNUMERIC( nUserKey ) .OR. nUserKey == ME_IGNORE
      RETURN Self
   ENDIF
   IF nUserKey == ME_DEFAULT
      IF nKey == K_CTRL_W .OR. nKey == K_ESC
         ::ApplyKey( nKey )
      ENDIF
   ELSEIF nUserKey == ME_TOGGLEWRAP
      ::lWordWrap := ! ::lWordWrap
   ELSEIF nUserKey >= 1 .AND. nUserKey <= 31
      ::ApplyKey( nUserKey )
   ENDIF
   RETURN Self

METHOD xDo( nStatus ) CLASS HBMemoEditor
   LOCAL nRow := Row(), nCol := Col(), xRet
   IF HB_ISBLOCK( ::xUserFunction )
      xRet := Eval( ::xUserFunction, nStatus, ::nRow, ::nCol - 1 )
   ELSE
      xRet := Do( ::xUserFunction, nStatus, ::nRow, ::nCol - 1 )
   ENDIF
   SetPos( nRow, nCol )
   RETURN xRet

STATIC FUNCTION HasUserFunc( xUserFunction )
   RETURN HB_ISBLOCK( xUserFunction ) .OR. ( HB_ISSTRING( xUserFunction ) .AND. ! Empty( xUserFunction ) )
)PRG";

// Pairs the library name "editor" with kSource; it is defined before g_registrar in this file, so
// it is initialised before the constructor that takes its address runs, and as a namespace-scope
// object it lasts for the whole program.
const ScriptLibrary kLibrary{"editor", kSource};

// Has nothing but a constructor; constructing its single instance is what performs the
// registration.
struct Registrar {
  Registrar() {
    // Passes the library with the three classes kSource declares through CREATE CLASS, their names
    // written in upper case.
    registerScriptLibrary(&kLibrary, {"HBTEXTLINE", "HBEDITOR", "HBMEMOEDITOR"});
  }
};
// Constructed during static initialisation, before main, which runs the registration; the language
// leaves its order relative to static objects in other files unspecified.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

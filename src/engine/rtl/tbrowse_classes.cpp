// TBrowse and TBColumn: a table of rows and columns on the screen over any
// data that three blocks move through (skip, go top, go bottom), with
// headings, separators, footings, frozen and scrolling columns and a
// highlighted cell; TBROWSEDB over the current work area, and DBEDIT on top.
// Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// The browse classes in the engine's language. Moving methods such as down, up and the page keys
// only add to nPending, set lPage and clear stable. stabilize then applies the whole sum in one
// skip and repaints. It skips back rowPos - 1 records, draws the frame and up to rowCount rows,
// blanks the rest, and skips back to the current record. layout runs lazily whenever lConfigure is
// set by configure, which each successful column add, insert, delete or replace calls. fitColumns
// picks the visible columns on each stabilize. dbEdit and Browse loop over forceStable, Inkey and
// applyKey.
const char* const kSource = R"PRG(#include "hbclass.ch"
#include "inkey.ch"

CREATE CLASS TBColumn
   VAR block
   VAR cargo
   VAR colorBlock
   VAR colSep
   VAR defColor INIT { 1, 2, 1, 1 }
   VAR footing INIT ""
   VAR footSep
   VAR heading INIT ""
   VAR headSep
   VAR picture
   VAR width
   VAR preBlock
   VAR postBlock
   VAR setStyle
   METHOD New( cHeading, bBlock )
ENDCLASS

METHOD New( cHeading, bBlock ) CLASS TBColumn
   ::heading := iif( HB_ISSTRING( cHeading ), cHeading, "" )
   ::block := bBlock
   RETURN Self

FUNCTION TBColumnNew( cHeading, bBlock )
   RETURN TBColumn():New( cHeading, bBlock )

CREATE CLASS TBrowse
   VAR autoLite INIT .T.
   VAR cargo
   VAR colorSpec
   VAR colPos INIT 1
   VAR colSep INIT " "
   VAR footSep INIT ""
   VAR freeze INIT 0
   VAR goBottomBlock
   VAR goTopBlock
   VAR headSep INIT ""
   VAR hitBottom INIT .F.
   VAR hitTop INIT .F.
   VAR leftVisible INIT 0
   VAR nBottom
   VAR nLeft
   VAR nRight
   VAR nTop
   VAR rightVisible INIT 0
   VAR rowCount INIT 0
   VAR rowPos INIT 1
   VAR skipBlock
   VAR stable INIT .F.
   VAR border INIT ""
   VAR message INIT ""
   VAR aColumns INIT {}
   VAR nPending INIT 0
   VAR lRefreshAll INIT .T.
   VAR lConfigure INIT .T.
   VAR aWidths INIT {}
   VAR aColX INIT {}
   VAR nHeadRows INIT 0
   VAR nFootRows INIT 0
   VAR lHeadSep INIT .F.
   VAR lFootSep INIT .F.
   VAR nDataTop INIT 0
   VAR lHilited INIT .F.
   VAR aRect INIT {}
   VAR aKeys INIT {}
   VAR nRows INIT 0
   VAR lPage INIT .F.
   VAR aSaved

   METHOD New( nTop, nLeft, nBottom, nRight )
   METHOD addColumn( oCol )
   METHOD insColumn( nPos, oCol )
   METHOD delColumn( nPos )
   METHOD getColumn( nPos )
   METHOD setColumn( nPos, oCol )
   METHOD colCount()
   METHOD colWidth( nCol )
   METHOD configure()
   METHOD invalidate()
   METHOD refreshAll()
   METHOD refreshCurrent()
   METHOD stabilize()
   METHOD forceStable()
   METHOD down()
   METHOD up()
   METHOD pageDown()
   METHOD pageUp()
   METHOD goTop()
   METHOD goBottom()
   METHOD left()
   METHOD right()
   METHOD home()
   METHOD end()
   METHOD panLeft()
   METHOD panRight()
   METHOD panHome()
   METHOD panEnd()
   METHOD hilite()
   METHOD deHilite()
   METHOD colorRect( aRect, aColors )
   METHOD applyKey( nKey )
   METHOD setKey( nKey, bBlock )
   METHOD layout()
   METHOD drawRow( nRow, lValid )
   METHOD drawCell( nRow, nCol, nColorIdx )
   METHOD cellText( nCol )
   METHOD cellColor( nRow, nCol, nIdx )
   METHOD drawFrame()
   METHOD skip( n )
   METHOD fitColumns()
ENDCLASS

METHOD New( nTop, nLeft, nBottom, nRight ) CLASS TBrowse
   ::nTop := iif( HB_ISNUMERIC( nTop ), nTop, 0 )
   ::nLeft := iif( HB_ISNUMERIC( nLeft ), nLeft, 0 )
   ::nBottom := iif( HB_ISNUMERIC( nBottom ), nBottom, MaxRow() )
   ::nRight := iif( HB_ISNUMERIC( nRight ), nRight, MaxCol() )
   ::colorSpec := SetColor()
   ::aColumns := {}
   RETURN Self

FUNCTION TBrowseNew( nTop, nLeft, nBottom, nRight )
   RETURN TBrowse():New( nTop, nLeft, nBottom, nRight )

// A browse of the current work area.
FUNCTION TBrowseDB( nTop, nLeft, nBottom, nRight )
   LOCAL oBrw := TBrowse():New( nTop, nLeft, nBottom, nRight )
   oBrw:skipBlock := {| n | __dbSkipper( n ) }
   oBrw:goTopBlock := {|| dbGoTop() }
   oBrw:goBottomBlock := {|| dbGoBottom() }
   RETURN oBrw

// The browse's own handling of a key, with the key first.
FUNCTION TApplyKey( nKey, oBrowse )
   RETURN oBrowse:applyKey( nKey )

METHOD addColumn( oCol ) CLASS TBrowse
   AAdd( ::aColumns, oCol )
   ::configure()
   IF ::leftVisible == 0
      ::leftVisible := 1
   ENDIF
   RETURN Self

METHOD insColumn( nPos, oCol ) CLASS TBrowse
   IF HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aColumns ) + 1
      hb_AIns( ::aColumns, nPos, oCol, .T. )
      ::configure()
   ENDIF
   RETURN oCol

METHOD delColumn( nPos ) CLASS TBrowse
   LOCAL oCol
   IF HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aColumns )
      oCol := ::aColumns[ nPos ]
      hb_ADel( ::aColumns, nPos, .T. )
      IF ::colPos > Len( ::aColumns ) .AND. ::colPos > 1
         ::colPos--
      ENDIF
      ::configure()
   ENDIF
   RETURN oCol

METHOD getColumn( nPos ) CLASS TBrowse
   IF HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aColumns )
      RETURN ::aColumns[ nPos ]
   ENDIF
   RETURN NIL

METHOD setColumn( nPos, oCol ) CLASS TBrowse
   LOCAL oOld
   IF HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aColumns )
      oOld := ::aColumns[ nPos ]
      ::aColumns[ nPos ] := oCol
      ::configure()
   ENDIF
   RETURN oOld

METHOD colCount() CLASS TBrowse
   RETURN Len( ::aColumns )

METHOD colWidth( nCol ) CLASS TBrowse
   IF ::lConfigure
      ::layout()
   ENDIF
   IF HB_ISNUMERIC( nCol ) .AND. nCol >= 1 .AND. nCol <= Len( ::aWidths )
      RETURN ::aWidths[ nCol ]
   ENDIF
   RETURN 0

METHOD configure() CLASS TBrowse
   ::lConfigure := .T.
   ::lRefreshAll := .T.
   ::stable := .F.
   RETURN Self

METHOD invalidate() CLASS TBrowse
   ::lRefreshAll := .T.
   ::stable := .F.
   RETURN Self

METHOD refreshAll() CLASS TBrowse
   ::lRefreshAll := .T.
   ::stable := .F.
   RETURN Self

METHOD refreshCurrent() CLASS TBrowse
   ::stable := .F.
   RETURN Self

STATIC FUNCTION Lines( cText )
   LOCAL aLines := {}, nAt
   IF ! HB_ISSTRING( cText ) .OR. cText == ""
      RETURN aLines
   ENDIF
   DO WHILE ( nAt := At( ";", cText ) ) > 0
      AAdd( aLines, Left( cText, nAt - 1 ) )
      cText := SubStr( cText, nAt + 1 )
   ENDDO
   AAdd( aLines, cText )
   RETURN aLines

// The text of the current record's value in column nCol.
METHOD cellText( nCol ) CLASS TBrowse
   LOCAL oCol := ::aColumns[ nCol ], xValue, cText
   xValue := iif( HB_ISBLOCK( oCol:block ), Eval( oCol:block ), NIL )
   IF HB_ISSTRING( oCol:picture )
      cText := Transform( xValue, oCol:picture )
   ELSE
      SWITCH ValType( xValue )
      CASE "C" ; CASE "M" ; cText := xValue ; EXIT
      CASE "N" ; cText := Str( xValue ) ; EXIT
      CASE "D" ; cText := DToC( xValue ) ; EXIT
      CASE "L" ; cText := iif( xValue, "T", "F" ) ; EXIT
      OTHERWISE ; cText := ""
      ENDSWITCH
   ENDIF
   RETURN cText

// Column widths, heading and footing rows, the data area.
METHOD layout() CLASS TBrowse
   LOCAL n, oCol, nWidth, a, i
   ::aWidths := {}
   ::nHeadRows := 0
   ::nFootRows := 0
   ::lHeadSep := ! Empty( ::headSep )
   ::lFootSep := ! Empty( ::footSep )
   FOR n := 1 TO Len( ::aColumns )
      oCol := ::aColumns[ n ]
      IF HB_ISNUMERIC( oCol:width )
         nWidth := oCol:width
      ELSE
         nWidth := Len( ::cellText( n ) )
         a := Lines( oCol:heading )
         FOR i := 1 TO Len( a )
            nWidth := Max( nWidth, Len( a[ i ] ) )
         NEXT
         a := Lines( oCol:footing )
         FOR i := 1 TO Len( a )
            nWidth := Max( nWidth, Len( a[ i ] ) )
         NEXT
      ENDIF
      AAdd( ::aWidths, nWidth )
      ::nHeadRows := Max( ::nHeadRows, Len( Lines( oCol:heading ) ) )
      ::nFootRows := Max( ::nFootRows, Len( Lines( oCol:footing ) ) )
      IF ! Empty( oCol:headSep )
         ::lHeadSep := .T.
      ENDIF
      IF ! Empty( oCol:footSep )
         ::lFootSep := .T.
      ENDIF
   NEXT
   ::nDataTop := ::nTop + ::nHeadRows + iif( ::lHeadSep, 1, 0 )
   ::rowCount := Max( 0, ::nBottom - ::nFootRows - iif( ::lFootSep, 1, 0 ) - ::nDataTop + 1 )
   IF ::rowPos > ::rowCount
      ::rowPos := Max( 1, ::rowCount )
   ENDIF
   IF ::colPos > Len( ::aColumns )
      ::colPos := Max( 1, Len( ::aColumns ) )
   ENDIF
   IF ::leftVisible < 1 .AND. Len( ::aColumns ) > 0
      ::leftVisible := 1
   ENDIF
   ::lConfigure := .F.
   ::fitColumns()
   RETURN Self

// Which columns fit from leftVisible on (frozen ones first) and where.
METHOD fitColumns() CLASS TBrowse
   LOCAL nX := ::nLeft, n, nFrozen := Min( ::freeze, Len( ::aColumns ) ), nSep
   ::aColX := Array( Len( ::aColumns ) )
   AFill( ::aColX, -1 )
   IF Len( ::aColumns ) == 0
      RETURN Self
   ENDIF
   IF ::colPos <= nFrozen
      // a frozen column is current: the scrolling part keeps its place
   ELSEIF ::colPos < ::leftVisible
      ::leftVisible := ::colPos
   ENDIF
   IF ::leftVisible <= nFrozen
      ::leftVisible := nFrozen + 1
   ENDIF
   DO WHILE .T.
      nX := ::nLeft
      ::rightVisible := 0
      AFill( ::aColX, -1 )
      FOR n := 1 TO Len( ::aColumns )
         IF n > nFrozen .AND. n < ::leftVisible
            LOOP
         ENDIF
         nSep := iif( nX == ::nLeft, 0, Len( ColSepOf( Self, n ) ) )
         IF nX + nSep + ::aWidths[ n ] - 1 > ::nRight .AND. nX > ::nLeft
            EXIT
         ENDIF
         ::aColX[ n ] := nX + nSep
         nX += nSep + ::aWidths[ n ]
         IF n > nFrozen
            ::rightVisible := n
         ENDIF
      NEXT
      IF ::colPos > nFrozen .AND. ::colPos > ::rightVisible .AND. ::leftVisible < ::colPos
         ::leftVisible++
         LOOP
      ENDIF
      EXIT
   ENDDO
   RETURN Self

STATIC FUNCTION ColSepOf( oBrw, n )
   LOCAL oCol := oBrw:aColumns[ n ]
   RETURN iif( HB_ISSTRING( oCol:colSep ), oCol:colSep, oBrw:colSep )

// The colour of a cell: colorBlock, colorRect, then the column's defaults.
METHOD cellColor( nRow, nCol, nIdx ) CLASS TBrowse
   LOCAL oCol := ::aColumns[ nCol ], aClr, r, n
   aClr := oCol:defColor
   FOR n := 1 TO Len( ::aRect )
      r := ::aRect[ n ]
      IF nRow >= r[ 1 ] .AND. nRow <= r[ 3 ] .AND. nCol >= r[ 2 ] .AND. nCol <= r[ 4 ]
         aClr := r[ 5 ]
      ENDIF
   NEXT
   IF HB_ISBLOCK( oCol:colorBlock )
      r := Eval( oCol:colorBlock, Eval( oCol:block ) )
      IF HB_ISARRAY( r ) .AND. Len( r ) >= 2
         aClr := r
      ENDIF
   ENDIF
   n := iif( HB_ISARRAY( aClr ) .AND. Len( aClr ) >= nIdx, aClr[ nIdx ], nIdx )
   RETURN hb_ColorIndex( ::colorSpec, n - 1 )

METHOD drawCell( nRow, nCol, nColorIdx ) CLASS TBrowse
   LOCAL cText, nWidth := ::aWidths[ nCol ], xValue, oCol := ::aColumns[ nCol ]
   xValue := iif( HB_ISBLOCK( oCol:block ), Eval( oCol:block ), NIL )
   cText := ::cellText( nCol )
   IF ValType( xValue ) == "N"
      cText := PadL( cText, nWidth )
   ELSE
      cText := PadR( cText, nWidth )
   ENDIF
   DispOutAt( ::nDataTop + nRow - 1, ::aColX[ nCol ], Left( cText, nWidth ), ;
              ::cellColor( nRow, nCol, nColorIdx ) )
   RETURN Self

// One data row: the current record's cells, or blanks past the data.
METHOD drawRow( nRow, lValid ) CLASS TBrowse
   LOCAL n, nY := ::nDataTop + nRow - 1, cStd := hb_ColorIndex( ::colorSpec, 0 ), nX
   DispOutAt( nY, ::nLeft, Space( ::nRight - ::nLeft + 1 ), cStd )
   FOR n := 1 TO Len( ::aColumns )
      nX := ::aColX[ n ]
      IF nX < 0
         LOOP
      ENDIF
      IF nX > ::nLeft .AND. nX - Len( ColSepOf( Self, n ) ) >= ::nLeft
         DispOutAt( nY, nX - Len( ColSepOf( Self, n ) ), ColSepOf( Self, n ), cStd )
      ENDIF
      IF lValid
         ::drawCell( nRow, n, 1 )
      ENDIF
   NEXT
   RETURN Self

// Headings, separators and footings.
METHOD drawFrame() CLASS TBrowse
   LOCAL n, i, a, oCol, nX, cStd := hb_ColorIndex( ::colorSpec, 0 ), cSep, nY, cFill, cText
   DispBegin()
   // the frame rows are cleared across the whole width: columns that do not
   // fill it leave no stale text beside them
   FOR i := 1 TO ::nHeadRows + iif( ::lHeadSep, 1, 0 )
      DispOutAt( ::nTop + i - 1, ::nLeft, Space( ::nRight - ::nLeft + 1 ), cStd )
   NEXT
   FOR i := 1 TO ::nFootRows + iif( ::lFootSep, 1, 0 )
      DispOutAt( ::nBottom - i + 1, ::nLeft, Space( ::nRight - ::nLeft + 1 ), cStd )
   NEXT
   FOR n := 1 TO Len( ::aColumns )
      nX := ::aColX[ n ]
      IF nX < 0
         LOOP
      ENDIF
      oCol := ::aColumns[ n ]
      a := Lines( oCol:heading )
      FOR i := 1 TO Len( a )
         // a heading sits on the last heading rows, numbers' to the right
         cText := iif( ValType( iif( HB_ISBLOCK( oCol:block ), Eval( oCol:block ), NIL ) ) == "N", ;
                       PadL( a[ i ], ::aWidths[ n ] ), PadR( a[ i ], ::aWidths[ n ] ) )
         DispOutAt( ::nTop + ::nHeadRows - Len( a ) + i - 1, nX, Left( cText, ::aWidths[ n ] ), cStd )
      NEXT
      IF ::lHeadSep
         cSep := iif( HB_ISSTRING( oCol:headSep ) .AND. ! Empty( oCol:headSep ), oCol:headSep, ::headSep )
         nY := ::nTop + ::nHeadRows
         cFill := Right( cSep, 1 )
         IF nX > ::nLeft
            DispOutAt( nY, nX - Len( ColSepOf( Self, n ) ), PadR( Left( cSep, Max( 1, Len( cSep ) - 1 ) ), Len( ColSepOf( Self, n ) ), cFill ), cStd )
         ENDIF
         DispOutAt( nY, nX, Replicate( cFill, ::aWidths[ n ] ), cStd )
      ENDIF
      IF ::lFootSep
         cSep := iif( HB_ISSTRING( oCol:footSep ) .AND. ! Empty( oCol:footSep ), oCol:footSep, ::footSep )
         nY := ::nBottom - ::nFootRows
         cFill := Right( cSep, 1 )
         IF nX > ::nLeft
            DispOutAt( nY, nX - Len( ColSepOf( Self, n ) ), PadR( Left( cSep, Max( 1, Len( cSep ) - 1 ) ), Len( ColSepOf( Self, n ) ), cFill ), cStd )
         ENDIF
         DispOutAt( nY, nX, Replicate( cFill, ::aWidths[ n ] ), cStd )
      ENDIF
      a := Lines( oCol:footing )
      FOR i := 1 TO Len( a )
         DispOutAt( ::nBottom - ::nFootRows + i, nX, PadR( a[ i ], ::aWidths[ n ] ), cStd )
      NEXT
   NEXT
   DispEnd()
   RETURN Self

METHOD skip( n ) CLASS TBrowse
   LOCAL nDone
   IF n == 0 .OR. ! HB_ISBLOCK( ::skipBlock )
      RETURN 0
   ENDIF
   nDone := Eval( ::skipBlock, n )
   RETURN iif( HB_ISNUMERIC( nDone ), nDone, 0 )

// Brings the display up to date in one pass: pending moves, then every row.
METHOD stabilize() CLASS TBrowse
   LOCAL nMoved, nBack, n, nRows, nWant
   IF ::stable
      RETURN .T.
   ENDIF
   IF ::lConfigure
      ::layout()
      ::lRefreshAll := .T.
   ENDIF
   ::fitColumns()
   IF ::rowCount <= 0 .OR. Len( ::aColumns ) == 0
      ::stable := .T.
      RETURN .T.
   ENDIF
   IF ::nPending != 0
      nWant := ::nPending
      ::nPending := 0
      ::lPage := ::lPage .AND. Abs( nWant ) > 1
      nMoved := ::skip( nWant )
      IF nMoved == 0
         IF nWant > 0
            ::hitBottom := .T.
         ELSE
            ::hitTop := .T.
         ENDIF
      ENDIF
      IF ! ::lPage
         ::rowPos := Max( 1, Min( ::rowCount, ::rowPos + nMoved ) )
      ELSEIF nMoved != nWant
         // a page move that met the end puts the cursor on the last (first) row
         ::rowPos := iif( nWant > 0, ::rowCount, 1 )
      ENDIF
      ::lPage := .F.
      ::lRefreshAll := .T.
   ENDIF
   // rows above the current one
   nBack := ::skip( -( ::rowPos - 1 ) )
   ::rowPos := 1 - nBack
   DispBegin()
   ::drawFrame()
   nRows := 0
   FOR n := 1 TO ::rowCount
      IF n > 1 .AND. ::skip( 1 ) != 1
         EXIT
      ENDIF
      nRows++
      ::drawRow( n, .T. )
   NEXT
   FOR n := nRows + 1 TO ::rowCount
      ::drawRow( n, .F. )
   NEXT
   // back to the current record
   ::skip( ::rowPos - nRows )
   DispEnd()
   ::nRows := nRows
   ::lRefreshAll := .F.
   ::stable := .T.
   IF ::autoLite
      ::hilite()
   ELSE
      SetPos( ::nDataTop + ::rowPos - 1, Max( 0, ::aColX[ ::colPos ] ) )
   ENDIF
   RETURN .T.

METHOD forceStable() CLASS TBrowse
   LOCAL n := 0
   DO WHILE ! ::stabilize() .AND. n++ < 1000
   ENDDO
   RETURN Self

METHOD hilite() CLASS TBrowse
   IF ::lConfigure
      ::layout()
   ENDIF
   IF ::colPos >= 1 .AND. ::colPos <= Len( ::aColumns ) .AND. ::aColX[ ::colPos ] >= 0 .AND. ::rowCount > 0
      ::drawCell( ::rowPos, ::colPos, 2 )
      SetPos( ::nDataTop + ::rowPos - 1, ::aColX[ ::colPos ] )
      ::lHilited := .T.
   ENDIF
   RETURN Self

METHOD deHilite() CLASS TBrowse
   IF ::colPos >= 1 .AND. ::colPos <= Len( ::aColumns ) .AND. ::aColX[ ::colPos ] >= 0 .AND. ::rowCount > 0
      ::drawCell( ::rowPos, ::colPos, 1 )
      SetPos( ::nDataTop + ::rowPos - 1, ::aColX[ ::colPos ] )
      ::lHilited := .F.
   ENDIF
   RETURN Self

STATIC PROCEDURE Moved( oBrw )
   oBrw:hitTop := .F.
   oBrw:hitBottom := .F.
   oBrw:stable := .F.
   RETURN

METHOD down() CLASS TBrowse
   Moved( Self )
   ::nPending++
   RETURN Self

METHOD up() CLASS TBrowse
   Moved( Self )
   ::nPending--
   RETURN Self

METHOD pageDown() CLASS TBrowse
   Moved( Self )
   ::lPage := .T.
   ::nPending += Max( 1, ::rowCount )
   RETURN Self

METHOD pageUp() CLASS TBrowse
   Moved( Self )
   ::lPage := .T.
   ::nPending -= Max( 1, ::rowCount )
   RETURN Self

METHOD goTop() CLASS TBrowse
   Moved( Self )
   ::nPending := 0
   IF HB_ISBLOCK( ::goTopBlock )
      Eval( ::goTopBlock )
   ENDIF
   ::rowPos := 1
   ::lRefreshAll := .T.
   RETURN Self

METHOD goBottom() CLASS TBrowse
   Moved( Self )
   ::nPending := 0
   IF HB_ISBLOCK( ::goBottomBlock )
      Eval( ::goBottomBlock )
   ENDIF
   IF ::lConfigure
      ::layout()
   ENDIF
   ::rowPos := Max( 1, ::rowCount )
   ::lRefreshAll := .T.
   RETURN Self

METHOD left() CLASS TBrowse
   IF ::colPos > 1
      ::colPos--
      ::stable := .F.
   ENDIF
   RETURN Self

METHOD right() CLASS TBrowse
   IF ::colPos < Len( ::aColumns )
      ::colPos++
      ::stable := .F.
   ENDIF
   RETURN Self

METHOD home() CLASS TBrowse
   ::colPos := Max( 1, iif( ::freeze > 0, 1, ::leftVisible ) )
   ::stable := .F.
   RETURN Self

METHOD end() CLASS TBrowse
   ::colPos := Max( 1, ::rightVisible )
   ::stable := .F.
   RETURN Self

METHOD panLeft() CLASS TBrowse
   IF ::leftVisible > ::freeze + 1
      ::leftVisible--
      IF ::colPos > ::freeze
         ::colPos := Max( ::leftVisible, Min( ::colPos, ::colPos - 1 ) )
      ENDIF
      ::stable := .F.
   ENDIF
   RETURN Self

METHOD panRight() CLASS TBrowse
   IF ::rightVisible < Len( ::aColumns )
      ::leftVisible++
      IF ::colPos > ::freeze .AND. ::colPos < ::leftVisible
         ::colPos := ::leftVisible
      ENDIF
      ::stable := .F.
   ENDIF
   RETURN Self

METHOD panHome() CLASS TBrowse
   ::colPos := 1
   ::leftVisible := ::freeze + 1
   ::stable := .F.
   RETURN Self

METHOD panEnd() CLASS TBrowse
   ::colPos := Len( ::aColumns )
   ::stable := .F.
   RETURN Self

// COLORRECT( { top, left, bottom, right }, { nStd, nHilite } ): cells of a
// block of rows and columns in other colours.
METHOD colorRect( aRect, aColors ) CLASS TBrowse
   IF HB_ISARRAY( aRect ) .AND. Len( aRect ) >= 4 .AND. HB_ISARRAY( aColors )
      AAdd( ::aRect, { aRect[ 1 ], aRect[ 2 ], aRect[ 3 ], aRect[ 4 ], aColors } )
      ::stable := .F.
      ::lRefreshAll := .T.
   ENDIF
   RETURN Self

METHOD setKey( nKey, bBlock ) CLASS TBrowse
   LOCAL n, bOld
   FOR n := 1 TO Len( ::aKeys )
      IF ::aKeys[ n ][ 1 ] == nKey
         bOld := ::aKeys[ n ][ 2 ]
         IF PCount() > 1
            ::aKeys[ n ][ 2 ] := bBlock
         ENDIF
         RETURN bOld
      ENDIF
   NEXT
   IF PCount() > 1 .AND. HB_ISBLOCK( bBlock )
      AAdd( ::aKeys, { nKey, bBlock } )
   ENDIF
   RETURN bOld

// APPLYKEY( nKey ): 0 to go on, -1 to leave (Esc), 1 for a key it does not know.
METHOD applyKey( nKey ) CLASS TBrowse
   LOCAL n
   FOR n := 1 TO Len( ::aKeys )
      IF ::aKeys[ n ][ 1 ] == nKey .AND. HB_ISBLOCK( ::aKeys[ n ][ 2 ] )
         RETURN Eval( ::aKeys[ n ][ 2 ], Self, nKey )
      ENDIF
   NEXT
   DO CASE
   CASE nKey == K_DOWN        ; ::down()
   CASE nKey == K_UP          ; ::up()
   CASE nKey == K_PGDN        ; ::pageDown()
   CASE nKey == K_PGUP        ; ::pageUp()
   CASE nKey == K_CTRL_PGUP   ; ::goTop()
   CASE nKey == K_CTRL_PGDN   ; ::goBottom()
   CASE nKey == K_RIGHT       ; ::right()
   CASE nKey == K_LEFT        ; ::left()
   CASE nKey == K_HOME        ; ::home()
   CASE nKey == K_END         ; ::end()
   CASE nKey == K_CTRL_LEFT   ; ::panLeft()
   CASE nKey == K_CTRL_RIGHT  ; ::panRight()
   CASE nKey == K_CTRL_HOME   ; ::panHome()
   CASE nKey == K_CTRL_END    ; ::panEnd()
   CASE nKey == K_ESC         ; RETURN -1
   OTHERWISE                  ; RETURN 1
   ENDCASE
   RETURN 0

#define DE_IDLE       0
#define DE_HITTOP     1
#define DE_HITBOTTOM  2
#define DE_EMPTY      3
#define DE_EXCEPT     4
#define DE_ABORT      0
#define DE_CONT       1
#define DE_REFRESH    2

// DBEDIT(): a browse of the current work area until Esc (or Enter without a
// user function); the user function decides about the other keys.
FUNCTION dbEdit( nTop, nLeft, nBottom, nRight, acColumns, xUserFunc, xPictures, xHeaders, ;
                 xHeadSep, xColSep, xFootSep, xFootings )
   LOCAL oBrw, oCol, n, cExpr, bBlock, nKey, nMode, nRet, nCols, lKnown
   IF ! Used()
      RETURN .F.
   ENDIF
   oBrw := TBrowseDB( iif( HB_ISNUMERIC( nTop ), nTop, 0 ), iif( HB_ISNUMERIC( nLeft ), nLeft, 0 ), ;
                      iif( HB_ISNUMERIC( nBottom ), nBottom, MaxRow() ), iif( HB_ISNUMERIC( nRight ), nRight, MaxCol() ) )
   oBrw:headSep := iif( HB_ISSTRING( xHeadSep ), xHeadSep, Chr( 205 ) + Chr( 209 ) + Chr( 205 ) )
   oBrw:colSep := iif( HB_ISSTRING( xColSep ), xColSep, " " + Chr( 179 ) + " " )
   oBrw:footSep := iif( HB_ISSTRING( xFootSep ), xFootSep, "" )
   nCols := iif( HB_ISARRAY( acColumns ), Len( acColumns ), FCount() )
   FOR n := 1 TO nCols
      cExpr := iif( HB_ISARRAY( acColumns ), acColumns[ n ], FieldName( n ) )
      IF ! HB_ISSTRING( cExpr ) .OR. Empty( cExpr )
         LOOP
      ENDIF
      IF FieldPos( cExpr ) > 0
         bBlock := FieldBlock( cExpr )
      ELSE
         bBlock := &( "{|| " + cExpr + " }" )
      ENDIF
      oCol := TBColumnNew( ArrayOrText( xHeaders, n, cExpr ), bBlock )
      oCol:picture := ArrayOrText( xPictures, n, NIL )
      oCol:footing := ArrayOrText( xFootings, n, "" )
      IF HB_ISARRAY( xHeadSep )
         oCol:headSep := ArrayOrText( xHeadSep, n, NIL )
      ENDIF
      IF HB_ISARRAY( xColSep )
         oCol:colSep := ArrayOrText( xColSep, n, NIL )
      ENDIF
      IF HB_ISARRAY( xFootSep )
         oCol:footSep := ArrayOrText( xFootSep, n, NIL )
      ENDIF
      oBrw:addColumn( oCol )
   NEXT
   IF oBrw:colCount() == 0
      RETURN .F.
   ENDIF
   DO WHILE .T.
      oBrw:forceStable()
      nMode := DE_IDLE
      IF LastRec() == 0 .OR. ( Eof() .AND. Bof() )
         nMode := DE_EMPTY
      ELSEIF oBrw:hitTop
         nMode := DE_HITTOP
      ELSEIF oBrw:hitBottom
         nMode := DE_HITBOTTOM
      ENDIF
      IF ! Empty( xUserFunc ) .AND. ( nMode != DE_IDLE .OR. NextKey() == 0 )
         nRet := CallUser( xUserFunc, nMode, oBrw:colPos )
         oBrw:hitTop := .F.
         oBrw:hitBottom := .F.
         IF nRet == DE_ABORT
            EXIT
         ELSEIF nRet == DE_REFRESH
            oBrw:refreshAll()
            LOOP
         ENDIF
      ENDIF
      nKey := Inkey( 0 )
      IF nKey == 0
         EXIT
      ENDIF
      lKnown := oBrw:applyKey( nKey ) == 0
      IF Empty( xUserFunc )
         IF nKey == K_ESC .OR. nKey == K_ENTER
            EXIT
         ENDIF
      ELSEIF ! lKnown
         oBrw:forceStable()
         nRet := CallUser( xUserFunc, DE_EXCEPT, oBrw:colPos )
         IF nRet == DE_ABORT
            EXIT
         ELSEIF nRet == DE_REFRESH
            oBrw:refreshAll()
         ENDIF
      ENDIF
   ENDDO
   SetPos( oBrw:nBottom, 0 )
   RETURN .T.

STATIC FUNCTION ArrayOrText( x, n, xDefault )
   IF HB_ISARRAY( x )
      RETURN iif( n <= Len( x ) .AND. x[ n ] != NIL, x[ n ], xDefault )
   ENDIF
   RETURN iif( HB_ISSTRING( x ), x, xDefault )

STATIC FUNCTION CallUser( xUserFunc, nMode, nCol )
   LOCAL xRet
   IF HB_ISBLOCK( xUserFunc )
      xRet := Eval( xUserFunc, nMode, nCol )
   ELSEIF HB_ISSTRING( xUserFunc )
      xRet := Eval( &( "{|m, c| " + xUserFunc + "( m, c ) }" ), nMode, nCol )
   ENDIF
   RETURN iif( HB_ISNUMERIC( xRet ), xRet, DE_CONT )

// BROWSE(): the current work area in a framed browse with a status line;
// Enter edits the current field, Esc ends.
FUNCTION Browse( nTop, nLeft, nBottom, nRight )
   LOCAL oBrw, n, nKey, cScreen, nOldCursor, oCol, xValue, bField, GetList := {}
   IF ! Used()
      RETURN .F.
   ENDIF
   IF ! HB_ISNUMERIC( nTop ) ; nTop := 1 ; ENDIF
   IF ! HB_ISNUMERIC( nLeft ) ; nLeft := 0 ; ENDIF
   IF ! HB_ISNUMERIC( nBottom ) ; nBottom := MaxRow() ; ENDIF
   IF ! HB_ISNUMERIC( nRight ) ; nRight := MaxCol() ; ENDIF
   cScreen := SaveScreen( nTop, nLeft, nBottom, nRight )
   nOldCursor := SetCursor( 0 )
   DispBox( nTop, nLeft, nBottom, nRight, 2 )
   oBrw := TBrowseDB( nTop + 2, nLeft + 1, nBottom - 1, nRight - 1 )
   oBrw:headSep := Chr( 205 ) + Chr( 209 ) + Chr( 205 )
   oBrw:colSep := " " + Chr( 179 ) + " "
   FOR n := 1 TO FCount()
      oBrw:addColumn( TBColumnNew( FieldName( n ), FieldBlock( FieldName( n ) ) ) )
   NEXT
   DO WHILE .T.
      oBrw:forceStable()
      DispOutAt( nTop + 1, nLeft + 1, PadR( "Record " + iif( Eof(), "<none>", hb_ntos( RecNo() ) + "/" + hb_ntos( LastRec() ) ), nRight - nLeft - 1 ) )
      nKey := Inkey( 0 )
      IF nKey == 0 .OR. nKey == K_ESC
         EXIT
      ENDIF
      IF nKey == K_ENTER .AND. ! Eof() .AND. oBrw:colCount() > 0
         oCol := oBrw:getColumn( oBrw:colPos )
         bField := oCol:block
         xValue := Eval( bField )
         SetCursor( 1 )
         GetList := { GetNew( Row(), Col(), {| x | iif( PCount() == 0, xValue, xValue := x ) }, "xValue" ) }
         ReadModal( GetList )
         SetCursor( 0 )
         IF LastKey() != K_ESC
            Eval( bField, xValue )
         ENDIF
         oBrw:refreshCurrent()
         LOOP
      ENDIF
      oBrw:applyKey( nKey )
   ENDDO
   SetCursor( nOldCursor )
   RestScreen( nTop, nLeft, nBottom, nRight, cScreen )
   RETURN .T.
)PRG";

// Lives in static storage, so the address passed to registerScriptLibrary stays valid while the
// program runs.
const ScriptLibrary kLibrary{"tbrowse", kSource};

// Exists only so that its constructor runs during static initialization of this file.
struct Registrar {
  Registrar() {
    // Each listed name is a class or public FUNCTION in kSource. The STATIC helpers there, such as
    // Lines, ColSepOf, ArrayOrText and CallUser, are not listed.
    registerScriptLibrary(&kLibrary, {
                        "TBROWSE",
                        "TBROWSENEW",
                        "TBROWSEDB",
                        "TBCOLUMN",
                        "TBCOLUMNNEW",
                        "DBEDIT",
                        "BROWSE",
                        "TAPPLYKEY"});
  }
};
// Constructing this object performs the registration. Its order relative to static objects in
// other files is unspecified by the language.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

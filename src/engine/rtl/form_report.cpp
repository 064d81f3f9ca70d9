// REPORT FORM: HBREPORTFORM reads a report definition (.frm) and prints the
// report over the current work area; __REPORTFORM is the command's entry.
//
// The definition file is 1990 bytes: a signature word 2, the expression
// pool (55 lengths, 55 offsets, 1440 bytes of NUL-ended texts), 25 column
// records of 12 bytes (the first unused: width, totals flag, decimals, the
// pool numbers of contents and heading) and the report's parameters (the
// pool numbers of title, group, subgroup and their headers; page width,
// lines per page, margins, column count; the flags double spacing, summary
// and a new page for each group; an options byte: 1 no form feed before the
// report, 2 a form feed after it, 4 plain pages). Title and headings
// separate lines with ";".
#include "rtl/form_library.h"

namespace xb::rtl {

// Returns a pointer to a string literal, which has static storage and no run-time initialisation,
// so the library file can join it at any point of start-up. In the script, the defines name the
// slots of a column array (width, decimals, totals flag, contents text, its block, heading lines,
// numeric flag) and of a group array (key text, its block, header text). aTotals holds three rows
// of per-column sums: row 1 is the grand total, row 2 the group and row 3 the subgroup, so group
// level n is closed by TotalLines( n + 1 ).
const char* formReportSource() {
  // Buffer positions are 1-based. For pool number n, the length word is at 5 + 2n and the offset
  // word at 115 + 2n, and the text starts at 225 + offset, so number 3 reads bytes 11 and 121; a
  // number outside 0..54, such as 65535, or an offset of 1440 or more gives "". Column record c (1
  // to 24) starts at 1665 + 12c: column 1 is at 1677, with its totals flag at 1682, decimals at
  // 1683, contents number at 1685 and heading number at 1687. The parameters start at 1965.
  return R"PRG(
#define RC_WIDTH      1
#define RC_DECIMALS   2
#define RC_TOTAL      3
#define RC_EXPR       4
#define RC_BLOCK      5
#define RC_HEADING    6
#define RC_NUMERIC    7

#define RG_EXPR       1
#define RG_BLOCK      2
#define RG_HEADER     3

// A text of the report's expression pool by its number; none for 65535.
STATIC FUNCTION FrmExpr( cBuf, nIndex )
   LOCAL nLen, nOffset
   IF nIndex < 0 .OR. nIndex > 54
      RETURN ""
   ENDIF
   nLen := FormWord( cBuf, 5 + nIndex * 2 )
   nOffset := FormWord( cBuf, 115 + nIndex * 2 )
   IF nOffset >= 1440
      RETURN ""
   ENDIF
   RETURN AllTrim( FormCText( SubStr( cBuf, 225 + nOffset, Min( nLen, 1440 - nOffset ) ) ) )

// The lines of a title or heading text, without empty lines at the end.
STATIC FUNCTION FrmLines( cText )
   LOCAL aLines := iif( Empty( cText ), {}, hb_ATokens( cText, ";" ) )
   DO WHILE Len( aLines ) > 0 .AND. Empty( ATail( aLines ) )
      ASize( aLines, Len( aLines ) - 1 )
   ENDDO
   RETURN aLines

STATIC FUNCTION FrmFlag( cBuf, nAt )
   RETURN SubStr( cBuf, nAt, 1 ) $ "YyTt"

// A report: title lines, up to 24 columns, a group and a subgroup, the page
// size and margins and the options. New() prints it at once.
CREATE CLASS HBReportForm
   VAR aTitle INIT {}
   VAR aColumns INIT {}
   VAR aGroups INIT {}
   VAR nPageWidth INIT 80
   VAR nLinesPerPage INIT 58
   VAR nLeftMargin INIT 8
   VAR nRightMargin INIT 0
   VAR lDoubleSpace INIT .F.
   VAR lSummary INIT .F.
   VAR lEjectBefore INIT .T.
   VAR lEjectAfter INIT .F.
   VAR lGroupEject INIT .F.
   VAR lPlain INIT .F.
   VAR cHeading INIT ""
   VAR nPage INIT 0
   VAR nLinesLeft INIT 0
   VAR lFormFeeds INIT .F.
   VAR aTotals INIT {}
   VAR aKeys INIT {}
   VAR lAnyRecord INIT .F.

   METHOD New( cFrmName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, ;
               lPlain, cHeading, lNoEject, lSummary )
   METHOD Load( cFile )
   METHOD Run( bFor, bWhile, nNext, nRecord, lRest )
   METHOD Record()
   METHOD CellLines( aCol, xValue )
   METHOD TotalLines( nLevel )
   METHOD Emit( aLines )
   METHOD NewPage()
   METHOD PageHeader()
   METHOD Out( cLine )
ENDCLASS

METHOD New( cFrmName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, ;
            lPlain, cHeading, lNoEject, lSummary ) CLASS HBReportForm
   LOCAL aSaved
   IF ! ::Load( FormFind( iif( HB_ISSTRING( cFrmName ), cFrmName, "" ), ".frm" ) )
      RETURN Self
   ENDIF
   IF HB_ISLOGICAL( lPlain ) .AND. lPlain
      ::lPlain := .T.
   ENDIF
   IF HB_ISLOGICAL( lSummary ) .AND. lSummary
      ::lSummary := .T.
   ENDIF
   IF cHeading != NIL
      ::cHeading := FormText( cHeading )
   ENDIF
   ::lFormFeeds := HB_ISLOGICAL( lPrinter ) .AND. lPrinter
   aSaved := FormOutOpen( lPrinter, cAltFile, lNoConsole )
   BEGIN SEQUENCE
      IF ::lFormFeeds .AND. ::lEjectBefore .AND. ! ::lPlain .AND. ! ( HB_ISLOGICAL( lNoEject ) .AND. lNoEject )
         FormEject()
      ENDIF
      ::Run( bFor, bWhile, nNext, nRecord, lRest )
      IF ::lFormFeeds .AND. ::lEjectAfter
         FormEject()
      ENDIF
   ALWAYS
      FormOutClose( aSaved )
   END SEQUENCE
   RETURN Self

// Reads the definition; .F. after raising the file's error.
METHOD Load( cFile ) CLASS HBReportForm
   LOCAL cBuf := FormRead( cFile, 1990 ), nCol, nAt, cExpr, nOptions
   IF cBuf == NIL
      RETURN .F.
   ENDIF
   ::aTitle := FrmLines( FrmExpr( cBuf, FormWord( cBuf, 1965 ) ) )
   ::nPageWidth := FormWord( cBuf, 1975 )
   IF ::nPageWidth == 0
      ::nPageWidth := 80
   ENDIF
   ::nLinesPerPage := FormWord( cBuf, 1977 )
   IF ::nLinesPerPage == 0
      ::nLinesPerPage := 58
   ENDIF
   ::nLeftMargin := FormWord( cBuf, 1979 )
   ::nRightMargin := FormWord( cBuf, 1981 )
   ::lDoubleSpace := FrmFlag( cBuf, 1985 )
   ::lSummary := FrmFlag( cBuf, 1986 )
   ::lGroupEject := FrmFlag( cBuf, 1987 )
   nOptions := Asc( SubStr( cBuf, 1988, 1 ) )
   ::lEjectBefore := hb_bitAnd( nOptions, 1 ) == 0
   ::lEjectAfter := hb_bitAnd( nOptions, 2 ) != 0
   ::lPlain := hb_bitAnd( nOptions, 4 ) != 0
   ::aColumns := {}
   FOR nCol := 1 TO Min( FormWord( cBuf, 1983 ), 24 )
      nAt := 1665 + 12 * nCol
      cExpr := FrmExpr( cBuf, FormWord( cBuf, nAt + 8 ) )
      AAdd( ::aColumns, { Max( FormWord( cBuf, nAt ), 1 ), FormWord( cBuf, nAt + 6 ), FrmFlag( cBuf, nAt + 5 ), ;
                          cExpr, FormBlock( cExpr ), FrmLines( FrmExpr( cBuf, FormWord( cBuf, nAt + 10 ) ) ), .F. } )
   NEXT
   ::aGroups := {}
   cExpr := FrmExpr( cBuf, FormWord( cBuf, 1967 ) )
   IF ! Empty( cExpr )
      AAdd( ::aGroups, { cExpr, FormBlock( cExpr ), FrmExpr( cBuf, FormWord( cBuf, 1971 ) ) } )
      cExpr := FrmExpr( cBuf, FormWord( cBuf, 1969 ) )
      IF ! Empty( cExpr )
         AAdd( ::aGroups, { cExpr, FormBlock( cExpr ), FrmExpr( cBuf, FormWord( cBuf, 1973 ) ) } )
      ENDIF
   ENDIF
   RETURN .T.

// Walks the records in scope, then prints the last subtotals and the total.
METHOD Run( bFor, bWhile, nNext, nRecord, lRest ) CLASS HBReportForm
   LOCAL aCol, nLevel
   FOR EACH aCol IN ::aColumns
      aCol[ RC_NUMERIC ] := ! Empty( aCol[ RC_EXPR ] ) .AND. Type( aCol[ RC_EXPR ] ) == "N"
   NEXT
   ::aTotals := {}
   FOR nLevel := 1 TO 3
      AAdd( ::aTotals, AFill( Array( Len( ::aColumns ) ), 0 ) )
   NEXT
   ::aKeys := {}
   ::lAnyRecord := .F.
   DBEval( {|| ::Record() }, bFor, bWhile, nNext, nRecord, lRest )
   IF ::lAnyRecord
      FOR nLevel := Len( ::aGroups ) TO 1 STEP -1
         ::Emit( ::TotalLines( nLevel + 1 ) )
      NEXT
   ENDIF
   ::Emit( ::TotalLines( 1 ) )
   RETURN Self

// One record: the subtotals of the groups it ends, the headers of the groups
// it starts and (unless SUMMARY) its detail lines, kept on one page.
METHOD Record() CLASS HBReportForm
   LOCAL aKeys := {}, aLines := {}, aValues := {}, aCells := {}, nLevel, nChanged := 0
   LOCAL aCol, nCol, nRow, nRows := 1, cLine, aTotal
   FOR nLevel := 1 TO Len( ::aGroups )
      AAdd( aKeys, FormText( Eval( ::aGroups[ nLevel, RG_BLOCK ] ) ) )
   NEXT
   FOR nLevel := 1 TO Len( aKeys )
      IF ! ::lAnyRecord .OR. !( aKeys[ nLevel ] == ::aKeys[ nLevel ] )
         nChanged := nLevel
         EXIT
      ENDIF
   NEXT
   IF nChanged > 0
      IF ::lAnyRecord
         FOR nLevel := Len( aKeys ) TO nChanged STEP -1
            ::Emit( ::TotalLines( nLevel + 1 ) )
         NEXT
         IF nChanged == 1 .AND. ::lGroupEject .AND. ! ::lPlain
            ::NewPage()
         ENDIF
      ENDIF
      FOR nLevel := nChanged TO Len( aKeys )
         AAdd( aLines, iif( nLevel == 1, "** ", "* " ) + ::aGroups[ nLevel, RG_HEADER ] + " " + aKeys[ nLevel ] )
      NEXT
   ENDIF
   ::aKeys := aKeys
   ::lAnyRecord := .T.

   FOR EACH aCol IN ::aColumns
      AAdd( aValues, iif( aCol[ RC_BLOCK ] != NIL .AND. ( ! ::lSummary .OR. aCol[ RC_TOTAL ] ), ;
                          Eval( aCol[ RC_BLOCK ] ), NIL ) )
   NEXT
   IF ! ::lSummary
      FOR nCol := 1 TO Len( ::aColumns )
         AAdd( aCells, ::CellLines( ::aColumns[ nCol ], aValues[ nCol ] ) )
         nRows := Max( nRows, Len( ATail( aCells ) ) )
      NEXT
      FOR nRow := 1 TO nRows
         cLine := ""
         FOR nCol := 1 TO Len( ::aColumns )
            cLine += iif( nCol > 1, " ", "" ) + ;
                     PadR( iif( nRow <= Len( aCells[ nCol ] ), aCells[ nCol, nRow ], "" ), ::aColumns[ nCol, RC_WIDTH ] )
         NEXT
         AAdd( aLines, cLine )
      NEXT
      IF ::lDoubleSpace
         AAdd( aLines, "" )
      ENDIF
   ENDIF
   FOR nCol := 1 TO Len( ::aColumns )
      IF ::aColumns[ nCol, RC_TOTAL ] .AND. HB_ISNUMERIC( aValues[ nCol ] )
         FOR EACH aTotal IN ::aTotals
            aTotal[ nCol ] += aValues[ nCol ]
         NEXT
      ENDIF
   NEXT
   ::Emit( aLines )
   RETURN NIL

// The lines of one cell: numbers in the column's width and decimals, texts
// wrapped at word ends to the column's width.
METHOD CellLines( aCol, xValue ) CLASS HBReportForm
   LOCAL aLines := {}, nLine, nCount
   SWITCH ValType( xValue )
   CASE "N"
      RETURN { Str( xValue, aCol[ RC_WIDTH ], aCol[ RC_DECIMALS ] ) }
   CASE "C"
   CASE "M"
      xValue := RTrim( xValue )
      nCount := MLCount( xValue, aCol[ RC_WIDTH ] )
      FOR nLine := 1 TO nCount
         AAdd( aLines, RTrim( MemoLine( xValue, aCol[ RC_WIDTH ], nLine ) ) )
      NEXT
      EXIT
   OTHERWISE
      AAdd( aLines, FormText( xValue ) )
   ENDSWITCH
   IF Len( aLines ) == 0
      AAdd( aLines, "" )
   ENDIF
   RETURN aLines

// The total (level 1), subtotal (2) or subsubtotal (3) lines, when some
// column has totals; the level's sums start again from zero.
METHOD TotalLines( nLevel ) CLASS HBReportForm
   LOCAL aLabels := { "*** Total ***", "** Subtotal **", "* Subsubtotal *" }
   LOCAL aLines := {}, aSum := ::aTotals[ nLevel ], cLine := "", nCol, aCol
   IF AScan( ::aColumns, {| a | a[ RC_TOTAL ] } ) > 0
      AAdd( aLines, aLabels[ nLevel ] )
      FOR nCol := 1 TO Len( ::aColumns )
         aCol := ::aColumns[ nCol ]
         cLine += iif( nCol > 1, " ", "" ) + ;
                  iif( aCol[ RC_TOTAL ], Str( aSum[ nCol ], aCol[ RC_WIDTH ], aCol[ RC_DECIMALS ] ), Space( aCol[ RC_WIDTH ] ) )
      NEXT
      AAdd( aLines, cLine )
      IF nLevel > 1
         AAdd( aLines, "" )
      ENDIF
   ENDIF
   AFill( aSum, 0 )
   RETURN aLines

// Prints lines that belong together, starting a new page first when they
// do not fit on this one (a plain report has one page).
METHOD Emit( aLines ) CLASS HBReportForm
   LOCAL cLine
   IF ::nPage == 0
      ::PageHeader()
   ELSEIF ! ::lPlain .AND. Len( aLines ) > ::nLinesLeft
      ::NewPage()
   ENDIF
   FOR EACH cLine IN aLines
      ::Out( cLine )
   NEXT
   RETURN Self

// Ends the page (a form feed for the printer) and starts the next one.
METHOD NewPage() CLASS HBReportForm
   IF ::lFormFeeds
      FormEject()
   ENDIF
   ::PageHeader()
   RETURN Self

// The page number and date (not on plain reports), the HEADING text, the
// title lines centred between the margins and the column headings.
METHOD PageHeader() CLASS HBReportForm
   LOCAL aHead := {}, nWidth := Max( ::nPageWidth - ::nLeftMargin - ::nRightMargin, 1 )
   LOCAL cText, cPage, aCol, nCol, nRow, nRows := 0, cLine
   ::nPage++
   ::nLinesLeft := ::nLinesPerPage
   IF ! ::lPlain
      cPage := "Page No." + Str( ::nPage, 6 )
      IF Empty( ::cHeading )
         AAdd( aHead, cPage )
      ELSE
         FOR EACH cText IN hb_ATokens( ::cHeading, ";" )
            AAdd( aHead, PadC( AllTrim( cText ), nWidth ) )
         NEXT
         aHead[ 1 ] := cPage + SubStr( aHead[ 1 ], Len( cPage ) + 1 )
      ENDIF
      AAdd( aHead, DToC( Date() ) )
   ENDIF
   FOR EACH cText IN ::aTitle
      cText := AllTrim( cText )
      AAdd( aHead, Space( Int( ( nWidth - Len( cText ) ) / 2 ) ) + cText )
   NEXT
   AAdd( aHead, "" )
   FOR EACH aCol IN ::aColumns
      nRows := Max( nRows, Len( aCol[ RC_HEADING ] ) )
   NEXT
   FOR nRow := 1 TO nRows
      cLine := ""
      FOR nCol := 1 TO Len( ::aColumns )
         aCol := ::aColumns[ nCol ]
         cText := iif( nRow <= Len( aCol[ RC_HEADING ] ), RTrim( aCol[ RC_HEADING, nRow ] ), "" )
         cLine += iif( nCol > 1, " ", "" ) + ;
                  iif( aCol[ RC_NUMERIC ], PadL( cText, aCol[ RC_WIDTH ] ), PadR( cText, aCol[ RC_WIDTH ] ) )
      NEXT
      AAdd( aHead, cLine )
   NEXT
   IF nRows > 0
      AAdd( aHead, "" )
   ENDIF
   FOR EACH cLine IN aHead
      ::Out( cLine )
   NEXT
   RETURN Self

// One line after the left margin, without trailing blanks.
METHOD Out( cLine ) CLASS HBReportForm
   cLine := RTrim( cLine )
   FormLine( iif( Empty( cLine ), "", Space( ::nLeftMargin ) + cLine ) )
   ::nLinesLeft--
   RETURN Self

// REPORT FORM <frm> [HEADING <h>] [PLAIN] [NOEJECT] [SUMMARY] [NOCONSOLE]
// [TO PRINTER] [TO FILE <f>] [<scope>].
FUNCTION __ReportForm( cFrmName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, ;
                       lPlain, cHeading, lNoEject, lSummary )
   HBReportForm():New( cFrmName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, ;
                       lPlain, cHeading, lNoEject, lSummary )
   RETURN NIL
)PRG";
}

}  // namespace xb::rtl

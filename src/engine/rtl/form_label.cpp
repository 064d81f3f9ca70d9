// LABEL FORM: HBLABELFORM reads a label definition (.lbl) and prints one
// label per record of the current work area, several across; __LABELFORM
// is the command's entry.
//
// The definition file is 1034 bytes: the signature byte 2, a 60-byte
// remark, six words (label height in lines, width, left margin, lines
// between labels, blanks between labels, labels across), 16 contents lines
// of 60 bytes and a closing byte 2. A contents line may list several
// expressions separated by commas: their values are trimmed and joined with
// one blank. Lines that come out empty are dropped and the label is filled
// up from below.
#include "rtl/form_library.h"

namespace xb::rtl {

const char* formLabelSource() {
  return R"PRG(
// The comma-separated expressions of a contents line (commas inside
// brackets or quotes belong to the expression).
STATIC FUNCTION LblParts( cLine )
   LOCAL aParts := {}, nDepth := 0, cQuote := "", cPart := "", nAt, c
   FOR nAt := 1 TO Len( cLine )
      c := SubStr( cLine, nAt, 1 )
      IF ! Empty( cQuote )
         IF c == cQuote
            cQuote := ""
         ENDIF
      ELSEIF c $ ["']
         cQuote := c
      ELSEIF c $ "([{"
         nDepth++
      ELSEIF c $ ")]}"
         nDepth--
      ELSEIF c == "," .AND. nDepth <= 0
         IF ! Empty( cPart )
            AAdd( aParts, FormBlock( AllTrim( cPart ) ) )
         ENDIF
         cPart := ""
         LOOP
      ENDIF
      cPart += c
   NEXT
   IF ! Empty( cPart )
      AAdd( aParts, FormBlock( AllTrim( cPart ) ) )
   ENDIF
   RETURN aParts

// A label layout and its contents lines. New() prints the labels at once.
CREATE CLASS HBLabelForm
   VAR cRemark INIT ""
   VAR nHeight INIT 5
   VAR nWidth INIT 35
   VAR nLeftMargin INIT 0
   VAR nLinesBetween INIT 1
   VAR nSpacesBetween INIT 0
   VAR nAcross INIT 1
   VAR aLines INIT {}
   VAR aRow INIT {}

   METHOD New( cLblName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, lSample )
   METHOD Load( cFile )
   METHOD Sample()
   METHOD Record()
   METHOD PrintRow()
ENDCLASS

METHOD New( cLblName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, lSample ) CLASS HBLabelForm
   LOCAL aSaved
   IF ! ::Load( FormFind( iif( HB_ISSTRING( cLblName ), cLblName, "" ), ".lbl" ) )
      RETURN Self
   ENDIF
   aSaved := FormOutOpen( lPrinter, cAltFile, lNoConsole )
   BEGIN SEQUENCE
      IF HB_ISLOGICAL( lSample ) .AND. lSample
         ::Sample()
      ENDIF
      ::aRow := {}
      DBEval( {|| ::Record() }, bFor, bWhile, nNext, nRecord, lRest )
      IF Len( ::aRow ) > 0
         ::PrintRow()
      ENDIF
   ALWAYS
      FormOutClose( aSaved )
   END SEQUENCE
   RETURN Self

// Reads the definition; .F. after raising the file's error.
METHOD Load( cFile ) CLASS HBLabelForm
   LOCAL cBuf := FormRead( cFile, 1034 ), nLine
   IF cBuf == NIL
      RETURN .F.
   ENDIF
   ::cRemark := RTrim( FormCText( SubStr( cBuf, 2, 60 ) ) )
   ::nHeight := Min( Max( FormWord( cBuf, 62 ), 1 ), 16 )
   ::nWidth := Max( FormWord( cBuf, 64 ), 1 )
   ::nLeftMargin := FormWord( cBuf, 66 )
   ::nLinesBetween := FormWord( cBuf, 68 )
   ::nSpacesBetween := FormWord( cBuf, 70 )
   ::nAcross := Max( FormWord( cBuf, 72 ), 1 )
   ::aLines := {}
   FOR nLine := 1 TO ::nHeight
      AAdd( ::aLines, LblParts( AllTrim( FormCText( SubStr( cBuf, 74 + ( nLine - 1 ) * 60, 60 ) ) ) ) )
   NEXT
   RETURN .T.

// SAMPLE: rows of labels drawn with "*" until the user answers other than Y.
METHOD Sample() CLASS HBLabelForm
   LOCAL aLabel := AFill( Array( ::nHeight ), Replicate( "*", ::nWidth ) ), nLabel
   DO WHILE .T.
      ::aRow := {}
      FOR nLabel := 1 TO ::nAcross
         AAdd( ::aRow, aLabel )
      NEXT
      ::PrintRow()
      FormScreen( "Do you want more samples? (Y/N)" )
      IF !( Upper( Chr( Inkey( 0 ) ) ) == "Y" )
         EXIT
      ENDIF
   ENDDO
   RETURN Self

// The label of the current record; a full row is printed.
METHOD Record() CLASS HBLabelForm
   LOCAL aLabel := {}, aParts, bPart, cLine, cText
   FOR EACH aParts IN ::aLines
      cLine := ""
      FOR EACH bPart IN aParts
         cText := FormText( Eval( bPart ) )
         cText := iif( Len( aParts ) > 1, AllTrim( cText ), RTrim( cText ) )
         IF ! Empty( cText )
            cLine += iif( Empty( cLine ), "", " " ) + cText
         ENDIF
      NEXT
      IF ! Empty( cLine )
         AAdd( aLabel, cLine )
      ENDIF
   NEXT
   AAdd( ::aRow, aLabel )
   IF Len( ::aRow ) >= ::nAcross
      ::PrintRow()
   ENDIF
   RETURN NIL

// The labels gathered so far side by side, then the lines between labels.
METHOD PrintRow() CLASS HBLabelForm
   LOCAL nLine, nLabel, cOut, aLabel
   FOR nLine := 1 TO ::nHeight
      cOut := Space( ::nLeftMargin )
      FOR nLabel := 1 TO Len( ::aRow )
         aLabel := ::aRow[ nLabel ]
         cOut += iif( nLabel > 1, Space( ::nSpacesBetween ), "" ) + ;
                 PadR( iif( nLine <= Len( aLabel ), aLabel[ nLine ], "" ), ::nWidth )
      NEXT
      FormLine( RTrim( cOut ) )
   NEXT
   FOR nLine := 1 TO ::nLinesBetween
      FormLine( "" )
   NEXT
   ::aRow := {}
   RETURN Self

// LABEL FORM <lbl> [SAMPLE] [NOCONSOLE] [TO PRINTER] [TO FILE <f>] [<scope>].
FUNCTION __LabelForm( cLblName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, lSample )
   HBLabelForm():New( cLblName, lPrinter, cAltFile, lNoConsole, bFor, bWhile, nNext, nRecord, lRest, lSample )
   RETURN NIL
)PRG";
}

}  // namespace xb::rtl

// The report and label library: the helpers that REPORT FORM and LABEL FORM
// share, joined with the two parts' texts into one script library that is
// compiled on first use.
#include <string>

#include "rtl/form_library.h"
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// Helpers that both form parts call, kept as script text. FormFind adds the default extension when
// the part after the last slash or backslash has no dot. It returns the name at once when it has a
// folder or exists as given. Otherwise it tries SET DEFAULT and then each SET PATH folder (commas
// read as semicolons), adding a slash where needed. If nothing matches, it falls back to the bare
// name so that FormRead raises the open error. FormOutOpen and FormOutClose must bracket the
// output, since the array from the first is the only record of the four settings the second
// restores.
const char* const kCommonSource = R"PRG(#include "hbclass.ch"
#include "error.ch"
#include "fileio.ch"

// The file a form name stands for: the default extension is added to a name
// without one; a name without a folder is looked for in the current folder,
// then in SET DEFAULT and in each folder of SET PATH.
STATIC FUNCTION FormFind( cName, cExt )
   LOCAL cFile := AllTrim( cName ), cDir, cBase, nAt
   nAt := Max( RAt( "/", cFile ), RAt( "\", cFile ) )
   cBase := SubStr( cFile, nAt + 1 )
   IF !( "." $ cBase )
      cFile += cExt
   ENDIF
   IF nAt > 0 .OR. File( cFile )
      RETURN cFile
   ENDIF
   FOR EACH cDir IN hb_ATokens( Set( _SET_DEFAULT ) + ";" + StrTran( Set( _SET_PATH ), ",", ";" ), ";" )
      cDir := AllTrim( cDir )
      IF ! Empty( cDir )
         IF !( Right( cDir, 1 ) $ "/\" )
            cDir += "/"
         ENDIF
         IF File( cDir + cFile )
            RETURN cDir + cFile
         ENDIF
      ENDIF
   NEXT
   RETURN cFile

// Raises the error of a form file that cannot be used.
STATIC PROCEDURE FormFail( nGenCode, cFile, nOsCode )
   LOCAL oErr := ErrorNew()
   oErr:severity := ES_ERROR
   oErr:genCode := nGenCode
   oErr:subSystem := "FRMLBL"
   oErr:osCode := nOsCode
   oErr:filename := cFile
   Eval( ErrorBlock(), oErr )
   RETURN

// The first nSize bytes of a form file whose first byte is the form
// signature 2; NIL after raising the open or corruption error.
STATIC FUNCTION FormRead( cFile, nSize )
   LOCAL nHandle := FOpen( cFile, FO_READ + FO_SHARED ), cBuffer, nRead
   IF nHandle == F_ERROR
      FormFail( EG_OPEN, cFile, FError() )
      RETURN NIL
   ENDIF
   cBuffer := Space( nSize )
   nRead := FRead( nHandle, @cBuffer, nSize )
   FClose( nHandle )
   IF nRead < nSize .OR. Asc( cBuffer ) != 2
      FormFail( EG_CORRUPTION, cFile, 0 )
      RETURN NIL
   ENDIF
   RETURN cBuffer

// The unsigned 16-bit number stored low byte first at byte nAt (1-based).
STATIC FUNCTION FormWord( cBuffer, nAt )
   RETURN Bin2W( SubStr( cBuffer, nAt, 2 ) )

// A form's text field: up to its first NUL byte.
STATIC FUNCTION FormCText( cText )
   LOCAL nAt := At( Chr( 0 ), cText )
   RETURN iif( nAt > 0, Left( cText, nAt - 1 ), cText )

// A block of the expression text; the empty text gives NIL.
STATIC FUNCTION FormBlock( cExpr )
   IF Empty( cExpr )
      RETURN NIL
   ENDIF
   RETURN &( "{|| " + cExpr + " }" )

// A value as the forms show it.
STATIC FUNCTION FormText( xValue )
   SWITCH ValType( xValue )
   CASE "C"
   CASE "M"
      RETURN xValue
   CASE "N"
      RETURN LTrim( Str( xValue ) )
   CASE "D"
      RETURN DToC( xValue )
   CASE "L"
      RETURN iif( xValue, "T", "F" )
   ENDSWITCH
   RETURN ""

// Sends what follows to the printer (TO PRINTER), to a text file (TO FILE,
// ".txt" by default) and to the console unless NOCONSOLE; returns what
// FormOutClose puts back.
STATIC FUNCTION FormOutOpen( lPrinter, cToFile, lNoConsole )
   LOCAL aSaved := { Set( _SET_PRINTER ), Set( _SET_CONSOLE ), Set( _SET_EXTRA ), Set( _SET_EXTRAFILE ) }
   IF HB_ISLOGICAL( lPrinter ) .AND. lPrinter
      Set( _SET_PRINTER, .T. )
   ENDIF
   IF HB_ISSTRING( cToFile ) .AND. ! Empty( cToFile )
      Set( _SET_EXTRAFILE, AllTrim( cToFile ) )
      Set( _SET_EXTRA, .T. )
   ENDIF
   IF HB_ISLOGICAL( lNoConsole ) .AND. lNoConsole
      Set( _SET_CONSOLE, .F. )
   ENDIF
   RETURN aSaved

STATIC PROCEDURE FormOutClose( aSaved )
   Set( _SET_PRINTER, aSaved[ 1 ] )
   Set( _SET_CONSOLE, aSaved[ 2 ] )
   Set( _SET_EXTRA, aSaved[ 3 ] )
   IF !( Set( _SET_EXTRAFILE ) == aSaved[ 4 ] )
      Set( _SET_EXTRAFILE, aSaved[ 4 ], .T. )
   ENDIF
   RETURN

// One line of output, followed by the line end.
STATIC PROCEDURE FormLine( cText )
   QQOut( cText )
   QOut()
   RETURN

// A form feed, for the printer only.
STATIC PROCEDURE FormEject()
   LOCAL lConsole := Set( _SET_CONSOLE, .F. ), lExtra := Set( _SET_EXTRA, .F. )
   LOCAL lAlternate := Set( _SET_ALTERNATE, .F. )
   QQOut( Chr( 12 ) )
   Set( _SET_ALTERNATE, lAlternate )
   Set( _SET_EXTRA, lExtra )
   Set( _SET_CONSOLE, lConsole )
   RETURN

// A line for the user at the screen only (the printer and files do not get it).
STATIC PROCEDURE FormScreen( cText )
   LOCAL lConsole := Set( _SET_CONSOLE, .T. ), lExtra := Set( _SET_EXTRA, .F. )
   LOCAL lPrinter := Set( _SET_PRINTER, .F. ), lAlternate := Set( _SET_ALTERNATE, .F. )
   QOut( cText )
   Set( _SET_ALTERNATE, lAlternate )
   Set( _SET_PRINTER, lPrinter )
   Set( _SET_EXTRA, lExtra )
   Set( _SET_CONSOLE, lConsole )
   RETURN

)PRG";

// Builds the joined text on the first call only, through a function-local static. The returned
// reference stays valid for the whole program, so a pointer taken from its c_str() stays usable
// after the call returns.
const std::string& fullSource() {
  // The common text comes first, so its #include lines and the STATIC helpers precede both parts
  // that call them; joined into one text, the STATIC functions are visible to both parts. The part
  // texts come from functions returning literals rather than from globals of the other files, so
  // building this string does not depend on the order in which those files are initialised.
  static const std::string text = std::string(kCommonSource) + formReportSource() + "\n" + formLabelSource();
  return text;
}

// A namespace-scope object whose constructor does the registration during static initialisation.
struct Registrar {
  Registrar() {
    // A function-local static, so the library object is built once, outlives the constructor, and
    // its address stays valid after registration; it is built from the c_str() of the string that
    // fullSource keeps alive.
    static const ScriptLibrary library{"forms", fullSource().c_str()};
    // The names the library is registered under: the report class HBReportForm and its command
    // entry __ReportForm, and the matching label pair, written in upper case.
    registerScriptLibrary(&library, {"HBREPORTFORM", "__REPORTFORM", "HBLABELFORM", "__LABELFORM"});
  }
};
// The only instance; it is in the anonymous namespace, so no other translation unit can name it.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

// The CT library's GET helpers: the gets of GETLIST by number (COUNTGETS,
// CURRENTGET, GETFLDROW/COL/VAR), GETLIST put aside and back (SAVEGETS,
// RESTGETS), and one-value reads (GETINPUT, GETSECRET with hidden input).
// Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// The script text compiled into the module getct on the first call of any registered name. GetList
// is a MEMVAR, so every function sees the public array and treats a non-array as having no gets:
// count 0, position 0, row and column -1, name "". A non-numeric field number means the active
// get, found by identity in GetList. In GETSECRET the field is as wide as cValue, so an empty or
// non-text cValue skips the loop and returns "". Esc or a key code of 0 returns cValue unchanged.
// The first printable key at column 0 of untouched text blanks the whole field before writing.
const char* const kSource = R"PRG(#include "inkey.ch"

MEMVAR GetList

FUNCTION CountGets()
   RETURN iif( HB_ISARRAY( GetList ), Len( GetList ), 0 )

FUNCTION CurrentGet()
   LOCAL oGet := GetActive()
   IF ! HB_ISARRAY( GetList ) .OR. ! HB_ISOBJECT( oGet )
      RETURN 0
   ENDIF
   RETURN AScan( GetList, {| o | o == oGet } )

STATIC FUNCTION GetAt( nField )
   IF ! HB_ISNUMERIC( nField )
      nField := CurrentGet()
   ENDIF
   IF HB_ISARRAY( GetList ) .AND. nField >= 1 .AND. nField <= Len( GetList )
      RETURN GetList[ nField ]
   ENDIF
   RETURN NIL

FUNCTION GetFldRow( nField )
   LOCAL oGet := GetAt( nField )
   RETURN iif( HB_ISOBJECT( oGet ), oGet:row, -1 )

FUNCTION GetFldCol( nField )
   LOCAL oGet := GetAt( nField )
   RETURN iif( HB_ISOBJECT( oGet ), oGet:col, -1 )

FUNCTION GetFldVar( nField )
   LOCAL oGet := GetAt( nField )
   RETURN iif( HB_ISOBJECT( oGet ), oGet:name, "" )

// SAVEGETS(): the gets of the READ being prepared, GETLIST starting empty.
FUNCTION SaveGets()
   LOCAL aGets := GetList
   GetList := {}
   RETURN aGets

FUNCTION RestGets( aGets )
   IF HB_ISARRAY( aGets )
      GetList := aGets
   ENDIF
   RETURN .T.

// Places the cursor for a value read at nRow, nCol (the cursor's place by
// default) and writes the prompt there first; the value then goes one column
// after the prompt.
STATIC PROCEDURE ShowPrompt( nRow, nCol, xPrompt )
   IF ! HB_ISNUMERIC( nRow ) ; nRow := Row() ; ENDIF
   IF ! HB_ISNUMERIC( nCol ) ; nCol := Col() ; ENDIF
   SetPos( nRow, nCol )
   IF ! HB_ISNIL( xPrompt )
      DevOut( xPrompt )
      nRow := Row()
      nCol := Col() + 1
   ENDIF
   RETURN

// GETINPUT( xValue, nRow, nCol, lSay, xPrompt ): one value read at a place
// of its own; lSay shows the result there afterwards.
FUNCTION GetInput( xValue, nRow, nCol, lSay, xPrompt )
   LOCAL nOldRow := Row(), nOldCol := Col(), aGets
   IF ! HB_ISLOGICAL( lSay ) ; lSay := .F. ; ENDIF
   ShowPrompt( @nRow, @nCol, xPrompt )
   aGets := { GetNew( nRow, nCol, {| x | iif( PCount() == 0, xValue, xValue := x ) }, "xValue" ) }
   ReadModal( aGets )
   IF lSay
      DevPos( nRow, nCol )
      DevOut( xValue )
   ENDIF
   SetPos( nOldRow, nOldCol )
   RETURN xValue

// GETSECRET( cValue, nRow, nCol, lSay, xPrompt ): a text read with every
// typed character shown as "*".
FUNCTION GetSecret( cValue, nRow, nCol, lSay, xPrompt )
   LOCAL nOldRow := Row(), nOldCol := Col(), nKey, nLen, nPos := 0, cText
   IF ! HB_ISSTRING( cValue ) ; cValue := "" ; ENDIF
   IF ! HB_ISLOGICAL( lSay ) ; lSay := .F. ; ENDIF
   ShowPrompt( @nRow, @nCol, xPrompt )
   nLen := Len( cValue )
   cText := cValue
   DispOutAt( nRow, nCol, Replicate( "*", Len( RTrim( cText ) ) ) + Space( nLen - Len( RTrim( cText ) ) ) )
   DO WHILE nLen > 0
      SetPos( nRow, nCol + nPos )
      nKey := Inkey( 0 )
      DO CASE
      CASE nKey == 0 .OR. nKey == K_ESC
         cText := cValue
         EXIT
      CASE nKey == K_ENTER .OR. nKey == K_UP .OR. nKey == K_DOWN .OR. nKey == K_PGUP .OR. nKey == K_PGDN
         EXIT
      CASE nKey == K_LEFT
         nPos := Max( 0, nPos - 1 )
      CASE nKey == K_RIGHT
         nPos := Min( nLen - 1, nPos + 1 )
      CASE nKey == K_HOME
         nPos := 0
      CASE nKey == K_END
         nPos := Min( nLen - 1, Len( RTrim( cText ) ) )
      CASE nKey == K_BS
         IF nPos > 0
            nPos--
            cText := Stuff( cText, nPos + 1, 1, "" ) + " "
         ENDIF
      CASE nKey == K_DEL
         cText := Stuff( cText, nPos + 1, 1, "" ) + " "
      CASE nKey >= 32 .AND. nKey <= 255
         IF nPos == 0 .AND. cText == cValue
            cText := Space( nLen )
         ENDIF
         cText := Stuff( cText, nPos + 1, 1, Chr( nKey ) )
         IF nPos == nLen - 1
            EXIT
         ENDIF
         nPos++
      ENDCASE
      DispOutAt( nRow, nCol, Replicate( "*", Len( RTrim( cText ) ) ) + Space( nLen - Len( RTrim( cText ) ) ) )
   ENDDO
   IF lSay
      DispOutAt( nRow, nCol, Replicate( "*", Len( RTrim( cText ) ) ) + Space( nLen - Len( RTrim( cText ) ) ) )
   ENDIF
   SetPos( nOldRow, nOldCol )
   RETURN cText
)PRG";

// Names the library in load-failure messages and in the module's file name, getct.prg. It has
// static storage because the placeholders keep its address for the whole run.
const ScriptLibrary kLibrary{"getct", kSource};

// Exists only for its constructor, which runs when the single instance below is initialized at
// program start.
struct Registrar {
  // Registering from a static constructor works across translation units because the registry maps
  // in get_library.cpp are function-local statics, built on first use.
  Registrar() {
    // Each name becomes a placeholder native function. The first call to any of them compiles the
    // whole source, binds the public script functions over the placeholders, and passes that call
    // on with its arguments. Static helpers such as GetAt and ShowPrompt are not bound and can
    // only be called from inside the script.
    registerScriptLibrary(&kLibrary, {
                        "COUNTGETS",
                        "CURRENTGET",
                        "GETFLDROW",
                        "GETFLDCOL",
                        "GETFLDVAR",
                        "SAVEGETS",
                        "RESTGETS",
                        "GETINPUT",
                        "GETSECRET"});
  }
};
// Constructing this object performs the registration above.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

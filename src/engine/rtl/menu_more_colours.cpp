// The default colours of the screen controls and menus, in one place: each
// control's list of colour pairs comes from its helper here (CHECKDEFCO for
// check boxes, BUTTNDEFCO, RADGRDEFCO, RADITDEFCO, LISTBDEFCO, COMBODEFCO,
// MENUDEFCOL). With the standard SETCOLOR() they are fixed pairs; otherwise
// they are picked from the pairs of SETCOLOR(). APPLYDEFAU fills what a
// colour list leaves out from such defaults; SETCLRPAIR and __GUICOLOR go
// with the pair helpers of the get system. Written in the engine's language
// and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// ApplyDefau gives as many pairs as the greater of the defaults passed and the pairs in cColor. A
// numeric default such as CLR_UNSELECTED (5) reads that pair of SETCOLOR() at the time of the
// call. Pairs past the eighth get no default and are kept as given. Example with defaults "W/N",
// "W+/N", "W/N", "W+/N" and cColor "W+/,,/B,R/G": "W+/" gets the background half of "W/N", the
// empty pair becomes "W+/N", "/B" gets the foreground half of "W/N", and "R/G" stays. A pair with
// the slash in the middle, or with no slash, is never changed. __GuiColor turns its 1-based nPair
// into hb_ColorIndex's 0-based index.
const char* const kSource = R"PRG(
// The pairs of SETCOLOR() by their number: standard, enhanced, border,
// background, unselected.
#define CLR_STANDARD    1
#define CLR_ENHANCED    2
#define CLR_BORDER      3
#define CLR_BACKGROUND  4
#define CLR_UNSELECTED  5

FUNCTION CheckDefCo( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "W/N", "W+/N", "W/N", "W+/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_UNSELECTED, CLR_ENHANCED, CLR_STANDARD, CLR_BACKGROUND )

FUNCTION ButtnDefCo( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "W/N", "N/W", "W+/N", "W+/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_UNSELECTED, CLR_ENHANCED, CLR_STANDARD, CLR_BACKGROUND )

FUNCTION RadGrDefCo( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "W/N", "W/N", "W+/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_BORDER, CLR_STANDARD, CLR_BACKGROUND )

FUNCTION RadItDefCo( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "W/N", "W+/N", "W+/N", "N/W", "W/N", "W/N", "W+/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_UNSELECTED, CLR_UNSELECTED, CLR_ENHANCED, CLR_ENHANCED, ;
                      CLR_STANDARD, CLR_STANDARD, CLR_BACKGROUND )

FUNCTION ListBDefCo( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "W/N", "W+/N", "W+/N", "N/W", "W/N", "W/N", "W+/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_UNSELECTED, CLR_UNSELECTED, CLR_UNSELECTED, CLR_ENHANCED, ;
                      CLR_BORDER, CLR_STANDARD, CLR_BACKGROUND )

// A drop-down list: the list box's pairs and one for its button.
FUNCTION ComboDefCo( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "W/N", "W+/N", "W+/N", "N/W", "W/N", "W/N", "W+/N", "W/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_UNSELECTED, CLR_UNSELECTED, CLR_UNSELECTED, CLR_ENHANCED, ;
                      CLR_BORDER, CLR_STANDARD, CLR_BACKGROUND, CLR_UNSELECTED )

// Menus: normal, selected, accelerator, selected accelerator, disabled, border.
FUNCTION MenuDefCol( cColor )
   IF IsDefColor()
      RETURN ApplyDefau( cColor, "N/W", "W/N", "W+/W", "W+/N", "N+/W", "W/N" )
   ENDIF
   RETURN ApplyDefau( cColor, CLR_UNSELECTED, CLR_ENHANCED, CLR_BACKGROUND, CLR_ENHANCED, ;
                      CLR_STANDARD, CLR_BORDER )

// APPLYDEFAU( cColor, xDefault1, ... xDefault8 ): the colour list cColor
// completed from the defaults. A default is a pair, or the number of a pair
// of SETCOLOR(). Pair n of cColor stays when it is given; an empty one
// takes default n, and one with an empty half ("W+/", "/B") takes that half
// from default n. Pairs past the defaults stay as they are.
FUNCTION ApplyDefau( cColor, xClr1, xClr2, xClr3, xClr4, xClr5, xClr6, xClr7, xClr8 )
   LOCAL aDefault := { xClr1, xClr2, xClr3, xClr4, xClr5, xClr6, xClr7, xClr8 }
   LOCAL cSet := SetColor(), aOut := {}, n, nPairs, cPair, cDefault, nAt, cOut := ""
   IF ! HB_ISSTRING( cColor )
      cColor := ""
   ENDIF
   nPairs := Max( PCount() - 1, iif( Empty( cColor ), 0, Len( hb_ATokens( cColor, "," ) ) ) )
   FOR n := 1 TO nPairs
      cPair := AllTrim( GetClrPair( cColor, n ) )
      cDefault := iif( n > 8, NIL, aDefault[ n ] )
      IF HB_ISNUMERIC( cDefault )
         cDefault := GetClrPair( cSet, cDefault )
      ENDIF
      IF HB_ISSTRING( cDefault )
         IF Empty( cPair )
            cPair := cDefault
         ELSEIF ( nAt := At( "/", cPair ) ) == 1
            cPair := GetClrFore( cDefault ) + cPair
         ELSEIF nAt == Len( cPair )
            cPair += GetClrBack( cDefault )
         ENDIF
      ENDIF
      AAdd( aOut, cPair )
   NEXT
   FOR n := 1 TO Len( aOut )
      cOut += iif( n == 1, "", "," ) + aOut[ n ]
   NEXT
   RETURN cOut

// SETCLRPAIR( cColor, nPair, cPair ): cColor with pair nPair replaced;
// unchanged when it has no such pair.
FUNCTION SetClrPair( cColor, nColor, cPair )
   LOCAL nPos
   IF ! HB_ISSTRING( cColor ) .OR. ! HB_ISNUMERIC( nColor ) .OR. ! HB_ISSTRING( cPair )
      RETURN cColor
   ENDIF
   IF ( nPos := GetPairPos( cColor, nColor ) ) == 0
      RETURN cColor
   ENDIF
   RETURN Stuff( cColor, nPos, GetPairLen( cColor, nColor ), cPair )

// __GUICOLOR( cColor, nPair ): pair nPair (from 1) of a colour list.
FUNCTION __GuiColor( cColor, nPair )
   RETURN iif( HB_ISNUMERIC( nPair ), hb_ColorIndex( cColor, nPair - 1 ), "" )
)PRG";

// Names this library "colours" and ties it to kSource; the address passed below stays valid for
// the whole program because both objects have static storage.
const ScriptLibrary kLibrary{"colours", kSource};

// A type with no members whose constructor does the registration; the unnamed namespace keeps it,
// and the instance below, apart from the identically named ones in the other rtl files.
struct Registrar {
  // kLibrary is defined above and is initialized before this constructor runs, because definitions
  // in one translation unit are initialized in the order they are written.
  Registrar() {
    // The ten names match the ten non-STATIC functions of the script, written upper-case. The CLR_
    // constants are preprocessor defines inside the script and take no entry.
    registerScriptLibrary(&kLibrary, {
                        "CHECKDEFCO",
                        "BUTTNDEFCO",
                        "RADGRDEFCO",
                        "RADITDEFCO",
                        "LISTBDEFCO",
                        "COMBODEFCO",
                        "MENUDEFCOL",
                        "APPLYDEFAU",
                        "SETCLRPAIR",
                        "__GUICOLOR"});
  }
};
// Defining this instance is what triggers the registration; it is not read anywhere else.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

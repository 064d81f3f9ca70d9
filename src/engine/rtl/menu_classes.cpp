// Pull-down menus: items (HBMENUITEM), a bar across a row (HBTOPBARMENU)
// and boxes that open from it (HBPOPUPMENU); HBMENUSYS and MENUMODAL run
// them. Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// The script compiled for this library, kept as a raw string so its quotes and "&" signs need no
// escaping. Items get their row and column only from a menu's display(), and hitTest then reads
// them: on a top bar, "&File" at column 0 covers columns 0 to 5, and the next item starts at 6.
// NextEnabled starts one step past nFrom, skips disabled items and captions of "-" or Chr( 196 ),
// and returns 0 past either end. With current 2 of 4 and item 3 disabled, getNext() returns 4.
// Accelerators match the upper-cased letter after the first "&" against keys 32 to 255.
const char* const kSource = R"PRG(#include "hbclass.ch"
#include "inkey.ch"

// One entry of a menu: a caption with an accelerator after "&", and either a
// block to run or a popup menu to open.
CREATE CLASS HBMenuItem
   VAR caption INIT ""
   VAR cargo
   VAR checked INIT .F.
   VAR column INIT 0
   VAR data
   VAR enabled INIT .T.
   VAR id
   VAR message INIT ""
   VAR row INIT 0
   VAR shortcut
   VAR style INIT Chr( 251 ) + Chr( 16 )
   METHOD New( cCaption, xData, nShortcut, cMessage, nId )
   METHOD isPopUp()
ENDCLASS

METHOD New( cCaption, xData, nShortcut, cMessage, nId ) CLASS HBMenuItem
   ::caption := iif( HB_ISSTRING( cCaption ), cCaption, "" )
   ::data := xData
   ::shortcut := iif( HB_ISNUMERIC( nShortcut ), nShortcut, 0 )
   ::message := iif( HB_ISSTRING( cMessage ), cMessage, "" )
   ::id := iif( HB_ISNUMERIC( nId ), nId, 0 )
   RETURN Self

METHOD isPopUp() CLASS HBMenuItem
   RETURN HB_ISOBJECT( ::data ) .AND. ::data:ClassName() == "HBPOPUPMENU"

FUNCTION MenuItem( cCaption, xData, nShortcut, cMessage, nId )
   RETURN HBMenuItem():New( cCaption, xData, nShortcut, cMessage, nId )

STATIC FUNCTION Plain( cCaption )
   RETURN StrTran( cCaption, "&", "" )

STATIC FUNCTION Accel( cCaption )
   LOCAL nAt := At( "&", cCaption )
   RETURN iif( nAt > 0, Upper( SubStr( cCaption, nAt + 1, 1 ) ), "" )

// A menu across one row of the screen.
CREATE CLASS HBTopBarMenu
   VAR aItems INIT {}
   VAR cargo
   VAR colorSpec
   VAR current INIT 0
   VAR left
   VAR right
   VAR row
   METHOD New( nRow, nLeft, nRight )
   METHOD addItem( oItem )
   METHOD delItem( nPos )
   METHOD getItem( nPos )
   METHOD setItem( nPos, oItem )
   METHOD insItem( nPos, oItem )
   METHOD itemCount()
   METHOD display()
   METHOD select( nPos )
   METHOD getFirst()
   METHOD getLast()
   METHOD getNext()
   METHOD getPrev()
   METHOD getAccel( nKey )
   METHOD hitTest( nRow, nCol )
ENDCLASS

METHOD New( nRow, nLeft, nRight ) CLASS HBTopBarMenu
   ::row := iif( HB_ISNUMERIC( nRow ), nRow, 0 )
   ::left := iif( HB_ISNUMERIC( nLeft ), nLeft, 0 )
   ::right := iif( HB_ISNUMERIC( nRight ), nRight, MaxCol() )
   ::colorSpec := MenuDefCol()
   ::aItems := {}
   RETURN Self

METHOD addItem( oItem ) CLASS HBTopBarMenu
   AAdd( ::aItems, oItem )
   RETURN Self

METHOD delItem( nPos ) CLASS HBTopBarMenu
   IF nPos >= 1 .AND. nPos <= Len( ::aItems )
      hb_ADel( ::aItems, nPos, .T. )
   ENDIF
   RETURN Self

METHOD getItem( nPos ) CLASS HBTopBarMenu
   RETURN iif( HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aItems ), ::aItems[ nPos ], NIL )

METHOD setItem( nPos, oItem ) CLASS HBTopBarMenu
   IF nPos >= 1 .AND. nPos <= Len( ::aItems )
      ::aItems[ nPos ] := oItem
   ENDIF
   RETURN Self

METHOD insItem( nPos, oItem ) CLASS HBTopBarMenu
   IF nPos >= 1 .AND. nPos <= Len( ::aItems ) + 1
      hb_AIns( ::aItems, nPos, oItem, .T. )
   ENDIF
   RETURN Self

METHOD itemCount() CLASS HBTopBarMenu
   RETURN Len( ::aItems )

METHOD display() CLASS HBTopBarMenu
   LOCAL n, nCol := ::left, oItem, cText
   DispBegin()
   DispOutAt( ::row, ::left, Space( ::right - ::left + 1 ), hb_ColorIndex( ::colorSpec, 0 ) )
   FOR n := 1 TO Len( ::aItems )
      oItem := ::aItems[ n ]
      cText := " " + Plain( oItem:caption ) + " "
      oItem:row := ::row
      oItem:column := nCol
      DispOutAt( ::row, nCol, cText, hb_ColorIndex( ::colorSpec, ;
                 iif( ! oItem:enabled, 4, iif( n == ::current, 1, 0 ) ) ) )
      nCol += Len( cText )
   NEXT
   DispEnd()
   RETURN Self

METHOD select( nPos ) CLASS HBTopBarMenu
   RETURN SelectItem( Self, nPos )

METHOD getFirst() CLASS HBTopBarMenu
   RETURN NextEnabled( ::aItems, 0, 1 )

METHOD getLast() CLASS HBTopBarMenu
   RETURN NextEnabled( ::aItems, Len( ::aItems ) + 1, -1 )

METHOD getNext() CLASS HBTopBarMenu
   RETURN NextEnabled( ::aItems, ::current, 1 )

METHOD getPrev() CLASS HBTopBarMenu
   RETURN NextEnabled( ::aItems, ::current, -1 )

METHOD getAccel( nKey ) CLASS HBTopBarMenu
   RETURN AccelOf( ::aItems, nKey )

METHOD hitTest( nRow, nCol ) CLASS HBTopBarMenu
   LOCAL n, oItem
   IF nRow == ::row
      FOR n := 1 TO Len( ::aItems )
         oItem := ::aItems[ n ]
         IF nCol >= oItem:column .AND. nCol < oItem:column + Len( Plain( oItem:caption ) ) + 2
            RETURN n
         ENDIF
      NEXT
   ENDIF
   RETURN 0

// Makes item nPos (0: none) the current one of a menu.
STATIC FUNCTION SelectItem( oMenu, nPos )
   IF HB_ISNUMERIC( nPos ) .AND. nPos >= 0 .AND. nPos <= Len( oMenu:aItems )
      oMenu:current := nPos
   ENDIF
   RETURN oMenu

STATIC FUNCTION NextEnabled( aItems, nFrom, nStep )
   LOCAL n := nFrom + nStep
   DO WHILE n >= 1 .AND. n <= Len( aItems )
      IF aItems[ n ]:enabled .AND. ! IsSeparator( aItems[ n ] )
         RETURN n
      ENDIF
      n += nStep
   ENDDO
   RETURN 0

STATIC FUNCTION IsSeparator( oItem )
   RETURN oItem:caption == Chr( 196 ) .OR. oItem:caption == "-"

STATIC FUNCTION AccelOf( aItems, nKey )
   LOCAL n, c := Upper( iif( nKey >= 32 .AND. nKey <= 255, Chr( nKey ), "" ) )
   IF c == ""
      RETURN 0
   ENDIF
   FOR n := 1 TO Len( aItems )
      IF aItems[ n ]:enabled .AND. Accel( aItems[ n ]:caption ) == c
         RETURN n
      ENDIF
   NEXT
   RETURN 0

// A menu in a box that opens below (or beside) its item.
CREATE CLASS HBPopUpMenu
   VAR aItems INIT {}
   VAR border INIT Chr( 218 ) + Chr( 196 ) + Chr( 191 ) + Chr( 179 ) + Chr( 217 ) + Chr( 196 ) + Chr( 192 ) + Chr( 179 )
   VAR bottom
   VAR cargo
   VAR colorSpec
   VAR current INIT 0
   VAR left
   VAR right
   VAR top
   VAR cSaved
   VAR aSavedAt
   METHOD New( nTop, nLeft, nBottom, nRight )
   METHOD addItem( oItem )
   METHOD getItem( nPos )
   METHOD itemCount()
   METHOD width()
   METHOD display()
   METHOD open()
   METHOD close()
   METHOD isOpen()
   METHOD select( nPos )
   METHOD getFirst()
   METHOD getLast()
   METHOD getNext()
   METHOD getPrev()
   METHOD getAccel( nKey )
ENDCLASS

METHOD New( nTop, nLeft, nBottom, nRight ) CLASS HBPopUpMenu
   ::top := nTop
   ::left := nLeft
   ::bottom := nBottom
   ::right := nRight
   ::colorSpec := MenuDefCol()
   ::aItems := {}
   RETURN Self

METHOD addItem( oItem ) CLASS HBPopUpMenu
   AAdd( ::aItems, oItem )
   RETURN Self

METHOD getItem( nPos ) CLASS HBPopUpMenu
   RETURN iif( HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aItems ), ::aItems[ nPos ], NIL )

METHOD itemCount() CLASS HBPopUpMenu
   RETURN Len( ::aItems )

METHOD width() CLASS HBPopUpMenu
   LOCAL n, nWidth := 0
   FOR n := 1 TO Len( ::aItems )
      nWidth := Max( nWidth, __CapMetrics( ::aItems[ n ] ) )
   NEXT
   RETURN nWidth

STATIC PROCEDURE Place( oPop )
   IF ! HB_ISNUMERIC( oPop:top ) ; oPop:top := 1 ; ENDIF
   IF ! HB_ISNUMERIC( oPop:left ) ; oPop:left := 0 ; ENDIF
   IF ! HB_ISNUMERIC( oPop:bottom ) ; oPop:bottom := oPop:top + Len( oPop:aItems ) + 1 ; ENDIF
   IF ! HB_ISNUMERIC( oPop:right ) ; oPop:right := oPop:left + oPop:width() + 1 ; ENDIF
   RETURN

METHOD display() CLASS HBPopUpMenu
   LOCAL n, oItem, nWidth, cText
   Place( Self )
   nWidth := ::right - ::left - 1
   DispBegin()
   DispBox( ::top, ::left, ::bottom, ::right, ::border, hb_ColorIndex( ::colorSpec, 5 ) )
   FOR n := 1 TO Len( ::aItems )
      oItem := ::aItems[ n ]
      oItem:row := ::top + n
      oItem:column := ::left + 1
      IF IsSeparator( oItem )
         DispOutAt( ::top + n, ::left, Chr( 195 ) + Replicate( Chr( 196 ), nWidth ) + Chr( 180 ), hb_ColorIndex( ::colorSpec, 5 ) )
         LOOP
      ENDIF
      cText := iif( oItem:checked, Left( oItem:style, 1 ), " " ) + Plain( oItem:caption )
      cText := PadR( cText, nWidth - 1 ) + iif( oItem:isPopUp(), Right( oItem:style, 1 ), " " )
      DispOutAt( ::top + n, ::left + 1, cText, hb_ColorIndex( ::colorSpec, ;
                 iif( ! oItem:enabled, 4, iif( n == ::current, 1, 0 ) ) ) )
   NEXT
   DispEnd()
   RETURN Self

METHOD open() CLASS HBPopUpMenu
   Place( Self )
   IF ! HB_ISSTRING( ::cSaved )
      ::cSaved := SaveScreen( ::top, ::left, ::bottom, ::right )
      ::aSavedAt := { ::top, ::left, ::bottom, ::right }
   ENDIF
   ::display()
   RETURN Self

// Popups opened from this one close first; this one counts as closed while
// they do, so a popup that holds itself does not close itself again.
METHOD close() CLASS HBPopUpMenu
   LOCAL n, cSaved := ::cSaved
   ::cSaved := NIL
   FOR n := 1 TO Len( ::aItems )
      IF ::aItems[ n ]:isPopUp() .AND. ::aItems[ n ]:data:isOpen()
         ::aItems[ n ]:data:close()
      ENDIF
   NEXT
   IF HB_ISSTRING( cSaved )
      RestScreen( ::aSavedAt[ 1 ], ::aSavedAt[ 2 ], ::aSavedAt[ 3 ], ::aSavedAt[ 4 ], cSaved )
   ENDIF
   RETURN Self

METHOD isOpen() CLASS HBPopUpMenu
   RETURN HB_ISSTRING( ::cSaved )

METHOD select( nPos ) CLASS HBPopUpMenu
   RETURN SelectItem( Self, nPos )

METHOD getFirst() CLASS HBPopUpMenu
   RETURN NextEnabled( ::aItems, 0, 1 )

METHOD getLast() CLASS HBPopUpMenu
   RETURN NextEnabled( ::aItems, Len( ::aItems ) + 1, -1 )

METHOD getNext() CLASS HBPopUpMenu
   RETURN NextEnabled( ::aItems, ::current, 1 )

METHOD getPrev() CLASS HBPopUpMenu
   RETURN NextEnabled( ::aItems, ::current, -1 )

METHOD getAccel( nKey ) CLASS HBPopUpMenu
   RETURN AccelOf( ::aItems, nKey )

FUNCTION TopBar( nRow, nLeft, nRight )
   RETURN HBTopBarMenu():New( nRow, nLeft, nRight )

FUNCTION Popup( nTop, nLeft, nBottom, nRight )
   RETURN HBPopUpMenu():New( nTop, nLeft, nBottom, nRight )
)PRG";

// Binds the name "menus" to the script text above. As a namespace-scope constant it exists for the
// whole run, so the address passed to registerScriptLibrary stays valid however long it is kept.
const ScriptLibrary kLibrary{"menus", kSource};

// Exists only so that its constructor runs while the program's globals are set up, which registers
// the library without any explicit call.
struct Registrar {
  // Runs once, for g_registrar below; the anonymous namespace keeps any other file from making a
  // second instance.
  Registrar() {
    // Lists the public names the script defines, in upper case, the form its own ClassName()
    // comparison in isPopUp ("HBPOPUPMENU") uses. The list holds the three classes and the
    // function that builds each. The STATIC helpers Plain, Accel, SelectItem, NextEnabled,
    // IsSeparator, AccelOf and Place are visible only inside the script, so they are not listed. A
    // public name added to the script but left off this list is not made known through this
    // registration.
    registerScriptLibrary(&kLibrary, {
                        "HBMENUITEM",
                        "MENUITEM",
                        "HBTOPBARMENU",
                        "TOPBAR",
                        "HBPOPUPMENU",
                        "POPUP"});
  }
};
// The one instance, whose construction performs the registration. The anonymous namespace keeps
// it, kSource, kLibrary and Registrar private to this file, so menu_controls.cpp can use the same
// four names without a clash.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

// Running a menu bar: HBMENUSYS holds the bar, the stack of popups open
// under it and the message line, and its modal() is what MENUMODAL runs
// (arrow keys, Enter, accelerator letters, shortcut keys, Esc). With it the
// helpers a menu is drawn and searched with: a caption without its "&"
// (__CAPTION, __CAPLENGTH), the width an item takes (__CAPMETRICS), an
// item's place on the screen (__MIROW, __MICOLUMN), the shortcut searches
// (ISSHORTCUT, ISQUICK), the message line (SHOWMSG), and TSTRING. Written in
// the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// HBMenuSys keeps aOpen as a stack: current() is its last popup, or the bar when it is empty.
// pushMenu opens and adds a popup, popMenu closes the last one and redraws the bar and the popups
// left, and popAll closes them all without a redraw. In modal, Esc pops one level and ends only
// when nothing is open. Left and Right move on the bar only while at most one popup is open, and
// reopen a popup at the new item when one was open. readKey maps key nKey to letter nKey - 271 of
// cAlt: 272 gives Q and 286 gives A, while 282 to 285 and 295 to 299 land on blanks and open
// nothing.
const char* const kSource = R"PRG(#include "hbclass.ch"
#include "inkey.ch"

// The message array of a menu: shown?, row, left, right, colour, the screen
// under the message, the menu whose current item's message shows.
#define MSG_SHOW     1
#define MSG_ROW      2
#define MSG_LEFT     3
#define MSG_RIGHT    4
#define MSG_COLOR    5
#define MSG_SAVED    6
#define MSG_MENU     7

// __CAPTION( cCaption ): the caption as shown, without its "&".
FUNCTION __Caption( cCaption )
   LOCAL nAt
   IF ! HB_ISSTRING( cCaption )
      RETURN ""
   ENDIF
   IF ( nAt := At( "&", cCaption ) ) > 0
      cCaption := Stuff( cCaption, nAt, 1, "" )
   ENDIF
   RETURN cCaption

// __CAPLENGTH( cCaption ): the width of the caption on the screen.
FUNCTION __CapLength( cCaption )
   RETURN Len( __Caption( cCaption ) )

// __CAPMETRICS( oItem ): the columns an item takes in a popup: its check
// mark, its caption and the arrow of a popup item.
FUNCTION __CapMetrics( oItem )
   RETURN __CapLength( oItem:caption ) + 2

// __MIROW( oItem [, nRow] ), __MICOLUMN( oItem [, nCol] ): where an item
// was drawn, set when a number is given.
FUNCTION __MIRow( oItem, nRow )
   IF HB_ISNUMERIC( nRow )
      oItem:row := nRow
   ENDIF
   RETURN oItem:row

FUNCTION __MIColumn( oItem, nCol )
   IF HB_ISNUMERIC( nCol )
      oItem:column := nCol
   ENDIF
   RETURN oItem:column

// The first item of a menu whose shortcut key is nKey, 0 when none.
STATIC FUNCTION ShortCutOf( oMenu, nKey )
   LOCAL n
   FOR n := 1 TO oMenu:itemCount()
      IF oMenu:getItem( n ):shortcut == nKey
         RETURN n
      ENDIF
   NEXT
   RETURN 0

// Runs an enabled item that is not a popup: its block, its id into nID.
STATIC FUNCTION RunItem( oMenu, nPos, nID )
   LOCAL oItem := oMenu:getItem( nPos )
   IF ! oItem:enabled .OR. oItem:isPopUp()
      RETURN .F.
   ENDIF
   oMenu:select( nPos )
   IF HB_ISBLOCK( oItem:data )
      Eval( oItem:data, oItem )
   ENDIF
   nID := oItem:id
   RETURN .T.

// ISQUICK( oMenu, nKey, @nID ): runs the item of a popup, or of the popups
// under it, that has the shortcut nKey; .T. when one ran.
FUNCTION IsQuick( oMenu, nKey, nID )
   IF ! HB_ISOBJECT( oMenu ) .OR. ! HB_ISNUMERIC( nKey )
      RETURN .F.
   ENDIF
   RETURN QuickIn( oMenu, nKey, @nID, {} )

// aSeen: the popups searched so far, so that a popup that holds itself
// (through any of its items) is searched once.
STATIC FUNCTION QuickIn( oMenu, nKey, nID, aSeen )
   LOCAL n := ShortCutOf( oMenu, nKey ), oItem
   IF n > 0
      RETURN RunItem( oMenu, n, @nID )
   ENDIF
   AAdd( aSeen, oMenu )
   FOR n := 1 TO oMenu:itemCount()
      oItem := oMenu:getItem( n )
      IF oItem:enabled .AND. oItem:isPopUp() .AND. AScan( aSeen, {| o | o == oItem:data } ) == 0 .AND. ;
         QuickIn( oItem:data, nKey, @nID, aSeen )
         RETURN .T.
      ENDIF
   NEXT
   RETURN .F.

// ISSHORTCUT( oMenu, nKey, @nID ): the same from a menu bar: an item of the
// bar itself first, then the popups, from the current one on.
FUNCTION IsShortCut( oMenu, nKey, nID )
   LOCAL n, nItem, oItem, nCount
   IF ! HB_ISOBJECT( oMenu ) .OR. ! HB_ISNUMERIC( nKey )
      RETURN .F.
   ENDIF
   IF ! oMenu:ClassName() == "HBTOPBARMENU"
      RETURN IsQuick( oMenu, nKey, @nID )
   ENDIF
   IF ( n := ShortCutOf( oMenu, nKey ) ) > 0 .AND. ! oMenu:getItem( n ):isPopUp()
      RETURN RunItem( oMenu, n, @nID )
   ENDIF
   nCount := oMenu:itemCount()
   nItem := Max( 1, oMenu:current )
   FOR n := 1 TO nCount
      oItem := oMenu:getItem( nItem )
      IF oItem:enabled .AND. oItem:isPopUp() .AND. QuickIn( oItem:data, nKey, @nID, {} )
         RETURN .T.
      ENDIF
      nItem := iif( nItem == nCount, 1, nItem + 1 )
   NEXT
   RETURN .F.

// SHOWMSG( aMsg, lMode ): puts the message of the current item of
// aMsg[ MSG_MENU ] on the message line (lMode .T.), or gives the line
// back what was under it (.F.).
FUNCTION ShowMsg( aMsg, lMode )
   LOCAL oItem, cMsg
   IF ! HB_ISARRAY( aMsg ) .OR. Len( aMsg ) < MSG_COLOR .OR. ! aMsg[ MSG_SHOW ] == .T.
      RETURN .F.
   ENDIF
   IF Len( aMsg ) < MSG_MENU
      ASize( aMsg, MSG_MENU )
   ENDIF
   IF HB_ISSTRING( aMsg[ MSG_SAVED ] )
      RestScreen( aMsg[ MSG_ROW ], aMsg[ MSG_LEFT ], aMsg[ MSG_ROW ], aMsg[ MSG_RIGHT ], aMsg[ MSG_SAVED ] )
      aMsg[ MSG_SAVED ] := NIL
   ENDIF
   IF lMode == .T. .AND. HB_ISOBJECT( aMsg[ MSG_MENU ] )
      oItem := aMsg[ MSG_MENU ]:getItem( aMsg[ MSG_MENU ]:current )
      cMsg := iif( HB_ISOBJECT( oItem ) .AND. HB_ISSTRING( oItem:message ), oItem:message, "" )
      IF ! Empty( cMsg )
         aMsg[ MSG_SAVED ] := SaveScreen( aMsg[ MSG_ROW ], aMsg[ MSG_LEFT ], aMsg[ MSG_ROW ], aMsg[ MSG_RIGHT ] )
         DispOutAt( aMsg[ MSG_ROW ], aMsg[ MSG_LEFT ], PadC( cMsg, aMsg[ MSG_RIGHT ] - aMsg[ MSG_LEFT ] + 1 ), aMsg[ MSG_COLOR ] )
      ENDIF
   ENDIF
   RETURN .T.

// TSTRING( nSeconds ): "hh:mm:ss" of a number of seconds, within a day.
FUNCTION TString( nSecs )
   nSecs := iif( HB_ISNUMERIC( nSecs ), Int( nSecs ), 0 ) % 86400
   IF nSecs < 0
      nSecs += 86400
   ENDIF
   RETURN StrZero( Int( nSecs / 3600 ), 2 ) + ":" + StrZero( Int( nSecs / 60 ) % 60, 2 ) + ":" + StrZero( nSecs % 60, 2 )

CREATE CLASS HBMenuSys
   VAR oMenu
   VAR aOpen INIT {}
   VAR aMsg
   VAR nResult INIT 0
   VAR lOpenFirst INIT .F.
   METHOD New( oMenu )
   METHOD readKey( nKey, aMsg )
   METHOD modal( nSelection, nMsgRow, nMsgLeft, nMsgRight, cMsgColor )
   METHOD current()
   METHOD pushMenu( oPop )
   METHOD popMenu()
   METHOD popAll()
   METHOD choose()
   METHOD showMsg( lMode )
ENDCLASS

METHOD New( oMenu ) CLASS HBMenuSys
   ::oMenu := oMenu
   ::aOpen := {}
   RETURN Self

// The menu the keys go to: the innermost open popup, else the bar.
METHOD current() CLASS HBMenuSys
   RETURN iif( Empty( ::aOpen ), ::oMenu, ATail( ::aOpen ) )

// Opens a popup under the current item of the menu it belongs to; one
// that is open already stays as it is.
METHOD pushMenu( oPop ) CLASS HBMenuSys
   LOCAL oParent := ::current(), oItem := oParent:getItem( oParent:current )
   IF AScan( ::aOpen, {| o | o == oPop } ) > 0
      RETURN Self
   ENDIF
   IF ! HB_ISNUMERIC( oPop:top ) .AND. HB_ISOBJECT( oItem )
      IF oParent == ::oMenu
         oPop:top := ::oMenu:row + 1
         oPop:left := oItem:column
      ELSE
         oPop:top := oItem:row
         oPop:left := oParent:right + 1
      ENDIF
   ENDIF
   oPop:select( oPop:getFirst() )
   oPop:open()
   AAdd( ::aOpen, oPop )
   RETURN Self

METHOD popMenu() CLASS HBMenuSys
   IF ! Empty( ::aOpen )
      ATail( ::aOpen ):close()
      ASize( ::aOpen, Len( ::aOpen ) - 1 )
      ::oMenu:display()
      AEval( ::aOpen, {| o | o:display() } )
   ENDIF
   RETURN Self

METHOD popAll() CLASS HBMenuSys
   AEval( ::aOpen, {| o | o:close() } )
   ASize( ::aOpen, 0 )
   RETURN Self

// Enter on the current item: a popup opens; an item's block runs and the
// menu ends with its id (.T.).
METHOD choose() CLASS HBMenuSys
   LOCAL oMenu := ::current(), oItem := oMenu:getItem( oMenu:current )
   IF ! HB_ISOBJECT( oItem ) .OR. ! oItem:enabled
      RETURN .F.
   ENDIF
   IF oItem:isPopUp()
      ::pushMenu( oItem:data )
      RETURN .F.
   ENDIF
   ::popAll()
   ::oMenu:display()
   IF HB_ISBLOCK( oItem:data )
      Eval( oItem:data, oItem )
   ENDIF
   ::nResult := oItem:id
   RETURN .T.

METHOD showMsg( lMode ) CLASS HBMenuSys
   IF HB_ISARRAY( ::aMsg )
      ::aMsg[ MSG_MENU ] := ::current()
      ShowMsg( ::aMsg, lMode )
   ENDIF
   RETURN Self

// MODAL( nSelection, nMsgRow, nMsgLeft, nMsgRight, cMsgColor ): runs the
// bar with its popups until an item is chosen (the result is its id) or
// the menu is left with Esc (0).
METHOD modal( nSelection, nMsgRow, nMsgLeft, nMsgRight, cMsgColor ) CLASS HBMenuSys
   LOCAL oTop := ::oMenu, nKey, nPos, lDone := .F., oMenu, nAccel, nID := 0, lWasOpen
   ::nResult := 0
   ::aOpen := {}
   IF ! HB_ISOBJECT( oTop ) .OR. oTop:itemCount() == 0
      RETURN 0
   ENDIF
   ::aMsg := { HB_ISNUMERIC( nMsgRow ), nMsgRow, iif( HB_ISNUMERIC( nMsgLeft ), nMsgLeft, 0 ), ;
               iif( HB_ISNUMERIC( nMsgRight ), nMsgRight, MaxCol() ), ;
               iif( HB_ISSTRING( cMsgColor ), cMsgColor, SetColor() ), NIL, NIL }
   oTop:select( iif( HB_ISNUMERIC( nSelection ) .AND. nSelection >= 1, nSelection, oTop:getFirst() ) )
   oTop:display()
   IF ::lOpenFirst .AND. IsPopUpAt( oTop, oTop:current )
      ::pushMenu( oTop:getItem( oTop:current ):data )
   ENDIF
   ::lOpenFirst := .F.
   DO WHILE ! lDone
      oMenu := ::current()
      ::showMsg( .T. )
      nKey := Inkey( 0 )
      ::showMsg( .F. )
      DO CASE
      CASE nKey == 0
         lDone := .T.
      CASE nKey == K_ESC
         IF Empty( ::aOpen )
            lDone := .T.
         ELSE
            ::popMenu()
         ENDIF
      CASE nKey == K_LEFT .OR. nKey == K_RIGHT
         IF Len( ::aOpen ) <= 1
            lWasOpen := ! Empty( ::aOpen )
            ::popAll()
            nPos := StepTo( oTop, nKey == K_LEFT )
            IF lWasOpen .AND. IsPopUpAt( oTop, nPos )
               ::pushMenu( oTop:getItem( nPos ):data )
            ENDIF
         ENDIF
      CASE nKey == K_UP .OR. nKey == K_DOWN
         IF Empty( ::aOpen )
            IF nKey == K_DOWN .AND. IsPopUpAt( oTop, oTop:current )
               ::pushMenu( oTop:getItem( oTop:current ):data )
            ENDIF
         ELSE
            StepTo( oMenu, nKey == K_UP )
         ENDIF
      CASE nKey == K_ENTER
         lDone := ::choose()
      OTHERWISE
         IF ( nAccel := oMenu:getAccel( nKey ) ) > 0
            oMenu:select( nAccel )
            oMenu:display()
            lDone := ::choose()
         ELSEIF IsShortCut( oTop, nKey, @nID )
            ::popAll()
            oTop:display()
            ::nResult := nID
            lDone := .T.
         ENDIF
      ENDCASE
   ENDDO
   ::popAll()
   oTop:select( 0 )
   oTop:display()
   RETURN ::nResult

// A key typed during a READ that has a menu bar: Alt and the letter of an
// item opens the bar there, a shortcut key runs its item; .T. when the key
// went to the menu. aMsg is the READ's message line.
METHOD readKey( nKey, aMsg ) CLASS HBMenuSys
   LOCAL cAlt := "QWERTYUIOP    ASDFGHJKL     ZXCVBNM", nPos := 0
   IF ! HB_ISOBJECT( ::oMenu ) .OR. ! HB_ISNUMERIC( nKey )
      RETURN .F.
   ENDIF
   IF nKey >= 272 .AND. nKey <= 306 .AND. ! SubStr( cAlt, nKey - 271, 1 ) == " "
      nPos := ::oMenu:getAccel( Asc( SubStr( cAlt, nKey - 271, 1 ) ) )
   ENDIF
   IF nPos > 0
      IF ! HB_ISARRAY( aMsg ) .OR. Len( aMsg ) < MSG_COLOR .OR. ! aMsg[ MSG_SHOW ] == .T.
         aMsg := { .F., NIL, NIL, NIL, NIL }
      ENDIF
      ::lOpenFirst := .T.
      ::modal( nPos, aMsg[ MSG_ROW ], aMsg[ MSG_LEFT ], aMsg[ MSG_RIGHT ], aMsg[ MSG_COLOR ] )
      RETURN .T.
   ENDIF
   RETURN IsShortCut( ::oMenu, nKey )

// Selects the enabled item before (lBack) or after the current one, round
// the ends; its number.
STATIC FUNCTION StepTo( oMenu, lBack )
   LOCAL nPos := iif( lBack, oMenu:getPrev(), oMenu:getNext() )
   IF nPos == 0
      nPos := iif( lBack, oMenu:getLast(), oMenu:getFirst() )
   ENDIF
   oMenu:select( nPos )
   oMenu:display()
   RETURN nPos

STATIC FUNCTION IsPopUpAt( oMenu, nPos )
   LOCAL oItem := oMenu:getItem( nPos )
   RETURN HB_ISOBJECT( oItem ) .AND. oItem:enabled .AND. oItem:isPopUp()

// MENUMODAL( oTopBar, nSelection, nMsgRow, nMsgLeft, nMsgRight, cMsgColor ).
FUNCTION MenuModal( oTop, nSelection, nMsgRow, nMsgLeft, nMsgRight, cMsgColor )
   RETURN HBMenuSys():New( oTop ):modal( nSelection, nMsgRow, nMsgLeft, nMsgRight, cMsgColor )
)PRG";

// Names this library "menusys" and ties it to kSource. The source is a raw string, so the script's
// quotes and # lines reach the compiler as written, and its static storage keeps the address valid
// after registration.
const ScriptLibrary kLibrary{"menusys", kSource};

// A member-less type used only for its constructor; the unnamed namespace gives it internal
// linkage, so the same name in the other rtl files does not clash.
struct Registrar {
  // Runs during the initialization of this translation unit, after kLibrary, which is defined
  // above it and so is initialized first.
  Registrar() {
    // Lists the script's public names upper-case: its non-STATIC functions and the class
    // HBMENUSYS. ShortCutOf, RunItem, QuickIn, StepTo and IsPopUpAt are STATIC in the script and
    // are left out. MSG_ names are defines with no entry of their own.
    registerScriptLibrary(&kLibrary, {
                        "__CAPTION",
                        "__CAPLENGTH",
                        "__CAPMETRICS",
                        "__MIROW",
                        "__MICOLUMN",
                        "ISQUICK",
                        "ISSHORTCUT",
                        "SHOWMSG",
                        "TSTRING",
                        "HBMENUSYS",
                        "MENUMODAL"});
  }
};
// Defining this single instance is what performs the registration; nothing reads it afterwards.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

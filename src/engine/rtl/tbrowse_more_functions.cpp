// The browse helper functions: a TBrowse driven through plain calls instead
// of messages (TBCREATE ... TBCLOSE, the three movement blocks, columns,
// display, a modal key loop, editing one cell, mouse clicks) and TBREADER,
// the reader of a get whose control is a browse. Written in the engine's
// language and compiled on first use; the browse classes come from the
// tbrowse library.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// Supplies, as source text in the engine's language, browse routines that wrap TBrowse calls in
// plain functions, each guarded by an IsBrowse check. A wrong first argument therefore yields .F.,
// NIL, 0, TBR_EXCEPTION or the argument itself instead of an error. TBCreate stores the corners
// and the saved screen in aSaved, and TBClose clears it before restoring, so a second TBClose
// returns .F. TBReader feeds keys to TBApplyKey, which hands clicks to TBMouse, while TBModal
// calls TBMouse and the browse's applyKey directly. TBEditCell edits a local copy of the cell
// value and writes it back only when ReadModal returns true and the last key was not Esc.
const char* const kSource = R"PRG(#include "inkey.ch"
#include "set.ch"

#define K_LBUTTONDOWN  1002
#define K_LDBLCLK      1006

#define GE_NOEXIT   0
#define GE_UP       1
#define GE_DOWN     2
#define GE_ENTER    5
#define GE_WRITE    6
#define GE_ESCAPE   7
#define GE_SHORTCUT 9

#define TBR_EXIT       -1
#define TBR_CONTINUE    0
#define TBR_EXCEPTION   1

// TBCREATE( nTop, nLeft, nBottom, nRight [, bSkip, bGoTop, bGoBottom] ): a
// browse over the given blocks, or over the current work area when none are
// given and one is in use. The screen under it comes back with TBCLOSE.
FUNCTION TBCreate( nTop, nLeft, nBottom, nRight, bSkip, bGoTop, bGoBottom )
   LOCAL oBrw
   nTop := iif( HB_ISNUMERIC( nTop ), nTop, 0 )
   nLeft := iif( HB_ISNUMERIC( nLeft ), nLeft, 0 )
   nBottom := iif( HB_ISNUMERIC( nBottom ), nBottom, MaxRow() )
   nRight := iif( HB_ISNUMERIC( nRight ), nRight, MaxCol() )
   IF ! HB_ISBLOCK( bSkip ) .AND. Used()
      oBrw := TBrowseDB( nTop, nLeft, nBottom, nRight )
   ELSE
      oBrw := TBrowseNew( nTop, nLeft, nBottom, nRight )
      oBrw:skipBlock := bSkip
      oBrw:goTopBlock := bGoTop
      oBrw:goBottomBlock := bGoBottom
   ENDIF
   oBrw:aSaved := { nTop, nLeft, nBottom, nRight, SaveScreen( nTop, nLeft, nBottom, nRight ) }
   RETURN oBrw

// TBCLOSE( oBrw ): puts back the screen a browse of TBCREATE covered; .T.
// when there was one.
FUNCTION TBClose( oBrw )
   LOCAL a
   IF ! IsBrowse( oBrw ) .OR. ! HB_ISARRAY( a := oBrw:aSaved )
      RETURN .F.
   ENDIF
   oBrw:aSaved := NIL
   RestScreen( a[ 1 ], a[ 2 ], a[ 3 ], a[ 4 ], a[ 5 ] )
   RETURN .T.

// A TBrowse or an object of a class derived from it.
STATIC FUNCTION IsBrowse( oBrw )
   RETURN HB_ISOBJECT( oBrw ) .AND. __objDerivedFrom( oBrw, "TBROWSE" )

// TBADDCOL( oBrw, oCol ) or TBADDCOL( oBrw, cHeading, bBlock ): the browse.
FUNCTION TBAddCol( oBrw, xCol, bBlock )
   IF IsBrowse( oBrw )
      oBrw:addColumn( iif( HB_ISOBJECT( xCol ), xCol, TBColumnNew( xCol, bBlock ) ) )
   ENDIF
   RETURN oBrw

// TBINSCOL( oBrw, nPos, oCol ): the column inserted.
FUNCTION TBInsCol( oBrw, nPos, oCol )
   IF IsBrowse( oBrw ) .AND. HB_ISOBJECT( oCol )
      RETURN oBrw:insColumn( nPos, oCol )
   ENDIF
   RETURN NIL

// TBDELCOL( oBrw, nPos ): the column taken out, NIL when there is none there.
FUNCTION TBDelCol( oBrw, nPos )
   RETURN iif( IsBrowse( oBrw ), oBrw:delColumn( nPos ), NIL )

// The movement blocks: the old one, replaced by a new block when given.
FUNCTION TBSBlock( oBrw, bBlock )
   RETURN SwapBlock( oBrw, "skipBlock", bBlock )

FUNCTION TBFBlock( oBrw, bBlock )
   RETURN SwapBlock( oBrw, "goTopBlock", bBlock )

FUNCTION TBBBlock( oBrw, bBlock )
   RETURN SwapBlock( oBrw, "goBottomBlock", bBlock )

STATIC FUNCTION SwapBlock( oBrw, cVar, bBlock )
   LOCAL bOld
   IF IsBrowse( oBrw )
      bOld := __objSendMsg( oBrw, cVar )
      IF HB_ISBLOCK( bBlock )
         __objSendMsg( oBrw, "_" + cVar, bBlock )
      ENDIF
   ENDIF
   RETURN bOld

FUNCTION TBGoTop( oBrw )
   IF IsBrowse( oBrw )
      oBrw:goTop()
   ENDIF
   RETURN oBrw

FUNCTION TBGoBot( oBrw )
   IF IsBrowse( oBrw )
      oBrw:goBottom()
   ENDIF
   RETURN oBrw

// TBSKIP( oBrw, nSkip ): moves the data nSkip records through the skip
// block, the cursor staying on its row; the number actually moved.
FUNCTION TBSkip( oBrw, nSkip )
   LOCAL nMoved := 0
   IF IsBrowse( oBrw ) .AND. HB_ISNUMERIC( nSkip ) .AND. nSkip != 0
      nMoved := oBrw:skip( nSkip )
      oBrw:hitTop := nSkip < 0 .AND. nMoved == 0
      oBrw:hitBottom := nSkip > 0 .AND. nMoved == 0
      oBrw:refreshAll()
   ENDIF
   RETURN nMoved

// TBDISPLAY( oBrw ): brings the browse on the screen up to date.
FUNCTION TBDisplay( oBrw )
   IF IsBrowse( oBrw )
      oBrw:forceStable()
   ENDIF
   RETURN oBrw

// TBAPPLYKEY( oGet, oBrw, oGetList, nKey, aMsg ): a key read for a get whose
// control is a browse: SET KEY blocks, Alt and the letter of another get's
// caption, the keys that leave a get (Tab, Shift+Tab, Enter, Ctrl+W, Esc),
// clicks, and the browse's own keys.
// TBAPPLYKEY( oBrw, nKey ) is the browse's handling alone (TBR_CONTINUE,
// TBR_EXIT on Esc, TBR_EXCEPTION for a key it does not know).
FUNCTION TBApplyKey( oGet, oBrw, oGetList, nKey, aMsg )
   IF IsBrowse( oGet )
      RETURN iif( HB_ISNUMERIC( oBrw ), oGet:applyKey( oBrw ), TBR_EXCEPTION )
   ENDIF
   IF ! HB_ISOBJECT( oGet ) .OR. ! IsBrowse( oBrw ) .OR. ! HB_ISNUMERIC( nKey )
      RETURN TBR_EXCEPTION
   ENDIF
   IF __GetReaderKey( oGet, nKey, oGetList, NIL, aMsg )
      RETURN TBR_CONTINUE
   ENDIF
   DO CASE
   CASE nKey == K_TAB
      oGet:exitState := GE_DOWN
   CASE nKey == K_SH_TAB
      oGet:exitState := GE_UP
   CASE nKey == K_ENTER
      oGet:exitState := GE_ENTER
   CASE nKey == K_CTRL_W
      oGet:exitState := GE_WRITE
   CASE nKey == K_ESC
      IF Set( _SET_ESCAPE )
         oGet:exitState := GE_ESCAPE
      ENDIF
   CASE nKey == K_LBUTTONDOWN .OR. nKey == K_LDBLCLK
      RETURN TBMouse( oBrw, MRow(), MCol() )
   OTHERWISE
      RETURN oBrw:applyKey( nKey )
   ENDCASE
   RETURN TBR_CONTINUE

// TBMOUSE( oBrw, nRow, nCol ): a click on a data cell moves the cursor
// there (TBR_CONTINUE); anywhere else TBR_EXCEPTION.
FUNCTION TBMouse( oBrw, nMRow, nMCol )
   LOCAL nRow, nCol := 0, n
   IF ! IsBrowse( oBrw ) .OR. ! HB_ISNUMERIC( nMRow ) .OR. ! HB_ISNUMERIC( nMCol )
      RETURN TBR_EXCEPTION
   ENDIF
   oBrw:forceStable()
   nRow := nMRow - oBrw:nDataTop + 1
   IF nRow < 1 .OR. nRow > oBrw:nRows .OR. nMCol < oBrw:nLeft .OR. nMCol > oBrw:nRight
      RETURN TBR_EXCEPTION
   ENDIF
   FOR n := 1 TO Len( oBrw:aColX )
      IF oBrw:aColX[ n ] >= 0 .AND. nMCol >= oBrw:aColX[ n ] .AND. nMCol < oBrw:aColX[ n ] + oBrw:aWidths[ n ]
         nCol := n
         EXIT
      ENDIF
   NEXT
   IF nCol == 0
      RETURN TBR_EXCEPTION
   ENDIF
   FOR n := oBrw:rowPos + 1 TO nRow
      oBrw:down()
   NEXT
   FOR n := nRow + 1 TO oBrw:rowPos
      oBrw:up()
   NEXT
   oBrw:colPos := nCol
   oBrw:refreshCurrent()
   oBrw:forceStable()
   RETURN TBR_CONTINUE

// TBMODAL( oBrw ): moves through the browse with the keys until Esc, Enter
// or a key the browse does not know; returns that key (0 when no more keys
// will come).
FUNCTION TBModal( oBrw )
   LOCAL nKey
   IF ! IsBrowse( oBrw )
      RETURN 0
   ENDIF
   DO WHILE .T.
      oBrw:forceStable()
      nKey := Inkey( 0 )
      DO CASE
      CASE nKey == 0 .OR. nKey == K_ESC .OR. nKey == K_ENTER
         EXIT
      CASE nKey == K_LBUTTONDOWN .OR. nKey == K_LDBLCLK
         IF TBMouse( oBrw, MRow(), MCol() ) != TBR_CONTINUE
            EXIT
         ENDIF
      CASE oBrw:applyKey( nKey ) != TBR_CONTINUE
         EXIT
      ENDCASE
   ENDDO
   oBrw:forceStable()
   RETURN nKey

// TBEDITCELL( oBrw [, cPicture] [, bValid] ): edits the value of the current
// cell with a get in its place; the value goes back through the column's
// block (which must take one) unless the edit was abandoned. .T. when a new
// value was stored.
FUNCTION TBEditCell( oBrw, cPicture, bValid )
   LOCAL oCol, xValue, oGet, nOldCursor, lStored := .F., GetList
   IF ! IsBrowse( oBrw ) .OR. oBrw:colCount() == 0
      RETURN .F.
   ENDIF
   oBrw:forceStable()
   oCol := oBrw:getColumn( oBrw:colPos )
   IF ! HB_ISBLOCK( oCol:block ) .OR. oBrw:aColX[ oBrw:colPos ] < 0 .OR. oBrw:rowPos > oBrw:nRows
      RETURN .F.
   ENDIF
   xValue := Eval( oCol:block )
   oGet := GetNew( oBrw:nDataTop + oBrw:rowPos - 1, oBrw:aColX[ oBrw:colPos ], ;
                   {| x | iif( PCount() == 0, xValue, xValue := x ) }, "xValue", ;
                   iif( HB_ISSTRING( cPicture ), cPicture, oCol:picture ) )
   oGet:postBlock := bValid
   GetList := { oGet }
   nOldCursor := SetCursor( 1 )
   IF ReadModal( GetList ) .AND. LastKey() != K_ESC
      Eval( oCol:block, xValue )
      lStored := .T.
   ENDIF
   SetCursor( nOldCursor )
   oBrw:refreshCurrent()
   oBrw:forceStable()
   RETURN lStored

// TBREADER( oGet, oGetList, oMenu, aMsg ): the reader of a get whose
// control is a browse; its keys go through TBAPPLYKEY, and the READ's menu
// bar gets its Alt keys and shortcuts.
PROCEDURE TBReader( oGet, oGetList, oMenu, aMsg )
   LOCAL oBrw := oGet:control, nKey
   IF ! IsBrowse( oBrw )
      GetReader( oGet, oGetList, oMenu, aMsg )
      RETURN
   ENDIF
   IF ! GetPreValidate( oGet, aMsg )
      RETURN
   ENDIF
   // a WHEN clause redraws the get itself: the browse covers it again
   oBrw:refreshAll()
   ShowGetMsg( oGet, aMsg )
   DO WHILE oGet:exitState == GE_NOEXIT
      DO WHILE oGet:exitState == GE_NOEXIT
         oBrw:forceStable()
         oBrw:hilite()
         nKey := Inkey( 0 )
         IF nKey == 0
            oGet:exitState := GE_ESCAPE
            ReadKill( .T. )
            EXIT
         ENDIF
         IF HB_ISNIL( SetKey( nKey ) ) .AND. HB_ISOBJECT( oMenu ) .AND. HBMenuSys():New( oMenu ):readKey( nKey, aMsg )
            LOOP
         ENDIF
         TBApplyKey( oGet, oBrw, oGetList, nKey, aMsg )
      ENDDO
      IF ! GetPostValidate( oGet, aMsg )
         oGet:exitState := GE_NOEXIT
      ENDIF
      oBrw:refreshAll()
   ENDDO
   EraseGetMsg( oGet, aMsg )
   oBrw:forceStable()
   oBrw:deHilite()
   RETURN
)PRG";

// Pairs the library name with the script above. In the script, TBMouse turns a screen row into a
// browse row as nMRow - nDataTop + 1. With nDataTop 5, a click on row 7 gives nRow 3, and from
// rowPos 1 the loop calls down() twice. The column chosen is the first one whose aColX is not
// negative and whose span holds the click: aColX 10 with width 8 covers columns 10 to 17, so a
// click at column 18 falls to the next column or to TBR_EXCEPTION. TBSkip sets hitTop or hitBottom
// only when nothing moved in the asked direction.
const ScriptLibrary kLibrary{"tbrowsefuncs", kSource};

// Exists only for its constructor. A namespace-scope instance runs the registration during the
// program's dynamic initialization, so no other code has to call anything to publish these
// routines.
struct Registrar {
  // kLibrary is defined earlier in this same translation unit, so it is initialized before
  // g_registrar. Because it has static storage, the address passed below stays valid for the rest
  // of the program.
  Registrar() {
    // The list names each non-STATIC routine of the source, in upper case, and no others. IsBrowse
    // and SwapBlock are STATIC helpers that only the script's own functions call, so they are left
    // out. The list holds seventeen names, one for each public FUNCTION or PROCEDURE in the text.
    // A routine added to the source does not appear here unless its name is added as well, and a
    // name here with no matching routine in the source has no code behind it.
    registerScriptLibrary(&kLibrary, {
                        "TBCREATE",
                        "TBCLOSE",
                        "TBADDCOL",
                        "TBINSCOL",
                        "TBDELCOL",
                        "TBSBLOCK",
                        "TBFBLOCK",
                        "TBBBLOCK",
                        "TBGOTOP",
                        "TBGOBOT",
                        "TBSKIP",
                        "TBDISPLAY",
                        "TBAPPLYKEY",
                        "TBMOUSE",
                        "TBMODAL",
                        "TBEDITCELL",
                        "TBREADER"});
  }
};
// The single instance of Registrar. The anonymous namespace keeps it, kSource and kLibrary local
// to this file, so no other file can construct a second Registrar and register the library again.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

// The READ machinery: READMODAL moving between the gets of a list, the
// reader that feeds keys to one get, WHEN/VALID checks, SET KEY blocks while
// reading, the READ state queries (READVAR, UPDATED, READKILL...), the
// objects of @ ... GET, RANGE checks, colour pair helpers and the get
// message line. Written in the engine's language and compiled on first use.
// Every program starts with the public GETLIST that the GET commands fill.
#include "rtl/get_library.h"
#include "vm/api.h"

namespace xb::rtl {
namespace {

// Script for the module getsys. The STATIC variables hold the state of one READ. ReadModal copies
// sixteen of them into aSaved and resets them, then lUpdatedResult restores them after its loop. A
// READ started inside a VALID or SET KEY block therefore leaves the outer READ's position and
// active get as they were. s_bFormat and s_cMsgSave are not part of that save. ReadModal returns
// this READ's own updated flag through s_lUpdatedLast, not the merged one. s_cProcName and
// s_nProcLine record ReadModal's caller, which is what SET KEY blocks receive.
const char* const kSource = R"PRG(#include "set.ch"
#include "inkey.ch"

#define GE_NOEXIT   0
#define GE_UP       1
#define GE_DOWN     2
#define GE_TOP      3
#define GE_BOTTOM   4
#define GE_ENTER    5
#define GE_WRITE    6
#define GE_ESCAPE   7
#define GE_WHEN     8
#define GE_SHORTCUT 9

// The state of the READ in progress (saved and restored around nested READs).
STATIC s_oGet
STATIC s_lUpdated := .F.
STATIC s_lKillRead := .F.
STATIC s_lBumpTop := .F.
STATIC s_lBumpBot := .F.
STATIC s_nLastExit := 0
STATIC s_nLastPos := 0
STATIC s_cVarName := ""
STATIC s_cProcName := ""
STATIC s_nProcLine := 0
STATIC s_aGetList
STATIC s_nPos := 0
STATIC s_bFormat
STATIC s_nMsgRow
STATIC s_nMsgLeft
STATIC s_nMsgRight
STATIC s_cMsgColor
STATIC s_cMsgSave

FUNCTION ReadModal( GetList, nPos, oMenu, nMsgRow, nMsgLeft, nMsgRight, cMsgColor )
   LOCAL aSaved, oGet, aMsg
   IF ! HB_ISARRAY( GetList ) .OR. Empty( GetList )
      SetPos( MaxRow() - 1, 0 )
      RETURN .F.
   ENDIF
   IF HB_ISBLOCK( s_bFormat )
      Eval( s_bFormat )
   ENDIF
   aSaved := { s_oGet, s_lUpdated, s_lKillRead, s_lBumpTop, s_lBumpBot, s_nLastExit, s_nLastPos, ;
               s_cVarName, s_cProcName, s_nProcLine, s_aGetList, s_nPos, s_nMsgRow, s_nMsgLeft, ;
               s_nMsgRight, s_cMsgColor }
   s_oGet := NIL
   s_lUpdated := .F.
   s_lKillRead := .F.
   s_lBumpTop := .F.
   s_lBumpBot := .F.
   s_nLastExit := 0
   s_nLastPos := 0
   s_aGetList := GetList
   s_cProcName := ProcName( 1 )
   s_nProcLine := ProcLine( 1 )
   s_nMsgRow := nMsgRow
   s_nMsgLeft := nMsgLeft
   s_nMsgRight := nMsgRight
   s_cMsgColor := cMsgColor
   IF HB_ISNUMERIC( nPos ) .AND. nPos > 0
      s_nPos := Settle( GetList, nPos - 1, .T. )
   ELSE
      s_nPos := Settle( GetList, 0, .T. )
   ENDIF
   aMsg := { HB_ISNUMERIC( nMsgRow ), nMsgRow, iif( HB_ISNUMERIC( nMsgLeft ), nMsgLeft, 0 ), ;
             iif( HB_ISNUMERIC( nMsgRight ), nMsgRight, MaxCol() ), cMsgColor }
   DO WHILE s_nPos != 0
      oGet := GetList[ s_nPos ]
      PostActiveGet( oGet )
      IF HB_ISBLOCK( oGet:reader )
         Eval( oGet:reader, oGet, GetList, oMenu, aMsg )
      ELSE
         GetReader( oGet, GetList, oMenu, aMsg )
      ENDIF
      s_nPos := Settle( GetList, s_nPos, .F. )
   ENDDO
   lUpdatedResult( aSaved )
   SetPos( MaxRow() - 1, 0 )
   RETURN s_lUpdatedLast()

STATIC FUNCTION lUpdatedResult( aSaved )
   LOCAL lUpd := s_lUpdated
   s_oGet := aSaved[ 1 ]
   // a nested READ adds its changes to those of the READ around it
   s_lUpdated := lUpd .OR. ( HB_ISARRAY( aSaved[ 11 ] ) .AND. aSaved[ 2 ] )
   s_lKillRead := aSaved[ 3 ]
   s_lBumpTop := aSaved[ 4 ]
   s_lBumpBot := aSaved[ 5 ]
   s_nLastExit := aSaved[ 6 ]
   s_nLastPos := aSaved[ 7 ]
   s_cVarName := aSaved[ 8 ]
   s_cProcName := aSaved[ 9 ]
   s_nProcLine := aSaved[ 10 ]
   s_aGetList := aSaved[ 11 ]
   s_nPos := aSaved[ 12 ]
   s_nMsgRow := aSaved[ 13 ]
   s_nMsgLeft := aSaved[ 14 ]
   s_nMsgRight := aSaved[ 15 ]
   s_cMsgColor := aSaved[ 16 ]
   s_lUpdatedLast( lUpd )
   RETURN NIL

STATIC FUNCTION s_lUpdatedLast( lSet )
   STATIC lLast := .F.
   IF ! HB_ISNIL( lSet )
      lLast := lSet
   ENDIF
   RETURN lLast

// The next get to read after the current one exited, 0 to end the READ.
STATIC FUNCTION Settle( GetList, nPos, lInit )
   LOCAL nExitState
   IF nPos == 0 .OR. lInit
      nExitState := GE_DOWN
   ELSE
      nExitState := GetList[ nPos ]:exitState
   ENDIF
   IF nExitState == GE_ESCAPE .OR. nExitState == GE_WRITE
      RETURN 0
   ENDIF
   IF nExitState != GE_WHEN
      s_nLastPos := nPos
      s_lBumpTop := .F.
      s_lBumpBot := .F.
   ELSE
      nExitState := s_nLastExit
   ENDIF
   DO CASE
   CASE nExitState == GE_UP
      nPos--
   CASE nExitState == GE_DOWN
      nPos++
   CASE nExitState == GE_TOP
      nPos := 1
      s_lBumpTop := .T.
      nExitState := GE_DOWN
   CASE nExitState == GE_BOTTOM
      nPos := Len( GetList )
      s_lBumpBot := .T.
      nExitState := GE_UP
   CASE nExitState == GE_ENTER
      nPos++
   CASE nExitState == GE_SHORTCUT
      // Alt and the letter of a caption: that get is next
      nPos := Max( 1, Accelerator( GetList, LastKey() ) )
      nExitState := GE_DOWN
   ENDCASE
   IF nPos == 0
      IF ! ReadExit() .AND. ! s_lBumpBot
         s_lBumpTop := .T.
         nPos := s_nLastPos
         nExitState := GE_DOWN
      ENDIF
   ELSEIF nPos == Len( GetList ) + 1
      IF ! ReadExit() .AND. nExitState != GE_ENTER .AND. ! s_lBumpTop
         s_lBumpBot := .T.
         nPos := s_nLastPos
         nExitState := GE_UP
      ELSE
         nPos := 0
      ENDIF
   ENDIF
   s_nLastExit := nExitState
   IF nPos != 0
      GetList[ nPos ]:exitState := nExitState
   ENDIF
   RETURN nPos

STATIC FUNCTION PostActiveGet( oGet )
   GetActive( oGet )
   ReadVar( GetReadVar( oGet ) )
   ShowScoreboard()
   RETURN NIL

STATIC FUNCTION GetReadVar( oGet )
   LOCAL cName := Upper( oGet:name ), n
   IF HB_ISARRAY( oGet:subscript )
      FOR n := 1 TO Len( oGet:subscript )
         cName += "[" + hb_ntos( oGet:subscript[ n ] ) + "]"
      NEXT
   ENDIF
   RETURN cName

// Reads keys into one get until it is left.
PROCEDURE GetReader( oGet, oGetList, oMenu, aMsg )
   LOCAL nKey
   IF GetPreValidate( oGet, aMsg )
      oGet:setFocus()
      ShowGetMsg( oGet, aMsg )
      DO WHILE oGet:exitState == GE_NOEXIT
         IF oGet:typeOut
            oGet:exitState := GE_ENTER
         ENDIF
         DO WHILE oGet:exitState == GE_NOEXIT
            nKey := Inkey( 0 )
            IF nKey == 0
               // nothing more will be typed: the READ ends as if abandoned
               oGet:undo()
               oGet:exitState := GE_ESCAPE
               s_lKillRead := .T.
               EXIT
            ENDIF
            GetApplyKey( oGet, nKey, oGetList, oMenu, aMsg )
         ENDDO
         IF ! GetPostValidate( oGet, aMsg )
            oGet:exitState := GE_NOEXIT
            IF s_lKillRead
               oGet:exitState := GE_ESCAPE
            ENDIF
         ENDIF
      ENDDO
      EraseGetMsg( oGet, aMsg )
      oGet:killFocus()
   ENDIF
   RETURN

// The keys every reader hands on before its own: a SET KEY block, the
// Alt+letter of a get's caption, then the READ's menu bar. .T. when taken.
FUNCTION __GetReaderKey( oGet, nKey, oGetList, oMenu, aMsg )
   LOCAL bKeyBlock
   IF ! HB_ISNIL( bKeyBlock := SetKey( nKey ) )
      GetDoSetKey( bKeyBlock, oGet )
      RETURN .T.
   ENDIF
   IF Accelerator( oGetList, nKey, aMsg ) != 0
      oGet:exitState := GE_SHORTCUT
      RETURN .T.
   ENDIF
   RETURN HB_ISOBJECT( oMenu ) .AND. HBMenuSys():New( oMenu ):readKey( nKey, aMsg )

PROCEDURE GetApplyKey( oGet, nKey, oGetList, oMenu, aMsg )
   LOCAL cKey
   IF __GetReaderKey( oGet, nKey, oGetList, oMenu, aMsg )
      RETURN
   ENDIF
   DO CASE
   CASE nKey == K_UP .OR. nKey == K_SH_TAB
      oGet:exitState := GE_UP
   CASE nKey == K_DOWN .OR. nKey == K_TAB
      oGet:exitState := GE_DOWN
   CASE nKey == K_ENTER
      oGet:exitState := GE_ENTER
   CASE nKey == K_ESC
      IF Set( _SET_ESCAPE )
         oGet:undo()
         oGet:exitState := GE_ESCAPE
      ENDIF
   CASE nKey == K_PGUP .OR. nKey == K_PGDN .OR. nKey == K_CTRL_W
      oGet:exitState := GE_WRITE
   CASE nKey == K_CTRL_HOME
      oGet:exitState := GE_TOP
   CASE nKey == K_INS
      Set( _SET_INSERT, ! Set( _SET_INSERT ) )
      ShowScoreboard()
   CASE nKey == K_CTRL_U
      oGet:undo()
   CASE nKey == K_HOME
      oGet:home()
   CASE nKey == K_END
      oGet:end()
   CASE nKey == K_RIGHT
      oGet:right()
   CASE nKey == K_LEFT
      oGet:left()
   CASE nKey == K_CTRL_RIGHT
      oGet:wordRight()
   CASE nKey == K_CTRL_LEFT
      oGet:wordLeft()
   CASE nKey == K_BS
      oGet:backSpace()
   CASE nKey == K_DEL
      oGet:delete()
   CASE nKey == K_CTRL_T
      oGet:delWordRight()
   CASE nKey == K_CTRL_Y
      oGet:delEnd()
   CASE nKey == 127
      oGet:delWordLeft()
   OTHERWISE
      IF nKey >= 32 .AND. nKey <= 255
         cKey := Chr( nKey )
         IF oGet:type == "N" .AND. ( cKey == "." .OR. cKey == "," )
            oGet:toDecPos()
         ELSE
            IF Set( _SET_INSERT )
               oGet:insert( cKey )
            ELSE
               oGet:overStrike( cKey )
            ENDIF
            IF oGet:typeOut
               IF Set( _SET_BELL )
                  QQOut( Chr( 7 ) )
               ENDIF
               IF ! Set( _SET_CONFIRM )
                  oGet:exitState := GE_ENTER
               ENDIF
            ENDIF
         ENDIF
      ENDIF
   ENDCASE
   RETURN

FUNCTION GetPreValidate( oGet, aMsg )
   LOCAL lUpdated, lWhen := .T.
   IF ! HB_ISNIL( oGet:preBlock )
      lUpdated := s_lUpdated
      lWhen := Eval( oGet:preBlock, oGet )
      oGet:display()
      ShowScoreboard()
      s_lUpdated := lUpdated
   ENDIF
   IF s_lKillRead
      lWhen := .F.
      oGet:exitState := GE_ESCAPE
   ELSEIF ! lWhen
      oGet:exitState := GE_WHEN
   ELSE
      oGet:exitState := GE_NOEXIT
   ENDIF
   RETURN lWhen

FUNCTION GetPostValidate( oGet, aMsg )
   LOCAL lUpdated, lValid := .T.
   IF oGet:exitState == GE_ESCAPE
      RETURN .T.
   ENDIF
   IF oGet:badDate()
      oGet:home()
      DateMsg()
      ShowScoreboard()
      RETURN .F.
   ENDIF
   IF oGet:changed
      oGet:assign()
      s_lUpdated := .T.
   ENDIF
   oGet:reset()
   IF ! HB_ISNIL( oGet:postBlock )
      lUpdated := s_lUpdated
      SetPos( oGet:row, oGet:col + Len( oGet:buffer ) )
      lValid := Eval( oGet:postBlock, oGet )
      SetPos( oGet:row, oGet:col )
      ShowScoreboard()
      oGet:updateBuffer()
      s_lUpdated := lUpdated
      IF s_lKillRead
         oGet:exitState := GE_ESCAPE
         lValid := .T.
      ENDIF
   ENDIF
   RETURN lValid

PROCEDURE GetDoSetKey( bKeyBlock, oGet )
   LOCAL lUpdated
   IF oGet:changed
      oGet:assign()
      s_lUpdated := .T.
   ENDIF
   lUpdated := s_lUpdated
   Eval( bKeyBlock, s_cProcName, s_nProcLine, ReadVar() )
   ShowScoreboard()
   oGet:updateBuffer()
   s_lUpdated := lUpdated
   IF s_lKillRead
      oGet:exitState := GE_ESCAPE
   ENDIF
   RETURN

STATIC PROCEDURE ShowScoreboard()
   IF Set( _SET_SCOREBOARD )
      ScoreText( 3, iif( Set( _SET_INSERT ), "Ins", "   " ) )
   ENDIF
   RETURN

// The date message flashes on the scoreboard: shown, then cleared at once.
STATIC PROCEDURE DateMsg()
   IF Set( _SET_SCOREBOARD )
      ScoreText( 18, "Invalid date" )
      ScoreText( 18, Space( 12 ) )
   ENDIF
   RETURN

// Writes on the top line, nFromRight columns left of the right edge,
// leaving the cursor where it was.
STATIC PROCEDURE ScoreText( nFromRight, cText )
   LOCAL nRow := Row(), nCol := Col()
   DispOutAt( 0, MaxCol() - nFromRight, cText )
   SetPos( nRow, nCol )
   RETURN

FUNCTION GetActive( oGet )
   LOCAL oOld := s_oGet
   IF PCount() > 0
      s_oGet := oGet
   ENDIF
   RETURN oOld

FUNCTION ReadVar( cVarName )
   LOCAL cOld := s_cVarName
   IF HB_ISSTRING( cVarName )
      s_cVarName := cVarName
   ENDIF
   RETURN cOld

FUNCTION ReadKill( lKill )
   LOCAL lOld := s_lKillRead
   IF HB_ISLOGICAL( lKill )
      s_lKillRead := lKill
   ENDIF
   RETURN lOld

FUNCTION __KillRead()
   s_lKillRead := .T.
   RETURN NIL

FUNCTION ReadUpdated( lUpdated )
   LOCAL lOld := s_lUpdated
   IF HB_ISLOGICAL( lUpdated )
      s_lUpdated := lUpdated
   ENDIF
   RETURN lOld

FUNCTION Updated()
   RETURN s_lUpdated

FUNCTION ReadExit( lExit )
   RETURN iif( HB_ISLOGICAL( lExit ), Set( _SET_EXIT, lExit ), Set( _SET_EXIT ) )

FUNCTION ReadInsert( lInsert )
   RETURN iif( HB_ISLOGICAL( lInsert ), Set( _SET_INSERT, lInsert ), Set( _SET_INSERT ) )

FUNCTION ReadFormat( bFormat )
   LOCAL bOld := s_bFormat
   IF PCount() > 0
      s_bFormat := bFormat
   ENDIF
   RETURN bOld

PROCEDURE __SetFormat( bFormat )
   s_bFormat := iif( HB_ISBLOCK( bFormat ), bFormat, NIL )
   RETURN

// The exit key of the last READ as the classic READKEY() code (+256 when
// something was changed).
FUNCTION ReadKey()
   LOCAL nKey := LastKey()
   DO CASE
   CASE nKey == K_UP        ; nKey := 4
   CASE nKey == K_DOWN      ; nKey := 5
   CASE nKey == K_PGUP      ; nKey := 6
   CASE nKey == K_PGDN      ; nKey := 7
   CASE nKey == K_CTRL_PGUP ; nKey := 34
   CASE nKey == K_CTRL_PGDN ; nKey := 35
   CASE nKey == K_ESC       ; nKey := 12
   CASE nKey == K_CTRL_W    ; nKey := 14
   CASE nKey == K_ENTER     ; nKey := 15
   OTHERWISE                ; nKey := 0
   ENDCASE
   IF s_lUpdated
      nKey += 256
   ENDIF
   RETURN nKey

// READSTATS( nElement [, xNewValue] ): the READ state by number.
FUNCTION ReadStats( nElement, xNewValue )
   LOCAL xOld
   SWITCH nElement
   CASE 1 ; xOld := s_lUpdated   ; IF PCount() > 1 ; s_lUpdated := xNewValue ; ENDIF ; EXIT
   CASE 2 ; xOld := s_oGet       ; IF PCount() > 1 ; s_oGet := xNewValue ; ENDIF ; EXIT
   CASE 3 ; xOld := s_lKillRead  ; IF PCount() > 1 ; s_lKillRead := xNewValue ; ENDIF ; EXIT
   CASE 4 ; xOld := s_lBumpTop   ; IF PCount() > 1 ; s_lBumpTop := xNewValue ; ENDIF ; EXIT
   CASE 5 ; xOld := s_lBumpBot   ; IF PCount() > 1 ; s_lBumpBot := xNewValue ; ENDIF ; EXIT
   CASE 6 ; xOld := s_nLastExit  ; IF PCount() > 1 ; s_nLastExit := xNewValue ; ENDIF ; EXIT
   CASE 7 ; xOld := s_nLastPos   ; IF PCount() > 1 ; s_nLastPos := xNewValue ; ENDIF ; EXIT
   CASE 8 ; xOld := s_aGetList   ; IF PCount() > 1 ; s_aGetList := xNewValue ; ENDIF ; EXIT
   CASE 9 ; xOld := s_cVarName   ; IF PCount() > 1 ; s_cVarName := xNewValue ; ENDIF ; EXIT
   CASE 10 ; xOld := s_cProcName ; IF PCount() > 1 ; s_cProcName := xNewValue ; ENDIF ; EXIT
   CASE 11 ; xOld := s_nProcLine ; IF PCount() > 1 ; s_nProcLine := xNewValue ; ENDIF ; EXIT
   CASE 12 ; xOld := s_nPos      ; IF PCount() > 1 ; s_nPos := xNewValue ; ENDIF ; EXIT
   ENDSWITCH
   RETURN xOld

// The get object of @ ... GET: the variable's block, its name, picture,
// VALID and WHEN.
FUNCTION __Get( bSetGet, cVarName, cPicture, bValid, bWhen )
   LOCAL oGet
   IF HB_ISNIL( bSetGet )
      bSetGet := iif( FieldPos( cVarName ) > 0, FieldBlock( cVarName ), MemVarBlock( cVarName ) )
   ENDIF
   oGet := GetNew( , , bSetGet, cVarName, cPicture )
   oGet:preBlock := bWhen
   oGet:postBlock := bValid
   RETURN oGet

// @ ... GET of an array element: the element's block and its subscripts.
FUNCTION __GetA( bGetArray, cVarName, cPicture, bValid, bWhen, aIndex )
   LOCAL oGet
   oGet := GetNew( , , bGetArray, cVarName, cPicture )
   oGet:subscript := aIndex
   oGet:preBlock := bWhen
   oGet:postBlock := bValid
   RETURN oGet

// RANGECHECK( oGet, xDummy, xLow, xHigh ): VALID of a RANGE clause; a value
// outside shows the range and is refused.
FUNCTION RangeCheck( oGet, xDummy, xLow, xHigh )
   LOCAL xValue, cMsg, nRow, nCol
   IF ! oGet:changed
      RETURN .T.
   ENDIF
   xValue := oGet:varGet()
   IF xValue >= xLow .AND. xValue <= xHigh
      RETURN .T.
   ENDIF
   IF Set( _SET_SCOREBOARD )
      cMsg := "Range: " + AllTrim( Transform( xLow, "" ) ) + " - " + AllTrim( Transform( xHigh, "" ) )
      IF Len( cMsg ) > MaxCol()
         cMsg := SubStr( cMsg, 1, MaxCol() )
      ENDIF
      nRow := Row()
      nCol := Col()
      DispOutAt( 0, Min( 60, MaxCol() - Len( cMsg ) ), cMsg )
      SetPos( nRow, nCol )
   ENDIF
   RETURN .F.

FUNCTION __GetListActive( oGetList )
   RETURN s_aGetList

FUNCTION __GetListLast()
   RETURN s_aGetList

FUNCTION __GetListSetActive( aGetList )
   LOCAL aOld := s_aGetList
   s_aGetList := aGetList
   RETURN aOld

FUNCTION HB_GetReadVar( oGet )
   RETURN GetReadVar( oGet )

// Colour pairs of a colour list, counted from 1.
FUNCTION GetClrPair( cColor, nColor )
   LOCAL nPos := GetPairPos( cColor, nColor )
   IF nPos == 0
      RETURN ""
   ENDIF
   RETURN SubStr( cColor, nPos, GetPairLen( cColor, nColor ) )

FUNCTION GetPairPos( cColor, nColor )
   LOCAL nPos := 1, n
   FOR n := 2 TO nColor
      nPos := hb_At( ",", cColor, nPos )
      IF nPos == 0
         RETURN 0
      ENDIF
      nPos++
   NEXT
   RETURN iif( nPos > Len( cColor ) .AND. nColor > 1, 0, nPos )

FUNCTION GetPairLen( cColor, nColor )
   LOCAL nPos := GetPairPos( cColor, nColor ), nEnd
   IF nPos == 0
      RETURN 0
   ENDIF
   nEnd := hb_At( ",", cColor, nPos )
   RETURN iif( nEnd == 0, Len( cColor ) - nPos + 1, nEnd - nPos )

FUNCTION GetClrFore( cPair )
   LOCAL nAt := At( "/", cPair )
   RETURN iif( nAt == 0, cPair, Left( cPair, nAt - 1 ) )

FUNCTION GetClrBack( cPair )
   LOCAL nAt := At( "/", cPair )
   RETURN iif( nAt == 0, "", SubStr( cPair, nAt + 1 ) )

// The message of a get on the message row of a READ (aMsg: lShow, nRow,
// nLeft, nRight, cColor, saved screen).
PROCEDURE ShowGetMsg( oGet, aMsg )
   LOCAL cMsg
   IF HB_ISARRAY( aMsg ) .AND. Len( aMsg ) >= 5 .AND. aMsg[ 1 ] == .T. .AND. HB_ISOBJECT( oGet )
      cMsg := iif( HB_ISSTRING( oGet:message ), oGet:message, "" )
      IF ! Empty( cMsg )
         IF Len( aMsg ) < 6
            ASize( aMsg, 6 )
         ENDIF
         aMsg[ 6 ] := SaveScreen( aMsg[ 2 ], aMsg[ 3 ], aMsg[ 2 ], aMsg[ 4 ] )
         DispOutAt( aMsg[ 2 ], aMsg[ 3 ], PadC( cMsg, aMsg[ 4 ] - aMsg[ 3 ] + 1 ), aMsg[ 5 ] )
      ENDIF
   ENDIF
   RETURN

PROCEDURE EraseGetMsg( oGet, aMsg )
   HB_ISOBJECT( oGet )
   IF HB_ISARRAY( aMsg ) .AND. Len( aMsg ) >= 6 .AND. HB_ISSTRING( aMsg[ 6 ] )
      RestScreen( aMsg[ 2 ], aMsg[ 3 ], aMsg[ 2 ], aMsg[ 4 ], aMsg[ 6 ] )
      aMsg[ 6 ] := NIL
   ENDIF
   RETURN

FUNCTION __XSaveGetChar( cScreen, nPos )
   RETURN SubStr( cScreen, nPos * 2 + 1, 1 )

FUNCTION __XSaveGetAttr( cScreen, nPos )
   RETURN Asc( SubStr( cScreen, nPos * 2 + 2, 1 ) )

FUNCTION __XSaveGetColor( cScreen, nPos )
   RETURN hb_NToColor( Asc( SubStr( cScreen, nPos * 2 + 2, 1 ) ) )

FUNCTION GetE( cName, cDefault )
   RETURN GetEnv( cName, cDefault )

// F1 during a READ or a menu: the program's HELP procedure, when it has one,
// with where it was called from and the variable being read.
PROCEDURE __XHelp()
   IF hb_IsFunction( "HELP" )
      Eval( &( "{|p, l, v| HELP( p, l, v ) }" ), ProcName( 1 ), ProcLine( 1 ), ReadVar() )
   ENDIF
   RETURN

// ACCELERATOR( GetList, nKey ): the get whose caption has the Alt+letter
// of nKey after its "&", 0 when none.
FUNCTION Accelerator( GetList, nKey, aMsg )
   LOCAL cAlt := "QWERTYUIOP    ASDFGHJKL     ZXCVBNM", cLetter, n, nAt, cCaption
   HB_ISARRAY( aMsg )
   IF ! HB_ISNUMERIC( nKey ) .OR. nKey < 272 .OR. nKey > 306 .OR. ! HB_ISARRAY( GetList )
      RETURN 0
   ENDIF
   cLetter := SubStr( cAlt, nKey - 271, 1 )
   IF cLetter == " "
      RETURN 0
   ENDIF
   FOR n := 1 TO Len( GetList )
      cCaption := iif( HB_ISOBJECT( GetList[ n ]:control ), GetList[ n ]:control:caption, GetList[ n ]:caption )
      IF HB_ISSTRING( cCaption ) .AND. ( nAt := At( "&", cCaption ) ) > 0 .AND. Upper( SubStr( cCaption, nAt + 1, 1 ) ) == cLetter
         RETURN n
      ENDIF
   NEXT
   RETURN 0

// HITTEST( GetList, nRow, nCol ): the get (or its control) at a screen
// position, 0 when none.
FUNCTION HitTest( GetList, nMRow, nMCol, aMsg )
   LOCAL n, oGet
   HB_ISARRAY( aMsg )
   IF ! HB_ISARRAY( GetList )
      RETURN 0
   ENDIF
   FOR n := 1 TO Len( GetList )
      oGet := GetList[ n ]
      IF iif( HB_ISOBJECT( oGet:control ), oGet:control:hitTest( nMRow, nMCol ), oGet:hitTest( nMRow, nMCol ) ) != 0
         RETURN n
      ENDIF
   NEXT
   RETURN 0
)PRG";

// Module name getsys, used in load-failure messages and as the file name getsys.prg. Worked values
// from its helpers: READKEY after Enter with a change gives 15 + 256 = 271. GETCLRPAIR(
// "W/N,N/W,GR+/B", 2 ) finds the comma at 4, starts at 5 and stops before the comma at 8, giving
// "N/W"; pair 4 gives "". __XSAVEGETCHAR and __XSAVEGETATTR read cell nPos, counted from 0, at
// bytes nPos*2+1 and nPos*2+2. RANGECHECK with 1 and 10 on 80 columns writes "Range: 1 - 10" at
// column Min( 60, 79 - 13 ) = 60.
const ScriptLibrary kLibrary{"getsys", kSource};

// Exists only for its constructor, run when g_registrar below is initialized.
struct Registrar {
  // Registers forty names and one init hook. GETREADER treats a key code of 0 from Inkey(0) as the
  // end of input: it undoes the get, escapes and kills the READ. GETAPPLYKEY offers a key first to
  // a SET KEY block, then to an Alt+letter caption, then to the menu bar, and only then edits with
  // it. GETPREVALIDATE and GETPOSTVALIDATE restore the updated flag after the WHEN and VALID
  // blocks, so a change those blocks make to it is discarded. An edit the get assigns before VALID
  // still counts.
  Registrar() {
    // Each name is a placeholder until its first call loads the module. READMODAL moves between
    // gets through Settle. With three gets, Down on get 3 gives position 4; unless ReadExit() is
    // on, the READ stays on get 3 and stores GE_UP. Enter on get 3 ends the READ instead, and Up
    // on get 1 stays on get 1. A get refused by its WHEN exits with GE_WHEN, and Settle repeats
    // the previous move, so moving down onto a refused get 2 goes on to get 3. Escape and write
    // exits return 0 and end the READ.
    registerScriptLibrary(&kLibrary, {
                        "READMODAL",
                        "GETREADER",
                        "GETAPPLYKEY",
                        "__GETREADERKEY",
                        "GETDOSETKEY",
                        "GETPREVALIDATE",
                        "GETPOSTVALIDATE",
                        "GETACTIVE",
                        "READVAR",
                        "READKILL",
                        "__KILLREAD",
                        "READUPDATED",
                        "UPDATED",
                        "READEXIT",
                        "READINSERT",
                        "READFORMAT",
                        "__SETFORMAT",
                        "READKEY",
                        "READSTATS",
                        "__GET",
                        "__GETA",
                        "RANGECHECK",
                        "__GETLISTACTIVE",
                        "__GETLISTLAST",
                        "__GETLISTSETACTIVE",
                        "HB_GETREADVAR",
                        "GETCLRPAIR",
                        "GETPAIRPOS",
                        "GETPAIRLEN",
                        "GETCLRFORE",
                        "GETCLRBACK",
                        "SHOWGETMSG",
                        "ERASEGETMSG",
                        "__XSAVEGETCHAR",
                        "__XSAVEGETATTR",
                        "__XSAVEGETCOLOR",
                        "GETE",
                        "__XHELP",
                        "ACCELERATOR",
                        "HITTEST"});
    // The hook makes GETLIST a public variable holding an empty array when a program starts. The
    // GET commands add get objects to it, and READMODAL receives it as its list. SAVEGETS in getct
    // swaps it for a fresh empty array. __GETLISTACTIVE and __GETLISTLAST return s_aGetList
    // instead, which is the list of the READ in progress and separate from this variable.
    addInitHook([] {
      // An array rather than NIL, so the HB_ISARRAY checks in COUNTGETS and GetAt find a list with
      // zero gets from the start.
      callFunction("__MVPUBLIC", {Value::string("GETLIST")});
      callFunction("__MVPUT", {Value::string("GETLIST"), newArray(0)});
    });
  }
};
// Constructing this instance performs the registration and installs the hook.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

// The Get class: one edited value on the screen. Its buffer is the value
// through the picture (function letters after "@", then the mask); keys edit
// the buffer and assign() writes the value back through the get's block.
// Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// New fills the buffer unfocused, so display-only picture functions apply. setFocus re-parses the
// picture and rebuilds the buffer through putMask in edit mode, which drops Z, B, (, X and C and
// cuts the functions at S. For example, "@!S10 XXXX" gives functions "!S10", mask "XXXX", a
// 10-column window and edit functions "!". A D or E function, or an unmasked date, turns the date
// format into a mask, so "dd/mm/yyyy" gives "99/99/9999". Keys change only buffer, pos and the
// flags; the value changes only through assign, undo or varPut.
const char* const kSource = R"PRG(#include "hbclass.ch"
#include "set.ch"

#define GE_NOEXIT 0

CREATE CLASS Get
   VAR block
   VAR cargo
   VAR col
   VAR exitState
   VAR name
   VAR postBlock
   VAR preBlock
   VAR reader
   VAR row
   VAR subscript
   VAR decPos
   VAR hasFocus INIT .F.
   VAR original
   VAR rejected INIT .F.
   VAR typeOut INIT .F.
   VAR type
   VAR buffer
   VAR changed INIT .F.
   VAR clear INIT .F.
   VAR minus INIT .F.
   VAR pos
   VAR control
   VAR message INIT ""
   VAR caption INIT ""
   VAR capRow INIT 0
   VAR capCol INIT 0
   VAR cColorSpec
   VAR cPicture
   VAR cPicFunc INIT ""
   VAR cPicMask INIT ""
   VAR lEdit INIT .F.
   VAR nDispLen
   VAR nDispPos INIT 1
   VAR nMaxLen
   VAR nMaxEdit
   VAR lPicComplex INIT .F.
   VAR lCleanZero INIT .F.

   METHOD New( nRow, nCol, bVarBlock, cVarName, cPicture, cColorSpec )
   METHOD assign()
   METHOD badDate()
   METHOD display()
   METHOD colorDisp( cColorSpec )
   METHOD killFocus()
   METHOD reset()
   METHOD setFocus()
   METHOD undo()
   METHOD unTransform()
   METHOD updateBuffer()
   METHOD varGet()
   METHOD varPut( xValue )
   METHOD end()
   METHOD home()
   METHOD left()
   METHOD right()
   METHOD toDecPos()
   METHOD wordLeft()
   METHOD wordRight()
   METHOD backSpace()
   METHOD delete()
   METHOD delEnd()
   METHOD delLeft()
   METHOD delRight()
   METHOD delWordLeft()
   METHOD delWordRight()
   METHOD insert( cChar )
   METHOD overStrike( cChar )
   METHOD hitTest( nMRow, nMCol )
   METHOD colorSpec()
   METHOD picture()
   METHOD isEditable( nPos )
   METHOD input( cChar )
   METHOD putMask( xValue, lEdit )
   METHOD firstEditable()
   METHOD lastEditable()
   METHOD deleteAll()
   METHOD parsePicture()
   METHOD moveRight( lDisplay )
ENDCLASS

// Access/assign pairs whose assign does more than store.
INIT PROCEDURE GetClassAssigns()
   LOCAL h := __LkClsHandle( Get() )
   __LkClsMethod( h, "_colorSpec", "GET_SETCOLORSPEC" )
   __LkClsMethod( h, "_picture", "GET_SETPICTURE" )
   RETURN

METHOD New( nRow, nCol, bVarBlock, cVarName, cPicture, cColorSpec ) CLASS Get
   LOCAL cClr
   IF HB_ISNIL( nRow ) ; nRow := Row() ; ENDIF
   IF HB_ISNIL( nCol ) ; nCol := Col() ; ENDIF
   IF HB_ISNIL( cColorSpec )
      cClr := SetColor()
      cColorSpec := hb_ColorIndex( cClr, 4 ) + "," + hb_ColorIndex( cClr, 1 )
   ENDIF
   ::row := nRow
   ::col := nCol
   ::block := bVarBlock
   ::name := cVarName
   ::cPicture := cPicture
   ::exitState := GE_NOEXIT
   ::capRow := nRow
   ::capCol := nCol
   SetColorSpec( Self, cColorSpec )
   ::parsePicture()
   ::buffer := ::putMask( ::varGet(), .F. )
   ::type := ValType( ::varGet() )
   ::nMaxLen := Len( ::buffer )
   ::nDispLen := iif( HB_ISNIL( ::nDispLen ), ::nMaxLen, ::nDispLen )
   RETURN Self

FUNCTION GET_SETCOLORSPEC( cSpec )
   SetColorSpec( QSelf(), cSpec )
   RETURN cSpec

// Four colours: unselected, selected, caption, accelerator; missing ones
// come from the ones before or from SETCOLOR.
STATIC PROCEDURE SetColorSpec( oGet, cSpec )
   LOCAL c1, c2, c3, c4
   IF HB_ISSTRING( cSpec )
      c1 := hb_ColorIndex( cSpec, 0 )
      c2 := hb_ColorIndex( cSpec, 1 )
      c3 := hb_ColorIndex( cSpec, 2 )
      c4 := hb_ColorIndex( cSpec, 3 )
      IF Empty( c1 ) ; c1 := hb_ColorIndex( SetColor(), 4 ) ; ENDIF
      IF Empty( c2 ) ; c2 := c1 ; ENDIF
      IF Empty( c3 ) ; c3 := hb_ColorIndex( SetColor(), 0 ) ; ENDIF
      IF Empty( c4 ) ; c4 := c3 ; ENDIF
      oGet:cColorSpec := c1 + "," + c2 + "," + c3 + "," + c4
   ENDIF
   RETURN

METHOD colorSpec() CLASS Get
   RETURN ::cColorSpec

METHOD picture() CLASS Get
   RETURN ::cPicture

FUNCTION GET_SETPICTURE( cPic )
   LOCAL Self := QSelf()
   ::cPicture := cPic
   ::parsePicture()
   IF ::hasFocus
      ::buffer := ::putMask( ::varGet(), .T. )
      ::nMaxLen := Len( ::buffer )
   ENDIF
   RETURN cPic

// Splits the picture into its function letters and its mask; a get without
// a mask of its own takes one made from the value.
METHOD parsePicture() CLASS Get
   LOCAL cPic := ::cPicture, nAt, xValue, cType, cNum, n, cFmt
   ::cPicFunc := ""
   ::cPicMask := ""
   ::nDispLen := NIL
   IF HB_ISSTRING( cPic )
      IF Left( cPic, 1 ) == "@"
         nAt := At( " ", cPic )
         IF nAt == 0
            ::cPicFunc := Upper( SubStr( cPic, 2 ) )
         ELSE
            ::cPicFunc := Upper( SubStr( cPic, 2, nAt - 2 ) )
            ::cPicMask := SubStr( cPic, nAt + 1 )
         ENDIF
      ELSE
         ::cPicMask := cPic
      ENDIF
   ENDIF
   IF ( nAt := At( "S", ::cPicFunc ) ) > 0
      n := Val( SubStr( ::cPicFunc, nAt + 1 ) )
      IF n > 0
         ::nDispLen := n
      ENDIF
   ENDIF
   ::lCleanZero := "Z" $ ::cPicFunc
   IF "D" $ ::cPicFunc .OR. "E" $ ::cPicFunc
      cFmt := Set( _SET_DATEFORMAT )
      ::cPicMask := ""
      FOR n := 1 TO Len( cFmt )
         ::cPicMask += iif( SubStr( cFmt, n, 1 ) $ "yYmMdD", "9", SubStr( cFmt, n, 1 ) )
      NEXT
   ENDIF
   xValue := ::varGet()
   cType := ValType( xValue )
   IF Empty( ::cPicMask )
      DO CASE
      CASE cType == "N"
         cNum := Str( xValue )
         ::cPicMask := ""
         FOR n := 1 TO Len( cNum )
            ::cPicMask += iif( SubStr( cNum, n, 1 ) == ".", ".", "9" )
         NEXT
      CASE cType == "D"
         cFmt := Set( _SET_DATEFORMAT )
         FOR n := 1 TO Len( cFmt )
            ::cPicMask += iif( SubStr( cFmt, n, 1 ) $ "yYmMdD", "9", SubStr( cFmt, n, 1 ) )
         NEXT
      CASE cType == "L"
         ::cPicMask := "L"
      CASE cType == "C"
         ::cPicMask := ""
      ENDCASE
   ENDIF
   RETURN Self

// The edit text of a value through the picture.
METHOD putMask( xValue, lEdit ) CLASS Get
   LOCAL cType := ValType( xValue ), cBuf, cPic, n, cFunc
   IF HB_ISNIL( lEdit ) ; lEdit := ::hasFocus ; ENDIF
   cFunc := ::cPicFunc
   IF lEdit
      // while editing, zeros show and the displayed-only functions step aside
      cFunc := StrTran( StrTran( StrTran( cFunc, "Z", "" ), "B", "" ), "(", "" )
      cFunc := StrTran( cFunc, "X", "" )
      cFunc := StrTran( cFunc, "C", "" )
   ENDIF
   n := At( "S", cFunc )
   IF n > 0
      cFunc := Left( cFunc, n - 1 )
   ENDIF
   cPic := iif( Empty( cFunc ), "", "@" + cFunc + " " ) + ::cPicMask
   IF cType == "C" .AND. Empty( ::cPicMask )
      cBuf := Transform( xValue, iif( Empty( cFunc ), "", "@" + cFunc ) )
   ELSEIF cType $ "CNDL"
      cBuf := Transform( xValue, cPic )
   ELSE
      cBuf := ""
   ENDIF
   IF cType == "N" .AND. lEdit .AND. xValue == 0 .AND. "Z" $ ::cPicFunc
      cBuf := Space( Len( cBuf ) )
   ENDIF
   RETURN cBuf

METHOD isEditable( nPos ) CLASS Get
   LOCAL c
   IF Empty( ::cPicMask )
      RETURN nPos >= 1 .AND. nPos <= ::nMaxLen
   ENDIF
   IF nPos < 1 .OR. nPos > Len( ::cPicMask )
      RETURN .F.
   ENDIF
   c := Upper( SubStr( ::cPicMask, nPos, 1 ) )
   IF ::type == "D"
      RETURN c == "9"
   ENDIF
   IF ::type == "N"
      RETURN c $ "9#$*"
   ENDIF
   RETURN c $ "ANX9#!LY"

METHOD firstEditable() CLASS Get
   LOCAL n
   FOR n := 1 TO ::nMaxLen
      IF ::isEditable( n )
         RETURN n
      ENDIF
   NEXT
   RETURN 0

METHOD lastEditable() CLASS Get
   LOCAL n
   FOR n := ::nMaxLen TO 1 STEP -1
      IF ::isEditable( n )
         RETURN n
      ENDIF
   NEXT
   RETURN 0

METHOD varGet() CLASS Get
   LOCAL xValue, aSub, n
   IF HB_ISBLOCK( ::block )
      xValue := Eval( ::block )
      IF HB_ISARRAY( ::subscript ) .AND. ! Empty( ::subscript )
         aSub := ::subscript
         FOR n := 1 TO Len( aSub )
            xValue := xValue[ aSub[ n ] ]
         NEXT
      ENDIF
   ENDIF
   RETURN xValue

METHOD varPut( xValue ) CLASS Get
   LOCAL aSub, xArr, n
   IF HB_ISBLOCK( ::block ) .AND. PCount() >= 1
      IF HB_ISARRAY( ::subscript ) .AND. ! Empty( ::subscript )
         aSub := ::subscript
         xArr := Eval( ::block )
         FOR n := 1 TO Len( aSub ) - 1
            xArr := xArr[ aSub[ n ] ]
         NEXT
         xArr[ aSub[ Len( aSub ) ] ] := xValue
      ELSE
         Eval( ::block, xValue )
      ENDIF
   ENDIF
   RETURN xValue

METHOD display() CLASS Get
   LOCAL nOldCursor := SetCursor( 0 ), cClr, cText, nDisp
   IF HB_ISNIL( ::buffer )
      ::buffer := ::putMask( ::varGet(), ::hasFocus )
   ENDIF
   IF HB_ISNIL( ::nDispLen )
      ::nDispLen := Len( ::buffer )
   ENDIF
   IF ::hasFocus .AND. ! HB_ISNIL( ::pos )
      IF ::pos < ::nDispPos
         ::nDispPos := ::pos
      ELSEIF ::pos > ::nDispPos + ::nDispLen - 1
         ::nDispPos := ::pos - ::nDispLen + 1
      ENDIF
   ELSE
      ::nDispPos := 1
   ENDIF
   IF ::nDispPos < 1 ; ::nDispPos := 1 ; ENDIF
   nDisp := ::nDispPos
   cClr := hb_ColorIndex( ::cColorSpec, iif( ::hasFocus, 1, 0 ) )
   IF ! Empty( ::caption )
      DispOutAt( ::capRow, ::capCol, StrTran( ::caption, "&", "" ), hb_ColorIndex( ::cColorSpec, 2 ) )
   ENDIF
   cText := SubStr( ::buffer, nDisp, ::nDispLen )
   cText := PadR( cText, Min( ::nDispLen, Len( ::buffer ) ) )
   IF ::hasFocus .AND. ::type == "N" .AND. ::minus .AND. ! ( "-" $ cText ) .AND. ::lEdit
      // a minus typed before the digits shows left of the first digit
   ENDIF
   DispOutAt( ::row, ::col, cText, cClr )
   IF ::hasFocus .AND. ! HB_ISNIL( ::pos )
      SetPos( ::row, ::col + ::pos - nDisp )
   ELSE
      SetPos( ::row, ::col + Len( cText ) )
   ENDIF
   SetCursor( nOldCursor )
   RETURN Self

METHOD colorDisp( cColorSpec ) CLASS Get
   SetColorSpec( Self, cColorSpec )
   ::display()
   RETURN Self

METHOD setFocus() CLASS Get
   LOCAL xValue
   IF ::hasFocus
      RETURN Self
   ENDIF
   xValue := ::varGet()
   ::hasFocus := .T.
   ::rejected := .F.
   ::typeOut := .F.
   ::original := xValue
   ::type := ValType( xValue )
   ::parsePicture()
   ::buffer := ::putMask( xValue, .T. )
   ::nMaxLen := Len( ::buffer )
   IF HB_ISNIL( ::nDispLen )
      ::nDispLen := ::nMaxLen
   ENDIF
   ::changed := .F.
   ::lEdit := .F.
   ::clear := "K" $ ::cPicFunc .OR. ::type == "N"
   ::exitState := GE_NOEXIT
   IF ::type == "N"
      ::decPos := At( ".", ::buffer )
      IF ::decPos == 0
         ::decPos := NIL
      ENDIF
      ::minus := xValue < 0
   ELSE
      ::decPos := NIL
      ::minus := .F.
   ENDIF
   ::pos := ::firstEditable()
   IF ::pos == 0
      ::typeOut := .T.
   ENDIF
   ::nDispPos := 1
   ::display()
   RETURN Self

METHOD killFocus() CLASS Get
   ::hasFocus := .F.
   ::pos := NIL
   ::clear := .F.
   ::minus := .F.
   ::changed := .F.
   ::decPos := NIL
   ::typeOut := .F.
   ::buffer := ::putMask( ::varGet(), .F. )
   ::display()
   RETURN Self

METHOD reset() CLASS Get
   IF ::hasFocus
      ::buffer := ::putMask( ::varGet(), .T. )
      ::pos := ::firstEditable()
      ::clear := "K" $ ::cPicFunc .OR. ::type == "N"
      ::lEdit := .F.
      ::typeOut := ( ::pos == 0 )
      ::display()
   ENDIF
   RETURN Self

METHOD undo() CLASS Get
   IF ::hasFocus
      ::varPut( ::original )
      ::reset()
      ::changed := .F.
   ENDIF
   RETURN Self

METHOD updateBuffer() CLASS Get
   IF ::hasFocus
      ::buffer := ::putMask( ::varGet(), .T. )
      ::display()
   ELSE
      ::varGet()
   ENDIF
   RETURN Self

METHOD assign() CLASS Get
   IF ::hasFocus
      ::varPut( ::unTransform() )
   ENDIF
   RETURN Self

// The value that the edit text stands for.
METHOD unTransform() CLASS Get
   LOCAL cBuf := ::buffer, xValue, n, c, cNum, lMinus
   IF ! HB_ISSTRING( cBuf )
      RETURN NIL
   ENDIF
   DO CASE
   CASE ::type == "C"
      IF "R" $ ::cPicFunc .AND. ! Empty( ::cPicMask )
         xValue := ""
         FOR n := 1 TO Len( cBuf )
            IF ::isEditable( n )
               xValue += SubStr( cBuf, n, 1 )
            ENDIF
         NEXT
         xValue := PadR( xValue, Len( ::original ) )
      ELSE
         xValue := cBuf
         IF Len( xValue ) < Len( ::original )
            xValue := PadR( xValue + SubStr( ::original, Len( xValue ) + 1 ), Len( ::original ) )
         ENDIF
      ENDIF
   CASE ::type == "N"
      cNum := ""
      lMinus := ::minus
      FOR n := 1 TO Len( cBuf )
         c := SubStr( cBuf, n, 1 )
         IF IsDigit( c )
            cNum += c
         ELSEIF c == "." .AND. ( ::decPos == n .OR. ( "E" $ ::cPicFunc ) )
            cNum += "."
         ELSEIF c == "," .AND. "E" $ ::cPicFunc .AND. ::decPos == n
            cNum += "."
         ELSEIF c == "-" .OR. c == "("
            lMinus := .T.
         ENDIF
      NEXT
      xValue := Val( cNum )
      IF lMinus
         xValue := -xValue
      ENDIF
   CASE ::type == "D"
      xValue := CToD( cBuf )
   CASE ::type == "L"
      xValue := Upper( AllTrim( cBuf ) )
      xValue := Left( xValue, 1 ) $ "YT"
   ENDCASE
   RETURN xValue

METHOD badDate() CLASS Get
   LOCAL cBuf
   IF ::hasFocus .AND. ::type == "D"
      cBuf := ::buffer
      IF Empty( CToD( cBuf ) )
         RETURN ! Empty( StrTran( StrTran( StrTran( cBuf, "/", "" ), ".", "" ), "-", "" ) )
      ENDIF
   ENDIF
   RETURN .F.

// A typed character as the mask at the cursor takes it, "" when refused.
METHOD input( cChar ) CLASS Get
   LOCAL cPic
   IF ::type == "N"
      IF cChar == "-"
         ::minus := .T.
         RETURN cChar
      ENDIF
      IF cChar == "+"
         ::minus := .F.
         RETURN ""
      ENDIF
      IF ! IsDigit( cChar ) .AND. ! ( cChar == " " )
         RETURN ""
      ENDIF
      RETURN cChar
   ENDIF
   IF ::type == "D"
      RETURN iif( IsDigit( cChar ), cChar, "" )
   ENDIF
   cPic := iif( Empty( ::cPicMask ), "X", Upper( SubStr( ::cPicMask, ::pos, 1 ) ) )
   IF ::type == "L" .AND. cPic $ "XL"
      cPic := "L"
   ENDIF
   DO CASE
   CASE cPic == "A"
      IF ! IsAlpha( cChar ) ; RETURN "" ; ENDIF
   CASE cPic == "N"
      IF ! IsAlpha( cChar ) .AND. ! IsDigit( cChar ) ; RETURN "" ; ENDIF
   CASE cPic == "9"
      IF ! IsDigit( cChar ) ; RETURN "" ; ENDIF
   CASE cPic == "#"
      IF ! IsDigit( cChar ) .AND. ! ( cChar $ " +-" ) ; RETURN "" ; ENDIF
   CASE cPic == "L"
      IF ! ( Upper( cChar ) $ "YNTF" ) ; RETURN "" ; ENDIF
      IF ::type == "L"
         cChar := iif( Upper( cChar ) $ "YT", iif( "Y" $ Upper( ::cPicMask ), "Y", "T" ), iif( "Y" $ Upper( ::cPicMask ), "N", "F" ) )
      ENDIF
      cChar := Upper( cChar )
   CASE cPic == "Y"
      IF ! ( Upper( cChar ) $ "YN" ) ; RETURN "" ; ENDIF
      cChar := Upper( cChar )
   CASE cPic == "!"
      cChar := Upper( cChar )
   ENDCASE
   IF "!" $ ::cPicFunc
      cChar := Upper( cChar )
   ENDIF
   RETURN cChar

// Empties the editable positions (a numeric get also drops its sign).
METHOD deleteAll() CLASS Get
   LOCAL n, cBuf := ::buffer
   FOR n := 1 TO Len( cBuf )
      IF ::isEditable( n )
         cBuf := Stuff( cBuf, n, 1, " " )
      ENDIF
   NEXT
   ::buffer := cBuf
   IF ::type == "N"
      ::minus := .F.
   ENDIF
   ::changed := .T.
   RETURN Self

METHOD overStrike( cChar ) CLASS Get
   RETURN PutChar( Self, cChar, .F. )

METHOD insert( cChar ) CLASS Get
   RETURN PutChar( Self, cChar, .T. )

// Typing one character at the cursor: checked against the picture, the
// buffer cleared first when the get still shows its original value; on
// insert the editable run that starts at the cursor shifts one place right.
STATIC FUNCTION PutChar( oGet, cChar, lInsert )
   LOCAL nLast, n, cBuf
   IF ! oGet:hasFocus .OR. ! HB_ISSTRING( cChar ) .OR. Len( cChar ) == 0
      RETURN oGet
   ENDIF
   cChar := Left( cChar, 1 )
   IF oGet:type == "N" .AND. ! oGet:lEdit .AND. oGet:clear
      oGet:pos := oGet:firstEditable()
   ENDIF
   IF oGet:pos == 0 .OR. oGet:pos > oGet:nMaxLen
      oGet:typeOut := .T.
      RETURN oGet
   ENDIF
   cChar := oGet:input( cChar )
   IF cChar == ""
      oGet:rejected := .T.
      oGet:display()
      RETURN oGet
   ENDIF
   oGet:rejected := .F.
   IF oGet:clear .AND. oGet:pos == oGet:firstEditable()
      oGet:deleteAll()
      oGet:clear := .F.
   ENDIF
   oGet:lEdit := .T.
   cBuf := oGet:buffer
   IF lInsert
      nLast := oGet:pos
      DO WHILE nLast < oGet:nMaxLen .AND. oGet:isEditable( nLast + 1 )
         nLast++
      ENDDO
      FOR n := nLast TO oGet:pos + 1 STEP -1
         cBuf := Stuff( cBuf, n, 1, SubStr( cBuf, n - 1, 1 ) )
      NEXT
   ENDIF
   oGet:buffer := Stuff( cBuf, oGet:pos, 1, cChar )
   oGet:changed := .T.
   oGet:moveRight( .F. )
   oGet:display()
   RETURN oGet

// Moves to the next editable position; past the last one the get is typed out.
METHOD moveRight( lDisplay ) CLASS Get
   LOCAL n
   FOR n := ::pos + 1 TO ::nMaxLen
      IF ::isEditable( n )
         ::pos := n
         IF lDisplay
            ::display()
         ENDIF
         RETURN .T.
      ENDIF
   NEXT
   ::typeOut := .T.
   RETURN .F.

METHOD right() CLASS Get
   IF ::hasFocus
      ::typeOut := .F.
      ::moveRight( .T. )
   ENDIF
   RETURN Self

METHOD left() CLASS Get
   LOCAL n
   IF ::hasFocus
      ::typeOut := .F.
      FOR n := ::pos - 1 TO 1 STEP -1
         IF ::isEditable( n )
            ::pos := n
            ::display()
            RETURN Self
         ENDIF
      NEXT
      ::typeOut := .T.
   ENDIF
   RETURN Self

METHOD home() CLASS Get
   IF ::hasFocus
      ::pos := ::firstEditable()
      ::typeOut := .F.
      ::display()
   ENDIF
   RETURN Self

METHOD end() CLASS Get
   LOCAL n, nLast
   IF ::hasFocus
      // just past the last non-blank, but never beyond the last editable place
      nLast := ::lastEditable()
      FOR n := Len( RTrim( ::buffer ) ) + 1 TO 1 STEP -1
         IF n <= nLast .AND. ::isEditable( n )
            EXIT
         ENDIF
      NEXT
      ::pos := Max( Min( n, nLast ), ::firstEditable() )
      ::typeOut := .F.
      ::display()
   ENDIF
   RETURN Self

METHOD toDecPos() CLASS Get
   LOCAL nFirst
   IF ::hasFocus .AND. ::type == "N" .AND. ! HB_ISNIL( ::decPos )
      IF ::clear
         ::deleteAll()
         ::clear := .F.
      ENDIF
      // the integer part moves to the right of its field
      ::buffer := ::putMask( ::unTransform(), .T. )
      ::pos := ::decPos + 1
      ::lEdit := .T.
      ::changed := .T.
      ::display()
   ENDIF
   RETURN Self

METHOD wordLeft() CLASS Get
   LOCAL n
   IF ::hasFocus
      n := ::pos - 1
      DO WHILE n > 1 .AND. SubStr( ::buffer, n, 1 ) == " "
         n--
      ENDDO
      DO WHILE n > 1 .AND. !( SubStr( ::buffer, n - 1, 1 ) == " " )
         n--
      ENDDO
      IF n >= 1 .AND. ::isEditable( n )
         ::pos := n
      ENDIF
      ::display()
   ENDIF
   RETURN Self

METHOD wordRight() CLASS Get
   LOCAL n
   IF ::hasFocus
      n := ::pos
      DO WHILE n < ::nMaxLen .AND. !( SubStr( ::buffer, n, 1 ) == " " )
         n++
      ENDDO
      DO WHILE n < ::nMaxLen .AND. SubStr( ::buffer, n, 1 ) == " "
         n++
      ENDDO
      IF ::isEditable( n )
         ::pos := n
      ENDIF
      ::display()
   ENDIF
   RETURN Self

// Deletes the character at nPos, pulling the rest of its editable run left.
STATIC FUNCTION DelAt( oGet, nPos )
   LOCAL nLast := nPos, cBuf := oGet:buffer, n
   DO WHILE nLast < oGet:nMaxLen .AND. oGet:isEditable( nLast + 1 )
      nLast++
   ENDDO
   FOR n := nPos TO nLast - 1
      cBuf := Stuff( cBuf, n, 1, SubStr( cBuf, n + 1, 1 ) )
   NEXT
   oGet:buffer := Stuff( cBuf, nLast, 1, " " )
   oGet:changed := .T.
   oGet:lEdit := .T.
   RETURN NIL

METHOD backSpace() CLASS Get
   LOCAL nPos
   IF ::hasFocus
      nPos := ::pos
      ::left()
      IF ::pos < nPos
         ::delete()
      ENDIF
   ENDIF
   RETURN Self

METHOD delete() CLASS Get
   IF ::hasFocus .AND. ::pos >= 1 .AND. ::isEditable( ::pos )
      IF ::type == "N" .AND. SubStr( ::buffer, ::pos, 1 ) == "-"
         ::minus := .F.
      ENDIF
      ::clear := .F.
      DelAt( Self, ::pos )
      ::display()
   ENDIF
   RETURN Self

METHOD delLeft() CLASS Get
   RETURN ::backSpace()

METHOD delRight() CLASS Get
   RETURN ::delete()

METHOD delEnd() CLASS Get
   LOCAL n
   IF ::hasFocus
      FOR n := ::pos TO ::nMaxLen
         IF ::isEditable( n )
            ::buffer := Stuff( ::buffer, n, 1, " " )
         ENDIF
      NEXT
      ::changed := .T.
      ::lEdit := .T.
      ::clear := .F.
      ::display()
   ENDIF
   RETURN Self

METHOD delWordRight() CLASS Get
   LOCAL nCount := 0
   IF ::hasFocus
      ::clear := .F.
      DO WHILE nCount < ::nMaxLen .AND. !( SubStr( ::buffer, ::pos, 1 ) == " " )
         DelAt( Self, ::pos )
         nCount++
      ENDDO
      DO WHILE nCount < ::nMaxLen .AND. SubStr( ::buffer, ::pos, 1 ) == " " .AND. ! Empty( SubStr( ::buffer, ::pos ) )
         DelAt( Self, ::pos )
         nCount++
      ENDDO
      ::display()
   ENDIF
   RETURN Self

METHOD delWordLeft() CLASS Get
   LOCAL nPos
   IF ::hasFocus
      nPos := ::pos
      ::wordLeft()
      DO WHILE ::pos < nPos
         DelAt( Self, ::pos )
         nPos--
      ENDDO
      ::display()
   ENDIF
   RETURN Self

// 0 outside, -1025 on the edit field, -1026 on the caption (HTCLIENT/HTCAPTION).
METHOD hitTest( nMRow, nMCol ) CLASS Get
   IF nMRow == ::row .AND. nMCol >= ::col .AND. nMCol < ::col + iif( HB_ISNIL( ::nDispLen ), 0, ::nDispLen )
      RETURN -2049
   ENDIF
   IF ! Empty( ::caption ) .AND. nMRow == ::capRow .AND. nMCol >= ::capCol .AND. nMCol < ::capCol + Len( ::caption )
      RETURN -1025
   ENDIF
   RETURN 0

FUNCTION GetNew( nRow, nCol, bVarBlock, cVarName, cPicture, cColorSpec )
   RETURN Get():New( nRow, nCol, bVarBlock, cVarName, cPicture, cColorSpec )
)PRG";

// Pairs the name "getclass" with the text above. In that text, unTransform reads a numeric buffer
// by keeping its digits, taking the point only at decPos (or any point under E), and treating a
// "-" or "(" anywhere as negative. For example, "  -12.50" with decPos 6 gives -12.5. A character
// buffer with R keeps only the editable positions, padded to the original length.
const ScriptLibrary kLibrary{"getclass", kSource};

// Registers this library when the program starts, like the form library's registrar.
struct Registrar {
  // kLibrary is defined earlier in this translation unit, so it is initialised before this
  // constructor runs and its address can be passed directly.
  Registrar() {
    // GET is the class function made by CREATE CLASS Get; GETNEW is the function at the end of the
    // text, which only forwards to Get():New.
    registerScriptLibrary(&kLibrary, {
                        "GET",
                        "GETNEW"});
  }
};
// The single instance, whose construction performs the registration; the anonymous namespace keeps
// it private to this file.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

// Screen controls of a READ: check boxes, push buttons, radio buttons and
// their groups, list boxes (HBCHECKBOX, HBPUSHBUTTON, HBRADIOBUTTON,
// HBRADIOGROUP, HBLISTBOX and the functions that make them), scroll bars,
// and the reader that feeds keys to
// a get whose control one of them is (GUIREADER and its helpers). Their
// default colours come from the helpers of menu_more_colours.cpp.
// Written in the engine's language and compiled on first use.
#include "rtl/get_library.h"

namespace xb::rtl {
namespace {

// The script compiled for the "controls" library. GuiReader reads keys with Inkey( 0 ) until
// GuiApplyKey sets an exit state. A key of 0 counts as escape and ends the READ through ReadKill,
// and the loop repeats while GuiPostValidate rejects the value. select() on a group or list treats
// a number as a position only when that entry has no data; otherwise it matches data by type and
// value, then falls back to the position. With data { "a", NIL }, both select( "a" ) and select( 1
// ) choose item 1, and buffer becomes "a".
const char* const kSource = R"PRG(#include "hbclass.ch"
#include "inkey.ch"
#include "set.ch"

#define GE_NOEXIT   0
#define GE_UP       1
#define GE_DOWN     2
#define GE_TOP      3
#define GE_ENTER    5
#define GE_WRITE    6
#define GE_ESCAPE   7
#define GE_WHEN     8
#define GE_SHORTCUT 9

// Gives a control the focus or takes it away: on entry the new look shows
// before the focus block runs, on exit after it. lAlways: even when the
// control already is in that state.
STATIC FUNCTION FocusTo( oCtl, lFocus, lAlways )
   IF lAlways .OR. ! oCtl:hasFocus == lFocus
      oCtl:hasFocus := lFocus
      IF lFocus
         oCtl:display()
      ENDIF
      IF HB_ISBLOCK( oCtl:fBlock )
         Eval( oCtl:fBlock )
      ENDIF
      IF ! lFocus
         oCtl:display()
      ENDIF
   ENDIF
   RETURN oCtl

// Selects the item next to the current one of a group or list, if any.
STATIC FUNCTION StepItem( oCtl, nStep )
   IF iif( nStep > 0, oCtl:value < Len( oCtl:aItems ), oCtl:value > 1 )
      oCtl:select( oCtl:value + nStep )
   ENDIF
   RETURN oCtl

// A check box: a logical shown through a style of four characters (open,
// checked, unchecked, close) with a caption beside it.
CREATE CLASS HBCheckBox
   VAR buffer INIT .F.
   VAR capCol
   VAR capRow
   VAR caption INIT ""
   VAR cargo
   VAR col
   VAR colorSpec
   VAR fBlock
   VAR hasFocus INIT .F.
   VAR message INIT ""
   VAR row
   VAR sBlock
   VAR style INIT "[" + Chr( 251 ) + " ]"
   VAR typeOut INIT .F.
   VAR bitmaps
   METHOD New( nRow, nCol, cCaption )
   METHOD display()
   METHOD hitTest( nRow, nCol )
   METHOD killFocus()
   METHOD select( lState )
   METHOD setFocus()
ENDCLASS

METHOD New( nRow, nCol, cCaption ) CLASS HBCheckBox
   ::row := iif( HB_ISNUMERIC( nRow ), nRow, Row() )
   ::col := iif( HB_ISNUMERIC( nCol ), nCol, Col() )
   ::caption := iif( HB_ISSTRING( cCaption ), cCaption, "" )
   ::capRow := ::row
   ::capCol := ::col + 3 + 1
   ::colorSpec := CheckDefCo()
   RETURN Self

METHOD display() CLASS HBCheckBox
   LOCAL cStyle := PadR( ::style, 4 ), nOldRow := Row(), nOldCol := Col()
   DispBegin()
   DispOutAt( ::row, ::col, Left( cStyle, 1 ) + iif( ::buffer, SubStr( cStyle, 2, 1 ), SubStr( cStyle, 3, 1 ) ) + ;
              Right( cStyle, 1 ), hb_ColorIndex( ::colorSpec, iif( ::hasFocus, 1, 0 ) ) )
   IF ! Empty( ::caption )
      DispOutAt( ::capRow, ::capCol, StrTran( ::caption, "&", "" ), hb_ColorIndex( ::colorSpec, 2 ) )
   ENDIF
   DispEnd()
   SetPos( nOldRow, nOldCol )
   IF ::hasFocus
      SetPos( ::row, ::col + 1 )
   ENDIF
   RETURN Self

METHOD hitTest( nRow, nCol ) CLASS HBCheckBox
   IF nRow == ::row .AND. nCol >= ::col .AND. nCol < ::col + 3
      RETURN -2049
   ENDIF
   IF ! Empty( ::caption ) .AND. nRow == ::capRow .AND. nCol >= ::capCol .AND. nCol < ::capCol + Len( StrTran( ::caption, "&", "" ) )
      RETURN -1025
   ENDIF
   RETURN 0

METHOD killFocus() CLASS HBCheckBox
   RETURN FocusTo( Self, .F., .F. )

METHOD select( lState ) CLASS HBCheckBox
   LOCAL lOld := ::buffer
   ::buffer := iif( HB_ISLOGICAL( lState ), lState, ! ::buffer )
   IF ! lOld == ::buffer .AND. HB_ISBLOCK( ::sBlock )
      Eval( ::sBlock )
   ENDIF
   ::display()
   RETURN Self

METHOD setFocus() CLASS HBCheckBox
   RETURN FocusTo( Self, .T., .F. )

FUNCTION CheckBox( nRow, nCol, cCaption )
   RETURN HBCheckBox():New( nRow, nCol, cCaption )

// The check box of @ ... GET ... CHECKBOX.
FUNCTION _CheckBox_( lValue, cCaption, cMessage, cColor, bFBlock, bSBlock, cStyle, aBitmaps )
   LOCAL o := HBCheckBox():New( Row(), Col(), cCaption )
   o:buffer := iif( HB_ISLOGICAL( lValue ), lValue, .F. )
   IF HB_ISSTRING( cMessage ) ; o:message := cMessage ; ENDIF
   IF HB_ISSTRING( cColor ) ; o:colorSpec := cColor ; ENDIF
   o:fBlock := bFBlock
   o:sBlock := bSBlock
   IF HB_ISSTRING( cStyle ) ; o:style := cStyle ; ENDIF
   o:bitmaps := aBitmaps
   RETURN o

// A push button: a caption between the two characters of its style that
// runs its block when selected.
CREATE CLASS HBPushButton
   VAR buffer INIT .F.
   VAR capCol
   VAR capRow
   VAR caption INIT ""
   VAR cargo
   VAR col
   VAR colorSpec
   VAR fBlock
   VAR hasFocus INIT .F.
   VAR message INIT ""
   VAR row
   VAR sBlock
   VAR style INIT "<>"
   VAR typeOut INIT .F.
   VAR bitmap
   METHOD New( nRow, nCol, cCaption )
   METHOD display()
   METHOD hitTest( nRow, nCol )
   METHOD killFocus()
   METHOD select( nKey )
   METHOD setFocus()
ENDCLASS

METHOD New( nRow, nCol, cCaption ) CLASS HBPushButton
   ::row := iif( HB_ISNUMERIC( nRow ), nRow, Row() )
   ::col := iif( HB_ISNUMERIC( nCol ), nCol, Col() )
   ::caption := iif( HB_ISSTRING( cCaption ), cCaption, "" )
   ::capRow := ::row
   ::capCol := ::col
   ::colorSpec := ButtnDefCo()
   RETURN Self

METHOD display() CLASS HBPushButton
   LOCAL cText := StrTran( ::caption, "&", "" ), nOldRow := Row(), nOldCol := Col(), nClr
   IF Len( ::style ) == 2
      cText := Left( ::style, 1 ) + cText + Right( ::style, 1 )
   ENDIF
   nClr := iif( ::buffer, 2, iif( ::hasFocus, 1, 0 ) )
   DispOutAt( ::row, ::col, cText, hb_ColorIndex( ::colorSpec, nClr ) )
   SetPos( nOldRow, nOldCol )
   IF ::hasFocus
      SetPos( ::row, ::col + iif( Len( ::style ) == 2, 1, 0 ) )
   ENDIF
   RETURN Self

METHOD hitTest( nRow, nCol ) CLASS HBPushButton
   LOCAL nLen := Len( StrTran( ::caption, "&", "" ) ) + iif( Len( ::style ) == 2, 2, 0 )
   IF nRow == ::row .AND. nCol >= ::col .AND. nCol < ::col + nLen
      RETURN -2049
   ENDIF
   RETURN 0

METHOD killFocus() CLASS HBPushButton
   RETURN FocusTo( Self, .F., .F. )

METHOD select( nKey ) CLASS HBPushButton
   HB_ISNUMERIC( nKey )
   ::buffer := .T.
   ::display()
   IF HB_ISBLOCK( ::sBlock )
      Eval( ::sBlock )
   ENDIF
   ::buffer := .F.
   ::display()
   RETURN Self

METHOD setFocus() CLASS HBPushButton
   RETURN FocusTo( Self, .T., .F. )

FUNCTION PushButton( nRow, nCol, cCaption )
   RETURN HBPushButton():New( nRow, nCol, cCaption )

// The button of @ ... GET ... PUSHBUTTON.
FUNCTION _PushButt_( cCaption, cMessage, cColor, bFBlock, bSBlock, cStyle )
   LOCAL o := HBPushButton():New( Row(), Col(), cCaption )
   IF HB_ISSTRING( cMessage ) ; o:message := cMessage ; ENDIF
   IF HB_ISSTRING( cColor ) ; o:colorSpec := cColor ; ENDIF
   o:fBlock := bFBlock
   o:sBlock := bSBlock
   IF HB_ISSTRING( cStyle ) ; o:style := cStyle ; ENDIF
   RETURN o

// The reader of a get whose control is a check box or a button.
PROCEDURE GuiReader( oGet, oGetList, oMenu, aMsg )
   LOCAL oGui := oGet:control, nKey
   IF ! HB_ISOBJECT( oGui )
      GetReader( oGet, oGetList, oMenu, aMsg )
      RETURN
   ENDIF
   IF GuiPreValidate( oGet, oGui, aMsg )
      oGui:setFocus()
      DO WHILE oGet:exitState == GE_NOEXIT
         IF oGui:typeOut
            oGet:exitState := GE_ENTER
         ENDIF
         DO WHILE oGet:exitState == GE_NOEXIT
            nKey := Inkey( 0 )
            IF nKey == 0
               oGet:exitState := GE_ESCAPE
               ReadKill( .T. )
               EXIT
            ENDIF
            GuiApplyKey( oGet, oGui, oGetList, nKey, oMenu, aMsg )
         ENDDO
         IF ! GuiPostValidate( oGet, oGui, aMsg )
            oGet:exitState := GE_NOEXIT
         ENDIF
      ENDDO
      oGui:killFocus()
   ENDIF
   RETURN

PROCEDURE GuiApplyKey( oGet, oGui, oGetList, nKey, oMenu, aMsg )
   IF __GetReaderKey( oGet, nKey, oGetList, oMenu, aMsg )
      RETURN
   ENDIF
   DO CASE
   CASE oGui:ClassName() $ "HBRADIOGROUP,HBLISTBOX" .AND. ( nKey == K_UP .OR. nKey == K_LEFT )
      oGui:prevItem()
      oGet:varPut( oGui:buffer )
   CASE oGui:ClassName() $ "HBRADIOGROUP,HBLISTBOX" .AND. ( nKey == K_DOWN .OR. nKey == K_RIGHT .OR. nKey == K_SPACE )
      oGui:nextItem()
      oGet:varPut( oGui:buffer )
   CASE nKey == K_UP .OR. nKey == K_SH_TAB .OR. nKey == K_LEFT
      oGet:exitState := GE_UP
   CASE nKey == K_DOWN .OR. nKey == K_TAB .OR. nKey == K_RIGHT
      oGet:exitState := GE_DOWN
   CASE nKey == K_ENTER
      IF oGui:ClassName() == "HBPUSHBUTTON"
         oGui:select( nKey )
      ENDIF
      oGet:exitState := GE_ENTER
   CASE nKey == K_SPACE
      oGui:select()
      IF oGui:ClassName() == "HBCHECKBOX"
         oGet:varPut( oGui:buffer )
         oGet:changed := .T.
      ENDIF
   CASE nKey == K_ESC
      IF Set( _SET_ESCAPE )
         oGet:exitState := GE_ESCAPE
      ENDIF
   CASE nKey == K_PGUP .OR. nKey == K_PGDN .OR. nKey == K_CTRL_W
      oGet:exitState := GE_WRITE
   CASE nKey == K_CTRL_HOME
      oGet:exitState := GE_TOP
   ENDCASE
   RETURN

FUNCTION GuiPreValidate( oGet, oGui, aMsg )
   LOCAL lWhen := GetPreValidate( oGet, aMsg )
   IF HB_ISOBJECT( oGui )
      oGui:display()
   ENDIF
   RETURN lWhen

FUNCTION GuiPostValidate( oGet, oGui, aMsg )
   LOCAL lValid
   IF oGet:exitState == GE_ESCAPE
      RETURN .T.
   ENDIF
   IF HB_ISOBJECT( oGui ) .AND. oGui:ClassName() $ "HBCHECKBOX,HBRADIOGROUP,HBLISTBOX" .AND. ! oGet:varGet() == oGui:buffer
      oGet:varPut( oGui:buffer )
      ReadUpdated( .T. )
   ENDIF
   lValid := iif( HB_ISBLOCK( oGet:postBlock ), Eval( oGet:postBlock, oGet ), .T. )
   IF HB_ISOBJECT( oGui )
      oGui:display()
   ENDIF
   RETURN lValid

// A radio button: one choice of a group, shown through a style of four
// characters (open, on, off, close) and its caption.
CREATE CLASS HBRadioButton
   VAR buffer INIT .F.
   VAR capCol
   VAR capRow
   VAR caption INIT ""
   VAR cargo
   VAR col
   VAR colorSpec
   VAR data
   VAR fBlock
   VAR hasFocus INIT .F.
   VAR row
   VAR sBlock
   VAR style INIT "(* )"
   METHOD New( nRow, nCol, cCaption, xData )
   METHOD display()
   METHOD hitTest( nRow, nCol )
   METHOD isAccel( nKey )
   METHOD killFocus()
   METHOD select( lState )
   METHOD setFocus()
ENDCLASS

METHOD New( nRow, nCol, cCaption, xData ) CLASS HBRadioButton
   ::row := iif( HB_ISNUMERIC( nRow ), nRow, Row() )
   ::col := iif( HB_ISNUMERIC( nCol ), nCol, Col() )
   ::caption := iif( HB_ISSTRING( cCaption ), cCaption, "" )
   ::data := xData
   ::capRow := ::row
   ::capCol := ::col + 3 + 1
   ::colorSpec := RadItDefCo()
   RETURN Self

// Pairs: off, on, off with focus, on with focus, caption, its accelerator,
// the accelerator with focus.
METHOD display() CLASS HBRadioButton
   LOCAL cStyle := PadR( ::style, 4 ), nOldRow := Row(), nOldCol := Col()
   DispOutAt( ::row, ::col, Left( cStyle, 1 ) + iif( ::buffer, SubStr( cStyle, 2, 1 ), SubStr( cStyle, 3, 1 ) ) + ;
              Right( cStyle, 1 ), hb_ColorIndex( ::colorSpec, iif( ::buffer, 1, 0 ) + iif( ::hasFocus, 2, 0 ) ) )
   IF ! Empty( ::caption )
      DispOutAt( ::capRow, ::capCol, StrTran( ::caption, "&", "" ), hb_ColorIndex( ::colorSpec, 4 ) )
   ENDIF
   SetPos( nOldRow, nOldCol )
   RETURN Self

METHOD hitTest( nRow, nCol ) CLASS HBRadioButton
   IF nRow == ::row .AND. nCol >= ::col .AND. nCol < ::col + 3
      RETURN -2049
   ENDIF
   RETURN 0

METHOD isAccel( nKey ) CLASS HBRadioButton
   LOCAL nAt := At( "&", ::caption )
   RETURN nAt > 0 .AND. nKey >= 32 .AND. nKey <= 255 .AND. Upper( Chr( nKey ) ) == Upper( SubStr( ::caption, nAt + 1, 1 ) )

METHOD killFocus() CLASS HBRadioButton
   ::hasFocus := .F.
   ::display()
   RETURN Self

METHOD select( lState ) CLASS HBRadioButton
   ::buffer := iif( HB_ISLOGICAL( lState ), lState, ! ::buffer )
   IF HB_ISBLOCK( ::sBlock )
      Eval( ::sBlock )
   ENDIF
   RETURN Self

METHOD setFocus() CLASS HBRadioButton
   ::hasFocus := .T.
   ::display()
   RETURN Self

FUNCTION RadioButton( nRow, nCol, cCaption, xData )
   RETURN HBRadioButton():New( nRow, nCol, cCaption, xData )

FUNCTION RadioButto( nRow, nCol, cCaption, xData )
   RETURN HBRadioButton():New( nRow, nCol, cCaption, xData )

// A group of radio buttons in a box: one of them is on; buffer is its data
// (or its number when it has none).
CREATE CLASS HBRadioGroup
   VAR aItems INIT {}
   VAR bottom
   VAR buffer
   VAR capCol
   VAR capRow
   VAR caption INIT ""
   VAR cargo
   VAR coldBox INIT Chr( 218 ) + Chr( 196 ) + Chr( 191 ) + Chr( 179 ) + Chr( 217 ) + Chr( 196 ) + Chr( 192 ) + Chr( 179 )
   VAR colorSpec
   VAR fBlock
   VAR hasFocus INIT .F.
   VAR hotBox INIT Chr( 201 ) + Chr( 205 ) + Chr( 187 ) + Chr( 186 ) + Chr( 188 ) + Chr( 205 ) + Chr( 200 ) + Chr( 186 )
   VAR left
   VAR message INIT ""
   VAR right
   VAR top
   VAR typeOut INIT .F.
   VAR value INIT 0
   VAR textValue INIT ""
   METHOD New( nTop, nLeft, nBottom, nRight )
   METHOD addItem( oRadio )
   METHOD getItem( nPos )
   METHOD itemCount()
   METHOD display()
   METHOD select( xValue )
   METHOD nextItem()
   METHOD prevItem()
   METHOD getAccel( nKey )
   METHOD killFocus()
   METHOD setFocus()
ENDCLASS

METHOD New( nTop, nLeft, nBottom, nRight ) CLASS HBRadioGroup
   ::top := nTop
   ::left := nLeft
   ::bottom := nBottom
   ::right := nRight
   ::capRow := nTop
   ::capCol := nLeft + 2
   ::colorSpec := RadGrDefCo()
   ::aItems := {}
   RETURN Self

METHOD addItem( oRadio ) CLASS HBRadioGroup
   AAdd( ::aItems, oRadio )
   RETURN Self

METHOD getItem( nPos ) CLASS HBRadioGroup
   RETURN iif( HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aItems ), ::aItems[ nPos ], NIL )

METHOD itemCount() CLASS HBRadioGroup
   RETURN Len( ::aItems )

METHOD display() CLASS HBRadioGroup
   LOCAL n, nOldRow := Row(), nOldCol := Col()
   DispBegin()
   IF HB_ISNUMERIC( ::top ) .AND. HB_ISNUMERIC( ::bottom )
      DispBox( ::top, ::left, ::bottom, ::right, iif( ::hasFocus, ::hotBox, ::coldBox ), hb_ColorIndex( ::colorSpec, 0 ) )
   ENDIF
   IF ! Empty( ::caption )
      DispOutAt( ::capRow, ::capCol, StrTran( ::caption, "&", "" ), hb_ColorIndex( ::colorSpec, 1 ) )
   ENDIF
   FOR n := 1 TO Len( ::aItems )
      ::aItems[ n ]:buffer := ( n == ::value )
      ::aItems[ n ]:hasFocus := ::hasFocus .AND. n == ::value
      ::aItems[ n ]:display()
   NEXT
   DispEnd()
   SetPos( nOldRow, nOldCol )
   RETURN Self

// SELECT( nPos | xData ): turns one button on.
METHOD select( xValue ) CLASS HBRadioGroup
   LOCAL n := 0
   IF HB_ISNUMERIC( xValue ) .AND. xValue >= 1 .AND. xValue <= Len( ::aItems ) .AND. HB_ISNIL( ::aItems[ xValue ]:data )
      n := xValue
   ELSE
      n := AScan( ::aItems, {| o | ! HB_ISNIL( o:data ) .AND. ValType( o:data ) == ValType( xValue ) .AND. o:data == xValue } )
      IF n == 0 .AND. HB_ISNUMERIC( xValue ) .AND. xValue >= 1 .AND. xValue <= Len( ::aItems )
         n := xValue
      ENDIF
   ENDIF
   IF n > 0
      ::value := n
      ::buffer := iif( HB_ISNIL( ::aItems[ n ]:data ), n, ::aItems[ n ]:data )
      ::textValue := StrTran( ::aItems[ n ]:caption, "&", "" )
      ::display()
   ENDIF
   RETURN Self

METHOD nextItem() CLASS HBRadioGroup
   RETURN StepItem( Self, 1 )

METHOD prevItem() CLASS HBRadioGroup
   RETURN StepItem( Self, -1 )

METHOD getAccel( nKey ) CLASS HBRadioGroup
   RETURN AScan( ::aItems, {| o | o:isAccel( nKey ) } )

METHOD killFocus() CLASS HBRadioGroup
   RETURN FocusTo( Self, .F., .T. )

METHOD setFocus() CLASS HBRadioGroup
   RETURN FocusTo( Self, .T., .T. )

FUNCTION RadioGroup( nTop, nLeft, nBottom, nRight )
   RETURN HBRadioGroup():New( nTop, nLeft, nBottom, nRight )

// The group of @ ... GET ... RADIOGROUP.
FUNCTION _RadioGrp_( nTop, nLeft, nBottom, nRight, xValue, aItems, cCaption, cMessage, cColor, bFBlock )
   LOCAL o := HBRadioGroup():New( nTop, nLeft, nBottom, nRight ), n
   IF HB_ISSTRING( cCaption ) ; o:caption := cCaption ; ENDIF
   IF HB_ISSTRING( cMessage ) ; o:message := cMessage ; ENDIF
   IF HB_ISSTRING( cColor ) ; o:colorSpec := cColor ; ENDIF
   o:fBlock := bFBlock
   IF HB_ISARRAY( aItems )
      FOR n := 1 TO Len( aItems )
         o:addItem( aItems[ n ] )
      NEXT
   ENDIF
   o:select( xValue )
   RETURN o

// A scroll bar: a track with a thumb whose place shows where `current`
// stands between 1 and `total`.
CREATE CLASS HBScrollBar
   VAR barLength
   VAR cargo
   VAR colorSpec
   VAR current INIT 1
   VAR end
   VAR offset
   VAR orient
   VAR sBlock
   VAR start
   VAR style
   VAR thumbPos INIT 1
   VAR total INIT 1
   METHOD New( nStart, nEnd, nOffset, bSBlock, nOrient )
   METHOD display()
   METHOD update()
   METHOD hitTest( nRow, nCol )
ENDCLASS

METHOD New( nStart, nEnd, nOffset, bSBlock, nOrient ) CLASS HBScrollBar
   ::start := nStart
   ::end := nEnd
   ::offset := nOffset
   ::sBlock := bSBlock
   ::orient := iif( HB_ISNUMERIC( nOrient ), nOrient, 1 )
   ::barLength := nEnd - nStart - 1
   ::colorSpec := hb_ColorIndex( SetColor(), 4 ) + "," + hb_ColorIndex( SetColor(), 1 )
   ::style := iif( ::orient == 1, Chr( 24 ) + Chr( 177 ) + Chr( 178 ) + Chr( 25 ), Chr( 27 ) + Chr( 177 ) + Chr( 178 ) + Chr( 26 ) )
   RETURN Self

METHOD update() CLASS HBScrollBar
   LOCAL nLen := Max( 1, ::barLength )
   IF ::total <= 1
      ::thumbPos := 1
   ELSE
      ::thumbPos := Min( nLen, Max( 1, Round( ( ::current - 1 ) * ( nLen - 1 ) / ( ::total - 1 ), 0 ) + 1 ) )
   ENDIF
   RETURN ::display()

METHOD display() CLASS HBScrollBar
   LOCAL n, cTrack := SubStr( ::style, 2, 1 ), cThumb := SubStr( ::style, 3, 1 ), cClr := hb_ColorIndex( ::colorSpec, 0 )
   LOCAL nOldRow := Row(), nOldCol := Col()
   DispBegin()
   FOR n := 0 TO ::end - ::start
      IF ::orient == 1
         DispOutAt( ::start + n, ::offset, iif( n == 0, Left( ::style, 1 ), iif( n == ::end - ::start, Right( ::style, 1 ), ;
                    iif( n == ::thumbPos, cThumb, cTrack ) ) ), cClr )
      ELSE
         DispOutAt( ::offset, ::start + n, iif( n == 0, Left( ::style, 1 ), iif( n == ::end - ::start, Right( ::style, 1 ), ;
                    iif( n == ::thumbPos, cThumb, cTrack ) ) ), cClr )
      ENDIF
   NEXT
   DispEnd()
   SetPos( nOldRow, nOldCol )
   RETURN Self

METHOD hitTest( nRow, nCol ) CLASS HBScrollBar
   LOCAL nAt := iif( ::orient == 1, nRow, nCol ), nOther := iif( ::orient == 1, nCol, nRow )
   IF nOther != ::offset .OR. nAt < ::start .OR. nAt > ::end
      RETURN 0
   ENDIF
   RETURN nAt - ::start + 1

FUNCTION ScrollBar( nStart, nEnd, nOffset, bSBlock, nOrient )
   RETURN HBScrollBar():New( nStart, nEnd, nOffset, bSBlock, nOrient )

// A list box: items (a text and an optional value each) in a region of the
// screen, one of them selected; buffer is its value (or its number).
CREATE CLASS HBListBox
   VAR aItems INIT {}
   VAR bottom
   VAR buffer
   VAR capCol
   VAR capRow
   VAR caption INIT ""
   VAR cargo
   VAR colorSpec
   VAR dropDown INIT .F.
   VAR fBlock
   VAR hasFocus INIT .F.
   VAR isOpen INIT .T.
   VAR left
   VAR message INIT ""
   VAR right
   VAR sBlock
   VAR textValue INIT ""
   VAR top
   VAR topItem INIT 1
   VAR typeOut INIT .F.
   VAR value INIT 0
   METHOD New( nTop, nLeft, nBottom, nRight, lDropDown )
   METHOD addItem( cText, xData )
   METHOD delItem( nPos )
   METHOD insItem( nPos, cText, xData )
   METHOD getItem( nPos )
   METHOD getText( nPos )
   METHOD getData( nPos )
   METHOD findText( cText )
   METHOD findData( xData )
   METHOD itemCount()
   METHOD display()
   METHOD select( xValue )
   METHOD nextItem()
   METHOD prevItem()
   METHOD killFocus()
   METHOD setFocus()
   METHOD hitTest( nRow, nCol )
ENDCLASS

METHOD New( nTop, nLeft, nBottom, nRight, lDropDown ) CLASS HBListBox
   ::top := nTop
   ::left := nLeft
   ::bottom := nBottom
   ::right := nRight
   ::dropDown := HB_ISLOGICAL( lDropDown ) .AND. lDropDown
   ::isOpen := ! ::dropDown
   ::capRow := nTop
   ::capCol := nLeft
   ::colorSpec := iif( ::dropDown, ComboDefCo(), ListBDefCo() )
   ::aItems := {}
   RETURN Self

METHOD addItem( cText, xData ) CLASS HBListBox
   AAdd( ::aItems, { iif( HB_ISSTRING( cText ), cText, "" ), xData } )
   RETURN Self

METHOD delItem( nPos ) CLASS HBListBox
   IF nPos >= 1 .AND. nPos <= Len( ::aItems )
      hb_ADel( ::aItems, nPos, .T. )
      IF ::value > Len( ::aItems )
         ::value := Len( ::aItems )
      ENDIF
   ENDIF
   RETURN Self

METHOD insItem( nPos, cText, xData ) CLASS HBListBox
   IF nPos >= 1 .AND. nPos <= Len( ::aItems ) + 1
      hb_AIns( ::aItems, nPos, { cText, xData }, .T. )
   ENDIF
   RETURN Self

METHOD getItem( nPos ) CLASS HBListBox
   RETURN iif( HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aItems ), ::aItems[ nPos ], NIL )

METHOD getText( nPos ) CLASS HBListBox
   RETURN iif( HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aItems ), ::aItems[ nPos ][ 1 ], NIL )

METHOD getData( nPos ) CLASS HBListBox
   RETURN iif( HB_ISNUMERIC( nPos ) .AND. nPos >= 1 .AND. nPos <= Len( ::aItems ), ::aItems[ nPos ][ 2 ], NIL )

METHOD findText( cText ) CLASS HBListBox
   RETURN AScan( ::aItems, {| a | a[ 1 ] = cText } )

METHOD findData( xData ) CLASS HBListBox
   RETURN AScan( ::aItems, {| a | ValType( a[ 2 ] ) == ValType( xData ) .AND. a[ 2 ] == xData } )

METHOD itemCount() CLASS HBListBox
   RETURN Len( ::aItems )

METHOD display() CLASS HBListBox
   LOCAL nRows := ::bottom - ::top + 1, n, i, nWidth := ::right - ::left + 1, nOldRow := Row(), nOldCol := Col()
   IF ::value > 0
      IF ::value < ::topItem
         ::topItem := ::value
      ELSEIF ::value > ::topItem + nRows - 1
         ::topItem := ::value - nRows + 1
      ENDIF
   ENDIF
   DispBegin()
   FOR i := 0 TO nRows - 1
      n := ::topItem + i
      // pairs: items, the selected one, items with focus, the selected one with focus
      DispOutAt( ::top + i, ::left, PadR( iif( n <= Len( ::aItems ), ::aItems[ n ][ 1 ], "" ), nWidth ), ;
                 hb_ColorIndex( ::colorSpec, iif( n == ::value, 1, 0 ) + iif( ::hasFocus, 2, 0 ) ) )
   NEXT
   DispEnd()
   SetPos( nOldRow, nOldCol )
   RETURN Self

METHOD select( xValue ) CLASS HBListBox
   LOCAL n := 0
   IF HB_ISNUMERIC( xValue ) .AND. xValue >= 1 .AND. xValue <= Len( ::aItems ) .AND. HB_ISNIL( ::aItems[ xValue ][ 2 ] )
      n := xValue
   ELSEIF HB_ISSTRING( xValue ) .AND. ::findData( xValue ) == 0
      n := ::findText( xValue )
   ELSE
      n := ::findData( xValue )
      IF n == 0 .AND. HB_ISNUMERIC( xValue ) .AND. xValue >= 1 .AND. xValue <= Len( ::aItems )
         n := xValue
      ENDIF
   ENDIF
   IF n > 0
      ::value := n
      ::buffer := iif( HB_ISNIL( ::aItems[ n ][ 2 ] ), n, ::aItems[ n ][ 2 ] )
      ::textValue := ::aItems[ n ][ 1 ]
      IF HB_ISBLOCK( ::sBlock )
         Eval( ::sBlock )
      ENDIF
      ::display()
   ENDIF
   RETURN Self

METHOD nextItem() CLASS HBListBox
   RETURN StepItem( Self, 1 )

METHOD prevItem() CLASS HBListBox
   RETURN StepItem( Self, -1 )

METHOD killFocus() CLASS HBListBox
   RETURN FocusTo( Self, .F., .T. )

METHOD setFocus() CLASS HBListBox
   RETURN FocusTo( Self, .T., .T. )

METHOD hitTest( nRow, nCol ) CLASS HBListBox
   IF nRow >= ::top .AND. nRow <= ::bottom .AND. nCol >= ::left .AND. nCol <= ::right
      RETURN ::topItem + nRow - ::top
   ENDIF
   RETURN 0

FUNCTION ListBox( nTop, nLeft, nBottom, nRight, lDropDown )
   RETURN HBListBox():New( nTop, nLeft, nBottom, nRight, lDropDown )

// The list box of @ ... GET ... LISTBOX: aItems holds texts or { text, value } pairs.
FUNCTION _ListBox_( nTop, nLeft, nBottom, nRight, xValue, aItems, cCaption, cMessage, cColor, bFBlock, bSBlock, lDropDown )
   LOCAL o := HBListBox():New( nTop, nLeft, nBottom, nRight, lDropDown ), n
   IF HB_ISSTRING( cCaption ) ; o:caption := cCaption ; ENDIF
   IF HB_ISSTRING( cMessage ) ; o:message := cMessage ; ENDIF
   IF HB_ISSTRING( cColor ) ; o:colorSpec := cColor ; ENDIF
   o:fBlock := bFBlock
   o:sBlock := bSBlock
   IF HB_ISARRAY( aItems )
      FOR n := 1 TO Len( aItems )
         IF HB_ISARRAY( aItems[ n ] )
            o:addItem( aItems[ n ][ 1 ], iif( Len( aItems[ n ] ) > 1, aItems[ n ][ 2 ], NIL ) )
         ELSE
            o:addItem( aItems[ n ] )
         ENDIF
      NEXT
   ENDIF
   o:select( xValue )
   RETURN o
)PRG";

// Binds the name "controls" to the script text above. As a namespace-scope constant its address
// stays valid for the whole run.
const ScriptLibrary kLibrary{"controls", kSource};

// Exists only so that its constructor registers the library while the program's globals are set
// up.
struct Registrar {
  // Runs once, for g_registrar below; the anonymous namespace keeps other files from making
  // another instance.
  Registrar() {
    // Lists the public names of the script in upper case, the same form as the ClassName() strings
    // GuiApplyKey and GuiPostValidate test with "$" ("HBRADIOGROUP,HBLISTBOX" and the like).
    // RADIOBUTTO builds the same HBRadioButton as RADIOBUTTON. The Gui reader functions are listed
    // so that a get can use GuiReader, which passes a get with no control object on to GetReader.
    // The STATIC helpers FocusTo and StepItem stay inside the script and are not listed.
    registerScriptLibrary(&kLibrary, {
                        "HBCHECKBOX",
                        "CHECKBOX",
                        "_CHECKBOX_",
                        "HBPUSHBUTTON",
                        "PUSHBUTTON",
                        "_PUSHBUTT_",
                        "GUIREADER",
                        "GUIAPPLYKEY",
                        "GUIPREVALIDATE",
                        "GUIPOSTVALIDATE",
                        "HBRADIOBUTTON",
                        "RADIOBUTTON",
                        "RADIOBUTTO",
                        "HBRADIOGROUP",
                        "RADIOGROUP",
                        "_RADIOGRP_",
                        "HBSCROLLBAR",
                        "SCROLLBAR",
                        "HBLISTBOX",
                        "LISTBOX",
                        "_LISTBOX_"});
  }
};
// The one instance, whose construction performs the registration. Its name, like kSource, kLibrary
// and Registrar, also appears in menu_classes.cpp, and the anonymous namespaces of the two files
// keep them apart.
Registrar g_registrar;

}  // namespace
}  // namespace xb::rtl

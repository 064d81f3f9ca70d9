// The forms designer: place Qt controls on tab pages, move and size them with
// sliders, look at their Qt properties, and save them as commands of
// Lumenkite.ch.

#define CRLF  Chr( 13 ) + Chr( 10 )

// The designer's state
static nId := 100          // the id of the next page or object
static aControls := {}     // { object, row, col, id, width, height } per placed object
static oCtrl               // the selected control
static lCtrlPos := .F.     // whether the selected control has a position
static nFil := 0           // row of the next control
static nCol := 0           // column of the next control
static nMaxCol := 0        // the largest right edge met by the placement
static aBars := {}         // every bar placed in this run
static aGone := {}         // objects deleted with their bar: never touched again
static nMovIniX := 0, nMovIniY := 0, nSizIniX := 0, nSizIniY := 0

// The designer's window
static oWnd, oFolder, oLeftLayout, oRow1Layout, oBarRowLayout
static oMoveRow, oSizeRow
static oSlMoveX, oSlMoveY, oSlSizeX, oSlSizeY
static oLbMoveX, oLbMoveY, oLbSizeX, oLbSizeY
static oObjList, oProps

function Main()

   local oLayout := QHBoxLayout()
   local oLeft, oCentre, oCentreLayout, oRight, oRightLayout
   local oRow1, oLabels, oLabelsLayout, oBarRow, oButtons, oButtonsLayout
   local oLabel, oBtn, cCaption

   oWnd := QDialog()
   oWnd:setLayout( oLayout )
   oWnd:setWindowTitle( "Forms designer" )
   WndSetColor( oWnd, nRGB( 170, 0, 0 ) )

   oLeft := QWidget()
   oLeftLayout := QVBoxLayout()
   oLeft:setLayout( oLeftLayout )
   oLayout:addWidget( oLeft )

   nId := 100
   nFil := 0
   nCol := 0
   nMaxCol := 0

   // first row: "Dialog" and "Folder"
   oRow1 := QWidget()
   oRow1Layout := QHBoxLayout()
   oRow1:setLayout( oRow1Layout )
   oLeftLayout:addWidget( oRow1 )

   // centre column: the form tabs
   oCentre := QWidget()
   oCentreLayout := QVBoxLayout()
   oCentre:setLayout( oCentreLayout )
   oLayout:addWidget( oCentre )
   oFolder := QTabWidget( oWnd )
   oCentreLayout:addWidget( oFolder )
   oFolder:addTab( QWidget(), "Tab_" + StrZero( nId, 4 ) )
   nId++
   oFolder:setFixedWidth( Int( 0.55 * ScreenWidth() ) )

   // the move sliders and their labels
   oMoveRow := QWidget()
   oMoveRow:setLayout( QHBoxLayout() )
   oLeftLayout:addWidget( oMoveRow )
   oLabels := QWidget()
   oLabelsLayout := QHBoxLayout()
   oLabels:setLayout( oLabelsLayout )
   oLbMoveX := QLabel()
   oLbMoveY := QLabel()
   oLabelsLayout:addWidget( oLbMoveX )
   oLabelsLayout:addWidget( oLbMoveY )
   oLeftLayout:addWidget( oLabels )
   SetMoveCaptions()
   SetBtnSlider()

   // the size sliders and their labels
   oSizeRow := QWidget()
   oSizeRow:setLayout( QHBoxLayout() )
   oLeftLayout:addWidget( oSizeRow )
   oLabels := QWidget()
   oLabelsLayout := QHBoxLayout()
   oLabels:setLayout( oLabelsLayout )
   oLbSizeX := QLabel()
   oLbSizeY := QLabel()
   oLabelsLayout:addWidget( oLbSizeX )
   oLabelsLayout:addWidget( oLbSizeY )
   oLeftLayout:addWidget( oLabels )
   SetSizeCaptions()
   SetBtnSliderd()

   // the palette
   SetDlg()
   SetFld()
   SetLabel()
   SetEdit()
   SetButton()
   SetCombo()
   SetBrowse()
   SetLstBox()
   SetImg()
   SetCheck()
   SetSlider( 1 )
   SetSlider( 2 )
   SetTrees()
   oBarRow := QWidget()
   oBarRowLayout := QHBoxLayout()
   oBarRow:setLayout( oBarRowLayout )
   oLeftLayout:addWidget( oBarRow )
   SetBar()
   SetBtnBar()
   SetSeparator()
   SetDelCtrl()

   // the button bar below the form tabs
   oButtons := QWidget()
   oButtonsLayout := QHBoxLayout()
   oButtons:setLayout( oButtonsLayout )
   for each cCaption in { "New", "Open", "Save", "Close", "Copy", "Paste", "Run", "Setup", "Exit" }
      oBtn := QPushButton()
      oBtn:setText( cCaption )
      oButtonsLayout:addWidget( oBtn )
      do case
      case cCaption == "New"
         oBtn:connect( "clicked()", {|| NewPage() } )
      case cCaption == "Save"
         oBtn:connect( "clicked()", {|| SaveCtrls() } )
      case cCaption == "Exit"
         oBtn:connect( "clicked()", {|| oWnd:End() } )
      endcase
   next
   oCentreLayout:addWidget( oButtons )

   // right column: the object list and the property table
   oRight := QWidget()
   oRightLayout := QVBoxLayout()
   oRight:setLayout( oRightLayout )
   oLayout:addWidget( oRight )
   oLabel := QLabel()
   oLabel:setText( "<font color=white>List Objects</font>" )
   oRightLayout:addWidget( oLabel )
   oObjList := QListWidget()
   oObjList:connect( "itemClicked(QListWidgetItem*)", {| oItem | SelectCtrl( oItem ) } )
   oRightLayout:addWidget( oObjList )
   oLabel := QLabel()
   oLabel:setText( "<font color=white>Propertyes</font>" )
   oRightLayout:addWidget( oLabel )
   oProps := QTableWidget()
   oProps:setStyleSheet( "border: 0px solid white;" )
   oProps:setColumnCount( 2 )
   oProps:setHorizontalHeaderItem( 0, QTableWidgetItem( "Property" ) )
   oProps:setHorizontalHeaderItem( 1, QTableWidgetItem( "Valor" ) )
   oRightLayout:addWidget( oProps )
   ActProps( oWnd )

   oWnd:move( 0, 0 )
   // modal from the moment it shows: exec() on a window already shown would
   // leave the workbench behind it open to clicks
   oWnd:setWindowModality( 2 )
   oWnd:showMaximized()
   oWnd:exec()

return nil

// ---------------------------------------------------------------- sliders

static function SetMoveCaptions()

   oLbMoveX:setText( "<font color=white>Move Control X</font>" )
   oLbMoveY:setText( "<font color=white>Move Control Y</font>" )

return nil

static function SetSizeCaptions()

   oLbSizeX:setText( "<font color=white>Width Control</font>" )
   oLbSizeY:setText( "<font color=white>Height Control</font>" )

return nil

static function NewSlider( oRow, nMax, bValue, nDim )

   local oSlider := QSlider( 1, oRow )

   oRow:layout():addWidget( oSlider )
   oSlider:resize( 100, 20 )
   oSlider:setTickInterval( 1 )
   oSlider:setRange( 0, nMax )
   oSlider:setSliderPosition( 0 )
   oSlider:connect( "valueChanged(int)", bValue )
   oSlider:connect( "sliderReleased()", {|| SetDimCtrl( nDim ) } )

return oSlider

// The two move sliders
function SetBtnSlider()

   nMovIniX := 0
   nMovIniY := 0
   oLbMoveX:setNum( nCol )
   oLbMoveY:setNum( nFil )
   oSlMoveX := NewSlider( oMoveRow, oFolder:width(), {| u | QXMoveCtrl( u ) }, 1 )
   oSlMoveY := NewSlider( oMoveRow, oFolder:height(), {| u | QYMoveCtrl( u ) }, 1 )

return nil

// The two size sliders
function SetBtnSliderd()

   nSizIniX := 0
   nSizIniY := 0
   oLbSizeX:setNum( 0 )
   oLbSizeY:setNum( 0 )
   oSlSizeX := NewSlider( oSizeRow, oFolder:width() - 20 - nCol, {| u | QXSizeCtrl( u ) }, 2 )
   oSlSizeY := NewSlider( oSizeRow, oFolder:height(), {| u | QYSizeCtrl( u ) }, 2 )

return nil

function QXMoveCtrl( u )

   local nNew

   if oCtrl == nil .or. ! lCtrlPos
      oSlMoveX:setSliderPosition( 0 )
      return 0
   endif
   nNew := oCtrl:x() + ( u - nMovIniX )
   oSlMoveX:setRange( 0, oFolder:width() - oCtrl:width() )
   oCtrl:move( nNew, oCtrl:y() )
   oLbMoveX:setNum( oCtrl:x() )
   nMovIniX := u

return 0

function QYMoveCtrl( u )

   local nNew

   if oCtrl == nil .or. ! lCtrlPos
      oSlMoveY:setSliderPosition( 0 )
      return 0
   endif
   nNew := oCtrl:y() + ( u - nMovIniY )
   oSlMoveY:setRange( 0, oFolder:height() - oCtrl:height() - 24 )
   oCtrl:move( oCtrl:x(), nNew )
   oLbMoveY:setNum( oCtrl:y() )
   nMovIniY := u

return 0

function QXSizeCtrl( u )

   local nNew

   if oCtrl == nil .or. ! lCtrlPos
      oSlSizeX:setSliderPosition( 0 )
      return 0
   endif
   nNew := oCtrl:width() + ( u - nSizIniX )
   oSlSizeX:setRange( 0, oFolder:width() )
   oCtrl:resize( nNew, oCtrl:height() )
   oLbSizeX:setNum( oCtrl:width() )
   nSizIniX := u

return 0

function QYSizeCtrl( u )

   local nNew

   if oCtrl == nil .or. ! lCtrlPos
      oSlSizeY:setSliderPosition( 0 )
      return 0
   endif
   nNew := oCtrl:height() + ( u - nSizIniY )
   oSlSizeY:setRange( 0, oFolder:height() )
   oCtrl:resize( oCtrl:width(), nNew )
   oLbSizeY:setNum( oCtrl:height() )
   nSizIniY := u

return 0

// Records the selected control's position (1) or size (2) when a slider is released
function SetDimCtrl( n )

   local nIndex

   if oCtrl == nil
      return nil
   endif
   nIndex := SearchCtrl( .F. )
   if nIndex > 0 .and. aControls[ nIndex, 2 ] != nil
      if n == 1
         aControls[ nIndex, 2 ] := oCtrl:y()
         aControls[ nIndex, 3 ] := oCtrl:x()
      else
         aControls[ nIndex, 5 ] := oCtrl:width()
         aControls[ nIndex, 6 ] := oCtrl:height()
      endif
   endif

return nil

// ---------------------------------------------------------------- registering and placing

// Registers a new object: nT is 1 for a bar button or separator
function SetListObjs( o, nI, nT )

   local cText := CValToChar( o )

   nMovIniX := 0
   nMovIniY := 0
   nSizIniX := 0
   nSizIniY := 0
   oSlMoveX:setRange( 0, oFolder:width() )
   oSlMoveX:setSliderPosition( 0 )
   oSlMoveY:setRange( 0, oFolder:height() )
   oSlMoveY:setSliderPosition( 0 )
   oSlSizeX:setRange( 0, oFolder:width() )
   oSlSizeX:setSliderPosition( 0 )
   oSlSizeY:setRange( 0, oFolder:height() )
   oSlSizeY:setSliderPosition( 0 )

   if nT == nil
      AAdd( aControls, { o, o:y(), o:x(), nI, o:width(), o:height() } )
   else
      AAdd( aControls, { o, nil, nil, nI, nil, nil } )
   endif
   ActProps( o )
   oCtrl := o
   lCtrlPos := ( nT == nil )
   oObjList:addItem( StrZero( nI, 4 ) + " " + cText )
   if nT == nil
      o:setFocus()
   endif

return nil

// Places a new control below the previous one, or at the top of a new column
function QPos( oB )

   local lNewCol, nIndex, lLast := .F.

   do while .T.
      nMovIniX := oB:x()
      nMovIniY := oB:y()
      SetMoveCaptions()
      SetSizeCaptions()
      nFil += oB:height() + 10
      lNewCol := .F.
      if ! lLast .and. nFil > oFolder:height() - 40
         nFil := iif( Empty( aBars ), 0, 80 )
         nCol := Max( oB:width(), nMaxCol ) + 20
         lNewCol := .T.
      endif
      if nCol > oFolder:width() - 10
         nCol := 0
      endif
      nMaxCol := Max( nMaxCol, oB:x() + oB:width() )
      if ! lNewCol
         exit
      endif
      oB:move( nCol, nFil )
      nIndex := AScan( aControls, {| a | a[ 1 ] == oB } )
      if nIndex > 0
         aControls[ nIndex, 2 ] := nFil
         aControls[ nIndex, 3 ] := nCol
      endif
      // a control too tall for any column stays at the top of this one
      lLast := ( nFil + oB:height() + 10 > oFolder:height() - 40 )
   enddo

return nil

static function NewPage()

   oFolder:addTab( QWidget(), "Tab_" + StrZero( nId, 4 ) )
   nId++

return nil

// Sets up a palette control made at the cursor, registers and places it
static function PlaceCtrl( o, nWidth, nHeight, lTip )

   if nWidth != nil
      o:resize( nWidth, nHeight )
   endif
   o:move( nCol, nFil )
   if lTip
      o:setToolTip( StrZero( nId, 4 ) )
   endif
   o:show()
   SetListObjs( o, nId )
   nId++
   QPos( o )

return nil

static function PaletteButton( cCaption, oLayout, bAction )

   local oBtn := QPushButton()

   oBtn:setText( cCaption )
   oLayout:addWidget( oBtn )
   oBtn:connect( "clicked()", bAction )

return oBtn

static function PickCtrl( o, lPos )

   oCtrl := o
   lCtrlPos := lPos

return nil

// ---------------------------------------------------------------- the palette

function SetDlg()

   local oBtn := QPushButton()

   oBtn:setText( "Dialog" )
   oRow1Layout:addWidget( oBtn )

return nil

function SetFld()

   PaletteButton( "Folder", oRow1Layout, {|| AddFolder() } )

return nil

static function AddFolder()

   local o := QTabWidget( oFolder:currentWidget() )

   o:addTab( QWidget(), "Tab_1" )
   o:setFixedWidth( Int( 0.4 * oFolder:width() ) )
   o:setFixedHeight( Int( 0.4 * oFolder:height() ) )
   o:move( nCol, nFil )
   o:show()
   SetListObjs( o, nId )
   nFil += 0.4 * oFolder:height() + 10
   nId++

return nil

function SetLabel()

   PaletteButton( "Label", oLeftLayout, {|| AddLabel() } )

return nil

static function AddLabel()

   local o := QLabel( oFolder:currentWidget() )

   o:setText( "Label_" + StrZero( nId, 4 ) )
   PlaceCtrl( o, 80, 24, .T. )

return nil

function SetEdit()

   PaletteButton( "Edit", oLeftLayout, {|| AddEdit() } )

return nil

static function AddEdit()

   local o := QLineEdit( oFolder:currentWidget() )

   o:setText( "Edit_" + StrZero( nId, 4 ) )
   PlaceCtrl( o, 140, 24, .T. )

return nil

function SetButton()

   PaletteButton( "Button", oLeftLayout, {|| AddButton() } )

return nil

static function AddButton()

   local o := QPushButton( oFolder:currentWidget() )

   o:setText( "Button_" + StrZero( nId, 4 ) )
   o:connect( "clicked()", {|| PickCtrl( o, .T. ), SearchCtrl( .F. ) } )
   PlaceCtrl( o, 90, 24, .T. )

return nil

function SetCombo()

   PaletteButton( "Combo", oLeftLayout, {|| AddCombo() } )

return nil

static function AddCombo()

   local o := QComboBox( oFolder:currentWidget() )

   o:addItem( "One" )
   o:addItem( "Two" )
   o:addItem( "Three" )
   o:connect( "currentIndexChanged(QString)", {|| PickCtrl( o, .T. ) } )
   PlaceCtrl( o, 180, 24, .F. )

return nil

function SetBrowse()

   PaletteButton( "Browse", oLeftLayout, {|| AddBrowse() } )

return nil

static function AddBrowse()

   local oPage := oFolder:currentWidget()
   local o := QTableView( oPage )
   local oModel := QStandardItemModel( 4, 4, oPage )
   local nRow, nCol2

   o:setStyleSheet( "border: 0px solid white;" )
   for nCol2 := 1 to 4
      oModel:setHorizontalHeaderItem( nCol2 - 1, QStandardItem( "Header" + Str( nCol2, 1 ) ) )
   next
   oModel:setVerticalHeaderItem( 0, QStandardItem( "Row1" ) )
   for nRow := 1 to 3
      for nCol2 := 1 to 2
         oModel:setItem( nRow - 1, nCol2 - 1, ;
            QStandardItem( "Row" + Str( nRow, 1 ) + "-Col" + Str( nCol2, 1 ) ) )
      next
   next
   o:setModel( oModel )
   PlaceCtrl( o, 300, 180, .F. )

return nil

function SetLstBox()

   PaletteButton( "ListBox", oLeftLayout, {|| AddListBox() } )

return nil

static function AddListBox()

   local o := QListWidget( oFolder:currentWidget() )

   o:addItem( "Item-1" )
   o:addItem( "Item-2" )
   o:setStyleSheet( "border: 0px solid white;" )
   PlaceCtrl( o, 180, 180, .F. )

return nil

function SetImg()

   PaletteButton( "Image", oLeftLayout, {|| AddImage() } )

return nil

static function AddImage()

   local o := QLabel( oFolder:currentWidget() )

   o:setPixmap( QPixmap( "moravend.png" ) )
   o:setStyleSheet( "border: 1px solid white;" )
   PlaceCtrl( o, 64, 64, .T. )

return nil

function SetCheck()

   PaletteButton( "CheckBox", oLeftLayout, {|| AddCheck() } )

return nil

static function AddCheck()

   local o := QCheckBox( "CheckBox_" + StrZero( nId, 4 ), oFolder:currentWidget() )

   o:setCheckState( 0 )
   o:connect( "stateChanged(int)", {|| PickCtrl( o, .T. ) } )
   PlaceCtrl( o, nil, nil, .T. )

return nil

// nT: 1 horizontal, 2 vertical
function SetSlider( nT )

   PaletteButton( iif( nT == 1, "Slider Hor.", "Slider Vert." ), oLeftLayout, ;
                  {|| AddSlider( nT ) } )

return nil

static function AddSlider( nT )

   local o := QSlider( nT, oFolder:currentWidget() )

   if nT == 1
      PlaceCtrl( o, 120, 20, .T. )
   else
      PlaceCtrl( o, 20, 120, .T. )
   endif

return nil

function SetTrees()

   PaletteButton( "Tree", oLeftLayout, {|| AddTree() } )

return nil

static function AddTree()

   PlaceCtrl( QTreeView( oFolder:currentWidget() ), 120, 30, .T. )

return nil

function SetBar()

   PaletteButton( "Button Bar", oBarRowLayout, {|| AddBar() } )

return nil

static function AddBar()

   local o := QToolBar( oFolder:currentWidget() )

   o:setStyleSheet( "border: 1px solid gray;" )
   AAdd( aBars, o )
   o:resize( oFolder:width() - 20, 40 )
   o:move( nCol + 5, nFil + 5 )
   o:show()
   SetListObjs( o, nId )
   nId++
   QPos( o )

return nil

// The latest bar, or nil when there is none or it was deleted
static function LatestBar()

   local oBar := iif( Empty( aBars ), nil, ATail( aBars ) )

   if oBar != nil .and. AScan( aGone, {| x | x == oBar } ) > 0
      oBar := nil
   endif

return oBar

function SetBtnBar()

   PaletteButton( "Button", oBarRowLayout, {|| AddBarButton() } )

return nil

static function AddBarButton()

   local oBar := LatestBar()
   local o

   if oBar == nil
      return nil
   endif
   o := QAction( oBar )
   o:setIcon( QIcon( "moravend.png" ) )
   oBar:addAction( o )
   o:connect( "triggered(bool)", {|| PickCtrl( o, .F. ) } )
   o:setToolTip( StrZero( nId, 4 ) )
   SetListObjs( o, nId, 1 )
   nId++

return nil

function SetSeparator()

   PaletteButton( "Separator", oBarRowLayout, {|| PutSeparator() } )

return nil

// Not named after the bar's own addSeparator: a message send must not meet
// a function of the same name
static function PutSeparator()

   local oBar := LatestBar()
   local o

   if oBar == nil
      return nil
   endif
   o := oBar:addSeparator()
   o:setToolTip( StrZero( nId, 4 ) )
   SetListObjs( o, nId, 1 )
   nId++

return nil

function SetDelCtrl()

   PaletteButton( "Delete Control", oLeftLayout, {|| SearchCtrl( .T. ) } )

return nil

// Finds the selected control's entry; with lDel, deletes the control
function SearchCtrl( lDel )

   local nIndex, oGone, aEntry

   if oCtrl == nil
      return 0
   endif
   nIndex := AScan( aControls, {| a | a[ 1 ] == oCtrl } )
   if nIndex == 0
      return 0
   endif
   if ! lDel
      ActProps( oCtrl )
      if aControls[ nIndex, 2 ] != nil
         oCtrl:setFocus()
      endif
      return nIndex
   endif

   if aControls[ nIndex, 2 ] != nil
      oCtrl:hide()
   endif
   if AScan( aBars, {| x | x == oCtrl } ) > 0
      // its buttons and separators go with it
      AAdd( aGone, oCtrl )
      for each aEntry in aControls
         if aEntry[ 2 ] == nil .and. AScan( aGone, {| x | x == aEntry[ 1 ] } ) == 0 .and. ;
            aEntry[ 1 ]:parent() == oCtrl
            AAdd( aGone, aEntry[ 1 ] )
         endif
      next
   endif
   oCtrl:deleteLater()
   oGone := oObjList:takeItem( nIndex - 1 )
   oGone := nil
   ADel( aControls, nIndex )
   ASize( aControls, Len( aControls ) - 1 )
   oCtrl := nil
   lCtrlPos := .F.

return nIndex

// ---------------------------------------------------------------- object list and properties

function SelectCtrl( oItem )

   local nIndex := oObjList:currentRow() + 1
   local aEntry

   if nIndex < 1 .or. nIndex > Len( aControls )
      return nil
   endif
   aEntry := aControls[ nIndex ]
   if AScan( aGone, {| x | x == aEntry[ 1 ] } ) > 0
      // its bar was deleted: show nothing for it
      oCtrl := nil
      lCtrlPos := .F.
      oProps:setRowCount( 0 )
      return nil
   endif
   oCtrl := aEntry[ 1 ]
   lCtrlPos := ( aEntry[ 2 ] != nil )
   ActProps( oCtrl )
   if lCtrlPos
      oCtrl:setFocus()
      nMovIniX := oCtrl:x()
      oSlMoveX:setRange( 0, oFolder:width() )
      oSlMoveX:setSliderPosition( nMovIniX )
      nMovIniY := oCtrl:y()
      oSlMoveY:setRange( 0, oFolder:height() )
      oSlMoveY:setSliderPosition( nMovIniY )
      nSizIniX := oCtrl:width()
      oSlSizeX:setRange( 0, oFolder:width() )
      oSlSizeX:setSliderPosition( nSizIniX )
      nSizIniY := oCtrl:height()
      oSlSizeY:setRange( 0, oFolder:height() )
      oSlSizeY:setSliderPosition( nSizIniY )
   else
      nMovIniX := 0
      nMovIniY := 0
      nSizIniX := 0
      nSizIniY := 0
      oSlMoveX:setRange( 0, oFolder:width() )
      oSlMoveX:setSliderPosition( 0 )
      oSlMoveY:setRange( 0, oFolder:height() )
      oSlMoveY:setSliderPosition( 0 )
      oSlSizeX:setRange( 0, oFolder:width() )
      oSlSizeX:setSliderPosition( 0 )
      oSlSizeY:setRange( 0, oFolder:height() )
      oSlSizeY:setSliderPosition( 0 )
   endif

return nil

// Fills the property table for one object
function ActProps( o )

   local aProps := aOQtData( o )
   local n

   oProps:setRowCount( Len( aProps ) )
   for n := 1 to Len( aProps )
      oProps:setItem( n - 1, 0, QTableWidgetItem( aProps[ n, 1 ] ) )
      oProps:setItem( n - 1, 1, QTableWidgetItem( aProps[ n, 2 ] ) )
   next

return nil

// The object's Qt properties as { name, value text } pairs
function aOQtData( oObject )

   local oMeta := oObject:metaObject()
   local nCount := oMeta:propertyCount()
   local aData := {}
   local n, cName

   for n := 0 to nCount - 1
      cName := oMeta:property( n ):name()
      if n == 0
         AAdd( aData, { cName, oObject:toolTip() + " " + oMeta:className() } )
      else
         AAdd( aData, { cName, oObject:property( cName ):toString() } )
      endif
   next

return aData

// ---------------------------------------------------------------- saving

static function Num4( n )
return Str( n, 4 )

function SaveCtrls()

   local cText := "", cName, cClass, aEntry
   local cIndent := Space( 14 )
   local r, c, w, h

   if Empty( aControls )
      MsgInfo( "Form Empty" )
      return nil
   endif

   for each aEntry in aControls
      cText += CRLF
      if AScan( aGone, {| x | x == aEntry[ 1 ] } ) > 0
         cClass := "QACTION"
      else
         cClass := Upper( aEntry[ 1 ]:ClassName() )
      endif
      if aEntry[ 2 ] != nil
         r := Num4( aEntry[ 2 ] )
         c := Num4( aEntry[ 3 ] )
         w := Num4( aEntry[ 5 ] )
         h := Num4( aEntry[ 6 ] )
      endif
      do case
      case cClass == "QTOOLBAR"
         cText += "DEFINE BAR oBar OF oWnd " + CRLF
      case cClass == "QACTION"
         cText += "DEFINE BUTTONBAR oBtn OF oWnd ;" + CRLF + ;
                  cIndent + "IMAGE cImage ;" + CRLF + ;
                  cIndent + "TOOLTIP cToolTip ;" + CRLF + ;
                  cIndent + "ACTION cAction" + CRLF
      case cClass == "QCOMBOBOX"
         cText += "@ " + r + ", " + c + " COMBOBOX oCbx ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + "; " + CRLF + ;
                  cIndent + "VAR uData ; " + CRLF + ;
                  cIndent + "OF oWnd ; " + CRLF + ;
                  cIndent + "ITEMS aItems " + CRLF
      case cClass == "QLINEEDIT"
         cText += "@ " + r + ", " + c + " GET oGet ;" + CRLF + ;
                  cIndent + "VAR uData ;" + CRLF + ;
                  cIndent + "OF oWnd ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + CRLF
      case cClass == "QSLIDER"
         cText += "@ " + r + ", " + c + " SLIDER oSlide ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + ";" + CRLF + ;
                  cIndent + "VAR nVar ;" + CRLF + ;
                  cIndent + "OF oWnd ;" + CRLF + ;
                  cIndent + "HORIZONTAL" + CRLF
      case cClass == "QPUSHBUTTON"
         cText += "@ " + r + ", " + c + " BUTTON oBtn ;" + CRLF + ;
                  cIndent + "PROMPT cPrompt ;" + CRLF + ;
                  cIndent + "OF oWnd ;" + CRLF + ;
                  cIndent + "ACTION uAction ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + CRLF
      case cClass == "QLABEL"
         cText += "@ " + r + ", " + c + " SAY oSay PROMPT cPrompt ; " + CRLF + ;
                  cIndent + "OF oWnd " + CRLF
      case cClass == "QTABLEVIEW"
         cText += "@ " + r + ", " + c + " BROWSE oBrw ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + ";" + CRLF + ;
                  cIndent + "OF oWnd ;" + CRLF + ;
                  cIndent + "FIELDS aFlds ;" + CRLF + ;
                  cIndent + "HEADERS aHeaders " + CRLF
      case cClass == "QLISTWIDGET"
         cText += "@ " + r + ", " + c + " LISTBOX oLbx ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + ";" + CRLF + ;
                  cIndent + "VAR uData ;" + CRLF + ;
                  cIndent + "OF oWnd ;" + CRLF + ;
                  cIndent + "ITEMS aItems " + CRLF
      case cClass == "QCHECKBOX"
         cText += "@ " + r + ", " + c + " CHECKBOX oChk ;" + CRLF + ;
                  cIndent + "VAR lVar ;" + CRLF + ;
                  cIndent + "PROMPT cPrompt ;" + CRLF + ;
                  cIndent + "OF oWnd ;" + CRLF + ;
                  cIndent + "ON CHANGE uAction " + CRLF
      case cClass == "QTREEVIEW"
         cText += "@ " + r + ", " + c + " TREEVIEW oTV ;" + CRLF + ;
                  cIndent + "SIZE " + w + ", " + h + ";" + CRLF + ;
                  cIndent + "OF oWnd" + CRLF
      otherwise
         MsgInfo( "Control not defined" )
      endcase
   next

   if Len( cText ) <= 2
      return nil
   endif

   cName := MsgGet( "Save as filename" )
   if Empty( cName )
      return nil
   endif
   if File( cName )
      if ! MsgYesNo( "File " + cName + " already exists" + hb_eol() + ;
                     "Do you want to overwrite it ?", "Attention" )
         return nil
      endif
   endif
   if ! MemoWrit( cName, cText )
      MsgInfo( "The form could not be written to " + cName )
   endif

return nil

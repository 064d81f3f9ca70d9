// A first, class-based form of the forms designer. Unfinished.

#include "c:\harbour\include\hbclass.ch"

CLASS TDesigner FROM TControl

   CLASSDATA lRegistered AS LOGICAL

   DATA oWnd
   DATA oLayout
   DATA oLeft
   DATA oLeftLayout
   DATA oCentre
   DATA oCentreLayout
   DATA oRight
   DATA oRightLayout
   DATA oFolder
   DATA oBar
   DATA oBarLayout
   DATA oPalette
   DATA oPaletteLayout
   DATA oMoveLabel
   DATA oSizeLabel
   DATA oListLabel
   DATA oPropLabel
   DATA oObjList
   DATA oPropTable
   DATA oPropModel
   DATA aLabels
   DATA aGets
   DATA aButtons
   DATA aImages
   DATA aCombos
   DATA aLists
   DATA aChecks
   DATA aTrees
   DATA aSliders
   DATA aFolders
   DATA aBrowses
   DATA aRichEdits
   DATA aBars
   DATA aSeparators
   DATA aButtonBars
   DATA aPages
   DATA aCtrls
   DATA aNames
   DATA aIds
   DATA aTypes
   DATA nId
   DATA nFil
   DATA nCol
   DATA nMaxCol
   DATA nPage
   DATA oBtnNew
   DATA oBtnOpen
   DATA oBtnSave
   DATA oBtnClose
   DATA oBtnCopy
   DATA oBtnPaste
   DATA oBtnRun
   DATA oBtnSetup
   DATA oBtnExit
   DATA oBtnLabel
   DATA oBtnGet
   DATA oBtnButton
   DATA oBtnImage
   DATA oBtnCombo
   DATA oBtnList
   DATA oBtnCheck
   DATA oBtnTree
   DATA oBtnSlider
   DATA oBtnFolder
   DATA oBtnBrowse
   DATA oBtnRich
   DATA oBtnBar
   DATA oBtnSep
   DATA oBtnBarBtn
   DATA oBtnDelete
   DATA oSlideTop
   DATA oSlideLeft
   DATA oSlideWidth
   DATA oSlideHeight
   DATA nTop
   DATA nLeft
   DATA nWidth
   DATA nHeight

   METHOD New()
   METHOD Init()
   METHOD SetUI()
   METHOD AddPage()
   METHOD AddLabel()
   METHOD AddGet()
   METHOD AddButton()
   METHOD AddImage()
   METHOD AddCombo()
   METHOD AddList()
   METHOD AddCheck()
   METHOD AddTree()
   METHOD AddSlider()
   METHOD AddFolder()
   METHOD AddBrowse()
   METHOD AddRichEdit()
   METHOD SetSlider( 1 )
   METHOD SetSlider( 2 )
   METHOD SelectCtrl( oCtrl )
   METHOD DeleteCtrl()
   METHOD FillProps( oCtrl )
   METHOD Save()

ENDCLASS

METHOD New() CLASS TDesigner

   ::Init()
   ::SetUI()

return Self

METHOD Init() CLASS TDesigner

   ::aLabels := {}
   ::aGets := {}
   ::aButtons := {}
   ::aImages := {}
   ::aCombos := {}
   ::aLists := {}
   ::aChecks := {}
   ::aTrees := {}
   ::aSliders := {}
   ::aFolders := {}
   ::aBrowses := {}
   ::aRichEdits := {}
   ::aBars := {}
   ::aSeparators := {}
   ::aButtonBars := {}
   ::aPages := {}
   ::aCtrls := {}
   ::aNames := {}
   ::aIds := {}
   ::aTypes := {}

   ::nId := 100
   ::nFil := 0
   ::nCol := 0
   ::nMaxCol := 0

return Self

METHOD SetUI() CLASS TDesigner

   local oPage

   ::oWnd := QDialog()
   ::oWnd:setWindowTitle( "Forms designer" )
   ::oWnd:SetColor( nRGB( 170, 0, 0 ) )
   ::oLayout := QHBoxLayout()

   ::oLeft := QWidget()
   ::oLeftLayout := QVBoxLayout()
   ::oMoveLabel := QLabel()
   ::oMoveLabel:setText( "<font color=white>Move Controls</font>" )
   ::oLeftLayout:addWidget( ::oMoveLabel )
   ::oSizeLabel := QLabel()
   ::oSizeLabel:setText( "<font color=white>Size Controls</font>" )
   ::oLeftLayout:addWidget( ::oSizeLabel )
   ::oLeft:setLayout( ::oLeftLayout )

   ::oCentre := QWidget()
   ::oCentreLayout := QVBoxLayout()
   ::oFolder := QTabWidget( ::oWnd )
   oPage := QWidget()
   ::oFolder:addTab( oPage, "Tab_" + StrZero( ::nId, 4 ) )
   AAdd( ::aPages, oPage )
   ::oCentreLayout:addWidget( ::oFolder )

   ::oBar := QWidget()
   ::oBarLayout := QHBoxLayout()
   ::oBtnNew := QPushButton()
   ::oBtnNew:setText( "New" )
   ::oBarLayout:addWidget( ::oBtnNew )
   ::oBtnOpen := QPushButton()
   ::oBtnOpen:setText( "Open" )
   ::oBarLayout:addWidget( ::oBtnOpen )
   ::oBtnSave := QPushButton()
   ::oBtnSave:setText( "Save" )
   ::oBarLayout:addWidget( ::oBtnSave )
   ::oBtnClose := QPushButton()
   ::oBtnClose:setText( "Close" )
   ::oBarLayout:addWidget( ::oBtnClose )
   ::oBtnCopy := QPushButton()
   ::oBtnCopy:setText( "Copy" )
   ::oBarLayout:addWidget( ::oBtnCopy )
   ::oBtnPaste := QPushButton()
   ::oBtnPaste:setText( "Paste" )
   ::oBarLayout:addWidget( ::oBtnPaste )
   ::oBtnRun := QPushButton()
   ::oBtnRun:setText( "Run" )
   ::oBarLayout:addWidget( ::oBtnRun )
   ::oBtnSetup := QPushButton()
   ::oBtnSetup:setText( "Setup" )
   ::oBarLayout:addWidget( ::oBtnSetup )
   ::oBtnExit := QPushButton()
   ::oBtnExit:setText( "Exit" )
   ::oBarLayout:addWidget( ::oBtnExit )
   ::oBtnNew:connect( "clicked()", {|| ::AddPage() } )
   ::oBtnExit:connect( "clicked()", {|| ::oWnd:done( 1 ) } )
   ::oBar:setLayout( ::oBarLayout )
   ::oCentreLayout:addWidget( ::oBar )
   ::oCentre:setLayout( ::oCentreLayout )

   ::oRight := QWidget()
   ::oRightLayout := QVBoxLayout()
   ::oListLabel := QLabel()
   ::oListLabel:setText( "<font color=white>List</font>" )
   ::oRightLayout:addWidget( ::oListLabel )
   ::oObjList := QListWidget()
   ::oRightLayout:addWidget( ::oObjList )
   ::oPropLabel := QLabel()
   ::oPropLabel:setText( "<font color=white>Propiedades</font>" )
   ::oRightLayout:addWidget( ::oPropLabel )
   ::oPropModel := QStandardItemModel( 0, 2, ::oWnd )
   ::oPropModel:setHorizontalHeaderItem( 0, QStandardItem( "Property" ) )
   ::oPropModel:setHorizontalHeaderItem( 1, QStandardItem( "Valor" ) )
   ::oPropTable := QTableView()
   ::oPropTable:setModel( ::oPropModel )
   :.oRightLayout:addWidget( ::oPropTable )
   ::oRight:setLayout( ::oRightLayout )

   ::oLayout:addWidget( ::oLeft )
   ::oLayout:addWidget( ::oCentre )
   :.oLayout:addWidget( ::oRight )
   ::oWnd:setLayout( ::oLayout )

return Self

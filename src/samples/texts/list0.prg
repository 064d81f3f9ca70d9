#include "Lumenkite.ch"

// Two lists: the left one loads the lines of a file, and a click on one of
// its items copies the item's text into the right one.

static oWnd

function Main()

   local oApp := QApplication()
   local oLayout := QHBoxLayout()
   local oLeft := QWidget(), oLeftLayout := QVBoxLayout()
   local oCentre := QWidget(), oCentreLayout := QVBoxLayout()
   local oRight := QWidget(), oRightLayout := QVBoxLayout()
   local oList1 := QListWidget(), oList2 := QListWidget()
   local oFolder, oBtnLoad1, oBtnLoad2, oBtnClear1, oBtnExit, oBtnClear2

   oWnd := QDialog()
   oWnd:showMaximized()
   oWnd:SetColor( nRGB( 170, 0, 0 ) )
   oApp:processEvents()
   oWnd:setWindowTitle( "Lumenkite ListBox" )

   // left column: the loaders and the left list
   oBtnLoad1 := QPushButton()
   oBtnLoad1:setText( "Carga 1" )
   oBtnLoad1:connect( "clicked()", {|| Lee( 1, oList1 ) } )
   oLeftLayout:addWidget( oBtnLoad1 )

   oBtnLoad2 := QPushButton()
   oBtnLoad2:setText( "Carga 2" )
   oBtnLoad2:connect( "clicked()", {|| Lee( 2, oList1 ) } )
   oLeftLayout:addWidget( oBtnLoad2 )

   oBtnClear1 := QPushButton()
   oBtnClear1:setText( "Clear" )
   oBtnClear1:connect( "clicked()", {|| Lee( 0, oList1 ) } )
   oLeftLayout:addWidget( oBtnClear1 )

   oBtnExit := QPushButton()
   oBtnExit:setText( "Exit" )
   oBtnExit:connect( "clicked()", {|| oWnd:done( 1 ) } )
   oLeftLayout:addWidget( oBtnExit )

   oList1:connect( "itemClicked(QListWidgetItem*)", ;
                   {| oItem | oList2:addItem( oItem:text() ) } )
   oLeftLayout:addWidget( oList1 )
   oLeft:setLayout( oLeftLayout )

   // centre column: an empty tab widget
   oFolder := QTabWidget( oWnd )
   oFolder:setFixedWidth( ScreenWidth() * 0.4 )
   oCentreLayout:addWidget( oFolder )
   oCentre:setLayout( oCentreLayout )

   // right column: the right list and its Clear
   oRightLayout:addWidget( oList2 )
   oBtnClear2 := QPushButton()
   oBtnClear2:setText( "Clear" )
   oBtnClear2:connect( "clicked()", {|| Lee( 0, oList2 ) } )
   oRightLayout:addWidget( oBtnClear2 )
   oRight:setLayout( oRightLayout )
   oRight:setFixedWidth( ScreenWidth() * 0.2 )

   oLayout:addWidget( oLeft )
   oLayout:addWidget( oCentre )
   oLayout:addWidget( oRight )
   oWnd:setLayout( oLayout )

   oWnd:exec()

return nil

// 0 empties the list; 1 and 2 load the lines of a file into it.
function Lee( n, oList )

   local cText, nLines, nLine

   do case
   case n == 0
      for nLine := oList:count() to 1 step -1
         oList:takeItem( nLine - 1 )
      next

   case n == 1 .or. n == 2
      Lee( 0, oList )
      cText := MemoRead( iif( n == 1, "list00.prg", "tutor01.prg" ) )
      nLines := MLCount( cText )
      for nLine := 1 to nLines
         oList:addItem( MemoLine( cText, , nLine ) )
      next
   endcase

return nil

// Empties a list and fills it with the elements of an array.
function QSetArray( aItems, oList )

   local nItem

   for nItem := oList:count() to 1 step -1
      oList:takeItem( nItem - 1 )
   next
   AEval( aItems, {| cItem | oList:addItem( cItem ) } )

return nil

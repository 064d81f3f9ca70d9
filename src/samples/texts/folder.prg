#include "Lumenkite.ch"

function Main()

   local oDlg := QDialog()
   local oLayout := QVBoxLayout()
   local oFolder := QTabWidget( oDlg )

   oFolder:addTab( QWidget(), "One" )
   oFolder:addTab( QWidget(), "Two" )
   oFolder:addTab( QWidget(), "Three" )

   oLayout:addWidget( oFolder )
   oDlg:setLayout( oLayout )

   oDlg:setWindowTitle( "A folder" )
   oDlg:resize( 400, 400 )
   oDlg:Center()
   oDlg:exec()

return nil

#include "Lumenkite.ch"

// A table view on an item model filled by hand.

function Main()

   local oDlg := QDialog()
   local oLayout := QVBoxLayout()
   local oModel := QStandardItemModel( 3, 4, oDlg )
   local oBrowse := QTableView( oDlg )
   local nRow, nCol

   for nCol := 1 to 4
      oModel:setHorizontalHeaderItem( nCol - 1, QStandardItem( "Header" + hb_ntos( nCol ) ) )
   next

   for nRow := 1 to 3
      for nCol := 1 to 2
         oModel:setItem( nRow - 1, nCol - 1, ;
            QStandardItem( "Row" + hb_ntos( nRow ) + "-Col" + hb_ntos( nCol ) ) )
      next
   next

   oBrowse:setModel( oModel )
   oLayout:addWidget( oBrowse )
   oDlg:setLayout( oLayout )

   oDlg:setWindowTitle( "A browse" )
   oDlg:resize( 500, 400 )
   oDlg:Center()
   oDlg:exec()

return nil

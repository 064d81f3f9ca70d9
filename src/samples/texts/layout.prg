#include "Lumenkite.ch"

function Main()

   local oDlg := QDialog()
   local oLayout := QVBoxLayout()
   local oEditor := QsciScintilla( oDlg )

   oLayout:addWidget( oEditor )
   oDlg:setLayout( oLayout )
   oDlg:exec()

return nil

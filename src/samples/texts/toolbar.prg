#include "Lumenkite.ch"

function Main()

   local oDlg := QDialog()
   local oBar, oBtn

   oDlg:resize( ScreenWidth(), ScreenHeight() )
   WndSetColor( oDlg, nRGB( 200, 100, 0 ) )

   oBar := QToolBar( oDlg )
   oBar:setIconSize( QSize( 80, 80 ) )

   oBtn := QToolButton( oBar )
   oBar:addWidget( oBtn )
   oBtn:setIcon( QIcon() )

   oDlg:exec()

return nil

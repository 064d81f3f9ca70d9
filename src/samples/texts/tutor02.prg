#include "Lumenkite.ch"

function Main()

   local oWnd

   DEFINE WINDOW oWnd TITLE "My window"

   ACTIVATE WINDOW oWnd ;
      ON INIT MsgInfo( "Press back in your device to exit" )

return nil

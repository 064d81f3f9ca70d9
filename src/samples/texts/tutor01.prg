#include "Lumenkite.ch"

function Main()

   MsgInfo( "Hello world from Lumenkite" )

return nil

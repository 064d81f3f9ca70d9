#include "Lumenkite.ch"

function Main()

   local n

   for n := 1 to 10
      ? n
   next

return nil

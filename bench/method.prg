// Message sends: data access, assignment and inline methods.
#include "hbclass.ch"

function Main()
   local i, o := Acc():New(), t := Seconds()
   FOR i := 1 TO 1000000
      o:nTotal := o:nTotal + 1
      o:Add( i )
   NEXT
   ? "method", Seconds() - t
   return nil

CREATE CLASS Acc
   VAR nTotal INIT 0
   VAR nSum INIT 0
   METHOD New() INLINE Self
   METHOD Add( n ) INLINE ::nSum := ::nSum + n
ENDCLASS

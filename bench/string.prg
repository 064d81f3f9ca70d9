// Building a string by appending, and scanning it.
function Main()
   local i, s := "", n := 0, t := Seconds()
   for i := 1 to 1000000
      s += Chr( 65 + i % 26 )
   next
   for i := 1 to Len( s ) step 997
      n += Asc( SubStr( s, i, 1 ) )
   next
   ? "string", Len( s ), n, Seconds() - t
   return nil

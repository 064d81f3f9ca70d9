// Growing an array, indexing it and sorting it.
function Main()
   local i, a := {}, n := 0, t := Seconds()
   for i := 1 to 1000000
      AAdd( a, ( i * 7919 ) % 1000003 )
   next
   for i := 1 to Len( a )
      n += a[ i ]
   next
   ASort( a )
   ? "array", Len( a ), n, a[ 1 ], Seconds() - t
   return nil

// Calls of a script function with arguments and a result.
function Main()
   local i, n := 0, t := Seconds()
   for i := 1 to 3000000
      n := Add( n, i )
   next
   ? "funcall", n, Seconds() - t
   return nil

static function Add( a, b )
   return a + b

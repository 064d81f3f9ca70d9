// Code block evaluation with parameters and detached locals.
function Main()
   local i, n := 0, b := {| x, y | x + y + n }, t := Seconds()
   FOR i := 1 TO 2000000
      n := Eval( b, i, 1 ) % 1000
   NEXT
   AEval( Array( 500000 ), {| x, j | n += j } )
   ? "block", Seconds() - t
   return nil

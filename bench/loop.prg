// Empty counting loop and integer arithmetic.
function Main()
   local i, n := 0, t := Seconds()
   for i := 1 to 10000000
      n += i % 7
   next
   ? "loop", n, Seconds() - t
   return nil

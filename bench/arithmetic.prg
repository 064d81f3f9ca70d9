// Integer and floating point arithmetic on locals.
function Main()
   local i, a := 0, b := 0.0, t := Seconds()
   FOR i := 1 TO 3000000
      a := a + i * 2 - 1
      b := b + i / 3 + 0.5
      a := a % 1000003
   NEXT
   ? "arithmetic", Seconds() - t
   return nil

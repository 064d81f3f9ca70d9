// Hash inserts and lookups with string and numeric keys.
function Main()
   local i, h := { => }, n := 0, t := Seconds()
   FOR i := 1 TO 200000
      h[ "k" + hb_ntos( i ) ] := i
      h[ i ] := i * 2
   NEXT
   FOR i := 1 TO 200000
      n += h[ "k" + hb_ntos( i ) ] + h[ i ]
   NEXT
   ? "hash", Seconds() - t
   return nil

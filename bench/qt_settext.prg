// 100,000 setText calls on a QLabel (a written method), 100,000 setToolTip
// calls (a property reached through the meta-object system) and 100,000 text
// reads. Run with lkrun --qt; prints the seconds of each loop.
function Main()
   local oLabel := QLabel(), aText := { "Label one", "Label two" }, i, t, tSet, tTip, tGet, n := 0
   t := Seconds()
   FOR i := 1 TO 100000
      oLabel:setText( aText[ i % 2 + 1 ] )
   NEXT
   tSet := Seconds() - t
   t := Seconds()
   FOR i := 1 TO 100000
      oLabel:setToolTip( aText[ i % 2 + 1 ] )
   NEXT
   tTip := Seconds() - t
   t := Seconds()
   FOR i := 1 TO 100000
      n += Len( oLabel:text() )
   NEXT
   tGet := Seconds() - t
   ? "qt_settext", tSet, "settooltip", tTip, "text", tGet, n
   return nil

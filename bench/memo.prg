// MEMOWRIT and MEMOREAD of a 10 MB text, then MLCOUNT over a 1 MB part of it.
function Main()
   local cLine := Replicate( "The quick brown fox jumps over the lazy dog. ", 2 ) + Chr( 10 )
   local cText := Replicate( cLine, Int( 10 * 1024 * 1024 / Len( cLine ) ) ), cBack, n
   local cFile := "bench_memo.tmp", t := Seconds(), i
   FOR i := 1 TO 5
      MemoWrit( cFile, cText )
      cBack := MemoRead( cFile )
   NEXT
   ? "memo write+read 10 MB x5", Seconds() - t, iif( cBack == cText, "ok", "MISMATCH" )
   t := Seconds()
   n := MLCount( Left( cText, 1024 * 1024 ), 79 )
   ? "mlcount 1 MB", Seconds() - t, n
   FErase( cFile )
   return nil

// Compiling a 1,300-line text 100 times in memory (hb_compileFromBuf).
#define EOL  Chr( 10 )

function Main()
   local cText := BuildText(), i, t, nOk := 0, nLines

   nLines := Len( hb_ATokens( cText, EOL ) ) - 1
   t := Seconds()
   for i := 1 to 100
      if ValType( hb_compileFromBuf( cText, "-n", "-q2" ) ) == "C"
         nOk++
      endif
   next
   ? "compile", nLines, "lines", nOk, "ok", Seconds() - t
   return nil

// 50 functions of 26 lines each: declarations, loops, conditions,
// arrays, hashes, blocks, string work and calls.
static function BuildText()
   local c := "", n, k
   c += "static s_nCount := 0" + EOL
   c += "static s_aCache := {}" + EOL
   for n := 1 to 50
      k := hb_NToS( n )
      c += "function Work" + k + "( nFrom, nTo, cTag )" + EOL
      c += "   local i, nSum := 0, aList := {}, hMap := { => }, b, cOut := ''" + EOL
      c += "   local x := 1.50, d := 0d20240131" + EOL
      c += "   default nFrom to 1" + EOL
      c += "   if nTo == NIL ; nTo := 10 ; endif" + EOL
      c += "   for i := nFrom to nTo step 1" + EOL
      c += "      nSum += i * 2 + ( i % 3 ) - Int( i / 2 )" + EOL
      c += "      AAdd( aList, { i, Str( i, 5 ), i ** 2 } )" + EOL
      c += "      hMap[ 'k' + hb_NToS( i ) ] := i" + EOL
      c += "   next" + EOL
      c += "   b := {| v, w | v + w + nSum }" + EOL
      c += "   do while nSum > 100 .and. ! Empty( aList )" + EOL
      c += "      nSum := Eval( b, nSum, -50 ) / 2" + EOL
      c += "   enddo" + EOL
      c += "   do case" + EOL
      c += "   case nSum < 10 ; cOut := 'small'" + EOL
      c += "   case nSum < 100 ; cOut := 'medium'" + EOL
      c += "   otherwise ; cOut := 'large' + cTag" + EOL
      c += "   endcase" + EOL
      c += "   for each x in aList" + EOL
      c += "      cOut += iif( x[ 1 ] % 2 == 0, 'e', 'o' ) + Left( x[ 2 ], 1 )" + EOL
      c += "   next" + EOL
      c += "   s_nCount++" + EOL
      c += "   begin sequence ; AAdd( s_aCache, cOut ) ; recover ; end" + EOL
      c += "   return Upper( SubStr( cOut, 1, 10 ) ) + Str( nSum, 10, 2 ) + hb_NToS( Len( hMap ) )" + EOL
      c += EOL
   next
   return c

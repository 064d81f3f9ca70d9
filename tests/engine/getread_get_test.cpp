// The Get object and READ: picture editing driven key by key, then whole
// READs fed from the keyboard buffer with WHEN, VALID, RANGE and Esc, and
// what the screen shows afterwards.
#include "getread_support.h"

namespace {

// Each case builds a GET on a local through a get/set block, types the keys one at a time with
// GetApplyKey, stops once exitState is set, then assigns and kills focus.
struct EditCase {
  const char* value;    // expression of the starting value
  const char* picture;  // "NIL" for none
  const char* keys;     // expression of the keys typed
  const char* expect;   // value after assign, then the buffer after killFocus
};

// Worked rows: '@K' clears the field when the first key is typed, so "hi" leaves "hi   "; '@R
// 999-999' stores "123456" while the buffer shows the dash; 'AAA' refuses digits, keeping "bc ".
// Key 4 is Right and 7 Del, so { 4, 7 } drops the "b"; 6 is End and 19 Left, so { 6, 19, Asc( 'Z'
// ) } overwrites the "d", and on 'ab   ' End lands just past the last non-blank.
TEST(GetreadGet, PictureEditingTable) {
  const EditCase cases[] = {
      {"'abc       '", "NIL", "'xy'", "xyc       |xyc       "},
      {"'abc'", "'@!'", "'x'", "XBC|XBC"},
      {"'hello'", "'@K'", "'hi'", "hi   |hi   "},
      {"'abc'", "'!!!'", "'xyz'", "XYZ|XYZ"},
      {"0", "'999'", "'42' + Chr(13)", "42| 42"},
      {"12.5", "'999.99'", "'3.25' + Chr(13)", "3.25|  3.25"},
      {"0", "'9999'", "'-5' + Chr(13)", "-5|  -5"},
      {"12", "'999'", "Chr(13)", "12| 12"},
      {"'      '", "'@R 999-999'", "'123456'", "123456|123-456"},
      {"'   '", "'AAA'", "'1b2c'", "bc |bc "},
      {"CToD('')", "NIL", "'123199'", "19991231|12/31/99"},
      {".F.", "NIL", "'y'", ".T.|T"},
      {".T.", "'Y'", "'n'", ".F.|N"},
      {"'abcde'", "NIL", "{ 4, 7 }", "acde |acde "},
      {"'abcde'", "NIL", "{ 4, 4, 8 }", "acde |acde "},
      {"'abcde'", "NIL", "{ 4, 25 }", "a    |a    "},
      {"'abcde'", "NIL", "{ 22, Asc( 'X' ), 22 }", "Xabcd|Xabcd"},
      {"'ab cd ef'", "NIL", "{ 2, 20 }", "ab ef   |ab ef   "},
      {"'abcde'", "NIL", "{ 6, 19, Asc( 'Z' ) }", "abcZe|abcZe"},
      {"'ab   '", "NIL", "{ 6, Asc( 'Z' ) }", "abZ  |abZ  "},
  };
  for (const EditCase& k : cases) {
    // The picture is spliced in as an expression, so "NIL" passes none; the block returns xVar
    // when called without an argument and assigns it otherwise.
    std::string text = std::string(R"(
function Main()
   local xVar := )") + k.value + R"(, o, aKeys := )" + k.keys + R"(, n, cRes
   o := GetNew( 3, 2, {|x| iif( PCount() == 0, xVar, xVar := x ) }, "xVar", )" + k.picture + R"( )
   o:setFocus()
   if ValType( aKeys ) == "C"
      aKeys := AChars( aKeys )
   endif
   for n := 1 to Len( aKeys )
      GetApplyKey( o, iif( ValType( aKeys[ n ] ) == "C", Asc( aKeys[ n ] ), aKeys[ n ] ) )
      if o:exitState != 0
         exit
      endif
   next
   o:assign()
   o:killFocus()
   cRes := iif( ValType( xVar ) == "D", DToS( xVar ), iif( ValType( xVar ) == "N", hb_ntos( xVar ), ;
           iif( ValType( xVar ) == "L", iif( xVar, ".T.", ".F." ), xVar ) ) )
   QQOut( Chr( 1 ) + cRes + "|" + o:buffer )
   return nil

static function AChars( c )
   local a := {}, n
   for n := 1 to Len( c )
      AAdd( a, SubStr( c, n, 1 ) )
   next
   return a
)";
    EXPECT_EQ(getread::run(text), k.expect) << "value " << k.value << " picture " << k.picture << " keys " << k.keys;
  }
}

TEST(GetreadGet, ObjectStateAndFocus) {
  std::string out = getread::run(R"(
function Main()
   local cName := "abc", o, cRes
   o := GetNew( 2, 3, {|x| iif( PCount() == 0, cName, cName := x ) }, "cName", "@!" )
   cRes := o:ClassName() + "," + hb_ntos( o:row ) + "," + hb_ntos( o:col ) + "," + o:name + "," + ;
           o:buffer + "," + o:colorSpec + "," + o:picture + "," + iif( o:hasFocus, "F", "-" )
   o:setFocus()
   cRes += "|" + hb_ntos( o:pos ) + "," + iif( o:hasFocus, "F", "-" ) + "," + o:type + "," + o:original
   o:right()
   o:overStrike( "z" )
   cRes += "|" + o:buffer + "," + hb_ntos( o:pos ) + "," + iif( o:changed, "C", "-" ) + "," + cName
   o:undo()
   cRes += "|" + o:buffer + "," + cName + "," + ScreenRow( 2 )
   o:overStrike( "q" )
   o:assign()
   o:killFocus()
   cRes += "|" + cName + "," + ScreenRow( 2 )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // The buffer is "ABC" before focus because "@!" already applies. overStrike changes only the
  // buffer, so cName stays "abc" until assign(). undo() restores the original buffer and puts the
  // cursor back at position 1, so "q" lands on the first character and is upper-cased.
  EXPECT_EQ(out, "GET,2,3,cName,ABC,N/W,N/W,W/N,W/N,@!,-|1,F,C,abc|AZC,3,C,abc|ABC,abc,   ABC|QBC,   QBC");
}

TEST(GetreadGet, ReadWithWhenValidRangeAndUpdated) {
  std::string out = getread::run(R"(
function Main()
   local cName := Space( 6 ), nAge := 0, cSkip := "skip", nQty := 5, cRes := ""
   local aSeen := {}
   hb_KeyPut( "Bob" + Chr( 13 ) + "200" + Chr( 13 ) + "42" + Chr( 13 ) + "7" + Chr( 13 ) )
   @ 1, 0 SAY "Name" GET cName VALID ( AAdd( aSeen, ReadVar() ), .T. )
   @ 2, 0 SAY "Skip" GET cSkip WHEN .F.
   @ 3, 0 SAY "Age" GET nAge PICTURE "999" RANGE 1, 120
   @ 4, 0 SAY "Qty" GET nQty PICTURE "99"
   cRes += hb_ntos( Len( GetList ) ) + ","
   READ
   cRes += cName + "," + hb_ntos( nAge ) + "," + cSkip + "," + hb_ntos( nQty ) + "," + ;
           iif( Updated(), "U", "-" ) + "," + hb_ntos( Len( GetList ) ) + "," + aSeen[ 1 ]
   cRes += "|" + ScreenRow( 1 ) + "|" + ScreenRow( 3 ) + "|" + ScreenRow( 4 )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // GetList holds 4 Gets before READ and none after, since a plain READ clears it. "200" fails
  // RANGE 1, 120, so the Get keeps focus and 42 is stored. WHEN .F. skips cSkip. ReadVar() gives
  // the name upper-cased, and numbers sit right-aligned in their picture width, as in " 42".
  EXPECT_EQ(out, "4,Bob   ,42,skip,7,U,0,CNAME|Name Bob|Age  42|Qty  7");
}

TEST(GetreadGet, EscapeUndoesAndUpArrowGoesBack) {
  std::string out = getread::run(R"(
function Main()
   local a := "one", b := "two", cRes
   // edit a, move down, edit b, back up, edit a again, then Esc undoes only a's pending edit
   hb_KeyPut( { Asc( "X" ), 24, Asc( "Y" ), 5, Asc( "Z" ), 27 } )
   @ 1, 0 GET a
   @ 2, 0 GET b
   READ
   cRes := a + "," + b + "," + iif( Updated(), "U", "-" )
   hb_KeyPut( { 27 } )
   @ 1, 0 GET a
   READ
   cRes += "," + iif( Updated(), "U", "-" )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // Leaving b with Up commits "Ywo", so Esc loses only the "Z" typed into a on its second visit.
  // Updated() reflects only the latest READ, which ends by Esc with no change.
  EXPECT_EQ(out, "Xne,Ywo,U,-");
}

TEST(GetreadGet, SetKeyDuringReadAndReadKill) {
  std::string out = getread::run(R"(
function Main()
   local a := "aaa", b := "bbb", cRes := ""
   SetKey( -1, {|p, l, v| cRes += v + ";", a := "zzz" } )
   hb_KeyPut( { Asc( "q" ), -1, 13, Asc( "r" ), 13 } )
   @ 1, 0 GET a
   @ 2, 0 GET b VALID ( iif( b = "r", ReadKill( .T. ), NIL ), .T. )
   READ SAVE
   SetKey( -1, NIL )
   cRes += a + "," + b + "," + hb_ntos( Len( GetList ) )
   CLEAR GETS
   cRes += "," + hb_ntos( Len( GetList ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // The SetKey block gets ReadVar() upper-cased as its third argument and sets a to "zzz", which a
  // keeps instead of the pending "qaa". The VALID of b calls ReadKill( .T. ) once b starts with
  // "r". READ SAVE keeps both Gets, and CLEAR GETS empties GetList.
  EXPECT_EQ(out, "A;zzz,rbb,2,0");
}

}  // namespace

namespace {

TEST(GetreadGet, AcceleratorAndHitTestFindGets) {
  std::string out = getread::run(R"(
function Main()
   local a := "abc", b := "xyz", cRes
   @ 1, 10 GET a CAPTION "&Name"
   @ 2, 10 GET b CAPTION "&Town"
   GetList[ 1 ]:capCol := 4
   GetList[ 2 ]:capCol := 4
   // Alt+T, Alt+N, Alt+Q; the field of b, the caption of a, nothing
   cRes := hb_ntos( Accelerator( GetList, 276 ) ) + hb_ntos( Accelerator( GetList, 305 ) ) + ;
           hb_ntos( Accelerator( GetList, 272 ) ) + hb_ntos( HitTest( GetList, 2, 11 ) ) + ;
           hb_ntos( HitTest( GetList, 1, 5 ) ) + hb_ntos( HitTest( GetList, 3, 11 ) )
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // capCol 4 puts each caption, shown without its "&", in columns 4 to 7, so column 5 of row 1
  // hits a's caption while column 11 of row 2 falls in b's field at columns 10 to 12.
  EXPECT_EQ(out, "210210");
}

}  // namespace

namespace {

TEST(GetreadGet, ReadShowsTheGetMessageOnItsRow) {
  std::string out = getread::run(R"(
function Main()
   local a := "abc", cRes := ""
   @ 20, 0 SAY "before"
   SetKey( -2, {|| cRes += "[" + ScreenRow( 20 ) + "]" } )
   hb_KeyPut( { -2, 13 } )
   @ 1, 0 GET a MESSAGE "type a name"
   ReadModal( GetList, , , 20, 0, 20 )
   SetKey( -2, NIL )
   cRes += "[" + ScreenRow( 20 ) + "]"
   QQOut( Chr( 1 ) + cRes )
   return nil
)");
  // The message row spans columns 0 to 20, 21 cells, so the 11-character message is centred after
  // (21 - 11) / 2 = 5 blanks. After READ the row shows "before" again.
  EXPECT_EQ(out, "[     type a name][before]");
}

}  // namespace

// The MD5 stream cipher, HB_MLEVAL against MEMOLINE/MLCOUNT, and the
// documentation entries: source text, .hbd files and documentation trees.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// One case: a label streamed into the failure message, a script body placed inside function f(),
// and the exact console text it must print. Each `?` starts a new line and separates values with
// one space; numbers are right-aligned to width 10.
struct Case {
  const char* name;
  const char* body;
  const char* expected;
};

// Wraps each body as `function f()`, the body, `return nil`, then `tail`, so helper functions
// defined in `tail` are callable from every case. Each case is a separate `runText` call, so
// static and registered state does not carry from one case to the next. The name appears only when
// that case's output differs.
void runCases(const Case* cases, size_t n, const std::string& tail = "") {
  for (size_t i = 0; i < n; ++i) {
    std::string text = std::string("function f()\n") + cases[i].body + "\nreturn nil\n" + tail;
    EXPECT_EQ(runText(text), cases[i].expected) << cases[i].name;
  }
}

// Case one: the text is 74 bytes (70 letters, one NUL, then 'end'), so it crosses several cipher
// blocks and carries an embedded zero byte. The length is kept and `At` returns 0, so the plain
// text is absent from the cipher. Case three: 32 equal bytes are two 16-byte halves that must
// encrypt differently. Case four: an empty or numeric text gives an empty result, and a missing
// password on both sides still round-trips.
TEST(InternalsMd5Crypt, RoundTripAndKeyDependence) {
  const Case cases[] = {
      {"round trip over several blocks, length kept, text hidden",
       " local t := Replicate( 'abcdefghij', 7 ) + Chr( 0 ) + 'end', c := hb_MD5Encrypt( t, 'secret' )\n"
       " ? Len( c ) == Len( t ), c == t, hb_MD5Decrypt( c, 'secret' ) == t, At( 'abcdefghij', c )",
       "\n.T. .F. .T.          0"},
      {"the password matters, the cipher is repeatable",
       " local c := hb_MD5Encrypt( 'some text', 'a' )\n"
       " ? c == hb_MD5Encrypt( 'some text', 'b' ), c == hb_MD5Encrypt( 'some text', 'a' ),"
       " hb_MD5Decrypt( c, 'b' ) == 'some text'",
       "\n.F. .T. .F."},
      {"equal blocks of text give different cipher blocks",
       " local c := hb_MD5Encrypt( Replicate( 'x', 32 ), 'k' )\n ? Left( c, 16 ) == Right( c, 16 )",
       "\n.F."},
      {"empty and wrong arguments",
       " ? '[' + hb_MD5Encrypt( '', 'k' ) + ']', '[' + hb_MD5Encrypt( 12, 'k' ) + ']',"
       " hb_MD5Decrypt( hb_MD5Encrypt( 'x' ), nil ) == 'x'",
       "\n[] [] .T."},
  };
  // No tail is given: every case uses only built-in functions.
  runCases(cases, std::size(cases));
}

// Same() collects each (line, index) pair the block receives, then checks three things: the count
// against MLCount, the indexes running 1..n, and each line against MemoLine. It prints 'same' and
// n as Str( n, 6 ). Worked numbers: 'long ' * 2000 is 10000 chars; at width 12 without wrapping
// that is 833 full lines plus 4 chars before the line feed, then 'tail', giving 835. 'word ' *
// 20000 fits 6 words per 33-wide line, so 20000 / 6 rounds up to 3334.
TEST(InternalsMlEval, WalksTheLinesThatMemoLineGives) {
  // Same(): HB_MLEVAL must visit exactly the lines of a MEMOLINE loop.
  const char* same =
      "function Same( c, w, t, l )\n local a := {}, n, i, ok\n"
      " n := hb_MLEval( c, {| s, k | AAdd( a, { s, k } ) }, w, t, l )\n"
      " ok := n == MLCount( c, w, t, l ) .and. Len( a ) == n\n"
      " for i := 1 to Len( a )\n"
      "  ok := ok .and. a[ i ][ 2 ] == i .and. a[ i ][ 1 ] == MemoLine( c, w, i, t, l )\n"
      " next\n"
      " return iif( ok, 'same', 'differs' ) + Str( n, 6 )\n";
  // Defaults case: 'ab ' * 60 fits 26 words in 79 columns, so the lines hold 26, 26 and 8 words,
  // which makes 3. The Break case receives the first line padded to the width, '[a    ]', as
  // MemoLine would return it, and no second line is visited.
  const Case cases[] = {
      {"wrapped words", " ? Same( 'one two three four five six seven', 10, 4, .T. )", "\nsame     4"},
      {"line ends, empty lines, a trailing line end",
       " ? Same( 'a' + Chr( 10 ) + Chr( 10 ) + 'b' + Chr( 10 ), 20, 4, .T. )", "\nsame     3"},
      {"tabs and a word longer than the width",
       " ? Same( Chr( 9 ) + 'x' + Chr( 9 ) + 'y ' + Replicate( 'w', 25 ) + ' z', 8, 3, .T. )",
       "\nsame     5"},
      {"no word wrapping: a long line breaks at the width",
       " ? Same( Replicate( 'long ', 2000 ) + Chr( 10 ) + 'tail', 12, 4, .F. )", "\nsame   835"},
      {"a long text walks to its end",
       " ? Same( Replicate( 'word ', 20000 ), 33, 4, .T. )", "\nsame  3334"},
      {"defaults: width 79", " ? Same( Replicate( 'ab ', 60 ), nil, nil, nil )", "\nsame     3"},
      {"empty text: no line, no call",
       " local k := 0\n ? hb_MLEval( '', {|| k++ }, 10 ), k", "\n         0          0"},
      {"a block that breaks ends the walk",
       " local r\n BEGIN SEQUENCE\n  hb_MLEval( 'a' + Chr( 10 ) + 'b', {| s | Break( s ) }, 5 )\n"
       " RECOVER USING r\n  ? '[' + r + ']'\n END SEQUENCE",
       "\n[a    ]"},
  };
  // Same() is passed as the tail so every case can call it.
  runCases(cases, std::size(cases), same);
}

// A memory file system written in script code: files are texts in a hash,
// an open file is { name, position }.
const char* kMemDriver =
    "function Files()\n static s := { => }\n return s\n"
    "function MemDriver()\n local a := Array( 32 )\n"
    " a[ 1 ] := {| c | Lower( c ) $ Files() }\n"
    " a[ 2 ] := {| c | iif( Lower( c ) $ Files(), ( hb_HDel( Files(), Lower( c ) ), .T. ), ( IOUSR_SetError( 2 ), .F. ) ) }\n"
    " a[ 3 ] := {| c, d | iif( Lower( c ) $ Files(), ( Files()[ Lower( d ) ] := Files()[ Lower( c ) ], hb_HDel( Files(), Lower( c ) ), .T. ), .F. ) }\n"
    " a[ 10 ] := {| c, t | t := hb_SToT( '20240102030405' ), Lower( c ) $ Files() }\n"
    " a[ 17 ] := @MemOpen()\n"
    " a[ 18 ] := {| h | h[ 2 ] := -1 }\n"
    " a[ 21 ] := {| h, cB, n | MemRead( h, @cB, n ) }\n"
    " a[ 22 ] := {| h, cB, n | Files()[ h[ 1 ] ] := Left( Files()[ h[ 1 ] ], h[ 2 ] ) + Left( cB, n ), h[ 2 ] += n, n }\n"
    " a[ 26 ] := {| h, n, w | h[ 2 ] := iif( w == 0, n, iif( w == 1, h[ 2 ] + n, Len( Files()[ h[ 1 ] ] ) + n ) ) }\n"
    " a[ 27 ] := {| h | Len( Files()[ h[ 1 ] ] ) }\n"
    " a[ 28 ] := {| h | h[ 2 ] >= Len( Files()[ h[ 1 ] ] ) }\n"
    " return a\n"
    "function MemOpen( c, cDefExt, nFlags )\n c := Lower( c )\n"
    " if ! c $ Files()\n  if hb_bitAnd( nFlags, 0x100 ) == 0\n   IOUSR_SetError( 2 )\n   return nil\n  endif\n"
    "  Files()[ c ] := ''\n endif\n return { c, 0 }\n"
    "function MemRead( h, cB, n )\n local s := SubStr( Files()[ h[ 1 ] ], h[ 2 ] + 1, n )\n"
    " cB := s + SubStr( cB, Len( s ) + 1 )\n h[ 2 ] += Len( s )\n return Len( s )\n";

// The driver's prefix matches regardless of case: it is registered as 'mem:' and opened as
// 'MEM:Notes'. Registration fails for an empty method array, an empty prefix, or a non-array.
// Worked run: writing 'hello world' returns 11 and leaves the position at end of file; seek
// returns 0; a 5-byte read gives 'hello'; ReadLen(100) gives the remaining ' world'. A second
// close returns .F. with FError 6, and reading a closed handle returns -1. Erase succeeds once,
// then returns -1 with FError 2 set by the driver's own IOUSR_SetError( 2 ).
TEST(InternalsIoUsr, ScriptDriverServesItsPrefix) {
  const Case cases[] = {
      {"registration takes an array of methods and a prefix",
       " ? IOUSR_Register( MemDriver(), 'MEM:' ), IOUSR_Register( {}, '' ), IOUSR_Register( 'x', 'A:' )",
       "\n.T. .F. .F."},
      {"create, write, seek, read back, size, end of file, close",
       " local f, c := Space( 5 )\n IOUSR_Register( MemDriver(), 'mem:' )\n"
       " f := hb_vfOpen( 'MEM:Notes', 0x100 + 2 )\n"
       " ? ValType( f ), hb_vfWrite( f, 'hello world' ), hb_vfEof( f ), hb_vfSeek( f, 0, 0 ), hb_vfEof( f )\n"
       " ? hb_vfRead( f, @c, 5 ), c, hb_vfSize( f ), hb_vfReadLen( f, 100 ), hb_vfEof( f )\n"
       " ? hb_vfClose( f ), hb_vfClose( f ), FError(), hb_vfRead( f, @c )",
       "\nP         11 .T.          0 .F."
       "\n         5 hello         11  world .T."
       "\n.T. .F.          6         -1"},
      {"names: exists, load, size, rename, time, erase with the driver's error",
       " local f, t\n IOUSR_Register( MemDriver(), 'MEM:' )\n"
       " f := hb_vfOpen( 'mem:a', 0x100 + 1 )\n hb_vfWrite( f, 'abc' )\n hb_vfClose( f )\n"
       " ? hb_vfExists( 'mem:a' ), hb_vfLoad( 'mem:a' ), hb_vfLoad( 'mem:a', 2 ), hb_vfSize( 'mem:a' )\n"
       " ? hb_vfRename( 'mem:a', 'mem:b' ), hb_vfExists( 'mem:a' ), hb_vfExists( 'MEM:B' ), hb_vfTimeGet( 'mem:b', @t )\n"
       " ? hb_vfErase( 'mem:b' ), hb_vfErase( 'mem:b' ), FError(), hb_vfOpen( 'mem:none' ), FError()",
       "\n.T. abc ab          3"
       "\n         0 .F. .T. .T."
       "\n         0         -1          2 NIL          2"},
      {"a method the driver lacks fails with FERROR 1",
       " IOUSR_Register( MemDriver(), 'MEM:' )\n"
       " ? hb_vfDirExists( 'mem:' ), FError(), hb_vfDirMake( 'mem:d' ), FError(), hb_vfLinkRead( 'mem:x' ) == ''",
       "\n.F.          1         -1          1 .T."},
      {"other names and handles still reach the files",
       " local f, n := '" LK_SOURCE_DIR "/CMakeLists.txt'\n IOUSR_Register( MemDriver(), 'MEM:' )\n"
       " f := hb_vfOpen( n )\n ? ValType( f ), hb_vfExists( n ), Len( hb_vfReadLen( f, 4 ) ), hb_vfClose( f ),"
       " hb_vfExists( 'memo:x' )",
       "\nP .T.          4 .T. .F."},
      {"IOUSR_SetError gives the previous code",
       " IOUSR_SetError( 5 )\n ? IOUSR_SetError( 3, 100 ), FError(), IOUSR_SetError( 0 ), FError()",
       "\n         5        103        103          0"},
  };
  // kMemDriver supplies Files(), MemDriver() and the open/read helpers. Each case registers the
  // driver again because each runs in a fresh runText.
  runCases(cases, std::size(cases), kMemDriver);
}

// mkdtemp replaces the XXXXXX in the writable array in place and returns a fresh directory. When
// it fails, "/tmp" is returned instead.
std::string tempDir() {
  char tmpl[] = "/tmp/lk_hbdoc_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d ? d : "/tmp";
}

// Creates any missing parent folders first so deep documentation paths can be written directly.
// Binary mode writes line ends exactly as given; the temporary stream flushes and closes at the
// end of the statement.
void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Checks FromSource on a CRLF text with one doc block: it gives one entry whose keys are NAME and
// SYNTAX, and the two-line SYNTAX is joined by Chr( 10 ) with its indentation stripped. ToSource
// then FromSource reproduces the entries. A block whose section is repeated and never closed
// yields no entry but two messages in m. A non-string input still returns an array. LoadDir reads
// three entries, taking _LANG from the folder under doc and _COMPONENT from the directory name
// unless a second argument replaces it.
TEST(InternalsHbdoc, EntriesFromSourceTextFilesAndTrees) {
  std::string dir = tempDir();
  // A tree with two languages; the older comment style in one file.
  writeFile(dir + "/comp/doc/en/a.txt",
            "/* $DOC$\n   $NAME$\n      AFun()\n   $DESCRIPTION$\n      First line.\n\n        Indented.\n"
            "   $END$\n */\n/* $DOC$\n   $NAME$\n      BFun()\n   $END$\n */\n");
  // Older comment style: the leading ' * ' of each line is dropped, but a '*' that starts the
  // ONELINER text itself is kept.
  writeFile(dir + "/comp/doc/pt/b.txt", "/*\n *  $DOC$\n *  $NAME$\n *     CFun()\n *  $ONELINER$\n"
                                        " *     * not a decoration\n *  $END$\n */\n");
  // Only .txt files are read; this .doc file must not add a fourth entry.
  writeFile(dir + "/comp/doc/en/ignored.doc", "/* $DOC$\n $NAME$\n  X\n $END$ */\n");

  // A script expression, not C++ text: it builds the source by joining pieces with e, the CRLF
  // pair declared in head.
  const std::string src =
      "' code' + e + '/* $DOC$' + e + '   $NAME$' + e + '      Foo()' + e + '   $SYNTAX$' + e +"
      " '      Foo( x ) --> y' + e + '      more' + e + '   $END$' + e + ' */' + e + e + e + ' code 2'";
  // d points at the component folder, so the expected _DOCSOURCE is d + '/doc/en/a.txt'.
  std::string head = "function f()\n local e := Chr( 13 ) + Chr( 10 ), t := " + src + ", a, b, m := {}, d := '" +
                     dir + "/comp'\n";
  std::string out = runText(
      head +
      " a := __hbdoc_FromSource( t )\n"
      " ? Len( a ), hb_ValToExp( hb_HKeys( a[ 1 ] ) ), a[ 1 ][ 'NAME' ], a[ 1 ][ 'SYNTAX' ] == 'Foo( x ) --> y' + Chr( 10 ) + 'more'\n"
      " b := __hbdoc_FromSource( __hbdoc_ToSource( a ) )\n"
      " ? hb_ValToExp( b ) == hb_ValToExp( a )\n"
      " ? StrTran( __hbdoc_FilterOut( t ), Chr( 10 ), '|' )\n"
      " ? Len( __hbdoc_FromSource( '/* $DOC$' + e + ' $A$' + e + ' x' + e + ' $A$' + e + 'stray', m ) ), Len( m )\n"
      " ? Len( __hbdoc_FromSource( 'no docs here' ) ), ValType( __hbdoc_FromSource( 5 ) )\n"
      " a := __hbdoc_LoadDir( d )\n"
      " ? Len( a ), a[ 1 ][ 'NAME' ], a[ 1 ][ '_LANG' ], a[ 1 ][ '_COMPONENT' ], a[ 3 ][ '_LANG' ], a[ 3 ][ 'NAME' ]\n"
      " ? a[ 1 ][ 'DESCRIPTION' ] == 'First line.' + Chr( 10 ) + Chr( 10 ) + '  Indented.', a[ 3 ][ 'ONELINER' ]\n"
      " ? a[ 2 ][ '_DOCSOURCE' ] == d + '/doc/en/a.txt', __hbdoc_LoadDir( d, 'mine' )[ 1 ][ '_COMPONENT' ]\n"
      " ? '_LANG' $ __hbdoc_ToSource( a ), __hbdoc_LoadDir( d + '/none' ), __hbdoc_LoadDir( '' )\n"
      " ? ValType( __hbdoc_DirLastModified( d ) ), __hbdoc_DirLastModified( d ) > hb_DateTime() - 1,"
      " Empty( __hbdoc_DirLastModified( d + '/none' ) )\n"
      " ? __hbdoc_SaveHBD( d + '/x.hbd', a ), hb_ValToExp( __hbdoc_LoadHBD( d + '/x.hbd' ) ) == hb_ValToExp( a )\n"
      " ? __hbdoc_LoadHBD( d + '/comp/doc/en/a.txt' ), __hbdoc_LoadHBD( d + '/missing.hbd' ),"
      " __hbdoc_SaveHBD( d + '/y.hbd', 'x' ), __hbdoc_SaveHBD( d + '/no/such/dir/z.hbd', a )\n"
      " return nil\n");
  // The DESCRIPTION keeps indentation relative to the section's base: 8 spaces against a base of 6
  // become '  Indented.'. ToSource leaves out the underscore fields. A missing or empty directory
  // gives NIL. An .hbd save and load round-trips. Loading a non-.hbd file or a missing file gives
  // NIL, and saving a non-array or into a missing folder returns .F.
  EXPECT_EQ(out,
            "\n         1 {\"NAME\", \"SYNTAX\"} Foo() .T."
            "\n.T."
            "\n code|| code 2|"
            "\n         0          2"
            "\n         0 A"
            "\n         3 AFun() en comp pt CFun()"
            "\n.T. * not a decoration"
            "\n.T. mine"
            "\n.F. NIL NIL"
            "\nT .T. .T."
            "\n.T. .T."
            "\nNIL NIL .F. .F.");
  // Removes the whole temporary tree, including the .hbd files saved inside it.
  std::filesystem::remove_all(dir);
}

// _dtxCondSet returns .F. while no table is open and .T. once one is. The condition then applies
// to the next OrdCreate only: that index holds n - 2 keys and OrdFor reports the text. The
// following INDEX ON has no condition and counts all n records.
TEST(InternalsDtxCondSet, SetsTheConditionOfTheNextIndex) {
  std::string dir = tempDir();
  // The table is copied so that exclusive use and the new index files stay inside the temporary
  // folder.
  std::filesystem::copy_file(LK_SOURCE_DIR "/tests/conformance/corpus/rtl/data/test.dbf", dir + "/t.dbf");
  std::string out = runText(
      "function f()\n local n\n"
      " ? _dtxCondSet( 'RECNO() > 2', {|| RecNo() > 2 } )\n"
      " use '" + dir + "/t.dbf' exclusive\n n := LastRec()\n"
      " ? _dtxCondSet( 'RECNO() > 2', {|| RecNo() > 2 } )\n"
      " OrdCreate( '" + dir + "/t_rec', , 'RECNO()', {|| RecNo() } )\n"
      " ? OrdKeyCount() == n - 2, OrdFor()\n"
      " index on RecNo() to '" + dir + "/t_all'\n"
      " ? OrdKeyCount() == n\n"
      " use\n return nil\n");
  EXPECT_EQ(out, "\n.F.\n.T.\n.T. RECNO() > 2\n.T.");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace xb

// SAVE TO / RESTORE FROM .mem files (exact bytes and round trips), the
// serialised form, scope queries and memvar blocks.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "index_support.h"
#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// Every test works in a fresh folder of its own.
using TempDir = indextest::ScratchCwd;
using rddtest::readFile;

// Builds the 32-byte header of one .mem entry. The name takes at most 10 bytes, zero-padded. Byte
// 11 is the type letter with 128 added, for example 'C' (67) stored as 195. Bytes 16 and 17 hold
// the length and decimals.
std::string record(const char* name, char type, int len, int dec) {
  std::string r(32, '\0');
  for (int i = 0; name[i] && i < 10; ++i) r[i] = name[i];
  r[11] = (char)(type + 128);
  r[16] = (char)len;
  r[17] = (char)dec;
  return r;
}

// Entries are written in name order (DWHEN, LON, NCOUNT, NPI, X), not declaration order, and the
// array aSkipped is left out. 'ab' is stored with a trailing NUL, hence length 3. Numbers are
// 8-byte doubles, low byte first; length 10 with 0 decimals for 5 and 13 with 2 for 3.25. Each
// file ends with one 0x1A byte. ALL LIKE n* keeps NCOUNT and NPI; ALL EXCEPT n* keeps the rest.
TEST(IntroMemvars, SaveWritesTheMemFileBytes) {
  TempDir tmp;
  runText(
      "function f()\n"
      " public x := 'ab', nCount := 5, lOn := .T., aSkipped := { 1 }\n"
      " private dWhen := 0d20240102, nPi := 3.25\n"
      " SAVE TO small\n"
      " SAVE TO part ALL LIKE n*\n"
      " SAVE TO rest ALL EXCEPT n*\n"
      " return nil\n");
  std::string five("\0\0\0\0\0\0\x14\x40", 8);
  std::string pi("\0\0\0\0\0\0\x0a\x40", 8);
  std::string day;
  {
    // A date is saved as its day number stored as a double.
    double d = 2460312.0;   // 2024-01-02
    day.assign(reinterpret_cast<const char*>(&d), 8);
  }
  std::string d = record("DWHEN", 'D', 1, 0) + day;
  std::string l = record("LON", 'L', 1, 0) + std::string("\x01", 1);
  std::string n = record("NCOUNT", 'N', 10, 0) + five;
  std::string p = record("NPI", 'N', 13, 2) + pi;
  std::string x = record("X", 'C', 3, 0) + std::string("ab\0", 3);
  EXPECT_EQ(readFile("small.mem"), d + l + n + p + x + "\x1A");
  EXPECT_EQ(readFile("part.mem"), n + p + "\x1A");
  EXPECT_EQ(readFile("rest.mem"), d + l + x + "\x1A");
}

// RESTORE FROM first clears all memvars, so cOther becomes undefined again. __mvRestore( 'other',
// .T. ) adds to the existing variables, keeping pA, and returns the last value restored (7). A
// mask 'pn*' restores only pNum and returns 12.5; the clear leaves pA undefined.
TEST(IntroMemvars, RestoreBringsValuesBack) {
  TempDir tmp;
  std::string out = runText(
      "function f()\n local x\n"
      " public pA := 'hi', pNum := 12.5, pD := 0d20240102, pL := .T.\n"
      " private cOther := 7\n"
      " SAVE TO keep ALL LIKE p*\n"
      " SAVE TO other ALL EXCEPT p*\n"
      " CLEAR MEMORY\n"
      " ? Type( 'pA' ), Type( 'cOther' )\n"
      " RESTORE FROM keep\n"
      " ? pA, pNum, pD, pL, __mvScope( 'pA' ), Type( 'cOther' )\n"
      " x := __mvRestore( 'other', .T. )\n"
      " ? cOther, pA, x\n"
      " RESTORE FROM keep\n"
      " ? Type( 'cOther' ), pNum * 2\n"
      " ? __mvRestore( 'keep', .F., 'pn*' ), Type( 'pA' )\n"
      " return nil\n");
  EXPECT_EQ(out,
            "\nU U"
            "\nhi         12.5 01/02/24 .T.          4 U"
            "\n         7 hi          7"
            "\nU         25.0"
            "\n        12.5 U");
}

// Unlike SAVE TO, hb_mvSave keeps arrays and hashes, nested ones included, and still writes a file
// with the .mem extension.
TEST(IntroMemvars, SerialisedSaveKeepsEveryType) {
  TempDir tmp;
  std::string out = runText(
      "function f()\n"
      " private aList := { 1, { 'x' } }, hMap := { 'k' => 2 }, cText := 'ok'\n"
      " hb_mvSave( 'all' )\n"
      " CLEAR MEMORY\n"
      " hb_mvRestore( 'all' )\n"
      " ? hb_ValToExp( aList ), hb_ValToExp( hMap ), cText, hb_FileExists( 'all.mem' )\n"
      " return nil\n");
  EXPECT_EQ(out, "\n{1, {\"x\"}} {\"k\"=>2} ok .T.");
}

// A missing file raises an open error: subCode 2005, genCode 21, the full file name, and canRetry
// .T. A non-string argument to __mvSave raises argument error 2008. The MemvarBlock block reads
// cVar with no argument and assigns it when given one. MemvarBlock returns NIL for an unknown
// name. __mvGetDef returns the default only when the name is not defined.
TEST(IntroMemvars, ErrorsAndQueries) {
  TempDir tmp;
  std::string out = runText(
      "function f()\n local e, b\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n  RESTORE FROM nosuchfile\n recover using e\n"
      "  ? e:description, e:operation, e:subCode, e:genCode, e:filename, e:canRetry\n end sequence\n"
      " begin sequence\n  __mvSave( 5 )\n recover using e\n"
      "  ? e:description, e:operation, e:subCode\n end sequence\n"
      " private cVar := 1\n"   // after the RESTORE, which clears memory first
      " b := MemvarBlock( 'cVar' )\n"
      " ? Eval( b ), Eval( b, 9 ), cVar, MemvarBlock( 'notAVar' ) == NIL\n"
      " ? __mvGetDef( 'notAVar', 'def' ), __mvGetDef( 'cVar', 0 ), __mvScope( 'cVar' ), Inner(),"
      " __mvScope( 'zzNeverNamed' )\n"
      " return nil\n"
      "function Inner()\n return __mvScope( 'cVar' )\n");
  EXPECT_EQ(out,
            "\nOpen error __MVRESTORE       2005         21 nosuchfile.mem .T."
            "\nArgument error __MVSAVE       2008"
            "\n         1          9          9 .T."
            "\ndef          9          4          2         -2");
}

}  // namespace
}  // namespace xb

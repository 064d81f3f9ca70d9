// The SX_ functions as scripts call them: tag and index-file queries on
// compound and one-order files, key navigation, scopes and wildcard seeks,
// locks and table queries, the LZSS strings and files, semaphores between
// opens, files in and out of memo fields, and the key conversions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "index_support.h"

using indextest::run;

namespace {

// Six people; by name the records run 4 2 6 5 1 3.
std::string people(const std::string& rdd) {
  // Ages are i * 7 - 20, giving -13, -6, 1, 8, 15 and 22 for records 1 to 6. A FOR AGE > 0 order
  // therefore holds four keys. Ordered by name the records are Alice 4, Bob 2, Bob 6, Carl 5, Mary
  // 1 and Zed 3. d and cBin are declared here for tests that use them later.
  return "LOCAL i, cBin := '', d := SToD( '20240131' ), aN := { 'Mary', 'Bob', 'Zed', 'Alice', 'Carl', 'Bob' }\n"
         "rddSetDefault( '" + rdd + "' )\n"
         "dbCreate( 'people', { { 'NAME', 'C', 10, 0 }, { 'AGE', 'N', 3, 0 }, { 'NOTE', 'M', 10, 0 } } )\n"
         "USE people\n"
         "FOR i := 1 TO 6\n"
         "  APPEND BLANK\n"
         "  REPLACE NAME WITH aN[ i ], AGE WITH i * 7 - 20\n"
         "NEXT\n";
}

// The scripts create tables by bare name. cwd_ gives the C++ side paths to those files through
// file().
class SixTest : public ::testing::Test {
 protected:
  indextest::ScratchCwd cwd_;
};

TEST_F(SixTest, TagQueriesOnACompoundFile) {
  // Three tags go into one people.cdx, and focus stays on the last tag created, UNAME. A tag name
  // or number that does not exist gives 0, .F. or -1 instead of an error. Killing every tag leaves
  // no index and removes the .cdx file.
  std::string out = run(people("DBFCDX") +
                        "INDEX ON NAME TAG byname\n"
                        "INDEX ON AGE TAG byage FOR AGE > 0\n"
                        "INDEX ON NAME TAG uname UNIQUE\n"
                        "? hb_ValToExp( sx_Tags() )\n"
                        "? hb_ValToExp( sx_TagInfo()[ 2 ] ), hb_ValToExp( sx_TagInfo()[ 3 ] )\n"
                        "? hb_ValToExp( { sx_TagCount(), sx_IndexCount(), sx_IndexType(), sx_TagOrder(),"
                        " sx_TagNo( 'BYAGE' ), sx_TagOrder( 'nothere' ), sx_TagNo( 9 ) } )\n"
                        "? sx_TagUnique(), sx_TagUnique( 1 ), sx_TagUnique( 'nothere' )\n"
                        "? Lower( hb_FNameNameExt( sx_IndexName() ) ), sx_FileOrder() == 1\n"
                        "? sx_SetTag( 'byage' ), OrdSetFocus(), sx_SetTag( 'nothere' ), OrdSetFocus()\n"
                        "? sx_SetTag( 1 ), OrdSetFocus(), sx_SetTag( 0 ), IndexOrd() == 0\n"
                        "? hb_ValToExp( { sx_Thermometer( 'byname' ), sx_Thermometer( 'byage' ), sx_Freeze( 'byname' ),"
                        " sx_Thermometer( 'byname' ), sx_Warm( 'byname' ), sx_Thermometer( 9 ) } )\n"
                        "? sx_KillTag( 'uname' ), hb_ValToExp( sx_Tags() )\n"
                        "? sx_KillTag( .T. ), sx_SetTag( 'byname' ), sx_KillTag( .T. )\n"
                        "? sx_IndexCount() == 0, File( 'people.cdx' ), sx_IndexType() == -1\n");
  // The third line reads tag count 3, one index file, type 3, focus order 3, BYAGE at 2, then 0
  // for both missing tags. The thermometer reports 1 for a plain order and 2 for BYAGE with its
  // FOR condition. It reports 4 after sx_Freeze and -1 for tag 9.
  EXPECT_EQ(out,
            "{\"BYNAME\", \"BYAGE\", \"UNAME\"}\n"
            "{\"BYAGE\", \"AGE\", \"AGE > 0\", .F., .F., .F.} {\"UNAME\", \"NAME\", \"\", .T., .F., .F.}\n"
            "{3, 1, 3, 3, 2, 0, 0}\n"
            ".T. .F. .F.\n"
            "people.cdx .T.\n"
            ".T. BYAGE .F. BYAGE\n"
            ".T. BYNAME .T. .T.\n"
            "{1, 2, .T., 4, .T., -1}\n"
            ".T. {\"BYNAME\", \"BYAGE\"}\n"
            ".F. .T. .T.\n"
            ".T. .F. .T.\n");
}

// One order per file: tag numbers count within each file.
TEST_F(SixTest, TagQueriesOnOneOrderFiles) {
  // Each INDEX ... TO makes its own file, and ADDITIVE keeps byname open beside byage. Tag numbers
  // therefore restart at 1 in each file, while orders count across both.
  std::string out = run(people("DBFNTX") +
                        "INDEX ON NAME TO byname\n"
                        "INDEX ON AGE TO byage ADDITIVE\n"
                        "? hb_ValToExp( { sx_IndexCount(), sx_IndexType(), sx_TagNo(), sx_TagOrder(),"
                        " sx_TagCount( 1 ), sx_FileOrder(), sx_SetFileOrd( 1 ), sx_FileOrder() } )\n"
                        "? OrdSetFocus(), sx_SetTag( 1, 'byage' ), OrdSetFocus(), sx_SetTag( 2, 'byage' )\n"
                        "? sx_SetTagNo( 1 ), OrdSetFocus(), sx_SetTagOrder( 1 ), OrdSetFocus(), sx_SetTagNo( 2 )\n"
                        "? hb_ValToExp( sx_Tags( 'byage' ) ), sx_TagCount( 'nothere' ) == 0\n");
  // First line: two files, type 1, tag 1 within its file, order 2 overall, one tag in file 1, file
  // order 2, then sx_SetFileOrd( 1 ) returns the previous 2 before the file order becomes 1.
  // sx_SetTag( 2, 'byage' ) fails because the byage file holds only tag 1.
  EXPECT_EQ(out,
            "{2, 1, 1, 2, 1, 2, 2, 1}\n"
            "BYNAME .T. BYAGE .F.\n"
            ".T. BYAGE .T. BYNAME .F.\n"
            "{\"BYAGE\"} .T.\n");
}

// An order build's EVAL block sees what is being built.
TEST_F(SixTest, BuildProgressSeenFromTheEvalBlock) {
  // With a step of 2, the EVAL block runs after records 2, 4 and 6, so cBin gets three entries
  // with sx_KeysIncluded 2, 4 and 6. Once the build ends, the same queries return empty names and
  // zeros.
  std::string out = run(people("DBFCDX") +
                        "cBin := {}\n"
                        "OrdCondSet( , , , , {|| AAdd( cBin, { sx_I_IndexName(), sx_I_TagName(), sx_KeysIncluded(),"
                        " sx_Step(), sx_IsReindex() } ), .T. }, 2 )\n"
                        "OrdCreate( 'sxbag', 'byname', 'NAME' )\n"
                        "? Len( cBin ), hb_ValToExp( cBin[ 1 ] ), hb_ValToExp( cBin[ 3 ] )\n"
                        "? hb_ValToExp( { sx_I_IndexName(), sx_I_TagName(), sx_KeysIncluded(), sx_Step(), sx_IsReindex() } )\n");
  EXPECT_EQ(out,
            "         3 {\"sxbag.cdx\", \"BYNAME\", 2, 2, .F.} {\"sxbag.cdx\", \"BYNAME\", 6, 2, .F.}\n"
            "{\"\", \"\", 0, 0, .F.}\n");
}

// A chilled order follows changed keys but takes no new records; a frozen
// one follows nothing; a warm one everything again.
TEST_F(SixTest, OrderTemperatures) {
  // Chilled, the order moves record 3 when its name becomes Abe, but never takes record 7, Aaron.
  // Frozen, record 8, Ann, is also left out. Warm again, the thermometer reads 1 and record 9, Bz,
  // goes in between Bob and Carl. The key count only reaches 7 because records 7 and 8 stay
  // missing.
  std::string out = run(people("DBFCDX") +
                        "INDEX ON NAME TAG byname\n"
                        "? sx_Chill(), sx_Thermometer()\n"
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'Aaron'\n"
                        "GO 3\n"
                        "REPLACE NAME WITH 'Abe'\n"
                        "? Walk(), sx_KeyCount()\n"
                        "? sx_Freeze(), sx_Thermometer()\n"
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'Ann'\n"
                        "? Walk(), sx_KeyCount()\n"
                        "? sx_Warm(), sx_Thermometer()\n"
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'Bz'\n"
                        "? Walk(), sx_KeyCount()\n");
  // Expected output: the thermometer reads 3 while chilled and 4 while frozen, and the walk keeps
  // records 7 and 8 out throughout.
  EXPECT_EQ(out,
            ".T.          3\n"
            "3 4 2 6 5 1           6\n"
            ".T.          4\n"
            "3 4 2 6 5 1           6\n"
            ".T.          1\n"
            "3 4 2 6 9 5 1           7\n");
}

TEST_F(SixTest, KeyNavigationScopesAndSeeks) {
  // Key 3 by name is record 6, the second Bob, padded to ten characters. Skipping 2 lands on
  // record 1, Mary, and skipping 5 more runs off the end. sx_SeekLast finds the last Bob, record
  // 6, where dbSeek finds the first, record 2. A top scope of 'B' and a bottom scope of 'C' keep
  // Bob, Bob and Carl, because the bottom scope matches as a prefix. Setting a scope returns the
  // previous value, first NIL and then 'B'.
  std::string out = run(people("DBFCDX") +
                        "INDEX ON NAME TAG byname\n"
                        "? hb_ValToExp( { sx_KeyCount(), sx_KeyGoto( , , 3 ), RecNo(), sx_KeyNo(), sx_KeyData() } )\n"
                        "? hb_ValToExp( { sx_KeySkip( 2 ), RecNo(), sx_KeySkip( 5 ), Eof(), sx_KeyGoto( , , 0 ) } )\n"
                        "? hb_ValToExp( { sx_SeekLast( 'Bob' ), RecNo(), dbSeek( 'Bob' ), RecNo(),"
                        " sx_SeekLast( 'Bz' ), Eof() } )\n"
                        "? hb_ValToExp( { sx_SetScope( 0, 'B' ), sx_SetScope( 1, 'C' ), sx_SetScope( 0 ),"
                        " sx_KeyCount() } ), Walk()\n"
                        "sx_ClrScope( 0 )\n"
                        "? sx_KeyCount(), Walk()\n"
                        "sx_ClrScope()\n"
                        "? sx_KeyCount(), Walk()\n"
                        "? sx_WildSeek( 'M*' ), RecNo(), sx_WildSeek( '?ob' ), RecNo(), sx_WildSeek( '?ob', .T. ),"
                        " RecNo(), sx_WildSeek( '?ob', .T. ), Eof()\n"
                        "? sx_WildMatch( 'A?i*', 'Alice' ), sx_WildMatch( 'B*x', 'Bob' ), sx_WildMatch( 1, 'x' )\n"
                        "? sx_FindRec( 5 ), RecNo(), sx_FindRec( 99 ), Eof()\n"
                        "GO TOP\n"
                        "SKIP\n"
                        "sx_SkipUnique()\n"
                        "? RecNo()\n"
                        "sx_Descend()\n"
                        "? Walk()\n");
  // After GO TOP and SKIP the cursor is on record 2. sx_SkipUnique passes the duplicate Bob,
  // record 6, and lands on Carl, record 5. sx_Descend then reverses the whole walk. Wild seeks
  // with .T. continue from the current record, so '?ob' finds 2, then 6, then nothing.
  EXPECT_EQ(out,
            "{6, .T., 6, 3, \"Bob       \"}\n"
            "{.T., 1, .F., .T., .F.}\n"
            "{.T., 6, .T., 2, .F., .T.}\n"
            "{NIL, NIL, \"B\", 3} 2 6 5 \n"
            "         4 4 2 6 5 \n"
            "         6 4 2 6 5 1 3 \n"
            ".T.          1 .T.          2 .T.          6 .F. .T.\n"
            ".T. .F. .F.\n"
            ".T.          5 .F. .T.\n"
            "         5\n"
            "3 1 5 6 2 4 \n");
}

TEST_F(SixTest, LockAndTableQueries) {
  // Locks are listed sorted, so adding record 2 to 1 and 3 gives {1, 2, 3}. While the file lock is
  // held, any record, 5 for example, reports as locked. After USE READONLY the table is not
  // shared, and record 4 also reports as locked. With no table open, every query returns an empty
  // value.
  std::string out = run(people("DBFCDX") +
                        "CLOSE\n"
                        "USE people SHARED\n"
                        "? sx_IsShared(), sx_IsReadOnly(), sx_IsFLocked(), sx_IsLocked( 1 )\n"
                        "? sx_RLock( { 1, 3 } ), hb_ValToExp( sx_GetLocks() ), sx_IsLocked( 3 ), sx_IsLocked( 2 )\n"
                        "GO 2\n"
                        "? sx_RLock(), hb_ValToExp( sx_GetLocks() ), sx_IsLocked()\n"
                        "sx_UnLock( 1 )\n"
                        "? hb_ValToExp( sx_GetLocks() )\n"
                        "sx_UnLock()\n"
                        "? hb_ValToExp( { Len( sx_GetLocks() ), FLock(), sx_IsFLocked(), sx_IsLocked( 5 ) } )\n"
                        "? Lower( hb_FNameNameExt( sx_TableName() ) ), sx_TableType() == 1, sx_IsDbt(), sx_MemoExt()\n"
                        "CLOSE\n"
                        "USE people READONLY\n"
                        "? sx_IsShared(), sx_IsReadOnly(), sx_IsLocked( 4 )\n"
                        "CLOSE\n"
                        "? hb_ValToExp( { sx_IsShared(), sx_TableType(), sx_TableName(), sx_IsLocked() } )\n");
  EXPECT_EQ(out,
            ".T. .F. .F. .F.\n"
            ".T. {1, 3} .T. .F.\n"
            ".T. {1, 2, 3} .T.\n"
            "{2, 3}\n"
            "{0, .T., .T., .T.}\n"
            "people.dbf .T. .F. .fpt\n"
            ".F. .T. .T.\n"
            "{.F., 0, \"\", .F.}\n");
}

// A rolled-back change never reaches the file or the order; later changes do.
TEST_F(SixTest, RollbackDropsUnwrittenChanges) {
  // sx_Rollback undoes the pending change to record 2, and a second call finds nothing to undo and
  // returns .F. An appended record is not taken back, so New stays as record 7 and sorts between
  // Mary and Zed. After reopening, 'Aa' is still in record 2, so that later change reached the
  // file.
  std::string out = run(people("DBFCDX") +
                        "INDEX ON NAME TAG byname\n"
                        "GO 2\n"
                        "REPLACE NAME WITH 'Xavier'\n"
                        "? sx_Rollback(), NAME, sx_Rollback()\n"
                        "? Walk()\n"
                        "APPEND BLANK\n"
                        "REPLACE NAME WITH 'New'\n"
                        "? sx_Rollback(), NAME\n"
                        "GO 2\n"
                        "REPLACE NAME WITH 'Aa'\n"
                        "? Walk(), sx_Rollback( 5 )\n"
                        "CLOSE\n"
                        "USE people\n"
                        "GO 2\n"
                        "? NAME\n");
  EXPECT_EQ(out,
            ".T. Bob        .F.\n"
            "4 2 6 5 1 3 \n"
            ".F. New       \n"
            "2 4 6 5 1 7 3  .F.\n"
            "Aa        \n");
}

TEST_F(SixTest, CompressionRoundTripsAndKnownStreams) {
  // The five inputs are empty, one byte, 3000 repetitive bytes, a ramp through every byte value 40
  // times, and 20000 bytes from the recurrence n := ( n * 75 + 74 ) % 65537. Each must round-trip
  // through both the string functions and the general sx_Compress/sx_Decompress.
  std::string out = run(
      "LOCAL s, c, n := 7, aS := { '', 'a', Replicate( 'abc', 1000 ), '', '' }\n"
      "FOR n := 0 TO 10239\n"
      "  aS[ 4 ] += Chr( n % 256 )\n"
      "NEXT\n"
      "n := 7\n"
      "FOR s := 1 TO 20000\n"   // noise: few repeats, references far back
      "  n := ( n * 75 + 74 ) % 65537\n"
      "  aS[ 5 ] += Chr( n % 256 )\n"
      "NEXT\n"
      "FOR EACH s IN aS\n"
      "  c := _sx_StrCompress( s )\n"
      "  ?? iif( _sx_StrDecompress( c ) == s .AND. sx_Decompress( sx_Compress( s ) ) == s, 'ok', 'BAD' ), ''\n"
      "NEXT\n"
      "c := _sx_StrCompress( aS[ 3 ] )\n"
      "? Left( c, 4 ) == Chr( 0xB8 ) + Chr( 0x0B ) + Chr( 0 ) + Chr( 0 ), Len( c ) == 363\n"
      "? _sx_StrDecompress( Chr( 6 ) + Chr( 0 ) + Chr( 0 ) + Chr( 0 ) + Chr( 7 ) + 'abc' + Chr( 0xEE ) + Chr( 0xF0 ) )\n"
      "? '[' + _sx_StrDecompress( Chr( 3 ) + Chr( 0 ) + Chr( 0 ) + Chr( 0 ) + Chr( 0 ) + Chr( 0 ) + Chr( 0 ) ) + ']'\n"
      "s := Chr( 100 ) + Chr( 0 ) + Chr( 0 ) + Chr( 0 ) + 'ab'\n"
      "? _sx_StrDecompress( s ) == s, sx_Compress( 5 ), _sx_StrCompress( 5 )\n"
      "? hb_ValToExp( sx_Decompress( sx_Compress( { 'abcabcabc', 5, { 'xx' } } ) ) )\n"
      "hb_MemoWrit( 'plain.txt', aS[ 5 ] )\n"
      "? sx_FCompress( 'plain.txt', 'packed.bin' ), sx_FDecompress( 'packed.bin', 'back.txt' )\n"
      "? hb_MemoRead( 'packed.bin' ) == _sx_StrCompress( aS[ 5 ] ), hb_MemoRead( 'back.txt' ) == aS[ 5 ]\n"
      "? sx_FCompress( 'missing.txt', 'x.bin' ), sx_FDecompress( 'plain.txt', 'y.txt' ), File( 'y.txt' )\n");
  // The compressed text starts with the original length as four little-endian bytes: 0x0BB8 is
  // 3000. An input whose declared length exceeds its data comes back unchanged. A number passed to
  // sx_Compress is returned as is, while _sx_StrCompress gives NIL. A missing file, or a file that
  // is not a compressed stream, makes the file functions return .F. without creating the output
  // file.
  EXPECT_EQ(out,
            "ok ok ok ok ok \n"
            ".T. .T.\n"
            "abcabc\n"
            "[   ]\n"
            ".T.          5 NIL\n"
            "{\"abcabcabc\", 5, {\"xx\"}}\n"
            ".T. .T.\n"
            ".T. .T.\n"
            ".F. .F. .F.\n");
}

// Two holders in one program are two opens; a count left by a program
// that died is not believed.
TEST_F(SixTest, SemaphoresCountHolders) {
  {
    // A semaphore file with a count of 5 in two little-endian bytes but no live holder. sx_IsSem
    // must report it free, and sx_MakeSem must restart its count at 1.
    std::ofstream stale(cwd_.file("old.sem"), std::ios::binary);
    stale.write("\x05\x00", 2);
  }
  std::string out = run(
      "LOCAL h1, h2, h3\n"
      "h1 := sx_MakeSem( 'job' )\n"
      "h2 := sx_MakeSem( 'job' )\n"
      "? h1 > 0, h2 > 0, h1 != h2, sx_IsSem( 'job' ), File( 'job.sem' ), sx_IsSem( 'other' ), sx_IsSem( 'old' )\n"
      "? hb_MemoRead( 'job.sem' ) == Chr( 2 ) + Chr( 0 )\n"
      "? hb_ValToExp( { sx_KillSem( h1 ), sx_IsSem( 'job' ), sx_KillSem( h1 ) } )\n"
      "? hb_ValToExp( { sx_KillSem( h2 ), sx_IsSem( 'job' ), File( 'job.sem' ) } )\n"
      "h3 := sx_MakeSem( 'old' )\n"
      "? hb_MemoRead( 'old.sem' ) == Chr( 1 ) + Chr( 0 ), sx_KillSem( h3 ) == 0, File( 'old.sem' )\n"
      "? sx_MakeSem( '' ), sx_KillSem( 'x' )\n");
  // Two opens of 'job' give the count 2. Each sx_KillSem returns the holders left, first 1 and
  // then 0, and the last one deletes the file. Killing a handle twice, using an empty name, or
  // passing a name in place of a handle each gives -1.
  EXPECT_EQ(out,
            ".T. .T. .T. .T. .T. .F. .F.\n"
            ".T.\n"
            "{1, .T., -1}\n"
            "{0, .F., .F.}\n"
            ".T. .T. .F.\n"
            "        -1         -1\n");
}

// Another program holding the semaphore counts; when it dies its hold ends.
TEST_F(SixTest, SemaphoreHeldByAnotherProgram) {
  // The ready pipe tells the parent that the child holds 'ext'. The done pipe keeps the child
  // alive until the parent has checked. Ending the child with _exit skips the test framework's
  // exit handlers in the forked copy.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string got = run("? sx_MakeSem( 'ext' ) > 0\n");
    char ch = got == ".T.\n" ? 'y' : 'n';
    if (write(ready[1], &ch, 1) != 1) _exit(2);
    if (read(done[0], &ch, 1) != 1) _exit(3);
    _exit(0);   // the hold ends with the process, without SX_KILLSEM
  }
  char ch = 0;
  ASSERT_EQ(read(ready[0], &ch, 1), 1);
  EXPECT_EQ(ch, 'y');
  // While the child holds 'ext', this program's open makes the count 2, and its own kill returns 1
  // and leaves the file.
  std::string out = run("LOCAL h\n"
                        "? sx_IsSem( 'ext' )\n"
                        "h := sx_MakeSem( 'ext' )\n"
                        "? hb_MemoRead( 'ext.sem' ) == Chr( 2 ) + Chr( 0 ), sx_KillSem( h ) == 1, File( 'ext.sem' )\n");
  ASSERT_EQ(write(done[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // After the child dies, 'ext' reports free even though ext.sem is still there.
  out += run("? sx_IsSem( 'ext' ), File( 'ext.sem' )\n");
  EXPECT_EQ(out, ".T.\n.T. .T. .T.\n.F. .T.\n");
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(SixTest, FilesInAndOutOfMemoFields) {
  // cBin holds all 256 byte values, 5000 'x' and a trailing Chr( 26 ), which is 5257 bytes,
  // checked below. The memo must keep every byte, including the last.
  std::string out = run(people("DBFCDX") +
                                                "FOR i := 0 TO 255\n"
                        "  cBin += Chr( i )\n"
                        "NEXT\n"
                        "cBin += Replicate( 'x', 5000 ) + Chr( 26 )\n"
                        "hb_MemoWrit( 'in.bin', cBin )\n"
                        "GO 2\n"
                        "? sx_File2Blob( 'in.bin', 'NOTE' ), NOTE == cBin, sx_Blob2File( 'out.bin', 3 )\n"
                        "GO 1\n"
                        "GO 2\n"
                        "? sx_Blob2File( 'out2.bin', 'note' ), hb_MemoRead( 'out2.bin' ) == cBin\n"
                        "? sx_File2Blob( 'missing.bin', 'NOTE' ), sx_File2Blob( 'in.bin', 'NAME' ),"
                        " sx_Blob2File( 'x.bin', 'AGE' ), File( 'x.bin' )\n");
  // The field can be named in any case or given by number, 3 for NOTE. Moving away and back to
  // record 2 makes the second export read the stored memo. A missing file, or a field that is not
  // a memo, gives .F. and no output file.
  EXPECT_EQ(out,
            ".T. .T. .T.\n"
            ".T. .T.\n"
            ".F. .F. .F. .F.\n");
  EXPECT_EQ(rddtest::readFile(cwd_.file("out.bin")), rddtest::readFile(cwd_.file("in.bin")));
  EXPECT_EQ(rddtest::readFile(cwd_.file("out.bin")).size(), 5257u);
}

TEST_F(SixTest, KeyConversionsDatesAndNames) {
  // sxChar pads to the width asked, 10 when none is given, and takes a date as its DToS text, so a
  // width of 4 gives "2024". sxNum of 1970-01-01 is 2440588, that day's Julian day number, and
  // sxDate turns the number back. sx_DtoP packs a date into three bytes that sx_PtoD restores.
  // sx_SlimFast uppercases the text and collapses runs of spaces outside quotes, leaving quoted
  // text alone. sx_VSigLen( 2 ) is AGE's width, 3, and an unknown field gives 0.
  std::string out = run(people("DBFNTX") +
                                                "? hb_ValToExp( { sxChar( 5, 42 ), sxChar( , .T. ), sxChar( 4, d ), sxChar( 3, NIL ), sxChar( , NIL ) } )\n"
                        "? hb_ValToExp( { sxNum( '12.5' ), sxNum( .T. ), sxNum( NIL ), sxNum( SToD( '19700101' ) ) } )\n"
                        "? hb_ValToExp( { sxDate( 2440588 ), sxDate( NIL ), sxDate( d ) } )\n"
                        "? sxLog( 'y' ), sxLog( 'N' ), sxLog( '.T.' ), sxLog( 2 ), sxLog( 0 ), sxLog( NIL )\n"
                        "? Asc( sx_DtoP( d ) ), Asc( SubStr( sx_DtoP( d ), 2 ) ), Asc( SubStr( sx_DtoP( d ), 3 ) ),"
                        " Len( sx_DtoP( d ) )\n"
                        "? sx_PtoD( sx_DtoP( d ) ) == d, Empty( sx_PtoD( 'ab' ) ), Empty( sx_PtoD( sx_DtoP( CToD( '' ) ) ) )\n"
                        "? sx_FNameParser( '/a/b/file.txt' ), sx_FNameParser( '/a/b/file.txt', .T. ),"
                        " sx_FNameParser( '/a/b/file.txt', .T., .T. ), sx_FNameParser( 'file.txt', , .T. )\n"
                        "? '[' + sx_SlimFast( \"a  +  'x  y'   b\" ) + ']'\n"
                        "GO 1\n"
                        "? sx_VFGet( 'NAME', 3 ), sx_VFGet( '1 + 1' ), sx_VSigLen( 'name' ), sx_VSigLen( 2 ), sx_VSigLen( 'XX' )\n"
                        "? sx_DbCreate( 'long', { { 'TXT', 'Character', 5, 0 }, { 'N', 'numeric', 4, 1 } } ), File( 'long.dbf' )\n"
                        "USE long\n"
                        "? FieldType( 1 ), FieldType( 2 ), FieldLen( 2 )\n");
  EXPECT_EQ(out,
            "{\"42   \", \"T\", \"2024\", \"   \", \"          \"}\n"
            "{12.5, 1, 0.00, 2440588}\n"
            "{0d19700101, 0d00000000, 0d20240131}\n"
            ".T. .F. .T. .T. .F. .F.\n"
            "        15        208         63          3\n"
            ".T. .T. .T.\n"
            "file /a/b/file /a/b/file.txt file.txt\n"
            "[A + 'x  y' B]\n"
            "Mar          2         10          3          0\n"
            ".T. .T.\n"
            "C N          4\n");
}

}  // namespace

// Table extensions as scripts use them: encrypted strings and tables with
// their password, trigger functions that see and refuse table events, the
// read-only-exclusive lock between two processes, the table's .ini applied
// at open, and memo file packing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "index_support.h"

using indextest::run;

namespace {

class SixRestTest : public ::testing::Test {
 protected:
  indextest::ScratchCwd cwd_;
};

// Runs `body` with an error block that prints an error's description,
// subcode and operation and breaks out of the statement.
std::string runCatching(const std::string& body) {
  // The error block turns any runtime error into a Break, so a BEGIN SEQUENCE in the body can
  // catch it. The previous block is restored once the body ends.
  return run("LOCAL bOld := ErrorBlock( {| e | Break( e ) } ), oErr\n" + body + "\nErrorBlock( bOld )\n");
}
// Closes a BEGIN SEQUENCE opened in the body, printing the error's description, subcode and
// general code.
const char* kCatch =
    "RECOVER USING oErr\n"
    "  ? 'error', oErr:description, oErr:subCode, oErr:genCode\n"
    "END SEQUENCE\n";

// Two records, Alice 30 and Bob 40, in a table opened EXCLUSIVE. The encrypting functions are
// refused on a shared open, as the last line of the encryption test shows.
const char* kTwoPeople =
    "dbCreate( 'enc', { { 'NAME', 'C', 10, 0 }, { 'AGE', 'N', 3, 0 } } )\n"
    "USE enc EXCLUSIVE\n"
    "APPEND BLANK\n"
    "REPLACE NAME WITH 'Alice', AGE WITH 30\n"
    "APPEND BLANK\n"
    "REPLACE NAME WITH 'Bob', AGE WITH 40\n";

TEST_F(SixRestTest, EncryptedStringsKeepTheirLengthAndNeedTheirPassword) {
  // Because only eight bytes of the password count, 'password1' and 'password2', which differ in
  // the ninth byte, encrypt alike. 'passwor1' and 'passwor2' differ in the eighth byte and do not.
  std::string out = run(
      "LOCAL c := sx_Encrypt( 'Hello world', 'secret' )\n"
      "? Len( c ), c == 'Hello world', sx_Decrypt( c, 'secret' ), sx_Decrypt( c, 'secreT' ) == 'Hello world'\n"
      // Only the first eight bytes of a password count.
      "? sx_Encrypt( 'abc', 'password1' ) == sx_Encrypt( 'abc', 'password2' ), "
      "sx_Encrypt( 'abc', 'passwor1' ) == sx_Encrypt( 'abc', 'passwor2' )\n"
      // Without a key (no password, no table) the data comes back as it is.
      "? sx_Encrypt( 'abc' ), sx_Encrypt( 12, 'x' ), sx_Decrypt( '', 'x' ) == '', sx_Encrypt() == NIL\n"
      // A long text: every byte changes back.
      "c := Replicate( Chr( 0 ) + 'xyz' + Chr( 255 ), 1000 )\n"
      "? sx_Decrypt( sx_Encrypt( c, 'k' ), 'k' ) == c, sx_Encrypt( c, 'k' ) == c\n");
  EXPECT_EQ(out,
            "        11 .F. Hello world .F.\n"
            ".T. .F.\n"
            "abc         12 .T. .T.\n"
            ".T. .F.\n");
}

TEST_F(SixRestTest, EncryptedTableReadsBackWithItsPasswordOnly) {
  // Byte 16 of the .dbf reads 1 while the table is encrypted and 0 after sx_DbfDecrypt. Without
  // the key, a write fails with subcode 1025 and general code 39, and a wrong password is rejected
  // with .F. After the pack, Bob moves from record 2 to record 1 and still decrypts. Neither Bob
  // nor the appended Carl shows in the raw file until it is decrypted.
  std::string out = runCatching(std::string(kTwoPeople) +
      "? sx_DbfEncrypt( 'pw' ), NAME, AGE\n"
      "GO TOP\n"
      "? NAME, AGE, sx_Encrypt( 'abc' ) == sx_Encrypt( 'abc', 'pw' )\n"
      "CLOSE\n"
      "? Asc( SubStr( hb_MemoRead( 'enc.dbf' ), 16, 1 ) ), 'Alice' $ hb_MemoRead( 'enc.dbf' )\n"
      // Without the key: the records read as stored and cannot be written.
      "USE enc EXCLUSIVE\n"
      "? NAME == 'Alice', AGE == 30\n"
      "BEGIN SEQUENCE\n"
      "  REPLACE NAME WITH 'Mallory'\n"
      + kCatch +
      "? sx_SetPass( 'wrong' ), NAME == 'Alice', sx_SetPass( 'pw' ), NAME, AGE\n"
      "CLOSE\n"
      // The password for the next open; a changed record is written encrypted.
      "? sx_SetPass( 'pw', 1 )\n"
      "USE enc EXCLUSIVE\n"
      "? NAME, AGE\n"
      "REPLACE NAME WITH 'Ann'\n"
      // Records that move up in a pack are encrypted for their new place.
      "DELETE\n"
      "PACK\n"
      "? RecCount(), NAME, AGE\n"
      "APPEND BLANK\n"
      "REPLACE NAME WITH 'Carl', AGE WITH 50\n"
      "CLOSE\n"
      "? 'Carl' $ hb_MemoRead( 'enc.dbf' ), 'Bob' $ hb_MemoRead( 'enc.dbf' )\n"
      "sx_SetPass( 'pw', 1 )\n"
      "USE enc EXCLUSIVE\n"
      "GO BOTTOM\n"
      "? NAME, AGE, sx_DbfDecrypt(), NAME\n"
      "CLOSE\n"
      "? Asc( SubStr( hb_MemoRead( 'enc.dbf' ), 16, 1 ) ), 'Carl' $ hb_MemoRead( 'enc.dbf' )\n"
      "USE enc SHARED\n"
      "? NAME, sx_DbfDecrypt(), sx_DbfEncrypt( 'pw' )\n");   // shared: refused
  EXPECT_EQ(out,
            ".T. Bob         40\n"
            "Alice       30 .T.\n"
            "         1 .F.\n"
            ".F. .F.\n"
            "error Write not allowed       1025         39\n"
            ".F. .F. .T. Alice       30\n"
            ".T.\n"
            "Alice       30\n"
            "         1 Bob         40\n"
            ".F. .F.\n"
            "Carl        50 .T. Carl      \n"
            "         0 .T.\n"
            "Bob        .T. .F.\n");
}

TEST_F(SixRestTest, TablesWithMemoFieldsAreNotEncrypted) {
  // With a memo field, both sx_SetPass and sx_DbfEncrypt return .F., and the fields read as
  // stored.
  std::string out = run(
      "dbCreate( 'memo', { { 'NAME', 'C', 10, 0 }, { 'NOTE', 'M', 10, 0 } } )\n"
      "USE memo EXCLUSIVE\n"
      "APPEND BLANK\n"
      "REPLACE NAME WITH 'x', NOTE WITH 'secret'\n"
      "? sx_SetPass( 'pw' ), sx_DbfEncrypt( 'pw' ), NAME, NOTE\n");
  EXPECT_EQ(out, ".F. .F. x          secret\n");
}

// A trigger that logs every event and refuses some.
const char* kLoggingTrigger =
    "#include \"hbsix.ch\"\n"
    "FUNCTION LogTrig( nEvent, nArea, nField, xVal )\n"
    "  MEMVAR aLog, aRefuse\n"
    "  AAdd( aLog, iif( nField == 0, hb_ntos( nEvent ), hb_ntos( nEvent ) + ':' + hb_ntos( nField ) ) )\n"
    "  IF nArea != Select()\n"
    "    AAdd( aLog, 'area?' )\n"
    "  ENDIF\n"
    "  IF nEvent == EVENT_PUT .AND. ValType( xVal ) == 'C'\n"
    "    xVal := Upper( xVal )\n"
    "  ENDIF\n"
    "  IF nEvent == EVENT_GET .AND. nField == 2\n"
    "    xVal := xVal + 1000\n"
    "  ENDIF\n"
    "RETURN AScan( aRefuse, nEvent ) == 0\n";

// The body runs first and ends with RETURN, so the trigger function and the Dummy procedure after
// it are only compiled, never run inline. aLog and aRefuse are PUBLIC so the trigger can reach
// them through MEMVAR.
std::string withTrigger(const std::string& body) {
  return indextest::run("PUBLIC aLog := {}, aRefuse := {}\n"
                        "dbCreate( 'trg', { { 'NAME', 'C', 10, 0 }, { 'AGE', 'N', 4, 0 } } )\n" +
                        body + "\nRETURN\n" + kLoggingTrigger + "PROCEDURE Dummy()\n");
}

TEST_F(SixRestTest, TriggerHearsTableEventsAndCanRefuseThem) {
  // Mode 5 before USE names the trigger for the next open, so the open itself logs events 1 and 2.
  // A refused append adds no record and leaves NetErr() .F. The replace logs puts 9:1 and 9:2, and
  // the printed NAME, AGE and FieldGet each log a get, 10:1 and then 10:2 twice. Because of the
  // get hook, a stored AGE of 7 reads as 1007.
  std::string out = withTrigger(
      "? sx_SetTrigger( 5, 'LogTrig' )\n"
      "USE trg EXCLUSIVE\n"
      "? sx_SetTrigger( 0 ), hb_ValToExp( aLog )\n"
      // A refused append adds nothing and raises nothing.
      "aLog := {}\n"
      "aRefuse := { 4 }\n"
      "APPEND BLANK\n"
      "? RecCount(), NetErr(), hb_ValToExp( aLog )\n"
      "aLog := {}\n"
      "aRefuse := {}\n"
      "APPEND BLANK\n"
      "REPLACE NAME WITH 'bob', AGE WITH 7\n"
      "? NAME, hb_ntos( AGE ), FieldGet( 2 ) == 1007, hb_ValToExp( aLog )\n"
      // A refused put leaves the field as it was.
      "aRefuse := { 9, 5 }\n"
      "REPLACE AGE WITH 99\n"
      "DELETE\n"
      "aRefuse := { 7, 8 }\n"
      "PACK\n"
      "ZAP\n"
      "aRefuse := {}\n"
      "? hb_ntos( AGE ), Deleted(), RecCount()\n"
      "aLog := {}\n"
      "sx_SetTrigger( 2 )\n"
      "APPEND BLANK\n"
      "? hb_ValToExp( aLog ), RecCount()\n"
      "sx_SetTrigger( 1 )\n"
      "aRefuse := { 11 }\n"
      "CLOSE\n"
      "? Used(), Alias()\n"
      "aRefuse := {}\n"
      "aLog := {}\n"
      "CLOSE\n"
      "? Used(), hb_ValToExp( aLog )\n");
  // With 9 and 5 refused, AGE and the deletion flag keep their values. With 7 and 8 refused, PACK
  // and ZAP leave one record. Mode 2 silences the trigger while the append still happens, and with
  // 11 refused the first CLOSE leaves the table open.
  EXPECT_EQ(out,
            "LogTrig\n"
            "LOGTRIG {\"1\", \"2\"}\n"
            "         0 .F. {\"4\"}\n"
            "BOB        1007 .T. {\"4\", \"9:1\", \"9:2\", \"10:1\", \"10:2\", \"10:2\"}\n"
            "1007 .F.          1\n"
            "{}          2\n"
            ".T. TRG\n"
            ".F. {\"11\", \"3\", \"12\"}\n");
}

TEST_F(SixRestTest, TriggersAreInstalledRemovedAndSetForEveryOpen) {
  // Installing with mode 4 returns the previous name. Installing an unknown function leaves no
  // trigger, and mode 3 removes one. sx_DefTrigger names the trigger installed at every later
  // open, so refusing event 1 there makes USE fail with Used() .F. Setting the default to ''
  // clears it for the next open.
  std::string out = withTrigger(
      "USE trg EXCLUSIVE\n"
      "? sx_SetTrigger( 4, 'LogTrig' ), sx_SetTrigger( 4, 'NoSuchFunction' ), sx_SetTrigger( 0 )\n"
      "sx_SetTrigger( 4, 'LogTrig' )\n"
      "? sx_SetTrigger( 3 ), sx_SetTrigger( 0 )\n"
      "APPEND BLANK\n"
      "? hb_ValToExp( aLog )\n"
      "CLOSE\n"
      "? sx_DefTrigger( 'LogTrig' ), sx_DefTrigger()\n"
      "aRefuse := { 1 }\n"
      "USE trg EXCLUSIVE\n"
      "? Used(), NetErr(), hb_ValToExp( aLog )\n"
      "aRefuse := {}\n"
      "USE trg EXCLUSIVE\n"
      "? Used(), sx_SetTrigger( 0 ), sx_DefTrigger( '' )\n"
      "CLOSE\n"
      "USE trg EXCLUSIVE\n"
      "? sx_SetTrigger( 0 ) == ''\n");
  EXPECT_EQ(out,
            " LOGTRIG \n"
            "LOGTRIG \n"
            "{}\n"
            " LogTrig\n"
            ".F. .F. {\"1\"}\n"
            ".T. LOGTRIG LogTrig\n"
            ".T.\n");
}

TEST_F(SixRestTest, TriggerCannotCloseItsOwnTable) {
  // The trigger's attempts to close its own table are ignored: the record is added, and the table
  // is still open until DBCLOSEALL is called outside the trigger.
  std::string out = run(
      "dbCreate( 'own', { { 'NAME', 'C', 10, 0 } } )\n"
      "USE own EXCLUSIVE\n"
      "sx_SetTrigger( 4, 'Closer' )\n"
      "APPEND BLANK\n"
      "REPLACE NAME WITH 'x'\n"
      "? Used(), RecCount(), NAME\n"
      "DBCLOSEALL()\n"
      "? Used()\n"
      "RETURN\n"
      "FUNCTION Closer( nEvent )\n"
      "  DBCLOSEAREA()\n"
      "  DBCLOSEALL()\n"
      "RETURN .T.\n");
  EXPECT_EQ(out, ".T.          1 x         \n.F.\n");
}

TEST_F(SixRestTest, TriggerThatMovesOrFailsLeavesTheTableSound) {
  // Mover appends 'app' as record 4 while record 1 is written. Failer raises an argument error
  // during the put of 'qq', which never reaches the table. The expected walk, app, r2, r3 and zz,
  // shows both the index and the record count still agree with the data.
  std::string out = run(
      "LOCAL i, oErr\n"
      "dbCreate( 'mv', { { 'NAME', 'C', 10, 0 } } )\n"
      "USE mv EXCLUSIVE\n"
      "FOR i := 1 TO 3\n"
      "  APPEND BLANK\n"
      "  REPLACE NAME WITH 'r' + hb_ntos( i )\n"
      "NEXT\n"
      "INDEX ON NAME TO mvname\n"
      "sx_SetTrigger( 4, 'Mover' )\n"
      "GO TOP\n"
      "REPLACE NAME WITH 'zz'\n"
      "SKIP\n"
      "sx_SetTrigger( 4, 'Failer' )\n"
      "BEGIN SEQUENCE WITH {| e | Break( e ) }\n"
      "  REPLACE NAME WITH 'qq'\n"
      "RECOVER USING oErr\n"
      "  ? 'recovered', oErr:description, oErr:operation\n"
      "END SEQUENCE\n"
      "sx_SetTrigger( 3 )\n"
      "? Walk(), RecCount()\n"
      "GO 1\n"
      "? NAME\n"
      "RETURN\n"
      // Writing record 1 makes the trigger move and append.
      "FUNCTION Mover( nEvent )\n"
      "  IF nEvent == 3\n"
      "    GO BOTTOM\n"
      "    APPEND BLANK\n"
      "    REPLACE NAME WITH 'app'\n"
      "  ENDIF\n"
      "RETURN .T.\n"
      "FUNCTION Failer( nEvent )\n"
      "RETURN iif( nEvent == 9, 1 + 'a', .T. )\n");
  EXPECT_EQ(out,
            "recovered Argument error +\n"
            "4 2 3 1           4\n"
            "zz        \n");
}

TEST_F(SixRestTest, ReadOnlyExclusiveLockBetweenTwoProcesses) {
  run("dbCreate( 'rox', { { 'NAME', 'C', 10, 0 } } )\n"
      "USE rox EXCLUSIVE\n"
      "APPEND BLANK\n"
      "REPLACE NAME WITH 'first'\n"
      "CLOSE\n");
  // The child's script holds its lock while it talks to the test through
  // two named pipes: 'y' after each step, then it waits for the go-ahead.
  ASSERT_EQ(mkfifo("c2p", 0600), 0);
  ASSERT_EQ(mkfifo("p2c", 0600), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string got = run("LOCAL hOut, hIn, c := ' '\n"
                          "USE rox SHARED\n"
                          "? sx_RoxLock(), sx_IsMyRox(), sx_IsRoxLock()\n"
                          "hOut := FOpen( 'c2p', 1 )\n"
                          "hIn := FOpen( 'p2c', 0 )\n"
                          "FWrite( hOut, 'y' )\n"
                          "FRead( hIn, @c, 1 )\n"
                          "sx_RoxUnlock()\n"
                          "? sx_IsMyRox(), sx_IsRoxLock()\n"
                          "FWrite( hOut, 'y' )\n"
                          "FRead( hIn, @c, 1 )\n");
    // The child's exit code reports whether its script printed exactly what was expected, and the
    // parent checks it through waitpid.
    _exit(got == ".T. .T. .T.\n.F. .F.\n" ? 0 : 1);
  }
  int fromChild = open("c2p", O_RDONLY);
  int toChild = open("p2c", O_WRONLY);
  ASSERT_GE(fromChild, 0);
  ASSERT_GE(toChild, 0);
  char ch = 0;
  ASSERT_EQ(read(fromChild, &ch, 1), 1);
  // This process may read but not lock.
  std::string out = run("USE rox SHARED\n"
                        "? sx_IsRoxLock(), sx_IsMyRox(), NAME, RLock(), FLock(), sx_RoxLock(), sx_IsFLocked()\n"
                        "CLOSE\n");
  ASSERT_EQ(write(toChild, "x", 1), 1);
  ASSERT_EQ(read(fromChild, &ch, 1), 1);
  // Once the child releases it, this process gets the ROX lock, which also counts as a file lock,
  // can write, and DBUNLOCK releases it.
  out += run("USE rox SHARED\n"
             "? sx_IsRoxLock(), sx_RoxLock(), sx_IsMyRox(), sx_IsFLocked()\n"
             "REPLACE NAME WITH 'second'\n"
             "DBUNLOCK()\n"
             "? sx_IsMyRox(), sx_IsRoxLock(), NAME\n"
             "CLOSE\n");
  ASSERT_EQ(write(toChild, "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(out,
            ".T. .F. first      .F. .F. .F. .F.\n"
            ".F. .T. .T. .T.\n"
            ".F. .F. second    \n");
  close(fromChild);
  close(toChild);
}

TEST_F(SixRestTest, IniBesideTheTableIsAppliedOnOpen) {
  // Keys in [SXKEYWORDS] match in any case and may have spaces around '='. They override the USE
  // clauses, giving alias PEOPLE, shared, read-only and trigger IniTrig. The ';' line is skipped.
  // Other sections come back as hashes from sx_IniHeader, looked up in any case. An unknown
  // section, an empty area 7, or a table already closed gives {=>}. When cust.ini is gone, the
  // alias falls back to CUST.
  std::string out = run(
      "dbCreate( 'cust', { { 'NAME', 'C', 10, 0 } } )\n"
      "hb_MemoWrit( 'cust.ini', '; settings' + hb_eol() + '[SXKEYWORDS]' + hb_eol() + 'shared = yes' + hb_eol() +"
      " 'Alias=people' + hb_eol() + 'READONLY=YES' + hb_eol() + 'trigger=IniTrig' + hb_eol() +"
      " '[Extra]' + hb_eol() + 'color=red' + hb_eol() )\n"
      "USE cust EXCLUSIVE\n"
      "? Alias(), sx_IsShared(), sx_IsReadOnly(), sx_SetTrigger( 0 )\n"
      "? hb_ValToExp( sx_IniHeader( 'extra' ) ), hb_ValToExp( sx_IniHeader( 'none' ) ), "
      "hb_ValToExp( sx_IniHeader( 'extra', 7 ) )\n"
      "CLOSE\n"
      "? hb_ValToExp( sx_IniHeader( 'extra' ) )\n"
      "hb_MemoWrit( 'cust.ini', '[SXKEYWORDS]' + hb_eol() + 'shared=no' + hb_eol() )\n"
      "USE cust SHARED\n"
      "? Alias(), sx_IsShared(), sx_IsReadOnly(), sx_SetTrigger( 0 ) == ''\n"
      "CLOSE\n"
      "FErase( 'cust.ini' )\n"
      "USE cust SHARED\n"
      "? Alias(), sx_IsShared()\n"
      // Read again for a table already open, from another area.
      "hb_MemoWrit( 'cust.ini', '[SXKEYWORDS]' + hb_eol() + 'trigger=IniTrig' + hb_eol() )\n"
      "SELECT 2\n"
      "? _sx_IniInit( 1 ), sx_SetTrigger( 0 ), cust->( sx_SetTrigger( 0 ) ), "
      "hb_ValToExp( sx_IniHeader( 'SXKeywords', 1 ) )\n"
      "RETURN\n"
      "FUNCTION IniTrig()\n"
      "RETURN .T.\n");
  // _sx_IniInit( 1 ) called from area 2 returns .F., yet area 1 picks up IniTrig while area 2
  // stays empty.
  EXPECT_EQ(out,
            "PEOPLE .T. .T. INITRIG\n"
            "{\"color\"=>\"red\"} {=>} {=>}\n"
            "{=>}\n"
            "CUST .F. .F. .T.\n"
            "CUST .T.\n"
            ".F. NIL INITRIG {\"trigger\"=>\"IniTrig\"}\n");
}

TEST_F(SixRestTest, MemoPackKeepsLiveMemosOnly) {
  // The NOTE replaced three times leaves 2000 and 3000 bytes of dead memo, so a pack that keeps
  // only live memos shrinks the file by more than 4000. The block runs three times, as many as
  // there are records. On a shared open sx_MemoPack returns .F.
  std::string out = run(
      "LOCAL nBefore, nCalls := 0\n"
      "dbCreate( 'notes', { { 'NAME', 'C', 10, 0 }, { 'NOTE', 'M', 10, 0 } }, 'DBFCDX' )\n"
      "USE notes EXCLUSIVE VIA 'DBFCDX'\n"
      "APPEND BLANK\n"
      "REPLACE NAME WITH 'a', NOTE WITH Replicate( 'x', 2000 )\n"
      "REPLACE NOTE WITH Replicate( 'y', 3000 )\n"
      "REPLACE NOTE WITH Replicate( 'z', 5000 )\n"
      "APPEND BLANK\n"
      "APPEND BLANK\n"
      "REPLACE NOTE WITH 'short'\n"
      "COMMIT\n"
      "nBefore := hb_FSize( 'notes.fpt' )\n"
      "? sx_MemoPack( , {|| nCalls++ } ), nCalls, hb_FSize( 'notes.fpt' ) < nBefore - 4000\n"
      "GO TOP\n"
      "? Len( NOTE ), Right( NOTE, 1 )\n"
      "SKIP\n"
      "? Empty( NOTE )\n"
      "SKIP\n"
      "? NOTE\n"
      "REPLACE NOTE WITH 'longer text now'\n"
      "CLOSE\n"
      "USE notes SHARED VIA 'DBFCDX'\n"
      "GO BOTTOM\n"
      "? NOTE, sx_MemoPack()\n");
  EXPECT_EQ(out,
            ".T.          3 .T.\n"
            "      5000 z\n"
            ".T.\n"
            "short\n"
            "longer text now .F.\n");
}

TEST_F(SixRestTest, DriverInfoAndVersion) {
  // rdd_Info takes a work area or a driver name in any case and returns the name followed by the
  // table, index and memo extensions. An unknown name or an empty area gives {}. With no argument,
  // the list has six entries and starts with the default driver. sx_Version( 3 ) joins the other
  // three forms with spaces.
  std::string out = run(
      "dbCreate( 'plain', { { 'NAME', 'C', 10, 0 } } )\n"
      "USE plain VIA 'DBFCDX'\n"
      "? hb_ValToExp( rdd_Info( Select() ) )\n"
      "? hb_ValToExp( rdd_Info( 'dbfntx' ) ), hb_ValToExp( rdd_Info( 'NOSUCH' ) ), hb_ValToExp( rdd_Info( 9 ) )\n"
      "? Len( rdd_Info() ), rdd_Info()[ 1 ] == rddSetDefault()\n"
      "? ValType( sx_Version() ), ValType( sx_Version( 1 ) ), Len( sx_Version( 2 ) ), "
      "sx_Version( 3 ) = sx_Version() + ' ' + DToS( sx_Version( 1 ) ) + ' ' + sx_Version( 2 )\n");
  EXPECT_EQ(out,
            "{\"DBFCDX\", .T., \".dbf\", \".cdx\", \".cdx\", \".fpt\"}\n"
            "{\"DBFNTX\", .T., \".dbf\", \".ntx\", \".ntx\", \".dbt\"} {} {}\n"
            "         6 .T.\n"
            "C D          8 .T.\n");
}

}  // namespace

// The copies of console output (SET ALTERNATE, SET EXTRA, SET PRINTER and
// TEXT TO FILE): a copy file that cannot be made raises the create error,
// the printer copy starts each line at SET MARGIN, and @ ... SAY under SET
// DEVICE TO PRINTER moves the printer head.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vm_test_support.h"
// The bounded process runner of the conformance tests; this test program
// does not link the support folder, so its one source comes in here.
#include "run_process.h"

namespace {

using xb::test::runText;

// A fresh folder under /tmp for the files a test writes.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/lk_leftovers_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string read(const std::string& name) const {
    std::ifstream f(path + "/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

std::string withDir(std::string text, const std::string& dir) {
  for (size_t p; (p = text.find("$DIR")) != std::string::npos;) text.replace(p, 4, dir);
  return text;
}

// Every way of naming a copy file reports the file it could not make, with
// the terminal's subsystem and each copy's own subcode; the error offers
// retry and default and has no operation or arguments.
TEST(LeftoversConsole, CopyFileThatCannotBeMadeRaisesCreateError) {
  struct Case {
    const char* statement;
    const char* expected;
  };
  const Case cases[] = {
      {"SET ALTERNATE TO $DIR/missing/alt", "Create error|TERM|20|2013|$DIR/missing/alt.txt||.T.|.T.|U"},
      {"SET ALTERNATE TO $DIR/missing/alt.log ADDITIVE", "Create error|TERM|20|2013|$DIR/missing/alt.log||.T.|.T.|U"},
      {"SET PRINTER TO $DIR/missing/prn", "Create error|TERM|20|2014|$DIR/missing/prn.prn||.T.|.T.|U"},
      {"Set( _SET_EXTRAFILE, '$DIR/missing/extra' )", "Create error|TERM|20|2015|$DIR/missing/extra.txt||.T.|.T.|U"},
      {"TEXT TO FILE $DIR/missing/text.txt\nline\nENDTEXT", "Create error|TERM|20|2015|$DIR/missing/text.txt||.T.|.T.|U"},
  };
  TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.statement);
    std::string out = runText(withDir(std::string(R"(
function Main()
   local e
   begin sequence with {| x | Break( x ) }
      )") + k.statement + R"(
      ? "no error"
   recover using e
      ? e:description + "|" + e:subSystem + "|" + hb_ntos( e:genCode ) + "|" + hb_ntos( e:subCode ) + "|" + ;
        e:filename + "|" + e:operation + "|" + iif( e:canRetry, ".T.", ".F." ) + "|" + ;
        iif( e:canDefault, ".T.", ".F." ) + "|" + ValType( e:args )
   end sequence
   return nil
)",
                                  dir.path));
    EXPECT_EQ(out, "\n" + withDir(k.expected, dir.path));
  }
}

// An error block that makes the folder and asks for a retry gets the file;
// one that declines leaves no file open, and output goes on.
TEST(LeftoversConsole, CreateErrorRetryOpensTheFile) {
  TempDir dir;
  std::string out = runText(withDir(R"(
function Main()
   local nTries := 0, bOld
   bOld := ErrorBlock( {| e | nTries := e:tries, iif( e:tries < 2, .T., hb_DirCreate( "$DIR/later" ) == 0 ) } )
   SET ALTERNATE TO $DIR/later/alt.txt
   ErrorBlock( bOld )
   SET ALTERNATE ON
   SET CONSOLE OFF
   ? "kept"
   SET CONSOLE ON
   SET ALTERNATE OFF
   SET ALTERNATE TO
   ? nTries
   ErrorBlock( {|| .F. } )
   SET PRINTER TO $DIR/none/prn.txt
   SET PRINTER ON
   ? "shown"
   SET PRINTER OFF
   return nil
)",
                                    dir.path));
  EXPECT_EQ(out, "\n         2\nshown");
  EXPECT_EQ(dir.read("later/alt.txt"), "\nkept");
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/none"));
}

// The printer copy: each QOUT line starts at the margin, QQOUT goes on at the
// head, PROW/PCOL follow; the alternate copy of the same output has no margin.
TEST(LeftoversConsole, MarginIndentsPrintedLines) {
  TempDir dir;
  std::string out = runText(withDir(R"(
function Main()
   local aPos := {}
   SET PRINTER TO $DIR/out.prn
   SET ALTERNATE TO $DIR/out.txt
   SET MARGIN TO 4
   SET CONSOLE OFF
   SET PRINTER ON
   SET ALTERNATE ON
   ? "a"
   ?? "b", 12
   AAdd( aPos, { PRow(), PCol() } )
   ? "c"
   AAdd( aPos, { PRow(), PCol() } )
   SET MARGIN TO
   ? "d"
   SET PRINTER OFF
   ? "not printed"
   SET ALTERNATE OFF
   SET CONSOLE ON
   SET PRINTER TO
   SET ALTERNATE TO
   ? aPos[ 1 ][ 1 ], aPos[ 1 ][ 2 ], aPos[ 2 ][ 1 ], aPos[ 2 ][ 2 ]
   return nil
)",
                                    dir.path));
  EXPECT_EQ(out, "\n         1         17          2          5");
  EXPECT_EQ(dir.read("out.prn"), "\n    ab         12\n    c\nd");
  EXPECT_EQ(dir.read("out.txt"), "\nab         12\nc\nd\nnot printed");
}

// SET DEVICE TO PRINTER: @ ... SAY moves the printer head down with line
// ends and right with blanks (plus the margin), back to the start of the line
// with a carriage return, and to a new page when asked for a row above it.
// The screen gets nothing; DISPOUT still writes on the screen.
TEST(LeftoversConsole, SayOnThePrinterDevice) {
  TempDir dir;
  std::string out = runText(withDir(R"(
function Main()
   local aPos := {}
   SetPRC( 0, 0 )
   SET PRINTER TO $DIR/dev.prn
   SET MARGIN TO 2
   SET DEVICE TO PRINTER
   @ 2, 3 SAY "x"
   @ 2, 10 SAY "y"
   @ 2, 4 SAY "w"
   AAdd( aPos, { PRow(), PCol() } )
   @ 1, 0 SAY "z"
   DispOut( "screen" )
   EJECT
   AAdd( aPos, { PRow(), PCol() } )
   SetPRC( 5, 1 )
   AAdd( aPos, { PRow(), PCol() } )
   SET DEVICE TO SCREEN
   SET PRINTER TO
   ? aPos[ 1 ][ 1 ], aPos[ 1 ][ 2 ], aPos[ 2 ][ 1 ], aPos[ 2 ][ 2 ], aPos[ 3 ][ 1 ], aPos[ 3 ][ 2 ]
   return nil
)",
                                    dir.path));
  EXPECT_EQ(out, "screen\n         2          7          0          0          5          1");
  EXPECT_EQ(dir.read("dev.prn"), "\n\n     x      y\r      w\f\r\n  z\f\r");
}

// Under lkrun the script is the program: HB_ARGV( 0 ) is the script file and
// the arguments after it are HB_ARGV( 1 )...; the other argument functions
// see the same list, and Main's parameters are the arguments but the "//"
// switches.
TEST(LeftoversConsole, LkrunArgumentsStartAfterTheScript) {
  TempDir dir;
  std::string script = dir.path + "/args.prg";
  std::ofstream(script) << R"(
function Main( p1, p2 )
   ? HB_ArgC(), HB_ProgName() == HB_ArgV( 0 ), p1, p2
   ? HB_ArgV( 0 ), "|" + HB_ArgV( 1 ) + "|" + HB_ArgV( 2 ) + "|" + HB_ArgV( 3 ) + "|" + HB_ArgV( 4 ) + "|"
   ? HB_ArgCheck( "flag" ), HB_ArgCheck( "other" ), HB_ArgString( "switch" ), HB_CmdLine()
   HB_ArgShift()
   ? HB_ArgC(), HB_ArgV( 1 ), HB_ArgV( 0 )
   return nil
)";
  auto r = lktest::runProcess({std::string(LK_BIN_DIR) + "/lkrun", script, "one", "//flag", "//switch:val", "two words"},
                              dir.path, 60.0);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string& out = r.out;
  EXPECT_EQ(out, "\n         4 .T. one two words\n" + script + " |one|//flag|//switch:val|two words|\n" +
                     ".T. .F. val one //flag //switch:val two words\n         3 //flag " + script);
}

}  // namespace

namespace {

// //NOALERT silences ALERT (nil, nothing shown) until __NONOALERT().
TEST(LeftoversConsole, NoAlertSwitchUntilNoNoAlert) {
  TempDir dir;
  std::string script = dir.path + "/na.prg";
  std::ofstream(script) << "procedure Main()\n ? Alert( 'hidden' ), 'x'\n __NoNoAlert()\n ? Alert( 'shown' )\n";
  for (bool withSwitch : {true, false}) {
    std::vector<std::string> cmd{std::string(LK_BIN_DIR) + "/lkrun", script};
    if (withSwitch) cmd.push_back("//NOALERT");
    auto r = lktest::runProcess(cmd, dir.path, 60.0);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, withSwitch ? "\nNIL x\n         0" : "\n         0 x\n         0");
  }
}

}  // namespace

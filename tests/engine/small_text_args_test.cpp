// TEXT TO FILE redirection, the F1 help key, the PVALUE name, and shifting
// the command-line arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "vm_test_support.h"

using xb::test::runText;

namespace {

// Reads the whole file in binary mode, so line endings come back unchanged; a file that cannot be
// opened gives an empty string, because a failed stream yields an empty iterator range.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(SmallText, TextToFileWritesLinesThereAndRestoresConsole) {
  // The process id in the name keeps two copies of the test binary that run at once from writing
  // the same file.
  std::string path = testing::TempDir() + "small_text_" + std::to_string(getpid()) + ".txt";
  std::string prg =
      "PROCEDURE Main()\n"
      "  ? 'before'\n"
      "  TEXT TO FILE " + path + "\n"
      "first line\n"
      "  second line\n"
      "  ENDTEXT\n"
      "  ? 'after', Set( _SET_EXTRA ), Set( _SET_CONSOLE ), Set( _SET_EXTRAFILE )\n"
      "  RETURN\n";
  std::string out = runText("#include \"set.ch\"\n" + prg);
  // Neither TEXT line reaches the console. The trailing space is the separator printed before Set(
  // _SET_EXTRAFILE ), which shows as empty once the redirection is over.
  EXPECT_EQ(out, "\nbefore\nafter .F. .T. ");
  // The file starts with a line break and keeps the two leading spaces of the second line as
  // written. It has no line break after the last line.
  EXPECT_EQ(readFile(path), "\nfirst line\n  second line");
  std::remove(path.c_str());
}

TEST(SmallText, TextToPrinterGoesToThePrintFileOnly) {
  std::string path = testing::TempDir() + "small_prn_" + std::to_string(getpid()) + ".prn";
  std::string out = runText(
      "#include \"set.ch\"\n"
      "PROCEDURE Main()\n"
      "  Set( _SET_PRINTFILE, '" + path + "' )\n"
      "  TEXT TO PRINTER\n"
      "to paper\n"
      "  ENDTEXT\n"
      "  ?? Set( _SET_PRINTER ), Set( _SET_CONSOLE )\n"
      "  Set( _SET_PRINTFILE, '' )\n"
      "  RETURN\n");
  EXPECT_EQ(out, ".F. .T.");
  EXPECT_EQ(readFile(path), "\nto paper");
  std::remove(path.c_str());
}

// Key 28 has no block before __SetHelpK() (type U) and has one after it (type B). PValue( 2 ) +
// PValue( 1 ) gives 'q' + 'p', and PValue( 3 ), past the two passed arguments, is NIL, so the
// result is "qpU".
TEST(SmallText, HelpKeyAndPValueAlias) {
  std::string out = runText(
      "PROCEDURE Main()\n"
      "  ? ValType( SetKey( 28 ) )\n"
      "  __SetHelpK()\n"
      "  ? ValType( SetKey( 28 ) )\n"
      "  ? Both( 'p', 'q' )\n"
      "  RETURN\n"
      "STATIC FUNCTION Both( ... )\n"
      "  RETURN PValue( 2 ) + PValue( 1 ) + ValType( PValue( 3 ) )\n");
  EXPECT_EQ(out, "\nU\nB\nqpU");
}

// Runs in a child process started by the test below, with known arguments.
TEST(SmallArgs, ShiftChild) {
  // Without the variable set by the parent test, this test is skipped, so a normal run of the
  // suite does nothing here.
  if (!getenv("SMALL_ARGSHIFT_CHILD")) GTEST_SKIP() << "run by SmallArgs.ShiftDropsArgumentsAndSetsProgramName";
  std::string out = runText(
      "PROCEDURE Main()\n"
      "  hb_ArgShift()\n"
      "  ?? hb_NToS( hb_ArgC() ), hb_ArgV( 1 ), '|'\n"
      "  hb_ArgShift( .T. )\n"
      "  ?? hb_NToS( hb_ArgC() ), hb_ArgV( 0 ), hb_ArgV( 1 ), '|'\n"
      "  hb_ArgShift( .T. )\n"
      "  ?? hb_NToS( hb_ArgC() ), hb_ProgName(), hb_ArgV( 1 ), hb_ArgV( 2 ), '|'\n"
      "  hb_ArgShift()\n"
      "  hb_ArgShift()\n"
      "  hb_ArgShift()\n"
      "  ?? hb_NToS( hb_ArgC() ), hb_ArgV( 0 )\n"
      "  RETURN\n");
  // The ARGS[...] marker lets the parent find this output among the test framework's own lines.
  printf("ARGS[%s]\n", out.c_str());
}

TEST(SmallArgs, ShiftDropsArgumentsAndSetsProgramName) {
  // /proc/<pid>/exe starts this same binary again, running only the child test, with the extra
  // arguments one //sw two three. 2>&1 puts sanitizer or crash output into the captured text, so
  // it is printed if the marker is missing.
  std::string cmd =
      "SMALL_ARGSHIFT_CHILD=1 /proc/" + std::to_string(getpid()) +
      "/exe --gtest_filter=SmallArgs.ShiftChild one //sw two three 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string all;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) all.append(buf, n);
  pclose(p);
  size_t b = all.find("ARGS[");
  ASSERT_NE(b, std::string::npos) << all;
  // Takes the text between "ARGS[" (5 characters) and the first ']' after it.
  std::string got = all.substr(b + 5, all.find(']', b) - b - 5);
  // Each '|' group is one line of the child's script. A plain shift drops an argument. A shift
  // with .T. also moves the first argument into the program name: "one" and then "two". After the
  // three final shifts the count is 0 and the program name stays "two".
  EXPECT_EQ(got, "4 one |3 one //sw |2 two //sw three |0 two");
}

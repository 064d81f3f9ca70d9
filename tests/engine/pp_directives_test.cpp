// #define, conditional compilation, #include, #error/#stdout and the
// messages of failing directives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pp_support.h"

namespace {

using pptest::expand;

// Covers object-like, empty and function-like macros. An argument keeps its inner commas when they
// sit inside ( ) or { }. A function-like name used without parentheses, or with the wrong number
// of arguments, is left as written. A body is rescanned where it is used, so A sees the later B. A
// trailing ; carries a #define onto the next line, and a name inside a string literal is not
// replaced.
TEST(PpDefine, Expansion) {
  struct Case { const char* src; const char* want; };
  const Case cases[] = {
      {"#define N 42\nx := N + n", "x := 42 + n"},
      {"#define E\nx := \"a\" E + 1", "x := \"a\" + 1"},
      {"#define SQ( a ) ( ( a ) * ( a ) )\nx := SQ( 1 + 2 )", "x := ( ( 1 + 2 ) * ( 1 + 2 ) )"},
      {"#define ADD( a, b ) a + b\nx := ADD( f( 1, 2 ), { 3, 4 } )", "x := f( 1, 2 ) + { 3, 4 }"},
      {"#define F( a ) a\nx := F + F( 1, 2 )", "x := F + F( 1, 2 )"},
      {"#define NP() 7\nx := NP()", "x := 7"},
      {"#define A ( B + 1 )\n#define B 2\nx := A", "x := ( 2 + 1 )"},
      {"#define A 1\n#undef A\nx := A", "x := A"},
      {"#define LONG 1 + ;\n   2\nx := LONG", "x := 1 + 2"},
      {"#define S \"A\"\nx := \"S\" + S", "x := \"S\" + \"A\""},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.src), c.want) << c.src;
}

TEST(PpDefine, CommandLineDefines) {
  xb::pp::Options o;
  // Each pair is a name and a body; the empty body defines DEBUG as #define DEBUG would, so #ifdef
  // sees it, and LEVEL expands to 3 in the text.
  o.defines = {{"DEBUG", ""}, {"LEVEL", "3"}};
  auto out = pptest::run("#ifdef DEBUG\nx := LEVEL\n#endif", o);
  EXPECT_EQ(pptest::statements(out), "x := 3");
}

// #elif stops at the first true branch, so L == 3 wins over L > 2, and an #if value of 0 takes
// #else. defined() combines with .AND. and !, the right side of a true .OR. raises no error
// although it divides by zero, and strings compare with ==.
TEST(PpConditional, Branches) {
  struct Case { const char* src; const char* want; };
  const Case cases[] = {
      {"#define A\n#ifdef A\nx := 1\n#else\nx := 2\n#endif", "x := 1"},
      {"#ifdef A\nx := 1\n#else\nx := 2\n#endif", "x := 2"},
      {"#ifndef A\nx := 1\n#endif", "x := 1"},
      {"#define L 3\n#if L == 1\nx := 1\n#elif L == 3\nx := 3\n#elif L > 2\nx := 4\n#else\nx := 5\n#endif", "x := 3"},
      {"#if 2 * 3 - 6\nx := 1\n#else\nx := 2\n#endif", "x := 2"},
      {"#define A\n#if defined( A ) .AND. ! defined( B )\nx := 1\n#endif", "x := 1"},
      {"#if .T. .OR. 1 / 0\nx := 1\n#endif", "x := 1"},
      {"#if \"a\" == \"a\"\nx := 1\n#endif", "x := 1"},
      // nested: inner branches of an untaken outer branch are never taken
      {"#ifdef NO\n#ifndef NO\nx := 1\n#else\nx := 2\n#endif\n#else\nx := 3\n#endif", "x := 3"},
      // directives in skipped parts are not executed
      {"#if 0\n#define X 1\n#error no\n#include \"missing.ch\"\n#endif\nx := X", "x := X"},
      // a /* comment */ that spans a skipped part
      {"#if 0\n/*\n#endif\n*/\n#endif\nx := 1", "x := 1"},
  };
  for (const Case& c : cases) {
    auto o = pptest::run(c.src);
    // ok is checked as well as the text, so a case that gives the right statements but also
    // reports an error still fails; the messages are streamed to show why.
    EXPECT_TRUE(o.ok) << c.src << "\n" << pptest::messages(o);
    EXPECT_EQ(pptest::statements(o), c.want) << c.src;
  }
}

TEST(PpDirectives, Errors) {
  struct Case { const char* src; const char* msg; };
  const Case cases[] = {
      {"x := 1\n#endif", "{SOURCE}.prg(2) Error E0014  #endif without #if\n"},
      {"#else", "{SOURCE}.prg(1) Error E0013  #else without #if\n"},
      {"#if 1\nx := 1", "{SOURCE}.prg(2) Error E0015  Missing #endif\n"},
      {"#define L 2\n#if L > 1\n#error level too high\n#endif", "{SOURCE}.prg(3) Error E0019  #error 'level too high'\n"},
      {"#command SHOWIT <x> QOut( <x> )", "{SOURCE}.prg(1) Error E0007  Missing => in #COMMAND\n"},
      {"\n#include \"no-such-header.ch\"", "{SOURCE}.prg(2) Error F0029  Cannot open include file 'no-such-header.ch'\n"},
      {"#frobnicate", "{SOURCE}.prg(1) Error E0016  Invalid directive '#frobnicate'\n"},
      {"#if 1 +\n#endif", "{SOURCE}.prg(1) Error E0021  Bad #if expression\n"},
      {"#xcommand X [<a> => Y", "{SOURCE}.prg(1) Error E0008  Unclosed optional clause in #XCOMMAND\n"},
      {"#xcommand X <a> => Y( <b> )", "{SOURCE}.prg(1) Error E0008  Unknown result marker <b> in #XCOMMAND\n"},
  };
  for (const Case& c : cases) {
    auto o = pptest::run(c.src);
    EXPECT_FALSE(o.ok) << c.src;
    EXPECT_EQ(pptest::messages(o), c.msg) << c.src;
  }
}

// Each #stdout argument is appended to stdoutText in order, with a newline after each.
TEST(PpDirectives, StdoutCollectsText) {
  auto o = pptest::run("#stdout hello there\n#stdout second");
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.stdoutText, "hello there\nsecond\n");
}

class PpInclude : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    // The directory name joins the run's random seed and the test name, so each test of the
    // fixture gets its own tree.
    dir = std::filesystem::temp_directory_path() /
          ("lk_pp_inc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Only sub and paths are created; write() opens files by a path under dir and does not create
    // parent directories.
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::create_directories(dir / "paths");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::filesystem::path& p, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the test calls run.
    std::ofstream(dir / p) << text;
  }
};

TEST_F(PpInclude, SearchOrderGuardsAndFileIndex) {
  write("sub/a.ch", "#ifndef A_CH\n#define A_CH\n#define FROM \"sub\"\n#include \"b.ch\"\n#endif\n");
  write("sub/b.ch", "#define B_NAME \"b beside a\"\n");
  write("paths/c.ch", "#xcommand SHOW <x> => QOut( <x> )\n");
  write("paths/b.ch", "#define B_NAME \"b from paths\"\n");
  xb::pp::Options o;
  o.fileDir = (dir / "sub").string();
  o.includePaths = {(dir / "paths").string()};
  auto out = pptest::run("#include \"a.ch\"\n#include 'a.ch'\n#include <c.ch>\nSHOW FROM + B_NAME", o);
  ASSERT_TRUE(out.ok) << pptest::messages(out);
  EXPECT_EQ(pptest::statements(out), "QOut( \"sub\" + \"b beside a\" )");
  ASSERT_EQ(out.files.size(), 5u);   // main, a.ch, b.ch, a.ch again, c.ch
  EXPECT_EQ(out.files[0], "{SOURCE}.prg");
  // Each token records the index of its file in files; the first token comes from the main text,
  // at index 0.
  EXPECT_EQ(out.tokens[0].file, 0);
}

TEST_F(PpInclude, ErrorsNameTheIncludedFile) {
  write("bad.ch", "\n\n#endif\n");
  xb::pp::Options o;
  o.fileDir = dir.string();
  auto out = pptest::run("#include \"bad.ch\"", o);
  // There is exactly one message: the fault is reported against bad.ch under its full path and not
  // again at the #include line of the main text.
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0], (dir / "bad.ch").string() + "(3) Error E0014  #endif without #if");
}

TEST_F(PpInclude, RecursiveIncludeStops) {
  write("self.ch", "#include \"self.ch\"\n");
  xb::pp::Options o;
  o.fileDir = dir.string();
  // The self-include is cut off with an F0030 message, yet processing goes on: the statement after
  // the #include still comes out.
  auto out = pptest::run("#include \"self.ch\"\nx := 1", o);
  EXPECT_FALSE(out.ok);
  ASSERT_FALSE(out.messages.empty());
  EXPECT_NE(out.messages[0].find("F0030"), std::string::npos);
  EXPECT_EQ(pptest::statements(out), "x := 1");
}

TEST(PpBuiltinHeaders, FoundBeforeFilesAndRegistrable) {
  // Built-in headers are found by name with no fileDir or include path set. F_ERROR comes out
  // wrapped in parentheses, and DEFAULT ... TO becomes three statements.
  EXPECT_EQ(expand("#include \"set.ch\"\nx := _SET_DATEFORMAT + _SET_EXACT"), "x := 4 + 1");
  EXPECT_EQ(expand("#include <FileIO.ch>\nx := FO_READWRITE + F_ERROR"), "x := 2 + ( -1 )");
  EXPECT_EQ(expand("#include \"common.ch\"\nx := ISNIL( a )\nDEFAULT b TO 2"),
            "x := ( a == NIL )\nIF b == NIL\nb := 2\nEND");
  // Each header is included twice in one text and must still give no error.
  for (const char* h : {"set.ch", "error.ch", "fileio.ch", "inkey.ch", "dbstruct.ch", "common.ch",
                        "box.ch", "hboo.ch"}) {
    auto o = pptest::run(std::string("#include \"") + h + "\"\n#include \"" + h + "\"");
    EXPECT_TRUE(o.ok) << h << pptest::messages(o);
  }
  // Registration passes through no Options, so it applies to later runs; the name is registered in
  // lower case and included in upper case, so lookup ignores case.
  xb::pp::registerBuiltinHeader("lk_test_only.ch", "#define LK_TEST_ONLY 5\n");
  EXPECT_EQ(expand("#include \"LK_TEST_ONLY.CH\"\nx := LK_TEST_ONLY"), "x := 5");
}

}  // namespace

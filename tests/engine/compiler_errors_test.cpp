// Compile errors: each faulty text is refused with the reference compiler's
// message number at the right line, and no module comes back.
#include "compiler_support.h"

namespace {

// One refused text: `name` labels the case in failure output through SCOPED_TRACE, `text` is the
// whole source, `code` is the expected message number, and `line` is the source line that message
// must point at.
struct ErrorCase {
  const char* name;
  const char* text;
  const char* code;   // "E0025"
  int line;
};

const ErrorCase kCases[] = {
    {"exit in sequence", "function f()\nlocal n\nfor n := 1 to 3\nbegin sequence\nexit\nend sequence\nnext\nreturn nil\n", "E0025", 5},
    {"loop in sequence", "function f()\nwhile .t.\nbegin sequence\nloop\nend\nenddo\nreturn nil\n", "E0025", 4},
    {"return in always code", "function f()\nbegin sequence\nalways\nreturn 1\nend sequence\nreturn 2\n", "E0025", 4},
    {"exit in always code", "function f()\nwhile .t.\nbegin sequence\nrecover\nalways\nexit\nend\nenddo\nreturn nil\n", "E0025", 6},
    {"exit from recover before always", "function f()\nwhile .t.\nbegin sequence\nrecover\nexit\nalways\nend\nenddo\nreturn nil\n", "E0025", 5},
    {"return in sequence", "function f()\nbegin sequence\nreturn 1\nend sequence\nreturn 2\n", "E0025", 3},
    {"static after code", "function f()\nlocal n := 1\nn++\nstatic s := 2\nreturn n\n", "E0004", 4},
    {"local after code", "function f()\n? 1\nlocal n := 1\nreturn n\n", "E0004", 3},
    {"memvar after code", "function f()\n? 1\nmemvar m\nreturn nil\n", "E0004", 3},
    {"file static after function", "function f()\nreturn 1\nstatic s := 1\n", "E0004", 3},
    {"nested block param", "function f()\nlocal b := {| x | {| y | x + y } }\nreturn b\n", "E0005", 2},
    {"local and private", "function f()\nlocal c\nprivate c := 1\nreturn c\n", "E0003", 3},
    {"parameter and local", "function f( a )\nlocal a\nreturn a\n", "E0003", 2},
    {"macro of local", "function f()\nlocal cPart := \"x\"\n? m_&cPart\nreturn nil\n", "E0042", 3},
    {"statement outside", "? 1\nfunction f()\nreturn 1\n", "E0001", 1},
    {"exit outside loop", "function f()\nif .t.\nexit\nendif\nreturn nil\n", "E0018", 3},
    {"loop outside loop", "function f()\nloop\nreturn nil\n", "E0018", 2},
    {"missing endif", "function f()\nif .t.\n? 1\nreturn nil\n", "E0017", 2},
    {"unclosed at end of text", "function f()\ndo while .t.\n", "E0017", 2},
    {"endif for while", "function f()\nwhile .t.\nendif\nenddo\nreturn nil\n", "E0010", 3},
    {"enddo for if", "function f()\nif .t.\nenddo\nendif\nreturn nil\n", "E0011", 3},
    {"endcase for if", "function f()\nif .t.\nendcase\nendif\nreturn nil\n", "E0012", 3},
    {"next for if", "function f()\nif .t.\nnext\nendif\nreturn nil\n", "E0013", 3},
    {"else outside if", "function f()\nelse\nreturn nil\n", "E0014", 2},
    {"elseif after else", "function f()\nif .t.\nelse\nelseif .f.\nendif\nreturn nil\n", "E0015", 4},
    {"break empty parens", "function f()\nbegin sequence\nBreak()\nend sequence\nreturn nil\n", "E0030", 3},
    {"assign to literal", "function f()\n1 := 2\nreturn nil\n", "E0022", 2},
    {"increment a call", "function f()\n++g()\nreturn nil\n", "E0022", 2},
    {"function twice", "function f()\nreturn 1\nstatic function g()\nreturn 1\nstatic function g()\nreturn 2\n", "E0002", 5},
    {"case outside", "function f()\ncase .t.\nreturn nil\n", "E0046", 2},
    {"otherwise outside", "function f()\notherwise\nreturn nil\n", "E0046", 2},
    {"static initialised by call", "function f()\nstatic s := g()\nreturn s\n", "E0009", 2},
    {"file static initialised by variable", "static a := 1\nstatic b := a\nfunction f()\nreturn b\n", "E0009", 2},
    {"otherwise twice", "function f()\ndo case\ncase .f.\notherwise\notherwise\nendcase\nreturn nil\n", "E0037", 5},
    {"empty block", "function f()\nlocal b := {|| }\nreturn b\n", "E0030", 2},
    {"assignment without value", "function f()\nlocal x\nx :=\nreturn x\n", "E0020", 3},
    {"unbalanced parenthesis", "function f()\n? ( 1 + 2\nreturn nil\n", "E0020", 2},
    {"iif with two arguments", "function f()\nreturn IIf( .t., 1 )\n", "E0021", 2},
    {"reference outside arguments", "function f()\nlocal a, b\na := @b\nreturn a\n", "E0023", 3},
};

// Each case needs no image and at least one message beginning with the expected prefix. Other
// messages may also be present, so a fault need not be the only one reported.
TEST(CompilerErrors, EachFaultHasItsNumberAndLine) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto r = lktest::compile(c.text);
    EXPECT_FALSE(r.image.has_value());
    // {SOURCE}.prg is the source name the compiler records for a text, as the image test also
    // checks. For "local after code" the prefix is "{SOURCE}.prg(3) Error E0004  ", and the
    // message text follows the two spaces.
    std::string want = "{SOURCE}.prg(" + std::to_string(c.line) + ") Error " + c.code + "  ";
    bool found = false;
    // rfind(want, 0) can only match at position 0, so it works as a starts-with test. Or-ing into
    // `found` lets any one message satisfy the case.
    for (auto& m : r.messages) found = found || m.rfind(want, 0) == 0;
    // The joined list is printed so the actual numbers and lines can be compared with `want`.
    EXPECT_TRUE(found) << "want " << want << "\ngot:\n" << lktest::joined(r.messages);
  }
}

// Unlike the table test, these cases fix the whole message, including the text after the number,
// and require it to be the only one.
TEST(CompilerErrors, MessageTextsOfTheReference) {
  auto r = lktest::compile("function f()\nbegin sequence\nreturn 1\nend\nreturn 2\n");
  // ASSERT stops the test before messages[0] is read from an empty vector.
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "{SOURCE}.prg(3) Error E0025  Invalid RETURN from within of SEQUENCE code");
  r = lktest::compile("function f()\nif .t.\nexit\nendif\nreturn nil\n");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "{SOURCE}.prg(3) Error E0018  EXIT statement with no loop in sight");
  r = lktest::compile("? 1\nfunction f()\nreturn 1\n");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "{SOURCE}.prg(1) Error E0001  Statement not allowed outside of procedure or function");
}

// The three faults are in different functions, so each must be reported on its own, in source
// order.
TEST(CompilerErrors, CompileGoesOnAfterAnError) {
  // one error per function: all of them are reported, and still no module
  auto r = lktest::compile(
      "function f()\n1 := 2\nreturn nil\n"
      "function g()\nexit\nreturn nil\n"
      "function h()\nlocal b := {|| }\nreturn b\n");
  EXPECT_FALSE(r.image);
  ASSERT_EQ(r.messages.size(), 3u) << lktest::joined(r.messages);
  EXPECT_NE(r.messages[0].find("(2) Error E0022"), std::string::npos);
  EXPECT_NE(r.messages[1].find("(5) Error E0018"), std::string::npos);
  EXPECT_NE(r.messages[2].find("(8) Error E0030"), std::string::npos);
}

// Each text sits next to a refused case: Break( nil ) against Break(), and EXIT after END SEQUENCE
// instead of inside it. RETURN and EXIT in RECOVER without ALWAYS are accepted. An inner block
// using a local is accepted, while an outer block parameter is refused. Abbreviated keywords, EXIT
// inside SWITCH, and statics set from constant expressions also compile.
TEST(CompilerErrors, AcceptedNearMisses) {
  // forms next to the faults above that must compile
  const char* ok[] = {
      "function f()\nbegin sequence\nBreak( nil )\nend sequence\nreturn nil\n",
      "function f()\nlocal n\nfor n := 1 to 3\nbegin sequence\nend sequence\nif n == 2\nexit\nendif\nnext\nreturn n\n",
      "function f()\nbegin sequence\nrecover\nreturn 1\nend\nreturn 2\n",
      "function f()\nwhile .t.\nbegin sequence\nrecover\nexit\nend\nenddo\nreturn nil\n",
      "function f()\nlocal x := 1\nlocal b := {| y | {| z | x + z } }\nreturn b\n",
      "function f()\npublic g := 1\npublic g\nreturn g\n",
      "static s := { 1, \"a\" + \"b\", -2 }, t := {=>}\nfunction f()\nstatic u := 2 * 3 + 1\nreturn s\n",
      "function f()\nlocal n := 1\nswitch n\ncase 1\nexit\notherwise\nendswitch\nreturn nil\n",
      "procedure p\nreturn\n",
      "func f()\nloca n := 1\nif n == 1\nn := 2\nendi\ndo case\ncase n == 1\nothe\nendc\nwhil n > 5\nendd\nretu n\n",
      "function f( ... )\nreturn g( 1, ... )\n",
      "function f()\nlocal e\nbegin sequence with {| o | Break( o ) }\nrecover using e\nreturn e\nend\nreturn nil\n",
  };
  // Only the presence of an image is checked; the messages are printed to show why a text was
  // refused.
  for (const char* t : ok) {
    auto r = lktest::compile(t);
    EXPECT_TRUE(r.image.has_value()) << t << "\n" << lktest::joined(r.messages);
  }
}

// These inputs are sized to strain the parser's depth and the code's counters. Each must end with
// no image and between 1 and 200 messages, so a flood of follow-on errors also fails.
TEST(CompilerErrors, HostileInputEndsInAnErrorNotACrash) {
  std::string deepParens = "function f()\nreturn " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n";
  std::string longChain = "function f()\nreturn 1";
  // A flat chain of 100000 operators, which stresses length rather than nesting depth.
  for (int i = 0; i < 100000; ++i) longChain += " + x";
  longChain += "\n";
  std::string deepBlocks = "function f()\nreturn ";
  for (int i = 0; i < 5000; ++i) deepBlocks += "{|| ";
  deepBlocks += "1";
  for (int i = 0; i < 5000; ++i) deepBlocks += " }";
  deepBlocks += "\n";
  std::string deepIfs = "function f()\n";
  // No ENDIF is ever written, so this text is both deeply nested and left open at the end of the
  // text.
  for (int i = 0; i < 20000; ++i) deepIfs += "if .t.\n";
  std::string deepArrays = "function f()\nreturn " + std::string(50000, '{') + std::string(50000, '}') + "\n";
  // more items than an instruction operand can count
  std::string manyArgs = "function f()\nreturn g( 1", manyParams = "function f( p0", manyItems = "function f()\nreturn { 1";
  // p0 and the first 1 are already in the strings, so counting from 1 gives each list 70000 items.
  for (int i = 1; i < 70000; ++i) {
    manyArgs += ", 1";
    manyParams += ", p" + std::to_string(i);
    manyItems += ", 1";
  }
  manyArgs += " )\n";
  manyParams += " )\nreturn 1\n";
  manyItems += " }\n";
  // Pointers keep the initializer list from copying these large strings.
  for (const std::string* t : {&deepParens, &longChain, &deepBlocks, &deepIfs, &deepArrays, &manyArgs, &manyParams,
                               &manyItems}) {
    auto r = lktest::compile(*t);
    EXPECT_FALSE(r.image.has_value());
    EXPECT_FALSE(r.messages.empty());
    EXPECT_LE(r.messages.size(), 200u);
  }
}

}  // namespace

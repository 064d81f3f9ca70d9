// Instruction-level checks for what running a script cannot show directly:
// folding that decides a number's display, block captures, statement lines,
// macros, and the command-line switches.
#include "compiler_support.h"

namespace {

std::string bodyOf(const std::string& expr) {
  auto r = lktest::compile("function f()\nlocal a, b\nreturn " + expr + "\n");
  EXPECT_TRUE(r.image) << expr << "\n" << lktest::joined(r.messages);
  if (!r.image) return {};
  return xb::disassembleFunction(r.module, 0);
}

TEST(CompilerCodegen, ConstantFoldingFollowsTheReference) {
  struct { const char* expr; const char* has; const char* hasNot; } cases[] = {
      {"7 + 5", "PUSHINT 12", "PLUS"},
      {"12 / 4", "PUSHINT 3", "DIVIDE"},          // exact division stays an integer
      {"10 / 4", "DIVIDE", nullptr},              // decimals come from SET DECIMALS at run time
      {"17 % 5", "PUSHINT 2", "MODULUS"},
      {"-17 % 5", "PUSHINT -2", "MODULUS"},
      {"2 ** 10", "POWER", nullptr},              // power is always floating point
      {"-2 ** 2", "PUSHINT -2", "NEGATE"},        // unary minus binds tighter than **
      {"2147483647 + 1", "PUSHCONST 2147483648", "PLUS"},
      {"9223372036854775807 + 1", "PUSHCONST 9223372036854775808", "PLUS"},
      {"\"a\" + \"b\"", "PUSHCONST \"ab\"", "PLUS"},
      {"a + 1 + 2", "PLUS", nullptr},
      {"! .T.", "PUSHFALSE", "NOT"},
      {"2 * 3 + 1", "PUSHINT 7", "MULT"},
  };
  for (auto& c : cases) {
    std::string l = bodyOf(c.expr);
    EXPECT_NE(l.find(c.has), std::string::npos) << c.expr << "\n" << l;
    if (c.hasNot) EXPECT_EQ(l.find(c.hasNot), std::string::npos) << c.expr << "\n" << l;
  }
}

TEST(CompilerCodegen, PrecedenceAndAssociativity) {
  // 2 ** 3 ** 2 is (2 ** 3) ** 2: the first POWER comes before the last push
  std::string l = bodyOf("a ** b ** 2");
  size_t p1 = l.find("POWER"), p2 = l.find("PUSHINT 2");
  ASSERT_NE(p1, std::string::npos);
  EXPECT_LT(p1, p2) << l;
  // .NOT. is looser than comparison: ! a == b is ! ( a == b )
  l = bodyOf("! a == b");
  EXPECT_LT(l.find("EXACTEQUAL"), l.find("NOT")) << l;
  // .AND. short-circuits, .OR. too
  l = bodyOf("a .AND. b");
  EXPECT_NE(l.find("DUP"), std::string::npos);
  EXPECT_NE(l.find("JUMPFALSE"), std::string::npos);
  l = bodyOf("a .OR. b");
  EXPECT_NE(l.find("JUMPTRUE"), std::string::npos);
}

TEST(CompilerCodegen, BlocksCaptureThroughEachLevel) {
  auto r = lktest::compile(
      "function f()\n"
      "local x := 1, y := 2\n"
      "return {|| {| z | x + z } }\n");
  ASSERT_TRUE(r.image) << lktest::joined(r.messages);
  const auto& m = r.module;
  ASSERT_EQ(m.funcs.size(), 3u);
  // the function captures local 1 (x) only
  EXPECT_NE(r.listing.find("MAKEBLOCK func=1 caps=local1\n"), std::string::npos) << r.listing;
  // the outer block passes its own capture 1 to the inner block
  EXPECT_NE(r.listing.find("MAKEBLOCK func=2 caps=outer1\n"), std::string::npos) << r.listing;
  EXPECT_EQ(m.funcs[1].captureCount, 1);
  EXPECT_EQ(m.funcs[2].captureCount, 1);
  EXPECT_EQ(m.funcs[2].paramCount, 1);
  EXPECT_EQ(m.funcs[2].parent, 1);
  EXPECT_EQ(m.funcs[1].name, "F");   // blocks are named after their function
  EXPECT_TRUE(m.funcs[2].flags & xb::kFuncBlock);
}

TEST(CompilerCodegen, ResolvesEveryKindOfName) {
  auto r = lktest::compile(
      "memvar mv\n"
      "static fs := 1\n"
      "function f( p )\n"
      "local l\n"
      "field fld\n"
      "l := p + mv + fs + fld + und + M->mv + FIELD->fld + cust->name\n"
      "und := 1\n"
      "return nil\n");
  ASSERT_TRUE(r.image) << lktest::joined(r.messages);
  size_t fi = 0;
  while (fi < r.module.funcs.size() && r.module.funcs[fi].name != "F") ++fi;
  ASSERT_LT(fi, r.module.funcs.size());
  const std::string l = xb::disassembleFunction(r.module, fi);
  for (const char* want : {"PUSHLOCAL 1", "PUSHMEMVAR MV", "PUSHSTATIC 1", "PUSHFIELD FLD", "PUSHVAR UND",
                           "PUSHALIASED NAME", "POPLOCAL 2", "POPVAR UND"})
    EXPECT_NE(l.find(want), std::string::npos) << want << "\n" << l;
}

TEST(CompilerCodegen, StatementLinesAndJumpTargets) {
  auto r = lktest::compile(
      "function f()\n"        // 1
      "local i\n"             // 2
      "for i := 1 to 3\n"     // 3
      "   ? i\n"              // 4
      "next\n"                // 5
      "return i\n");          // 6
  ASSERT_TRUE(r.image);
  const std::string l = xb::disassembleFunction(r.module, 0);
  for (const char* want : {"LINE 3", "LINE 4", "LINE 6"}) EXPECT_NE(l.find(want), std::string::npos) << l;
  // every jump lands on an instruction boundary inside the code
  const auto& code = r.module.funcs[0].code;
  std::vector<bool> starts(code.size() + 1, false);
  for (size_t p = 0; p < code.size();) {
    starts[p] = true;
    int n = xb::opOperandBytes((xb::Op)(uint8_t)code[p]);
    p += 1 + (size_t)(n < 0 ? 0 : n);
  }
  for (size_t p = 0; p < code.size();) {
    auto op = (xb::Op)(uint8_t)code[p];
    if (op == xb::Op::JUMP || op == xb::Op::JUMPFALSE || op == xb::Op::JUMPTRUE) {
      uint32_t t = (uint8_t)code[p + 1] | (uint8_t)code[p + 2] << 8 | (uint8_t)code[p + 3] << 16 |
                   (uint32_t)(uint8_t)code[p + 4] << 24;
      ASSERT_LT(t, code.size());
      EXPECT_TRUE(starts[t]) << t;
    }
    p += 1 + (size_t)xb::opOperandBytes(op);
  }
}

TEST(CompilerCodegen, SendsAssignmentsAndEnumerators) {
  std::string l = bodyOf("a:x := 1");
  EXPECT_NE(l.find("SEND _X 1"), std::string::npos) << l;
  l = bodyOf("a:x += 1");
  EXPECT_NE(l.find("SEND X 0"), std::string::npos) << l;
  EXPECT_NE(l.find("SEND _X 1"), std::string::npos) << l;
  // the enumerator answers __enum messages: the variable goes by reference
  l = bodyOf("a:__enumIndex()");
  EXPECT_NE(l.find("PUSHLOCALREF 1"), std::string::npos) << l;
  l = bodyOf("::nValue");
  EXPECT_NE(l.find("PUSHSELF"), std::string::npos) << l;
}

TEST(CompilerCodegen, MacroOperands) {
  std::string l = bodyOf("&a");
  EXPECT_NE(l.find("PUSHLOCAL 1\n"), std::string::npos);
  EXPECT_NE(l.find("MACROPUSH"), std::string::npos) << l;
  auto r = lktest::compile("memvar cPart\nfunction f()\nreturn m_&cPart\n");
  ASSERT_TRUE(r.image) << lktest::joined(r.messages);
  EXPECT_NE(r.listing.find("PUSHCONST \"m_&cPart\"\n  0008 MACROTEXT\n  0009 MACROPUSH"), std::string::npos)
      << r.listing;
  // a string with &name is expanded at run time; without, it is a constant
  l = bodyOf("\"value &x here\"");
  EXPECT_NE(l.find("MACROTEXT"), std::string::npos) << l;
  l = bodyOf("\"a & b\"");
  EXPECT_EQ(l.find("MACROTEXT"), std::string::npos) << l;
}

TEST(CompilerCodegen, CompileMacro) {
  std::string err;
  auto img = xb::compileMacro("m_nValue * 2", false, err);
  ASSERT_TRUE(img) << err;
  xb::ModuleImage m;
  ASSERT_TRUE(xb::readImage(*img, m));
  ASSERT_GE(m.funcs.size(), 1u);
  EXPECT_TRUE(m.funcs[0].flags & xb::kFuncMacro);
  EXPECT_EQ(m.funcs[0].paramCount, 0);
  std::string l = xb::disassembleFunction(m, 0);
  EXPECT_NE(l.find("PUSHVAR M_NVALUE"), std::string::npos) << l;
  EXPECT_NE(l.find("RETVALUE"), std::string::npos);

  img = xb::compileMacro("m_aData[ 2 ]", true, err);
  ASSERT_TRUE(img) << err;
  ASSERT_TRUE(xb::readImage(*img, m));
  EXPECT_EQ(m.funcs[0].paramCount, 1);
  l = xb::disassembleFunction(m, 0);
  EXPECT_NE(l.find("ARRAYPUT"), std::string::npos) << l;

  // blocks made by a macro are functions of the macro's image
  img = xb::compileMacro("{| a, b | a * b }", false, err);
  ASSERT_TRUE(img) << err;
  ASSERT_TRUE(xb::readImage(*img, m));
  EXPECT_EQ(m.funcs.size(), 2u);

  for (const char* bad : {"1 +", "(", "a b", "", "{|| }"}) EXPECT_FALSE(xb::compileMacro(bad, false, err)) << bad;
  EXPECT_FALSE(xb::compileMacro("1 + 2", true, err));   // not assignable
}

TEST(CompilerCodegen, CompileArgs) {
  auto o = xb::parseCompileArgs({"-n", "-q2"});
  EXPECT_FALSE(o.startProcedure);
  EXPECT_TRUE(o.includePaths.empty());
  o = xb::parseCompileArgs({"prog", "-w3", "-Iinc;more", "-DX=1", "-DY", "-n-"});
  EXPECT_EQ(o.warningLevel, 3);
  EXPECT_EQ(o.includePaths, (std::vector<std::string>{"inc", "more"}));
  ASSERT_EQ(o.defines.size(), 2u);
  EXPECT_EQ(o.defines[0], (std::pair<std::string, std::string>{"X", "1"}));
  EXPECT_EQ(o.defines[1], (std::pair<std::string, std::string>{"Y", ""}));
  EXPECT_TRUE(o.startProcedure);
}

}  // namespace

namespace {

TEST(CompilerCodegen, ImplicitStartProcedure) {
  xb::CompileOptions o;
  o.sourceName = "dir/hello.prg";
  o.startProcedure = true;
  std::vector<std::string> msgs;
  auto img = xb::compileModule("static s := 1\n? s\nfunction f()\nreturn 1\n", o, msgs);
  ASSERT_TRUE(img) << lktest::joined(msgs);
  xb::ModuleImage m;
  ASSERT_TRUE(xb::readImage(*img, m));
  bool found = false;
  for (auto& s : m.symbols)
    if (s.name == "HELLO") {
      found = true;
      EXPECT_TRUE(s.scope & xb::kScopeFirst);
    }
  EXPECT_TRUE(found);
  // without the switch the same text is refused
  o.startProcedure = false;
  EXPECT_FALSE(xb::compileModule("static s := 1\n? s\nfunction f()\nreturn 1\n", o, msgs));
}

}  // namespace

namespace {

TEST(CompilerCodegen, SelfInBlocksOfAMethod) {
  // a block in a method reads the method's Self through a hidden local that
  // is set before the block is made; the method itself pushes Self directly
  auto r = lktest::compile("function C_M()\nlocal b := {|| ::x }\n::y := 1\nreturn b\n");
  ASSERT_TRUE(r.image) << lktest::joined(r.messages);
  std::string f = xb::disassembleFunction(r.module, 0);
  EXPECT_NE(f.find("PUSHSELF\n  0006 POPLOCAL 2\n  0009 MAKEBLOCK func=1 caps=local2"), std::string::npos) << f;
  EXPECT_NE(f.find("0024 PUSHSELF\n  0025 PUSHINT 1"), std::string::npos) << f;
  std::string b = xb::disassembleFunction(r.module, 1);
  EXPECT_NE(b.find("PUSHOUTER 1"), std::string::npos) << b;
}

}  // namespace

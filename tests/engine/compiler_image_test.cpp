// The module image: symbol table flags, functions, constants and statics
// survive writeImage/readImage unchanged, and damaged images are refused.
#include "compiler_support.h"

namespace {

const char* kModule =
    "static s_a := 10, s_b\n"
    "function Start( x, y )\n"
    "   local n := 1.50, d := 0d20240131, c := \"text\", b\n"
    "   static s_c := { 1, 2 }\n"
    "   b := {| p | p + n + s_a }\n"
    "   ? 12345678901, -7, 0x1F, .T., nil\n"
    "   return Helper( n ) + Missing( b )\n"
    "static function Helper( v )\n"
    "   return v\n"
    "init procedure Boot()\n"
    "   return\n"
    "exit procedure Done()\n"
    "   return\n"
    "procedure Tail( ... )\n"
    "   return\n";

// Linear search by exact name that returns nullptr when the name is absent, so callers ASSERT
// before dereferencing. The tests look names up in upper case (START for Start).
const xb::ModuleSymbol* sym(const xb::ModuleImage& m, const std::string& name) {
  for (auto& s : m.symbols)
    if (s.name == name) return &s;
  return nullptr;
}

TEST(CompilerImage, SignatureAndSymbolTable) {
  auto r = lktest::compile(kModule);
  ASSERT_TRUE(r.image) << lktest::joined(r.messages);
  // The length constructor fixes the compared signature at exactly four bytes.
  EXPECT_EQ(r.image->substr(0, 4), std::string("\xC0HRB", 4));
  const auto& m = r.module;
  EXPECT_EQ(m.sourceName, "{SOURCE}.prg");

  auto* start = sym(m, "START");
  ASSERT_TRUE(start);
  // Start is the first function in the text, and it is the only one the next test allows
  // kScopeFirst on.
  EXPECT_EQ(start->scope, xb::kScopePublic | xb::kScopeFirst | xb::kScopeLocal);
  ASSERT_GE(start->func, 0);
  EXPECT_EQ(m.funcs[(size_t)start->func].paramCount, 2);
  EXPECT_TRUE(m.funcs[(size_t)start->func].flags & xb::kFuncFirst);

  auto* helper = sym(m, "HELPER");
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper->scope, xb::kScopeStatic | xb::kScopeLocal);
  EXPECT_TRUE(helper->use & xb::kUseFunc);

  // Init and exit procedures are stored with a trailing $, so looking them up as BOOT or DONE
  // would find nothing.
  auto* boot = sym(m, "BOOT$");
  ASSERT_TRUE(boot);
  EXPECT_EQ(boot->scope, xb::kScopeInit | xb::kScopeLocal);
  auto* done = sym(m, "DONE$");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->scope, xb::kScopeExit | xb::kScopeLocal);

  // Missing is called but never defined: func -1 marks a symbol with no body in this module, while
  // `use` still records the call. QOUT comes from the ? statement.
  auto* missing = sym(m, "MISSING");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->func, -1);
  EXPECT_TRUE(missing->use & xb::kUseFunc);
  auto* qout = sym(m, "QOUT");
  ASSERT_TRUE(qout);
  EXPECT_EQ(qout->func, -1);

  auto* tail = sym(m, "TAIL");
  ASSERT_TRUE(tail);
  const auto& tf = m.funcs[(size_t)tail->func];
  EXPECT_TRUE(tf.flags & xb::kFuncProcedure);
  EXPECT_TRUE(tf.flags & xb::kFuncVarargs);

  // three statics, one initialiser function that sets s_a and s_c
  EXPECT_EQ(m.staticCount, 3);
  ASSERT_GE(m.staticInit, 0);
  EXPECT_TRUE(m.funcs[(size_t)m.staticInit].flags & xb::kFuncStaticInit);
  std::string init = xb::disassembleFunction(m, (size_t)m.staticInit);
  EXPECT_NE(init.find("POPSTATIC 1"), std::string::npos) << init;
  EXPECT_NE(init.find("POPSTATIC 3"), std::string::npos) << init;
  EXPECT_EQ(init.find("POPSTATIC 2"), std::string::npos) << init;
}

// The init procedure is passed over, so static function b, the next one in the text, carries the
// only kScopeFirst flag.
TEST(CompilerImage, FirstFunctionSkipsInitAndExitAndMayBeStatic) {
  auto r = lktest::compile("init procedure a()\nreturn\nstatic function b()\nreturn 1\nfunction c()\nreturn 2\n");
  ASSERT_TRUE(r.image);
  int firsts = 0;
  for (auto& s : r.module.symbols)
    if (s.scope & xb::kScopeFirst) {
      ++firsts;
      EXPECT_EQ(s.name, "B");
      EXPECT_TRUE(s.scope & xb::kScopeStatic);
    }
  EXPECT_EQ(firsts, 1);
}

TEST(CompilerImage, RoundTripKeepsEverything) {
  auto r = lktest::compile(kModule);
  ASSERT_TRUE(r.image);
  // bytes -> struct -> bytes is the identity
  EXPECT_EQ(xb::writeImage(r.module), *r.image);
  xb::ModuleImage again;
  ASSERT_TRUE(xb::readImage(xb::writeImage(r.module), again));
  // Matching listings are checked first; the field-by-field loop then catches differences a
  // listing may not print.
  EXPECT_EQ(xb::disassemble(again), r.listing);
  ASSERT_EQ(again.funcs.size(), r.module.funcs.size());
  for (size_t i = 0; i < again.funcs.size(); ++i) {
    const auto& a = again.funcs[i];
    const auto& b = r.module.funcs[i];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.parent, b.parent);
    EXPECT_EQ(a.localCount, b.localCount);
    EXPECT_EQ(a.captureCount, b.captureCount);
    ASSERT_EQ(a.consts.size(), b.consts.size());
    for (size_t k = 0; k < a.consts.size(); ++k) {
      EXPECT_EQ(a.consts[k].kind, b.consts[k].kind);
      EXPECT_EQ(a.consts[k].i, b.consts[k].i);
      EXPECT_EQ(a.consts[k].d, b.consts[k].d);
      EXPECT_EQ(a.consts[k].dec, b.consts[k].dec);
      EXPECT_EQ(a.consts[k].s, b.consts[k].s);
    }
  }
  // the constants as written: 1.50 keeps two decimals, the date its day number
  EXPECT_NE(r.listing.find("PUSHCONST 1.50"), std::string::npos) << r.listing;
  EXPECT_NE(r.listing.find("PUSHCONST date:2460341"), std::string::npos) << r.listing;
  EXPECT_NE(r.listing.find("PUSHCONST 12345678901"), std::string::npos);
  EXPECT_NE(r.listing.find("PUSHINT -7"), std::string::npos);
  EXPECT_NE(r.listing.find("PUSHINT 31"), std::string::npos);
}

TEST(CompilerImage, DamagedImagesAreRefused) {
  auto r = lktest::compile(kModule);
  ASSERT_TRUE(r.image);
  const std::string& img = *r.image;
  xb::ModuleImage m;
  // every truncation fails, none reads out of bounds
  for (size_t n = 0; n < img.size(); ++n) EXPECT_FALSE(xb::readImage(std::string_view(img).substr(0, n), m)) << n;
  // A single trailing byte is refused too, so the reader requires the image to end exactly.
  EXPECT_FALSE(xb::readImage(img + "x", m));
  std::string bad = img;
  // Byte 1 lies inside the four-byte signature compared above.
  bad[1] = 'X';
  EXPECT_FALSE(xb::readImage(bad, m));
  EXPECT_FALSE(xb::readImage("not an image", m));
  // flipped bytes must never crash the reader
  for (size_t i = 5; i < img.size(); i += 7) {
    std::string f = img;
    f[i] = (char)~f[i];
    (void)xb::readImage(f, m);
  }
}

}  // namespace

namespace {

// The compiled module must verify first. Then the first function's code is swapped for hand-made
// byte sequences, each of which verifyImage must refuse, and readImage must refuse after
// writeImage, so reading applies the same checks.
TEST(CompilerImage, VerifierRefusesCodeThatWouldMisleadTheVm) {
  auto r = lktest::compile("function f( a )\nlocal b := {|| a }\nif a\n? 1\nendif\nreturn b\n");
  ASSERT_TRUE(r.image);
  std::string why;
  EXPECT_TRUE(xb::verifyImage(r.module, &why)) << why;
  // Builds raw code bytes; the cast to char keeps the low eight bits of each value.
  auto emit = [](std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back((char)b);
    return s;
  };
  const auto L = (int)xb::Op::PUSHLOCAL, J = (int)xb::Op::JUMP, R = (int)xb::Op::RETURN,
             C = (int)xb::Op::PUSHCONST, S = (int)xb::Op::CALL, B = (int)xb::Op::MAKEBLOCK,
             O = (int)xb::Op::PUSHOUTER;
  struct { const char* what; std::string code; } bad[] = {
      {"local beyond the frame", emit({L, 9, 0, R})},
      {"local zero", emit({L, 0, 0, R})},
      {"jump into an operand", emit({J, 2, 0, 0, 0, R})},
      {"jump past the end", emit({J, 100, 0, 0, 0, R})},
      {"constant out of range", emit({C, 50, 0, R})},
      {"symbol out of range", emit({S, 200, 0, 0, 0, R})},
      {"truncated operand", emit({L, 1})},
      {"unknown opcode", emit({250})},
      {"outer in a function", emit({O, 1, 0, R})},
      {"block of a plain function", emit({B, 0, 0, 0, 0, R})},
  };
  for (auto& b : bad) {
    // Each case gets its own copy of the module, so one bad code never carries into the next.
    xb::ModuleImage m = r.module;
    m.funcs[0].code = b.code;
    EXPECT_FALSE(xb::verifyImage(m)) << b.what;
    xb::ModuleImage back;
    EXPECT_FALSE(xb::readImage(xb::writeImage(m), back)) << b.what;
  }
}

}  // namespace

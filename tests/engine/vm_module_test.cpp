// The module image: compile, run, binding of names, INIT/EXIT, load errors.
#include "vm_test_support.h"

namespace xb {
namespace {

using test::Capture;
using test::compileText;
using test::runText;

// Two host bodies registered under the same file name. One is public through the XB_REGISTER
// table, and the other has kScopeStatic, which the tests below show scripts cannot reach.
void fHostShared(Ctx& c) { c.ret(Value::string("host body")); }
void fHostHidden(Ctx& c) { c.ret(Value::string("hidden")); }
const FuncDef kHost[] = {{"VMTEST_SHARED", fHostShared}};
XB_REGISTER("..\\vmtest.prg", kHost);
struct HiddenReg {
  HiddenReg() { registerFunction("..\\vmtest.prg", "VMTEST_HIDDEN", fHostHidden, kScopeStatic); }
} g_hidden;

// The error object that reached the error block, with the text's output.
struct Trapped {
  std::string out;
  Value error;
};
// Runs a text with an error block that stores the error object and requests a break, so the run
// stops at the first error. The previous block is put back afterwards. The output is read before
// the Capture is destroyed on return.
Trapped runTrapped(const std::string& text) {
  Capture cap;
  Value img = compileText(text);
  EXPECT_TRUE(img.isString());
  Trapped t;
  Value old = errorBlock();
  setErrorBlock(newNativeBlock([&t](Ctx& c) {
    t.error = c.arg(1);
    requestBreak(c.arg(1));
  }, "TEST"));
  hrbRun(img);
  setErrorBlock(old);
  t.out = cap.term.text;
  return t;
}

// Sends a message with no arguments to the error object and returns its display form.
std::string slot(const Value& err, const char* msg) { return displayString(sendMessage(err, msg, {})); }

// The compiled image is a string that begins with the four-byte signature checked here. Each
// hrbRun loads it afresh with its own argument: 40 + 1 gives 41, then 40 + 2 gives 42.
TEST(VmModule, ImageIsAStringThatRunsAgain) {
  Capture cap;
  Value img = compileText("function f( a )\n ? 'run', a\n return 40 + a\n");
  ASSERT_TRUE(img.isString());
  EXPECT_EQ(img.str().substr(0, 4), std::string("\xC0HRB"));
  Value one = Value::integer(1), two = Value::integer(2);
  Value r1 = hrbRun(img, &one, 1);
  Value r2 = hrbRun(img, &two, 1);
  EXPECT_EQ(r1.asInt(), 41);
  EXPECT_EQ(r2.asInt(), 42);
  EXPECT_EQ(cap.term.text, "\nrun          1\nrun          2");
}

// Resolution fails at load time, so even the INIT procedure prints nothing. The error carries
// subCode 6101 and the unresolved name as its operation.
TEST(VmModule, UnknownSymbolStopsTheLoadBeforeAnythingRuns) {
  Trapped t = runTrapped(
      "init procedure Boot()\n ? 'init ran'\n return\n"
      "function f()\n ? 'must not print'\n return NoSuchThing( 1 )\n");
  EXPECT_EQ(t.out, "");
  ASSERT_TRUE(t.error.isObject());
  EXPECT_EQ(slot(t.error, "description"), "Unknown or unregistered function symbol");
  EXPECT_EQ(slot(t.error, "operation"), "NOSUCHTHING");
  EXPECT_EQ(sendMessage(t.error, "subCode", {}).asInt(), 6101);
}

// A static host name fails to resolve in a script, but callFunction from C++ still reaches it.
TEST(VmModule, HostOnlyNamesAreUnknownToScripts) {
  Trapped t = runTrapped("function f()\n return VmTest_Hidden()\n");
  ASSERT_TRUE(t.error.isObject());
  EXPECT_EQ(slot(t.error, "operation"), "VMTEST_HIDDEN");
  EXPECT_EQ(callFunction("VMTEST_HIDDEN").str(), "hidden");
}

// When a module defines a public name the host already registered, every call reaches the host
// body, in either letter case. This holds even when that function is the one the module starts
// with.
TEST(VmModule, PublicNameAlreadyRegisteredKeepsTheHostFunction) {
  std::string out = runText(
      "function Runner()\n ? VmTest_Shared(), vmtest_shared()\n return nil\n"
      "function VmTest_Shared()\n return 'module body'\n");
  EXPECT_EQ(out, "\nhost body host body");
  // as start function too
  Value r;
  runText("function VMTEST_SHARED()\n return 'module body'\n", &r);
  EXPECT_EQ(r.str(), "host body");
}

// INIT procedures run newest-written first, then the first function, Start, even though it is
// static. EXIT procedures follow in written order: i2 i1 start e1 e2.
TEST(VmModule, InitRunsLastWrittenFirstAndExitInOrder) {
  std::string out = runText(
      "init procedure I1()\n ?? 'i1 '\n return\n"
      "exit procedure E1()\n ?? 'e1 '\n return\n"
      "static function Start()\n ?? 'start '\n return nil\n"
      "init procedure I2()\n ?? 'i2 '\n return\n"
      "exit procedure E2()\n ?? 'e2'\n return\n");
  EXPECT_EQ(out, "i2 i1 start e1 e2");
}

// A break with no sequence to catch it stays pending after hrbRun returns NIL. The EXIT procedure
// still runs first, and the module is then unloaded.
TEST(VmModule, BreakLeavesTheModuleAfterItsExitProcedures) {
  Capture cap;
  Value img = compileText(
      "exit procedure Bye()\n ?? 'exit ran '\n return\n"
      "function f()\n Break( 'from module' )\n ?? 'not here'\n return 1\n");
  ASSERT_TRUE(img.isString());
  Value r = hrbRun(img);
  EXPECT_TRUE(requestPending());
  EXPECT_TRUE(r.isNil());
  EXPECT_EQ(cap.term.text, "exit ran ");
  // the module is gone: its public function no longer resolves
  EXPECT_FALSE(isFunctionVisible("F"));
}

// A macro call resolves the module's function too, but only during the run: afterwards the name is
// gone.
TEST(VmModule, ModuleFunctionsAreCallableOnlyWhileLoaded) {
  std::string out = runText(
      "function Start()\n ? Helper(), &( 'Helper()' )\n return nil\n"
      "function Helper()\n return 'helped'\n");
  EXPECT_EQ(out, "\nhelped helped");
  EXPECT_FALSE(isFunctionVisible("HELPER"));
}

// Three images: plain text, the signature followed by junk, and the signature alone. Each one
// reaches the error block with EG_OPEN. This block does not break, it only records.
TEST(VmModule, GarbageImagesAreRefused) {
  Capture cap;
  for (std::string bytes : {std::string("not an image"), std::string("\xC0HRB\x01garbage", 12),
                            std::string("\xC0HRB", 4)}) {
    Value err;
    Value old = errorBlock();
    setErrorBlock(newNativeBlock([&err](Ctx& c) { err = c.arg(1); }, "TEST"));
    hrbRun(Value::string(bytes));
    setErrorBlock(old);
    ASSERT_TRUE(err.isObject()) << bytes;
    EXPECT_EQ(sendMessage(err, "genCode", {}).asInt(), EG_OPEN);
  }
}

// A statement before the first function makes compilation fail, and compileText returns NIL.
TEST(VmModule, StatementOutsideAFunctionDoesNotCompile) {
  Capture cap;
  EXPECT_TRUE(compileText("? 1\nfunction f()\nreturn 1\n").isNil());
}

}  // namespace
}  // namespace xb

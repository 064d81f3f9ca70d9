// Break and quit requests across native frames, the error-handler limit and
// the recursion limit.
#include "vm_test_support.h"
#include <unistd.h>

namespace xb {
namespace {

using test::Capture;
using test::compileText;
using test::runText;

// What the native saw between its two callbacks. Each test resets it with g_log = {}.
struct CallbackLog {
  bool pendingAfterFirst = false;
  bool secondRan = false;
  bool pendingAtEnd = false;
} g_log;

// Evaluates two blocks the way a modal dialog runs two signal handlers.
void fTwoCallbacks(Ctx& c) {
  // Both blocks are evaluated, whatever the first one requested. The native records whether a
  // request is pending after each block.
  evalBlock(c.arg(1));
  g_log.pendingAfterFirst = requestPending();
  Value r = evalBlock(c.arg(2));
  g_log.secondRan = r.asBool();
  g_log.pendingAtEnd = requestPending();
  c.ret(Value::string("native returned"));
}
const FuncDef kFns[] = {{"VMTEST_TWOCALLBACKS", fTwoCallbacks}};
XB_REGISTER("", kFns);

// A break raised in the first callback does not stop the native: the second block still runs, and
// the request stays pending to the end. Once the native returns, the sequence recovers with
// 'first', so neither the native's value nor 'after the native call' is printed.
TEST(VmRequests, BreakInACallbackStaysPendingUntilTheNativeReturns) {
  g_log = {};
  std::string out = runText(
      "function f()\n local x\n"
      " begin sequence\n"
      "  ? VmTest_TwoCallbacks( {|| Break( 'first' ) }, {|| .T. } )\n"
      "  ? 'after the native call'\n"
      " recover using x\n"
      "  ? 'recovered', x\n"
      " end sequence\n"
      " ? 'goes on'\n return nil\n");
  EXPECT_TRUE(g_log.pendingAfterFirst);
  EXPECT_TRUE(g_log.secondRan);
  EXPECT_TRUE(g_log.pendingAtEnd);
  EXPECT_EQ(out, "\nrecovered first\ngoes on");
}

// With no sequence around it, the break ends the run: nothing prints and the result is NIL.
TEST(VmRequests, BreakOutsideAnySequenceEndsTheRun) {
  Capture cap;
  Value img = compileText("function f()\n VmTest_TwoCallbacks( {|| Break() }, {|| .T. } )\n ? 'no'\n return 1\n");
  ASSERT_TRUE(img.isString());
  Value r = hrbRun(img);
  EXPECT_TRUE(r.isNil());
  EXPECT_EQ(cap.term.text, "");
}

// A quit request skips RECOVER and the code after the sequences, but ALWAYS still runs.
// quitRequested() stays true until the Capture shuts the engine down.
TEST(VmRequests, QuitPassesEverySequenceButRunsAlways) {
  Capture cap;
  Value img = compileText(
      "function f()\n"
      " begin sequence\n"
      "  begin sequence\n   __Quit()\n  always\n   ?? 'always '\n  end sequence\n"
      " recover\n  ?? 'recovered '\n end sequence\n"
      " ?? 'after'\n return nil\n");
  ASSERT_TRUE(img.isString());
  hrbRun(img);
  EXPECT_TRUE(quitRequested());
  EXPECT_EQ(cap.term.text, "always ");
}

// The error block raises an error of its own each time, so it re-enters itself. Calls 1 to 8
// print, and the ninth nested call goes to the internal-error hook and sets quit. The hook is
// cleared afterwards so that later tests do not write into this test's local.
TEST(VmRequests, TheNinthNestedErrorHandlerCallIsAnInternalError) {
  Capture cap;
  std::string internal;
  setInternalErrorHook([&](const std::string& t) { internal = t; });
  Value img = compileText(
      "function f()\n local n := 0\n"
      " ErrorBlock( {| e | n++, QQOut( hb_ntos( n ) + ' ' ), 1 + 'x' } )\n"
      " ? 1 + 'y'\n return nil\n");
  ASSERT_TRUE(img.isString());
  hrbRun(img);
  setInternalErrorHook(nullptr);
  EXPECT_EQ(internal, "Too many recursive error handler calls");
  EXPECT_EQ(cap.term.text, "1 2 3 4 5 6 7 8 ");
  EXPECT_TRUE(quitRequested());
}

// Unbounded recursion raises a run-time error named "Stack overflow", which the block breaks into
// RECOVER.
TEST(VmRequests, RunawayRecursionIsARunTimeError) {
  std::string out = runText(
      "function f()\n local e\n"
      " ErrorBlock( {| x | Break( x ) } )\n begin sequence\n"
      "  Down( 1 )\n"
      " recover using e\n"
      "  ? 'stopped', e:description\n"
      " end sequence\n return nil\n"
      "static function Down( n )\n return Down( n + 1 ) + 1\n");
  EXPECT_EQ(out, "\nstopped Stack overflow");
}

// All three errors allow substitution, so the block's 99 becomes the value of each expression.
TEST(VmRequests, ErrorBlockValueSubstitutesTheResult) {
  std::string out = runText(
      "function f()\n local n := 0\n"
      " ErrorBlock( {| e | iif( e:canSubstitute, 99, Break( e ) ) } )\n"
      " ? 'a' + 1, 10 / n, 10 % n\n return nil\n");
  EXPECT_EQ(out, "\n        99         99         99");
}

// The WITH block is the handler only inside its sequence. It breaks with the operation "+", and
// ErrorBlock() still returns bOuter there. A WITH block that returns 5 substitutes that value.
// After both sequences the outer block is in place.
TEST(VmRequests, SequenceWithBlockIsTheHandlerOnlyInsideIt) {
  std::string out = runText(
      "function f()\n local e, bOuter := {| x | Break( 'outer' ) }\n"
      " ErrorBlock( bOuter )\n"
      " begin sequence with {| x | Break( x:operation ) }\n"
      "  ? 1 + 'a'\n"
      " recover using e\n"
      "  ? 'inner', e, ErrorBlock() == bOuter\n"
      " end sequence\n"
      " begin sequence with {| x | 5 }\n"
      "  ? 'substituted', 2 * 'b'\n"
      " end sequence\n"
      " ? 'after', ErrorBlock() == bOuter\n return nil\n");
  EXPECT_EQ(out, "\ninner + .T.\nsubstituted          5\nafter .T.");
}

}  // namespace
}  // namespace xb

namespace xb::test {
// A field write that fails and breaks leaves the statement at once: the next
// statement of the sequence does not run.
TEST(VmRequests, BreakFromAFieldWriteLeavesTheStatement) {
  // The table name carries the process id so that concurrent runs do not share a file, and the
  // script erases the .dbf at the end. Storing a number into a character field raises "Data type
  // error", and the break skips 'not here'.
  std::string table = "/tmp/lk_vm_field_" + std::to_string(::getpid());
  std::string out = runText(
      "function f()\n local e\n"
      " dbCreate( '" + table + "', { { 'NAME', 'C', 5, 0 } } )\n"
      " use '" + table + "' alias T1\n append blank\n"
      " begin sequence with {| x | Break( x ) }\n"
      "  T1->NAME := 5\n"
      "  ? 'not here'\n"
      " recover using e\n"
      "  ? 'caught', e:description\n"
      " end sequence\n"
      " close all\n ferase( '" + table + ".dbf' )\n return nil\n");
  EXPECT_EQ(out, "\ncaught Data type error");
}
}  // namespace xb::test

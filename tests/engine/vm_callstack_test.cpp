// PROCNAME / PROCLINE / PROCFILE at every kind of level.
#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// A host function that runs a block, as a Qt signal handler would.
void fHostRun(Ctx& c) { c.ret(evalBlock(c.arg(1))); }
struct Reg {
  Reg() { registerFunction("..\\vmtest_host.prg", "VMTEST_HOSTRUN", fHostRun); }
} g_reg;

TEST(VmCallStack, LevelsOfFunctionsBlocksNativesAndMethods) {
  std::string out = runText(
      "function Start()\n"                                                        // 1
      " ? ProcName(), ProcLine(), ProcFile()\n"                                  // 2
      " ? Eval( {|| ProcName( 0 ) + ' ' + ProcName( 1 ) } )\n"                   // 3
      " ? Eval( {|| Eval( {|| ProcName( 0 ) } ) } )\n"                           // 4
      " ? VmTest_HostRun( {|| ProcName( 1 ) + ' ' + hb_ntos( ProcLine( 1 ) ) + ' ' + ProcFile( 1 ) } )\n"
      " ? Inner()\n"                                                             // 6
      " ? '[' + ProcName( 30 ) + ']', ProcLine( 30 )\n"                          // 7
      " return nil\n"
      "static function Inner()\n"
      " return ProcName( 1 ) + ' ' + hb_ntos( ProcLine( 1 ) )\n");
  EXPECT_EQ(out,
            "\nSTART          2 pcode.hrb"
            "\n(b)START START"
            "\n(b)EVAL"
            "\nVMTEST_HOSTRUN 0 ..\\vmtest_host.prg"
            "\nSTART 6"
            "\n[]          0");
}

// A function bound as a message reports its level as the class name, a colon and the message name,
// and it sees the receiver as Self, of type O.
TEST(VmCallStack, MethodLevelIsClassColonMessage) {
  std::string out = runText(
      "function Start()\n local h := __ClsNew( 'VMTESTWHO', 0 ), o\n"
      " __ClsAddMsg( h, 'WHERE', @VmTestWhere(), 0 )\n"
      " o := __ClsInst( h )\n"
      " ? o:Where()\n return nil\n"
      "function VmTestWhere()\n return ProcName( 0 ) + ' ' + ValType( Self )\n");
  EXPECT_EQ(out, "\nVMTESTWHO:WHERE O");
}

}  // namespace
}  // namespace xb

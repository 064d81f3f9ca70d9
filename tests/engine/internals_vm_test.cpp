// The VM's instruction profiler and its report classes, and the smaller VM
// controls: QUIT cancelled from ALWAYS code, the error block put aside by
// BEGIN SEQUENCE WITH, closing the debugger's view, the macro switches and
// the check of loaded modules.
#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// Same shape as the other test files' case record, but here the runner also puts a shared head
// before f().
struct Case {
  const char* name;
  const char* body;      // the text of function f() after its head
  const char* expected;
};

// `head` comes before f() (for example a file-wide static) and `tail` after it, so each case sees
// the same declarations and helpers.
void runCases(const char* head, const Case* cases, size_t n, const char* tail = "") {
  for (size_t i = 0; i < n; ++i) {
    std::string text = std::string(head) + "function f()\n" + cases[i].body + "\nreturn nil\n" + tail;
    EXPECT_EQ(runText(text), cases[i].expected) << cases[i].name;
  }
}

// Functions a profiled run calls: Work runs a loop of known length.
const char* kWork =
    "function Work( n )\n local i, x := 0\n for i := 1 to n\n  x := x + i\n next\n return x\n"
    "function OpTotal()\n local k, t := 0\n for k := 0 to __OpCount() - 1\n  t += __OpGetPrf( k )[ 1 ]\n next\n"
    " return t\n"
    "function Profiled( n )\n HBProfile():New():Reset()\n __SetProfiler( .T. )\n Work( n )\n"
    " __SetProfiler( .F. )\n return OpTotal()\n";

// Each Profiled() call resets the counts, turns profiling on only around Work( n ), and sums the
// counters of all opcodes. Profiled( 1010 ) minus Profiled( 10 ) covers 1000 extra loop passes, so
// the bounds 3000..20000 allow 3 to 20 counted instructions per pass. An opcode index outside
// 0..__OpCount()-1 reads {0, 0}. HBProfileOpcode's mean ticks are 10 / 4 = 2.50.
TEST(InternalsProfiler, OpcodeCountsAndReports) {
  const Case cases[] = {
      {"counts grow with the work done",
       " local a := Profiled( 10 ), b := Profiled( 1010 )\n"
       " ? a > 0, b - a >= 3000, b - a <= 20000",
       "\n.T. .T. .T."},
      {"nothing is counted while off",
       " local a := Profiled( 10 )\n Work( 5000 )\n ? OpTotal() == a",
       "\n.T."},
      {"reset clears the counts",
       " Profiled( 100 )\n HBProfile():New():Reset()\n ? OpTotal()",
       "\n         0"},
      {"an unknown code reads zeros",
       " Profiled( 10 )\n ? hb_ValToExp( __OpGetPrf( __OpCount() ) ), hb_ValToExp( __OpGetPrf( -1 ) )",
       "\n{0, 0} {0, 0}"},
      {"switching off inside a counted frame stops counting there",
       " local a\n HBProfile():New():Reset()\n __SetProfiler( .T. )\n a := Inner()\n"
       " ? a == OpTotal()",
       "\n.T."},
      {"the low-level profile lists the instructions that ran",
       " local o, n := 0, k := 0\n Profiled( 50 )\n __SetProfiler( .T. )\n __SetProfiler( .F. )\n"
       " o := HBProfileLowLevel():New()\n o:Gather()\n"
       " o:ForEach( {| e | iif( e:Describe() == 'Opcode', ( n += e:nCalls, k++ ), ) } )\n"
       " ? n == OpTotal(), k > 3, Left( o:aProfile[ Len( o:aProfile ) ]:cName, 8 )",
       "\n.T. .T. OPCODE( "},
      {"an opcode entity is an entity",
       " local e := HBProfileOpcode():New( 'OPCODE( X )', 4, 10 )\n"
       " ? e:Describe(), e:nMeanTicks, e:IsDerivedFrom( 'HBPROFILEENTITY' )",
       "\nOpcode          2.50 .T."},
      {"the TBrowse report walks the selected rows",
       " local o, r, b\n Profiled( 20 )\n o := HBProfileLowLevel():New()\n o:Gather()\n"
       " r := HBProfileReportToTBrowse():New( o )\n"
       " b := r:Generate( {| e | e:Describe() == 'Opcode' }, 1, 2, 20, 70 )\n"
       " ? b:ClassName(), b:ColCount, b:GetColumn( 1 ):Heading, b:GetColumn( 3 ):Heading, b:nTop, b:nRight\n"
       " Eval( b:GoBottomBlock )\n ? Eval( b:SkipBlock, 5 ), Eval( b:SkipBlock, -1 ) , r:CurrentEntity():Describe()\n"
       " Eval( b:GoTopBlock )\n ? Eval( b:SkipBlock, -3 ), Eval( b:GetColumn( 1 ):Block ) == r:CurrentEntity():cName,"
       " ValType( Eval( b:GetColumn( 4 ):Block ) )",
       "\nTBROWSE          6 Name Calls          1         70\n         0         -1 Opcode\n         0 .T. N"},
      {"a report with nothing selected",
       " local r, b\n HBProfile():New():Reset()\n"
       " r := HBProfileReportToTBrowse():New( HBProfile():New() )\n"
       " b := r:Generate( , 0, 0, 10, 10 )\n ? Eval( b:SkipBlock, 1 ), r:CurrentEntity(), Eval( b:GetColumn( 1 ):Block )",
       "\n         0 NIL NIL"},
  };
  // Inner() turns profiling off between its two Work( 100 ) calls. The total it reads inside must
  // therefore equal the total read afterwards: the second call adds nothing.
  runCases("", cases, std::size(cases),
           (std::string(kWork) +
            "function Inner()\n local t\n Work( 100 )\n __SetProfiler( .F. )\n t := OpTotal()\n Work( 100 )\n"
            " return t\n")
               .c_str());
}

// __QuitCancel takes effect only inside ALWAYS code that QUIT is running. Called before QUIT, or
// during a BREAK, it changes nothing, so 'never' and 'not here' stay unprinted.
// __RecoverErrorBlock gives the error block that BEGIN SEQUENCE WITH put aside. It gives NIL
// outside any sequence and NIL in a plain nested sequence, and ErrorBlock() is back to the
// original afterwards.
TEST(InternalsControls, SequencesQuitMacroSwitchesAndInternals) {
  const Case cases[] = {
      {"__QuitCancel in ALWAYS code run by QUIT goes on after the sequence",
       " BEGIN SEQUENCE\n  ? 'in'\n  QUIT\n ALWAYS\n  ? 'always'\n  __QuitCancel()\n END SEQUENCE\n ? 'after'",
       "\nin\nalways\nafter"},
      {"__QuitCancel elsewhere leaves QUIT alone",
       " __QuitCancel()\n BEGIN SEQUENCE\n  QUIT\n ALWAYS\n  ? 'always'\n END SEQUENCE\n ? 'never'",
       "\nalways"},
      {"__QuitCancel does not cancel a BREAK",
       " BEGIN SEQUENCE\n  BEGIN SEQUENCE\n   Break( 1 )\n  ALWAYS\n   __QuitCancel()\n  END SEQUENCE\n"
       "  ? 'not here'\n RECOVER\n  ? 'recovered'\n END SEQUENCE",
       "\nrecovered"},
      {"__RecoverErrorBlock: nil outside, the outer block inside WITH, nil in a plain inner sequence",
       " local b := ErrorBlock(), r1, r2\n ? __RecoverErrorBlock()\n"
       " BEGIN SEQUENCE WITH {| e | Break( e ) }\n  r1 := __RecoverErrorBlock()\n"
       "  BEGIN SEQUENCE\n   r2 := __RecoverErrorBlock()\n  END SEQUENCE\n END SEQUENCE\n"
       " ? r1 == b, r2, ErrorBlock() == b",
       "\nNIL\n.T. NIL .T."},
      {"hb_SetMacro: defaults, switching, unknown switches",
       " ? hb_SetMacro( 1 ), hb_SetMacro( 2 ), hb_SetMacro( 8 ), hb_SetMacro( 16 ), hb_SetMacro( 64 )\n"
       " ? hb_SetMacro( 2, .T. ), hb_SetMacro( 2 ), hb_SetMacro( 2, .F. ), hb_SetMacro( 2, 'x' ), hb_SetMacro( 2 )\n"
       " ? hb_SetMacro( 4 ), hb_SetMacro( 3, .T. ), hb_SetMacro(), hb_SetMacro( 'x' )",
       "\n.T. .F. .T. .F. .F.\n.F. .T. .T. .F. .F.\nNIL NIL NIL NIL"},
      {"hb_SetMacro( 8, .F. ): macro .AND./.OR. evaluate both sides",
       " public n := 0\n ? &( '.F. .AND. ( ++n > 0 )' ), n\n hb_SetMacro( 8, .F. )\n"
       " ? &( '.F. .AND. ( ++n > 0 )' ), &( '.T. .OR. ( ++n > 0 )' ), n\n hb_SetMacro( 8, .T. )\n"
       " ? &( '.F. .AND. ( ++n > 0 )' ), n",
       "\n.F.          0\n.F. .T.          2\n.F.          2"},
      {"HBHash and HBPointer are the scalar classes",
       " ? HBHash():ClassName(), HBPointer():ClassName(), HBHash():ClassH == __HBHash():ClassH",
       "\nHASH POINTER .T."},
      {"__VMNoInternals closes the debugger's view",
       " local x := 5\n ? Len( __dbgVmStkGList() ) > 0, __dbgVmVarLGet( 0, 1 ), __dbgVmVarSLen()\n"
       " __VMNoInternals()\n"
       " ? Len( __dbgVmStkGList() ), __dbgVmStkGCount(), __dbgVmVarLGet( 0, 1 ), __dbgVmVarSLen(),"
       " Len( __dbgVmLocalList() ), Len( __dbgVmVarSList() )\n"
       " __dbgVmVarLSet( 0, 1, 9 )\n ? x",
       "\n.T.          5          1\n         0          0 NIL          0          0          0\n         5"},
  };
  // The head declares one static, which is why __dbgVmVarSLen() reports 1 before the view is
  // closed.
  runCases("static s_one := 1\n", cases, std::size(cases));
}

// Both modules are compiled from text. UserFn's call to LibFn resolves while the library module is
// loaded, so verify lists nothing. After hb_HrbUnload( hLib ) exactly one entry names the call
// that no longer resolves.
TEST(InternalsControls, ModulesVerifyListsCallsThatNoLongerResolve) {
  std::string out = runText(
      "function f()\n local hLib, hUser, a\n"
      " hLib := hb_HrbLoad( hb_CompileFromBuf( 'function LibFn()' + Chr( 10 ) + 'return 42', '-n', '-q2' ) )\n"
      " hUser := hb_HrbLoad( hb_CompileFromBuf( 'function UserFn()' + Chr( 10 ) + 'return LibFn()', '-n', '-q2' ) )\n"
      " ? hb_HrbDo( hUser ), Len( __VMModulesVerify() )\n"
      " hb_HrbUnload( hLib )\n"
      " a := __VMModulesVerify()\n"
      " ? Len( a ), '->LIBFN' $ a[ 1 ]\n"
      " return nil\n");
  EXPECT_EQ(out, "\n        42          0\n         1 .T.");
}

}  // namespace
}  // namespace xb

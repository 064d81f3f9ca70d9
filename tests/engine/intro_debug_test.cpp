// The debugger's view of the call stack, trace output and the profiler.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "rdd_test_support.h"
#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// Probe's own `?` prints first because the call is an argument of f's `?`. Local indexes count
// parameters first: at level 0, index 3 is x ('lx') and index 4 is y. Level 1 is the caller f,
// whose local 1 is cOuter. Setting level 1 slot 1 changes cOuter to 'changed'. Setting y to 30
// changes Probe's return value. __dbgVmVarSSet( 1, 11 ) rewrites s_n. __dbgInvokeDebug( .T. )
// returns the previous .F.
TEST(IntroDebug, LocalsParametersAndStatics) {
  std::string out = runText(
      "static s_n := 10, s_c := 'st'\n"
      "function f()\n local cOuter := 'o'\n"
      " ? Probe( 1, 'two' ), cOuter\n"
      " ? __dbgVmVarSLen(), hb_ValToExp( __dbgVmVarSList() ), __dbgVmVarSGet( 2 )\n"
      " __dbgVmVarSSet( 1, 11 )\n"
      " ? s_n, __dbgProcLevel() > 0, hb_ValToExp( __dbgVmVarGList() ), __dbgInvokeDebug( .T. ), __dbgInvokeDebug()\n"
      " return nil\n"
      "static function Probe( a, b )\n local x := 'lx', y := 3\n"
      " ? hb_ValToExp( __dbgVmParLList() ), hb_ValToExp( __dbgVmLocalList() ), hb_ValToExp( __dbgVmLocalList( 1 ) )\n"
      " ? __dbgVmVarLGet( 0, 3 ), __dbgVmVarLGet( 1, 1 )\n"
      " __dbgVmVarLSet( 1, 1, 'changed' )\n"
      " __dbgVmVarLSet( 0, 4, 30 )\n"
      " return y\n");
  EXPECT_EQ(out,
            "\n{1, \"two\"} {\"lx\", 3} {\"o\"}"
            "\nlx o"
            "\n        30 changed"
            "\n         2 {10, \"st\"} st"
            "\n        11 .T. {} .F. .T.");
}

// With trace level 3, level 2 ('an error') is written and level 5 is not. hb_TraceLog writes at
// the level chosen by hb_TraceLogLevel, shown as HB_TR_WARNING. While hb_TraceState is .F. nothing
// is written. Each record starts with the module name, the script line of the call (4 and 7 here)
// and the function name. Extra arguments follow the message, with numbers padded to width 10.
TEST(IntroDebug, TraceLinesGoToTheTraceFile) {
  rddtest::TempDir dir;
  std::string file = dir.file("trace.log");
  runText(
      "function f()\n"
      " hb_TraceFile( '" + file + "' )\n"
      " hb_TraceLevel( 3 )\n"
      " hb_TraceLogAt( 2, 'an error', 42 )\n"
      " hb_TraceLogAt( 5, 'debug is above the level' )\n"
      " hb_TraceLogLevel( 3 )\n"
      " hb_TraceLog( 'warned' )\n"
      " hb_TraceState( .F. )\n"
      " hb_TraceLogAt( 1, 'tracing is off' )\n"
      " hb_TraceState( .T. )\n"
      " hb_TraceFile( '' )\n"
      " return nil\n");
  std::string text = rddtest::readFile(file);
  EXPECT_EQ(text,
            "pcode.hrb:4:F() HB_TR_ERROR an error         42\n"
            "pcode.hrb:7:F() HB_TR_WARNING warned\n");
}

// __SetProfiler returns the previous state: .F. when turned on, .T. when turned off. Work is
// counted 5 times; the call after switching off is not counted. Messages are counted per class:
// 'tick' reads 2, and a message the class lacks reads 0, as does a function that never ran.
TEST(IntroDebug, ProfilerCountsCallsPerFunctionAndMethod) {
  std::string out = runText(
      "#include \"hbclass.ch\"\n"
      "function f()\n local i, o := Ctr(), a\n"
      " ? __SetProfiler( .T. )\n"
      " for i := 1 to 5\n  Work()\n next\n"
      " o:Tick()\n o:Tick()\n"
      " ? __SetProfiler( .F. )\n"
      " Work()\n"   // not counted
      " a := __dynsGetPrf( __dynsGetIndex( 'WORK' ) )\n"
      " ? a[ 1 ], a[ 2 ] >= 0, __GetMsgPrf( o:ClassH, 'tick' )[ 1 ], __GetMsgPrf( o:ClassH, 'nothing' )[ 1 ]\n"
      " ? __dynsGetPrf( __dynsGetIndex( 'NEVERCALLEDFN' ) )[ 1 ], __OpCount() > 50\n"
      " return nil\n"
      "function Work()\n return nil\n"
      "function NeverCalledFn()\n return nil\n"
      "CREATE CLASS Ctr\n METHOD Tick() INLINE NIL\nENDCLASS\n");
  EXPECT_EQ(out, "\n.F.\n.T.\n         5 .T.          2          0\n         0 .T.");
}

// Gather takes the counts while profiling is still on. CallSort puts the most-called entity first,
// so PROFWORK (3 calls) comes before PROFOTHER (1). Each array row holds name, kind and calls. The
// string report has a heading line starting 'Name', then one row per selected entity, so MLCount
// is 2.
TEST(IntroDebug, ProfileClassesGatherAndReport) {
  std::string out = runText(
      "function f()\n local oP, a, i, c\n"
      " HBProfile():New():Reset()\n"
      " __SetProfiler( .T. )\n"
      " for i := 1 to 3\n  ProfWork()\n next\n"
      " ProfOther()\n"
      " oP := HBProfile():New()\n"
      " oP:Gather()\n"
      " __SetProfiler( .F. )\n"
      " oP:CallSort()\n"
      " a := HBProfileReportToArray():New( oP ):Generate( {| e | e:cName == 'PROFWORK' .or. e:cName == 'PROFOTHER' } )\n"
      " ? Len( a ), a[ 1 ][ 1 ], a[ 1 ][ 2 ], a[ 1 ][ 3 ], a[ 2 ][ 1 ], a[ 2 ][ 3 ]\n"
      " c := HBProfileReportToString():New( oP ):Generate( {| e | e:cName == 'PROFWORK' } )\n"
      " ? MLCount( c, 200 ), Left( MemoLine( c, 200, 1 ), 4 ), Left( MemoLine( c, 200, 2 ), 8 )\n"
      " oP:ForEach( {| e | iif( e:cName == 'PROFWORK', QOut( e:Describe(), e:nCalls ), ) } )\n"
      " ? oP:TotalCalls() >= 4\n"
      " return nil\n"
      "function ProfWork()\n return nil\n"
      "function ProfOther()\n return nil\n");
  EXPECT_EQ(out, "\n         2 PROFWORK Function          3 PROFOTHER          1\n         2 Name PROFWORK\nFunction          3\n.T.");
}

// Each old name moves the record pointer as GO BOTTOM, GO TOP and GO 2 do. The file is opened
// readonly, so the corpus table is never written.
TEST(IntroDebug, OldPositioningNamesMoveTheWorkArea) {
  std::string out = runText(
      "function f()\n"
      " use '" LK_SOURCE_DIR "/tests/conformance/corpus/rtl/data/test.dbf' readonly\n"
      " __dbGoBottom()\n ? RecNo() == LastRec(), LastRec() > 2\n"
      " __dbGoTop()\n ? RecNo()\n"
      " __dbGoTo( 2 )\n ? RecNo()\n"
      " use\n"
      " return nil\n");
  EXPECT_EQ(out, "\n.T. .T.\n         1\n         2");
}

}  // namespace
}  // namespace xb

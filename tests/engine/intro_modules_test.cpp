// Modules held by scripts (HB_HRB*), the symbol table, the preprocessor from
// scripts, calls into C libraries and calls built at run time.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "rdd_test_support.h"
#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// A module with INIT and EXIT procedures, a start function, a public and a
// static function, compiled by the script itself.
const char* const kModule =
    "#define EOL Chr( 10 )\n"
    "static function Image()\n"
    " return hb_compileFromBuf( 'init procedure Hi()' + EOL + '? \"init\", hb_PValue( 1 )' + EOL +"
    " 'exit procedure Bye()' + EOL + '? \"exit\"' + EOL +"
    " 'function Start( a )' + EOL + 'return \"start \" + hb_ntos( a )' + EOL +"
    " 'function ModPub( x )' + EOL + 'return x * 2' + EOL +"
    " 'static function ModSt()' + EOL + 'return 7' + EOL, '-n', '-q2' )\n";

// The INIT procedure runs at load and receives the extra argument given to hb_hrbLoad. hb_hrbDo
// runs the module's first function, Start, with 5. The public function is reachable by macro; a
// function list with mode 2 names only the static one. The signature matches the first 4 bytes of
// the image. Unloading runs the EXIT procedure and removes ModPub. Running an unloaded handle is
// argument error 6106, and a missing file is open error 6102.
TEST(IntroModules, LoadRunAndUnload) {
  std::string out = runText(
      "function f()\n local h, s, e\n"
      " h := hb_hrbLoad( Image(), 'arg' )\n"
      " ? ValType( h ), hb_hrbDo( h, 5 ), &( 'ModPub( 21 )' )\n"
      " ? hb_ValToExp( hb_hrbGetFunList( h ) ), hb_ValToExp( hb_hrbGetFunList( h, 2 ) )\n"
      " s := hb_hrbGetFunSym( h, 'ModSt' )\n"
      " ? ValType( s ), hb_ExecFromArray( s ), hb_hrbGetFunSym( h, 'nothere' ) == NIL\n"
      " ? hb_hrbSignature() == Left( Image(), 4 ), Len( hb_hrbSignature() )\n"
      " hb_hrbUnload( h )\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n  ? &( 'ModPub( 1 )' )\n recover using e\n  ? e:description, e:operation\n end sequence\n"
      " begin sequence\n  hb_hrbDo( h )\n recover using e\n  ? e:description, e:operation, e:subCode\n end sequence\n"
      " begin sequence\n  hb_hrbLoad( 'no such file.hrb' )\n recover using e\n"
      "  ? e:description, e:subCode, e:filename\n end sequence\n"
      " return nil\n" +
      std::string(kModule));
  EXPECT_EQ(out,
            "\ninit arg\nP start 5         42"
            "\n{\"START\", \"MODPUB\", \"MODST\"} {\"MODST\"}"
            "\nS          7 .T."
            "\n.T.          4"
            "\nexit"
            "\nUndefined function MODPUB"
            "\nArgument error HB_HRBDO       6106"
            "\nOpen error       6102 no such file.hrb");
}

// Dropping the last reference to the handle unloads the module without running EXIT, so only
// 'init' prints and MODPUB is gone. A call to an unknown function makes loading fail with 6101.
// When the first argument is 4, the same image still loads and a pointer comes back.
TEST(IntroModules, LoadFromFileAndUnresolvedNames) {
  rddtest::TempDir dir;
  std::string file = dir.file("mod.hrb");
  std::string out = runText(
      "function f()\n local h, e\n"
      " hb_MemoWrit( '" + file + "', Image() )\n"
      " h := hb_hrbLoad( '" + file + "' )\n"
      " ? hb_hrbDo( h, 1 )\n"
      " h := NIL\n"   // the last reference goes: unloaded, without EXIT procedures
      " ? __dynsIsFun( 'MODPUB' )\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n"
      "  hb_hrbLoad( hb_compileFromBuf( 'function g()' + Chr( 10 ) + 'return Missing()', '-n', '-q2' ) )\n"
      " recover using e\n  ? e:description, e:operation, e:subCode\n end sequence\n"
      " ? ValType( hb_hrbLoad( 4, hb_compileFromBuf( 'function g()' + Chr( 10 ) + 'return Missing()', '-n', '-q2' ) ) )\n"
      " return nil\n" +
      std::string(kModule));
  EXPECT_EQ(out,
            "\ninit NIL\nstart 1\n.F."
            "\nUnknown or unregistered function symbol MISSING       6101"
            "\nP");
}

// __dynsGetIndex returns 0 for an unknown name, and __dynsGetName( 0 ) gives an empty string. A
// lower-case name finds the same symbol. Symbol():New wraps a function name, so Exec calls it and
// Name returns it in upper case.
TEST(IntroModules, SymbolTable) {
  std::string out = runText(
      "function f()\n local n := __dynsGetIndex( 'QOUT' )\n"
      " ? n > 0, __dynsGetName( n ), __dynsIsFun( 'QOUT' ), __dynsIsFun( n ), __dynsIsFun( 'NO_SUCH_FUNC_X' )\n"
      " ? __dynsCount() >= n, __dynsVerify(), __dynsGetIndex( 'NO_SUCH_NAME_Y' ), __dynsGetName( 0 ) == ''\n"
      " ? ValType( __dynsN2Ptr( 'QOUT' ) ), __dynsP2Name( __dynsN2Ptr( 'QOUT' ) ), ValType( __dynsN2Sym( 'qout' ) )\n"
      " ? Symbol():New( 'Upper' ):Exec( 'abc' ), Symbol():New( 'Upper' ):Name()\n"
      " return nil\n");
  EXPECT_EQ(out, "\n.T. QOUT .T. .T. .F.\n.T.          0          0 .T.\nP QOUT S\nABC UPPER");
}

// AddRule returns .F. for text that is not a directive. Process applies the added #define and
// #command rules. After __pp_Reset the added define is gone, so TWICE( 3 ) stays as written.
TEST(IntroModules, PreprocessorFromScripts) {
  std::string out = runText(
      "function f()\n local pp := __pp_Init()\n"
      " ? __pp_AddRule( pp, '#define TWICE( x ) ( ( x ) * 2 )' ), __pp_AddRule( pp, 'not a rule' ),"
      " __pp_AddRule( pp, '#command SHOUT <x> => QOut( Upper( <x> ) )' )\n"
      " ? __pp_Process( pp, 'n := TWICE( 3 )' )\n"
      " ? __pp_Process( pp, 'SHOUT \"hi\"' )\n"
      " __pp_Reset( pp )\n"
      " ? __pp_Process( pp, 'n := TWICE( 3 )' )\n"
      " return nil\n");
  EXPECT_EQ(out, "\n.T. .F. .T.\nn := ( ( 3 ) * 2 )\nQOut( Upper( \"hi\" ) )\nn := TWICE( 3 )");
}

// The call array is {name, library handle or name, return type, argument types}. Without declared
// types a number goes to strlen as an address, and the resulting crash is turned into argument
// error 2010 with the run continuing, as the final strlen of 'again' returning 5 shows. Declared
// but mismatched or missing arguments yield 0. A library given by name is loaded for the call.
// hb_libName adds the platform prefix and extension. A second hb_libFree on the same handle
// returns .F.
TEST(IntroModules, DynCallIntoTheCLibrary) {
  std::string out = runText(
      "function f()\n local h := hb_libLoad( 'libc.so.6' ), n := 0, e\n"
      " ? ValType( h ), hb_libError() == ''\n"
      // strlen: size_t strlen( const char * ), abs: int abs( int )
      " ? hb_DynCall( { 'strlen', h, 0x14, 0x101 }, 'hello' ), hb_DynCall( { 'abs', h, 3, 3 }, -42 )\n"
      // wrong argument types and missing arguments reach the callee as harmless values
      " ? hb_DynCall( { 'strlen', h, 0x14, 0x101 }, 123 ), hb_DynCall( { 'strlen', h, 0x14, 0x101 } ),"
      " hb_DynCall( { 'abs', h, 3, 3 }, 'x' ), hb_DynCall( { 'strlen', h, 0x14, 0x101 }, {} )\n"
      " ? hb_DynCall( { 'labs', 'libc.so.6' }, -7 ), hb_DynCall( { 'sqrt', 'libm.so.6', 7, 7 }, 16 )\n"
      " ? ValType( hb_libLoad( 'no-such-library.so' ) ), Empty( hb_libError() )\n"
      " ? hb_libName( 'foo' ), hb_libName( 'foo', '/opt' ), hb_libExt(), hb_libPrefix(), hb_libFree( h ), hb_libFree( h )\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n  hb_DynCall( { 'no_such_function_z', 'libc.so.6' } )\n recover using e\n"
      "  ? e:description, e:operation, e:subCode\n end sequence\n"
      // an undeclared number given to strlen is a wild address: the fault is an error, not the end
      " begin sequence\n  hb_DynCall( { 'strlen', 'libc.so.6' }, 16 )\n recover using e\n"
      "  ? e:description, e:operation, e:subCode\n end sequence\n"
      " ? hb_DynCall( { 'strlen', 'libc.so.6', 0x14, 0x101 }, 'again' )\n"
      " return nil\n");
  EXPECT_EQ(out,
            "\nP .T."
            "\n         5         42"
            "\n         0          0          0          0"
            "\n         7          4.00"
            "\nU .F."
            "\nlibfoo.so /opt/libfoo.so .so lib .T. .F."
            "\nArgument error HB_DYNCALL       2010"
            "\nArgument error HB_DYNCALL       2010"
            "\n         5");
}

// hb_ExecFromArray accepts a function name, a code block, a function pointer or an object plus
// message, with the arguments either in a separate array or after the callable in one array.
// hb_ExecMsg calls Describe with o as Self. __errRT_Base raises an error whose canSubstitute is
// .F. When the error block returns a value, __errRT_SBase returns it. __eInstVar53 returns 5 when
// the value matches the type 'N'; for 'C' it returns the error block's substitute.
TEST(IntroModules, CallsBuiltAtRunTime) {
  std::string out = runText(
      "#include \"hbclass.ch\"\n"
      "function f()\n local o := Box(), e\n"
      " ? hb_ExecFromArray( 'Upper', { 'ab' } ), hb_ExecFromArray( { 'Left', 'abc', 2 } ),"
      " hb_ExecFromArray( {| a, b | a + b }, { 1, 2 } ), hb_ExecFromArray( o, 'Area', { 3 } ),"
      " hb_ExecFromArray( { o, 'Area', 4 } ), hb_ExecFromArray( @Upper(), { 'q' } )\n"
      " ? hb_ExecMsg( @Describe(), o, '!' ), hb_ArrayToParams( { 1, 2, 3 } )\n"
      " ? o:Who(), o:Caller()\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n  hb_ExecFromArray( 5 )\n recover using e\n  ? e:description, e:operation, e:subCode\n end sequence\n"
      " begin sequence\n  __errRT_Base( 1, 3333, 'Custom', 'OPX', 1, 'arg' )\n recover using e\n"
      "  ? e:description, e:operation, e:subCode, e:genCode, hb_ValToExp( e:args ), e:canSubstitute\n end sequence\n"
      " ErrorBlock( {| x | 'substituted' } )\n"
      " ? __errRT_SBase( 1, 3334, NIL, 'OPY' ), __eInstVar53( o, 'NVAL', 5, 'N', 1001 ),"
      " __eInstVar53( o, 'NVAL', 5, 'C', 1001 )\n"
      " return nil\n"
      "static function Describe( c )\n local Self := QSelf()\n return ::ClassName() + c\n"
      "CREATE CLASS Box\n METHOD Area( n ) INLINE n * n\n METHOD Who()\n METHOD Caller()\nENDCLASS\n"
      "METHOD Who() CLASS Box\n return hb_MethodName()\n"
      "METHOD Caller() CLASS Box\n return ValType( Inner() )\n"
      "static function Inner()\n return __Sender()\n");
  EXPECT_EQ(out,
            "\nAB ab          3          9         16 Q"
            "\nBOX!          3"
            "\nBOX:WHO O"
            "\nArgument error HB_EXECFROMARRAY       1099"
            "\nCustom OPX       3333          1 {\"arg\"} .F."
            "\nsubstituted          5 substituted");
}

}  // namespace
}  // namespace xb

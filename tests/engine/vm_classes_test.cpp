// The class engine on a class registered from C++: data pairs added later,
// inline methods, native methods, letter case, "No exported method".
#include "vm_test_support.h"

#include "vm/classes.h"

namespace xb {
namespace {

using test::runText;

// Class handle, set by the static registration below before any test runs. fDlgNew and the
// C++-level test both use it.
uint16_t g_dlg = 0;
void fDlgNew(Ctx& c) { c.ret(objectNew(g_dlg)); }
// Native method with a fixed result of 401, which the expectations below check through the message
// WIDTH.
void fDlgWidth(Ctx& c) { c.ret(Value::integer(401)); }
// Makes the class with one native message, then a public function of the same name that
// instantiates it, so scripts use VmTestDialog() as a constructor.
struct Reg {
  Reg() {
    g_dlg = classNew("VMTESTDIALOG");
    classAddNative(g_dlg, "WIDTH", fDlgWidth);
    registerFunction("", "VMTESTDIALOG", fDlgNew);
  }
} g_reg;

// __Cls_IncData adds a data slot and returns its index, 1 here, which the first printed number
// shows. An object made before the slot existed reads NIL from it until it is assigned. Message
// names match in any letter case, and the "_" form assigns and returns the value it stored.
TEST(VmClasses, AddedDataReadsNilInOlderObjectsUntilAssigned) {
  std::string out = runText(
      "function f()\n local old := VmTestDialog(), h, n, o\n"
      " h := VmTestDialog():ClassH\n"
      " n := __Cls_IncData( h )\n"
      " __ClsAddMsg( h, 'cFileName', n, 33, NIL, NIL )\n"
      " o := VmTestDialog()\n"
      " ? n, ValType( old:cFileName ), ValType( o:cFileName )\n"
      " old:cFileName := 'a.prg'\n"
      " ? old:CFILENAME, o:_cFileName( 'b.prg' ), o:cfilename\n"
      " return nil\n");
  EXPECT_EQ(out, "\n         1 U U\na.prg b.prg b.prg");
}

// The block receives the receiver first and then the call's arguments, so the second letter
// follows the first argument. No argument gives U, .T. gives L, and 1, 2, 3 gives N with the extra
// arguments ignored. The block can send messages back through Self.
TEST(VmClasses, InlineMethodGetsTheReceiverFirst) {
  std::string out = runText(
      "function f()\n local o := VmTestDialog()\n"
      " __ClsAddMsg( o:ClassH, 'Center', {| Self, a | ValType( Self ) + ValType( a ) + hb_ntos( Self:width ) }, 3, NIL, NIL )\n"
      " ? o:Center(), o:center( .T. ), o:CENTER( 1, 2, 3 )\n"
      " return nil\n");
  EXPECT_EQ(out, "\nOU401 OL401 ON401");
}

// A missing method gives subCode 1004 with genCode 13, and its args hold two entries, the second
// being 1. A missing variable on assignment gives 1005 and reports the name without the "_".
// __ObjHasMsg ignores case.
TEST(VmClasses, UnknownMessageIsNoExportedMethod) {
  std::string out = runText(
      "function f()\n local o := VmTestDialog(), e\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n  o:Send( 1 )\n recover using e\n"
      "  ? e:description, e:operation, e:subCode, e:genCode, Len( e:args ), e:args[ 2 ]\n"
      " end sequence\n"
      " begin sequence\n  o:NoData := 5\n recover using e\n"
      "  ? e:description, e:operation, e:subCode\n"
      " end sequence\n"
      " ? o:ClassName(), __ObjHasMsg( o, 'width' ), __ObjHasMsg( o, 'send' )\n"
      " return nil\n");
  EXPECT_EQ(out,
            "\nNo exported method SEND       1004         13          2          1"
            "\nNo exported variable NODATA       1005"
            "\nVMTESTDIALOG .T. .F.");
}

// Objects built from C++ give the same answers a script sees. classFind ignores case, and
// sendMessage reaches the native WIDTH through a lower-case name.
TEST(VmClasses, ObjectsAreArraysWithAClass) {
  engineInit(0, nullptr);
  Value o = objectNew(g_dlg);
  EXPECT_TRUE(o.isObject());
  EXPECT_EQ(valTypeLetter(o), 'O');
  EXPECT_EQ(classOf(o), g_dlg);
  EXPECT_EQ(className(g_dlg), "VMTESTDIALOG");
  EXPECT_EQ(classFind("vmtestdialog"), g_dlg);
  EXPECT_EQ(sendMessage(o, "width", {}).asInt(), 401);
}

}  // namespace
}  // namespace xb

namespace xb::test {
// A static function of the module with a message's name does not hide the
// message from sends.
TEST(VmClasses, StaticFunctionDoesNotHideAMessageOfTheSameName) {
  // The send resolves through the class, so it reaches the error object's DESCRIPTION, while the
  // plain call reaches the static function.
  std::string out = runText(
      "function f()\n local o := ErrorNew()\n o:description := 'd'\n"
      " ? o:description, Description()\n return nil\n"
      "static function Description()\n return 'static'\n");
  EXPECT_EQ(out, "\nd static");
}

// ERROR HANDLER takes every message the class and its supers lack, assigns
// included; __GETMESSAGE names the message. Other classes still raise.
TEST(VmClasses, ErrorHandlerAnswersUnknownMessages) {
  // Traced: an assignment strips the "_" and stores into hVals. An unknown read returns
  // none:NAME:n, where n is the argument count. Known() is a declared method, yet __GetMessage
  // still names it. Sub inherits the handler. A string has no handler, so it raises.
  std::string out = runText(
      "#include \"hbclass.ch\"\n"
      "function f()\n local o := Bag(), s := Sub(), e\n"
      " o:colour := 'red'\n"
      " ? o:colour, o:size, o:Known(), o:Other( 1, 2 )\n"
      " s:x := 5\n ? s:x, s:y\n"
      " begin sequence with {|e| Break( e ) }\n  ? 'abc':foo\n"
      " recover using e\n  ? e:description, e:operation\n end sequence\n"
      " return nil\n"
      "create class Bag\n var hVals init { => }\n method Known()\n error handler OnError( ... )\nendclass\n"
      "method Known() class Bag\n return __GetMessage()\n"
      "method OnError( ... ) class Bag\n local cMsg := __GetMessage()\n"
      " if Left( cMsg, 1 ) == '_'\n  ::hVals[ SubStr( cMsg, 2 ) ] := hb_PValue( 1 )\n  return hb_PValue( 1 )\n endif\n"
      " return iif( cMsg $ ::hVals, ::hVals[ cMsg ], 'none:' + cMsg + ':' + hb_ntos( PCount() ) )\n"
      "create class Sub inherit Bag\nendclass\n");
  EXPECT_EQ(out, "\nred none:SIZE:0 KNOWN none:OTHER:2\n         5 none:Y:0\nNo exported method FOO");
}
}  // namespace xb::test

namespace xb::test {
// TYPE() compiles its text; a call of a script function is "UI" and is not run.
TEST(VmMacros, TypeOfTexts) {
  // Type() answers UI for a call of a script function, without running it. It answers N for a
  // library call and an expression, UE for text that does not compile and U for an unknown name.
  std::string out = runText(
      "function f()\n ? Type( 'f()' ), Type( \"Len( 'abc' )\" ), Type( '1 + 1' ), Type( 'x +' ), Type( 'NoVar' )\n"
      " return nil\n");
  EXPECT_EQ(out, "\nUI N N UE U");
}
}  // namespace xb::test

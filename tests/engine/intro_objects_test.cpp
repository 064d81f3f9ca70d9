// Classes and objects looked into and changed at run time: the __OBJ*
// queries, adding and removing members, cloning and instance variables as
// arrays, the __CLS* table functions, scalar classes and HBCLASS.
#include "vm_test_support.h"

namespace xb {
namespace {

using test::runText;

// A class with data, an inline and a real method, and a subclass.
const char* const kFixture =
    "#include \"hbclass.ch\"\n"
    "function Main()\n"
    "   local o := Pt():New( 1, 2 ), o2, a, h, e\n"
    "%s\n"
    "   return nil\n"
    "CREATE CLASS Pt\n"
    "   VAR x\n"
    "   VAR y\n"
    "   VAR aTags INIT {}\n"
    "   METHOD New( a, b )\n"
    "   METHOD Sum() INLINE ::x + ::y\n"
    "ENDCLASS\n"
    "METHOD New( a, b ) CLASS Pt\n"
    "   ::x := a\n"
    "   ::y := b\n"
    "   return Self\n"
    "CREATE CLASS Pt3 INHERIT Pt\n"
    "   VAR z\n"
    "ENDCLASS\n";

// The body is pasted into Main after its local declarations and before the fixture's own return,
// so it can use o, o2, a, h and e. snprintf cuts off anything past the 4095 characters the buffer
// holds.
std::string run(const std::string& body) {
  char buf[4096];
  std::snprintf(buf, sizeof buf, kFixture, body.c_str());
  return runText(buf);
}

// The fixture's Pt has three data members and Pt3 adds z, which is why the data count goes from 3
// to 4 for the subclass. The expected message lists come out sorted by name, and the value list
// leaves out the ATAGS name it is given.
TEST(IntroObjects, QueriesOnAClass) {
  struct Case {
    const char* expr;
    const char* shown;
  } cases[] = {
      {"__objHasData( o, 'x' )", ".T."},
      {"__objHasData( o, 'Sum' )", ".F."},
      {"__objHasMethod( o, 'sum' )", ".T."},
      {"__objHasMethod( o, 'y' )", ".F."},
      {"__objHasMethod( o, 'nothing' )", ".F."},
      {"hb_ValToExp( __objGetMsgList( o ) )", "{\"ATAGS\", \"X\", \"Y\"}"},
      {"hb_ValToExp( __objGetMsgList( o, .F. ) )",
       "{\"CLASSSEL\", \"ERROR\", \"INIT\", \"ISDERIVEDFROM\", \"ISKINDOF\", \"NEW\", \"SUM\"}"},
      {"hb_ValToExp( __objGetValueList( o, { 'ATAGS' } ) )", "{{\"X\", 1}, {\"Y\", 2}}"},
      {"__clsMsgType( o:ClassH, 'x' )", "         9"},
      {"__clsMsgType( o:ClassH, '_x' )", "         8"},
      {"__clsMsgType( o:ClassH, 'Sum' )", "         3"},
      {"__clsMsgType( o:ClassH, 'New' )", "         0"},
      {"__cls_CntData( o:ClassH )", "         3"},
      {"__cls_CntData( Pt3():ClassH )", "         4"},
      {"__objDerivedFrom( Pt3(), 'PT' )", ".T."},
      {"__objDerivedFrom( o, Pt3() )", ".F."},
      {"__clsParent( Pt3():ClassH, 'pt' )", ".T."},
      {"Pt3():IsKindOf( o )", ".T."},
      {"o:Init() == o", ".T."},
      {"Len( __clsGetAncestors( Pt3():ClassH ) ) >= 1", ".T."},
      {"__clsGetAncestors( Pt3():ClassH )[ 1 ] == o:ClassH", ".T."},
      {"__clsCntClasses() >= 2", ".T."},
  };
  // Each case becomes one "? expr" line, and ? starts its output with a newline. So the expected
  // text is each shown value with "\n" in front, in the same order; numbers print right-aligned in
  // a field ten wide.
  std::string body, want;
  for (auto& k : cases) {
    body += std::string("   ? ") + k.expr + "\n";
    want += std::string("\n") + k.shown;
  }
  EXPECT_EQ(run(body), want);
}

TEST(IntroObjects, MembersAddedChangedAndRemoved) {
  // The added members live in the class, not the single object, so a new Pt() also has nZ, still
  // NIL. Total gives 1+2+5 = 8 and Twice gives 1*2 = 2. After the changes, Total gives -1 and
  // Twice runs Thrice for 1*3 = 3. The body ends with "function Dummy()" so the fixture's trailing
  // return becomes Dummy's body.
  std::string out = run(
      "   __objAddData( o, 'nZ' )\n"
      "   o:nZ := 5\n"
      "   __objAddInline( o, 'Total', {| Self | ::x + ::y + ::nZ } )\n"
      "   __objAddMethod( o, 'Twice', @Twice() )\n"
      "   ? o:nZ, o:Total(), o:Twice(), Pt():nZ\n"
      "   __objModInline( o, 'Total', {| Self | -1 } )\n"
      "   __objModMethod( o, 'Twice', 'THRICE' )\n"
      "   ? o:Total(), o:Twice()\n"
      "   __objDelInline( o, 'Total' )\n"
      "   __objDelData( o, 'nZ' )\n"
      "   ? __objHasMethod( o, 'Total' ), __objHasData( o, 'nZ' ), __cls_CntData( o:ClassH )\n"
      "   return nil\n"
      "function Twice()\n"
      "   local Self := QSelf()\n"
      "   return ::x * 2\n"
      "function Thrice()\n"
      "   local Self := QSelf()\n"
      "   return ::x * 3\n"
      "function Dummy()");
  // After both deletions the class is back to its three declared data members.
  EXPECT_EQ(out, "\n         5          8          2 NIL\n        -1          3\n.F. .F.          3");
}

TEST(IntroObjects, CloneAndInstanceVariablesRoundTrip) {
  // The clone gets its own aTags array: adding 'b' to it leaves o's array at length 1. Sum reads
  // the changed x, giving 99 + 2 = 101. The instance variables come back in declaration order. A
  // fresh Pt shows an empty aTags, so o's appended 'a' did not reach the INIT value. __objSetIVars
  // skips the unknown NOPE and still sets Y. __objSetValueList returns the object, so :x can
  // follow it directly.
  std::string out = run(
      "   AAdd( o:aTags, 'a' )\n"
      "   o2 := __objClone( o )\n"
      "   o2:x := 99\n"
      "   AAdd( o2:aTags, 'b' )\n"
      "   ? o:x, Len( o:aTags ), o2:x, Len( o2:aTags ), o2:ClassName(), o2:Sum()\n"
      "   a := __objGetIVars( o2 )\n"
      "   ? hb_ValToExp( a )\n"
      "   ? hb_ValToExp( __objGetIVars( Pt():New( 1, 2 ), , .T. ) )\n"
      "   o := __objRestoreIVars( a, 'PT' )\n"
      "   ? o:x, o:y, hb_ValToExp( o:aTags ), o:Sum()\n"
      "   __objSetIVars( o, { { 'Y', 7 }, { 'NOPE', 1 } } )\n"
      "   ? o:y, hb_ValToExp( __objSetValueList( o, { { 'x', 3 } } ):x )\n");
  EXPECT_EQ(out,
            "\n         1          1         99          2 PT        101"
            "\n{{\"X\", 99}, {\"Y\", 2}, {\"ATAGS\", {\"a\", \"b\"}}}"
            "\n{{\"X\", 1}, {\"Y\", 2}, {\"ATAGS\", {}}}"
            "\n        99          2 {\"a\", \"b\"}        101"
            "\n         7 3");
}

TEST(IntroObjects, WrongArgumentsRaiseTheReferenceErrors) {
  // With an error block that calls Break, each failing call jumps to RECOVER with the error
  // object, and the loop moves on to the next block. The loop variable a holds each block in turn.
  // Of all the cases, only the __objClone error carries its arguments as an array.
  std::string out = run(
      "   ErrorBlock( {| x | Break( x ) } )\n"
      "   for each a in { {|| __objHasData( 1, 'x' ) }, {|| __objGetMsgList( 'o' ) },"
      " {|| __objAddInline( o, 'q', 5 ) }, {|| __objDerivedFrom( o, 3 ) }, {|| __objClone( {} ) },"
      " {|| __clsModMsg( o:ClassH, 'x', {|| 1 } ) }, {|| __clsModMsg( o:ClassH, 'Sum', 'F' ) } }\n"
      "      begin sequence\n"
      "         Eval( a )\n"
      "         ? 'no error'\n"
      "      recover using e\n"
      "         ? e:description, e:operation, e:subCode, ValType( e:args )\n"
      "      end sequence\n"
      "   next\n");
  EXPECT_EQ(out,
            "\nArgument error __OBJHASDATA       3101 U"
            "\nArgument error __OBJGETMSGLIST       3101 U"
            "\nArgument error __OBJADDINLINE       3101 U"
            "\nArgument error __OBJDERIVEDFROM       3101 U"
            "\nArgument error __OBJCLONE       3001 A"
            "\nCannot modify a DATA item __CLSMODMSG       3004 U"
            "\nCannot modify INLINE method with a non block value __CLSMODMSG       3000 U");
}

TEST(IntroObjects, ScalarClassesAnswerOnlyOnceAssociated) {
  // Before any class is associated, an array has no Size method and raises an error.
  // __clsAssocType returns .T. only for a real class handle with a known type name, so handle 0
  // and 'NOTATYPE' give .F. Once Block is associated, blocks answer Eval. ENABLE TYPE CLASS turns
  // on the date and hash methods. The Loud class associated with Character then answers Shout.
  // This test uses its own program with entry function f, not the shared fixture.
  std::string out = runText(
      "#include \"hbclass.ch\"\n"
      "function f()\n local e\n"
      " ErrorBlock( {| x | Break( x ) } )\n"
      " begin sequence\n  ? { 1, 2 }:Size()\n recover using e\n  ? e:description, e:operation\n end sequence\n"
      " ? __clsAssocType( __clsInstSuper( @__HBArray() ), 'ARRAY' ), __clsAssocType( 0, 'ARRAY' ),"
      " __clsAssocType( __clsInstSuper( @__HBBlock() ), 'NOTATYPE' )\n"
      " __clsAssocType( __clsInstSuper( @__HBBlock() ), 'BLOCK' )\n"
      " ? { 1, 2 }:Size(), { 3, 4 }:At( 2 ), { 1, 2 }:ClassName(), hb_ValToExp( { 1, 2, 3 }:Collect( {| n | n > 1 } ) )\n"
      " ? {| a | a * 2 }:Eval( 4 ), 'abc':ClassName(), {| a | a }:ClassName()\n"
      " ENABLE TYPE CLASS Date, Hash\n"
      " ? 0d20240305:Month(), hb_ValToExp( { 'k' => 1 }:Keys() )\n"
      " ASSOCIATE CLASS Loud WITH TYPE Character\n"
      " ? 'abc':Shout(), 'abc':IsScalar()\n"
      " return nil\n"
      "CREATE CLASS Loud INHERIT HBScalar\n METHOD Shout() INLINE Upper( Self ) + '!'\nENDCLASS\n");
  EXPECT_EQ(out, "\nNo exported method SIZE\n.T. .F. .F.\n         2          4 ARRAY {2, 3}\n         8 CHARACTER BLOCK"
                 "\n  3 {\"k\"}\nABC! .T.");
}

TEST(IntroObjects, HbClassBuildsAClass) {
  // Class data set through one instance is seen by a second instance, so oCls:Instance():nMade
  // prints 3. The virtual method Later returns NIL, and the built class's hClass is the same
  // handle each instance reports.
  std::string out = runText(
      "function f()\n local oCls := HBClass():New( 'CARD' ), o\n"
      " oCls:AddData( 'cSuit', 'hearts' )\n"
      " oCls:AddClassData( 'nMade', 0 )\n"
      " oCls:AddInline( 'Show', {| Self | ::cSuit + '/' + hb_ntos( ::nMade ) } )\n"
      " oCls:AddMethod( 'Rank', @CardRank() )\n"
      " oCls:AddVirtual( 'Later' )\n"
      " oCls:Create()\n"
      " o := oCls:Instance()\n"
      " o:nMade := 3\n"
      " ? o:ClassName(), o:Show(), o:Rank(), o:Later(), oCls:Instance():nMade, oCls:hClass == o:ClassH\n"
      " return nil\n"
      "function CardRank()\n return 'ace'\n");
  EXPECT_EQ(out, "\nCARD hearts/3 ace NIL          3 .T.");
}

TEST(IntroObjects, PersistentObjectsWriteAndReadTheirData) {
  // SaveToText writes an OBJECT ... AS CLASS header, one "::NAME = value" line for each member and
  // ENDOBJECT. LoadFromText fills o2 from that text. A line cut off after "+" still reports .T.
  // but leaves nRank at the 12 it already had.
  std::string out = runText(
      "#include \"hbclass.ch\"\n"
      "function f()\n local o := Card(), o2 := Card(), c\n"
      " o:cSuit := 'spades'\n o:nRank := 12\n o:aTags := { 1, 'x' }\n"
      " c := o:SaveToText( 'oCard' )\n"
      " ? c\n"
      " ? o2:LoadFromText( c ), o2:cSuit, o2:nRank, hb_ValToExp( o2:aTags )\n"
      " ? o2:LoadFromText( '::nRank = 1 +', .T. ), o2:nRank\n"
      " return nil\n"
      "CREATE CLASS Card INHERIT HBPersistent\n VAR cSuit\n VAR nRank\n VAR aTags\nENDCLASS\n");
  EXPECT_EQ(out,
            "\nOBJECT oCard AS CARD\n   ::CSUIT = \"spades\"\n   ::NRANK = 12\n   ::ATAGS = {1, \"x\"}\nENDOBJECT\n"
            "\n.T. spades         12 {1, \"x\"}"
            "\n.T.         12");
}

TEST(IntroObjects, ClassOfAnObjectChangedAndOldStyleClasses) {
  // Old-style class with two data slots: First and _First both use slot 1, so writing 41 through
  // _First is read back by First, and Both gives 41 + 1 = 42. __ClassSel lists messages in the
  // order they were added. hb_SetClsHandle and __objSetClassHandle each return the handle the
  // object had before. After the handle change, x reads the same first slot, 41. Under PT3, z
  // reads as NIL.
  std::string out = run(
      "   a := { 5, 6 }\n"
      "   h := __ClassNew( 'OLDSTYLE', 2 )\n"
      "   __ClassAdd( h, 'First', 1 )\n"
      "   __ClassAdd( h, '_First', 1 )\n"
      "   __ClassAdd( h, 'Both', {| Self | ::First + 1 } )\n"
      "   o2 := __ClassInstance( h )\n"
      "   o2:First := 41\n"
      "   ? __ClassName( h ), __ClassH( o2 ) == h, o2:Both(), hb_ValToExp( __ClassSel( h ) )\n"
      "   ? hb_SetClsHandle( o2, o:ClassH ) == h, o2:ClassName(), o2:x, __objSetClassHandle( o2, h ) == o:ClassH\n"
      "   __objSetClass( o2, 'PT3' )\n"
      "   ? o2:ClassName(), o2:x, o2:z\n");
  EXPECT_EQ(out,
            "\nOLDSTYLE .T.         42 {\"FIRST\", \"_FIRST\", \"BOTH\"}"
            "\n.T. PT         41 .T."
            "\nPT3         41 NIL");
}

}  // namespace
}  // namespace xb

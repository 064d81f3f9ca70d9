// #command / #translate rules: match markers, result markers, optional
// clauses and groups, precedence, rescanning, abbreviation and circularity.
#include <gtest/gtest.h>

#include "pp_support.h"

namespace {

struct Case {
  const char* rules;
  const char* line;
  const char* want;
};

void check(const Case* b, const Case* e) {
  for (const Case* c = b; c != e; ++c) {
    auto o = pptest::run(std::string(c->rules) + "\n" + c->line);
    EXPECT_TRUE(o.ok) << c->rules << "\n" << c->line << "\n" << pptest::messages(o);
    EXPECT_EQ(pptest::statements(o), c->want) << c->rules << "\n" << c->line;
  }
}
#define CHECK_TABLE(t) check(std::begin(t), std::end(t))

TEST(PpRules, MatchMarkers) {
  const Case t[] = {
      // regular: an expression, ended by a keyword or by the next literal
      {"#xcommand SHOW <x> TO <y> => F( <x>, <y> )", "SHOW a + b * c[ 1 ] TO d", "F( a + b * c[ 1 ], d )"},
      {"#xcommand PAIR <k> = <v> => F( <k>, <v> )", "PAIR \"a\" = 1 == 2", "F( \"a\", 1 == 2 )"},
      {"#xcommand ON <x> => F( <x> )", "ON o:b( 1 ):c - -2", "F( o:b( 1 ):c - -2 )"},
      // list
      {"#xcommand L <x,...> => F( { <x> } )", "L 1, g( 2, 3 ), { 4 }", "F( { 1, g( 2, 3 ), { 4 } } )"},
      // restricted, including several words and a flag
      {"#xcommand M <m: ON, OFF, NO WAY> => F( <\"m\"> )", "M no way", "F( \"no way\" )"},
      {"#xcommand M <x> [<q: QUIET>] => F( <x>, <.q.> )", "M 1 QUIET", "F( 1, .T. )"},
      {"#xcommand M <x> [<q: QUIET>] => F( <x>, <.q.> )", "M 1", "F( 1, .F. )"},
      // wild: the rest, as written
      {"#xcommand W <*x*> => F( #<x> )", "W any ( thing ), \"q\" 1+2", "F( 'any ( thing ), \"q\" 1+2' )"},
      {"#xcommand W [<*x*>] => F( #<x> )", "W", "F( \"\" )"},
      // extended: a name with dots, a parenthesised expression, a string
      {"#xcommand E <(f)> => F( <(f)> )", "E c:\\dir\\file.dbf", "F( \"c:\\dir\\file.dbf\" )"},
      {"#xcommand E <(f)> => F( <(f)> )", "E ( cName + \".x\" )", "F( ( cName + \".x\" ) )"},
      {"#xcommand E <(f)> => F( <(f)> )", "E &cFile", "F( cFile )"},
      {"#xcommand E <(f)> => F( <(f)> )", "E cName + \".x\"", "F( 'cName + \".x\"' )"},
  };
  CHECK_TABLE(t);
}

TEST(PpRules, ResultMarkers) {
  const Case t[] = {
      {"#xcommand R <x> => F( <x> )", "R n + 1", "F( n + 1 )"},
      {"#xcommand R <x> => F( #<x> )", "R \"q\"", "F( '\"q\"' )"},
      {"#xcommand R <x> => F( <\"x\"> )", "R n + 1", "F( \"n + 1\" )"},
      {"#xcommand R <x> => F( <\"x\"> )", "R &cVar", "F( cVar )"},
      {"#xcommand R <x> => F( <(x)> )", "R name", "F( \"name\" )"},
      {"#xcommand R <x> => F( <(x)> )", "R \"str\"", "F( \"str\" )"},
      {"#xcommand R <x> => F( <(x)> )", "R ( e )", "F( ( e ) )"},
      {"#xcommand R <x> => F( <{x}> )", "R n * 2", "F( {|| n * 2 } )"},
      {"#xcommand R <x> => F( <{x}> )", "R {|a| a }", "F( {|a| a } )"},
      {"#xcommand R <x> => F( <.x.> )", "R 0", "F( .T. )"},
      // list markers: each element on its own, separators kept
      {"#xcommand R <x,...> => F( <\"x\"> )", "R a, b + 1", "F( \"a\", \"b + 1\" )"},
      {"#xcommand R <x,...> => F( <{x}> )", "R a, b", "F( {|| a }, {|| b } )"},
      {"#xcommand R <x,...> => F( #<x> )", "R a, b", "F( \"a, b\" )"},
      // absent values: nothing, "" for dumb, .F. for logify
      {"#xcommand R [<x>] [TO <y>] => F( <x>, <\"x\">, <(x)>, <{x}>, <.x.>, #<x>, <y> )", "R",
       "F(,,,, .F., \"\", )"},
  };
  CHECK_TABLE(t);
}

TEST(PpRules, OptionalClausesAndGroups) {
  const Case t[] = {
      // clauses in any order, or left out
      {"#xcommand B <n> [SIZE <w>, <h>] [TITLE <t>] => F( <n>, <w>, <h>, <t> )", "B 1 TITLE 2 SIZE 3, 4", "F( 1, 3, 4, 2 )"},
      {"#xcommand B <n> [SIZE <w>, <h>] [TITLE <t>] => F( <n>, <w>, <h>, <t> )", "B 1", "F( 1,,, )"},
      // nested clauses
      {"#xcommand G <a> [TO <b> [STEP <s>]] => F( <a>, <b>, <s> )", "G 1 TO 2 STEP 3", "F( 1, 2, 3 )"},
      {"#xcommand G <a> [TO <b> [STEP <s>]] => F( <a>, <b>, <s> )", "G 1 TO 2", "F( 1, 2, )"},
      // a repeated clause: its group is written once per match
      {"#xcommand I <x> [ADD <y>] => F( { <x> [, <y>] } )", "I 1 ADD 2 ADD 3", "F( { 1, 2, 3 } )"},
      {"#xcommand P <k> = <v> [, <kn> = <vn>] => F( { <k> => <v> [, <kn> => <vn>] } )", "P a = 1, b = 2",
       "F( { a => 1, b => 2 } )"},
      // a group naming the once-matched own variable is always written
      {"#xcommand D <o> [TITLE <t>] => <o> := 1 [; <o>:t := <t>]", "D x", "x := 1\nx:t :="},
      {"#xcommand A <o> [<c: CENTER>] [ON INIT <u>] => [C( <o>, <.c.> ) ;] [I( <o>, <{u}> ) ;] [E( <{u}> ) ;] S( <o> )",
       "A x", "C( x, .F. )\nI( x, )\nS( x )"},
      // a group naming only optional values is written only when given
      {"#xcommand X <x> [MORE <y>] => F( <x> [, \"more\", <y>] )", "X 1", "F( 1 )"},
      {"#xcommand X <x> [MORE <y>] => F( <x> [, \"more\", <y>] )", "X 1 MORE 2", "F( 1, \"more\", 2 )"},
      // a list in a group: written once, with all its elements
      {"#xcommand T [<t,...>] => F( \"\" [+ <\"t\">] )", "T a, b", "F( \"\"+ \"a\", \"b\" )"},
      // escaped brackets are literals
      {"#xcommand IDX <o> => <o>\\[ 1 \\] := 2", "IDX a", "a[ 1 ] := 2"},
      // names written against a marker are glued into one name
      {"#xcommand METHOD <m> CLASS <c> => function <c>_<m>()", "METHOD Add CLASS Counter", "function Counter_Add()"},
      {"#xcommand NEW <w> <o> => <o> := Q<w>()", "NEW Label o", "o := QLabel()"},
  };
  CHECK_TABLE(t);
}

TEST(PpRules, PrecedenceAndRescanning) {
  const Case t[] = {
      // later rules first; a line no user rule fits falls to the standard commands
      {"#xtranslate P() => 1\n#xtranslate P() => 2", "x := P()", "x := 2"},
      {"#xcommand @ <r>, <c> SAY <o> PROMPT <p> => <o> := F( <r>, <c>, <p> )", "@ 1, 2 SAY \"s\"",
       "DevPos( 1, 2 )\nDevOut( \"s\" )"},
      {"#xcommand @ <r>, <c> SAY <o> PROMPT <p> => <o> := F( <r>, <c>, <p> )", "@ 1, 2 SAY o PROMPT \"s\"",
       "o := F( 1, 2, \"s\" )"},
      // results are scanned again, by commands and translates
      {"#xcommand ECHO <x> => QOut( <x> )\n#xcommand TWICE <x> => ECHO <x> ; ECHO <x> + 1", "TWICE 1",
       "QOut( 1 )\nQOut( 1 + 1 )"},
      {"#xtranslate DOUBLE( <x> ) => ( <x> * 2 )\n#xcommand SHOW <x> => QOut( DOUBLE( <x> ) )", "SHOW 3",
       "QOut( ( 3 * 2 ) )"},
      // a command applies at a statement start only; a translate anywhere
      {"#xcommand ECHO <x> => QOut( <x> )", "x := ECHO", "x := ECHO"},
      {"#xcommand ECHO <x> => QOut( <x> )", "a := 1 ; ECHO a", "a := 1\nQOut( a )"},
      // #define names are case-sensitive, rule keywords are not
      {"#define K 1\n#xtranslate KW => 2", "x := K + k + KW + kw", "x := 1 + k + 2 + 2"},
      // rules with and without parentheses are told apart
      {"#xtranslate KW => \"w\"\n#xtranslate KW( <x> ) => \"c\" + <x>", "x := KW + KW( 1 )", "x := \"w\" + \"c\" + 1"},
      // #uncommand removes the latest rule with that pattern
      {"#xcommand R => F( 1 )\n#xcommand R => F( 2 )\n#xuncommand R", "R", "F( 1 )"},
      {"#xtranslate T => 1\n#xuntranslate T =>", "x := T", "x := T"},
      {"#uncommand CLS", "CLS", "CLS"},
      // a result that is a directive-like text stream
      {"#xcommand TO_C <v> => #pragma __stream|<v> := %s", "TO_C c\nline\nENDTEXT", "c := \"line\n\""},
  };
  CHECK_TABLE(t);
}

TEST(PpRules, Abbreviation) {
  const Case t[] = {
      {"#command DISPLAYIT <x> => F( <x> )", "disp 1", "F( 1 )"},
      {"#command DISPLAYIT <x> => F( <x> )", "DISPLAYI 1", "F( 1 )"},
      {"#command DISPLAYIT <x> => F( <x> )", "DIS 1", "DIS 1"},
      {"#command DISPLAYIT <x> => F( <x> )", "DISPLAYITS 1", "DISPLAYITS 1"},
      {"#xcommand MYDISPLAY <x> => F( <x> )", "MYDI 1", "MYDI 1"},
      {"#translate DOUBLEIT( <x> ) => ( <x> * 2 )", "x := doub( 2 )", "x := ( 2 * 2 )"},
      {"#xtranslate DOUBLEIT( <x> ) => ( <x> * 2 )", "x := doub( 2 )", "x := doub( 2 )"},
      // every keyword of a #command, also in clauses and restricted words
      {"#command RICHEDIT <o> [<ro: READONLY>] [FILENAME <f>] => F( <o>, <.ro.>, <f> )", "RICH o READ FILE \"a\"",
       "F( o, .T., \"a\" )"},
  };
  CHECK_TABLE(t);
}

TEST(PpRules, NoMatchLeavesLine) {
  const Case t[] = {
      {"#xcommand SETMODE <m: ON, OFF> => F( <\"m\"> )", "SETMODE MAYBE", "SETMODE MAYBE"},
      {"#xcommand ONE <x> => F( <x> )", "ONE 1 2", "ONE 1 2"},
      {"#xcommand TWO <x> TO <y> => F( <x>, <y> )", "TWO 1", "TWO 1"},
  };
  CHECK_TABLE(t);
}

TEST(PpRules, CircularityIsAnError) {
  const char* cases[] = {
      "#xcommand SHOWIT <x> => ShowIt( <x> )\nSHOWIT 1",
      "#xtranslate AA => BB\n#xtranslate BB => AA\nx := AA",
      "#define X X + 1\nx := X",
      "#xtranslate G <x> => G <x> <x>\nx := G 1",
  };
  for (const char* c : cases) {
    auto o = pptest::run(std::string("\n") + c);
    EXPECT_FALSE(o.ok) << c;
    ASSERT_EQ(o.messages.size(), 1u) << c;
    EXPECT_NE(o.messages[0].find("Error E0022  Circularity detected"), std::string::npos) << o.messages[0];
  }
}

TEST(PpRules, TextStreams) {
  const Case t[] = {
      {"#xcommand TEXT INTO <v> => #pragma __cstream|<v>:=%s", "TEXT INTO c\na\\tb\\x41\\102\\q\n  x\n   endtext",
       "c:=\"a\tbABq\n  x\n\""},
      {"#xcommand TEXT INTO <v> => #pragma __cstream|<v>+=%s", "TEXT INTO c\nENDTEXT", "c+=\"\""},
      {"", "TEXT\none\n two\nENDTEXT\nx := 1", "QOut( \"one\" )\nQOut( \" two\" )\nQQOut()\nx := 1"},
      {"", "#pragma __text|F( %s )|G()\nl\n#pragma __endtext", "F( \"l\" )\nG()"},
  };
  CHECK_TABLE(t);
  auto o = pptest::run("#xcommand TEXT INTO <v> => #pragma __cstream|<v>:=%s\nfunction f()\nTEXT INTO c\nline");
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(pptest::messages(o), "{SOURCE}.prg(3) Error E0003  Missing ENDTEXT\n");
  o = pptest::run("\nTEXT\nline");
  EXPECT_EQ(pptest::messages(o), "{SOURCE}.prg(2) Error E0003  Missing ENDTEXT\n");
}

}  // namespace

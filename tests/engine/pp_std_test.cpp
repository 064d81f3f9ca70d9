// The standard commands: what each command line becomes.
#include <gtest/gtest.h>

#include "pp/preprocessor.h"
#include "pp_support.h"

namespace {

TEST(PpStandard, TextHasNoErrors) {
  // standardRules() runs before the list is checked; the streamed [0] is evaluated only when the
  // expectation fails, so an empty list is never indexed.
  xb::pp::standardRules();
  EXPECT_TRUE(xb::pp::standardCommandErrors().empty()) << xb::pp::standardCommandErrors()[0];
}

// SET EXACT ON passes the keyword as a string in the case written, while a parenthesised or
// &-macro value is passed as an expression. The SET numbers match set.ch, e.g. _SET_DATEFORMAT is
// 4 both in SET DATE and in the set.ch case near the end. Clauses left out of USE still appear as
// .F. flags or empty arguments, and a FOR, WHILE or ALL on REPLACE, DELETE, COUNT or SUM turns the
// command into a DBEval call.
TEST(PpStandard, Expansions) {
  struct Case { const char* line; const char* want; };
  const Case t[] = {
      {"? a, b", "QOut( a, b )"},
      {"?", "QOut( )"},
      {"?? \"x\"", "QQOut( \"x\" )"},
      {"@ 1, 2 SAY x", "DevPos( 1, 2 )\nDevOut( x )"},
      {"@ 1, 2 SAY x PICTURE \"@!\"", "DevPos( 1, 2 )\nDevOutPict( x, \"@!\" )"},
      {"@ 1, 2 CLEAR", "Scroll( 1, 2 )\nSetPos( 1, 2 )"},
      {"@ 1, 2 CLEAR TO 3, 4", "Scroll( 1, 2, 3, 4 )\nSetPos( 1, 2 )"},
      {"CLS", "Scroll()\nSetPos( 0, 0 )"},
      {"clear screen", "Scroll()\nSetPos( 0, 0 )"},
      {"QUIT", "__Quit()"},
      {"CANCEL", "__Quit()"},
      {"SET EXACT ON", "Set( 1, \"ON\" )"},
      {"set exact off", "Set( 1, \"off\" )"},
      {"SET EXACT ( lOn )", "Set( 1, lOn )"},
      {"SET EXACT &cOn", "Set( 1, cOn )"},
      {"SET DELETED ON", "Set( 11, \"ON\" )"},
      {"SET CENTURY ON", "__SetCentury( \"ON\" )"},
      {"SET DATE BRITISH", "Set( 4, IIf( __SetCentury(), \"dd/mm/yyyy\", \"dd/mm/yy\" ) )"},
      {"SET DATE TO ANSI", "Set( 4, IIf( __SetCentury(), \"yyyy.mm.dd\", \"yy.mm.dd\" ) )"},
      {"SET DATE FORMAT TO \"yyyy-mm-dd\"", "Set( 4, \"yyyy-mm-dd\" )"},
      {"SET EPOCH TO 1950", "Set( 5, 1950 )"},
      {"SET DECIMALS TO 4", "Set( 3, 4 )"},
      {"SET PRINTER TO out ADDITIVE", "Set( 24, \"out\", .T. )"},
      {"SET PRINTER ON", "Set( 23, \"ON\" )"},
      {"SET MARGIN TO 5", "Set( 25, 5 )"},
      {"SAVE ALL LIKE p* TO mem", "__MvSave( \"mem\", \"p*\", .T. )"},
      {"SAVE TO mem ALL EXCEPT a*", "__MvSave( \"mem\", \"a*\", .F. )"},
      {"SET DEFAULT TO data", "Set( 7, \"data\" )"},
      {"SET FILTER TO Age > 30", "dbSetFilter( {|| Age > 30 }, \"Age > 30\" )"},
      {"SET FILTER TO", "dbClearFilter()"},
      {"USE test", "dbUseArea( .F.,, \"test\",, IIf( .F. .OR. .F., ! .F., NIL ), .F. )"},
      {"USE data/test.dbf ALIAS t NEW SHARED READONLY VIA \"DBFCDX\"",
       "dbUseArea( .T., \"DBFCDX\", \"data/test.dbf\", \"t\", IIf( .T. .OR. .F., ! .F., NIL ), .T. )"},
      {"USE", "dbCloseArea()"},
      {"CLOSE", "dbCloseArea()"},
      {"CLOSE ALL", "dbCloseAll()"},
      {"CLOSE DATABASES", "dbCloseAll()"},
      {"CLOSE t", "t->( dbCloseArea() )"},
      {"SELECT 2", "dbSelectArea( \"2\" )"},
      {"SELECT t", "dbSelectArea( \"t\" )"},
      {"APPEND BLANK", "dbAppend()"},
      {"REPLACE a WITH 1", "_FIELD->a := 1"},
      {"REPLACE a WITH 1, b WITH 2", "_FIELD->a := 1\n_FIELD->b := 2"},
      {"REPLACE a WITH 1 FOR b > 2", "DBEval( {|| _FIELD->a := 1}, {|| b > 2 },,,, .F. )"},
      {"REPLACE ALL a WITH 1", "DBEval( {|| _FIELD->a := 1},,,,, .F. )"},
      {"DELETE", "dbDelete()"},
      {"DELETE FOR x", "DBEval( {|| dbDelete()}, {|| x },,,, .F. )"},
      {"DELETE FILE a.txt", "FErase( \"a.txt\" )"},
      {"RECALL", "dbRecall()"},
      {"COUNT TO n FOR x", "n := 0\nDBEval( {|| n := n + 1}, {|| x },,,, .F. )"},
      {"SUM a, b * 2 TO x, y WHILE c", "x := y := 0\nDBEval( {|| x := x + a, y := y + b * 2},, {|| c },,, .F. )"},
      {"PACK", "__dbPack()"},
      {"ZAP", "__dbZap()"},
      {"GO TOP", "dbGoTop()"},
      {"GO TO BOTTOM", "dbGoBottom()"},
      {"GO 5", "dbGoto( 5 )"},
      {"GOTO n", "dbGoto( n )"},
      {"SKIP", "dbSkip( 1 )"},
      {"SKIP -2", "dbSkip( -2 )"},
      {"LOCATE FOR x == 1", "__dbLocate( {|| x == 1 },,,, .F. )"},
      {"CONTINUE", "__dbContinue()"},
      {"COMMIT", "dbCommit()"},
      {"UNLOCK", "dbUnlock()"},
      {"STORE 0 TO a", "a := 0"},
      {"STORE 0 TO a, b, c", "a := b := c := 0"},
      {"RELEASE a, b", "__MvXRelease( \"a\", \"b\" )"},
      {"ERASE x.txt", "FErase( \"x.txt\" )"},
      {"RENAME a.txt TO b.txt", "FRename( \"a.txt\", \"b.txt\" )"},
      {"COPY FILE a.txt TO ( cDest )", "__CopyFile( \"a.txt\", ( cDest ) )"},
      {"WAIT", "__Wait( )"},
      {"WAIT \"msg\" TO c", "c := __Wait( \"msg\" )"},
      {"ACCEPT \"name\" TO c", "c := __Accept( \"name\" )"},
      {"INPUT \"n\" TO n", "IF ! Empty( __Accept( \"n\" ) )\nn := &( __AcceptStr() )\nEND"},
      {"KEYBOARD Chr( 13 )", "__Keyboard( Chr( 13 ) )"},
      {"DEFAULT a TO 1, b TO 2", "IF a == NIL\na := 1\nEND\nIF b == NIL\nb := 2\nEND"},
      // the set.ch names come with the standard commands
      {"x := Set( _SET_DATEFORMAT )", "x := Set( 4 )"},
      // not commands
      {"clear := 1", "clear := 1"},
      {"x := QUIT", "x := QUIT"},
  };
  // expand runs each line alone with no #include, so the standard commands and set.ch names need
  // no header; a command word used as a variable or after := stays as written.
  for (const Case& c : t) EXPECT_EQ(pptest::expand(c.line), c.want) << c.line;
}

}  // namespace

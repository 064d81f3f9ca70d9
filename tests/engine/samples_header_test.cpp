// The command header expanded by the preprocessor: each command's statements
// in order, defaults through IfNil, clauses in any order, letter case,
// abbreviations, and the sample texts compiling (tdesign.prg must not).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/compiler.h"
#include "pp/pp.h"

namespace {

// Directory of the sample texts, built from the LK_SOURCE_DIR macro. expand() uses it to find the
// command header, and the compile test reads every .prg file in it.
const std::string kTexts = std::string(LK_SOURCE_DIR) + "/src/samples/texts";

// Reads the file in binary mode, so the bytes reach the compiler without any newline translation.
std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The statements a line expands to, one per line.
std::string expand(const std::string& line) {
  // Each line is preprocessed after an include of the command header, so the header's rules apply
  // to it. Setting fileDir to the sample texts directory is what lets the include resolve.
  xb::pp::Options o;
  o.fileDir = kTexts;
  auto out = xb::pp::preprocess("#include \"Lumenkite.ch\"\n" + line + "\n", o);
  std::string r;
  std::vector<xb::pp::Token> cur;
  // Tokens are collected until an EOS token and then rendered as one line. A run of EOS tokens
  // with nothing between them adds no blank lines, which keeps the expected strings exact.
  for (auto& t : out.tokens) {
    if (t.kind != xb::pp::Tok::EOS) {
      cur.push_back(t);
      continue;
    }
    if (!cur.empty()) r += xb::pp::renderTokens(cur) + "\n";
    cur.clear();
  }
  // Preprocessor messages follow the statements with a MSG prefix, so a test can search one string
  // for both the output and a diagnostic such as Missing ENDTEXT.
  for (auto& m : out.messages) r += "MSG " + m + "\n";
  return r;
}

// One source line paired with its whole expected expansion, one rendered statement per line, each
// ending in a newline.
struct Case {
  const char* line;
  const char* expansion;
};

TEST(CommandHeader, ExpandsEachCommandIntoItsSteps) {
  // Omitted clauses leave the first IfNil argument empty, so the header's default is used at run
  // time: TITLE falls back to "Lumenkite" and SIZE to 400, 300. The @ commands pass row and column
  // to move() in swapped order, so @ 1, 2 becomes move( 2, 1 ).
  const Case cases[] = {
      {"?", "ConsoleOut( )\n"},
      {"? 1, \"abc\"", "ConsoleOut( { 1, \"abc\" } )\n"},
      {"DEFINE DIALOG oDlg",
       "oDlg := QDialog()\noDlg:setWindowTitle( IfNil(, \"Lumenkite\" ) )\n"
       "oDlg:resize( IfNil(, 400 ), IfNil(, 300 ) )\n"},
      // lower case, and TITLE before SIZE
      {"define dialog oDlg title \"T\" size 10, 20",
       "oDlg := QDialog()\noDlg:setWindowTitle( IfNil( \"T\", \"Lumenkite\" ) )\n"
       "oDlg:resize( IfNil( 10, 400 ), IfNil( 20, 300 ) )\n"},
      {"ACTIVATE DIALOG oDlg CENTERED", "oDlg:Center( .T. )\noDlg:exec()\n"},
      {"ACTIVATE DIALOG oDlg", "oDlg:Center( .F. )\noDlg:exec()\n"},
      {"DEFINE WINDOW oWnd",
       "oWnd := QDialog()\noWnd:showMaximized()\noWnd:setWindowTitle( IfNil(, \"Lumenkite\" ) )\n"
       "oWnd:SetColor( IfNil(, nRGB( 255, 0, 0 ) ) )\n"},
      {"ACTIVATE WINDOW oWnd ON INIT MsgInfo( 1 )", "Eval( {|| MsgInfo( 1 ) } )\noWnd:exec()\n"},
      {"ACTIVATE WINDOW oWnd", "oWnd:exec()\n"},
      {"@ 1, 2 SAY oSay PROMPT \"x\" OF oDlg",
       "oSay := QLabel( oDlg )\noSay:setText( \"x\" )\noSay:move( 2, 1 )\n"},
      {"@ 1, 2 BUTTON oBtn",
       "oBtn := QPushButton( )\noBtn:setText( IfNil(, \"\" ) )\noBtn:move( 2, 1 )\n"
       "oBtn:connect( \"clicked()\", )\noBtn:resize( IfNil(, 80 ), IfNil(, 30 ) )\n"},
      {"@ 5, 6 SLIDER oS SIZE 30, 90 OF oDlg",
       "oS := iif( .F., QSlider( 1, oDlg ), QSlider( oDlg ) )\n"
       "oS:resize( IfNil( 30, 80 ), IfNil( 90, 30 ) )\noS:move( 6, 5 )\n"},
      {"@ 1, 2 FOLDER oFld", "oFld := QTabWidget( )\noFld:resize( IfNil(, 80 ), IfNil(, 30 ) )\n"
       "AEval( { }, {| cLkPage | oFld:addTab( QWidget(), cLkPage ) } )\noFld:move( 2, 1 )\n"},
      {"DEFINE BAR oBar OF oDlg", "oBar := QToolBar( oDlg )\noBar:resize( 200, 40 )\noBar:move( 0, 0 )\n"},
      {"DEFINE SEPARATOR OF oBar", "oBar:addSeparator()\n"},
      {"DEFINE BUTTONBAR oB OF oBar TOOLTIP \"t\"",
       "oB := QAction( oBar )\noB:setIcon( QIcon( ) )\noB:setToolTip( \"t\" )\n"
       "oB:connect( \"triggered(bool)\", {|| nil } )\noBar:addAction( oB )\n"},
      // RICHEDIT abbreviates; its clauses change nothing
      {"@ 1, 2 RICH oR OF oDlg READ NO URL",
       "oR := QTextEdit( oDlg )\noR:resize( IfNil(, 80 ), IfNil(, 80 ) )\noR:move( 2, 1 )\n"
       "oR:setAcceptRichText( .T. )\n"},
  };
  // Streaming c.line into the failure message names the case that differed.
  for (const auto& c : cases) EXPECT_EQ(expand(c.line), c.expansion) << c.line;
}

// The controls' clauses written out of order, in lower case, or in their
// other spellings; each expands into its steps as written in the header.
TEST(CommandHeader, ExpandsControlClausesInAnyOrder) {
  // A single-quoted string comes out double-quoted. The GET and BUTTON cases give their clauses in
  // a different order from the header, yet each expansion keeps the header's statement order.
  const Case cases[] = {
      {"? 'a'", "ConsoleOut( { \"a\" } )\n"},
      {"@ 1, 2 GET oGet VAR cV SIZE 5, 6 OF oDlg",
       "oGet := QLineEdit( oDlg )\noGet:setText( IfNil( cV, \"\" ) )\noGet:move( 2, 1 )\n"
       "oGet:resize( IfNil( 5, 80 ), IfNil( 6, 30 ) )\n"
       "oGet:connect( \"textChanged(QString)\", {| cLkText | cV := cLkText } )\n"},
      {"@ 1, 2 BUTTON oB SIZE 5, 6 ACTION Foo() OF oDlg PROMPT \"p\"",
       "oB := QPushButton( oDlg )\noB:setText( IfNil( \"p\", \"\" ) )\noB:move( 2, 1 )\n"
       "oB:connect( \"clicked()\", {|| Foo() } )\noB:resize( IfNil( 5, 80 ), IfNil( 6, 30 ) )\n"},
      {"@ 1, 2 image oI OF oDlg SIZE 3, 4 FILE \"a.png\"",
       "oI := QLabel( oDlg )\noI:move( 2, 1 )\noI:resize( 3, 4 )\noI:setPixmap( QPixmap( \"a.png\" ) )\n"
       "oI:setStyleSheet( \"border: 1px solid blue;\" )\n"},
      {"@ 1, 2 IMAGE oI SIZE 3, 4",
       "oI := QLabel( )\noI:move( 2, 1 )\noI:resize( 3, 4 )\noI:setPixmap( QPixmap( ) )\n"
       "oI:setStyleSheet( \"border: 1px solid blue;\" )\n"},
      {"@ 3, 4 TREEVIEW oTV OF oDlg",
       "oTV := QTreeView( oDlg )\noTV:resize( IfNil(, 80 ), IfNil(, 30 ) )\noTV:move( 4, 3 )\n"},
      {"@ 5, 6 SLIDER oS OF oDlg HORIZONTAL SIZE 30, 90",
       "oS := iif( .T., QSlider( 1, oDlg ), QSlider( oDlg ) )\n"
       "oS:resize( IfNil( 30, 80 ), IfNil( 90, 30 ) )\noS:move( 6, 5 )\n"},
      {"@ 1, 2 FOLDER oFld PROMPTS 'a', 'b' OF oDlg",
       "oFld := QTabWidget( oDlg )\noFld:resize( IfNil(, 80 ), IfNil(, 30 ) )\n"
       "AEval( { \"a\", \"b\" }, {| cLkPage | oFld:addTab( QWidget(), cLkPage ) } )\noFld:move( 2, 1 )\n"},
      {"@ 1, 2 FOLDER oFld OF oDlg PROMPTS 'a' SIZE 3, 4",
       "oFld := QTabWidget( oDlg )\noFld:resize( IfNil( 3, 80 ), IfNil( 4, 30 ) )\n"
       "AEval( { \"a\" }, {| cLkPage | oFld:addTab( QWidget(), cLkPage ) } )\noFld:move( 2, 1 )\n"},
      // READONLY and NO MODIFY are accepted and change nothing
      {"@ 1, 2 RICHEDIT oR OF oDlg READONLY",
       "oR := QTextEdit( oDlg )\noR:resize( IfNil(, 80 ), IfNil(, 80 ) )\noR:move( 2, 1 )\n"
       "oR:setAcceptRichText( .T. )\n"},
      {"@ 1, 2 RICHEDIT oR NO MODIFY",
       "oR := QTextEdit( )\noR:resize( IfNil(, 80 ), IfNil(, 80 ) )\noR:move( 2, 1 )\n"
       "oR:setAcceptRichText( .T. )\n"},
  };
  // Same check as above: every line must expand to exactly its listed statements.
  for (const auto& c : cases) EXPECT_EQ(expand(c.line), c.expansion) << c.line;
  // the binding still names the variable when VAR comes last
  std::string cbx = expand("@ 1, 2 COMBOBOX oC ITEMS a OF oDlg VAR c");
  // The combobox expansion is long, so only the binding block is searched for. With VAR last, it
  // must still name c.
  EXPECT_NE(cbx.find("{| cLkText | c := cLkText }"), std::string::npos) << cbx;
}

// A line that matches no rule in the header passes through as written, or falls to the language's
// standard commands.
TEST(CommandHeader, LeavesLinesItDoesNotFitToTheLanguage) {
  // DIAL is not DIALOG: the line reaches the compiler as written
  EXPECT_EQ(expand("DEFINE DIAL oDlg"), "DEFINE DIAL oDlg\n");
  // @ SAY without PROMPT is the standard command
  EXPECT_EQ(expand("@ 1, 2 SAY \"plain\""), "DevPos( 1, 2 )\nDevOut( \"plain\" )\n");
}

TEST(CommandHeader, BindsControlsToTheirVariables) {
  // The combobox selects the item equal to the bound variable. nLkPos - 1 turns the array's
  // 1-based position into the 0-based index that setCurrentIndex takes.
  std::string cbx = expand("@ 1, 2 COMBOBOX oCbx VAR cItem ITEMS aItems OF oDlg SIZE 150, 20");
  EXPECT_NE(cbx.find("iif( cLkItem == cItem, oCbx:setCurrentIndex( nLkPos - 1 ), nil )"), std::string::npos) << cbx;
  EXPECT_NE(cbx.find("{| cLkText | cItem := cLkText }"), std::string::npos) << cbx;
  std::string chk = expand("@ 1, 2 CHECKBOX oChk VAR lOn PROMPT \"Test\" OF oDlg ON CHANGE Foo()");
  // 2 and 0 are the Qt check-state values for checked and unchecked, chosen from the logical
  // variable.
  EXPECT_NE(chk.find("oChk:setCheckState( iif( lOn, 2, 0 ) )"), std::string::npos) << chk;
  EXPECT_NE(chk.find("oChk:bChange := IfNil( {|| Foo() }, nil )"), std::string::npos) << chk;
  std::string brw = expand("@ 1, 2 BROWSE oBrw OF oDlg FIELDS first, last HEADERS \"FIRST\", \"LAST\"");
  EXPECT_NE(brw.find("oModel := QStandardItemModel( 0, Len( { \"FIRST\", \"LAST\" } ), oDlg )"), std::string::npos) << brw;
  EXPECT_NE(brw.find("AEval( { first, last }"), std::string::npos) << brw;
}

TEST(CommandHeader, TextIntoDecodesEscapes) {
  // The \t escape in the text becomes a real tab, and every text line keeps its newline. So "a\tb"
  // and "c" join into "a<tab>b\nc\n" assigned to cVar.
  EXPECT_EQ(expand("TEXT INTO cVar\na\\tb\nc\nENDTEXT"), "cVar := \"a\tb\nc\n\"\n");
  // Without a closing ENDTEXT the expansion carries the Missing ENDTEXT message.
  EXPECT_NE(expand("TEXT INTO cVar\nabc").find("Missing ENDTEXT"), std::string::npos);
}

// Every .prg in the directory must compile except tdesign.prg, which is expected to fail. Either
// mismatch prints the path and the first compiler message.
TEST(SampleTexts, EveryTextCompilesButTheUnfinishedDesigner) {
  for (auto& e : std::filesystem::directory_iterator(kTexts)) {
    if (e.path().extension() != ".prg") continue;
    xb::CompileOptions o;
    o.sourceName = e.path().filename().string();
    o.sourceDir = kTexts;
    std::vector<std::string> messages;
    // Success is read from whether compileModule returned a value. The messages are kept only for
    // the failure output.
    bool compiled = xb::compileModule(readText(e.path().string()), o, messages).has_value();
    EXPECT_EQ(compiled, e.path().filename() != "tdesign.prg") << e.path() << "\n"
        << (messages.empty() ? "" : messages[0]);
  }
}

}  // namespace

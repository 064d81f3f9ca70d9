// Editors and documents: the set-up read back from the widgets, open, save
// with its questions, close, the two pickers and the function list.
#include <Qsci/qsciscintilla.h>
#include <signal.h>
#include <sys/resource.h>

#include <QFontMetrics>
#include <QFileDialog>
#include <QTextEdit>

#include "workbench_fixture.h"

using namespace lk::test;
using xb::Value;
namespace app = xb::app;

namespace {

class Editor : public WorkbenchTest {
 protected:
  QWidget* tab(int i) const { return folder()->widget(i); }
  std::string tabText(int i) const { return folder()->tabText(i).toStdString(); }
  // Reads through the application's own accessor, so the result is what a save would write before
  // the end-of-file byte is added.
  std::string currentText() const { return app::editorText(folder()->currentWidget()).str(); }
  // Handles both editor kinds. Any tab that is not Scintilla is taken to be a QTextEdit.
  void setCurrentText(const std::string& t) {
    QWidget* w = folder()->currentWidget();
    if (auto* s = qobject_cast<QsciScintilla*>(w)) s->setText(QString::fromStdString(t));
    else qobject_cast<QTextEdit*>(w)->setPlainText(QString::fromStdString(t));
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> r;
    // The function list texts, in the order they are shown.
    for (int i = 0; i < functionList()->count(); ++i) r.push_back(functionList()->item(i)->text().toStdString());
    return r;
  }
};

TEST_F(Editor, ScintillaSetUpReadBack) {
  makeMainDialog();
  app::openFile(str("a.prg"));
  auto* e = qobject_cast<QsciScintilla*>(folder()->currentWidget());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->SendScintilla(4002), 73) << "the FlagShip lexer";
  // Colours are packed through the application's own packedColour, so the test does not depend on
  // the byte order of the packing.
  auto packed = [](int r, int g, int b) { return (long)app::packedColour(r, g, b); };
  struct { int style; long fore; } styles[] = {
      {7, packed(0, 128, 0)},  {8, packed(0, 0, 255)},   {13, packed(128, 0, 0)}, {12, packed(255, 255, 0)},
      {11, packed(255, 0, 0)}, {2, packed(0, 255, 0)},   {14, packed(0, 128, 128)},
  };
  for (auto s : styles) EXPECT_EQ(e->SendScintilla(2481, (unsigned long)s.style), s.fore) << s.style;
  for (int style : {32, 7, 15, 4}) EXPECT_EQ(e->SendScintilla(2482, (unsigned long)style), packed(160, 160, 160));
  EXPECT_EQ(e->SendScintilla(2097), packed(0, 179, 179));
  EXPECT_EQ(e->SendScintilla(2095), 1) << "caret line shown";
  EXPECT_EQ(e->SendScintilla(2485, (unsigned long)32), 17) << "no notepad here";
  QFont f("Courier");
  f.setFixedPitch(true);
  f.setPointSize(17);
  // Margin 0 is wide enough for five digits in 17-point fixed-pitch Courier.
  EXPECT_EQ(e->marginWidth(0), QFontMetrics(f).horizontalAdvance("00000"));
  EXPECT_TRUE(e->marginLineNumbers(0));

  // Keyword lists 0 and 1 colour class, local and say as 7, 8 and 7.
  e->setText("class local say msginfo");
  e->SendScintilla(4003, 0UL, -1L);
  // The offsets are the starts of the words: "class " is 6 characters long, so "local" starts at
  // 6, "say" at 12 and "msginfo" at 16.
  EXPECT_EQ(e->SendScintilla(2010, 0UL), 7);
  EXPECT_EQ(e->SendScintilla(2010, 6UL), 8);
  EXPECT_EQ(e->SendScintilla(2010, 12UL), 7);
  EXPECT_EQ(e->SendScintilla(2010, 16UL), 15) << "msginfo is in neither list";
}

TEST_F(Editor, FontSizeRuleAndPlainEditorGetsTheFontOnly) {
  // The point size depends on the flag: 13 for true, 17 for false.
  EXPECT_EQ(app::editorPointSize(true), 13);
  EXPECT_EQ(app::editorPointSize(false), 17);
  makeMainDialog();
  // With lScintilla false, openFile makes a QTextEdit.
  app::state().lScintilla = Value::logical(false);
  app::openFile(str("a.prg"));
  auto* plain = qobject_cast<QTextEdit*>(folder()->currentWidget());
  ASSERT_NE(plain, nullptr);
  // The plain editor gets the 17-point fixed-pitch Courier font and nothing else of the Scintilla
  // set-up.
  EXPECT_EQ(plain->font().pointSize(), 17);
  EXPECT_TRUE(plain->font().fixedPitch());
  EXPECT_EQ(plain->font().family(), "Courier");
}

TEST_F(Editor, OpenNothingForCancelledPickers) {
  makeMainDialog();
  // "./" is what the own picker returns when cancelled and "" is what the platform picker returns,
  // as the picker tests show. Neither opens a tab, and oEditor stays NIL.
  for (const char* name : {"./", ""}) {
    app::openFile(str(name));
    EXPECT_EQ(folder()->count(), 0);
    EXPECT_TRUE(app::state().oEditor.isNil());
  }
}

TEST_F(Editor, NewDocumentGetsTheTemplate) {
  makeMainDialog();
  // A NIL name opens noname.prg with the template, its lines joined by eol().
  app::openFile(Value());
  ASSERT_EQ(folder()->count(), 1);
  EXPECT_EQ(tabText(0), "noname.prg");
  const std::string& nl = app::eol();
  EXPECT_EQ(currentText(), "#include \"Lumenkite.ch\"" + nl + nl + "function Main()" + nl + nl + "   local oDlg" +
                               nl + nl + "   DEFINE DIALOG oDlg" + nl + nl + "   ACTIVATE DIALOG oDlg CENTERED" + nl +
                               nl + "return nil");
  // The template's one function head is listed at once.
  EXPECT_EQ(rows(), std::vector<std::string>{"function Main()"});
  EXPECT_TRUE(app::state().oEditor.sameObj(xb::qt::wrap(tab(0))));
  EXPECT_EQ(xb::arr(app::state().aEditors)->items.size(), 1u);

  // Save creates it without a question; a second save asks to overwrite.
  ModalDriver d;
  // noname.prg does not exist yet, so the first save asks nothing and writes the text with one
  // 0x1A appended.
  app::saveFile();
  EXPECT_TRUE(d.seen().empty());
  EXPECT_EQ(readFile("noname.prg"), currentText() + "\x1A");
  // The Yes is queued before the second save, for its overwrite question.
  d.press("Yes");
  app::saveFile();
  ASSERT_EQ(d.seen().size(), 1u);
  EXPECT_EQ(d.seen()[0].title, "Attention");
  EXPECT_EQ(d.seen()[0].text, "File noname.prg already exists" + nl + "Do you want to overwrite it ?");
}

TEST_F(Editor, EndOfFileByteDroppedOnReadAndWrittenOnce) {
  // A single trailing 0x1A is dropped on reading and written back once.
  writeFile("eof.prg", "line\r\n\x1A");
  writeFile("two.prg", "x\x1A\x1A");
  makeMainDialog();
  app::openFile(str("eof.prg"));
  EXPECT_EQ(currentText(), "line\r\n");
  ModalDriver d;
  d.press("Yes");
  app::saveFile();
  EXPECT_EQ(readFile("eof.prg"), "line\r\n\x1A");
  app::openFile(str("two.prg"));
  // Only one trailing byte is dropped, so the second 0x1A stays in the text.
  EXPECT_EQ(currentText(), "x\x1A");
  // empty.prg does not exist, yet opening it gives a tab. Saving it asks nothing and writes the
  // end-of-file byte alone.
  app::openFile(str("empty.prg"));
  setCurrentText("");
  app::saveFile();
  EXPECT_EQ(readFile("empty.prg"), "\x1A");
}

TEST_F(Editor, SaveQuestionsInEveryOrder) {
  const std::string nl = app::eol();
  struct Case {
    std::function<void(ModalDriver&)> answers;
    std::string original, copy;   // what doc.prg and other.prg hold afterwards ("-" = absent)
    std::string tab;
    const char* lastText;
  } cases[] = {
      {[](ModalDriver& d) { d.press("Yes"); }, "new\x1A", "-", "doc.prg", nullptr},
      {[](ModalDriver& d) { d.press("No").press("No"); }, "old", "-", "doc.prg", nullptr},
      {[](ModalDriver& d) { d.press("No").press("Yes").press("Cancel"); }, "old", "-", "doc.prg", nullptr},
      {[](ModalDriver& d) { d.press("No").press("Yes").escape(); }, "old", "-", "doc.prg", nullptr},
      {[](ModalDriver& d) { d.press("No").press("Yes").type("taken.prg").press("Ok").press("OK"); }, "old", "-",
       "doc.prg", "That file already exists"},
      {[](ModalDriver& d) { d.press("No").press("Yes").type(" other.prg ").press("Ok"); }, "old", "new\x1A",
       "other.prg", nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh module state and fresh files, so no tab or editor carries over
    // from the previous case.
    app::resetState();
    std::filesystem::remove("other.prg");
    writeFile("doc.prg", "old");
    writeFile("taken.prg", "taken");
    makeMainDialog();
    app::openFile(str("doc.prg"));
    setCurrentText("new");
    ModalDriver d;
    c.answers(d);
    app::saveFile();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(readFile("doc.prg"), c.original);
    EXPECT_EQ(std::filesystem::exists("other.prg") ? readFile("other.prg") : "-", c.copy);
    EXPECT_EQ(readFile("taken.prg"), "taken");
    EXPECT_EQ(tabText(0), c.tab);
    // The tab widget's cFileName must agree with the tab text after every case.
    EXPECT_EQ(app::send(xb::qt::wrap(tab(0)), "cFileName").str(), c.tab);
    if (c.lastText) EXPECT_EQ(d.seen().back().text, c.lastText);
  }
}

TEST_F(Editor, SaveAsIntoSubFolderTitlesTabAsTyped) {
  std::filesystem::create_directory("sub");
  writeFile("doc.prg", "old");
  makeMainDialog();
  app::openFile(str("doc.prg"));
  ModalDriver d;
  d.press("No").press("Yes").type("sub/new.prg").press("Ok");
  app::saveFile();
  // The tab keeps the name as it was typed, folder included.
  EXPECT_EQ(tabText(0), "sub/new.prg");
  EXPECT_EQ(readFile("sub/new.prg"), "old\x1A");
  // Reopening with a leading "./" gives the same title as the saved tab.
  app::openFile(str("./sub/new.prg"));
  EXPECT_EQ(tabText(1), "sub/new.prg");
}

TEST_F(Editor, FailedSaveReportsAndKeepsTheOldFile) {
  // The disk "fills up" after 8 bytes: the new text cannot be written whole.
  writeFile("doc.prg", "the old text\x1A");
  makeMainDialog();
  app::openFile(str("doc.prg"));
  setCurrentText(std::string(4096, 'n'));
  rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the limit raises SIGXFSZ, which would end the process, so it is ignored and the
  // write fails with an error instead. The limit and the handler are restored straight after the
  // save.
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &small);
  ModalDriver d;
  d.press("Yes").press("OK");
  app::saveFile();
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previousHandler);
  // Two boxes appear: the overwrite question, then the failure naming doc.prg.
  ASSERT_EQ(d.seen().size(), 2u);
  EXPECT_NE(d.seen()[1].text.find("doc.prg"), std::string::npos) << d.seen()[1].text;
  EXPECT_EQ(readFile("doc.prg"), "the old text\x1A");
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(".")) left.push_back(e.path().filename().string());
  // The directory is expected to hold doc.prg alone, so any file made during the failed write must
  // be gone.
  EXPECT_EQ(left, std::vector<std::string>{"doc.prg"}) << "no temporary file is left";

  // Into a folder that does not exist: reported, and the tab keeps its name.
  ModalDriver d2;
  // No to overwrite, Yes to another name, then the name under a missing folder, and OK to the
  // failure box.
  d2.press("No").press("Yes").type("missing/x.prg").press("Ok").press("OK");
  app::saveFile();
  EXPECT_NE(d2.seen().back().text.find("missing/x.prg"), std::string::npos) << describe(d2.seen());
  EXPECT_EQ(tabText(0), "doc.prg");
}

TEST_F(Editor, ClosingTabsMovesTheCurrentEditor) {
  writeFile("a.prg", "function A()\n");
  writeFile("b.prg", "function B()\n");
  writeFile("c.prg", "function C()\n");
  makeMainDialog();
  for (const char* n : {"a.prg", "b.prg", "c.prg"}) app::openFile(str(n));
  // Closes the middle tab. Which neighbour becomes current is left to QTabWidget, so the list is
  // checked against whichever editor that is.
  folder()->setCurrentIndex(1);
  app::closeFile();
  ASSERT_EQ(folder()->count(), 2);
  EXPECT_TRUE(app::state().oEditor.sameObj(xb::qt::wrap(folder()->currentWidget())));
  EXPECT_EQ(rows(), std::vector<std::string>{app::send(app::state().oEditor, "cFileName").str() == "c.prg"
                                                 ? "function C()"
                                                 : "function A()"});
  app::closeFile();
  app::closeFile();
  EXPECT_EQ(folder()->count(), 0);
  EXPECT_TRUE(app::state().oEditor.isNil());
  EXPECT_EQ(functionList()->count(), 0);
  EXPECT_EQ(xb::arr(app::state().aFuncLines)->items.size(), 0u);
  // Closing removes tabs but not the entries in aEditors, so all three remain.
  EXPECT_EQ(xb::arr(app::state().aEditors)->items.size(), 3u) << "closed editors stay referenced";
  // Closing with no tab open, and saving then, both do nothing.
  app::closeFile();
  ModalDriver d;
  app::saveFile();
  EXPECT_TRUE(d.seen().empty()) << "saving with no tab does nothing";
}

TEST_F(Editor, PhoneModeLeavesNoFunctionList) {
  makeMainDialog(true);
  app::openFile(Value());
  // In phone mode aFuncLines is left NIL after opening a document.
  EXPECT_TRUE(app::state().aFuncLines.isNil());
}

TEST_F(Editor, OwnPickerWalksFolders) {
  std::filesystem::create_directories("sub/deeper");
  writeFile("sub/inner.prg", "");
  writeFile("tutor01.prg", "");
  writeFile("tutor02.prg", "");
  writeFile(".hidden.prg", "");
  std::filesystem::create_directory(".hiddendir");
  struct Case { std::function<void(ModalDriver&)> answers; Value start; std::string result; } cases[] = {
      {[](ModalDriver& d) { d.press("Cancel"); }, Value(), "./"},
      {[](ModalDriver& d) { d.escape(); }, Value(), "./"},
      {[](ModalDriver& d) { d.close(); }, Value(), "./"},
      {[](ModalDriver& d) { d.clickRow("tutor01.prg").clickRow("tutor02.prg").press("Ok"); }, Value(), "./tutor02.prg"},
      {[](ModalDriver& d) { d.clickRow("sub").press("Ok").clickRow("inner.prg").press("Ok"); }, Value(), "./sub/inner.prg"},
      {[](ModalDriver& d) { d.clickRow("sub").press("Ok").press("Cancel"); }, Value(), "./"},
      {[](ModalDriver& d) { d.press("Ok").clickRow("sub").press("Ok").clickRow("..").press("Ok").clickRow("tutor01.prg").press("Ok"); },
       Value(), "./sub/../tutor01.prg"},
      {[](ModalDriver& d) { d.clickRow("inner.prg").press("Ok"); }, str("sub/"), "sub/inner.prg"},
  };
  for (const auto& c : cases) {
    ModalDriver d;
    c.answers(d);
    Value r = app::call("SELFILE", {c.start});
    EXPECT_EQ(r.str(), c.result);
    EXPECT_TRUE(d.done());
    EXPECT_FALSE(d.failed());
    ASSERT_FALSE(d.seen().empty());
    EXPECT_EQ(d.seen()[0].title, "Select a file");
  }
  auto entries = app::folderEntries("./");
  auto has = [&](const char* n) { return std::find(entries.begin(), entries.end(), n) != entries.end(); };
  EXPECT_TRUE(has("tutor01.prg"));
  EXPECT_TRUE(has("sub"));
  EXPECT_TRUE(has(".hiddendir"));
  // Hidden files are left out, but hidden folders are listed.
  EXPECT_FALSE(has(".hidden.prg"));
}

TEST_F(Editor, PlatformPickerStartsInTheCurrentDirectory) {
  makeMainDialog();
  ModalDriver d;
  QString seenDir;
  d.step([&](QWidget* w) {
    if (auto* fd = qobject_cast<QFileDialog*>(w)) seenDir = fd->directory().absolutePath();
    // Rejecting the platform dialog gives an empty string.
    qobject_cast<QDialog*>(w)->reject();
    return true;
  });
  Value r = app::call("QSELFILE");
  EXPECT_EQ(r.str(), "");
  ASSERT_EQ(d.seen().size(), 1u);
  EXPECT_EQ(d.seen()[0].title, "Open Files Source/Header");
  EXPECT_EQ(seenDir.toStdString(), std::filesystem::current_path().string());
}

TEST_F(Editor, FunctionHeadsTable) {
  std::vector<std::string> lines = {
      "#include \"x.ch\"",                 // 1
      "function Zeta()",                  // 2
      "   local x",                       // 3
      "return nil",                       // 4
      "\tPROCEDURE Alpha",                // 5
      "   x := 1",                        // 6
      "   RETURN",                        // 7
      "   y := 2",                        // 8
      "static function Helper()",         // 9
      "static x := 1",                    // 10
      "static",                           // 11
      "CLASS TThing",                     // 12
      "   METHOD New()",                  // 13
      "   METHOD Size() INLINE 1",        // 14
      "   method Gone() virtual",         // 15
      "ENDCLASS",                         // 16
      "METHOD New() CLASS TThing",        // 17
      "return Self",                      // 18
      "#xcommand FOO => BAR",             // 19
      "HB_FUNC( NATIVE )\r\n",            // 20
      "{",                                // 21
      "}\r\n",                            // 22
      "func",                             // 23
      "fun x",                            // 24
      "function\tTabbed()",               // 25
      "static  function Spaced()",        // 26
      "function MethodLike()",            // 27
      "FUNCTION Beta()",                  // 28
  };
  // Heads are trimmed of leading blanks and tabs and of a trailing CR LF. They are sorted
  // ascending without regard to case. Start and end are line numbers counted from 1.
  auto entries = app::scanFunctions(lines);
  std::vector<std::tuple<std::string, int, int>> got;
  for (const auto& e : entries) got.emplace_back(e.text, e.start, e.end);
  std::vector<std::tuple<std::string, int, int>> expected = {
      {"#xcommand FOO => BAR", 19, 19},
      {"CLASS TThing", 12, 12},
      {"func", 23, 23},
      {"function\tTabbed()", 25, 25},   // a tab sorts before a blank
      {"FUNCTION Beta()", 28, 28},
      {"function Zeta()", 2, 4},
      {"HB_FUNC( NATIVE )", 20, 22},
      {"method Gone() virtual", 15, 15},
      {"METHOD New() CLASS TThing", 17, 18},
      {"METHOD Size() INLINE 1", 14, 14},
      {"PROCEDURE Alpha", 5, 7},
      {"static  function Spaced()", 26, 26},
      {"static function Helper()", 9, 9},
  };
  EXPECT_EQ(got, expected);
}

TEST_F(Editor, FunctionListSortsAndFollowsTheEditor) {
  writeFile("s.prg", "function B()\nreturn nil\n\nfunction A()\nreturn 1\n");
  makeMainDialog();
  app::openFile(str("s.prg"));
  // Rows come sorted, and aFuncLines follows the same order.
  EXPECT_EQ(rows(), (std::vector<std::string>{"function A()", "function B()"}));
  xb::ArrObj* pairs = xb::arr(app::state().aFuncLines);
  ASSERT_EQ(pairs->items.size(), 2u);
  EXPECT_EQ(xb::arr(pairs->items[0])->items[0].asInt(), 4);
  EXPECT_EQ(xb::arr(pairs->items[0])->items[1].asInt(), 5);
}

}  // namespace

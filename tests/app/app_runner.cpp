// The runner: empty texts, compile failures, the error report and its
// break, nested runs, console output and the compiler-output hooks.
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTextEdit>
#include <QTimer>

#include "workbench_fixture.h"

using namespace lk::test;
using xb::Value;
namespace app = xb::app;

namespace {

// Adds to the workbench fixture a console maker and a splitter for multi-line report texts.
class Runner : public WorkbenchTest {
 protected:
  // A console pane as the tablet layout makes it.
  QTextEdit* makeConsole() {
    auto* pane = new QTextEdit();
    // Storing the pane in the workbench state is what lets ConsoleOut and the compiler-output
    // hooks write into it.
    app::state().oConsole = xb::qt::wrap(pane);
    return pane;
  }
  // Splits on the workbench's end-of-line text rather than on "\n". A trailing separator yields an
  // empty last element, and an empty text yields one empty element.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
      size_t nl = text.find(app::eol(), start);
      if (nl == std::string::npos) {
        out.push_back(text.substr(start));
        return out;
      }
      out.push_back(text.substr(start, nl - start));
      start = nl + app::eol().size();
    }
  }
};

TEST_F(Runner, EmptyTextsDoNothing) {
  // Texts holding only blanks, tabs and line breaks, and a nil script, must not open any box.
  for (const char* t : {"", "   ", " \t\r\n \n"}) {
    ModalDriver d;
    run(t);
    EXPECT_TRUE(d.seen().empty()) << "a box for " << t;
  }
  ModalDriver d;
  app::runScript(Value());
  EXPECT_TRUE(d.seen().empty());
}

TEST_F(Runner, TextsThatDoNotCompileSayErrorInCode) {
  writeFile("x.prg", "");
  // A statement before the first function, an include of a file that does not exist, and an
  // unclosed parameter list each give a single "Error in code" box titled Information.
  for (const char* t : {"? 1\nfunction Main()\nreturn nil\n",
                        "#include \"missing.ch\"\nfunction Main()\nreturn nil\n",
                        "function Main(\n"}) {
    ModalDriver d;
    d.press("OK");
    run(t);
    ASSERT_EQ(d.seen().size(), 1u) << t;
    EXPECT_EQ(d.seen()[0].text, "Error in code");
    EXPECT_EQ(d.seen()[0].title, "Information");
  }
}

TEST_F(Runner, MainBecomesUnderscoreMain) {
  ModalDriver d;
  d.press("OK").press("OK");
  // Main is renamed __Main, so ProcName( 0 ) reports "__MAIN". The renaming also reaches inside
  // string literals, as the second box shows.
  run("function Main()\n   MsgInfo( ProcName( 0 ) )\n   MsgInfo( \"Main Main\" )\nreturn nil\n");
  ASSERT_EQ(d.seen().size(), 2u);
  EXPECT_EQ(d.seen()[0].text, "__MAIN");
  EXPECT_EQ(d.seen()[1].text, "__Main __Main");
}

TEST_F(Runner, ReportOfAnArgumentError) {
  Value before = xb::errorBlock();
  ModalDriver d;
  d.press("OK");
  // The title carries the script's own line number, 3. The report's lines are: the description,
  // the operation, "Args:", one "[   n] = type T, value: v" line per argument with its index
  // right-aligned in four columns, two empty lines, then "Called from: " lines. The last line is
  // not checked, because the loop stops one short of the end.
  run("function Main()\n   local x := \"abc\"\n   x := x + 1\n   MsgInfo( \"not reached\" )\nreturn nil\n");
  ASSERT_EQ(d.seen().size(), 1u);
  EXPECT_EQ(d.seen()[0].title, "Error at line: 3");
  auto l = lines(d.seen()[0].text);
  ASSERT_GE(l.size(), 7u);
  EXPECT_EQ(l[0], "Argument error");
  EXPECT_EQ(l[1], "+");
  EXPECT_EQ(l[2], "Args:");
  EXPECT_EQ(l[3], "[   1] = type C, value: abc");
  EXPECT_EQ(l[4], "[   2] = type N, value: 1");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[6], "");
  for (size_t i = 7; i + 1 < l.size(); ++i) EXPECT_EQ(l[i].rfind("Called from: ", 0), 0u) << l[i];
  // After the run, the error block in force before it must be in place again.
  EXPECT_TRUE(xb::errorBlock().sameObj(before)) << "the previous handler is back";

  // A second run of the same text behaves as the first.
  ModalDriver again;
  again.press("OK");
  // Running the same text a second time must give the identical report, so the first run left no
  // state behind.
  run("function Main()\n   local x := \"abc\"\n   x := x + 1\n   MsgInfo( \"not reached\" )\nreturn nil\n");
  ASSERT_EQ(again.seen().size(), 1u) << describe(again.seen());
  EXPECT_EQ(again.seen()[0].text, d.seen()[0].text);
}

TEST_F(Runner, ReportWithoutArgumentsAndWithAnEmptyArray) {
  // With no Args at all, the "Args:" header is left out. With an empty array, the header is shown
  // with no entries under it. Both cases are followed by the two empty lines.
  struct Case { const char* args; std::vector<std::string> head; } cases[] = {
      {"", {"Oops", "OPX", "", ""}},
      {"e:Args := {}\n", {"Oops", "OPX", "Args:", "", ""}},
  };
  for (const auto& c : cases) {
    ModalDriver d;
    d.press("OK");
    run(std::string("function Main()\n   local e := ErrorNew()\n   e:Description := \"Oops\"\n"
                    "   e:Operation := \"OPX\"\n   ") + c.args + "   Eval( ErrorBlock(), e )\nreturn nil\n");
    ASSERT_EQ(d.seen().size(), 1u);
    auto l = lines(d.seen()[0].text);
    ASSERT_GE(l.size(), c.head.size());
    for (size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(l[i], c.head[i]) << i;
  }
}

TEST_F(Runner, ErrorInLibraryFunctionReportsLineZero) {
  ModalDriver d;
  d.press("OK");
  run("function Main()\n   local n := 5\n   ? SubStr( n, 1 )\nreturn nil\n");
  ASSERT_EQ(d.seen().size(), 1u);
  EXPECT_EQ(d.seen()[0].title, "Error at line: 0");
  EXPECT_EQ(lines(d.seen()[0].text)[0], "Argument error");
  EXPECT_EQ(lines(d.seen()[0].text)[1], "SUBSTR");
}

TEST_F(Runner, ScriptCatchesItsOwnErrorAndGoesOn) {
  ModalDriver d;
  d.press("OK").press("OK").press("OK");
  // The report box still appears for an error inside BEGIN SEQUENCE. Answering it breaks into
  // RECOVER, and the script then goes on past END SEQUENCE, giving three boxes in all.
  run("function Main()\n   BEGIN SEQUENCE\n      ? 1 + \"a\"\n   RECOVER\n      MsgInfo( \"recovered\" )\n"
      "   END SEQUENCE\n   MsgInfo( \"after\" )\nreturn nil\n");
  ASSERT_EQ(d.seen().size(), 3u);
  EXPECT_EQ(lines(d.seen()[0].text)[0], "Argument error");
  EXPECT_EQ(d.seen()[1].text, "recovered");
  EXPECT_EQ(d.seen()[2].text, "after");
}

TEST_F(Runner, PrivateFunctionsAreRefusedAtLoad) {
  // Calling either of these private functions is refused when the script loads. Only the report is
  // shown, and its second line names the function in upper case; the "ran" box before the call
  // never appears, so no line executed.
  for (const char* name : {"DoBreak", "ReadFiles"}) {
    ModalDriver d;
    d.press("OK");
    run(std::string("function Main()\n   MsgInfo( \"ran\" )\n   ") + name + "( nil )\nreturn nil\n");
    ASSERT_EQ(d.seen().size(), 1u) << name << ": the report only, no line of the script ran";
    auto l = lines(d.seen()[0].text);
    EXPECT_EQ(l[0].rfind("Unknown or unregistered", 0), 0u) << l[0];
    EXPECT_EQ(l[1], xb::app::allTrim(name) == "DoBreak" ? "DOBREAK" : "READFILES");
  }
}

TEST_F(Runner, ConsoleOutAppendsOneLinePerValue) {
  QTextEdit* pane = makeConsole();
  pane->setPlainText("before\n");
  const std::string nl = app::eol();
  // Each element is written as its display text followed by one end-of-line, appended after what
  // the pane already holds. An empty array writes nothing.
  app::call("CONSOLEOUT", {[] {
              Value a = xb::newArray();
              for (Value v : {Value::integer(1), str("abc"), Value::logical(true), Value(), xb::newArray(3)})
                xb::arr(a)->items.push_back(v);
              return a;
            }()});
  EXPECT_EQ(pane->toPlainText().toStdString(),
            "before\n1" + nl + "abc" + nl + ".T." + nl + "nil" + nl + "{ ... } Len: 3" + nl);
  app::call("CONSOLEOUT", {xb::newArray()});
  EXPECT_EQ(pane->toPlainText().toStdString(),
            "before\n1" + nl + "abc" + nl + ".T." + nl + "nil" + nl + "{ ... } Len: 3" + nl);
}

TEST_F(Runner, ConsoleErrorsAsTheEngineGivesThem) {
  struct Case { bool console; const char* call; const char* description; const char* operation; } cases[] = {
      {false, "ConsoleOut( { 1 } )", "No exported method", "TOPLAINTEXT"},
      {true, "ConsoleOut( 5 )", "Argument error", "AEVAL"},
      {true, "ConsoleOut( { 1, { => }, 2 } )", "Argument error", "+"},
  };
  for (const auto& c : cases) {
    // resetState drops the console, so the first case runs with no pane. Its call on the missing
    // console reports "No exported method" for TOPLAINTEXT. A number passed instead of an array
    // fails in AEVAL, and a hash inside the array fails at "+" after the values before it were
    // written.
    app::resetState();
    QTextEdit* pane = c.console ? makeConsole() : nullptr;
    ModalDriver d;
    d.press("OK");
    run(std::string("function Main()\n   ") + c.call + "\nreturn nil\n");
    ASSERT_EQ(d.seen().size(), 1u) << c.call;
    auto l = lines(d.seen()[0].text);
    EXPECT_EQ(l[0], c.description);
    EXPECT_EQ(l[1], c.operation);
    if (pane && std::string(c.operation) == "+")
      EXPECT_EQ(pane->toPlainText().toStdString(), "1" + app::eol()) << "values before the hash stay";
  }
}

TEST_F(Runner, NestedRunDuringConsoleOutput) {
  QTextEdit* pane = makeConsole();
  Value before = xb::errorBlock();
  // The inner text's start function has a name of its own: a second module
  // defining __Main would bind to the outer run's function.
  QTimer::singleShot(0, [this] { run("function Inner()\n   ConsoleOut( { \"inner\" } )\nreturn nil\n"); });
  run("function Main()\n   ConsoleOut( { \"outer 1\" } )\n   ConsoleOut( { \"outer 2\" } )\nreturn nil\n");
  const std::string nl = app::eol();
  EXPECT_EQ(pane->toPlainText().toStdString(), "outer 1" + nl + "inner" + nl + "outer 2" + nl);
  // Both nested runs must leave the error block as it was before them.
  EXPECT_TRUE(xb::errorBlock().sameObj(before));
}

TEST_F(Runner, OutErrFuncMovesTheEditorAndWrites) {
  QTextEdit* pane = makeConsole();
  auto* sci = new QsciScintilla();
  sci->setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n");
  app::state().oEditor = xb::qt::wrap(sci);
  const std::string nl = app::eol();
  // {SOURCE} is replaced by the editor's file name. When ".prg" follows it, the name keeps its own
  // ".prg", so "{SOURCE}.prg(12)" gives "tutor01.prg(12)"; otherwise the extension is dropped
  // ("tutor01 plain"). The cursor then moves to the first parenthesised number minus one: 12 gives
  // 11, and "test (2).prg" gives 1. With no number it goes to 0, and a message without {SOURCE}
  // leaves the cursor where it was.
  struct Case { const char* file; const char* message; const char* written; int line; } cases[] = {
      {"tutor01.prg", "{SOURCE}.prg(12) Error E0030", "tutor01.prg(12) Error E0030", 11},
      {"tutor01.prg", "no source here (3)", "no source here (3)", -1},
      {"test (2).prg", "{SOURCE}.prg(9) x", "test (2).prg(9) x", 1},
      {"tutor01.prg", "{SOURCE} plain", "tutor01 plain", 0},
  };
  for (const auto& c : cases) {
    pane->clear();
    sci->setCursorPosition(5, 0);
    app::send(app::state().oEditor, "_cFileName", {str(c.file)});
    app::call("OUTERRFUNC", {str(c.message)});
    EXPECT_EQ(pane->toPlainText().toStdString(), std::string(c.written) + nl);
    int line = -1, index = -1;
    sci->getCursorPosition(&line, &index);
    EXPECT_EQ(line, c.line < 0 ? 5 : c.line) << c.message;
  }
  EXPECT_TRUE(app::call("OUTSTDFUNC", {str("anything")}).isNil());
}

}  // namespace

namespace {

// While a script's MsgInfo box is open, the script's other threads run: the
// box is closed only once a counting thread has gone far on (or at a bound).
TEST_F(Runner, ScriptThreadsRunWhileAMessageBoxIsOpen) {
  // Polls every 5 ms. Only once the script's box is visible does it read the script's counter
  // through BOXCOUNT.
  int64_t first = -1, last = -1;
  int ticks = 0;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    last = xb::callFunction("BOXCOUNT").asInt();
    if (first < 0) first = last;
    // The box is closed once the counter has moved 200000 past its first reading, or after 4000
    // polls, about 20 seconds at 5 ms. The assertion below then tells the two apart.
    if (last - first >= 200000 || ++ticks > 4000) {
      poll.stop();
      box->button(QMessageBox::Ok)->click();
    }
  });
  poll.start();
  // After the box closes, the script sets s_stop and joins the counting thread, so the run ends
  // only when that thread has stopped.
  run("static s_n := 0, s_stop := .F.\n"
      "function Main()\n   local h := hb_threadStart( @Counter() )\n"
      "   MsgInfo( \"open\" )\n   s_stop := .T.\n   hb_threadJoin( h )\nreturn nil\n"
      "function BoxCount()\nreturn s_n\n"
      "static function Counter()\n   do while ! s_stop\n      s_n++\n   enddo\nreturn nil\n");
  EXPECT_GE(last - first, 200000) << "the thread did not count while the box was open";
}

}  // namespace

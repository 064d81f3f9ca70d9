// The host API: message and input boxes, display texts, the class
// extensions, colours, desktop and file-name helpers.
#include <Qsci/qsciscintilla.h>
#include <QScreen>
#include <QTextEdit>
#include <cstdlib>

#include "vm/hash.h"

#include "workbench_fixture.h"

using namespace lk::test;
using xb::Value;
namespace app = xb::app;

namespace {

// An empty subclass of WorkbenchTest, so this file's tests report under a suite name of their own
// while sharing the workbench fixture.
class HostApi : public WorkbenchTest {};

// Builds a script array by pushing each value onto the new array's items in the given order, so a
// test can set the length it needs; display texts show only that length.
Value arrayOf(std::initializer_list<Value> items) {
  Value a = xb::newArray();
  for (const auto& v : items) xb::arr(a)->items.push_back(v);
  return a;
}

// Each case pairs a value with the text shown for it. Arrays show their length only, even when
// empty. A date prints as month/day/two-digit year, so 9 February 2024 gives "02/09/24".
TEST_F(HostApi, DisplayTextOfEveryKind) {
  Value h = xb::hashes::newHash();
  struct Case { Value v; Value expected; } cases[] = {
      {Value::logical(true), str(".T.")},
      {Value::logical(false), str(".F.")},
      {Value(), str("nil")},
      {Value::integer(1024), str("1024")},
      {Value::number(3.5, 0, 1), str("3.5")},
      {arrayOf({Value(), Value(), Value()}), str("{ ... } Len: 3")},
      {xb::newArray(), str("{ ... } Len: 0")},
      {str("Ok!"), str("Ok!")},
      {Value::date(xb::julianFromYmd(2024, 2, 9)), str("02/09/24")},
  };
  // Both sides go through str(), since each expected text is itself a script string.
  for (const auto& c : cases) EXPECT_EQ(app::displayText(c.v).str(), c.expected.str());
  // A hash has no text of its own here: the very same object is returned, not a copy or a string.
  EXPECT_TRUE(app::displayText(h).sameObj(h)) << "a hash comes back unchanged";
  Value block = xb::newNativeBlock([](xb::Ctx&) {}, "TEST");
  EXPECT_EQ(app::displayText(block).str(), "{ || ... }");
  Value dialog = xb::qt::wrap(new QDialog());
  // A wrapped Qt object shows its class name in upper case followed by " object".
  EXPECT_EQ(app::displayText(dialog).str(), "QDIALOG object");
}

// Only nil is replaced by the second argument: a false logical and an empty string both come back
// as given.
TEST_F(HostApi, IfNilReplacesOnlyNil) {
  EXPECT_FALSE(app::call("IFNIL", {Value::logical(false), Value::logical(true)}).asBool());
  EXPECT_EQ(app::call("IFNIL", {Value(), Value::integer(80)}).asInt(), 80);
  EXPECT_EQ(app::call("IFNIL", {str(""), str("x")}).str(), "");
}

TEST_F(HostApi, InformationBoxShowsDisplayTextAndTitle) {
  // A nil title falls back to "Information", but an empty string is kept as the title. The shown
  // text is always the message's display text.
  struct Case { Value message, title; std::string text, shownTitle; } cases[] = {
      {Value::logical(true), Value(), ".T.", "Information"},
      {Value(), Value(), "nil", "Information"},
      {arrayOf({Value(), Value(), Value()}), str("Mine"), "{ ... } Len: 3", "Mine"},
      {str("x"), str(""), "x", ""},
  };
  for (const auto& c : cases) {
    // A fresh driver for each case, so seen() holds only that call's box. The answer is queued
    // before the call because the box is modal and blocks until it is answered.
    ModalDriver d;
    d.press("OK");
    app::call("MSGINFO", {c.message, c.title});
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(d.seen()[0].text, c.text);
    EXPECT_EQ(d.seen()[0].title, c.shownTitle);
    EXPECT_EQ(d.seen()[0].buttons, std::vector<std::string>{"OK"});
  }
}

TEST_F(HostApi, YesNoIsTrueOnlyForYes) {
  // Only the Yes button gives true. Escape and closing the window both count as No.
  struct Case { std::function<void(ModalDriver&)> answer; bool expected; } cases[] = {
      {[](ModalDriver& d) { d.press("Yes"); }, true},
      {[](ModalDriver& d) { d.press("No"); }, false},
      {[](ModalDriver& d) { d.escape(); }, false},
      {[](ModalDriver& d) { d.close(); }, false},
  };
  for (const auto& c : cases) {
    ModalDriver d;
    c.answer(d);
    Value r = app::call("MSGYESNO", {str("Sure ?")});
    EXPECT_EQ(r.asBool(), c.expected);
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(d.seen()[0].title, "Question");
    EXPECT_FALSE(d.seen()[0].unexpected);
  }
}

TEST_F(HostApi, InputBoxResultsForEachWayOfClosing) {
  // With a nil value the edit field starts as 200 blanks. Ok returns the field with spaces cut
  // from both ends, so untouched blanks give "" and "  name  " gives "name". Tabs are not cut at
  // the front, so "\tname\t" gives "name\t". Cancel gives nil, while Escape and closing give back
  // the value passed in unchanged: 200 blanks, or the integer 5.
  const std::string blanks(200, ' ');
  struct Case {
    Value value;
    std::function<void(ModalDriver&)> answer;
    std::string field;
    Value expected;
  } cases[] = {
      {Value(), [](ModalDriver& d) { d.press("Ok"); }, blanks, str("")},
      {Value(), [](ModalDriver& d) { d.escape(); }, blanks, str(blanks)},
      {Value::integer(5), [](ModalDriver& d) { d.press("Ok"); }, "5", str("5")},
      {Value::integer(5), [](ModalDriver& d) { d.press("Cancel"); }, "5", Value()},
      {Value::integer(5), [](ModalDriver& d) { d.escape(); }, "5", Value::integer(5)},
      {Value(), [](ModalDriver& d) { d.type("  name  ").press("Ok"); }, blanks, str("name")},
      {Value(), [](ModalDriver& d) { d.type("\tname\t").press("Ok"); }, blanks, str("name\t")},
      {Value(), [](ModalDriver& d) { d.close(); }, blanks, str(blanks)},
  };
  for (const auto& c : cases) {
    ModalDriver d;
    c.answer(d);
    Value r = app::call("MSGGET", {str("Name"), c.value});
    ASSERT_EQ(d.seen().size(), 1u);
    EXPECT_EQ(d.seen()[0].title, "Name");
    EXPECT_EQ(d.seen()[0].field, c.field);
    // Type letters are compared first because the expected result may be nil, a string or a
    // number. The contents are then checked only for the types that carry them.
    EXPECT_EQ(xb::valTypeLetter(r), xb::valTypeLetter(c.expected));
    if (c.expected.isString()) EXPECT_EQ(r.str(), c.expected.str());
    if (c.expected.isNumber()) EXPECT_EQ(r.asInt(), c.expected.asInt());
  }
}

TEST_F(HostApi, CenterFigures) {
  // Each position is half the leftover room, rounded down and never clamped. For example,
  // (1366-401)/2 = 482 and (728-300)/2 = 214, while a dialog wider than the screen gets
  // (1366-1400)/2 = -17.
  struct Case { int sw, sh, w, h, x, y; } cases[] = {
      {1366, 728, 401, 300, 482, 214},
      {1366, 728, 1400, 300, -17, 214},
      {800, 600, 400, 390, 200, 105},
  };
  for (const auto& c : cases) {
    auto [x, y] = app::centredPosition(c.sw, c.sh, c.w, c.h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // The added message on a live dialog, sent in lower case and with an argument.
  auto* dlg = new QDialog();
  Value o = xb::qt::wrap(dlg);
  dlg->resize(401, 300);
  // The added message is sent in lower case with an argument. The dialog must end up where the
  // pure function puts it for the available screen size.
  app::send(o, "center", {Value::logical(true)});
  auto [x, y] = app::centredPosition(app::screenWidth(), app::screenHeight(), dlg->width(), dlg->height());
  EXPECT_EQ(dlg->pos(), QPoint(x, y));
}

TEST_F(HostApi, EndClosesWithItsResult) {
  // The structured bindings are copied into plain locals before being captured, since a C++17
  // lambda cannot capture a structured binding. The step runs once exec has entered its modal
  // loop; a nil argument makes exec return 1, and an integer returns that integer.
  for (auto [arg, expected] : {std::pair{Value(), 1}, std::pair{Value::integer(2), 2}}) {
    auto* dlg = new QDialog();
    Value o = xb::qt::wrap(dlg);
    ModalDriver d;
    Value argument = arg;
    d.step([o, argument](QWidget*) {
      app::send(o, "End", {argument});
      return true;
    });
    EXPECT_EQ(dlg->exec(), expected);
  }
}

TEST_F(HostApi, AddedDataAndLineQueriesOfBothEditors) {
  Value sci = xb::qt::wrap(new QsciScintilla());
  Value plain = xb::qt::wrap(new QTextEdit());
  // Both editor kinds carry the added file-name data: nil until the underscore setter stores a
  // value, then that value.
  for (const Value& e : {sci, plain}) {
    EXPECT_TRUE(app::send(e, "cFileName").isNil());
    app::send(e, "_cFileName", {str("a.prg")});
    EXPECT_EQ(app::send(e, "cFileName").str(), "a.prg");
  }
  xb::qt::cast<QsciScintilla>(sci)->setText("one\r\ntwo\r\n");
  EXPECT_EQ(app::send(sci, "GetLineCount").asInt(), 3);
  EXPECT_EQ(app::send(sci, "GetLine", {Value::integer(1)}).str(), "one\r\n");
  app::send(sci, "GotoLine", {Value::integer(2)});
  int line = -1, index = -1;
  xb::qt::cast<QsciScintilla>(sci)->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(index, 0);

  struct Case { const char* text; int64_t count; int64_t n; std::string line; } cases[] = {
      {"a\nb", 2, 1, "a" + std::string(78, ' ')},
      {"a\nb", 2, 3, ""},
      {"", 1, 1, std::string(79, ' ')},
      {"", 1, 2, ""},
      {"a\n", 2, 2, ""},
      {"a\n\nb", 3, 2, std::string(79, ' ')},
      {"\tx", 1, 1, "    x" + std::string(74, ' ')},
      {"ab\tx", 1, 1, "ab  x" + std::string(74, ' ')},
      {"a\nb", 2, 0, ""},
  };
  for (const auto& c : cases) {
    xb::qt::cast<QTextEdit>(plain)->setPlainText(c.text);
    EXPECT_EQ(app::send(plain, "GetLineCount").asInt(), c.count) << c.text;
    EXPECT_EQ(app::send(plain, "GetLine", {Value::integer(c.n)}).str(), c.line) << c.text;
  }
  // A line longer than 79 columns comes back whole, not cut. Text returns the plain text with its
  // newline as stored.
  std::string longLine(100, 'x');
  xb::qt::cast<QTextEdit>(plain)->setPlainText(QString::fromStdString(longLine + "\nnext"));
  EXPECT_EQ(app::send(plain, "GetLine", {Value::integer(1)}).str(), longLine);
  EXPECT_EQ(app::send(plain, "Text").str(), longLine + "\nnext");
  // The Scintilla message is accepted by the plain editor too, and gives nil.
  EXPECT_TRUE(app::send(plain, "SendScintilla", {Value::integer(2024), Value::integer(0)}).isNil());
}

TEST_F(HostApi, PackedColoursAndWindowColours) {
  // Packing is r + g*256 + b*65536. For example, 200 + 100*256 = 25800, and grey 160 gives
  // 160*65793 = 10526880.
  struct Case { int r, g, b; int64_t packed; } cases[] = {
      {170, 0, 0, 170}, {255, 0, 0, 255}, {200, 100, 0, 25800}, {160, 160, 160, 10526880},
      {0, 0, 255, 16711680}, {255, 255, 255, 16777215},
  };
  for (const auto& c : cases) {
    Value packed = app::call("NRGB", {Value::integer(c.r), Value::integer(c.g), Value::integer(c.b)});
    EXPECT_EQ(packed.asInt(), c.packed);
    auto* w = new QDialog();
    Value o = xb::qt::wrap(w);
    app::call("WNDSETCOLOR", {o, packed});
    // WNDSETCOLOR unpacks the number back into the same colour. It sets that colour for both the
    // active and the inactive window role.
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(c.r, c.g, c.b));
    EXPECT_EQ(w->palette().color(QPalette::Inactive, QPalette::Window), QColor(c.r, c.g, c.b));
  }
}

TEST_F(HostApi, FileNameSplitting) {
  // The path table covers drive prefixes with and without a separator, mixed slashes, a trailing
  // separator and an empty string. Each expectation is the exact text the function returns for
  // that input.
  struct Case { const char* path; const char* noPath; } paths[] = {
      {"tutor01.prg", "tutor01.prg"}, {"c:\\windows\\notepad.exe", "notepad.exe"},
      {"c:\\work\\", "\\work\\"},     {"work\\", "work\\"},
      {"c:dialog.prg", "dialog.prg"}, {"./sub/dialog.prg", "sub/dialog.prg"},
      {"C:/work/dialog.prg", "/work/dialog.prg"}, {"c:\\work/dialog.prg", "work/dialog.prg"},
      {"", ""},
  };
  for (const auto& c : paths) EXPECT_EQ(app::call("CFILENOPATH", {str(c.path)}).str(), c.noPath) << c.path;
  // The extension is cut at the last dot, after leading path parts and surrounding spaces are
  // dropped. So "archive.tar.gz" keeps "archive.tar", ".prg" gives "", and "./a.b/dialog" gives
  // "a" because its last dot lies in a folder name.
  struct ExtCase { const char* path; const char* noExt; } exts[] = {
      {"tutor01.prg", "tutor01"}, {"c:\\windows\\notepad.exe", "notepad"},
      {"./sub/dialog.prg", "sub/dialog"}, {"C:/work/dialog.prg", "/work/dialog"},
      {"archive.tar.gz", "archive.tar"}, {"noname", "noname"}, {".prg", ""},
      {"  dialog.prg  ", "dialog"}, {"./a.b/dialog", "a"},
  };
  for (const auto& c : exts) EXPECT_EQ(app::call("CFILENOEXT", {str(c.path)}).str(), c.noExt) << c.path;
}

TEST_F(HostApi, FolderTest) {
  // The paths are relative, so they are resolved against the test's working directory. A trailing
  // slash or backslash is accepted, and a hidden folder counts. "s?b" is expected to match "sub",
  // while "*" alone gives false.
  std::filesystem::create_directory("sub");
  std::filesystem::create_directory(".hidden");
  writeFile("file.prg", "x");
  struct Case { const char* path; bool folder; } cases[] = {
      {"sub", true}, {"sub/", true}, {"sub\\", true}, {".hidden", true}, {"file.prg", false},
      {"missing", false}, {"s?b", true}, {"*", false},
  };
  for (const auto& c : cases) EXPECT_EQ(app::call("LISDIR", {str(c.path)}).asBool(), c.folder) << c.path;
}

TEST_F(HostApi, StandardLocationsFollowHome) {
  // HOME points at the test directory while the locations are asked for, then is restored or
  // unset. The data location is only checked to begin with home/.local/share, since rfind at
  // position 0 is a prefix test.
  const char* old = std::getenv("HOME");
  std::string home = dir().string();
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(app::call("PICTURESPATH").str(), home + "/Pictures");
  EXPECT_EQ(app::call("DOWNLOADLOCATION").str(), home + "/Downloads");
  EXPECT_EQ(app::call("DATALOCATION").str().rfind(home + "/.local/share", 0), 0u);
  if (old) setenv("HOME", old, 1);
  else unsetenv("HOME");
}

TEST_F(HostApi, MainDialogAndScreenSize) {
  makeMainDialog();
  // WNDMAIN returns the same object stored as the main dialog in the workbench state. The screen
  // sizes are the primary screen's available geometry, not its full size.
  EXPECT_TRUE(app::call("WNDMAIN").sameObj(app::state().oWndMain));
  EXPECT_EQ(app::call("SCREENWIDTH").asInt(), QGuiApplication::primaryScreen()->availableGeometry().width());
  EXPECT_EQ(app::call("SCREENHEIGHT").asInt(), QGuiApplication::primaryScreen()->availableGeometry().height());
}

}  // namespace

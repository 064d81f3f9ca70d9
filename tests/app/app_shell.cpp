// The shell: the style sheet, the two layouts with their buttons, the
// settings dialog and the start script.
#include <Qsci/qsciscintilla.h>
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <regex>

#include "workbench_fixture.h"

using namespace lk::test;
using xb::Value;
namespace app = xb::app;

namespace {

// Adds two button-lookup helpers and a main-dialog accessor to the workbench fixture, which
// already gives each test a fresh temporary directory and reset module state.
class Shell : public WorkbenchTest {
 protected:
  QDialog* mainDialog() const { return xb::qt::cast<QDialog>(app::state().oWndMain); }
  // Collects the captions of push buttons under w that would show if w were shown (isVisibleTo)
  // and that have text, in findChildren order. Hidden buttons, such as those of a collapsed phone
  // bar, and buttons without a caption are left out, and the tests compare against this order.
  static std::vector<std::string> visibleButtons(QWidget* w) {
    std::vector<std::string> out;
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->isVisibleTo(w) && !b->text().isEmpty()) out.push_back(b->text().toStdString());
    return out;
  }
  // Returns the first push button whose caption matches exactly, or nullptr when none does.
  static QPushButton* button(QWidget* w, const char* caption) {
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == caption) return b;
    return nullptr;
  }
};

// The style text from darkOrangeStyle must equal what the script call DARKORANGESTYLE returns. It
// is then split into rules, and both their order and a few bodies are checked.
TEST_F(Shell, StyleSheetRulesInOrder) {
  const std::string& css = app::darkOrangeStyle();
  EXPECT_EQ(css, std::string(app::call("DARKORANGESTYLE").str()));
  std::vector<std::string> selectors;
  // Group 1 is everything before a brace and group 2 is the body up to the closing brace. Neither
  // group may contain braces, so each match is one flat rule, and whitespace between rules lands
  // at the front of the next selector.
  std::regex rule(R"(([^{}]+)\{([^}]*)\})");
  std::map<std::string, std::string> bodies;
  for (auto it = std::sregex_iterator(css.begin(), css.end(), rule); it != std::sregex_iterator(); ++it) {
    // Trims only the ends, so "\nQWidget " becomes "QWidget" while "A, B" keeps its inner ", ".
    std::string sel = std::regex_replace((*it)[1].str(), std::regex(R"(^\s+|\s+$)"), "");
    selectors.push_back(sel);
    // Each run of whitespace becomes one space, so a body "\n  color: x;\n" becomes " color: x; ".
    // That is why the expected declarations below start and end with a space. A selector that
    // appears twice keeps only its later body.
    bodies[sel] = std::regex_replace((*it)[2].str(), std::regex(R"(\s+)"), " ");
  }
  const std::vector<std::string> expected = {
      "QToolTip", "QWidget", "QWidget:item:hover", "QWidget:item:selected", "QMenuBar::item",
      "QMenuBar::item:selected", "QMenuBar::item:pressed", "QMenu", "QMenu::item", "QMenu::item:selected",
      "QWidget:disabled", "QAbstractItemView", "QLineEdit", "QPushButton", "QPushButton:pressed", "QComboBox",
      "QComboBox:hover,QPushButton:hover", "QComboBox:on", "QComboBox QAbstractItemView", "QComboBox::drop-down",
      "QComboBox::down-arrow", "QGroupBox:focus", "QTextEdit:focus", "QScrollBar:horizontal",
      "QScrollBar::handle:horizontal", "QScrollBar::add-line:horizontal", "QScrollBar::sub-line:horizontal",
      "QScrollBar::right-arrow:horizontal, QScrollBar::left-arrow:horizontal",
      "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal", "QScrollBar:vertical",
      "QScrollBar::handle:vertical", "QScrollBar::add-line:vertical", "QScrollBar::sub-line:vertical",
      "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical",
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", "QTextEdit", "QPlainTextEdit",
      "QHeaderView::section", "QCheckBox:disabled", "QDockWidget::title",
      "QDockWidget::close-button, QDockWidget::float-button",
      "QDockWidget::close-button:hover, QDockWidget::float-button:hover",
      "QDockWidget::close-button:pressed, QDockWidget::float-button:pressed", "QMainWindow::separator",
      "QMainWindow::separator:hover", "QToolBar::handle", "QMenu::separator", "QProgressBar",
      "QProgressBar::chunk", "QTabBar::tab", "QTabWidget::pane", "QTabBar::tab:last",
      "QTabBar::tab:first:!selected", "QTabBar::tab:!selected", "QTabBar::tab:selected",
      "QTabBar::tab:!selected:hover", "QRadioButton::indicator:checked, QRadioButton::indicator:unchecked",
      "QRadioButton::indicator:checked", "QCheckBox::indicator", "QRadioButton::indicator",
      "QRadioButton::indicator:hover, QCheckBox::indicator:hover", "QCheckBox::indicator:checked",
      "QCheckBox::indicator:disabled, QRadioButton::indicator:disabled",
  };
  // Compares the whole ordered list, so a reordered, added or dropped rule fails here.
  EXPECT_EQ(selectors, expected);
  // Selectors whose whole normalized body is pinned exactly.
  struct { const char* selector; const char* declarations; } telling[] = {
      {"QToolTip", " border: 1px solid black; background-color: #ffa02f; padding: 1px; border-radius: 3px; opacity: 100; "},
      {"QWidget", " color: #b1b1b1; background-color: #323232; "},
      {"QTextEdit", " background-color: #242424; "},
      {"QToolBar::handle", " spacing: 3px; background: url(:/images/handle.png); "},
      {"QCheckBox::indicator:checked", " image:url(:imagescheckbox.png); "},
      {"QScrollBar:horizontal", " border: 1px solid #222222; background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
                                "stop: 0.0 #121212, stop: 0.2 #282828, stop: 1 #484848); height: 40px; margin: 0px 16px 0 16px; "},
  };
  // operator[] inserts an empty body for a missing selector, so a missing rule fails as a mismatch
  // against "" instead of crashing.
  for (const auto& t : telling) EXPECT_EQ(bodies[t.selector], t.declarations) << t.selector;
  // Only a fragment is pinned for these two rules, so other declarations in their bodies may
  // change freely.
  EXPECT_NE(bodies["QPushButton"].find("border-radius: 6; padding: 3px; font-size: 12px;"), std::string::npos);
  EXPECT_NE(bodies["QLineEdit"].find("border-style: solid; border: 1px solid #1e1e1e;"), std::string::npos);
}

// Drives the tablet window through a queued script of steps and button presses, records what it
// sees while the window is open, and checks the records after tabletMode returns.
TEST_F(Shell, TabletLayoutButtonsAndHandlers) {
  writeFile("tutor01.prg", "function Main()\n   ConsoleOut( { \"hi\" } )\nreturn nil\n\nfunction Other()\nreturn 1\n");
  // Its output "designer" is what the console must show after "Forms designer" is pressed.
  writeFile("designer.prg", "function Main()\n   ConsoleOut( { \"designer\" } )\nreturn nil\n");
  // The layout reads these two state values, so they must be set before tabletMode is called.
  app::state().oWndMain = xb::qt::wrap(new QDialog());
  app::state().lPhoneMode = Value::logical(false);
  auto& s = app::state();
  std::vector<std::string> bar, left, rowsAtStart, rowsAfterTabClick;
  int tabWidth = 0, caretLine = -1;
  std::string consoleAfterRun, consoleAfterClear, consoleAfterDesigner, title;
  ModalDriver d;
  // The first step runs while the window is open and captures the title, the folder width, the
  // function list rows and the button captions.
  d.step([&](QWidget* w) {
     title = w->windowTitle().toStdString();
     tabWidth = xb::qt::cast<QTabWidget>(s.oFolder)->width();
     auto* list = xb::qt::cast<QListWidget>(s.oFuncList);
     for (int i = 0; i < list->count(); ++i) rowsAtStart.push_back(list->item(i)->text().toStdString());
     // The top-level layout must be horizontal with three items: item 0 holds the left-side
     // buttons and item 1 the button bar.
     auto* layout = qobject_cast<QHBoxLayout*>(w->layout());
     if (!layout || layout->count() != 3) return false;
     bar = visibleButtons(layout->itemAt(1)->widget());
     left = visibleButtons(layout->itemAt(0)->widget());
     return true;
   })
      .press("Run")
      .step([&](QWidget*) {
        consoleAfterRun = xb::qt::cast<QTextEdit>(s.oConsole)->toPlainText().toStdString();
        return true;
      })
      .press("Clear")
      .step([&](QWidget*) {
        consoleAfterClear = xb::qt::cast<QTextEdit>(s.oConsole)->toPlainText().toStdString();
        return true;
      })
      .press("Forms designer")
      .step([&](QWidget*) {
        consoleAfterDesigner = xb::qt::cast<QTextEdit>(s.oConsole)->toPlainText().toStdString();
        return true;
      })
      .press("New")
      .step([&](QWidget*) {
        auto* folder = xb::qt::cast<QTabWidget>(s.oFolder);
        // Simulates a click on the first tab. The function list is expected to be rebuilt with the
        // same rows as at start.
        emit folder->tabBarClicked(0);
        auto* list = xb::qt::cast<QListWidget>(s.oFuncList);
        for (int i = 0; i < list->count(); ++i) rowsAfterTabClick.push_back(list->item(i)->text().toStdString());
        // Selecting row 1 ("function Other()") and emitting itemClicked must move the editor caret
        // to that function. getCursorPosition reports a zero-based line.
        list->setCurrentRow(1);
        emit list->itemClicked(list->item(1));
        int index = 0;
        xb::qt::cast<QsciScintilla>(s.oEditor)->getCursorPosition(&caretLine, &index);
        return true;
      })
      .press("Exit");
  // The queued steps and presses play out while this call runs. Afterwards the driver must be
  // finished and must not have failed.
  app::tabletMode();
  EXPECT_TRUE(d.done());
  EXPECT_FALSE(d.failed());
  EXPECT_EQ(title, "Lumenkite");
  // The folder is 60% of the screen width, truncated; for example, 1280 gives 768.
  EXPECT_EQ(tabWidth, (int)(app::screenWidth() * 0.6));
  EXPECT_EQ(bar, (std::vector<std::string>{"New", "Open", "Save", "Close", "Copy", "Paste", "Run", "Setup", "Exit"}));
  EXPECT_EQ(left, (std::vector<std::string>{"Clear", "Forms designer"}));
  EXPECT_EQ(rowsAtStart, (std::vector<std::string>{"function Main()", "function Other()"}));
  EXPECT_EQ(consoleAfterRun, "hi" + app::eol());
  EXPECT_EQ(consoleAfterClear, "");
  EXPECT_EQ(consoleAfterDesigner, "designer" + app::eol());
  EXPECT_EQ(rowsAfterTabClick, rowsAtStart);
  EXPECT_EQ(caretLine, 4) << "function Other() starts on line 5";
  EXPECT_EQ(xb::qt::cast<QTabWidget>(s.oFolder)->count(), 2);
}

// An init.prg in the current directory replaces the main loop. Each case checks which windows the
// start script opened, and in what order.
TEST_F(Shell, StartScriptReplacesTheMainLoop) {
  writeFile("tutor01.prg", "function Main()\nreturn nil\n");
  // WNDMAIN in capitals: written WndMain it would become Wnd__Main before the compile.
  struct Case { const char* script; std::function<void(ModalDriver&)> answers; std::vector<std::string> texts; } cases[] = {
      {"function Main()\n   MsgInfo( \"start\" )\nreturn nil\n", [](ModalDriver& d) { d.press("OK"); }, {"start"}},
      {"function Main()\n   WNDMAIN():exec()\n   MsgInfo( \"after\" )\nreturn nil\n",
       [](ModalDriver& d) { d.press("Exit").press("OK"); }, {"", "after"}},
  };
  // The fixture resets state only once per test, so each case resets it again before writing its
  // own init.prg. In the second case the main window shows up with empty text, and after it closes
  // via Exit the script goes on to show "after".
  for (const auto& c : cases) {
    app::resetState();
    writeFile("init.prg", c.script);
    app::state().oWndMain = xb::qt::wrap(new QDialog());
    app::state().lPhoneMode = Value::logical(false);
    ModalDriver d;
    c.answers(d);
    app::tabletMode();
    EXPECT_TRUE(d.done());
    // ASSERT ends the test on a count mismatch, so the indexed loop below never reads past seen().
    ASSERT_EQ(d.seen().size(), c.texts.size()) << c.script << describe(d.seen());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_FALSE(d.seen()[i].unexpected);
      EXPECT_EQ(d.seen()[i].text, c.texts[i]);
    }
  }
}

// Takes three snapshots of the visible buttons: collapsed, expanded after More, and collapsed
// again after Less. The test then presses More again, because Exit only shows in the expanded bar.
TEST_F(Shell, PhoneLayoutMoreAndLess) {
  writeFile("tutor01.prg", "function Main()\nreturn nil\n");
  app::state().oWndMain = xb::qt::wrap(new QDialog());
  app::state().lPhoneMode = Value::logical(true);
  std::vector<std::vector<std::string>> states;
  auto record = [&](QWidget* w) {
    states.push_back(visibleButtons(w));
    return true;
  };
  ModalDriver d;
  d.step(record).press("More").step(record).press("Less").step(record).press("More").press("Exit");
  app::phoneMode();
  EXPECT_TRUE(d.done());
  ASSERT_EQ(states.size(), 3u);
  const std::vector<std::string> collapsed = {"Open", "Run", "More"};
  EXPECT_EQ(states[0], collapsed);
  // The expanded phone bar says "Settings" where the tablet bar says "Setup", and "Less" takes the
  // place of "More".
  EXPECT_EQ(states[1], (std::vector<std::string>{"New", "Open", "Save", "Close", "Copy", "Paste", "Run", "Settings",
                                                 "Exit", "Less"}));
  EXPECT_EQ(states[2], collapsed);
  // The first tab is named after the loaded tutor01.prg. The phone layout makes no function list,
  // so oFuncList stays nil.
  EXPECT_EQ(xb::qt::cast<QTabWidget>(app::state().oFolder)->tabText(0), "tutor01.prg");
  EXPECT_TRUE(app::state().oFuncList.isNil());
}

// Only Ok after unticking the box turns lScintilla off. Ok resizes the main dialog to the full
// screen, while Cancel or closing the window leaves it at 100x100.
TEST_F(Shell, SettingsDialogAnswers) {
  // One dialog is reused by every case. Each case resets it to 100x100, so a full-screen size can
  // only come from that case's answer.
  auto* main = new QDialog();
  app::state().oWndMain = xb::qt::wrap(main);
  struct Case { std::function<void(ModalDriver&)> answers; bool scintilla; bool resized; } cases[] = {
      {[](ModalDriver& d) { d.press("Ok"); }, true, true},
      {[](ModalDriver& d) { d.press("use Scintilla").press("Cancel"); }, true, false},
      {[](ModalDriver& d) { d.press("use Scintilla").close(); }, true, false},
      {[](ModalDriver& d) { d.press("use Scintilla").press("Ok"); }, false, true},
  };
  for (const auto& c : cases) {
    // Resetting lScintilla to true per case is why the checkbox must start ticked every time.
    app::state().lScintilla = Value::logical(true);
    main->resize(100, 100);
    bool checkedAtStart = false;
    ModalDriver d;
    d.step([&](QWidget* w) {
      // Reads the first checkbox found in the settings dialog.
      checkedAtStart = w->findChild<QCheckBox*>()->checkState() == Qt::Checked;
      return true;
    });
    c.answers(d);
    app::setupDialog();
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(checkedAtStart);
    EXPECT_EQ(d.seen()[0].title, "Settings");
    EXPECT_EQ(app::state().lScintilla.asBool(), c.scintilla);
    EXPECT_EQ(main->size() == QSize(app::screenWidth(), app::screenHeight()), c.resized);
  }
}

}  // namespace

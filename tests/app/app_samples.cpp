// Every tutorial and sample run through the runner offscreen, the modal
// dialogs they open answered and inspected as a user sees them.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScreen>
#include <QLayout>

#include "samples/samples.h"
#include "workbench_fixture.h"

namespace lk::test {
namespace {

// Walks the sample table up to the entry whose name is null. The text is built from its byte
// count, not from a terminator. An unknown name fails the test and yields "".
std::string sampleText(const std::string& name) {
  for (const xb::app::SampleText* t = xb::app::sampleTexts(); t->name; ++t)
    if (name == t->name) return std::string(t->bytes, t->size);
  ADD_FAILURE() << "no text " << name;
  return "";
}

// The header and samples written into the test's directory, as at start.
class Samples : public WorkbenchTest {
 protected:
  void SetUp() override {
    // The base setup runs first; buildFiles then writes the header and samples into the test's
    // directory.
    WorkbenchTest::SetUp();
    xb::app::buildFiles();
  }
  void runSample(const std::string& name) { run(sampleText(name)); }
};

// A dialog seen by a step: what the tests compare.
struct Shown {
  // Window title at the moment the step saw the dialog.
  std::string title;
  // Widget size at that moment; the tests compare it with the size the sample asked for.
  QSize size;
  std::vector<std::string> captions;   // push buttons, in child order
};
// Captures title, size and the caption of every push button in findChildren order, empty captions
// included.
Shown shown(QWidget* w) {
  Shown s{w->windowTitle().toStdString(), w->size(), {}};
  for (auto* b : w->findChildren<QPushButton*>()) s.captions.push_back(b->text().toStdString());
  return s;
}
// Records the dialog and closes it.
std::function<bool(QWidget*)> record(Shown& into) {
  return [&into](QWidget* w) {
    into = shown(w);
    return w->close();
  };
}

TEST_F(Samples, TutorialsShowTheirBoxesAndWindow) {
  // tutor01 opens exactly one box, answered by the queued OK.
  ModalDriver driver;
  driver.press("OK");
  runSample("tutor01.prg");
  ASSERT_EQ(driver.seen().size(), 1u) << describe(driver.seen());
  EXPECT_EQ(driver.seen()[0].text, "Hello world from Lumenkite");

  // tutor02's window is shown before its ON INIT box; it is closed once
  // the box is answered and the window's own modal run has begun.
  ModalDriver second;
  second.press("OK");
  QPointer<QWidget> window;
  bool found = false;
  QTimer closer;
  closer.setInterval(5);
  // Each 5 ms tick looks for a visible top-level window titled "My window" and expects it
  // maximised. It closes the window only after the driver's answers are used up and no modal
  // widget is active.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (auto* t : QApplication::topLevelWidgets())
      if (t->windowTitle() == "My window" && t->isVisible()) {
        window = t;
        found = true;
        EXPECT_TRUE(t->isMaximized());
      }
    if (window && second.done() && !QApplication::activeModalWidget() && window->isVisible())
      window->close();
  });
  closer.start();
  runSample("tutor02.prg");
  ASSERT_EQ(second.seen().size(), 1u) << describe(second.seen());
  EXPECT_EQ(second.seen()[0].text, "Press back in your device to exit");
  EXPECT_TRUE(found) << "no window titled My window";
}

TEST_F(Samples, DialogFolderAndBrowse) {
  Shown dlg, okBox;
  {
    ModalDriver driver;
    // The step records the dialog and clicks its Ok button. The box that opens is answered by the
    // queued OK, and done() checks that the queued Cancel was used as well.
    driver.step([&](QWidget* w) {
      dlg = shown(w);
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == "Ok") b->click();   // its box comes next
      return true;
    });
    driver.press("OK").press("Cancel");
    runSample("dialog.prg");
    EXPECT_TRUE(driver.done()) << describe(driver.seen());
    ASSERT_GE(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[1].text, "Ok!");
  }
  EXPECT_EQ(dlg.title, "Lumenkite");
  EXPECT_EQ(dlg.size, QSize(400, 300));
  EXPECT_EQ(dlg.captions, (std::vector<std::string>{"Ok", "Cancel"}));

  std::vector<std::string> tabs;
  Shown folder;
  {
    ModalDriver driver;
    // Tab titles are read in index order, then the dialog is closed.
    driver.step([&](QWidget* w) {
      folder = shown(w);
      if (auto* t = w->findChild<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) tabs.push_back(t->tabText(i).toStdString());
      return w->close();
    });
    runSample("folder.prg");
  }
  EXPECT_EQ(folder.title, "A folder");
  EXPECT_EQ(folder.size, QSize(400, 400));
  EXPECT_EQ(tabs, (std::vector<std::string>{"One", "Two", "Three"}));

  std::vector<std::string> headers, cells;
  Shown browse;
  {
    ModalDriver driver;
    // When the dialog holds no table view or model, the step gives false instead of closing it;
    // failed() is expected to stay false afterwards.
    driver.step([&](QWidget* w) {
      browse = shown(w);
      auto* v = w->findChild<QTableView*>();
      if (!v || !v->model()) return false;
      auto* m = v->model();
      for (int c = 0; c < m->columnCount(); ++c)
        headers.push_back(m->headerData(c, Qt::Horizontal).toString().toStdString());
      // Only column 1 of each row is collected, as the cell texts a user sees in the second
      // column.
      for (int r = 0; r < m->rowCount(); ++r) cells.push_back(m->index(r, 1).data().toString().toStdString());
      return w->close();
    });
    runSample("browse.prg");
    EXPECT_FALSE(driver.failed());
  }
  EXPECT_EQ(browse.title, "A browse");
  EXPECT_EQ(browse.size, QSize(500, 400));
  EXPECT_EQ(headers, (std::vector<std::string>{"Header1", "Header2", "Header3", "Header4"}));
  EXPECT_EQ(cells, (std::vector<std::string>{"Row1-Col2", "Row2-Col2", "Row3-Col2"}));
}

TEST_F(Samples, ControlsBrowsesTheTableAndReportsItsValues) {
  // A first run creates the table the sample opens, with two rows whose fields are 10 characters
  // wide.
  run("function Main()\n"
      "dbCreate( 'test', { { 'FIRST', 'C', 10, 0 }, { 'LAST', 'C', 10, 0 } } )\n"
      "use test\n"
      "dbAppend(); field->first := 'Ann'; field->last := 'Lee'\n"
      "dbAppend(); field->first := 'Bob'; field->last := 'Ray'\n"
      "use\n"
      "return nil\n");
  Shown dlg;
  int rows = -1;
  std::string firstCell;
  ModalDriver driver;
  driver.step([&](QWidget* w) {
    dlg = shown(w);
    if (auto* v = w->findChild<QTableView*>(); v && v->model()) {
      rows = v->model()->rowCount();
      // The first cell is trimmed because the character field is padded to its width.
      firstCell = v->model()->index(0, 0).data().toString().trimmed().toStdString();
    }
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == "Ok") b->click();
    return true;
  });
  // Three OKs answer the sample's boxes and Cancel answers its last question. Because the dialog
  // may be met more than once, only boxes titled Information are gathered below, in order.
  driver.press("OK").press("OK").press("OK").press("Cancel");
  runSample("controls.prg");
  EXPECT_TRUE(driver.done()) << describe(driver.seen());
  EXPECT_EQ(dlg.title, "A Dialog with controls");
  EXPECT_EQ(dlg.size, QSize(1024, 670));
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(firstCell, "Ann");
  // the three boxes, in order (the dialog itself may be met again between them)
  std::vector<std::string> boxes;
  for (const auto& seen : driver.seen())
    if (seen.title == "Information") boxes.push_back(seen.text);
  EXPECT_EQ(boxes, (std::vector<std::string>{"", "Item 1", ".T."})) << describe(driver.seen());
}

TEST_F(Samples, ControlsWithoutTheTableStopsBeforeItsDialog) {
  // Without the table, the sample's one box reports an open error, and the controls dialog is
  // never shown.
  ModalDriver driver;
  driver.press("OK");
  runSample("controls.prg");
  ASSERT_EQ(driver.seen().size(), 1u) << describe(driver.seen());
  EXPECT_NE(driver.seen()[0].title, "A Dialog with controls");
  EXPECT_NE(driver.seen()[0].text.find("Open error"), std::string::npos) << driver.seen()[0].text;
}

TEST_F(Samples, ConsoleWritesItsLinesOrReportsTheMissingPane) {
  // The sample writes 1 to 10, each followed by "\n" as the pane's plain text holds it.
  auto* pane = new QTextEdit();
  xb::app::state().oConsole = xb::qt::wrap(pane);
  runSample("console.prg");
  QString want;
  for (int n = 1; n <= 10; ++n) want += QString::number(n) + "\n";
  EXPECT_EQ(pane->toPlainText(), want);
  delete pane;

  // With the console dropped, the same sample fails calling TOPLAINTEXT on the missing pane.
  xb::app::resetState();
  ModalDriver driver;
  driver.press("OK");
  runSample("console.prg");
  ASSERT_EQ(driver.seen().size(), 1u) << describe(driver.seen());
  EXPECT_NE(driver.seen()[0].text.find("TOPLAINTEXT"), std::string::npos) << driver.seen()[0].text;
}

// A window shown before its modal run (shown maximised, then exec) is not
// the active modal widget; this finds it by title once nothing modal is up
// and runs `fn` on it once, from the event loop so boxes it opens are
// answered by the modal driver.
class WindowDriver {
 public:
  // The timer is a member, so it stops polling when the driver is destroyed.
  WindowDriver(std::string title, std::function<void(QWidget*)> fn) : title_(std::move(title)), fn_(std::move(fn)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Nothing happens while a modal widget is up, or after fn has run once.
      if (ran_ || QApplication::activeModalWidget()) return;
      for (auto* t : QApplication::topLevelWidgets())
        if (t->isVisible() && t->windowTitle().toStdString() == title_) {
          ran_ = true;
          // The QPointer guards against the window being deleted before the queued call runs.
          QPointer<QWidget> w(t);
          QTimer::singleShot(0, [this, w] {
            if (w) fn_(w.data());
            if (w) w->close();
          });
          return;
        }
    });
    timer_.start();
  }
  // True once a matching window was found.
  bool ran() const { return ran_; }

 private:
  // Exact window title the timer looks for.
  std::string title_;
  // Action run once on the window before it is closed.
  std::function<void(QWidget*)> fn_;
  // Polling timer owned by the driver.
  QTimer timer_;
  // Set on the first match, so fn runs at most once.
  bool ran_ = false;
};

TEST_F(Samples, ToolBarLayoutAndLayouts) {
  QSize size;
  std::string title = "-";
  QSize icons;
  int toolButtons = -1;
  {
    ModalDriver driver;
    // The toolbar sample's dialog must fill the available screen area, have an empty title and
    // 80x80 icons.
    driver.step([&](QWidget* w) {
      size = w->size();
      title = w->windowTitle().toStdString();
      if (auto* bar = w->findChild<QToolBar*>()) {
        icons = bar->iconSize();
        // Only the bar's direct children are counted.
        toolButtons = bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size();
      }
      return w->close();
    });
    runSample("toolbar.prg");
    EXPECT_TRUE(driver.done()) << describe(driver.seen());
  }
  EXPECT_EQ(size, QApplication::primaryScreen()->availableGeometry().size());
  EXPECT_EQ(title, "");
  EXPECT_EQ(icons, QSize(80, 80));
  EXPECT_GE(toolButtons, 1);   // the bar keeps an extension button of its own besides

  std::string editorClass;
  {
    ModalDriver driver;
    driver.step([&](QWidget* w) {
      title = w->windowTitle().toStdString();
      // The layout sample counts only when the layout holds exactly one item and that item is a
      // widget; its class name is recorded.
      if (w->layout() && w->layout()->count() == 1 && w->layout()->itemAt(0)->widget())
        editorClass = w->layout()->itemAt(0)->widget()->metaObject()->className();
      return w->close();
    });
    runSample("layout.prg");
    EXPECT_TRUE(driver.done()) << describe(driver.seen());
  }
  EXPECT_EQ(title, "");
  EXPECT_FALSE(editorClass.empty()) << "the layout holds no single editor";

  Shown mock;
  std::vector<std::string> tabs;
  {
    ModalDriver driver;
    driver.step([&](QWidget* w) {
      mock = shown(w);
      if (auto* t = w->findChild<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) tabs.push_back(t->tabText(i).toStdString());
      return w->close();
    });
    runSample("layouts.prg");
    EXPECT_TRUE(driver.done()) << describe(driver.seen());
  }
  EXPECT_EQ(mock.title, "Layouts");
  // screen-sized, or wider where its columns' minimum widths need more
  const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
  EXPECT_EQ(mock.size.height(), screen.height());
  EXPECT_GE(mock.size.width(), screen.width());
  EXPECT_EQ(tabs, (std::vector<std::string>{"one", "two", "three"}));
  // Captions come in child order; the two empty strings are buttons with no text.
  EXPECT_EQ(mock.captions, (std::vector<std::string>{"Clear", "Forms designer", "", "", "New", "Open", "Save", "Close",
                                                     "Copy", "Paste", "Run", "Setup", "Exit"}));
}

TEST_F(Samples, ListLoaderLoadsOnceAndCopiesClickedItems) {
  int afterOne = -1, afterTwo = -1, copied = -1;
  std::string first, copy;
  WindowDriver window("Lumenkite ListBox", [&](QWidget* w) {
    // Clicks the first push button whose caption matches and returns; a missing caption fails the
    // test.
    auto press = [w](const char* caption) {
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == caption) return b->click();
      ADD_FAILURE() << "no button " << caption;
    };
    auto lists = w->findChildren<QListWidget*>();
    if (lists.size() != 2) return ADD_FAILURE() << "lists: " << lists.size();
    press("Carga 2");
    // The list that holds items after the first load is the source, and the other is the copy
    // target, whichever order findChildren returned.
    QListWidget* left = lists[0]->count() ? lists[0] : lists[1];
    QListWidget* right = left == lists[0] ? lists[1] : lists[0];
    afterOne = left->count();
    // A second load must not add lines, so the count stays the same.
    press("Carga 2");
    afterTwo = left->count();
    if (afterTwo == 0) return;
    first = left->item(0)->text().toStdString();
    // Two clicks on the first item, each of which copies it, so the target ends with two entries.
    for (int i = 0; i < 2; ++i)
      QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, left->visualItemRect(left->item(0)).center());
    copied = right->count();
    if (copied > 0) copy = right->item(0)->text().toStdString();
    press("Exit");
  });
  ModalDriver boxes;   // answers (and records) any unexpected box
  runSample("list0.prg");
  EXPECT_TRUE(window.ran());
  EXPECT_TRUE(boxes.seen().empty()) << describe(boxes.seen());
  EXPECT_EQ(afterOne, 7);   // the seven lines of tutor01.prg
  EXPECT_EQ(afterTwo, afterOne);
  // The first line is padded to 79 columns: the include line is 23 characters, so 56 spaces follow
  // it.
  EXPECT_EQ(first, "#include \"Lumenkite.ch\"" + std::string(79 - 23, ' '));
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(copy, first);
}

// SetUp has written the files once already; these runs write them again.
TEST_F(Samples, BuildFilesWritesTheFourteenTextsAndSkipsWhatItCannotWrite) {
  const auto& names = xb::app::sampleFileNames();
  ASSERT_EQ(names.size(), 14u);
  // The directory is emptied, and tutor01.prg is given other content, so the check below shows
  // buildFiles overwrites an existing file.
  for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(e.path());
  writeFile(dir() / "tutor01.prg", "edited by the user");
  xb::app::buildFiles();
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir())) found.push_back(e.path().filename().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> want(names.begin(), names.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(found, want);
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    std::string bytes = readFile(dir() / n);
    // Every file is its sample text followed by one 0x1A byte, and the text ends in a newline.
    EXPECT_EQ(bytes, sampleText(n) + "\x1a");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\n\x1a");
  }

  // a name that cannot be written (a folder stands there) is skipped in
  // silence and the rest are still written
  for (const auto& e : std::filesystem::directory_iterator(dir())) std::filesystem::remove_all(e.path());
  // A folder with the first name stands in the way of that file.
  std::filesystem::create_directory(dir() / names[0]);
  ModalDriver driver;
  xb::app::buildFiles();
  // Events are processed so that any box buildFiles queued would appear before the check.
  QApplication::processEvents();
  EXPECT_TRUE(driver.seen().empty()) << describe(driver.seen());
  EXPECT_TRUE(std::filesystem::is_directory(dir() / names[0]));
  for (size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(std::filesystem::is_regular_file(dir() / names[i])) << names[i];
}

// The header's bound controls as a user meets them: a checked box cleared by
// a click runs its change action once, a typed character reaches the GET's
// variable at once, the combo box starts on its variable's item and writes
// nothing until another is picked, the list box binds only its first row.
TEST_F(Samples, HeaderControlsBindTheirVariables) {
  const std::string script =
      "#include \"Lumenkite.ch\"\n"
      "function Main()\n"
      "local oDlg, oGet, cGet := 'ab', oChk, lOn := .T., nRuns := 0, oCbx, cItem := 'Item 2'\n"
      "local oCbx2, cOther := 'none', oLbx, cList := 'Item 2', a := { 'Item 1', 'Item 2', 'Item 3' }\n"
      "DEFINE DIALOG oDlg TITLE 'bound'\n"
      "@ 10, 10 GET oGet VAR cGet OF oDlg\n"
      "@ 40, 10 CHECKBOX oChk VAR lOn PROMPT 'Test' OF oDlg ON CHANGE nRuns++\n"
      "@ 70, 10 COMBOBOX oCbx VAR cItem ITEMS a OF oDlg\n"
      "@ 70, 200 COMBOBOX oCbx2 VAR cOther ITEMS a OF oDlg\n"
      "@ 100, 10 LISTBOX oLbx VAR cList ITEMS a OF oDlg\n"
      "oGet:connect( 'returnPressed()', {|| MsgInfo( cGet ) } )\n"
      "ACTIVATE DIALOG oDlg CENTERED\n"
      "MsgInfo( cGet + '|' + CValToChar( lOn ) + '|' + hb_ntos( nRuns ) + '|' + cItem + '|' + cOther + '|' + cList )\n"
      "return nil\n";
  int combo = -1, other = -1, row = -1;
  bool checked = false;
  ModalDriver driver;
  // The step gives false until the line edit, check box, both combo boxes and the list are all
  // found.
  driver.step([&](QWidget* w) {
    auto* get = w->findChild<QLineEdit*>();
    auto* chk = w->findChild<QCheckBox*>();
    auto combos = w->findChildren<QComboBox*>();
    auto* list = w->findChild<QListWidget*>();
    if (!get || !chk || combos.size() != 2 || !list) return false;
    // The initial states show the bindings: the check box is on from lOn, the combo box is at
    // index 1 for 'Item 2', the combo whose variable matches no item is at 0, and the list is at
    // row 1.
    checked = chk->isChecked();
    combo = combos[0]->currentIndex();
    other = combos[1]->currentIndex();
    row = list->currentRow();
    // Moving the list to row 2 must leave cList as 'Item 2'.
    list->setCurrentRow(2);
    QTest::keyClick(get, Qt::Key_End);
    QTest::keyClick(get, 'c');
    QTest::keyClick(get, Qt::Key_Return);   // its box shows the variable already written
    // Clearing the check box sets lOn to false and runs the change action once, so nRuns becomes
    // 1.
    chk->click();
    return true;
  });
  // OK answers the box from Return, close ends the dialog, and OK answers the final summary box.
  driver.press("OK").close().press("OK");
  run(script);
  EXPECT_TRUE(driver.done()) << describe(driver.seen());
  EXPECT_TRUE(checked);
  EXPECT_EQ(combo, 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(row, 1);
  ASSERT_GE(driver.seen().size(), 3u) << describe(driver.seen());
  EXPECT_EQ(driver.seen()[1].text, "abc");
  // The combo whose variable was never in its items keeps 'none', since nothing was picked.
  EXPECT_EQ(driver.seen().back().text, "abc|.F.|1|Item 2|none|Item 2");
}

TEST_F(Samples, UnfinishedDesignerDoesNotCompile) {
  ModalDriver driver;
  driver.press("OK");
  // The designer sample gives the single "Error in code" box instead of running.
  runSample("tdesign.prg");
  ASSERT_EQ(driver.seen().size(), 1u) << describe(driver.seen());
  EXPECT_EQ(driver.seen()[0].text, "Error in code");
}

}  // namespace
}  // namespace lk::test

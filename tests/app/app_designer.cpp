// The forms designer run through the runner, driven through its own widgets:
// ids, the automatic placement, the property table, deleting, and saving.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <sys/stat.h>
#include <functional>

#include "samples/samples.h"
#include "workbench_fixture.h"

namespace lk::test {
namespace {

// Walks the built-in sample table up to its entry with a null name. The size is used rather than a
// terminating NUL, so the text is copied whole. An absent designer.prg yields an empty script.
std::string designerText() {
  for (const xb::app::SampleText* t = xb::app::sampleTexts(); t->name; ++t)
    if (std::string(t->name) == "designer.prg") return std::string(t->bytes, t->size);
  return "";
}

// The designer window's parts, found by what they show.
struct Designer {
  // The designer's top-level window that the modal driver handed to the step.
  QWidget* window;
  // The form folder: the last tab widget whose first tab starts with "Tab_0". Folders placed on a
  // form are named from "Tab_1", so they are not picked.
  QTabWidget* tabs = nullptr;
  // The first QListWidget under the window; the tests read the designer's object entries from it.
  QListWidget* objects = nullptr;
  // The first QTableWidget under the window; the tests read the property rows from it.
  QTableWidget* props = nullptr;

  explicit Designer(QWidget* w) : window(w) {
    for (auto* t : w->findChildren<QTabWidget*>())
      if (t->count() > 0 && t->tabText(0).startsWith("Tab_0")) tabs = t;
    // findChild searches all descendants and returns the first match.
    objects = w->findChild<QListWidget*>();
    props = w->findChild<QTableWidget*>();
  }
  // The n-th button (0-based) with this caption.
  void press(const char* caption, int nth = 0) {
    // nth is counted down only on matching captions. So press("Button", 1) clicks the second
    // button captioned "Button". With no match the test fails but carries on.
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == caption && nth-- == 0) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << caption;
  }
  // Needs tabs to be set; every caller checks it before driving.
  QWidget* page() const { return tabs->currentWidget(); }
  // The newest child of the current page of that class.
  template <class T>
  T* newest() const {
    // Only direct children of the page count, and back() is the last of them, the one placed most
    // recently. A page with none gives null, which the tests then dereference.
    auto all = page()->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
    return all.isEmpty() ? nullptr : all.back();
  }
};

class FormsDesigner : public WorkbenchTest {};

// Runs the designer with form tabs of 700 x 500, applies `drive` to it, then
// presses "Exit"; `answers` queues the answers to the boxes it opens.
void runDesigner(const std::function<void(Designer&)>& drive,
                 const std::function<void(ModalDriver&)>& answers, ModalDriver& driver) {
  // The step returns false, before pressing anything, for a window without the form folder.
  driver.step([drive](QWidget* w) {
    Designer d(w);
    if (!d.tabs) return false;
    // The fixed page size makes the automatic placement repeatable. The expected positions depend
    // on where the page bottom lies, as the second ListBox shows.
    d.tabs->setFixedSize(700, 500);
    drive(d);
    d.press("Exit");
    return true;
  });
  // The answers are queued after the step, so they go to the boxes the drive opens, in the order
  // those boxes appear.
  if (answers) answers(driver);
  xb::app::runScript(str(designerText()));
}

// The four sliders of the left column: move X, move Y, width, height.
std::vector<QSlider*> designerSliders(Designer& d) {
  // Sliders inside the form folder are controls placed on a form. Only those outside it are the
  // designer's own four, which the callers take in the order findChildren gives.
  std::vector<QSlider*> out;
  for (auto* s : d.window->findChildren<QSlider*>())
    if (!d.tabs->isAncestorOf(s)) out.push_back(s);
  return out;
}

TEST_F(FormsDesigner, PlacesBelowABarAndAFolder) {
  ModalDriver driver;
  runDesigner([](Designer& d) {
    // The bar fills the page width less 5 on each side: 700 - 10 - 10 = 680 wide at (5, 5), and 40
    // high.
    d.press("Button Bar");
    QToolBar* bar = d.newest<QToolBar>();
    EXPECT_EQ(bar->geometry(), QRect(5, 5, 680, 40));
    // The next control goes under the bar: 5 + 40 + 5 = 50.
    d.press("Label");
    EXPECT_EQ(d.newest<QLabel>()->pos(), QPoint(0, 50));
    d.press("ListBox");
    // A label moves the next control down by 34: 50 + 34 = 84.
    EXPECT_EQ(d.newest<QListWidget>()->pos(), QPoint(0, 84));
    d.press("ListBox");   // passes the bottom: a new column at 0, row 80
    EXPECT_EQ(d.newest<QListWidget>()->pos(), QPoint(0, 80));
  }, nullptr, driver);
  EXPECT_TRUE(driver.done()) << describe(driver.seen());

  ModalDriver folders;
  runDesigner([](Designer& d) {
    d.press("Folder");
    // A placed folder is 280 x 200 at the origin, and its first page is numbered from 1.
    QTabWidget* f = d.newest<QTabWidget>();
    EXPECT_EQ(f->geometry(), QRect(0, 0, 280, 200));
    EXPECT_EQ(f->tabText(0), "Tab_1");
    d.press("Label");
    // Below the folder, 200 high, with a gap of 10.
    EXPECT_EQ(d.newest<QLabel>()->pos(), QPoint(0, 210));
    d.press("ListBox");   // 220 + 180 + 10 = 410: still the first column
    // Again 34 below the label: 210 + 34 = 244.
    EXPECT_EQ(d.newest<QListWidget>()->pos(), QPoint(0, 244));
  }, nullptr, folders);
  EXPECT_TRUE(folders.done()) << describe(folders.seen());
}

// A release records the new place in the entry; a key moves the control only.
TEST_F(FormsDesigner, RecordsASliderReleaseButNotAKey) {
  ModalDriver driver;
  QPoint keyed;
  runDesigner([&](Designer& d) {
    auto sliders = designerSliders(d);
    if (sliders.size() != 4) return ADD_FAILURE() << "sliders: " << sliders.size();
    d.press("Label");
    QSlider* moveX = sliders[0];
    // The slider is held down while its value changes, so the move reaches the label through the
    // release.
    moveX->setSliderDown(true);
    moveX->setValue(40);
    moveX->setSliderDown(false);   // emits sliderReleased()
    // The move-X slider sets the x of the newest label; its y stays 0.
    EXPECT_EQ(d.newest<QLabel>()->pos(), QPoint(40, 0));
    d.press("Label");
    // A key step moves the second label, placed at y 34, one pixel right: (1, 34).
    QTest::keyClick(moveX, Qt::Key_Right);
    keyed = d.newest<QLabel>()->pos();
    d.press("Save");
  }, [](ModalDriver& m) { m.type("moved.txt").press("Ok"); }, driver);
  EXPECT_EQ(keyed, QPoint(1, 34));
  const std::string pad(14, ' ');
  // The saved file writes "@ row, column". The first label is saved at 0, 40 after its release.
  // The second is saved at 34, 0, without the key move. The file ends with a single 0x1A byte.
  EXPECT_EQ(readFile(dir() / "moved.txt"),
            "\r\n@    0,   40 SAY oSay PROMPT cPrompt ; \r\n" + pad + "OF oWnd \r\n" +
                "\r\n@   34,    0 SAY oSay PROMPT cPrompt ; \r\n" + pad + "OF oWnd \r\n\x1a");
}

// A separator is saved as a bar button's block.
TEST_F(FormsDesigner, SavesASeparatorAsABarButtonBlock) {
  // Each saved control is a block of lines; continuation lines are indented by 14 blanks.
  const std::string pad(14, ' ');
  ModalDriver driver;
  runDesigner([](Designer& d) {
    d.press("Button Bar");
    d.press("Separator");
    d.press("Save");
  }, [](ModalDriver& m) { m.type("sep.txt").press("Ok"); }, driver);
  EXPECT_EQ(readFile(dir() / "sep.txt"),
            "\r\nDEFINE BAR oBar OF oWnd \r\n\r\nDEFINE BUTTONBAR oBtn OF oWnd ;\r\n" + pad +
                "IMAGE cImage ;\r\n" + pad + "TOOLTIP cToolTip ;\r\n" + pad + "ACTION cAction\r\n\x1a");
}

// What "Save" writes and asks, case by case.
TEST_F(FormsDesigner, SaveCases) {
  const std::string pad(14, ' ');
  const std::string bar = "\r\nDEFINE BAR oBar OF oWnd \r\n";
  const std::string barButton = "\r\nDEFINE BUTTONBAR oBtn OF oWnd ;\r\n" + pad + "IMAGE cImage ;\r\n" + pad +
                                "TOOLTIP cToolTip ;\r\n" + pad + "ACTION cAction\r\n";
  const std::string label = "\r\n@    0,    0 SAY oSay PROMPT cPrompt ; \r\n" + pad + "OF oWnd \r\n";
  // taken.txt exists so that saving under its name raises the overwrite question.
  writeFile(dir() / "taken.txt", "old");
  // afile is a plain, read-only file, so no file can be created under afile/.
  writeFile(dir() / "afile", "x");
  chmod((dir() / "afile").c_str(), 0444);
  struct Case {
    const char* what;
    std::vector<const char*> presses;
    std::function<void(ModalDriver&)> answers;
    std::vector<std::string> boxes;   // texts of the message boxes, in order
    // Where a file is given, its content after the run is compared with want; for taken.txt under
    // "No" that is the untouched "old".
    const char* file;                 // nullptr: no file is written
    std::string want;
  } cases[] = {
      {"bar and a bar button", {"Button Bar", "Bar Button"},
       [](ModalDriver& m) { m.type("bar.txt").press("Ok"); }, {}, "bar.txt", bar + barButton + "\x1a"},
      {"one folder", {"Folder"}, [](ModalDriver& m) { m.press("OK"); }, {"Control not defined"}, nullptr, ""},
      {"two folders", {"Folder", "Folder"},
       [](ModalDriver& m) { m.press("OK").press("OK").type("two.txt").press("Ok"); },
       {"Control not defined", "Control not defined"}, "two.txt", "\r\n\r\n\x1a"},
      {"existing name, No", {"Label"},
       [](ModalDriver& m) { m.type("  taken.txt ").press("Ok").press("No"); },
       {"File taken.txt already exists\nDo you want to overwrite it ?"}, "taken.txt", "old"},
      {"existing name, Yes", {"Label"},
       [](ModalDriver& m) { m.type("taken.txt").press("Ok").press("Yes"); },
       {"File taken.txt already exists\nDo you want to overwrite it ?"}, "taken.txt", label + "\x1a"},
      {"empty name", {"Label"}, [](ModalDriver& m) { m.type("").press("Ok"); }, {}, nullptr, ""},
      {"failed write", {"Label"}, [](ModalDriver& m) { m.type("afile/form.txt").press("Ok").press("OK"); },
       {"The form could not be written to afile/form.txt"}, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModalDriver driver;
    runDesigner([&](Designer& d) {
      for (const char* p : c.presses)   // "Bar Button" is the bar row's "Button"
        std::string(p) == "Bar Button" ? d.press("Button", 1) : d.press(p);
      d.press("Save");
    }, c.answers, driver);
    EXPECT_TRUE(driver.done()) << describe(driver.seen());
    EXPECT_FALSE(driver.failed()) << describe(driver.seen());
    std::vector<std::string> boxes;
    // Entry 0 of seen() is the designer window, so counting starts at 1. Entries without text are
    // left out, and the texts that remain are compared in order.
    for (size_t i = 1; i < driver.seen().size(); ++i)
      if (!driver.seen()[i].text.empty()) boxes.push_back(driver.seen()[i].text);
    EXPECT_EQ(boxes, c.boxes) << describe(driver.seen());
    for (const auto& s : driver.seen()) EXPECT_FALSE(s.unexpected) << describe(driver.seen());
    if (c.file) EXPECT_EQ(readFile(dir() / c.file), c.want);
  }
  // None of the cases may leave form.txt at the top of dir().
  EXPECT_FALSE(std::filesystem::exists(dir() / "form.txt"));
}

TEST_F(FormsDesigner, NumbersPagesAndControlsAndPlacesThemInColumns) {
  ModalDriver driver;
  std::string failures;
  driver.step([&](QWidget* w) {
    Designer d(w);
    EXPECT_EQ(w->windowTitle(), "Forms designer");
    if (!d.tabs) return false;
    // Pages and controls share one counter, starting at 0100 for the first page.
    EXPECT_EQ(d.tabs->tabText(0), "Tab_0100");
    d.tabs->setFixedSize(700, 500);

    d.press("Label");
    QLabel* label = d.newest<QLabel>();
    // A control's caption is its class name and its number; its tooltip holds the number alone.
    EXPECT_EQ(label->text(), "Label_0101");
    EXPECT_EQ(label->toolTip(), "0101");
    EXPECT_EQ(label->pos(), QPoint(0, 0));
    // The object list names the class in capitals, while the objectName property gives it in Qt's
    // spelling.
    EXPECT_EQ(d.objects->item(0)->text(), "0101 QLABEL object");
    EXPECT_EQ(d.props->item(0, 0)->text(), "objectName");
    EXPECT_EQ(d.props->item(0, 1)->text(), "0101 QLabel");

    d.press("New");
    // "New" takes 0102, but the current page stays the first, so the next controls land there.
    EXPECT_EQ(d.tabs->tabText(1), "Tab_0102");
    EXPECT_EQ(d.tabs->currentIndex(), 0);

    d.press("Browse");
    // The label is 34 high: 0 + 34.
    EXPECT_EQ(d.newest<QTableView>()->pos(), QPoint(0, 34));
    d.press("ListBox");
    // The browse takes 190 of height: 34 + 190 = 224.
    EXPECT_EQ(d.newest<QListWidget>()->pos(), QPoint(0, 224));
    d.press("Edit");
    QLineEdit* edit = d.newest<QLineEdit>();
    EXPECT_EQ(edit->text(), "Edit_0105");
    // The list box also takes 190: 224 + 190 = 414.
    EXPECT_EQ(edit->pos(), QPoint(0, 414));
    d.press("Button");
    // After the edit at 414 the column is full, so the button opens a second column at x 320 and y
    // 0.
    EXPECT_EQ(d.newest<QPushButton>()->pos(), QPoint(320, 0));
    d.press("Tree");
    // The tree is found as the last direct child of any class, and it sits 34 under the button.
    EXPECT_EQ(d.page()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).back()->pos(),
              QPoint(320, 34));
    EXPECT_EQ(d.objects->count(), 6);

    // deleting the selected tree view, then nothing more
    d.press("Delete Control");
    // The tree, selected as the newest control, is removed from the object list.
    EXPECT_EQ(d.objects->count(), 5);
    d.press("Delete Control");
    // With nothing selected, a second delete changes nothing.
    EXPECT_EQ(d.objects->count(), 5);
    // the ids go on from where they were
    d.press("Label");
    // Ids are not reused: the deleted tree had 0107, so the new label gets 0108.
    EXPECT_EQ(d.newest<QLabel>()->text(), "Label_0108");
    d.press("Exit");
    return true;
  });
  run(designerText());
  EXPECT_TRUE(driver.done()) << describe(driver.seen());
  EXPECT_FALSE(driver.failed()) << describe(driver.seen());
}

TEST_F(FormsDesigner, SavesPlacedControlsAsHeaderCommands) {
  ModalDriver driver;
  driver.step([&](QWidget* w) {
    Designer d(w);
    if (!d.tabs) return false;
    d.tabs->setFixedSize(700, 500);
    // The first save is answered by the OK queued below, and nothing is written.
    d.press("Save");   // nothing placed yet: "Form Empty"
    d.press("Label");
    d.press("Button");
    d.press("Slider Vert.");
    d.press("Save");   // asks for the name
    d.press("Exit");
    return true;
  });
  // The queued answers are taken in order: the "Form Empty" box first, then the name of the second
  // save.
  driver.press("OK");
  driver.type("form1.txt").press("Ok");
  run(designerText());
  ASSERT_TRUE(driver.done()) << describe(driver.seen());
  ASSERT_GE(driver.seen().size(), 3u);
  // Entry 0 is the designer window, so the first box is entry 1.
  EXPECT_EQ(driver.seen()[1].text, "Form Empty");
  const std::string pad(14, ' ');
  // The rows follow the column placement: the label at 0, the button at 34 and the slider at 68,
  // each at column 0.
  std::string want = "\r\n@    0,    0 SAY oSay PROMPT cPrompt ; \r\n" + pad + "OF oWnd \r\n" +
                     "\r\n@   34,    0 BUTTON oBtn ;\r\n" + pad + "PROMPT cPrompt ;\r\n" + pad + "OF oWnd ;\r\n" +
                     pad + "ACTION uAction ;\r\n" + pad + "SIZE   90,   24\r\n" +
                     "\r\n@   68,    0 SLIDER oSlide ;\r\n" + pad + "SIZE   20,  120;\r\n" + pad +
                     "VAR nVar ;\r\n" + pad + "OF oWnd ;\r\n" + pad + "HORIZONTAL\r\n" + "\x1a";
  EXPECT_EQ(readFile(dir() / "form1.txt"), want);
}

}  // namespace
}  // namespace lk::test

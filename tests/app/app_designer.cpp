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

#include "samples/samples.h"
#include "workbench_fixture.h"

namespace lk::test {
namespace {

std::string designerText() {
  for (const xb::app::SampleText* t = xb::app::sampleTexts(); t->name; ++t)
    if (std::string(t->name) == "designer.prg") return std::string(t->bytes, t->size);
  return "";
}

// The designer window's parts, found by what they show.
struct Designer {
  QWidget* window;
  QTabWidget* tabs = nullptr;
  QListWidget* objects = nullptr;
  QTableWidget* props = nullptr;

  explicit Designer(QWidget* w) : window(w) {
    for (auto* t : w->findChildren<QTabWidget*>())
      if (t->count() > 0 && t->tabText(0).startsWith("Tab_0")) tabs = t;
    objects = w->findChild<QListWidget*>();
    props = w->findChild<QTableWidget*>();
  }
  // The n-th button (0-based) with this caption.
  void press(const char* caption, int nth = 0) {
    for (auto* b : window->findChildren<QPushButton*>())
      if (b->text() == caption && nth-- == 0) {
        b->click();
        return;
      }
    ADD_FAILURE() << "no button " << caption;
  }
  QWidget* page() const { return tabs->currentWidget(); }
  // The newest child of the current page of that class.
  template <class T>
  T* newest() const {
    auto all = page()->findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
    return all.isEmpty() ? nullptr : all.back();
  }
};

class FormsDesigner : public WorkbenchTest {};

TEST_F(FormsDesigner, NumbersPagesAndControlsAndPlacesThemInColumns) {
  ModalDriver driver;
  std::string failures;
  driver.step([&](QWidget* w) {
    fprintf(stderr, "STEP %s\n", qPrintable(w->windowTitle()));
    Designer d(w);
    fprintf(stderr, "tabs %p\n", (void*)d.tabs);
    EXPECT_EQ(w->windowTitle(), "Forms designer");
    if (!d.tabs) return false;
    EXPECT_EQ(d.tabs->tabText(0), "Tab_0100");
    d.tabs->setFixedSize(700, 500);

    d.press("Label");
    QLabel* label = d.newest<QLabel>();
    EXPECT_EQ(label->text(), "Label_0101");
    EXPECT_EQ(label->toolTip(), "0101");
    EXPECT_EQ(label->pos(), QPoint(0, 0));
    EXPECT_EQ(d.objects->item(0)->text(), "0101 QLABEL object");
    EXPECT_EQ(d.props->item(0, 0)->text(), "objectName");
    EXPECT_EQ(d.props->item(0, 1)->text(), "0101 QLabel");

    d.press("New");
    EXPECT_EQ(d.tabs->tabText(1), "Tab_0102");
    EXPECT_EQ(d.tabs->currentIndex(), 0);

    d.press("Browse");
    EXPECT_EQ(d.newest<QTableView>()->pos(), QPoint(0, 34));
    d.press("ListBox");
    EXPECT_EQ(d.newest<QListWidget>()->pos(), QPoint(0, 224));
    d.press("Edit");
    QLineEdit* edit = d.newest<QLineEdit>();
    EXPECT_EQ(edit->text(), "Edit_0105");
    EXPECT_EQ(edit->pos(), QPoint(0, 414));
    d.press("Button");
    EXPECT_EQ(d.newest<QPushButton>()->pos(), QPoint(320, 0));
    d.press("Tree");
    EXPECT_EQ(d.page()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).back()->pos(),
              QPoint(320, 34));
    EXPECT_EQ(d.objects->count(), 6);

    // deleting the selected tree view, then nothing more
    d.press("Delete Control");
    EXPECT_EQ(d.objects->count(), 5);
    d.press("Delete Control");
    EXPECT_EQ(d.objects->count(), 5);
    d.press("Exit");
    return true;
  });
  QTimer dbg; dbg.setInterval(500);
  QObject::connect(&dbg, &QTimer::timeout, [&]{ QWidget* m = QApplication::activeModalWidget();
    fprintf(stderr, "modal %p %s vis=%d\n", (void*)m, m ? m->metaObject()->className() : "", m ? m->isVisible() : -1);
    for (auto* t : QApplication::topLevelWidgets()) fprintf(stderr, "  top %s %s vis=%d modal=%d\n", t->metaObject()->className(), qPrintable(t->windowTitle()), t->isVisible(), t->isModal()); });
  dbg.start();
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
    d.press("Save");   // nothing placed yet: "Form Empty"
    d.press("Label");
    d.press("Button");
    d.press("Slider Vert.");
    d.press("Save");   // asks for the name
    d.press("Exit");
    return true;
  });
  driver.press("OK");
  driver.type("form1.txt").press("Ok");
  run(designerText());
  ASSERT_TRUE(driver.done()) << describe(driver.seen());
  ASSERT_GE(driver.seen().size(), 3u);
  EXPECT_EQ(driver.seen()[1].text, "Form Empty");
  const std::string pad(14, ' ');
  std::string want = "\r\n@    0,    0 SAY oSay PROMPT cPrompt ; \r\n" + pad + "OF oWnd \r\n" +
                     "\r\n@   34,    0 BUTTON oBtn ;\r\n" + pad + "PROMPT cPrompt ;\r\n" + pad + "OF oWnd ;\r\n" +
                     pad + "ACTION uAction ;\r\n" + pad + "SIZE   90,   24\r\n" +
                     "\r\n@   68,    0 SLIDER oSlide ;\r\n" + pad + "SIZE   20,  120;\r\n" + pad +
                     "VAR nVar ;\r\n" + pad + "OF oWnd ;\r\n" + pad + "HORIZONTAL\r\n" + "\x1a";
  EXPECT_EQ(readFile(dir() / "form1.txt"), want);
}

}  // namespace
}  // namespace lk::test

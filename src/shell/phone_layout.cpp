// PHONEMODE: the main dialog in one column, the editor tabs over ten buttons
// of which only Open, Run and More show at first; More shows the other seven
// and becomes Less.
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/layout_actions.h"
#include "shell/module_state.h"
#include "shell/shell.h"

namespace xb::app {

static QWidget* currentEditorOfState() { return qt::cast<QWidget>(state().oEditor); }

void phoneMode() {
  ModuleState& s = state();
  auto* main = qt::cast<QDialog>(s.oWndMain);
  if (!main) return;
  auto* folder = new QTabWidget(main);
  s.oFolder = wrapObject(folder);
  QObject::connect(folder, &QTabWidget::tabBarClicked, folder, [](int i) {
    tabClicked(i, false);
    finishIfQuitting();
  });
  auto* column = new QVBoxLayout();
  main->setLayout(column);
  column->addWidget(folder);
  main->setWindowTitle("Lumenkite");
  openFile(text("tutor01.prg"));
  if (pending()) return;

  // The seven buttons that More shows and hides, in their order.
  auto toggled = std::make_shared<std::vector<QPushButton*>>();
  const struct {
    const char* caption;
    bool hidden;
    std::function<void()> action;
  } buttons[] = {
      {"New", true, [] { openFile(Value()); }},
      {"Open", false, [] {
         Value chosen = selectFile(Value());
         if (!pending()) openFile(chosen);
       }},
      {"Save", true, [] { saveFile(); }},
      {"Close", true, [] { closeFile(); }},
      {"Copy", true, [] { editorCopy(currentEditorOfState()); }},
      {"Paste", true, [] { editorPaste(currentEditorOfState()); }},
      {"Run", false, [] { runEditor(currentEditorOfState(), false); }},
      {"Settings", true, [] { setupDialog(); }},
      {"Exit", true, [] {
         if (auto* d = qt::cast<QDialog>(state().oWndMain)) d->done(1);
       }},
      {"More", false, nullptr},
  };
  for (const auto& b : buttons) {
    auto* button = new QPushButton(main);
    button->setText(b.caption);
    if (b.action) {
      auto action = b.action;
      QObject::connect(button, &QPushButton::clicked, button, [action](bool) {
        action();
        finishIfQuitting();
      });
    } else {
      QObject::connect(button, &QPushButton::clicked, button, [button, toggled](bool) {
        bool show = button->text() == "More";
        for (QPushButton* t : *toggled) t->setVisible(show);
        button->setText(show ? "Less" : "More");
      });
    }
    column->addWidget(button);
    if (b.hidden) {
      button->hide();
      toggled->push_back(button);
    }
  }
  qt::ModalRelease released;   // script threads run while the workbench waits
  main->exec();
}

void PHONEMODE(Ctx& c) {
  phoneMode();
  c.ret(Value());
}

}  // namespace xb::app

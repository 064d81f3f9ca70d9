// TABLETMODE: the main dialog in three columns (console, editor tabs with the
// button bar, function list), then the main loop, or "init.prg" in its place.
#include <Qsci/qsciscintilla.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "runner/runner.h"
#include "shell/layout_actions.h"
#include "shell/module_state.h"
#include "shell/shell.h"

namespace xb::app {

namespace {

// The editor shown in the folder's current tab. It is null when oFolder does not wrap a
// QTabWidget, and also when the folder has no tabs, because QTabWidget::currentWidget returns null
// then. So Copy, Paste and Run are handed null with no document open.
QWidget* currentEditor() {
  auto* folder = qt::cast<QTabWidget>(state().oFolder);
  return folder ? folder->currentWidget() : nullptr;
}

// The function-list click: the current row's start line, taken from aFuncLines.
void functionClicked() {
  ModuleState& s = state();
  auto* list = qt::cast<QListWidget>(s.oFuncList);
  ArrObj* pairs = arr(s.aFuncLines);
  int row = list ? list->currentRow() : -1;
  // The list row indexes aFuncLines directly, so the rows must stay in the same order as the
  // pairs. No list, no pairs or a row out of range makes the click do nothing.
  if (!pairs || row < 0 || row >= (int)pairs->items.size()) return;
  ArrObj* pair = arr(pairs->items[row]);
  if (!pair || pair->items.empty()) return;
  if (qt::cast<QsciScintilla>(s.oEditor)) {
    Value line = arithmetic(pair->items[0], number(1), '-');
    if (pending()) return;
    send(s.oEditor, "Send", {number(2024), line, number(0)});
    if (pending()) return;
  }
  // Focus moves to the editor even when it is a plain QTextEdit, which gets no line move.
  if (auto* w = qt::cast<QWidget>(s.oEditor)) w->setFocus();
}

// A null caption leaves the button blank and a null action leaves it unconnected; the two spare
// buttons of the left column are made this way. The button is returned so the bar loop can style
// it.
QPushButton* addButton(QBoxLayout* layout, const char* caption, std::function<void()> action) {
  auto* b = new QPushButton();
  layout->addWidget(b);
  if (caption) b->setText(caption);
  if (action) QObject::connect(b, &QPushButton::clicked, b, [action](bool) {
    action();
    finishIfQuitting();
  });
  return b;
}

}  // namespace

// Builds inside the QDialog that runMain stored in oWndMain. Without that dialog, nothing is
// built.
void tabletMode() {
  ModuleState& s = state();
  auto* main = qt::cast<QDialog>(s.oWndMain);
  if (!main) return;
  auto* mainLayout = new QHBoxLayout();
  auto* left = new QWidget();
  auto* centre = new QWidget();
  auto* right = new QWidget();
  auto* leftLayout = new QVBoxLayout();
  auto* consoleLabel = new QLabel();
  auto* variablesLabel = new QLabel();
  auto* listLabel = new QLabel();
  auto* centreLayout = new QVBoxLayout();
  auto* rightLayout = new QVBoxLayout();
  auto* bar = new QWidget();
  auto* barLayout = new QHBoxLayout();

  // The wrapped widgets are kept in the module state, where functionClicked, the Clear button and
  // currentEditor find them again.
  auto* console = new QTextEdit();
  s.oConsole = wrapObject(console);
  auto* functions = new QListWidget();
  s.oFuncList = wrapObject(functions);
  QObject::connect(functions, &QListWidget::itemClicked, functions, [](QListWidgetItem*) {
    functionClicked();
    finishIfQuitting();
  });
  // The folder is created with the main dialog as its parent, unlike the other widgets, which are
  // parented only when they are added to a layout.
  auto* folder = new QTabWidget(main);
  s.oFolder = wrapObject(folder);
  // tabBarClicked passes the index of the clicked tab, or -1 when no tab is under the cursor;
  // tabClicked gets that index unchanged.
  QObject::connect(folder, &QTabWidget::tabBarClicked, folder, [](int i) {
    tabClicked(i, true);
    finishIfQuitting();
  });

  main->setWindowTitle("Lumenkite");
  main->setLayout(mainLayout);

  left->setLayout(leftLayout);
  mainLayout->addWidget(left);
  consoleLabel->setText("<font color=white>Console</font>");
  leftLayout->addWidget(consoleLabel);
  leftLayout->addWidget(console);
  addButton(leftLayout, "Clear", [] {
    if (auto* pane = qt::cast<QTextEdit>(state().oConsole)) pane->setText("");
  });
  variablesLabel->setText("<font color=white>Variables</font>");
  leftLayout->addWidget(variablesLabel);
  leftLayout->addWidget(new QTextEdit());
  addButton(leftLayout, "Forms designer",
            [] { call("RUNSCRIPT", {text(readDocument("designer.prg").value_or(""))}); });
  addButton(leftLayout, nullptr, nullptr);
  addButton(leftLayout, nullptr, nullptr);

  centre->setLayout(centreLayout);
  mainLayout->addWidget(centre);
  centreLayout->addWidget(folder);
  // The editor column is fixed to 60 % of the screen width, not of the window. On a screen 1920
  // wide the folder is 1152 wide.
  folder->setFixedWidth((int)(screenWidth() * 0.6));

  // The tutorial is opened before the button bar exists. A pending error here abandons the rest of
  // the layout, so the bar, the list column and the wait on the dialog never happen.
  openFile(text("tutor01.prg"));
  if (pending()) return;

  centreLayout->addWidget(bar);
  bar->setLayout(barLayout);
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"New", [] { openFile(text("noname.prg")); }},
      {"Open", [] {
         // Only a pending error from the picker keeps its result from reaching openFile. An empty
         // or cancelled choice is passed on as it is.
         Value chosen = platformSelectFile(Value(), Value(), Value(), Value());
         if (!pending()) openFile(chosen);
       }},
      {"Save", [] { saveFile(); }},
      {"Close", [] { closeFile(); }},
      {"Copy", [] { editorCopy(currentEditor()); }},
      {"Paste", [] { editorPaste(currentEditor()); }},
      {"Run", [] { runEditor(currentEditor(), true); }},
      {"Setup", [] { setupDialog(); }},
      {"Exit", [] {
         // Ends the dialog with result 1, which returns from the exec at the end of tabletMode
         // when that exec is running.
         if (auto* d = qt::cast<QDialog>(state().oWndMain)) d->done(1);
       }},
  };
  // Every bar button is given a minimum height of 50 pixels.
  for (const auto& [caption, action] : actions)
    addButton(barLayout, caption, action)->setStyleSheet("min-height: 50 px;");

  right->setLayout(rightLayout);
  mainLayout->addWidget(right);
  listLabel->setText("<font color=white>List</font>");
  rightLayout->addWidget(listLabel);
  rightLayout->addWidget(functions);

  // The text of init.prg goes to RUNSCRIPT. A document that cannot be read runs as an empty
  // script, and in that branch the main dialog is not exec'd here.
  if (fileExists("init.prg"))
    call("RUNSCRIPT", {text(readDocument("init.prg").value_or(""))});
  else {
    qt::ModalRelease released;   // script threads run while the workbench waits
    main->exec();
  }
}

// The engine entry point always returns NIL, even when the layout stopped early on a pending
// error.
void TABLETMODE(Ctx& c) {
  tabletMode();
  c.ret(Value());
}

}  // namespace xb::app

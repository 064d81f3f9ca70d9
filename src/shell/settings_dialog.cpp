// SETUP: the settings dialog with the one setting, "use Scintilla", which
// decides the class of the editors opened afterwards.
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "hostapi/helper_object.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"
#include "shell/shell.h"

namespace xb::app {

void setupDialog() {
  HelperObject<QDialog> dlg(new QDialog());
  dlg->setWindowTitle("Settings");
  auto* box = new QCheckBox(dlg.get());
  box->move(30, 30);
  box->setText("use Scintilla");
  box->setCheckState(state().lScintilla.asBool() ? Qt::Checked : Qt::Unchecked);
  auto addButton = [&](const char* caption, int x, std::function<void()> action) {
    auto* b = new QPushButton(dlg.get());
    b->setText(caption);
    b->move(x, 210);
    b->resize(80, 30);
    QObject::connect(b, &QPushButton::clicked, b, [action](bool) { action(); });
    b->setStyleSheet("min-height: 50 px;");
  };
  QDialog* d = dlg.get();
  // Ok stores the box's state in lScintilla, resizes the main dialog to the screen size and ends
  // exec with 1. Cancel ends it with 2 and leaves the setting as it was.
  addButton("Ok", 110, [box, d] {
    state().lScintilla = Value::logical(box->checkState() == Qt::Checked);
    if (auto* main = qt::cast<QWidget>(state().oWndMain)) main->resize(screenWidth(), screenHeight());
    d->done(1);
  });
  addButton("Cancel", 220, [d] { d->done(2); });
  dlg->resize(400, 300);
  // A pending error from Center returns before exec, so the dialog is not shown.
  send(dlg.script(), "Center");
  if (pending()) return;
  // For as long as released lives, script threads keep running while exec blocks this call in the
  // dialog's event loop.
  qt::ModalRelease released;
  dlg->exec();
}

void SETUP(Ctx& c) {
  setupDialog();
  c.ret(Value());
}

}  // namespace xb::app

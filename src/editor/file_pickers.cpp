// SELFILE, READFILES and QSELFILE: the workbench's own folder-walking picker
// and the platform's open-file dialog. Both start in the current directory.
#include <dirent.h>
#include <sys/stat.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

#include "editor/editor.h"
#include "hostapi/helper_object.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"

namespace xb::app {

// An empty path means the current directory, and names come back in readdir order. Each entry is
// checked with stat, and a failing stat counts as "not a folder". Names that start with a dot are
// dropped unless they are folders, so "." and ".." are always kept. A folder that cannot be opened
// gives an empty list.
std::vector<std::string> folderEntries(const std::string& path) {
  std::vector<std::string> names;
  std::string dir = path.empty() ? "." : path;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // A slash is added only when dir does not already end with one.
    std::string full = dir + (dir.back() == '/' ? "" : "/") + name;
    struct stat st {};
    bool folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // Hidden files (a leading dot) are left out; folders are listed, hidden or not.
    if (folder || name[0] != '.') names.push_back(name);
  }
  ::closedir(d);
  return names;
}

static void fillList(QListWidget* list, const std::string& path) {
  list->clear();
  for (const auto& name : folderEntries(path)) list->addItem(qt::toQString(name));
}

// The path grows as folders are entered, and choice holds the last name clicked. Example: start
// "./", click "src" and OK gives path "./src/" and a refilled list; then click "a.prg" and OK
// returns "./src/a.prg". Cancel, or closing the window, returns the start path.
Value selectFile(const Value& startArg) {
  std::string start = startArg.isString() ? startArg.str() : "./";
  std::string path = start, choice;
  HelperObject<QDialog> dlg(new QDialog());
  dlg->setWindowTitle("Select a file");
  dlg->setObjectName("oWnd");
  auto* list = new QListWidget(dlg.get());
  list->move(10, 10);
  list->resize(380, 320);
  auto* ok = new QPushButton(dlg.get());
  ok->move(110, 340);
  ok->resize(80, 40);
  ok->setText("Ok");
  auto* cancel = new QPushButton(dlg.get());
  cancel->move(220, 340);
  cancel->resize(80, 40);
  cancel->setText("Cancel");
  QObject::connect(list, &QListWidget::itemClicked, dlg.get(),
                   [&](QListWidgetItem* item) { choice = qt::fromQString(item->text()); });
  QObject::connect(cancel, &QPushButton::clicked, dlg.get(), [&] {
    choice.clear();
    dlg->done(2);
  });
  QObject::connect(ok, &QPushButton::clicked, dlg.get(), [&] {
    if (choice.empty()) return;   // nothing chosen: stay, never pick a folder path
    // A name ending in '.', such as "..", is treated as a folder too. The path then becomes, for
    // example, "./../".
    if (isDirectory(text(path + choice)) || choice.back() == '.') {
      path += choice + "/";
      fillList(list, path);
      choice.clear();
      return;
    }
    dlg->done(1);
  });
  fillList(list, path);
  dlg->resize(400, 390);
  // If the Center message raises a script error, the dialog is never shown and the result is nil.
  send(dlg.script(), "Center");
  if (pending()) return Value();
  int result = dlg->exec();
  // exec returns the code given to done(), so only 1 means a file was chosen. Closing the window
  // returns 0.
  return text(result == 1 ? path + choice : start);
}

// Missing strings get the defaults. The owner is the main window when parent is nil.
Value platformSelectFile(const Value& parent, const Value& title, const Value& folder,
                         const Value& filter) {
  auto textOr = [](const Value& v, const char* fallback) {
    return v.isString() ? qt::toQString(v.str()) : QString(fallback);
  };
  QWidget* owner = qt::cast<QWidget>(parent.isNil() ? state().oWndMain : parent);
  QString dir = textOr(folder, ".\\");
  // ".\" is the current directory; a backslash is a folder separator here too.
  dir.replace('\\', '/');
  // Example: the default ".\" becomes "./", is made absolute against the current directory and is
  // then cleaned. A cancelled dialog returns an empty string.
  if (QDir::isRelativePath(dir)) dir = QDir::current().absoluteFilePath(dir);
  QString chosen = QFileDialog::getOpenFileName(owner, textOr(title, "Open Files Source/Header"), QDir::cleanPath(dir),
                                                textOr(filter, "Source/Header Files (*.prg *.ch *.h)"));
  return text(qt::fromQString(chosen));
}

void SELFILE(Ctx& c) { c.ret(selectFile(c.arg(1))); }

void READFILES(Ctx& c) {
  // The return value is set to nil first, so every path out of this function returns nil.
  c.ret(Value());
  auto* list = qt::cast<QListWidget>(c.arg(2));
  // When arg 2 is not a list widget or the path is not a string, "clear" is sent to the script
  // object, which answers as a script call would.
  if (!list || !c.arg(1).isString()) {
    send(c.arg(2), "clear");
    return;
  }
  fillList(list, c.arg(1).str());
}

void QSELFILE(Ctx& c) { c.ret(platformSelectFile(c.arg(1), c.arg(2), c.arg(3), c.arg(4))); }

}  // namespace xb::app

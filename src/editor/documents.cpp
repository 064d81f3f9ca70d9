// OPENFILE, SAVEFILE and CLOSEFILE: documents in the tabs of the main dialog.
// A document is an editor in a tab, its cFileName (the name as given, never
// normalised) and the tab's title. Documents carry no modified flag.
#include <Qsci/qsciscintilla.h>
#include <QListWidget>
#include <QTabWidget>
#include <QTextEdit>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"

namespace xb::app {

// The function list is kept up to date only when lPhoneMode is false.
static bool tabletMode() { return !state().lPhoneMode.asBool(); }

// Reads the text directly from a QScintilla or QTextEdit widget. Any other widget is asked for its
// text by sending "Text" to its script object.
Value editorText(QWidget* editor) {
  if (auto* sci = qobject_cast<QsciScintilla*>(editor)) return text(qt::fromQString(sci->text()));
  if (auto* plain = qobject_cast<QTextEdit*>(editor)) return text(qt::fromQString(plain->toPlainText()));
  return send(wrapObject(editor), "Text");
}

// Widgets that are neither QScintilla nor QTextEdit are left unchanged.
static void setEditorText(QWidget* editor, const std::string& bytes) {
  QString t = qt::toQString(bytes);
  if (auto* sci = qobject_cast<QsciScintilla*>(editor)) sci->setText(t);
  else if (auto* plain = qobject_cast<QTextEdit*>(editor)) plain->setText(t);
}

void openFile(const Value& given) {
  // The string "./" and an empty string open nothing; nil opens a new document named "noname.prg".
  if (given.isString() && (given.str() == "./" || given.str().empty())) return;
  Value name = given.isNil() ? text("noname.prg") : given;
  ModuleState& s = state();
  auto* folder = qt::cast<QTabWidget>(s.oFolder);
  // The addTab message goes to the script engine with a nil page, so the failure shows up just as
  // a script call would make it.
  if (!name.isString() || !folder) {
    // Not a document name, or no tabs: refused the way the script calls would be.
    send(s.oFolder, "addTab", {Value(), call("CFILENOPATH", {name})});
    return;
  }
  QWidget* parent = qt::cast<QWidget>(s.oWndMain);
  QWidget* widget = s.lScintilla.asBool() ? static_cast<QWidget*>(new QsciScintilla(parent))
                                          : static_cast<QWidget*>(new QTextEdit(parent));
  Value editor = wrapObject(widget);
  // The editor becomes current and is added to aEditors before its tab exists. Each script send
  // below is followed by a pending() check, so a raised script error stops the rest of the set-up.
  s.oEditor = editor;
  arr(s.aEditors)->items.push_back(editor);
  send(editor, "_CFILENAME", {name});
  if (pending()) return;
  folder->addTab(widget, qt::toQString(fileNoPath(name.str())));
  // The new tab becomes current, because saveFile and closeFile act on the current tab.
  folder->setCurrentIndex(folder->count() - 1);
  setupEditor(editor);
  if (pending()) return;
  std::optional<std::string> content;
  if (fileExists(name.str())) content = readDocument(name.str());
  // An existing file that cannot be read opens empty; a name with no file behind it gets the
  // new-file template.
  setEditorText(widget, fileExists(name.str()) ? content.value_or("") : newFileTemplate());
  if (tabletMode()) fillFunctionList(editor);
}

// Writes the current editor's text; a failed write is told, naming the file.
static bool writeEditor(QWidget* editor, const std::string& path) {
  Value t = editorText(editor);
  // Returns false with nothing written when a script error is pending or the editor's text is not
  // a string.
  if (pending() || !t.isString()) return false;
  if (saveDocument(path, t.str())) return true;
  msgInfo("The file " + path + " could not be written; it was left as it was");
  return false;
}

// A name with no file is written straight away. For an existing file the user is asked to
// overwrite it, and if they decline they can give another name. A name that is blank or already
// exists is refused.
void saveFile() {
  auto* folder = qt::cast<QTabWidget>(state().oFolder);
  QWidget* widget = folder ? folder->currentWidget() : nullptr;
  if (!widget) return;   // no tab open: nothing to save
  Value editor = wrapObject(widget);
  Value name = send(editor, "cFileName");
  if (pending() || !name.isString()) return;
  const std::string& path = name.str();
  if (!fileExists(path)) {
    writeEditor(widget, path);
    return;
  }
  if (msgYesNo("File " + path + " already exists" + eol() + "Do you want to overwrite it ?", "Attention")) {
    writeEditor(widget, path);
    return;
  }
  if (pending() || !msgYesNo("Do you want to save it with a different name ?", "Attention")) return;
  Value answer = msgGet(text("Save as filename"), Value());
  if (pending() || !answer.isString() || isBlankText(answer)) return;
  if (fileExists(answer.str())) {
    msgInfo("That file already exists");
    return;
  }
  if (!writeEditor(widget, answer.str())) return;
  // The tab's title becomes the name as typed, folder included, whereas openFile shows only the
  // file part.
  folder->setTabText(folder->currentIndex(), qt::toQString(answer.str()));
  send(editor, "_CFILENAME", {answer});
}

void closeFile() {
  ModuleState& s = state();
  auto* folder = qt::cast<QTabWidget>(s.oFolder);
  if (!folder || folder->count() == 0) return;
  // Qt's removeTab takes the page out of the tab widget without deleting the widget.
  folder->removeTab(folder->currentIndex());
  // Qt has already made another tab current, so oEditor and the function list follow that tab.
  if (QWidget* now = folder->currentWidget()) {
    s.oEditor = wrapObject(now);
    if (tabletMode()) fillFunctionList(s.oEditor);
    return;
  }
  // With no tabs left, oEditor is set to nil. The list and aFuncLines are emptied together so that
  // rows and line pairs stay matched.
  s.oEditor = Value();
  if (tabletMode()) {
    if (auto* list = qt::cast<QListWidget>(s.oFuncList)) list->clear();
    s.aFuncLines = newArray();
  }
}

// Script entry point; like SAVEFILE and CLOSEFILE, it always returns nil.
void OPENFILE(Ctx& c) {
  openFile(c.arg(1));
  c.ret(Value());
}

void SAVEFILE(Ctx& c) {
  saveFile();
  c.ret(Value());
}

void CLOSEFILE(Ctx& c) {
  closeFile();
  c.ret(Value());
}

}  // namespace xb::app

/*
 * Routes layout actions to editors and documents. Copy and paste go to whichever of the two editor
 * classes the widget is. Run reads the editor's text and hands it to RUNSCRIPT. A tab click makes
 * that tab's widget the state's oEditor.
 */
#include "shell/layout_actions.h"

#include <Qsci/qsciscintilla.h>
#include <QTabWidget>
#include <QTextEdit>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"

namespace xb::app {

void editorCopy(QWidget* editor) {
  if (auto* sci = qobject_cast<QsciScintilla*>(editor)) sci->copy();
  else if (auto* plain = qobject_cast<QTextEdit*>(editor)) plain->copy();
}

void editorPaste(QWidget* editor) {
  if (auto* sci = qobject_cast<QsciScintilla*>(editor)) sci->paste();
  else if (auto* plain = qobject_cast<QTextEdit*>(editor)) plain->paste();
}

void runEditor(QWidget* editor, bool refocus) {
  if (!editor) return;   // no document open: nothing to run
  // The script may close or delete the editor while it runs. The QPointer becomes null then, so
  // focus is set only on a widget that still exists.
  QPointer<QWidget> guard(editor);
  Value t = editorText(editor);
  if (pending()) return;
  call("RUNSCRIPT", {t});
  if (refocus && guard) guard->setFocus();
}

void tabClicked(int index, bool fillList) {
  auto* folder = qt::cast<QTabWidget>(state().oFolder);
  QWidget* w = folder && index >= 0 ? folder->widget(index) : nullptr;
  if (!w) return;   // a click beside the tabs
  state().oEditor = wrapObject(w);
  if (fillList) fillFunctionList(state().oEditor);
}

}  // namespace xb::app

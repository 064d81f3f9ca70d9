// What the buttons and clicks of both layouts do to documents and editors:
// shared by the tablet and the phone layout so that each action lives once.
#pragma once

#include <QPointer>
#include <QWidget>

#include "vm/value.h"

namespace xb::app {

// Copy or paste on an editor of either kind; nothing for no editor.
void editorCopy(QWidget* editor);
void editorPaste(QWidget* editor);
// Run's action: RUNSCRIPT with the editor's whole text, then the focus back
// to the editor when it still exists (`refocus`).
void runEditor(QWidget* editor, bool refocus);
// The tab-click handler: the clicked tab's editor becomes oEditor; in the
// tablet layout the function list is refilled from it.
void tabClicked(int index, bool fillList);

}  // namespace xb::app

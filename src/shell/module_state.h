// The module-wide state of the workbench: nine script values shared by the
// host functions, the editor and the layouts. Scripts never reach it by name;
// they get the main dialog through WNDMAIN only. One instance for the whole
// program run, created with its initial values on first use.
#pragma once

#include "vm/value.h"

namespace xb::app {

struct ModuleState {
  Value oWndMain;     // the main dialog (QDialog)
  Value oFolder;      // the tab widget of editors
  Value oEditor;      // the current editor, nil when no tab is open
  Value aEditors;     // every editor ever created
  Value oConsole;     // the console pane (tablet layout only)
  Value oFuncList;    // the function list (tablet layout only)
  Value aFuncLines;   // { start, end } per row of the function list
  Value lScintilla;   // the setting "use Scintilla"
  Value lPhoneMode;   // the chosen layout
};

ModuleState& state();
// Back to the initial values (aEditors empty, lScintilla true, the rest nil).
void resetState();

}  // namespace xb::app

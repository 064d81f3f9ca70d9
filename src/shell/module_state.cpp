#include "shell/module_state.h"

namespace xb::app {

static ModuleState* initialState() {
  auto* s = new ModuleState;   // lives until the process ends, like the widgets it names
  s->aEditors = newArray();
  s->lScintilla = Value::logical(true);
  return s;
}

ModuleState& state() {
  static ModuleState* s = initialState();
  return *s;
}

void resetState() {
  ModuleState& s = state();
  s = ModuleState{};
  s.aEditors = newArray();
  s.lScintilla = Value::logical(true);
}

}  // namespace xb::app

// Script libraries built into the engine: the full-screen user interface
// (Get, READ, TBrowse, menus and controls) is written in the engine's own
// language. Each library's text is compiled on first use and stays loaded;
// until then its public names are placeholders that load the library and pass
// the call on, so engine start-up costs nothing and coverage sees the names.
#pragma once

#include <initializer_list>

namespace xb::rtl {

struct ScriptLibrary {
  const char* name;     // for messages: "getsys", "tbrowse"...
  const char* source;   // the library's program text
};

// Registers placeholders for `names`, all served by `lib` (which must live
// for the whole run). A library may be named by several calls.
void registerScriptLibrary(const ScriptLibrary* lib, std::initializer_list<const char*> names);
// Loads a library now; false when its text did not compile (the messages go
// to the terminal's error output).
bool loadScriptLibrary(const ScriptLibrary* lib);

}  // namespace xb::rtl

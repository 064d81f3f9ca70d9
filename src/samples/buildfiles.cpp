// BUILDFILES: the fourteen texts written into the current directory at every
// start, overwriting what is there, each followed by the end-of-file byte.
#include <cstring>

#include "editor/editor.h"
#include "samples/samples.h"
#include "shell/shell.h"

namespace xb::app {

const std::vector<std::string>& sampleFileNames() {
  static const std::vector<std::string> names = {
      "Lumenkite.ch", "tutor01.prg", "tutor02.prg", "controls.prg", "dialog.prg",
      "toolbar.prg",  "browse.prg",  "console.prg", "tdesign.prg",  "designer.prg",
      "folder.prg",   "layout.prg",  "layouts.prg", "list0.prg",
  };
  return names;
}

void buildFiles() {
  for (const auto& name : sampleFileNames()) {
    for (const SampleText* t = sampleTexts(); t->name; ++t) {
      if (name != t->name) continue;
      writeDocument(name, std::string(t->bytes, t->size));   // the result is not looked at
      break;
    }
  }
}

void BUILDFILES(Ctx& c) {
  buildFiles();
  c.ret(Value());
}

}  // namespace xb::app

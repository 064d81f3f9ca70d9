// libFuzzer target: any text through the compiler (and the macro compiler)
// gives a readable module image or messages, never a crash, a hang or
// unbounded recursion. Every image produced must read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "vm/module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  xb::CompileOptions opts;
  std::vector<std::string> messages;
  auto img = xb::compileModule(text, opts, messages);
  xb::ModuleImage m;
  if (img && !xb::readImage(*img, m)) __builtin_trap();
  if (img && !messages.empty()) __builtin_trap();   // an error always means no module
  if (!img && messages.empty()) __builtin_trap();   // and a refusal always says why
  // the same bytes as a macro expression, both ways
  std::string err;
  std::string_view line = text.substr(0, text.find('\n'));
  for (bool assignable : {false, true}) {
    auto mi = xb::compileMacro(line, assignable, err);
    if (mi && !xb::readImage(*mi, m)) __builtin_trap();
  }
  return 0;
}

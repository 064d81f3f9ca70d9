// Helpers shared by the compiler tests: compile a text, read its image.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/disasm.h"
#include "vm/api.h"
#include "vm/module.h"

namespace lktest {

struct Compiled {
  std::optional<std::string> image;
  std::vector<std::string> messages;
  xb::ModuleImage module;
  std::string listing;   // disassembly of every function
};

inline Compiled compile(const std::string& text) {
  Compiled c;
  xb::CompileOptions o;
  c.image = xb::compileModule(text, o, c.messages);
  if (c.image && xb::readImage(*c.image, c.module)) c.listing = xb::disassemble(c.module);
  return c;
}

inline std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (auto& m : v) s += m + "\n";
  return s;
}

}  // namespace lktest

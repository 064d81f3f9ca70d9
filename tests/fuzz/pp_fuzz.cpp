// libFuzzer target: any text through the preprocessor must come back with
// tokens or messages, never a crash, a hang or unbounded recursion.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pp/pp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xb::pp::Options opts;
  auto out = xb::pp::preprocess(std::string_view(reinterpret_cast<const char*>(data), size), opts);
  // every statement is closed
  if (!out.tokens.empty() && out.tokens.back().kind != xb::pp::Tok::EOS) __builtin_trap();
  return 0;
}

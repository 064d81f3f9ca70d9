// Helpers for the VM tests: run a script text and capture what it prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/api.h"

namespace xb::test {

class CaptureTerminal : public Terminal {
 public:
  std::string text, err;
  void out(std::string_view t) override { text += t; }
  void outStd(std::string_view t) override { text += t; }
  void outErr(std::string_view t) override { err += t; }
};

// Installs a capturing terminal for the life of the object.
struct Capture {
  CaptureTerminal term;
  Capture() {
    engineInit(0, nullptr);
    setTerminal(&term);
  }
  ~Capture() {
    setTerminal(nullptr);
    engineShutdown();   // drops a pending QUIT, memvars and garbage
    clearUnhandledError();
  }
};

inline Value compileText(const std::string& text) {
  std::vector<std::string> msgs;
  return compileFromBuffer(text, {"-n", "-q2"}, &msgs);
}

// Compiles and runs a text; returns what it printed. Fails the test when the
// text does not compile.
inline std::string runText(const std::string& text, Value* result = nullptr) {
  Capture cap;
  Value img = compileText(text);
  EXPECT_TRUE(img.isString()) << "does not compile:\n" << text;
  Value r = hrbRun(img);
  if (result) *result = r;
  return cap.term.text;
}

}  // namespace xb::test

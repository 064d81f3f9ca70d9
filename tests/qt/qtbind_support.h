// Shared set-up of the binding tests: the Qt application (offscreen), the
// binding and the engine started once per program, and a helper that
// compiles a script text, runs it and returns what its `?` printed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "qtbind/qtbind.h"
#include "vm/api.h"

namespace lktest {

class CaptureTerminal : public xb::Terminal {
 public:
  std::string text, errors;
  void out(std::string_view t) override { text.append(t); }
  void outStd(std::string_view t) override { text.append(t); }
  void outErr(std::string_view t) override { errors.append(t); }
};

inline void startBinding() {
  static bool started = false;
  if (started) return;
  started = true;
  static int argc = 1;
  static char name[] = "qt_qtbind_tests";
  static char* argv[] = {name, nullptr};
  xb::qt::install(argc, argv);
  xb::engineInit(argc, argv);
}

// Compiles once; the image can be run many times.
inline xb::Value compileScript(const std::string& source) {
  std::vector<std::string> messages;
  xb::Value image = xb::compileFromBuffer(source, {"-n", "-q2"}, &messages);
  std::string all;
  for (auto& m : messages) all += m + "\n";
  EXPECT_FALSE(image.isNil()) << all;
  return image;
}

inline std::string runImage(const xb::Value& image) {
  CaptureTerminal term;
  xb::setTerminal(&term);
  xb::hrbRun(image);
  xb::setTerminal(nullptr);
  EXPECT_EQ(term.errors, "");
  return term.text;
}

inline std::string runScript(const std::string& source) {
  xb::Value image = compileScript(source);
  if (image.isNil()) return "<no image>";
  return runImage(image);
}

class BindingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { startBinding(); }
};

}  // namespace lktest

// Shared set-up of the workbench tests: the engine, the binding and the host
// functions started once per program (offscreen Qt), a fresh temporary
// current directory per test, and a main dialog with a tab widget and a
// function list for the document tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDialog>
#include <QListWidget>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qt/modal_driver.h"
#include "qtbind/qtbind.h"
#include "runner/runner.h"
#include "shell/module_state.h"
#include "shell/shell.h"

namespace lk::test {

inline xb::Value str(const std::string& s) { return xb::Value::string(s); }

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary);
  f << bytes;
}

// Each test runs in a new empty current directory, with the module state
// back at its initial values.
class WorkbenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/lkapp-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::current_path(dir_);
    xb::app::resetState();
  }
  void TearDown() override {
    xb::app::resetState();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

  // A main dialog holding a tab widget and (for the tablet layout) a
  // function list, as the layouts leave them.
  void makeMainDialog(bool phone = false) {
    auto& s = xb::app::state();
    main_ = new QDialog();
    s.oWndMain = xb::qt::wrap(main_);
    s.oFolder = xb::qt::wrap(new QTabWidget(main_));
    s.lPhoneMode = xb::Value::logical(phone);
    if (!phone) s.oFuncList = xb::qt::wrap(new QListWidget(main_));
  }
  QTabWidget* folder() const { return xb::qt::cast<QTabWidget>(xb::app::state().oFolder); }
  QListWidget* functionList() const { return xb::qt::cast<QListWidget>(xb::app::state().oFuncList); }

  // Runs a script text through RUNSCRIPT.
  void run(const std::string& source) { xb::app::runScript(str(source)); }

 private:
  std::filesystem::path previous_, dir_;
  QDialog* main_ = nullptr;
};

}  // namespace lk::test

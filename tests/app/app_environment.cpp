// Starts the engine, the Qt binding and the workbench's host functions once
// for the whole test program, as the lumenkite program does.
#include <gtest/gtest.h>

#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/shell.h"

namespace {

class WorkbenchEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_app_tests";
    static char* argv[] = {name, nullptr};
    xb::app::registerHostFunctions(true);
    xb::qt::install(argc, argv);
    xb::engineInit(argc, argv);
    xb::app::installGuiTerminal();
    xb::app::extendClasses();
  }
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WorkbenchEnvironment);

}  // namespace

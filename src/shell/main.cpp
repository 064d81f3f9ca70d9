// The lumenkite program: registers the workbench with the engine, starts the
// engine and the Qt binding, and runs MAIN. The exit code is the engine's
// error level.
#include "qtbind/qtbind.h"
#include "shell/shell.h"
#include "vm/api.h"

int main(int argc, char** argv) {
  xb::app::registerHostFunctions(true);
  xb::qt::install(argc, argv);
  xb::engineInit(argc, argv);
  xb::app::installGuiTerminal();
  xb::callFunction("MAIN");
  int code = xb::errorLevel();
  xb::engineShutdown();
  return code;
}

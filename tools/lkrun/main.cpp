// lkrun: the headless runner. Compiles a .prg file in memory and runs its first
// function; terminal output goes to stdout as plain text.
//
//   lkrun [--qt] [--syntax] FILE.prg [ARGS...]
//
// Exit status: the script's ERRORLEVEL after a normal end (0 by default), 1 when
// the text does not compile (messages on stderr), 2 after a run-time error that
// no error block handled. --qt creates the Qt application (offscreen unless a
// display is set) and registers the Qt binding and the workbench's host
// functions, for binding tests and benches.
// --syntax only compiles: exit status 0 when the text compiles, 1 when not.
// The script sees FILE.prg as HB_ARGV( 0 ) and ARGS as HB_ARGV( 1 )...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "vm/api.h"
#ifdef LK_WITH_QT
#include "qtbind/qtbind.h"
#include "shell/shell.h"
#endif

namespace {

class StdoutTerminal : public xb::Terminal {
 public:
  void out(std::string_view t) override { fwrite(t.data(), 1, t.size(), stdout); track(t); }
  void outStd(std::string_view t) override { fwrite(t.data(), 1, t.size(), stdout); track(t); }
  void outErr(std::string_view t) override {
    fflush(stdout);
    fwrite(t.data(), 1, t.size(), stderr);
  }
  void setPos(int row, int col) override {
    // Plain text has no cursor: move down with line ends and right with blanks.
    if (row > row_) {
      for (int i = row_; i < row; ++i) fputc('\n', stdout);
      col_ = 0;
    }
    row_ = row;
    if (col > col_) {
      for (int i = col_; i < col; ++i) fputc(' ', stdout);
    }
    col_ = col;
  }

 private:
  void track(std::string_view t) {
    for (char ch : t) {
      if (ch == '\n') { ++row_; col_ = 0; }
      else if (ch != '\r') ++col_;
    }
  }
};

int usage() {
  fprintf(stderr, "usage: lkrun [--qt] [--syntax] FILE.prg [ARGS...]\n");
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  bool withQt = false, syntaxOnly = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    if (std::string(argv[i]) == "--qt") withQt = true;
    else if (std::string(argv[i]) == "--syntax") syntaxOnly = true;
    else return usage();
  }
  if (i >= argc) return usage();
  std::filesystem::path file(argv[i]);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    fprintf(stderr, "lkrun: cannot open %s\n", argv[i]);
    return 1;
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::string text = buf.str();

  static char outbuf[1 << 16];
  setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

#ifdef LK_WITH_QT
  if (withQt) {
    if (!getenv("DISPLAY") && !getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    xb::qt::install(argc, argv);
    // The workbench's host functions, without its start function: a script's
    // own Main stays the script's.
    xb::app::registerHostFunctions(false);
  }
#else
  if (withQt) {
    fprintf(stderr, "lkrun: built without Qt\n");
    return 64;
  }
#endif

  StdoutTerminal term;
  xb::setTerminal(&term);
  xb::engineInit(argc, argv);
  // The script stands where a compiled program's own name would: HB_ARGV( 0 )
  // is the script file and HB_ARGV( 1 )... the arguments after it, so the
  // runner's own switches and name are dropped from the command line.
  if (xb::isFunctionVisible("HB_ARGSHIFT")) {
    for (int k = 1; k < i; ++k) xb::callFunction("HB_ARGSHIFT");
    xb::callFunction("HB_ARGSHIFT", {xb::Value::logical(true)});
  }

  xb::CompileOptions opts;
  opts.sourceName = file.filename().string();
  opts.sourceDir = file.has_parent_path() ? file.parent_path().string() : std::string();
  std::vector<std::string> messages;
  auto image = xb::compileModule(text, opts, messages);
  for (auto& m : messages) fprintf(stderr, "%s\n", m.c_str());
  if (!image) {
    fflush(stdout);
    return 1;
  }
  if (syntaxOnly) return 0;

  std::vector<xb::Value> args;
  // Main's parameters: the arguments without the engine's "//" switches.
  for (int k = i + 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a.rfind("//", 0) == 0 || a.rfind("--hb:", 0) == 0) continue;
    args.push_back(xb::Value::string(a));
  }
  xb::hrbRun(xb::Value::string(*image), args.data(), (int)args.size());
  int code = xb::unhandledErrorOccurred() ? 2 : xb::errorLevel();
  xb::engineShutdown();
  fflush(stdout);
  xb::setTerminal(nullptr);
  return code;
}

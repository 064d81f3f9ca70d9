// The process and its environment: environment variables, the command line,
// the program's name, the operating system and engine versions, the host and
// user names, and running commands (HB_RUN, __RUN).
#include <pwd.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vm/api.h"

namespace xb {
namespace {

// GETENV( name [, default ] ): the variable's text, or the default ("").
void fnGetEnv(Ctx& c) {
  const char* v = c.arg(1).isString() && !c.arg(1).str().empty() ? getenv(c.arg(1).str().c_str()) : nullptr;
  if (v) c.ret(Value::string(v));
  else c.ret(c.arg(2).isString() ? c.arg(2) : Value::string(""));
}

// HB_SETENV( name [, value ] ): sets or (without a value) removes a variable.
void fnHbSetEnv(Ctx& c) {
  if (!c.arg(1).isString() || c.arg(1).str().empty() || c.arg(1).str().find('=') != std::string::npos) {
    c.ret(Value::logical(false));
    return;
  }
  int r = c.arg(2).isString() ? setenv(c.arg(1).str().c_str(), c.arg(2).str().c_str(), 1)
                              : unsetenv(c.arg(1).str().c_str());
  c.ret(Value::logical(r == 0));
}

// The process's arguments as HB_ARGC/HB_ARGV see them; HB_ARGSHIFT edits it.
std::vector<std::string>& commandLine() {
  static std::vector<std::string> args = [] {
    std::vector<std::string> v;
    std::ifstream f("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t p = 0;
    while (p < all.size()) {
      size_t z = all.find('\0', p);
      if (z == std::string::npos) z = all.size();
      v.push_back(all.substr(p, z - p));
      p = z + 1;
    }
    if (v.empty()) v.push_back("");
    return v;
  }();
  return args;
}

// Set once HB_ARGSHIFT( .T. ) made an argument the program's name.
std::string& shiftedProgName() {
  static std::string name;
  return name;
}

std::string programPath() {
  if (!shiftedProgName().empty()) return shiftedProgName();
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, (size_t)n) : commandLine()[0];
}

// Engine switches ("//name", "--hb:name") are not the script's arguments.
bool isEngineSwitch(const std::string& a) { return a.rfind("//", 0) == 0 || a.rfind("--hb:", 0) == 0; }

// HB_ARGSHIFT( [ lProgName ] ): drops the first argument; with .T. the first
// argument that is not an engine switch becomes the program's name instead.
void fnHbArgShift(Ctx& c) {
  auto& a = commandLine();
  size_t i = 1;
  if (c.arg(1).isLogical() && c.arg(1).asBool()) {
    while (i < a.size() && isEngineSwitch(a[i])) ++i;
    if (i < a.size()) {
      a[0] = a[i];
      shiftedProgName() = a[i];
    }
  }
  if (i < a.size()) a.erase(a.begin() + (ptrdiff_t)i);
}

void fnHbArgC(Ctx& c) { c.ret(Value::integer((int64_t)commandLine().size() - 1)); }

// HB_ARGV( n ): argument n; 0 is the program.
void fnHbArgV(Ctx& c) {
  int64_t n = c.arg(1).isNumber() ? c.arg(1).asInt() : 0;
  const auto& a = commandLine();
  if (n == 0) c.ret(Value::string(programPath()));
  else c.ret(Value::string(n > 0 && n < (int64_t)a.size() ? a[(size_t)n] : std::string()));
}

void fnHbACmdLine(Ctx& c) {
  const auto& a = commandLine();
  Value out = newArray(a.size() - 1);
  for (size_t i = 1; i < a.size(); ++i) arr(out)->items[i - 1] = Value::string(a[i]);
  c.ret(std::move(out));
}

void fnHbCmdLine(Ctx& c) {
  const auto& a = commandLine();
  std::string s;
  for (size_t i = 1; i < a.size(); ++i) {
    if (i > 1) s += ' ';
    s += a[i];
  }
  c.ret(Value::string(s));
}

// HB_ARGCHECK( name ): whether "--name" or "//name" was given.
void fnHbArgCheck(Ctx& c) {
  std::string want = c.arg(1).str();
  bool found = false;
  for (size_t i = 1; i < commandLine().size() && !want.empty(); ++i) {
    const std::string& a = commandLine()[i];
    if (a == "--" + want || a == "//" + want) found = true;
  }
  c.ret(Value::logical(found));
}

// HB_ARGSTRING( name ): the text after "//name" or "--name" (and an
// optional ":" or "="), nil when that switch was not given.
void fnHbArgString(Ctx& c) {
  std::string want = c.arg(1).str();
  for (char& ch : want) ch = (char)toupper((unsigned char)ch);
  for (size_t i = 1; i < commandLine().size() && !want.empty(); ++i) {
    const std::string& a = commandLine()[i];
    if (a.size() < 2 + want.size() || !(a.compare(0, 2, "//") == 0 || a.compare(0, 2, "--") == 0)) continue;
    std::string name = a.substr(2, want.size());
    for (char& ch : name) ch = (char)toupper((unsigned char)ch);
    if (name != want) continue;
    std::string rest = a.substr(2 + want.size());
    if (!rest.empty() && (rest[0] == ':' || rest[0] == '=')) rest.erase(0, 1);
    c.ret(Value::string(rest));
    return;
  }
}

void fnHbProgName(Ctx& c) { c.ret(Value::string(programPath())); }

void fnOs(Ctx& c) {
  struct utsname u {};
  if (uname(&u) != 0) {
    c.ret(Value::string("Linux"));
    return;
  }
  c.ret(Value::string(std::string(u.sysname) + " " + u.release));
}

void fnHbOsCpu(Ctx& c) {
  struct utsname u {};
  c.ret(Value::string(uname(&u) == 0 ? u.machine : "x86_64"));
}

const char* kVersion = "Harbour 3.2.0dev (Lumenkite)";

void fnVersion(Ctx& c) { c.ret(Value::string(kVersion)); }

std::string compilerText() {
  char buf[64];
  snprintf(buf, sizeof buf, "GNU C++ %d.%d.%d (%d-bit)", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__,
           (int)(sizeof(void*) * 8));
  return buf;
}

void fnHbCompiler(Ctx& c) { c.ret(Value::string(compilerText())); }

// HB_VERSION( n ): 0 the version text, 1 the C++ compiler, 2/3/4 major, minor
// and release numbers, 5 the status text, 6 the revision; other queries "".
void fnHbVersion(Ctx& c) {
  switch (c.arg(1).asInt()) {
    case 0: c.ret(Value::string(kVersion)); break;
    case 1: c.ret(Value::string(compilerText())); break;
    case 2: c.ret(Value::integer(3)); break;
    case 3: c.ret(Value::integer(2)); break;
    case 4: c.ret(Value::integer(0)); break;
    case 5: c.ret(Value::string("dev")); break;
    case 6: c.ret(Value::integer(0)); break;
    default: c.ret(Value::string("")); break;
  }
}

void fnHbBuildDate(Ctx& c) { c.ret(Value::string(__DATE__ " " __TIME__)); }
void fnHbPCodeVer(Ctx& c) { c.ret(Value::string("0.3")); }

void fnNetName(Ctx& c) {
  char buf[256] = {0};
  if (gethostname(buf, sizeof buf - 1) != 0) buf[0] = 0;
  c.ret(Value::string(buf));
}

void fnHbUserName(Ctx& c) {
  if (struct passwd* pw = getpwuid(getuid())) {
    c.ret(Value::string(pw->pw_name));
    return;
  }
  const char* u = getenv("USER");
  c.ret(Value::string(u ? u : ""));
}

void fnTrue(Ctx& c) { c.ret(Value::logical(true)); }
void fnFalse(Ctx& c) { c.ret(Value::logical(false)); }

// Runs a command through the shell; its exit status (-1 when it could not run).
int runCommand(const std::string& cmd) {
  fflush(nullptr);
  int st = std::system(cmd.c_str());
  if (st == -1) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void fnHbRun(Ctx& c) {
  if (!c.arg(1).isString()) {
    c.ret(Value::integer(-1));
    return;
  }
  c.ret(Value::integer(runCommand(c.arg(1).str())));
}

void fnRun(Ctx& c) {
  if (c.arg(1).isString()) runCommand(c.arg(1).str());
}

const FuncDef kEnvFunctions[] = {
    {"GETENV", fnGetEnv},         {"HB_GETENV", fnGetEnv},       {"HB_SETENV", fnHbSetEnv},
    {"HB_ARGC", fnHbArgC},        {"HB_ARGV", fnHbArgV},         {"HB_ACMDLINE", fnHbACmdLine},
    {"HB_CMDLINE", fnHbCmdLine},  {"HB_ARGCHECK", fnHbArgCheck}, {"HB_ARGSTRING", fnHbArgString}, {"HB_PROGNAME", fnHbProgName},
    {"HB_ARGSHIFT", fnHbArgShift},
    {"OS", fnOs},                 {"HB_OSCPU", fnHbOsCpu},       {"VERSION", fnVersion},
    {"HB_VERSION", fnHbVersion},  {"HB_COMPILER", fnHbCompiler}, {"HB_BUILDDATE", fnHbBuildDate},
    {"HB_PCODEVER", fnHbPCodeVer}, {"NETNAME", fnNetName},       {"HB_USERNAME", fnHbUserName},
    {"HB_OSIS64BIT", fnTrue},     {"HB_OSISWINNT", fnFalse},     {"HB_OSISWIN9X", fnFalse},
    {"HB_OSISWIN2K", fnFalse},    {"HB_OSISWINVISTA", fnFalse},  {"HB_OSISWIN7", fnFalse},
    {"HB_OSISWIN8", fnFalse},     {"HB_OSISWIN81", fnFalse},     {"HB_OSISWIN10", fnFalse},
    {"HB_OSISWIN11", fnFalse},    {"HB_OSISWINCE", fnFalse},     {"HB_OSISWINE", fnFalse},
    {"HB_RUN", fnHbRun},          {"__RUN", fnRun},
};

}  // namespace
XB_REGISTER("rtl_env", kEnvFunctions);
}  // namespace xb

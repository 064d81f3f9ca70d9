// Shared pieces of the index tests: a scratch folder made current for the
// test's life, and running a script text there with its printed lines.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "rdd/rdd.h"
#include "rdd_test_support.h"
#include "vm_test_support.h"

namespace indextest {

struct ScratchCwd {
  rddtest::TempDir dir;
  std::string old;
  ScratchCwd() {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(chdir(dir.path.c_str()), 0);
  }
  ~ScratchCwd() {
    xb::rdd::closeAll();
    EXPECT_EQ(chdir(old.c_str()), 0);
  }
  std::string file(const std::string& n) const { return dir.file(n); }
};

// Runs `body` as the body of a procedure and returns its `?` output, one
// line per `?`, each ended by a line break. WALK() gives the record numbers
// in the current order.
inline std::string run(const std::string& body) {
  std::string out = xb::test::runText("PROCEDURE Main()\n" + body +
                                      "\nRETURN\n"
                                      "FUNCTION Walk()\n"
                                      "  LOCAL c := ''\n"
                                      "  GO TOP\n"
                                      "  DO WHILE ! Eof()\n"
                                      "    c += hb_ntos( RecNo() ) + ' '\n"
                                      "    SKIP\n"
                                      "  ENDDO\n"
                                      "RETURN c\n");
  if (!out.empty() && out[0] == '\n') out.erase(0, 1);
  if (!out.empty()) out += '\n';
  return out;
}

// Two processes append to the shared table `log` (fields WHO C1, N N5) at
// once, each record locked and released on its own: "A" 1..150 from here,
// "B" 1..150 from a child. `use` opens the table (USE log SHARED ...).
inline void appendFromTwoProcesses(const std::string& use) {
  auto appender = [&](const char* who) {
    return "LOCAL i\n" + use + "\n"
           "FOR i := 1 TO 150\n"
           "  APPEND BLANK\n"
           "  REPLACE WHO WITH '" + who + "', N WITH i\n"
           "  dbUnlock()\n"
           "NEXT\n"
           "CLOSE\n";
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    run(appender("B"));
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  run(appender("A"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace indextest

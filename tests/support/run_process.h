// Runs a program with arguments in a folder, feeding nothing on stdin and
// capturing stdout and stderr, with a time bound after which it is killed.
#pragma once

#include <string>
#include <vector>

namespace lktest {

struct ProcessResult {
  int exitCode = -1;      // -1 when killed or not started
  bool timedOut = false;
  std::string out;
  std::string err;
};

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& cwd,
                         double timeoutSeconds, const std::vector<std::string>& extraEnv = {});

}  // namespace lktest

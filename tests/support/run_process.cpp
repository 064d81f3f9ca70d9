/*
 * Runs a program in its own process group with stdin from /dev/null, reading its stdout and stderr
 * through two pipes until both close or the time bound passes, then reaps it. On timeout the whole
 * group is killed and exitCode stays -1; a failed pipe or fork returns the default result.
 */
#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace lktest {

ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& cwd,
                         double timeoutSeconds, const std::vector<std::string>& extraEnv) {
  ProcessResult r;
  int outp[2], errp[2];
  if (pipe(outp) != 0 || pipe(errp) != 0) return r;
  pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    // A separate group lets kill(-pid) also reach the child's own children.
    setpgid(0, 0);
    int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, 0);
    dup2(outp[1], 1);
    dup2(errp[1], 2);
    close(outp[0]); close(errp[0]); close(outp[1]); close(errp[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    for (const auto& e : extraEnv) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execv does no PATH search, so argv[0] must be a path; failure exits 127.
    execv(args[0], args.data());
    _exit(127);
  }
  // Without closing these write ends, reads never see end of file and the loop runs until timeout.
  close(outp[1]); close(errp[1]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  pollfd fds[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
  int open_ = 2;
  char buf[65536];
  while (open_ > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) { r.timedOut = true; break; }
    // Waits at most one second so the deadline is rechecked: 2500 ms left waits 1000.
    int n = poll(fds, 2, (int)std::min<long long>(left, 1000));
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t k = read(fds[i].fd, buf, sizeof buf);
        if (k > 0) (i == 0 ? r.out : r.err).append(buf, (size_t)k);
        else { close(fds[i].fd); fds[i].fd = -1; --open_; }
      }
    }
  }
  if (r.timedOut) kill(-pid, SIGKILL);
  for (auto& f : fds) if (f.fd >= 0) close(f.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal also leaves exitCode at -1.
  if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

}  // namespace lktest

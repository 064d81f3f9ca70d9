// Child processes: HB_PROCESSRUN runs a command to its end, feeding it a
// text and collecting its output; HB_PROCESSOPEN starts one with pipes that
// the script reads and writes with FREAD/FWRITE; HB_PROCESSVALUE waits for
// (or polls) its exit code and HB_PROCESSCLOSE ends it. Commands run through
// /bin/sh exactly as the script wrote them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "rtl/file_support.h"
#include "vm/api.h"

namespace xb {
namespace {

// Exit codes of children that were started and already collected.
std::map<pid_t, int>& children() {
  static std::map<pid_t, int> m;
  return m;
}

int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

struct Pipes {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  void closeAll() {
    for (int* p : {in, out, err})
      for (int i = 0; i < 2; ++i)
        if (p[i] >= 0) { ::close(p[i]); p[i] = -1; }
  }
};

// Starts sh -c cmd with the given pipes; -1 on failure.
pid_t spawn(const std::string& cmd, Pipes& p, bool detach) {
  if (pipe2(p.in, O_CLOEXEC) != 0 || pipe2(p.out, O_CLOEXEC) != 0 || pipe2(p.err, O_CLOEXEC) != 0) {
    p.closeAll();
    return -1;
  }
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (detach) setsid();
    dup2(p.in[0], 0);
    dup2(p.out[1], 1);
    dup2(p.err[1], 2);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), (char*)nullptr);
    _exit(127);
  }
  ::close(p.in[0]);
  ::close(p.out[1]);
  ::close(p.err[1]);
  p.in[0] = p.out[1] = p.err[1] = -1;
  if (pid < 0) p.closeAll();
  return pid;
}

// HB_PROCESSRUN( cCommand [, cStdIn ] [, @cStdOut ] [, @cStdErr ] [, lDetach ] )
void fnProcessRun(Ctx& c) {
  if (!c.arg(1).isString()) { c.ret(Value::integer(-1)); return; }
  Pipes p;
  pid_t pid = spawn(c.arg(1).str(), p, c.arg(5).asBool());
  if (pid < 0) { rtl::setFileErrorFromErrno(errno); c.ret(Value::integer(-1)); return; }
  signal(SIGPIPE, SIG_IGN);
  std::string input = c.arg(2).str(), out, err;
  size_t sent = 0;
  if (input.empty()) { ::close(p.in[1]); p.in[1] = -1; }
  char buf[65536];
  while (p.out[0] >= 0 || p.err[0] >= 0) {
    struct pollfd fds[3];
    int n = 0;
    int idxOut = -1, idxErr = -1, idxIn = -1;
    if (p.out[0] >= 0) { fds[n] = {p.out[0], POLLIN, 0}; idxOut = n++; }
    if (p.err[0] >= 0) { fds[n] = {p.err[0], POLLIN, 0}; idxErr = n++; }
    if (p.in[1] >= 0) { fds[n] = {p.in[1], POLLOUT, 0}; idxIn = n++; }
    if (poll(fds, (nfds_t)n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int idx, int& fd, std::string& into) {
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t r = ::read(fd, buf, sizeof buf);
      if (r > 0) into.append(buf, (size_t)r);
      else { ::close(fd); fd = -1; }
    };
    drain(idxOut, p.out[0], out);
    drain(idxErr, p.err[0], err);
    if (idxIn >= 0 && (fds[idxIn].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = ::write(p.in[1], input.data() + sent, input.size() - sent);
      if (w > 0) sent += (size_t)w;
      if (w < 0 || sent >= input.size()) { ::close(p.in[1]); p.in[1] = -1; }
    }
  }
  p.closeAll();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  c.store(3, Value::string(out));
  c.store(4, Value::string(err));
  c.ret(Value::integer(exitCode(status)));
}

// HB_PROCESSOPEN( cCommand [, @hStdIn ] [, @hStdOut ] [, @hStdErr ]
// [, lDetach ] [, @nPID ] ): the process handle, -1 on failure.
void fnProcessOpen(Ctx& c) {
  if (!c.arg(1).isString()) { c.ret(Value::integer(-1)); return; }
  Pipes p;
  pid_t pid = spawn(c.arg(1).str(), p, c.arg(5).asBool());
  if (pid < 0) { rtl::setFileErrorFromErrno(errno); c.ret(Value::integer(-1)); return; }
  signal(SIGPIPE, SIG_IGN);
  auto hand = [&](int arg, int& fd) {
    if (c.isByRef(arg)) {
      rtl::registerHandle(fd);
      c.store(arg, Value::integer(fd));
    } else {
      ::close(fd);
    }
    fd = -1;
  };
  hand(2, p.in[1]);
  hand(3, p.out[0]);
  hand(4, p.err[0]);
  children()[pid] = -1;
  c.store(6, Value::integer(pid));
  c.ret(Value::integer(pid));
}

// HB_PROCESSVALUE( hProcess [, lWait = .T. ] ): the exit code; -1 while it
// still runs (without waiting) or for an unknown handle.
void fnProcessValue(Ctx& c) {
  pid_t pid = (pid_t)c.arg(1).asInt();
  auto it = children().find(pid);
  if (it == children().end()) { c.ret(Value::integer(-1)); return; }
  bool wait = c.arg(2).isLogical() ? c.arg(2).asBool() : true;
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {}
  if (r == pid) {
    children().erase(it);
    c.ret(Value::integer(exitCode(status)));
    return;
  }
  c.ret(Value::integer(-1));
}

// HB_PROCESSCLOSE( hProcess [, lGentle ] ): ends a process started by the script.
void fnProcessClose(Ctx& c) {
  pid_t pid = (pid_t)c.arg(1).asInt();
  if (children().find(pid) == children().end()) { c.ret(Value::logical(false)); return; }
  bool ok = kill(pid, c.arg(2).asBool() ? SIGTERM : SIGKILL) == 0;
  int status;
  if (ok) while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  children().erase(pid);
  c.ret(Value::logical(ok));
}

const FuncDef kProcessFunctions[] = {
    {"HB_PROCESSRUN", fnProcessRun},
    {"HB_PROCESSOPEN", fnProcessOpen},
    {"HB_PROCESSVALUE", fnProcessValue},
    {"HB_PROCESSCLOSE", fnProcessClose},
};

}  // namespace
XB_REGISTER("rtl_process", kProcessFunctions);
}  // namespace xb

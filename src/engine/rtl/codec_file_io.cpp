// Byte transfers that sit beside the file functions: HB_PREAD / HB_PWRITE on
// the pipes of HB_PROCESSOPEN (with a time limit in milliseconds, -1 waits
// without limit), HB_FCOPY (a whole file, its permissions and modification
// time), and HB_FSETDATETIME (a file's modification time, local time).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "rtl/file_support.h"
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

// Waits until fd is ready; 1 ready, 0 time out, -1 error.
int waitFor(int fd, short events, int64_t timeoutMs) {
  pollfd p{fd, events, 0};
  int ms = timeoutMs < 0 ? -1 : timeoutMs > INT32_MAX ? INT32_MAX : (int)timeoutMs;
  for (;;) {
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    return r > 0 ? 1 : 0;
  }
}

int pipeArg(Ctx& c) {
  if (!c.arg(1).isNumber()) return -1;
  int fd = (int)c.arg(1).asInt();
  return isScriptHandle(fd) ? fd : -1;
}

// HB_PREAD( hPipe, @cBuffer, [nBytes], [nTimeOut] ): bytes read into the
// buffer's start, 0 on time out or end of data, -1 on error.
void fnPread(Ctx& c) {
  int fd = pipeArg(c);
  if (fd < 0 || !c.isByRef(2) || !c.arg(2).isString()) {
    setFileError(6);
    return c.ret(intValue(-1));
  }
  std::string buf = c.arg(2).str();
  int64_t n = intArg(c, 3, (int64_t)buf.size());
  if (n > (int64_t)buf.size()) n = (int64_t)buf.size();
  if (n <= 0) return c.ret(intValue(0));
  int ready = waitFor(fd, POLLIN, intArg(c, 4, -1));
  if (ready <= 0) {
    setFileErrorFromErrno(ready < 0 ? errno : 0);
    return c.ret(intValue(ready < 0 ? -1 : 0));
  }
  ssize_t got;
  do got = ::read(fd, buf.data(), (size_t)n);
  while (got < 0 && errno == EINTR);
  setFileErrorFromErrno(got < 0 ? errno : 0);
  if (got > 0) c.store(2, Value::string(std::move(buf)));
  c.ret(intValue(got < 0 ? -1 : got));
}

// HB_PWRITE( hPipe, cBuffer, [nBytes], [nTimeOut] ): bytes written, -1 on error.
void fnPwrite(Ctx& c) {
  int fd = pipeArg(c);
  if (fd < 0 || !c.arg(2).isString()) {
    setFileError(6);
    return c.ret(intValue(-1));
  }
  const std::string& buf = c.arg(2).str();
  int64_t n = intArg(c, 3, (int64_t)buf.size());
  if (n > (int64_t)buf.size()) n = (int64_t)buf.size();
  if (n <= 0) return c.ret(intValue(0));
  int ready = waitFor(fd, POLLOUT, intArg(c, 4, -1));
  if (ready <= 0) {
    setFileErrorFromErrno(ready < 0 ? errno : 0);
    return c.ret(intValue(ready < 0 ? -1 : 0));
  }
  ssize_t put;
  do put = ::write(fd, buf.data(), (size_t)n);
  while (put < 0 && errno == EINTR);
  setFileErrorFromErrno(put < 0 ? errno : 0);
  c.ret(intValue(put < 0 ? -1 : put));
}

// HB_FCOPY( cSource, cTarget ): 0, or -1 with FERROR set.
void fnFcopy(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) {
    setFileError(2);
    return c.ret(intValue(-1));
  }
  int in = ::open(c.arg(1).str().c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (in < 0 || ::fstat(in, &st) != 0) {
    setFileErrorFromErrno(errno);
    if (in >= 0) ::close(in);
    return c.ret(intValue(-1));
  }
  int out = ::open(c.arg(2).str().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    setFileErrorFromErrno(errno);
    ::close(in);
    return c.ret(intValue(-1));
  }
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) err = errno;
      break;
    }
    for (ssize_t off = 0; off < r;) {
      ssize_t w = ::write(out, buf + off, (size_t)(r - off));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        err = errno;
        break;
      }
      off += w;
    }
    if (err) break;
  }
  ::close(in);
  if (::close(out) != 0 && !err) err = errno;
  if (!err) {
    timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, c.arg(2).str().c_str(), times, 0);
  }
  setFileErrorFromErrno(err);
  c.ret(intValue(err ? -1 : 0));
}

// Milliseconds of day from "hh[:mm[:ss[.fff]]]"; -1 when malformed.
int64_t timeOfText(const std::string& s) {
  int h = 0, m = 0, sec = 0, ms = 0;
  char tail[8] = {};
  int n = std::sscanf(s.c_str(), "%d:%d:%d.%3d%7s", &h, &m, &sec, &ms, tail);
  if (n < 1 || n > 4 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  return ((h * 60 + m) * 60 + sec) * 1000LL + ms;
}

// HB_FSETDATETIME( cFile, [dDate | tStamp], [cTime] ): a missing part keeps
// today's date or the current time.
void fnFsetdatetime(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::logical(false));
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  int32_t julian = -1;
  int64_t ms = -1;
  const Value& d = c.arg(2);
  if (d.isTimestamp()) {
    julian = d.u.dt.julian;
    ms = d.u.dt.ms;
  } else {
    if (d.isDate()) julian = d.u.dt.julian;
    if (c.arg(3).isString()) {
      ms = timeOfText(c.arg(3).str());
      if (ms < 0) return c.ret(Value::logical(false));
    }
  }
  std::tm t = lt;
  if (julian > 0) {
    int y, mo, dd;
    ymdFromJulian(julian, y, mo, dd);
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = dd;
  }
  if (ms >= 0) {
    t.tm_hour = (int)(ms / 3600000);
    t.tm_min = (int)(ms / 60000 % 60);
    t.tm_sec = (int)(ms / 1000 % 60);
  }
  t.tm_isdst = -1;
  std::time_t when = std::mktime(&t);
  timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = ms >= 0 ? (long)(ms % 1000) * 1000000L : 0;
  bool ok = when != (std::time_t)-1 && ::utimensat(AT_FDCWD, c.arg(1).str().c_str(), times, 0) == 0;
  setFileErrorFromErrno(ok ? 0 : errno);
  c.ret(Value::logical(ok));
}

// HB_VFSAVE( cFile, cData ): writes the whole file anew; .T. when it was
// written completely.
void fnVfsave(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(Value::logical(false));
  int fd = ::open(c.arg(1).str().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    setFileErrorFromErrno(errno);
    return c.ret(Value::logical(false));
  }
  const std::string& data = c.arg(2).str();
  int err = 0;
  for (size_t off = 0; off < data.size();) {
    ssize_t w = ::write(fd, data.data() + off, data.size() - off);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      err = errno;
      break;
    }
    off += (size_t)w;
  }
  if (::close(fd) != 0 && !err) err = errno;
  setFileErrorFromErrno(err);
  c.ret(Value::logical(err == 0));
}

const FuncDef kFileIoFunctions[] = {
    {"HB_VFSAVE", fnVfsave},
    {"HB_PREAD", fnPread},
    {"HB_PWRITE", fnPwrite},
    {"HB_FCOPY", fnFcopy},
    {"HB_FSETDATETIME", fnFsetdatetime},
};

}  // namespace

XB_REGISTER("", kFileIoFunctions);

}  // namespace xb::rtl

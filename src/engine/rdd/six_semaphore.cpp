// Named semaphores between programs (SX_MAKESEM, SX_KILLSEM, SX_ISSEM): a
// file "<name>.sem" holding the number of holders as two little-endian
// bytes, changed under a byte lock. Every holder also keeps a shared lock on
// a second byte, so a count left behind by a program that died is noticed:
// the last holder to leave removes the file.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

#include "file_lock.h"
#include "vm/api.h"

namespace xb::rdd {

namespace {

constexpr int64_t kCountLock = 16, kHolderLock = 17;

std::map<int, std::string>& held() {
  static std::map<int, std::string> m;
  return m;
}

std::string semPath(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return name + ".sem";
  return name;
}

int readCount(int fd) {
  unsigned char b[2] = {0, 0};
  if (::pread(fd, b, 2, 0) != 2) return 0;
  return b[0] | (b[1] << 8);
}

bool writeCount(int fd, int n) {
  unsigned char b[2] = {(unsigned char)(n & 0xFF), (unsigned char)((n >> 8) & 0xFF)};
  return ::pwrite(fd, b, 2, 0) == 2;
}

// SX_MAKESEM( cName ): a handle (> 0) for the caller's hold, -1 on failure.
void fnMakeSem(Ctx& c) {
  c.ret(Value::integer(-1));
  if (!c.arg(1).isString() || c.arg(1).str().empty()) return;
  std::string path = semPath(c.arg(1).str());
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  if (!waitLock(fd, kCountLock, 1, LockKind::Write)) {
    ::close(fd);
    return;
  }
  int n = lockedByOther(fd, kHolderLock, 1, LockKind::Write) ? readCount(fd) : 0;
  bool ok = writeCount(fd, n + 1) && tryLock(fd, kHolderLock, 1, LockKind::Read);
  unlock(fd, kCountLock, 1);
  if (!ok) {
    ::close(fd);
    return;
  }
  held()[fd] = path;
  c.ret(Value::integer(fd));
}

// SX_KILLSEM( nHandle ): leaves the semaphore; the holders left, -1 for an
// unknown handle.
void fnKillSem(Ctx& c) {
  c.ret(Value::integer(-1));
  auto it = c.arg(1).isNumber() ? held().find((int)c.arg(1).asInt()) : held().end();
  if (it == held().end()) return;
  int fd = it->first;
  std::string path = it->second;
  held().erase(it);
  waitLock(fd, kCountLock, 1, LockKind::Write);
  unlock(fd, kHolderLock, 1);
  int n = 0;
  if (lockedByOther(fd, kHolderLock, 1, LockKind::Write)) {
    n = readCount(fd) - 1;
    if (n < 1) n = 1;   // someone still holds it
    writeCount(fd, n);
  } else {
    ::unlink(path.c_str());
  }
  unlock(fd, kCountLock, 1);
  ::close(fd);
  c.ret(Value::integer(n));
}

// SX_ISSEM( cName ): whether some program holds the semaphore.
void fnIsSem(Ctx& c) {
  c.ret(Value::logical(false));
  if (!c.arg(1).isString() || c.arg(1).str().empty()) return;
  int fd = ::open(semPath(c.arg(1).str()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  bool on = lockedByOther(fd, kHolderLock, 1, LockKind::Write) && readCount(fd) > 0;
  ::close(fd);
  c.ret(Value::logical(on));
}

const FuncDef kSixSemaphoreFunctions[] = {
    {"SX_MAKESEM", fnMakeSem},
    {"SX_KILLSEM", fnKillSem},
    {"SX_ISSEM", fnIsSem},
};

}  // namespace

XB_REGISTER("rdd", kSixSemaphoreFunctions);

}  // namespace xb::rdd

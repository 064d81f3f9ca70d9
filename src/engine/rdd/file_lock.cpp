#include "file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace xb::rdd {

namespace {

bool setLock(int fd, int cmd, short type, int64_t pos, int64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = pos;
  fl.l_len = len;
  fl.l_pid = 0;   // required for open-file-description locks
  int r;
  do r = fcntl(fd, cmd, &fl);
  while (r == -1 && errno == EINTR && cmd == F_OFD_SETLKW);
  if (r == 0) return true;
  // Only a lock held by someone else refuses; a file system without byte-range
  // locks (ENOLCK, EINVAL) leaves tables usable, as they were before locks.
  return !(errno == EAGAIN || errno == EACCES || errno == EINTR || errno == EDEADLK);
}

}  // namespace

bool tryLock(int fd, int64_t pos, int64_t len, LockKind kind) {
  return setLock(fd, F_OFD_SETLK, kind == LockKind::Write ? F_WRLCK : F_RDLCK, pos, len);
}

bool waitLock(int fd, int64_t pos, int64_t len, LockKind kind) {
  return setLock(fd, F_OFD_SETLKW, kind == LockKind::Write ? F_WRLCK : F_RDLCK, pos, len);
}

void unlock(int fd, int64_t pos, int64_t len) { setLock(fd, F_OFD_SETLK, F_UNLCK, pos, len); }

bool lockedByOther(int fd, int64_t pos, int64_t len, LockKind kind) {
  struct flock fl {};
  fl.l_type = kind == LockKind::Write ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = pos;
  fl.l_len = len;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace xb::rdd

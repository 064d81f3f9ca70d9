// Byte-range locks on table files. They are open-file-description locks, so
// two opens of one table conflict even inside one process, and they meet
// ordinary POSIX record locks taken by other programs.
//
// Offsets follow the Clipper convention: record n is locked at
// kLockBase + n (one byte), the whole file (FLOCK) at kLockBase with length
// kLockBase, which covers every record lock and the append lock at
// kLockBase + 0. The share mode of an open (shared or exclusive) is a read or
// write lock on one byte past that range.
#pragma once

#include <cstdint>

namespace xb::rdd {

constexpr int64_t kLockBase = 1000000000;
constexpr int64_t kShareLockPos = 0x7FFFFFFE;
// Held while a shared table's index files are read, changed and written back.
constexpr int64_t kIndexLockPos = 0x7FFFFFFD;

enum class LockKind { Read, Write };

// Takes a lock without waiting; false when another open holds a conflicting one.
bool tryLock(int fd, int64_t pos, int64_t len, LockKind kind);
// Waits for the lock (used only for the short header/memo allocation locks).
bool waitLock(int fd, int64_t pos, int64_t len, LockKind kind);
void unlock(int fd, int64_t pos, int64_t len);
// True when some other open holds a lock that a lock of `kind` would meet.
bool lockedByOther(int fd, int64_t pos, int64_t len, LockKind kind);

}  // namespace xb::rdd

// The read-only-exclusive (ROX) lock of a table: the holder may write, every
// other open may only read. It is the file lock together with a lock on one
// byte of its own, so that other opens can tell a ROX lock from an FLOCK:
// SX_ROXLOCK, SX_ROXUNLOCK, SX_ISROXLOCK (held by anyone), SX_ISMYROX (held
// by this area). DBUNLOCK releases it like every other lock.
#include "file_lock.h"
#include "workarea.h"

namespace xb::rdd {

namespace {
constexpr int64_t kRoxLockPos = 0x7FFFFFFC;
}

bool DbfTable::lockRox() {
  if (fd_ < 0) return false;
  if (roxLocked_) return true;
  if (!shared_) return roxLocked_ = true;
  bool hadFile = fileLocked_;
  if (!lockFile()) return false;
  if (!tryLock(fd_, kRoxLockPos, 1, readOnly_ ? LockKind::Read : LockKind::Write)) {
    if (!hadFile) unlockAll();
    return false;
  }
  return roxLocked_ = true;
}

void DbfTable::unlockRox() {
  if (!roxLocked_) return;
  roxLocked_ = false;
  if (fd_ < 0 || !shared_) return;
  unlock(fd_, kRoxLockPos, 1);
  if (fileLocked_) {
    flush();
    unlock(fd_, kLockBase, kLockBase);
    fileLocked_ = false;
  }
}

bool DbfTable::roxLockedByOther() const {
  return fd_ >= 0 && shared_ && lockedByOther(fd_, kRoxLockPos, 1, LockKind::Write);
}

namespace {

void fnRoxLock(Ctx& c) {
  WorkArea* a = areaAt();
  bool ok = a && a->table.lockRox();
  if (ok && !a->table.atPhantom()) a->table.reread();   // what others wrote before
  c.ret(Value::logical(ok));
}

void fnRoxUnlock(Ctx&) {
  if (WorkArea* a = areaAt()) a->table.unlockRox();
}

void fnIsRoxLock(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && (a->table.roxLocked() || a->table.roxLockedByOther())));
}

void fnIsMyRox(Ctx& c) {
  WorkArea* a = areaAt();
  c.ret(Value::logical(a && a->table.roxLocked()));
}

const FuncDef kSixRoxFunctions[] = {
    {"SX_ROXLOCK", fnRoxLock},
    {"SX_ROXUNLOCK", fnRoxUnlock},
    {"SX_ISROXLOCK", fnIsRoxLock},
    {"SX_ISMYROX", fnIsMyRox},
};

}  // namespace

XB_REGISTER("rdd", kSixRoxFunctions);

}  // namespace xb::rdd

/*
 * Keeps one DBF table open over a file descriptor with positioned reads and writes. goTo reads a
 * record into the buffer, putField and setDeleted change that buffer, and flush writes it back
 * when the pointer moves, on commit and on close. On an exclusive table an appended record stays
 * pending until its first flush; on a shared table the blank record is written at once under the
 * append lock. An exclusive table reads ahead through a record cache that in-place writes of the
 * current record keep current, while a shared table reads each record directly and rereads the
 * count. Trigger hooks hear events through fire, and Quiet keeps field events silent while a
 * record is being written.
 */
#include "dbf_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../vm/api.h"
#include "file_lock.h"
#include "path_names.h"

namespace xb::rdd {

namespace {

// Size of one read-ahead fill: with 100-byte records a fill holds 65536 / 100 = 655 records, and a
// record longer than this is still read one at a time.
constexpr size_t kCacheBytes = 64 * 1024;

}  // namespace

// Field events are not told while a record is being written (index keys
// read the fields then).
struct DbfTable::Quiet {
  // Bound to quiet_, so nested Quiet scopes and the ++quiet_ in aboutToChange add up; fire and
  // getField stay silent while it is above zero.
  int& depth;
  explicit Quiet(int& d) : depth(d) { ++depth; }
  // Undone on every return path of the scope, including the early failure returns of writeCurrent
  // and append.
  ~Quiet() { --depth; }
};

namespace {

// The update date of the header; asked for on every append, so the local
// date is worked out again only once a minute.
void today(int& y, int& m, int& d) {
  // Shared by every table in the process; -1 never equals t / 60 for a current clock, so the first
  // call always works the date out.
  static time_t lastMinute = -1;
  static int cy, cm, cd;
  time_t t = time(nullptr);
  if (t / 60 != lastMinute) {
    struct tm tmv;
    localtime_r(&t, &tmv);
    cy = tmv.tm_year + 1900;
    cm = tmv.tm_mon + 1;
    cd = tmv.tm_mday;
    lastMinute = t / 60;
  }
  y = cy; m = cm; d = cd;
}

// Example: "/data/Sales.DBF" with Dbt gives "/data/Sales.DBT", and "/data/sales" with Fpt has no
// extension to cut and gives "/data/sales.fpt".
std::string memoPathFor(const std::string& dbfPath, MemoKind kind) {
  std::string base = dbfPath;
  size_t slash = base.find_last_of('/');
  size_t dot = base.find_last_of('.');
  // A dot is cut only when it lies after the last slash, that is, inside the file name itself.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  // Keep the letter case of the table's own extension.
  bool upper = dot != std::string::npos && dot + 1 < dbfPath.size() && std::isupper((unsigned char)dbfPath[dot + 1]);
  if (kind == MemoKind::Dbt) return base + (upper ? ".DBT" : ".dbt");
  return base + (upper ? ".FPT" : ".fpt");
}

}  // namespace

bool DbfTable::create(const std::string& path, std::vector<FieldDesc>& fields, MemoKind memo) {
  DbfHeader h;
  // Starts at 1 for the delete-flag byte in front of the fields.
  uint64_t recordLen = 1;
  for (auto& f : fields) {
    if (!normaliseField(f)) {
      errno = EINVAL;
      return false;
    }
    recordLen += f.len;
  }
  // Both lengths are 16-bit numbers in the header.
  if (fields.empty() || recordLen > 65535 || kHeaderSize + kFieldDescSize * fields.size() + 2 > 65535) {
    errno = EINVAL;
    return false;
  }
  h.fields = fields;
  bool hasMemo = false;
  for (auto& f : h.fields) hasMemo |= f.type == 'M';
  // The memo kind asked for matters only when some field is M.
  h.version = !hasMemo ? kDbfPlain : memo == MemoKind::Dbt ? kDbfWithDbt : kDbfWithFpt;
  today(h.year, h.month, h.day);
  h.recCount = 0;
  std::string bytes = buildHeader(h);
  bytes += '\x1A';
  // Hands back the descriptors with the offsets buildHeader laid out.
  fields = h.fields;
  // O_TRUNC replaces any existing file of that name.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t w = pwrite(fd, bytes.data() + done, bytes.size() - done, (off_t)done);
    // An interrupted write is retried; a write of zero bytes counts as a failure so the loop
    // cannot spin.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += (size_t)w;
  }
  // Kept before close, which may itself change errno.
  int e = errno;
  ::close(fd);
  // The memo file is made only after the table was written; the comma operator keeps the memo
  // failure's errno.
  if (ok && hasMemo) ok = MemoFile::create(memoPathFor(path, memo), memo), e = errno;
  if (!ok) {
    ::unlink(path.c_str());
    errno = e;
  }
  return ok;
}

DbfTable::OpenStatus DbfTable::open(const std::string& path, bool shared, bool readOnly, int& osError) {
  close();
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    osError = errno;
    return errno == ENOENT ? OpenStatus::NotFound : OpenStatus::OsError;
  }
  // A shared open takes a read lock on the share byte; a read-only exclusive open first checks
  // that no other open holds a write lock there; a writable exclusive open takes a write lock.
  bool shareOk;
  if (shared) shareOk = tryLock(fd, kShareLockPos, 1, LockKind::Read);
  else if (readOnly)
    shareOk = !lockedByOther(fd, kShareLockPos, 1, LockKind::Write) && tryLock(fd, kShareLockPos, 1, LockKind::Read);
  else
    shareOk = tryLock(fd, kShareLockPos, 1, LockKind::Write);
  if (!shareOk) {
    ::close(fd);
    osError = EACCES;
    return OpenStatus::ShareConflict;
  }
  std::string head(kHeaderSize, '\0');
  ssize_t r = pread(fd, head.data(), kHeaderSize, 0);
  DbfHeader h;
  if (r == (ssize_t)kHeaderSize) {
    // Bytes 8 and 9 hold the header length, low byte first.
    uint16_t hl = (uint16_t)((unsigned char)head[8] | ((unsigned char)head[9] << 8));
    // Reading at least 33 bytes means even a damaged length of 0 gives parseHeader the byte after
    // the fixed header.
    head.resize(std::max<size_t>(hl, kHeaderSize + 1));
    r = pread(fd, head.data(), head.size(), 0);
    // Trimmed to what was actually read, so a short file parses only its real bytes.
    head.resize(r > 0 ? (size_t)r : 0);
  }
  if (!parseHeader(head, h)) {
    ::close(fd);
    osError = EINVAL;
    return OpenStatus::Damaged;
  }
  fd_ = fd;
  path_ = path;
  hdr_ = std::move(h);
  // Header byte 15 set to 1 marks a table whose records are stored encrypted.
  encrypted_ = (unsigned char)head[15] == 1;
  shared_ = shared;
  readOnly_ = readOnly;
  // Also clamps an exclusive table's count to the records the file holds.
  refreshCount();
  bool wantMemo = false;
  for (auto& f : hdr_.fields) wantMemo |= f.type == 'M';
  if (wantMemo) {
    // Version 0x30 is read as FPT as well, besides the FPT version byte this code writes.
    MemoKind kind = hdr_.version == kDbfWithFpt || hdr_.version == 0x30 ? MemoKind::Fpt : MemoKind::Dbt;
    std::string mp = memoPathFor(path, kind);
    // When the expected memo file is missing the other extension is tried; if neither exists the
    // first path is opened and its error is reported.
    if (!pathExists(mp)) {
      MemoKind other = kind == MemoKind::Dbt ? MemoKind::Fpt : MemoKind::Dbt;
      if (pathExists(memoPathFor(path, other))) kind = other, mp = memoPathFor(path, other);
    }
    if (!memo_.open(mp, kind, readOnly)) {
      osError = errno;
      // close releases the share lock and the descriptor taken above.
      close();
      return errno == ENOENT ? OpenStatus::NotFound : OpenStatus::OsError;
    }
  }
  // Loads record 1, or the blank phantom record on an empty table.
  goTo(1);
  return OpenStatus::Ok;
}

void DbfTable::close() {
  if (fd_ < 0) return;
  // The pending record is written before the header's date and count, and both before the locks
  // are given up.
  flush();
  if (headerDirty_ && !readOnly_) touchHeader();
  unlockAll();
  memo_.close();
  ::close(fd_);
  fd_ = -1;
  encrypted_ = false;
  // The key and the trigger belong to this open, so a later open starts without either.
  cipher_.reset();
  events_.reset();
  headerDirty_ = false;
  cache_.clear();
  cacheCount_ = 0;
}

int DbfTable::fieldIndex(std::string_view name) const {
  // An exact comparison: callers pass the name already in upper case.
  for (size_t i = 0; i < hdr_.fields.size(); ++i)
    if (hdr_.fields[i].name == name) return (int)i;
  return -1;
}

void DbfTable::refreshCount() {
  unsigned char b[4];
  // Bytes 4 to 7 hold the count low byte first; only a shared table rereads them, since otherwise
  // this open alone changes the count.
  if (shared_ && pread(fd_, b, 4, 4) == 4) hdr_.recCount = b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
  // Never believe more records than the file holds (an interrupted append).
  struct stat st;
  if (fstat(fd_, &st) == 0) {
    uint64_t body = st.st_size > hdr_.headerLen ? (uint64_t)st.st_size - hdr_.headerLen : 0;
    // Example: header 97 bytes, records 20 bytes, file 1000 bytes gives a body of 903 and 45 whole
    // records, so a header count of 46 becomes 45.
    uint64_t whole = body / hdr_.recordLen;
    if (whole < hdr_.recCount) hdr_.recCount = (uint32_t)whole;
  }
}

uint32_t DbfTable::recCount() {
  if (shared_ && fd_ >= 0) refreshCount();
  return hdr_.recCount;
}

void DbfTable::blankBuffer() {
  buf_.assign(hdr_.recordLen, ' ');
}

// Expects n in 1..count; goTo and discardChanges only ask for such records.
bool DbfTable::readRecord(uint32_t n, char* dst) {
  size_t rl = hdr_.recordLen;
  if (!shared_) {
    // On a cache miss the fill starts at n and reads no further than the last counted record.
    if (n < cacheFirst_ || n >= cacheFirst_ + cacheCount_) {
      uint32_t per = (uint32_t)std::max<size_t>(1, kCacheBytes / rl);
      // Example: 100-byte records, count 1000, n 990 reads min(655, 11) = 11 records.
      uint32_t cnt = std::min<uint32_t>(per, hdr_.recCount - n + 1);
      cache_.resize((size_t)cnt * rl);
      ssize_t r = pread(fd_, cache_.data(), cache_.size(), (off_t)hdr_.headerLen + (off_t)(n - 1) * rl);
      if (r < (ssize_t)rl) {
        cacheCount_ = 0;
        return false;
      }
      cacheFirst_ = n;
      // Counts only the whole records actually read, so a short read near the end shrinks the
      // cache.
      cacheCount_ = (uint32_t)((size_t)r / rl);
    }
    memcpy(dst, cache_.data() + (size_t)(n - cacheFirst_) * rl, rl);
    // The cache keeps the file form; each copy out of it is decrypted on its own.
    if (encrypted_) cryptRecord(n, dst);
    return true;
  }
  if (pread(fd_, dst, rl, (off_t)hdr_.headerLen + (off_t)(n - 1) * rl) != (ssize_t)rl) return false;
  if (encrypted_) cryptRecord(n, dst);
  return true;
}

bool DbfTable::fire(TableEvent e, int field, Value* v) const {
  // The copy keeps the hook alive even if it clears events_ during its own call.
  std::shared_ptr<TableEventHook> hook = events_;   // the hook may remove itself
  refused_ = false;
  // Inside a write only Get and Put are silenced; other events are still told.
  if (!hook || (quiet_ && (e == TableEvent::Get || e == TableEvent::Put))) return true;
  bool ok = hook->onEvent(e, field, v);
  // Only these fail in a way whose caller would raise an error (takeRefused).
  if (!ok) refused_ = e == TableEvent::Append || e == TableEvent::Pack || e == TableEvent::Zap;
  return ok;
}

bool DbfTable::takeRefused() const {
  bool r = refused_;
  refused_ = false;
  return r;
}

bool DbfTable::goTo(int64_t n) {
  // Any pending change is written before the buffer is replaced; the result reports that write,
  // not whether the move found a record.
  bool ok = flush();
  // Another open may have appended: look again only when moving past the end.
  if (shared_ && n > (int64_t)hdr_.recCount) refreshCount();
  if (n >= 1 && n <= (int64_t)hdr_.recCount) {
    buf_.resize(hdr_.recordLen);
    if (readRecord((uint32_t)n, buf_.data())) {
      recNo_ = (uint32_t)n;
      phantom_ = false;
      return ok;
    }
  }
  // Example: with 10 records, goTo(0), goTo(11) or a failed read all leave recNo 11 on a blank
  // buffer.
  recNo_ = hdr_.recCount + 1;
  phantom_ = true;
  blankBuffer();
  return ok;
}

std::string_view DbfTable::rawField(int i) const {
  const FieldDesc& f = hdr_.fields[i];
  // The view points into buf_ and holds only until the buffer is next replaced or resized.
  return std::string_view(buf_).substr(f.offset, f.len);
}

Value DbfTable::getField(int i) const {
  Value v = decodeField(i);
  // Get is told after decoding and may change the value; a refusal yields an empty Value.
  if (events_ && !quiet_ && !fire(TableEvent::Get, i + 1, &v)) return Value();
  return v;
}

Value DbfTable::decodeField(int i) const {
  const FieldDesc& f = hdr_.fields[i];
  std::string_view raw = rawField(i);
  switch (f.type) {
    case 'C':
      return Value::string(raw);
    case 'N': case 'F': {
      bool isInt = false;
      int64_t iv = 0;
      double d = parseNumber(raw, &isInt, &iv);
      // A whole number of up to 18 characters fits an int64 and stays an integer, keeping the
      // field length as its width.
      if (f.dec == 0 && isInt && f.len <= 18) return Value::integer(iv, (uint16_t)f.len);
      // As for any number, the width counts the digits before the point.
      int intWidth = f.dec ? (int)f.len - (int)f.dec - 1 : (int)f.len;
      return Value::number(d, (uint16_t)std::max(intWidth, 1), (uint16_t)f.dec);
    }
    case 'D': {
      int y = 0, m = 0, d = 0;
      bool digits = raw.size() == 8;
      for (char c : raw) digits &= c >= '0' && c <= '9';
      // Blank or non-digit text, such as an empty date's eight spaces, reads as date 0.
      if (!digits) return Value::date(0);
      y = (raw[0] - '0') * 1000 + (raw[1] - '0') * 100 + (raw[2] - '0') * 10 + (raw[3] - '0');
      m = (raw[4] - '0') * 10 + (raw[5] - '0');
      d = (raw[6] - '0') * 10 + (raw[7] - '0');
      return Value::date(julianFromYmd(y, m, d));
    }
    case 'L': {
      char c = raw.empty() ? ' ' : raw[0];
      return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'M': {
      uint32_t block = 0;
      // A 4-byte memo field holds its block number in binary, low byte first; any other length
      // holds it as digits.
      if (f.len == 4) {
        auto* u = reinterpret_cast<const unsigned char*>(raw.data());
        block = u[0] | (u[1] << 8) | (u[2] << 16) | ((uint32_t)u[3] << 24);
      } else {
        block = (uint32_t)parseNumber(raw);
      }
      Value v = Value::string(memo_.read(block));
      v.flags |= Value::kMemo;
      return v;
    }
    case 'I': {
      // A field with another length reads as 0.
      if (raw.size() != 4) return Value::integer(0, 10);
      auto* u = reinterpret_cast<const unsigned char*>(raw.data());
      int32_t x = (int32_t)(u[0] | (u[1] << 8) | (u[2] << 16) | ((uint32_t)u[3] << 24));
      return Value::integer(x, 10);
    }
    default:
      return Value::string(raw);
  }
}

PutStatus DbfTable::putField(int i, const Value& given) {
  Value changed;
  // The Put event comes first and may replace the value that is stored.
  bool told = events_ && !quiet_;   // the trigger may store another value
  if (told) {
    changed = given;
    if (!fire(TableEvent::Put, i + 1, &changed)) return PutStatus::Refused;
  }
  const Value& v = told ? changed : given;
  // Tells the observer before the first change, while the buffer still holds the old keys.
  aboutToChange();
  const FieldDesc& f = hdr_.fields[i];
  char* dst = buf_.data() + f.offset;
  // Fixed-size kinds of a foreign table with odd lengths are not written into.
  if (f.len == 0 || (f.type == 'D' && f.len != 8) || (f.type == 'I' && f.len != 4)) return PutStatus::TypeError;
  switch (f.type) {
    case 'C': {
      if (!v.isString()) return PutStatus::TypeError;
      const std::string& s = v.str();
      size_t n = std::min<size_t>(s.size(), f.len);
      memcpy(dst, s.data(), n);
      memset(dst + n, ' ', f.len - n);
      break;
    }
    case 'N': case 'F': {
      if (!v.isNumber()) return PutStatus::TypeError;
      // Example: 12.345 into N 6,2 gives "12.35", stored right-aligned as " 12.35".
      std::string s = v.isInteger() && f.dec == 0 ? std::to_string(v.u.i) : formatFixed(v.asDouble(), (int)f.dec);
      // An integer into a field with decimals gets them written out: 7 into N 5,2 gives "7.00".
      if (v.isInteger() && f.dec > 0) s = formatFixed((double)v.u.i, (int)f.dec);
      if (s.size() > f.len) {
        // Too wide a number fills the field with asterisks and still marks the record changed:
        // 123456 into N 5 stores "*****".
        memset(dst, '*', f.len);
        dirty_ = true;
        return PutStatus::WidthError;
      }
      memset(dst, ' ', f.len - s.size());
      memcpy(dst + f.len - s.size(), s.data(), s.size());
      break;
    }
    case 'D': {
      if (!v.isDateTime()) return PutStatus::TypeError;
      // Julian day 0, the empty date, is stored as eight blanks.
      if (v.u.dt.julian == 0) {
        memset(dst, ' ', 8);
      } else {
        int y, m, d;
        ymdFromJulian(v.u.dt.julian, y, m, d);
        char tmp[16];
        // The year is kept to four digits with % 10000.
        snprintf(tmp, sizeof tmp, "%04d%02d%02d", y % 10000, m, d);
        memcpy(dst, tmp, 8);
      }
      break;
    }
    case 'L':
      if (!v.isLogical()) return PutStatus::TypeError;
      *dst = v.u.l ? 'T' : 'F';
      break;
    case 'M': {
      if (!v.isString()) return PutStatus::TypeError;
      // Reads the record's current block number from the field, so the memo file gets the existing
      // block.
      uint32_t block = (uint32_t)parseNumber(rawField(i));
      if (f.len == 4) {
        auto* u = reinterpret_cast<const unsigned char*>(dst);
        block = u[0] | (u[1] << 8) | (u[2] << 16) | ((uint32_t)u[3] << 24);
      }
      if (!memo_.isOpen() || !memo_.write(block, v.str(), shared_)) {
        lastErrno_ = errno;
        return PutStatus::IoError;
      }
      if (f.len == 4) {
        for (int k = 0; k < 4; ++k) dst[k] = (char)((block >> (8 * k)) & 0xFF);
      } else if (block == 0) {
        memset(dst, ' ', f.len);
      } else {
        std::string num = std::to_string(block);
        if (num.size() > f.len) return PutStatus::WidthError;
        memset(dst, ' ', f.len - num.size());
        memcpy(dst + f.len - num.size(), num.data(), num.size());
      }
      break;
    }
    case 'I': {
      if (!v.isNumber()) return PutStatus::TypeError;
      // std::round rounds halves away from zero: 2.5 is stored as 3 and -2.5 as -3.
      double d = std::round(v.asDouble());
      if (d < INT32_MIN || d > INT32_MAX) return PutStatus::WidthError;
      int32_t x = (int32_t)d;
      for (int k = 0; k < 4; ++k) dst[k] = (char)(((uint32_t)x >> (8 * k)) & 0xFF);
      break;
    }
    default:
      return PutStatus::TypeError;
  }
  dirty_ = true;
  return PutStatus::Ok;
}

PutStatus DbfTable::setDeleted(bool del) {
  // The phantom record has nothing to mark, and this is reported as success.
  if (phantom_) return PutStatus::Ok;
  if (!fire(del ? TableEvent::Delete : TableEvent::Recall)) return PutStatus::Refused;
  aboutToChange();
  buf_[0] = del ? '*' : ' ';
  dirty_ = true;
  return PutStatus::Ok;
}

bool DbfTable::writeBytes(const char* p, size_t n, int64_t at) {
  while (n) {
    ssize_t w = pwrite(fd_, p, n, (off_t)at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns zero bytes is reported as ENOSPC.
      lastErrno_ = w < 0 ? errno : ENOSPC;
      return false;
    }
    p += w; n -= (size_t)w; at += w;
  }
  return true;
}

bool DbfTable::touchHeader() {
  today(hdr_.year, hdr_.month, hdr_.day);
  // An exclusive table writes its own count straight away.
  if (!shared_) return writeCount();
  // Others may have appended since this open last looked: write the count
  // the file has now, under the append lock.
  bool own = fileLocked_ || waitLock(fd_, kLockBase, 1, LockKind::Write);
  refreshCount();
  bool ok = writeCount();
  if (own && !fileLocked_) unlock(fd_, kLockBase, 1);
  return ok;
}

bool DbfTable::writeCount() {
  std::string b = buildCountBytes(hdr_);
  return writeBytes(b.data(), b.size(), 1);
}

bool DbfTable::writeNewRecord(uint32_t n, const std::string& rec) {
  size_t rl = hdr_.recordLen;
  int64_t at = (int64_t)hdr_.headerLen + (int64_t)(n - 1) * rl;
  // The record and the EOF byte after it go out in one write, before the count is raised.
  std::string bytes = fileForm(n, rec);
  bytes += '\x1A';
  if (!writeBytes(bytes.data(), bytes.size(), at)) {
    // Leave the file as it was: no half record after the last whole one.
    if (ftruncate(fd_, (off_t)at) == 0 && writeBytes("\x1A", 1, at)) {}
    return false;
  }
  // max keeps the count from falling when n is not past the end.
  hdr_.recCount = std::max(hdr_.recCount, n);
  today(hdr_.year, hdr_.month, hdr_.day);
  return writeCount();
}

bool DbfTable::discardChanges() {
  // A new record's first values exist nowhere in the file, so they cannot be read back.
  if (!dirty_ || phantom_ || pendingAppend_ || fd_ < 0) return false;
  std::string fresh(hdr_.recordLen, ' ');
  if (!readRecord(recNo_, fresh.data())) return false;
  buf_ = std::move(fresh);
  dirty_ = false;
  return true;
}

bool DbfTable::flush() {
  bool ok = true;
  if (dirty_ && fd_ >= 0) {
    if (events_ && !phantom_ && !readOnly_) {
      // The trigger may itself move (writing this record), change another
      // record or close the table: what is current and changed afterwards is
      // written, without telling the trigger again.
      fire(TableEvent::Update);
    }
    // Checked again because the trigger may have written this record or closed the table.
    if (dirty_ && fd_ >= 0) ok = writeCurrent();
  }
  // Told on every flush, even when nothing was written.
  if (observer_ && fd_ >= 0) observer_->recordSettled();
  return ok;
}

bool DbfTable::writeCurrent() {
  // Cleared first so a failed write is not tried again on the next move; the failure is kept for
  // takeWriteError.
  dirty_ = false;
  if (phantom_ || readOnly_) return true;
  if (encrypted_ && !cipher_) {
    lastErrno_ = EACCES;
    writeFailed_ = true;
    return false;
  }
  size_t rl = hdr_.recordLen;
  Quiet quiet(quiet_);
  if (pendingAppend_) {
    pendingAppend_ = false;
    if (!writeNewRecord(recNo_, buf_)) {
      // The pending record is dropped from the count, so the table looks as it did before the
      // append.
      hdr_.recCount = recNo_ - 1;
      writeFailed_ = true;
      return false;
    }
    if (observer_) observer_->recordWritten();
    return true;
  }
  std::string crypted;
  const std::string& bytes = encrypted_ ? (crypted = fileForm(recNo_, buf_)) : buf_;
  if (!writeBytes(bytes.data(), rl, (int64_t)hdr_.headerLen + (int64_t)(recNo_ - 1) * rl)) {
    writeFailed_ = true;
    return false;
  }
  // Keeps the read-ahead in step with the file form just written.
  if (recNo_ >= cacheFirst_ && recNo_ < cacheFirst_ + cacheCount_)
    memcpy(cache_.data() + (size_t)(recNo_ - cacheFirst_) * rl, bytes.data(), rl);
  // Only in-place writes leave the date to update; the append path has already written the header.
  headerDirty_ = true;
  if (observer_) observer_->recordWritten();
  return true;
}

bool DbfTable::takeWriteError() {
  bool f = writeFailed_;
  writeFailed_ = false;
  return f;
}

bool DbfTable::commit() {
  bool ok = flush();
  if (headerDirty_ && !readOnly_) {
    // touchHeader runs even when the flush failed, and both results count.
    ok = touchHeader() && ok;
    headerDirty_ = false;
  }
  if (fd_ >= 0 && !readOnly_) fdatasync(fd_);
  memo_.sync();
  return ok;
}

bool DbfTable::append(bool& lockBusy) {
  lockBusy = false;
  if (!flush()) return false;
  if (!fire(TableEvent::Append)) return false;
  if (encrypted_ && !cipher_) {
    lastErrno_ = EACCES;
    return false;
  }
  Quiet quiet(quiet_);
  if (shared_) {
    // The append lock is the record-0 byte; it sits inside the FLOCK range.
    bool got = false;
    // Up to 200 tries 500 microseconds apart, about a tenth of a second; a held file lock already
    // covers this byte.
    for (int i = 0; i < 200 && !got; ++i) {
      got = fileLocked_ || tryLock(fd_, kLockBase, 1, LockKind::Write);
      if (!got) usleep(500);
    }
    if (!got) {
      lockBusy = true;
      return false;
    }
    // Reread under the lock so the new number follows others' appends.
    refreshCount();
  }
  uint32_t n = hdr_.recCount + 1;
  size_t rl = hdr_.recordLen;
  if (!shared_) {
    // Written with its first values when the pointer leaves it: one write.
    hdr_.recCount = n;
    recNo_ = n;
    phantom_ = false;
    buf_.assign(rl, ' ');
    dirty_ = pendingAppend_ = true;
    if (observer_) observer_->recordAppended();
    return true;
  }
  // Others must see a shared table's new record at once.
  bool ok = writeNewRecord(n, std::string(rl, ' '));
  if (!fileLocked_) unlock(fd_, kLockBase, 1);
  if (!ok) return false;
  if (!fileLocked_) {
    unlockAll();
    // A busy record lock is reported through lockBusy, but the append itself has succeeded.
    if (!lockRecord(n)) lockBusy = true;
  }
  recNo_ = n;
  phantom_ = false;
  buf_.assign(rl, ' ');
  dirty_ = false;
  if (observer_) observer_->recordAppended();
  return true;
}

bool DbfTable::pack() {
  if (!flush()) return false;
  if (!fire(TableEvent::Pack)) return false;
  if (encrypted_ && !cipher_) {
    lastErrno_ = EACCES;
    return false;
  }
  size_t rl = hdr_.recordLen;
  std::string rec(rl, ' ');
  uint32_t out = 0;
  cacheCount_ = 0;
  // Records only move down, so every live record exists somewhere until the
  // new count is written.
  for (uint32_t n = 1; n <= hdr_.recCount; ++n) {
    if (pread(fd_, rec.data(), rl, (off_t)hdr_.headerLen + (off_t)(n - 1) * rl) != (ssize_t)rl) break;
    if (rec[0] == '*') continue;
    ++out;
    if (out != n && encrypted_) {
      // A record's bytes are encrypted for its own number.
      cryptRecord(n, rec.data());
      cryptRecord(out, rec.data());
    }
    if (out != n && !writeBytes(rec.data(), rl, (int64_t)hdr_.headerLen + (int64_t)(out - 1) * rl)) return false;
  }
  hdr_.recCount = out;
  today(hdr_.year, hdr_.month, hdr_.day);
  int64_t end = (int64_t)hdr_.headerLen + (int64_t)out * rl;
  // The file is cut just after the EOF byte written at the new end.
  bool ok = writeCount() && writeBytes("\x1A", 1, end) && ftruncate(fd_, (off_t)end + 1) == 0;
  if (!ok && lastErrno_ == 0) lastErrno_ = errno;
  goTo(1);
  return ok;
}

bool DbfTable::zap() {
  if (!fire(TableEvent::Zap)) return false;
  // Pending changes are dropped, not written, since every record goes.
  dirty_ = pendingAppend_ = false;
  cacheCount_ = 0;
  hdr_.recCount = 0;
  today(hdr_.year, hdr_.month, hdr_.day);
  bool ok = writeCount() && writeBytes("\x1A", 1, hdr_.headerLen) && ftruncate(fd_, (off_t)hdr_.headerLen + 1) == 0;
  if (memo_.isOpen()) ok = memo_.truncateAll() && ok;
  goTo(1);
  return ok;
}

bool DbfTable::setProductionIndexFlag(bool on) {
  if (fd_ < 0 || readOnly_) return false;
  unsigned char b = 0;
  if (pread(fd_, &b, 1, 28) != 1) return false;
  // Only bit 0 changes; the other bits of byte 28 are kept, and nothing is written when it is
  // already right.
  unsigned char want = on ? (b | 1) : (b & ~1);
  return want == b || writeBytes(reinterpret_cast<const char*>(&want), 1, 28);
}

bool DbfTable::lockIndexes() {
  // Waits for the lock rather than trying once.
  return !shared_ || fd_ < 0 || waitLock(fd_, kIndexLockPos, 1, LockKind::Write);
}

void DbfTable::unlockIndexes() {
  if (shared_ && fd_ >= 0) unlock(fd_, kIndexLockPos, 1);
}

bool DbfTable::lockRecord(uint32_t n) {
  if (!shared_ || fileLocked_) return true;
  // Locking a record already held succeeds without a second lock call.
  if (recLocks_.count(n)) return true;
  // A read-only open takes a read lock, since it will write nothing.
  if (!tryLock(fd_, kLockBase + n, 1, readOnly_ ? LockKind::Read : LockKind::Write)) return false;
  recLocks_.insert(n);
  return true;
}

void DbfTable::unlockRecord(uint32_t n) {
  if (!shared_ || !recLocks_.count(n)) return;
  // The record is written before its lock goes, so another open sees the change.
  flush();
  unlock(fd_, kLockBase + n, 1);
  recLocks_.erase(n);
}

bool DbfTable::lockFile() {
  if (!shared_) return true;
  if (fileLocked_) return true;
  unlockAll();
  // The range of kLockBase bytes from kLockBase includes the append byte and the bytes of record
  // locks below kLockBase.
  if (!tryLock(fd_, kLockBase, kLockBase, readOnly_ ? LockKind::Read : LockKind::Write)) return false;
  fileLocked_ = true;
  return true;
}

void DbfTable::unlockAll() {
  unlockRox();
  if (fd_ < 0 || !shared_) return;
  // Written while the locks are still held.
  flush();
  if (fileLocked_) unlock(fd_, kLockBase, kLockBase);
  for (uint32_t n : recLocks_) unlock(fd_, kLockBase + n, 1);
  recLocks_.clear();
  fileLocked_ = false;
}

// Uses the memo kind actually opened, which may be the fallback extension chosen in open.
std::string DbfTable::memoPath() const { return memoPathFor(path_, memo_.kind()); }

}  // namespace xb::rdd

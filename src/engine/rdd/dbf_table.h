// One open DBF table: the file, its memo file, the record pointer over
// physical record numbers, the record buffer and the locks.
//
// Writes go to the record buffer and reach the file when the pointer moves,
// on commit and on close: one write of the whole record. An appended record is
// written (with the end-of-file byte after it) before the header's count is
// raised (at once on a shared table, with its first values otherwise), so a
// crash or a full disk loses at most the record being written,
// and a table whose header counts more records than the file holds opens with
// the records it has. Filters and SET DELETED are the work area's business;
// this class moves over every record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../vm/value.h"
#include "dbf_format.h"
#include "memo_file.h"

namespace xb::rdd {

// Refused: the table's trigger said no; the value was not stored.
enum class PutStatus { Ok, TypeError, WidthError, IoError, Refused };

class RecordCipher;   // six_more_crypt.h

// The table events a trigger function hears, with the codes scripts know.
enum class TableEvent {
  PreUse = 1, PostUse, Update, Append, Delete, Recall, Pack, Zap, Put, Get,
  PreClose, PostClose, PreMemoPack, PostMemoPack,
};

// Hears table events before they happen (after, for Get); a false answer
// refuses the action. `field` is 1-based for Put and Get (0 otherwise) and
// `v` the value being stored or read, which the hook may change.
class TableEventHook {
 public:
  virtual ~TableEventHook() = default;
  virtual bool onEvent(TableEvent e, int field, Value* v) = 0;
};

// Told about record changes, so that the index orders follow them: before the
// first change of a record's buffer, after the changed record reached the
// file, and after a new blank record was appended.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  virtual void recordChanging() = 0;
  virtual void recordWritten() = 0;
  virtual void recordAppended() = 0;
  // The pointer is about to leave the record or the record is being
  // committed or unlocked (after any pending write of it).
  virtual void recordSettled() {}
};

class DbfTable {
 public:
  DbfTable() = default;
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;
  ~DbfTable() { close(); }

  // Writes a new empty table (and its memo file when a field is M).
  // False with errno set; `fields` are normalised in place.
  static bool create(const std::string& path, std::vector<FieldDesc>& fields, MemoKind memo);

  enum class OpenStatus { Ok, NotFound, ShareConflict, Damaged, OsError };
  // Opens a table; `osError` gets errno on failure.
  OpenStatus open(const std::string& path, bool shared, bool readOnly, int& osError);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  const std::string& path() const { return path_; }
  const DbfHeader& header() const { return hdr_; }
  const std::vector<FieldDesc>& fields() const { return hdr_.fields; }
  int fieldIndex(std::string_view upperName) const;   // 0-based, -1 when none
  bool shared() const { return shared_; }
  bool readOnly() const { return readOnly_; }
  bool hasMemo() const { return memo_.isOpen(); }
  MemoKind memoKind() const { return memo_.kind(); }

  // Record count; a shared table reads it again from the file.
  uint32_t recCount();
  uint32_t recNo() const { return recNo_; }
  bool atPhantom() const { return phantom_; }    // past the last record
  // Moves to record n; any n outside 1..count gives the blank phantom record
  // numbered count + 1. False when the pending write failed.
  bool goTo(int64_t n);
  bool reread() { return goTo(recNo_); }

  bool deleted() const { return !buf_.empty() && buf_[0] == '*'; }
  Value getField(int i) const;
  // The raw text of a field (filters and keys compare it).
  std::string_view rawField(int i) const;
  PutStatus putField(int i, const Value& v);
  PutStatus setDeleted(bool del);

  // Writes a pending record change; false on an I/O error.
  bool flush();
  // True once after a write that failed while the pointer moved.
  bool takeWriteError();
  // Flush and force to disk (DBCOMMIT).
  bool commit();
  // Appends a blank record and makes it current. `lockBusy` is set when the
  // append lock of a shared table was held by someone else.
  bool append(bool& lockBusy);
  // Drops deleted records / every record (exclusive use is the caller's check).
  bool pack();
  bool zap();

  // Locks: always granted on a table opened exclusive.
  bool lockRecord(uint32_t n);
  void unlockRecord(uint32_t n);
  bool lockFile();
  void unlockAll();
  bool isRecordLocked(uint32_t n) const { return !shared_ || fileLocked_ || recLocks_.count(n); }
  bool fileLocked() const { return fileLocked_; }
  const std::set<uint32_t>& recordLocks() const { return recLocks_; }

  int lastOsError() const { return lastErrno_; }
  void setObserver(RecordObserver* o) { observer_ = o; }
  // The lock that makes an index update of a shared table one step for
  // every process (waits for it); nothing to do on an exclusive table.
  bool lockIndexes();
  void unlockIndexes();
  // Byte 28 of the header: bit 0 says the table has a compound index of its
  // own name, which other programs then open with it.
  bool setProductionIndexFlag(bool on);
  // Whether the current record has changes not yet written.
  bool dirty() const { return dirty_; }
  // Drops the current record's changes not yet written, reading it back
  // (not a new record's first values); true when there were some.
  bool discardChanges();

  // ---- record encryption (six_more_crypt.cpp) ----
  // An encrypted table (header byte 15) keeps every record's bytes after the
  // delete flag encrypted. Without its key the records read as stored and
  // nothing may be written.
  bool encrypted() const { return encrypted_; }
  bool hasKey() const { return cipher_ != nullptr; }
  // The key in use (8 bytes), "" when none.
  std::string key() const;
  // Sets the key (empty: none); false for a key that the table's stored
  // check rejects, or on a table with memo fields.
  bool setKey(const std::string& password);
  // Encrypts (with `password`, or the key set) or decrypts every record in
  // place; the table must be open exclusive and writable. False on failure.
  bool encryptTable(const std::string& password);
  bool decryptTable(const std::string& password);

  // ---- triggers (six_more_trigger.cpp installs the hook) ----
  void setEventHook(std::shared_ptr<TableEventHook> h) { events_ = std::move(h); }
  const std::shared_ptr<TableEventHook>& eventHook() const { return events_; }
  // True once after an append, pack or zap failed because the hook refused
  // it: the caller then raises no error of its own for the failure.
  bool takeRefused() const;

  // ---- read-only-exclusive lock (six_more_rox.cpp) ----
  // The file lock plus a mark that other opens can see.
  bool lockRox();
  void unlockRox();
  bool roxLocked() const { return roxLocked_; }
  bool roxLockedByOther() const;

  // ---- memo file packing (six_more_memopack.cpp) ----
  // Copies the live memos into a fresh memo file that replaces the old one;
  // `progress` is told each record number. Exclusive use is the caller's check.
  bool packMemo(const std::function<bool(uint32_t)>& progress);
  std::string memoPath() const;

 private:
  struct Quiet;
  bool readRecord(uint32_t n, char* dst);
  // The part of flush() after the trigger's Update.
  bool writeCurrent();
  Value decodeField(int i) const;
  // Tells the hook about an event; true when the action may go ahead.
  bool fire(TableEvent e, int field = 0, Value* v = nullptr) const;
  // A record's file bytes: encrypted when the table is (six_more_crypt.cpp).
  void cryptRecord(uint32_t n, char* rec) const;
  std::string fileForm(uint32_t n, const std::string& rec) const;
  bool writeCryptHeader();
  // Rewrites every record: decrypted with `from`, encrypted with `to` (either
  // may be null).
  bool recryptAll(const RecordCipher* from, const RecordCipher* to);
  bool writeCount();
  // The update date (and the current count) into the header.
  bool touchHeader();
  // Writes record n past the end, the EOF byte after it, then the count.
  bool writeNewRecord(uint32_t n, const std::string& rec);
  bool writeBytes(const char* p, size_t n, int64_t at);
  void refreshCount();
  void blankBuffer();

  int fd_ = -1;
  std::string path_;
  DbfHeader hdr_;
  MemoFile memo_;
  bool shared_ = false, readOnly_ = false;
  uint32_t recNo_ = 1;
  bool phantom_ = true;
  std::string buf_;          // the current record
  bool dirty_ = false;
  bool pendingAppend_ = false;   // the current record is new and not yet written
  bool writeFailed_ = false;
  bool headerDirty_ = false; // count or date to write at close
  std::set<uint32_t> recLocks_;
  bool fileLocked_ = false;
  int lastErrno_ = 0;
  RecordObserver* observer_ = nullptr;
  void aboutToChange() {
    if (dirty_ || phantom_ || !observer_) return;
    ++quiet_;   // the orders read the old keys: no field events
    observer_->recordChanging();
    --quiet_;
  }
  bool encrypted_ = false;
  std::shared_ptr<const RecordCipher> cipher_;
  std::shared_ptr<TableEventHook> events_;
  mutable bool refused_ = false;
  int quiet_ = 0;   // inside a write: field events are not told
  bool roxLocked_ = false;
  // Read-ahead of whole records for a table no one else writes.
  std::string cache_;
  uint32_t cacheFirst_ = 0, cacheCount_ = 0;
};

}  // namespace xb::rdd

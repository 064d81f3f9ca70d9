// The memo file beside a table: .dbt (dBASE III: 512-byte blocks, the text
// ends with 0x1A 0x1A) or .fpt (a header naming the block size, each memo a
// typed, length-prefixed run of blocks). The table's memo field holds the
// number of the first block; 0 means an empty memo.
//
// A new text goes into the blocks of the old one when it fits there, else to
// fresh blocks at the end; the header's next-free number is written after the
// text, so an interrupted write costs unreferenced blocks, never a memo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xb::rdd {

enum class MemoKind { Dbt, Fpt };

class MemoFile {
 public:
  MemoFile() = default;
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;
  ~MemoFile() { close(); }

  // Creates an empty memo file; false with errno set on failure.
  static bool create(const std::string& path, MemoKind kind);
  bool open(const std::string& path, MemoKind kind, bool readOnly);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  MemoKind kind() const { return kind_; }
  uint32_t blockSize() const { return blockSize_; }

  // The text at a block ("" for block 0 or past the end).
  std::string read(uint32_t block) const;
  // Stores text; `block` is the memo's current block (0 = none) and receives
  // the block it now lives in. `shared` takes the allocation lock.
  bool write(uint32_t& block, std::string_view text, bool shared);
  void sync();
  // Throws every memo away (ZAP): an empty file again.
  bool truncateAll();

 private:
  uint32_t readNextFree() const;
  uint64_t fileSize() const;
  bool writeNextFree(uint32_t next);
  // Bytes taken by a stored memo (0 when unknown), to see if a new text fits.
  uint64_t storedSize(uint32_t block) const;
  std::string encode(std::string_view text) const;

  int fd_ = -1;
  MemoKind kind_ = MemoKind::Dbt;
  uint32_t blockSize_ = 512;
  std::string path_;
};

}  // namespace xb::rdd

/*
 * Reads and writes memo texts in two block file formats. DBT has 512-byte blocks and a
 * little-endian next-free number, and its texts end in 0x1A bytes. FPT has a block size stored in
 * its header, a big-endian next-free number and an eight-byte length header before each text. A
 * memo is found by its block number, and block 0 means empty. write rewrites in place when the new
 * text fits in the old blocks; otherwise it appends at the next-free block, under a one-byte write
 * lock at offset 0 when the table is shared.
 */
#include "memo_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_lock.h"

namespace xb::rdd {

namespace {

constexpr uint32_t kDbtBlock = 512;
constexpr uint32_t kFptBlock = 64;
constexpr uint32_t kMemoHeader = 512;

uint32_t be32(const unsigned char* p) { return ((uint32_t)p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
void putBe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (char)((v >> (24 - 8 * i)) & 0xFF);
}
void putLe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (char)((v >> (8 * i)) & 0xFF);
}

bool writeAll(int fd, const char* p, size_t n, off_t at) {
  while (n) {
    ssize_t w = pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, without setting errno.
    if (w <= 0) return false;
    p += w; n -= (size_t)w; at += w;
  }
  return true;
}

std::string headerBytes(MemoKind kind, uint32_t next) {
  std::string h(kMemoHeader, '\0');
  if (kind == MemoKind::Dbt) {
    putLe32(&h[0], next);
    h[16] = 0x03;
  } else {
    putBe32(&h[0], next);
    // FPT stores its block size big-endian at bytes 6-7, where open reads it back.
    h[6] = (char)(kFptBlock >> 8);
    h[7] = (char)(kFptBlock & 0xFF);
  }
  return h;
}

}  // namespace

bool MemoFile::create(const std::string& path, MemoKind kind) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  uint32_t bs = kind == MemoKind::Dbt ? kDbtBlock : kFptBlock;
  // The first free block is the one just past the 512-byte header: 1 for DBT, 8 for FPT.
  std::string h = headerBytes(kind, kMemoHeader / bs);
  bool ok = writeAll(fd, h.data(), h.size(), 0);
  int e = errno;
  ::close(fd);
  errno = e;
  return ok;
}

bool MemoFile::open(const std::string& path, MemoKind kind, bool readOnly) {
  close();
  fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0) return false;
  kind_ = kind;
  path_ = path;
  // DBT always uses 512-byte blocks; FPT takes the size from header bytes 6-7 and falls back to 64
  // when they hold 0 or cannot be read.
  blockSize_ = kDbtBlock;
  if (kind == MemoKind::Fpt) {
    unsigned char h[8];
    if (pread(fd_, h, 8, 0) == 8) {
      uint32_t bs = (uint32_t)(h[6] << 8) | h[7];
      blockSize_ = bs ? bs : kFptBlock;
    } else {
      blockSize_ = kFptBlock;
    }
  }
  return true;
}

void MemoFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void MemoFile::sync() {
  if (fd_ >= 0) fdatasync(fd_);
}

uint64_t MemoFile::fileSize() const {
  struct stat st;
  return fstat(fd_, &st) == 0 ? (uint64_t)st.st_size : 0;
}

uint32_t MemoFile::readNextFree() const {
  unsigned char b[4];
  if (pread(fd_, b, 4, 0) != 4) return kMemoHeader / blockSize_;
  uint32_t n = kind_ == MemoKind::Dbt ? le32(b) : be32(b);
  // The value is raised to at least the first block past the header, (512+63)/64 = 8 for 64-byte
  // blocks.
  uint32_t minBlock = (kMemoHeader + blockSize_ - 1) / blockSize_;
  if (n < minBlock) n = minBlock;
  // A next-free number behind the real end (an interrupted write) is moved on.
  struct stat st;
  if (fstat(fd_, &st) == 0) {
    // The file size is rounded up to whole blocks: with 64-byte blocks a 1000-byte file gives 16,
    // so a stored next-free of 10 becomes 16.
    uint64_t endBlock = ((uint64_t)st.st_size + blockSize_ - 1) / blockSize_;
    if (endBlock > n) n = (uint32_t)endBlock;
  }
  return n;
}

bool MemoFile::writeNextFree(uint32_t next) {
  char b[4];
  if (kind_ == MemoKind::Dbt) putLe32(b, next);
  else putBe32(b, next);
  return writeAll(fd_, b, 4, 0);
}

std::string MemoFile::read(uint32_t block) const {
  if (fd_ < 0 || block == 0) return {};
  off_t at = (off_t)block * blockSize_;
  if (kind_ == MemoKind::Fpt) {
    unsigned char h[8];
    if (pread(fd_, h, 8, at) != 8) return {};
    // A damaged length must not ask for more than the file holds.
    uint64_t len = std::min<uint64_t>(be32(h + 4), fileSize() > (uint64_t)at + 8 ? fileSize() - at - 8 : 0);
    // A block at offset 512 in a 600-byte file yields at most 80 bytes, whatever length is stored.
    std::string s(len, '\0');
    ssize_t r = pread(fd_, s.data(), len, at + 8);
    s.resize(r > 0 ? (size_t)r : 0);
    return s;
  }
  std::string s;
  char buf[4096];
  bool first = true;
  // DBT text is read in 4 KB chunks up to, but not including, the first 0x1A byte, or up to end of
  // file.
  for (;;) {
    ssize_t r = pread(fd_, buf, sizeof buf, at);
    if (r <= 0) break;
    size_t start = 0;
    if (first) {
      first = false;
      // dBASE IV blocks start with FF FF 08 00 and the length (header included).
      auto* u = reinterpret_cast<unsigned char*>(buf);
      if (r >= 8 && u[0] == 0xFF && u[1] == 0xFF && u[2] == 0x08 && u[3] == 0x00) {
        uint64_t len = le32(u + 4);
        // A stored length shorter than its own eight-byte header reads as an empty memo.
        if (len < 8) return {};
        len = std::min<uint64_t>(len - 8, fileSize() > (uint64_t)at + 8 ? fileSize() - at - 8 : 0);
        std::string t(len, '\0');
        ssize_t got = pread(fd_, t.data(), t.size(), at + 8);
        t.resize(got > 0 ? (size_t)got : 0);
        return t;
      }
    }
    const char* end = (const char*)memchr(buf + start, 0x1A, (size_t)r - start);
    if (end) {
      s.append(buf + start, (size_t)(end - (buf + start)));
      break;
    }
    s.append(buf + start, (size_t)r - start);
    at += r;
  }
  return s;
}

uint64_t MemoFile::storedSize(uint32_t block) const {
  if (block == 0) return 0;
  if (kind_ == MemoKind::Fpt) {
    unsigned char h[8];
    if (pread(fd_, h, 8, (off_t)block * blockSize_) != 8) return 0;
    return 8 + (uint64_t)be32(h + 4);
  }
  // The DBT size is the text up to its terminator plus the two 0x1A bytes that encode appends, so
  // the whole text gets read to find it.
  return read(block).size() + 2;
}

std::string MemoFile::encode(std::string_view text) const {
  std::string data;
  if (kind_ == MemoKind::Fpt) {
    data.resize(8);
    putBe32(&data[0], 1);   // text memo
    putBe32(&data[4], (uint32_t)text.size());
    data.append(text);
  } else {
    data.assign(text);
    data += "\x1A\x1A";
  }
  return data;
}

bool MemoFile::write(uint32_t& block, std::string_view text, bool shared) {
  if (fd_ < 0) return false;
  // An empty text only sets the reference to block 0; the old blocks are left in the file.
  if (text.empty()) {
    block = 0;
    return true;
  }
  std::string data = encode(text);
  auto blocksOf = [&](uint64_t bytes) { return (bytes + blockSize_ - 1) / blockSize_; };
  if (block != 0) {
    uint64_t old = storedSize(block);
    // The text is rewritten in place when it needs no more blocks than the old one. With 64-byte
    // blocks, a stored 100-byte FPT memo (108 bytes, 2 blocks) can take new text of up to 120
    // bytes.
    if (old && blocksOf(data.size()) <= blocksOf(old))
      return writeAll(fd_, data.data(), data.size(), (off_t)block * blockSize_);
  }
  // The waiting lock on byte 0 serialises appends between opens, so two opens never read the same
  // next-free block.
  if (shared) waitLock(fd_, 0, 1, LockKind::Write);
  uint32_t at = readNextFree();
  uint64_t padded = blocksOf(data.size()) * blockSize_;
  // Padding to whole blocks keeps the next memo on a block boundary, and the new next-free is at
  // plus the block count.
  data.resize(padded, '\0');
  bool ok = writeAll(fd_, data.data(), data.size(), (off_t)at * blockSize_) &&
            writeNextFree(at + (uint32_t)blocksOf(data.size()));
  if (!ok) {
    int e = errno;
    // A failed append is cut back to where it began while the lock is still held, and errno keeps
    // the write's error.
    if (ftruncate(fd_, (off_t)at * blockSize_) != 0) {}
    errno = e;
  }
  if (shared) unlock(fd_, 0, 1);
  // block changes only on success, so after a failure the caller keeps its old reference.
  if (ok) block = at;
  return ok;
}

bool MemoFile::truncateAll() {
  if (fd_ < 0) return false;
  // The file is rebuilt empty: next-free goes just past the header, and FPT gets the block size in
  // use rather than headerBytes' default of 64.
  std::string h = headerBytes(kind_, kMemoHeader / blockSize_);
  if (kind_ == MemoKind::Fpt) {
    h[6] = (char)(blockSize_ >> 8);
    h[7] = (char)(blockSize_ & 0xFF);
  }
  return ftruncate(fd_, 0) == 0 && writeAll(fd_, h.data(), h.size(), 0);
}

}  // namespace xb::rdd

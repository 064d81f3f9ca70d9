// The .hsx signature index file (see hiper_index.h).
#include "rtl/hiper_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace xb::rtl::hsx {
namespace {

// Size of the header; slot k (numbered from 1) starts at kHeader + (k - 1) * (1 + keyBytes_), so
// with 32-byte keys slot 3 starts at 512 + 2 * 33 = 578.
constexpr size_t kHeader = 512;
// Header bytes: 0-3 signature, 4-7 version, 8-15 slot count, 16-19 key size, 20 case flag, 21
// character set, 22-23 expression length, then the expression from byte 24 to the end, which
// allows at most 488 bytes.
constexpr size_t kExprAt = 24, kExprMax = kHeader - kExprAt;

// Stores the low n bytes of v, lowest byte first, whatever the host byte order; for example put(p,
// 0x0102, 2) gives p[0] = 0x02 and p[1] = 0x01.
void put(unsigned char* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = (unsigned char)(v >> (8 * i));
}
// Reads back what put wrote: n bytes, lowest first.
uint64_t get(const unsigned char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= (uint64_t)p[i] << (8 * i);
  return v;
}

// pwrite may write less than asked, so the loop resumes where it stopped; an error or a zero-byte
// write gives false, and the descriptor's own file position is left alone.
bool writeAll(int fd, const void* data, size_t n, off_t at) {
  const char* p = static_cast<const char*>(data);
  while (n) {
    ssize_t w = ::pwrite(fd, p, n, at);
    if (w <= 0) return false;
    p += w, n -= (size_t)w, at += w;
  }
  return true;
}
// A read of 0 bytes (end of file) gives false, so a file shorter than the requested range fails
// rather than leaving the buffer partly filled.
bool readAll(int fd, void* data, size_t n, off_t at) {
  char* p = static_cast<char*>(data);
  while (n) {
    ssize_t r = ::pread(fd, p, n, at);
    if (r <= 0) return false;
    p += r, n -= (size_t)r, at += r;
  }
  return true;
}

// Mixes one or two characters into a bit number.
uint32_t bitOf(uint32_t a, uint32_t b, uint32_t bits) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 13;
  // The result is below bits, which is keyBytes_ * 8: 128, 256 or 512.
  return h % bits;
}

}  // namespace

Index::~Index() {
  if (fd_ >= 0) ::close(fd_);
}

Index* Index::create(const std::string& file, int keyBytes, bool ignoreCase, int charSet, const std::string& expr,
                     int& result) {
  // Parameters are checked before the file is opened, so a rejected call leaves any existing file
  // untouched.
  if (expr.size() > kExprMax || (keyBytes != 16 && keyBytes != 32 && keyBytes != 64) || charSet < 1 ||
      charSet > 3) {
    result = kBadParams;
    return nullptr;
  }
  // O_TRUNC empties an existing file; count_ is still 0, so the first header records no slots.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    result = kCreateError;
    return nullptr;
  }
  auto* ix = new Index();
  ix->fd_ = fd;
  ix->keyBytes_ = keyBytes;
  ix->ignoreCase_ = ignoreCase;
  ix->charSet_ = charSet;
  ix->expr_ = expr;
  // If the header cannot be written, deleting the object closes the descriptor, but the truncated
  // file stays on disk.
  if (!ix->writeHeader()) {
    delete ix;
    result = kWriteError;
    return nullptr;
  }
  result = kSuccess;
  return ix;
}

Index* Index::open(const std::string& file, bool readOnly, int& result) {
  int fd = ::open(file.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    result = kOpenError;
    return nullptr;
  }
  auto* ix = new Index();
  ix->fd_ = fd;
  ix->readOnly_ = readOnly;
  unsigned char h[kHeader];
  // A file shorter than the header fails the read and is reported like a wrong signature; the
  // version field at byte 4 is not checked.
  if (!readAll(fd, h, kHeader, 0) || std::memcmp(h, "HSX1", 4) != 0) {
    delete ix;
    result = kBadFile;
    return nullptr;
  }
  ix->keyBytes_ = (int)get(h + 16, 4);
  ix->ignoreCase_ = h[20] != 0;
  ix->charSet_ = h[21];
  size_t elen = (size_t)get(h + 22, 2);
  if ((ix->keyBytes_ != 16 && ix->keyBytes_ != 32 && ix->keyBytes_ != 64) || elen > kExprMax ||
      ix->charSet_ < 1 || ix->charSet_ > 3) {
    delete ix;
    result = kBadFile;
    return nullptr;
  }
  ix->expr_.assign(reinterpret_cast<char*>(h + kExprAt), elen);
  // count_ is still 0 here, so this reads every slot the header counts into slots_.
  if (!ix->reloadIfGrown()) {
    delete ix;
    result = kReadError;
    return nullptr;
  }
  result = kSuccess;
  return ix;
}

bool Index::writeHeader() {
  // The whole header is rebuilt from the members over zeroes and rewritten, so the expression area
  // past its length is always zero on disk.
  unsigned char h[kHeader] = {};
  std::memcpy(h, "HSX1", 4);
  put(h + 4, 1, 4);
  put(h + 8, (uint64_t)count_, 8);
  put(h + 16, (uint64_t)keyBytes_, 4);
  h[20] = ignoreCase_ ? 1 : 0;
  h[21] = (unsigned char)charSet_;
  put(h + 22, expr_.size(), 2);
  std::memcpy(h + kExprAt, expr_.data(), expr_.size());
  return writeAll(fd_, h, kHeader, 0);
}

bool Index::writeSlot(int64_t slot) {
  size_t size = 1 + (size_t)keyBytes_;
  // The slot is copied from the same offset in slots_ as on disk after the header, so memory and
  // file keep the same layout.
  return writeAll(fd_, &slots_[(size_t)(slot - 1) * size], size, (off_t)(kHeader + (size_t)(slot - 1) * size));
}

// Another user of the file may have added records since it was read.
bool Index::reloadIfGrown() {
  unsigned char c[8];
  // Only the slot count at header byte 8 is read back.
  if (!readAll(fd_, c, 8, 8)) return false;
  int64_t n = (int64_t)get(c, 8);
  // A count below the one in memory is treated as a read error, not reloaded.
  if (n < count_) return false;
  if (n == count_) return true;
  size_t size = 1 + (size_t)keyBytes_;
  // Only the slots beyond those already in memory are read and appended; slots already loaded are
  // not read again.
  std::vector<unsigned char> more((size_t)(n - count_) * size);
  if (!more.empty() && !readAll(fd_, more.data(), more.size(), (off_t)(kHeader + (size_t)count_ * size)))
    return false;
  slots_.insert(slots_.end(), more.begin(), more.end());
  count_ = n;
  return true;
}

bool Index::counts(unsigned char ch) const {
  switch (charSet_) {
    // Under kAlnum every byte from 128 up counts, whatever isalnum says; kEight and any other
    // value take the default branch.
    case kAlnum: return std::isalnum(ch) || ch >= 128;
    case kSeven: return ch >= 32 && ch < 127;
    default: return ch >= 32;
  }
}

std::string Index::fold(const std::string& text) const {
  std::string s = text;
  if (ignoreCase_)
    for (char& ch : s) ch = (char)std::toupper((unsigned char)ch);
  return s;
}

std::string Index::signature(const std::string& text) const {
  std::string sig((size_t)keyBytes_, '\0');
  uint32_t bits = (uint32_t)keyBytes_ * 8;
  std::string s = fold(text);
  int prev = -1;
  // Example with case folding: "ab" sets the bits of 'A', of 'B' and of the pair 'A','B'; under
  // kAlnum "a b" sets only the bits of 'A' and 'B', because the blank resets prev and no pair
  // spans it.
  for (unsigned char ch : s) {
    if (!counts(ch)) {
      prev = -1;
      continue;
    }
    uint32_t b = bitOf(ch, 0, bits);
    // b / 8 picks the byte and b % 8 the bit within it.
    sig[b / 8] = (char)(sig[b / 8] | (1 << (b % 8)));
    if (prev >= 0) {
      // Adding 256 keeps the pair inputs apart from the single-character calls, which pass 0 as
      // the second value.
      b = bitOf((uint32_t)prev, ch + 256u, bits);
      sig[b / 8] = (char)(sig[b / 8] | (1 << (b % 8)));
    }
    prev = ch;
  }
  return sig;
}

int Index::add(const std::string& text) {
  if (readOnly_) return kReadOnly;
  // Reloading first makes the new number follow slots that another user appended; with 5 slots in
  // the file, add returns 6.
  if (!reloadIfGrown()) return kReadError;
  std::string sig = signature(text);
  // A flag byte of 0 means the slot is not deleted.
  slots_.push_back(0);
  slots_.insert(slots_.end(), sig.begin(), sig.end());
  ++count_;
  // The slot is written before the header, so the count on disk never includes a slot that has not
  // been written.
  if (!writeSlot(count_) || !writeHeader()) return kWriteError;
  return (int)count_;
}

int Index::replace(int64_t slot, const std::string& text) {
  if (readOnly_) return kReadOnly;
  if (!reloadIfGrown()) return kReadError;
  if (slot < 1 || slot > count_) return kNoRecord;
  std::string sig = signature(text);
  size_t size = 1 + (size_t)keyBytes_;
  // The + 1 skips the flag byte, so replacing a key keeps the deleted mark.
  std::memcpy(&slots_[(size_t)(slot - 1) * size + 1], sig.data(), sig.size());
  return writeSlot(slot) ? kSuccess : kWriteError;
}

int Index::setDeleted(int64_t slot, bool deleted) {
  if (readOnly_) return kReadOnly;
  if (!reloadIfGrown()) return kReadError;
  if (slot < 1 || slot > count_) return kNoRecord;
  slots_[(size_t)(slot - 1) * (1 + (size_t)keyBytes_)] = deleted ? 1 : 0;
  return writeSlot(slot) ? kSuccess : kWriteError;
}

int Index::isDeleted(int64_t slot) {
  if (!reloadIfGrown()) return kReadError;
  if (slot < 1 || slot > count_) return kNoRecord;
  return slots_[(size_t)(slot - 1) * (1 + (size_t)keyBytes_)] ? 1 : 0;
}

int Index::setSearch(const std::string& text) {
  if (!reloadIfGrown()) return kReadError;
  search_ = text;
  searchSig_ = signature(text);
  // next() does not reload, so a search only sees the slots loaded up to this call.
  cursor_ = 0;
  return kSuccess;
}

int64_t Index::next() {
  size_t size = 1 + (size_t)keyBytes_;
  // cursor_ is the 0-based index of the next slot to test; after the increment it equals the
  // 1-based number of the slot being tested.
  while (cursor_ < count_) {
    const unsigned char* s = &slots_[(size_t)cursor_ * size];
    ++cursor_;
    if (s[0]) continue;
    bool all = true;
    // A slot is a candidate when its key holds every bit of the search signature; a signature with
    // no bits set matches every slot that is not deleted.
    for (int i = 0; i < keyBytes_ && all; ++i) all = (s[1 + i] & (unsigned char)searchSig_[i]) == (unsigned char)searchSig_[i];
    if (all) return cursor_;
  }
  // Slot numbers start at 1, so 0 cannot be confused with a slot.
  return 0;
}

bool Index::verify(const std::string& recordText, const std::string& searched) const {
  // Only case folding applies here, not the character set, so characters that the signature
  // ignores must still match exactly.
  return fold(recordText).find(fold(searched)) != std::string::npos;
}

}  // namespace xb::rtl::hsx

// Full-text signature indexes (.hsx files). Each indexed text keeps a
// fixed-size bit signature: one bit for every character and every pair of
// neighbouring characters that the index considers (after folding letter
// case, when the index ignores it). A search text selects the records whose
// signature holds all of its bits; those are candidates, which a caller
// verifies against the real text. Record slots are numbered from 1 in the
// order they were added and can be marked deleted.
//
// File layout: a 512-byte header (signature "HSX1", version, slot count,
// key size in bytes, case flag, character set, the index expression), then
// one slot per record: a flag byte (1 = deleted) and the key bytes.
// Every change is written through at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xb::rtl::hsx {

enum Result {
  kSuccess = 1,
  kMemError = -1,
  kCreateError = -2,
  kOpenError = -3,
  kReadError = -4,
  kWriteError = -5,
  kBadHandle = -6,
  kBadParams = -7,
  kNoRecord = -8,
  kBadFile = -9,
  kReadOnly = -10,
};

// Which characters take part: 1 letters and digits, 2 printable 7-bit
// characters, 3 every character from blank up.
enum CharSet { kAlnum = 1, kSeven = 2, kEight = 3 };

class Index {
 public:
  ~Index();
  // Creates (overwrites) a file; keyBytes 16, 32 or 64.
  static Index* create(const std::string& file, int keyBytes, bool ignoreCase, int charSet,
                       const std::string& expr, int& result);
  static Index* open(const std::string& file, bool readOnly, int& result);

  int add(const std::string& text);                      // the new slot number, or < 0
  int replace(int64_t slot, const std::string& text);
  int setDeleted(int64_t slot, bool deleted);
  int isDeleted(int64_t slot);                           // 1, 0, or < 0
  int64_t count() const { return count_; }
  const std::string& expression() const { return expr_; }
  bool ignoreCase() const { return ignoreCase_; }

  // Starts a search; next() then gives candidate slots, 0 at the end.
  int setSearch(const std::string& text);
  int64_t next();
  const std::string& searchText() const { return search_; }
  // Whether a record's text really holds the search text.
  bool verify(const std::string& recordText, const std::string& searched) const;

 private:
  Index() = default;
  std::string signature(const std::string& text) const;
  std::string fold(const std::string& text) const;
  bool counts(unsigned char ch) const;
  bool writeHeader();
  bool writeSlot(int64_t slot);
  bool reloadIfGrown();

  int fd_ = -1;
  bool readOnly_ = false;
  int keyBytes_ = 32;
  bool ignoreCase_ = true;
  int charSet_ = kAlnum;
  std::string expr_;
  int64_t count_ = 0;
  std::vector<unsigned char> slots_;   // count_ * (1 + keyBytes_)
  std::string search_, searchSig_;
  int64_t cursor_ = 0;
};

}  // namespace xb::rtl::hsx

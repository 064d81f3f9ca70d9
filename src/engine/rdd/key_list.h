// The sorted keys of one order, kept in blocks of at most a few hundred
// entries: a key goes in or out by moving one block's entries, not the whole
// list, and a position is found from the blocks' first positions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace xb::rdd {

struct KeyEntry {
  std::string key;
  uint32_t rec = 0;
  bool operator<(const KeyEntry& o) const { return key != o.key ? key < o.key : rec < o.rec; }
  bool operator==(const KeyEntry& o) const { return rec == o.rec && key == o.key; }
};

class KeyList {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const KeyEntry& operator[](size_t i) const;
  // Replaces the content with sorted entries.
  void assign(std::vector<KeyEntry> sorted);
  std::vector<KeyEntry> toVector() const;
  void clear() { assign({}); }
  // Calls f on every entry from position `from` on, in order (cheaper than
  // indexing one by one).
  template <class F>
  void forEach(F f, size_t from = 0) const {
    if (from >= size_) return;
    size_t b, o;
    locate(from, b, o);
    for (; b < blocks_.size(); ++b, o = 0)
      for (size_t i = o; i < blocks_[b].size(); ++i) f(blocks_[b][i]);
  }
  // The entries before this position are the same as at the last
  // markUnchanged() (0 after assign): a file writer may keep their pages.
  size_t unchangedBelow() const { return std::min(unchanged_, size_); }
  void markUnchanged() { unchanged_ = size_; }
  // Counts every change; with the mark taken before a change, lets the
  // change's exact undo give the mark back.
  uint64_t changes() const { return changes_; }
  size_t unchangedMark() const { return unchanged_; }
  void restoreUnchanged(size_t mark) { unchanged_ = mark; }

  // First position whose entry is not below `e`.
  size_t lowerBound(const KeyEntry& e) const;
  // First position for which `below(entry)` is false (entries for which it
  // is true come first).
  template <class Below>
  size_t partitionPoint(Below below) const {
    size_t b = 0, lo = 0, hi = blocks_.size();
    while (lo < hi) {   // the first block whose last entry is not below
      size_t mid = (lo + hi) / 2;
      if (below(blocks_[mid].back())) lo = mid + 1;
      else hi = mid;
    }
    b = lo;
    if (b == blocks_.size()) return size_;
    const auto& v = blocks_[b];
    size_t l = 0, h = v.size();
    while (l < h) {
      size_t m = (l + h) / 2;
      if (below(v[m])) l = m + 1;
      else h = m;
    }
    return starts_[b] + l;
  }
  void insertAt(size_t pos, KeyEntry e);
  void eraseAt(size_t pos);
  // Changes the record number at a position (the key stays).
  void setRecord(size_t pos, uint32_t rec);

 private:
  void locate(size_t pos, size_t& block, size_t& offset) const;
  void renumber(size_t fromBlock);
  std::vector<std::vector<KeyEntry>> blocks_;
  std::vector<size_t> starts_;   // position of each block's first entry
  size_t size_ = 0;
  size_t unchanged_ = 0;
  uint64_t changes_ = 0;
};

}  // namespace xb::rdd

/*
 * Holds an order's sorted entries as a vector of blocks plus each block's first position, so that
 * lookups binary-search and edits shift only one block. Each edit lowers unchanged_ to the touched
 * position, counts itself in changes_ and renumbers the block starts from the touched block on.
 * assign fills blocks half full, 256 entries each, and a block that grows past 512 entries is
 * split in two.
 */
#include "key_list.h"

#include <algorithm>

namespace xb::rdd {

namespace {
constexpr size_t kBlock = 512;
}

void KeyList::locate(size_t pos, size_t& block, size_t& offset) const {
  // The chosen block is the last one that starts at or below pos; starts {0, 256, 512} with pos
  // 300 give block 1, offset 44. pos must be below size().
  block = (size_t)(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
  offset = pos - starts_[block];
}

void KeyList::renumber(size_t from) {
  starts_.resize(blocks_.size());
  // starts_ is resized first so that it follows added or removed blocks; blocks before from keep
  // their starts, and counting resumes at the end of block from-1.
  size_t at = from == 0 ? 0 : starts_[from - 1] + blocks_[from - 1].size();
  for (size_t b = from; b < blocks_.size(); ++b) {
    starts_[b] = at;
    at += blocks_[b].size();
  }
  size_ = at;
}

const KeyEntry& KeyList::operator[](size_t i) const {
  size_t b, o;
  locate(i, b, o);
  return blocks_[b][o];
}

void KeyList::assign(std::vector<KeyEntry> sorted) {
  blocks_.clear();
  // Chunks of kBlock / 2 leave each block half full, so many inserts fit before a split.
  for (size_t i = 0; i < sorted.size(); i += kBlock / 2) {
    size_t end = std::min(sorted.size(), i + kBlock / 2);
    blocks_.emplace_back(std::make_move_iterator(sorted.begin() + (long)i),
                         std::make_move_iterator(sorted.begin() + (long)end));
  }
  unchanged_ = 0;
  ++changes_;
  renumber(0);
}

std::vector<KeyEntry> KeyList::toVector() const {
  std::vector<KeyEntry> v;
  v.reserve(size_);
  for (auto& b : blocks_) v.insert(v.end(), b.begin(), b.end());
  return v;
}

size_t KeyList::lowerBound(const KeyEntry& e) const {
  return partitionPoint([&](const KeyEntry& x) { return x < e; });
}

void KeyList::insertAt(size_t pos, KeyEntry e) {
  // Entries from pos on may have moved, so the unchanged mark drops to pos if it was higher.
  unchanged_ = std::min(unchanged_, pos);
  ++changes_;
  if (blocks_.empty()) {
    blocks_.push_back({std::move(e)});
    renumber(0);
    return;
  }
  size_t b, o;
  // A position at or past the end appends to the last block.
  if (pos >= size_) {
    b = blocks_.size() - 1;
    o = blocks_[b].size();
  } else {
    locate(pos, b, o);
  }
  auto& v = blocks_[b];
  v.insert(v.begin() + (long)o, std::move(e));
  // A block over kBlock entries is split at its middle, so 513 entries become blocks of 256 and
  // 257.
  if (v.size() > kBlock) {
    // Split a full block in two halves.
    std::vector<KeyEntry> tail(std::make_move_iterator(v.begin() + (long)(v.size() / 2)),
                               std::make_move_iterator(v.end()));
    v.resize(v.size() / 2);
    blocks_.insert(blocks_.begin() + (long)b + 1, std::move(tail));
  }
  renumber(b);
}

void KeyList::eraseAt(size_t pos) {
  unchanged_ = std::min(unchanged_, pos);
  ++changes_;
  size_t b, o;
  locate(pos, b, o);
  auto& v = blocks_[b];
  v.erase(v.begin() + (long)o);
  // An emptied block is removed so that every block has a last entry for partitionPoint's block
  // search.
  if (v.empty()) blocks_.erase(blocks_.begin() + (long)b);
  renumber(b);
}

void KeyList::setRecord(size_t pos, uint32_t rec) {
  unchanged_ = std::min(unchanged_, pos);
  ++changes_;
  size_t b, o;
  locate(pos, b, o);
  // No renumbering is needed because no block changes size.
  blocks_[b][o].rec = rec;
}

}  // namespace xb::rdd

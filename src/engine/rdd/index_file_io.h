// Small byte helpers shared by the index file formats: little- and big-endian
// integers in a page, whole-file reads, safe whole-file writes, in-place
// updates that write only the changed blocks, and the record of where an
// image's leaves sat (so the next image copies the unchanged ones).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "key_list.h"

namespace xb::rdd {

inline void put16(std::string& b, size_t at, uint16_t v) {
  b[at] = (char)(v & 0xFF);
  b[at + 1] = (char)(v >> 8);
}
inline void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (char)((v >> (8 * i)) & 0xFF);
}
inline void put32be(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (char)((v >> (24 - 8 * i)) & 0xFF);
}
inline uint16_t get16(const char* p, size_t at) {
  return (uint16_t)((unsigned char)p[at] | ((unsigned char)p[at + 1] << 8));
}
inline uint32_t get32(const char* p, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | (unsigned char)p[at + i];
  return v;
}
inline uint32_t get32be(const char* p, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | (unsigned char)p[at + i];
  return v;
}

// Where one tag's leaves sat in an image, so that the next image of the
// same tags can copy the leaves before the first changed key.
struct LeafLayout {
  const KeyList* owner = nullptr;   // the tag's keys it was made from
  uint32_t base = 0;            // offset of the first leaf
  int entryBytes = 0, recBits = 0;   // CDX: the leaf entry form
  std::vector<size_t> starts;   // position of each leaf's first key
  std::vector<std::string> lastKeys;
  std::vector<uint32_t> lastRecs;
};

// How many leaves of the last image (`layout` over the bytes `previous`,
// pages of `pageSize` from `base`) end before the first changed key of
// `keys` and so come out the same; 0 when there is nothing to reuse.
// `sameForm`: the leaf entry form has not changed since.
size_t keptLeaves(const LeafLayout* layout, const std::string* previous, const KeyList& keys, uint32_t base,
                  size_t pageSize, bool sameForm = true);
// Starts `fresh` with the positions and last keys of the first `keep`
// leaves of `layout` (the caller copies their pages).
void keepLeaves(const LeafLayout& layout, size_t keep, LeafLayout& fresh);

// The whole file; false with errno set.
bool readWholeFile(const std::string& path, std::string& out);
// Writes a file's new content through a temporary file renamed over it, so a
// crash leaves the old index or the new one, never half of one.
bool writeWholeFile(const std::string& path, const std::string& bytes);
// Turns a file whose bytes are `old` into `bytes` in place, writing only the
// blocks that differ. The first `headLen` bytes are the header: before any
// other block, the `markLen` bytes at `markAt` are zeroed so that the file
// no longer reads as an index; the new header, written last, makes it whole
// again. A crash in between leaves a file the readers reject as damaged,
// never a mix of old and new pages read as keys. False with errno set.
bool patchWholeFile(const std::string& path, const std::string& old, const std::string& bytes, size_t headLen,
                    size_t markAt, size_t markLen);

}  // namespace xb::rdd

// Small byte helpers shared by the index file formats: little- and big-endian
// integers in a page, and whole-file reads and safe whole-file writes.
#pragma once

#include <cstdint>
#include <string>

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

// The whole file; false with errno set.
bool readWholeFile(const std::string& path, std::string& out);
// Writes a file's new content through a temporary file renamed over it, so a
// crash leaves the old index or the new one, never half of one.
bool writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace xb::rdd

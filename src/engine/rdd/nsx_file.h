// The NSX compound index file of the DBFNSX driver: any number of tags in one
// file, each a B-tree of 1024-byte pages. Keys are those of the compact family
// (text keys as bytes, numbers and dates as sortable doubles).
//
// All integers little-endian, every page offset a multiple of 1024.
// Header page (offset 0):
//   0 signature "NSX" 0x1A, 4 layout version (1), 6 tag count, 8 change
//   counter (bumped on every write, at the same place as in the CDX file),
//   12 page size (1024), 16 file length in pages, 20 checksum (FNV-1a, 32
//   bits) of the whole file with these four bytes as zeros, 24 reserved;
//   32 the tag directory: up to 62 entries of 16 bytes, in creation order:
//   tag name (12 bytes, NUL padded), offset of the tag's header page.
// Tag header page:
//   0 root page, 4 key count, 8 key length, 10 key type (C N D L),
//   11 decimals, 12 flags (1 unique, 2 descending, 4 custom, 8 FOR),
//   13 tree depth (1 = the root is a leaf), 14 key expression length,
//   16 FOR expression length, 32 key expression, then FOR expression.
// Tree page: 0 kind (1 leaf, 2 branch), 2 entry count, 4 right sibling,
//   8 left sibling (0 none), 12 entries.
//   Leaf entry: record (4), bytes shared with the previous key of the page
//   (1), number of bytes that follow (1), those bytes; the key's trailing pad
//   (blanks for text keys, NULs otherwise) is left out.
//   Branch entry: child page (4), record (4), key (key length): the last
//   key and record under that child.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index_file_io.h"
#include "index_order.h"

namespace xb::rdd {

constexpr int kNsxPage = 1024;
constexpr int kNsxMaxTags = 62;
constexpr int kNsxMaxKey = 250;
constexpr int kNsxTagName = 11;

// True for the drivers whose compound bags are NSX files.
bool usesNsxFiles(std::string_view rddName);

// Writes the whole file from its tags with `version` as the change counter
// (through a temporary file); false with errno set.
bool writeNsx(const std::string& path, const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version);
// The file's bytes as writeNsx writes them; false with errno set.
// With `layouts` and the image `previous` of the same tags, unchanged leaves
// are copied from it, as cdxImage does; the bytes are the same either way.
bool nsxImage(const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version, std::string& file,
              std::vector<LeafLayout>* layouts = nullptr, const std::string* previous = nullptr);
// Reads every tag (definition and keys) in creation order; false with errno
// set, EINVAL for a file that is truncated, damaged or not an NSX file.
bool readNsx(const std::string& path, std::vector<std::unique_ptr<IndexOrder>>& tags);

}  // namespace xb::rdd

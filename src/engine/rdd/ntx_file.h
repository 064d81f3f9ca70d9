// The NTX index file: one order per file, a header page and a B-tree of
// 1024-byte pages whose items hold a child page, a record number and a key.
//
// Header (little-endian): 0 type (6, +1 with a FOR condition), 2 version
// (bumped on every write), 4 root page, 8 first free page, 12 item size
// (key + 8), 14 key size, 16 key decimals, 18 items per page, 20 half page,
// 22 key expression (256), 278 unique, 280 descend, 282 FOR expression
// (256), 538 tag name (12).
// A page: 2 item count, then (items per page + 1) 2-byte offsets of the items
// within the page; an item is 4 child page offset, 4 record number, key. The
// item after the last key holds only the right-most child.
#pragma once

#include <string>

#include "index_order.h"

namespace xb::rdd {

constexpr int kNtxPage = 1024;

// Writes the whole file anew from the order, with `version` as the change
// counter; false with errno set.
bool writeNtx(const std::string& path, IndexOrder& o, uint32_t version);
// The file's bytes as writeNtx writes them.
std::string ntxImage(IndexOrder& o, uint32_t version);
// Reads definition and keys (the blocks are the caller's business); false
// with errno set, EINVAL for a file that is not a sound NTX file.
bool readNtx(const std::string& path, IndexOrder& o);

}  // namespace xb::rdd

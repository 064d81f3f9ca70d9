// The compound compact index file (CDX): 512-byte pages; a tag directory at
// offset 0 whose keys are the tag names and whose record numbers are the
// offsets of the tags' headers; each tag a header of 1024 bytes and a B+ tree
// whose leaves pack record number, duplicate count and trailing count into a
// few bytes and keep the key bytes that differ, packed from the page's end.
//
// Tag header (little-endian): 0 root, 4 free list (-1), 8 version, 12 key
// length, 14 options (1 unique, 8 FOR, 32 compact, 64 compound, 128 the
// directory), 15 signature, 502 descending, 504/506 position and length of
// the FOR expression in the pool, 508/510 those of the key expression (NULs
// counted), 512 the pool: key expression NUL FOR expression NUL.
// Node: 0 attributes (1 root, 2 leaf), 2 key count, 4 left, 8 right sibling
// (-1 none). Interior entries: key, record (big-endian), child (big-endian),
// the key being the last of the child. Leaf: 12 free bytes, 14 record mask,
// 18 duplicate mask, 19 trailing mask, 20-22 bit counts, 23 bytes per entry.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index_file_io.h"
#include "index_order.h"

namespace xb::rdd {

constexpr int kCdxPage = 512;

// Writes the whole file from its tags, `version` as the change counter at
// offset 8 of the directory header; false with errno set.
bool writeCdx(const std::string& path, const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version);
// The file's bytes as writeCdx writes them. With `layouts` (one per tag,
// from the image `previous` of the same tags), leaves whose keys have not
// changed since (KeyList::unchangedBelow) are copied from it; the layouts
// are updated for the new image. The bytes are the same either way.
std::string cdxImage(const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version,
                     std::vector<LeafLayout>* layouts = nullptr, const std::string* previous = nullptr);
// Reads every tag (definitions and keys) in the order the tags were made;
// false with errno set (EINVAL for a damaged file). `padOf` gives the byte
// that a tag's keys were trimmed of (' ' for text keys, 0 for binary ones);
// it may compile the tag's expression.
bool readCdx(const std::string& path, std::vector<std::unique_ptr<IndexOrder>>& tags,
             const std::function<char(IndexOrder&)>& padOf);

}  // namespace xb::rdd

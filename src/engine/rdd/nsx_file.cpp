/*
 * Turns a list of index orders into the bytes of an NSX file and back. nsxImage lays out the
 * header page and tag directory, then for each tag its header page followed by the tree that
 * writeTree appends: front-compressed leaves in key order, then branch levels built from each
 * page's last key and record until one root page remains. The page count and checksum are written
 * last, because they cover the finished image. readNsx checks length, signature, layout, page
 * size, page count and checksum before following any offset. TreeReader then goes down the
 * leftmost branch entries and along the leaves' right links to rebuild the full keys.
 */
#include "nsx_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "index_file_io.h"

namespace xb::rdd {

namespace {

constexpr char kSignature[4] = {'N', 'S', 'X', 0x1A};
constexpr int kLayout = 1;
constexpr int kDirAt = 32, kDirEntry = 16;
constexpr int kEntriesAt = 12;
constexpr int kExprAt = 32;
// 495 bytes: a 32-byte start, two expressions of this length and the NUL between them end by byte
// 1023, inside the tag header page.
constexpr int kMaxExpr = (kNsxPage - kExprAt) / 2 - 1;
constexpr int kMaxDepth = 32;
enum : uint8_t { kLeaf = 1, kBranch = 2 };
enum : uint8_t { kUnique = 1, kDescend = 2, kCustom = 4, kFor = 8 };

// FNV-1a over the whole file, its own four bytes at 20 taken as zeros.
uint32_t checksum(const std::string& f) {
  uint32_t h = 2166136261u;
  const unsigned char* p = (const unsigned char*)f.data();
  size_t n = f.size();
  for (size_t i = 0; i < n && i < 20; ++i) h = (h ^ p[i]) * 16777619u;
  // XOR with a zero byte changes nothing, so only the multiply remains, and the stored checksum
  // cannot feed into its own value.
  for (size_t i = 20; i < n && i < 24; ++i) h = h * 16777619u;   // its own bytes, as zeros
  for (size_t i = 24; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// The writer strips this pad from stored keys and the reader puts it back.
char padOf(char type) { return type == 'C' ? ' ' : '\0'; }

struct Page {
  std::string bytes = std::string(kNsxPage, '\0');
  // The page's full padded last key and its record, copied into the parent's branch entry.
  std::string lastKey;
  uint32_t lastRec = 0;
};

// Appends one tag's tree pages to `out` (whose first byte sits at file
// offset `base`); returns the root's offset and sets the depth.
uint32_t writeTree(std::string& out, uint32_t base, const IndexOrder& t, int& depth, LeafLayout* layout,
                   const std::string* previous) {
  const int keyLen = t.shape.len;
  const char pad = padOf(t.shape.type);
  std::vector<Page> level;
  // The leaves that end before the first changed key (the key that did not
  // fit unchanged too) come out the same: they are copied.
  size_t keep = keptLeaves(layout, previous, t.keys, base, kNsxPage);
  LeafLayout fresh;
  fresh.owner = &t.keys, fresh.base = base;
  if (keep) keepLeaves(*layout, keep, fresh);
  // Kept leaves are copied byte for byte from the previous image at the same offsets; their
  // sibling links are rewritten with the other pages below.
  for (size_t i = 0; i < keep; ++i) {
    Page n;
    n.bytes.assign(*previous, base + i * kNsxPage, kNsxPage);
    n.lastKey = layout->lastKeys[i];
    n.lastRec = layout->lastRecs[i];
    level.push_back(std::move(n));
  }
  // The key walk resumes at the key index where the first rewritten leaf began, and that index
  // also opens the next leaf's layout entry.
  size_t pos = keep ? layout->starts[keep] : 0, leafStart = pos;
  Page cur;
  // used starts past the 12-byte page head: kind, count and the two links.
  int count = 0, used = kEntriesAt;
  std::string prev, k;
  auto finishLeaf = [&] {
    cur.bytes[0] = (char)kLeaf;
    put16(cur.bytes, 2, (uint16_t)count);
    // prev holds the full key padded to keyLen, so the branch entry can copy keyLen bytes from it.
    cur.lastKey = prev;
    fresh.starts.push_back(leafStart);
    fresh.lastKeys.push_back(cur.lastKey);
    fresh.lastRecs.push_back(cur.lastRec);
    level.push_back(std::move(cur));
    cur = Page();
    count = 0, used = kEntriesAt;
    prev.clear();
  };
  t.keys.forEach([&](const KeyEntry& e) {
    k.assign(e.key);
    k.resize(keyLen, pad);
    int end = keyLen;
    while (end > 0 && k[end - 1] == pad) --end;
    int dup = 0;
    // Shared prefix with the previous key, at most end: after "ABC" the key "ABD" gets dup 2 and
    // one stored byte.
    if (count > 0)
      while (dup < end && k[dup] == prev[dup]) ++dup;
    // An entry takes 6 bytes plus its suffix. When it does not fit, the leaf is closed and the key
    // starts the next leaf with dup 0. Each leaf gets at least one key, and 6 + 250 bytes always
    // fits an empty page.
    if (count > 0 && used + 6 + (end - dup) > kNsxPage) {
      finishLeaf();
      leafStart = pos;
      dup = 0;
    }
    ++pos;
    int n = end - dup;
    put32(cur.bytes, used, e.rec);
    cur.bytes[used + 4] = (char)dup;
    cur.bytes[used + 5] = (char)n;
    memcpy(&cur.bytes[used + 6], k.data() + dup, n);
    used += 6 + n;
    ++count;
    prev.swap(k);
    cur.lastRec = e.rec;
  }, pos);
  // With no keys at all, one empty leaf is still written so that the tag has a root.
  if (count > 0 || level.empty()) finishLeaf();
  // The layout now describes this image's leaves for the next call.
  if (layout) *layout = std::move(fresh);
  // Branch entries are 8 bytes plus the key: keyLen 10 gives 1012 / 18 = 56 per page, and the
  // longest key, 250, still gives 3, so each level shrinks and the loop ends.
  const int perBranch = (kNsxPage - kEntriesAt) / (keyLen + 8);
  for (depth = 1;; ++depth) {
    // Place the level with its sibling links.
    uint32_t first = base + (uint32_t)out.size();
    for (size_t i = 0; i < level.size(); ++i) {
      put32(level[i].bytes, 4, i + 1 == level.size() ? 0 : first + (uint32_t)(i + 1) * kNsxPage);
      put32(level[i].bytes, 8, i == 0 ? 0 : first + (uint32_t)(i - 1) * kNsxPage);
      out += level[i].bytes;
    }
    // The level that fits one page is the root; depth counts the levels written, 1 when the root
    // is a leaf.
    if (level.size() == 1) return first;
    std::vector<Page> up;
    // Each branch covers up to perBranch consecutive pages of the level below and carries upward
    // the last key and record of its last child.
    for (size_t i = 0; i < level.size(); i += perBranch) {
      size_t end = std::min(level.size(), i + perBranch);
      Page p;
      p.bytes[0] = (char)kBranch;
      put16(p.bytes, 2, (uint16_t)(end - i));
      for (size_t j = i; j < end; ++j) {
        int at = kEntriesAt + (int)(j - i) * (keyLen + 8);
        put32(p.bytes, at, first + (uint32_t)j * kNsxPage);
        put32(p.bytes, at + 4, level[j].lastRec);
        memcpy(&p.bytes[at + 8], level[j].lastKey.data(), keyLen);
      }
      p.lastKey = level[end - 1].lastKey;
      p.lastRec = level[end - 1].lastRec;
      up.push_back(std::move(p));
    }
    level = std::move(up);
  }
}

// A file already checked for size and checksum.
class TreeReader {
 public:
  explicit TreeReader(const std::string& f) : f_(f) {}

  // Offset 0 is the file header, so no tree page can live there; a page must also be aligned and
  // lie wholly inside the file.
  bool validPage(uint32_t off) const { return off >= kNsxPage && off % kNsxPage == 0 && (size_t)off + kNsxPage <= f_.size(); }

  // The keys of a tree, leftmost leaf first along the right links.
  bool keys(uint32_t root, int depth, int keyLen, char pad, uint32_t expected, std::vector<KeyEntry>& out) {
    uint32_t node = root;
    // Only the first entry of each branch is followed, down to the leftmost leaf.
    for (int d = depth; d > 1; --d) {
      if (!validPage(node)) return false;
      const char* p = f_.data() + node;
      if ((uint8_t)p[0] != kBranch || get16(p, 2) == 0) return false;
      node = get32(p, kEntriesAt);
    }
    // Each entry takes at least 6 bytes, so a damaged key count cannot reserve more than the file
    // size warrants.
    out.reserve(std::min<size_t>(expected, f_.size() / 6));
    size_t pages = f_.size() / kNsxPage;
    // Counting pages against the file's page count stops a loop of right links.
    for (size_t seen = 0; node != 0; ++seen) {
      if (!validPage(node) || seen > pages) return false;
      const char* p = f_.data() + node;
      if ((uint8_t)p[0] != kLeaf) return false;
      int count = get16(p, 2);
      size_t at = kEntriesAt;
      std::string prev;
      for (int i = 0; i < count; ++i) {
        if (at + 6 > (size_t)kNsxPage) return false;
        uint32_t rec = get32(p, at);
        int dup = (unsigned char)p[at + 4], n = (unsigned char)p[at + 5];
        // prev is empty at each leaf's start, so a first entry with dup above 0 is rejected, as is
        // a key longer than keyLen or an entry running past the page end.
        if (dup + n > keyLen || (size_t)dup > prev.size() || at + 6 + n > (size_t)kNsxPage) return false;
        std::string k = prev.substr(0, dup);
        k.append(p + at + 6, n);
        k.resize(keyLen, pad);
        at += 6 + n;
        // More keys than the header's count fail here, and fewer fail at the end.
        if (out.size() >= expected) return false;
        out.push_back({k, rec});
        prev = std::move(k);
      }
      node = get32(p, 4);
    }
    return out.size() == expected;
  }

 private:
  // A reference: the file string must outlive the reader.
  const std::string& f_;
};

}  // namespace

bool usesNsxFiles(std::string_view rddName) { return rddName == "DBFNSX"; }

bool writeNsx(const std::string& path, const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version) {
  std::string file;
  return nsxImage(tags, version, file) && writeWholeFile(path, file);
}

bool nsxImage(const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version, std::string& file,
              std::vector<LeafLayout>* layouts, const std::string* previous) {
  if (layouts) layouts->resize(tags.size());
  // 62 entries of 16 bytes after the 32-byte head fill the 1024-byte header page exactly.
  if (tags.size() > (size_t)kNsxMaxTags) {
    errno = ENOSPC;
    return false;
  }
  file.assign(kNsxPage, '\0');
  memcpy(&file[0], kSignature, 4);
  put16(file, 4, kLayout);
  put16(file, 6, (uint16_t)tags.size());
  put32(file, 8, version);
  put16(file, 12, kNsxPage);
  for (size_t i = 0; i < tags.size(); ++i) {
    const IndexOrder& t = *tags[i];
    if (t.shape.len < 1 || t.shape.len > kNsxMaxKey) {
      errno = EINVAL;
      return false;
    }
    // Every part is appended in whole pages, so the current length is the next page-aligned
    // offset.
    uint32_t headerAt = (uint32_t)file.size();
    // At most 11 characters go into the zeroed 12-byte field, which leaves a NUL after the name.
    std::string name = t.tag.substr(0, kNsxTagName);
    memcpy(&file[kDirAt + i * kDirEntry], name.data(), name.size());
    put32(file, kDirAt + i * kDirEntry + 12, headerAt);

    std::string h(kNsxPage, '\0');
    std::string key = t.keyText.substr(0, kMaxExpr), cond = t.forText.substr(0, kMaxExpr);
    put32(h, 4, (uint32_t)t.keys.size());
    put16(h, 8, (uint16_t)t.shape.len);
    h[10] = t.shape.type;
    h[11] = (char)t.shape.dec;
    h[12] = (char)((t.unique ? kUnique : 0) | (t.descend ? kDescend : 0) | (t.custom ? kCustom : 0) |
                   (cond.empty() ? 0 : kFor));
    put16(h, 14, (uint16_t)key.size());
    put16(h, 16, (uint16_t)cond.size());
    memcpy(&h[kExprAt], key.data(), key.size());
    // The FOR text starts one byte past the key text, so the zero byte between them ends the key
    // expression.
    memcpy(&h[kExprAt + key.size() + 1], cond.data(), cond.size());
    std::string tree;
    int depth = 1;
    // The tree starts on the page right after this tag header; root and depth come back from
    // writeTree and are stored in the header afterward.
    uint32_t root = writeTree(tree, headerAt + kNsxPage, t, depth, layouts ? &(*layouts)[i] : nullptr, previous);
    put32(h, 0, root);
    h[13] = (char)depth;
    file += h;
    file += tree;
  }
  if (file.size() > 0xFFFFFC00u) {   // page offsets are 32 bits
    errno = EFBIG;
    return false;
  }
  // The page count goes in before the checksum, because the checksum covers bytes 16 to 19 as
  // well.
  put32(file, 16, (uint32_t)(file.size() / kNsxPage));
  put32(file, 20, checksum(file));
  return true;
}

bool readNsx(const std::string& path, std::vector<std::unique_ptr<IndexOrder>>& tags) {
  std::string file;
  if (!readWholeFile(path, file)) return false;
  // Set once here so that every later structural failure reports EINVAL; a failed readWholeFile
  // keeps its own errno.
  errno = EINVAL;
  if (file.size() < (size_t)kNsxPage || file.size() % kNsxPage != 0) return false;
  const char* h = file.data();
  if (memcmp(h, kSignature, 4) != 0 || get16(h, 4) != kLayout || get16(h, 12) != kNsxPage) return false;
  if (get32(h, 16) != file.size() / kNsxPage) return false;
  if (get32(h, 20) != checksum(file)) return false;
  int count = get16(h, 6);
  if (count > kNsxMaxTags) return false;
  TreeReader reader(file);
  std::vector<std::unique_ptr<IndexOrder>> out;
  for (int i = 0; i < count; ++i) {
    const char* d = h + kDirAt + i * kDirEntry;
    uint32_t at = get32(d, 12);
    if (!reader.validPage(at)) return false;
    const char* th = file.data() + at;
    auto t = std::make_unique<IndexOrder>();
    // strnlen stops at 12 bytes for a directory name with no NUL.
    t->tag = std::string(d, strnlen(d, 12));
    t->format = IndexFormat::Cdx;
    t->shape.len = get16(th, 8);
    t->shape.type = th[10];
    t->shape.dec = (unsigned char)th[11];
    int flags = (unsigned char)th[12], depth = (unsigned char)th[13];
    int keyLen = get16(th, 14), forLen = get16(th, 16);
    // strchr also matches the string's terminating NUL, so a type byte of 0 needs its own test. An
    // empty key expression, a depth outside 1 to 32 or an expression longer than the writer allows
    // all reject the file.
    if (t->tag.empty() || t->shape.len < 1 || t->shape.len > kNsxMaxKey || !strchr("CNDL", t->shape.type) ||
        t->shape.type == '\0' || depth < 1 || depth > kMaxDepth || keyLen < 1 || keyLen > kMaxExpr ||
        forLen > kMaxExpr)
      return false;
    t->keyText.assign(th + kExprAt, keyLen);
    t->forText.assign(th + kExprAt + keyLen + 1, forLen);
    if ((flags & kFor) != 0 && t->forText.empty()) return false;
    t->unique = flags & kUnique;
    t->descend = flags & kDescend;
    t->custom = flags & kCustom;
    std::vector<KeyEntry> keys;
    // The header's key count must match the number of keys in the leaves exactly.
    if (!reader.keys(get32(th, 0), depth, t->shape.len, padOf(t->shape.type), get32(th, 4), keys)) return false;
    bool unique = t->unique;
    t->unique = false;   // keep what the file holds
    t->load(std::move(keys));
    t->unique = unique;
    out.push_back(std::move(t));
  }
  // The caller's tags are replaced only when every tag was read; on failure they stay as they
  // were.
  tags = std::move(out);
  return true;
}

}  // namespace xb::rdd

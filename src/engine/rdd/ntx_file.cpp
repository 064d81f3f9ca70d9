/*
 * Writes a single order as an NTX file image and reads one back. NtxLayout derives item sizes and
 * page capacity from the key size. ntxImage picks the least tree height whose capacity holds every
 * key. NtxWriter::build then appends pages after the header page, children before parents, so the
 * root comes last, and ntxImage fills the header afterward. readNtx checks the header, takes the
 * items per page from the file, and NtxReader walks the tree in order to collect keys and records.
 */
#include "ntx_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "index_file_io.h"

namespace xb::rdd {

namespace {

struct NtxLayout {
  int keySize, itemSize, maxItems, halfPage;
  explicit NtxLayout(int key) : keySize(key), itemSize(key + 8) {
    // Each item costs itemSize plus a 2-byte offset, after the 2-byte count, and one slot is kept
    // for the child-only item: key 10 gives 1022 / 20 - 1 = 50, already even, and halfPage 25.
    maxItems = (kNtxPage - 2) / (itemSize + 2) - 1;
    if (maxItems > 2 && (maxItems & 1)) --maxItems;
    halfPage = maxItems / 2;
  }
};

// Builds the tree bottom-up from sorted keys: a subtree of height h holds up
// to (max + 1)^h - 1 keys; children share the keys evenly.
class NtxWriter {
 public:
  NtxWriter(const KeyList& keys, const NtxLayout& l) : keys_(keys), l_(l) {}
  std::string pages;   // the whole file: the header page, then every page in file order

  // Returns the file offset of the page holding keys [lo, hi) as a subtree of the given height.
  uint32_t build(int64_t lo, int64_t hi, int height) {
    int64_t n = hi - lo;
    std::vector<uint32_t> child;
    std::vector<int64_t> sep;   // key indexes stored in this page
    if (height <= 1) {
      // A leaf stores every key with no children, plus the closing child-only item.
      for (int64_t i = lo; i < hi; ++i) sep.push_back(i), child.push_back(0);
      child.push_back(0);
    } else {
      int64_t cap = capacity(height - 1);
      // Fewest children of capacity cap for n keys, with one key between each two children. With
      // maxItems 50 and n 120, c is 3, the other 118 keys split 40, 39, 39, and keys lo+40 and
      // lo+80 stay in this page.
      int64_t c = (n + 1 + cap) / (cap + 1);
      if (c < 1) c = 1;
      int64_t spread = n - (c - 1), q = spread / c, extra = spread % c;
      int64_t at = lo;
      for (int64_t k = 0; k < c; ++k) {
        int64_t take = q + (k < extra ? 1 : 0);
        child.push_back(build(at, at + take, height - 1));
        at += take;
        if (k + 1 < c) sep.push_back(at++);
      }
    }
    // Written straight into the file image (children come first).
    size_t self = pages.size();
    pages.append(kNtxPage, '\0');
    std::string& page = pages;
    put16(page, self, (uint16_t)sep.size());
    int itemsAt = 2 + 2 * (l_.maxItems + 1);
    // All maxItems + 1 offsets are written even when fewer items are used, so item k always sits
    // at a fixed place: 104 + 18k for key 10.
    for (int k = 0; k <= l_.maxItems; ++k) put16(page, self + 2 + 2 * k, (uint16_t)(itemsAt + k * l_.itemSize));
    for (size_t k = 0; k < child.size(); ++k) {
      size_t off = self + itemsAt + k * l_.itemSize;
      put32(page, off, child[k]);
      if (k < sep.size()) {
        const KeyEntry& e = keys_[(size_t)sep[k]];
        put32(page, off + 4, e.rec);
        // Longer keys are cut to keySize; shorter ones leave the zeros of the fresh page.
        memcpy(&page[off + 8], e.key.data(), std::min<size_t>(e.key.size(), l_.keySize));
      }
    }
    // The header page already sits at offset 0, so no tree page gets offset 0, and 0 can mean no
    // child.
    return (uint32_t)self;
  }

  int64_t capacity(int height) const {
    int64_t c = 0;
    for (int i = 0; i < height; ++i) {
      c = c * (l_.maxItems + 1) + l_.maxItems;
      // capacity(h) is (maxItems + 1)^h - 1; the loop stops past 2^40 so the product cannot
      // overflow.
      if (c > (int64_t)1 << 40) break;
    }
    return c;
  }

 private:
  const KeyList& keys_;
  const NtxLayout& l_;
};

struct NtxReader {
  const std::string& file;
  const NtxLayout& l;
  std::vector<KeyEntry>& keys;
  bool ok = true;

  void walk(uint32_t page, int depth) {
    if (!ok) return;
    // The depth bound stops a cycle of child links; a page must be aligned, past the header and
    // wholly inside the file.
    if (depth > 40 || page % kNtxPage != 0 || page < kNtxPage || (size_t)page + kNtxPage > file.size()) {
      ok = false;
      return;
    }
    const char* p = file.data() + page;
    int count = get16(p, 0);
    if (count > l.maxItems) {
      ok = false;
      return;
    }
    // In order: each item's child subtree comes before its key, and the item after the last key
    // adds only its child.
    for (int k = 0; k <= count && ok; ++k) {
      int off = get16(p, 2 + 2 * k);
      if (off < 2 || off + l.itemSize > kNtxPage) {
        ok = false;
        return;
      }
      uint32_t child = get32(p, off);
      if (child) walk(child, depth + 1);
      if (k < count) keys.push_back({std::string(p + off + 8, l.keySize), get32(p, off + 4)});
    }
  }
};

std::string cText(const char* p, size_t max) {
  size_t n = strnlen(p, max);
  return std::string(p, n);
}

}  // namespace

bool writeNtx(const std::string& path, IndexOrder& o, uint32_t version) {
  return writeWholeFile(path, ntxImage(o, version));
}

std::string ntxImage(IndexOrder& o, uint32_t version) {
  NtxLayout l(o.shape.len);
  NtxWriter w(o.keys, l);
  int64_t n = (int64_t)o.keys.size();
  // With no keys, height stays 1 and build writes one leaf holding only a child-0 item.
  int height = 1;
  while (w.capacity(height) < n) ++height;
  // Room for the usual page count, so the image grows without copies.
  w.pages.reserve((size_t)(2 * n / std::max(1, l.maxItems) + 3 * height + 4) * kNtxPage);
  w.pages.assign(kNtxPage, '\0');
  uint32_t root = w.build(0, n, height);
  std::string& head = w.pages;
  put16(head, 0, (uint16_t)(6 | (o.forText.empty() ? 0 : 1)));
  put16(head, 2, (uint16_t)(version & 0xFFFF));
  put32(head, 4, root);
  put32(head, 8, 0);
  put16(head, 12, (uint16_t)l.itemSize);
  put16(head, 14, (uint16_t)l.keySize);
  put16(head, 16, (uint16_t)o.shape.dec);
  put16(head, 18, (uint16_t)l.maxItems);
  put16(head, 20, (uint16_t)l.halfPage);
  // Expressions are cut to 255 bytes so that each 256-byte field keeps a NUL for cText.
  memcpy(&head[22], o.keyText.data(), std::min<size_t>(o.keyText.size(), 255));
  head[278] = o.unique ? 1 : 0;
  head[280] = o.descend ? 1 : 0;
  memcpy(&head[282], o.forText.data(), std::min<size_t>(o.forText.size(), 255));
  memcpy(&head[538], o.tag.data(), std::min<size_t>(o.tag.size(), 11));
  return std::move(w.pages);
}

bool readNtx(const std::string& path, IndexOrder& o) {
  std::string file;
  if (!readWholeFile(path, file)) return false;
  if (file.size() < (size_t)kNtxPage) {
    errno = EINVAL;
    return false;
  }
  const char* h = file.data();
  int type = get16(h, 0), keySize = get16(h, 14), itemSize = get16(h, 12);
  // Both bits of 6 must be set, and the item size must be the key plus 8 bytes for the child and
  // the record.
  if ((type & 0x06) != 0x06 || keySize < 1 || keySize > 256 || itemSize != keySize + 8) {
    errno = EINVAL;
    return false;
  }
  NtxLayout l(keySize);
  // Items per page come from the file, not from the key size. The offset table and items must fit
  // a page: 2 + 102 + 51 * 18 = 1022 for 50 items of a 10-byte key.
  l.maxItems = get16(h, 18);
  if (2 + 2 * (l.maxItems + 1) + (l.maxItems + 1) * l.itemSize > kNtxPage) {
    errno = EINVAL;
    return false;
  }
  o.keyText = cText(h + 22, 256);
  o.forText = cText(h + 282, 256);
  std::string tag = cText(h + 538, 12);
  // Without a stored tag, the caller's tag stays.
  if (!tag.empty()) o.tag = tag;
  o.unique = h[278] != 0;
  o.descend = h[280] != 0;
  o.shape.len = keySize;
  o.shape.dec = get16(h, 16);
  o.format = IndexFormat::Ntx;
  std::vector<KeyEntry> keys;
  NtxReader r{file, l, keys};
  r.walk(get32(h, 4), 0);
  if (!r.ok) {
    errno = EINVAL;
    return false;
  }
  bool unique = o.unique;
  o.unique = false;   // keep what the file holds
  o.load(std::move(keys));
  o.unique = unique;
  return true;
}

}  // namespace xb::rdd

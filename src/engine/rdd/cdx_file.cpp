/*
 * Writes and reads compact index bag files as one byte image. cdxImage lays out each tag as a
 * two-page header followed by its B+ tree, then a directory tree whose keys are tag names padded
 * to 10 bytes and whose record numbers are the tag header offsets; the directory's own header sits
 * at offset 0. TreeWriter packs sorted keys into leaves with shared-prefix and trailing-pad
 * compression, builds inner levels bottom up until one root remains, and can copy unchanged
 * leading leaves from a previous image described by a LeafLayout. readCdx reverses this: it reads
 * the directory, then each tag header and tree through readTree.
 */
#include "cdx_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "index_file_io.h"

namespace xb::rdd {

namespace {

// Marks an absent sibling link in the page headers.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Header bytes before the entries: 24 in a leaf, 12 in an inner node.
constexpr int kLeafData = 24;
constexpr int kInnerData = 12;

// Number of significant bits: 0 gives 0, 5 gives 3, 255 gives 8.
int bitsFor(uint64_t v) {
  int b = 0;
  while (v) ++b, v >>= 1;
  return b;
}

// Bit widths of one packed leaf entry. For keyLen 10 and maxRec 1000: dup and trail take 4 bits
// each, rec at least 10, so bytes = (18+7)/8 = 3, and recBits widens to 24-8 = 16 to fill the
// spare bits.
struct LeafBits {
  int recBits, dupBits, trailBits, bytes;
  LeafBits(int keyLen, uint32_t maxRec) {
    dupBits = trailBits = std::max(1, bitsFor((uint64_t)keyLen));
    recBits = std::max(8, bitsFor(maxRec));
    bytes = (recBits + dupBits + trailBits + 7) / 8;
    if (bytes < 3) bytes = 3;
    recBits = std::min(32, bytes * 8 - dupBits - trailBits);
  }
};

// A built page plus its last key and record, which become the entry pointing at it one level up.
struct Node {
  std::string page = std::string(kCdxPage, '\0');
  std::string lastKey;
  uint32_t lastRec = 0;
};

// Writes the B+ tree of one tag after `base`; returns the root's offset.
class TreeWriter {
 public:
  // base is the file offset that the first byte of out will have, so page offsets can be written
  // before the image is assembled.
  TreeWriter(int keyLen, char pad, uint32_t base) : keyLen_(keyLen), pad_(pad), base_(base) {}
  std::string out;

  uint32_t write(std::vector<KeyEntry> keys) {
    KeyList list;
    list.assign(std::move(keys));
    return write(list);
  }
  // Without a layout and previous image every leaf is built; with them, the layout is replaced by
  // a description of the leaves written now, for the next save.
  uint32_t write(const KeyList& keys, LeafLayout* layout = nullptr, const std::string* previous = nullptr) {
    uint32_t maxRec = 0;
    keys.forEach([&](const KeyEntry& e) { maxRec = std::max(maxRec, e.rec); });
    LeafBits lb(keyLen_, maxRec);
    // The leaves that end before the first changed key (the key that did
    // not fit unchanged too) come out the same: they are copied.
    size_t keep = keptLeaves(layout, previous, keys, base_, kCdxPage,
                             layout && layout->entryBytes == lb.bytes && layout->recBits == lb.recBits);
    std::vector<Node> level;
    LeafLayout fresh;
    fresh.owner = &keys, fresh.base = base_, fresh.entryBytes = lb.bytes, fresh.recBits = lb.recBits;
    if (keep) keepLeaves(*layout, keep, fresh);
    for (size_t i = 0; i < keep; ++i) {
      Node n;
      // A kept leaf is taken from the same offset in the previous image, together with its
      // recorded last key and record.
      n.page.assign(*previous, base_ + i * kCdxPage, kCdxPage);
      n.lastKey = layout->lastKeys[i];
      n.lastRec = layout->lastRecs[i];
      level.push_back(std::move(n));
    }
    // pos is the index of the next key; the key pass is given pos, the first key index after the
    // kept leaves.
    size_t pos = keep ? layout->starts[keep] : 0, leafStart = pos;
    Node cur;
    // Entries grow upward from the leaf header and key bytes grow downward from the page end;
    // freeSpace is the gap between them.
    int count = 0, freeSpace = kCdxPage - kLeafData, dataEnd = kCdxPage;
    std::string prev, k;
    auto finishLeaf = [&] {
      // Flag value 2 marks a leaf; readTree stops descending on it, and the root later has 1
      // added.
      put16(cur.page, 0, 2);
      put16(cur.page, 2, (uint16_t)count);
      put16(cur.page, 12, (uint16_t)freeSpace);
      put32(cur.page, 14, (uint32_t)((1ull << lb.recBits) - 1));
      cur.page[18] = (char)((1 << lb.dupBits) - 1);
      cur.page[19] = (char)((1 << lb.trailBits) - 1);
      cur.page[20] = (char)lb.recBits;
      cur.page[21] = (char)lb.dupBits;
      cur.page[22] = (char)lb.trailBits;
      cur.page[23] = (char)lb.bytes;
      cur.lastKey = prev;
      fresh.starts.push_back(leafStart);
      fresh.lastKeys.push_back(cur.lastKey);
      fresh.lastRecs.push_back(cur.lastRec);
      level.push_back(std::move(cur));
      cur = Node();
      count = 0, freeSpace = kCdxPage - kLeafData, dataEnd = kCdxPage;
      prev.clear();
    };
    keys.forEach([&](const KeyEntry& e) {
      k.assign(e.key);
      // Keys are padded to full length with the pad byte, a space for character keys and zero
      // otherwise.
      k.resize(keyLen_, pad_);
      int trail = 0;
      while (trail < keyLen_ && k[keyLen_ - 1 - trail] == pad_) ++trail;
      int dup = 0;
      if (count > 0)
        while (dup < keyLen_ - trail && k[dup] == prev[dup]) ++dup;
      int bytes = keyLen_ - dup - trail;
      // A key that does not fit starts a new leaf; the first key of a leaf shares no prefix, so it
      // stores everything but its trailing pad.
      if (count > 0 && lb.bytes + bytes > freeSpace) {
        finishLeaf();
        leafStart = pos;
        dup = 0;
        bytes = keyLen_ - trail;
      }
      ++pos;
      // Record in the low bits, then dup, then trail, stored little-endian in lb.bytes bytes.
      uint64_t packed = (uint64_t)e.rec | ((uint64_t)dup << lb.recBits) | ((uint64_t)trail << (lb.recBits + lb.dupBits));
      int at = kLeafData + count * lb.bytes;
      for (int i = 0; i < lb.bytes; ++i) cur.page[at + i] = (char)((packed >> (8 * i)) & 0xFF);
      dataEnd -= bytes;
      memcpy(&cur.page[dataEnd], k.data() + dup, bytes);
      freeSpace -= lb.bytes + bytes;
      ++count;
      // prev takes the current padded key; k's buffer is reused for the next one.
      prev.swap(k);
      cur.lastRec = e.rec;
    }, pos);
    // An empty key list still yields one empty leaf, so every tree has a root.
    if (count > 0 || level.empty()) finishLeaf();
    if (layout) *layout = std::move(fresh);
    bool leafLevel = true;
    for (;;) {
      uint32_t first = place(level);
      // A level of one node is the root; its flags are rewritten inside out, at its offset minus
      // base_.
      if (level.size() == 1) {
        put16(out, first - base_, (uint16_t)(leafLevel ? 3 : 1));
        return first;
      }
      // The next level up: each entry the last key of a child.
      int per = std::max(2, (kCdxPage - kInnerData) / (keyLen_ + 8));
      std::vector<Node> up;
      for (size_t i = 0; i < level.size(); i += per) {
        Node n;
        size_t end = std::min(level.size(), i + per);
        put16(n.page, 0, 0);
        put16(n.page, 2, (uint16_t)(end - i));
        for (size_t j = i; j < end; ++j) {
          int at = kInnerData + (int)(j - i) * (keyLen_ + 8);
          memcpy(&n.page[at], level[j].lastKey.data(), keyLen_);
          put32be(n.page, at + keyLen_, level[j].lastRec);
          // Children are found by arithmetic because place laid the level out contiguously from
          // first.
          put32be(n.page, at + keyLen_ + 4, first + (uint32_t)j * kCdxPage);
        }
        n.lastKey = level[end - 1].lastKey;
        n.lastRec = level[end - 1].lastRec;
        up.push_back(std::move(n));
      }
      level = std::move(up);
      leafLevel = false;
    }
  }

 private:
  // Appends a level's nodes with their sibling links; the first one's offset.
  uint32_t place(std::vector<Node>& level) {
    // Node i of the level sits at first plus i pages; the end nodes get kNone for the missing
    // neighbour.
    uint32_t first = base_ + (uint32_t)out.size();
    for (size_t i = 0; i < level.size(); ++i) {
      put32(level[i].page, 4, i == 0 ? kNone : first + (uint32_t)(i - 1) * kCdxPage);
      put32(level[i].page, 8, i + 1 == level.size() ? kNone : first + (uint32_t)(i + 1) * kCdxPage);
      out += level[i].page;
    }
    return first;
  }
  int keyLen_;
  char pad_;
  uint32_t base_;
};

// Two pages: root at 0, kNone at 4, key length at 12, options at 14, descend at 502, and a text
// pool from 512 holding the key text then the FOR text, each cut to 220 bytes and NUL-terminated;
// 508/510 and 504/506 give their pool position and length.
std::string tagHeader(uint32_t root, int keyLen, int options, bool descend, const std::string& key,
                      const std::string& forText) {
  std::string h(2 * kCdxPage, '\0');
  put32(h, 0, root);
  put32(h, 4, kNone);
  put16(h, 12, (uint16_t)keyLen);
  h[14] = (char)options;
  h[15] = 1;
  put16(h, 502, descend ? 1 : 0);
  std::string k = key.substr(0, 220), f = forText.substr(0, 220);
  put16(h, 504, (uint16_t)(k.size() + 1));
  put16(h, 506, (uint16_t)(f.size() + 1));
  put16(h, 508, 0);
  put16(h, 510, (uint16_t)(k.size() + 1));
  memcpy(&h[512], k.data(), k.size());
  memcpy(&h[512 + k.size() + 1], f.data(), f.size());
  return h;
}

// Character keys pad with spaces, all other key types with zero bytes.
char padOfShape(const IndexOrder& o) { return o.shape.type == 'C' ? ' ' : '\0'; }

// Collects the keys of a tree, leftmost leaf first, along the sibling links.
bool readTree(const std::string& file, uint32_t root, int keyLen, char pad, std::vector<KeyEntry>& out) {
  size_t pages = file.size() / kCdxPage;
  auto valid = [&](uint32_t off) { return off % kCdxPage == 0 && (size_t)off + kCdxPage <= file.size(); };
  uint32_t node = root;
  for (size_t depth = 0;; ++depth) {
    if (!valid(node) || depth > 64) return false;
    const char* p = file.data() + node;
    if (get16(p, 0) & 2) break;
    if (get16(p, 2) == 0) return false;
    // Descends through each inner node's first entry: its child offset follows the key and the
    // 4-byte record.
    node = get32be(p, kInnerData + keyLen + 4);
  }
  for (size_t seen = 0; node != kNone; ++seen) {
    if (!valid(node) || seen > pages) return false;
    const char* p = file.data() + node;
    int count = get16(p, 2);
    uint32_t recMask = get32(p, 14);
    int dupMask = (unsigned char)p[18], trailMask = (unsigned char)p[19];
    int recBits = (unsigned char)p[20], dupBits = (unsigned char)p[21], bytes = (unsigned char)p[23];
    if (bytes < 1 || bytes > 8 || kLeafData + count * bytes > kCdxPage) return false;
    int dataEnd = kCdxPage;
    std::string prev(keyLen, pad);
    for (int i = 0; i < count; ++i) {
      uint64_t v = 0;
      // Little-endian assembly, the reverse of the packing in TreeWriter.
      for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | (unsigned char)p[kLeafData + i * bytes + b];
      uint32_t rec = (uint32_t)(v & recMask);
      int dup = (int)((v >> recBits) & dupMask);
      int trail = (int)((v >> (recBits + dupBits)) & trailMask);
      int len = keyLen - dup - trail;
      // Key bytes may not run down into the entry table.
      if (len < 0 || dataEnd - len < kLeafData + count * bytes) return false;
      dataEnd -= len;
      // Rebuilt from the previous key's prefix, the stored bytes and the trailing pad; the first
      // key's prefix comes from the all-pad start.
      std::string k = prev.substr(0, dup) + std::string(p + dataEnd, len) + std::string(trail, pad);
      out.push_back({k, rec});
      prev = std::move(k);
    }
    node = get32(p, 8);
  }
  return true;
}

}  // namespace

bool writeCdx(const std::string& path, const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version) {
  return writeWholeFile(path, cdxImage(tags, version));
}

std::string cdxImage(const std::vector<std::unique_ptr<IndexOrder>>& tags, uint32_t version,
                     std::vector<LeafLayout>* layouts, const std::string* previous) {
  // Every tag gets its own layout, while the same previous image is offered to all of them.
  if (layouts) layouts->resize(tags.size());
  // Tags first (their offsets are the directory's record numbers), then the
  // directory's own tree; the directory header sits at offset 0.
  std::string body;
  std::vector<KeyEntry> dir;
  // The first tag header follows the two pages of the directory header.
  uint32_t next = 2 * kCdxPage;
  for (size_t i = 0; i < tags.size(); ++i) {
    const auto& t = tags[i];
    uint32_t headerAt = next;
    // A tag's tree starts right after its own two-page header.
    TreeWriter w(t->shape.len, padOfShape(*t), headerAt + 2 * kCdxPage);
    uint32_t root = w.write(t->keys, layouts ? &(*layouts)[i] : nullptr, previous);
    // 1 marks unique and 8 a FOR condition; readCdx reads back exactly these two bits.
    int options = 0x60 | (t->unique ? 1 : 0) | (t->forText.empty() ? 0 : 8);
    body += tagHeader(root, t->shape.len, options, t->descend, t->keyText, t->forText);
    body += w.out;
    // The next tag header follows immediately after this tag's tree.
    next = 2 * kCdxPage + (uint32_t)body.size();
    std::string name = t->tag.substr(0, 10);
    name.resize(10, ' ');
    dir.push_back({name, headerAt});
  }
  // The directory is sorted before writing, and its tree is placed after all tags.
  std::sort(dir.begin(), dir.end());
  TreeWriter dw(10, ' ', next);
  uint32_t dirRoot = dw.write(dir);
  std::string file = tagHeader(dirRoot, 10, 0xE0, false, "", "");
  // The version is stored at offset 8 of the file header.
  put32(file, 8, version);
  file += body;
  file += dw.out;
  return file;
}

bool readCdx(const std::string& path, std::vector<std::unique_ptr<IndexOrder>>& tags,
             const std::function<char(IndexOrder&)>& padOf) {
  std::string file;
  if (!readWholeFile(path, file)) return false;
  // Structural failures below report EINVAL; a failed read keeps the errno readWholeFile left.
  errno = EINVAL;
  // A file needs at least the directory header and one page, and the directory's key length must
  // be 10.
  if (file.size() < 3 * (size_t)kCdxPage || get16(file.data(), 12) != 10) return false;
  std::vector<KeyEntry> dir;
  if (!readTree(file, get32(file.data(), 0), 10, ' ', dir)) return false;
  // Tags come back in the order their headers sit in the file.
  std::sort(dir.begin(), dir.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.rec < b.rec; });
  tags.clear();
  for (const KeyEntry& d : dir) {
    uint32_t at = d.rec;
    if (at % kCdxPage || (size_t)at + 2 * kCdxPage > file.size()) return false;
    const char* h = file.data() + at;
    auto t = std::make_unique<IndexOrder>();
    std::string name = d.key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    t->tag = name;
    t->format = IndexFormat::Cdx;
    t->shape.len = get16(h, 12);
    // Key lengths outside 1..240 are treated as a corrupt header.
    if (t->shape.len < 1 || t->shape.len > 240) return false;
    int opt = (unsigned char)h[14];
    t->unique = opt & 1;
    t->descend = get16(h, 502) != 0;
    // The stored length counts the terminating NUL; strnlen stops at it, and a bad position or
    // length yields an empty text.
    auto poolText = [&](int posAt, int lenAt) {
      int pos = get16(h, posAt), len = get16(h, lenAt);
      if (pos < 0 || len <= 0 || pos + len > kCdxPage) return std::string();
      return std::string(h + 512 + pos, strnlen(h + 512 + pos, len));
    };
    t->keyText = poolText(508, 510);
    t->forText = (opt & 8) ? poolText(504, 506) : "";
    // The caller picks the pad, since the header read here carries only the key length.
    char pad = padOf(*t);
    std::vector<KeyEntry> keys;
    if (!readTree(file, get32(h, 0), t->shape.len, pad, keys)) return false;
    // Uniqueness is switched off only while the keys are loaded, then restored for later use.
    bool unique = t->unique;
    t->unique = false;   // keep what the file holds
    t->load(std::move(keys));
    t->unique = unique;
    tags.push_back(std::move(t));
  }
  return true;
}

}  // namespace xb::rdd

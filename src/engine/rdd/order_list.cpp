#include "order_list.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cdx_file.h"
#include "index_file_io.h"
#include "ntx_file.h"
#include "nsx_file.h"
#include "path_names.h"
#include "workarea.h"

namespace xb::rdd {

namespace {

// The change counter in an index file's header (NTX: 16 bits at 2, CDX and
// NSX: 32 bits at 8); false when the file cannot be read.
bool versionOf(const std::string& path, IndexFormat fmt, uint32_t& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char b[12];
  bool ok = pread(fd, b, sizeof b, 0) == (ssize_t)sizeof b;
  ::close(fd);
  if (ok) out = fmt == IndexFormat::Ntx ? (uint32_t)(b[2] | (b[3] << 8))
                                        : (uint32_t)(b[8] | (b[9] << 8) | (b[10] << 16) | ((uint32_t)b[11] << 24));
  return ok;
}

}  // namespace

int OrderList::count() const {
  int n = 0;
  for (auto& b : bags) n += (int)b->orders.size();
  return n;
}

IndexOrder* OrderList::order(int n) {
  if (n < 1) return nullptr;
  for (auto& b : bags) {
    if (n <= (int)b->orders.size()) return b->orders[n - 1].get();
    n -= (int)b->orders.size();
  }
  return nullptr;
}

OrderBag* OrderList::bagOfOrder(int n) {
  if (n < 1) return nullptr;
  for (auto& b : bags) {
    if (n <= (int)b->orders.size()) return b.get();
    n -= (int)b->orders.size();
  }
  return nullptr;
}

OrderBag* OrderList::findBag(const std::string& name) {
  std::string want = upperText(trimmedText(name));
  if (want.empty()) return nullptr;
  bool hasExt = baseName(want).find('.') != std::string::npos;
  for (auto& b : bags) {
    std::string p = upperText(b->path);
    if (p == want || upperText(baseName(b->path)) == upperText(baseName(want)) ||
        (!hasExt && upperText(stemOf(b->path)) == upperText(stemOf(want))))
      return b.get();
  }
  return nullptr;
}

int OrderList::numberOf(const std::string& nameIn, const std::string& bag) {
  std::string name = upperText(trimmedText(nameIn));
  OrderBag* only = bag.empty() ? nullptr : findBag(bag);
  if (!bag.empty() && !only) return 0;
  int n = 0;
  for (auto& b : bags)
    for (auto& o : b->orders) {
      ++n;
      if ((!only || only == b.get()) && o->tag == name) return n;
    }
  return 0;
}

int OrderList::numberOf(const IndexOrder* want) {
  int n = 0;
  for (auto& b : bags)
    for (auto& o : b->orders) {
      ++n;
      if (o.get() == want) return n;
    }
  return 0;
}

bool OrderList::compile(IndexOrder& o) {
  if (o.keyBlock.isNil()) {
    o.keyBlock = callFunction("HB_MACROBLOCK", {Value::string(o.keyText)});
    if (!o.keyBlock.isBlock()) return false;
  }
  if (o.forBlock.isNil() && !o.forText.empty()) {
    o.forBlock = callFunction("HB_MACROBLOCK", {Value::string(o.forText)});
    if (!o.forBlock.isBlock()) return false;
  }
  return true;
}

Value OrderList::evalKey(IndexOrder& o) { return evalInArea(area_, o.keyBlock); }

std::optional<std::string> OrderList::recordKey(IndexOrder& o) {
  if (!o.forBlock.isNil()) {
    Value f = evalInArea(area_, o.forBlock);
    if (!(f.isLogical() && f.asBool())) return std::nullopt;
  }
  Value v = evalInArea(area_, o.keyBlock);
  std::string k;
  if (!encodeKey(v, o.shape, o.format, k)) return std::nullopt;
  return k;
}

BuildProgress& buildProgress() {
  static BuildProgress p;
  return p;
}

void OrderList::build(IndexOrder& o, const OrderCondition& cond) {
  BuildProgress& progress = buildProgress();
  BuildProgress saved = progress;
  progress.order = &o;
  progress.included = 0;
  progress.step = cond.every;
  DbfTable& t = area_.table;
  t.flush();
  std::vector<KeyEntry> keys;
  uint32_t total = t.recCount();
  uint32_t first = 1;
  bool scoped = cond.rest || cond.next > 0 || !cond.whileBlock.isNil() || cond.record > 0;
  if (cond.record > 0) first = (uint32_t)cond.record;
  else if (scoped && cond.start > 0) first = (uint32_t)cond.start;
  int64_t left = cond.next;
  inHook_ = true;
  for (uint32_t r = first; r <= total; ++r) {
    t.goTo(r);
    if (requestPending()) break;
    if (!cond.whileBlock.isNil()) {
      Value w = evalInArea(area_, cond.whileBlock);
      if (!(w.isLogical() && w.asBool())) break;
    }
    if (auto k = recordKey(o)) {
      keys.push_back({std::move(*k), r});
      ++progress.included;
    }
    if (!cond.evalBlock.isNil() && (cond.every <= 1 || r % cond.every == 0)) {
      Value go = evalInArea(area_, cond.evalBlock);
      if (go.isLogical() && !go.asBool()) break;
    }
    if (cond.record > 0 || (cond.next > 0 && --left <= 0)) break;
  }
  inHook_ = false;
  progress = saved;
  o.load(std::move(keys));
}

// Compiles an order read from a file and takes its key type from the
// expression (the files give only the length); ' ' or 0, the byte text and
// binary keys are padded with.
char OrderList::prepareRead(IndexOrder& o, IndexFormat fmt, bool& ok) {
  o.format = fmt;
  if (!compile(o)) {
    ok = false;
    return ' ';
  }
  KeyShape s;
  if (keyShapeOf(evalInArea(area_, o.keyBlock), fmt, s)) {
    o.shape.type = s.type;
    if (s.type != 'C' && fmt == IndexFormat::Cdx) o.shape.len = 8;
  }
  return o.shape.type == 'C' ? ' ' : '\0';
}

OrderBag* OrderList::openBag(const std::string& path, IndexFormat fmt) {
  // Under the index lock, and the counter read before the keys: at worst
  // the keys are newer than the counter, which only costs a re-read later.
  struct Locked {
    DbfTable& t;
    explicit Locked(DbfTable& table) : t(table) { t.lockIndexes(); }
    ~Locked() { t.unlockIndexes(); }
  } locked(area_.table);
  auto bag = std::make_unique<OrderBag>();
  bag->path = path;
  bag->format = fmt;
  bag->nsx = fmt == IndexFormat::Cdx && usesNsxFiles(area_.rddName);
  versionOf(path, fmt, bag->version);
  bool ok = true;
  if (fmt == IndexFormat::Ntx) {
    auto o = std::make_unique<IndexOrder>();
    o->tag = upperText(stemOf(path));
    if (!readNtx(path, *o)) return nullptr;
    prepareRead(*o, fmt, ok);
    bag->orders.push_back(std::move(o));
  } else if (bag->nsx) {
    if (!readNsx(path, bag->orders)) return nullptr;
    // The file names each tag's key type: an expression of another type
    // means the file does not belong to this table.
    for (auto& o : bag->orders) {
      char stored = o->shape.type;
      prepareRead(*o, fmt, ok);
      ok = ok && o->shape.type == stored;
    }
  } else if (!readCdx(path, bag->orders, [&](IndexOrder& o) { return prepareRead(o, fmt, ok); })) {
    return nullptr;
  }
  if (!ok) {
    errno = EINVAL;
    return nullptr;
  }
  bags.push_back(std::move(bag));
  return bags.back().get();
}

bool OrderList::writeBag(OrderBag& b) {
  bool shared = area_.table.shared();
  struct Locked {   // not taken again inside a SharedUpdate, which holds it
    DbfTable& t;
    bool held;
    Locked(DbfTable& table, bool on) : t(table), held(on) { if (held) t.lockIndexes(); }
    ~Locked() { if (held) t.unlockIndexes(); }
  } locked(area_.table, shared && !inUpdate_);
  uint32_t onDisk = 0;
  bool exists = versionOf(b.path, b.format, onDisk);
  if (exists && shared && !b.pending.empty() && onDisk != b.version) {
    // Another process wrote the file since: its keys, then ours again.
    std::vector<PendingKey> mine = std::move(b.pending);
    b.pending.clear();
    if (reloadKeys(b, onDisk))
      for (const PendingKey& p : mine) {
        if (p.order >= b.orders.size()) continue;
        IndexOrder& o = *b.orders[p.order];
        if (p.insert) o.insert(p.entry.key, p.entry.rec);
        else o.erase(p.entry.key, p.entry.rec);
      }
    b.pending = std::move(mine);
  }
  if (exists) b.version = onDisk;   // under the index lock: the latest
  uint32_t next = b.format == IndexFormat::Ntx ? (b.version + 1) & 0xFFFF : b.version + 1;
  bool ok = exists && shared && !b.pending.empty()
                ? writeImage(b, next, onDisk)
                : (b.format == IndexFormat::Ntx ? (!b.orders.empty() && writeNtx(b.path, *b.orders[0], next))
                   : b.nsx                       ? writeNsx(b.path, b.orders, next)
                                                 : writeCdx(b.path, b.orders, next));
  if (ok) {
    b.dirty = false;
    b.version = next;
    b.pending.clear();
    if (b.imageVersion != next) {   // a full write: the copy is stale
      b.image.clear();
      b.leaves.clear();
    }
  }
  return ok;
}

// A change of some keys: the new file form goes over the old one in place,
// block by block (a full rewrite would cost the whole file every time).
bool OrderList::writeImage(OrderBag& b, uint32_t next, uint32_t onDisk) {
  std::string read;
  const std::string* old = &b.image;
  struct stat st;
  // The counter can wrap (16 bits in NTX): the length must agree as well.
  bool cached = !b.image.empty() && b.imageVersion == onDisk && ::stat(b.path.c_str(), &st) == 0 &&
                (size_t)st.st_size == b.image.size();
  if (!cached) {
    if (!readWholeFile(b.path, read)) return false;
    old = &read;
    b.leaves.clear();   // they describe the copy, not this file
  }
  // CDX and NSX: leaves before the first changed key are copied from the
  // last image.
  std::string bytes;
  size_t head = kNtxPage, markAt = 0, markLen = 2;   // NTX: the file type
  if (b.format == IndexFormat::Ntx) {
    if (b.orders.empty()) return false;
    bytes = ntxImage(*b.orders[0], next);
  } else if (b.nsx) {
    if (!nsxImage(b.orders, next, bytes, &b.leaves, cached ? &b.image : nullptr)) return false;
    head = kNsxPage, markLen = 4;   // the signature (the checksum would tell too)
  } else {
    bytes = cdxImage(b.orders, next, &b.leaves, cached ? &b.image : nullptr);
    head = kCdxPage, markAt = 12;   // the directory's key length
  }
  if (!patchWholeFile(b.path, *old, bytes, head, markAt, markLen)) {
    b.image.clear();   // the file now holds some of the new blocks: read it next time
    b.leaves.clear();
    return false;
  }
  b.image = std::move(bytes);
  b.imageVersion = next;
  for (auto& o : b.orders) o->keys.markUnchanged();
  return true;
}

bool OrderList::writeDirty() {
  bool ok = true;
  for (auto& b : bags)
    if (b->dirty && !area_.table.readOnly()) ok = writeBag(*b) && ok;
  return ok;
}

void OrderList::refreshShared() {
  if (!area_.table.shared()) return;
  if (!inUpdate_) {
    // Read under the index lock, so a writer's file is never half seen.
    inUpdate_ = true;
    area_.table.lockIndexes();
    refreshShared();
    area_.table.unlockIndexes();
    inUpdate_ = false;
    return;
  }
  for (auto& b : bags) {
    if (b->dirty) continue;
    uint32_t v;
    if (!versionOf(b->path, b->format, v) || v == b->version) continue;
    reloadKeys(*b, v);
  }
}

bool OrderList::reloadKeys(OrderBag& b, uint32_t v) {
  // Re-read the keys; the definitions and compiled blocks stay.
  std::vector<std::unique_ptr<IndexOrder>> fresh;
  bool ok;
  if (b.format == IndexFormat::Ntx) {
    fresh.push_back(std::make_unique<IndexOrder>());
    ok = readNtx(b.path, *fresh[0]);
  } else if (b.nsx) {
    ok = readNsx(b.path, fresh);
  } else {
    ok = readCdx(b.path, fresh, [&](IndexOrder& f) {
      for (auto& o : b.orders)
        if (o->tag == f.tag) return o->shape.type == 'C' ? ' ' : '\0';
      return ' ';
    });
  }
  if (!ok) return false;
  b.version = v;
  for (auto& o : b.orders)
    for (auto& f : fresh)
      if (f->tag == o->tag || b.format == IndexFormat::Ntx) {
        o->keys = std::move(f->keys);
        o->generation = nextGeneration();
        break;
      }
  return true;
}

void OrderList::closeBag(OrderBag* b) {
  if (b->dirty && !area_.table.readOnly()) writeBag(*b);
  IndexOrder* cur = current();
  auto it = std::find_if(bags.begin(), bags.end(), [&](auto& p) { return p.get() == b; });
  if (it == bags.end()) return;
  bool lostFocus = false;
  for (auto& o : b->orders) lostFocus = lostFocus || o.get() == cur;
  bags.erase(it);
  focus = lostFocus ? 0 : numberOf(cur);
}

void OrderList::clear(bool all) {
  IndexOrder* cur = current();
  for (size_t i = bags.size(); i-- > 0;) {
    if (!all && bags[i]->structural) continue;
    if (bags[i]->dirty && !area_.table.readOnly()) writeBag(*bags[i]);
    bags.erase(bags.begin() + (long)i);
  }
  focus = numberOf(cur);
}

void OrderList::markDirty(IndexOrder& o) {
  for (auto& b : bags)
    for (auto& p : b->orders)
      if (p.get() == &o) b->dirty = true;
}

void OrderList::rebuildAll() {
  uint32_t rec = area_.table.recNo();
  BuildProgress saved = buildProgress();
  buildProgress().reindex = true;
  for (auto& b : bags) {
    buildProgress().bagPath = b->path;
    for (auto& o : b->orders) {
      if (o->custom) o->load({});   // a custom order's keys are the script's: they start again
      else build(*o, OrderCondition());
    }
    b->dirty = true;
    b->pending.clear();   // the whole file is written anew
  }
  buildProgress() = saved;
  writeDirty();
  area_.table.goTo(rec);
}

// ---- keeping the keys in step ------------------------------------------------------

void OrderList::snapshot(std::vector<std::optional<std::string>>& out) {
  out.clear();
  for (auto& b : bags)
    for (auto& o : b->orders) out.push_back(o->custom ? std::nullopt : recordKey(*o));
}

void OrderList::recordChanging() {
  if (inHook_ || bags.empty()) return;
  inHook_ = true;
  snapshot(before_);
  beforeRec_ = area_.table.recNo();
  haveBefore_ = true;
  inHook_ = false;
}

void OrderList::changeKey(OrderBag& b, size_t index, bool insert, const std::string& key, uint32_t rec) {
  IndexOrder& o = *b.orders[index];
  bool done = insert ? (o.insert(key, rec), true) : o.erase(key, rec);
  if (done && area_.table.shared()) b.pending.push_back({index, insert, {key, rec}});
}

// A new record's keys; on a shared table they reach the file with the
// record's first values (recordWritten) or when the pointer leaves it.
void OrderList::recordAppended() {
  if (inHook_ || bags.empty()) return;
  refreshShared();
  inHook_ = true;
  snapshot(before_);
  beforeRec_ = area_.table.recNo();
  haveBefore_ = true;
  size_t i = 0;
  appendMarks_.assign(before_.size(), AppendMark());
  for (auto& b : bags)
    for (size_t k = 0; k < b->orders.size(); ++k, ++i) {
      IndexOrder& o = *b->orders[k];
      if (!o.custom && !o.chgOnly && before_[i]) {
        size_t mark = o.keys.unchangedMark();
        changeKey(*b, k, true, *before_[i], beforeRec_);
        appendMarks_[i] = {true, mark, o.keys.changes(), {*before_[i], beforeRec_}};
        b->dirty = true;
      }
    }
  inHook_ = false;
}

void OrderList::recordSettled() {
  if (inHook_ || inUpdate_ || !area_.table.shared() || area_.table.readOnly()) return;
  for (auto& b : bags)
    if (b->dirty && !b->pending.empty()) {
      SharedUpdate lock(*this);   // writes the dirty bags as it ends
      return;
    }
}

void OrderList::recordWritten() {
  if (inHook_ || bags.empty() || !haveBefore_ || beforeRec_ != area_.table.recNo()) return;
  SharedUpdate lock(*this);
  inHook_ = true;
  std::vector<std::optional<std::string>> after;
  snapshot(after);
  size_t i = 0;
  for (auto& b : bags)
    for (size_t k = 0; k < b->orders.size(); ++k, ++i) {
      IndexOrder& o = *b->orders[k];
      if (i < before_.size() && !o.custom && before_[i] != after[i]) {
        const AppendMark* m = i < appendMarks_.size() && appendMarks_[i].set ? &appendMarks_[i] : nullptr;
        bool undo = m && before_[i] && m->entry == KeyEntry{*before_[i], beforeRec_} && m->changes == o.keys.changes();
        bool had = before_[i] && o.erase(*before_[i], beforeRec_);
        if (had && undo) o.keys.restoreUnchanged(m->unchanged);
        if (had && area_.table.shared()) b->pending.push_back({k, false, {*before_[i], beforeRec_}});
        if (after[i] && (had || !o.chgOnly)) changeKey(*b, k, true, *after[i], beforeRec_);
        b->dirty = true;
      }
    }
  haveBefore_ = false;
  appendMarks_.clear();
  inHook_ = false;
}

// On a shared table a key change is read-change-write under the index lock:
// first the other processes' changes, then ours, then the files.
OrderList::SharedUpdate::SharedUpdate(OrderList& l) : list(l) {
  if (!l.area_.table.shared() || l.inUpdate_) return;
  held = true;
  l.inUpdate_ = true;
  l.area_.table.lockIndexes();
  l.refreshShared();
}

OrderList::SharedUpdate::~SharedUpdate() {
  if (!held) return;
  list.writeDirty();
  list.area_.table.unlockIndexes();
  list.inUpdate_ = false;
}

}  // namespace xb::rdd

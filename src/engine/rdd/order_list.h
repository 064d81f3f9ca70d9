// The index orders of one work area: the open order bags (index files) in the
// order they were opened, the orders they hold numbered 1.. across all bags,
// and the controlling order (0 = natural record order). As a RecordObserver
// of the area's table it keeps every order's keys in step with appended and
// changed records; changed bags are written back at commit, unlock and close.
// On a shared table a record's key changes are written when the record
// reaches the file (or the pointer leaves a new record): under the index lock,
// replayed on the file's latest keys when another process wrote it meanwhile,
// and in place, only the blocks that changed with the header last.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cdx_file.h"
#include "dbf_table.h"
#include "index_order.h"

namespace xb::rdd {

struct WorkArea;

// A key change made here and not yet in the file, kept to be made again on
// the file's keys should another process write the file first.
struct PendingKey {
  size_t order;   // index in the bag
  bool insert;    // else erase
  KeyEntry entry;
};

struct OrderBag {
  std::string path;
  IndexFormat format = IndexFormat::Ntx;
  bool structural = false;   // the table's own compound file, opened with it
  bool nsx = false;          // a compound bag kept in the NSX file form, not the CDX one
  std::vector<std::unique_ptr<IndexOrder>> orders;
  bool dirty = false;
  uint32_t version = 0;   // the file's change counter as last read or written
  std::vector<PendingKey> pending;   // shared table: changes since the last write
  std::string image;      // shared table: the bytes this process wrote last
  uint32_t imageVersion = 0;
  std::vector<LeafLayout> leaves;   // CDX, NSX: where the image's leaves sit
};

// The condition ORDCONDSET sets for the next ORDCREATE.
struct OrderCondition {
  std::string forText;
  Value forBlock, whileBlock, evalBlock;
  int64_t every = 0, start = 0, next = 0, record = 0;
  bool all = false, rest = false, descend = false, additive = false, useCurrent = false, custom = false;
  bool set = false;
};

// The order being filled from the table right now, for the scripts its
// EVAL block runs (keys taken so far, the EVERY step, whether a reindex
// runs); order is nullptr outside a build.
struct BuildProgress {
  const IndexOrder* order = nullptr;
  std::string bagPath;
  int64_t included = 0, step = 0;
  bool reindex = false;
};
BuildProgress& buildProgress();

class OrderList : public RecordObserver {
 public:
  explicit OrderList(WorkArea& a) : area_(a) {}

  std::vector<std::unique_ptr<OrderBag>> bags;
  int focus = 0;
  OrderCondition pendingCondition;

  int count() const;
  IndexOrder* order(int n);          // 1-based; nullptr when out of range
  IndexOrder* current() { return order(focus); }
  OrderBag* bagOfOrder(int n);
  OrderBag* findBag(const std::string& name);   // by file name, with or without path/extension
  // Order number by tag name (optionally within one bag); 0 when unknown.
  int numberOf(const std::string& name, const std::string& bag = "");
  int numberOf(const IndexOrder* o);

  // The key of the current record for an order; nullopt when its FOR
  // condition leaves the record out or the key has the wrong type.
  std::optional<std::string> recordKey(IndexOrder& o);
  Value evalKey(IndexOrder& o);

  // Compiles the key and FOR texts; false when a text does not compile.
  static bool compile(IndexOrder& o);
  // Fills an order's keys from the table (its scope from `cond`).
  void build(IndexOrder& o, const OrderCondition& cond);

  // Opens a bag file; returns it, or nullptr with errno set (EINVAL: not an
  // index file of the format).
  OrderBag* openBag(const std::string& path, IndexFormat fmt);
  bool writeBag(OrderBag& b);
  // Writes every changed bag; false when a write failed.
  bool writeDirty();
  // Re-reads bags that another process changed (shared tables).
  void refreshShared();
  // Closes bags (all but the structural one unless `all`).
  void clear(bool all);
  void closeBag(OrderBag* b);
  // Rebuilds every order from the table.
  void rebuildAll();
  void markDirty(IndexOrder& o);

  void recordChanging() override;
  void recordWritten() override;
  void recordAppended() override;
  void recordSettled() override;

 private:
  WorkArea& area_;
  std::vector<std::optional<std::string>> before_;
  uint32_t beforeRec_ = 0;
  bool haveBefore_ = false;
  bool inHook_ = false;
  bool inUpdate_ = false;
  // Per order, the blank key an append put in (and the list's change
  // tracking before it): when the record's first values take it out
  // again, the list is as it was and so is its tracking.
  struct AppendMark {
    bool set = false;
    size_t unchanged = 0;
    uint64_t changes = 0;
    KeyEntry entry;
  };
  std::vector<AppendMark> appendMarks_;
  struct SharedUpdate {
    explicit SharedUpdate(OrderList& l);
    ~SharedUpdate();
    OrderList& list;
    bool held = false;
  };
  void snapshot(std::vector<std::optional<std::string>>& out);
  // Replaces a bag's keys by the file's (counter `v`); false when unreadable.
  bool reloadKeys(OrderBag& b, uint32_t v);
  // A key change to the order at `index` of the bag, remembered when shared.
  void changeKey(OrderBag& b, size_t index, bool insert, const std::string& key, uint32_t rec);
  bool writeImage(OrderBag& b, uint32_t next, uint32_t onDisk);
  char prepareRead(IndexOrder& o, IndexFormat fmt, bool& ok);
};

}  // namespace xb::rdd

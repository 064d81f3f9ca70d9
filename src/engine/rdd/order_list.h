// The index orders of one work area: the open order bags (index files) in the
// order they were opened, the orders they hold numbered 1.. across all bags,
// and the controlling order (0 = natural record order). As a RecordObserver
// of the area's table it keeps every order's keys in step with appended and
// changed records; changed bags are written back at commit, unlock and close
// (at once on a shared table, and re-read when another process wrote them).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbf_table.h"
#include "index_order.h"

namespace xb::rdd {

struct WorkArea;

struct OrderBag {
  std::string path;
  IndexFormat format = IndexFormat::Ntx;
  bool structural = false;   // the table's own compound file, opened with it
  bool nsx = false;          // a compound bag kept in the NSX file form, not the CDX one
  std::vector<std::unique_ptr<IndexOrder>> orders;
  bool dirty = false;
  uint32_t version = 0;   // the file's change counter as last read or written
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

 private:
  WorkArea& area_;
  std::vector<std::optional<std::string>> before_;
  uint32_t beforeRec_ = 0;
  bool haveBefore_ = false;
  bool inHook_ = false;
  bool inUpdate_ = false;
  struct SharedUpdate {
    explicit SharedUpdate(OrderList& l);
    ~SharedUpdate();
    OrderList& list;
    bool held = false;
  };
  void snapshot(std::vector<std::optional<std::string>>& out);
  char prepareRead(IndexOrder& o, IndexFormat fmt, bool& ok);
};

}  // namespace xb::rdd

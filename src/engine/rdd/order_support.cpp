/*
 * Holds the helpers the order functions share: turning an (order, bag) argument into a list order
 * number, opening an index file into a work area, and creating an order from the pending
 * ORDCONDSET condition. Opening and writing retry while the error handler answers true.
 * createOrder takes that condition, sizes the key from its value on the current record, builds the
 * keys, then puts the order into a bag and writes the bag. The key count and positioning functions
 * flush the table first, then walk the order's scope range, checking records against the filter
 * and SET DELETED only when either is active.
 */
#include "order_support.h"

#include <cerrno>

#include "cdx_file.h"
#include "ntx_file.h"
#include "nsx_file.h"
#include "path_names.h"

namespace xb::rdd {

namespace {

// Retry is offered for every error kind but corruption, and the handler's answer is returned so
// callers can decide whether to loop.
Value indexError(WorkArea& a, int gen, int sub, const std::string& description, const std::string& path, int err) {
  ErrorSpec e;
  e.genCode = gen;
  e.subCode = sub;
  e.subSystem = a.rddName;
  e.description = description;
  e.fileName = path;
  e.osCode = osCodeOf(err);
  e.canDefault = true;
  e.canRetry = gen != EG_CORRUPTION;
  return raiseError(e);
}

}  // namespace

// A number paired with a non-blank bag name counts within that bag, so order 2 of a bag holding
// list orders 4 and 5 gives 5. A number out of range gives 0, and a blank name or an argument of
// any other type gives the controlling order.
int orderArg(WorkArea& a, const Value& order, const Value& bag) {
  if (order.isNumber()) {
    int n = (int)order.asInt();
    if (bag.isString() && !trimmedText(bag.str()).empty()) {
      // The n-th order of that bag.
      OrderBag* b = a.orders.findBag(bag.str());
      if (!b || n < 1 || n > (int)b->orders.size()) return 0;
      return a.orders.numberOf(b->orders[n - 1].get());
    }
    return n >= 1 && n <= a.orders.count() ? n : 0;
  }
  if (order.isString()) {
    if (trimmedText(order.str()).empty()) return a.orders.focus;
    return a.orders.numberOf(order.str(), bag.isString() ? bag.str() : "");
  }
  return a.orders.focus;
}

IndexOrder* orderOf(WorkArea& a, const Value& order, const Value& bag) {
  return a.orders.order(orderArg(a, order, bag));
}

std::string indexPath(WorkArea& a, const std::string& name, bool mustExist) {
  return dataFilePath(trimmedText(name), indexExtOf(a.rddName), mustExist);
}

bool addBag(WorkArea& a, const std::string& name, const Value& focusOrder) {
  IndexFormat fmt;
  if (!indexFormatOf(a.rddName, fmt)) {
    raiseDriver(a, EG_UNSUPPORTED, 1000, "", "Operation not supported");
    return false;
  }
  std::string path = indexPath(a, name, true);
  // A bag that is already open is not opened again, and the focus stays as it is.
  if (OrderBag* open = a.orders.findBag(path)) {
    (void)open;
    return true;
  }
  a.table.flush();
  for (int tries = 1;; ++tries) {
    if (OrderBag* b = a.orders.openBag(path, fmt)) {
      // Focus moves only when no order controlled the area: to focusOrder when it names one, else
      // to the new bag's first order.
      if (a.orders.focus == 0 && !b->orders.empty()) {
        int n = focusOrder.isNil() ? 0 : orderArg(a, focusOrder, Value());
        a.orders.focus = n ? n : a.orders.numberOf(b->orders[0].get());
      }
      a.goTop();
      return true;
    }
    int err = errno;
    bool damaged = err == EINVAL;
    Value r = indexError(a, damaged ? EG_CORRUPTION : EG_OPEN, damaged ? (int)EDBF_CORRUPT : (int)EDBF_OPEN_INDEX,
                         damaged ? "Corruption detected" : "Open error", path, err);
    // A damaged file, a pending request or any answer other than true ends the attempts, and so
    // does the 1001st failed open.
    if (requestPending() || damaged || !(r.isLogical() && r.asBool()) || tries > 1000) return false;
  }
}

void writeOrders(WorkArea& a) {
  // ENOSPC is reported as OS code 112; any other errno is passed on as it is.
  if (!a.orders.writeDirty())
    raiseDriver(a, EG_WRITE, EDBF_WRITE, "", "Write error", errno == ENOSPC ? 112 : errno);
}

bool createOrder(WorkArea& a, const std::string& bagIn, const std::string& tagIn, const std::string& keyText,
                 Value keyBlock, const Value& uniqueArg) {
  // The pending condition is taken and reset before anything can fail, so it applies to this
  // creation only.
  OrderCondition cond = a.orders.pendingCondition;
  a.orders.pendingCondition = OrderCondition();
  IndexFormat fmt;
  if (!indexFormatOf(a.rddName, fmt)) {
    raiseDriver(a, EG_UNSUPPORTED, 1000, "", "Operation not supported");
    return false;
  }
  auto o = std::make_unique<IndexOrder>();
  o->format = fmt;
  o->keyText = trimmedText(keyText);
  o->keyBlock = keyBlock.isBlock() ? keyBlock : Value();
  o->forText = cond.forText;
  o->forBlock = cond.forBlock;
  o->descend = cond.descend;
  o->custom = cond.custom;
  // Without a logical unique argument, the value of SET(10) decides.
  o->unique = uniqueArg.isLogical() ? uniqueArg.asBool() : callFunction("SET", {Value::integer(10)}).asBool();
  if (o->keyText.empty() && o->keyBlock.isNil()) {
    raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "ORDCREATE");
    return false;
  }
  if (!OrderList::compile(*o)) {
    ErrorSpec e;
    e.genCode = EG_SYNTAX;
    e.subCode = 1449;
    e.description = "Syntax error";
    e.operation = o->keyBlock.isBlock() ? o->forText : o->keyText;
    raiseError(e);
    return false;
  }
  std::string bag = trimmedText(bagIn), tag = upperText(trimmedText(tagIn));
  // An NTX bag defaults to the tag's name. A compound bag defaults to the table's stem, which
  // makes it the structural bag.
  if (fmt == IndexFormat::Ntx) {
    if (bag.empty()) bag = tag;
    if (bag.empty()) {
      raiseDbCmd(EG_ARG, EDBCMD_DBCMDBADPARAMETER, "ORDCREATE");
      return false;
    }
  } else if (bag.empty()) {
    bag = stemOf(a.table.path());
  }
  std::string path = indexPath(a, bag, false);
  if (tag.empty()) tag = upperText(stemOf(path));
  const bool nsx = fmt == IndexFormat::Cdx && usesNsxFiles(a.rddName);
  // The tag is cut to the format's limit: 10 characters for CDX, so "CUSTOMERNAME" becomes
  // "CUSTOMERNA", and 11 for NTX.
  o->tag = tag.substr(0, nsx ? kNsxTagName : fmt == IndexFormat::Cdx ? 10 : 11);

  a.table.flush();
  uint32_t startRec = a.table.recNo();
  // With useCurrent and no start record, the build begins at the current record.
  if (cond.start <= 0 && cond.useCurrent) cond.start = startRec;
  // The key's type and length come from its value on the current record.
  Value sample = evalInArea(a, o->keyBlock);
  if (requestPending()) return false;
  const int maxKey = nsx ? kNsxMaxKey : fmt == IndexFormat::Cdx ? 240 : 256;
  // A key of length zero, or longer than the format allows (240 for CDX, 256 for NTX), is rejected
  // before any keys are built.
  if (!keyShapeOf(sample, fmt, o->shape) || o->shape.len == 0 || o->shape.len > maxKey) {
    raiseDriver(a, EG_DATATYPE, EDBF_INVALIDKEY, "", "Invalid key");
    return false;
  }
  if (!cond.additive) a.orders.clear(false);
  if (!o->custom) {   // a custom order starts empty
    // The path is restored afterwards so an outer build's EVAL scripts see their own bag again.
    std::string savedBag = buildProgress().bagPath;
    buildProgress().bagPath = path;
    a.orders.build(*o, cond);
    buildProgress().bagPath = savedBag;
  }
  if (requestPending()) return false;

  OrderBag* target = a.orders.findBag(path);
  // An open NTX file under this path is closed so it is written again holding only the new order.
  // An existing CDX file is opened so the new tag joins its other tags.
  if (fmt == IndexFormat::Ntx && target) {
    a.orders.closeBag(target);
    target = nullptr;
  }
  if (!target && fmt == IndexFormat::Cdx) {
    if (pathExists(path)) target = a.orders.openBag(path, fmt);
  }
  if (!target) {
    a.orders.bags.push_back(std::make_unique<OrderBag>());
    target = a.orders.bags.back().get();
    target->path = path;
    target->format = fmt;
    target->nsx = nsx;
    target->structural = fmt == IndexFormat::Cdx && upperText(stemOf(path)) == upperText(stemOf(a.table.path()));
  }
  IndexOrder* made = o.get();
  bool replaced = false;
  // A tag of the same name is replaced where it stands, so later orders keep their numbers.
  for (auto& old : target->orders)
    if (old->tag == made->tag) {
      old = std::move(o);
      replaced = true;
      break;
    }
  if (!replaced) target->orders.push_back(std::move(o));
  for (;;) {
    if (a.orders.writeBag(*target)) break;
    Value r = indexError(a, EG_CREATE, EDBF_CREATE_INDEX, "Create error", path, errno);
    if (requestPending() || !(r.isLogical() && r.asBool())) {
      // After giving up, the bag is marked clean so later writes of changed bags skip it. The
      // order stays in the list and the call still returns true.
      target->dirty = false;
      break;
    }
  }
  if (target->structural) a.table.setProductionIndexFlag(true);
  a.orders.focus = a.orders.numberOf(made);
  a.goTop();
  return true;
}

namespace {

// The keys from lo to hi (inclusive) whose records the filter and SET DELETED
// let through.
int64_t visibleKeys(WorkArea& a, IndexOrder& o, int64_t lo, int64_t hi) {
  // With no filter and SET DELETED off, every key counts, so keys 3..7 give 5 without moving the
  // pointer.
  if (a.filterBlock.isNil() && !settings().deleted) return hi - lo + 1;
  uint32_t rec = a.table.recNo();
  int64_t n = 0;
  // Each key's record is visited and the pointer is then put back. A pending request stops the
  // count early.
  for (int64_t l = lo; l <= hi && !requestPending(); ++l) {
    a.table.goTo(o.at(l).rec);
    if (a.visible()) ++n;
  }
  a.table.goTo(rec);
  return n;
}

}  // namespace

int64_t keyCount(WorkArea& a, IndexOrder& o) {
  a.table.flush();   // a changed record counts with its new key
  int64_t lo, hi;
  o.scopeRange(lo, hi);
  if (hi < lo) return 0;
  return visibleKeys(a, o, lo, hi);
}

int64_t keyNumber(WorkArea& a, IndexOrder& o) {
  a.table.flush();
  if (a.table.atPhantom()) return 0;
  bool exact;
  int64_t at = a.orderPosition(o, exact);
  int64_t lo, hi;
  o.scopeRange(lo, hi);
  // The current record counts only when it is found exactly and lies within the scope range.
  if (!exact || at < lo || at > hi) return 0;
  return visibleKeys(a, o, lo, at);
}

bool keyGoto(WorkArea& a, IndexOrder& o, int64_t n) {
  int64_t lo, hi;
  o.scopeRange(lo, hi);
  a.table.flush();
  a.found = false;
  if (n < 1) return false;
  bool plain = a.filterBlock.isNil() && !settings().deleted;
  for (int64_t l = lo; l <= hi && !requestPending(); ++l) {
    if (plain) {
      // With nothing to skip, the loop jumps straight to key lo+n-1. For example, lo=3 and n=4
      // give key 6, which fails when it lies past hi.
      l = lo + n - 1;
      if (l > hi) break;
    }
    a.goToKey(o, l);
    if (plain || (a.visible() && --n == 0)) {
      a.bof = a.eof = false;
      a.syncRelations();
      return true;
    }
  }
  // When no n-th visible key exists, the area is moved to record 0.
  a.goTo(0);
  return false;
}

}  // namespace xb::rdd

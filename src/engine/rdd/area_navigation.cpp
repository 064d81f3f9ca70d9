// Moving a work area's pointer: in record order, or in the controlling
// order's key order within its scopes; SET DELETED and the filter hide
// records either way, and related child areas follow every move.
#include <sys/stat.h>

#include "workarea.h"

namespace xb::rdd {

// Focus 0 means no controlling order, so callers walk in record order; otherwise shared order
// state is refreshed before the current order is returned.
IndexOrder* WorkArea::controlling() {
  if (orders.focus == 0) return nullptr;
  orders.refreshShared();
  return orders.current();
}

// Record 0 is the phantom record; both flags are set, as after a failed search or an empty scope.
void WorkArea::goPhantom() {
  table.goTo(0);
  bof = eof = true;
}

// Gives the logical key index of the current record; on the phantom it is one past the last key.
// The result is cached and reused while the order, its generation and the record are unchanged and
// the table has nothing unwritten.
int64_t WorkArea::orderPosition(IndexOrder& o, bool& exact) {
  if (table.atPhantom()) {
    exact = false;
    return o.size();
  }
  uint32_t rec = table.recNo();
  if (posOrder_ == &o && posGeneration_ == o.generation && posRec_ == rec && !table.dirty()) {
    exact = posExact_;
    return posLogical_;
  }
  // A record the FOR condition leaves out is placed where its key would be.
  std::string k;
  std::optional<std::string> key = orders.recordKey(o);
  if (key) k = *key;
  else if (!encodeKey(orders.evalKey(o), o.shape, o.format, k)) k.assign(o.shape.len, '\0');
  int64_t l = o.find(k, rec, exact);
  posOrder_ = &o, posGeneration_ = o.generation, posRec_ = rec, posLogical_ = l, posExact_ = exact;
  return l;
}

// Primes the position cache with exact set, so the next orderPosition on this record costs
// nothing.
void WorkArea::goToKey(IndexOrder& o, int64_t logical) {
  const KeyEntry& e = o.at(logical);
  table.goTo(e.rec);
  posOrder_ = &o, posGeneration_ = o.generation, posRec_ = e.rec, posLogical_ = logical, posExact_ = true;
}

// An empty scope (lo > hi) runs no loop and ends on the phantom; a pending request or a closed
// area stops the scan where it is.
void WorkArea::topOrdered(IndexOrder& o) {
  int64_t lo, hi;
  o.scopeRange(lo, hi);
  bof = eof = false;
  for (int64_t l = lo; l <= hi; ++l) {
    goToKey(o, l);
    if (table.atPhantom()) continue;   // a key of a record that is gone
    if (visible() || requestPending() || closed) return;
  }
  goPhantom();
}

void WorkArea::bottomOrdered(IndexOrder& o) {
  int64_t lo, hi;
  o.scopeRange(lo, hi);
  bof = eof = false;
  for (int64_t l = hi; l >= lo; --l) {
    goToKey(o, l);
    if (table.atPhantom()) continue;
    if (visible() || requestPending() || closed) return;
  }
  goPhantom();
}

// filtered false (from skipRaw) counts every existing record, visible or not.
void WorkArea::skipOrdered(IndexOrder& o, int64_t n, bool filtered) {
  // A key whose record is gone (an index out of step with its table) is passed over.
  auto shown = [&] { return !table.atPhantom() && (!filtered || visible()); };
  int64_t lo, hi;
  o.scopeRange(lo, hi);
  // Forward from EOF stays put; backward first lands on the bottom, which counts as one step: n =
  // -1 ends there, n = -3 takes two more.
  if (table.atPhantom()) {
    if (n >= 0) return;
    bottomOrdered(o);   // from EOF back onto the last record
    if (eof || ++n == 0) return;
  }
  bool exact;
  int64_t l = orderPosition(o, exact);
  if (n > 0) {
    bof = false;
    // When inexact, find gives the position the key would have, the next key; e.g. a key between
    // entries 4 and 5 gives 5, l becomes 4, and the first step lands on 5.
    if (!exact) --l;   // the first step lands on the key after the record
    if (l < lo - 1) l = lo - 1;
    for (int64_t i = 0; i < n; ++i) {
      do {
        ++l;
        if (l > hi) {
          goPhantom();
          bof = false;
          return;
        }
        goToKey(o, l);
        if (requestPending() || closed) return;
      } while (!shown());
    }
    return;
  }
  eof = false;
  // The first backward step from beyond the scope lands on hi; an inexact position l is the next
  // key, so --l already gives the key before the record.
  if (l > hi + 1) l = hi + 1;
  for (int64_t i = 0; i < -n; ++i) {
    do {
      --l;
      if (l < lo) {
        // Ran into the top: back onto the first shown record, BOF set.
        if (filtered) topOrdered(o);
        else if (lo <= hi) goToKey(o, lo);
        bof = true;
        return;
      }
      goToKey(o, l);
      if (requestPending() || closed) return;
    } while (!shown());
  }
}

// Only the ordered path flushes and reports write errors here; relations follow whichever path
// moved the pointer.
void WorkArea::goTop() {
  WalkGuard guard;
  found = false;
  if (IndexOrder* o = controlling()) {
    table.flush();
    reportWriteError();
    topOrdered(*o);
  } else {
    topNatural();
  }
  syncRelations();
}

void WorkArea::goBottom() {
  WalkGuard guard;
  found = false;
  if (IndexOrder* o = controlling()) {
    table.flush();
    reportWriteError();
    bottomOrdered(*o);
  } else {
    bottomNatural();
  }
  syncRelations();
}

void WorkArea::skip(int64_t n) {
  WalkGuard guard;
  IndexOrder* o = controlling();
  // A zero count takes the natural path even under an order, and found is not reset there.
  if (!o || n == 0) {
    skipNatural(n);
  } else {
    found = false;
    table.flush();
    reportWriteError();
    skipOrdered(*o, n, true);
  }
  syncRelations();
}

void WorkArea::skipRaw(int64_t n) {
  WalkGuard guard;
  found = false;
  table.flush();
  reportWriteError();
  if (IndexOrder* o = controlling()) {
    if (n != 0) skipOrdered(*o, n, false);
  } else {
    // Filter and SET DELETED are cleared only around skipNatural, then restored, so the natural
    // walk counts every record.
    Value savedFilter = std::move(filterBlock);
    bool savedDeleted = settings().deleted;
    filterBlock = Value();
    settings().deleted = false;
    skipNatural(n);
    filterBlock = std::move(savedFilter);
    settings().deleted = savedDeleted;
  }
  syncRelations();
}

bool WorkArea::seek(const Value& key, bool soft, bool last) {
  WalkGuard guard;
  IndexOrder* o = controlling();
  found = false;
  table.flush();
  reportWriteError();
  if (!o) return false;
  std::string k;
  // A key of another type than the order's is refused before the pointer moves.
  if (!encodeSeekKey(key, o->shape, o->format, k)) {
    raiseDriver(*this, EG_DATATYPE, EDBF_DATATYPE, "", "Data type error");
    return false;
  }
  int64_t lo, hi;
  o->scopeRange(lo, hi);
  bof = eof = false;
  int64_t after;
  // A miss returns -1 and leaves after at the position where the key would go.
  int64_t l = last ? o->seekLast(k, after) : o->seekFirst(k, after);
  if (l >= 0 && (l < lo || l > hi)) l = -1;
  if (l >= 0) {
    goToKey(*o, l);
    // A hidden match moves on in the search direction; backward into the top ends on the phantom.
    if (!visible() && !requestPending()) {
      skipOrdered(*o, last ? -1 : 1, true);
      if (last && bof) goPhantom();
    }
    if (!eof && !table.atPhantom()) {
      bool ex;
      int64_t at = orderPosition(*o, ex);
      // The final record counts as found only if it sits at its exact place and its key begins
      // with the sought key, so partial keys match.
      found = ex && o->keyStartsWith(at, k);
    }
    if (!found && !soft) goPhantom();
  } else if (soft) {
    if (after < lo) after = lo;
    if (after > hi) {
      goPhantom();
    } else {
      goToKey(*o, after);
      if (!visible() && !requestPending()) skipOrdered(*o, 1, true);
    }
  } else {
    goPhantom();
  }
  // EOF always clears BOF, including after goPhantom.
  if (eof) bof = false;
  syncRelations();
  return found;
}

// Positions each child after the parent moves: parent at EOF sends children to the phantom;
// otherwise the relation expression is evaluated in the parent and the child seeks it, scopes both
// bounds to it and goes top, or, with no order, goes to it as a record number.
void WorkArea::syncRelations() {
  if (relations.empty()) return;
  for (size_t i = 0; i < relations.size() && !requestPending(); ++i) {
    Relation r = relations[i];
    WorkArea* c = areaAt(r.child);
    if (!c || c == this) continue;
    if (eof || table.atPhantom()) {
      c->goTo(0);
      continue;
    }
    Value v = evalInArea(*this, r.block);
    if (requestPending()) return;
    if (IndexOrder* co = c->orders.current()) {
      if (r.scoped) {
        co->scopeTop = v;
        co->scopeBottom = v;
        c->goTop();
      } else {
        c->seek(v, false, false);
      }
    } else if (v.isNumber()) {
      c->goTo(v.asInt());
    } else {
      c->goTo(0);
    }
  }
}

// ---- drivers and their files -------------------------------------------------------

bool indexFormatOf(std::string_view rdd, IndexFormat& fmt) {
  if (rdd == "DBFNTX") fmt = IndexFormat::Ntx;
  else if (rdd == "DBFCDX" || rdd == "DBFNSX") fmt = IndexFormat::Cdx;   // NSX keys are compact ones too
  else return false;
  return true;
}

std::string indexExtOf(std::string_view rdd) {
  if (rdd == "DBFCDX") return ".cdx";
  if (rdd == "DBFNSX") return ".nsx";
  return ".ntx";
}

void openStructuralBag(WorkArea& a) {
  IndexFormat fmt;
  if (!indexFormatOf(a.rddName, fmt) || fmt != IndexFormat::Cdx) return;
  std::string p = a.table.path();
  size_t slash = p.find_last_of("/\\"), dot = p.find_last_of('.');
  // The extension is cut only when the dot follows the last separator, so "data.d/cust" keeps its
  // full name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) p.resize(dot);
  std::string ext = indexExtOf(a.rddName);
  // The lower-case extension is tried first; the first file that exists ends the search even if
  // opening it fails.
  for (const std::string& e : {ext, upperText(ext)}) {
    struct stat st;
    if (stat((p + e).c_str(), &st) != 0) continue;
    if (OrderBag* b = a.orders.openBag(p + e, fmt)) b->structural = true;
    return;
  }
}

}  // namespace xb::rdd

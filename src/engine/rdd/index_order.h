// One index order (a tag): its definition (key and FOR expressions, UNIQUE,
// DESCEND, custom), its scopes and its keys. The keys are held in memory,
// sorted by key bytes and then record number; the order's file form (NTX
// page tree, compact tag) is read into and written from this list.
//
// Positions are "logical": 0 is the first key in the order's direction, so a
// descending order walks the stored list backwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../vm/value.h"
#include "index_key.h"
#include "key_list.h"

namespace xb::rdd {

// A number never handed out before: an order's `generation` after a change,
// so that a position remembered for one order state is never taken for another.
uint64_t nextGeneration();

struct IndexOrder {
  std::string tag;          // upper case
  std::string keyText, forText;
  Value keyBlock, forBlock; // compiled from the texts
  KeyShape shape;
  IndexFormat format = IndexFormat::Ntx;
  bool unique = false, descend = false, custom = false;
  bool chgOnly = false;           // changed keys follow, new records stay out
  Value scopeTop, scopeBottom;   // nil: open
  KeyList keys;                  // ascending
  uint64_t generation = 0;       // bumped on every change of `keys`

  int64_t size() const { return (int64_t)keys.size(); }
  const KeyEntry& at(int64_t logical) const { return keys[descend ? keys.size() - 1 - logical : logical]; }
  // The logical position of (key, rec), or of the first entry after it in
  // the order's direction; `exact` tells which.
  int64_t find(const std::string& key, uint32_t rec, bool& exact) const;
  // First/last logical position whose key starts with `prefix`; -1 if none.
  // `after` gets the logical position just past where such keys would be.
  int64_t seekFirst(const std::string& prefix, int64_t& after) const;
  int64_t seekLast(const std::string& prefix, int64_t& after) const;
  // The logical range the scopes leave: [lo, hi], empty when lo > hi.
  void scopeRange(int64_t& lo, int64_t& hi) const;
  bool keyStartsWith(int64_t logical, const std::string& prefix) const;

  // Key list maintenance; UNIQUE keeps the first record of each key.
  void insert(const std::string& key, uint32_t rec);
  bool erase(const std::string& key, uint32_t rec);
  // Takes keys in any order: sorts them and, for UNIQUE, drops repeats.
  void load(std::vector<KeyEntry> all);
};

}  // namespace xb::rdd

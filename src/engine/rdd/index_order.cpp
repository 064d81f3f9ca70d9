/*
 * Searches and maintains one order over its in-memory KeyList. Searches run on the ascending
 * stored list through partition points, and their results become logical positions: in a
 * descending order, stored entry s is logical n-1-s, and a boundary at s is logical n-s. Every
 * real change to the keys stamps the order with a fresh nextGeneration value, while no-op inserts
 * and failed erases leave it unchanged.
 */
#include "index_order.h"

#include <algorithm>

namespace xb::rdd {

namespace {

int comparePrefix(const std::string& key, const std::string& prefix) {
  // Only the first prefix.size() bytes take part; a key that is shorter than the prefix and starts
  // the same compares as below it.
  return key.compare(0, prefix.size(), prefix);
}

// First stored position whose key prefix is >= / > `prefix`.
size_t lowerPrefix(const KeyList& v, const std::string& p) {
  // Together with upperPrefix, this gives the half-open stored range [lower, upper) that holds
  // exactly the keys starting with p.
  return v.partitionPoint([&](const KeyEntry& e) { return comparePrefix(e.key, p) < 0; });
}
size_t upperPrefix(const KeyList& v, const std::string& p) {
  return v.partitionPoint([&](const KeyEntry& e) { return comparePrefix(e.key, p) <= 0; });
}

}  // namespace

uint64_t nextGeneration() {
  // A single counter for every order in the process, so no two changes anywhere get the same
  // value.
  static uint64_t g = 0;
  return ++g;
}

int64_t IndexOrder::find(const std::string& key, uint32_t rec, bool& exact) const {
  KeyEntry probe{key, rec};
  size_t s = keys.lowerBound(probe);
  exact = s < keys.size() && keys[s] == probe;
  int64_t n = size();
  if (!descend) return (int64_t)s;
  // In a descending order, an exact hit at stored s is logical n-1-s; on a miss, the next entry
  // downward is stored s-1, which is logical n-s. For n 10 and s 3, a hit gives 6 and a miss gives
  // 7.
  return exact ? n - 1 - (int64_t)s : n - (int64_t)s;
}

bool IndexOrder::keyStartsWith(int64_t logical, const std::string& prefix) const {
  return logical >= 0 && logical < size() && comparePrefix(at(logical).key, prefix) == 0;
}

int64_t IndexOrder::seekFirst(const std::string& prefix, int64_t& after) const {
  int64_t n = size();
  // In a descending order, the first logical match is the last stored match, upper-1, which maps
  // to n-1-(upper-1) = n-upper.
  int64_t l = descend ? n - (int64_t)upperPrefix(keys, prefix) : (int64_t)lowerPrefix(keys, prefix);
  after = l;
  // after is set even when nothing matches, so the caller learns where such keys would sit.
  return keyStartsWith(l, prefix) ? l : -1;
}

int64_t IndexOrder::seekLast(const std::string& prefix, int64_t& after) const {
  int64_t n = size();
  // The last logical match is stored upper-1 when ascending; when descending it is stored lower,
  // mapped to n-1-lower.
  int64_t l = descend ? n - 1 - (int64_t)lowerPrefix(keys, prefix) : (int64_t)upperPrefix(keys, prefix) - 1;
  after = l + 1;
  return keyStartsWith(l, prefix) ? l : -1;
}

void IndexOrder::scopeRange(int64_t& lo, int64_t& hi) const {
  int64_t n = size();
  lo = 0;
  hi = n - 1;
  std::string k;
  // A scope value that does not encode to the order's shape, such as one of the wrong type, leaves
  // that side open.
  if (!scopeTop.isNil() && encodeSeekKey(scopeTop, shape, format, k))
    lo = descend ? n - (int64_t)upperPrefix(keys, k) : (int64_t)lowerPrefix(keys, k);
  if (!scopeBottom.isNil() && encodeSeekKey(scopeBottom, shape, format, k))
    hi = descend ? n - 1 - (int64_t)lowerPrefix(keys, k) : (int64_t)upperPrefix(keys, k) - 1;
}

void IndexOrder::insert(const std::string& key, uint32_t rec) {
  KeyEntry e{key, rec};
  size_t at = keys.lowerBound(e);
  // Inserting a (key, rec) pair that is already stored does nothing and keeps the generation.
  if (at < keys.size() && keys[at] == e) return;
  if (unique) {
    // The key is there already (with a lower or higher record): keep one.
    if (at > 0 && keys[at - 1].key == key) return;
    if (at < keys.size() && keys[at].key == key) {
      if (keys[at].rec < rec) return;
      keys.setRecord(at, rec);
      generation = nextGeneration();
      return;
    }
  }
  keys.insertAt(at, std::move(e));
  generation = nextGeneration();
}

bool IndexOrder::erase(const std::string& key, uint32_t rec) {
  KeyEntry e{key, rec};
  size_t at = keys.lowerBound(e);
  // Only the exact (key, rec) pair is removed; when it is missing, the result is false and the
  // generation stays.
  if (at >= keys.size() || !(keys[at] == e)) return false;
  keys.eraseAt(at);
  generation = nextGeneration();
  return true;
}

void IndexOrder::load(std::vector<KeyEntry> all) {
  if (!std::is_sorted(all.begin(), all.end())) std::sort(all.begin(), all.end());
  // After sorting by key and then record, std::unique keeps the first entry of each equal-key run,
  // which has the lowest record.
  if (unique)
    all.erase(std::unique(all.begin(), all.end(), [](const KeyEntry& a, const KeyEntry& b) { return a.key == b.key; }),
              all.end());
  // assign resets the list's unchanged mark to 0, so after a load no file pages are reused.
  keys.assign(std::move(all));
  generation = nextGeneration();
}

}  // namespace xb::rdd

// Hash tables: insertion-ordered pairs, with an index built once a hash grows
// past a few pairs (small hashes are scanned, which is faster).
#include "hash.h"

#include <algorithm>
#include <cstring>

#include "gc_internal.h"

namespace xb {

namespace {
// Hashes with fewer pairs than this are scanned linearly and get no index.
constexpr size_t kIndexFrom = 12;

// Open addressing over positions: slot = position + 1, 0 = empty.
struct Index {
  // Size is a power of two, so mask = size - 1 turns a hash into a slot.
  std::vector<uint32_t> slots;
  size_t mask = 0;
};

// ASCII letters only; other bytes are unchanged.
char upperByte(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Spreads every key bit into the low bits that the mask selects.
inline uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// Equal keys hash alike: 1 and 1.0 too, and strings without case when asked.
uint64_t keyHash(const Value& k, bool ignoreCase) {
  switch (k.type) {
    case Type::String: {
      uint64_t h = 1469598103934665603ULL;
      for (char c : k.str()) {
        // Bytes are uppercased when case is ignored, so keys that keyEquals treats as equal hash
        // alike.
        h ^= (unsigned char)(ignoreCase ? upperByte(c) : c);
        h *= 1099511628211ULL;
      }
      return mix(h);
    }
    case Type::Integer: return mix((uint64_t)k.u.i);
    case Type::Double: {
      double d = k.u.d;
      // Whole doubles in the int64 range hash as the equal Integer, so 1.0 finds key 1.
      if (d == (double)(int64_t)d && d > -9.2e18 && d < 9.2e18) return mix((uint64_t)(int64_t)d);
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return mix(bits ^ 0x5bd1e995);
    }
    case Type::Date: return mix((uint64_t)k.u.dt.julian ^ 0xD000000000000000ULL);
    case Type::Timestamp:
      return mix(((uint64_t)(uint32_t)k.u.dt.julian << 32 | (uint32_t)k.u.dt.ms) ^ 0x7000000000000000ULL);
    case Type::Pointer: return mix((uint64_t)(uintptr_t)k.u.p);
    // Types that are not valid keys all hash to 0.
    default: return 0;
  }
}

bool keyEquals(const Value& a, const Value& b, bool ignoreCase) {
  if (a.type == Type::String && b.type == Type::String) {
    const std::string& x = a.str();
    const std::string& y = b.str();
    if (x.size() != y.size()) return false;
    if (!ignoreCase) return x == y;
    for (size_t i = 0; i < x.size(); ++i)
      if (upperByte(x[i]) != upperByte(y[i])) return false;
    return true;
  }
  if (a.isNumber() && b.isNumber()) {
    // Two integers compare exactly; a mixed pair compares as doubles.
    if (a.type == Type::Integer && b.type == Type::Integer) return a.u.i == b.u.i;
    return a.asDouble() == b.asDouble();
  }
  // Otherwise types must match, so a date never equals a timestamp.
  if (a.type != b.type) return false;
  switch (a.type) {
    case Type::Date: return a.u.dt.julian == b.u.dt.julian;
    case Type::Timestamp: return a.u.dt.julian == b.u.dt.julian && a.u.dt.ms == b.u.dt.ms;
    case Type::Pointer: return a.u.p == b.u.p;
    default: return false;
  }
}

Index* indexOf(const HashObj* h) { return static_cast<Index*>(h->index); }

void indexInsert(Index* ix, uint64_t hv, uint32_t pos) {
  size_t i = hv & ix->mask;
  while (ix->slots[i]) i = (i + 1) & ix->mask;
  ix->slots[i] = pos + 1;
}

void buildIndex(HashObj* h) {
  auto* ix = new Index();
  size_t cap = 16;
  while (cap < h->pairs.size() * 2 + 2) cap <<= 1;
  ix->slots.assign(cap, 0);
  ix->mask = cap - 1;
  bool ic = h->hflags & hashes::kIgnoreCase;
  for (size_t i = 0; i < h->pairs.size(); ++i) indexInsert(ix, keyHash(h->pairs[i].first, ic), (uint32_t)i);
  h->index = ix;
}

size_t indexFind(const HashObj* h, const Value& key) {
  Index* ix = indexOf(h);
  bool ic = h->hflags & hashes::kIgnoreCase;
  size_t i = keyHash(key, ic) & ix->mask;
  // A slot holds position + 1, which is already the 1-based result; an empty slot ends the probe
  // with 0.
  while (uint32_t p = ix->slots[i]) {
    if (keyEquals(h->pairs[p - 1].first, key, ic)) return p;
    i = (i + 1) & ix->mask;
  }
  return 0;
}
}  // namespace

void hashIndexFree(HashObj* h) {
  // delete of a null index does nothing; a large hash rebuilds it on its next lookup.
  delete indexOf(h);
  h->index = nullptr;
}

namespace hashes {

Value newHash() {
  auto* h = new HashObj();
  h->hflags = kAutoAdd | kKeepOrder;
  return Value::fromObj(Type::Hash, h);
}

bool validKey(const Value& k) {
  switch (k.type) {
    case Type::String: case Type::Integer: case Type::Double: case Type::Date:
    case Type::Timestamp: case Type::Pointer:
      return true;
    default:
      return false;
  }
}

size_t find(const HashObj* hc, const Value& key) {
  // Building the index on demand changes the object, hence the const_cast.
  auto* h = const_cast<HashObj*>(hc);
  bool ic = h->hflags & kIgnoreCase;
  if (h->pairs.size() < kIndexFrom) {
    for (size_t i = 0; i < h->pairs.size(); ++i)
      if (keyEquals(h->pairs[i].first, key, ic)) return i + 1;
    return 0;
  }
  // The first lookup with 12 or more pairs builds the index.
  if (!h->index) buildIndex(h);
  return indexFind(h, key);
}

Value* get(HashObj* h, const Value& key) {
  size_t p = find(h, key);
  return p ? &h->pairs[p - 1].second : nullptr;
}

Value& set(HashObj* h, const Value& key) {
  size_t p = find(h, key);
  // The reference points into the pairs vector, so a later insertion can invalidate it.
  if (p) return h->pairs[p - 1].second;
  h->pairs.emplace_back(key, Value());
  if (Index* ix = indexOf(h)) {
    // Rebuild once the new count breaks the 2n+2 bound, else add the new position; hashes without
    // an index skip this.
    if (h->pairs.size() * 2 + 2 > ix->slots.size()) {
      hashIndexFree(h);
      buildIndex(h);
    } else {
      indexInsert(ix, keyHash(key, h->hflags & kIgnoreCase), (uint32_t)(h->pairs.size() - 1));
    }
  }
  return h->pairs.back().second;
}

void removeAt(HashObj* h, size_t pos) {
  if (pos < 1 || pos > h->pairs.size()) return;
  h->pairs.erase(h->pairs.begin() + (pos - 1));
  // Later positions shift down by one, so the index is dropped.
  hashIndexFree(h);
}

bool remove(HashObj* h, const Value& key) {
  size_t p = find(h, key);
  if (!p) return false;
  removeAt(h, p);
  return true;
}

static int keyOrder(const Value& a, const Value& b) {
  // strings < numbers < dates ... by type first, then by value
  auto rank = [](const Value& v) {
    switch (v.type) {
      case Type::String: return 0;
      case Type::Integer: case Type::Double: return 1;
      case Type::Date: case Type::Timestamp: return 2;
      default: return 3;
    }
  };
  int ra = rank(a), rb = rank(b);
  // Different ranks order by rank alone; all rank-3 keys compare equal.
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 0) {
    int c = a.str().compare(b.str());
    // Byte order from std::string::compare, folded to -1, 0 or 1.
    return c < 0 ? -1 : c > 0;
  }
  if (ra == 1) {
    double x = a.asDouble(), y = b.asDouble();
    return x < y ? -1 : x > y;
  }
  if (ra == 2) {
    // A date counts as midnight, so it ties with a timestamp of the same day at 0 ms.
    int64_t x = (int64_t)a.u.dt.julian * 86400000 + (a.type == Type::Timestamp ? a.u.dt.ms : 0);
    int64_t y = (int64_t)b.u.dt.julian * 86400000 + (b.type == Type::Timestamp ? b.u.dt.ms : 0);
    return x < y ? -1 : x > y;
  }
  return 0;
}

void sort(HashObj* h) {
  bool ic = h->hflags & kIgnoreCase;
  // stable_sort keeps equal keys in insertion order.
  std::stable_sort(h->pairs.begin(), h->pairs.end(), [ic](const auto& a, const auto& b) {
    // Case-insensitive strings compare uppercased bytes as unsigned; a prefix sorts before the
    // longer string.
    if (ic && a.first.isString() && b.first.isString()) {
      const std::string& x = a.first.str();
      const std::string& y = b.first.str();
      size_t n = std::min(x.size(), y.size());
      for (size_t i = 0; i < n; ++i) {
        char p = upperByte(x[i]), q = upperByte(y[i]);
        if (p != q) return (unsigned char)p < (unsigned char)q;
      }
      return x.size() < y.size();
    }
    return keyOrder(a.first, b.first) < 0;
  });
  // Positions changed, so the index is dropped.
  hashIndexFree(h);
}

Value clone(const HashObj* h) {
  auto* c = new HashObj();
  // The copy starts without an index and builds its own on its first large lookup.
  c->pairs = h->pairs;
  c->defaultValue = h->defaultValue;
  c->hflags = h->hflags;
  return Value::fromObj(Type::Hash, c);
}

// Only drops the index; the next lookup rebuilds it.
void rebuildIndex(HashObj* h) { hashIndexFree(h); }

}  // namespace hashes
}  // namespace xb

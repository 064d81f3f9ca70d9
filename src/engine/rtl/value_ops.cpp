/*
 * Compares and copies script values for the array and hash functions. compareStrings decides
 * string order and equality; scanMatches builds ASCAN's matching on it; sortsBefore orders mixed
 * values for ASORT by comparing values of one kind directly and falling back to a fixed rank.
 * cloneDeep walks arrays and hashes depth first and records each copied container in a map, so
 * that shared parts and cycles stay shared within the copy.
 */
#include "rtl/value_ops.h"

#include <unordered_map>

#include "vm/api.h"
#include "vm/hash.h"

namespace xb::rtl {

int compareStrings(std::string_view a, std::string_view b, bool exact) {
  // Bytes are compared up to the shorter length, and the first difference decides.
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  if (exact) {
    // The longer text only differs if it has something other than blanks left.
    std::string_view rest = a.size() > n ? a.substr(n) : b.substr(n);
    int sign = a.size() > n ? 1 : -1;
    for (char ch : rest) {
      unsigned char u = (unsigned char)ch;
      // A byte below the blank in the rest makes the longer text sort lower, so "ab\t" compares
      // below "ab".
      if (u != ' ') return u < ' ' ? -sign : sign;
    }
    return 0;
  }
  // Non-exact: a longer left text is equal, so "abc" against "ab" gives 0, but "ab" against "abc"
  // gives -1.
  return a.size() > b.size() ? 0 : -1;
}

bool scanMatches(const Value& item, const Value& wanted, bool exact) {
  switch (wanted.type) {
    case Type::Nil: return item.isNil();
    case Type::String:
      return item.isString() && compareStrings(item.str(), wanted.str(), exact) == 0;
    case Type::Integer:
    case Type::Double:
      if (!item.isNumber()) return false;
      // Two integers are compared as they are, because converting large values to double could
      // round two different ones to the same value.
      if (item.isInteger() && wanted.isInteger()) return item.u.i == wanted.u.i;
      return item.asDouble() == wanted.asDouble();
    case Type::Logical: return item.isLogical() && item.u.l == wanted.u.l;
    case Type::Date:
      // A wanted date matches a date or a timestamp on the same day; the milliseconds are ignored.
      return item.isDateTime() && item.u.dt.julian == wanted.u.dt.julian;
    case Type::Timestamp:
      // A date item matches a wanted timestamp on the day alone.
      if (item.isDate()) return item.u.dt.julian == wanted.u.dt.julian;
      return item.isTimestamp() && item.u.dt.julian == wanted.u.dt.julian && item.u.dt.ms == wanted.u.dt.ms;
    case Type::Symbol: return item.isSymbol() && item.u.sym == wanted.u.sym;
    case Type::Pointer:
      if (!item.isPointer()) return false;
      return item.u.p == wanted.u.p;
    default:
      // Every other kind matches only when the type is the same and sameObj holds.
      return item.type == wanted.type && item.sameObj(wanted);
  }
}

namespace {
// A lower rank sorts first; pointers, symbols and any other kind share the last rank.
int rank(const Value& v) {
  switch (v.type) {
    case Type::Array: case Type::Hash: return 1;
    case Type::Block: return 2;
    case Type::String: return 3;
    case Type::Logical: return 4;
    case Type::Date: case Type::Timestamp: return 5;
    case Type::Integer: case Type::Double: return 6;
    case Type::Nil: return 7;
    default: return 8;
  }
}
}  // namespace

bool sortsBefore(const Value& a, const Value& b) {
  // Strings use the global exact setting.
  if (a.isString() && b.isString()) return compareStrings(a.str(), b.str(), settings().exact) < 0;
  if (a.isInteger() && b.isInteger()) return a.u.i < b.u.i;
  if (a.isNumber() && b.isNumber()) return a.asDouble() < b.asDouble();
  if (a.isDateTime() && b.isDateTime()) {
    if (a.u.dt.julian != b.u.dt.julian) return a.u.dt.julian < b.u.dt.julian;
    // A date counts as millisecond 0, so it ties with a midnight timestamp of the same day and
    // neither sorts before the other.
    int ma = a.isTimestamp() ? a.u.dt.ms : 0, mb = b.isTimestamp() ? b.u.dt.ms : 0;
    return ma < mb;
  }
  // false sorts before true.
  if (a.isLogical() && b.isLogical()) return !a.u.l && b.u.l;
  // Values of different kinds fall back to their rank; an array and a hash share rank 1, so
  // neither sorts before the other.
  return rank(a) < rank(b);
}

namespace {
// Nesting deeper than this is shared rather than copied, so that a script's
// very deep structure cannot exhaust the native stack.
constexpr int kMaxCloneDepth = 10000;

// done maps each original container to its copy. With outer set, the top array is copied even when
// it is an object; nested objects, and anything deeper than kMaxCloneDepth, are returned as they
// are.
Value cloneInto(const Value& v, std::unordered_map<GcObj*, Value>& done, bool outer, int depth = 0) {
  bool plainArray = v.isArray() && (outer || !v.isObject());
  if ((!plainArray && !v.isHash()) || depth > kMaxCloneDepth) return v;
  auto it = done.find(v.u.o);
  if (it != done.end()) return it->second;
  if (v.isArray()) {
    ArrObj* a = arr(v);
    Value copy = newArray(a->items.size());
    // The class handle is carried over, so a copied top-level object keeps its class.
    arr(copy)->classH = a->classH;
    // The copy is recorded before its children are cloned, so a cycle leading back here finds the
    // copy and does not recurse.
    done.emplace(v.u.o, copy);
    for (size_t i = 0; i < a->items.size(); ++i) arr(copy)->items[i] = cloneInto(a->items[i], done, false, depth + 1);
    return copy;
  }
  // hashes::clone gives the pairs, and each value, along with the default value, is then replaced
  // by its own deep copy.
  Value copy = hashes::clone(hash(v));
  done.emplace(v.u.o, copy);
  for (auto& p : hash(copy)->pairs) p.second = cloneInto(p.second, done, false, depth + 1);
  hash(copy)->defaultValue = cloneInto(hash(copy)->defaultValue, done, false, depth + 1);
  return copy;
}
}  // namespace

Value cloneDeep(const Value& v) {
  std::unordered_map<GcObj*, Value> done;
  return cloneInto(v, done, true);
}

}  // namespace xb::rtl

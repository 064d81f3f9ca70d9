// The HB_H* hash functions on top of vm/hash.h: construction, lookups and
// updates, positions, evaluation and scanning, merging, and the per-hash
// options (letter case, auto-add, default value, order).
//
// Argument errors are "Argument error" with subcode 1123; a position outside
// the hash is a "Bound error" (1187 for reads, 1133 for HB_HDELAT), and a
// missing key read with HB_HGET is the same bound error that h[ key ] raises.
#include "rtl/value_ops.h"
#include "rtl/plain_error.h"
#include "vm/api.h"
#include "vm/hash.h"

namespace xb {
namespace {

using hashes::Flags;

HashObj* hashArg(Ctx& c, int i = 1) { return hash(c.arg(i)); }

// The hash of argument 1 and, when `withKey`, a valid key in argument 2; raises
// the argument error and returns nullptr otherwise.
HashObj* needHash(Ctx& c, bool withKey = false) {
  HashObj* h = hashArg(c);
  if (!h || (withKey && !hashes::validKey(c.arg(2)))) {
    rtl::plainArgError(c, 1123);
    return nullptr;
  }
  return h;
}

// A 1-based position argument that must lie inside the hash.
bool posArg(Ctx& c, HashObj* h, int i, size_t& pos, int boundSub) {
  if (!c.arg(i).isNumber()) { rtl::plainArgError(c, 1123); return false; }
  int64_t n = c.arg(i).asInt();
  if (n < 1 || n > (int64_t)h->pairs.size()) { rtl::plainError(c, EG_BOUND, boundSub); return false; }
  pos = (size_t)n;
  return true;
}

void fnHash(Ctx& c) {
  if (c.argc() & 1) { rtl::plainError(c, EG_BOUND, 1131); return; }
  Value hv = hashes::newHash();
  for (int i = 1; i < c.argc(); i += 2) {
    if (!hashes::validKey(c.arg(i))) { rtl::plainArgError(c, 1123); return; }
    hashes::set(hash(hv), c.arg(i)) = c.arg(i + 1);
  }
  c.ret(std::move(hv));
}

void fnHHasKey(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (!h) return;
  size_t p = hashes::find(h, c.arg(2));
  c.store(3, Value::integer((int64_t)p));
  c.ret(Value::logical(p != 0));
}

void fnHPos(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (h) c.ret(Value::integer((int64_t)hashes::find(h, c.arg(2))));
}

// A missing key answers the default value when the hash adds on access.
const Value* lookup(HashObj* h, const Value& key) {
  if (Value* v = hashes::get(h, key)) return v;
  if (h->hflags & hashes::kAutoAddAccess) {
    Value& slot = hashes::set(h, key);
    slot = rtl::cloneDeep(h->defaultValue);
    return &slot;
  }
  return nullptr;
}

void fnHGet(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (!h) return;
  if (const Value* v = lookup(h, c.arg(2))) {
    c.ret(*v);
    return;
  }
  ErrorSpec e;
  e.genCode = EG_BOUND;
  e.subCode = 1132;
  e.operation = "array access";
  Value args = newArray(2);
  arr(args)->items[0] = c.arg(1);
  arr(args)->items[1] = c.arg(2);
  e.args = args;
  raiseError(e);
}

void fnHGetDef(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (!h) return;
  Value* v = hashes::get(h, c.arg(2));
  c.ret(v ? *v : c.arg(3));
}

void fnHGetRef(Ctx& c) {
  HashObj* h = hashArg(c);
  Value* v = h && hashes::validKey(c.arg(2)) ? hashes::get(h, c.arg(2)) : nullptr;
  c.store(3, v ? *v : Value());
  c.ret(Value::logical(v != nullptr));
}

void fnHSet(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (!h) return;
  hashes::set(h, c.arg(2)) = c.arg(3);
  c.ret(c.arg(1));
}

// HB_HSETDEF( h, key, default ): the key's value, added with the default first
// when it is missing.
void fnHSetDef(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (!h) return;
  if (Value* v = hashes::get(h, c.arg(2))) {
    c.ret(*v);
    return;
  }
  Value& slot = hashes::set(h, c.arg(2));
  slot = c.arg(3);
  c.ret(slot);
}

void fnHDel(Ctx& c) {
  HashObj* h = needHash(c, true);
  if (!h) return;
  hashes::remove(h, c.arg(2));
  c.ret(c.arg(1));
}

void fnHDelAt(Ctx& c) {
  HashObj* h = needHash(c);
  size_t pos;
  if (!h || !posArg(c, h, 2, pos, 1133)) return;
  hashes::removeAt(h, pos);
  c.ret(c.arg(1));
}

void fnHKeyAt(Ctx& c) {
  HashObj* h = needHash(c);
  size_t pos;
  if (h && posArg(c, h, 2, pos, 1187)) c.ret(h->pairs[pos - 1].first);
}

// HB_HVALUEAT( h, pos [, newValue ] )
void fnHValueAt(Ctx& c) {
  HashObj* h = needHash(c);
  size_t pos;
  if (!h || !posArg(c, h, 2, pos, 1187)) return;
  if (c.argc() >= 3) h->pairs[pos - 1].second = c.arg(3);
  c.ret(h->pairs[pos - 1].second);
}

void fnHPairAt(Ctx& c) {
  HashObj* h = needHash(c);
  size_t pos;
  if (!h || !posArg(c, h, 2, pos, 1187)) return;
  Value pair = newArray(2);
  arr(pair)->items[0] = h->pairs[pos - 1].first;
  arr(pair)->items[1] = h->pairs[pos - 1].second;
  c.store(3, h->pairs[pos - 1].first);
  c.store(4, h->pairs[pos - 1].second);
  c.ret(std::move(pair));
}

void fnHKeys(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  Value a = newArray(h->pairs.size());
  for (size_t i = 0; i < h->pairs.size(); ++i) arr(a)->items[i] = h->pairs[i].first;
  c.ret(std::move(a));
}

void fnHValues(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  Value a = newArray(h->pairs.size());
  for (size_t i = 0; i < h->pairs.size(); ++i) arr(a)->items[i] = h->pairs[i].second;
  c.ret(std::move(a));
}

void fnHFill(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  for (auto& p : h->pairs) p.second = c.arg(2);
  c.ret(c.arg(1));
}

void fnHClone(Ctx& c) {
  if (needHash(c)) c.ret(rtl::cloneDeep(c.arg(1)));
}

void fnHClear(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  h->pairs.clear();
  hashes::rebuildIndex(h);
  c.ret(c.arg(1));
}

void fnHAllocate(Ctx& c) {
  HashObj* h = needHash(c);
  if (h && c.arg(2).isNumber() && c.arg(2).asInt() > 0 && c.arg(2).asInt() < (1 << 24))
    h->pairs.reserve((size_t)c.arg(2).asInt());
}

// Range of positions [first, last] from start/count arguments.
void range(const Ctx& c, int startArg, size_t len, size_t& first, size_t& last) {
  int64_t s = c.arg(startArg).isNumber() ? c.arg(startArg).asInt() : 1;
  if (s < 1) s = 1;
  int64_t e = (int64_t)len;
  if (c.arg(startArg + 1).isNumber()) {
    int64_t n = c.arg(startArg + 1).asInt();
    e = n < 0 ? s - 1 : s + n - 1;
    if (e > (int64_t)len) e = (int64_t)len;
  }
  first = (size_t)s;
  last = e < s ? first - 1 : (size_t)e;
}

// HB_HEVAL( h, block, start, count ): block( key, value, pos ).
void fnHEval(Ctx& c) {
  HashObj* h = hashArg(c);
  if (!h || !c.arg(2).isBlock()) { rtl::plainArgError(c, 1123); return; }
  Value keep = c.arg(1), block = c.arg(2);
  size_t first, last;
  range(c, 3, h->pairs.size(), first, last);
  for (size_t i = first; i <= last && i <= h->pairs.size(); ++i) {
    Value k = h->pairs[i - 1].first, v = h->pairs[i - 1].second;
    evalBlock(block, {k, v, Value::integer((int64_t)i)});
    if (requestPending()) return;
  }
  c.ret(keep);
}

// HB_HSCAN( h, value|block, start, count, lExact ): position of the first
// value that matches (or for which block( key, value, pos ) is true).
void fnHScan(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  Value keep = c.arg(1), wanted = c.arg(2);
  bool exact = c.arg(5).asBool() || settings().exact;
  size_t first, last;
  range(c, 3, h->pairs.size(), first, last);
  for (size_t i = first; i <= last && i <= h->pairs.size(); ++i) {
    if (wanted.isBlock()) {
      Value k = h->pairs[i - 1].first, v = h->pairs[i - 1].second;
      Value r = evalBlock(wanted, {k, v, Value::integer((int64_t)i)});
      if (requestPending()) return;
      if (r.asBool()) { c.ret(Value::integer((int64_t)i)); return; }
    } else if (rtl::scanMatches(h->pairs[i - 1].second, wanted, exact)) {
      c.ret(Value::integer((int64_t)i));
      return;
    }
  }
  c.ret(Value::integer(0));
}

// HB_HCOPY( src, dst, start, count ): pairs of src set into dst.
void fnHCopy(Ctx& c) {
  HashObj* src = hashArg(c, 1);
  HashObj* dst = hashArg(c, 2);
  if (!src || !dst) { rtl::plainArgError(c, 1123); return; }
  Value keepSrc = c.arg(1), keepDst = c.arg(2);
  size_t first, last;
  range(c, 3, src->pairs.size(), first, last);
  std::vector<std::pair<Value, Value>> part;
  for (size_t i = first; i <= last && i <= src->pairs.size(); ++i) part.push_back(src->pairs[i - 1]);
  for (auto& p : part) hashes::set(dst, p.first) = p.second;
  c.ret(keepDst);
}

// HB_HMERGE( dst, src, mode|block ): 0 union, 1 intersection, 2 difference
// (keys in exactly one of them), 3 removal of src's keys; a block chooses the
// pairs of src to set, called with ( key, value, pos ).
void fnHMerge(Ctx& c) {
  HashObj* dst = hashArg(c, 1);
  HashObj* src = hashArg(c, 2);
  if (!dst || !src) { rtl::plainArgError(c, 1123); return; }
  Value keepDst = c.arg(1), keepSrc = c.arg(2);
  std::vector<std::pair<Value, Value>> pairs = src->pairs;
  if (c.arg(3).isBlock()) {
    Value block = c.arg(3);
    for (size_t i = 0; i < pairs.size(); ++i) {
      Value r = evalBlock(block, {pairs[i].first, pairs[i].second, Value::integer((int64_t)i + 1)});
      if (requestPending()) return;
      if (r.asBool()) hashes::set(dst, pairs[i].first) = pairs[i].second;
    }
    c.ret(keepDst);
    return;
  }
  int mode = (int)c.arg(3).asInt();
  switch (mode) {
    case 1: {  // keep only keys present in both, with src's values
      std::vector<std::pair<Value, Value>> kept;
      for (auto& p : dst->pairs)
        if (Value* v = hashes::get(src, p.first)) kept.emplace_back(p.first, *v);
      dst->pairs = std::move(kept);
      hashes::rebuildIndex(dst);
      break;
    }
    case 2:
      for (auto& p : pairs) {
        if (hashes::find(dst, p.first)) hashes::remove(dst, p.first);
        else hashes::set(dst, p.first) = p.second;
      }
      break;
    case 3:
      for (auto& p : pairs) hashes::remove(dst, p.first);
      break;
    default:
      for (auto& p : pairs) hashes::set(dst, p.first) = p.second;
      break;
  }
  c.ret(keepDst);
}

void fnHSort(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  hashes::sort(h);
  c.ret(c.arg(1));
}

// Flag options: the "get and maybe set" form returns the old state, the
// HB_HSET* form returns the hash.
bool flagOn(HashObj* h, uint32_t flag, bool inverted) {
  bool on = (h->hflags & flag) != 0;
  return inverted ? !on : on;
}
void setFlag(HashObj* h, uint32_t flag, bool inverted, bool value) {
  bool on = inverted ? !value : value;
  uint32_t before = h->hflags;
  if (on) h->hflags |= flag;
  else h->hflags &= ~flag;
  if (before != h->hflags) hashes::rebuildIndex(h);
}
void flagQuery(Ctx& c, uint32_t flag, bool inverted) {
  HashObj* h = needHash(c);
  if (!h) return;
  bool old = flagOn(h, flag, inverted);
  if (c.arg(2).isLogical()) setFlag(h, flag, inverted, c.arg(2).asBool());
  c.ret(Value::logical(old));
}
void flagSet(Ctx& c, uint32_t flag, bool inverted) {
  HashObj* h = needHash(c);
  if (!h) return;
  setFlag(h, flag, inverted, c.argc() < 2 ? true : c.arg(2).asBool());
  c.ret(c.arg(1));
}

void fnHCaseMatch(Ctx& c) { flagQuery(c, hashes::kIgnoreCase, true); }
void fnHSetCaseMatch(Ctx& c) { flagSet(c, hashes::kIgnoreCase, true); }
void fnHBinary(Ctx& c) { flagQuery(c, hashes::kBinary, false); }
void fnHSetBinary(Ctx& c) { flagSet(c, hashes::kBinary, false); }
void fnHKeepOrder(Ctx& c) { flagQuery(c, hashes::kKeepOrder, false); }
void fnHSetOrder(Ctx& c) { flagSet(c, hashes::kKeepOrder, false); }

// Auto-add modes as numbers: 0 never, 1 on access, 2 on assignment, 3 both.
void applyAutoAdd(HashObj* h, const Value& mode) {
  uint32_t f = h->hflags & ~(uint32_t)(hashes::kAutoAdd | hashes::kAutoAddAccess);
  if (mode.isLogical()) {
    if (mode.asBool()) f |= hashes::kAutoAdd;
  } else {
    int64_t n = mode.asInt();
    if (n & 1) f |= hashes::kAutoAddAccess;
    if (n & 2) f |= hashes::kAutoAdd;
  }
  h->hflags = f;
}

// HB_HAUTOADD( h [, lOn | nMode [, default ]] ): the old setting as a logical.
void fnHAutoAdd(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  bool old = (h->hflags & (hashes::kAutoAdd | hashes::kAutoAddAccess)) != 0;
  if (c.arg(2).isLogical() || c.arg(2).isNumber()) applyAutoAdd(h, c.arg(2));
  if (c.argc() >= 3) h->defaultValue = c.arg(3);
  c.ret(Value::logical(old));
}

void fnHSetAutoAdd(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  applyAutoAdd(h, c.argc() < 2 ? Value::logical(true) : c.arg(2));
  if (c.argc() >= 3) h->defaultValue = c.arg(3);
  c.ret(c.arg(1));
}

// HB_HDEFAULT( h [, value ] ): the old default value.
void fnHDefault(Ctx& c) {
  HashObj* h = needHash(c);
  if (!h) return;
  Value old = h->defaultValue;
  if (c.argc() >= 2) h->defaultValue = c.arg(2);
  c.ret(std::move(old));
}

void fnIsHash(Ctx& c) { c.ret(Value::logical(c.arg(1).isHash())); }
void fnIsHashKey(Ctx& c) { c.ret(Value::logical(hashes::validKey(c.arg(1)))); }

const FuncDef kHashFunctions[] = {
    {"HB_HASH", fnHash},           {"HB_HHASKEY", fnHHasKey},     {"HB_HPOS", fnHPos},
    {"HB_HGET", fnHGet},           {"HB_HGETDEF", fnHGetDef},     {"HB_HGETREF", fnHGetRef},
    {"HB_HSET", fnHSet},           {"HB_HSETDEF", fnHSetDef},     {"HB_HDEL", fnHDel},
    {"HB_HDELAT", fnHDelAt},       {"HB_HKEYAT", fnHKeyAt},       {"HB_HVALUEAT", fnHValueAt},
    {"HB_HPAIRAT", fnHPairAt},     {"HB_HKEYS", fnHKeys},         {"HB_HVALUES", fnHValues},
    {"HB_HFILL", fnHFill},         {"HB_HCLONE", fnHClone},       {"HB_HCLEAR", fnHClear},
    {"HB_HALLOCATE", fnHAllocate}, {"HB_HEVAL", fnHEval},         {"HB_HSCAN", fnHScan},
    {"HB_HCOPY", fnHCopy},         {"HB_HMERGE", fnHMerge},       {"HB_HSORT", fnHSort},
    {"HB_HCASEMATCH", fnHCaseMatch}, {"HB_HSETCASEMATCH", fnHSetCaseMatch},
    {"HB_HBINARY", fnHBinary},     {"HB_HSETBINARY", fnHSetBinary},
    {"HB_HKEEPORDER", fnHKeepOrder}, {"HB_HSETORDER", fnHSetOrder},
    {"HB_HAUTOADD", fnHAutoAdd},   {"HB_HSETAUTOADD", fnHSetAutoAdd},
    {"HB_HDEFAULT", fnHDefault},   {"HB_ISHASH", fnIsHash},       {"HB_ISHASHKEY", fnIsHashKey},
};

}  // namespace
XB_REGISTER("rtl_hash", kHashFunctions);
}  // namespace xb

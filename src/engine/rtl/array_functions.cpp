// Array functions: building and reshaping (ARRAY, AADD, ASIZE, AINS, ADEL and
// their growing variants), filling and copying (AFILL, ACOPY, ACLONE), searching
// (ASCAN and friends), evaluation (AEVAL) and sorting (ASORT).
//
// Ranges follow one rule throughout: a start below 1 (or not a number) means 1,
// a missing count means "to the end", and the end is re-checked on every step
// because a code block may resize the array while it is being walked.
#include <algorithm>
#include <vector>

#include "rtl/value_ops.h"
#include "rtl/plain_error.h"
#include "vm/api.h"

namespace xb {
namespace {

// Largest array a script may ask for in one call; beyond it the host would
// rather raise an error than exhaust memory.
constexpr int64_t kMaxArrayLen = 1 << 26;

// A position or count: far past any array's size is as good as the limit,
// and sums of two stay clear of overflow.
int64_t numArg(const Ctx& c, int i, int64_t dflt = 0) {
  const Value& v = c.arg(i);
  constexpr int64_t kFar = int64_t(1) << 40;
  return v.isNumber() ? std::clamp<int64_t>(v.asInt(), -kFar, kFar) : dflt;
}

Value makeArray(Ctx& c, int dim) {
  int64_t n = c.arg(dim).asInt();
  Value a = newArray((size_t)n);
  if (dim < c.argc())
    for (auto& item : arr(a)->items) item = makeArray(c, dim + 1);
  return a;
}

void fnArray(Ctx& c) {
  if (c.argc() == 0) return;
  double total = 1;
  for (int i = 1; i <= c.argc(); ++i) {
    if (!c.arg(i).isNumber()) return;
    double n = c.arg(i).asDouble();
    total *= (n < 1 ? 1 : n);
    if (n < 0 || n > (double)kMaxArrayLen || total > (double)kMaxArrayLen) {
      rtl::plainError(c, EG_BOUND, 1131);
      return;
    }
  }
  c.ret(makeArray(c, 1));
}

void fnAAdd(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) { rtl::plainArgError(c, 1123); return; }
  Value v = c.arg(2);
  a->items.push_back(v);
  c.ret(std::move(v));
}

void fnASize(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a || !c.arg(2).isNumber()) { rtl::plainArgError(c, 2023); return; }
  int64_t n = c.arg(2).asInt();
  if (n < 0) n = 0;
  if (n > kMaxArrayLen) { rtl::plainError(c, EG_BOUND, 1131); return; }
  a->items.resize((size_t)n);
  c.ret(c.arg(1));
}

void fnATail(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (a && !a->items.empty()) c.ret(a->items.back());
}

// Shifts elements pos.. one place right, dropping the last; pos 1-based.
void insertAt(ArrObj* a, int64_t pos, Value v) {
  int64_t len = (int64_t)a->items.size();
  if (pos < 1 || pos > len) return;
  for (int64_t i = len - 1; i >= pos; --i) a->items[i] = std::move(a->items[i - 1]);
  a->items[pos - 1] = std::move(v);
}

void deleteAt(ArrObj* a, int64_t pos) {
  int64_t len = (int64_t)a->items.size();
  if (pos < 1 || pos > len) return;
  for (int64_t i = pos - 1; i + 1 < len; ++i) a->items[i] = std::move(a->items[i + 1]);
  a->items[len - 1] = Value();
}

void fnAIns(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) return;
  int64_t pos = numArg(c, 2);
  insertAt(a, pos == 0 ? 1 : pos, Value());
  c.ret(c.arg(1));
}

void fnADel(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) return;
  int64_t pos = numArg(c, 2);
  deleteAt(a, pos == 0 ? 1 : pos);
  c.ret(c.arg(1));
}

// HB_AINS( a, pos, value, lGrow ): with lGrow the array gets one more element
// and pos may be one past the end.
void fnHbAIns(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) return;
  int64_t pos = c.arg(2).isNumber() ? c.arg(2).asInt() : 1;
  if (pos == 0) pos = 1;
  int64_t len = (int64_t)a->items.size();
  if (c.arg(4).asBool()) {
    if (pos >= 1 && pos <= len + 1) {
      if (len >= kMaxArrayLen) { rtl::plainError(c, EG_BOUND, 1131); return; }
      a->items.insert(a->items.begin() + (pos - 1), c.arg(3));
    }
  } else {
    insertAt(a, pos, c.arg(3));
  }
  c.ret(c.arg(1));
}

// HB_ADEL( a, pos, lShrink )
void fnHbADel(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) return;
  int64_t pos = c.arg(2).isNumber() ? c.arg(2).asInt() : 1;
  if (pos == 0) pos = 1;
  int64_t len = (int64_t)a->items.size();
  if (pos >= 1 && pos <= len) {
    if (c.arg(3).asBool())
      a->items.erase(a->items.begin() + (pos - 1));
    else
      deleteAt(a, pos);
  }
  c.ret(c.arg(1));
}

void fnAFill(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) { rtl::plainArgError(c, 6004); return; }
  c.ret(c.arg(1));
  if (c.argc() < 2) return;
  int64_t start = numArg(c, 3), count = numArg(c, 4);
  if (c.arg(4).isNumber() && count == 0) return;
  if (start < 0) return;
  if (start == 0) start = 1;
  int64_t len = (int64_t)a->items.size();
  if (count < 0) {
    if (start != 1) return;
    count = 0;
  }
  if (!c.arg(4).isNumber() || count == 0) count = len - start + 1;
  Value v = c.arg(2);
  for (int64_t i = start; i < start + count && i <= (int64_t)a->items.size(); ++i) a->items[i - 1] = v;
}

// The first and last 1-based positions of a range over `len` elements.
void forwardRange(const Ctx& c, int startArg, int64_t len, int64_t& first, int64_t& last) {
  first = numArg(c, startArg, 1);
  if (first < 1) first = 1;
  if (c.arg(startArg + 1).isNumber()) {
    int64_t count = numArg(c, startArg + 1);
    last = count < 0 ? first - 1 : first + count - 1;
    if (last > len) last = len;
  } else {
    last = len;
  }
}

int64_t scan(Ctx& c, bool exact) {
  ArrObj* a = arr(c.arg(1));
  if (!a) return 0;
  Value wanted = c.arg(2);
  int64_t first, last;
  forwardRange(c, 3, (int64_t)a->items.size(), first, last);
  for (int64_t i = first; i <= last && i <= (int64_t)a->items.size(); ++i) {
    if (wanted.isBlock()) {
      Value item = a->items[i - 1];
      Value r = evalBlock(wanted, {item, Value::integer(i)});
      if (requestPending()) return 0;
      if (r.asBool()) return i;
    } else if (rtl::scanMatches(a->items[i - 1], wanted, exact)) {
      return i;
    }
  }
  return 0;
}

void fnAScan(Ctx& c) { c.ret(Value::integer(scan(c, settings().exact))); }
void fnHbAScan(Ctx& c) { c.ret(Value::integer(scan(c, c.arg(5).asBool() || settings().exact))); }

// HB_RASCAN( a, value, start, count, lExact ): scans backwards from start
// (default: the last element).
void fnHbRAScan(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a) { c.ret(Value::integer(0)); return; }
  Value wanted = c.arg(2);
  bool exact = c.arg(5).asBool() || settings().exact;
  int64_t len = (int64_t)a->items.size();
  int64_t from = numArg(c, 3, len);
  if (from < 1 || from > len) from = len;
  int64_t count = c.arg(4).isNumber() ? c.arg(4).asInt() : from;
  for (int64_t i = from; i >= 1 && count > 0; --i, --count) {
    if (i > (int64_t)a->items.size()) continue;
    if (wanted.isBlock()) {
      Value item = a->items[i - 1];
      Value r = evalBlock(wanted, {item, Value::integer(i)});
      if (requestPending()) return;
      if (r.asBool()) { c.ret(Value::integer(i)); return; }
    } else if (rtl::scanMatches(a->items[i - 1], wanted, exact)) {
      c.ret(Value::integer(i));
      return;
    }
  }
  c.ret(Value::integer(0));
}

void fnAEval(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a || !c.arg(2).isBlock()) { rtl::plainArgError(c, 2017); return; }
  Value keep = c.arg(1), block = c.arg(2);
  int64_t first, last;
  forwardRange(c, 3, (int64_t)a->items.size(), first, last);
  for (int64_t i = first; i <= last && i <= (int64_t)a->items.size(); ++i) {
    Value item = a->items[i - 1];
    evalBlock(block, {item, Value::integer(i)});
    if (requestPending()) return;
  }
  c.ret(keep);
}

// ACOPY( src, dst, start, count, dstStart ): a shallow copy into dst.
void fnACopy(Ctx& c) {
  ArrObj* src = arr(c.arg(1));
  ArrObj* dst = arr(c.arg(2));
  if (!src || !dst) return;
  int64_t first, last;
  forwardRange(c, 3, (int64_t)src->items.size(), first, last);
  int64_t to = numArg(c, 5, 1);
  if (to < 1) to = 1;
  for (int64_t i = first; i <= last && to <= (int64_t)dst->items.size(); ++i, ++to)
    dst->items[to - 1] = src->items[i - 1];
  c.ret(c.arg(2));
}

void fnAClone(Ctx& c) {
  if (c.arg(1).isArray()) c.ret(rtl::cloneDeep(c.arg(1)));
}

// Stable merge sort; the order is given by the block (x, y -> x before y)
// or by the default order. A break requested from the block stops sorting.
struct Sorter {
  const Value* block;
  bool stopped = false;
  bool before(const Value& x, const Value& y) {
    if (stopped) return false;
    if (!block) return rtl::sortsBefore(x, y);
    Value r = evalBlock(*block, {x, y});
    if (requestPending()) { stopped = true; return false; }
    return r.asBool();
  }
  void sort(std::vector<Value>& v, std::vector<Value>& tmp, size_t lo, size_t hi) {
    if (hi - lo < 2 || stopped) return;
    if (hi - lo <= 8) {  // insertion sort for short runs
      for (size_t i = lo + 1; i < hi && !stopped; ++i) {
        Value x = std::move(v[i]);
        size_t j = i;
        while (j > lo && before(x, v[j - 1])) { v[j] = std::move(v[j - 1]); --j; }
        v[j] = std::move(x);
      }
      return;
    }
    size_t mid = lo + (hi - lo) / 2;
    sort(v, tmp, lo, mid);
    sort(v, tmp, mid, hi);
    if (stopped || !before(v[mid], v[mid - 1])) return;
    size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
      if (before(v[j], v[i])) tmp[k++] = v[j++];
      else tmp[k++] = v[i++];
    }
    while (i < mid) tmp[k++] = v[i++];
    while (j < hi) tmp[k++] = v[j++];
    for (size_t n = lo; n < hi; ++n) v[n] = std::move(tmp[n]);
  }
};

void fnASort(Ctx& c) {
  ArrObj* a = arr(c.arg(1));
  if (!a || c.arg(1).isObject()) return;
  Value keep = c.arg(1);
  int64_t len = (int64_t)a->items.size();
  int64_t first, last;
  forwardRange(c, 2, len, first, last);
  if (last > first) {
    // Sort a copy, so a block that changes the array cannot break the sort.
    std::vector<Value> work(a->items.begin() + (first - 1), a->items.begin() + last);
    std::vector<Value> tmp(work.size());
    Sorter s{c.arg(4).isBlock() ? &c.arg(4) : nullptr};
    Value block = c.arg(4);  // keeps the block alive while it runs
    s.sort(work, tmp, 0, work.size());
    if (!s.stopped)
      for (size_t i = 0; i < work.size() && first - 1 + (int64_t)i < (int64_t)a->items.size(); ++i)
        a->items[first - 1 + i] = std::move(work[i]);
  }
  c.ret(keep);
}

const FuncDef kArrayFunctions[] = {
    {"ARRAY", fnArray},     {"AADD", fnAAdd},         {"ASIZE", fnASize},   {"ATAIL", fnATail},
    {"AINS", fnAIns},       {"ADEL", fnADel},         {"HB_AINS", fnHbAIns}, {"HB_ADEL", fnHbADel},
    {"AFILL", fnAFill},     {"ASCAN", fnAScan},       {"HB_ASCAN", fnHbAScan}, {"HB_RASCAN", fnHbRAScan},
    {"AEVAL", fnAEval},     {"ACOPY", fnACopy},       {"ACLONE", fnAClone}, {"ASORT", fnASort},
};

}  // namespace
XB_REGISTER("rtl_array", kArrayFunctions);
}  // namespace xb

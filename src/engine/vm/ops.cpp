// Arithmetic, comparison and logical operators.
//
// Integers stay integers while the result fits 64 bits, else they become
// floating point. Sums keep the larger count of decimals, products the sum of
// both; division, modulus and power give SET DECIMALS places.
#include "ops.h"

#include <cmath>

#include "hash.h"
#include "vm_internal.h"

namespace xb::ops {

namespace {

// Builds a Double with the given count of decimals; a negative count is clamped to 0.
Value dbl(double d, int dec) { return Value::number(d, 0, (uint16_t)(dec < 0 ? 0 : dec)); }

// Integers count as having no decimals, so 1 + 2.50 keeps the 2 decimals of the Double.
int decOf(const Value& v) { return v.type == Type::Double ? v.dec : 0; }

// The argument array is built from `a` before `a` is overwritten with the error block's value.
// Unary operators pass two=false so only the single operand is listed.
void fail(Value& a, const Value& b, int sub, const char* op, bool two = true) {
  Value args = two ? errorArgs({a, b}) : errorArgs({a});
  a = rtError(EG_ARG, sub, op, std::move(args), true);
}

bool isDateLike(const Value& v) { return v.type == Type::Date || v.type == Type::Timestamp; }

// A Date counts as midnight of its day; for example, julian 2 with ms 1000 gives 2 * 86400000 +
// 1000 = 172801000.
int64_t dateMs(const Value& v) {
  return (int64_t)v.u.dt.julian * 86400000 + (v.type == Type::Timestamp ? v.u.dt.ms : 0);
}

Value timestampFromMs(int64_t ms) {
  int64_t j = ms / 86400000;
  int64_t r = ms % 86400000;
  // C++ division truncates toward zero, so a negative remainder is moved into [0, 86400000) by
  // borrowing a day: ms = -1 gives j = -1, r = 86399999.
  if (r < 0) { r += 86400000; --j; }
  return Value::timestamp((int32_t)j, (int32_t)r);
}

}  // namespace

void plus(Value& a, const Value& b) {
  if (a.type == Type::Integer && b.type == Type::Integer) {
    int64_t r;
    // On overflow the sum becomes a Double with 0 decimals, so INT64_MAX + 1 gives about 9.22e18
    // instead of wrapping.
    if (!__builtin_add_overflow(a.u.i, b.u.i, &r)) a = Value::integer(r);
    else a = dbl((double)a.u.i + (double)b.u.i, 0);
    return;
  }
  if (a.isNumber() && b.isNumber()) {
    a = dbl(a.asDouble() + b.asDouble(), std::max(decOf(a), decOf(b)));
    return;
  }
  if (a.isString() && b.isString()) {
    // With a single reference the string object can be appended in place. A shared object is left
    // untouched and a new string is built instead.
    if (a.obj()->rc == 1) {
      static_cast<StrObj*>(a.u.o)->s += b.str();
      a.flags = 0;
    } else {
      std::string s;
      s.reserve(a.strLen() + b.strLen());
      s += a.str();
      s += b.str();
      a = Value::string(std::move(s));
    }
    return;
  }
  // Whole days are added via asInt, so any fractional part of the number does not move a Date.
  // Date + Date adds the two julian numbers.
  if (a.type == Type::Date && b.isNumber()) { a = Value::date(a.u.dt.julian + (int32_t)b.asInt()); return; }
  if (a.isNumber() && b.type == Type::Date) { a = Value::date(b.u.dt.julian + (int32_t)a.asInt()); return; }
  if (a.type == Type::Date && b.type == Type::Date) { a = Value::date(a.u.dt.julian + b.u.dt.julian); return; }
  if (a.type == Type::Timestamp && b.isNumber()) {
    // Fractional days count for a Timestamp: adding 0.5 moves it by llround(0.5 * 86400000) =
    // 43200000 ms.
    a = timestampFromMs(dateMs(a) + (int64_t)std::llround(b.asDouble() * 86400000.0));
    return;
  }
  if (a.isNumber() && b.type == Type::Timestamp) {
    a = timestampFromMs(dateMs(b) + (int64_t)std::llround(a.asDouble() * 86400000.0));
    return;
  }
  // Any other pairing of types, such as a string plus a number, raises argument error 1081.
  fail(a, b, 1081, "+");
}

void minus(Value& a, const Value& b) {
  if (a.type == Type::Integer && b.type == Type::Integer) {
    int64_t r;
    if (!__builtin_sub_overflow(a.u.i, b.u.i, &r)) a = Value::integer(r);
    else a = dbl((double)a.u.i - (double)b.u.i, 0);
    return;
  }
  if (a.isNumber() && b.isNumber()) {
    a = dbl(a.asDouble() - b.asDouble(), std::max(decOf(a), decOf(b)));
    return;
  }
  // For example, "AB  " - "C" gives "ABC  ": the result keeps the left operand's length plus the
  // right one's.
  if (a.isString() && b.isString()) {
    // trailing blanks of the left part move to the end
    const std::string& l = a.str();
    size_t n = l.size();
    while (n > 0 && l[n - 1] == ' ') --n;
    std::string s = l.substr(0, n);
    s += b.str();
    s.append(l.size() - n, ' ');
    a = Value::string(std::move(s));
    return;
  }
  // Two plain Dates give an Integer count of days. This is checked before the generic date-like
  // case below, which would give a Double.
  if (a.type == Type::Date && b.type == Type::Date) { a = Value::integer((int64_t)a.u.dt.julian - b.u.dt.julian); return; }
  if (a.type == Type::Date && b.isNumber()) { a = Value::date(a.u.dt.julian - (int32_t)b.asInt()); return; }
  // A mixed Date/Timestamp pair or two Timestamps give fractional days as a Double. For example,
  // noon minus midnight of the same day gives 43200000 / 86400000 = 0.5.
  if (isDateLike(a) && isDateLike(b)) {
    a = dbl((double)(dateMs(a) - dateMs(b)) / 86400000.0, 0);
    return;
  }
  if (a.type == Type::Timestamp && b.isNumber()) {
    a = timestampFromMs(dateMs(a) - (int64_t)std::llround(b.asDouble() * 86400000.0));
    return;
  }
  // A number minus a date is not handled and ends here with error 1082.
  fail(a, b, 1082, "-");
}

void mult(Value& a, const Value& b) {
  if (a.type == Type::Integer && b.type == Type::Integer) {
    int64_t r;
    if (!__builtin_mul_overflow(a.u.i, b.u.i, &r)) a = Value::integer(r);
    else a = dbl((double)a.u.i * (double)b.u.i, 0);
    return;
  }
  if (a.isNumber() && b.isNumber()) {
    // Decimals add up: 1.5 (1 decimal) * 2.25 (2 decimals) gives a Double with 3 decimals.
    a = dbl(a.asDouble() * b.asDouble(), decOf(a) + decOf(b));
    return;
  }
  fail(a, b, 1083, "*");
}

void divide(Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    double d = b.asDouble();
    // A zero divisor raises EG_ZERODIV with both operands as arguments. Whatever the error block
    // returns becomes the result.
    if (d == 0.0) {
      a = rtError(EG_ZERODIV, 1340, "/", errorArgs({a, b}), true);
      return;
    }
    // The result is always a Double with SET DECIMALS places, even for Integer operands: 6 / 3
    // gives Double 2.
    a = dbl(a.asDouble() / d, settings().decimals);
    return;
  }
  fail(a, b, 1084, "/");
}

void modulus(Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    double d = b.asDouble();
    if (d == 0.0) {
      a = rtError(EG_ZERODIV, 1341, "%", errorArgs({a, b}), true);
      return;
    }
    // The integer path uses C++ %, whose sign follows the dividend (-7 % 3 is -1). A divisor of -1
    // is routed to fmod because INT64_MIN % -1 is undefined in C++.
    if (a.type == Type::Integer && b.type == Type::Integer && b.u.i != -1) {
      a = dbl((double)(a.u.i % b.u.i), settings().decimals);
      return;
    }
    a = dbl(std::fmod(a.asDouble(), d), settings().decimals);
    return;
  }
  fail(a, b, 1085, "%");
}

void power(Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    // Both operands go through double, so large integer powers lose exactness. The decimals come
    // from SET DECIMALS.
    a = dbl(std::pow(a.asDouble(), b.asDouble()), settings().decimals);
    return;
  }
  fail(a, b, 1088, "^");
}

void negate(Value& a) {
  if (a.type == Type::Integer) {
    // INT64_MIN has no positive int64 counterpart, so its negation becomes the Double
    // 9223372036854775808.
    if (a.u.i == INT64_MIN) a = dbl(-(double)a.u.i, 0);
    else a = Value::integer(-a.u.i);
    return;
  }
  if (a.type == Type::Double) {
    // The sign is flipped in place, so the Double keeps its count of decimals.
    a.u.d = -a.u.d;
    return;
  }
  fail(a, a, 1080, "-", false);
}

void inc(Value& a) {
  // INT64_MAX is excluded here so that it falls through to the Double path instead of overflowing.
  if (a.type == Type::Integer && a.u.i != INT64_MAX) { a = Value::integer(a.u.i + 1); return; }
  if (a.isNumber()) { a = dbl(a.asDouble() + 1, decOf(a)); return; }
  if (a.type == Type::Date) { a = Value::date(a.u.dt.julian + 1); return; }
  // A Timestamp moves by a whole day and keeps its time of day.
  if (a.type == Type::Timestamp) { a = timestampFromMs(dateMs(a) + 86400000); return; }
  fail(a, a, 1086, "++", false);
}

void dec(Value& a) {
  // INT64_MIN is excluded so that it falls through to the Double path.
  if (a.type == Type::Integer && a.u.i != INT64_MIN) { a = Value::integer(a.u.i - 1); return; }
  if (a.isNumber()) { a = dbl(a.asDouble() - 1, decOf(a)); return; }
  if (a.type == Type::Date) { a = Value::date(a.u.dt.julian - 1); return; }
  if (a.type == Type::Timestamp) { a = timestampFromMs(dateMs(a) - 86400000); return; }
  fail(a, a, 1087, "--", false);
}

int strCompare(const std::string& a, const std::string& b, bool exact) {
  size_t la = a.size(), lb = b.size();
  // With exact set, the shorter string is padded with blanks, so "AB" and "AB  " compare equal.
  // Bytes are compared unsigned.
  if (exact) {
    // trailing blanks do not count
    size_t n = std::max(la, lb);
    for (size_t i = 0; i < n; ++i) {
      unsigned char x = i < la ? (unsigned char)a[i] : ' ';
      unsigned char y = i < lb ? (unsigned char)b[i] : ' ';
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
  // Without exact, only the length of the shorter string is compared and a longer left side still
  // matches: "ABC" vs "AB" gives 0, "AB" vs "ABC" gives -1, and anything vs "" gives 0.
  size_t n = std::min(la, lb);
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  if (la < lb) return -1;
  return 0;
}

bool exactEqual(const Value& a, const Value& b) {
  // Numbers compare by value across types, so Integer 2 equals Double 2.0.
  if (a.isNumber() && b.isNumber()) {
    if (a.type == Type::Integer && b.type == Type::Integer) return a.u.i == b.u.i;
    return a.asDouble() == b.asDouble();
  }
  if (a.type != b.type) return false;
  switch (a.type) {
    case Type::Nil: return true;
    case Type::Logical: return a.u.l == b.u.l;
    case Type::String: return a.str() == b.str();
    case Type::Date: return a.u.dt.julian == b.u.dt.julian;
    case Type::Timestamp: return a.u.dt.julian == b.u.dt.julian && a.u.dt.ms == b.u.dt.ms;
    case Type::Symbol: return a.u.sym == b.u.sym;
    case Type::Pointer: return a.u.p == b.u.p;
    // The remaining object types (arrays, hashes, blocks and the like) are equal only when both
    // refer to the same object.
    default: return a.sameObj(b);
  }
}

static const char* cmpOp(Cmp k) {
  // The names are indexed by Cmp, so their order must match the enum.
  static const char* names[] = {"=", "==", "<>", "<", "<=", ">", ">="};
  return names[k];
}
// The subcodes are kExactEq 1070, kEq 1071, kNe 1072, kLt 1073, kLe 1074, kGt 1075 and kGe 1076.
static int cmpSub(Cmp k) { return k == kEq ? 1071 : k == kExactEq ? 1070 : 1070 + (int)k; }

// Maps the sign of the three-way result `c` onto the requested operator.
static Value cmpResult(int c, Cmp k) {
  bool r = false;
  switch (k) {
    case kEq: case kExactEq: r = c == 0; break;
    case kNe: r = c != 0; break;
    case kLt: r = c < 0; break;
    case kLe: r = c <= 0; break;
    case kGt: r = c > 0; break;
    case kGe: r = c >= 0; break;
  }
  return Value::logical(r);
}

void compare(Value& a, const Value& b, Cmp k) {
  if (a.type == Type::Integer && b.type == Type::Integer) {
    // `a.u.i > b.u.i` yields 0 or 1, so the sign passed on is -1, 0 or 1.
    a = cmpResult(a.u.i < b.u.i ? -1 : a.u.i > b.u.i, k);
    return;
  }
  if (a.isNumber() && b.isNumber()) {
    double x = a.asDouble(), y = b.asDouble();
    // NaN is unordered: only != holds (a FOR up to NaN runs no turn)
    if (x != x || y != y) {
      a = Value::logical(k == kNe);
      return;
    }
    a = cmpResult(x < y ? -1 : x > y, k);
    return;
  }
  if (a.isString() && b.isString()) {
    int c;
    // == compares every byte, trailing blanks included, whatever SET EXACT says. Only equality
    // matters for it, so 0 or 1 is enough.
    if (k == kExactEq) c = a.str() == b.str() ? 0 : 1;
    else c = strCompare(a.str(), b.str(), settings().exact);
    a = cmpResult(c, k);
    return;
  }
  if (isDateLike(a) && isDateLike(b)) {
    int64_t x = dateMs(a), y = dateMs(b);
    // When either side is a plain Date, only the day numbers count, so a Timestamp at 10:00 on the
    // same day compares equal to the Date. Two Dates fall back to milliseconds, which order the
    // same way.
    if (a.type == Type::Date || b.type == Type::Date) {
      x = a.u.dt.julian;
      y = b.u.dt.julian;
      if (a.type == b.type) { x = dateMs(a); y = dateMs(b); }
    }
    a = cmpResult(x < y ? -1 : x > y, k);
    return;
  }
  if (a.type == Type::Logical && b.type == Type::Logical) {
    // Logicals order .F. before .T.
    int x = a.u.l, y = b.u.l;
    a = cmpResult(x < y ? -1 : x > y, k);
    return;
  }
  // Any other types support only the equality operators; an ordering such as NIL < NIL reaches the
  // error below.
  if (k == kEq || k == kExactEq || k == kNe) {
    // NIL equals only NIL, so NIL = "x" is .F. rather than an error.
    if (a.isNil() || b.isNil()) {
      bool same = a.isNil() && b.isNil();
      a = Value::logical(k == kNe ? !same : same);
      return;
    }
    // Only == compares arrays, hashes and blocks, by identity; = on two arrays raises the error
    // below.
    if (k == kExactEq && a.type == b.type &&
        (a.type == Type::Array || a.type == Type::Hash || a.type == Type::Block ||
         a.type == Type::Pointer || a.type == Type::Symbol)) {
      a = Value::logical(exactEqual(a, b));
      return;
    }
    if (a.type == Type::Pointer && b.type == Type::Pointer) {
      bool same = a.u.p == b.u.p;
      a = Value::logical(k == kNe ? !same : same);
      return;
    }
    if (a.type == Type::Symbol && b.type == Type::Symbol) {
      bool same = a.u.sym == b.u.sym;
      a = Value::logical(k == kNe ? !same : same);
      return;
    }
  }
  a = rtError(EG_ARG, cmpSub(k), cmpOp(k), errorArgs({a, b}), true);
}

void instring(Value& a, const Value& b) {
  if (a.isString() && b.isString()) {
    const std::string& n = a.str();
    // An empty left string is never found, so "" $ "abc" is .F.
    bool r = !n.empty() && b.str().find(n) != std::string::npos;
    a = Value::logical(r);
    return;
  }
  // For a hash, $ tests key membership, and only for values accepted as keys.
  if (b.type == Type::Hash && hashes::validKey(a)) {
    a = Value::logical(hashes::find(hash(b), a) != 0);
    return;
  }
  if (b.type == Type::Array) {
    bool r = false;
    for (const Value& v : arr(b)->items)
      if (v.type == a.type && exactEqual(v, a)) { r = true; break; }
    a = Value::logical(r);
    return;
  }
  fail(a, b, 1109, "$");
}

void logicalNot(Value& a) {
  if (a.type == Type::Logical) { a.u.l = !a.u.l; return; }
  fail(a, a, 1077, ".NOT.", false);
}

void logicalAnd(Value& a, const Value& b, bool isAnd) {
  if (a.type == Type::Logical && b.type == Type::Logical) {
    // Both operands are already evaluated here, so no short-circuit happens in this function.
    a = Value::logical(isAnd ? (a.u.l && b.u.l) : (a.u.l || b.u.l));
    return;
  }
  fail(a, b, isAnd ? 1078 : 1079, isAnd ? ".AND." : ".OR.");
}

bool switchEq(const Value& a, const Value& b) {
  // Case values match numbers across Integer and Double by value; any other mismatch of types
  // never matches.
  if (a.isNumber() && b.isNumber()) return a.asDouble() == b.asDouble();
  if (a.type != b.type) return false;
  return exactEqual(a, b);
}

}  // namespace xb::ops

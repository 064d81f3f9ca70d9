// The shared pieces of the table utilities (db_util.h): argument reading,
// field matching, record copies between areas and value comparisons.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "db_util.h"
#include "rdd.h"
#include "rtl/value_ops.h"

namespace xb::rdd {

// If target has no native function, it runs through callFunction and its result is stored with
// c.ret. Otherwise the native function gets an inner context over the same arguments that writes
// straight into c's result slot. keepName gives that context the caller's symbol instead of the
// target's.
void forwardCall(Ctx& c, const char* target, bool keepName) {
  Symbol* s = findSymbol(target);
  if (!s || !s->native) {
    c.ret(callFunction(target, c.rawArgs(), c.argc()));
    return;
  }
  Ctx inner(c.rawArgs(), c.argc(), &c.result(), nullptr, keepName ? c.symbol() : s);
  s->native(inner);
}

WorkArea* areaByArg(const Value& v) {
  // A number selects the area with that number. A string is an alias, and an unknown alias (0)
  // gives nullptr. Any other value uses areaAt() with no argument.
  if (v.isNumber()) return areaAt((int)v.asInt());
  if (v.isString()) {
    int n = areaOfAlias(v.str());
    return n ? areaAt(n) : nullptr;
  }
  return areaAt();
}

// Names are trimmed and uppercased so they compare equal to stored field names. A non-array gives
// an empty list, which matchFields takes as all fields.
std::vector<std::string> fieldNames(const Value& list) {
  std::vector<std::string> out;
  if (ArrObj* a = arr(list))
    for (const Value& v : a->items)
      if (v.isString()) out.push_back(upperText(trimmedText(v.str())));
  return out;
}

// Yields (source index, target index) pairs in source order. With source fields A, B, C, a target
// holding C and A, and no names, the result is (0,1), (2,0).
std::vector<std::pair<int, int>> matchFields(const DbfTable& from, const DbfTable& to,
                                             const std::vector<std::string>& names) {
  std::vector<std::pair<int, int>> map;
  for (size_t i = 0; i < from.fields().size(); ++i) {
    const std::string& n = from.fields()[i].name;
    if (!names.empty()) {
      bool wanted = false;
      for (const std::string& w : names) wanted |= w == n;
      if (!wanted) continue;
    }
    int j = to.fieldIndex(n);
    if (j >= 0) map.emplace_back((int)i, j);
  }
  return map;
}

// A busy append sets the network flag without raising an error. A failure partway through leaves
// the appended record in place, since nothing here removes it.
bool appendCopy(WorkArea& src, WorkArea& dst, const std::vector<std::pair<int, int>>& map, bool withDeleted) {
  if (dst.table.readOnly()) {
    raiseDriver(dst, EG_READONLY, EDBF_READONLY, "", "Write not allowed");
    return false;
  }
  bool busy = false;
  if (!dst.table.append(busy)) {
    if (busy) netErr() = true;
    else if (!dst.table.takeRefused())   // a trigger's refusal ends the copy quietly
      raiseDriver(dst, EG_WRITE, EDBF_WRITE, "", "Write error", dst.table.lastOsError());
    return false;
  }
  // The new record is a real position, so neither bof nor eof can stay set.
  dst.bof = dst.eof = false;
  for (auto [i, j] : map)
    if (!putFieldChecked(dst, j, src.table.getField(i)) || requestPending()) return false;
  if (withDeleted && src.table.deleted()) dst.table.setDeleted(true);
  return true;
}

// Whether a table open in some area lives in the file `path`: writing a new
// table there would destroy it under that area.
bool fileInUse(const std::string& path) {
  char want[PATH_MAX];
  // A path that cannot be resolved names no existing file, so nothing open can be overwritten.
  if (!realpath(path.c_str(), want)) return false;
  for (int n = 1; n <= areaCount(); ++n) {
    char have[PATH_MAX];
    WorkArea* a = areaAt(n);
    // Paths are compared in resolved form, so relative spellings and links to the same file match.
    if (a && realpath(a->table.path().c_str(), have) && std::strcmp(have, want) == 0) return true;
  }
  return false;
}

WorkArea* createAndOpen(const std::string& file, std::vector<FieldDesc> fields, const std::string& driver,
                        const std::string& alias) {
  int home = currentArea();
  std::string path = tablePath(file, false);
  if (fileInUse(path)) {
    raiseCreateError(driver, path, EBUSY);
    return nullptr;
  }
  for (;;) {
    // Each try starts from a fresh copy of the field list. The loop ends only on success, on a
    // pending request, or when the error handler does not return true.
    std::vector<FieldDesc> f = fields;
    if (DbfTable::create(path, f, memoKindOf(driver))) break;
    Value r = raiseCreateError(driver, path, errno);
    if (requestPending() || !(r.isLogical() && r.asBool())) return nullptr;
  }
  WorkArea* a = openArea(true, driver, path, alias, false, false);
  // The area that was current on entry is selected again, and the new area is returned.
  selectArea(home);
  return a;
}

std::string driverOr(const Value& v, const std::string& fallback) {
  std::string d = v.isString() ? upperText(trimmedText(v.str())) : "";
  // For example, " dbfntx " becomes "DBFNTX" if that driver is known. Empty, non-string or unknown
  // values give fallback.
  return !d.empty() && knownRdd(d) ? d : fallback;
}

Value valueFromText(const FieldDesc& f, std::string_view text) {
  switch (f.type) {
    case 'N': case 'F': case 'I': {
      bool isInt = false;
      int64_t n = 0;
      double d = parseNumber(text, &isInt, &n);
      // For example, "12" in a field with no decimals gives an integer, while "12.5" there gives a
      // number kept at 0 decimals.
      if (f.dec == 0 && isInt) return Value::integer(n);
      return Value::number(d, 0, (uint16_t)f.dec);
    }
    case 'D': {
      std::string t = trimmedText(text);
      // The text is read as four year digits, two month digits and two day digits. Too short a
      // text, or any non-digit, gives the empty date 0.
      if (t.size() < 8) return Value::date(0);
      auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
          if (t[i] < '0' || t[i] > '9') return -1;
          v = v * 10 + (t[i] - '0');
        }
        return v;
      };
      int y = num(0, 4), m = num(4, 2), d = num(6, 2);
      return Value::date(y < 0 || m < 0 || d < 0 ? 0 : julianFromYmd(y, m, d));
    }
    case 'L': {
      std::string t = trimmedText(text);
      char ch = t.empty() ? ' ' : t[0];
      // Only T, t, Y or y as the first character gives true; blank text gives false.
      return Value::logical(ch == 'T' || ch == 't' || ch == 'Y' || ch == 'y');
    }
    default:
      return Value::string(std::string(text));
  }
}

Value blockArg(const Value& v) {
  if (v.isBlock()) return v;
  // A non-blank string is compiled into a block; anything else gives NIL.
  if (v.isString() && !trimmedText(v.str()).empty()) return callFunction("HB_MACROBLOCK", {v});
  return Value();
}

bool exactlyEqual(const Value& a, const Value& b) {
  // Strings compare byte for byte here, whatever the exact setting, unlike in lessThan. Values of
  // different kinds are unequal unless both are NIL.
  if (a.isString() && b.isString()) return a.str() == b.str();
  if (a.isNumber() && b.isNumber()) return a.asDouble() == b.asDouble();
  if (a.isDateTime() && b.isDateTime()) return a.u.dt.julian == b.u.dt.julian && a.u.dt.ms == b.u.dt.ms;
  if (a.isLogical() && b.isLogical()) return a.asBool() == b.asBool();
  return a.isNil() && b.isNil();
}

bool lessThan(const Value& a, const Value& b) {
  if (a.isString() && b.isString()) return rtl::compareStrings(a.str(), b.str(), settings().exact) < 0;
  if (a.isNumber() && b.isNumber()) return a.asDouble() < b.asDouble();
  if (a.isDateTime() && b.isDateTime())
    return a.u.dt.julian < b.u.dt.julian || (a.u.dt.julian == b.u.dt.julian && a.u.dt.ms < b.u.dt.ms);
  // False sorts before true. Mismatched kinds return false both ways, so neither counts as
  // smaller.
  if (a.isLogical() && b.isLogical()) return !a.asBool() && b.asBool();
  return false;
}

}  // namespace xb::rdd

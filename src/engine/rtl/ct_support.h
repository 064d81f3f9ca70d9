// Shared state and helpers of the CT library functions (ct_*.cpp): the
// library switches (CSETATMUPA, SETATLIKE, CSETARGERR) and the "count from
// the end unless given" argument rule most CT functions follow.
#pragma once

#include <string>
#include <vector>

#include "rtl/native_helpers.h"

namespace xb::rtl {
// The path of the entry that FILESEEK returned last; "" before any match or
// after the search ran out (ct_system.cpp).
std::string lastFileSeekMatch();
}  // namespace xb::rtl

namespace xb::rtl::ct {

struct CtState {
  bool atMultiPass = false;   // CSETATMUPA: matches of the AT family may overlap
  int atLikeMode = 0;         // SETATLIKE: 1 = the wildcard character matches anything
  char atLikeChar = '?';
  int argErrorMode = 0;       // CSETARGERR
};
CtState& state();

// A single character argument given as text (its first character) or as a
// character code; def when neither.
inline char charArg(const Ctx& c, int i, char def) {
  const Value& v = c.arg(i);
  if (v.isString() && v.strLen() > 0) return v.str()[0];
  if (v.isNumber()) return (char)(v.asInt() & 0xFF);
  return def;
}

// Start positions (0-based) of needle in hay after `ignore` characters, at
// most `limit` of them (0 = all), under CSETATMUPA and SETATLIKE
// (ct_strings.cpp).
std::vector<size_t> atOccurrences(const std::string& needle, const std::string& hay, size_t ignore, size_t limit);

// CSETREF: a function that changed a @ string returns .F. instead of it.
bool refSwitchOn();   // ct_misc.cpp
// The result of a function that changes its string argument i: written
// back through a @ argument, and returned unless CSETREF is on for it.
inline void retChanged(Ctx& c, int i, std::string s) {
  if (c.isByRef(i)) {
    c.store(i, Value::string(s));
    if (refSwitchOn()) return c.ret(Value::logical(false));
  }
  c.ret(Value::string(std::move(s)));
}

}  // namespace xb::rtl::ct

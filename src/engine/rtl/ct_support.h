// Shared state and helpers of the CT library functions (ct_*.cpp): the
// library switches (CSETATMUPA, SETATLIKE, CSETARGERR) and the "count from
// the end unless given" argument rule most CT functions follow.
#pragma once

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

}  // namespace xb::rtl::ct

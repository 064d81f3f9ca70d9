// Calling registered runtime functions from C++ tests: arguments as values,
// @ references through RefCell, and the last error raised captured by an
// error block that substitutes nil.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "vm/api.h"

namespace rtlb {

using xb::Value;

using nativetest::RefCell;
using nativetest::call;

inline Value S(const char* s) { return Value::string(s); }
inline Value S(const std::string& s) { return Value::string(s); }
inline Value N(int64_t n) { return Value::integer(n); }
inline Value L(bool b) { return Value::logical(b); }

inline Value arrayOf(std::vector<Value> items) {
  Value a = xb::newArray(items.size());
  for (size_t i = 0; i < items.size(); ++i) xb::arr(a)->items[i] = items[i];
  return a;
}

// Records the errors raised while it lives; each is answered with nil.
struct ErrorTrap {
  std::vector<Value> errors;
  Value previous;
  ErrorTrap() {
    previous = xb::errorBlock();
    xb::setErrorBlock(xb::newNativeBlock([this](xb::Ctx& c) { errors.push_back(c.arg(1)); }, "TEST"));
  }
  ~ErrorTrap() { xb::setErrorBlock(previous); }
  int64_t lastSubCode() const {
    return errors.empty() ? -1 : xb::sendMessage(errors.back(), "SUBCODE").asInt();
  }
  std::string lastDescription() const {
    return errors.empty() ? "" : xb::sendMessage(errors.back(), "DESCRIPTION").str();
  }
};

// The items of an array as a display text "a,b,c" (numbers without padding).
inline std::string join(const Value& a) {
  std::string s;
  if (!a.isArray()) return "<not an array>";
  bool first = true;
  for (const Value& v : xb::arr(a)->items) {
    if (!first) s += ',';
    first = false;
    if (v.isString()) s += v.str();
    else if (v.isNumber()) s += std::to_string(v.asInt());
    else if (v.isNil()) s += "nil";
    else if (v.isLogical()) s += v.asBool() ? ".T." : ".F.";
    else s += "?";
  }
  return s;
}

}  // namespace rtlb

// Calling the string, number, date and CT runtime functions from C++ tests:
// argument values, @ references, and an error trap that records every error
// raised (answered with nil) so argument errors can be checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "vm/api.h"

namespace rtla {

using xb::Value;

inline Value S(const std::string& s) { return Value::string(s); }
inline Value N(int64_t n) { return Value::integer(n); }
inline Value F(double d, int dec) { return Value::number(d, 0, (uint16_t)dec); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(xb::julianFromYmd(y, m, d)); }
inline Value Nil() { return Value(); }

using Ref = nativetest::RefCell;   // a @ argument
using nativetest::call;

// The result as text: strings as they are, other values as `?` prints them.
inline std::string text(const Value& v) { return v.isString() ? v.str() : xb::displayString(v); }
inline std::string dtos(const Value& v) { return call("DTOS", {v}).str(); }

struct ErrorTrap {
  std::vector<Value> errors;
  Value previous;
  ErrorTrap() {
    previous = xb::errorBlock();
    xb::setErrorBlock(xb::newNativeBlock([this](xb::Ctx& c) { errors.push_back(c.arg(1)); }, "TEST"));
  }
  ~ErrorTrap() { xb::setErrorBlock(previous); }
  std::string slot(const char* name) const {
    if (errors.empty()) return "<no error>";
    return text(xb::sendMessage(errors.back(), name));
  }
};

// Restores the date and number settings a test changes.
struct SettingsGuard {
  xb::Settings saved = xb::settings();
  ~SettingsGuard() { xb::settings() = saved; }
};

}  // namespace rtla

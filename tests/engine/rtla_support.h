// Calling the string, number, date and CT runtime functions from C++ tests:
// argument values, @ references, and an error trap that records every error
// raised (answered with nil) so argument errors can be checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/api.h"

namespace rtla {

using xb::Value;

inline Value S(const std::string& s) { return Value::string(s); }
inline Value N(int64_t n) { return Value::integer(n); }
inline Value F(double d, int dec) { return Value::number(d, 0, (uint16_t)dec); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(xb::julianFromYmd(y, m, d)); }
inline Value Nil() { return Value(); }

// A @ argument.
struct Ref {
  Value ref;
  explicit Ref(Value init = Value()) { ref = Value::fromObj(xb::Type::Ref, new xb::RefObj(std::move(init))); }
  const Value& get() const { return static_cast<xb::RefObj*>(ref.u.o)->v; }
};

inline Value call(const char* name, std::vector<Value> args = {}) {
  xb::Symbol* s = xb::findSymbol(name);
  EXPECT_TRUE(s && s->native) << name << " is not registered";
  Value ret;
  if (!s || !s->native) return ret;
  xb::Ctx c(args.data(), (int)args.size(), &ret, nullptr, s);
  s->native(c);
  return ret;
}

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

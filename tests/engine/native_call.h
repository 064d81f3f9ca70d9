// Calling a registered native function directly, as the runtime tests do: a
// Ctx over the given arguments, the result returned.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "vm/api.h"

namespace nativetest {

using xb::Value;

// A @ argument: the cell the function writes through.
struct RefCell {
  Value ref;
  explicit RefCell(Value init = Value()) { ref = Value::fromObj(xb::Type::Ref, new xb::RefObj(std::move(init))); }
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

}  // namespace nativetest

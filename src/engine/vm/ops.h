// Operators on values with the reference engine's results and errors. Each
// function leaves its result in `a` (the left operand's stack slot); an error
// goes through the error block, whose value substitutes the result.
#pragma once

#include "value.h"

namespace xb::ops {

void plus(Value& a, const Value& b);
void minus(Value& a, const Value& b);
void mult(Value& a, const Value& b);
void divide(Value& a, const Value& b);
void modulus(Value& a, const Value& b);
void power(Value& a, const Value& b);
void negate(Value& a);
void inc(Value& a);
void dec(Value& a);
// Comparisons: kind is one of the codes below.
enum Cmp { kEq, kExactEq, kNe, kLt, kLe, kGt, kGe };
void compare(Value& a, const Value& b, Cmp kind);
void instring(Value& a, const Value& b);
void logicalNot(Value& a);
void logicalAnd(Value& a, const Value& b, bool isAnd);
bool switchEq(const Value& a, const Value& b);
// String comparison with SET EXACT rules (exact: == semantics).
int strCompare(const std::string& a, const std::string& b, bool exact);
// Plain equality used by == for arrays in $ and the like.
bool exactEqual(const Value& a, const Value& b);

}  // namespace xb::ops

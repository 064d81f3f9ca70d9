// Errors that a runtime function raises without offering substitution: the
// error block may look at them (description, operation = the function's
// name, the call's arguments, subcode) but whatever it returns is not taken
// as the function's result. Array, hash, SET and file functions raise their
// argument errors this way.
#pragma once

#include "vm/api.h"

namespace xb::rtl {

inline void plainError(Ctx& c, int genCode, int subCode, const char* op = nullptr) {
  ErrorSpec e;
  e.genCode = genCode;
  e.subCode = subCode;
  e.operation = op ? op : c.name();
  e.args = c.argsArray();
  raiseError(e);
}

inline void plainArgError(Ctx& c, int subCode, const char* op = nullptr) { plainError(c, EG_ARG, subCode, op); }

}  // namespace xb::rtl

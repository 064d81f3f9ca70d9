// The constant expressions of #if and #elif.
#pragma once

#include <vector>

#include "token.h"

namespace xb::pp {

// Evaluates toks (defines already replaced, defined() already decided).
// Returns false when the text is not a valid constant expression.
bool evalConstant(const std::vector<Token>& toks, bool& value);

}  // namespace xb::pp

// The shipped language modules as raw text tables: kLangItemCount entries
// each, English first; a null entry stands for the English text.
#pragma once

#include <cstddef>

#include "rtl/lang_module.h"

namespace xb::rtl {

// Table i of the shipped modules, nullptr past the last one.
const char* const* shippedLanguage(size_t i);

}  // namespace xb::rtl

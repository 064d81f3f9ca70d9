// Comparisons and deep copies of script values for the array and hash functions.
//
// String equality follows the language's `=`: with exact matching off, the
// right-hand text only has to be a prefix of the left-hand one ("abc" = "ab"
// and "abc" = "" hold); with it on, trailing blanks are ignored on both sides.
// The default sort order compares values of one kind naturally and orders
// values of different kinds by a fixed rank (arrays, blocks, strings,
// logicals, dates, numbers, nil).
#pragma once

#include <string_view>

#include "vm/value.h"

namespace xb::rtl {

// <0, 0, >0 in byte order under the language's string comparison rules.
int compareStrings(std::string_view a, std::string_view b, bool exact);
// Whether an array element matches a searched value (ASCAN without a block).
bool scanMatches(const Value& item, const Value& wanted, bool exact);
// The default "a sorts before b" of ASORT.
bool sortsBefore(const Value& a, const Value& b);
// Deep copy of arrays and hashes (ACLONE, HB_HCLONE): nested arrays and hashes
// are copied, shared parts and cycles stay shared within the copy; objects and
// other values are not copied. The outer value is copied even when it is an
// object. Beyond 10,000 levels of nesting the inner parts are shared.
Value cloneDeep(const Value& v);

}  // namespace xb::rtl

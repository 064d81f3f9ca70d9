// Index keys as bytes: a key value (string, number, date, logical) becomes a
// fixed-length byte string whose plain byte order is the order of the values.
// The two file families encode numbers and dates differently: the NTX family
// keeps them as text (digits, dates as YYYYMMDD), the compact family as
// eight-byte sortable doubles.
#pragma once

#include <cstdint>
#include <string>

#include "../vm/value.h"

namespace xb::rdd {

enum class IndexFormat { Ntx, Cdx };

struct KeyShape {
  char type = 'C';   // C N D L
  int len = 0;
  int dec = 0;
};

// The shape of the keys an expression value gives; false for a value that
// cannot be a key (nil, array, block...).
bool keyShapeOf(const Value& v, IndexFormat fmt, KeyShape& out);
// The full key of a value of the order's type; false when the type differs.
bool encodeKey(const Value& v, const KeyShape& shape, IndexFormat fmt, std::string& out);
// A search key: strings may be shorter than the key (a prefix search).
bool encodeSeekKey(const Value& v, const KeyShape& shape, IndexFormat fmt, std::string& out);
// The value back from a stored key (ORDKEYVAL, scopes).
Value decodeKey(const std::string& key, const KeyShape& shape, IndexFormat fmt);

}  // namespace xb::rdd

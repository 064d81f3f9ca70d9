// Hash tables: insertion-ordered pairs with an index for lookups.
// Valid keys are strings, numbers, dates, timestamps and pointers; 1 and 1.0 are
// one key. Case-insensitive matching (hb_HSetCaseMatch .F.) compares strings
// without letter case. Implemented in vm/hash.cpp; the HB_H* functions of the
// runtime library build on these calls.
#pragma once

#include "value.h"

namespace xb::hashes {

enum Flags : uint32_t {
  kAutoAdd = 1,        // h[ k ] := v adds missing keys (default on)
  kIgnoreCase = 2,     // hb_HSetCaseMatch( h, .F. )
  kBinary = 4,
  kKeepOrder = 8,      // default on
  kAutoAddAccess = 16, // reading a missing key adds it with the default value
};

Value newHash();
bool validKey(const Value& key);
// 1-based position of a key, 0 when absent.
size_t find(const HashObj* h, const Value& key);
// Value of a key, nullptr when absent.
Value* get(HashObj* h, const Value& key);
// Value slot of a key, added at the end when absent.
Value& set(HashObj* h, const Value& key);
bool remove(HashObj* h, const Value& key);
void removeAt(HashObj* h, size_t pos);     // 1-based
void sort(HashObj* h);                     // by key
Value clone(const HashObj* h);             // shallow copy of pairs, same flags
void rebuildIndex(HashObj* h);             // after editing pairs directly

}  // namespace xb::hashes

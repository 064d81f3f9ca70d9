// The cipher of encrypted tables and of SX_ENCRYPT strings: a password (its
// first eight bytes count) is a Blowfish key, and the data is XORed with a
// key stream of blocks E(nonce, counter). Tables use the record number as
// nonce, so equal records do not look alike; strings use one fixed nonce.
// Encrypting and decrypting are the same operation and keep the length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/blowfish.h"

namespace xb::rdd {

class RecordCipher {
 public:
  // The key of a password: its first eight bytes, zero padded; "" for "".
  static std::string keyOf(std::string_view password);
  // A shared cipher for a key (the last few are kept: key set-up is slow).
  static std::shared_ptr<const RecordCipher> forKey(const std::string& key8);

  explicit RecordCipher(const std::string& key8);
  const std::string& key() const { return key_; }
  void apply(uint32_t nonce, char* p, size_t n) const;
  // The value a table stores to recognise its key (never 0).
  uint32_t check() const;

  static constexpr uint32_t kStringNonce = 0xFFFFFFFFu;

 private:
  rtl::Blowfish bf_;
  std::string key_;
};

}  // namespace xb::rdd

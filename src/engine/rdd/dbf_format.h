// The on-disk form of a DBF table: the 32-byte file header, the 32-byte field
// descriptors, the 0x0D terminator, then fixed-size records (one delete-flag
// byte and the fields side by side) and a 0x1A end-of-file byte.
//
// Field kinds written here: C (text, length up to 65535 with the high byte in
// the decimals byte, as Clipper does), N (right-aligned decimal text), D
// (YYYYMMDD), L (T/F) and M (the memo block number as 10 digits). Read as
// well: F (like N) and I (4-byte little-endian integer).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xb::rdd {

// Version bytes of the first header byte.
constexpr uint8_t kDbfPlain = 0x03;     // no memo
constexpr uint8_t kDbfWithDbt = 0x83;   // dBASE III memo file (.dbt)
constexpr uint8_t kDbfWithFpt = 0xF5;   // FoxPro-style memo file (.fpt)

constexpr size_t kHeaderSize = 32;
constexpr size_t kFieldDescSize = 32;

struct FieldDesc {
  std::string name;     // upper case, at most 10 characters
  char type = 'C';
  uint32_t len = 0;
  uint32_t dec = 0;
  uint32_t offset = 0;  // in the record, after the delete flag
};

struct DbfHeader {
  uint8_t version = kDbfPlain;
  int year = 0, month = 0, day = 0;   // last update
  uint32_t recCount = 0;
  uint16_t headerLen = 0;
  uint16_t recordLen = 0;
  std::vector<FieldDesc> fields;
};

// Parses header and field descriptors; false (with a reason) on a damaged
// header. `bytes` holds at least headerLen bytes or everything there is.
bool parseHeader(std::string_view bytes, DbfHeader& h, std::string* why = nullptr);
// Lays out a new table's header (offsets, lengths, terminator and one pad
// byte); `fields` must already be validated.
std::string buildHeader(DbfHeader& h);
// The seven bytes at offset 1: update date and record count.
std::string buildCountBytes(const DbfHeader& h);

// Normalises a field definition for a new table: name upper case and cut to
// 10, fixed lengths for D, L and M. False when the kind or size is not valid.
bool normaliseField(FieldDesc& f);

// A number as fixed-point text with `dec` decimals, rounded half away from
// zero on its shortest decimal form (so 12.345 gives "12.35").
std::string formatFixed(double v, int dec);
// The value of a numeric field's text: blanks and garbage read as 0.
double parseNumber(std::string_view text, bool* isInteger = nullptr, int64_t* asInt = nullptr);

}  // namespace xb::rdd

// Language modules: the message tables behind CMONTH, CDOW, NATIONMSG, the
// yes/no letters and the descriptions of run-time errors. A module is a
// fixed list of texts addressed by one index (identification, months, days,
// national messages, error descriptions, internal errors, short texts); one
// module is selected at a time, and the VM's error descriptions follow it.
// English is the built-in module; the others are kept as UTF-8 text and
// HB_LANGNEW can make a copy translated to another code page.
#pragma once

#include <string>

namespace xb::rtl {

enum LangItem {
  kLangId = 0, kLangName = 1, kLangNameNative = 2, kLangRfcId = 3, kLangCodepage = 4, kLangVersion = 5,
  kLangMonth = 6,      // 12 month names
  kLangDay = 18,       // 7 day names, Sunday first
  kLangNatMsg = 25,    // 13 national messages
  kLangErrDesc = 38,   // 51 error descriptions, by generic code
  kLangErrIntr = 89,   // 26 internal error texts
  kLangText = 115,     // date format, yes letter, no letter
  kLangItemCount = 118
};

// Item `index` of the selected language ("" out of range).
const std::string& langItem(int index);
// Month 1..12 and day 1..7 (Sunday = 1) of the selected language; "" otherwise.
std::string langMonthName(int month);
std::string langDayName(int day);
// The selected language's ID ("en" at start).
std::string langCurrentId();

}  // namespace xb::rtl

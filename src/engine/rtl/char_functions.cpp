// Character functions: CHR/ASC, letter case (UPPER, LOWER, HB_ASCII*) and
// the character class tests (ISALPHA, ISDIGIT, ISUPPER, ISLOWER).
//
// The engine's code page orders bytes as they are and knows the ASCII
// letters only, so case changes and class tests touch A-Z and a-z alone.
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

void fnChr(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, 1104);
  char ch = (char)(intArg(c, 1, 0) & 0xFF);
  c.ret(Value::string(std::string(1, ch)));
}

void fnAsc(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1107);
  const std::string& s = c.arg(1).str();
  c.ret(intValue(s.empty() ? 0 : (unsigned char)s[0]));
}

void caseChange(Ctx& c, bool upper, int subCode) {
  if (!c.arg(1).isString()) {
    if (subCode) return argError(c, subCode);
    return c.ret(Value::string(""));
  }
  std::string s = c.arg(1).str();
  for (auto& ch : s) ch = upper ? upperAscii(ch) : lowerAscii(ch);
  c.ret(Value::string(std::move(s)));
}

void fnUpper(Ctx& c) { caseChange(c, true, 1102); }
void fnLower(Ctx& c) { caseChange(c, false, 1103); }
void fnAsciiUpper(Ctx& c) { caseChange(c, true, 0); }
void fnAsciiLower(Ctx& c) { caseChange(c, false, 0); }

// The class test of the first character; .F. for an empty text or a value
// that is not a string.
template <bool (*Test)(unsigned char)>
void firstCharIs(Ctx& c) {
  const Value& v = c.arg(1);
  c.ret(Value::logical(v.isString() && v.strLen() > 0 && Test((unsigned char)v.str()[0])));
}

bool isAlphaCh(unsigned char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool isDigitCh(unsigned char ch) { return ch >= '0' && ch <= '9'; }
bool isUpperCh(unsigned char ch) { return ch >= 'A' && ch <= 'Z'; }
bool isLowerCh(unsigned char ch) { return ch >= 'a' && ch <= 'z'; }

const FuncDef kCharFunctions[] = {
    {"CHR", fnChr},
    {"ASC", fnAsc},
    {"UPPER", fnUpper},
    {"LOWER", fnLower},
    {"HB_ASCIIUPPER", fnAsciiUpper},
    {"HB_ASCIILOWER", fnAsciiLower},
    {"ISALPHA", firstCharIs<isAlphaCh>},
    {"ISDIGIT", firstCharIs<isDigitCh>},
    {"ISUPPER", firstCharIs<isUpperCh>},
    {"ISLOWER", firstCharIs<isLowerCh>},
    {"HB_ASCIIISALPHA", firstCharIs<isAlphaCh>},
    {"HB_ASCIIISDIGIT", firstCharIs<isDigitCh>},
    {"HB_ASCIIISUPPER", firstCharIs<isUpperCh>},
    {"HB_ASCIIISLOWER", firstCharIs<isLowerCh>},
};

}  // namespace

XB_REGISTER("", kCharFunctions);

}  // namespace xb::rtl

// TRANSFORM( value, picture ): a value as text shaped by a picture.
//
// A picture is an optional function part ("@" and letters, ended by a blank)
// and a template. Functions: ! (upper case), R (template literals are
// inserted, not written over the text), Z (zero as blanks), B (left
// aligned), E (European: point and comma swapped, dates dd/mm/yy), ( and X
// and C (negative in parentheses, " DB", positive " CR"), L (leading zeros),
// D (date by SET DATE), S<n> (at most n characters). Template characters:
// for text A N X 9 # L Y ! take one character each; for numbers 9 # $ * hold
// digits, "," groups thousands, "." marks the decimals; for logicals L and
// Y. Any other character is a literal.
#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

struct Picture {
  bool upper = false, insert = false, zeroBlank = false, left = false, euro = false;
  bool parens = false, debit = false, credit = false, leadZero = false;
  size_t maxWidth = 0;
  std::string tmpl;
};

Picture parsePicture(const std::string& pic) {
  Picture p;
  size_t i = 0;
  if (!pic.empty() && pic[0] == '@') {
    i = 1;
    while (i < pic.size() && pic[i] != ' ') {
      char f = upperAscii(pic[i]);
      switch (f) {
        case '!': p.upper = true; break;
        case 'R': p.insert = true; break;
        case 'Z': p.zeroBlank = true; break;
        case 'B': p.left = true; break;
        case 'E': p.euro = true; break;
        case '(': p.parens = true; break;
        case 'X': p.debit = true; break;
        case 'C': p.credit = true; break;
        case 'L': case '0': p.leadZero = true; break;
        case 'S': {
          size_t n = 0;
          while (i + 1 < pic.size() && pic[i + 1] >= '0' && pic[i + 1] <= '9') n = n * 10 + (size_t)(pic[++i] - '0');
          p.maxWidth = n;
          break;
        }
        default: break;
      }
      ++i;
    }
    if (i < pic.size()) ++i;   // the blank after the functions
  }
  p.tmpl = pic.substr(std::min(i, pic.size()));
  return p;
}

bool isTextMask(char ch) {
  switch (ch) {
    case 'A': case 'N': case 'X': case '9': case '#': case '!': case 'L': case 'Y':
    case 'a': case 'n': case 'x': case 'l': case 'y': return true;
    default: return false;
  }
}

std::string transformText(const std::string& s, const Picture& p) {
  std::string out;
  if (p.tmpl.empty()) {
    out = s;
    if (p.upper)
      for (auto& ch : out) ch = upperAscii(ch);
  } else {
    size_t k = 0;
    for (size_t t = 0; t < p.tmpl.size() && k < s.size(); ++t) {
      char m = p.tmpl[t];
      if (isTextMask(m)) {
        char ch = s[k++];
        if (m == '!' || p.upper) ch = upperAscii(ch);
        out += ch;
      } else {
        out += m;
        if (!p.insert) ++k;
      }
    }
  }
  if (p.maxWidth && out.size() > p.maxWidth) out.resize(p.maxWidth);
  return out;
}

bool isDigitSlot(char ch) { return ch == '9' || ch == '#' || ch == '$' || ch == '*'; }

std::string applyNumberFunctions(std::string s, const Value& v, const Picture& p, bool negative) {
  double d = v.asDouble();
  if (p.leadZero) {
    for (auto& ch : s) {
      if (ch != ' ') break;
      ch = '0';
    }
  }
  if (p.zeroBlank && d == 0.0) s.assign(s.size(), ' ');
  if (p.left) {
    size_t i = s.find_first_not_of(' ');
    size_t n = s.size();
    s = i == std::string::npos ? std::string() : s.substr(i);
    s.resize(n, ' ');
  }
  if (negative && p.parens) {
    if (!s.empty() && s[0] == ' ') s = "(" + s.substr(1) + ")";
    else s = "(" + s + ")";
  }
  if (negative && p.debit) s += " DB";
  if (!negative && d > 0 && p.credit) s += " CR";
  if (p.euro) {
    for (auto& ch : s) ch = ch == '.' ? ',' : ch == ',' ? '.' : ch;
  }
  return s;
}

std::string transformNumber(const Value& v, const Picture& p) {
  bool negative = v.asDouble() < 0;
  bool signAside = negative && (p.parens || p.debit);
  Value shown = v;
  if (signAside) shown = v.isInteger() ? Value::integer(-v.u.i, v.width) : Value::number(-v.u.d, v.width, v.dec);
  if (p.tmpl.empty()) return applyNumberFunctions(numberToString(shown), v, p, negative);

  const std::string& t = p.tmpl;
  size_t point = t.find('.');
  int nInt = 0, nDec = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (!isDigitSlot(t[i])) continue;
    if (point == std::string::npos || i < point) ++nInt;
    else ++nDec;
  }
  if (nInt + nDec == 0) return applyNumberFunctions(t, v, p, negative);
  int width = nInt + (nDec ? nDec + 1 : 0);
  std::string s = numberToString(shown, width, nDec);
  std::string out;
  if (s.find('*') != std::string::npos) {
    for (char ch : t) out += ch == '.' ? '.' : (isDigitSlot(ch) || ch == ',') ? '*' : ch;
    return out;
  }
  std::string intStr = s.substr(0, (size_t)nInt);
  std::string decStr = nDec ? s.substr((size_t)nInt + 1) : std::string();
  size_t ki = 0, kd = 0;
  char lastFill = ' ';
  bool digitSeen = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char m = t[i];
    bool inDec = point != std::string::npos && i > point;
    if (i == point) {
      out += '.';
    } else if (isDigitSlot(m)) {
      char ch = inDec ? (kd < decStr.size() ? decStr[kd++] : '0') : (ki < intStr.size() ? intStr[ki++] : ' ');
      if (ch == ' ' && !inDec) {
        if (m == '$' || m == '*') ch = m;
        lastFill = ch;
      } else if (ch != ' ') {
        digitSeen = digitSeen || (ch >= '0' && ch <= '9');
      }
      out += ch;
    } else if (m == ',' && !inDec) {
      out += digitSeen ? ',' : lastFill;
    } else {
      out += m;
    }
  }
  return applyNumberFunctions(out, v, p, negative);
}

std::string transformLogical(bool b, const Picture& p) {
  if (p.tmpl.empty()) return b ? "T" : "F";
  std::string out;
  for (char m : p.tmpl) {
    char u = upperAscii(m);
    if (u == 'L' || m == '#') out += b ? 'T' : 'F';
    else if (u == 'Y') out += b ? 'Y' : 'N';
    else out += m;
  }
  return out;
}

std::string transformDate(int32_t julian, const Picture& p) {
  if (p.euro) return dateWithFormat(julian, settings().century ? "dd/mm/yyyy" : "dd/mm/yy");
  return dateToString(julian);
}

void fnTransform(Ctx& c) {
  const Value& v = c.arg(1);
  const Value& pic = c.arg(2);
  if (!pic.isString() && !pic.isNil()) return argError(c, 1122);
  Picture p = parsePicture(pic.str());
  std::string out;
  if (v.isString()) out = transformText(v.str(), p);
  else if (v.isNumber()) out = transformNumber(v, p);
  else if (v.isLogical()) out = transformLogical(v.u.l, p);
  else if (v.isDate()) out = transformDate(v.u.dt.julian, p);
  else if (v.isTimestamp()) out = displayString(v);
  else if (v.isNil()) out = "";
  else return argError(c, 1122);
  c.ret(Value::string(std::move(out)));
}

const FuncDef kTransformFunctions[] = {
    {"TRANSFORM", fnTransform},
};

}  // namespace

XB_REGISTER("", kTransformFunctions);

}  // namespace xb::rtl

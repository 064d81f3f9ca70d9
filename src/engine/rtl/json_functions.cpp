// JSON: HB_JSONENCODE( value [, lHuman | nIndent ] ) and
// HB_JSONDECODE( text [, @value ] ).
//
// Encoding: nil null, logicals true/false, numbers with their decimals,
// strings with JSON escapes (bytes from 0x80 up are passed through), dates as
// "YYYYMMDD", timestamps as "YYYY-MM-DD HH:MM:SS.fff", arrays as lists,
// hashes as objects (keys as text), anything else (and a container inside
// itself) null. Human form indents
// each level by the given number of blanks (2 for .T.).
// Decoding: objects become hashes in their order, integers integer numbers,
// other numbers floating ones with the decimals written; invalid text nil.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cctype>
#include <algorithm>
#include <string>
#include <vector>

#include "vm/api.h"
#include "vm/hash.h"

namespace xb {
namespace {

// Nesting limit used by both directions: the encoder writes null past it and the decoder fails.
constexpr int kMaxDepth = 1000;

void encodeString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char ch : s) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (ch < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", ch);
          out += buf;
        } else {
          out += (char)ch;
        }
    }
  }
  out += '"';
}

// Integers print exactly. A double with decimals set prints that many digits (3.5 with 2 decimals
// gives "3.50"). A whole double below 1e15 prints without a point ("7"), and any other double uses
// %.15g ("0.1"). NaN and infinities become null because JSON has no form for them.
std::string numberText(const Value& v) {
  if (v.isInteger()) return std::to_string(v.u.i);
  double d = v.u.d;
  if (!std::isfinite(d)) return "null";
  char buf[64];
  if (v.dec > 0) snprintf(buf, sizeof buf, "%.*f", (int)v.dec, d);
  else if (d == std::floor(d) && std::fabs(d) < 1e15) snprintf(buf, sizeof buf, "%.0f", d);
  else snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

struct Encoder {
  std::string out;
  int indent = 0;
  std::vector<GcObj*> open;  // containers being written: a cycle writes null
  // Linear search of the containers still open on the current path. Only a container nested inside
  // itself is refused; the same array listed twice side by side is written twice, because each
  // visit ends with pop_back.
  bool entering(const Value& v) {
    for (GcObj* o : open)
      if (o == v.u.o) return false;
    open.push_back(v.u.o);
    return true;
  }
  // With indent 0 nothing is added, which gives compact output; otherwise it adds a newline and
  // level*indent blanks.
  void newline(int level) {
    if (!indent) return;
    out += '\n';
    out.append((size_t)(level * indent), ' ');
  }
  void value(const Value& v, int level) {
    if (level > kMaxDepth) { out += "null"; return; }
    switch (v.type) {
      case Type::Logical: out += v.u.l ? "true" : "false"; return;
      case Type::Integer: case Type::Double: out += numberText(v); return;
      case Type::String: encodeString(out, v.str()); return;
      case Type::Date: {
        int y, m, d;
        char buf[16];
        // An empty date (julian 0) is written as "".
        if (v.u.dt.julian == 0) { out += "\"\""; return; }
        ymdFromJulian(v.u.dt.julian, y, m, d);
        snprintf(buf, sizeof buf, "\"%04d%02d%02d\"", y, m, d);
        out += buf;
        return;
      }
      case Type::Timestamp: {
        int y, m, d;
        char buf[40];
        ymdFromJulian(v.u.dt.julian, y, m, d);
        // ms counts milliseconds since midnight: 45296789 gives 12:34:56.789.
        int ms = v.u.dt.ms;
        snprintf(buf, sizeof buf, "\"%04d-%02d-%02d %02d:%02d:%02d.%03d\"", y, m, d, ms / 3600000, ms / 60000 % 60,
                 ms / 1000 % 60, ms % 1000);
        out += buf;
        return;
      }
      case Type::Array: {
        // An array that is an object is written as null, just like a cycle.
        if (v.isObject() || !entering(v)) { out += "null"; return; }
        const auto& items = arr(v)->items;
        out += '[';
        for (size_t i = 0; i < items.size(); ++i) {
          if (i) out += ',';
          newline(level + 1);
          value(items[i], level + 1);
        }
        // Empty containers print as "[]" or "{}" with no newline inside.
        if (!items.empty()) newline(level);
        out += ']';
        open.pop_back();
        return;
      }
      case Type::Hash: {
        if (!entering(v)) { out += "null"; return; }
        const auto& pairs = hash(v)->pairs;
        out += '{';
        for (size_t i = 0; i < pairs.size(); ++i) {
          if (i) out += ',';
          newline(level + 1);
          const Value& k = pairs[i].first;
          // Keys are always quoted because JSON keys must be strings. Numeric keys use the same
          // text as number values, and keys of other types use their display form.
          encodeString(out, k.isString() ? k.str() : k.isNumber() ? numberText(k) : displayString(k));
          out += indent ? ": " : ":";
          value(pairs[i].second, level + 1);
        }
        if (!pairs.empty()) newline(level);
        out += '}';
        open.pop_back();
        return;
      }
      default: out += "null"; return;
    }
  }
};

void fnJsonEncode(Ctx& c) {
  Encoder e;
  // .T. means an indent of 2 and a positive number is capped at 16. Anything else keeps the output
  // compact.
  if (c.arg(2).isLogical() && c.arg(2).asBool()) e.indent = 2;
  else if (c.arg(2).isNumber() && c.arg(2).asInt() > 0) e.indent = (int)std::min<int64_t>(c.arg(2).asInt(), 16);
  e.value(c.arg(1), 0);
  c.ret(Value::string(std::move(e.out)));
}

// s refers to the caller's text, which must outlive the decoder, and p is the read position. Once
// bad is set, every caller up the recursion returns nil.
struct Decoder {
  const std::string& s;
  size_t p = 0;
  bool bad = false;
  explicit Decoder(const std::string& t) : s(t) {}
  void ws() {
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r')) ++p;
  }
  // Matches a keyword at p without checking what follows it, so "trueX" reads as true and leaves
  // "X" for the caller, which then fails.
  bool lit(const char* w) {
    size_t n = strlen(w);
    if (s.compare(p, n, w) != 0) return false;
    p += n;
    return true;
  }
  // Standard UTF-8 lengths: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, and 4 above that.
  void utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) out += (char)cp;
    else if (cp < 0x800) { out += (char)(0xC0 | (cp >> 6)); out += (char)(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
      out += (char)(0xE0 | (cp >> 12)); out += (char)(0x80 | ((cp >> 6) & 0x3F)); out += (char)(0x80 | (cp & 0x3F));
    } else {
      out += (char)(0xF0 | (cp >> 18)); out += (char)(0x80 | ((cp >> 12) & 0x3F));
      out += (char)(0x80 | ((cp >> 6) & 0x3F)); out += (char)(0x80 | (cp & 0x3F));
    }
  }
  // Advances p even when a digit is bad; callers then fail, or restore p themselves.
  bool hex4(uint32_t& v) {
    if (p + 4 > s.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char ch = s[p++];
      v <<= 4;
      if (ch >= '0' && ch <= '9') v |= (uint32_t)(ch - '0');
      else if (ch >= 'a' && ch <= 'f') v |= (uint32_t)(ch - 'a' + 10);
      else if (ch >= 'A' && ch <= 'F') v |= (uint32_t)(ch - 'A' + 10);
      else return false;
    }
    return true;
  }
  // Raw control bytes inside the quotes are accepted as they are. An unknown escape or a missing
  // closing quote makes the string fail.
  bool str(std::string& out) {
    if (p >= s.size() || s[p] != '"') return false;
    ++p;
    while (p < s.size()) {
      char ch = s[p++];
      if (ch == '"') return true;
      if (ch != '\\') { out += ch; continue; }
      if (p >= s.size()) return false;
      char e = s[p++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s.compare(p, 2, "\\u") == 0) {
            size_t keep = p;
            p += 2;
            uint32_t lo;
            if (hex4(lo) && lo >= 0xDC00 && lo < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            else p = keep;
          }
          utf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  // Scans the sign, digits, fraction and exponent loosely, with leading zeros allowed. Text
  // without '.' or an exponent and shorter than 19 characters fits in 64 bits, so it becomes an
  // integer; longer integers become doubles with 0 decimals. "1.250" gives 1.25 with 3 decimals.
  Value number() {
    size_t start = p;
    if (p < s.size() && s[p] == '-') ++p;
    while (p < s.size() && isdigit((unsigned char)s[p])) ++p;
    bool isFloat = false;
    int decimals = 0;
    if (p < s.size() && s[p] == '.') {
      isFloat = true;
      ++p;
      while (p < s.size() && isdigit((unsigned char)s[p])) { ++p; ++decimals; }
    }
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
      isFloat = true;
      ++p;
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
      while (p < s.size() && isdigit((unsigned char)s[p])) ++p;
    }
    std::string t = s.substr(start, p - start);
    if (t.empty() || t == "-") { bad = true; return Value(); }
    if (!isFloat && t.size() < 19) return Value::integer(std::strtoll(t.c_str(), nullptr, 10));
    return Value::number(std::strtod(t.c_str(), nullptr), 0, (uint16_t)decimals);
  }
  Value value(int depth) {
    ws();
    // Input that is empty or used up, and nesting deeper than kMaxDepth, both fail.
    if (p >= s.size() || depth > kMaxDepth) { bad = true; return Value(); }
    char ch = s[p];
    if (ch == '{') {
      ++p;
      Value h = hashes::newHash();
      ws();
      if (p < s.size() && s[p] == '}') { ++p; return h; }
      for (;;) {
        ws();
        std::string key;
        if (!str(key)) { bad = true; return Value(); }
        ws();
        if (p >= s.size() || s[p] != ':') { bad = true; return Value(); }
        ++p;
        Value v = value(depth + 1);
        if (bad) return Value();
        // A repeated key overwrites the earlier value.
        hashes::set(hash(h), Value::string(key)) = v;
        ws();
        if (p < s.size() && s[p] == ',') { ++p; continue; }
        if (p < s.size() && s[p] == '}') { ++p; return h; }
        bad = true;
        return Value();
      }
    }
    if (ch == '[') {
      ++p;
      Value a = newArray(0);
      ws();
      if (p < s.size() && s[p] == ']') { ++p; return a; }
      for (;;) {
        Value v = value(depth + 1);
        if (bad) return Value();
        arr(a)->items.push_back(std::move(v));
        ws();
        if (p < s.size() && s[p] == ',') { ++p; continue; }
        if (p < s.size() && s[p] == ']') { ++p; return a; }
        bad = true;
        return Value();
      }
    }
    if (ch == '"') {
      std::string t;
      if (!str(t)) { bad = true; return Value(); }
      return Value::string(std::move(t));
    }
    // Keywords are tried before numbers. A leading '-' or digit is the only other start that is
    // accepted.
    if (lit("true")) return Value::logical(true);
    if (lit("false")) return Value::logical(false);
    if (lit("null")) return Value();
    if (ch == '-' || isdigit((unsigned char)ch)) return number();
    bad = true;
    return Value();
  }
};

// HB_JSONDECODE( text ) -> value; with @value as second argument the value
// is stored there and the number of bytes read is returned (0 on error).
void fnJsonDecode(Ctx& c) {
  const std::string& t = c.arg(1).str();
  Decoder d(t);
  Value v = d.value(0);
  // In the by-reference form the count is p right after the value, before any trailing blanks, and
  // text after the value is not checked: "[1] x" stores {1} and returns 3.
  if (c.isByRef(2)) {
    c.store(2, d.bad ? Value() : v);
    c.ret(Value::integer(d.bad ? 0 : (int64_t)d.p));
    return;
  }
  // Otherwise only blanks may follow the value. Any other trailing text, or any error, returns
  // nil.
  d.ws();
  if (!d.bad && d.p == t.size()) c.ret(std::move(v));
}

const FuncDef kJsonFunctions[] = {
    {"HB_JSONENCODE", fnJsonEncode},
    {"HB_JSONDECODE", fnJsonDecode},
};

}  // namespace
XB_REGISTER("rtl_json", kJsonFunctions);
}  // namespace xb

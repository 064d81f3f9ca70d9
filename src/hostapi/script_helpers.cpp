// Shared helpers of the host code: calls into the engine, the text rules of
// the language's trimming functions, and the life of helper Qt objects.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <cstdlib>

#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"

namespace xb::app {

Value send(const Value& obj, std::string_view msg, std::initializer_list<Value> args) {
  return sendMessage(obj, msg, args.begin(), (int)args.size());
}

Value call(std::string_view fn, std::initializer_list<Value> args) {
  return callFunction(fn, args.begin(), (int)args.size());
}

static bool isLeadingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strips spaces, tabs, CRs and LFs from the left but only plain spaces from the right. For
// example, "\t a \n" becomes "a \n", because the trailing LF stops the right-hand loop.
std::string allTrim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isLeadingSpace(s[b])) ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Only plain spaces are removed, so "ab \t" comes back unchanged; an empty or all-space input
// gives "".
std::string trimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

// Nil counts as blank, any non-string value does not, and an empty string is blank because the
// loop finds nothing to reject.
bool isBlankText(const Value& v) {
  if (v.isNil()) return true;
  if (!v.isString()) return false;
  for (char c : v.str())
    if (!isLeadingSpace(c)) return false;
  return true;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position without advancing `pos`, so the text is returned
  // as it is.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  // Matches are found left to right and do not overlap. For example, replaceAll("aaa", "aa", "b")
  // gives "ba".
  for (;;) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

const std::string& eol() { return settings().eol; }

// Only leading spaces are skipped. Text that yields no number gives 0.
double leadingNumber(std::string_view s) {
  std::string t(s);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  const char* start = t.c_str() + i;
  char* end = nullptr;
  // strtod also accepts hex, exponents and inf/nan. Any character it consumed outside digits, '.',
  // '-' and '+' makes the function re-parse only the prefix before that character. For example,
  // "1e3x" parses to 1000 at first, then stops at 'e' and gives 1.
  double d = std::strtod(start, &end);
  // VAL reads plain decimals only: no hex, no exponent, no inf/nan words.
  for (const char* p = start; p < end; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+')) {
      std::string plain(start, p);
      return std::strtod(plain.c_str(), nullptr);
    }
  return end == start ? 0.0 : d;
}

Value arithmetic(const Value& a, const Value& b, char op) {
  // Only '+' joins two strings; a string and a number fall through to the error.
  if (op == '+' && a.isString() && b.isString()) return text(a.str() + b.str());
  if (a.isNumber() && b.isNumber()) {
    // Two integers stay integers for every operator except '/'.
    if (op != '/' && a.isInteger() && b.isInteger()) {
      int64_t r = op == '*' ? a.u.i * b.u.i : op == '+' ? a.u.i + b.u.i : a.u.i - b.u.i;
      return Value::integer(r);
    }
    double x = a.asDouble(), y = b.asDouble();
    double d = op == '*' ? x * y : op == '+' ? x + y : op == '-' ? x - y : x / y;
    // A product carries the sum of its operands' decimals and the other operators carry the larger
    // of the two. For example, 1.25 (2) * 0.5 (1) keeps 3 decimals; a quotient keeps at least the
    // decimals setting.
    uint16_t dec = op == '*' ? (uint16_t)(a.dec + b.dec) : std::max(a.dec, b.dec);
    if (op == '/') dec = (uint16_t)std::max<int>(dec, settings().decimals);
    return Value::number(d, 0, dec);
  }
  // Any other combination of types raises an argument error. Its subcode comes from the operator
  // (1081 '+' through 1084 '/') and both operands go in its args. Substitution is allowed, so the
  // handler's value becomes the result.
  ErrorSpec e;
  e.genCode = EG_ARG;
  e.subCode = op == '+' ? 1081 : op == '-' ? 1082 : op == '*' ? 1083 : 1084;
  e.operation = std::string(1, op);
  e.args = newArray(2);
  arr(e.args)->items[0] = a;
  arr(e.args)->items[1] = b;
  e.canSubstitute = true;
  return raiseError(e);
}

void finishIfQuitting() {
  // Leaves the Qt event loop with the error level as its return code.
  if (quitRequested()) QCoreApplication::exit(errorLevel());
}

Value wrapObject(QObject* o) { return qt::wrap(o); }

void discard(QObject* o) {
  // Deletion is deferred to the event loop; a null pointer is ignored.
  if (o) o->deleteLater();
}

}  // namespace xb::app

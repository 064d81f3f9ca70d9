// Values as text: HB_VALTOSTR (what `?` prints), HB_CSTR (a short text for
// any type), HB_VALTOEXP (source text that rebuilds the value) and
// HB_STRTOEXP (a string literal for a text).
#include <unordered_set>

#include "rtl/native_helpers.h"
#include "vm/classes.h"

namespace xb::rtl {
namespace {

// Drops the leading blanks of the padded number text, so a padded 5 becomes "5"; a text made only
// of blanks gives an empty string.
std::string ntos(const Value& v) {
  std::string s = numberToString(v);
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// A julian of zero or less, an empty date, prints as eight zeros, giving 0d00000000; other days go
// through dtosOf.
std::string dtosText(int32_t j) { return j <= 0 ? std::string("00000000") : dtosOf(j); }

// ms counts milliseconds since midnight, so 3723004 gives 01:02:03.004; a non-positive julian
// leaves the date part as 0000-00-00.
std::string tsText(const Value& t) {
  int y = 0, m = 0, d = 0;
  if (t.u.dt.julian > 0) ymdFromJulian(t.u.dt.julian, y, m, d);
  int ms = t.u.dt.ms;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, ms / 3600000, ms / 60000 % 60,
                ms / 1000 % 60, ms % 1000);
  return buf;
}

// A string literal for s: plain quotes when one kind is free, else e"..."
// with C escapes (also for control characters, or when asked).
std::string strToExp(const std::string& s, bool cStyle) {
  // Any byte below 32, or 127, rules out the three plain forms and sends the text to the escaped
  // e"..." form.
  bool ctrl = false;
  for (unsigned char ch : s) ctrl = ctrl || ch < 32 || ch == 127;
  if (!cStyle && !ctrl) {
    // Tried in order: double quotes, then single quotes, then brackets if neither [ nor ] occurs;
    // a text holding both quote kinds, such as say "it's", becomes [say "it's"].
    if (s.find('"') == std::string::npos) return "\"" + s + "\"";
    if (s.find('\'') == std::string::npos) return "'" + s + "'";
    if (s.find(']') == std::string::npos && s.find('[') == std::string::npos) return "[" + s + "]";
  }
  std::string out = "e\"";
  for (unsigned char ch : s) {
    switch (ch) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        // Other control bytes become three octal digits, so byte 1 is written \001; single quotes
        // and bytes above 127 pass through unchanged.
        if (ch < 32 || ch == 127) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", ch);
          out += buf;
        } else {
          out += (char)ch;
        }
    }
  }
  out += '"';
  return out;
}

// seen holds only the arrays and hashes on the current path, because each one is erased again on
// the way out; its size is therefore the nesting depth, and a shared but acyclic part is written
// out in full each time it appears.
void valToExp(const Value& v, std::string& out, std::unordered_set<const GcObj*>& seen) {
  // nesting deeper than any real data stands for itself, like a cycle
  if (seen.size() > 2000 && (v.isArray() || v.isHash())) {
    out += "{...}";
    return;
  }
  switch (v.type) {
    case Type::Nil: out += "NIL"; return;
    case Type::Logical: out += v.u.l ? ".T." : ".F."; return;
    case Type::Integer: case Type::Double: out += ntos(v); return;
    case Type::Date: out += "0d" + dtosText(v.u.dt.julian); return;
    case Type::Timestamp: out += "t\"" + tsText(v) + "\""; return;
    case Type::String: out += strToExp(v.str(), false); return;
    case Type::Symbol: out += "@" + v.u.sym->name + "()"; return;
    case Type::Block: out += "{||...}"; return;
    case Type::Pointer: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "<0x%llx>",
                    (unsigned long long)(uintptr_t)((v.flags & Value::kRawPtr) ? v.u.p : (void*)v.u.o));
      out += buf;
      return;
    }
    case Type::Array: {
      // The insert fails only when this array is already open further up the path, which is a
      // cycle.
      if (!seen.insert(v.u.o).second) {
        out += "{...}";
        return;
      }
      // An object is written only as a call to its class constructor; its members are not written.
      if (v.isObject()) out += className(classOf(v)) + "():New()";
      out += v.isObject() ? "" : "{";
      if (!v.isObject()) {
        bool first = true;
        for (const Value& x : arr(v)->items) {
          if (!first) out += ", ";
          first = false;
          valToExp(x, out, seen);
        }
        out += "}";
      }
      seen.erase(v.u.o);
      return;
    }
    case Type::Hash: {
      HashObj* h = hash(v);
      // An empty hash has nothing to recurse into, so it is answered before the cycle check.
      if (h->pairs.empty()) {
        out += "{=>}";
        return;
      }
      if (!seen.insert(v.u.o).second) {
        out += "{...}";
        return;
      }
      out += "{";
      bool first = true;
      for (const auto& kv : h->pairs) {
        if (!first) out += ", ";
        first = false;
        valToExp(kv.first, out, seen);
        out += "=>";
        valToExp(kv.second, out, seen);
      }
      out += "}";
      seen.erase(v.u.o);
      return;
    }
    // A reference is written as the value it refers to.
    case Type::Ref: valToExp(static_cast<RefObj*>(v.u.o)->v, out, seen); return;
  }
}

void fnHbValtostr(Ctx& c) { c.ret(Value::string(displayString(c.arg(1)))); }

void fnHbValtoexp(Ctx& c) {
  std::string out;
  // A fresh set per call, so nothing carries over between calls.
  std::unordered_set<const GcObj*> seen;
  valToExp(c.arg(1), out, seen);
  c.ret(Value::string(std::move(out)));
}

void fnHbStrtoexp(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, 1099);
  // The optional second argument, false by default, forces the escaped e"..." form.
  c.ret(Value::string(strToExp(c.arg(1).str(), logArg(c, 2, false))));
}

void fnHbCstr(Ctx& c) {
  const Value& v = c.arg(1);
  std::string out;
  switch (v.type) {
    // Strings come back unchanged, without quotes.
    case Type::String: return c.ret(v);
    case Type::Integer: case Type::Double: out = numberToString(v); break;  // as STR() writes it, padded
    case Type::Date: out = dtosOf(v.u.dt.julian); break;
    case Type::Timestamp: out = tsText(v); break;
    case Type::Logical: out = v.u.l ? ".T." : ".F."; break;
    case Type::Nil: out = "NIL"; break;
    case Type::Symbol: out = "@" + v.u.sym->name + "()"; break;
    case Type::Block: out = "{|| ... }"; break;
    case Type::Pointer: out = "<pointer>"; break;
    // Only the count of pairs is shown, never the contents.
    case Type::Hash: out = "{ Hash of " + std::to_string(hash(v)->pairs.size()) + " Items }"; break;
    case Type::Array:
      if (v.isObject()) out = "{ " + className(classOf(v)) + " Object }";
      else out = "{ Array of " + std::to_string(arr(v)->items.size()) + " Items }";
      break;
    // Any other type answers an empty string.
    default: break;
  }
  c.ret(Value::string(std::move(out)));
}

const FuncDef kValToStrFunctions[] = {
    {"HB_VALTOSTR", fnHbValtostr},
    {"HB_VALTOEXP", fnHbValtoexp},
    {"HB_STRTOEXP", fnHbStrtoexp},
    {"HB_CSTR", fnHbCstr},
};

}  // namespace

XB_REGISTER("", kValToStrFunctions);

}  // namespace xb::rtl

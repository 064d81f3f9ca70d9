// HB_SERIALIZE and HB_DESERIALIZE: a value as a byte string and back.
// Arrays, objects (by class name), hashes (with their options and default)
// and scalars round-trip; shared parts and cycles stay shared. Code blocks,
// pointers and symbols cannot be carried and come back as nil. Malformed
// input gives nil, never a crash.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "vm/api.h"
#include "vm/classes.h"
#include "vm/hash.h"

namespace xb {
namespace {

// Nesting limit shared by both sides: the writer stores a nil tag for anything deeper, and the
// reader marks the input bad, so the whole result becomes nil.
constexpr int kMaxDepth = 4096;

// Each value is a one-byte tag followed by fixed-size fields copied in the host's byte layout.
// `seen` numbers every array or hash in the order it is first written, and the reader rebuilds the
// same numbering.
struct Writer {
  std::string out;
  std::unordered_map<GcObj*, uint32_t> seen;
  template <class T>
  void put(T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
  // Length-prefixed text: a 4-byte size, then the raw bytes.
  void bytes(const std::string& s) {
    put<uint32_t>((uint32_t)s.size());
    out += s;
  }
  void value(const Value& v, int depth) {
    if (depth > kMaxDepth) { out += 'Z'; return; }
    switch (v.type) {
      case Type::Logical: out += v.u.l ? 'T' : 'F'; return;
      case Type::Integer: out += 'I'; put(v.u.i); put(v.width); return;
      case Type::Double: out += 'N'; put(v.u.d); put(v.width); put(v.dec); return;
      case Type::Date: out += 'd'; put(v.u.dt.julian); return;
      case Type::Timestamp: out += 't'; put(v.u.dt.julian); put(v.u.dt.ms); return;
      case Type::String: out += v.isMemo() ? 'M' : 'C'; bytes(v.str()); return;
      case Type::Array:
      case Type::Hash: {
        auto it = seen.find(v.u.o);
        // A container written before is sent only as its number. For example, an array holding the
        // same hash twice writes 'A', then the hash in full as container 1, then 'R' 1.
        if (it != seen.end()) { out += 'R'; put(it->second); return; }
        // The number is taken before the children are written, so a child that points back to this
        // container (a cycle) finds it here.
        seen.emplace(v.u.o, (uint32_t)seen.size());
        if (v.isArray()) {
          ArrObj* a = arr(v);
          if (a->classH) { out += 'O'; bytes(className(a->classH)); }
          else out += 'A';
          put<uint32_t>((uint32_t)a->items.size());
          for (const Value& x : a->items) value(x, depth + 1);
        } else {
          HashObj* h = hash(v);
          out += 'H';
          put<uint32_t>(h->hflags);
          put<uint32_t>((uint32_t)h->pairs.size());
          for (auto& p : h->pairs) { value(p.first, depth + 1); value(p.second, depth + 1); }
          // The default value goes after the pairs; the reader reads it in that same order.
          value(h->defaultValue, depth + 1);
        }
        return;
      }
      // Nil, code blocks, pointers, symbols and any other type all become the nil tag.
      default: out += 'Z'; return;
    }
  }
};

// `in` is a reference, so the source string must outlive the reader. `bad` is sticky: once set,
// every later read returns zero or nil, and the caller throws the result away.
struct Reader {
  const std::string& in;
  size_t pos = 0;
  bool bad = false;
  std::vector<Value> containers;
  explicit Reader(const std::string& s) : in(s) {}
  template <class T>
  T get() {
    T v{};
    if (pos + sizeof v > in.size()) { bad = true; return v; }
    memcpy(&v, in.data() + pos, sizeof v);
    pos += sizeof v;
    return v;
  }
  std::string bytes() {
    uint32_t n = get<uint32_t>();
    if (bad || pos + n > in.size()) { bad = true; return std::string(); }
    std::string s = in.substr(pos, n);
    pos += n;
    return s;
  }
  // Counts are bounded by the bytes left, one byte per element at least.
  uint32_t count() {
    uint32_t n = get<uint32_t>();
    if (n > in.size() - pos) { bad = true; return 0; }
    return n;
  }
  Value value(int depth) {
    if (bad || pos >= in.size() || depth > kMaxDepth) { bad = true; return Value(); }
    char tag = in[pos++];
    switch (tag) {
      case 'Z': return Value();
      case 'T': return Value::logical(true);
      case 'F': return Value::logical(false);
      // The field order must match the writer's put calls exactly.
      case 'I': { int64_t i = get<int64_t>(); uint16_t w = get<uint16_t>(); return Value::integer(i, w); }
      case 'N': { double d = get<double>(); uint16_t w = get<uint16_t>(); uint16_t dec = get<uint16_t>(); return Value::number(d, w, dec); }
      case 'd': return Value::date(get<int32_t>());
      case 't': { int32_t j = get<int32_t>(); int32_t ms = get<int32_t>(); return Value::timestamp(j, ms); }
      case 'C': return Value::string(bytes());
      case 'M': { Value v = Value::string(bytes()); v.flags |= Value::kMemo; return v; }
      case 'R': {
        uint32_t k = get<uint32_t>();
        if (bad || k >= containers.size()) { bad = true; return Value(); }
        return containers[k];
      }
      case 'A':
      case 'O': {
        uint16_t classH = 0;
        // The class name is looked up with classFind, and its handle is stored on the rebuilt
        // array.
        if (tag == 'O') classH = classFind(bytes());
        uint32_t n = count();
        Value a = newArray(n);
        arr(a)->classH = classH;
        // Registered before its children are read, so an 'R' inside it resolves to this array.
        // This keeps the numbering in step with Writer::seen.
        containers.push_back(a);
        for (uint32_t i = 0; i < n && !bad; ++i) arr(a)->items[i] = value(depth + 1);
        return a;
      }
      case 'H': {
        Value h = hashes::newHash();
        hash(h)->hflags = get<uint32_t>();
        uint32_t n = count();
        containers.push_back(h);
        for (uint32_t i = 0; i < n && !bad; ++i) {
          Value k = value(depth + 1);
          Value v = value(depth + 1);
          // A key that fails validKey is dropped, but its value has already been read, so the
          // stream stays aligned.
          if (hashes::validKey(k)) hashes::set(hash(h), k) = v;
        }
        hash(h)->defaultValue = value(depth + 1);
        return h;
      }
      default: bad = true; return Value();
    }
  }
};

// A 4-byte prefix; fnDeserialize checks it and starts reading at offset 4.
const char kMagic[] = "LKS1";

void fnSerialize(Ctx& c) {
  Writer w;
  w.out = kMagic;
  w.value(c.arg(1), 0);
  c.ret(Value::string(std::move(w.out)));
}

void fnDeserialize(Ctx& c) {
  // Without a string that starts with the prefix, the function returns without setting a result.
  if (!c.arg(1).isString() || c.arg(1).str().compare(0, 4, kMagic) != 0) return;
  Reader r(c.arg(1).str());
  r.pos = 4;
  Value v = r.value(0);
  // Any bytes left after the top value are not checked.
  if (r.bad) {
    for (Value& x : r.containers) {  // break any cycles of a half-built value
      if (x.isArray()) arr(x)->items.clear();
      else if (x.isHash()) { hash(x)->pairs.clear(); hashes::rebuildIndex(hash(x)); }
    }
    return;
  }
  c.ret(std::move(v));
}

const FuncDef kSerializeFunctions[] = {
    {"HB_SERIALIZE", fnSerialize},
    {"HB_DESERIALIZE", fnDeserialize},
};

}  // namespace
XB_REGISTER("rtl_serialize", kSerializeFunctions);
}  // namespace xb

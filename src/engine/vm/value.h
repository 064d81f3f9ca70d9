// Script values.
//
// A Value is a 16-byte tagged cell. Scalars (nil, logical, numbers, dates,
// timestamps, symbols) live in the cell; strings, arrays, hashes, code blocks,
// pointers and by-reference cells live on the heap in a GcObj and are shared by
// reference count. An object is an array whose class handle is not zero, as in
// the reference engine, so slots added to a class later simply read nil until
// assigned. Containers (arrays, hashes, blocks, refs) are also linked into one
// list so that the cycle collector (vm/gc.cpp) can find garbage cycles.
//
// Numbers keep a display width and a count of decimals, because `?` and STR()
// print a number according to where it came from. Width 0 means "the default
// for this kind of number" (10 for integers that fit 32 bits, 20 otherwise).
//
// Strings are byte strings in the engine code page (CP-437). A shared string is
// never mutated; code that owns the only reference may append in place.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xb {

enum class Type : uint8_t {
  Nil,
  Logical,
  Integer,    // int64 with display width
  Double,     // double with display width and decimals
  Date,       // julian day number, 0 = empty date
  Timestamp,  // julian day + milliseconds of day
  String,
  Array,      // also objects (class handle != 0)
  Hash,
  Block,
  Pointer,    // a GcObj of native data, or a raw pointer
  Symbol,
  Ref         // internal: a by-reference cell (@var, detached locals)
};

struct Value;
struct Symbol;

// Heap object header. Reference counted; containers are also on the GC list.
struct GcObj {
  uint32_t rc = 0;
  uint8_t kind = 0;       // Type of the owning value kind
  uint8_t gcColor = 0;    // used by the cycle collector only
  bool onGcList = false;
  uint32_t gcRefs = 0;    // scratch for the cycle collector
  GcObj* gcPrev = nullptr;
  GcObj* gcNext = nullptr;

  GcObj() = default;
  GcObj(const GcObj&) = delete;
  GcObj& operator=(const GcObj&) = delete;
  virtual ~GcObj() = default;
  // Calls fn for every Value held directly (cycle collection).
  virtual void forEachChild(void (*fn)(Value&, void*), void* ud) { (void)fn; (void)ud; }
  // Drops every held Value (cycle collection breaks cycles with it).
  virtual void clearChildren() {}
};

// The global list of containers; implemented in vm/gc.cpp.
void gcLink(GcObj* o);
void gcUnlink(GcObj* o);
// Frees an object whose count reached zero (handles pointer finalizers too).
void gcFree(GcObj* o);

inline void incRef(GcObj* o) { ++o->rc; }
inline void decRef(GcObj* o) {
  if (--o->rc == 0) gcFree(o);
}

struct StrObj : GcObj {
  std::string s;
  explicit StrObj(std::string v) : s(std::move(v)) { kind = (uint8_t)Type::String; }
};

struct Value {
  Type type = Type::Nil;
  uint8_t flags = 0;      // bit 0: memo string (VALTYPE "M")
  uint16_t width = 0;     // numbers: display width (0 = default)
  uint16_t dec = 0;       // Double: decimals shown
  uint16_t pad_ = 0;
  union {
    bool l;
    int64_t i;
    double d;
    struct { int32_t julian; int32_t ms; } dt;
    GcObj* o;
    Symbol* sym;
    void* p;
  } u{};

  enum : uint8_t { kMemo = 1, kRawPtr = 2 };

  Value() { u.i = 0; }
  ~Value() { release(); }
  Value(const Value& v) : type(v.type), flags(v.flags), width(v.width), dec(v.dec), u(v.u) {
    if (isGc()) incRef(u.o);
  }
  Value(Value&& v) noexcept : type(v.type), flags(v.flags), width(v.width), dec(v.dec), u(v.u) {
    v.type = Type::Nil;
  }
  Value& operator=(const Value& v) {
    if (this != &v) {
      if (v.isGc()) incRef(v.u.o);
      release();
      type = v.type; flags = v.flags; width = v.width; dec = v.dec; u = v.u;
    }
    return *this;
  }
  Value& operator=(Value&& v) noexcept {
    if (this != &v) {
      release();
      type = v.type; flags = v.flags; width = v.width; dec = v.dec; u = v.u;
      v.type = Type::Nil;
    }
    return *this;
  }

  // ---- constructors -------------------------------------------------------
  static Value nil() { return Value(); }
  static Value logical(bool b) { Value v; v.type = Type::Logical; v.u.l = b; return v; }
  static Value integer(int64_t n, uint16_t width = 0) {
    Value v; v.type = Type::Integer; v.u.i = n; v.width = width; return v;
  }
  static Value number(double d, uint16_t width = 0, uint16_t dec = 0) {
    Value v; v.type = Type::Double; v.u.d = d; v.width = width; v.dec = dec; return v;
  }
  static Value date(int32_t julian) { Value v; v.type = Type::Date; v.u.dt.julian = julian; v.u.dt.ms = 0; return v; }
  static Value timestamp(int32_t julian, int32_t ms) {
    Value v; v.type = Type::Timestamp; v.u.dt.julian = julian; v.u.dt.ms = ms; return v;
  }
  static Value string(std::string s) { return fromObj(Type::String, new StrObj(std::move(s))); }
  static Value string(std::string_view s) { return string(std::string(s)); }
  static Value string(const char* s) { return string(std::string(s ? s : "")); }
  static Value string(const char* s, size_t n) { return string(std::string(s, n)); }
  static Value symbol(Symbol* s) { Value v; v.type = Type::Symbol; v.u.sym = s; return v; }
  static Value rawPointer(void* p) { Value v; v.type = Type::Pointer; v.flags = kRawPtr; v.u.p = p; return v; }
  // Takes a fresh heap object (rc 0) or an existing one and counts one reference.
  static Value fromObj(Type t, GcObj* o) {
    Value v; v.type = t; v.u.o = o; incRef(o); return v;
  }

  // ---- queries ------------------------------------------------------------
  bool isGc() const {
    return (type >= Type::String && type <= Type::Pointer && !(type == Type::Pointer && (flags & kRawPtr))) ||
           type == Type::Ref;
  }
  bool isNil() const { return type == Type::Nil; }
  bool isLogical() const { return type == Type::Logical; }
  bool isNumber() const { return type == Type::Integer || type == Type::Double; }
  bool isInteger() const { return type == Type::Integer; }
  bool isDouble() const { return type == Type::Double; }
  bool isDate() const { return type == Type::Date; }
  bool isTimestamp() const { return type == Type::Timestamp; }
  bool isDateTime() const { return type == Type::Date || type == Type::Timestamp; }
  bool isString() const { return type == Type::String; }
  bool isArray() const { return type == Type::Array; }   // arrays and objects
  bool isObject() const;                                  // array with class handle
  bool isHash() const { return type == Type::Hash; }
  bool isBlock() const { return type == Type::Block; }
  bool isPointer() const { return type == Type::Pointer; }
  bool isSymbol() const { return type == Type::Symbol; }
  bool isRef() const { return type == Type::Ref; }
  bool isMemo() const { return type == Type::String && (flags & kMemo); }

  bool asBool() const { return type == Type::Logical && u.l; }
  double asDouble() const {
    return type == Type::Integer ? (double)u.i : type == Type::Double ? u.d : 0.0;
  }
  // Truncates toward zero, as the reference engine's hb_parni does.
  // A double outside the int64 range saturates and NaN gives 0 (a plain
  // cast of those is undefined).
  int64_t asInt() const {
    if (type == Type::Integer) return u.i;
    if (type != Type::Double) return 0;
    double d = u.d;
    if (d != d) return 0;
    if (d >= 9223372036854775807.0) return INT64_MAX;
    if (d <= -9223372036854775807.0) return INT64_MIN;
    return (int64_t)d;
  }
  const std::string& str() const;   // "" for non-strings
  size_t strLen() const { return type == Type::String ? static_cast<StrObj*>(u.o)->s.size() : 0; }

  GcObj* obj() const { return isGc() ? u.o : nullptr; }

  // Identity of heap values (==, =, hash keys of arrays).
  bool sameObj(const Value& v) const { return isGc() && v.isGc() && u.o == v.u.o; }

 private:
  void release() {
    if (isGc()) decRef(u.o);
    type = Type::Nil;
  }
};

static_assert(sizeof(Value) == 16, "Value must stay one 16-byte cell");

inline const std::string& emptyStdString() {
  static const std::string e;
  return e;
}
inline const std::string& Value::str() const {
  return type == Type::String ? static_cast<StrObj*>(u.o)->s : emptyStdString();
}

// Arrays and objects.
struct ArrObj : GcObj {
  std::vector<Value> items;
  uint16_t classH = 0;    // 0 = plain array; otherwise the object's class
  ArrObj() { kind = (uint8_t)Type::Array; gcLink(this); }
  ~ArrObj() override { gcUnlink(this); }
  void forEachChild(void (*fn)(Value&, void*), void* ud) override {
    for (auto& v : items) fn(v, ud);
  }
  void clearChildren() override { std::vector<Value> t; t.swap(items); }
};

inline bool Value::isObject() const {
  return type == Type::Array && static_cast<ArrObj*>(u.o)->classH != 0;
}

inline Value newArray(size_t n = 0) {
  auto* a = new ArrObj();
  a->items.resize(n);
  return Value::fromObj(Type::Array, a);
}
inline ArrObj* arr(const Value& v) { return v.type == Type::Array ? static_cast<ArrObj*>(v.u.o) : nullptr; }

// Hashes keep insertion order; lookups go through an index kept by the hash
// implementation (rtl/hash_functions.cpp owns the behaviour, vm uses it).
struct HashObj : GcObj {
  std::vector<std::pair<Value, Value>> pairs;
  Value defaultValue;          // hb_HDefault(); nil when none
  uint32_t hflags = 0;         // auto-add, case-insensitive, binary, keep order
  void* index = nullptr;       // owned by hash implementation
  HashObj() { kind = (uint8_t)Type::Hash; gcLink(this); }
  ~HashObj() override;
  void forEachChild(void (*fn)(Value&, void*), void* ud) override {
    for (auto& p : pairs) { fn(p.first, ud); fn(p.second, ud); }
    fn(defaultValue, ud);
  }
  void clearChildren() override;
};
inline HashObj* hash(const Value& v) { return v.type == Type::Hash ? static_cast<HashObj*>(v.u.o) : nullptr; }

// A by-reference cell: @var arguments and locals captured by code blocks.
struct RefObj : GcObj {
  Value v;
  RefObj() { kind = (uint8_t)Type::Ref; gcLink(this); }
  explicit RefObj(Value x) : v(std::move(x)) { kind = (uint8_t)Type::Ref; gcLink(this); }
  ~RefObj() override { gcUnlink(this); }
  void forEachChild(void (*fn)(Value&, void*), void* ud) override { fn(v, ud); }
  void clearChildren() override { v = Value(); }
};

// Native data owned by a script value (file handles, Qt object handles...).
// Subclass it; the destructor runs when the last reference goes.
struct NativeObj : GcObj {
  NativeObj() { kind = (uint8_t)Type::Pointer; }
  // Name shown by VALTYPE-style debugging; never part of script output.
  virtual const char* typeName() const { return "pointer"; }
};
inline Value pointerValue(NativeObj* p) { return Value::fromObj(Type::Pointer, p); }
template <class T>
T* nativeOf(const Value& v) {
  return (v.type == Type::Pointer && !(v.flags & Value::kRawPtr)) ? dynamic_cast<T*>(v.u.o) : nullptr;
}

}  // namespace xb

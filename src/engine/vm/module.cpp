// Serialisation of module images (see module.h for the layout rules).
#include "module.h"

#include <cstring>

namespace xb {

namespace {

struct Writer {
  std::string out;
  void u8(uint8_t v) { out.push_back((char)v); }
  void u16(uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
  void u64(uint64_t v) { u32((uint32_t)v); u32((uint32_t)(v >> 32)); }
  void str(const std::string& s) { u32((uint32_t)s.size()); out += s; }
};

struct Reader {
  std::string_view in;
  size_t pos = 0;
  bool ok = true;
  bool need(size_t n) {
    if (!ok || in.size() - pos < n) { ok = false; return false; }
    return true;
  }
  uint8_t u8() { return need(1) ? (uint8_t)in[pos++] : 0; }
  uint16_t u16() { uint16_t a = u8(); return (uint16_t)(a | (u8() << 8)); }
  uint32_t u32() { uint32_t a = u16(); return a | ((uint32_t)u16() << 16); }
  uint64_t u64() { uint64_t a = u32(); return a | ((uint64_t)u32() << 32); }
  std::string str() {
    uint32_t n = u32();
    if (!need(n)) return {};
    std::string s(in.substr(pos, n));
    pos += n;
    return s;
  }
};

const int8_t kOperandBytes[] = {
#define OP(name, bytes, effect, meaning) bytes,
#include "opcodes.def"
#undef OP
};
const char* const kOpNames[] = {
#define OP(name, bytes, effect, meaning) #name,
#include "opcodes.def"
#undef OP
};

}  // namespace

int opOperandBytes(Op op) { return op < Op::Count_ ? kOperandBytes[(int)op] : 0; }
const char* opName(Op op) { return op < Op::Count_ ? kOpNames[(int)op] : "?"; }

std::string writeImage(const ModuleImage& m) {
  Writer w;
  w.out.append(kImageSignature, 4);
  w.u8(kImageVersion);
  w.str(m.sourceName);
  w.u32((uint32_t)m.symbols.size());
  for (const auto& s : m.symbols) {
    w.str(s.name);
    w.u16(s.scope);
    w.u8(s.use);
    w.u32((uint32_t)s.func);
  }
  w.u16(m.staticCount);
  w.u32((uint32_t)m.staticInit);
  w.u32((uint32_t)m.funcs.size());
  for (const auto& f : m.funcs) {
    w.str(f.name);
    w.u16(f.flags);
    w.u32((uint32_t)f.symbol);
    w.u32((uint32_t)f.parent);
    w.u16(f.paramCount);
    w.u16(f.localCount);
    w.u16(f.captureCount);
    w.u32((uint32_t)f.line);
    w.u32((uint32_t)f.consts.size());
    for (const auto& c : f.consts) {
      w.u8(c.kind);
      switch (c.kind) {
        case Constant::Integer: w.u64((uint64_t)c.i); w.u16(c.width); break;
        case Constant::Double: {
          uint64_t bits;
          std::memcpy(&bits, &c.d, 8);
          w.u64(bits); w.u16(c.width); w.u16(c.dec);
          break;
        }
        case Constant::String: w.str(c.s); break;
        case Constant::Date: w.u64((uint64_t)c.i); break;
        case Constant::Timestamp: w.u64((uint64_t)c.i); w.u32((uint32_t)c.ms); break;
      }
    }
    w.str(f.code);
  }
  return w.out;
}

bool readImage(std::string_view bytes, ModuleImage& m) {
  m = ModuleImage();
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kImageSignature, 4) != 0) return false;
  Reader r{bytes, 4};
  if (r.u8() != kImageVersion) return false;
  m.sourceName = r.str();
  uint32_t nsym = r.u32();
  if (!r.ok || nsym > bytes.size()) return false;
  m.symbols.resize(nsym);
  for (auto& s : m.symbols) {
    s.name = r.str();
    s.scope = r.u16();
    s.use = r.u8();
    s.func = (int32_t)r.u32();
    if (!r.ok) return false;
  }
  m.staticCount = r.u16();
  m.staticInit = (int32_t)r.u32();
  uint32_t nf = r.u32();
  if (!r.ok || nf > bytes.size()) return false;
  m.funcs.resize(nf);
  for (auto& f : m.funcs) {
    f.name = r.str();
    f.flags = r.u16();
    f.symbol = (int32_t)r.u32();
    f.parent = (int32_t)r.u32();
    f.paramCount = r.u16();
    f.localCount = r.u16();
    f.captureCount = r.u16();
    f.line = (int32_t)r.u32();
    uint32_t nc = r.u32();
    if (!r.ok || nc > bytes.size()) return false;
    f.consts.resize(nc);
    for (auto& c : f.consts) {
      uint8_t k = r.u8();
      if (k > Constant::Timestamp) return false;
      c.kind = (Constant::Kind)k;
      switch (c.kind) {
        case Constant::Integer: c.i = (int64_t)r.u64(); c.width = r.u16(); break;
        case Constant::Double: {
          uint64_t bits = r.u64();
          std::memcpy(&c.d, &bits, 8);
          c.width = r.u16(); c.dec = r.u16();
          break;
        }
        case Constant::String: c.s = r.str(); break;
        case Constant::Date: c.i = (int64_t)r.u64(); break;
        case Constant::Timestamp: c.i = (int64_t)r.u64(); c.ms = (int32_t)r.u32(); break;
      }
      if (!r.ok) return false;
    }
    f.code = r.str();
    if (!r.ok) return false;
  }
  if (r.pos != bytes.size()) return false;
  // Cross references must stay in range so the VM can index without checks.
  auto inFuncs = [&](int32_t i) { return i == -1 || (i >= 0 && (uint32_t)i < nf); };
  for (auto& s : m.symbols)
    if (!inFuncs(s.func)) return false;
  if (!inFuncs(m.staticInit)) return false;
  for (auto& f : m.funcs)
    if (!inFuncs(f.parent) || f.symbol < -1 || f.symbol >= (int32_t)nsym || f.paramCount > f.localCount)
      return false;
  return true;
}

}  // namespace xb

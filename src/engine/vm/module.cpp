// Serialisation of module images (see module.h for the layout rules).
#include "module.h"

#include <cstring>

namespace xb {

namespace {

// Integers go out little-endian, each width built from two halves of the next smaller one:
// u16(0x1234) pushes 0x34 and then 0x12. A string is a u32 byte count followed by its raw bytes,
// with no terminator.
struct Writer {
  std::string out;
  void u8(uint8_t v) { out.push_back((char)v); }
  void u16(uint16_t v) { u8(v & 0xFF); u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); }
  void u64(uint64_t v) { u32((uint32_t)v); u32((uint32_t)(v >> 32)); }
  void str(const std::string& s) { u32((uint32_t)s.size()); out += s; }
};

// Reader mirrors Writer. Once a read runs past the end, ok stays false and every later read
// returns 0 or an empty string without moving pos. Callers can therefore read a whole record and
// test ok once.
struct Reader {
  std::string_view in;
  size_t pos = 0;
  bool ok = true;
  bool need(size_t n) {
    // The test is written as size - pos < n rather than pos + n > size, so a huge n taken from a
    // corrupt length field cannot overflow. pos never passes the end.
    if (!ok || in.size() - pos < n) { ok = false; return false; }
    return true;
  }
  uint8_t u8() { return need(1) ? (uint8_t)in[pos++] : 0; }
  // The low byte is read in its own statement first, which fixes the byte order regardless of how
  // the operands are evaluated.
  uint16_t u16() { uint16_t a = u8(); return (uint16_t)(a | (u8() << 8)); }
  uint32_t u32() { uint32_t a = u16(); return a | ((uint32_t)u16() << 16); }
  uint64_t u64() { uint64_t a = u32(); return a | ((uint64_t)u32() << 32); }
  std::string str() {
    uint32_t n = u32();
    // A length larger than the bytes left fails the reader instead of allocating n bytes.
    if (!need(n)) return {};
    std::string s(in.substr(pos, n));
    pos += n;
    return s;
  }
};

// Each opcode in opcodes.def gets one entry, in that file's order. The same macro list builds the
// Op enum, so indexing by (int)op gives that opcode's operand byte count.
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

// A value at or beyond Count_ yields 0 bytes and the name "?" instead of reading past the tables.
int opOperandBytes(Op op) { return op < Op::Count_ ? kOperandBytes[(int)op] : 0; }
const char* opName(Op op) { return op < Op::Count_ ? kOpNames[(int)op] : "?"; }

// The field order here must match readImage field for field, since nothing in the image marks
// where one field ends and the next begins.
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
    // A func of -1 is written as 0xFFFFFFFF, and the int32_t cast in readImage turns it back into
    // -1.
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
          // Copying the double's bit pattern makes it round-trip exactly, including NaN and the
          // sign of zero.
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
  // Resetting first means a failed read never leaves fields from an earlier image.
  m = ModuleImage();
  // Five bytes are the four signature bytes plus the version byte.
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kImageSignature, 4) != 0) return false;
  Reader r{bytes, 4};
  if (r.u8() != kImageVersion) return false;
  m.sourceName = r.str();
  uint32_t nsym = r.u32();
  // Each symbol takes at least eleven bytes, so a count above the input size cannot be genuine.
  // Rejecting it avoids a huge resize.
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
    // Every constant needs at least its kind byte, so the same size cap applies here.
    if (!r.ok || nc > bytes.size()) return false;
    f.consts.resize(nc);
    for (auto& c : f.consts) {
      uint8_t k = r.u8();
      // A kind byte past the last enumerator is rejected before it is cast to Kind.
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
  // Any bytes left over after the last function make the image invalid.
  if (r.pos != bytes.size()) return false;
  // Cross references must stay in range so the VM can index without checks.
  auto inFuncs = [&](int32_t i) { return i == -1 || (i >= 0 && (uint32_t)i < nf); };
  for (auto& s : m.symbols)
    if (!inFuncs(s.func)) return false;
  if (!inFuncs(m.staticInit)) return false;
  // Blocks and other unnamed functions use symbol -1. Parameters are locals 1..paramCount, so
  // paramCount may not exceed localCount.
  for (auto& f : m.funcs)
    if (!inFuncs(f.parent) || f.symbol < -1 || f.symbol >= (int32_t)nsym || f.paramCount > f.localCount)
      return false;
  return verifyImage(m);
}

// The walk decodes each function's code one instruction at a time, checking operands as it goes.
// Jump targets are checked only after the walk ends, once every instruction start is known.
bool verifyImage(const ModuleImage& m, std::string* why) {
  auto fail = [&](size_t fi, size_t at, const char* what) {
    if (why) *why = "function " + std::to_string(fi) + " at " + std::to_string(at) + ": " + what;
    return false;
  };
  for (size_t fi = 0; fi < m.funcs.size(); ++fi) {
    const FuncImage& f = m.funcs[fi];
    const std::string& c = f.code;
    auto u8 = [&](size_t p) { return (uint32_t)(uint8_t)c[p]; };
    auto u16 = [&](size_t p) { return u8(p) | u8(p + 1) << 8; };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    // start has size+1 entries so that marking never writes out of bounds. Forward jumps are only
    // collected here, because their targets are not yet marked.
    std::vector<bool> start(c.size() + 1, false);
    std::vector<std::pair<size_t, uint32_t>> jumps;
    bool isBlock = (f.flags & kFuncBlock) != 0;
    size_t p = 0;
    while (p < c.size()) {
      start[p] = true;
      uint8_t b = (uint8_t)c[p];
      if (b >= (uint8_t)Op::Count_) return fail(fi, p, "unknown opcode");
      Op op = (Op)b;
      size_t n = 0;
      if (op == Op::MAKEBLOCK) {
        // MAKEBLOCK's length depends on its capture count at p+3..p+4: four fixed bytes plus two
        // per capture. For example, a count of 3 gives n = 10.
        if (c.size() - p < 5) return fail(fi, p, "truncated");
        n = 4 + 2 * (size_t)u16(p + 3);
      } else {
        n = (size_t)kOperandBytes[b];
      }
      // p < c.size() holds here, so c.size() - p - 1 cannot wrap around.
      if (c.size() - p - 1 < n) return fail(fi, p, "truncated");
      size_t q = p + 1;
      switch (op) {
        case Op::PUSHLOCAL: case Op::POPLOCAL: case Op::PUSHLOCALREF:
          // Locals are numbered from 1, so both 0 and anything above localCount are refused.
          if (u16(q) < 1 || u16(q) > f.localCount) return fail(fi, p, "local out of range");
          break;
        case Op::PUSHOUTER: case Op::POPOUTER: case Op::PUSHOUTERREF:
          if (u16(q) < 1 || u16(q) > f.captureCount) return fail(fi, p, "outer out of range");
          break;
        case Op::PUSHSTATIC: case Op::POPSTATIC: case Op::PUSHSTATICREF:
          if (u16(q) < 1 || u16(q) > m.staticCount) return fail(fi, p, "static out of range");
          break;
        case Op::PUSHCONST:
          // Constants, unlike locals, are indexed from 0.
          if (u16(q) >= f.consts.size()) return fail(fi, p, "constant out of range");
          break;
        case Op::PUSHFUNCSYM: case Op::PUSHMEMVAR: case Op::POPMEMVAR: case Op::PUSHMEMVARREF:
        case Op::PUSHFIELD: case Op::POPFIELD: case Op::PUSHVAR: case Op::POPVAR: case Op::PUSHVARREF:
        case Op::PUSHALIASED: case Op::POPALIASED: case Op::PRIVATE: case Op::PUBLIC:
        case Op::CALL: case Op::CALLV: case Op::SEND: case Op::SENDV: case Op::PARAMETER:
          if (u16(q) >= m.symbols.size()) return fail(fi, p, "symbol out of range");
          break;
        case Op::JUMP: case Op::JUMPFALSE: case Op::JUMPTRUE: case Op::SEQEND: case Op::ALWAYSBEGIN:
          jumps.emplace_back(p, u32(q));
          break;
        case Op::SEQBEGIN:
          // The all-ones operand means there is no RECOVER code, so it has no target to check.
          if (u32(q) != 0xFFFFFFFFu) jumps.emplace_back(p, u32(q));
          break;
        case Op::MAKEBLOCK: {
          uint32_t bf = u16(q), nc = u16(q + 2);
          if (bf >= m.funcs.size() || !(m.funcs[bf].flags & kFuncBlock) || m.funcs[bf].captureCount != nc)
            return fail(fi, p, "bad block");
          for (uint32_t k = 0; k < nc; ++k) {
            uint32_t src = u16(q + 4 + 2 * k);
            // With the high bit set, the capture takes outer variable (src & 0x7FFF) of the
            // enclosing block. This is allowed only when the current function is itself a block.
            // Otherwise the capture names a local in 1..localCount.
            bool ok = (src & 0x8000) ? isBlock && (src & 0x7FFF) >= 1 && (src & 0x7FFF) <= f.captureCount
                                     : src >= 1 && src <= f.localCount;
            if (!ok) return fail(fi, p, "bad capture");
          }
          break;
        }
        default:
          break;
      }
      p = q + n;
    }
    // A target must fall inside the code and on an instruction start. An offset of c.size() is
    // refused even though start has an entry for it.
    for (auto& [at, to] : jumps)
      if (to >= c.size() || !start[to]) return fail(fi, at, "jump target");
  }
  return true;
}

}  // namespace xb

// Listing of module images (see disasm.h).
#include "disasm.h"

#include <cstdio>

namespace xb {

namespace {

// Reads n bytes at p as a little-endian unsigned value, stopping at the end of the code, so
// missing trailing bytes count as zero. For example, the bytes 0x34 0x12 with n=2 give 0x1234.
uint32_t rd(const std::string& c, size_t p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n && p + i < c.size(); ++i) v |= (uint32_t)(uint8_t)c[p + i] << (8 * i);
  return v;
}

// Renders one constant-pool entry for the listing. Doubles print with their own decimal count, and
// dates and timestamps print as their raw stored numbers.
std::string constText(const Constant& k) {
  char buf[64];
  switch (k.kind) {
    case Constant::Integer: snprintf(buf, sizeof buf, "%lld", (long long)k.i); return buf;
    case Constant::Double: snprintf(buf, sizeof buf, "%.*f", (int)k.dec, k.d); return buf;
    case Constant::String: return "\"" + k.s + "\"";
    case Constant::Date: snprintf(buf, sizeof buf, "date:%lld", (long long)k.i); return buf;
    case Constant::Timestamp: snprintf(buf, sizeof buf, "ts:%lld/%d", (long long)k.i, k.ms); return buf;
  }
  // Reached only for a kind the switch does not name.
  return "?";
}

}  // namespace

// Prints a header line, then walks the code one instruction per line: offset, opcode name, then
// operands. p always jumps to q, the byte after the operands just decoded, so the walk stays on
// opcode boundaries only if every operand width matches what the compiler emitted.
std::string disassembleFunction(const ModuleImage& m, size_t fi) {
  const FuncImage& f = m.funcs[fi];
  std::string out;
  char buf[160];
  snprintf(buf, sizeof buf, "FUNC %zu %s flags=%04x params=%u locals=%u captures=%u parent=%d\n", fi,
           f.name.c_str(), f.flags, f.paramCount, f.localCount, f.captureCount, f.parent);
  out += buf;
  const std::string& c = f.code;
  size_t p = 0;
  // A symbol index outside the table prints "?" instead of indexing past it.
  auto sym = [&](uint32_t i) { return i < m.symbols.size() ? m.symbols[i].name : std::string("?"); };
  while (p < c.size()) {
    Op op = (Op)(uint8_t)c[p];
    snprintf(buf, sizeof buf, "  %04zu %s", p, opName(op));
    out += buf;
    size_t q = p + 1;
    switch (op) {
      // The four bytes are cast to int32_t so that negative integers print with their sign.
      case Op::PUSHINT: out += " " + std::to_string((int32_t)rd(c, q, 4)); q += 4; break;
      case Op::PUSHCONST: {
        uint32_t i = rd(c, q, 2);
        out += " " + (i < f.consts.size() ? constText(f.consts[i]) : std::string("?"));
        q += 2;
        break;
      }
      // Each of these takes a single two-byte symbol index.
      case Op::PUSHFUNCSYM: case Op::PUSHMEMVAR: case Op::POPMEMVAR: case Op::PUSHMEMVARREF:
      case Op::PUSHFIELD: case Op::POPFIELD: case Op::PUSHVAR: case Op::POPVAR: case Op::PUSHVARREF:
      case Op::PUSHALIASED: case Op::POPALIASED: case Op::PRIVATE: case Op::PUBLIC:
        out += " " + sym(rd(c, q, 2));
        q += 2;
        break;
      // A symbol index followed by a two-byte argument count.
      case Op::CALL: case Op::CALLV: case Op::SEND: case Op::SENDV: case Op::PARAMETER:
        out += " " + sym(rd(c, q, 2)) + " " + std::to_string(rd(c, q + 2, 2));
        q += 4;
        break;
      // Operands are the block's function index, a capture count, then one two-byte source per
      // capture. A set 0x8000 bit names a capture slot of the enclosing block, otherwise a local
      // slot. For example, 0x8002 prints outer2 and 0x0003 prints local3.
      case Op::MAKEBLOCK: {
        uint32_t fn = rd(c, q, 2), n = rd(c, q + 2, 2);
        out += " func=" + std::to_string(fn) + " caps=";
        q += 4;
        for (uint32_t i = 0; i < n; ++i, q += 2) {
          uint32_t s = rd(c, q, 2);
          out += (i ? "," : "") + ((s & 0x8000) ? "outer" + std::to_string(s & 0x7FFF) : "local" + std::to_string(s));
        }
        break;
      }
      // ENUMSTART has two one-byte operands: a count and a descend flag.
      case Op::ENUMSTART:
        out += " " + std::to_string(rd(c, q, 1)) + (rd(c, q + 1, 1) ? " descend" : "");
        q += 2;
        break;
      // Widths come from opOperandBytes. Four-byte operands with all bits set print as "-".
      default: {
        int n = opOperandBytes(op);
        if (n == 2) out += " " + std::to_string(rd(c, q, 2));
        if (n == 4) {
          uint32_t v = rd(c, q, 4);
          out += v == 0xFFFFFFFFu ? std::string(" -") : " " + std::to_string(v);
        }
        // Widths other than 2 or 4 are skipped without being printed, so the walk stays aligned.
        if (n > 0) q += (size_t)n;
        break;
      }
    }
    out += "\n";
    p = q;
  }
  return out;
}

// Functions are listed in image order, so each block appears under its own function index.
std::string disassemble(const ModuleImage& m) {
  std::string out;
  for (size_t i = 0; i < m.funcs.size(); ++i) out += disassembleFunction(m, i);
  return out;
}

}  // namespace xb

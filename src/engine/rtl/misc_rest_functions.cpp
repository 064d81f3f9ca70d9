// Odd runtime functions without a family of their own: the MD5 stream
// cipher (HB_MD5ENCRYPT/HB_MD5DECRYPT), the memo line walker HB_MLEVAL and
// the old name of the index condition setter (_DTXCONDSET).
//
// The cipher XORs the text with a key stream of MD5 blocks: block i is the
// MD5 of the MD5 of the password followed by i as four little-endian bytes.
// Encrypting twice with one password gives the text back, so the two names
// share one function.
#include <string>
#include <vector>

#include "rtl/native_helpers.h"
#include "vm/api.h"

namespace xb {
namespace {

std::string md5Raw(const std::string& s) {
  Value r = callFunction("HB_MD5", {Value::string(s), Value::logical(true)});
  return r.str();
}

// HB_MD5ENCRYPT( cText, cPassword ), HB_MD5DECRYPT( cCipher, cPassword ).
void fnMd5Crypt(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  const std::string& text = c.arg(1).str();
  std::string key = md5Raw(c.arg(2).str());
  if (requestPending()) return;
  std::string out(text);
  std::string block;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i % 16 == 0) {
      uint32_t n = (uint32_t)(i / 16);
      std::string seed = key;
      for (int b = 0; b < 4; ++b) seed += (char)((n >> (8 * b)) & 0xFF);
      block = md5Raw(seed);
      if (block.size() < 16) return c.ret(Value::string(""));
    }
    out[i] = (char)(out[i] ^ block[i % 16]);
  }
  c.ret(Value::string(out));
}

// HB_MLEVAL( cText, bBlock, [nLineLen], [nTabSize], [lWrap] ): evaluates the
// block with each memo line (as MEMOLINE gives it) and its number; returns
// the number of lines (as MLCOUNT counts them). Each line is laid out on a
// window of the text that grows until the line ends inside it, so walking a
// long text costs time in proportion to its length.
void fnMlEval(Ctx& c) {
  const std::string text = c.arg(1).str();
  Value block = c.arg(2);
  Value width = c.arg(3).isNumber() ? c.arg(3) : Value::integer(79);
  Value tab = c.arg(4).isNumber() ? c.arg(4) : Value::integer(4);
  Value wrap = c.arg(5).isLogical() ? c.arg(5) : Value::logical(true);
  size_t margin = settings().eol.size() + 2;
  size_t base = (size_t)std::max<int64_t>(1, width.asInt()) * 2 + 64;
  size_t pos = 0;
  int64_t n = 0;
  while (pos < text.size()) {
    size_t span = base, rest = text.size() - pos, next = 0;
    Value window;
    for (;;) {
      size_t len = std::min(span, rest);
      window = Value::string(text.substr(pos, len));
      Value a[5] = {window, width, Value::integer(2), tab, wrap};
      size_t at = (size_t)callFunction("MLPOS", a, 5).asInt() - 1;
      if (requestPending()) return;
      if (len == rest || at + margin <= len) {
        next = at;
        break;
      }
      span *= 2;
    }
    Value a[5] = {window, width, Value::integer(1), tab, wrap};
    Value line = callFunction("MEMOLINE", a, 5);
    if (requestPending()) return;
    ++n;
    if (block.isBlock()) {
      Value args[2] = {line, Value::integer(n)};
      evalBlock(block, args, 2);
      if (requestPending()) return;
    }
    if (next == 0) next = 1;   // a line always consumes text
    pos += next;
  }
  c.ret(Value::integer(n));
}

// _DTXCONDSET( ... ): the condition of the next index made, under the name
// the old index driver used; it takes ORDCONDSET's arguments.
void fnDtxCondSet(Ctx& c) {
  std::vector<Value> args;
  for (int i = 1; i <= c.argc(); ++i) args.push_back(c.arg(i));
  c.ret(callFunction("ORDCONDSET", args.data(), (int)args.size()));
}

const FuncDef kMiscRestFunctions[] = {
    {"HB_MD5ENCRYPT", fnMd5Crypt},
    {"HB_MD5DECRYPT", fnMd5Crypt},
    {"HB_MLEVAL", fnMlEval},
    {"_DTXCONDSET", fnDtxCondSet},
};

}  // namespace

XB_REGISTER("rtl_misc", kMiscRestFunctions);

}  // namespace xb

// The SX_ compression functions on strings, arrays of strings and files,
// in the LZSS form of six_lzss.h. Values that are not strings pass through
// unchanged; damaged compressed data comes back as given.
#include <cstdio>

#include "six_lzss.h"
#include "vm/api.h"

namespace xb::rdd {

namespace {

// Script functions that compress and expand strings, arrays of strings and files with the LZSS
// coder, registered in the rdd group. pack does the work for values: a string is coded, an array
// is rebuilt item by item through recursion, and anything else comes back as it is. The file
// functions read the whole source into memory, code it and write the whole target. They return .T.
// only when every step succeeded.
Value pack(const Value& v, bool compress, int depth) {
  if (v.isString()) {
    if (compress) return Value::string(lzssCompress(v.str()));
    auto out = lzssDecompress(v.str());
    // Data that does not decode, whether cut short or with a wrong length, comes back unchanged.
    return out ? Value::string(std::move(*out)) : v;
  }
  // Objects pass through untouched, and arrays nested 64 levels deep come back as they are instead
  // of recursing further.
  if (v.isArray() && !v.isObject() && depth < 64) {
    Value out = newArray();
    for (const Value& x : arr(v)->items) arr(out)->items.push_back(pack(x, compress, depth + 1));
    return out;
  }
  return v;
}

void fnCompress(Ctx& c) { c.ret(pack(c.arg(1), true, 0)); }
void fnDecompress(Ctx& c) { c.ret(pack(c.arg(1), false, 0)); }

// Unlike SX_COMPRESS, a value that is not a string gives NIL here instead of itself.
void fnStrCompress(Ctx& c) { c.ret(c.arg(1).isString() ? pack(c.arg(1), true, 0) : Value()); }
void fnStrDecompress(Ctx& c) { c.ret(c.arg(1).isString() ? pack(c.arg(1), false, 0) : Value()); }

bool readAll(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool writeAll(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The close result counts because buffered bytes are only written out when the file closes.
  return std::fclose(f) == 0 && ok;
}

// SX_FCOMPRESS / SX_FDECOMPRESS( cSource, cTarget ): true when written.
void fileCoder(Ctx& c, bool compress) {
  // Set first, so every early return below leaves .F. as the result.
  c.ret(Value::logical(false));
  if (!c.arg(1).isString() || !c.arg(2).isString()) return;
  std::string in;
  if (!readAll(c.arg(1).str(), in)) return;
  std::string out;
  if (compress) {
    out = lzssCompress(in);
  } else {
    auto d = lzssDecompress(in);
    // A damaged source leaves the target file unwritten.
    if (!d) return;
    out = std::move(*d);
  }
  c.ret(Value::logical(writeAll(c.arg(2).str(), out)));
}
void fnFCompress(Ctx& c) { fileCoder(c, true); }
void fnFDecompress(Ctx& c) { fileCoder(c, false); }

const FuncDef kSixCompressFunctions[] = {
    {"SX_COMPRESS", fnCompress},         {"SX_DECOMPRESS", fnDecompress},
    {"_SX_STRCOMPRESS", fnStrCompress},  {"_SX_STRDECOMPRESS", fnStrDecompress},
    {"SX_FCOMPRESS", fnFCompress},       {"SX_FDECOMPRESS", fnFDecompress},
};

}  // namespace

XB_REGISTER("rdd", kSixCompressFunctions);

}  // namespace xb::rdd

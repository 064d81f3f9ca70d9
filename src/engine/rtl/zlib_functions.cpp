// Compression with zlib: in-memory compress/uncompress (HB_ZCOMPRESS,
// HB_ZUNCOMPRESS, HB_GZCOMPRESS and the size helpers) and gzip files
// (HB_GZOPEN and the HB_GZ* stream calls on the handle it returns).
// HB_ZUNCOMPRESS reads both zlib and gzip data. Failures answer nil (or the
// zlib error code through the @nResult argument), never an error.
#include <unistd.h>
#include <zlib.h>

#include <string>

#include "rtl/file_support.h"
#include "rtl/plain_error.h"
#include "vm/api.h"

namespace xb {
namespace {

// Largest output a script may ask for, so a bogus length cannot exhaust memory.
constexpr uLong kMaxOut = 1ul << 30;

struct GzHandle : NativeObj {
  gzFile f = nullptr;
  explicit GzHandle(gzFile g) : f(g) {}
  ~GzHandle() override {
    if (f) gzclose(f);
  }
  const char* typeName() const override { return "gzfile"; }
};

gzFile gzArg(const Ctx& c) {
  GzHandle* h = nativeOf<GzHandle>(c.arg(1));
  return h ? h->f : nullptr;
}

// Deflates with the given window bits (15 zlib, 31 gzip).
bool deflateTo(const std::string& in, int level, int windowBits, std::string& out, int& rc) {
  z_stream z{};
  rc = deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) return false;
  out.resize(deflateBound(&z, (uLong)in.size()) + 32);
  z.next_in = (Bytef*)in.data();
  z.avail_in = (uInt)in.size();
  z.next_out = (Bytef*)out.data();
  z.avail_out = (uInt)out.size();
  rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc == Z_STREAM_END) {
    rc = Z_OK;
    return true;
  }
  return false;
}

// Inflates zlib or gzip data; `limit` 0 = grow as needed.
bool inflateTo(const std::string& in, uLong limit, std::string& out, int& rc) {
  z_stream z{};
  rc = inflateInit2(&z, 15 + 32);
  if (rc != Z_OK) return false;
  out.clear();
  z.next_in = (Bytef*)in.data();
  z.avail_in = (uInt)in.size();
  char buf[65536];
  do {
    z.next_out = (Bytef*)buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    if ((limit && out.size() > limit) || out.size() > kMaxOut) {
      rc = Z_BUF_ERROR;
      break;
    }
  } while (rc != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  inflateEnd(&z);
  if (rc == Z_STREAM_END) {
    rc = Z_OK;
    return true;
  }
  if (rc == Z_OK) rc = Z_DATA_ERROR;  // input ended before the stream did
  return false;
}

int levelArg(const Ctx& c, int i) {
  if (!c.arg(i).isNumber()) return Z_DEFAULT_COMPRESSION;
  int64_t l = c.arg(i).asInt();
  return l < -1 || l > 9 ? Z_DEFAULT_COMPRESSION : (int)l;
}

// HB_ZCOMPRESS( data [, nDstLen | @cBuffer ] [, @nResult ] [, nLevel ] )
void fnZCompress(Ctx& c) {
  if (!c.arg(1).isString()) { rtl::plainArgError(c, 3012); return; }
  std::string out;
  int rc;
  bool ok = deflateTo(c.arg(1).str(), levelArg(c, 4), 15, out, rc);
  c.store(3, Value::integer(rc));
  if (!ok) return;
  if (c.arg(2).isNumber() && (uLong)c.arg(2).asInt() < out.size()) {
    c.store(3, Value::integer(Z_BUF_ERROR));
    return;
  }
  if (c.isByRef(2) && c.arg(2).isString()) c.store(2, Value::string(out));
  c.ret(Value::string(std::move(out)));
}

// HB_GZCOMPRESS( data [, nLevel ] [, @nResult ] ): gzip-format bytes.
void fnGzCompress(Ctx& c) {
  if (!c.arg(1).isString()) { rtl::plainArgError(c, 3012); return; }
  std::string out;
  int rc;
  bool ok = deflateTo(c.arg(1).str(), levelArg(c, 2), 31, out, rc);
  c.store(3, Value::integer(rc));
  if (ok) c.ret(Value::string(std::move(out)));
}

// HB_ZUNCOMPRESS( data [, nDstLen | @cBuffer ] [, @nResult ] )
void fnZUncompress(Ctx& c) {
  if (!c.arg(1).isString()) { rtl::plainArgError(c, 3012); return; }
  uLong limit = 0;
  if (c.arg(2).isNumber() && c.arg(2).asInt() > 0) limit = (uLong)c.arg(2).asInt();
  if (c.isByRef(2) && c.arg(2).isString()) limit = (uLong)c.arg(2).strLen();
  std::string out;
  int rc;
  bool ok = inflateTo(c.arg(1).str(), limit, out, rc);
  c.store(3, Value::integer(rc));
  if (!ok) return;
  if (c.isByRef(2) && c.arg(2).isString()) c.store(2, Value::string(out));
  c.ret(Value::string(std::move(out)));
}

// HB_ZUNCOMPRESSLEN( data [, @nResult ] ): the inflated size, -1 on error.
void fnZUncompressLen(Ctx& c) {
  std::string out;
  int rc = Z_DATA_ERROR;
  bool ok = c.arg(1).isString() && inflateTo(c.arg(1).str(), 0, out, rc);
  c.store(2, Value::integer(rc));
  c.ret(Value::integer(ok ? (int64_t)out.size() : -1));
}

uLong sourceLen(const Ctx& c) {
  if (c.arg(1).isString()) return (uLong)c.arg(1).strLen();
  int64_t n = c.arg(1).asInt();
  return n < 0 ? 0 : (uLong)n;
}

void fnZCompressBound(Ctx& c) { c.ret(Value::integer((int64_t)compressBound(sourceLen(c)))); }
// gzip adds a header and trailer of 18 bytes around the deflate data.
void fnGzCompressBound(Ctx& c) { c.ret(Value::integer((int64_t)compressBound(sourceLen(c)) + 18)); }
void fnZLibVersion(Ctx& c) { c.ret(Value::string(zlibVersion())); }
// zError() indexes a table by the code: codes outside zlib's own range
// (Z_VERSION_ERROR..Z_NEED_DICT) have no text.
void fnZError(Ctx& c) {
  int64_t n = c.arg(1).asInt();
  c.ret(Value::string(n >= Z_VERSION_ERROR && n <= Z_NEED_DICT ? zError((int)n) : ""));
}

// ---- gzip files -------------------------------------------------------------------

void fnGzOpen(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) { rtl::plainArgError(c, 3012); return; }
  gzFile f = gzopen(c.arg(1).str().c_str(), c.arg(2).str().c_str());
  if (f) c.ret(pointerValue(new GzHandle(f)));
}

// HB_GZDOPEN( hFile, cMode ): a gzip stream over a handle the script opened;
// the stream works on its own copy of the descriptor.
void fnGzDOpen(Ctx& c) {
  if (!c.arg(1).isNumber() || !c.arg(2).isString()) { rtl::plainArgError(c, 3012); return; }
  int fd = (int)c.arg(1).asInt();
  if (!rtl::isScriptHandle(fd)) return;
  int copy = dup(fd);
  if (copy < 0) return;
  gzFile f = gzdopen(copy, c.arg(2).str().c_str());
  if (!f) { ::close(copy); return; }
  c.ret(pointerValue(new GzHandle(f)));
}

void fnGzClose(Ctx& c) {
  GzHandle* h = nativeOf<GzHandle>(c.arg(1));
  if (!h || !h->f) { c.ret(Value::integer(Z_STREAM_ERROR)); return; }
  int rc = gzclose(h->f);
  h->f = nullptr;
  c.ret(Value::integer(rc));
}

// HB_GZREAD( gz, @cBuffer [, nLen ] ): bytes read into the buffer.
void fnGzRead(Ctx& c) {
  gzFile f = gzArg(c);
  if (!f || !c.isByRef(2) || !c.arg(2).isString()) { c.ret(Value::integer(-1)); return; }
  std::string buf = c.arg(2).str();
  size_t n = buf.size();
  if (c.arg(3).isNumber() && (size_t)c.arg(3).asInt() < n) n = c.arg(3).asInt() < 0 ? 0 : (size_t)c.arg(3).asInt();
  int r = gzread(f, buf.data(), (unsigned)n);
  if (r > 0) c.store(2, Value::string(std::move(buf)));
  c.ret(Value::integer(r));
}

void fnGzWrite(Ctx& c) {
  gzFile f = gzArg(c);
  if (!f || !c.arg(2).isString()) { c.ret(Value::integer(-1)); return; }
  size_t n = c.arg(2).strLen();
  if (c.arg(3).isNumber() && (size_t)c.arg(3).asInt() < n) n = c.arg(3).asInt() < 0 ? 0 : (size_t)c.arg(3).asInt();
  c.ret(Value::integer(n ? gzwrite(f, c.arg(2).str().data(), (unsigned)n) : 0));
}

// HB_GZGETS( gz, nMaxLen ): the next line with its line end, nil at the end.
void fnGzGets(Ctx& c) {
  gzFile f = gzArg(c);
  int64_t n = c.arg(2).isNumber() ? c.arg(2).asInt() : 0;
  if (!f || n <= 0 || n > (1 << 24)) return;
  std::string buf((size_t)n + 1, '\0');
  if (gzgets(f, buf.data(), (int)n + 1)) c.ret(Value::string(buf.c_str()));
}

void fnGzPuts(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f && c.arg(2).isString() ? gzputs(f, c.arg(2).str().c_str()) : -1));
}
void fnGzGetC(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? gzgetc(f) : -1));
}
void fnGzPutC(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? gzputc(f, (int)c.arg(2).asInt()) : -1));
}
void fnGzUngetC(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? gzungetc((int)c.arg(2).asInt(), f) : -1));
}
void fnGzFlush(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? gzflush(f, c.arg(2).isNumber() ? (int)c.arg(2).asInt() : Z_SYNC_FLUSH) : Z_STREAM_ERROR));
}
void fnGzSeek(Ctx& c) {
  gzFile f = gzArg(c);
  int whence = c.arg(3).asInt() == 1 ? SEEK_CUR : SEEK_SET;
  c.ret(Value::integer(f ? (int64_t)gzseek(f, (z_off_t)c.arg(2).asInt(), whence) : -1));
}
void fnGzTell(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? (int64_t)gztell(f) : -1));
}
void fnGzRewind(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? gzrewind(f) : -1));
}
void fnGzEof(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::logical(!f || gzeof(f)));
}
void fnGzDirect(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::logical(f && gzdirect(f)));
}
// HB_GZERROR( gz [, @nError ] ): the error text of the stream.
void fnGzError(Ctx& c) {
  gzFile f = gzArg(c);
  int err = 0;
  const char* s = f ? gzerror(f, &err) : "";
  c.store(2, Value::integer(err));
  c.ret(Value::string(s ? s : ""));
}
void fnGzClearErr(Ctx& c) {
  if (gzFile f = gzArg(c)) gzclearerr(f);
}
void fnGzSetParams(Ctx& c) {
  gzFile f = gzArg(c);
  c.ret(Value::integer(f ? gzsetparams(f, levelArg(c, 2), (int)c.arg(3).asInt()) : Z_STREAM_ERROR));
}

const FuncDef kZlibFunctions[] = {
    {"HB_ZCOMPRESS", fnZCompress},         {"HB_ZUNCOMPRESS", fnZUncompress},
    {"HB_ZUNCOMPRESSLEN", fnZUncompressLen}, {"HB_ZCOMPRESSBOUND", fnZCompressBound},
    {"HB_GZCOMPRESS", fnGzCompress},       {"HB_GZCOMPRESSBOUND", fnGzCompressBound},
    {"HB_ZLIBVERSION", fnZLibVersion},     {"HB_ZERROR", fnZError},
    {"HB_GZOPEN", fnGzOpen},               {"HB_GZDOPEN", fnGzDOpen},               {"HB_GZCLOSE", fnGzClose},     {"HB_GZREAD", fnGzRead},
    {"HB_GZWRITE", fnGzWrite},             {"HB_GZGETS", fnGzGets},       {"HB_GZPUTS", fnGzPuts},
    {"HB_GZGETC", fnGzGetC},               {"HB_GZPUTC", fnGzPutC},       {"HB_GZUNGETC", fnGzUngetC},
    {"HB_GZFLUSH", fnGzFlush},             {"HB_GZSEEK", fnGzSeek},       {"HB_GZTELL", fnGzTell},
    {"HB_GZREWIND", fnGzRewind},           {"HB_GZEOF", fnGzEof},         {"HB_GZDIRECT", fnGzDirect},
    {"HB_GZERROR", fnGzError},             {"HB_GZCLEARERR", fnGzClearErr}, {"HB_GZSETPARAMS", fnGzSetParams},
};

}  // namespace
XB_REGISTER("rtl_zlib", kZlibFunctions);
}  // namespace xb

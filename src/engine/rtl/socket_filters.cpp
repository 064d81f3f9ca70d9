// Compressing streams over another stream. Output is deflated into a buffer
// that goes to the wire when it grows large or at a flush (a zlib sync flush,
// so the peer can inflate everything written so far). The "znet" form frames
// each block sent as a 4-byte big-endian length and the deflate bytes; the
// "zsock" form sends the deflate stream as it is.
#include <zlib.h>

#include <cstring>

#include "rtl/socket_core.h"

namespace xb::net {
namespace {

constexpr size_t kChunk = 16384;
constexpr size_t kFrameMax = 1 << 20;

class ZStream : public Stream {
 public:
  ZStream(std::unique_ptr<Stream> inner, int level, int strategy, bool framed)
      : inner_(std::move(inner)), framed_(framed) {
    memset(&def_, 0, sizeof def_);
    memset(&inf_, 0, sizeof inf_);
    if (level < -1 || level > 9) level = Z_DEFAULT_COMPRESSION;
    if (strategy < 0 || strategy > Z_FIXED) strategy = Z_DEFAULT_STRATEGY;
    ok_ = deflateInit2(&def_, level, Z_DEFLATED, 15, 8, strategy) == Z_OK && inflateInit(&inf_) == Z_OK;
  }
  ~ZStream() override {
    deflateEnd(&def_);
    inflateEnd(&inf_);
  }

  long write(const char* buf, long len, int64_t timeoutMs) override {
    if (!ok_) { setError(kErrNoMem); return -1; }
    if (!deflateInto(buf, len, Z_NO_FLUSH)) return -1;
    // Accepted once deflated; a slow peer only leaves it queued for a flush.
    if (out_.size() >= kChunk && !sendOut(timeoutMs) && lastError() != kErrTimeout) return -1;
    setError(kErrNone);
    return len;
  }

  long flush(int64_t timeoutMs, bool sync) override {
    (void)sync;
    if (!ok_) return -1;
    if (!deflateInto("", 0, Z_SYNC_FLUSH)) return -1;
    if (!sendOut(timeoutMs)) return (long)wire_.size();
    return 0;
  }

  long read(char* buf, long len, int64_t timeoutMs) override {
    if (!ok_) { setError(kErrNoMem); return -1; }
    for (;;) {
      long n = inflateOut(buf, len);
      if (n != 0) return n;
      // Needs more compressed input.
      char tmp[kChunk];
      long got = inner_->read(tmp, sizeof tmp, timeoutMs);
      if (got <= 0) return got;
      raw_.append(tmp, (size_t)got);
    }
  }

  bool readPending() const override { return !plain_.empty() || inner_->readPending(); }
  std::string name() const override { return std::string(framed_ ? "znet" : "zsock") + ">" + inner_->name(); }
  int fd() const override { return inner_->fd(); }
  void close() override { inner_->close(); }

 private:
  bool deflateInto(const char* buf, long len, int mode) {
    def_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(buf));
    def_.avail_in = (uInt)len;
    char tmp[kChunk];
    do {
      def_.next_out = reinterpret_cast<Bytef*>(tmp);
      def_.avail_out = sizeof tmp;
      int rc = deflate(&def_, mode);
      if (rc == Z_STREAM_ERROR) { setError(kErrOther); return false; }
      out_.append(tmp, sizeof tmp - def_.avail_out);
    } while (def_.avail_out == 0 || def_.avail_in > 0);
    return true;
  }

  // Frames what was deflated and sends it; bytes that do not go out now
  // stay queued, in order, for the next call.
  bool sendOut(int64_t timeoutMs) {
    if (!out_.empty()) {
      if (framed_) {
        uint32_t n = (uint32_t)out_.size();
        char h[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        wire_.append(h, 4);
      }
      wire_ += out_;
      out_.clear();
    }
    if (wire_.empty()) return true;
    long done = 0;
    bool ok = writeAll(*inner_, wire_.data(), (long)wire_.size(), timeoutMs, &done);
    wire_.erase(0, (size_t)done);
    return ok;
  }

  // Moves inflated bytes to buf; 0 when more input is needed, -1 on bad data.
  long inflateOut(char* buf, long len) {
    for (;;) {
      if (!plain_.empty()) {
        long n = std::min<long>(len, (long)plain_.size());
        memcpy(buf, plain_.data(), (size_t)n);
        plain_.erase(0, (size_t)n);
        setError(kErrNone);
        return n;
      }
      std::string in;
      if (framed_) {
        if (raw_.size() < 4) return 0;
        uint32_t n = (uint32_t(uint8_t(raw_[0])) << 24) | (uint32_t(uint8_t(raw_[1])) << 16) |
                     (uint32_t(uint8_t(raw_[2])) << 8) | uint32_t(uint8_t(raw_[3]));
        if (n > kFrameMax) { setError(kErrProto); return -1; }
        if (raw_.size() < 4 + (size_t)n) return 0;
        in = raw_.substr(4, n);
        raw_.erase(0, 4 + (size_t)n);
      } else {
        if (raw_.empty()) return 0;
        in.swap(raw_);
      }
      inf_.next_in = reinterpret_cast<Bytef*>(in.data());
      inf_.avail_in = (uInt)in.size();
      char tmp[kChunk];
      do {
        inf_.next_out = reinterpret_cast<Bytef*>(tmp);
        inf_.avail_out = sizeof tmp;
        int rc = inflate(&inf_, Z_SYNC_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) { setError(kErrProto); return -1; }
        plain_.append(tmp, sizeof tmp - inf_.avail_out);
        if (rc == Z_BUF_ERROR) break;
      } while (inf_.avail_out == 0 || inf_.avail_in > 0);
    }
  }

  std::unique_ptr<Stream> inner_;
  bool framed_;
  bool ok_ = false;
  z_stream def_, inf_;
  std::string out_;    // compressed, not yet framed
  std::string wire_;   // framed, not yet sent
  std::string raw_;    // compressed, received, not yet inflated
  std::string plain_;  // inflated, not yet read
};

}  // namespace

std::unique_ptr<Stream> zsockStream(std::unique_ptr<Stream> inner, int level, int strategy) {
  return std::make_unique<ZStream>(std::move(inner), level, strategy, false);
}
std::unique_ptr<Stream> znetStream(std::unique_ptr<Stream> inner, int level, int strategy) {
  return std::make_unique<ZStream>(std::move(inner), level, strategy, true);
}

}  // namespace xb::net

// An encrypting stream: Blowfish in counter mode over another stream. Each
// direction runs its own key stream from the same key and starting block
// (the IV), so both ends must set the filter at the same point.
#include <cstring>
#include <vector>

#include "rtl/blowfish.h"
#include "rtl/socket_core.h"

namespace xb::net {
namespace {

// The expanded key of one filter.
class Blowfish {
 public:
  explicit Blowfish(const std::string& key) { rtl::initKey(bf_, key); }
  void encrypt(uint32_t& l, uint32_t& r) const { rtl::encryptBlock(bf_, l, r); }

 private:
  rtl::Blowfish bf_;
};

// One direction's key stream: E(iv + n) for block n.
struct KeyStream {
  const Blowfish* bf = nullptr;
  uint64_t counter = 0;
  unsigned char block[8] = {};
  int used = 8;
  void apply(char* data, long len) {
    for (long i = 0; i < len; ++i) {
      if (used == 8) {
        uint32_t l = (uint32_t)(counter >> 32), r = (uint32_t)counter;
        bf->encrypt(l, r);
        for (int b = 0; b < 4; ++b) {
          block[b] = (unsigned char)(l >> (24 - 8 * b));
          block[4 + b] = (unsigned char)(r >> (24 - 8 * b));
        }
        ++counter;
        used = 0;
      }
      data[i] ^= (char)block[used++];
    }
  }
};

class BfStream : public Stream {
 public:
  BfStream(std::unique_ptr<Stream> inner, const std::string& key, const std::string& iv)
      : inner_(std::move(inner)), bf_(key) {
    uint64_t start = 0;
    for (int i = 0; i < 8; ++i) start = (start << 8) | (i < (int)iv.size() ? (unsigned char)iv[i] : 0);
    out_.bf = in_.bf = &bf_;
    out_.counter = in_.counter = start;
  }
  long write(const char* buf, long len, int64_t timeoutMs) override {
    std::string enc(buf, (size_t)len);
    out_.apply(enc.data(), len);
    pending_ += enc;
    sendPending(timeoutMs);   // what does not go now waits for the next write or flush
    setError(kErrNone);
    return len;
  }
  long flush(int64_t timeoutMs, bool sync) override {
    if (!sendPending(timeoutMs)) return (long)pending_.size();
    return inner_->flush(timeoutMs, sync);
  }
  long read(char* buf, long len, int64_t timeoutMs) override {
    long n = inner_->read(buf, len, timeoutMs);
    if (n > 0) in_.apply(buf, n);
    return n;
  }
  bool readPending() const override { return inner_->readPending(); }
  std::string name() const override { return "bfsock>" + inner_->name(); }
  int fd() const override { return inner_->fd(); }
  void close() override { inner_->close(); }

 private:
  bool sendPending(int64_t timeoutMs) {
    long done = 0;
    bool ok = writeAll(*inner_, pending_.data(), (long)pending_.size(), timeoutMs, &done);
    pending_.erase(0, (size_t)done);
    return ok;
  }
  std::unique_ptr<Stream> inner_;
  Blowfish bf_;
  KeyStream out_{}, in_{};
  std::string pending_;
};

}  // namespace

std::unique_ptr<Stream> bfsockStream(std::unique_ptr<Stream> inner, const std::string& key, const std::string& iv) {
  return std::make_unique<BfStream>(std::move(inner), key, iv);
}

void blowfishEncrypt(const std::string& key, uint32_t& l, uint32_t& r) { Blowfish(key).encrypt(l, r); }

}  // namespace xb::net

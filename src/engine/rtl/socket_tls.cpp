// The client side of TLS over a connected socket. The server's certificate
// must chain to the system's trusted store (OpenSSL's default paths, so
// SSL_CERT_FILE and SSL_CERT_DIR are honoured) and name the host that was
// asked for; anything else fails the handshake. The records travel through
// a small BIO of our own that reads and writes without blocking and without
// SIGPIPE, so the descriptor keeps its blocking mode for everyone else and
// every wait honours the caller's timeout.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "rtl/socket_core.h"

namespace xb::net {
namespace {

int fdOf(BIO* b) { return (int)(intptr_t)BIO_get_data(b); }

int bioWrite(BIO* b, const char* buf, int len) {
  BIO_clear_retry_flags(b);
  ssize_t n;
  do n = ::send(fdOf(b), buf, (size_t)len, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(b);
  return (int)n;
}

int bioRead(BIO* b, char* buf, int len) {
  BIO_clear_retry_flags(b);
  ssize_t n;
  do n = ::recv(fdOf(b), buf, (size_t)len, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(b);
  return (int)n;
}

long bioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* socketMethod() {
  static BIO_METHOD* m = [] {
    BIO_METHOD* bm = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "lk socket");
    BIO_meth_set_write(bm, bioWrite);
    BIO_meth_set_read(bm, bioRead);
    BIO_meth_set_ctrl(bm, bioCtrl);
    return bm;
  }();
  return m;
}

using Clock = std::chrono::steady_clock;

// Milliseconds left before the deadline (-1: no deadline; 0: none left).
int64_t leftMs(int64_t timeoutMs, Clock::time_point start) {
  if (timeoutMs < 0) return -1;
  int64_t used = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  return used >= timeoutMs ? 0 : timeoutMs - used;
}

class TlsStream : public Stream {
 public:
  TlsStream(std::unique_ptr<Stream> inner, SSL_CTX* ctx, SSL* ssl) : inner_(std::move(inner)), ctx_(ctx), ssl_(ssl) {}
  ~TlsStream() override { close(); }

  // Runs one OpenSSL call until it completes, waiting for the socket as it
  // asks: its result (> 0), 0 for a clean close, -1 with the error set.
  template <class Op>
  long drive(Op op, int64_t timeoutMs) {
    if (!ssl_) { setError(kErrInvalidHandle); return -1; }
    auto start = Clock::now();
    for (;;) {
      ERR_clear_error();
      errno = 0;
      long r = op();
      if (r > 0) { setError(kErrNone); return r; }
      int e = SSL_get_error(ssl_, (int)r);
      if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        int64_t left = leftMs(timeoutMs, start);
        if (left == 0) { setError(kErrTimeout); return -1; }
        int w = waitFd(fd(), e == SSL_ERROR_WANT_WRITE, left);
        if (w <= 0) return -1;
        continue;
      }
      if (e == SSL_ERROR_ZERO_RETURN) { setError(kErrNone); return 0; }
      if (e == SSL_ERROR_SYSCALL && errno != 0) { setErrorFromErrno(errno); return -1; }
      if (e == SSL_ERROR_SYSCALL) { setError(kErrNone); return 0; }   // peer vanished
      setError(kErrProto);
      return -1;
    }
  }

  long read(char* buf, long len, int64_t timeoutMs) override {
    if (len <= 0) return 0;
    int n = len > INT_MAX ? INT_MAX : (int)len;
    return drive([&] { return (long)SSL_read(ssl_, buf, n); }, timeoutMs);
  }
  long write(const char* buf, long len, int64_t timeoutMs) override {
    if (len <= 0) return 0;
    int n = len > INT_MAX ? INT_MAX : (int)len;
    return drive([&] { return (long)SSL_write(ssl_, buf, n); }, timeoutMs);
  }
  SSL_CTX* context() const { return ctx_; }
  SSL* session() const { return ssl_; }
  bool readPending() const override { return ssl_ && SSL_pending(ssl_) > 0; }
  std::string name() const override { return "tls>" + inner_->name(); }
  int fd() const override { return inner_ ? inner_->fd() : -1; }
  void close() override {
    if (ssl_) {
      // One try at a close notice; a peer that is gone does not hold us.
      if (fd() >= 0 && SSL_is_init_finished(ssl_)) {
        ERR_clear_error();
        SSL_shutdown(ssl_);
      }
      SSL_free(ssl_);
      ssl_ = nullptr;
    }
    if (ctx_) SSL_CTX_free(ctx_);
    ctx_ = nullptr;
    ERR_clear_error();
    if (inner_) inner_->close();
  }

 private:
  std::unique_ptr<Stream> inner_;
  SSL_CTX* ctx_;
  SSL* ssl_;
};

bool isNumericHost(const std::string& h) {
  unsigned char tmp[16];
  return inet_pton(AF_INET, h.c_str(), tmp) == 1 || inet_pton(AF_INET6, h.c_str(), tmp) == 1;
}

}  // namespace

std::unique_ptr<Stream> tlsClientStream(std::unique_ptr<Stream> inner, const std::string& host, int64_t timeoutMs,
                                        const Stream* resumeFrom) {
  if (!inner || inner->fd() < 0) {
    setError(kErrInvalidHandle);
    return nullptr;
  }
  ERR_clear_error();
  const auto* parent = dynamic_cast<const TlsStream*>(resumeFrom);
  SSL_CTX* ctx = nullptr;
  bool ok;
  if (parent && parent->context() && SSL_CTX_up_ref(parent->context())) {
    ctx = parent->context();
    ok = true;
  } else {
    // A context per connection, so a change of the trusted store (the
    // environment variables) is seen by the next connection.
    ctx = SSL_CTX_new(TLS_client_method());
    ok = ctx && SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) && SSL_CTX_set_default_verify_paths(ctx);
    if (ok) {
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
      SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
      SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_AUTO_RETRY);
    }
  }
  SSL* ssl = nullptr;
  BIO* bio = nullptr;
  if (ok) {
    ssl = SSL_new(ctx);
    ok = ssl != nullptr;
  }
  if (ok && parent && parent->session()) {
    // Servers often insist that a secondary link resumes the first one's
    // session (FTP data links); a session that cannot be resumed is harmless.
    if (SSL_SESSION* sess = SSL_get1_session(parent->session())) {
      SSL_set_session(ssl, sess);
      SSL_SESSION_free(sess);
    }
  }
  if (ok && !host.empty()) {
    if (isNumericHost(host)) {
      ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
    } else {
      X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      ok = SSL_set1_host(ssl, host.c_str()) == 1 && SSL_set_tlsext_host_name(ssl, host.c_str()) == 1;
    }
  }
  if (ok) {
    bio = BIO_new(socketMethod());
    ok = bio != nullptr;
  }
  if (!ok) {
    if (ssl) SSL_free(ssl);
    if (ctx) SSL_CTX_free(ctx);
    ERR_clear_error();
    inner->close();
    setError(kErrNoResource);
    return nullptr;
  }
  BIO_set_data(bio, (void*)(intptr_t)inner->fd());
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl, bio, bio);
  auto s = std::make_unique<TlsStream>(std::move(inner), ctx, ssl);
  long r = s->drive([&] { return (long)SSL_connect(ssl); }, timeoutMs);
  if (r <= 0) {
    // An untrusted or mismatched certificate, a broken handshake, a timeout.
    if (r == 0 || lastError() == kErrNone) setError(kErrProto);
    int err = lastError();
    s->close();
    setError(err);
    return nullptr;
  }
  return s;
}

}  // namespace xb::net

// The server side of the TLS tests: a throw-away key and self-signed
// certificate for "localhost" (written to a PEM file that a test trusts
// through SSL_CERT_FILE), and one server-side TLS connection over an
// accepted socket with bounded reads and writes.
#pragma once

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/time.h>

#include <cstdlib>

#include "net_support.h"

namespace nettest {

// The server's key and self-signed certificate, and the PEM file a test
// trusts through SSL_CERT_FILE.
struct ServerIdentity {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  std::string pemPath;
  SSL_CTX* ctx = nullptr;

  ServerIdentity() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"}}) {
      X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(cert, e, -1);
      X509_EXTENSION_free(e);
    }
    X509_sign(cert, key, EVP_sha256());
    char path[] = "/tmp/lk_tls_certXXXXXX";
    int fd = mkstemp(path);
    FILE* f = fdopen(fd, "w");
    PEM_write_X509(f, cert);
    fclose(f);
    pemPath = path;
    ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
  }
  ~ServerIdentity() {
    SSL_CTX_free(ctx);
    X509_free(cert);
    EVP_PKEY_free(key);
    unlink(pemPath.c_str());
  }
};

inline ServerIdentity& identity() {
  static ServerIdentity id;
  return id;
}

// The server side of one TLS connection over an accepted socket; every read
// and write is bounded so a broken client fails the test instead of hanging.
class TlsConn : public nettest::BufferedPeer {
 public:
  explicit TlsConn(int fd) {
    timeval tv{nettest::kWaitMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ssl_ = SSL_new(identity().ctx);
    SSL_set_fd(ssl_, fd);
    ok_ = SSL_accept(ssl_) == 1;
    ERR_clear_error();
  }
  ~TlsConn() override {
    if (ok_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  bool ok() const { return ok_; }
  bool resumed() const { return ok_ && SSL_session_reused(ssl_) == 1; }
  void send(const std::string& s) {
    if (ok_) SSL_write(ssl_, s.data(), (int)s.size());
  }

 private:
  bool fill() override {
    if (!ok_) return false;
    char tmp[4096];
    int n = SSL_read(ssl_, tmp, sizeof tmp);
    if (n <= 0) return false;
    buf_.append(tmp, (size_t)n);
    return true;
  }
  SSL* ssl_;
  bool ok_ = false;
};

// Accepts one connection on a listening socket within the wait bound; -1 when none came.
inline int acceptOne(int lfd) {
  pollfd p{lfd, POLLIN, 0};
  if (poll(&p, 1, kWaitMs) <= 0) return -1;
  return ::accept(lfd, nullptr, nullptr);
}

}  // namespace nettest

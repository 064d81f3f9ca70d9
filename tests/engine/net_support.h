// Loopback peers for the network tests: a TCP server on 127.0.0.1 with a
// port the system picks, serving one connection in a thread with a handler
// that reads and writes plain bytes, and a pseudo-terminal standing in for a
// serial port. Every wait is bounded (10 s) so a broken client fails the
// test instead of hanging it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "vm_test_support.h"

namespace nettest {

constexpr int kWaitMs = 10000;

// Reading from a peer through a buffer: the derived class supplies fill(),
// which appends what arrives (false once the peer is done or a wait ends).
class BufferedPeer {
 public:
  virtual ~BufferedPeer() = default;
  // Bytes up to and including "\r\n" (or what came before the peer closed).
  std::string line() { return until("\r\n"); }
  std::string until(const std::string& mark) {
    while (buf_.find(mark) == std::string::npos)
      if (!fill()) break;
    size_t p = buf_.find(mark);
    size_t n = p == std::string::npos ? buf_.size() : p + mark.size();
    std::string r = buf_.substr(0, n);
    buf_.erase(0, n);
    return r;
  }
  std::string bytes(size_t n) {
    while (buf_.size() < n)
      if (!fill()) break;
    std::string r = buf_.substr(0, n);
    buf_.erase(0, r.size());
    return r;
  }
  // Everything until the peer closes.
  std::string rest() {
    while (fill()) {}
    std::string r;
    r.swap(buf_);
    return r;
  }

 protected:
  virtual bool fill() = 0;
  std::string buf_;
};

// One accepted connection, seen from the test's side.
class Conn : public BufferedPeer {
 public:
  explicit Conn(int fd) : fd_(fd) {}
  ~Conn() override { if (fd_ >= 0) ::close(fd_); }
  int fd() const { return fd_; }
  void send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += (size_t)n;
    }
  }
  void close() { if (fd_ >= 0) ::close(fd_); fd_ = -1; }

 private:
  bool fill() override {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kWaitMs) <= 0) return false;
    char tmp[4096];
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, (size_t)n);
    return true;
  }
  int fd_;
};

// A listening socket on a free loopback port; the port in `port`.
inline int listenLoopback(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(fd, 8);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// Listens on a free loopback port; serves `count` connections in order with
// the handler, in a thread of its own.
class Server {
 public:
  explicit Server(std::function<void(Conn&, int index)> handler, int count = 1) {
    lfd_ = listenLoopback(port_);
    thread_ = std::thread([this, handler, count] {
      for (int i = 0; i < count; ++i) {
        pollfd p{lfd_, POLLIN, 0};
        if (poll(&p, 1, kWaitMs) <= 0) return;
        int fd = ::accept(lfd_, nullptr, nullptr);
        if (fd < 0) return;
        Conn c(fd);
        handler(c, i);
      }
    });
  }
  ~Server() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
    if (lfd_ >= 0) ::close(lfd_);
    lfd_ = -1;
  }
  int port() const { return port_; }
  std::string portText() const { return std::to_string(port_); }

 private:
  int lfd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Replaces every "$PORT" of a script text by the port.
inline std::string withPort(std::string text, int port) {
  for (size_t p; (p = text.find("$PORT")) != std::string::npos;) text.replace(p, 5, std::to_string(port));
  return text;
}

}  // namespace nettest

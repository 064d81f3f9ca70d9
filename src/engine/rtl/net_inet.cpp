// The inet connection object: waits with timeout, period callback and time
// limit; buffered reads; sends; connecting by name.
#include "rtl/net_inet.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace xb::net {

namespace {
// Sub-code passed to argError when inetArg gets an argument that is not an inet socket.
constexpr int kInetSubCode = 3012;
// Largest single read recvUntil asks for while it looks for a mark; it also sizes that method's
// stack buffer.
constexpr long kReadChunk = 4096;

// Evaluates a period callback: a block, or an array whose first item is a
// block or a function name and the rest its arguments.
bool runCallback(const Value& cb) {
  // r stays nil when the callback is neither a block nor a non-empty array. Nil is not a logical
  // false, so the wait goes on.
  Value r;
  if (cb.isBlock()) {
    r = evalBlock(cb);
  } else if (ArrObj* a = arr(cb); a && !a->items.empty()) {
    // The items after the first become the call's arguments, so a one-item array calls with none.
    std::vector<Value> args(a->items.begin() + 1, a->items.end());
    const Value& f = a->items[0];
    if (f.isBlock()) r = evalBlock(f, args.data(), (int)args.size());
    else if (f.isString()) r = callFunction(f.str(), args.data(), (int)args.size());
    else if (f.isSymbol()) r = callFunction(f.u.sym->name, args.data(), (int)args.size());
  }
  // A break or quit requested during the callback ends the wait whatever the callback returned.
  if (requestPending()) return false;
  // Only a logical false stops the wait; any other result, nil included, keeps it going.
  return !(r.isLogical() && !r.asBool());
}
}  // namespace

bool InetSocket::close() {
  bool was = isOpen();
  if (stream) {
    // Example: a timeout of -1 or 5000 flushes for at most 1000 ms, and a timeout of 200 for 200
    // ms.
    stream->flush(timeout >= 0 && timeout < 1000 ? timeout : 1000, false);   // never hang a close
    if (stream->fd() >= 0) ::shutdown(stream->fd(), SHUT_RDWR);
    stream->close();
    stream.reset();
  }
  // Datagram and listening sockets have no stream, so their descriptor is closed here.
  if (rawFd >= 0) ::close(rawFd);
  rawFd = -1;
  // Bytes buffered from the old connection must not be handed out if the object is connected
  // again.
  readAhead.clear();
  return was;
}

void InetSocket::takeSocketError() {
  int e = lastError();
  // Only the timeout code is translated; every other portable code is kept as it is.
  error = e == kErrTimeout ? kInetTimeout : e;
}

int InetSocket::waitReady(bool write) {
  if (!isOpen()) {
    error = kInetClosedSocket;
    return -1;
  }
  // Bytes the stream already holds make a read ready at once, with no wait on the descriptor.
  if (!write && stream && stream->readPending()) return 1;
  bool hasCb = !periodCallback.isNil();
  // With no timeout and no callback time limit, this does not wait; the following read or write
  // blocks on its own.
  if (timeout < 0 && !(hasCb && timeLimit >= 0)) return 1;
  using clock = std::chrono::steady_clock;
  auto start = clock::now();
  for (;;) {
    int64_t wait = timeout;
    // The time limit caps each wait at what remains. Example: timeLimit 5000 and timeout 2000 give
    // waits of 2000, 2000 and 1000 ms, then the loop stops.
    if (hasCb && timeLimit >= 0) {
      int64_t used = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
      int64_t left = timeLimit - used;
      if (left <= 0) break;
      if (wait < 0 || wait > left) wait = left;
    }
    // waitFd gives > 0 when ready, 0 on timeout, < 0 on error; a wait of -1 has no limit.
    int r = waitFd(fd(), write, wait);
    if (r > 0) return 1;
    if (r < 0) {
      takeSocketError();
      return -1;
    }
    // Without a callback a single timeout ends the wait; with one, the loop repeats until the
    // callback says stop or the limit runs out.
    if (!hasCb || !runCallback(periodCallback)) break;
  }
  error = kInetTimeout;
  return 0;
}

long InetSocket::recvSome(char* buf, long len) {
  // Read-ahead is served without waiting. Example: 10 bytes buffered and len 4 returns 4 and
  // leaves 6.
  if (!readAhead.empty()) {
    long n = std::min<long>(len, (long)readAhead.size());
    memcpy(buf, readAhead.data(), (size_t)n);
    readAhead.erase(0, (size_t)n);
    error = 0;
    return n;
  }
  if (!stream) {
    error = kInetClosedSocket;
    return -1;
  }
  int w = waitReady(false);
  if (w <= 0) return -1;
  long n = stream->read(buf, len, timeout < 0 ? -1 : timeout);
  // A read of 0 means the peer closed the connection.
  if (n > 0) error = 0;
  else if (n == 0) error = kInetClosedConn;
  else takeSocketError();
  return n;
}

long InetSocket::recvAll(char* buf, long len) {
  // n keeps the last result so that a call that got nothing can report 0 (closed) or -1 (error).
  long got = 0, n = 0;
  while (got < len) {
    n = recvSome(buf + got, len - got);
    if (n <= 0) break;
    got += n;
  }
  // Example: len 100, 60 bytes arrive, then the peer closes. The call returns 60, and error stays
  // kInetClosedConn.
  return got > 0 ? got : n;
}

bool InetSocket::recvUntil(const std::vector<std::string>& marks, long maxLen, std::string& out, long& consumed) {
  std::string data;
  size_t scanned = 0;
  for (;;) {
    // Look for the earliest mark in what has been read.
    size_t best = std::string::npos, bestLen = 0;
    for (auto& m : marks) {
      if (m.empty()) continue;
      // Each pass rescans only a tail that overlaps the new bytes, so a mark split across two
      // reads is still found. Example: 10 bytes scanned and mark "\r\n" search from offset 9.
      size_t from = scanned >= m.size() ? scanned - m.size() + 1 : 0;
      size_t p = data.find(m, from);
      if (p != std::string::npos && (best == std::string::npos || p < best)) {
        best = p;
        bestLen = m.size();
      }
    }
    if (best != std::string::npos) {
      out = data.substr(0, best);
      consumed = (long)(best + bestLen);
      // recvSome emptied the read-ahead before these bytes were read, so putting the rest back at
      // the front keeps the byte order.
      readAhead.insert(0, data.substr(best + bestLen));
      error = 0;
      return true;
    }
    // On overrun the bytes stay in the read-ahead for a later read, and consumed reports how many
    // there are.
    if (maxLen > 0 && (long)data.size() >= maxLen) {
      readAhead.insert(0, data);
      consumed = (long)data.size();
      error = kInetBufferOverrun;
      return false;
    }
    scanned = data.size();
    char tmp[kReadChunk];
    long want = kReadChunk;
    // The request may pass maxLen by 8 bytes so that a mark crossing the limit can still be found.
    // Example: maxLen 100 and 96 bytes read asks for 12.
    if (maxLen > 0) want = std::min<long>(want, maxLen - (long)data.size() + 8);
    long n = recvSome(tmp, want);
    // On close or error every byte read so far goes back to the read-ahead, and consumed takes the
    // 0 or -1.
    if (n <= 0) {
      consumed = n;
      readAhead.insert(0, data);
      return false;
    }
    data.append(tmp, (size_t)n);
  }
}

long InetSocket::sendAll(const char* buf, long len) {
  if (!stream) {
    error = kInetClosedSocket;
    return -1;
  }
  long sent = 0;
  while (sent < len) {
    // Each chunk first waits under the socket's timeout, callback and time-limit rules.
    if (waitReady(true) <= 0) break;
    long n = stream->write(buf + sent, len - sent, timeout < 0 ? -1 : timeout);
    if (n <= 0) {
      takeSocketError();
      break;
    }
    sent += n;
  }
  if (sent == len) {
    error = 0;
    // The flush only follows a complete send.
    flush();
  }
  // Returns the partial count when some bytes went out, -1 when none did, and 0 for an empty
  // buffer.
  return sent > 0 || len == 0 ? sent : -1;
}

void InetSocket::flush() {
  if (stream) stream->flush(timeout, false);
}

Value newInetSocket(InetSocket** out) {
  auto* s = new InetSocket();
  if (out) *out = s;
  return pointerValue(s);
}

InetSocket* inetArg(Ctx& c, int i) {
  // Returns null after the argument error is raised; callers must stop there.
  if (auto* s = nativeOf<InetSocket>(c.arg(i))) return s;
  argError(c, kInetSubCode);
  return nullptr;
}

bool inetConnect(InetSocket& s, const std::string& host, int port, bool numericOnly) {
  // Closing first lets a connected object be reused for a new connection.
  s.close();
  Address a;
  bool ok;
  // In numeric mode the host goes to addressFromValue as a { family, host, port } array; otherwise
  // resolve handles it.
  if (numericOnly) {
    Value v = newArray(3);
    arr(v)->items[0] = Value::integer(kAfInet);
    arr(v)->items[1] = Value::string(host);
    arr(v)->items[2] = Value::integer(port);
    ok = addressFromValue(v, a);
  } else {
    ok = resolve(host, port, kAfInet, a);
  }
  if (!ok) {
    s.takeSocketError();
    return false;
  }
  // The socket family follows the address that was found, IPv6 or IPv4.
  int fd = openSocket(a.family() == AF_INET6 ? kAfInet6 : kAfInet, SOCK_STREAM, 0);
  if (fd < 0) {
    s.takeSocketError();
    return false;
  }
  // The connect is bounded by the socket's timeout. The descriptor is closed here because no
  // stream owns it yet.
  if (!connectWithTimeout(fd, a, s.timeout)) {
    s.takeSocketError();
    ::close(fd);
    return false;
  }
  // From here the stream owns the descriptor, and close() releases it.
  s.stream = plainStream(fd);
  s.remoteAddr = addressText(reinterpret_cast<sockaddr*>(&a.ss));
  s.remotePort = port;
  s.error = 0;
  return true;
}

bool inetStartTls(InetSocket& s, const std::string& host, const InetSocket* resumeFrom) {
  if (!s.stream) {
    s.error = kInetClosedSocket;
    return false;
  }
  // Bytes already read ahead arrived before encryption began, so the connection is closed instead
  // of upgraded.
  if (!s.readAhead.empty()) {
    s.readAhead.clear();
    s.close();
    s.error = kErrProto;
    return false;
  }
  // The plain stream is moved into the TLS stream. If that fails, stream is left null, so the
  // socket reads as closed.
  s.stream = tlsClientStream(std::move(s.stream), host, s.timeout, resumeFrom ? resumeFrom->stream.get() : nullptr);
  if (!s.stream) {
    s.takeSocketError();
    return false;
  }
  s.error = 0;
  return true;
}

}  // namespace xb::net

// The connection object of the older HB_INET* interface, also used by the
// mail, FTP, HTTP and netio clients. It keeps its own error code (negative
// codes for timeout, closed connection, buffer overrun and closed socket,
// portable socket codes otherwise), the count of bytes of the last
// operation, a read-ahead buffer (line reads never lose the bytes behind the
// line), and the wait rules: a timeout per wait, an optional period callback
// evaluated at each timeout (false stops the wait) and an optional overall
// time limit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/socket_core.h"

namespace xb::net {

enum InetErr { kInetTimeout = -1, kInetClosedConn = -2, kInetBufferOverrun = -3, kInetClosedSocket = -4 };

struct InetSocket : NativeObj {
  std::unique_ptr<Stream> stream;  // null when not connected or closed
  int rawFd = -1;                  // datagram and listening sockets (no stream)
  bool dgram = false;
  std::string remoteAddr;
  int remotePort = 0;
  int64_t timeout = -1;            // ms per wait; -1 no limit
  int64_t timeLimit = -1;          // ms overall with a period callback; -1 none
  Value periodCallback;            // block or { block|cFunc, args... }
  int error = 0;
  long count = 0;
  std::string readAhead;

  ~InetSocket() override { close(); }
  const char* typeName() const override { return "socket"; }

  int fd() const { return stream ? stream->fd() : rawFd; }
  bool isOpen() const { return fd() >= 0; }
  // Closes; false when it was not open.
  bool close();
  void setError(int code) { error = code; }
  // Copies the last portable socket error (timeouts become kInetTimeout).
  void takeSocketError();

  // Waits for readiness under the rules above: 1 ready, 0 timed out or
  // stopped by the callback, -1 error. A break or quit requested by the
  // callback ends the wait as a time-out.
  int waitReady(bool write);
  // One read of at most len bytes (read-ahead first): > 0, 0 closed, -1 error.
  long recvSome(char* buf, long len);
  // Reads until len bytes or an error; the count read (-1/0 when none).
  long recvAll(char* buf, long len);
  // Reads up to one of the end marks. true with the text before the mark and
  // the bytes consumed; false on error, close or overrun (maxLen > 0).
  bool recvUntil(const std::vector<std::string>& marks, long maxLen, std::string& out, long& consumed);
  // Sends all bytes; the count sent (-1 when none could be).
  long sendAll(const char* buf, long len);
  // Pushes a compressing filter's buffered output.
  void flush();
};

// A new unconnected socket value.
Value newInetSocket(InetSocket** out = nullptr);
// Argument i as an inet socket (open or not); raises the argument error.
InetSocket* inetArg(Ctx& c, int i);
// Connects s to host:port (resolving the name); sets s's error on failure.
bool inetConnect(InetSocket& s, const std::string& host, int port, bool numericOnly = false);
// Puts TLS on s's connection (the server's certificate must be trusted and
// name host). Bytes already read ahead refuse it: they came unprotected. On
// failure s is closed with its error set. resumeFrom: a secure connection to
// the same server whose session the new one resumes.
bool inetStartTls(InetSocket& s, const std::string& host, const InetSocket* resumeFrom = nullptr);

}  // namespace xb::net

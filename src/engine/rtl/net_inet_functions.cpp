// HB_INET*: the older socket interface. Each socket keeps its own error
// code, byte count, timeout, time limit and period callback (see net_inet.h);
// receiving functions write into a @cBuffer the script prepared.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rtl/native_helpers.h"
#include "rtl/net_inet.h"

namespace xb::net {
namespace {

using rtl::intArg;
using rtl::logArg;

// Sub-code passed to argError when these functions get arguments of the wrong type.
constexpr int kInetSubCode = 3012;

// Initialisation always reports success, and cleanup does nothing.
void fnInit(Ctx& c) { c.ret(Value::logical(true)); }
void fnCleanup(Ctx& c) { (void)c; }
void fnCrlf(Ctx& c) { c.ret(Value::string("\r\n")); }

void fnCreate(Ctx& c) {
  InetSocket* s;
  Value v = newInetSocket(&s);
  // The timeout is set only from a number; otherwise it stays -1, meaning no limit.
  if (c.arg(1).isNumber()) s->timeout = intArg(c, 1, -1);
  c.ret(v);
}

void fnClose(Ctx& c) {
  if (auto* s = inetArg(c, 1)) {
    // close() returns false when the socket was not open; the call then sets kInetClosedSocket and
    // returns -1.
    if (!s->close()) {
      s->error = kInetClosedSocket;
      return c.ret(Value::integer(-1));
    }
    s->error = 0;
    c.ret(Value::integer(0));
  }
}

// HB_INETFD( hSocket, [lNoSocket] ): the descriptor; lNoSocket detaches it.
void fnFd(Ctx& c) {
  if (auto* s = inetArg(c, 1)) {
    // The descriptor is returned before any detaching, so the script gets the number it will keep.
    int fd = s->fd();
    c.ret(Value::integer(fd));
    if (logArg(c, 2, false) && fd >= 0) {
      // The script keeps the number: close ours (no shutdown) and put a
      // duplicate back under the same number.
      int keep = dup(fd);
      if (s->stream) s->stream->close(), s->stream.reset();
      else ::close(s->rawFd);
      // With stream and rawFd cleared, fd() reports -1 and later closes leave the descriptor
      // alone.
      s->rawFd = -1;
      s->readAhead.clear();
      if (keep >= 0) dup2(keep, fd), ::close(keep);
    }
  }
}

void fnStatus(Ctx& c) {
  // 1 when the socket has a descriptor, -1 otherwise.
  if (auto* s = inetArg(c, 1)) c.ret(Value::integer(s->isOpen() ? 1 : -1));
}
void fnErrorCode(Ctx& c) {
  if (auto* s = inetArg(c, 1)) c.ret(Value::integer(s->error));
}

void fnErrorDesc(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  const char* t;
  // The four negative inet codes have fixed texts; any other code goes to errorText.
  switch (s->error) {
    case 0: t = ""; break;
    case kInetTimeout: t = "Timeout"; break;
    case kInetClosedConn: t = "Connection closed"; break;
    case kInetBufferOverrun: t = "Buffer overrun"; break;
    case kInetClosedSocket: t = "Closed socket"; break;
    default: t = errorText(s->error); break;
  }
  c.ret(Value::string(t));
}

void fnClearError(Ctx& c) {
  if (auto* s = inetArg(c, 1)) s->error = 0;
}
void fnCount(Ctx& c) {
  if (auto* s = inetArg(c, 1)) c.ret(Value::integer(s->count));
}
void fnAddress(Ctx& c) {
  if (auto* s = inetArg(c, 1)) c.ret(Value::string(s->remoteAddr));
}
void fnPort(Ctx& c) {
  if (auto* s = inetArg(c, 1)) c.ret(Value::integer(s->remotePort));
}

// Getter/setter pairs: the old value; a number argument sets a new one.
template <int64_t InetSocket::*Field>
void fnNumSetting(Ctx& c) {
  if (auto* s = inetArg(c, 1)) {
    // The old value is returned first. Example: the first HB_INETTIMEOUT( h, 500 ) returns -1 and
    // then sets 500.
    c.ret(Value::integer(s->*Field));
    if (c.arg(2).isNumber()) s->*Field = intArg(c, 2, -1);
  }
}
template <int64_t InetSocket::*Field>
void fnNumClear(Ctx& c) {
  // -1 means no limit for both timeout and timeLimit.
  if (auto* s = inetArg(c, 1)) s->*Field = -1;
}

void fnPeriodCallback(Ctx& c) {
  if (auto* s = inetArg(c, 1)) {
    c.ret(s->periodCallback);
    // Only a block or an array replaces the callback; any other argument leaves it unchanged.
    if (c.arg(2).isBlock() || c.arg(2).isArray()) s->periodCallback = c.arg(2);
  }
}
void fnClearPeriodCallback(Ctx& c) {
  if (auto* s = inetArg(c, 1)) s->periodCallback = Value();
}

template <int Opt>
void fnGetBuf(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  int v = -1;
  socklen_t l = sizeof v;
  // Returns -1 when the socket is closed or the option cannot be read.
  if (!s->isOpen() || getsockopt(s->fd(), SOL_SOCKET, Opt, &v, &l) != 0) v = -1;
  c.ret(Value::integer(v));
}
template <int Opt>
void fnSetBuf(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  // The requested size is returned, not what the system applied; a closed socket ignores the
  // request.
  int v = (int)intArg(c, 2, 0);
  if (s->isOpen()) setsockopt(s->fd(), SOL_SOCKET, Opt, &v, sizeof v);
  c.ret(Value::integer(v));
}

// The @cBuffer of a receive and the amount to read (nLen caps it).
bool recvArgs(Ctx& c, std::string& buf, long& n) {
  // The buffer must be a string passed by reference; otherwise the caller raises the argument
  // error.
  if (!c.isByRef(2) || !c.arg(2).isString()) return false;
  buf = c.arg(2).str();
  n = (long)buf.size();
  if (c.arg(3).isNumber()) {
    int64_t l = intArg(c, 3, n);
    // nLen can only shrink the read. Example: with a 100-byte buffer, nLen 40 reads 40, and nLen
    // 200 or -5 reads 100.
    if (l >= 0 && l < n) n = (long)l;
  }
  return true;
}

template <bool All>
void fnRecv(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  std::string buf;
  long n;
  if (!recvArgs(c, buf, n)) return argError(c, kInetSubCode);
  long r = All ? s->recvAll(buf.data(), n) : s->recvSome(buf.data(), n);
  s->count = r > 0 ? r : 0;
  // The buffer is stored back only when bytes were read; bytes after the first r keep their old
  // contents.
  if (r > 0) c.store(2, Value::string(std::move(buf)));
  c.ret(Value::integer(r));
}

// The end marks of HB_INETRECVENDBLOCK: a string or an array of strings.
std::vector<std::string> marksOf(const Value& v) {
  std::vector<std::string> m;
  // Empty strings are skipped; when none remain, CRLF is the mark.
  if (v.isString() && v.strLen()) m.push_back(v.str());
  else if (ArrObj* a = arr(v))
    for (auto& x : a->items)
      if (x.isString() && x.strLen()) m.push_back(x.str());
  if (m.empty()) m.push_back("\r\n");
  return m;
}

void recvBlock(Ctx& c, InetSocket* s, const std::vector<std::string>& marks, int countArg, int maxArg) {
  // A missing or 0 nMaxLength means no cap, because recvUntil checks only maxLen > 0.
  long maxLen = (long)intArg(c, maxArg, 0);
  std::string line;
  long consumed = 0;
  if (s->recvUntil(marks, maxLen, line, consumed)) {
    s->count = consumed;
    // The count includes the mark. Example: "OK\r\n" returns "OK" with a count of 4.
    c.store(countArg, Value::integer(consumed));
    return c.ret(Value::string(std::move(line)));
  }
  s->count = 0;
  // On failure nothing is returned and the count is 0 for a closed connection and -1 otherwise. On
  // overrun the bytes stay buffered for the next read.
  c.store(countArg, Value::integer(s->error == kInetClosedConn ? 0 : -1));
}

// HB_INETRECVLINE( hSocket, [@nBytesRead], [nMaxLength], [nBufSize] ) -> cLine | nil
void fnRecvLine(Ctx& c) {
  // Line reads end only at CRLF; the count goes to argument 2 and the cap comes from argument 3.
  if (auto* s = inetArg(c, 1)) recvBlock(c, s, {"\r\n"}, 2, 3);
}
// HB_INETRECVENDBLOCK( hSocket, [cBlock|aBlocks], [@nBytesRead], [nMaxLength], [nBufSize] )
void fnRecvEndBlock(Ctx& c) {
  if (auto* s = inetArg(c, 1)) recvBlock(c, s, marksOf(c.arg(2)), 3, 4);
}

// HB_INETDATAREADY( hSocket, [nMillis] ) -> 1 ready, 0 not yet, -1 error
void fnDataReady(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  if (!s->isOpen()) {
    s->error = kInetClosedSocket;
    return c.ret(Value::integer(-1));
  }
  // Buffered bytes make the socket ready without a wait.
  if (!s->readAhead.empty() || (s->stream && s->stream->readPending())) return c.ret(Value::integer(1));
  // nMillis defaults to 0, which only polls.
  int r = waitFd(s->fd(), false, intArg(c, 2, 0));
  if (r < 0) s->takeSocketError();
  else s->error = 0;
  c.ret(Value::integer(r));
}

template <bool All>
void fnSend(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  if (!c.arg(2).isString()) return argError(c, kInetSubCode);
  const std::string& d = c.arg(2).str();
  long n = (long)d.size();
  if (c.arg(3).isNumber()) {
    int64_t l = intArg(c, 3, n);
    if (l >= 0 && l < n) n = (long)l;
  }
  long r;
  // The All form loops through sendAll; the other form makes one wait and one write.
  if (All) {
    r = s->sendAll(d.data(), n);
  } else if (!s->stream) {
    s->error = kInetClosedSocket;
    r = -1;
  } else if (s->waitReady(true) <= 0) {
    r = -1;
  } else {
    // A single write may send fewer than n bytes; the return value and count report how many went.
    r = s->stream->write(d.data(), n, s->timeout);
    if (r < 0) s->takeSocketError();
    else s->error = 0, s->flush();
  }
  s->count = r > 0 ? r : 0;
  c.ret(Value::integer(r));
}

// HB_INETCONNECT( cHost, nPort, [hSocket] ) -> hSocket (check HB_INETERRORCODE)
template <bool NumericOnly>
void fnConnect(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isNumber()) return argError(c, kInetSubCode);
  Value v = c.arg(3);
  InetSocket* s = nativeOf<InetSocket>(v);
  // A given socket is reused, otherwise a new one is made. The socket is returned even when
  // connecting fails, with the failure in its error code.
  if (!s) v = newInetSocket(&s);
  inetConnect(*s, c.arg(1).str(), (int)intArg(c, 2, 0), NumericOnly);
  c.ret(v);
}

// HB_INETSERVER( nPort, [cBindAddr | hSocket], [nListenLimit] ) -> hSocket
void fnServer(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, kInetSubCode);
  Value v = c.arg(2);
  InetSocket* s = nativeOf<InetSocket>(v);
  if (!s) v = newInetSocket(&s);
  s->close();
  std::string bindAddr = c.arg(2).isString() ? c.arg(2).str() : std::string();
  int port = (int)intArg(c, 1, 0);
  // The socket is returned before setup, so every failure below still hands it back with its error
  // set.
  c.ret(v);
  Address a;
  Value addr = newArray(3);
  arr(addr)->items[0] = Value::integer(kAfInet);
  arr(addr)->items[1] = Value::string(bindAddr);
  arr(addr)->items[2] = Value::integer(port);
  // The bind address is first read as a literal; a name lookup is tried only when that fails.
  if (!addressFromValue(addr, a) && !resolve(bindAddr, port, kAfInet, a)) return s->takeSocketError();
  int fd = openSocket(kAfInet, SOCK_STREAM, 0);
  if (fd < 0) return s->takeSocketError();
  int one = 1;
  // SO_REUSEADDR lets the port be bound again while connections from an earlier server still
  // linger.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // The listen backlog defaults to 10.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a.ss), a.len) != 0 || ::listen(fd, (int)intArg(c, 3, 10)) != 0) {
    // errno is converted first so that takeSocketError picks up this failure.
    setErrorFromErrno(errno);
    s->takeSocketError();
    ::close(fd);
    return;
  }
  s->rawFd = fd;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  // getsockname reports the port actually bound; for port 0 that is the port the system chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
  s->remoteAddr = addressText(reinterpret_cast<sockaddr*>(&ss));
  s->remotePort = addressPort(reinterpret_cast<sockaddr*>(&ss));
  s->error = 0;
}

// HB_INETACCEPT( hServer ) -> hSocket | nil
void fnAccept(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  // The accept waits under the server's timeout and callback rules; a timeout returns nil with the
  // error set.
  if (s->waitReady(false) <= 0) return;
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int fd;
  // A signal interrupting accept4 makes it retry; SOCK_CLOEXEC keeps the new descriptor out of
  // child programs.
  do fd = ::accept4(s->fd(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setErrorFromErrno(errno);
    return s->takeSocketError();
  }
  s->error = 0;
  InetSocket* n;
  Value v = newInetSocket(&n);
  n->stream = plainStream(fd);
  // The new connection takes only the server's timeout, not its time limit or period callback.
  n->timeout = s->timeout;
  n->remoteAddr = addressText(reinterpret_cast<sockaddr*>(&ss));
  n->remotePort = addressPort(reinterpret_cast<sockaddr*>(&ss));
  c.ret(v);
}

// A datagram socket, optionally bound and with broadcast or a multicast group.
Value dgramSocket(Ctx& c, bool bind, int port, const std::string& addr, bool broadcast, const std::string& group) {
  InetSocket* s;
  Value v = newInetSocket(&s);
  s->dgram = true;
  int fd = openSocket(kAfInet, SOCK_DGRAM, 0);
  if (fd < 0) {
    s->takeSocketError();
    return v;
  }
  int one = 1;
  // Broadcast is enabled before binding and also applies to unbound sockets.
  if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  if (bind) {
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    Address a;
    Value av = newArray(3);
    arr(av)->items[0] = Value::integer(kAfInet);
    arr(av)->items[1] = Value::string(addr);
    arr(av)->items[2] = Value::integer(port);
    if (!addressFromValue(av, a) || ::bind(fd, reinterpret_cast<sockaddr*>(&a.ss), a.len) != 0) {
      // errno is converted only when set; fnDgramBind clears it before the call so a stale value
      // is not reported.
      if (errno) setErrorFromErrno(errno);
      s->takeSocketError();
      ::close(fd);
      return v;
    }
    if (!group.empty()) {
      ip_mreq m{};
      // The group is joined on any local interface; group text that inet_pton cannot parse joins
      // nothing.
      m.imr_interface.s_addr = htonl(INADDR_ANY);
      if (inet_pton(AF_INET, group.c_str(), &m.imr_multiaddr) == 1)
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
    }
  }
  s->rawFd = fd;
  if (bind) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    // For a bound socket the address and port fields hold the local address, until a receive
    // replaces them with the sender's.
    s->remoteAddr = addressText(reinterpret_cast<sockaddr*>(&ss));
    s->remotePort = addressPort(reinterpret_cast<sockaddr*>(&ss));
  }
  s->error = 0;
  (void)c;
  return v;
}

// HB_INETDGRAMBIND( nPort, [cAddr], [lBroadcast], [cMulticastGroup] )
void fnDgramBind(Ctx& c) {
  if (!c.arg(1).isNumber()) return argError(c, kInetSubCode);
  // Cleared so that dgramSocket can tell whether a failed bind set errno.
  errno = 0;
  c.ret(dgramSocket(c, true, (int)intArg(c, 1, 0), c.arg(2).str(), logArg(c, 3, false), c.arg(4).str()));
}
// HB_INETDGRAM( [lBroadcast] )
void fnDgram(Ctx& c) { c.ret(dgramSocket(c, false, 0, "", logArg(c, 1, false), "")); }

// HB_INETDGRAMSEND( hSocket, cAddr, nPort, cBuffer, [nSize] ) -> nSent
void fnDgramSend(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  if (!c.arg(2).isString() || !c.arg(3).isNumber() || !c.arg(4).isString()) return argError(c, kInetSubCode);
  if (!s->isOpen()) {
    s->error = kInetClosedSocket;
    return c.ret(Value::integer(-1));
  }
  Address a;
  if (!resolve(c.arg(2).str(), (int)intArg(c, 3, 0), kAfInet, a)) {
    s->takeSocketError();
    return c.ret(Value::integer(-1));
  }
  const std::string& d = c.arg(4).str();
  long n = (long)d.size();
  // nSize is clamped to 0 up to the data length. Example: for 10 bytes, nSize 20 sends 10 and -3
  // sends 0.
  if (c.arg(5).isNumber()) n = std::min<long>(n, std::max<long>(0, (long)intArg(c, 5, n)));
  long r = -1;
  if (s->waitReady(true) > 0) {
    // MSG_NOSIGNAL stops a failed send from raising SIGPIPE.
    r = (long)::sendto(s->fd(), d.data(), (size_t)n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a.ss), a.len);
    if (r < 0) setErrorFromErrno(errno), s->takeSocketError();
    else s->error = 0;
  }
  s->count = r > 0 ? r : 0;
  c.ret(Value::integer(r));
}

// HB_INETDGRAMRECV( hSocket, @cBuffer, [nSize] ) -> nRead; sets the sender's
// address and port (HB_INETADDRESS, HB_INETPORT).
void fnDgramRecv(Ctx& c) {
  auto* s = inetArg(c, 1);
  if (!s) return;
  std::string buf;
  long n;
  if (!recvArgs(c, buf, n)) return argError(c, kInetSubCode);
  if (!s->isOpen()) {
    s->error = kInetClosedSocket;
    return c.ret(Value::integer(-1));
  }
  long r = -1;
  if (s->waitReady(false) > 0) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    // A signal interrupting recvfrom makes it retry; each successful receive overwrites the stored
    // address and port with the sender's.
    do r = (long)::recvfrom(s->fd(), buf.data(), (size_t)n, 0, reinterpret_cast<sockaddr*>(&ss), &len);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
      setErrorFromErrno(errno);
      s->takeSocketError();
    } else {
      s->error = 0;
      s->remoteAddr = addressText(reinterpret_cast<sockaddr*>(&ss));
      s->remotePort = addressPort(reinterpret_cast<sockaddr*>(&ss));
      // The whole buffer is stored back; bytes after the first r keep their old contents.
      c.store(2, Value::string(std::move(buf)));
    }
  }
  s->count = r > 0 ? r : 0;
  c.ret(Value::integer(r));
}

Value stringArray(const std::vector<std::string>& v) {
  Value a = newArray(v.size());
  for (size_t i = 0; i < v.size(); ++i) arr(a)->items[i] = Value::string(v[i]);
  return a;
}

void fnGetHosts(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, kInetSubCode);
  auto v = hostAddresses(c.arg(1).str(), kAfInet);
  // An empty result returns nil instead of an empty array.
  if (!v.empty()) c.ret(stringArray(v));
}
void fnGetAlias(Ctx& c) {
  if (!c.arg(1).isString()) return argError(c, kInetSubCode);
  auto v = hostAliases(c.arg(1).str());
  // The aliases are returned only when the lookup left no error, so an empty array means a
  // successful lookup with no aliases.
  if (lastError() == kErrNone) c.ret(stringArray(v));
}

// HB_INETIFINFO( [lNoAliases], [nFamily] ) -> { cAddr, ... }
void fnIfInfo(Ctx& c) {
  std::vector<std::string> out;
  // nFamily defaults to kAfInet, and lNoAliases is passed on as the second argument.
  for (const Interface& f : interfaces((int)intArg(c, 2, kAfInet), logArg(c, 1, false))) out.push_back(f.addr);
  c.ret(stringArray(out));
}

// Unlike inetArg, this raises no error for a value that is not a socket.
void fnIsSocket(Ctx& c) { c.ret(Value::logical(nativeOf<InetSocket>(c.arg(1)) != nullptr)); }

// HB_INETCOMPRESS( hSocket, [nLevel], [nStrategy] ): compresses the link from
// now on (both sides must do it at the same point).
void fnCompress(Ctx& c) {
  auto* s = inetArg(c, 1);
  // Only connections with a stream can be compressed; datagram and listening sockets are left as
  // they are.
  if (!s || !s->stream) return;
  int level = (int)intArg(c, 2, -1);
  // Levels below -1 are ignored; -1, the default, is passed on to znetStream.
  if (level < -1) return;
  // The filter wraps the current stream, so later reads and writes go through it and flush()
  // pushes out its buffered output.
  s->stream = znetStream(std::move(s->stream), level, (int)intArg(c, 3, 0));
}

// Maps each script-visible function name to its handler; the template forms share one body across
// related names.
const FuncDef kInetFunctions[] = {
    {"HB_INETINIT", fnInit},
    {"HB_INETCLEANUP", fnCleanup},
    {"HB_INETCRLF", fnCrlf},
    {"HB_INETCREATE", fnCreate},
    {"HB_INETCLOSE", fnClose},
    {"HB_INETFD", fnFd},
    {"HB_INETSTATUS", fnStatus},
    {"HB_INETERRORCODE", fnErrorCode},
    {"HB_INETERRORDESC", fnErrorDesc},
    {"HB_INETCLEARERROR", fnClearError},
    {"HB_INETCOUNT", fnCount},
    {"HB_INETADDRESS", fnAddress},
    {"HB_INETPORT", fnPort},
    {"HB_INETTIMEOUT", fnNumSetting<&InetSocket::timeout>},
    {"HB_INETCLEARTIMEOUT", fnNumClear<&InetSocket::timeout>},
    {"HB_INETTIMELIMIT", fnNumSetting<&InetSocket::timeLimit>},
    {"HB_INETCLEARTIMELIMIT", fnNumClear<&InetSocket::timeLimit>},
    {"HB_INETPERIODCALLBACK", fnPeriodCallback},
    {"HB_INETCLEARPERIODCALLBACK", fnClearPeriodCallback},
    {"HB_INETGETSNDBUFSIZE", fnGetBuf<SO_SNDBUF>},
    {"HB_INETGETRCVBUFSIZE", fnGetBuf<SO_RCVBUF>},
    {"HB_INETSETSNDBUFSIZE", fnSetBuf<SO_SNDBUF>},
    {"HB_INETSETRCVBUFSIZE", fnSetBuf<SO_RCVBUF>},
    {"HB_INETRECV", fnRecv<false>},
    {"HB_INETRECVALL", fnRecv<true>},
    {"HB_INETRECVLINE", fnRecvLine},
    {"HB_INETRECVENDBLOCK", fnRecvEndBlock},
    {"HB_INETDATAREADY", fnDataReady},
    {"HB_INETSEND", fnSend<false>},
    {"HB_INETSENDALL", fnSend<true>},
    {"HB_INETCONNECT", fnConnect<false>},
    {"HB_INETCONNECTIP", fnConnect<true>},
    {"HB_INETSERVER", fnServer},
    {"HB_INETACCEPT", fnAccept},
    {"HB_INETDGRAMBIND", fnDgramBind},
    {"HB_INETDGRAM", fnDgram},
    {"HB_INETDGRAMSEND", fnDgramSend},
    {"HB_INETDGRAMRECV", fnDgramRecv},
    {"HB_INETGETHOSTS", fnGetHosts},
    {"HB_INETGETALIAS", fnGetAlias},
    {"HB_INETIFINFO", fnIfInfo},
    {"HB_INETISSOCKET", fnIsSocket},
    {"HB_INETCOMPRESS", fnCompress},
};

}  // namespace
// Registers the table under the "rtl_inet" name.
XB_REGISTER("rtl_inet", kInetFunctions);
}  // namespace xb::net

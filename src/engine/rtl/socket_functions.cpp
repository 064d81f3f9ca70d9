// HB_SOCKET*: sockets for scripts. Handles come from HB_SOCKETOPEN or
// HB_SOCKETACCEPT; addresses are arrays { nFamily, cAddr, nPort }; timeouts
// are milliseconds, nil or negative meaning no limit. Failures answer -1, .F.
// or nil and leave their code for HB_SOCKETGETERROR; a wrong handle is an
// argument error.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rtl/native_helpers.h"
#include "rtl/socket_handle.h"
#include "vm/hash.h"

namespace xb::net {

// Maps the HB_SOCKET* script functions onto native socket calls. Each handle is a SocketHandle
// that owns a Stream chain, and socketArg accepts a handle only while that chain is attached.
// Send, recv and their "to"/"from" forms act on the descriptor itself. Read, write and flush go
// through the chain, so filters apply to them. Results are recorded through setError or
// setErrorFromErrno for HB_SOCKETGETERROR. The filter functions build a new handle that takes over
// the old handle's stream, and that old handle is rejected from then on.
constexpr int kSocketSubCode = 2001;

// Flushes and shuts down both directions only when autoShutdown is on, with a one-second flush
// limit. Resetting the stream afterwards makes a second close return at once through the null
// check.
void SocketHandle::close() {
  if (!stream) return;
  if (autoShutdown) {
    stream->flush(1000, false);
    if (stream->fd() >= 0) ::shutdown(stream->fd(), SHUT_RDWR);
  }
  stream->close();
  stream.reset();
}

// The new handle owns a plain stream over fd; filters are stacked on it later by wrapHandle.
Value newSocketHandle(int fd) {
  auto* h = new SocketHandle();
  h->stream = plainStream(fd);
  return pointerValue(h);
}

// A handle whose stream was closed, or moved away by wrapHandle, fails here like a wrong value: it
// raises the argument error and callers return on null.
SocketHandle* socketArg(Ctx& c, int i) {
  auto* h = nativeOf<SocketHandle>(c.arg(i));
  if (h && h->stream) return h;
  argError(c, kSocketSubCode);
  return nullptr;
}

namespace {

using rtl::intArg;
using rtl::logArg;

// Only a numeric argument is used; nil or any other type becomes -1, and negative numbers also
// pass through as "no limit".
int64_t timeoutArg(const Ctx& c, int i) { return c.arg(i).isNumber() ? intArg(c, i, -1) : -1; }

// Defaults to an inet stream socket; when openSocket answers -1 nothing is returned, so the script
// gets nil.
void fnOpen(Ctx& c) {
  int family = (int)intArg(c, 1, kAfInet);
  int type = (int)intArg(c, 2, SOCK_STREAM);
  int proto = (int)intArg(c, 3, 0);
  int fd = openSocket(family, type, proto);
  if (fd >= 0) c.ret(newSocketHandle(fd));
}

// Unlike SocketHandle::close this never calls shutdown; it only flushes when autoShutdown is on,
// then clears the flag. The answer is .F. only when the descriptor was already negative, and the
// error is cleared either way.
void fnClose(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    int fd = h->fd();
    bool ok = true;
    if (h->autoShutdown) h->stream->flush(1000, false);
    h->autoShutdown = false;
    h->stream->close();
    h->stream.reset();
    if (fd < 0) ok = false;
    setError(kErrNone);
    c.ret(Value::logical(ok));
  }
}

// Mode 0 shuts reading, 1 writing, any other value both. Any mode that closes the write side
// flushes first, so bytes held by a filter reach the peer before it is closed.
void fnShutdown(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    int mode = (int)intArg(c, 2, 2);
    int how = mode == 0 ? SHUT_RD : mode == 1 ? SHUT_WR : SHUT_RDWR;
    if (how != SHUT_RD) h->stream->flush(1000, false);
    int rc = ::shutdown(h->fd(), how);
    setErrorFromErrno(rc == 0 ? 0 : errno);
    c.ret(Value::logical(rc == 0));
  }
}

// addressFromValue has already recorded "wrong address" on failure, so .F. is returned without
// touching the error.
void fnBind(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    Address a;
    if (!addressFromValue(c.arg(2), a)) return c.ret(Value::logical(false));
    int rc = ::bind(h->fd(), reinterpret_cast<sockaddr*>(&a.ss), a.len);
    setErrorFromErrno(rc == 0 ? 0 : errno);
    c.ret(Value::logical(rc == 0));
  }
}

// The backlog defaults to 10 when nLen is not given.
void fnListen(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    int rc = ::listen(h->fd(), (int)intArg(c, 2, 10));
    setErrorFromErrno(rc == 0 ? 0 : errno);
    c.ret(Value::logical(rc == 0));
  }
}

// HB_SOCKETACCEPT( hSocket, [@aAddr], [nTimeout] ) -> hConnection | nil
void fnAccept(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  int64_t t = timeoutArg(c, 3);
  // With a timeout, a wait that ends in timeout or error stores nil into @aAddr and returns nil;
  // waitFd has already set the error.
  if (t >= 0 && waitFd(h->fd(), false, t) <= 0) return c.store(2, Value());
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  int fd;
  // Retries on EINTR, and sets close-on-exec atomically as openSocket does for new sockets.
  do fd = ::accept4(h->fd(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setErrorFromErrno(errno);
    return c.store(2, Value());
  }
  setError(kErrNone);
  c.store(2, addressToValue(reinterpret_cast<sockaddr*>(&ss), len));
  c.ret(newSocketHandle(fd));
}

void fnConnect(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    Address a;
    if (!addressFromValue(c.arg(2), a)) return c.ret(Value::logical(false));
    // timeoutArg gives -1 when nTimeout is absent, which connectWithTimeout treats as no limit.
    c.ret(Value::logical(connectWithTimeout(h->fd(), a, timeoutArg(c, 3))));
  }
}

// The data to send: cBuffer, limited by nLen when given.
bool sendData(const Ctx& c, int i, int lenArg, const char*& p, long& n) {
  // nLen can only shorten the data: for "abcdef", nLen 4 sends 4 bytes, while 10 or -1 send all 6.
  // A non-string buffer answers false so callers raise an argument error.
  const Value& v = c.arg(i);
  if (!v.isString()) return false;
  p = v.str().data();
  n = (long)v.strLen();
  if (c.arg(lenArg).isNumber()) {
    int64_t l = intArg(c, lenArg, n);
    if (l >= 0 && l < n) n = (long)l;
  }
  return true;
}

long rawSend(int fd, const char* p, long n, int flags, const Address* to, int64_t t) {
  // Waits for writability only when a limit is given; a timeout answers -1 and leaves the timeout
  // error from waitFd. MSG_NOSIGNAL turns a closed peer into an EPIPE error rather than SIGPIPE.
  if (t >= 0 && waitFd(fd, true, t) <= 0) return -1;
  ssize_t r;
  do {
    r = to ? ::sendto(fd, p, (size_t)n, flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to->ss), to->len)
           : ::send(fd, p, (size_t)n, flags | MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  setErrorFromErrno(r < 0 ? errno : 0);
  return (long)r;
}

// HB_SOCKETSEND( hSocket, cBuffer, [nLen], [nFlags], [nTimeout] ) -> nSent
void fnSend(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  const char* p;
  long n;
  if (!sendData(c, 2, 3, p, n)) return argError(c, kSocketSubCode);
  // Goes to the descriptor directly, so filters on the handle do not touch these bytes.
  c.ret(Value::integer(rawSend(h->fd(), p, n, msgFlags(intArg(c, 4, 0)), nullptr, timeoutArg(c, 5))));
}

// HB_SOCKETSENDTO( hSocket, cBuffer, [nLen], [nFlags], aAddr, [nTimeout] ) -> nSent
void fnSendTo(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  const char* p;
  long n;
  if (!sendData(c, 2, 3, p, n)) return argError(c, kSocketSubCode);
  Address a;
  // A bad aAddr answers -1; the error is the one addressFromValue recorded.
  if (!addressFromValue(c.arg(5), a)) return c.ret(Value::integer(-1));
  c.ret(Value::integer(rawSend(h->fd(), p, n, msgFlags(intArg(c, 4, 0)), &a, timeoutArg(c, 6))));
}

// Receives into the @cBuffer argument i (its length stays); -1 on error.
void recvInto(Ctx& c, SocketHandle* h, bool from) {
  // The buffer must be passed by reference. Its copy is written back only when bytes arrived, so
  // its length never changes and bytes past those received keep their old contents.
  if (!c.isByRef(2) || !c.arg(2).isString()) return argError(c, kSocketSubCode);
  std::string buf = c.arg(2).str();
  long n = (long)buf.size();
  if (c.arg(3).isNumber()) {
    int64_t l = intArg(c, 3, n);
    if (l >= 0 && l < n) n = (long)l;
  }
  // RECVFROM puts @aAddr at argument 5, so its timeout moves to 6.
  int64_t t = timeoutArg(c, from ? 6 : 5);
  int flags = msgFlags(intArg(c, 4, 0));
  if (t >= 0 && waitFd(h->fd(), false, t) <= 0) return c.ret(Value::integer(-1));
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ssize_t r;
  do {
    r = from ? ::recvfrom(h->fd(), buf.data(), (size_t)n, flags, reinterpret_cast<sockaddr*>(&ss), &len)
             : ::recv(h->fd(), buf.data(), (size_t)n, flags);
  } while (r < 0 && errno == EINTR);
  setErrorFromErrno(r < 0 ? errno : 0);
  if (r > 0) c.store(2, Value::string(std::move(buf)));
  // The sender's address is stored only for RECVFROM, and nil on error or when the kernel reported
  // no address.
  if (from) c.store(5, r >= 0 && len > 0 ? addressToValue(reinterpret_cast<sockaddr*>(&ss), len) : Value());
  c.ret(Value::integer(r));
}

void fnRecv(Ctx& c) {
  if (auto* h = socketArg(c, 1)) recvInto(c, h, false);
}
void fnRecvFrom(Ctx& c) {
  if (auto* h = socketArg(c, 1)) recvInto(c, h, true);
}

// ---- options ------------------------------------------------------------------

bool setOpt(int fd, int level, int opt, int val) {
  // Every option set here takes an int value; the error is recorded on success and failure alike.
  int rc = setsockopt(fd, level, opt, &val, sizeof val);
  setErrorFromErrno(rc == 0 ? 0 : errno);
  return rc == 0;
}

// Invert serves HB_SOCKETSETEXCLUSIVEADDR: .T. there clears SO_REUSEADDR.
template <int Level, int Opt, bool Invert>
void fnFlagOption(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    bool on = logArg(c, 2, false);
    c.ret(Value::logical(setOpt(h->fd(), Level, Opt, (Invert ? !on : on) ? 1 : 0)));
  }
}

template <int Opt>
void fnSetBufSize(Ctx& c) {
  if (auto* h = socketArg(c, 1)) c.ret(Value::logical(setOpt(h->fd(), SOL_SOCKET, Opt, (int)intArg(c, 2, 0))));
}

template <int Opt>
void fnGetBufSize(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    int v = 0;
    socklen_t l = sizeof v;
    int rc = getsockopt(h->fd(), SOL_SOCKET, Opt, &v, &l);
    setErrorFromErrno(rc == 0 ? 0 : errno);
    // On failure @nSize receives -1 and .F. is returned.
    c.store(2, Value::integer(rc == 0 ? v : -1));
    c.ret(Value::logical(rc == 0));
  }
}

// Sends never raise SIGPIPE here (every send passes MSG_NOSIGNAL).
void fnSetNoSigPipe(Ctx& c) {
  // Nothing is set on the socket; it only checks the handle and answers .T.
  if (socketArg(c, 1)) {
    setError(kErrNone);
    c.ret(Value::logical(true));
  }
}

// HB_SOCKETSETBLOCKINGIO( hSocket, lBlocking ) -> 1 was blocking, 0 was not, -1 error
void fnSetBlockingIo(Ctx& c) {
  // Answers the state before the call. For example, a non-blocking socket asked to block has
  // O_NONBLOCK cleared and the call answers 0.
  if (auto* h = socketArg(c, 1)) {
    int flags = fcntl(h->fd(), F_GETFL);
    if (flags < 0) {
      setErrorFromErrno(errno);
      return c.ret(Value::integer(-1));
    }
    bool block = logArg(c, 2, true);
    int nf = block ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    // F_SETFL is skipped when the flags already match.
    if (nf != flags && fcntl(h->fd(), F_SETFL, nf) < 0) {
      setErrorFromErrno(errno);
      return c.ret(Value::integer(-1));
    }
    setError(kErrNone);
    c.ret(Value::integer((flags & O_NONBLOCK) ? 0 : 1));
  }
}

// HB_SOCKETSETMULTICAST( hSocket, [nFamily], cGroup, [cInterface] ) -> lOk
void fnSetMulticast(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  int family = (int)intArg(c, 2, kAfInet);
  const std::string& group = c.arg(3).str();
  int rc = -1;
  if (family == kAfInet) {
    ip_mreq m{};
    if (inet_pton(AF_INET, group.c_str(), &m.imr_multiaddr) != 1) {
      setError(kErrWrongAddr);
      return c.ret(Value::logical(false));
    }
    m.imr_interface.s_addr = htonl(INADDR_ANY);
    // IPv4 picks the interface by its numeric address, and any interface when none is given.
    if (c.arg(4).isString() && inet_pton(AF_INET, c.arg(4).str().c_str(), &m.imr_interface) != 1) {
      setError(kErrWrongAddr);
      return c.ret(Value::logical(false));
    }
    rc = setsockopt(h->fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
  } else if (family == kAfInet6) {
    ipv6_mreq m{};
    if (inet_pton(AF_INET6, group.c_str(), &m.ipv6mr_multiaddr) != 1) {
      setError(kErrWrongAddr);
      return c.ret(Value::logical(false));
    }
    // IPv6 picks the interface by name; no name gives 0, which is also what if_nametoindex answers
    // for an unknown name.
    m.ipv6mr_interface = c.arg(4).isString() ? if_nametoindex(c.arg(4).str().c_str()) : 0;
    rc = setsockopt(h->fd(), IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &m, sizeof m);
  } else {
    setError(kErrAfNoSupport);
    return c.ret(Value::logical(false));
  }
  setErrorFromErrno(rc == 0 ? 0 : errno);
  c.ret(Value::logical(rc == 0));
}

// ---- names and addresses ---------------------------------------------------------

template <bool Peer>
void fnSockName(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int rc = Peer ? getpeername(h->fd(), reinterpret_cast<sockaddr*>(&ss), &len)
                  : getsockname(h->fd(), reinterpret_cast<sockaddr*>(&ss), &len);
    setErrorFromErrno(rc == 0 ? 0 : errno);
    // On failure nothing is returned (nil) and the error holds the reason.
    if (rc == 0) c.ret(addressToValue(reinterpret_cast<sockaddr*>(&ss), len));
  }
}

void fnGetFd(Ctx& c) {
  if (auto* h = socketArg(c, 1)) c.ret(Value::integer(h->fd()));
}

void fnGetError(Ctx& c) { c.ret(Value::integer(lastError())); }
void fnGetOsError(Ctx& c) { c.ret(Value::integer(lastOsError())); }

// HB_SOCKETERRORSTRING( [nError] ): the text of a code, the last one by default.
void fnErrorString(Ctx& c) {
  // A numeric argument is used even when it is 0, so 0 gives "" rather than the last error's text.
  int code = c.arg(1).isNumber() ? (int)intArg(c, 1, 0) : lastError();
  c.ret(Value::string(errorText(code)));
}

// HB_SOCKETRESOLVEINETADDR( cHost, nPort ) -> { AF_INET, cAddr, nPort } | nil
void fnResolveInetAddr(Ctx& c) {
  Address a;
  // Restricted to inet, so the array always has the AF_INET shape.
  if (resolve(c.arg(1).str(), (int)intArg(c, 2, 0), kAfInet, a))
    c.ret(addressToValue(reinterpret_cast<sockaddr*>(&a.ss), a.len));
}

// HB_SOCKETRESOLVEADDR( cHost, [nFamily] ) -> cAddr | nil
void fnResolveAddr(Ctx& c) {
  Address a;
  // The port does not matter here because only the numeric text is returned.
  if (resolve(c.arg(1).str(), 0, (int)intArg(c, 2, kAfInet), a))
    c.ret(Value::string(addressText(reinterpret_cast<sockaddr*>(&a.ss))));
}

Value stringArray(const std::vector<std::string>& v) {
  Value a = newArray(v.size());
  for (size_t i = 0; i < v.size(); ++i) arr(a)->items[i] = Value::string(v[i]);
  return a;
}

// HB_SOCKETGETHOSTS( cHost, [nFamily] ) -> aAddrs | nil
void fnGetHosts(Ctx& c) {
  // Success is judged by the last error that hostAddresses leaves, so a name with no addresses and
  // no error gives an empty array.
  auto v = hostAddresses(c.arg(1).str(), (int)intArg(c, 2, kAfInet));
  if (lastError() == kErrNone) c.ret(stringArray(v));
}

// HB_SOCKETGETHOSTNAME( aAddr ) -> cName | nil (reverse lookup)
void fnGetHostName(Ctx& c) {
  Address a;
  // Nil both for an invalid aAddr and when the reverse lookup finds no name.
  if (!addressFromValue(c.arg(1), a)) return;
  std::string n = hostNameOf(a);
  if (!n.empty()) c.ret(Value::string(n));
}

// HB_SOCKETGETIFACES( [nFamily], [lNoAliases] ) -> { { nFamily, cName, nFlags,
// cAddr, cNetMask, cBroadcast, cP2PAddr, cHwAddr }, ... }
void fnGetIfaces(Ctx& c) {
  // Family 0 asks for both inet and inet6.
  int family = c.arg(1).isNumber() ? (int)intArg(c, 1, 0) : 0;
  Value out = newArray();
  for (const Interface& f : interfaces(family, logArg(c, 2, false))) {
    Value e = newArray(8);
    auto& it = arr(e)->items;
    it[0] = Value::integer(f.family);
    it[1] = Value::string(f.name);
    it[2] = Value::integer(f.flags);
    it[3] = Value::string(f.addr);
    const std::string* rest[] = {&f.netmask, &f.broadcast, &f.p2p, &f.hw};
    // Netmask, broadcast, point-to-point and hardware address are set only when known, so the rest
    // stay as newArray made them.
    for (int k = 0; k < 4; ++k)
      if (!rest[k]->empty()) it[4 + k] = Value::string(*rest[k]);
    arr(out)->items.push_back(e);
  }
  c.ret(out);
}

// ---- readiness ------------------------------------------------------------------

int pollOne(int fd, short events, int64_t t) {
  // Limits above INT32_MAX milliseconds are clamped to it. An EINTR restart begins the full limit
  // again.
  pollfd p{fd, events, 0};
  int rc;
  do rc = poll(&p, 1, t < 0 ? -1 : t > INT32_MAX ? INT32_MAX : (int)t);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    setErrorFromErrno(errno);
    return -1;
  }
  if (rc == 0) {
    setError(kErrTimeout);
    return 0;
  }
  setError(kErrNone);
  return 1;
}

void fnSelectRead(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    // Data already buffered in a filter counts as readable even when the descriptor has nothing.
    if (h->stream->readPending()) return c.ret(Value::integer(1));
    c.ret(Value::integer(pollOne(h->fd(), POLLIN, timeoutArg(c, 2))));
  }
}
void fnSelectWrite(Ctx& c) {
  // Only the descriptor is polled; bytes a filter still holds for output are not considered.
  if (auto* h = socketArg(c, 1)) c.ret(Value::integer(pollOne(h->fd(), POLLOUT, timeoutArg(c, 2))));
}
// HB_SOCKETSELECTWRITEEX: writable after a connect in progress; a failed
// connect answers -1 with the connect's error.
void fnSelectWriteEx(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  // After a non-blocking connect, writability alone does not prove success, so SO_ERROR is read to
  // catch a refused or failed connect.
  int r = pollOne(h->fd(), POLLOUT, timeoutArg(c, 2));
  if (r == 1) {
    int err = 0;
    socklen_t l = sizeof err;
    getsockopt(h->fd(), SOL_SOCKET, SO_ERROR, &err, &l);
    if (err) {
      setErrorFromErrno(err);
      r = -1;
    }
  }
  c.ret(Value::integer(r));
}

// HB_SOCKETSELECT( aRead, lSetRead, aWrite, lSetWrite, aExcept, lSetExcept,
//                  [nTimeout], [bSocket] ) -> nReady | -1
// bSocket maps an array item to its socket. With lSet* on, each array keeps
// only its ready items.
void fnSelect(Ctx& c) {
  // The arrays are arguments 1, 3 and 5 with their lSet flags at 2, 4 and 6. Each Slot remembers
  // the array, the item's index in it and its pollfd. Items that are not open socket handles are
  // skipped silently.
  const Value& block = c.arg(8);
  std::vector<pollfd> fds;
  struct Slot { int arg; size_t idx; size_t pfd; };
  std::vector<Slot> slots;
  const short kinds[3] = {POLLIN, POLLOUT, POLLPRI};
  for (int k = 0; k < 3; ++k) {
    ArrObj* a = arr(c.arg(1 + 2 * k));
    if (!a) continue;
    for (size_t i = 0; i < a->items.size(); ++i) {
      Value item = a->items[i];
      if (block.isBlock()) {
        item = evalBlock(block, {item});
        // Stops with no result when evaluating the block leaves a request pending.
        if (requestPending()) return;
      }
      auto* h = nativeOf<SocketHandle>(item);
      if (!h || !h->stream) continue;
      slots.push_back({1 + 2 * k, i, fds.size()});
      fds.push_back({h->fd(), kinds[k], 0});
    }
  }
  int64_t t = timeoutArg(c, 7);
  // With no socket to watch nothing can become ready: answer at once rather
  // than sleep (forever, without a timeout).
  if (fds.empty()) t = 0;
  int rc;
  do rc = poll(fds.data(), fds.size(), t < 0 ? -1 : t > INT32_MAX ? INT32_MAX : (int)t);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    setErrorFromErrno(errno);
    return c.ret(Value::integer(-1));
  }
  setError(rc == 0 ? kErrTimeout : kErrNone);
  int ready = 0;
  for (int k = 0; k < 3; ++k) {
    ArrObj* a = arr(c.arg(1 + 2 * k));
    if (!a) continue;
    std::vector<Value> keep;
    for (auto& s : slots) {
      if (s.arg != 1 + 2 * k) continue;
      short re = fds[s.pfd].revents;
      // Read and write slots also count hangup and error as ready, so the next read or write
      // reports EOF or the failure. The except slot counts only POLLPRI. Unlike
      // HB_SOCKETSELECTREAD, filter buffers are not consulted.
      bool ok = k == 2 ? (re & POLLPRI) : (re & (kinds[k] | POLLHUP | POLLERR));
      if (ok) {
        ++ready;
        keep.push_back(a->items[s.idx]);
      }
    }
    // lSet defaults to .T., so an array keeps only its ready items unless its flag is .F.; a
    // handle listed in two arrays counts once in each.
    if (logArg(c, 2 + 2 * k, true)) a->items = std::move(keep);
  }
  c.ret(Value::integer(ready));
}

// ---- streams and filters ------------------------------------------------------------

// HB_SOCKETREAD( hSocket, @cBuffer, [nLen], [nTimeout] ) -> nRead
void fnRead(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  if (!c.isByRef(2) || !c.arg(2).isString()) return argError(c, kSocketSubCode);
  std::string buf = c.arg(2).str();
  long n = (long)buf.size();
  if (c.arg(3).isNumber()) {
    int64_t l = intArg(c, 3, n);
    if (l >= 0 && l < n) n = (long)l;
  }
  // Reads through the filter chain, so the bytes are plain data after decompression or decryption.
  long r = h->stream->read(buf.data(), n, timeoutArg(c, 4));
  if (r > 0) c.store(2, Value::string(std::move(buf)));
  c.ret(Value::integer(r));
}

// HB_SOCKETWRITE( hSocket, cBuffer, [nLen], [nTimeout] ) -> nWritten
void fnWrite(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  const char* p;
  long n;
  if (!sendData(c, 2, 3, p, n)) return argError(c, kSocketSubCode);
  int64_t t = timeoutArg(c, 4);
  long r = h->stream->write(p, n, t);
  // A positive autoFlush value is the flush limit in milliseconds, applied after each write that
  // accepted bytes.
  if (r > 0 && h->autoFlush > 0) h->stream->flush(h->autoFlush, false);
  c.ret(Value::integer(r));
}

// HB_SOCKETFLUSH( hSocket, [nTimeout], [lSync] ) -> nBytesLeft
void fnFlush(Ctx& c) {
  if (auto* h = socketArg(c, 1)) c.ret(Value::integer(h->stream->flush(timeoutArg(c, 2), logArg(c, 3, false))));
}

// Answers the old setting first, then stores a new one only when the argument is numeric;
// HB_SOCKETAUTOSHUTDOWN does the same with a logical.
void fnAutoFlush(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    c.ret(Value::integer(h->autoFlush));
    if (c.arg(2).isNumber()) h->autoFlush = intArg(c, 2, 0);
  }
}

void fnAutoShutdown(Ctx& c) {
  if (auto* h = socketArg(c, 1)) {
    c.ret(Value::logical(h->autoShutdown));
    if (c.arg(2).isLogical()) h->autoShutdown = c.arg(2).asBool();
  }
}

void fnGetFilter(Ctx& c) {
  if (auto* h = socketArg(c, 1)) c.ret(Value::string(h->stream->name()));
}

// Filter settings from a parameter hash: compression level and strategy
// ("zlib"/"zs"), cipher key and starting block ("key"/"iv").
struct FilterParams {
  int level = -1, strategy = 0;
  std::string key, iv;
};
// Keys are matched without case and each setting has two names. Values of the wrong type are
// ignored, and a later pair overwrites an earlier one.
FilterParams filterParams(const Value& params) {
  FilterParams f;
  if (HashObj* hp = hash(params)) {
    for (auto& [k, v] : hp->pairs) {
      std::string key = k.str();
      for (auto& ch : key) ch = rtl::lowerAscii(ch);
      if (v.isNumber() && (key == "zlib" || key == "level")) f.level = (int)v.asInt();
      else if (v.isNumber() && (key == "zs" || key == "strategy")) f.strategy = (int)v.asInt();
      else if (v.isString() && (key == "key" || key == "pass")) f.key = v.str();
      else if (v.isString() && key == "iv") f.iv = v.str();
    }
  }
  return f;
}

// Moves the stream of h into a new handle with filters on top (the first
// name outermost); the old handle can no longer be used.
Value wrapHandle(SocketHandle* h, const std::vector<std::string>& names, const FilterParams& f) {
  // The new handle copies both auto settings and takes over the stream. The old handle is left
  // without one, so socketArg rejects it from then on.
  auto* n = new SocketHandle();
  Value result = pointerValue(n);
  n->autoShutdown = h->autoShutdown;
  n->autoFlush = h->autoFlush;
  n->stream = std::move(h->stream);
  // Names are applied last to first so the first ends outermost. {"znet","bfsock"} puts bfsock on
  // the socket and znet over it: writes are compressed, then encrypted.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (*it == "znet") n->stream = znetStream(std::move(n->stream), f.level, f.strategy);
    else if (*it == "zsock") n->stream = zsockStream(std::move(n->stream), f.level, f.strategy);
    else n->stream = bfsockStream(std::move(n->stream), f.key, f.iv);
  }
  setError(kErrNone);
  return result;
}

// HB_SOCKETNEWZNET( hSocket, [cPass], [nLevel], [nStrategy] ) -> hSocket;
// with a password the compressed link is also encrypted.
void fnNewZnet(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  FilterParams f;
  // The password is argument 2, which shifts level and strategy to 3 and 4.
  f.level = (int)intArg(c, 3, -1);
  f.strategy = (int)intArg(c, 4, 0);
  f.key = c.arg(2).str();
  if (f.key.empty()) c.ret(wrapHandle(h, {"znet"}, f));
  else c.ret(wrapHandle(h, {"znet", "bfsock"}, f));
}

// HB_SOCKETNEWZSOCK( hSocket, [hParams] ) -> hSocket
void fnNewZsock(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  c.ret(wrapHandle(h, {"zsock"}, filterParams(c.arg(2))));
}

// HB_SOCKETNEWBFSOCK( hSocket, hParams ) -> hSocket | nil: needs a "key".
void fnNewBfsock(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  FilterParams f = filterParams(c.arg(2));
  // Without a key, nil is returned and the error is a parameter error.
  if (f.key.empty()) return setError(kErrParamValue);
  c.ret(wrapHandle(h, {"bfsock"}, f));
}

// HB_SOCKETSETFILTER( hSocket, cFilter, [hParams] ) -> hSocket | nil
// Filters are "zsock", "znet" and "bfsock", stacked left over right with ">".
void fnSetFilter(Ctx& c) {
  auto* h = socketArg(c, 1);
  if (!h) return;
  std::string chain = c.arg(2).str();
  for (auto& ch : chain) ch = rtl::lowerAscii(ch);
  std::vector<std::string> names;
  // Running to pos == size makes an empty chain, or a trailing ">", yield an empty name, which the
  // check below rejects. For example, "ZSOCK>bfsock" gives {"zsock","bfsock"}.
  for (size_t pos = 0; pos <= chain.size();) {
    size_t e = chain.find('>', pos);
    if (e == std::string::npos) e = chain.size();
    names.push_back(chain.substr(pos, e - pos));
    pos = e + 1;
  }
  FilterParams f = filterParams(c.arg(3));
  for (auto& n : names)
    if ((n != "zsock" && n != "znet" && n != "bfsock") || (n == "bfsock" && f.key.empty()))
      return setError(kErrParamValue);
  c.ret(wrapHandle(h, names, f));
}

// The script names bound to their native functions; several option setters are one template with
// different option numbers.
const FuncDef kSocketFunctions[] = {
    {"HB_SOCKETOPEN", fnOpen},
    {"HB_SOCKETCLOSE", fnClose},
    {"HB_SOCKETSHUTDOWN", fnShutdown},
    {"HB_SOCKETBIND", fnBind},
    {"HB_SOCKETLISTEN", fnListen},
    {"HB_SOCKETACCEPT", fnAccept},
    {"HB_SOCKETCONNECT", fnConnect},
    {"HB_SOCKETSEND", fnSend},
    {"HB_SOCKETSENDTO", fnSendTo},
    {"HB_SOCKETRECV", fnRecv},
    {"HB_SOCKETRECVFROM", fnRecvFrom},
    {"HB_SOCKETSETBLOCKINGIO", fnSetBlockingIo},
    {"HB_SOCKETSETNODELAY", fnFlagOption<IPPROTO_TCP, TCP_NODELAY, false>},
    {"HB_SOCKETSETREUSEADDR", fnFlagOption<SOL_SOCKET, SO_REUSEADDR, false>},
    {"HB_SOCKETSETEXCLUSIVEADDR", fnFlagOption<SOL_SOCKET, SO_REUSEADDR, true>},
    {"HB_SOCKETSETKEEPALIVE", fnFlagOption<SOL_SOCKET, SO_KEEPALIVE, false>},
    {"HB_SOCKETSETBROADCAST", fnFlagOption<SOL_SOCKET, SO_BROADCAST, false>},
    {"HB_SOCKETSETNOSIGPIPE", fnSetNoSigPipe},
    {"HB_SOCKETSETSNDBUFSIZE", fnSetBufSize<SO_SNDBUF>},
    {"HB_SOCKETSETRCVBUFSIZE", fnSetBufSize<SO_RCVBUF>},
    {"HB_SOCKETGETSNDBUFSIZE", fnGetBufSize<SO_SNDBUF>},
    {"HB_SOCKETGETRCVBUFSIZE", fnGetBufSize<SO_RCVBUF>},
    {"HB_SOCKETSETMULTICAST", fnSetMulticast},
    {"HB_SOCKETGETSOCKNAME", fnSockName<false>},
    {"HB_SOCKETGETPEERNAME", fnSockName<true>},
    {"HB_SOCKETGETFD", fnGetFd},
    {"HB_SOCKETGETERROR", fnGetError},
    {"HB_SOCKETGETOSERROR", fnGetOsError},
    {"HB_SOCKETERRORSTRING", fnErrorString},
    {"HB_SOCKETRESOLVEINETADDR", fnResolveInetAddr},
    {"HB_SOCKETRESOLVEADDR", fnResolveAddr},
    {"HB_SOCKETGETHOSTS", fnGetHosts},
    {"HB_SOCKETGETHOSTNAME", fnGetHostName},
    {"HB_SOCKETGETIFACES", fnGetIfaces},
    {"HB_SOCKETSELECTREAD", fnSelectRead},
    {"HB_SOCKETSELECTWRITE", fnSelectWrite},
    {"HB_SOCKETSELECTWRITEEX", fnSelectWriteEx},
    {"HB_SOCKETSELECT", fnSelect},
    {"HB_SOCKETREAD", fnRead},
    {"HB_SOCKETWRITE", fnWrite},
    {"HB_SOCKETFLUSH", fnFlush},
    {"HB_SOCKETAUTOFLUSH", fnAutoFlush},
    {"HB_SOCKETAUTOSHUTDOWN", fnAutoShutdown},
    {"HB_SOCKETGETFILTER", fnGetFilter},
    {"HB_SOCKETSETFILTER", fnSetFilter},
    {"HB_SOCKETNEWZNET", fnNewZnet},
    {"HB_SOCKETNEWZSOCK", fnNewZsock},
    {"HB_SOCKETNEWBFSOCK", fnNewBfsock},
};

}  // namespace
// Publishes the table under "rtl_socket".
XB_REGISTER("rtl_socket", kSocketFunctions);
}  // namespace xb::net

// Error codes, addresses, resolution, waiting and the plain socket stream.
#include "rtl/socket_core.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace xb::net {
namespace {

// The last error in this module's own codes and the OS value it came from. Nearly every call below
// overwrites them, success included, so lastError reflects only the most recent operation.
int g_error = 0;
int g_osError = 0;

}  // namespace

int lastError() { return g_error; }
int lastOsError() { return g_osError; }
void setError(int code, int osCode) {
  g_error = code;
  g_osError = osCode;
}

// Unlisted errno values give kErrOther, and several values share a code: EACCES and EPERM both
// give kErrAccess, EBADF and ENOTSOCK both give kErrInvalidHandle.
int errorFromErrno(int err) {
  switch (err) {
    case 0: return kErrNone;
    case EPIPE: return kErrPipe;
    case ETIMEDOUT: return kErrTimeout;
    case EAFNOSUPPORT: return kErrAfNoSupport;
    case EPFNOSUPPORT: return kErrPfNoSupport;
    case EPROTONOSUPPORT: return kErrProtoNoSupport;
    case EOPNOTSUPP: return kErrNoSupport;
    case ESOCKTNOSUPPORT: return kErrNoSupport;
    case EACCES: case EPERM: return kErrAccess;
    case EADDRINUSE: return kErrAddrInUse;
    case EINTR: return kErrInterrupt;
    case EISCONN: return kErrAlreadyConnected;
    case ECONNREFUSED: return kErrConnRefused;
    case ECONNABORTED: return kErrConnAborted;
    case ECONNRESET: return kErrConnReset;
    case ENETUNREACH: return kErrNetUnreach;
    case ENETDOWN: return kErrNetDown;
    case ENETRESET: return kErrNetReset;
    case EINPROGRESS: return kErrInProgress;
    case EALREADY: return kErrAlready;
    case EADDRNOTAVAIL: return kErrAddrNotAvail;
    case EROFS: return kErrReadOnly;
    case EAGAIN: return kErrAgain;
    case EBADF: case ENOTSOCK: return kErrInvalidHandle;
    case EINVAL: return kErrInval;
    case EPROTO: return kErrProto;
    case EPROTOTYPE: return kErrProtoType;
    case EMFILE: case ENFILE: return kErrNoFile;
    case ENOBUFS: return kErrNoBufs;
    case ENOMEM: return kErrNoMem;
    case EFAULT: return kErrFault;
    case ENAMETOOLONG: return kErrNameTooLong;
    case ENOENT: return kErrNoEnt;
    case ENOTDIR: return kErrNotDir;
    case ELOOP: return kErrLoop;
    case EMSGSIZE: return kErrMsgSize;
    case EDESTADDRREQ: return kErrDestAddrReq;
    case ENOPROTOOPT: return kErrNoProtoOpt;
    case ENOTCONN: return kErrNotConn;
    case ESHUTDOWN: return kErrShutdown;
    case ETOOMANYREFS: return kErrTooManyRefs;
    case ERESTART: return kErrRestartSys;
    case ENOSR: return kErrNoSr;
    case EHOSTDOWN: return kErrHostDown;
    case EHOSTUNREACH: return kErrHostUnreach;
    case ENOTEMPTY: return kErrNotEmpty;
    case EUSERS: return kErrUsers;
    case EDQUOT: return kErrDquot;
    case ESTALE: return kErrStale;
    case EREMOTE: return kErrRemote;
    default: return kErrOther;
  }
}

// Records the mapped code together with the raw errno and returns the code.
int setErrorFromErrno(int err) {
  int code = errorFromErrno(err);
  setError(code, err);
  return code;
}

// Maps getaddrinfo/getnameinfo return codes; an unknown code is reported as host not found, and
// EAI_NODATA is mapped only where the platform defines it.
int errorFromResolver(int gai) {
  switch (gai) {
    case 0: return kErrNone;
    case EAI_AGAIN: return kErrTryAgain;
    case EAI_NONAME: return kErrHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return kErrNoData;
#endif
    case EAI_FAIL: return kErrNoRecovery;
    case EAI_FAMILY: return kErrAfNoSupport;
    case EAI_MEMORY: return kErrNoMem;
    case EAI_SOCKTYPE: return kErrNoSupport;
    // Relies on errno still holding the resolver's value, so this must run right after the failing
    // call.
    case EAI_SYSTEM: return errorFromErrno(errno);
    default: return kErrHostNotFound;
  }
}

// kErrNone gives an empty text, and any code not listed gives "Unknown error". Some codes listed
// here are never produced by errorFromErrno or errorFromResolver.
const char* errorText(int code) {
  switch (code) {
    case kErrNone: return "";
    case kErrPipe: return "Broken pipe";
    case kErrTimeout: return "Timeout";
    case kErrWrongAddr: return "Wrong address";
    case kErrAfNoSupport: return "Address family not supported by protocol";
    case kErrPfNoSupport: return "Protocol family not supported";
    case kErrProtoNoSupport: return "Protocol not supported";
    case kErrParamValue: return "Wrong parameter value";
    case kErrNoSupport: return "Operation not supported";
    case kErrNoResource: return "Not enough resources";
    case kErrAccess: return "Permission denied";
    case kErrAddrInUse: return "Address already in use";
    case kErrInterrupt: return "Interrupted system call";
    case kErrAlreadyConnected: return "Transport endpoint is already connected";
    case kErrConnRefused: return "Connection refused";
    case kErrConnAborted: return "Software caused connection abort";
    case kErrConnReset: return "Connection reset by peer";
    case kErrNetUnreach: return "Network is unreachable";
    case kErrNetDown: return "Network is down";
    case kErrNetReset: return "Network dropped connection on reset";
    case kErrInProgress: return "Operation now in progress";
    case kErrAlready: return "Operation already in progress";
    case kErrAddrNotAvail: return "Cannot assign requested address";
    case kErrReadOnly: return "Read-only file system";
    case kErrAgain: return "Resource temporarily unavailable";
    case kErrInvalidHandle: return "Bad file descriptor";
    case kErrInval: return "Invalid argument";
    case kErrProto: return "Protocol error";
    case kErrProtoType: return "Protocol wrong type for socket";
    case kErrNoFile: return "Too many open files";
    case kErrNoBufs: return "No buffer space available";
    case kErrNoMem: return "Cannot allocate memory";
    case kErrFault: return "Bad address";
    case kErrNameTooLong: return "File name too long";
    case kErrNoEnt: return "No such file or directory";
    case kErrNotDir: return "Not a directory";
    case kErrLoop: return "Too many levels of symbolic links";
    case kErrMsgSize: return "Message too long";
    case kErrDestAddrReq: return "Destination address required";
    case kErrNoProtoOpt: return "Protocol not available";
    case kErrNotConn: return "Transport endpoint is not connected";
    case kErrShutdown: return "Cannot send after transport endpoint shutdown";
    case kErrTooManyRefs: return "Too many references: cannot splice";
    case kErrRestartSys: return "Interrupted system call should be restarted";
    case kErrNoSr: return "Out of streams resources";
    case kErrHostDown: return "Host is down";
    case kErrHostUnreach: return "No route to host";
    case kErrNotEmpty: return "Directory not empty";
    case kErrUsers: return "Too many users";
    case kErrDquot: return "Disk quota exceeded";
    case kErrStale: return "Stale file handle";
    case kErrRemote: return "Object is remote";
    case kErrProcLim: return "Too many processes";
    case kErrDiscon: return "Graceful shutdown in progress";
    case kErrNoMore: return "No more results";
    case kErrCancelled: return "Call has been canceled";
    case kErrTryAgain: return "Host name lookup failure";
    case kErrHostNotFound: return "Unknown host";
    case kErrNoRecovery: return "Unknown server error";
    case kErrNoData: return "No address associated with name";
    case kErrSysCallFailure: return "System call failure";
    default: return "Unknown error";
  }
}

// Translates this module's flag bits into the platform's MSG_ flags; any other bits are dropped.
int msgFlags(int64_t f) {
  int r = 0;
  if (f & kFlagOob) r |= MSG_OOB;
  if (f & kFlagPeek) r |= MSG_PEEK;
  if (f & kFlagDontRoute) r |= MSG_DONTROUTE;
  if (f & kFlagWaitAll) r |= MSG_WAITALL;
  return r;
}

// Reads {family, host or path, port}. out is reset first and the error recorded on each failure;
// missing items read as nil through item().
bool addressFromValue(const Value& v, Address& out) {
  out = Address();
  ArrObj* a = arr(v);
  if (!a || a->items.empty() || !a->items[0].isNumber()) {
    setError(kErrWrongAddr);
    return false;
  }
  int family = (int)a->items[0].asInt();
  // The nil is static so the returned reference stays valid after the lambda returns.
  auto item = [&](size_t i) -> const Value& {
    static const Value nilv;
    return i < a->items.size() ? a->items[i] : nilv;
  };
  if (family == kAfLocal) {
    auto* un = reinterpret_cast<sockaddr_un*>(&out.ss);
    const std::string& path = item(1).str();
    // A path of sizeof(sun_path) bytes or more is rejected, which leaves room for a terminating
    // zero.
    if (path.size() >= sizeof un->sun_path) {
      setError(kErrNameTooLong);
      return false;
    }
    un->sun_family = AF_UNIX;
    memcpy(un->sun_path, path.data(), path.size());
    // The length counts the terminating zero byte after the path.
    out.len = (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
  }
  int port = (int)item(2).asInt();
  const std::string& host = item(1).str();
  if (family == kAfInet) {
    auto* in = reinterpret_cast<sockaddr_in*>(&out.ss);
    in->sin_family = AF_INET;
    in->sin_port = htons((uint16_t)port);
    // An empty host means any local address. Otherwise only numeric address text is accepted, with
    // no name lookup, so a host name fails with kErrWrongAddr.
    if (host.empty()) in->sin_addr.s_addr = htonl(INADDR_ANY);
    else if (inet_pton(AF_INET, host.c_str(), &in->sin_addr) != 1) {
      setError(kErrWrongAddr);
      return false;
    }
    out.len = sizeof(sockaddr_in);
    return true;
  }
  if (family == kAfInet6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out.ss);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons((uint16_t)port);
    if (host.empty()) in6->sin6_addr = in6addr_any;
    else if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) != 1) {
      setError(kErrWrongAddr);
      return false;
    }
    out.len = sizeof(sockaddr_in6);
    return true;
  }
  // Reached for any family other than local, IPv4 or IPv6.
  setError(kErrAfNoSupport);
  return false;
}

// Gives numeric text for IPv4 and IPv6; any other family gives "".
std::string addressText(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return buf;
}

int addressPort(const sockaddr* sa) {
  if (sa->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(sa)->sin_port);
  if (sa->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(sa)->sin6_port);
  return 0;
}

// Builds the arrays addressFromValue reads, {inet family, text, port} or {kAfLocal, path}; other
// families give nil.
Value addressToValue(const sockaddr* sa, socklen_t len) {
  if (sa->sa_family == AF_INET || sa->sa_family == AF_INET6) {
    Value a = newArray(3);
    arr(a)->items[0] = Value::integer(sa->sa_family == AF_INET ? kAfInet : kAfInet6);
    arr(a)->items[1] = Value::string(addressText(sa));
    arr(a)->items[2] = Value::integer(addressPort(sa));
    return a;
  }
  if (sa->sa_family == AF_UNIX) {
    auto* un = reinterpret_cast<const sockaddr_un*>(sa);
    // The path length comes from len; strnlen stops at the first zero byte or at n, so the path
    // needs no terminator.
    size_t n = len > offsetof(sockaddr_un, sun_path) ? len - offsetof(sockaddr_un, sun_path) : 0;
    std::string path(un->sun_path, strnlen(un->sun_path, n));
    Value a = newArray(2);
    arr(a)->items[0] = Value::integer(kAfLocal);
    arr(a)->items[1] = Value::string(path);
    return a;
  }
  return Value();
}

namespace {
// Anything but IPv4 or IPv6 lets the resolver return any family.
int platformFamily(int family) {
  return family == kAfInet ? AF_INET : family == kAfInet6 ? AF_INET6 : AF_UNSPEC;
}
}  // namespace

// Only the first result is kept. An empty host with AI_PASSIVE gives the wildcard address for
// binding, and a negative port becomes service "0".
bool resolve(const std::string& host, int port, int family, Address& out) {
  out = Address();
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = platformFamily(family);
  hints.ai_socktype = SOCK_STREAM;
  if (host.empty()) hints.ai_flags = AI_PASSIVE;
  std::string service = std::to_string(port < 0 ? 0 : port);
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &res);
  if (rc != 0 || !res) {
    setError(errorFromResolver(rc), rc);
    return false;
  }
  memcpy(&out.ss, res->ai_addr, res->ai_addrlen);
  out.len = res->ai_addrlen;
  freeaddrinfo(res);
  setError(kErrNone);
  return true;
}

// Lists every address of the host as text, keeping the first occurrence of each and dropping empty
// texts. On failure the list is empty and the error is recorded.
std::vector<std::string> hostAddresses(const std::string& host, int family) {
  std::vector<std::string> r;
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = platformFamily(family);
  hints.ai_socktype = SOCK_STREAM;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0) {
    setError(errorFromResolver(rc), rc);
    return r;
  }
  for (addrinfo* p = res; p; p = p->ai_next) {
    std::string t = addressText(p->ai_addr);
    bool dup = false;
    for (auto& x : r) dup = dup || x == t;
    if (!dup && !t.empty()) r.push_back(t);
  }
  freeaddrinfo(res);
  setError(kErrNone);
  return r;
}

// At most one entry: the canonical name, and only when it differs from the name asked for.
std::vector<std::string> hostAliases(const std::string& host) {
  std::vector<std::string> r;
  addrinfo hints{}, *res = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0) {
    setError(errorFromResolver(rc), rc);
    return r;
  }
  if (res->ai_canonname && host != res->ai_canonname) r.push_back(res->ai_canonname);
  freeaddrinfo(res);
  setError(kErrNone);
  return r;
}

// NI_NAMEREQD makes the lookup fail when no name is found instead of returning numeric text; the
// result is then "".
std::string hostNameOf(const Address& a) {
  char name[NI_MAXHOST];
  int rc = getnameinfo(reinterpret_cast<const sockaddr*>(&a.ss), a.len, name, sizeof name, nullptr, 0,
                       NI_NAMEREQD);
  if (rc != 0) {
    setError(errorFromResolver(rc), rc);
    return std::string();
  }
  setError(kErrNone);
  return name;
}

// Family 0 takes both IPv4 and IPv6. There is one entry per address, or with noAliases only the
// first entry of each interface name.
std::vector<Interface> interfaces(int family, bool noAliases) {
  std::vector<Interface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    setErrorFromErrno(errno);
    return out;
  }
  // Hardware addresses come as AF_PACKET entries of the same name.
  auto hwOf = [&](const char* name) {
    // Scans the whole list for the AF_PACKET entry of the same name and formats its bytes as
    // lower-case hex pairs joined by colons.
    std::string s;
    for (ifaddrs* p = list; p && s.empty(); p = p->ifa_next) {
      if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET || strcmp(p->ifa_name, name) != 0) continue;
      auto* ll = reinterpret_cast<sockaddr_ll*>(p->ifa_addr);
      // Four bytes hold ":xx" plus the terminating zero.
      char b[4];
      for (int i = 0; i < ll->sll_halen; ++i) {
        snprintf(b, sizeof b, i ? ":%02x" : "%02x", ll->sll_addr[i]);
        s += b;
      }
    }
    return s;
  };
  for (ifaddrs* p = list; p; p = p->ifa_next) {
    if (!p->ifa_addr) continue;
    // Only IPv4 and IPv6 entries become results; AF_PACKET entries are used only by hwOf.
    int fam = p->ifa_addr->sa_family == AF_INET ? kAfInet : p->ifa_addr->sa_family == AF_INET6 ? kAfInet6 : 0;
    if (!fam || (family && fam != family)) continue;
    bool dup = false;
    for (auto& e : out) dup = dup || e.name == p->ifa_name;
    if (noAliases && dup) continue;
    Interface e;
    e.family = fam;
    e.name = p->ifa_name;
    // Result flag bits: 0x01 up, 0x02 broadcast, 0x04 loopback, 0x08 point-to-point, 0x10
    // multicast.
    if (p->ifa_flags & IFF_UP) e.flags |= 0x01;
    if (p->ifa_flags & IFF_BROADCAST) e.flags |= 0x02;
    if (p->ifa_flags & IFF_LOOPBACK) e.flags |= 0x04;
    if (p->ifa_flags & IFF_POINTOPOINT) e.flags |= 0x08;
    if (p->ifa_flags & IFF_MULTICAST) e.flags |= 0x10;
    e.addr = addressText(p->ifa_addr);
    if (p->ifa_netmask) e.netmask = addressText(p->ifa_netmask);
    // The broadcast and peer addresses are read only when their flag is set.
    if ((p->ifa_flags & IFF_BROADCAST) && p->ifa_broadaddr) e.broadcast = addressText(p->ifa_broadaddr);
    if ((p->ifa_flags & IFF_POINTOPOINT) && p->ifa_dstaddr) e.p2p = addressText(p->ifa_dstaddr);
    e.hw = hwOf(p->ifa_name);
    out.push_back(std::move(e));
  }
  freeifaddrs(list);
  setError(kErrNone);
  return out;
}

// Returns 1 when ready, 0 on time-out (kErrTimeout) and -1 on error; a negative timeout waits
// without limit.
int waitFd(int fd, bool write, int64_t timeoutMs) {
  using clock = std::chrono::steady_clock;
  // A time-out beyond a few years is as good as none but must not overflow the clock.
  timeoutMs = std::min<int64_t>(timeoutMs, int64_t(1) << 40);
  // The end time is fixed once, so a retry after EINTR waits only for the time left.
  auto end = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int ms = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
      // Clamped to the int range poll takes, and never below 0.
      ms = left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : (int)left;
    }
    pollfd p{fd, (short)(write ? POLLOUT : POLLIN), 0};
    int rc = poll(&p, 1, ms);
    // poll also counts error or hang-up conditions as ready; the following recv, send or SO_ERROR
    // check reports them.
    if (rc > 0) return 1;
    if (rc == 0) {
      setError(kErrTimeout);
      return 0;
    }
    if (errno != EINTR) {
      setErrorFromErrno(errno);
      return -1;
    }
  }
}

int openSocket(int family, int type, int protocol) {
  // Family values other than the three known ones are passed to socket() unchanged.
  int pf = family == kAfLocal ? AF_UNIX : family == kAfInet ? AF_INET : family == kAfInet6 ? AF_INET6 : family;
  // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
  int fd = socket(pf, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) setErrorFromErrno(errno);
  else setError(kErrNone);
  return fd;
}

// With timeoutMs >= 0 a blocking socket is switched to non-blocking for the connect and switched
// back on every path; a negative timeout does a plain connect.
bool connectWithTimeout(int fd, const Address& a, int64_t timeoutMs) {
  int flags = fcntl(fd, F_GETFL);
  bool wasBlocking = flags >= 0 && !(flags & O_NONBLOCK);
  if (timeoutMs >= 0 && wasBlocking) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int rc = connect(fd, reinterpret_cast<const sockaddr*>(&a.ss), a.len);
  // errno is captured before the fcntl calls below can change it.
  int err = rc == 0 ? 0 : errno;
  if (rc != 0 && err == EINPROGRESS && timeoutMs >= 0) {
    int w = waitFd(fd, true, timeoutMs);
    // waitFd has already recorded the time-out or poll error.
    if (w <= 0) {
      if (wasBlocking) fcntl(fd, F_SETFL, flags);
      return false;
    }
    socklen_t l = sizeof err;
    // Once the socket is writable, SO_ERROR holds the outcome of the pending connect.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &l);
  }
  if (timeoutMs >= 0 && wasBlocking) fcntl(fd, F_SETFL, flags);
  // Records kErrNone when err is 0.
  setErrorFromErrno(err);
  return err == 0;
}

namespace {

// The socket itself: waits, then one recv/send.
class PlainStream : public Stream {
 public:
  // Owns fd from here on; it is closed on destruction.
  explicit PlainStream(int fd) : fd_(fd) {}
  ~PlainStream() override { close(); }
  long read(char* buf, long len, int64_t timeoutMs) override {
    if (fd_ < 0) { setError(kErrInvalidHandle); return -1; }
    // A negative timeout skips the wait and goes straight to recv.
    if (timeoutMs >= 0 && waitFd(fd_, false, timeoutMs) <= 0) return -1;
    for (;;) {
      // A single recv may return fewer than len bytes; 0 means the peer closed the connection.
      ssize_t n = recv(fd_, buf, (size_t)len, 0);
      if (n >= 0) { setError(kErrNone); return (long)n; }
      if (errno != EINTR) { setErrorFromErrno(errno); return -1; }
    }
  }
  long write(const char* buf, long len, int64_t timeoutMs) override {
    if (fd_ < 0) { setError(kErrInvalidHandle); return -1; }
    if (timeoutMs >= 0 && waitFd(fd_, true, timeoutMs) <= 0) return -1;
    for (;;) {
      // MSG_NOSIGNAL makes a closed peer give EPIPE (kErrPipe) instead of a SIGPIPE signal.
      ssize_t n = send(fd_, buf, (size_t)len, MSG_NOSIGNAL);
      if (n >= 0) { setError(kErrNone); return (long)n; }
      if (errno != EINTR) { setErrorFromErrno(errno); return -1; }
    }
  }
  std::string name() const override { return "socket"; }
  int fd() const override { return fd_; }
  // Repeated calls are harmless because fd_ becomes -1.
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<Stream> plainStream(int fd) { return std::make_unique<PlainStream>(fd); }

// Repeats write until all len bytes are sent; each write gets the full timeoutMs again, so the
// total can run longer. A return of 0 or less stops with false, and done receives the bytes sent
// so far; len 0 returns true at once.
bool writeAll(Stream& s, const char* buf, long len, int64_t timeoutMs, long* done) {
  long sent = 0;
  while (sent < len) {
    long n = s.write(buf + sent, len - sent, timeoutMs);
    if (n <= 0) {
      if (done) *done = sent;
      return false;
    }
    sent += n;
  }
  if (done) *done = sent;
  return true;
}

}  // namespace xb::net

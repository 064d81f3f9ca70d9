// BSD sockets as the runtime library sees them: the portable error codes
// that scripts test (and their texts), address arrays of the form
// { nFamily, cAddress, nPort } (or { AF_LOCAL, cPath }), name resolution,
// waiting for a descriptor with a timeout in milliseconds (negative = for
// ever), and byte streams over a connected socket. A stream is either the
// plain socket or a filter (compression, encryption, TLS) stacked on another stream; the
// HB_SOCKET*, HB_INET*, mail, FTP, HTTP and netio code all read and write
// through it.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vm/api.h"

namespace xb::net {

// Portable error codes (what HB_SOCKETGETERROR and HB_INETERRORCODE report).
enum SockErr {
  kErrNone = 0, kErrPipe = 1, kErrTimeout = 2, kErrWrongAddr = 3, kErrAfNoSupport = 4,
  kErrPfNoSupport = 5, kErrProtoNoSupport = 6, kErrParamValue = 7, kErrNoSupport = 8,
  kErrNoResource = 9, kErrAccess = 10, kErrAddrInUse = 11, kErrInterrupt = 12,
  kErrAlreadyConnected = 13, kErrConnRefused = 14, kErrConnAborted = 15, kErrConnReset = 16,
  kErrNetUnreach = 17, kErrNetDown = 18, kErrNetReset = 19, kErrInProgress = 20,
  kErrAlready = 21, kErrAddrNotAvail = 22, kErrReadOnly = 23, kErrAgain = 24,
  kErrInvalidHandle = 25, kErrInval = 26, kErrProto = 27, kErrProtoType = 28, kErrNoFile = 29,
  kErrNoBufs = 30, kErrNoMem = 31, kErrFault = 32, kErrNameTooLong = 33, kErrNoEnt = 34,
  kErrNotDir = 35, kErrLoop = 36, kErrMsgSize = 37, kErrDestAddrReq = 38, kErrNoProtoOpt = 39,
  kErrNotConn = 40, kErrShutdown = 41, kErrTooManyRefs = 42, kErrRestartSys = 43, kErrNoSr = 44,
  kErrHostDown = 45, kErrHostUnreach = 46, kErrNotEmpty = 47, kErrUsers = 48, kErrDquot = 49,
  kErrStale = 50, kErrRemote = 51, kErrProcLim = 52, kErrDiscon = 53, kErrNoMore = 54,
  kErrCancelled = 55, kErrTryAgain = 63, kErrHostNotFound = 64, kErrNoRecovery = 65,
  kErrNoData = 66, kErrSysCallFailure = 67, kErrOther = 68,
};

// Script-visible constants: families, types, shutdown modes, message flags.
constexpr int kAfLocal = 1, kAfInet = 2, kAfInet6 = 10;
constexpr int kFlagOob = 1, kFlagPeek = 2, kFlagDontRoute = 4, kFlagWaitAll = 8;

// The error of the last socket operation (HB_SOCKETGETERROR/GETOSERROR).
int lastError();
int lastOsError();
void setError(int code, int osCode = 0);
// Records errno (0 clears) as the last error and returns the portable code.
int setErrorFromErrno(int err);
// Portable code of an errno value / of a resolver (getaddrinfo) failure.
int errorFromErrno(int err);
int errorFromResolver(int gaiCode);
// The text of a portable code ("" for 0).
const char* errorText(int code);

// Script flags -> the platform's send/recv flags.
int msgFlags(int64_t flags);

struct Address {
  sockaddr_storage ss{};
  socklen_t len = 0;
  int family() const { return ss.ss_family; }
};

// { nFamily, cAddr, nPort } / { AF_LOCAL, cPath } -> a socket address. The
// address part must be a numeric address (or empty for "any"); false and the
// error "wrong address" otherwise.
bool addressFromValue(const Value& a, Address& out);
// A socket address as a script array; nil for families it cannot show.
Value addressToValue(const sockaddr* sa, socklen_t len);
// Numeric text and port of an inet address.
std::string addressText(const sockaddr* sa);
int addressPort(const sockaddr* sa);

// Resolves a host name or numeric address (any family when family is 0).
// On failure the last error is set and false returned.
bool resolve(const std::string& host, int port, int family, Address& out);
// All numeric addresses of a name, and its canonical name and aliases.
std::vector<std::string> hostAddresses(const std::string& host, int family);
std::vector<std::string> hostAliases(const std::string& host);
// Reverse lookup of an address: the host name, "" when none.
std::string hostNameOf(const Address& a);

// The addresses of the machine's interfaces (family 0: inet and inet6);
// noAliases keeps the first address of each interface only. Flags use the
// script's bits: 1 up, 2 broadcast, 4 loopback, 8 point-to-point, 16 multicast.
struct Interface {
  int family = 0;
  std::string name, addr, netmask, broadcast, p2p, hw;
  int flags = 0;
};
std::vector<Interface> interfaces(int family, bool noAliases);

// Waits until fd is readable (or writable): 1 ready, 0 timeout, -1 error
// (last error set). timeoutMs < 0 waits for ever.
int waitFd(int fd, bool write, int64_t timeoutMs);
// Connects with a timeout; true on success, last error set otherwise.
bool connectWithTimeout(int fd, const Address& a, int64_t timeoutMs);
// Opens a socket of family/type/protocol with close-on-exec set; -1 on error.
int openSocket(int family, int type, int protocol);

// A byte stream over a connected socket. Each call reports: > 0 bytes moved,
// 0 peer closed (read), -1 error or timeout (the last error tells which).
class Stream {
 public:
  virtual ~Stream() = default;
  virtual long read(char* buf, long len, int64_t timeoutMs) = 0;
  virtual long write(const char* buf, long len, int64_t timeoutMs) = 0;
  // Pushes buffered output to the wire; the count still waiting, or -1.
  virtual long flush(int64_t timeoutMs, bool sync) { (void)timeoutMs; (void)sync; return 0; }
  // True when bytes are already buffered for reading (no wait needed).
  virtual bool readPending() const { return false; }
  // "socket" for the plain socket, "name>inner" for a filter over another.
  virtual std::string name() const = 0;
  virtual int fd() const = 0;
  // Closes the descriptor under the whole chain.
  virtual void close() = 0;
};
std::unique_ptr<Stream> plainStream(int fd);
// Compressed streams: "zsock" is one continuous deflate stream flushed at
// each flush; "znet" sends deflate blocks behind a 4-byte length each.
// level/strategy as zlib takes them (-1 = default level).
std::unique_ptr<Stream> zsockStream(std::unique_ptr<Stream> inner, int level, int strategy);
std::unique_ptr<Stream> znetStream(std::unique_ptr<Stream> inner, int level, int strategy);

// Encrypted stream: Blowfish in counter mode, the key stream starting at
// the 8-byte iv (zeros when shorter) in each direction.
std::unique_ptr<Stream> bfsockStream(std::unique_ptr<Stream> inner, const std::string& key, const std::string& iv);
// One Blowfish block encryption (l, r: the block's two big-endian halves).
void blowfishEncrypt(const std::string& key, uint32_t& l, uint32_t& r);

// TLS client over a connected stream: the handshake within timeoutMs (< 0:
// no limit), the server's certificate checked against the system's trusted
// store and against host (a name or a numeric address). Null on failure, the
// stream closed and the last error set (kErrProto for a refused peer).
// resumeFrom, a TLS stream to the same server, lends its settings and offers
// its session for resumption.
std::unique_ptr<Stream> tlsClientStream(std::unique_ptr<Stream> inner, const std::string& host, int64_t timeoutMs,
                                        const Stream* resumeFrom = nullptr);

// Writes all of buf; false on error (bytes written so far in *done).
bool writeAll(Stream& s, const char* buf, long len, int64_t timeoutMs, long* done = nullptr);

}  // namespace xb::net

// Serial ports on termios: opening raw, line settings, timed reads and
// writes, queues, modem lines and flow control.
#include "rtl/com_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace xb::com {
namespace {

// One Port per number, built on the first call; port n lives at index n - 1. The vector is not
// resized here, so pointers from port() stay valid.
std::vector<Port>& ports() {
  static std::vector<Port> p(kPortMax);
  return p;
}

// Maps an errno to the code kept for lastError: 0 gives kErrNone, EAGAIN and ETIMEDOUT give
// kErrTimeout, any errno not listed gives kErrOther.
int errFromErrno(int e) {
  switch (e) {
    case 0: return kErrNone;
    case EACCES: case EPERM: return kErrAccess;
    case EBUSY: return kErrBusy;
    case ENOENT: case ENODEV: case ENXIO: return kErrNoCom;
    case EPIPE: return kErrPipe;
    case EIO: return kErrIo;
    case EINVAL: return kErrParamValue;
    case ENOTTY: case EOPNOTSUPP: return kErrNoSupport;
    case EAGAIN: case ETIMEDOUT: return kErrTimeout;
    default: return kErrOther;
  }
}

// The open port n, or null with its error set.
Port* openPort(int n) {
  // An out-of-range number returns null without touching any Port, since lastError reports
  // kErrWrongPort for it anyway; a closed port records kErrClosed and clears osError.
  Port* p = port(n);
  if (!p) return nullptr;
  if (p->fd < 0) {
    p->error = kErrClosed;
    p->osError = 0;
    return nullptr;
  }
  return p;
}

// Returns false so callers can write return fail(p, errno).
bool fail(Port* p, int e) {
  p->osError = e;
  p->error = errFromErrno(e);
  return false;
}
bool ok(Port* p) {
  p->error = 0;
  p->osError = 0;
  return true;
}

// Only the listed rates have a speed constant; any other, e.g. 14400, gives 0, which init reports
// as kErrParamValue.
speed_t speedOf(int baud) {
  switch (baud) {
    case 50: return B50; case 75: return B75; case 110: return B110; case 134: return B134;
    case 150: return B150; case 200: return B200; case 300: return B300; case 600: return B600;
    case 1200: return B1200; case 1800: return B1800; case 2400: return B2400; case 4800: return B4800;
    case 9600: return B9600; case 19200: return B19200; case 38400: return B38400; case 57600: return B57600;
    case 115200: return B115200; case 230400: return B230400; case 460800: return B460800;
    case 500000: return B500000; case 576000: return B576000; case 921600: return B921600;
    case 1000000: return B1000000; case 1152000: return B1152000; case 1500000: return B1500000;
    case 2000000: return B2000000; case 2500000: return B2500000; case 3000000: return B3000000;
    case 3500000: return B3500000; case 4000000: return B4000000;
    default: return 0;
  }
}

// A negative ms waits forever. After EINTR the full ms starts again, so an interrupted wait can
// run longer. poll ignores a negative fd, which turns this into a plain sleep.
int pollFor(int fd, short ev, long ms) {
  pollfd p{fd, ev, 0};
  int rc;
  do rc = poll(&p, 1, ms < 0 ? -1 : (int)ms);
  while (rc < 0 && errno == EINTR);
  return rc;
}

}  // namespace

Port* port(int n) {
  if (n < 1 || n > kPortMax) return nullptr;
  return &ports()[n - 1];
}

// An unnamed port falls back to /dev/ttyS with the number less one: port 1 is /dev/ttyS0.
std::string deviceName(int n) {
  Port* p = port(n);
  if (!p) return std::string();
  return p->device.empty() ? "/dev/ttyS" + std::to_string(n - 1) : p->device;
}

int findPort(const std::string& device, bool create) {
  // Default names match too, so /dev/ttyS0 finds port 1 without any name having been set.
  for (int n = 1; n <= kPortMax; ++n)
    if (deviceName(n) == device) return n;
  if (!create) return 0;
  // Creating takes the first slot with no name, closed, whose default device does not exist; e.g.
  // with /dev/ttyS0 to /dev/ttyS3 present, a new device gets port 5. No such slot gives 0.
  for (int n = 1; n <= kPortMax; ++n) {
    Port* p = port(n);
    if (p->device.empty() && p->fd < 0 && access(deviceName(n).c_str(), F_OK) != 0) {
      p->device = device;
      return n;
    }
  }
  return 0;
}

bool open(int n) {
  Port* p = port(n);
  if (!p) return false;
  if (p->fd >= 0) {
    p->error = kErrAlreadyOpen;
    return false;
  }
  // O_NONBLOCK keeps open from waiting for carrier and makes read and write return EAGAIN, which
  // send and recv turn into poll waits.
  int fd = ::open(deviceName(n).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(p, errno);
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    int e = errno;
    ::close(fd);
    return fail(p, e);
  }
  // Raw mode, modem lines ignored, receiver on; VMIN and VTIME of 0 make each read return at once
  // with whatever is queued.
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
  p->fd = fd;
  p->xoffSent = false;
  return ok(p);
}

bool close(int n) {
  Port* p = openPort(n);
  if (!p) return false;
  int rc = ::close(p->fd);
  // The handle is dropped even when close fails, so the port counts as closed either way.
  p->fd = -1;
  return rc == 0 ? ok(p) : fail(p, errno);
}

// Any of baud, size, parity and stop given as 0 keeps its current setting. A bad value returns
// before tcsetattr, so nothing changes.
bool init(int n, int baud, char parity, int size, int stop) {
  Port* p = openPort(n);
  if (!p) return false;
  termios t{};
  if (tcgetattr(p->fd, &t) != 0) return fail(p, errno);
  if (baud > 0) {
    speed_t s = speedOf(baud);
    if (!s) {
      p->error = kErrParamValue;
      return false;
    }
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
  }
  if (size) {
    tcflag_t cs = size == 5 ? CS5 : size == 6 ? CS6 : size == 7 ? CS7 : size == 8 ? CS8 : 0;
    // CS5 can be 0, so size 5 is let through by name while other unmatched sizes fail.
    if (!cs && size != 5) {
      p->error = kErrParamValue;
      return false;
    }
    t.c_cflag = (t.c_cflag & ~CSIZE) | cs;
  }
  if (parity) {
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
      case 'N': case 'n': break;
      case 'E': case 'e': t.c_cflag |= PARENB; break;
      case 'O': case 'o': t.c_cflag |= PARENB | PARODD; break;
      case 'S': case 's': t.c_cflag |= PARENB | CMSPAR; break;
      case 'M': case 'm': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
      default: p->error = kErrParamValue; return false;
    }
  }
  if (stop) {
    if (stop != 1 && stop != 2) {
      p->error = kErrParamValue;
      return false;
    }
    if (stop == 2) t.c_cflag |= CSTOPB;
    else t.c_cflag &= ~CSTOPB;
  }
  if (tcsetattr(p->fd, TCSANOW, &t) != 0) return fail(p, errno);
  return ok(p);
}

// A negative timeout waits as long as needed, 0 never waits, and a positive one is a deadline for
// the whole call. Partial writes continue where they stopped.
long send(int n, const char* buf, long len, long timeoutMs) {
  Port* p = openPort(n);
  if (!p) return -1;
  using clock = std::chrono::steady_clock;
  auto end = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  long done = 0;
  while (done < len) {
    ssize_t w = ::write(p->fd, buf + done, (size_t)(len - done));
    if (w > 0) {
      done += w;
      continue;
    }
    // A hard error still reports the bytes already written; only a failure before the first byte
    // gives -1.
    if (w < 0 && errno != EAGAIN && errno != EINTR) {
      fail(p, errno);
      return done > 0 ? done : -1;
    }
    long left = timeoutMs < 0 ? -1 : (long)std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (timeoutMs >= 0 && left <= 0) break;
    if (pollFor(p->fd, POLLOUT, left) == 0) break;
  }
  // Nothing sent in time is kErrTimeout, returned as 0 for a zero timeout and -1 otherwise; 4 of
  // 10 bytes sent before the deadline returns 4 and clears the error.
  if (done < len && done == 0) {
    p->error = kErrTimeout;
    return timeoutMs == 0 ? 0 : -1;
  }
  ok(p);
  return done;
}

namespace {
// Applies the error and discard characters to bytes read into buf (r of
// them); the count kept. With error marking on, the terminal gives an error
// byte X as 0xFF 0x00 X and a real 0xFF as 0xFF 0xFF.
long filterInput(Port* p, char* buf, long r) {
  if (p->errorChar < 0 && p->discardChar < 0) return r;
  std::string in = p->carry + std::string(buf, (size_t)r);
  p->carry.clear();
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned char ch = (unsigned char)in[i];
    if (p->errorChar >= 0 && ch == 0xFF) {
      // A 0xFF, or 0xFF 0x00, at the end is an incomplete mark kept in carry for the next read: a
      // read ending in A 0xFF yields only A now.
      if (i + 1 >= in.size() || (in[i + 1] == '\0' && i + 2 >= in.size())) {
        p->carry = in.substr(i);
        break;
      }
      // 0xFF 0xFF is one real 0xFF; the second byte is skipped. A 0xFF followed by anything but
      // 0x00 passes as it is.
      if ((unsigned char)in[i + 1] == 0xFF) {
        ++i;
      } else if (in[i + 1] == '\0') {
        i += 2;
        ch = (unsigned char)p->errorChar;
      }
    }
    // The discard test runs after the replacement, so an error character equal to the discard
    // character drops marked bytes.
    if (p->discardChar >= 0 && ch == (unsigned char)p->discardChar) continue;
    out += (char)ch;
  }
  memcpy(buf, out.data(), out.size());
  return (long)out.size();
}
}  // namespace

bool setErrorChar(int n, int ch) {
  Port* p = openPort(n);
  if (!p) return false;
  termios t{};
  if (tcgetattr(p->fd, &t) != 0) return fail(p, errno);
  // Marking needs INPCK and PARMRK, IGNPAR off so bad bytes are marked rather than dropped, and
  // ISTRIP off so 0xFF keeps 8 bits. Turning it off clears only PARMRK.
  if (ch >= 0) {
    t.c_iflag |= INPCK | PARMRK;
    t.c_iflag &= ~(IGNPAR | ISTRIP);
  } else {
    t.c_iflag &= ~PARMRK;
  }
  if (tcsetattr(p->fd, TCSANOW, &t) != 0) return fail(p, errno);
  // Only the low byte is kept, e.g. 0x141 becomes 0x41; a held partial mark is dropped with the
  // old setting.
  p->errorChar = ch < 0 ? -1 : ch & 0xFF;
  p->carry.clear();
  return ok(p);
}

bool setDiscardChar(int n, int ch) {
  Port* p = openPort(n);
  if (!p) return false;
  // No terminal setting is involved; filterInput alone applies it.
  p->discardChar = ch < 0 ? -1 : ch & 0xFF;
  return ok(p);
}

long recv(int n, char* buf, long len, long timeoutMs) {
  Port* p = openPort(n);
  if (!p) return -1;
  using clock = std::chrono::steady_clock;
  // The deadline covers the whole call; the time left is recomputed before each poll.
  auto end = clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  bool hangup = false;
  for (;;) {
    ssize_t r = ::read(p->fd, buf, (size_t)len);
    if (r > 0) {
      r = filterInput(p, buf, r);
      if (r > 0) {
        ok(p);
        return r;
      }
      continue;   // all of it was filtered out: read on
    }
    if (r < 0 && errno == EINTR) continue;
    // EAGAIN, and a read returning 0, fall through to waiting.
    if (r < 0 && errno != EAGAIN) {
      fail(p, errno);
      return -1;
    }
    // A poll that reported hangup or error without data, followed by an empty read, ends as kErrIo
    // instead of another wait.
    if (hangup) {
      p->error = kErrIo;
      return -1;
    }
    long left = -1;
    if (timeoutMs >= 0) {
      left = (long)std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
      if (left <= 0) {
        p->error = kErrTimeout;
        return timeoutMs == 0 ? 0 : -1;
      }
    }
    pollfd pf{p->fd, POLLIN, 0};
    int w;
    do w = poll(&pf, 1, (int)left);
    while (w < 0 && errno == EINTR);
    if (w == 0) {
      p->error = kErrTimeout;
      return -1;
    }
    if (w < 0) {
      fail(p, errno);
      return -1;
    }
    hangup = (pf.revents & (POLLHUP | POLLERR)) && !(pf.revents & POLLIN);
  }
}

bool flush(int n, int which) {
  Port* p = openPort(n);
  if (!p) return false;
  // 1 is input, 2 output, 3 or any other value both queues.
  int q = which == 1 ? TCIFLUSH : which == 2 ? TCOFLUSH : TCIOFLUSH;
  return tcflush(p->fd, q) == 0 ? ok(p) : fail(p, errno);
}

namespace {

// The bytes waiting in one of the port's queues (FIONREAD or TIOCOUTQ); -1
// on failure.
int queuedBytes(int n, unsigned long request) {
  Port* p = openPort(n);
  if (!p) return -1;
  int c = 0;
  if (ioctl(p->fd, request, &c) != 0) return fail(p, errno), -1;
  ok(p);
  return c;
}

}  // namespace

int inputCount(int n) { return queuedBytes(n, FIONREAD); }

int outputCount(int n) { return queuedBytes(n, TIOCOUTQ); }

bool modemStatus(int n, int& bits) {
  Port* p = openPort(n);
  if (!p) return false;
  int m = 0;
  if (ioctl(p->fd, TIOCMGET, &m) != 0) return fail(p, errno);
  // Only the four line states are reported, as kMsr* bits; no change bits.
  bits = ((m & TIOCM_CTS) ? kMsrCts : 0) | ((m & TIOCM_DSR) ? kMsrDsr : 0) | ((m & TIOCM_RI) ? kMsrRi : 0) |
         ((m & TIOCM_CD) ? kMsrDcd : 0);
  return ok(p);
}

bool modemControl(int n, int& bits, int clear, int set) {
  Port* p = openPort(n);
  if (!p) return false;
  int m = 0;
  if (ioctl(p->fd, TIOCMGET, &m) != 0) return fail(p, errno);
  bits = ((m & TIOCM_DTR) ? kMcrDtr : 0) | ((m & TIOCM_RTS) ? kMcrRts : 0);
  int nm = m;
  // bits holds DTR and RTS as they were before. clear goes before set, so a line in both ends up
  // set; unchanged lines skip the ioctl.
  if (clear & kMcrDtr) nm &= ~TIOCM_DTR;
  if (clear & kMcrRts) nm &= ~TIOCM_RTS;
  if (set & kMcrDtr) nm |= TIOCM_DTR;
  if (set & kMcrRts) nm |= TIOCM_RTS;
  if (nm != m && ioctl(p->fd, TIOCMSET, &nm) != 0) return fail(p, errno);
  return ok(p);
}

bool lineStatus(int n, int& bits) {
  Port* p = openPort(n);
  if (!p) return false;
  unsigned int lsr = 0;
  if (ioctl(p->fd, TIOCSERGETLSR, &lsr) != 0) return fail(p, errno);
  int avail = 0;
  ioctl(p->fd, FIONREAD, &avail);
  // 0x01 when bytes wait to be read, 0x60 when the transmitter is empty. A failing FIONREAD leaves
  // 0x01 off.
  bits = (avail > 0 ? 0x01 : 0) | ((lsr & TIOCSER_TEMT) ? 0x60 : 0);
  return ok(p);
}

bool sendBreak(int n, int ms) {
  Port* p = openPort(n);
  if (!p) return false;
  // tcsendbreak's duration is fixed on Linux; the break ioctls time it here.
  if (ioctl(p->fd, TIOCSBRK) != 0) return fail(p, errno);
  // Holds the break ms milliseconds, or 250 when ms is 0 or less.
  pollFor(-1, 0, ms > 0 ? ms : 250);
  ioctl(p->fd, TIOCCBRK);
  return ok(p);
}

bool flowControl(int n, int& old, int nf) {
  Port* p = openPort(n);
  if (!p) return false;
  termios t{};
  if (tcgetattr(p->fd, &t) != 0) return fail(p, errno);
  // CRTSCTS counts as both RTS/CTS bits; CLOCAL clear means DCD is obeyed.
  old = ((t.c_cflag & CRTSCTS) ? (kFlowIRtsCts | kFlowORtsCts) : 0) | ((t.c_cflag & CLOCAL) ? 0 : kFlowDcd) |
        ((t.c_iflag & IXON) ? kFlowXon : 0) | ((t.c_iflag & IXOFF) ? kFlowXoff : 0);
  if (nf < 0) return ok(p);
  if (nf & (kFlowIDtrDsr | kFlowODtrDsr)) {
    p->error = kErrNoSupport;
    return false;
  }
  // nf replaces every setting: nf = kFlowXon alone clears CRTSCTS, sets CLOCAL, sets IXON and
  // clears IXOFF. Either RTS/CTS bit turns on both directions.
  if (nf & (kFlowIRtsCts | kFlowORtsCts)) t.c_cflag |= CRTSCTS;
  else t.c_cflag &= ~CRTSCTS;
  if (nf & kFlowDcd) t.c_cflag &= ~CLOCAL;
  else t.c_cflag |= CLOCAL;
  if (nf & kFlowXon) t.c_iflag |= IXON;
  else t.c_iflag &= ~IXON;
  if (nf & kFlowXoff) t.c_iflag |= IXOFF;
  else t.c_iflag &= ~IXOFF;
  if (tcsetattr(p->fd, TCSANOW, &t) != 0) return fail(p, errno);
  return ok(p);
}

bool flowSet(int n, int flags) {
  Port* p = openPort(n);
  if (!p) return false;
  int rc = 0;
  // 1 and 2 suspend and resume output, 4 and 8 send STOP and START; combined bits run in that
  // order, and xoffSent follows 4 and 8.
  if (flags & 1) rc |= tcflow(p->fd, TCOOFF);
  if (flags & 2) rc |= tcflow(p->fd, TCOON);
  if (flags & 4) rc |= tcflow(p->fd, TCIOFF), p->xoffSent = true;
  if (flags & 8) rc |= tcflow(p->fd, TCION), p->xoffSent = false;
  return rc == 0 ? ok(p) : fail(p, errno);
}

bool flowChars(int n, int xon, int xoff) {
  Port* p = openPort(n);
  if (!p) return false;
  termios t{};
  if (tcgetattr(p->fd, &t) != 0) return fail(p, errno);
  if (xon >= 0) t.c_cc[VSTART] = (cc_t)xon;
  if (xoff >= 0) t.c_cc[VSTOP] = (cc_t)xoff;
  if (tcsetattr(p->fd, TCSANOW, &t) != 0) return fail(p, errno);
  return ok(p);
}

bool remoteMode(int n, int newState, bool& old) {
  Port* p = openPort(n);
  if (!p) return false;
  termios t{};
  if (tcgetattr(p->fd, &t) != 0) return fail(p, errno);
  old = !(t.c_cflag & CLOCAL);
  if (newState >= 0) {
    if (newState) t.c_cflag &= ~CLOCAL;
    else t.c_cflag |= CLOCAL;
    if (tcsetattr(p->fd, TCSANOW, &t) != 0) return fail(p, errno);
  }
  return ok(p);
}

int lastError(int n) {
  Port* p = port(n);
  // A bad number has no Port: kErrWrongPort here, 0 from lastOsError, and setError ignores it.
  return p ? p->error : kErrWrongPort;
}
int lastOsError(int n) {
  Port* p = port(n);
  return p ? p->osError : 0;
}
void setError(int n, int code) {
  if (Port* p = port(n)) p->error = code;
}

}  // namespace xb::com

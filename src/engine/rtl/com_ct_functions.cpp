// The CT serial functions (COM_OPEN ... COM_SOFT_S) on top of the port
// layer. COM_READ can leave what it returns in the port (lNoDelete), so each
// port keeps the bytes read ahead here; COM_COUNT counts them too.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <termios.h>
#include <vector>

#include "rtl/com_port.h"
#include "rtl/crc.h"
#include "rtl/native_helpers.h"

namespace xb::com {
namespace {

using rtl::intArg;
using rtl::logArg;

struct CtState {
  std::string ahead;       // received, not yet taken by COM_READ
  bool outStopped = false;  // output held as after an XOFF (COM_SOFT_R)
};
std::vector<CtState>& states() {
  static std::vector<CtState> s(kPortMax);
  return s;
}

int portArg(const Ctx& c) { return (int)intArg(c, 1, 0); }
CtState* state(int n) { return port(n) ? &states()[n - 1] : nullptr; }
bool isOpen(int n) { return port(n) && port(n)->fd >= 0; }

// Moves what the port has into the read-ahead buffer.
void drain(int n) {
  CtState* s = state(n);
  char buf[4096];
  long r;
  while (s && (r = recv(n, buf, sizeof buf, 0)) > 0) s->ahead.append(buf, (size_t)r);
}

void fnOpen(Ctx& c) {
  int n = portArg(c);
  if (isOpen(n)) close(n);
  bool ok = port(n) && open(n);
  if (ok) *state(n) = CtState();
  c.ret(Value::logical(ok));
}
void fnClose(Ctx& c) {
  int n = portArg(c);
  if (CtState* s = state(n)) *s = CtState();
  c.ret(Value::logical(port(n) && close(n)));
}

// COM_INIT( nPort, [nBaud = 300], [cParity = "N"], [nData = 8], [nStop = 1] )
void fnInit(Ctx& c) {
  int n = portArg(c);
  const std::string& par = c.arg(3).str();
  c.ret(Value::logical(port(n) && init(n, (int)intArg(c, 2, 300), par.empty() ? 'N' : par[0], (int)intArg(c, 4, 8),
                                       (int)intArg(c, 5, 1))));
}

// COM_SEND( nPort, cData | nByte ) -> the count not sent
void fnSend(Ctx& c) {
  int n = portArg(c);
  std::string d = c.arg(2).isNumber() ? std::string(1, (char)intArg(c, 2, 0)) : c.arg(2).str();
  long sent = isOpen(n) ? send(n, d.data(), (long)d.size(), 0) : 0;
  c.ret(Value::integer((int64_t)d.size() - (sent > 0 ? sent : 0)));
}

// COM_READ( nPort, [nLen], [lNoDelete] ) -> the bytes received
void fnRead(Ctx& c) {
  int n = portArg(c);
  if (!isOpen(n)) return c.ret(Value::string(""));
  drain(n);
  CtState* s = state(n);
  size_t len = c.arg(2).isNumber() && intArg(c, 2, 0) >= 0 ? (size_t)intArg(c, 2, 0) : s->ahead.size();
  std::string out = s->ahead.substr(0, len);
  if (!logArg(c, 3, false)) s->ahead.erase(0, out.size());
  c.ret(Value::string(std::move(out)));
}

void fnCount(Ctx& c) {
  int n = portArg(c);
  if (!isOpen(n)) return c.ret(Value::integer(0));
  drain(n);
  c.ret(Value::integer((int64_t)state(n)->ahead.size()));
}
void fnSCount(Ctx& c) {
  int n = portArg(c);
  int q = isOpen(n) ? outputCount(n) : 0;
  c.ret(Value::integer(q < 0 ? 0 : q));
}
void fnFlush(Ctx& c) {
  int n = portArg(c);
  if (CtState* s = state(n)) s->ahead.clear();
  c.ret(Value::logical(isOpen(n) && flush(n, 1)));
}
void fnSFlush(Ctx& c) {
  int n = portArg(c);
  c.ret(Value::logical(isOpen(n) && flush(n, 2)));
}

// COM_DTR / COM_RTS( nPort, [lNew] ) -> lOld
template <int Bit>
void fnControlLine(Ctx& c) {
  int n = portArg(c), bits = 0;
  if (!isOpen(n)) return c.ret(Value::logical(false));
  int clear = 0, set = 0;
  if (c.arg(2).isLogical()) (c.arg(2).asBool() ? set : clear) = Bit;
  modemControl(n, bits, clear, set);
  c.ret(Value::logical(bits & Bit));
}

// COM_CTS, COM_DSR, COM_DCD, COM_RING( nPort ) -> lState
template <int Bit>
void fnStatusLine(Ctx& c) {
  int n = portArg(c), bits = 0;
  c.ret(Value::logical(isOpen(n) && modemStatus(n, bits) && (bits & Bit)));
}

void fnMsr(Ctx& c) {
  int n = portArg(c), bits = 0;
  c.ret(Value::integer(isOpen(n) && modemStatus(n, bits) ? bits : -1));
}
void fnLsr(Ctx& c) {
  int n = portArg(c), bits = 0;
  c.ret(Value::integer(isOpen(n) && lineStatus(n, bits) ? bits : -1));
}
// COM_MCR( nPort, [nNew] ) -> nOld
void fnMcr(Ctx& c) {
  int n = portArg(c), bits = 0;
  if (!isOpen(n)) return c.ret(Value::integer(-1));
  int clear = 0, set = 0;
  if (c.arg(2).isNumber()) {
    set = (int)intArg(c, 2, 0) & (kMcrDtr | kMcrRts);
    clear = ~set & (kMcrDtr | kMcrRts);
  }
  c.ret(Value::integer(modemControl(n, bits, clear, set) ? bits : -1));
}

// COM_BREAK( nPort, [nMilliseconds = 100] ) -> lOk
void fnBreak(Ctx& c) {
  int n = portArg(c);
  c.ret(Value::logical(isOpen(n) && sendBreak(n, (int)intArg(c, 2, 100))));
}

// COM_HARD( nPort, [lNew], [lDtrDsr] ) -> lOld: RTS/CTS handshake.
void fnHard(Ctx& c) {
  int n = portArg(c), old = 0;
  if (!isOpen(n) || !flowControl(n, old, -1)) return c.ret(Value::logical(false));
  c.ret(Value::logical(old & (kFlowIRtsCts | kFlowORtsCts)));
  if (c.arg(2).isLogical()) {
    int f = old & ~(kFlowIRtsCts | kFlowORtsCts);
    if (c.arg(2).asBool()) f |= kFlowIRtsCts | kFlowORtsCts;
    flowControl(n, old, f);
  }
}

// COM_SOFT( nPort, [lNew], [cXon], [cXoff] ) -> lOld: XON/XOFF handshake.
void fnSoft(Ctx& c) {
  int n = portArg(c), old = 0;
  if (!isOpen(n) || !flowControl(n, old, -1)) return c.ret(Value::logical(false));
  c.ret(Value::logical(old & (kFlowXon | kFlowXoff)));
  auto ch = [&](int i) {
    const Value& v = c.arg(i);
    return v.isNumber() ? (int)v.asInt() : v.isString() && v.strLen() ? (int)(unsigned char)v.str()[0] : -1;
  };
  if (ch(3) >= 0 || ch(4) >= 0) flowChars(n, ch(3), ch(4));
  if (c.arg(2).isLogical()) {
    int f = old & ~(kFlowXon | kFlowXoff);
    if (c.arg(2).asBool()) f |= kFlowXon | kFlowXoff;
    flowControl(n, old, f);
  }
}

// COM_SOFT_R( nPort, [lXoff] ) -> lOld: whether output is held as after an
// XOFF; .T. holds it, .F. releases it.
void fnSoftR(Ctx& c) {
  int n = portArg(c);
  CtState* s = state(n);
  if (!isOpen(n)) return c.ret(Value::logical(false));
  c.ret(Value::logical(s->outStopped));
  if (c.arg(2).isLogical() && flowSet(n, c.arg(2).asBool() ? 1 : 2)) s->outStopped = c.arg(2).asBool();
}

// COM_SOFT_S( nPort ) -> whether this side has sent an XOFF (input held).
void fnSoftS(Ctx& c) {
  int n = portArg(c);
  c.ret(Value::logical(isOpen(n) && port(n)->xoffSent));
}

// COM_REMOTE( nPort, [lNew] ) -> lOld: whether the carrier (DCD) is obeyed.
void fnRemote(Ctx& c) {
  int n = portArg(c);
  bool old = false;
  if (!isOpen(n) || !remoteMode(n, c.arg(2).isLogical() ? (c.arg(2).asBool() ? 1 : 0) : -1, old))
    return c.ret(Value::logical(false));
  c.ret(Value::logical(old));
}

// COM_SMODE( nPort ) -> 0 idle, 1 sending, + 2 held by CTS, + 4 held by XOFF
void fnSMode(Ctx& c) {
  int n = portArg(c);
  if (!isOpen(n)) return c.ret(Value::integer(0));
  int mode = outputCount(n) > 0 ? 1 : 0, flow = 0, msr = 0;
  if (flowControl(n, flow, -1) && (flow & kFlowORtsCts) && modemStatus(n, msr) && !(msr & kMsrCts)) mode |= 2;
  if (state(n)->outStopped) mode |= 4;
  c.ret(Value::integer(mode));
}

void fnNum(Ctx& c) {
  int last = 0;
  for (int n = 1; n <= kPortMax; ++n)
    if (!port(n)->device.empty() || access(deviceName(n).c_str(), F_OK) == 0) last = n;
  c.ret(Value::integer(last));
}

// COM_DEVNAME( nPort, [cNew] ) -> cOld
void fnDevName(Ctx& c) {
  int n = portArg(c);
  Port* p = port(n);
  if (!p) return c.ret(Value::string(""));
  c.ret(Value::string(deviceName(n)));
  if (c.arg(2).isString()) p->device = c.arg(2).str();
}

// COM_CRC( cData, [nStart = 0], [nPolynomial = 0x11021] ) -> nCRC. The
// polynomial carries its top bit; its width is the CRC's.
void fnCrc(Ctx& c) {
  uint64_t poly = (uint64_t)intArg(c, 3, 0);
  if (poly == 0) poly = 0x11021;
  uint64_t crc = rtl::crcHighFirst((uint64_t)intArg(c, 2, 0), c.arg(1).str(), poly);
  c.ret(Value::integer((int64_t)crc));
}

// COM_DOSCON( cText, [nRow], [nCol] ) -> "": writes on the screen.
void fnDosCon(Ctx& c) {
  Terminal& t = terminal();
  if (c.arg(2).isNumber() || c.arg(3).isNumber())
    t.setPos(c.arg(2).isNumber() ? (int)intArg(c, 2, 0) : t.row(), c.arg(3).isNumber() ? (int)intArg(c, 3, 0) : t.col());
  t.out(c.arg(1).str());
  c.ret(Value::string(""));
}

// COM_ERRCHR( nPort, [nChar | cChar] ) -> lOk: the byte that stands for
// one received with an error; without one, errors pass as they came.
void fnErrChr(Ctx& c) {
  int n = portArg(c);
  const Value& v = c.arg(2);
  int ch = v.isNumber() ? (int)v.asInt() : v.isString() && v.strLen() ? (int)(unsigned char)v.str()[0] : -1;
  c.ret(Value::logical(isOpen(n) && setErrorChar(n, ch)));
}

// ---- the port's I/O address and interrupt line ----------------------------

// A number given as a number or as hexadecimal text ("3F8"); -1 otherwise.
long hexOrNumber(const Value& v) {
  if (v.isNumber()) return (long)v.asInt();
  if (!v.isString() || v.strLen() == 0) return -1;
  char* end = nullptr;
  long n = std::strtol(v.str().c_str(), &end, 16);
  return end && *end == 0 && n >= 0 ? n : -1;
}

// The driver's description of port n, changed by `change` when given. An
// open port answers through its handle; a closed one is read from sysfs
// (no open, so the modem lines stay as they are) or, to change it, opened
// for the moment.
bool serialInfo(int n, serial_struct& ss, void (*change)(serial_struct&, long), long value) {
  Port* p = port(n);
  if (!p) return false;
  int fd = p->fd;
  if (fd < 0 && !change) {
    std::string dev = deviceName(n), base = dev.substr(dev.rfind('/') + 1);
    std::ifstream io("/sys/class/tty/" + base + "/port"), irq("/sys/class/tty/" + base + "/irq");
    std::string a, b;
    if (!(io >> a) || !(irq >> b)) return false;
    ss.port = (unsigned)std::strtoul(a.c_str(), nullptr, 0);
    ss.irq = (int)std::strtol(b.c_str(), nullptr, 10);
    return true;
  }
  bool own = fd < 0;
  if (own && (fd = ::open(deviceName(n).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) < 0) return false;
  bool ok = ioctl(fd, TIOCGSERIAL, &ss) == 0;
  if (ok && change) {
    change(ss, value);
    ok = ioctl(fd, TIOCSSERIAL, &ss) == 0;
  }
  if (own) ::close(fd);
  return ok;
}

// COM_GETIO / COM_GETIRQ( nPort ) -> the base address / IRQ, -1 when the
// device has none (a USB adapter, a pseudo-terminal) or is missing.
void fnGetIo(Ctx& c) {
  serial_struct ss{};
  c.ret(Value::integer(serialInfo(portArg(c), ss, nullptr, 0) ? (int64_t)ss.port : -1));
}
void fnGetIrq(Ctx& c) {
  serial_struct ss{};
  c.ret(Value::integer(serialInfo(portArg(c), ss, nullptr, 0) ? (int64_t)ss.irq : -1));
}

// COM_SETIO( nPort, nAddress | cHex ) / COM_SETIRQ( nPort, nIrq ) -> lOk.
// The driver takes new settings only from a privileged process.
void fnSetIo(Ctx& c) {
  long v = hexOrNumber(c.arg(2));
  serial_struct ss{};
  c.ret(Value::logical(v >= 0 && serialInfo(portArg(c), ss, [](serial_struct& s, long x) { s.port = (unsigned)x; }, v)));
}
void fnSetIrq(Ctx& c) {
  long v = c.arg(2).isNumber() ? (long)intArg(c, 2, -1) : -1;
  serial_struct ss{};
  c.ret(Value::logical(v >= 0 && serialInfo(portArg(c), ss, [](serial_struct& s, long x) { s.irq = (int)x; }, v)));
}

const FuncDef kCtComFunctions[] = {
    {"COM_GETIO", fnGetIo},   {"COM_GETIRQ", fnGetIrq},  {"COM_SETIO", fnSetIo},
    {"COM_SETIRQ", fnSetIrq},
    {"COM_ERRCHR", fnErrChr},
    {"COM_OPEN", fnOpen},     {"COM_CLOSE", fnClose},    {"COM_INIT", fnInit},
    {"COM_SEND", fnSend},     {"COM_READ", fnRead},      {"COM_COUNT", fnCount},
    {"COM_SCOUNT", fnSCount}, {"COM_FLUSH", fnFlush},    {"COM_SFLUSH", fnSFlush},
    {"COM_DTR", fnControlLine<kMcrDtr>}, {"COM_RTS", fnControlLine<kMcrRts>},
    {"COM_CTS", fnStatusLine<kMsrCts>},  {"COM_DSR", fnStatusLine<kMsrDsr>},
    {"COM_DCD", fnStatusLine<kMsrDcd>},  {"COM_RING", fnStatusLine<kMsrRi>},
    {"COM_MSR", fnMsr},       {"COM_LSR", fnLsr},        {"COM_MCR", fnMcr},
    {"COM_BREAK", fnBreak},   {"COM_HARD", fnHard},      {"COM_SOFT", fnSoft},
    {"COM_SOFT_R", fnSoftR},  {"COM_SOFT_S", fnSoftS},   {"COM_REMOTE", fnRemote},
    {"COM_SMODE", fnSMode},   {"COM_NUM", fnNum},        {"COM_DEVNAME", fnDevName},
    {"COM_CRC", fnCrc},       {"COM_DOSCON", fnDosCon},
};

}  // namespace
XB_REGISTER("ct_com", kCtComFunctions);
}  // namespace xb::com

// HB_COM*: serial ports for scripts, by port number. Failures answer .F. or
// -1 and leave a code for HB_COMGETERROR (a bad number: "wrong port"); only
// a receive buffer that is not a @ string is an argument error.
#include <unistd.h>

#include <string>

#include "rtl/com_port.h"
#include "rtl/native_helpers.h"

namespace xb::com {
namespace {

using rtl::intArg;

constexpr int kComSubCode = 3012;

int portArg(const Ctx& c) { return (int)intArg(c, 1, 0); }

// A bad number reports "wrong port" through HB_COMGETERROR by itself.
bool valid(int n) { return port(n) != nullptr; }

void retBool(Ctx& c, bool b) { c.ret(Value::logical(b)); }

void fnOpen(Ctx& c) { retBool(c, valid(portArg(c)) && open(portArg(c))); }
void fnClose(Ctx& c) { retBool(c, valid(portArg(c)) && close(portArg(c))); }

// HB_COMINIT( nPort, nBaud, cParity, nSize, nStop ) -> lOk
void fnInit(Ctx& c) {
  int n = portArg(c);
  const std::string& par = c.arg(3).str();
  retBool(c, valid(n) && init(n, (int)intArg(c, 2, 0), par.empty() ? 0 : par[0], (int)intArg(c, 4, 0),
                              (int)intArg(c, 5, 0)));
}

// HB_COMSEND( nPort, cData, [nLen], [nTimeout] ) -> nSent | -1
void fnSend(Ctx& c) {
  int n = portArg(c);
  if (!valid(n)) return c.ret(Value::integer(-1));
  const std::string& d = c.arg(2).str();
  long len = (long)d.size();
  if (c.arg(3).isNumber()) {
    int64_t l = intArg(c, 3, len);
    if (l >= 0 && l < len) len = (long)l;
  }
  c.ret(Value::integer(send(n, d.data(), len, (long)intArg(c, 4, 0))));
}

// HB_COMRECV( nPort, @cBuffer, [nLen], [nTimeout] ) -> nRead | -1
void fnRecv(Ctx& c) {
  if (!c.isByRef(2) || !c.arg(2).isString()) return argError(c, kComSubCode);
  int n = portArg(c);
  if (!valid(n)) return c.ret(Value::integer(-1));
  std::string buf = c.arg(2).str();
  long len = (long)buf.size();
  if (c.arg(3).isNumber()) {
    int64_t l = intArg(c, 3, len);
    if (l >= 0 && l < len) len = (long)l;
  }
  long r = recv(n, buf.data(), len, (long)intArg(c, 4, 0));
  if (r > 0) c.store(2, Value::string(std::move(buf)));
  c.ret(Value::integer(r));
}

// HB_COMFLUSH( nPort, [nType = 3] ): 1 input, 2 output, 3 both.
void fnFlush(Ctx& c) {
  int n = portArg(c);
  retBool(c, valid(n) && flush(n, (int)intArg(c, 2, 3)));
}

void fnInputCount(Ctx& c) {
  int n = portArg(c);
  c.ret(Value::integer(valid(n) ? inputCount(n) : -1));
}
void fnOutputCount(Ctx& c) {
  int n = portArg(c);
  c.ret(Value::integer(valid(n) ? outputCount(n) : -1));
}

void fnGetDevice(Ctx& c) { c.ret(Value::string(deviceName(portArg(c)))); }
void fnSetDevice(Ctx& c) {
  Port* p = port(portArg(c));
  if (!p || !c.arg(2).isString()) return retBool(c, false);
  p->device = c.arg(2).str();
  retBool(c, true);
}
void fnGetDeviceHandle(Ctx& c) {
  Port* p = port(portArg(c));
  c.ret(Value::integer(p ? p->fd : -1));
}

// HB_COMFINDPORT( cDevice, [lCreate] ) -> nPort (0: none)
void fnFindPort(Ctx& c) { c.ret(Value::integer(findPort(c.arg(1).str(), rtl::logArg(c, 2, false)))); }

// The highest port number whose device exists or that a script named.
void fnLastNum(Ctx& c) {
  int last = 0;
  for (int n = 1; n <= kPortMax; ++n)
    if (!port(n)->device.empty() || access(deviceName(n).c_str(), F_OK) == 0) last = n;
  c.ret(Value::integer(last));
}

void fnGetError(Ctx& c) { c.ret(Value::integer(lastError(portArg(c)))); }
void fnGetOsError(Ctx& c) { c.ret(Value::integer(lastOsError(portArg(c)))); }
void fnSetError(Ctx& c) {
  int n = portArg(c);
  c.ret(Value::integer(lastError(n)));
  if (c.arg(2).isNumber()) setError(n, (int)intArg(c, 2, 0));
}

// HB_COMMSR( nPort, @nValue ) -> lOk
void fnMsr(Ctx& c) {
  int n = portArg(c), bits = 0;
  bool ok = valid(n) && modemStatus(n, bits);
  c.store(2, Value::integer(ok ? bits : 0));
  retBool(c, ok);
}

// HB_COMMCR( nPort, @nValue, [nClear], [nSet] ) -> lOk
void fnMcr(Ctx& c) {
  int n = portArg(c), bits = 0;
  bool ok = valid(n) && modemControl(n, bits, (int)intArg(c, 3, 0), (int)intArg(c, 4, 0));
  c.store(2, Value::integer(ok ? bits : 0));
  retBool(c, ok);
}

// HB_COMLSR( nPort, @nValue ) -> lOk
void fnLsr(Ctx& c) {
  int n = portArg(c), bits = 0;
  bool ok = valid(n) && lineStatus(n, bits);
  c.store(2, Value::integer(ok ? bits : 0));
  retBool(c, ok);
}

// HB_COMSENDBREAK( nPort, [nDurationMs = 50] ) -> lOk
void fnSendBreak(Ctx& c) {
  int n = portArg(c);
  retBool(c, valid(n) && sendBreak(n, (int)intArg(c, 2, 50)));
}

// HB_COMFLOWCONTROL( nPort, @nOldFlow, [nNewFlow] ) -> lOk
void fnFlowControl(Ctx& c) {
  int n = portArg(c), old = 0;
  bool ok = valid(n) && flowControl(n, old, c.arg(3).isNumber() ? (int)intArg(c, 3, 0) : -1);
  c.store(2, Value::integer(old));
  retBool(c, ok);
}

// HB_COMFLOWSET( nPort, nFlags ) -> lOk
void fnFlowSet(Ctx& c) {
  int n = portArg(c);
  retBool(c, valid(n) && flowSet(n, (int)intArg(c, 2, 0)));
}

// HB_COMFLOWCHARS( nPort, [nXon], [nXoff] ) -> lOk
void fnFlowChars(Ctx& c) {
  int n = portArg(c);
  retBool(c, valid(n) && flowChars(n, c.arg(2).isNumber() ? (int)intArg(c, 2, -1) : -1,
                                   c.arg(3).isNumber() ? (int)intArg(c, 3, -1) : -1));
}

// HB_COMERRORCHAR / HB_COMDISCARDCHAR( nPort, nChar | -1 ) -> lOk
void fnErrorChar(Ctx& c) {
  int n = portArg(c);
  retBool(c, valid(n) && setErrorChar(n, c.arg(2).isNumber() ? (int)intArg(c, 2, -1) : -1));
}
void fnDiscardChar(Ctx& c) {
  int n = portArg(c);
  retBool(c, valid(n) && setDiscardChar(n, c.arg(2).isNumber() ? (int)intArg(c, 2, -1) : -1));
}

// Flow states of HB_COMOUTPUTSTATE / HB_COMINPUTSTATE.
constexpr int kTxCts = 0x01, kTxDcd = 0x04, kTxEmpty = 0x10, kRxXoff = 0x20;

// HB_COMOUTPUTSTATE( nPort ) -> nState | -1: what holds the output back
// (CTS or DCD low under that handshake) and whether all has gone. A device
// without modem lines (a pseudo-terminal) is never held by them.
void fnOutputState(Ctx& c) {
  int n = portArg(c), flow = 0, msr = 0;
  if (!valid(n) || !flowControl(n, flow, -1)) return c.ret(Value::integer(-1));
  bool lines = modemStatus(n, msr);
  int q = outputCount(n);
  if (q < 0) return c.ret(Value::integer(-1));
  int st = (q == 0 ? kTxEmpty : 0);
  if (lines && (flow & kFlowORtsCts) && !(msr & kMsrCts)) st |= kTxCts;
  if (lines && (flow & kFlowDcd) && !(msr & kMsrDcd)) st |= kTxDcd;
  c.ret(Value::integer(st));
}

// HB_COMINPUTSTATE( nPort ) -> nState | -1: whether this side has stopped
// the input with an XOFF.
void fnInputState(Ctx& c) {
  int n = portArg(c);
  if (!valid(n) || inputCount(n) < 0) return c.ret(Value::integer(-1));
  c.ret(Value::integer(port(n)->xoffSent ? kRxXoff : 0));
}

const FuncDef kComFunctions[] = {
    {"HB_COMOUTPUTSTATE", fnOutputState},
    {"HB_COMINPUTSTATE", fnInputState},
    {"HB_COMERRORCHAR", fnErrorChar},
    {"HB_COMDISCARDCHAR", fnDiscardChar},
    {"HB_COMOPEN", fnOpen},
    {"HB_COMCLOSE", fnClose},
    {"HB_COMINIT", fnInit},
    {"HB_COMSEND", fnSend},
    {"HB_COMRECV", fnRecv},
    {"HB_COMFLUSH", fnFlush},
    {"HB_COMINPUTCOUNT", fnInputCount},
    {"HB_COMOUTPUTCOUNT", fnOutputCount},
    {"HB_COMGETDEVICE", fnGetDevice},
    {"HB_COMSETDEVICE", fnSetDevice},
    {"HB_COMGETDEVICEHANDLE", fnGetDeviceHandle},
    {"HB_COMFINDPORT", fnFindPort},
    {"HB_COMLASTNUM", fnLastNum},
    {"HB_COMGETERROR", fnGetError},
    {"HB_COMGETOSERROR", fnGetOsError},
    {"HB_COMSETERROR", fnSetError},
    {"HB_COMMSR", fnMsr},
    {"HB_COMMCR", fnMcr},
    {"HB_COMLSR", fnLsr},
    {"HB_COMSENDBREAK", fnSendBreak},
    {"HB_COMFLOWCONTROL", fnFlowControl},
    {"HB_COMFLOWSET", fnFlowSet},
    {"HB_COMFLOWCHARS", fnFlowChars},
};

}  // namespace
XB_REGISTER("rtl_com", kComFunctions);
}  // namespace xb::com

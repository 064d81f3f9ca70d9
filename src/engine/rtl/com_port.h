// Serial ports by number (1..256), as HB_COM* and the CT COM_* functions see
// them. Port n is the device /dev/ttyS<n-1> unless a script names another
// (HB_COMSETDEVICE, COM_DEVNAME), e.g. a USB adapter or a pseudo-terminal.
// A port opens in raw mode; HB_COMINIT sets speed, parity, size and stop
// bits. Each port keeps the error code of its last operation.
#pragma once

#include <string>

namespace xb::com {

constexpr int kPortMax = 256;

// Error codes of HB_COMGETERROR.
enum ComErr {
  kErrNone = 0, kErrWrongPort = 1, kErrClosed = 2, kErrTimeout = 3, kErrNoSupport = 4, kErrParamValue = 5,
  kErrBusy = 6, kErrOther = 7, kErrAlreadyOpen = 8, kErrIo = 9, kErrPipe = 10, kErrAccess = 11, kErrNoCom = 12,
};

// Modem control and status bits (HB_COMMCR / HB_COMMSR).
constexpr int kMcrDtr = 0x01, kMcrRts = 0x02;
constexpr int kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRi = 0x40, kMsrDcd = 0x80;
// Flow control flags (HB_COMFLOWCONTROL).
constexpr int kFlowIRtsCts = 0x01, kFlowORtsCts = 0x02, kFlowIDtrDsr = 0x04, kFlowODtrDsr = 0x08,
              kFlowDcd = 0x10, kFlowXoff = 0x20, kFlowXon = 0x40;

struct Port {
  std::string device;   // empty: the default name
  int fd = -1;
  int error = 0;
  int osError = 0;
  bool xoffSent = false;  // input held by an XOFF this side sent (tcflow)
  int errorChar = -1;     // replaces bytes received with errors; -1 off
  int discardChar = -1;   // dropped from the input; -1 off
  std::string carry;      // an error mark split across reads
};

// The port of a number, or null (error "wrong port" is then the caller's).
Port* port(int n);
std::string deviceName(int n);
// The number of a device name (0 when none; lCreate adds it).
int findPort(const std::string& device, bool create);

bool open(int n);
bool close(int n);
// nBaud, cParity ("N","E","O","S","M"), nSize (5-8), nStop (1-2); zero or
// empty values keep the current setting.
bool init(int n, int baud, char parity, int size, int stop);
// Sends/receives within timeoutMs (< 0: no limit; 0: what can go at once).
// The count moved, -1 on error.
long send(int n, const char* buf, long len, long timeoutMs);
long recv(int n, char* buf, long len, long timeoutMs);
// 1 input, 2 output, 3 both.
bool flush(int n, int which);
int inputCount(int n);
int outputCount(int n);
// Modem lines: status bits (kMsr*), control bits (kMcr*) read and changed.
bool modemStatus(int n, int& bits);
bool modemControl(int n, int& bits, int clear, int set);
bool lineStatus(int n, int& bits);
// The byte that stands for a byte received with a parity or framing error
// (-1: errors pass as they came), and a byte to drop from the input.
bool setErrorChar(int n, int ch);
bool setDiscardChar(int n, int ch);
bool sendBreak(int n, int ms);
bool flowControl(int n, int& old, int newFlags);   // newFlags < 0: read only
bool flowSet(int n, int flags);                    // 1 stop out, 2 start out, 4 stop in, 8 start in
bool flowChars(int n, int xon, int xoff);          // < 0: keep
// Whether carrier (DCD) is obeyed; the old state; newState < 0 only reads.
bool remoteMode(int n, int newState, bool& old);

int lastError(int n);
int lastOsError(int n);
void setError(int n, int code);

}  // namespace xb::com

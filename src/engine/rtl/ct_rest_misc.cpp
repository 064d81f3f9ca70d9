// CT odds and ends: the library's counter (NUMCOUNT), the key query
// CSETKEY, the version TOOLVER, and the printer port functions PRINTREADY,
// PRINTSEND and PRINTSTAT.
//
// Printer n is the file or device named "LPTn" in the current folder, the
// name SET PRINTER TO uses: it is ready when it can be opened for writing
// without being created (a link to /dev/lp0, a FIFO a spooler reads, or a
// file a script made).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

// NUMCOUNT( [nValue], [lSet] ): adds nValue to the counter, or with lSet
// puts it there; the counter's value afterwards.
void fnNumcount(Ctx& c) {
  static double counter = 0;
  if (c.arg(1).isNumber()) counter = logArg(c, 2, false) ? dblArg(c, 1, 0) : counter + dblArg(c, 1, 0);
  c.ret(numValue(counter, 0, counter == (double)(int64_t)counter ? 0 : settings().decimals));
}

// CSETKEY( nKey ): the block SET KEY put on the key (nil when none).
void fnCsetkey(Ctx& c) {
  if (!c.arg(1).isNumber()) return c.ret(Value());
  c.ret(callFunction("SETKEY", {c.arg(1)}));
}

void fnToolver(Ctx& c) { c.ret(Value::string("5.2")); }

std::string printerName(const Ctx& c, int i) {
  int64_t n = intArg(c, i, 1);
  if (n < 1 || n > 9) n = 1;
  return "LPT" + std::to_string(n);
}

int openPrinter(const std::string& name) {
  return ::open(name.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool printerReady(const std::string& name) {
  int fd = openPrinter(name);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void fnPrintready(Ctx& c) { c.ret(Value::logical(printerReady(printerName(c, 1)))); }

// PRINTSTAT( [nPrinter] ): the port's status byte, 144 (selected, not busy)
// for a ready printer, 8 (I/O error) when it cannot be reached.
void fnPrintstat(Ctx& c) { c.ret(intValue(printerReady(printerName(c, 1)) ? 144 : 8)); }

// PRINTSEND( cText | nByte, [nPrinter] ): sends to the printer; the count
// of bytes that did not go (0 when all went).
void fnPrintsend(Ctx& c) {
  std::string data;
  if (c.arg(1).isNumber()) data = std::string(1, (char)(intArg(c, 1, 0) & 0xFF));
  else if (c.arg(1).isString()) data = c.arg(1).str();
  else return c.ret(intValue(0));
  size_t sent = 0;
  int fd = openPrinter(printerName(c, 2));
  if (fd >= 0) {
    while (sent < data.size()) {
      ssize_t r = ::write(fd, data.data() + sent, data.size() - sent);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      sent += (size_t)r;
    }
    ::close(fd);
  }
  c.ret(intValue((int64_t)(data.size() - sent)));
}

const FuncDef kCtRestMiscFunctions[] = {
    {"NUMCOUNT", fnNumcount},
    {"CSETKEY", fnCsetkey},
    {"TOOLVER", fnToolver},
    {"PRINTREADY", fnPrintready},
    {"PRINTSTAT", fnPrintstat},
    {"PRINTSEND", fnPrintsend},
};

}  // namespace

XB_REGISTER("", kCtRestMiscFunctions);

}  // namespace xb::rtl::ct

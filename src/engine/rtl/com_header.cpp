// The standard header hbcom.ch: the constants of the serial port functions
// (error codes, modem and line bits, flow control, flush kinds).
#include "pp/pp.h"

namespace xb::com {
namespace {

// The text of hbcom.ch, handed to the preprocessor as a built-in header. Some values match what
// com_port.cpp takes: flush kinds 1, 2 and 3 are the `which` of flush, the HB_COM_FL_* bits are
// the flags of flowSet, and HB_COM_LSR_DATA_READY plus the two transmit-empty bits (0x20 | 0x40 =
// 0x60) are what lineStatus builds.
const char* const kHbComCh = R"CH(/* Serial port constants */
#ifndef HB_COM_CH_
#define HB_COM_CH_

#define HB_COM_PORT_MAX             256

#define HB_COM_IFLUSH               1
#define HB_COM_OFLUSH               2
#define HB_COM_IOFLUSH              3

#define HB_COM_MCR_DTR              0x01
#define HB_COM_MCR_RTS              0x02

#define HB_COM_MSR_CTS              0x10
#define HB_COM_MSR_DSR              0x20
#define HB_COM_MSR_RI               0x40
#define HB_COM_MSR_DCD              0x80

#define HB_COM_LSR_DATA_READY       0x01
#define HB_COM_LSR_TRANS_HOLD_EMPTY 0x20
#define HB_COM_LSR_TRANS_EMPTY      0x40

#define HB_COM_FLOW_IRTSCTS         0x01
#define HB_COM_FLOW_ORTSCTS         0x02
#define HB_COM_FLOW_IDTRDSR         0x04
#define HB_COM_FLOW_ODTRDSR         0x08
#define HB_COM_FLOW_DCD             0x10
#define HB_COM_FLOW_XOFF            0x20
#define HB_COM_FLOW_XON             0x40

#define HB_COM_FL_OOFF              0x01
#define HB_COM_FL_OON               0x02
#define HB_COM_FL_IOFF              0x04
#define HB_COM_FL_ION               0x08

#define HB_COM_ERR_WRONGPORT        1
#define HB_COM_ERR_CLOSED           2
#define HB_COM_ERR_TIMEOUT          3
#define HB_COM_ERR_NOSUPPORT        4
#define HB_COM_ERR_PARAMVALUE       5
#define HB_COM_ERR_BUSY             6
#define HB_COM_ERR_OTHER            7
#define HB_COM_ERR_ALREADYOPEN      8
#define HB_COM_ERR_IO               9
#define HB_COM_ERR_PIPE             10
#define HB_COM_ERR_ACCESS           11
#define HB_COM_ERR_NOCOM            12

#endif
)CH";

// Registration runs in the constructor of this namespace-scope object, during the static
// initialization of this file.
struct Registrar {
  Registrar() { pp::registerBuiltinHeader("hbcom.ch", kHbComCh); }
} registrar;

}  // namespace
}  // namespace xb::com

// The standard header hbsix.ch: the trigger events and actions of the SIx
// driver functions.
#include "pp/pp.h"

namespace xb::rdd {
namespace {

// Text of hbsix.ch, handed to the preprocessor as a built-in header so that including it needs no
// file on disk. The guard macro makes a second include expand to nothing.
const char* const kHbSixCh = R"CH(/* SIx driver constants */
#ifndef HB_SIX_CH_
#define HB_SIX_CH_

#define EVENT_PREUSE         1
#define EVENT_POSTUSE        2
#define EVENT_UPDATE         3
#define EVENT_APPEND         4
#define EVENT_DELETE         5
#define EVENT_RECALL         6
#define EVENT_PACK           7
#define EVENT_ZAP            8
#define EVENT_PUT            9
#define EVENT_GET            10
#define EVENT_PRECLOSE       11
#define EVENT_POSTCLOSE      12
#define EVENT_PREMEMOPACK    13
#define EVENT_POSTMEMOPACK   14

#define TRIGGER_ENABLE       1
#define TRIGGER_DISABLE      2
#define TRIGGER_REMOVE       3
#define TRIGGER_INSTALL      4
#define TRIGGER_PENDING      5

#endif
)CH";

// A static object whose constructor registers the header during the program's static
// initialisation.
struct Registrar {
  Registrar() { pp::registerBuiltinHeader("hbsix.ch", kHbSixCh); }
} registrar;

}  // namespace
}  // namespace xb::rdd

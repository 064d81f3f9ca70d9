// Weak stand-ins for the work-area functions the VM calls, so that the VM
// links and runs in programs without the table driver. The driver's own
// definitions replace these.
#include "../rdd/rdd.h"

namespace xb::rdd {

__attribute__((weak)) int currentArea() { return 1; }
__attribute__((weak)) void selectArea(int) {}
__attribute__((weak)) int areaOfAlias(std::string_view) { return 0; }
__attribute__((weak)) bool fieldGet(int, std::string_view, Value&) { return false; }
__attribute__((weak)) bool fieldPut(int, std::string_view, const Value&) { return false; }
__attribute__((weak)) void closeAll() {}

}  // namespace xb::rdd

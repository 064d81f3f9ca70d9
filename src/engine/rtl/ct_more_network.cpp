// CT queries of network drives and printers and of disk volumes. This
// system has no DOS-style network redirection and no volume labels: the
// queries answer "none" (.F., an empty name, serial number -1), as callers
// written for other systems expect.
#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

void answerFalse(Ctx& c) { c.ret(Value::logical(false)); }
void answerEmpty(Ctx& c) { c.ret(Value::string("")); }
void answerMinusOne(Ctx& c) { c.ret(intValue(-1)); }

const FuncDef kCtNetworkFunctions[] = {
    {"NETWORK", answerFalse},   {"NNETWORK", answerFalse}, {"NETCANCEL", answerFalse},
    {"NETDISK", answerFalse},   {"NETPRINTER", answerFalse}, {"NETREDIR", answerFalse},
    {"NETRMTNAME", answerEmpty}, {"VOLUME", answerFalse},  {"VOLSERIAL", answerMinusOne},
};

}  // namespace

XB_REGISTER("", kCtNetworkFunctions);

}  // namespace xb::rtl::ct

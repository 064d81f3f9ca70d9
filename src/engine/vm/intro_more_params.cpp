// PVALUE: the older name of HB_PVALUE, run in the same call context so that
// it reads the parameters of the same caller.
#include "vm/api.h"

namespace xb {
namespace {

void fPValueAlias(Ctx& c) {
  static Symbol* target = findSymbol("HB_PVALUE");
  if (target && target->native) target->native(c);
}

const FuncDef kParamFunctions[] = {
    {"PVALUE", fPValueAlias},
};

}  // namespace
XB_REGISTER("vm_intro_more", kParamFunctions);
}  // namespace xb

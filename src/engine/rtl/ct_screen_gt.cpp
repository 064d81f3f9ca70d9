// Terminal instances and text-mode queries: HB_GTCREATE/HB_GTSELECT give a
// script more than one screen (each with its own cells and windows) on the
// one device, HB_GTLIST/HB_GTEXISTS/HB_GTRELOAD name the terminal kind this
// engine has ("STD"), and the graphics queries answer as a text terminal
// does (HB_GFXPRIMITIVE, _ISGRAPHIC...). ISDEFCOLOR tells whether SETCOLOR
// holds the standard colours.
#include <cctype>

#include "rtl/ct_screen.h"
#include "rtl/set_state.h"

namespace xb::rtl::ct {
namespace {

constexpr const char* kGtName = "STD";

// A screen that is not selected keeps its state here.
struct GtObj : NativeObj {
  WindowSystem state;
  const char* typeName() const override { return "GT"; }
};

Value& currentGt() {
  static Value v = pointerValue(new GtObj);
  return v;
}

bool knownName(const Value& v) {
  if (!v.isString()) return false;
  std::string s;
  for (char ch : v.str()) s.push_back((char)std::toupper((unsigned char)ch));
  // A name may carry the "GT" prefix of the terminal's library.
  if (s.rfind("GT", 0) == 0 && s.size() > 2 && s != "GT") s.erase(0, 2);
  return s == kGtName;
}

void fnGtList(Ctx& c) {
  Value a = newArray(1);
  arr(a)->items[0] = Value::string(kGtName);
  c.ret(std::move(a));
}

void fnGtExists(Ctx& c) { c.ret(Value::logical(knownName(c.arg(1)))); }

// HB_GTCREATE( cName ): a new, blank screen; nil for an unknown kind.
void fnGtCreate(Ctx& c) {
  if (!knownName(c.arg(1))) return;
  c.ret(pointerValue(new GtObj));
}

// HB_GTSELECT( [pGT] ): the screen in use before the call; with pGT, that
// screen becomes the one output goes to.
void fnGtSelect(Ctx& c) {
  Value old = currentGt();
  GtObj* next = nativeOf<GtObj>(c.arg(1));
  GtObj* cur = nativeOf<GtObj>(old);
  if (next && next != cur) {
    cur->state = std::move(windows());
    windows() = std::move(next->state);
    next->state = WindowSystem();
    currentGt() = c.arg(1);
    initWindows();
  }
  c.ret(std::move(old));
}

// HB_GTRELOAD( cName ): the screen in use starts afresh as that kind.
void fnGtReload(Ctx& c) {
  bool ok = knownName(c.arg(1));
  if (ok) {
    windows() = WindowSystem();
    initWindows();
  }
  c.ret(Value::logical(ok));
}

// One thread runs scripts here: the lock is always free.
void fnGtLock(Ctx& c) { c.ret(Value::logical(true)); }
void fnNil(Ctx& c) {}
// A text terminal draws no graphics: every primitive reports 0.
void fnGfxPrimitive(Ctx& c) { c.ret(Value::integer(0)); }
void fnFalse(Ctx& c) { c.ret(Value::logical(false)); }

void fnIsDefColor(Ctx& c) {
  std::string s;
  for (char ch : setGet(kSetColor).str()) s.push_back((char)std::toupper((unsigned char)ch));
  c.ret(Value::logical(s == "W/N,N/W,N/N,N/N,N/W"));
}

const FuncDef kGtFunctions[] = {
    {"HB_GTLIST", fnGtList},     {"HB_GTEXISTS", fnGtExists},         {"HB_GTCREATE", fnGtCreate},
    {"HB_GTSELECT", fnGtSelect}, {"HB_GTRELOAD", fnGtReload},         {"HB_GTLOCK", fnGtLock},
    {"HB_GTUNLOCK", fnNil},      {"HB_GTSYS", fnNil},                 {"HB_GFXPRIMITIVE", fnGfxPrimitive},
    {"HB_GFXTEXT", fnNil},       {"_ISGRAPHIC", fnFalse},             {"_SETVIDEOMODE", fnNil},
    {"ISDEFCOLOR", fnIsDefColor},
};

}  // namespace
XB_REGISTER("ct_gt", kGtFunctions);
}  // namespace xb::rtl::ct

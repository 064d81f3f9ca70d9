// The workbench's table of names: its 38 functions with their scopes. The
// library functions and the Qt classes that scripts may call are registered
// by the engine's libraries and the binding themselves.
#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "runner/runner.h"
#include "shell/shell.h"

namespace xb::app {

namespace {

constexpr uint16_t kStart = kScopePublic | kScopeFirst | kScopeLocal;   // 0x0205
constexpr uint16_t kPublic = kScopePublic | kScopeLocal;                // 0x0201
constexpr uint16_t kPrivate = kScopeStatic | kScopeLocal;               // 0x0202

const FuncDef kPublicFunctions[] = {
    {"HB_GTSYS", HB_GTSYS},
    {"TABLETMODE", TABLETMODE},
    {"PHONEMODE", PHONEMODE},
    {"SETUP", SETUP},
    {"DARKORANGESTYLE", DARKORANGESTYLE},
    {"MSGINFO", MSGINFO},
    {"MSGYESNO", MSGYESNO},
    {"MSGGET", MSGGET},
    {"CVALTOCHAR", CVALTOCHAR},
    {"IFNIL", IFNIL},
    {"EXTENDCLASSES", EXTENDCLASSES},
    {"NRGB", NRGB},
    {"WNDSETCOLOR", WNDSETCOLOR},
    {"SCREENWIDTH", SCREENWIDTH},
    {"SCREENHEIGHT", SCREENHEIGHT},
    {"SYSREFRESH", SYSREFRESH},
    {"WNDMAIN", WNDMAIN},
    {"PICTURESPATH", PICTURESPATH},
    {"DATALOCATION", DATALOCATION},
    {"DOWNLOADLOCATION", DOWNLOADLOCATION},
    {"LISDIR", LISDIR},
    {"CFILENOPATH", CFILENOPATH},
    {"CFILENOEXT", CFILENOEXT},
    {"RUNSCRIPT", RUNSCRIPT},
    {"CONSOLEOUT", CONSOLEOUT},
    {"OUTSTDFUNC", OUTSTDFUNC},
    {"OUTERRFUNC", OUTERRFUNC},
    {"BUILDFILES", BUILDFILES},
    {"SETUPEDITOR", SETUPEDITOR},
    {"OPENFILE", OPENFILE},
    {"SAVEFILE", SAVEFILE},
    {"CLOSEFILE", CLOSEFILE},
    {"SELFILE", SELFILE},
    {"QSELFILE", QSELFILE},
    {"FILLFUNCLIST", FILLFUNCLIST},
};

const FuncDef kPrivateFunctions[] = {
    {"DOBREAK", DOBREAK},
    {"READFILES", READFILES},
};

void noOperation(Ctx& c) { c.ret(Value()); }

}  // namespace

void registerHostFunctions(bool withStart) {
  static bool done = false;
  if (done) return;
  done = true;
  if (withStart) registerFunction(kModuleName, "MAIN", MAIN, kStart);
  registerFunctions(kModuleName, kPublicFunctions, std::size(kPublicFunctions), kPublic);
  registerFunctions(kModuleName, kPrivateFunctions, std::size(kPrivateFunctions), kPrivate);
  qt::addGuiOnlyModule(kModuleName);   // boxes, panes, events: GUI thread only
  // The GUI terminal is the default terminal; the name is requested so that
  // scripts find it, as a program built on the GUI driver carries it.
  if (!isFunctionVisible("HB_GT_GUI_DEFAULT"))
    registerFunction(kModuleName, "HB_GT_GUI_DEFAULT", noOperation, kScopePublic);
}

}  // namespace xb::app

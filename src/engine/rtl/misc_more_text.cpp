// Output redirection for TEXT TO FILE / TEXT TO PRINTER blocks (__TEXTSAVE,
// __TEXTRESTORE) and the F1 help key (__SETHELPK).
#include <string>

#include "rtl/set_state.h"
#include "vm/api.h"

namespace xb {
namespace {

// What __TEXTSAVE changed, so that __TEXTRESTORE can put it back.
struct TextState {
  bool toPrinter = false;
  Value printer, extra, extraFile, console;
};
TextState& textState() {
  static TextState s;
  return s;
}

// __TEXTSAVE( cFile ): console off, the text lines to cFile through SET
// EXTRA ("PRINTER" sends them to the printer instead).
void fnTextSave(Ctx& c) {
  TextState& s = textState();
  std::string file = c.arg(1).isString() ? c.arg(1).str() : std::string();
  s.toPrinter = file == "PRINTER";
  if (s.toPrinter) {
    s.printer = rtl::setGet(rtl::kSetPrinter);
    rtl::setPut(rtl::kSetPrinter, Value::logical(true));
  } else {
    s.extra = rtl::setGet(rtl::kSetExtra);
    s.extraFile = rtl::setGet(rtl::kSetExtraFile);
    rtl::setPut(rtl::kSetExtra, Value::logical(true));
    if (rtl::setPut(rtl::kSetExtraFile, Value::string(file))) rtl::openCopyFile(rtl::kSetExtraFile, file, false);
    if (requestPending()) return;   // the file could not be made: the console stays on
  }
  s.console = rtl::setGet(rtl::kSetConsole);
  rtl::setPut(rtl::kSetConsole, Value::logical(false));
}

// __TEXTRESTORE(): undoes __TEXTSAVE; the extra file is closed (or the one
// set before reopened).
void fnTextRestore(Ctx&) {
  TextState& s = textState();
  if (s.console.isLogical()) rtl::setPut(rtl::kSetConsole, s.console);
  if (s.toPrinter) {
    if (s.printer.isLogical()) rtl::setPut(rtl::kSetPrinter, s.printer);
  } else if (s.extra.isLogical()) {
    rtl::setPut(rtl::kSetExtra, s.extra);
    std::string old = s.extraFile.isString() ? s.extraFile.str() : std::string();
    if (rtl::setPut(rtl::kSetExtraFile, Value::string(old))) rtl::openCopyFile(rtl::kSetExtraFile, old, false);
  }
  s = TextState();
}

// __SETHELPK(): F1 calls __XHELP with the caller's name, line and variable.
void fnSetHelpK(Ctx&) {
  constexpr int kF1 = 28;
  Value block = newNativeBlock(
      [](Ctx& b) { b.ret(callFunction("__XHELP", {b.arg(1), b.arg(2), b.arg(3)})); }, "__SETHELPK");
  callFunction("SETKEY", {Value::integer(kF1), block});
}

const FuncDef kTextFunctions[] = {
    {"__TEXTSAVE", fnTextSave},
    {"__TEXTRESTORE", fnTextRestore},
    {"__SETHELPK", fnSetHelpK},
};

}  // namespace
XB_REGISTER("rtl_misc_more", kTextFunctions);
}  // namespace xb

// RUNSCRIPT and DOBREAK: the road from an editor's text to a running script.
//
// The break frame is a small script of the runner's own, compiled once: a
// BEGIN SEQUENCE around HB_HRBRUN with the run error handler installed inside
// it, so a break that the script does not catch ends exactly there, and the
// previous handler comes back after a normal end and after a break alike.
// A quit request is no break: it passes the frame and ends the workbench.
#include "hostapi/hostapi.h"
#include "runner/runner.h"

namespace xb::app {

static const char* const kFrameSource =
    "static function LkRunFrame( cModule, bHandler )\n"
    "   local bPrevious\n"
    "   BEGIN SEQUENCE\n"
    "      bPrevious := ErrorBlock( bHandler )\n"
    "      hb_HrbRun( cModule )\n"
    "   END SEQUENCE\n"
    "   ErrorBlock( bPrevious )\n"
    "return nil\n";

static const Value& frameModule() {
  static Value image = compileFromBuffer(kFrameSource, {"-n"});
  return image;
}

void runScript(const Value& scriptText) {
  if (isBlankText(scriptText)) return;
  Value source = scriptText.isString() ? text(replaceAll(scriptText.str(), "Main", "__Main"))
                                       : call("STRTRAN", {scriptText, text("Main"), text("__Main")});
  if (pending() || !source.isString()) return;
  Value module = compileFromBuffer(source.str(), {"-n"});
  if (module.isNil()) {
    msgInfo("Error in code");
    return;
  }
  Value handler = newNativeBlock([](Ctx& c) { c.ret(call("DOBREAK", {c.arg(1)})); }, "RUNSCRIPT");
  Value args[] = {module, handler};
  hrbRun(frameModule(), args, 2);
  finishIfQuitting();
}

void RUNSCRIPT(Ctx& c) {
  runScript(c.arg(1));
  c.ret(Value());
}

void DOBREAK(Ctx& c) {
  // Levels are counted from here: 0 is DOBREAK, 1 the run error handler, 2 the
  // code that raised the error.
  std::string title = "Error at line: " + std::to_string(procLine(2));
  std::string report = errorReportText(c.arg(1), 0);
  messageBox(BoxKind::Info, text(report), text(title));
  requestBreak();
  c.ret(Value());
}

}  // namespace xb::app

// The script runner and the console: compile a script text in memory, run it
// with the runner's error handler in force, report run-time errors, and
// write values to the tablet layout's console pane.
#pragma once

#include <string>

#include "vm/api.h"

namespace xb::app {

// RUNSCRIPT's work: nothing for an empty text, "Error in code" for a text that
// does not compile, otherwise the run inside the runner's break frame.
void runScript(const Value& scriptText);
// The text of the error report for an error object, the call-stack lines
// counted from `reportLevel`, the frame that asks for them.
std::string errorReportText(const Value& error, int reportLevel);
// The line given for one argument of a report (also for values without a
// display text of their own).
std::string reportValueText(const Value& v);

void RUNSCRIPT(Ctx&);
void DOBREAK(Ctx&);
void CONSOLEOUT(Ctx&);
void OUTSTDFUNC(Ctx&);
void OUTERRFUNC(Ctx&);

}  // namespace xb::app

// The application shell: the table of names the workbench registers with the
// engine, the start-up (MAIN), the tablet and phone layouts, the settings
// dialog and the application style sheet.
#pragma once

#include <string>

#include "vm/api.h"

namespace xb::app {

// Registers the workbench's own functions under "..\lumenkite.prg". With
// `withStart` MAIN is registered too, as the start function; a headless
// runner leaves it out so that a script's own Main stays its own.
void registerHostFunctions(bool withStart = true);
// Installs the GUI terminal (no console output, alerts as message boxes with
// an empty title).
void installGuiTerminal();

// The application style sheet text.
const std::string& darkOrangeStyle();

void runMain();          // MAIN's steps
void tabletMode();
void phoneMode();
void setupDialog();

void MAIN(Ctx&);
void HB_GTSYS(Ctx&);
void TABLETMODE(Ctx&);
void PHONEMODE(Ctx&);
void SETUP(Ctx&);
void DARKORANGESTYLE(Ctx&);
void BUILDFILES(Ctx&);

}  // namespace xb::app

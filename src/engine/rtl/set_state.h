// The values behind SET(): one slot per _SET_* number of the standard set.ch.
// Settings that the engine itself reads (SET EXACT, DECIMALS, DATE FORMAT,
// EOL...) live in settings() of vm/api.h and are read and written there; the
// others are kept here. SETCOLOR, SETCURSOR, SETCANCEL and friends share the
// same slots.
#pragma once

#include <string>
#include <string_view>

#include "vm/value.h"

namespace xb::rtl {

enum SetId : int {
  kSetExact = 1, kSetFixed, kSetDecimals, kSetDateFormat, kSetEpoch, kSetPath, kSetDefault,
  kSetExclusive, kSetSoftSeek, kSetUnique, kSetDeleted, kSetCancel, kSetDebug, kSetTypeahead,
  kSetColor, kSetCursor, kSetConsole, kSetAlternate, kSetAltFile, kSetDevice, kSetExtra,
  kSetExtraFile, kSetPrinter, kSetPrintFile, kSetMargin, kSetBell, kSetConfirm, kSetEscape,
  kSetInsert, kSetExit, kSetIntensity, kSetScoreboard, kSetDelimiters, kSetDelimChars, kSetWrap,
  kSetMessage, kSetMCenter, kSetScrollBreak, kSetEventMask, kSetVideoMode, kSetMBlockSize,
  kSetMFileExt, kSetStrictRead, kSetOptimize, kSetAutOpen, kSetAutOrder, kSetAutoShare,
  kSetLast = kSetAutoShare,
  kSetLanguage = 100, kSetIdleRepeat, kSetFileCase, kSetDirCase, kSetDirSeparator, kSetEof,
  kSetHardCommit, kSetForceOpt, kSetDbfLockScheme, kSetDefExtensions, kSetEol, kSetTrimFileName,
  kSetHbOutLog, kSetHbOutLogInfo, kSetCodePage, kSetOsCodePage, kSetTimeFormat, kSetDbCodePage,
  kSetHbLast = kSetDbCodePage,
};

// The current value of a setting (nil for an unknown number).
Value setGet(int id);
// Sets a value after checking and converting it as SET() does ("ON"/"OFF"
// for logicals...). Returns false when the value is unusable; the setting
// then keeps its value.
bool setPut(int id, const Value& v);

// Console text also goes to the SET ALTERNATE file (when SET ALTERNATE is ON
// and a file is open), to the SET EXTRA file and, with SET PRINTER ON, to
// the SET PRINTER TO file. QOUT/QQOUT-style output
// calls this with the same text it shows.
void consoleCopy(std::string_view text);
// QOUT/QQOUT output: the screen unless SET CONSOLE is OFF, then consoleCopy.
// A text that starts with the line end (QOUT's) starts a new printer line,
// indented by SET MARGIN.
void consoleOut(std::string_view text);
// Opens (or with "" closes) the file of SET ALTERNATE TO / SET EXTRA TO /
// SET PRINTER TO. A file that cannot be made raises the create error
// (subsystem TERM, subcodes 2013 / 2015 / 2014).
void openCopyFile(int id, const std::string& name, bool additive);

// The printer (PROW, PCOL, SETPRC, __EJECT, and @ ... SAY under SET DEVICE
// TO PRINTER). Rows and columns are those of the printer head.
bool devicePrinter();                     // SET DEVICE TO PRINTER and a printer file open
void printerMoveTo(int row, int col);     // line ends / blanks to reach row, col + margin
void printerOut(std::string_view text);   // text at the head
int printerRow();
int printerCol();
void setPrinterPos(int row, int col);
void printerEject();                      // form feed; the head to 0, 0

}  // namespace xb::rtl

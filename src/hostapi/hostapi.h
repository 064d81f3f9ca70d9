// The script host API: the host functions that the workbench registers for
// scripts (message boxes, colours, desktop, paths, file names) and the class
// extensions of the script-visible Qt classes, plus the small C++ helpers
// that the runner, the editor and the shell share with them.
//
// Host functions work on script values the way a script would: messages go
// through the engine (sendMessage), so a wrong argument or a missing method
// gives the very error a script would see. After every call into the engine
// a function checks pending(): a break or quit requested by an error handler
// means "return now", and the VM unwinds once control is back in script code.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "vm/api.h"

class QObject;
class QWidget;

namespace xb::app {

// The module name PROCFILE reports for every host function.
inline constexpr const char* kModuleName = "..\\lumenkite.prg";

// ---- small helpers shared by the workbench -------------------------------------

inline bool pending() { return requestPending(); }
// A quit request (QUIT, or an error outside any run) ends the workbench: every
// event loop is told to exit, the main dialog's modal run among them.
void finishIfQuitting();
inline Value text(std::string_view s) { return Value::string(std::string(s)); }
inline Value number(int64_t n) { return Value::integer(n); }
Value send(const Value& obj, std::string_view msg, std::initializer_list<Value> args = {});
Value call(std::string_view fn, std::initializer_list<Value> args = {});

// ALLTRIM: blanks, tabs, CR and LF at the start, blanks only at the end.
std::string allTrim(std::string_view s);
// TRIM: trailing blanks.
std::string trimRight(std::string_view s);
// EMPTY for a script text: nil, or only blanks, tabs, CR and LF.
bool isBlankText(const Value& v);
// STRTRAN( s, from, to ) without start or count.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
// HB_EOL().
const std::string& eol();
// VAL(): the number a text begins with, 0 when none.
double leadingNumber(std::string_view s);

// One step of the engine's arithmetic ('+', '-', '*', '/'): a non-number
// raises the operator's argument error, whose substitute value is returned.
Value arithmetic(const Value& a, const Value& b, char op);

// The script object of a Qt object the workbench made itself.
Value wrapObject(QObject* o);
// Deletes a parentless helper object (a box, a picker) once its call is over.
void discard(QObject* o);

// ---- host functions' C++ side -----------------------------------------------------

// CVALTOCHAR: the display text; values without one come back unchanged.
Value displayText(const Value& v);

enum class BoxKind { Info, YesNo };
// MSGINFO / MSGYESNO with their defaults applied; returns QMessageBox::exec's
// result, or -1 when an error stopped the call before the box was shown.
int messageBox(BoxKind kind, const Value& message, const Value& title);
inline void msgInfo(std::string_view message, std::string_view title = "Information") {
  messageBox(BoxKind::Info, text(message), text(title));
}
bool msgYesNo(std::string_view message, std::string_view title = "Question");
// MSGGET( title, value ).
Value msgGet(const Value& title, const Value& value);

int64_t packedColour(int r, int g, int b);
void windowSetColour(QWidget* w, double colour);
// Center's target: screen / 2 - size / 2 for each axis, the fraction dropped
// toward zero.
std::pair<int, int> centredPosition(int screenW, int screenH, int w, int h);
int screenWidth();
int screenHeight();
// File-name helpers (CFILENOPATH, CFILENOEXT, LISDIR).
std::string fileNoPath(std::string_view path);
std::string fileNoExt(std::string_view path);
bool isDirectory(const Value& path);
// The plain text editor's line queries: lines split at LF, GetLine laid out
// with tabs to multiples of 4 and padded to 79 columns.
int64_t plainTextLineCount(std::string_view text);
std::string plainTextLine(std::string_view text, int64_t n);

// Host functions registered by the shell's table.
void MSGINFO(Ctx&);
void MSGYESNO(Ctx&);
void MSGGET(Ctx&);
void CVALTOCHAR(Ctx&);
void IFNIL(Ctx&);
void EXTENDCLASSES(Ctx&);
void NRGB(Ctx&);
void WNDSETCOLOR(Ctx&);
void SCREENWIDTH(Ctx&);
void SCREENHEIGHT(Ctx&);
void SYSREFRESH(Ctx&);
void WNDMAIN(Ctx&);
void PICTURESPATH(Ctx&);
void DATALOCATION(Ctx&);
void DOWNLOADLOCATION(Ctx&);
void LISDIR(Ctx&);
void CFILENOPATH(Ctx&);
void CFILENOEXT(Ctx&);

// The additions of EXTENDCLASSES, callable from C++ (MAIN runs them first).
void extendClasses();

}  // namespace xb::app

// The engine's public interface for native code: host functions, the name
// registry, errors, calls back into scripts, settings, terminal output and the
// display texts of values. Everything outside vm/ (rtl, rdd, qtbind, the
// workbench) talks to the virtual machine through this header only.
//
// Errors never unwind through native code as C++ exceptions. A native function
// raises an error with raiseError()/argError(); the error block runs at once and
// its result comes back. If the error block (or anything it called) requested a
// break or a quit, requestPending() is true: the native function must return as
// soon as it can, and the VM unwinds when control is back in script code. A
// block evaluated from native code (a Qt signal, DBEVAL, ASORT) returns the
// same way, leaving the request pending for its native caller.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "value.h"

namespace xb {

class Ctx;
using NativeFn = void (*)(Ctx&);

// ---- symbols and the registry ---------------------------------------------

// Scope flags, the reference engine's values.
enum ScopeFlags : uint16_t {
  kScopePublic = 0x0001,
  kScopeStatic = 0x0002,   // host-only: scripts cannot resolve it by name
  kScopeFirst = 0x0004,
  kScopeInit = 0x0008,
  kScopeExit = 0x0010,
  kScopeMessage = 0x0020,
  kScopeLocal = 0x0200,    // defined in the registering module
};

// A global dynamic symbol: one per upper-case name. Functions, memvars and
// message names share the table, as in the reference engine.
struct Symbol {
  std::string name;          // upper case
  NativeFn native = nullptr; // registered host function, if any
  void* func = nullptr;      // script function (vm-private), if any
  const char* module = "";   // registering module name (PROCFILE of natives)
  uint16_t scope = 0;
  void* memvar = nullptr;    // vm-private memvar chain
  void* field = nullptr;     // reserved for the RDD
  std::function<void(Ctx&)>* closure = nullptr;  // registered std::function, if any
};

// Finds a symbol by name (any letter case); nullptr when the name is unknown.
Symbol* findSymbol(std::string_view name);
// Finds or creates the symbol of a name (any letter case).
Symbol* getSymbol(std::string_view name);

struct FuncDef {
  const char* name;
  NativeFn fn;
};

// Registers host functions under upper-case names for a module (the module
// name is what PROCFILE reports for them).
void registerFunctions(const char* module, const FuncDef* defs, size_t n, uint16_t scope = kScopePublic);
void registerFunction(const char* module, const char* name, NativeFn fn, uint16_t scope = kScopePublic);
void registerFunction(const char* module, const char* name, std::function<void(Ctx&)> fn,
                      uint16_t scope = kScopePublic);
// True when a function of that name is callable from scripts.
bool isFunctionVisible(std::string_view name);

// Registration at static-initialisation time; each rtl/rdd file ends with
//   XB_REGISTER("module", table)
struct AutoRegister {
  AutoRegister(const char* module, const FuncDef* defs, size_t n, uint16_t scope = kScopePublic) {
    registerFunctions(module, defs, n, scope);
  }
};
#define XB_CAT2(a, b) a##b
#define XB_CAT(a, b) XB_CAT2(a, b)
#define XB_REGISTER(module, table) \
  static ::xb::AutoRegister XB_CAT(xb_autoreg_, __LINE__)(module, table, sizeof(table) / sizeof(table[0]))

// ---- the call context of a native function ----------------------------------

class Ctx {
 public:
  Ctx(Value* args, int argc, Value* ret, const Value* self, Symbol* sym)
      : args_(args), argc_(argc), ret_(ret), self_(self), sym_(sym) {}

  int argc() const { return argc_; }
  // Argument i, 1-based; nil past the end; a @ reference reads its target.
  const Value& arg(int i) const {
    static const Value nilv;
    if (i < 1 || i > argc_) return nilv;
    const Value& v = args_[i - 1];
    return v.type == Type::Ref ? static_cast<RefObj*>(v.u.o)->v : v;
  }
  bool isByRef(int i) const { return i >= 1 && i <= argc_ && args_[i - 1].type == Type::Ref; }
  // Writes through a @ argument; does nothing for an argument passed by value.
  void store(int i, Value v) {
    if (isByRef(i)) static_cast<RefObj*>(args_[i - 1].u.o)->v = std::move(v);
  }
  void ret(Value v) { *ret_ = std::move(v); }
  Value& result() { return *ret_; }
  // The receiver of a method call (nil for a plain function call).
  const Value& self() const {
    static const Value nilv;
    return self_ ? *self_ : nilv;
  }
  Symbol* symbol() const { return sym_; }
  // The function's (or message's) name, upper case.
  const std::string& name() const;
  // All arguments as a new array (what ERROR:ARGS holds for argument errors).
  Value argsArray() const {
    Value a = newArray(argc_);
    for (int i = 1; i <= argc_; ++i) arr(a)->items[i - 1] = arg(i);
    return a;
  }
  Value* rawArgs() const { return args_; }

 private:
  Value* args_;
  int argc_;
  Value* ret_;
  const Value* self_;
  Symbol* sym_;
};

// ---- errors -----------------------------------------------------------------

// Generic codes (error.ch) of the reference engine.
enum GenCode {
  EG_ARG = 1, EG_BOUND = 2, EG_STROVERFLOW = 3, EG_NUMOVERFLOW = 4, EG_ZERODIV = 5,
  EG_NUMERR = 6, EG_SYNTAX = 7, EG_COMPLEXITY = 8, EG_MEM = 11, EG_NOFUNC = 12,
  EG_NOMETHOD = 13, EG_NOVAR = 14, EG_NOALIAS = 15, EG_NOVARMETHOD = 16,
  EG_BADALIAS = 17, EG_DUPALIAS = 18, EG_CREATE = 20, EG_OPEN = 21, EG_CLOSE = 22,
  EG_READ = 23, EG_WRITE = 24, EG_PRINT = 25, EG_UNSUPPORTED = 30, EG_LIMIT = 31,
  EG_CORRUPTION = 32, EG_DATATYPE = 33, EG_DATAWIDTH = 34, EG_NOTABLE = 35,
  EG_NOORDER = 36, EG_SHARED = 37, EG_UNLOCKED = 38, EG_READONLY = 39,
  EG_APPENDLOCK = 40, EG_LOCK = 41,
};
enum Severity { ES_WHOCARES = 0, ES_WARNING = 1, ES_ERROR = 2, ES_CATASTROPHIC = 3 };

struct ErrorSpec {
  int genCode = 0;
  int subCode = 0;
  std::string subSystem = "BASE";
  int severity = ES_ERROR;
  std::string description;   // empty: the standard text of genCode
  std::string operation;
  std::string fileName;
  int osCode = 0;
  bool canDefault = false;
  bool canRetry = false;
  bool canSubstitute = false;
  Value args;                // an array, or nil for no arguments
  int tries = 0;
};

// The standard description of a generic code ("Argument error"...).
const char* genCodeText(int genCode);
// The engine's own (English) texts, whatever language is selected.
const char* builtinGenCodeText(int genCode);
// The language module answers genCodeText through this; a source returning
// nullptr falls back to the built-in text.
void setGenCodeTextSource(const char* (*source)(int genCode));
// Builds an error object (class ERROR) from a spec.
Value makeErrorObject(const ErrorSpec& spec);
// Raises an error through the error block in force and returns its result.
// Check requestPending() afterwards.
Value raiseError(const ErrorSpec& spec);
Value raiseError(const Value& errorObject);
// Argument error of a runtime function: EG_ARG, the subcode, the function's
// name as operation (or `op`), the call's arguments, can substitute; the
// handler's value becomes the function's result.
void argError(Ctx& c, int subCode, const char* op = nullptr);
// The same for errors with another generic code (e.g. EG_BOUND) that can be
// substituted; description empty = standard text.
void substError(Ctx& c, int genCode, int subCode, const char* op = nullptr);

// The default error handling, when no error block is in force: the error's
// description, operation and arguments go to terminal().outErr(), the flag
// below is set and a quit is requested (lkrun then exits with status 2).
bool unhandledErrorOccurred();

// ---- requests: break, quit --------------------------------------------------

bool requestPending();          // break or quit (or end-proc) pending
bool quitRequested();
void requestBreak(Value v = Value());
void requestQuit();
int errorLevel();               // ERRORLEVEL(), the exit code after QUIT
void setErrorLevel(int n);

// ---- calling scripts from native code ---------------------------------------

Value evalBlock(const Value& block, const Value* args = nullptr, int n = 0);
inline Value evalBlock(const Value& block, std::initializer_list<Value> args) {
  return evalBlock(block, args.begin(), (int)args.size());
}
// EVAL semantics for any value: blocks are evaluated, other values returned.
Value evalValue(const Value& v, const Value* args = nullptr, int n = 0);
// Calls a function by name (public and host-only names); raises
// "Undefined function" when unknown.
Value callFunction(std::string_view name, const Value* args = nullptr, int n = 0);
inline Value callFunction(std::string_view name, std::initializer_list<Value> args) {
  return callFunction(name, args.begin(), (int)args.size());
}
// Sends a message (any letter case) to a value, as `obj:msg( args )`.
Value sendMessage(const Value& obj, std::string_view msg, const Value* args = nullptr, int n = 0);
inline Value sendMessage(const Value& obj, std::string_view msg, std::initializer_list<Value> args) {
  return sendMessage(obj, msg, args.begin(), (int)args.size());
}
// A code block whose body is native code: fn gets the block's arguments.
// `definer` is the function name that PROCNAME shows after "(b)".
Value newNativeBlock(std::function<void(Ctx&)> fn, const char* definer);

// The error block in force (ERRORBLOCK).
Value errorBlock();
void setErrorBlock(Value block);

// What happens to an error that meets the default error block (no handler of
// the script's own): the hook gets the error object; afterwards the engine
// requests QUIT with ERRORLEVEL 1. Without a hook the error is written to the
// terminal's error output. unhandledErrorOccurred() tells a runner about it.
using UnhandledErrorHook = std::function<void(const Value& error)>;
void setUnhandledErrorHook(UnhandledErrorHook hook);   // empty: the default text
bool unhandledErrorOccurred();
void clearUnhandledError();
// Internal errors ("Too many recursive error handler calls") end the process;
// with a hook installed the hook gets the text and the engine requests QUIT.
using InternalErrorHook = std::function<void(const std::string& text)>;
void setInternalErrorHook(InternalErrorHook hook);

// ---- call stack ------------------------------------------------------------

// PROCNAME/PROCLINE/PROCFILE of level n (0 = the running function).
std::string procName(int level);
int procLine(int level);
std::string procFile(int level);

// ---- settings (SET) --------------------------------------------------------

struct Settings {
  bool exact = false;
  bool fixed = false;
  int decimals = 2;
  std::string dateFormat = "mm/dd/yy";
  int epoch = 1900;
  bool century = false;
  bool deleted = false;
  bool softSeek = false;
  bool exclusive = true;
  bool confirm = false;
  bool console = true;
  bool alternate = false;
  std::string alternateFile;
  std::string defaultPath;
  std::string path;
  int margin = 0;
  std::string eol = "\n";     // hb_eol()
};
Settings& settings();

// ---- display texts ------------------------------------------------------------

// What `?` prints for one value (numbers padded to their width, dates by
// SET DATE, logicals .T./.F., nil as NIL...).
std::string displayString(const Value& v);
// STR( n [, width [, dec ]] ); width/dec < 0 take the value's own.
std::string numberToString(const Value& v, int width = -1, int dec = -1);
// DTOC under the current SET DATE format; "  /  /  " style for empty dates.
std::string dateToString(int32_t julian);
int32_t julianFromYmd(int y, int m, int d);   // 0 when invalid
void ymdFromJulian(int32_t julian, int& y, int& m, int& d);
// VALTYPE letter.
char valTypeLetter(const Value& v);

// ---- terminal ----------------------------------------------------------------

// The terminal device behind QOUT, QQOUT, OUTSTD, OUTERR, DEVPOS/DEVOUT...
// lkrun writes plain text to stdout; the workbench installs a GUI terminal
// that shows nothing.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual void out(std::string_view text) = 0;        // console output (QOUT...)
  virtual void outStd(std::string_view text) = 0;     // OUTSTD
  virtual void outErr(std::string_view text) = 0;     // OUTERR
  virtual void setPos(int row, int col) { row_ = row; col_ = col; }
  virtual int row() const { return row_; }
  virtual int col() const { return col_; }
  virtual int maxRow() const { return 24; }
  virtual int maxCol() const { return 79; }
  virtual int inkey(double seconds) { (void)seconds; return 0; }
  // ALERT: returns the chosen option (1-based), 0 when none.
  virtual int alert(const std::string& text, const std::vector<std::string>& options) {
    (void)text; (void)options; return 0;
  }
  virtual void clear() {}
 protected:
  int row_ = 0, col_ = 0;
};
Terminal& terminal();
void setTerminal(Terminal* t);   // not owned; nullptr restores the default
// The installed device itself, below any layer.
Terminal& terminalDevice();
// A layer that terminal() returns in place of the device (the screen's cells
// and windows of rtl/ct_screen.h); it forwards to terminalDevice(). Not owned.
void setTerminalLayer(Terminal* layer);

// ---- compile and run ----------------------------------------------------------

// HB_COMPILEFROMBUF( text, args... ): a module image, or nil after any error.
// Messages go to stderr (or to `messages` when given).
Value compileFromBuffer(std::string_view text, const std::vector<std::string>& args,
                        std::vector<std::string>* messages = nullptr);
// HB_HRBRUN( image, args... ): load under "pcode.hrb", bind, INIT, start, EXIT, unload.
Value hrbRun(const Value& image, const Value* args = nullptr, int n = 0);

// ---- script threads ------------------------------------------------------------

// Script threads run one at a time: the thread that holds the engine runs
// engine code, the others wait. Code that blocks (sleeping, waiting for input
// or a socket) gives the engine to the other threads while it waits:
//   { EngineUnlocked free; ::poll(...); }
// Nothing between the two may touch a Value or call the engine.
class EngineUnlocked {
 public:
  EngineUnlocked();
  ~EngineUnlocked();
  EngineUnlocked(const EngineUnlocked&) = delete;
  EngineUnlocked& operator=(const EngineUnlocked&) = delete;
 private:
  bool released_;
};
// True on the thread that runs the application (the GUI thread), false in a
// thread started by a script.
bool onMainThread();
// True when the running script thread has been asked to quit (a long native
// wait should then return early).
bool threadQuitAsked();

// Natives that must run on the GUI thread: the filter says whether a call (a
// function, or a method with its receiver) needs it. Such a call made from a
// script thread raises a run-time error instead of running.
using GuiCallFilter = bool (*)(const Symbol* fn, const Value& self);
void setGuiCallFilter(GuiCallFilter filter);

// State of which every script thread has its own copy (work areas, SET
// values...). The owner keeps the running thread's copy in its usual global
// and registers that global once, at static initialisation, with a function
// that makes the state of a new thread (it runs in the starting thread, so it
// may copy the current state). When threads switch, the engine swaps the
// global with the copy saved for the incoming thread.
struct ThreadStateHooks {
  std::function<void*()> make;
  std::function<void(void*)> exchange;
  std::function<void(void*)> drop;
};
void registerThreadState(ThreadStateHooks hooks);
template <class T, class Make>
bool registerThreadState(T& global, Make make) {
  registerThreadState(ThreadStateHooks{
      [make]() -> void* { return new T(make()); },
      [&global](void* saved) { std::swap(global, *static_cast<T*>(saved)); },
      [](void* saved) { delete static_cast<T*>(saved); }});
  return true;
}

// ---- engine lifetime -----------------------------------------------------------

// Starts the engine once (statics of registered modules, the Qt binding's hooks).
void engineInit(int argc, char** argv);
// Runs pending EXIT procedures and releases what the engine holds.
void engineShutdown();
// Collects garbage cycles now.
void collectGarbage();

// Hooks run at engineInit (after all static registrations), e.g. the binding.
void addInitHook(std::function<void()> fn);

}  // namespace xb

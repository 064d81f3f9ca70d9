// Run-time errors: the ERROR class, raising through the error block, the
// default handling, and the limit on nested handler calls.
#include <cstdio>
#include <cstdlib>

#include "vm_internal.h"

namespace xb {

namespace {
// Slots are 1-based positions in the error object's array; kSlotCount equals kCargo, so there are
// 14.
enum Slot {
  kDescription = 1, kOperation, kSubSystem, kSubCode, kGenCode, kSeverity, kCanDefault,
  kCanRetry, kCanSubstitute, kArgs, kFileName, kOsCode, kTries, kCargo, kSlotCount = kCargo
};
// Kept in slot order: kSlotNames[i] names slot i + 1, which errorSlot relies on.
const char* const kSlotNames[] = {"DESCRIPTION", "OPERATION", "SUBSYSTEM", "SUBCODE", "GENCODE",
                                  "SEVERITY", "CANDEFAULT", "CANRETRY", "CANSUBSTITUTE", "ARGS",
                                  "FILENAME", "OSCODE", "TRIES", "CARGO"};

// Function-local statics built on first use; an empty hook selects the built-in handling.
UnhandledErrorHook& unhandledHook() {
  static UnhandledErrorHook h;
  return h;
}
InternalErrorHook& internalHook() {
  static InternalErrorHook h;
  return h;
}
// Set by reportUnhandledError and kept until clearUnhandledError.
bool g_unhandled = false;

Value& slotOf(const Value& obj, int slot) {
  auto* a = arr(obj);
  // Grows the array when it is shorter than the slot, so a write never goes out of range.
  if ((int)a->items.size() < slot) a->items.resize(slot);
  return a->items[slot - 1];
}
}  // namespace

uint16_t errorClass() {
  static uint16_t h = 0;
  // 0 means not built yet; the first call creates the class and later calls reuse the handle.
  if (!h) {
    h = classNew("ERROR");
    for (int i = 0; i < kSlotCount; ++i) {
      int own = classIncData(h);
      Value init;
      switch (i + 1) {
        // Text slots start as "", numeric slots as 0, flags as false; ARGS and CARGO start as NIL.
        case kDescription: case kOperation: case kSubSystem: case kFileName: init = Value::string(""); break;
        case kSubCode: case kGenCode: case kSeverity: case kOsCode: case kTries: init = Value::integer(0); break;
        case kCanDefault: case kCanRetry: case kCanSubstitute: init = Value::logical(false); break;
        default: break;
      }
      // Each member gets its own data index from classIncData and is registered under its
      // uppercase name.
      classAddData(h, kSlotNames[i], classSlotIndex(h, own), init);
    }
  }
  return h;
}

namespace {
const char* (*g_genCodeTextSource)(int) = nullptr;
}

void setGenCodeTextSource(const char* (*source)(int)) { g_genCodeTextSource = source; }

const char* genCodeText(int g) {
  // A source returning null falls back to the built-in texts.
  if (g_genCodeTextSource)
    if (const char* t = g_genCodeTextSource(g)) return t;
  return builtinGenCodeText(g);
}

const char* builtinGenCodeText(int g) {
  switch (g) {
    case EG_ARG: return "Argument error";
    case EG_BOUND: return "Bound error";
    case EG_STROVERFLOW: return "String overflow";
    case EG_NUMOVERFLOW: return "Numeric overflow";
    case EG_ZERODIV: return "Zero divisor";
    case EG_NUMERR: return "Numeric error";
    case EG_SYNTAX: return "Syntax error";
    case EG_COMPLEXITY: return "Operation too complex";
    case EG_MEM: return "Memory low";
    case EG_NOFUNC: return "Undefined function";
    case EG_NOMETHOD: return "No exported method";
    case EG_NOVAR: return "Variable does not exist";
    case EG_NOALIAS: return "Alias does not exist";
    case EG_NOVARMETHOD: return "No exported variable";
    case EG_BADALIAS: return "Illegal characters in alias";
    case EG_DUPALIAS: return "Alias already in use";
    case EG_CREATE: return "Create error";
    case EG_OPEN: return "Open error";
    case EG_CLOSE: return "Close error";
    case EG_READ: return "Read error";
    case EG_WRITE: return "Write error";
    case EG_PRINT: return "Print error";
    case EG_UNSUPPORTED: return "Operation not supported";
    case EG_LIMIT: return "Limit exceeded";
    case EG_CORRUPTION: return "Corruption detected";
    case EG_DATATYPE: return "Data type error";
    case EG_DATAWIDTH: return "Data width error";
    case EG_NOTABLE: return "Workarea not in use";
    case EG_NOORDER: return "Workarea not indexed";
    case EG_SHARED: return "Exclusive required";
    case EG_UNLOCKED: return "Lock required";
    case EG_READONLY: return "Write not allowed";
    case EG_APPENDLOCK: return "Append lock failed";
    case EG_LOCK: return "Lock Failure";
    // Texts past the generic codes: operation names of the VM's own errors.
    case 45: return "Object destructor failure";
    case 46: return "array access";
    case 47: return "array assign";
    case 48: return "array dimension";
    case 49: return "not an array";
    case 50: return "conditional";
    // Unknown codes have no text.
    default: return "";
  }
}

Value makeErrorObject(const ErrorSpec& e) {
  Value o = objectNew(errorClass());
  // An empty description takes the text of the generic code.
  slotOf(o, kDescription) = Value::string(e.description.empty() ? genCodeText(e.genCode) : e.description);
  slotOf(o, kOperation) = Value::string(e.operation);
  slotOf(o, kSubSystem) = Value::string(e.subSystem);
  slotOf(o, kSubCode) = Value::integer(e.subCode);
  slotOf(o, kGenCode) = Value::integer(e.genCode);
  slotOf(o, kSeverity) = Value::integer(e.severity);
  slotOf(o, kCanDefault) = Value::logical(e.canDefault);
  slotOf(o, kCanRetry) = Value::logical(e.canRetry);
  slotOf(o, kCanSubstitute) = Value::logical(e.canSubstitute);
  slotOf(o, kArgs) = e.args;
  slotOf(o, kFileName) = Value::string(e.fileName);
  slotOf(o, kOsCode) = Value::integer(e.osCode);
  slotOf(o, kTries) = Value::integer(e.tries);
  return o;
}

Value errorSlot(const Value& err, const char* name) {
  if (!err.isObject()) return Value();
  for (int i = 0; i < kSlotCount; ++i)
    if (std::string(kSlotNames[i]) == name) {
      auto* a = arr(err);
      // Match is exact and case-sensitive against the uppercase names; a non-object, unknown name
      // or short array gives NIL.
      return i < (int)a->items.size() ? a->items[i] : Value();
    }
  return Value();
}

Value errorArgs(std::initializer_list<Value> vs) {
  Value a = newArray(vs.size());
  size_t i = 0;
  for (const Value& v : vs) {
    // References are followed, so the error holds the argument values.
    arr(a)->items[i++] = v.type == Type::Ref ? static_cast<RefObj*>(v.u.o)->v : v;
  }
  return a;
}

static void internalError(const std::string& text) {
  // With a hook, the process does not stop here: the hook runs, a quit is requested and control
  // returns to the caller.
  if (internalHook()) {
    internalHook()(text);
    requestQuit();
    return;
  }
  // Flushing stdout first keeps normal output ahead of the message; std::_Exit then ends the
  // process without running exit handlers.
  std::fflush(stdout);
  std::fprintf(stderr, "Unrecoverable error: %s\n", text.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

Value raiseError(const Value& err) {
  VmState& s = vm();
  // A handler that raises again nests; past 8 nested handler calls the error is unrecoverable.
  if (s.errorDepth >= 8) {
    internalError("Too many recursive error handler calls");
    return Value();
  }
  Value blk = s.errorBlock;
  // No error block: default handling, and the raiser gets NIL.
  if (blk.type != Type::Block) {
    reportUnhandledError(err);
    return Value();
  }
  // The depth counts only while the block runs; the block's result goes back to the raiser.
  ++s.errorDepth;
  // evalBlock takes a non-const argument pointer, hence the copy.
  Value arg = err;
  Value r = evalBlock(blk, &arg, 1);
  --s.errorDepth;
  return r;
}

Value raiseError(const ErrorSpec& spec) { return raiseError(makeErrorObject(spec)); }

Value rtError(int genCode, int subCode, const char* op, Value args, bool canSubst, bool canRetry,
              bool canDefault) {
  ErrorSpec e;
  e.genCode = genCode;
  e.subCode = subCode;
  // A null operation becomes empty text.
  e.operation = op ? op : "";
  e.args = std::move(args);
  e.canSubstitute = canSubst;
  e.canRetry = canRetry;
  e.canDefault = canDefault;
  return raiseError(e);
}

void argError(Ctx& c, int subCode, const char* op) {
  ErrorSpec e;
  e.genCode = EG_ARG;
  e.subCode = subCode;
  // Operation defaults to the current function's name and the arguments to this call's; the
  // handler's result becomes the function's return value.
  e.operation = op ? op : c.name();
  e.args = c.argsArray();
  e.canSubstitute = true;
  c.ret(raiseError(e));
}

// As argError, but with any generic code.
void substError(Ctx& c, int genCode, int subCode, const char* op) {
  ErrorSpec e;
  e.genCode = genCode;
  e.subCode = subCode;
  e.operation = op ? op : c.name();
  e.args = c.argsArray();
  e.canSubstitute = true;
  c.ret(raiseError(e));
}

Value errorBlock() { return vm().errorBlock; }
void setErrorBlock(Value block) { vm().errorBlock = std::move(block); }

void setUnhandledErrorHook(UnhandledErrorHook h) { unhandledHook() = std::move(h); }
void setInternalErrorHook(InternalErrorHook h) { internalHook() = std::move(h); }
bool unhandledErrorOccurred() { return g_unhandled; }
void clearUnhandledError() { g_unhandled = false; }

// The default error handling: a zero divisor that can be substituted gives 0;
// anything else is reported and ends the program (QUIT with ERRORLEVEL 1).
void reportUnhandledError(const Value& err) {
  Value gen = errorSlot(err, "GENCODE");
  // Nothing is flagged or printed in this case.
  if (gen.asInt() == EG_ZERODIV && errorSlot(err, "CANSUBSTITUTE").asBool()) return;
  // Flagged before either the hook or the printed report runs.
  g_unhandled = true;
  if (unhandledHook()) {
    unhandledHook()(err);
  } else {
    // E.g. subsystem BASE, subcode 1 and description "Argument error" give "Error BASE/1  Argument
    // error", then ": " and the operation if any.
    std::string text = "Error " + errorSlot(err, "SUBSYSTEM").str() + "/" +
                       std::to_string(errorSlot(err, "SUBCODE").asInt()) + "  " +
                       errorSlot(err, "DESCRIPTION").str();
    std::string op = errorSlot(err, "OPERATION").str();
    if (!op.empty()) text += ": " + op;
    Value args = errorSlot(err, "ARGS");
    if (args.isArray()) {
      text += "\nArguments: (";
      int i = 1;
      for (const Value& a : arr(args)->items) {
        // Each argument shows its 1-based position and type letter, e.g. " [1] = Type: N Val: 10";
        // empty display text drops the Val part.
        text += " [" + std::to_string(i++) + "] = Type: " + std::string(1, valTypeLetter(a));
        std::string d = displayString(a);
        if (!d.empty()) text += " Val: " + d;
      }
      text += " )";
    }
    text += "\n";
    // At most 63 caller levels, stopping at the first empty procedure name.
    for (int lvl = 1; lvl < 64; ++lvl) {   // level 0 is the default handler itself
      std::string n = procName(lvl);
      if (n.empty()) break;
      text += "Called from " + n + "(" + std::to_string(procLine(lvl)) + ")\n";
    }
    terminal().outErr(text);
  }
  // Reached after the hook or the printed text alike.
  setErrorLevel(1);
  requestQuit();
}

}  // namespace xb

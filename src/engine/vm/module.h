// The module image: what the compiler produces and the VM loads.
//
// An image is a byte string: the signature "\xC0HRB", a format version byte,
// then the module's symbol table, its static count and initialiser, its source
// name and the functions (code blocks are functions too). writeImage() and
// readImage() convert between the bytes and the ModuleImage struct; the VM
// works on the struct only. All integers are little-endian.
//
// Invariants the VM relies on:
//
// * Symbols. symbols[] holds every name the code refers to by u16 index:
//   functions called or referenced (use & kUseFunc), memvars, fields and
//   messages. A name appears once (upper case) with the union of its uses.
//   func >= 0 names the function of this module that defines it; scope then
//   carries kScopeLocal plus public/static/init/exit/first (api.h values).
//   Every symbol with kUseFunc and func < 0 must be resolved by name at load
//   ("Unknown or unregistered symbol"). Exactly one function carries
//   kScopeFirst: the first non-INIT/EXIT function or procedure written.
//
// * Functions. funcs[] holds the functions (in source order among
//   themselves), the code blocks and the static initialiser, interleaved
//   in the order the compiler met them. Locals are numbered from 1:
//   1..paramCount are the declared parameters, paramCount+1..localCount the
//   LOCAL variables and compiler temporaries. A frame has localCount slots
//   whatever the number of arguments passed; missing arguments are nil, and
//   arguments beyond paramCount are kept for PUSHVARARGS / hb_AParams / PCOUNT.
//
// * Code blocks. A block is a FuncImage with kFuncBlock: its parameters are
//   its locals 1..paramCount (it has no others but temporaries), `parent` is
//   the function (or block) it is written in, `name` the name of the
//   top-level function that defines it (PROCNAME shows "(b)" + name).
//   MAKEBLOCK lists the block's captured variables; inside the block they are
//   outer 1..captureCount (PUSHOUTER/POPOUTER). A captured local is detached:
//   at MAKEBLOCK the VM turns the slot into a shared reference cell (unless it
//   already holds one, e.g. a @ parameter), so the function and every block
//   that captured it see one variable, also after the function returned.
//   Several blocks made in a loop share the one cell. A block capturing a
//   variable of a function two levels up goes through the intermediate
//   block's own capture (0x8000|k), which the compiler always creates.
//
// * Statics. File-wide and function statics share one module array,
//   1..staticCount, numbered in order of declaration. staticInit >= 0 is the
//   function (no params) that gives them their initial values; the VM runs it
//   once at load, before the INIT procedures. Statics without initialiser are nil.
//
// * Sequences. SEQBEGIN carries the absolute code offset of the recover code
//   (0xFFFFFFFF: no RECOVER, a break passes on after ALWAYS code if any). On a
//   break the VM restores the stack depth saved by SEQBEGIN, drops the frame,
//   pushes the break value and jumps there. SEQEND jumps past the recover code.
//
// * Macros. compileMacro() returns an image with funcs[0] (kFuncMacro) that
//   evaluates the expression; assignable: paramCount 1 and it stores local 1
//   into the expression and returns it. Blocks made by the macro are further
//   functions of that image, so the image must live as long as they do.
//   Unresolved function names of a macro are looked up at call time.
//
// * Lines. LINE opcodes carry source lines of the main text; `line` of a
//   function is the line of its declaration. A block starts with LINE of the
//   line it is written on.
//
// * Names. INIT and EXIT procedures carry a "$" after their name (PROCNAME
//   shows "NAME$"), so they cannot be called by name. Constant Double
//   width 0 means the default display width; dec is the written decimals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

inline constexpr char kImageSignature[] = "\xC0HRB";
inline constexpr uint8_t kImageVersion = 1;

enum SymbolUse : uint8_t {
  kUseFunc = 1,      // called, @Func() or DO: must resolve at load
  kUseMemvar = 2,
  kUseField = 4,
  kUseMessage = 8,
};

struct ModuleSymbol {
  std::string name;      // upper case
  uint16_t scope = 0;    // ScopeFlags (api.h) for names defined here
  uint8_t use = 0;       // SymbolUse bits
  int32_t func = -1;     // index into funcs when defined in this module
};

struct Constant {
  enum Kind : uint8_t { Integer, Double, String, Date, Timestamp };
  Kind kind = Integer;
  int64_t i = 0;           // Integer; Date: julian day; Timestamp: julian day
  double d = 0;            // Double
  int32_t ms = 0;          // Timestamp: milliseconds of the day
  uint16_t width = 0;      // numbers: display width (0 = default)
  uint16_t dec = 0;        // Double: decimals
  std::string s;           // String bytes
};

enum FuncFlags : uint16_t {
  kFuncProcedure = 0x0001,
  kFuncStatic = 0x0002,
  kFuncInit = 0x0004,
  kFuncExit = 0x0008,
  kFuncFirst = 0x0010,
  kFuncBlock = 0x0020,
  kFuncStaticInit = 0x0040,
  kFuncMacro = 0x0080,
  kFuncVarargs = 0x0100,   // declared with '...'
};

struct FuncImage {
  std::string name;            // upper case; for blocks the defining function
  uint16_t flags = 0;          // FuncFlags
  int32_t symbol = -1;         // its entry in symbols (-1 for blocks, init, macro)
  int32_t parent = -1;         // blocks: enclosing function or block
  uint16_t paramCount = 0;
  uint16_t localCount = 0;     // params included
  uint16_t captureCount = 0;   // blocks: outer variables
  int32_t line = 0;
  std::vector<Constant> consts;
  std::string code;
};

struct ModuleImage {
  std::string sourceName;          // "{SOURCE}.prg"
  std::vector<ModuleSymbol> symbols;
  std::vector<FuncImage> funcs;
  uint16_t staticCount = 0;
  int32_t staticInit = -1;
};

std::string writeImage(const ModuleImage& m);
// False for anything that is not a well-formed image (never throws). The
// code is checked with verifyImage(), so a loaded image never makes the VM
// index outside its tables.
bool readImage(std::string_view bytes, ModuleImage& m);
// Checks every function's code: known opcodes, operands inside the code,
// jumps to instruction starts, local/outer/static/symbol/constant indexes in
// range, MAKEBLOCK naming a block function with matching captures. Stack
// depth is not checked: the VM guards its own stack.
bool verifyImage(const ModuleImage& m, std::string* why = nullptr);

// Opcodes, from opcodes.def.
enum class Op : uint8_t {
#define OP(name, bytes, effect, meaning) name,
#include "opcodes.def"
#undef OP
  Count_
};
// Operand bytes of an opcode (-1: MAKEBLOCK, variable).
int opOperandBytes(Op op);
const char* opName(Op op);

}  // namespace xb

// A readable listing of a module image, one instruction per line, for tests
// and for debugging the compiler and the virtual machine.
#pragma once

#include <string>

#include "vm/module.h"

namespace xb {

// "FUNC NAME flags=.. params=.. locals=..\n  0000 PUSHINT 5\n ..." for every function.
std::string disassemble(const ModuleImage& m);
// One function only; symbol names are taken from m.
std::string disassembleFunction(const ModuleImage& m, size_t func);

}  // namespace xb

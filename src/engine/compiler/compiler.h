// The compiler: tokens from the preprocessor to a module image.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xb {

struct CompileOptions {
  std::string sourceName = "{SOURCE}.prg";  // shown in messages
  std::string sourceDir;                     // include search: this folder first
  std::vector<std::string> includePaths;
  std::vector<std::pair<std::string, std::string>> defines;
  bool startProcedure = false;   // implicit start procedure (files compiled from disk with -n off)
  int warningLevel = 0;          // -w
};

// Compiles a whole source text. Returns the module image (a byte string with a
// four-byte signature) or nothing after any error; messages are appended in the
// reference engine's form "NAME.prg(LINE) Error Ennnn  text".
std::optional<std::string> compileModule(std::string_view text, const CompileOptions& opts,
                                         std::vector<std::string>& messages);

// Reads HB_COMPILEFROMBUF-style arguments ("-n", "-q2", "-w3", "-Ipath", "-Dname")
// into options. The first argument is the program name.
CompileOptions parseCompileArgs(const std::vector<std::string>& args);

}  // namespace xb

namespace xb {
// Compiles the text of a macro (&) or of TYPE()/hb_macroBlock into a module
// image holding one function that evaluates the expression (or, with
// `assignable`, also accepts a value to assign). Nothing on a syntax error.
// Without `shortcuts` (HB_SETMACRO), .AND. and .OR. evaluate both sides.
std::optional<std::string> compileMacro(std::string_view expr, bool assignable, std::string& error,
                                        bool shortcuts = true);
}  // namespace xb

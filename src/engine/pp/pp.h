// The preprocessor: directives, #command/#translate rules, the standard
// commands, and built-in headers such as hbclass.ch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "token.h"

namespace xb::pp {

struct Output {
  std::vector<Token> tokens;        // the whole program, statements ended by EOS
  std::vector<std::string> files;   // file names by Token::file (0 = the main text)
  std::vector<std::string> messages;  // "NAME.prg(LINE) Error Pnnnn  text" ...
  bool ok = true;                   // false after any error
  std::string stdoutText;           // what #stdout lines printed, one line each
};

struct Options {
  std::string fileName = "{SOURCE}.prg";   // name used in messages
  std::string fileDir;                     // folder of the main file ("" = none)
  std::vector<std::string> includePaths;   // searched after fileDir and "."
  std::vector<std::pair<std::string, std::string>> defines;  // -D switches
};

Output preprocess(std::string_view text, const Options& opts);

// Headers that are built into the engine (hbclass.ch, common.ch ...), found by
// #include before the file system is searched.
void registerBuiltinHeader(const std::string& name, const std::string& text);
const std::string* builtinHeader(const std::string& name);   // case-insensitive

// Tokens joined back into source-like text, statements separated by "; ".
// Strings are re-quoted, logicals written .T./.F., dates 0dYYYYMMDD.
std::string renderTokens(const std::vector<Token>& tokens);

}  // namespace xb::pp

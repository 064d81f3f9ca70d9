// The line lexer: turns one physical source line into tokens.
//
// The preprocessor works line by line (directives and text blocks are line
// based), so the lexer is called per physical line and carries two pieces of
// state across lines: an open /* comment and the token before the line (which
// decides whether '[' opens a string). Rule mode lexes the text of #command and
// #translate directives: '[' is always a bracket, '\' escapes the next
// character, and match/result markers become marker tokens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "token.h"

namespace xb::pp {

// ppFlags values used inside the preprocessor.
enum : uint8_t {
  kFlagEscaped = 1,   // a \-escaped literal in a rule ("\[" is not a clause bracket)
  kFlagMarker = 2,    // kind EOS + this flag: a marker; text = kind char + name
  kFlagPaste = 4,     // in a rule result: glued to a name written just before it
};

// Marker kinds as written (text[0] of a marker token):
//  'r' <x>   'l' <x,...>   'z' <x: words>   'w' <*x*>   'p' <(x)>
//  'q' <"x"> 'b' <{x}>     'g' <.x.>        'd' #<x>    'm' <!x!>
// For 'z' the text is "z" + name + '\n' + the words as written.

enum class LexMode { Code, Rule };

struct LexState {
  bool inComment = false;   // inside /* ... */
  bool stmtStart = true;    // next token starts a statement (for * and NOTE)
};

struct LexError {
  std::string text;         // message text without position
  std::string code;         // "E0036" ...
};

// Lexes [text) of one physical line, appending to out. `prev` is the token
// that stands before this line in the same statement (nullptr if none).
// Returns false with err set on a lexical error.
bool lexLine(std::string_view line, int lineNo, uint16_t file, LexMode mode, LexState& st,
             std::vector<Token>& out, LexError& err);

bool isIdentStart(char c);
bool isIdentChar(char c);
std::string upper(std::string_view s);

}  // namespace xb::pp

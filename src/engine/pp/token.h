// Tokens: what the preprocessor hands to the compiler.
//
// The preprocessor is also the lexer: it splits the source into tokens,
// applies directives and commands, and delivers one flat token stream in which
// every statement ends with an EOS token. Every token keeps the file and line
// it was written on, so compile messages and PROCLINE name the line as written.
//
// How each lexeme arrives (the compiler relies on exactly this):
//
//   Ident      letters, digits and '_' starting with a letter or '_', text as
//              written (case kept). Keywords (IF, FUNCTION, LOCAL ...) are Idents.
//   Number     text as written, no sign: "10", "1.50", ".5", "0x1F".
//              A leading '-' or '+' is a separate Op.
//   String     text = the decoded bytes. "..." '...' and [...] give their
//              contents as written; e"..." has its escapes decoded (\n \t \r
//              \a \b \f \v \\ \" \' \0, \xHH, octal \ooo, \c = c).
//              A '[' opens a string unless it follows an Ident, a Macro, a
//              literal (Number, String, Date, Timestamp, Logical), ')' ']' or
//              '}' (then it is the Op "[" of an index). A '[' with no ']'
//              later on the line is the Op "[" as well.
//   Date       0dYYYYMMDD and d"YYYY-MM-DD" -> text "YYYYMMDD" (digits only;
//              0d00000000 gives "00000000", the empty date).
//   Timestamp  t"..." -> text inside the quotes.
//   Logical    .T. .F. .Y. .N. (any case) -> text "T" or "F".
//   Op         punctuation and operators, text as below, the dotted words in
//              upper case:
//                + - * / % ^ ** = == != <> # < > <= >= $ ! @ & | ? , : .
//                ( ) [ ] { } := += -= *= /= %= ^= ++ -- -> :: => ...
//                .AND. .OR. .NOT.
//              "{" "|" are separate tokens in "{|x| ...}". '!' and .NOT. stay
//              distinct texts (same meaning). "#" is the not-equal operator.
//   Macro      text as written, always containing '&':
//                "&name"          macro of the variable name
//                "&name."         the same, dot terminator kept in the text
//                "&name.suffix", "pre&name", "pre&name.suffix", "a&b&c"
//                                 a name built at run time from the pieces
//                "&"              only ever directly followed by Op "(":
//                                 "&( expr )" macro of an expression
//              A Macro immediately followed by "(" with no blank is a call
//              of the built name (e.g. &cFunc( 1 ) ).
//   EOS        end of statement: a line end or a ';' that does not continue
//              the line. text "", line = the line of the statement's last
//              token. Empty statements are not delivered.
//
// spaceBefore is true when blanks (or a line continuation) stood before the
// token in the source; it lets stringify markers keep the written spacing and
// distinguishes "&name (" from "&name(".
//
// Tokens made by a #command/#translate result carry the file and line of the
// first token of the text they replace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xb::pp {

enum class Tok : uint8_t {
  Ident,      // names and keywords as written; the compiler compares without case
  Number,     // as written: 10, 1.50, .5, 0x1F
  String,     // text = the string's bytes (quotes removed, e"" escapes decoded)
  Date,       // 0d20240131 -> text "20240131"
  Timestamp,  // t"2024-01-31 10:00" -> text inside the quotes
  Logical,    // .T. .F. .Y. .N. -> text "T" or "F"
  Op,         // operators and punctuation, upper case for .AND. .OR. .NOT.
  Macro,      // &name, &name., &( ... ) openers, name&name: text as written
  EOS,        // end of statement (line end or ';')
};

struct Token {
  Tok kind = Tok::EOS;
  std::string text;
  int line = 0;          // 1-based source line
  uint16_t file = 0;     // index into Output::files
  bool spaceBefore = false;
  uint8_t ppFlags = 0;   // used inside the preprocessor only; 0 in its output
};

}  // namespace xb::pp

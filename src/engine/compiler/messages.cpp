// Compile error texts, numbered as the reference compiler numbers them.
#include "compiler_impl.h"

namespace xb::comp {

namespace {

// The array index is the error code; entry 0 is unused, so real codes start at 1 and every text
// sits at the number shown beside it.
const char* const kTexts[] = {
    "",
    "Statement not allowed outside of procedure or function",   // 1
    "Redefinition of procedure or function '%s'",               // 2
    "Duplicate variable declaration '%s'",                      // 3
    "%s declaration follows executable statement",              // 4
    "Outer codeblock variable '%s' is out of reach",            // 5
    "Invalid numeric format '.'",                               // 6
    "Unterminated string '%s'",                                 // 7
    "Redefinition of predefined function %s: '%s'",             // 8
    "Illegal variable '%s' initializer '%s'",                   // 9
    "ENDIF does not match IF",                                  // 10
    "ENDDO does not match WHILE",                               // 11
    "ENDCASE does not match DO CASE",                           // 12
    "NEXT does not match FOR",                                  // 13
    "ELSE does not match IF",                                   // 14
    "ELSEIF does not match IF",                                 // 15
    "Syntax error '%s'",                                        // 16
    "Unclosed control structure '%s'",                          // 17
    "%s statement with no loop in sight",                       // 18
    "Syntax error '%s' in '%s'",                                // 19
    "Incomplete statement or unbalanced delimiters",            // 20
    "Incorrect number of arguments in %s %s",                   // 21
    "Invalid lvalue '%s'",                                      // 22
    "Invalid use of '@' (pass by reference): '%s'",             // 23
    "Formal parameters already declared",                       // 24
    "Invalid %s from within of SEQUENCE code",                  // 25
    "Unterminated array index",                                 // 26
    "Could not allocate %s byte(s)",                            // 27
    "Could not reallocate %s byte(s)",                          // 28
    "Freeing a NULL memory pointer",                            // 29
    "Syntax error \"%s at '%s'\"",                              // 30
    "Jump offset too long",                                     // 31
    "Can't create output file '%s'",                            // 32
    "Can't create preprocessed output file '%s'",               // 33
    "Bad command line option '%s'",                             // 34
    "Bad command line parameter '%s'",                          // 35
    "Invalid filename '%s'",                                    // 36
    "Mayhem in CASE handler",                                   // 37
    "Operation not supported for data type '%s'",               // 38
    "Invalid alias expression '%s'",                            // 39
    "Invalid array index expression '%s'",                      // 40
    "Bound error '%s'",                                         // 41
    "Macro of declared symbol '%s'",                            // 42
    "Invalid selector '%s' in send",                            // 43
    "ANNOUNCEd procedure '%s' must be a public symbol",         // 44
    "Jump PCode not found",                                     // 45
    "CASE or OTHERWISE does not match DO CASE or SWITCH",       // 46
    "Code block contains both macro and declared symbol references '%s'",  // 47
    "GET contains complex macro",                               // 48
    "Unterminated inline block in function '%s'",               // 49
    "Too many inline blocks %s",                                // 50
    "Inline C requires C output generation, use -gc[n]",        // 51
    "Too many local variables [%s] or parameters [%s]",         // 52
    "Expression nested too deeply",                             // 53
};

// Fills the first "%s" with a and any later "%s" with b; every other character, including a lone
// '%', is copied unchanged. "Syntax error '%s' in '%s'" with a="x" and b="f" gives "Syntax error
// 'x' in 'f'".
std::string format(const char* t, const std::string& a, const std::string& b) {
  std::string out;
  int n = 0;
  for (const char* p = t; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += n++ == 0 ? a : b;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// Every call raises the error count, even after the message list is full.
void Compiler::error(int code, const std::string& a, const std::string& b, int ln) {
  ++errors_;
  // A negative line means the line of the current token.
  if (ln < 0) ln = tok().line;
  const Token& t = tok();
  std::string file = sourceName_;
  // File index 0, or an index outside files_, falls back to the main source name.
  if (t.file != 0 && t.file < files_.size()) file = files_[t.file];
  // A code outside the table still gets the generic text "Error" and its number.
  const char* text = code > 0 && code < (int)(sizeof(kTexts) / sizeof(kTexts[0])) ? kTexts[code] : "Error";
  char num[16];
  // Zero-pads the code to four digits, so code 22 prints as E0022 and the message reads "file(12)
  // Error E0022  Invalid lvalue 'x'".
  snprintf(num, sizeof num, "E%04d", code);
  // A runaway input must not flood the caller with messages.
  if (messages_.size() < 200)
    messages_.push_back(file + "(" + std::to_string(ln) + ") Error " + num + "  " + format(text, a, b));
}

// Only the first syntax error of a failed parse is reported, because failed_ stays set until it is
// cleared elsewhere.
void Compiler::syntaxError() {
  if (failed_) return;
  failed_ = true;
  const Token& t = tok();
  // At end of statement, error 20 is reported with no position text; otherwise error 30 shows the
  // offending token, with string tokens put back in double quotes.
  std::string near = t.kind == Tok::EOS ? std::string("<EOL>") : t.text;
  if (t.kind == Tok::String) near = "\"" + t.text + "\"";
  if (t.kind == Tok::EOS)
    error(20);
  else
    error(30, "syntax error", near);
}

}  // namespace xb::comp

// Rules: #command / #xcommand / #translate / #xtranslate and #define.
//
// A rule is a pattern (literal tokens, match markers and optional clauses,
// nested) and a result (literal tokens, result markers and optional groups).
// Matching fills one capture list per marker (an optional clause may match
// many times); expansion writes the result, repeating each optional group as
// many times as the most often matched marker directly inside it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "token.h"

namespace xb::pp {

struct PElem {
  enum Type : uint8_t { Lit, Marker, Opt };
  Type type = Lit;
  char mkind = 0;              // r l z w x (extended) for markers
  int marker = -1;             // index into Rule::markers
  Token lit;                   // literal (Ident text upper-cased)
  std::vector<std::vector<Token>> words;  // restricted marker alternatives
  std::vector<Token> stops;    // literals that end a regular/list match
  std::vector<PElem> kids;     // Opt: the clause
};

struct RElem {
  enum Type : uint8_t { Lit, Marker, Opt };
  Type type = Lit;
  char mkind = 0;              // r d n s b g (regular dumb normal smart block logify)
  int marker = -1;
  Token lit;
  std::vector<RElem> kids;
};

struct Rule {
  bool command = true;         // #command family (statement start) vs #translate
  bool abbrev = false;         // keywords may be shortened to 4+ letters
  std::vector<PElem> pattern;
  std::vector<RElem> result;
  std::vector<std::string> markers;   // names, upper case
  std::vector<bool> markerOptional;   // the marker stands inside an optional clause
  std::string key;             // upper first literal (4 letters when abbreviable), "" = any
  std::string signature;       // pattern as normalised text, for #uncommand
  std::vector<std::string> required;  // keywords every match contains (a quick pre-check)
};

// A #define: plain (params empty, !function) or with parameters.
struct Define {
  bool function = false;
  std::vector<std::string> params;
  std::vector<Token> body;
};

// Parses the token list of a rule directive (marker tokens from rule-mode
// lexing). `arrowAt` is the index of the "=>" token or -1 for #uncommand.
// Returns an error text, or "" on success.
std::string parseRule(const std::vector<Token>& toks, int arrowAt, bool command, bool abbrev,
                      Rule& out);

// Tries `rule` on toks[pos, end). For a command pos is the statement start and
// the match must reach `end`. On success, writes the expansion to `result`
// and sets `matchEnd`.
bool applyRule(const Rule& rule, const std::vector<Token>& toks, size_t pos, size_t end,
               std::vector<Token>& result, size_t& matchEnd);

// Keyword comparison: case-insensitive; with `abbrev`, a word of at least four
// letters matches a longer keyword that it begins.
bool keywordMatches(const std::string& keywordUpper, const std::string& word, bool abbrev);

// End of the expression that starts at toks[pos] (pos when there is none).
// Stops before any token of `stops` that stands where an operator would.
size_t skipExpression(const std::vector<Token>& toks, size_t pos, size_t end,
                      const std::vector<Token>* stops, bool abbrev);

// Source-like text of toks[b, e) (spacing as written), for stringify.
std::string tokensText(const std::vector<Token>& toks, size_t b, size_t e);

}  // namespace xb::pp

// The preprocessor's state for one run: source files being read, the
// conditional-compilation stack, #defines, rules, and the output stream.
//
// Rules come in two layers: the standard commands (parsed once per process and
// shared read-only) and the rules of this run. Lookup tries this run's rules
// latest first, then the standard ones, so later directives win.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pp.h"
#include "rules.h"

namespace xb::pp {

// Rules with their lookup index by first keyword.
struct RuleSet {
  std::vector<Rule> rules;
  // rule indexes by first keyword, [0] commands, [1] translates
  std::unordered_map<std::string, std::vector<int>> byKey[2];
  std::vector<int> anyKey[2];                                 // patterns not starting with a word
  std::unordered_map<std::string, Define> defines;            // base layer: copied into each run
  void add(Rule r);
};

class Preprocessor {
 public:
  Preprocessor(const Options& opts, Output& out, const RuleSet* base);

  void run(std::string_view text);
  RuleSet& ownRules() { return own_; }
  const std::unordered_map<std::string, Define>& defines() const { return defines_; }

 private:
  struct Source {
    std::string_view text;
    size_t pos = 0;
    int line = 0;
    uint16_t file = 0;
    std::string dir;
    bool nextLine(std::string_view& l);
  };
  struct Cond {
    bool parentActive, active, taken, elseSeen;
  };

  void processSource(Source& src);
  void directive(Source& src, std::string_view line);
  void ruleDirective(Source& src, std::string_view word, std::string_view rest);
  void defineDirective(Source& src, std::string_view rest);
  void includeDirective(Source& src, std::string_view rest);
  void pragmaDirective(Source& src, std::string_view rest);
  bool evalCondition(Source& src, std::string_view rest);

  void statement(std::vector<Token>&& toks);
  void expand(std::vector<Token>& toks, int depth);
  void expandStatements(std::vector<Token>& toks, int depth);
  bool translatePass(std::vector<Token>& toks, bool definesOnly);
  bool applyDefine(std::vector<Token>& toks, size_t i, const Define& d);
  void stream(const std::vector<Token>& toks, size_t at);
  void emit(std::vector<Token>& toks);

  template <class F> void forCandidates(const Token& t, bool command, F&& f);
  bool spend(const void* what);

  void error(int line, const char* code, const std::string& text);
  void error(const Token& t, const char* code, const std::string& text);

  Options opts_;
  Output& out_;
  const RuleSet* base_;
  RuleSet own_;
  std::vector<bool> baseRemoved_;
  std::vector<bool> ownRemoved_;
  std::unordered_map<std::string, Define> defines_;
  std::vector<Cond> conds_;
  Source* src_ = nullptr;
  int includeDepth_ = 0;
  int budget_ = 0;
  size_t grown_ = 0;
  bool circular_ = false;
  std::unordered_map<const void*, int> used_;   // expansions per directive, this statement
  std::unordered_set<const void*> poisoned_;    // directives found circular
};

// Text of the standard commands (always loaded first).
extern const char* const kStandardCommands;
const RuleSet& standardRules();
std::vector<std::string>& standardCommandErrors();   // problems in that text (none expected)

}  // namespace xb::pp

// The preprocessor from scripts: __PP_INIT makes a preprocessor context,
// __PP_ADDRULE adds a directive to it (#define, #command, #translate...),
// __PP_PATH sets its include folders, __PP_PROCESS gives the translated text
// of a piece of code, __PP_RESET and __PP_STDRULES drop the added rules.
// A context keeps its directives as text and runs them before each piece of
// code, so every rule behaves as it does in a source file.
#include "../pp/pp.h"
#include "intro.h"

namespace xb {

namespace {

struct PpContext : NativeObj {
  std::vector<std::string> rules;
  std::vector<std::string> paths;
  const char* typeName() const override { return "pp"; }
};

PpContext* ctxArg(Ctx& c) { return nativeOf<PpContext>(c.arg(1)); }

std::string rulesText(const PpContext& p) {
  std::string t;
  for (auto& r : p.rules) t += r + "\n";
  return t;
}

pp::Options optionsOf(const PpContext& p) {
  pp::Options o;
  o.fileName = "{SOURCE}.prg";
  o.includePaths = p.paths;
  return o;
}

void splitPaths(const std::string& s, std::vector<std::string>& out) {
  std::string cur;
  for (char ch : s) {
    if (ch == ';' || ch == ':') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) out.push_back(cur);
}

// __PP_INIT( [cIncludePath], [cStdChFile] )
void fPpInit(Ctx& c) {
  auto* p = new PpContext();
  if (c.arg(1).isString()) splitPaths(c.arg(1).str(), p->paths);
  if (c.arg(2).isString() && !c.arg(2).str().empty()) p->rules.push_back("#include \"" + c.arg(2).str() + "\"");
  c.ret(pointerValue(p));
}

// __PP_PATH( pPP, cPath, [lClearPrevious] )
void fPpPath(Ctx& c) {
  PpContext* p = ctxArg(c);
  if (!p) return;
  if (c.arg(3).asBool()) p->paths.clear();
  if (c.arg(2).isString()) splitPaths(c.arg(2).str(), p->paths);
}

void fPpReset(Ctx& c) {
  if (PpContext* p = ctxArg(c)) p->rules.clear();
}

// __PP_ADDRULE( pPP, cDirective ): .T. when the directive is accepted.
void fPpAddRule(Ctx& c) {
  PpContext* p = ctxArg(c);
  if (!p || !c.arg(2).isString()) return c.ret(Value::logical(false));
  std::string rule = c.arg(2).str();
  size_t first = rule.find_first_not_of(" \t");
  if (first == std::string::npos || rule[first] != '#') return c.ret(Value::logical(false));
  PpContext trial = PpContext();
  trial.rules = p->rules;
  trial.paths = p->paths;
  trial.rules.push_back(rule);
  pp::Output out = pp::preprocess(rulesText(trial), optionsOf(trial));
  if (!out.ok) return c.ret(Value::logical(false));
  p->rules.push_back(rule);
  c.ret(Value::logical(true));
}

// __PP_PROCESS( pPP, cCode ): the code after translation, statements joined
// by "; "; nil when the code does not preprocess.
void fPpProcess(Ctx& c) {
  PpContext* p = ctxArg(c);
  if (!p || !c.arg(2).isString()) return c.ret(Value::string(""));
  pp::Output out = pp::preprocess(rulesText(*p) + c.arg(2).str(), optionsOf(*p));
  if (!out.ok) return c.ret(Value::string(""));
  c.ret(Value::string(pp::renderTokens(out.tokens)));
}

const FuncDef kPpFns[] = {
    {"__PP_INIT", fPpInit},       {"__PP_PATH", fPpPath},       {"__PP_RESET", fPpReset},
    {"__PP_STDRULES", fPpReset},  {"__PP_ADDRULE", fPpAddRule}, {"__PP_PROCESS", fPpProcess},
};

}  // namespace

XB_REGISTER("", kPpFns);

}  // namespace xb

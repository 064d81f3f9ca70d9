// The compiler driver and its public entry points (compiler.h).
#include "compiler.h"

#include "compiler_impl.h"
#include "pp/lexer.h"
#include "pp/pp.h"

namespace xb {

namespace comp {

// eos_ stands in for any read past the last token and carries that token's line. fs_ starts on the
// static-initialisation state, so code outside any function is emitted there.
Compiler::Compiler(const std::vector<Token>& toks, const std::vector<std::string>& files, std::string sourceName,
                   std::vector<std::string>& messages)
    : toks_(toks), files_(files), messages_(messages), sourceName_(std::move(sourceName)) {
  eos_.kind = Tok::EOS;
  eos_.line = toks.empty() ? 0 : toks.back().line;
  fs_ = &staticInit_;
}

std::optional<std::string> Compiler::compileModule() {
  mod_.sourceName = sourceName_;
  while (pos_ < toks_.size()) {
    size_t before = pos_;
    // Each statement must consume tokens; when one consumes nothing, a single token is skipped so
    // the loop always ends.
    statement();
    if (pos_ == before) ++pos_;   // never stall on a token nobody takes
  }
  // The last open function is closed at the end of input.
  if (inFunction_) endFunction();
  // The static-initialisation function exists only when funcIndex was set. It is ended with RETURN
  // and given its local count.
  if (staticInit_.funcIndex >= 0) {
    fs_ = &staticInit_;
    emit(Op::RETURN);
    func().localCount = staticInit_.localCount;
  }
  // Any error reported during compilation yields no image.
  if (errors_ > 0) return std::nullopt;
  return writeImage(mod_);
}

// Builds one function, "(MACRO)", at index 0. When assignable is set, one hidden local becomes its
// single parameter, and the expression is wrapped as an assignment from that parameter.
std::optional<std::string> Compiler::compileMacro(bool assignable, std::string& err) {
  macroMode_ = true;
  FuncImage img;
  img.name = "(MACRO)";
  img.flags = kFuncMacro;
  mod_.funcs.push_back(std::move(img));
  funcStack_.push_back(std::make_unique<FuncState>());
  fs_ = funcStack_.back().get();
  fs_->funcIndex = 0;
  if (assignable) {
    addDecl(fs_, VarDecl{"\x01V", VarKind::Local, 1, false});
    fs_->localCount = 1;
    mod_.funcs[0].paramCount = 1;
  }
  ExprP e = parseExpr();
  // A comma list is flattened as it is read. Example: "a, b, c" becomes List[a, b] and then
  // List[a, b, c], never a nested List.
  while (!failed_ && acceptOp(",")) {
    ExprP nx = parseExpr();
    std::vector<ExprP> kids;
    if (e->kind == EK::List) {
      kids = std::move(e->kids);
    } else {
      kids.push_back(std::move(e));
    }
    kids.push_back(std::move(nx));
    e = newNode(EK::List, kids.front() ? kids.front()->line : 0, std::move(kids));
  }
  // Tokens left over after the expression make it a syntax error.
  if (!failed_ && !atEos()) syntaxError();
  if (!failed_ && assignable) {
    if (!isLvalue(*e)) {
      error(22, "");
      failed_ = true;
    } else {
      // The Var node uses the same name as the declared parameter, so it reads the value handed to
      // the macro.
      auto v = mk(EK::Var, e->line);
      v->name = "\x01V";
      std::vector<ExprP> kids;
      kids.push_back(std::move(e));
      kids.push_back(std::move(v));
      e = newNode(EK::Assign, 0, std::move(kids));
    }
  }
  // Both parse failure and reported errors are checked here, and again after code generation,
  // which can report more errors.
  if (failed_ || errors_ > 0) {
    err = "Syntax error";
    return std::nullopt;
  }
  genExpr(*e);
  // RETVALUE makes the macro return the value of the expression.
  emit(Op::RETVALUE);
  mod_.funcs[0].localCount = fs_->localCount;
  if (errors_ > 0) {
    err = "Syntax error";
    return std::nullopt;
  }
  return writeImage(mod_);
}

}  // namespace comp

std::optional<std::string> compileModule(std::string_view text, const CompileOptions& opts,
                                         std::vector<std::string>& messages) {
  pp::Options po;
  po.fileName = opts.sourceName;
  po.fileDir = opts.sourceDir;
  po.includePaths = opts.includePaths;
  po.defines = opts.defines;
  pp::Output out = pp::preprocess(text, po);
  // Preprocessor messages are passed on even when preprocessing succeeds.
  for (auto& m : out.messages) messages.push_back(m);
  if (!out.ok) return std::nullopt;
  comp::Compiler c(out.tokens, out.files, opts.sourceName, messages);
  if (opts.startProcedure) {
    // the procedure is named after the file, without folder and extension
    std::string n = opts.sourceName;
    size_t slash = n.find_last_of("/\\");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    size_t dot = n.rfind('.');
    if (dot != std::string::npos && dot > 0) n = n.substr(0, dot);
    c.startProc_ = true;
    c.startName_ = comp::upperName(n.empty() ? "MAIN" : n);
  }
  return c.compileModule();
}

CompileOptions parseCompileArgs(const std::vector<std::string>& args) {
  CompileOptions o;
  // args[0] is skipped. A switch starts with '-' or '/', and its letter is matched in either case;
  // anything else is ignored.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || (a[0] != '-' && a[0] != '/')) continue;
    char sw = a[1];
    std::string rest = a.substr(2);
    switch (sw) {
      case 'n': case 'N':
        // -n / -n1: no implicit start procedure; -n- asks for one
        o.startProcedure = rest == "-";
        break;
      case 'w': case 'W':
        // Example: "-w" gives 1 and "-w3" gives 3; text that is not a number gives 0 through atoi.
        o.warningLevel = rest.empty() ? 1 : std::atoi(rest.c_str());
        break;
      case 'i': case 'I': {
        std::string p = rest;
        // A bare "-i" takes the next argument as its folder list.
        if (p.empty() && i + 1 < args.size()) p = args[++i];
        // several folders may be given separated by ';'
        size_t s = 0;
        while (s <= p.size()) {
          size_t e = p.find(';', s);
          if (e == std::string::npos) e = p.size();
          // Empty pieces are skipped, so "a;;b" adds just "a" and "b".
          if (e > s) o.includePaths.push_back(p.substr(s, e - s));
          s = e + 1;
        }
        break;
      }
      case 'd': case 'D': {
        size_t eq = rest.find('=');
        // Example: "-dFOO" adds (FOO, "") and "-dX=1" adds (X, "1").
        if (eq == std::string::npos) o.defines.emplace_back(rest, "");
        else o.defines.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
        break;
      }
      default:
        break;   // -q, -b, -es... change nothing here
    }
  }
  return o;
}

// Macro text is lexed as a single code line and is never preprocessed. A lexer error returns its
// own text, or "Syntax error" when that text is empty.
std::optional<std::string> compileMacro(std::string_view expr, bool assignable, std::string& error, bool shortcuts) {
  std::vector<pp::Token> toks;
  pp::LexState st;
  st.stmtStart = false;
  pp::LexError le;
  if (!pp::lexLine(expr, 1, 0, pp::LexMode::Code, st, toks, le)) {
    error = le.text.empty() ? "Syntax error" : le.text;
    return std::nullopt;
  }
  std::vector<std::string> files{"(macro)"}, messages;
  comp::Compiler c(toks, files, "(macro)", messages);
  // shortcuts is passed to the compiler before compileMacro runs.
  c.shortcuts = shortcuts;
  return c.compileMacro(assignable, error);
}

}  // namespace xb

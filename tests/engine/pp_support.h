// Helpers for the preprocessor tests: run a text, render its statements.
#pragma once

#include <string>
#include <vector>

#include "pp/pp.h"

namespace pptest {

inline xb::pp::Output run(const std::string& text, xb::pp::Options opts = {}) {
  return xb::pp::preprocess(text, opts);
}

// Each statement rendered on its own line ("" when nothing came out).
inline std::string statements(const xb::pp::Output& o) {
  std::string r;
  std::vector<xb::pp::Token> cur;
  for (const auto& t : o.tokens) {
    if (t.kind != xb::pp::Tok::EOS) {
      cur.push_back(t);
      continue;
    }
    if (!r.empty()) r += "\n";
    r += xb::pp::renderTokens(cur);
    cur.clear();
  }
  return r;
}

inline std::string expand(const std::string& text) { return statements(run(text)); }

inline std::string messages(const xb::pp::Output& o) {
  std::string r;
  for (const auto& m : o.messages) r += m + "\n";
  return r;
}

}  // namespace pptest

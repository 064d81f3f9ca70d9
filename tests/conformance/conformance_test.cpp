// The conformance corpus: each case's script runs through lkrun in the case's
// folder and must print exactly its .out text; each compile-fail script must be
// refused (exit status 1). Cases listed in passing.txt are tests that must pass;
// the Summary test runs every case and reports how many pass without failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "run_process.h"

namespace fs = std::filesystem;

namespace {

// One corpus script. For an output case, id is "area/stem"; for a compile-fail case, it is
// "area/compile-fail/name". lkrun runs with dir as its working directory and script as a name
// relative to it.
struct Case {
  std::string id;      // "lang/001-numbers-arith" or "lang/compile-fail/901-…"
  fs::path dir;
  std::string script;  // file name
  bool compileFail = false;
};

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Scans the lang and rtl areas, skipping any that are absent. A .prg counts only when a matching
// .out sits beside it. Sorting by id gives a stable order whatever order the directory listing
// yields.
std::vector<Case> allCases() {
  std::vector<Case> cases;
  fs::path root(LK_CORPUS_DIR);
  for (const char* area : {"lang", "rtl"}) {
    fs::path dir = root / area;
    if (!fs::exists(dir)) continue;
    for (auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() == ".prg" && fs::exists(fs::path(e.path()).replace_extension(".out")))
        cases.push_back({std::string(area) + "/" + e.path().stem().string(), dir, e.path().filename().string()});
    }
    fs::path cf = dir / "compile-fail" / "compile-fail.txt";
    if (fs::exists(cf)) {
      std::istringstream in(readFile(cf));
      std::string line;
      while (std::getline(in, line)) {
        // A line "901-bad.prg: text" gives name "901-bad" and script "901-bad.prg". Lines without
        // ".prg:" are ignored.
        auto colon = line.find(".prg:");
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        cases.push_back({std::string(area) + "/compile-fail/" + name, dir / "compile-fail", name + ".prg", true});
      }
    }
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.id < b.id; });
  return cases;
}

// Reads one id per line, dropping leading blanks, '#' comments and trailing whitespace. Blank
// lines are skipped and duplicates collapse in the set.
std::set<std::string> passingList() {
  std::set<std::string> s;
  std::istringstream in(readFile(LK_PASSING_LIST));
  std::string line;
  while (std::getline(in, line)) {
    // On an all-blank line find_first_not_of gives npos, and erase(0, npos) empties the line.
    line.erase(0, line.find_first_not_of(" \t"));
    if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
    while (!line.empty() && isspace((unsigned char)line.back())) line.pop_back();
    if (!line.empty()) s.insert(line);
  }
  return s;
}

// Returns "" when the case passes, else a description of the difference.
std::string runCase(const Case& c) {
  // Runs lkrun on the script inside the case's folder with a 30-second limit. A timeout fails the
  // case before anything else is checked.
  auto r = lktest::runProcess({LK_LKRUN, c.script}, c.dir.string(), 30.0);
  if (r.timedOut) return "timed out";
  if (c.compileFail) {
    // A compile-fail case passes only on exit status 1; its output is not compared.
    if (r.exitCode == 1) return "";
    return "expected compile failure (exit 1), got exit " + std::to_string(r.exitCode) + "\n" + r.err;
  }
  std::string out = r.out;
  std::string crlf;
  // Drops each \r that is directly followed by \n, so CRLF output matches LF .out files. A lone \r
  // is kept.
  for (size_t i = 0; i < out.size(); ++i)
    if (!(out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n')) crlf += out[i];
  std::string want = readFile(fs::path(c.dir) / (fs::path(c.script).stem().string() + ".out"));
  if (crlf == want) return "";
  // Stops at the first differing byte, or at the shorter length when one text is a prefix of the
  // other.
  size_t at = 0;
  while (at < crlf.size() && at < want.size() && crlf[at] == want[at]) ++at;
  // Finds the start of the expected line holding that byte. For want "ab\ncd" with at 4, rfind
  // from 3 gives 2, so ls is 3 and the line is "cd".
  size_t ls = want.rfind('\n', at == 0 ? 0 : at - 1);
  ls = (ls == std::string::npos) ? 0 : ls + 1;
  std::ostringstream m;
  // An npos end makes the count huge, and substr clamps it to the text's end. The min() keeps
  // substr from throwing when the output is shorter than ls. Stderr is cut to 400 characters.
  m << "exit " << r.exitCode << "; first difference at byte " << at << "\n  want: "
    << want.substr(ls, want.find('\n', at) - ls) << "\n  got:  "
    << crlf.substr(std::min(ls, crlf.size()), crlf.find('\n', at) - std::min(ls, crlf.size()))
    << "\n  stderr: " << r.err.substr(0, 400);
  return m.str();
}

class Listed : public ::testing::TestWithParam<Case> {};

TEST_P(Listed, MatchesReference) {
  std::string diff = runCase(GetParam());
  EXPECT_EQ(diff, "") << GetParam().id;
}

std::vector<Case> listedCases() {
  auto listed = passingList();
  std::vector<Case> out;
  for (auto& c : allCases())
    if (listed.count(c.id)) out.push_back(c);
  return out;
}

// Test names replace each non-alphanumeric character of the id with '_', so
// "lang/001-numbers-arith" becomes "lang_001_numbers_arith".
INSTANTIATE_TEST_SUITE_P(Corpus, Listed, ::testing::ValuesIn(listedCases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n = i.param.id;
                           for (auto& ch : n) if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });
// Keeps gtest from failing when passing.txt lists no case that exists.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Listed);

// Runs every case, listed ones again too, and only prints the failures and the unlisted passes.
// Its only expectation is that each listed id exists in the corpus.
TEST(Corpus, Summary) {
  auto cases = allCases();
  auto listed = passingList();
  int pass = 0;
  std::vector<std::string> newlyPassing, failing;
  for (auto& c : cases) {
    if (runCase(c).empty()) {
      ++pass;
      if (!listed.count(c.id)) newlyPassing.push_back(c.id);
    } else {
      failing.push_back(c.id);
    }
  }
  std::cout << pass << " of " << cases.size() << " conformance cases pass\n";
  for (auto& n : newlyPassing) std::cout << "  passing but not listed: " << n << "\n";
  for (auto& n : failing) std::cout << "  failing: " << n << "\n";
  // Every listed case must exist in the corpus.
  std::set<std::string> ids;
  for (auto& c : cases) ids.insert(c.id);
  for (auto& l : listed) EXPECT_TRUE(ids.count(l)) << "listed case not in corpus: " << l;
}

}  // namespace

// Standard gtest entry point.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

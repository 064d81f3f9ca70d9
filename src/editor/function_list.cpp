// FILLFUNCLIST: the function heads of a document, found by the first words
// of its lines, each with the last "return" or lone "}" before the next head
// as its end; method declarations inside class bodies are dropped and the
// rest sorted by their upper-cased text.
#include <QListWidget>
#include <algorithm>
#include <cctype>

#include "editor/editor.h"
#include "hostapi/hostapi.h"
#include "qtbind/qtbind.h"
#include "shell/module_state.h"

namespace xb::app {

namespace {

std::string lower(std::string s) {
  for (char& ch : s) ch = (char)std::tolower((unsigned char)ch);
  return s;
}

std::string upper(std::string s) {
  for (char& ch : s) ch = (char)std::toupper((unsigned char)ch);
  return s;
}

// The first two words of a cleaned line, split at runs of blanks only.
std::pair<std::string, std::string> firstWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i <= line.size() && words.size() < 2) {
    size_t blank = line.find(' ', i);
    if (blank == std::string::npos) blank = line.size();
    words.push_back(line.substr(i, blank - i));
    i = line.find_first_not_of(' ', blank);
    if (i == std::string::npos) break;
  }
  return {words.empty() ? "" : lower(words[0]), words.size() < 2 ? "" : lower(words[1])};
}

bool startsHead(const std::string& first, const std::string& second) {
  static const std::string kHeads = "#xcom,stat,func,proc,clas,meth,hb_f";
  if (first.size() < 4 || kHeads.find(first.substr(0, 4)) == std::string::npos) return false;
  if (first.compare(0, 4, "stat") == 0)
    return second.compare(0, 4, "func") == 0 || second.compare(0, 4, "proc") == 0;
  return true;
}

bool isDeclaration(const std::string& key) {
  auto has = [&](const char* w) { return key.find(w) != std::string::npos; };
  return has("METHOD") && !has("CLASS") && !has("INLINE") && !has("VIRTUAL");
}

}  // namespace

std::vector<FunctionEntry> scanFunctions(const std::vector<std::string>& lines) {
  std::vector<FunctionEntry> entries;
  for (size_t n = 1; n <= lines.size(); ++n) {
    std::string raw = lines[n - 1];
    raw.erase(std::remove_if(raw.begin(), raw.end(), [](char ch) { return ch == '\r' || ch == '\n'; }),
              raw.end());
    std::string clean = allTrim(raw);
    auto [first, second] = firstWords(clean);
    if (startsHead(first, second)) entries.push_back({clean, (int)n, (int)n, upper(clean)});
    if ((first.compare(0, 4, "retu") == 0 || first == "}") && !entries.empty()) entries.back().end = (int)n;
  }
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const FunctionEntry& e) { return isDeclaration(e.key); }),
                entries.end());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const FunctionEntry& a, const FunctionEntry& b) { return a.key < b.key; });
  return entries;
}

void fillFunctionList(const Value& editor) {
  ModuleState& s = state();
  auto* list = qt::cast<QListWidget>(s.oFuncList);
  if (editor.isNil() || !list) return;   // nothing to scan or nowhere to show it
  Value count = send(editor, "GetLineCount");
  if (pending()) return;
  std::vector<std::string> lines;
  for (int64_t n = 1; n <= count.asInt(); ++n) {
    Value line = send(editor, "GetLine", {number(n)});
    if (pending()) return;
    lines.push_back(line.str());
  }
  std::vector<FunctionEntry> entries = scanFunctions(lines);
  Value pairs = newArray();
  QStringList rows;
  for (const auto& e : entries) {
    Value pair = newArray(2);
    arr(pair)->items[0] = number(e.start);
    arr(pair)->items[1] = number(e.end);
    arr(pairs)->items.push_back(pair);
    rows << qt::toQString(e.text);
  }
  s.aFuncLines = pairs;
  list->clear();
  list->addItems(rows);
}

void FILLFUNCLIST(Ctx& c) {
  fillFunctionList(c.arg(1));
  c.ret(Value());
}

}  // namespace xb::app

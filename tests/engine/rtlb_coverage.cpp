// Coverage of the reference function lists: prints, grouped by theme, the
// names of names-core.txt and names-ct.txt that no registered function
// answers. It measures; it does not fail on missing names.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "vm/api.h"

namespace {

// Theme of a name by its prefix; the first matching prefix wins.
std::string themeOf(const std::string& n) {
  // Order matters because the first match wins. HB_HMAC must precede HB_H, HB_UTF8 must precede
  // HB_U, HBPROFILE and the HB_ entries must precede HB, and __DB, __GET, __CLS, __OBJ and __MV
  // must precede the catch-all "__".
  static const std::vector<std::pair<const char*, const char*>> prefixes = {
      {"HB_INET", "sockets"},     {"HB_SOCKET", "sockets"},   {"HB_COM", "serial ports"},
      {"HB_GZ", "zlib"},          {"HB_Z", "zlib"},           {"HB_REGEX", "regex"},
      {"HB_MUTEX", "threads"},    {"HB_THREAD", "threads"},   {"HB_I18N", "i18n"},
      {"HB_CDP", "code pages"},   {"HB_UTF8", "utf-8"},       {"HB_U", "utf-8"},
      {"HB_B", "byte strings"},   {"HB_VF", "virtual files"}, {"HB_HRB", "compile and run"},
      {"HB_HMAC", "digests"},     {"HB_SHA", "digests"},      {"HB_H", "hashes"},
      {"HB_GT", "terminal"},      {"HB_KEY", "terminal"},     {"HB_LPP", "sockets"},
      {"HB_TRACE", "debug/trace"}, {"__DBG", "debug/trace"},  {"HBPROFILE", "debug/trace"},
      {"SX_", "SIx driver"},      {"_SX", "SIx driver"},      {"HS_", "HiPer-SEEK"},
      {"CFTS", "CFTS indexes"},   {"ORD", "orders/indexes"},  {"DB", "tables"},
      {"__DB", "tables"},         {"RDD", "tables"},          {"FIELD", "tables"},
      {"TB", "TBrowse"},          {"GET", "GET system"},      {"__GET", "GET system"},
      {"READ", "GET system"},     {"HB_DYN", "dynamic libs"}, {"HB_LIB", "dynamic libs"},
      {"__CLS", "classes"},       {"__OBJ", "classes"},       {"HB", "HB_ misc"},
      {"__MV", "memvars"},        {"__", "internals"},        {"M", "mouse/menu/memo"},
  };
  // rfind starting at position 0 only tests whether the name begins with the prefix.
  for (auto& p : prefixes)
    if (n.rfind(p.first, 0) == 0) return p.second;
  return "other";
}

// Reads one reference list, counts the names that xb::isFunctionVisible rejects, and prints them
// grouped by theme.
void report(const char* file) {
  std::ifstream in(std::string(LK_SOURCE_DIR) + "/tests/reference/" + file);
  // An ASSERT failure inside a void helper returns from report only, not from the calling test.
  ASSERT_TRUE(in) << file << " not found";
  // std::map keeps the themes sorted for the printout.
  std::map<std::string, std::vector<std::string>> missing;
  int total = 0, lacking = 0;
  for (std::string name; std::getline(in, name);) {
    // Blank lines, such as an empty last line, are not counted.
    if (name.empty()) continue;
    ++total;
    if (!xb::isFunctionVisible(name)) {
      ++lacking;
      missing[themeOf(name)].push_back(name);
    }
  }
  std::cout << file << ": " << (total - lacking) << " of " << total << " registered, " << lacking << " missing\n";
  for (auto& [theme, names] : missing) {
    std::cout << "  " << theme << " (" << names.size() << "):";
    for (auto& n : names) std::cout << ' ' << n;
    std::cout << '\n';
  }
  // Apart from a missing file, this is the only check that can fail: it rejects an empty list.
  EXPECT_GT(total, 0);
}

}  // namespace

TEST(RtlbCoverage, CoreNames) { report("names-core.txt"); }
TEST(RtlbCoverage, CtNames) { report("names-ct.txt"); }

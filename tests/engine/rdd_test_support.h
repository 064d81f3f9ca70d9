// Shared pieces of the table tests: a scratch folder that removes itself and
// the path of the sample table that another tool wrote.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rddtest {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/lk-rdd-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// The table of another tool that the conformance corpus carries (the copy
// kept in the tree).
inline std::string fixtureTable() {
  return std::string(LK_SOURCE_DIR) + "/tests/conformance/corpus/rtl/data/test.dbf";
}

inline std::string readFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace rddtest

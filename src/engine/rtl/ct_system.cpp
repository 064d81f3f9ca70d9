// FILESEEK: walking the names a wildcard pattern matches, one call at a time
// (the first with the pattern, the following ones without), filtered by the
// DOS-style attributes: 1 read-only, 2 hidden (a dot name), 16 folder,
// 32 archive (every plain file).
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "rtl/native_helpers.h"

namespace xb::rtl {
namespace {

namespace fs = std::filesystem;

struct Seek {
  std::string dir;                 // the pattern's folder as given ("" for none)
  std::vector<std::string> names;
  size_t next = 0;
  std::string last;                // the path of the name returned last
} seek;

int attributesOf(const fs::directory_entry& e) {
  std::error_code ec;
  int a = e.is_directory(ec) ? 16 : 32;
  if (::access(e.path().c_str(), W_OK) != 0) a |= 1;
  std::string name = e.path().filename().string();
  if (!name.empty() && name[0] == '.') a |= 2;
  return a;
}

// FILESEEK( [cPattern], [nAttr], [lExact] ): the first name matching the
// pattern, or (without a pattern) the next one; "" when there are no more.
// nAttr adds hidden entries (2) and folders (16) to the plain files; with
// lExact only entries with exactly those attributes count.
void fnFileSeek(Ctx& c) {
  if (c.arg(1).isString()) {
    seek = Seek();
    fs::path p(c.arg(1).str());
    fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (p.has_parent_path()) seek.dir = dir.string();
    std::string mask = p.filename().string();
    if (mask.empty()) mask.assign(1, '*');
    int want = (int)intArg(c, 2, 0);
    bool exact = logArg(c, 3, false);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (fnmatch(mask.c_str(), name.c_str(), 0) != 0) continue;
      int a = attributesOf(*it);
      if (exact) {
        if ((a & ~1 & ~32) != (want & ~1 & ~32)) continue;
      } else {
        if ((a & 16) && !(want & 16)) continue;
        if ((a & 2) && !(want & 2)) continue;
      }
      seek.names.push_back(name);
    }
    std::sort(seek.names.begin(), seek.names.end());
  }
  if (seek.next < seek.names.size()) {
    const std::string& name = seek.names[seek.next++];
    seek.last = seek.dir.empty() ? name : (fs::path(seek.dir) / name).string();
    c.ret(Value::string(name));
  } else {
    seek.last.clear();
    c.ret(Value::string(""));
  }
}

}  // namespace

std::string lastFileSeekMatch() { return seek.last; }

namespace {

const FuncDef kCtSystemFunctions[] = {
    {"FILESEEK", fnFileSeek},
};

}  // namespace
XB_REGISTER("ct_system", kCtSystemFunctions);
}  // namespace xb::rtl

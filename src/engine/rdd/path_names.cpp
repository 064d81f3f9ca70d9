/*
 * Splits file names into folder, stem and extension, treating '/' and '\' alike. It resolves a
 * data file name by adding a default extension and looking under SET DEFAULT and then in the SET
 * PATH folders.
 */
#include "path_names.h"

#include <sys/stat.h>

#include "../vm/api.h"

namespace xb::rdd {

namespace {

size_t extDot(const std::string& p) {
  size_t slash = p.find_last_of("/\\");
  size_t dot = p.find_last_of('.');
  // A dot counts only after the last separator, so "dir.v1/name" has no extension.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : std::string::npos;
}

}  // namespace

bool pathExists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char last = dir.back();
  return (last == '/' || last == '\\') ? dir + name : dir + "/" + name;
}

std::string baseName(const std::string& p) {
  size_t s = p.find_last_of("/\\");
  return s == std::string::npos ? p : p.substr(s + 1);
}

std::string stemOf(const std::string& p) {
  std::string b = baseName(p);
  size_t d = b.find_last_of('.');
  return d == std::string::npos ? b : b.substr(0, d);
}

bool hasExt(const std::string& p) { return extDot(p) != std::string::npos; }

std::string withoutExt(const std::string& p) {
  size_t d = extDot(p);
  return d == std::string::npos ? p : p.substr(0, d);
}

std::string dataFilePath(const std::string& name, const std::string& defaultExt, bool mustExist) {
  std::string p = name;
  bool folder = p.find_last_of("/\\") != std::string::npos;
  if (!hasExt(p)) p += defaultExt;
  // Only a leading '/' makes a name absolute here.
  bool relative = !p.empty() && p[0] != '/';
  const Settings& s = settings();
  if (relative && !s.defaultPath.empty()) {
    std::string d = joinPath(s.defaultPath, p);
    if (!mustExist || pathExists(d)) return d;
  }
  // SET PATH is searched only for a bare relative name not already found, so "data/x.ntx" is never
  // searched for there.
  if (!mustExist || pathExists(p) || !relative || folder) return p;
  const std::string& list = s.path;
  // Empty entries, as in "a;;b", are skipped. When no folder holds the file, the name comes back
  // with its extension added.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find_first_of(";,", start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty() && pathExists(joinPath(dir, p))) return joinPath(dir, p);
    start = end + 1;
  }
  return p;
}

}  // namespace xb::rdd

// LISDIR, CFILENOPATH and CFILENOEXT: folder test and file-name splitting.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "hostapi/hostapi.h"

namespace xb::app {

std::string fileNoPath(std::string_view path) {
  // A backslash is taken only if it is not the last character. Otherwise the first colon or the
  // first slash is used, so "C:\dir\a.prg" gives "a.prg" and "x/y/z.prg" gives "y/z.prg".
  size_t back = path.rfind('\\');
  if (back != std::string_view::npos && back + 1 < path.size()) return std::string(path.substr(back + 1));
  size_t colon = path.find(':');
  if (colon != std::string_view::npos) return std::string(path.substr(colon + 1));
  size_t slash = path.find('/');
  if (slash != std::string_view::npos) return std::string(path.substr(slash + 1));
  return std::string(path);
}

std::string fileNoExt(std::string_view path) {
  // Cuts at the last dot and trims both parts: " a.b.prg " gives "a.b", and a name with no dot is
  // kept whole.
  std::string name = allTrim(fileNoPath(path));
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : allTrim(name.substr(0, dot));
}

// DIRECTORY( path, "DHS" ) holds exactly one entry, and it is a folder.
bool isDirectory(const Value& pathValue) {
  if (!pathValue.isString()) return false;
  std::string path = pathValue.str();
  // One trailing separator is dropped, so "/" alone becomes empty and is not a folder.
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.empty()) return false;
  size_t sep = path.rfind('/');
  // A separator at position 0 keeps "/" as the folder to list.
  std::string dir = sep == std::string::npos ? "." : path.substr(0, sep == 0 ? 1 : sep);
  std::string mask = sep == std::string::npos ? path : path.substr(sep + 1);
  struct stat st {};
  // Without wildcards, the path is tested directly with stat.
  if (mask.find_first_of("*?") == std::string::npos)
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  int matches = 0;
  bool folder = false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || fnmatch(mask.c_str(), name.c_str(), 0) != 0) continue;
    ++matches;
    std::string full = (sep == std::string::npos ? "" : path.substr(0, sep + 1)) + name;
    // folder reflects only the last match, which is enough because the result requires exactly one
    // match.
    folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  closedir(d);
  return matches == 1 && folder;
}

void LISDIR(Ctx& c) { c.ret(Value::logical(isDirectory(c.arg(1)))); }

void CFILENOPATH(Ctx& c) {
  // A non-text argument comes back unchanged.
  c.ret(c.arg(1).isString() ? text(fileNoPath(c.arg(1).str())) : c.arg(1));
}

void CFILENOEXT(Ctx& c) {
  if (!c.arg(1).isString()) {
    c.ret(call("ALLTRIM", {c.arg(1)}));   // the engine's own refusal of a non-text
    return;
  }
  c.ret(text(fileNoExt(c.arg(1).str())));
}

}  // namespace xb::app

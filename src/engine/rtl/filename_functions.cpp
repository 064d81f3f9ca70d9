// File-name functions: splitting and merging names (HB_FNAME*), the folder
// separator and its helpers (HB_PS, HB_DIRSEPADD...), the platform's path
// constants, joining and normalising paths, and wildcard matching.
//
// A name splits into folder (with its trailing separator), base name and
// extension (from the last "." of the base name, the dot included); a base
// name that starts with its only dot, like ".profile", has no extension.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "rtl/file_support.h"
#include "vm/api.h"

namespace xb {
namespace {

struct NameParts {
  std::string dir, name, ext;
};

NameParts splitName(const std::string& path) {
  NameParts p;
  std::string base;
  rtl::splitPath(path, p.dir, base);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    p.name = base.substr(0, dot);
    p.ext = base.substr(dot);
  } else {
    p.name = base;
  }
  return p;
}

std::string merge(const std::string& dir, const std::string& name, const std::string& ext) {
  std::string s = dir;
  if (!s.empty() && s.back() != '/' && !name.empty()) s += '/';
  s += name;
  if (!ext.empty()) {
    if (ext[0] != '.') s += '.';
    s += ext;
  }
  return s;
}

// HB_FNAMESPLIT( path, @dir, @name, @ext, @drive )
void fnSplit(Ctx& c) {
  NameParts p = splitName(c.arg(1).str());
  c.store(2, Value::string(p.dir));
  c.store(3, Value::string(p.name));
  c.store(4, Value::string(p.ext));
  c.store(5, Value::string(""));
}

// HB_FNAMEMERGE( dir, name, ext ): the parts joined, with a separator after
// the folder and a dot before the extension where they are missing.
void fnMerge(Ctx& c) { c.ret(Value::string(merge(c.arg(1).str(), c.arg(2).str(), c.arg(3).str()))); }

void fnDir(Ctx& c) { c.ret(Value::string(splitName(c.arg(1).str()).dir)); }
void fnName(Ctx& c) { c.ret(Value::string(splitName(c.arg(1).str()).name)); }
void fnExt(Ctx& c) { c.ret(Value::string(splitName(c.arg(1).str()).ext)); }
void fnNameExt(Ctx& c) {
  NameParts p = splitName(c.arg(1).str());
  c.ret(Value::string(p.name + p.ext));
}

// HB_FNAMEEXTSET( name, ext ): the extension replaced (removed for "").
void fnExtSet(Ctx& c) {
  NameParts p = splitName(c.arg(1).str());
  c.ret(Value::string(merge(p.dir, p.name, c.arg(2).str())));
}

// HB_FNAMEEXTSETDEF( name, ext ): the extension added when there is none.
void fnExtSetDef(Ctx& c) {
  NameParts p = splitName(c.arg(1).str());
  if (!p.ext.empty()) c.ret(Value::string(c.arg(1).str()));
  else c.ret(Value::string(merge(p.dir, p.name, c.arg(2).str())));
}

void fnPs(Ctx& c) { c.ret(Value::string("/")); }
void fnPathListSep(Ctx& c) { c.ret(Value::string(":")); }
void fnDriveSep(Ctx& c) { c.ret(Value::string("")); }
void fnFileMask(Ctx& c) { c.ret(Value::string("*")); }

void fnDirSepAdd(Ctx& c) {
  std::string s = c.arg(1).str();
  if (!s.empty() && s.back() != '/') s += '/';
  c.ret(Value::string(s));
}

void fnDirSepDel(Ctx& c) {
  std::string s = c.arg(1).str();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  c.ret(Value::string(s));
}

void fnDirSepToOs(Ctx& c) {
  std::string s = c.arg(1).str();
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  c.ret(Value::string(s));
}

// Removes "." parts and folds "name/.." pairs; leading ".." of a relative
// path stay.
std::string normalize(const std::string& path) {
  bool abs = !path.empty() && path[0] == '/';
  bool trailing = !path.empty() && path.back() == '/';
  std::vector<std::string> parts;
  size_t p = 0;
  while (p <= path.size()) {
    size_t q = path.find('/', p);
    if (q == std::string::npos) q = path.size();
    std::string part = path.substr(p, q - p);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!abs) parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    p = q + 1;
  }
  std::string out = abs ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  if (trailing && !parts.empty()) out += '/';
  if (out.empty()) out = path.empty() ? "" : (abs ? "/" : "./");
  return out;
}

void fnPathNormalize(Ctx& c) { c.ret(Value::string(normalize(c.arg(1).str()))); }

// HB_PATHJOIN( base, path ): path when it is absolute, else base + path.
void fnPathJoin(Ctx& c) {
  std::string base = c.arg(1).str(), rel = c.arg(2).str();
  if (!rel.empty() && rel[0] == '/') {
    c.ret(Value::string(rel));
    return;
  }
  std::string dir, name;
  rtl::splitPath(base, dir, name);
  c.ret(Value::string(dir + rel));
}

// HB_PATHRELATIVIZE( base, path ): path relative to the folder base when it
// lies inside it.
void fnPathRelativize(Ctx& c) {
  std::string base = normalize(c.arg(1).str()), path = normalize(c.arg(2).str());
  if (!base.empty() && base.back() != '/') base += '/';
  if (!base.empty() && path.compare(0, base.size(), base) == 0) path = path.substr(base.size());
  c.ret(Value::string(path));
}

void fnDirBase(Ctx& c) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, (size_t)n) : std::string();
  std::string dir, name;
  rtl::splitPath(exe, dir, name);
  c.ret(Value::string(dir));
}

// HB_FILEMATCH( name, mask )
void fnFileMatch(Ctx& c) { c.ret(Value::logical(rtl::wildMatch(c.arg(2).str(), c.arg(1).str()))); }

// HB_WILDMATCH( pattern, text [, lExact ] ): without lExact the pattern only
// has to match the start of the text.
void wildMatch(Ctx& c, bool ignoreCase) {
  std::string pat = c.arg(1).str();
  if (!c.arg(3).asBool()) pat += '*';
  c.ret(Value::logical(rtl::wildMatch(pat, c.arg(2).str(), ignoreCase)));
}
void fnWildMatch(Ctx& c) { wildMatch(c, false); }
void fnWildMatchI(Ctx& c) { wildMatch(c, true); }

const FuncDef kFileNameFunctions[] = {
    {"HB_FNAMESPLIT", fnSplit},       {"HB_FNAMEMERGE", fnMerge},       {"HB_FNAMEDIR", fnDir},
    {"HB_FNAMENAME", fnName},         {"HB_FNAMEEXT", fnExt},           {"HB_FNAMENAMEEXT", fnNameExt},
    {"HB_FNAMEEXTSET", fnExtSet},     {"HB_FNAMEEXTSETDEF", fnExtSetDef}, {"HB_PS", fnPs},
    {"HB_OSPATHSEPARATOR", fnPs},     {"HB_OSPATHDELIMITERS", fnPs},    {"HB_OSPATHLISTSEPARATOR", fnPathListSep},
    {"HB_OSDRIVESEPARATOR", fnDriveSep}, {"HB_OSFILEMASK", fnFileMask}, {"HB_DIRSEPADD", fnDirSepAdd},
    {"HB_DIRSEPDEL", fnDirSepDel},    {"HB_DIRSEPTOOS", fnDirSepToOs},  {"HB_PATHNORMALIZE", fnPathNormalize},
    {"HB_PATHJOIN", fnPathJoin},      {"HB_PATHRELATIVIZE", fnPathRelativize}, {"HB_DIRBASE", fnDirBase},
    {"HB_FILEMATCH", fnFileMatch},    {"HB_WILDMATCH", fnWildMatch},    {"HB_WILDMATCHI", fnWildMatchI},
};

}  // namespace
XB_REGISTER("rtl_filename", kFileNameFunctions);
}  // namespace xb

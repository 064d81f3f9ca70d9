// Folder functions: DIRECTORY and ADIR listings, HB_DIREXISTS, MAKEDIR,
// DIRREMOVE, DIRCHANGE, CURDIR and HB_CWD, disk space, the temporary folder.
// MAKEDIR, DIRREMOVE and DIRCHANGE answer 0 or the FERROR code of the failure.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "rtl/file_support.h"
#include "vm/api.h"

namespace xb {
namespace {

using rtl::setFileError;
using rtl::setFileErrorFromErrno;

void localParts(int64_t secs, int32_t& julian, int& msOfDay, std::string& hms) {
  time_t t = (time_t)secs;
  struct tm lt {};
  localtime_r(&t, &lt);
  julian = julianFromYmd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  msOfDay = (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) * 1000;
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", lt.tm_hour % 100, lt.tm_min % 100, lt.tm_sec % 100);
  hms = buf;
}

// DIRECTORY( pattern, attrs, lDateTime ): { name, size, date, time, attrs }
// rows; with lDateTime the third column is a timestamp.
void fnDirectory(Ctx& c) {
  std::string pattern = c.arg(1).isString() ? c.arg(1).str() : std::string();
  if (pattern.empty()) pattern = "*";
  if (pattern.back() == '/') pattern += '*';
  std::string attrs = c.arg(2).isString() ? c.arg(2).str() : std::string();
  bool dateTime = c.arg(3).asBool();
  auto entries = rtl::searchDirectory(pattern, attrs);
  Value out = newArray(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    int32_t jul;
    int ms;
    std::string hms;
    localParts(e.mtime, jul, ms, hms);
    Value row = newArray(5);
    auto& r = arr(row)->items;
    r[0] = Value::string(e.name);
    r[1] = Value::integer(e.size);
    r[2] = dateTime ? Value::timestamp(jul, ms) : Value::date(jul);
    r[3] = Value::string(hms);
    r[4] = Value::string(e.attr);
    arr(out)->items[i] = std::move(row);
  }
  c.ret(std::move(out));
}

// ADIR( pattern, aNames, aSizes, aDates, aTimes, aAttrs ): fills the arrays
// that are given (as far as they are long) and returns the count of matches.
// With aAttrs given, folders and hidden entries are included.
void fnADir(Ctx& c) {
  std::string pattern = c.arg(1).isString() ? c.arg(1).str() : std::string("*.*");
  if (pattern.empty()) pattern = "*.*";
  if (pattern.back() == '/') pattern += '*';
  auto entries = rtl::searchDirectory(pattern, c.arg(6).isArray() ? "DHS" : "");
  for (size_t i = 0; i < entries.size(); ++i) {
    int32_t jul;
    int ms;
    std::string hms;
    localParts(entries[i].mtime, jul, ms, hms);
    Value cols[5] = {Value::string(entries[i].name), Value::integer(entries[i].size), Value::date(jul),
                     Value::string(hms), Value::string(entries[i].attr)};
    for (int k = 0; k < 5; ++k) {
      ArrObj* a = arr(c.arg(2 + k));
      if (a && i < a->items.size()) a->items[i] = cols[k];
    }
  }
  c.ret(Value::integer((int64_t)entries.size()));
}

bool isDir(const std::string& p) {
  struct stat st {};
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void fnHbDirExists(Ctx& c) { c.ret(Value::logical(c.arg(1).isString() && isDir(c.arg(1).str()))); }

int resultOf(int r) {
  if (r == 0) {
    setFileError(0);
    return 0;
  }
  setFileErrorFromErrno(errno);
  return rtl::fileError();
}

void fnMakeDir(Ctx& c) {
  if (!c.arg(1).isString()) { setFileError(3); c.ret(Value::integer(3)); return; }
  c.ret(Value::integer(resultOf(mkdir(c.arg(1).str().c_str(), 0777))));
}

void fnDirRemove(Ctx& c) {
  if (!c.arg(1).isString()) { setFileError(3); c.ret(Value::integer(3)); return; }
  c.ret(Value::integer(resultOf(rmdir(c.arg(1).str().c_str()))));
}

void fnDirChange(Ctx& c) {
  if (!c.arg(1).isString()) { setFileError(3); c.ret(Value::integer(3)); return; }
  c.ret(Value::integer(resultOf(chdir(c.arg(1).str().c_str()))));
}

// HB_DIRCREATE / HB_DIRDELETE: as MAKEDIR / DIRREMOVE.
// HB_DIRBUILD( path ): creates every missing level; logical.
void fnHbDirBuild(Ctx& c) {
  if (!c.arg(1).isString() || c.arg(1).str().empty()) { c.ret(Value::logical(false)); return; }
  std::string path = c.arg(1).str();
  for (size_t p = 1; p <= path.size(); ++p) {
    if (p == path.size() || path[p] == '/') {
      std::string part = path.substr(0, p);
      if (!isDir(part) && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        setFileErrorFromErrno(errno);
        c.ret(Value::logical(false));
        return;
      }
    }
  }
  setFileError(0);
  c.ret(Value::logical(isDir(path)));
}

std::string currentDir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return std::string();
  return buf;
}

// CURDIR(): the current folder without its leading separator.
void fnCurDir(Ctx& c) {
  std::string d = currentDir();
  while (!d.empty() && d[0] == '/') d.erase(0, 1);
  c.ret(Value::string(d));
}

// HB_CWD( [ newDir ] ): the current folder with a trailing separator; changes
// it when a folder is given.
void fnHbCwd(Ctx& c) {
  std::string d = currentDir();
  if (d.empty() || d.back() != '/') d += '/';
  if (c.arg(1).isString()) {
    if (chdir(c.arg(1).str().c_str()) == 0) setFileError(0);
    else setFileErrorFromErrno(errno);
  }
  c.ret(Value::string(d));
}

void fnHbCurDrive(Ctx& c) { c.ret(Value::string("")); }

// DISKSPACE( [ drive ] ) and HB_DISKSPACE( [ path ] [, nType ] ): free bytes
// (type 0 free to the user, 1 total, 2 free, 3 used).
void fnDiskSpace(Ctx& c) {
  std::string path = c.arg(1).isString() && !c.arg(1).str().empty() ? c.arg(1).str() : std::string(".");
  struct statvfs vs {};
  if (statvfs(path.c_str(), &vs) != 0) {
    setFileErrorFromErrno(errno);
    c.ret(Value::number(0.0));
    return;
  }
  double bs = (double)vs.f_frsize;
  double v = bs * (double)vs.f_bavail;
  switch (c.arg(2).asInt()) {
    case 1: v = bs * (double)vs.f_blocks; break;
    case 2: v = bs * (double)vs.f_bfree; break;
    case 3: v = bs * (double)(vs.f_blocks - vs.f_bfree); break;
    default: break;
  }
  setFileError(0);
  c.ret(Value::number(v, 0, 0));
}

void fnHbDirTemp(Ctx& c) {
  const char* t = getenv("TMPDIR");
  std::string d = t && *t ? t : "/tmp";
  if (d.back() != '/') d += '/';
  c.ret(Value::string(d));
}

// Recursive listing for HB_DIRSCAN: names relative to the start folder.
void scanInto(const std::string& base, const std::string& rel, const std::string& mask, const std::string& attrs,
              Value& out, int depth) {
  if (depth > 64) return;
  for (auto& e : rtl::searchDirectory(base + rel + "*", attrs + "D")) {
    if (e.name == "." || e.name == "..") continue;
    bool isDir = e.attr.find('D') != std::string::npos;
    bool wantDirs = attrs.find_first_of("Dd") != std::string::npos;
    if (rtl::wildMatch(mask, e.name) && (!isDir || wantDirs)) {
      int32_t jul;
      int ms;
      std::string hms;
      localParts(e.mtime, jul, ms, hms);
      Value row = newArray(5);
      auto& r = arr(row)->items;
      r[0] = Value::string(rel + e.name);
      r[1] = Value::integer(e.size);
      r[2] = Value::date(jul);
      r[3] = Value::string(hms);
      r[4] = Value::string(e.attr);
      arr(out)->items.push_back(std::move(row));
    }
    if (isDir) scanInto(base, rel + e.name + "/", mask, attrs, out, depth + 1);
  }
}

// HB_DIRSCAN( cPath [, cMask ] [, cAttr ] ): DIRECTORY rows of the whole tree.
void fnHbDirScan(Ctx& c) {
  std::string base = c.arg(1).str();
  if (!base.empty() && base.back() != '/') base += '/';
  std::string mask = c.arg(2).isString() && !c.arg(2).str().empty() ? c.arg(2).str() : "*";
  Value out = newArray(0);
  scanInto(base, "", mask, c.arg(3).str(), out, 0);
  c.ret(std::move(out));
}

bool removeTree(const std::string& path, int depth) {
  if (depth > 64) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return unlink(path.c_str()) == 0;
  bool ok = true;
  for (auto& e : rtl::searchDirectory(path + "/*", "DHS"))
    if (e.name != "." && e.name != "..") ok = removeTree(path + "/" + e.name, depth + 1) && ok;
  return rmdir(path.c_str()) == 0 && ok;
}

// HB_DIRREMOVEALL( cDir ): the folder and everything in it.
void fnHbDirRemoveAll(Ctx& c) {
  std::string d = c.arg(1).str();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  bool ok = !d.empty() && d != "/" && isDir(d) && removeTree(d, 0);
  setFileErrorFromErrno(ok ? 0 : errno);
  c.ret(Value::logical(ok));
}

// HB_DIRUNBUILD( cPath ): removes the folders of the path from the deepest
// up, while they are empty.
void fnHbDirUnbuild(Ctx& c) {
  std::string d = c.arg(1).str();
  bool ok = !d.empty();
  while (ok && !d.empty() && d != "/") {
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (rmdir(d.c_str()) != 0) { ok = false; break; }
    size_t p = d.find_last_of('/');
    if (p == std::string::npos) break;
    d.resize(p);
  }
  c.ret(Value::logical(ok));
}

const FuncDef kDirectoryFunctions[] = {
    {"HB_DIRSCAN", fnHbDirScan},    {"HB_DIRREMOVEALL", fnHbDirRemoveAll}, {"HB_DIRUNBUILD", fnHbDirUnbuild},
    {"HB_VFDIRUNBUILD", fnHbDirUnbuild}, {"HB_VFDIRECTORY", fnDirectory}, {"HB_VFDIRSPACE", fnDiskSpace},
    {"DIRECTORY", fnDirectory},     {"HB_DIRECTORY", fnDirectory},   {"ADIR", fnADir},
    {"HB_DIREXISTS", fnHbDirExists}, {"HB_VFDIREXISTS", fnHbDirExists},
    {"MAKEDIR", fnMakeDir},         {"HB_DIRCREATE", fnMakeDir},     {"HB_VFDIRMAKE", fnMakeDir},
    {"DIRREMOVE", fnDirRemove},     {"HB_DIRDELETE", fnDirRemove},   {"HB_VFDIRREMOVE", fnDirRemove},
    {"DIRCHANGE", fnDirChange},     {"HB_DIRBUILD", fnHbDirBuild},   {"HB_VFDIRBUILD", fnHbDirBuild},
    {"CURDIR", fnCurDir},           {"HB_CWD", fnHbCwd},             {"HB_CURDRIVE", fnHbCurDrive},
    {"DISKSPACE", fnDiskSpace},     {"HB_DISKSPACE", fnDiskSpace},   {"HB_DIRTEMP", fnHbDirTemp},
};

}  // namespace
XB_REGISTER("rtl_directory", kDirectoryFunctions);
}  // namespace xb

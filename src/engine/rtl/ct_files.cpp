// CT library file functions: facts about a file (FILESIZE, FILEDATE,
// FILETIME, FILEATTR), whole-file operations (FILECOPY, FILEAPPEND,
// FILEMOVE, RENAMEFILE, DELETEFILE, FILEDELETE with wildcards), folders
// (DIRMAKE, DIRNAME, TRUENAME), texts to and from files (STRFILE, FILESTR),
// TEMPFILE, SETFDATI, SETFATTR and FILESMAX.
//
// Results follow the CT conventions: counts of bytes, 0 for success and a
// negative DOS-style code for failure (-2 file not found, -3 path not found,
// -5 access denied), -1 or an empty value when a file is missing. Nothing
// throws: every file system call reports through an error_code.
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "rtl/ct_support.h"

namespace xb::rtl::ct {
namespace {

namespace fs = std::filesystem;

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The files a name or wildcard pattern names (first match only when `first`).
std::vector<fs::path> matching(const std::string& pattern, bool first) {
  std::vector<fs::path> out;
  if (!hasWildcards(pattern)) {
    std::error_code ec;
    if (fs::exists(pattern, ec)) out.emplace_back(pattern);
    return out;
  }
  fs::path p(pattern);
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string mask = p.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (fnmatch(mask.c_str(), name.c_str(), 0) == 0 && !it->is_directory(ec)) {
      out.push_back(p.has_parent_path() ? it->path() : fs::path(name));
      if (first) break;
    }
  }
  return out;
}

bool statOf(const Ctx& c, struct stat& st) {
  if (!c.arg(1).isString()) return false;
  auto files = matching(c.arg(1).str(), true);
  return !files.empty() && ::stat(files.front().c_str(), &st) == 0;
}

int dosError(const std::error_code& ec) {
  if (!ec) return 0;
  if (ec == std::errc::no_such_file_or_directory) return -2;
  if (ec == std::errc::not_a_directory) return -3;
  if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return -5;
  if (ec == std::errc::file_exists) return -5;
  return -1;
}

void fnFilesize(Ctx& c) {
  struct stat st;
  c.ret(intValue(statOf(c, st) ? (int64_t)st.st_size : -1));
}

void fnFiledate(Ctx& c) {
  struct stat st;
  if (!statOf(c, st)) return c.ret(Value::date(0));
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  c.ret(Value::date(julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)));
}

void fnFiletime(Ctx& c) {
  struct stat st;
  if (!statOf(c, st)) return c.ret(Value::string(""));
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  c.ret(Value::string(buf));
}

// FILEATTR( file ): 1 read-only, 2 hidden (a dot name), 16 folder, 32 archive.
void fnFileattr(Ctx& c) {
  struct stat st;
  if (!statOf(c, st)) return c.ret(intValue(0));
  int a = S_ISDIR(st.st_mode) ? 16 : 32;
  if (access(c.arg(1).str().c_str(), W_OK) != 0) a |= 1;
  std::string name = fs::path(c.arg(1).str()).filename().string();
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= 2;
  c.ret(intValue(a));
}

void fnFiledelete(Ctx& c) {
  bool any = false;
  for (auto& p : matching(strArg(c, 1), false)) {
    std::error_code ec;
    if (fs::remove(p, ec) && !ec) any = true;
  }
  c.ret(Value::logical(any));
}

void fnDeletefile(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(-2));
  std::error_code ec;
  if (!fs::is_regular_file(c.arg(1).str(), ec)) return c.ret(intValue(-2));
  fs::remove(c.arg(1).str(), ec);
  c.ret(intValue(dosError(ec)));
}

void fnRenamefile(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(-2));
  std::error_code ec;
  if (!fs::exists(c.arg(1).str(), ec)) return c.ret(intValue(-2));
  if (fs::exists(c.arg(2).str(), ec)) return c.ret(intValue(-5));
  fs::rename(c.arg(1).str(), c.arg(2).str(), ec);
  c.ret(intValue(dosError(ec)));
}

// FILEMOVE( source, target ): like RENAMEFILE, also across file systems.
void fnFilemove(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(-2));
  std::error_code ec;
  const std::string& from = c.arg(1).str();
  const std::string& to = c.arg(2).str();
  if (!fs::exists(from, ec)) return c.ret(intValue(-2));
  if (fs::exists(to, ec)) return c.ret(intValue(-5));
  fs::rename(from, to, ec);
  if (ec == std::errc::cross_device_link) {
    ec.clear();
    fs::copy_file(from, to, ec);
    if (!ec) fs::remove(from, ec);
  }
  c.ret(intValue(dosError(ec)));
}

// Appends (or writes) the bytes of one file to another; bytes copied.
int64_t copyBytes(const std::string& from, const std::string& to, bool append) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return 0;
  std::ofstream out(to, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out) return 0;
  char buf[65536];
  int64_t total = 0;
  while (in) {
    in.read(buf, sizeof buf);
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    out.write(buf, n);
    if (!out) break;
    total += n;
  }
  return total;
}

void fnFilecopy(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(0));
  c.ret(intValue(copyBytes(c.arg(1).str(), c.arg(2).str(), false)));
}

void fnFileappend(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(0));
  c.ret(intValue(copyBytes(c.arg(1).str(), c.arg(2).str(), true)));
}

void fnDirmake(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(-3));
  std::error_code ec;
  if (fs::exists(c.arg(1).str(), ec)) return c.ret(intValue(-5));
  fs::create_directory(c.arg(1).str(), ec);
  c.ret(intValue(dosError(ec)));
}

void fnDirname(Ctx& c) {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  c.ret(Value::string(ec ? std::string() : p.string()));
}

void fnTruename(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(c.arg(1).str(), ec), ec);
  c.ret(Value::string(ec ? c.arg(1).str() : p.string()));
}

// TEMPFILE( [folder], [extension] ): creates an empty file with a new name.
void fnTempfile(Ctx& c) {
  std::string dir = c.arg(1).isString() && c.arg(1).strLen() ? c.arg(1).str() : std::string(".");
  std::string ext = c.arg(2).isString() ? c.arg(2).str() : std::string();
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  if (dir.back() != '/') dir += '/';
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "%08X", (unsigned)(std::rand() ^ (attempt * 2654435761u)));
    std::string path = dir + name + ext;
    FILE* f = std::fopen(path.c_str(), "wx");
    if (f) {
      std::fclose(f);
      return c.ret(Value::string(path));
    }
  }
  c.ret(Value::string(""));
}

// STRFILE( text, file, [into existing], [offset], [cut after] ): bytes written.
void fnStrfile(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(0));
  const std::string& s = c.arg(1).str();
  const std::string& name = c.arg(2).str();
  bool existing = logArg(c, 3, false);
  std::error_code ec;
  if (!existing || !fs::exists(name, ec)) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(s.data(), (std::streamsize)s.size());
    return c.ret(intValue(out ? (int64_t)s.size() : 0));
  }
  std::fstream f(name, std::ios::binary | std::ios::in | std::ios::out);
  if (!f) return c.ret(intValue(0));
  int64_t size = (int64_t)fs::file_size(name, ec);
  int64_t off = c.arg(4).isNumber() ? std::clamp<int64_t>(intArg(c, 4, 0), 0, size) : size;
  f.seekp(off);
  f.write(s.data(), (std::streamsize)s.size());
  bool ok = (bool)f;
  f.close();
  if (ok && logArg(c, 5, false)) fs::resize_file(name, (uintmax_t)(off + (int64_t)s.size()), ec);
  c.ret(intValue(ok ? (int64_t)s.size() : 0));
}

// FILESTR( file, [length], [offset], [stop at Ctrl-Z] )
void fnFilestr(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::string(""));
  std::ifstream in(c.arg(1).str(), std::ios::binary);
  if (!in) return c.ret(Value::string(""));
  std::error_code ec;
  int64_t size = (int64_t)fs::file_size(c.arg(1).str(), ec);
  if (ec) return c.ret(Value::string(""));
  int64_t off = std::clamp<int64_t>(intArg(c, 3, 0), 0, size);
  int64_t len = c.arg(2).isNumber() ? std::clamp<int64_t>(intArg(c, 2, 0), 0, size - off) : size - off;
  if (tooLong(c, (double)len)) return;
  std::string s((size_t)len, '\0');
  in.seekg(off);
  in.read(s.data(), len);
  s.resize((size_t)in.gcount());
  if (logArg(c, 4, false)) {
    size_t z = s.find('\x1A');
    if (z != std::string::npos) s.resize(z);
  }
  c.ret(Value::string(std::move(s)));
}

// SETFDATI( file, [date], [time] ): sets the modification time.
void fnSetfdati(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(Value::logical(false));
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  if (c.arg(2).isDate() && c.arg(2).u.dt.julian > 0) {
    int y, m, d;
    ymdFromJulian(c.arg(2).u.dt.julian, y, m, d);
    tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d;
  }
  if (c.arg(3).isString()) {
    int h = 0, mi = 0, s = 0;
    std::sscanf(c.arg(3).str().c_str(), "%d:%d:%d", &h, &mi, &s);
    tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
  }
  tm.tm_isdst = -1;
  struct utimbuf times;
  times.actime = times.modtime = std::mktime(&tm);
  c.ret(Value::logical(utime(c.arg(1).str().c_str(), &times) == 0));
}

// SETFATTR( file, attributes ): only read-only (1) has a meaning here.
void fnSetfattr(Ctx& c) {
  if (!c.arg(1).isString()) return c.ret(intValue(-2));
  std::error_code ec;
  if (intArg(c, 2, 0) & 1)
    fs::permissions(c.arg(1).str(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  else
    fs::permissions(c.arg(1).str(), fs::perms::owner_write, fs::perm_options::add, ec);
  c.ret(intValue(dosError(ec)));
}

void fnFilesmax(Ctx& c) { c.ret(intValue((int64_t)sysconf(_SC_OPEN_MAX))); }

const FuncDef kCtFileFunctions[] = {
    {"FILESIZE", fnFilesize},
    {"FILEDATE", fnFiledate},
    {"FILETIME", fnFiletime},
    {"FILEATTR", fnFileattr},
    {"FILEDELETE", fnFiledelete},
    {"DELETEFILE", fnDeletefile},
    {"RENAMEFILE", fnRenamefile},
    {"FILEMOVE", fnFilemove},
    {"FILECOPY", fnFilecopy},
    {"FILEAPPEND", fnFileappend},
    {"DIRMAKE", fnDirmake},
    {"DIRNAME", fnDirname},
    {"TRUENAME", fnTruename},
    {"TEMPFILE", fnTempfile},
    {"STRFILE", fnStrfile},
    {"FILESTR", fnFilestr},
    {"SETFDATI", fnSetfdati},
    {"SETFATTR", fnSetfattr},
    {"FILESMAX", fnFilesmax},
};

}  // namespace

XB_REGISTER("", kCtFileFunctions);

}  // namespace xb::rtl::ct

// CT library file functions: facts about a file (FILESIZE, FILEDATE,
// FILETIME, FILEATTR), whole-file operations (FILECOPY, FILEAPPEND,
// FILEMOVE, RENAMEFILE, DELETEFILE, FILEDELETE with wildcards; a FILECOPY
// left open by a full target goes on with FILECCONT), folders
// (DIRMAKE, DIRNAME, TRUENAME), texts to and from files (STRFILE, FILESTR),
// TEMPFILE, SETFDATI, SETFATTR and FILESMAX.
//
// Results follow the CT conventions: counts of bytes, 0 for success and a
// negative DOS-style code for failure (-2 file not found, -3 path not found,
// -5 access denied), -1 or an empty value when a file is missing. Nothing
// throws: every file system call reports through an error_code.
#include <fcntl.h>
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

// The file that FILESIZE, FILEDATE, FILETIME and FILEATTR ask about: the
// first match of argument 1 or, with no argument, the last FILESEEK match.
bool statOf(const Ctx& c, struct stat& st, std::string* path = nullptr) {
  std::string name;
  if (c.arg(1).isString()) {
    auto files = matching(c.arg(1).str(), true);
    if (files.empty()) return false;
    name = files.front().string();
  } else if (c.arg(1).isNil()) {
    name = lastFileSeekMatch();
    if (name.empty()) return false;
  } else {
    return false;
  }
  if (path) *path = name;
  return ::stat(name.c_str(), &st) == 0;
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
  std::string path;
  if (!statOf(c, st, &path)) return c.ret(intValue(0));
  int a = S_ISDIR(st.st_mode) ? 16 : 32;
  if (access(path.c_str(), W_OK) != 0) a |= 1;
  std::string name = fs::path(path).filename().string();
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

// Appends the bytes of one file to another; bytes copied.
int64_t appendBytes(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return 0;
  std::ofstream out(to, std::ios::binary | std::ios::app);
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

// The copy that FILECOPY leaves open in backup mode when the target fills
// up: FILECCONT goes on into a new target where the last one stopped.
struct PendingCopy {
  int src = -1;
  bool setDateTime = true;   // FILECDATI: targets take the source's time stamp
  struct stat srcStat {};
  void close() {
    if (src >= 0) ::close(src);
    src = -1;
  }
};
PendingCopy& pending() {
  static PendingCopy p;
  return p;
}

// Copies the rest of the pending source into a new file `to`; bytes written.
// A short write (a full disk) stops the copy with the source positioned at
// the first byte not written; the source stays open only in backup mode.
int64_t copyPending(const std::string& to, bool backupMode) {
  PendingCopy& pc = pending();
  // Copying a file onto itself would truncate the source before reading it.
  struct stat tst;
  bool sameFile = ::stat(to.c_str(), &tst) == 0 && tst.st_dev == pc.srcStat.st_dev &&
                  tst.st_ino == pc.srcStat.st_ino;
  int dst = sameFile ? -1 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (dst < 0) {
    pc.close();
    return 0;
  }
  static char buf[65536];
  int64_t total = 0;
  bool done = false;
  for (;;) {
    ssize_t n = ::read(pc.src, buf, sizeof buf);
    if (n <= 0) {
      done = true;
      break;
    }
    ssize_t w = 0;
    while (w < n) {
      ssize_t k = ::write(dst, buf + w, (size_t)(n - w));
      if (k <= 0) break;
      w += k;
    }
    total += w;
    if (w < n) {
      ::lseek(pc.src, (off_t)(w - n), SEEK_CUR);
      break;
    }
  }
  ::close(dst);
  if (pc.setDateTime) {
    struct utimbuf times;
    times.actime = pc.srcStat.st_atime;
    times.modtime = pc.srcStat.st_mtime;
    utime(to.c_str(), &times);
  }
  if (done || !backupMode) pc.close();
  return total;
}

// FILECOPY( source, target, [backup mode] ): bytes copied.
void fnFilecopy(Ctx& c) {
  PendingCopy& pc = pending();
  pc.close();
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(0));
  pc.src = ::open(c.arg(1).str().c_str(), O_RDONLY);
  if (pc.src < 0) return c.ret(intValue(0));
  if (::fstat(pc.src, &pc.srcStat) != 0 || S_ISDIR(pc.srcStat.st_mode)) {
    pc.close();
    return c.ret(intValue(0));
  }
  c.ret(intValue(copyPending(c.arg(2).str(), logArg(c, 3, false))));
}

// FILECCONT( target ): the next part of a copy FILECOPY left open.
void fnFileccont(Ctx& c) {
  if (pending().src < 0 || !c.arg(1).isString()) return c.ret(intValue(0));
  c.ret(intValue(copyPending(c.arg(1).str(), true)));
}

// FILECOPEN(): whether a copy is still open for FILECCONT.
void fnFilecopen(Ctx& c) { c.ret(Value::logical(pending().src >= 0)); }

// FILECCLOSE(): gives up the open copy; .F. when there was none.
void fnFilecclose(Ctx& c) {
  bool open = pending().src >= 0;
  pending().close();
  c.ret(Value::logical(open));
}

// FILECDATI( [lNew] ): whether copies take the source's date and time; the
// previous setting.
void fnFilecdati(Ctx& c) {
  bool old = pending().setDateTime;
  if (c.arg(1).isLogical()) pending().setDateTime = c.arg(1).asBool();
  c.ret(Value::logical(old));
}

void fnFileappend(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) return c.ret(intValue(0));
  c.ret(intValue(appendBytes(c.arg(1).str(), c.arg(2).str())));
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
    {"FILECCONT", fnFileccont},
    {"FILECOPEN", fnFilecopen},
    {"FILECCLOSE", fnFilecclose},
    {"FILECDATI", fnFilecdati},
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

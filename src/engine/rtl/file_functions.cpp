// Low-level file functions: FOPEN, FCREATE, FREAD, FREADSTR, FWRITE, FSEEK,
// FCLOSE, FERASE, FRENAME, FERROR, FILE and their HB_F* relatives, and
// __COPYFILE. Every call sets FERROR.
//
// Handles are the platform's descriptors, but a script can only use the ones
// it opened itself (plus writing to 1 and 2, which go to the terminal's
// standard output and error): it cannot close or read the host's own files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "rtl/file_support.h"
#include "rtl/plain_error.h"
#include "vm/api.h"

namespace xb {
namespace {

using rtl::setFileError;
using rtl::setFileErrorFromErrno;

using rtl::isScriptHandle;

// The handle of argument i when the script may use it; sets FERROR 6 otherwise.
bool handleArg(const Ctx& c, int i, int& fd, bool allowStd = false) {
  if (!c.arg(i).isNumber()) {
    setFileError(6);
    return false;
  }
  fd = (int)c.arg(i).asInt();
  if (isScriptHandle(fd) || (allowStd && fd >= 0 && fd <= 2)) return true;
  setFileError(6);
  return false;
}

int openFlags(int64_t mode) {
  switch (mode & 3) {
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return O_RDONLY;
  }
}

void fnFOpen(Ctx& c) {
  if (!c.arg(1).isString()) {
    setFileError(0);
    rtl::plainArgError(c, 2021);
    return;
  }
  int64_t mode = c.arg(2).isNumber() ? c.arg(2).asInt() : 0;
  int fd = open(c.arg(1).str().c_str(), openFlags(mode) | O_CLOEXEC);
  if (fd < 0) {
    setFileErrorFromErrno(errno);
    c.ret(Value::integer(-1));
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && (mode & 3) == 0) {
    // A folder is not a file a script can read.
    ::close(fd);
    setFileError(5);
    c.ret(Value::integer(-1));
    return;
  }
  rtl::registerHandle(fd);
  setFileError(0);
  c.ret(Value::integer(fd));
}

// FCREATE( name, attr ): created or emptied, opened for reading and writing.
int createFile(const std::string& name, int64_t attr, bool exclusive) {
  mode_t perm = (attr & 1) ? 0444 : 0666;
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int fd = open(name.c_str(), flags, perm);
  if (fd < 0) {
    setFileErrorFromErrno(errno);
    return -1;
  }
  rtl::registerHandle(fd);
  setFileError(0);
  return fd;
}

void fnFCreate(Ctx& c) {
  if (!c.arg(1).isString()) {
    setFileError(0);
    rtl::plainArgError(c, 2021);
    return;
  }
  c.ret(Value::integer(createFile(c.arg(1).str(), c.arg(2).asInt(), false)));
}

// HB_FCREATE( name, attr, flags ): as FCREATE; FO_EXCL (0x400) fails on an
// existing file.
void fnHbFCreate(Ctx& c) {
  if (!c.arg(1).isString()) {
    setFileError(0);
    rtl::plainArgError(c, 2021);
    return;
  }
  c.ret(Value::integer(createFile(c.arg(1).str(), c.arg(2).asInt(), (c.arg(3).asInt() & 0x400) != 0)));
}

void fnFClose(Ctx& c) {
  int fd;
  if (!handleArg(c, 1, fd)) {
    c.ret(Value::logical(false));
    return;
  }
  rtl::releaseHandle(fd);
  int r = ::close(fd);
  setFileErrorFromErrno(r == 0 ? 0 : errno);
  c.ret(Value::logical(r == 0));
}

// Reads up to n bytes; the count read, or -1 after an error.
int64_t readBytes(int fd, char* buf, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd, buf + done, (size_t)(n - done));
    if (r < 0) {
      if (errno == EINTR) continue;
      setFileErrorFromErrno(errno);
      return done ? done : -1;
    }
    if (r == 0) break;
    done += r;
  }
  setFileError(0);
  return done;
}

bool writeAll(int fd, const char* p, size_t n, size_t& written) {
  written = 0;
  while (written < n) {
    ssize_t r = ::write(fd, p + written, n - written);
    if (r < 0) {
      if (errno == EINTR) continue;
      setFileErrorFromErrno(errno);
      return false;
    }
    written += (size_t)r;
  }
  setFileError(0);
  return true;
}

// FREAD( h, @cBuffer, n ): reads into the buffer in place, at most its length.
void fnFRead(Ctx& c) {
  int fd;
  if (!c.isByRef(2) || !c.arg(2).isString() || !handleArg(c, 1, fd)) {
    if (!c.isByRef(2) || !c.arg(2).isString()) setFileError(0);
    c.ret(Value::integer(0));
    return;
  }
  std::string buf = c.arg(2).str();
  int64_t n = (int64_t)buf.size();
  if (c.arg(3).isNumber() && c.arg(3).asInt() < n) n = c.arg(3).asInt();
  if (n < 0) n = 0;
  int64_t got = readBytes(fd, buf.data(), n);
  if (got < 0) got = 0;
  c.store(2, Value::string(std::move(buf)));
  c.ret(Value::integer(got));
}

// Reads n bytes as a new string ("" on error).
std::string readString(int fd, int64_t n) {
  if (n <= 0) return std::string();
  struct stat st {};
  // Do not allocate more than the file can give.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t pos = lseek(fd, 0, SEEK_CUR);
    int64_t left = pos >= 0 ? (int64_t)st.st_size - pos : n;
    if (left < n) n = left < 0 ? 0 : left;
  } else if (n > (1 << 24)) {
    n = 1 << 24;
  }
  std::string s((size_t)n, '\0');
  int64_t got = readBytes(fd, s.data(), n);
  s.resize(got < 0 ? 0 : (size_t)got);
  return s;
}

// FREADSTR( h, n ): text up to the first NUL byte.
void fnFReadStr(Ctx& c) {
  int fd;
  if (!handleArg(c, 1, fd)) {
    c.ret(Value::string(""));
    return;
  }
  std::string s = readString(fd, c.arg(2).asInt());
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  c.ret(Value::string(std::move(s)));
}

// HB_FREADLEN( h, n ): n bytes as they are.
void fnHbFReadLen(Ctx& c) {
  int fd;
  if (!handleArg(c, 1, fd)) {
    c.ret(Value::string(""));
    return;
  }
  c.ret(Value::string(readString(fd, c.arg(2).asInt())));
}

// FWRITE( h, cText, n ): the number of bytes written.
void fnFWrite(Ctx& c) {
  int fd;
  if (!c.arg(2).isString()) {
    setFileError(0);
    c.ret(Value::integer(0));
    return;
  }
  if (!handleArg(c, 1, fd, true)) {
    c.ret(Value::integer(0));
    return;
  }
  const std::string& s = c.arg(2).str();
  size_t n = s.size();
  if (c.arg(3).isNumber()) {
    int64_t want = c.arg(3).asInt();
    n = want < 0 ? 0 : ((size_t)want < n ? (size_t)want : n);
  }
  if (!isScriptHandle(fd) && (fd == 1 || fd == 2)) {
    if (fd == 1) terminal().outStd(std::string_view(s.data(), n));
    else terminal().outErr(std::string_view(s.data(), n));
    setFileError(0);
    c.ret(Value::integer((int64_t)n));
    return;
  }
  size_t written;
  writeAll(fd, s.data(), n, written);
  c.ret(Value::integer((int64_t)written));
}

// FSEEK( h, offset, origin ): the new position.
void fnFSeek(Ctx& c) {
  int fd;
  if (!handleArg(c, 1, fd)) {
    c.ret(Value::integer(0));
    return;
  }
  int whence = SEEK_SET;
  switch (c.arg(3).asInt()) {
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: break;
  }
  off_t r = lseek(fd, (off_t)c.arg(2).asInt(), whence);
  if (r < 0) {
    setFileErrorFromErrno(errno);
    r = lseek(fd, 0, SEEK_CUR);
    c.ret(Value::integer(r < 0 ? 0 : (int64_t)r));
    return;
  }
  setFileError(0);
  c.ret(Value::integer((int64_t)r));
}

void fnHbFEof(Ctx& c) {
  int fd;
  if (!handleArg(c, 1, fd)) {
    c.ret(Value::logical(true));
    return;
  }
  struct stat st {};
  off_t pos = lseek(fd, 0, SEEK_CUR);
  bool eof = fstat(fd, &st) != 0 || pos < 0 || pos >= st.st_size;
  setFileError(0);
  c.ret(Value::logical(eof));
}

void fnHbFCommit(Ctx& c) {
  int fd;
  if (handleArg(c, 1, fd)) setFileErrorFromErrno(fsync(fd) == 0 ? 0 : errno);
}

void fnFError(Ctx& c) {
  int old = rtl::fileError();
  if (c.arg(1).isNumber()) setFileError((int)c.arg(1).asInt());
  c.ret(Value::integer(old));
}

void fnFErase(Ctx& c) {
  if (!c.arg(1).isString()) {
    setFileError(2);
    c.ret(Value::integer(-1));
    return;
  }
  struct stat st {};
  const std::string& name = c.arg(1).str();
  if (stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    setFileError(5);
    c.ret(Value::integer(-1));
    return;
  }
  int r = unlink(name.c_str());
  setFileErrorFromErrno(r == 0 ? 0 : errno);
  c.ret(Value::integer(r == 0 ? 0 : -1));
}

void fnHbFileDelete(Ctx& c) {
  fnFErase(c);
  c.ret(Value::logical(c.result().asInt() == 0));
}

void fnFRename(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) {
    setFileError(2);
    c.ret(Value::integer(-1));
    return;
  }
  int r = rename(c.arg(1).str().c_str(), c.arg(2).str().c_str());
  setFileErrorFromErrno(r == 0 ? 0 : errno);
  c.ret(Value::integer(r == 0 ? 0 : -1));
}

bool isRegularFile(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// FILE( name ): an existing file (not a folder); masks may use wildcards. A
// bare name is also looked for under SET DEFAULT and SET PATH.
bool fileExists(const std::string& name) {
  if (name.empty()) return false;
  std::string dir, base;
  rtl::splitPath(name, dir, base);
  if (rtl::hasWildcards(base)) {
    int keep = rtl::fileError();
    bool found = !rtl::searchDirectory(name, "HS").empty();
    setFileError(keep);
    return found;
  }
  return isRegularFile(name);
}

void fnFile(Ctx& c) {
  if (!c.arg(1).isString()) {
    c.ret(Value::logical(false));
    return;
  }
  const std::string& name = c.arg(1).str();
  bool found = fileExists(name);
  if (!found && !name.empty() && name.find('/') == std::string::npos) {
    std::string paths = settings().defaultPath;
    if (!settings().path.empty()) paths += (paths.empty() ? "" : ";") + settings().path;
    size_t p = 0;
    while (!found && p <= paths.size() && !paths.empty()) {
      size_t q = paths.find_first_of(";,:", p);
      if (q == std::string::npos) q = paths.size();
      std::string d = paths.substr(p, q - p);
      if (!d.empty()) {
        if (d.back() != '/') d += '/';
        found = fileExists(d + name);
      }
      p = q + 1;
    }
  }
  c.ret(Value::logical(found));
}

// HB_FILEEXISTS( name [, @nAttr ] ): an existing file, no wildcards.
void fnHbFileExists(Ctx& c) {
  bool ok = c.arg(1).isString() && isRegularFile(c.arg(1).str());
  if (ok) c.store(2, Value::integer(0x20));
  c.ret(Value::logical(ok));
}

// HB_FNAMEEXISTS( name ): a file or folder of that name.
void fnHbFNameExists(Ctx& c) {
  struct stat st {};
  c.ret(Value::logical(c.arg(1).isString() && stat(c.arg(1).str().c_str(), &st) == 0));
}

void fnHbFSize(Ctx& c) {
  struct stat st {};
  if (!c.arg(1).isString() || stat(c.arg(1).str().c_str(), &st) != 0) {
    setFileErrorFromErrno(errno ? errno : ENOENT);
    c.ret(Value::integer(-1));
    return;
  }
  setFileError(0);
  c.ret(Value::integer((int64_t)st.st_size));
}

// HB_FGETDATETIME( name, @dDate, @cTime ): the modification time.
void fnHbFGetDateTime(Ctx& c) {
  struct stat st {};
  if (!c.arg(1).isString() || stat(c.arg(1).str().c_str(), &st) != 0) {
    setFileErrorFromErrno(errno ? errno : ENOENT);
    c.ret(Value::logical(false));
    return;
  }
  time_t t = st.st_mtime;
  struct tm lt {};
  localtime_r(&t, &lt);
  int32_t jul = julianFromYmd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", lt.tm_hour, lt.tm_min, lt.tm_sec);
  if (c.argc() >= 3) {
    c.store(2, Value::date(jul));
    c.store(3, Value::string(buf));
  } else {
    c.store(2, Value::timestamp(jul, (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) * 1000));
  }
  setFileError(0);
  c.ret(Value::logical(true));
}

// HB_FGETATTR( name, @nAttr ): the attribute bits (0x01 read-only, 0x02
// hidden, 0x10 folder, 0x20 archive).
void fnHbFGetAttr(Ctx& c) {
  struct stat st {};
  if (!c.arg(1).isString() || stat(c.arg(1).str().c_str(), &st) != 0) {
    setFileErrorFromErrno(errno ? errno : ENOENT);
    c.store(2, Value::integer(0));
    c.ret(Value::logical(false));
    return;
  }
  std::string dir, base;
  rtl::splitPath(c.arg(1).str(), dir, base);
  int64_t a = 0;
  if (access(c.arg(1).str().c_str(), W_OK) != 0) a |= 0x01;
  if (!base.empty() && base[0] == '.' && base != "." && base != "..") a |= 0x02;
  a |= S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  c.store(2, Value::integer(a));
  setFileError(0);
  c.ret(Value::logical(true));
}

// Copies a file; false with FERROR set when it fails (`failedSource` tells
// which side failed).
bool copyFile(const std::string& from, const std::string& to, bool& failedSource) {
  failedSource = true;
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    setFileErrorFromErrno(errno);
    return false;
  }
  struct stat st {};
  fstat(in, &st);
  failedSource = false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777 ? st.st_mode & 0777 : 0666);
  if (out < 0) {
    setFileErrorFromErrno(errno);
    ::close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) { setFileErrorFromErrno(errno); ok = false; failedSource = true; }
      break;
    }
    size_t w;
    if (!writeAll(out, buf, (size_t)r, w)) { ok = false; break; }
  }
  ::close(in);
  if (::close(out) != 0 && ok) { setFileErrorFromErrno(errno); ok = false; }
  if (ok) setFileError(0);
  return ok;
}

// __COPYFILE( from, to ): raises an open error (source) or create error
// (target) that can be retried.
void fnCopyFile(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isString()) {
    rtl::plainArgError(c, 2010);
    return;
  }
  for (;;) {
    bool failedSource;
    if (copyFile(c.arg(1).str(), c.arg(2).str(), failedSource)) return;
    ErrorSpec e;
    e.genCode = failedSource ? EG_OPEN : EG_CREATE;
    e.subCode = 2012;
    e.operation = "__COPYFILE";
    e.fileName = failedSource ? c.arg(1).str() : c.arg(2).str();
    e.osCode = rtl::fileError();
    e.canDefault = true;
    e.canRetry = true;
    e.tries = 1;
    Value r = raiseError(e);
    if (requestPending() || !r.asBool()) return;
  }
}

// HB_VFCOPYFILE( from, to ): 0 after a complete copy, -1 otherwise.
void fnHbVfCopyFile(Ctx& c) {
  bool failedSource;
  bool ok = c.arg(1).isString() && c.arg(2).isString() && copyFile(c.arg(1).str(), c.arg(2).str(), failedSource);
  c.ret(Value::integer(ok ? 0 : -1));
}

// Creates and opens a new unique file in dir; -1 on failure.
int tempFile(std::string dir, const std::string& prefix, const std::string& ext, std::string& name) {
  if (dir.empty()) {
    const char* t = getenv("TMPDIR");
    dir = t && *t ? t : "/tmp";
  }
  if (dir.back() != '/') dir += '/';
  name = dir + (prefix.empty() ? std::string("hb") : prefix) + "XXXXXX" + ext;
  int fd = mkstemps(name.data(), (int)ext.size());
  if (fd < 0) {
    setFileErrorFromErrno(errno);
    name.clear();
    return -1;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  rtl::registerHandle(fd);
  setFileError(0);
  return fd;
}

// HB_FTEMPCREATE( [ cDir ], [ cPrefix ], [ nAttr ], [ @cFileName ] )
void fnHbFTempCreate(Ctx& c) {
  std::string name;
  int fd = tempFile(c.arg(1).str(), c.arg(2).str(), "", name);
  c.store(4, Value::string(name));
  c.ret(Value::integer(fd));
}

// HB_FTEMPCREATEEX( [ @cFileName ], [ cDir ], [ cPrefix ], [ cExt ], [ nAttr ] )
void fnHbFTempCreateEx(Ctx& c) {
  std::string name;
  int fd = tempFile(c.arg(2).str(), c.arg(3).str(), c.arg(4).str(), name);
  c.store(1, Value::string(name));
  c.ret(Value::integer(fd));
}

void fnHbFIsDevice(Ctx& c) {
  int fd;
  c.ret(Value::logical(handleArg(c, 1, fd, true) && isatty(fd)));
}

void fnHbGetStdIn(Ctx& c) { c.ret(Value::integer(0)); }
void fnHbGetStdOut(Ctx& c) { c.ret(Value::integer(1)); }
void fnHbGetStdErr(Ctx& c) { c.ret(Value::integer(2)); }
void fnHbOsError(Ctx& c) { c.ret(Value::integer(rtl::osFileError())); }

// HB_FLOCK( h, nStart, nLen [, nMode ] ) / HB_FUNLOCK( h, nStart, nLen ):
// record locks; mode bit 0x01 shared, 0x10 wait.
bool lockRegion(const Ctx& c, short type, bool wait) {
  int fd;
  if (!handleArg(c, 1, fd)) return false;
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)c.arg(2).asInt();
  fl.l_len = (off_t)c.arg(3).asInt();
  bool ok = fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0;
  setFileErrorFromErrno(ok ? 0 : errno);
  return ok;
}
void fnHbFLock(Ctx& c) {
  int64_t mode = c.arg(4).asInt();
  c.ret(Value::logical(lockRegion(c, (mode & 1) ? F_RDLCK : F_WRLCK, (mode & 0x10) != 0)));
}
void fnHbFUnlock(Ctx& c) { c.ret(Value::logical(lockRegion(c, F_UNLCK, false))); }

const FuncDef kFileFunctions[] = {
    {"HB_FTEMPCREATE", fnHbFTempCreate}, {"HB_FTEMPCREATEEX", fnHbFTempCreateEx},
    {"HB_FISDEVICE", fnHbFIsDevice}, {"HB_GETSTDIN", fnHbGetStdIn}, {"HB_GETSTDOUT", fnHbGetStdOut},
    {"HB_GETSTDERR", fnHbGetStdErr}, {"HB_OSERROR", fnHbOsError}, {"HB_FLOCK", fnHbFLock},
    {"HB_FUNLOCK", fnHbFUnlock}, {"HB_VFCOPYFILEEX", fnHbVfCopyFile},
    {"FOPEN", fnFOpen},           {"FCREATE", fnFCreate},         {"HB_FCREATE", fnHbFCreate},
    {"FCLOSE", fnFClose},         {"FREAD", fnFRead},             {"FREADSTR", fnFReadStr},
    {"HB_FREADLEN", fnHbFReadLen}, {"FWRITE", fnFWrite},          {"FSEEK", fnFSeek},
    {"HB_FEOF", fnHbFEof},        {"HB_FCOMMIT", fnHbFCommit},    {"FERROR", fnFError},
    {"FERASE", fnFErase},         {"HB_FILEDELETE", fnHbFileDelete}, {"HB_VFERASE", fnFErase},
    {"FRENAME", fnFRename},       {"HB_VFRENAME", fnFRename},     {"FILE", fnFile},
    {"HB_FILEEXISTS", fnHbFileExists}, {"HB_VFEXISTS", fnHbFileExists},
    {"HB_FNAMEEXISTS", fnHbFNameExists}, {"HB_FSIZE", fnHbFSize},
    {"HB_FGETDATETIME", fnHbFGetDateTime}, {"HB_FGETATTR", fnHbFGetAttr},
    {"__COPYFILE", fnCopyFile},   {"HB_VFCOPYFILE", fnHbVfCopyFile},
};

}  // namespace
XB_REGISTER("rtl_file", kFileFunctions);
}  // namespace xb

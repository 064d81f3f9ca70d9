// The HB_VF* file interface: files as handle values (HB_VFOPEN, HB_VFREAD,
// HB_VFWRITE, HB_VFSEEK...) that close themselves when the last reference
// goes, plus name-based helpers (HB_VFLOAD, HB_VFTIMEGET, HB_VFLINK...).
// Errors set FERROR like the classic file functions.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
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

// Owns the descriptor and closes it when the handle is destroyed; an fd of -1 marks it as closed,
// so the destructor skips it.
struct VFile : NativeObj {
  int fd = -1;
  explicit VFile(int f) : fd(f) {}
  ~VFile() override {
    if (fd >= 0) ::close(fd);
  }
  const char* typeName() const override { return "vfile"; }
};

// Answers -1 and sets file error 6 when the first argument is not a VFile or is already closed;
// every caller tests for a value below zero.
int fdArg(const Ctx& c) {
  VFile* f = nativeOf<VFile>(c.arg(1));
  if (!f || f->fd < 0) {
    setFileError(6);
    return -1;
  }
  return f->fd;
}

// Mode bits: 0/1/2 read/write/both, 0x100 create, 0x200 truncate, 0x400 exclusive create.
void fnOpen(Ctx& c) {
  if (!c.arg(1).isString()) { setFileError(2); return; }
  int64_t m = c.arg(2).isNumber() ? c.arg(2).asInt() : 0;
  // Only the low two bits choose the access mode, so a value of 3 falls back to read-only.
  int flags = (m & 3) == 1 ? O_WRONLY : (m & 3) == 2 ? O_RDWR : O_RDONLY;
  if (m & 0x100) flags |= O_CREAT;
  if (m & 0x200) flags |= O_TRUNC;
  if (m & 0x400) flags |= O_EXCL | O_CREAT;
  // Files are created with 0666 before the umask; O_CLOEXEC keeps the descriptor out of programs
  // started with exec.
  int fd = open(c.arg(1).str().c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) { setFileErrorFromErrno(errno); return; }
  setFileError(0);
  c.ret(pointerValue(new VFile(fd)));
}

void fnClose(Ctx& c) {
  VFile* f = nativeOf<VFile>(c.arg(1));
  if (!f || f->fd < 0) { setFileError(6); c.ret(Value::logical(false)); return; }
  int r = ::close(f->fd);
  // The fd is cleared even when close fails, so later calls see a closed handle and the destructor
  // does not close it again.
  f->fd = -1;
  setFileErrorFromErrno(r == 0 ? 0 : errno);
  c.ret(Value::logical(r == 0));
}

// A non-number gives the default, and a negative count becomes 0.
int64_t countArg(const Ctx& c, int i, int64_t dflt) {
  if (!c.arg(i).isNumber()) return dflt;
  int64_t n = c.arg(i).asInt();
  return n < 0 ? 0 : n;
}

// HB_VFREAD( f, @buf [, n ] ) and HB_VFREADAT( f, @buf, n, offset ).
void readInto(Ctx& c, bool at) {
  int fd = fdArg(c);
  // The buffer must be a string passed by reference; its length caps the read, so with a 10-byte
  // buffer and n of 100, at most 10 bytes are read.
  if (fd < 0 || !c.isByRef(2) || !c.arg(2).isString()) { c.ret(Value::integer(-1)); return; }
  std::string buf = c.arg(2).str();
  int64_t n = countArg(c, 3, (int64_t)buf.size());
  if (n > (int64_t)buf.size()) n = (int64_t)buf.size();
  // The read-at form takes its offset from argument 4 and leaves the file position where it was.
  ssize_t r = at ? pread(fd, buf.data(), (size_t)n, (off_t)c.arg(4).asInt()) : ::read(fd, buf.data(), (size_t)n);
  if (r < 0) { setFileErrorFromErrno(errno); c.ret(Value::integer(-1)); return; }
  setFileError(0);
  // The whole buffer is stored back; bytes past r keep their old contents.
  c.store(2, Value::string(std::move(buf)));
  c.ret(Value::integer(r));
}
void fnRead(Ctx& c) { readInto(c, false); }
void fnReadAt(Ctx& c) { readInto(c, true); }

void fnReadLen(Ctx& c) {
  int fd = fdArg(c);
  int64_t n = countArg(c, 2, 0);
  if (fd < 0 || n == 0) { c.ret(Value::string("")); return; }
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t pos = lseek(fd, 0, SEEK_CUR);
    // For regular files n is cut to the bytes left after the current position: a size of 100 at
    // position 90 with n of 50 reads 10. Other files are capped at 1<<24, which is 16777216 bytes.
    if (pos >= 0 && n > (int64_t)st.st_size - pos) n = (int64_t)st.st_size - pos;
  } else if (n > (1 << 24)) {
    n = 1 << 24;
  }
  // A position past the end makes n negative, and that becomes an empty read.
  std::string s((size_t)(n < 0 ? 0 : n), '\0');
  // A single read call, which may return fewer bytes than asked for.
  ssize_t r = ::read(fd, s.data(), s.size());
  s.resize(r < 0 ? 0 : (size_t)r);
  setFileErrorFromErrno(r < 0 ? errno : 0);
  c.ret(Value::string(std::move(s)));
}

void writeFrom(Ctx& c, bool at) {
  int fd = fdArg(c);
  if (fd < 0 || !c.arg(2).isString()) { c.ret(Value::integer(-1)); return; }
  const std::string& s = c.arg(2).str();
  int64_t n = countArg(c, 3, (int64_t)s.size());
  if (n > (int64_t)s.size()) n = (int64_t)s.size();
  ssize_t r = at ? pwrite(fd, s.data(), (size_t)n, (off_t)c.arg(4).asInt()) : ::write(fd, s.data(), (size_t)n);
  setFileErrorFromErrno(r < 0 ? errno : 0);
  c.ret(Value::integer(r < 0 ? -1 : r));
}
void fnWrite(Ctx& c) { writeFrom(c, false); }
void fnWriteAt(Ctx& c) { writeFrom(c, true); }

void fnSeek(Ctx& c) {
  int fd = fdArg(c);
  if (fd < 0) { c.ret(Value::integer(-1)); return; }
  int64_t w = c.arg(3).asInt();
  // A whence of 1 means from the current position, 2 means from the end, and anything else means
  // from the start; the answer is the new position or -1.
  off_t r = lseek(fd, (off_t)c.arg(2).asInt(), w == 1 ? SEEK_CUR : w == 2 ? SEEK_END : SEEK_SET);
  setFileErrorFromErrno(r < 0 ? errno : 0);
  c.ret(Value::integer((int64_t)r));
}

void fnTrunc(Ctx& c) {
  int fd = fdArg(c);
  if (fd < 0) { c.ret(Value::logical(false)); return; }
  // Without a length argument the file is cut at the current position.
  off_t at = c.arg(2).isNumber() ? (off_t)c.arg(2).asInt() : lseek(fd, 0, SEEK_CUR);
  int r = ftruncate(fd, at);
  setFileErrorFromErrno(r == 0 ? 0 : errno);
  c.ret(Value::logical(r == 0));
}

// HB_VFSIZE( f | name )
void fnSize(Ctx& c) {
  struct stat st {};
  int r;
  if (c.arg(1).isString()) r = stat(c.arg(1).str().c_str(), &st);
  else {
    int fd = fdArg(c);
    r = fd < 0 ? -1 : fstat(fd, &st);
  }
  // When errno holds no code, EBADF is reported instead.
  setFileErrorFromErrno(r == 0 ? 0 : (errno ? errno : EBADF));
  c.ret(Value::integer(r == 0 ? (int64_t)st.st_size : -1));
}

void fnEof(Ctx& c) {
  int fd = fdArg(c);
  struct stat st {};
  off_t pos = fd < 0 ? -1 : lseek(fd, 0, SEEK_CUR);
  // True for a bad handle, a failed stat or seek, or a position at or past the size.
  c.ret(Value::logical(fd < 0 || fstat(fd, &st) != 0 || pos < 0 || pos >= st.st_size));
}

void fnCommit(Ctx& c) {
  int fd = fdArg(c);
  // Only FERROR is set; no value is returned.
  if (fd >= 0) setFileErrorFromErrno(fsync(fd) == 0 ? 0 : errno);
}

void fnHandle(Ctx& c) { c.ret(Value::integer(fdArg(c))); }

// HB_VFLOCK( f, start, len [, flags ] ): flags bit 0x10 shared, 0x100 wait.
bool lockRange(int fd, int64_t start, int64_t len, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)start;
  fl.l_len = (off_t)len;
  // With wait, F_SETLKW blocks until the range is free; F_SETLK returns at once.
  return fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0;
}
void fnLock(Ctx& c) {
  int fd = fdArg(c);
  int64_t fl = c.arg(4).asInt();
  // Bit 0x10 picks a shared read lock, otherwise a write lock is used; the request is made without
  // waiting.
  bool ok = fd >= 0 && lockRange(fd, c.arg(2).asInt(), c.arg(3).asInt(), (fl & 0x10) ? F_RDLCK : F_WRLCK, false);
  c.ret(Value::logical(ok));
}
void fnUnlock(Ctx& c) {
  int fd = fdArg(c);
  c.ret(Value::logical(fd >= 0 && lockRange(fd, c.arg(2).asInt(), c.arg(3).asInt(), F_UNLCK, false)));
}
// HB_VFLOCKTEST( f, start, len ): the process holding a conflicting lock, 0 for none.
void fnLockTest(Ctx& c) {
  int fd = fdArg(c);
  if (fd < 0) { c.ret(Value::integer(-1)); return; }
  struct flock fl {};
  // Asking with a write lock reports any lock held by another process; F_GETLK sets l_type to
  // F_UNLCK when there is none.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)c.arg(2).asInt();
  fl.l_len = (off_t)c.arg(3).asInt();
  if (fcntl(fd, F_GETLK, &fl) != 0) { c.ret(Value::integer(-1)); return; }
  c.ret(Value::integer(fl.l_type == F_UNLCK ? 0 : fl.l_pid));
}

// HB_VFLOAD( name [, nMaxSize ] ): the whole file, nil when it cannot be read.
void fnLoad(Ctx& c) {
  if (!c.arg(1).isString()) return;
  int fd = open(c.arg(1).str().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) { setFileErrorFromErrno(errno); return; }
  // A missing or non-positive limit means no limit.
  int64_t max = c.arg(2).isNumber() && c.arg(2).asInt() > 0 ? c.arg(2).asInt() : INT64_MAX;
  std::string s;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    // EINTR is retried; any other error ends the loop, and the bytes read so far are returned.
    if (r <= 0) break;
    s.append(buf, (size_t)r);
    // The text is cut back to exactly max bytes.
    if ((int64_t)s.size() >= max) { s.resize((size_t)max); break; }
  }
  ::close(fd);
  setFileError(0);
  c.ret(Value::string(std::move(s)));
}

void fnAttrGet(Ctx& c) {
  struct stat st {};
  if (!c.arg(1).isString() || stat(c.arg(1).str().c_str(), &st) != 0) {
    setFileErrorFromErrno(errno ? errno : ENOENT);
    c.ret(Value::logical(false));
    return;
  }
  // 0x10 marks a directory and 0x20 any other entry; 0x01 is added when this process may not write
  // to it.
  int64_t a = S_ISDIR(st.st_mode) ? 0x10 : 0x20;
  if (access(c.arg(1).str().c_str(), W_OK) != 0) a |= 0x01;
  c.store(2, Value::integer(a));
  c.ret(Value::logical(true));
}

// HB_VFATTRSET( name, nAttr ): only read-only (0x01) has a meaning here.
void fnAttrSet(Ctx& c) {
  struct stat st {};
  if (!c.arg(1).isString() || stat(c.arg(1).str().c_str(), &st) != 0) { c.ret(Value::logical(false)); return; }
  mode_t m = st.st_mode & 07777;
  // Setting read-only clears every write bit; clearing it adds back only the owner's write bit.
  m = (c.arg(2).asInt() & 1) ? (m & ~(mode_t)0222) : (m | S_IWUSR);
  c.ret(Value::logical(chmod(c.arg(1).str().c_str(), m) == 0));
}

void fnTimeGet(Ctx& c) {
  struct stat st {};
  if (!c.arg(1).isString() || stat(c.arg(1).str().c_str(), &st) != 0) { c.ret(Value::logical(false)); return; }
  time_t t = st.st_mtime;
  struct tm lt {};
  localtime_r(&t, &lt);
  int32_t jul = julianFromYmd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  // The timestamp is the local modification time, to whole seconds.
  c.store(2, Value::timestamp(jul, (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) * 1000));
  c.ret(Value::logical(true));
}

// HB_VFTIMESET( name, tDateTime ): the modification time (local time).
void fnTimeSet(Ctx& c) {
  if (!c.arg(1).isString() || !c.arg(2).isDateTime()) { c.ret(Value::logical(false)); return; }
  int y, m, d;
  ymdFromJulian(c.arg(2).u.dt.julian, y, m, d);
  int ms = c.arg(2).isTimestamp() ? c.arg(2).u.dt.ms : 0;
  struct tm lt {};
  lt.tm_year = y - 1900;
  lt.tm_mon = m - 1;
  lt.tm_mday = d;
  lt.tm_hour = ms / 3600000;
  lt.tm_min = ms / 60000 % 60;
  lt.tm_sec = ms / 1000 % 60;
  // -1 lets mktime decide whether daylight saving applies.
  lt.tm_isdst = -1;
  struct timeval tv[2] {};
  // Access and modification times are both set to the same second, and the milliseconds are
  // dropped.
  tv[0].tv_sec = tv[1].tv_sec = mktime(&lt);
  c.ret(Value::logical(utimes(c.arg(1).str().c_str(), tv) == 0));
}

void fnMoveFile(Ctx& c) {
  int r = c.arg(1).isString() && c.arg(2).isString() ? rename(c.arg(1).str().c_str(), c.arg(2).str().c_str()) : -1;
  setFileErrorFromErrno(r == 0 ? 0 : errno);
  c.ret(Value::integer(r == 0 ? 0 : -1));
}

void fnLink(Ctx& c) {
  bool ok = c.arg(1).isString() && c.arg(2).isString() && link(c.arg(1).str().c_str(), c.arg(2).str().c_str()) == 0;
  setFileErrorFromErrno(ok ? 0 : errno);
  c.ret(Value::logical(ok));
}
void fnLinkSym(Ctx& c) {
  bool ok = c.arg(1).isString() && c.arg(2).isString() && symlink(c.arg(1).str().c_str(), c.arg(2).str().c_str()) == 0;
  setFileErrorFromErrno(ok ? 0 : errno);
  c.ret(Value::logical(ok));
}
void fnLinkRead(Ctx& c) {
  char buf[PATH_MAX];
  // readlink does not end the text with a terminator, so only the n bytes it returns are used; a
  // failure or a non-string name gives an empty string.
  ssize_t n = c.arg(1).isString() ? readlink(c.arg(1).str().c_str(), buf, sizeof buf - 1) : -1;
  c.ret(Value::string(n > 0 ? std::string(buf, (size_t)n) : std::string()));
}

// HB_VFTEMPFILE( @cName [, cDir ] [, cPrefix ] [, cExt ] ): a new empty file
// opened for reading and writing.
void fnTempFile(Ctx& c) {
  // The directory defaults to /tmp, and a slash is appended when it is missing.
  std::string dir = c.arg(2).isString() && !c.arg(2).str().empty() ? c.arg(2).str() : "/tmp";
  if (dir.back() != '/') dir += '/';
  std::string ext = c.arg(4).str();
  // The default prefix is "hb": dir "/tmp" with ext ".txt" gives /tmp/hbXXXXXX.txt, and mkstemps
  // replaces the six X's while keeping the ext-long suffix.
  std::string tmpl = dir + (c.arg(3).isString() ? c.arg(3).str() : std::string("hb")) + "XXXXXX" + ext;
  int fd = mkstemps(tmpl.data(), (int)ext.size());
  if (fd < 0) { setFileErrorFromErrno(errno); return; }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  setFileError(0);
  // The actual name is stored in the by-reference first argument.
  c.store(1, Value::string(tmpl));
  c.ret(pointerValue(new VFile(fd)));
}

void fnTrue(Ctx& c) { c.ret(Value::logical(true)); }
// Accepts any arguments and does nothing.
void fnNothing(Ctx& c) {}
void fnNameExists(Ctx& c) {
  struct stat st {};
  c.ret(Value::logical(c.arg(1).isString() && stat(c.arg(1).str().c_str(), &st) == 0));
}

// HB_VFFLUSH shares the commit code, and the HB_F* names reuse the matching HB_VF* functions.
const FuncDef kVFileFunctions[] = {
    {"HB_VFOPEN", fnOpen},        {"HB_VFCLOSE", fnClose},       {"HB_VFREAD", fnRead},
    {"HB_VFREADAT", fnReadAt},    {"HB_VFREADLEN", fnReadLen},   {"HB_VFWRITE", fnWrite},
    {"HB_VFWRITEAT", fnWriteAt},  {"HB_VFSEEK", fnSeek},         {"HB_VFTRUNC", fnTrunc},
    {"HB_VFSIZE", fnSize},        {"HB_VFEOF", fnEof},           {"HB_VFCOMMIT", fnCommit},
    {"HB_VFFLUSH", fnCommit},     {"HB_VFHANDLE", fnHandle},     {"HB_VFLOCK", fnLock},
    {"HB_VFUNLOCK", fnUnlock},    {"HB_VFLOCKTEST", fnLockTest}, {"HB_VFLOAD", fnLoad},
    {"HB_VFATTRGET", fnAttrGet},  {"HB_VFATTRSET", fnAttrSet},   {"HB_VFTIMEGET", fnTimeGet},
    {"HB_VFTIMESET", fnTimeSet},  {"HB_VFMOVEFILE", fnMoveFile}, {"HB_VFLINK", fnLink},
    {"HB_VFLINKSYM", fnLinkSym},  {"HB_VFLINKREAD", fnLinkRead}, {"HB_VFTEMPFILE", fnTempFile},
    {"HB_VFISLOCAL", fnTrue},     {"HB_VFCONFIG", fnNothing},    {"HB_VFNAMEEXISTS", fnNameExists},
    {"HB_FSETATTR", fnAttrSet},   {"HB_FLINK", fnLink},          {"HB_FLINKSYM", fnLinkSym},
    {"HB_FLINKREAD", fnLinkRead},
};

}  // namespace
XB_REGISTER("rtl_vfile", kVFileFunctions);
}  // namespace xb

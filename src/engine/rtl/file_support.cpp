/*
 * Keeps process-wide file state: the last DOS-style error code with the raw errno behind it, and
 * the set of descriptors scripts opened. dosError turns errno into those codes, and
 * setFileErrorFromErrno records both values. searchDirectory splits the pattern with splitPath,
 * reads the folder, filters names with wildMatch and then by the attribute letters asked for, and
 * builds each entry's attribute string. It sets the error from errno and returns nothing when the
 * folder cannot be opened, and clears the error otherwise.
 */
#include "rtl/file_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

namespace xb::rtl {

namespace {
int g_fileError = 0;
int g_osError = 0;

char fold(char c, bool ignoreCase) {
  return ignoreCase && c >= 'a' && c <= 'z' ? char(c - 32) : c;
}
}  // namespace

// A function-local static builds the one set on first use; register, check and release all share
// it.
std::set<int>& handles() {
  static std::set<int> s;
  return s;
}

void registerHandle(int fd) { handles().insert(fd); }
bool isScriptHandle(int fd) { return handles().count(fd) != 0; }
void releaseHandle(int fd) { handles().erase(fd); }

int fileError() { return g_fileError; }
void setFileError(int code) { g_fileError = code; }

int dosError(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EINVAL: return 87;
    case EXDEV: return 17;
    case EEXIST: return 80;
    case ENOTEMPTY: return 145;
    case ENOSPC: return 112;
    case EAGAIN: return 33;
    // Codes without a DOS counterpart pass through as the errno number itself.
    default: return err;
  }
}

void setFileErrorFromErrno(int err) {
  g_fileError = dosError(err);
  g_osError = err;
}
int osFileError() { return g_osError; }

bool wildMatch(std::string_view mask, std::string_view text, bool ignoreCase) {
  // Iterative match with backtracking to the last "*".
  size_t m = 0, t = 0, starM = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starT = t;
    } else if (m < mask.size() && (mask[m] == '?' || fold(mask[m], ignoreCase) == fold(text[t], ignoreCase))) {
      ++m;
      ++t;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool hasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

void splitPath(std::string_view path, std::string& dir, std::string& name) {
  size_t p = path.find_last_of('/');
  if (p == std::string_view::npos) {
    dir.clear();
    name = std::string(path);
  } else {
    dir = std::string(path.substr(0, p + 1));
    name = std::string(path.substr(p + 1));
  }
}

std::vector<DirEntry> searchDirectory(const std::string& pattern, const std::string& attrs) {
  bool wantD = false, wantH = false, wantS = false;
  for (char ch : attrs) {
    char u = fold(ch, true);
    wantD |= u == 'D';
    wantH |= u == 'H';
    wantS |= u == 'S';
  }
  std::string dir, mask;
  splitPath(pattern, dir, mask);
  // A pattern ending in "/" leaves the mask empty, which lists the whole folder.
  if (mask.empty()) mask = "*";
  std::string folder = dir.empty() ? "." : dir;
  std::vector<DirEntry> out;
  DIR* d = opendir(folder.c_str());
  if (!d) {
    setFileErrorFromErrno(errno);
    return out;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (!wildMatch(mask, name)) continue;
    std::string full = (dir.empty() ? std::string() : dir) + name;
    struct stat st {};
    // stat follows links; the lstat fallback still lists links whose target is gone.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    bool hidden = name[0] == '.' && name != "." && name != "..";
    // Anything that is not a folder, regular file or link, such as a device or socket, counts as
    // system.
    bool system = !isDir && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
    if ((isDir && !wantD) || (hidden && !wantH) || (system && !wantS)) continue;
    DirEntry de;
    de.name = name;
    de.size = isDir ? (int64_t)st.st_size : (int64_t)st.st_size;
    de.mtime = (int64_t)st.st_mtime;
    // Read-only means this process may not write it (mode bits alone would
    // call every folder of a root-run process writable or not by accident).
    if (access(full.c_str(), W_OK) != 0) de.attr += 'R';
    if (hidden) de.attr += 'H';
    if (system) de.attr += 'S';
    if (!isDir && !system) de.attr += 'A';
    if (isDir) de.attr += 'D';
    out.push_back(std::move(de));
  }
  closedir(d);
  // After a readable folder, an empty result means no match, not a failure.
  setFileError(0);
  return out;
}

}  // namespace xb::rtl

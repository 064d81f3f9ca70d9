// The document file form: the text as plain bytes, then one end-of-file byte
// 0x1A when the whole text was written; on reading one trailing 0x1A is
// dropped. Line ends are never converted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "editor/editor.h"
#include "hostapi/hostapi.h"

namespace xb::app {

bool fileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

std::optional<std::string> readDocument(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  std::fclose(f);
  if (!data.empty() && data.back() == '\x1A') data.pop_back();
  return data;
}

static bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

bool writeDocument(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool whole = writeAll(fd, text.data(), text.size());
  if (whole) whole = writeAll(fd, "\x1A", 1);
  return ::close(fd) == 0 && whole;
}

bool saveDocument(const std::string& path, const std::string& text) {
  std::filesystem::path target(path);
  std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
  std::string temp = dir + "/.lksave-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, text.data(), text.size()) && writeAll(fd, "\x1A", 1) && ::fsync(fd) == 0;
  // The new file takes the old one's permissions, or those of a newly created file.
  struct stat old {};
  mode_t mode;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ok = ::fchmod(fd, mode) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::string newFileTemplate() {
  const char* lines[] = {
      "#include \"Lumenkite.ch\"", "", "function Main()", "", "   local oDlg", "",
      "   DEFINE DIALOG oDlg", "", "   ACTIVATE DIALOG oDlg CENTERED", "", "return nil",
  };
  std::string out;
  for (const char* l : lines) {
    if (!out.empty() || l != lines[0]) out += eol();
    out += l;
  }
  return out;
}

}  // namespace xb::app

/*
 * Reads and writes whole index files and lets a new image reuse pages of the previous one.
 * readWholeFile sizes its buffer from fstat and reads until end of file. writeWholeFile writes a
 * temporary file beside the target and renames it over the target. patchWholeFile compares old and
 * new bytes in 512-byte blocks past the header, writes only the runs that differ, zeroes the mark
 * before its first write and writes the header last. keptLeaves counts how many leading leaves of
 * a LeafLayout still hold, and keepLeaves copies their bookkeeping into a fresh layout.
 */
#include "index_file_io.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xb::rdd {

bool readWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    return false;
  }
  // The fstat size is only a starting length: if the file shrinks during the read, the result is
  // cut to the bytes got, and if it grows, reading still stops at this length.
  out.resize((size_t)st.st_size);
  size_t got = 0;
  while (got < out.size()) {
    ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    // End of file or a non-EINTR error ends the loop, and the function still returns true with
    // whatever was read.
    if (r <= 0) break;
    got += (size_t)r;
  }
  out.resize(got);
  ::close(fd);
  return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes) {
  // The temporary file sits beside the target, so rename replaces the target in one step.
  std::string tmp = path + ".~tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC is reported for it, and the partial
      // temporary file is removed.
      int e = w < 0 ? errno : ENOSPC;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = e;
      return false;
    }
    done += (size_t)w;
  }
  // close can report a deferred write error, so it is checked before rename makes the new content
  // visible.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return false;
  }
  return true;
}

namespace {

bool writeAt(int fd, const char* p, size_t n, off_t at) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= (size_t)w;
    at += w;
  }
  return true;
}

}  // namespace

bool patchWholeFile(const std::string& path, const std::string& old, const std::string& bytes, size_t headLen,
                    size_t markAt, size_t markLen) {
  constexpr size_t kBlock = 512;
  // A header longer than the new content, or a mark that reaches past the header, is refused
  // before the file is opened.
  if (headLen > bytes.size() || markAt + markLen > headLen) {
    errno = EINVAL;
    return false;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  auto fail = [&] {
    int e = errno;
    ::close(fd);
    errno = e;
    return false;
  };
  const std::string zeros(markLen, '\0');
  bool marked = false;
  // Blocks are counted from headLen; for example, with headLen 512 and 1300 new bytes the blocks
  // are 512-1023 and 1024-1299.
  for (size_t at = headLen; at < bytes.size();) {
    size_t n = std::min(kBlock, bytes.size() - at);
    // A block that reaches past the old content counts as changed, so any growth of the file gets
    // written.
    if (at + n <= old.size() && old.compare(at, n, bytes, at, n) == 0) {
      at += n;
      continue;
    }
    // A run of changed blocks goes out in one write.
    size_t end = at + n;
    while (end < bytes.size()) {
      size_t m = std::min(kBlock, bytes.size() - end);
      if (end + m <= old.size() && old.compare(end, m, bytes, end, m) == 0) break;
      end += m;
    }
    // The mark is zeroed once, before the first body write, and marked stays true so that later
    // runs skip it.
    if (!marked && !(marked = writeAt(fd, zeros.data(), markLen, (off_t)markAt))) return fail();
    if (!writeAt(fd, bytes.data() + at, end - at, (off_t)at)) return fail();
    at = end;
  }
  // Shorter content must cut the file, and the mark goes first here too, in case no block
  // differed.
  if (bytes.size() < old.size()) {
    if (!marked && !(marked = writeAt(fd, zeros.data(), markLen, (off_t)markAt))) return fail();
    if (::ftruncate(fd, (off_t)bytes.size()) != 0) return fail();
  }
  // The full header goes last, and with it the mark's bytes come back.
  if (!writeAt(fd, bytes.data(), headLen, 0)) return fail();
  return ::close(fd) == 0;
}

size_t keptLeaves(const LeafLayout* layout, const std::string* previous, const KeyList& keys, uint32_t base,
                  size_t pageSize, bool sameForm) {
  // Pages are reused only for a layout built from this very KeyList, at the same base, in the same
  // entry form, with at least two leaves.
  if (!layout || !previous || layout->owner != &keys || layout->base != base || !sameForm ||
      layout->starts.size() <= 1)
    return 0;
  // Leaf i is kept when leaf i+1 starts below the first changed position p. Example: starts {0,
  // 40, 80, 120} and p 85 give lower_bound over {40, 80, 120} at 120, which is index 2, so leaves
  // 0 and 1 are kept.
  size_t p = keys.unchangedBelow();
  size_t keep = (size_t)(std::lower_bound(layout->starts.begin() + 1, layout->starts.end(), p) -
                         (layout->starts.begin() + 1));
  // The kept pages must lie inside the previous image, and each kept leaf needs its recorded last
  // key; otherwise nothing is reused.
  if ((size_t)base + keep * pageSize > previous->size() || layout->lastKeys.size() < keep) return 0;
  return keep;
}

void keepLeaves(const LeafLayout& layout, size_t keep, LeafLayout& fresh) {
  // Entries are appended, so indexes in fresh line up with those in layout only when fresh starts
  // empty.
  for (size_t i = 0; i < keep; ++i) {
    fresh.starts.push_back(layout.starts[i]);
    fresh.lastKeys.push_back(layout.lastKeys[i]);
    fresh.lastRecs.push_back(layout.lastRecs[i]);
  }
}

}  // namespace xb::rdd

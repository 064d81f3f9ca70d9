// Shared ground of the file, folder and memo-file functions: the FERROR code
// of the last file operation (DOS-style numbers, as scripts expect them), the
// wildcard matcher of file masks, and the directory search behind DIRECTORY,
// ADIR and FILE.
//
// Directory search: a pattern is a folder part and a mask; a pattern that ends
// in a separator lists everything in that folder. Entries whose names start
// with "." (other than "." and "..") are hidden; folders, hidden and system
// entries are only listed when their attribute letter is asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

namespace xb::rtl {

int fileError();
void setFileError(int code);
// errno -> the DOS-style code FERROR() reports.
int dosError(int err);
// Sets FERROR from errno (0 when err is 0).
void setFileErrorFromErrno(int err);
// The platform's own code of the last failed file operation (HB_OSERROR).
int osFileError();

// Descriptors that scripts opened (FOPEN, FCREATE, process pipes): only
// these may be read, written or closed by handle.
void registerHandle(int fd);
bool isScriptHandle(int fd);
void releaseHandle(int fd);

// Wildcard match of a file mask: "*" any run, "?" any one character.
bool wildMatch(std::string_view mask, std::string_view text, bool ignoreCase = false);
bool hasWildcards(std::string_view s);

struct DirEntry {
  std::string name;
  int64_t size = 0;
  int64_t mtime = 0;      // seconds since the epoch
  std::string attr;       // "R", "H", "S", "A", "D" in this order
};
// Entries that the pattern matches, filtered by the attribute letters asked
// for ("D", "H", "S"; any letter case; others ignored), in the platform's order.
std::vector<DirEntry> searchDirectory(const std::string& pattern, const std::string& attrs);

// Splits a path at its last separator: folder part (with the separator) and name.
void splitPath(std::string_view path, std::string& dir, std::string& name);

}  // namespace xb::rtl

// DIRECTORY and FILE on a real folder with hidden entries, a sub-folder and a
// file without extension: masks, attribute filters and the row layout.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

namespace {

// Builds a temporary tree with a sub-folder holding one file, a hidden folder, two .txt files (one
// of them empty), a file without extension, and a hidden dot file. The destructor removes exactly
// those entries.
struct Folder {
  std::string path;
  Folder() {
    char tmpl[] = "/tmp/rtlb_dir_XXXXXX";
    path = mkdtemp(tmpl);
    mkdir((path + "/sub").c_str(), 0777);
    mkdir((path + "/.hid").c_str(), 0777);
    // Each ofstream temporary is written and closed at the end of its statement.
    for (auto [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"a.txt", "12345"}, {"bb.txt", ""}, {"noext", "n"}, {".dot", "d"}, {"sub/in.txt", "inner"}})
      std::ofstream(path + "/" + name) << text;
  }
  ~Folder() {
    // Files are removed first because rmdir only removes empty directories.
    for (const char* n : {"sub/in.txt", "a.txt", "bb.txt", "noext", ".dot"}) unlink((path + "/" + n).c_str());
    rmdir((path + "/sub").c_str());
    rmdir((path + "/.hid").c_str());
    rmdir(path.c_str());
  }
};

// Sorted "name:attr" of a listing.
std::string listing(const Value& rows) {
  // Column 0 of each row is the name and column 4 is the attribute text.
  std::vector<std::pair<std::string, std::string>> names;
  for (const Value& r : xb::arr(rows)->items)
    names.emplace_back(xb::arr(r)->items[0].str(), xb::arr(r)->items[4].str());
  // Sorting makes the result independent of the order in which the directory is read.
  std::sort(names.begin(), names.end());
  std::string s;
  for (auto& n : names) s += (s.empty() ? "" : " ") + n.first + ":" + n.second;
  return s;
}

}  // namespace

TEST(RtlbDirectory, MasksAndAttributeFilters) {
  Folder f;
  std::string p = f.path + "/";
  // Without attributes, only visible files are listed. '*.*' needs a dot, so noext appears only
  // with '*'. D adds ".", ".." and sub-folders, H adds dot entries marked H, and lowercase letters
  // work too. A folder path without a trailing slash lists the folder itself only when D is given,
  // and with a slash it lists the contents.
  struct Case { std::string pattern, attrs, expect; } cases[] = {
      {p + "*.*", "", "a.txt:A bb.txt:A"},
      {p + "*", "", "a.txt:A bb.txt:A noext:A"},
      {p + "?.txt", "", "a.txt:A"},
      {p + "*.*", "D", ".:D ..:D a.txt:A bb.txt:A"},
      {p + "*.*", "H", ".dot:HA a.txt:A bb.txt:A"},
      {p + "*.*", "dhs", ".:D ..:D .dot:HA .hid:HD a.txt:A bb.txt:A"},
      {p + "*", "D", ".:D ..:D a.txt:A bb.txt:A noext:A sub:D"},
      {f.path + "/sub", "DHS", "sub:D"},
      {f.path + "/sub", "", ""},
      {f.path + "/sub/", "DHS", ".:D ..:D in.txt:A"},
      {f.path + "/nothere", "DHS", ""},
      {f.path + "/nothere/*.*", "D", ""},
  };
  for (auto& k : cases) EXPECT_EQ(listing(call("DIRECTORY", {S(k.pattern), S(k.attrs)})), k.expect) << k.pattern << " " << k.attrs;
}

TEST(RtlbDirectory, RowLayoutAndFileTests) {
  Folder f;
  Value rows = call("DIRECTORY", {S(f.path + "/a.txt")});
  ASSERT_EQ(xb::arr(rows)->items.size(), 1u);
  const auto& r = xb::arr(xb::arr(rows)->items[0])->items;
  // Each row has five columns, and a.txt holds five bytes.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[1].asInt(), 5);
  EXPECT_TRUE(r[2].isDate());
  EXPECT_GT(r[2].u.dt.julian, 2400000);
  // The time column is eight characters long, with a colon after the first two.
  ASSERT_EQ(r[3].strLen(), 8u);
  EXPECT_EQ(r[3].str()[2], ':');
  // A true third argument still yields the single row for a plain file.
  EXPECT_TRUE(xb::arr(call("DIRECTORY", {S(f.path + "/a.txt"), Value(), L(true)}))->items.size() == 1);

  EXPECT_TRUE(call("FILE", {S(f.path + "/a.txt")}).asBool());
  // FILE accepts wildcards and is false for a folder or an empty name.
  EXPECT_TRUE(call("FILE", {S(f.path + "/*.txt")}).asBool());
  EXPECT_FALSE(call("FILE", {S(f.path + "/*.dbf")}).asBool());
  EXPECT_FALSE(call("FILE", {S(f.path + "/sub")}).asBool());
  EXPECT_FALSE(call("FILE", {S("")}).asBool());
  EXPECT_TRUE(call("HB_DIREXISTS", {S(f.path + "/.hid")}).asBool());
  EXPECT_FALSE(call("HB_DIREXISTS", {S(f.path + "/a.txt")}).asBool());
  // sub still holds in.txt, so DIRREMOVE returns nonzero and the folder stays.
  EXPECT_NE(call("DIRREMOVE", {S(f.path + "/sub")}).asInt(), 0);  // not empty
  EXPECT_TRUE(call("HB_DIREXISTS", {S(f.path + "/sub")}).asBool());
  // The hidden folder is empty and is removed, so MAKEDIR can recreate it, while it refuses sub
  // because sub still exists.
  EXPECT_EQ(call("DIRREMOVE", {S(f.path + "/.hid")}).asInt(), 0);
  EXPECT_NE(call("MAKEDIR", {S(f.path + "/sub")}).asInt(), 0);  // exists
  EXPECT_EQ(call("MAKEDIR", {S(f.path + "/.hid")}).asInt(), 0);
}

TEST(RtlbDirectory, LowLevelFilesAndHandleSafety) {
  Folder f;
  std::string name = f.path + "/raw.bin";
  int64_t h = call("FCREATE", {S(name)}).asInt();
  ASSERT_GE(h, 0);
  // The third argument caps the write at 5 bytes, so only "hello" reaches the file.
  EXPECT_EQ(call("FWRITE", {N(h), S("hello world"), N(5)}).asInt(), 5);
  // Seeking 0 from the end reports the file size, 5.
  EXPECT_EQ(call("FSEEK", {N(h), N(0), N(2)}).asInt(), 5);
  EXPECT_TRUE(call("FCLOSE", {N(h)}).asBool());
  // A second close of the same handle fails, and FERROR then holds 6.
  EXPECT_FALSE(call("FCLOSE", {N(h)}).asBool());
  EXPECT_EQ(call("FERROR").asInt(), 6);

  h = call("FOPEN", {S(name)}).asInt();
  RefCell buf(S("......"));
  // FREAD overwrites only the first 3 bytes of the referenced buffer, and the remaining dots stay.
  EXPECT_EQ(call("FREAD", {N(h), buf.ref, N(3)}).asInt(), 3);
  EXPECT_EQ(buf.get().str(), "hel...");
  // FREADSTR continues from offset 3 and stops at the end of the 5-byte file, giving "lo" though
  // 100 bytes were asked for.
  EXPECT_EQ(call("FREADSTR", {N(h), N(100)}).str(), "lo");
  call("FCLOSE", {N(h)});

  // Descriptors the script did not open stay out of its reach.
  EXPECT_FALSE(call("FCLOSE", {N(0)}).asBool());
  // A missing file gives handle -1 and sets FERROR to 2.
  EXPECT_EQ(call("FOPEN", {S(f.path + "/missing")}).asInt(), -1);
  EXPECT_EQ(call("FERROR").asInt(), 2);
  EXPECT_EQ(call("FRENAME", {S(name), S(f.path + "/moved.bin")}).asInt(), 0);
  EXPECT_EQ(call("FERASE", {S(f.path + "/moved.bin")}).asInt(), 0);
  // Erasing the same file twice fails the second time with -1.
  EXPECT_EQ(call("FERASE", {S(f.path + "/moved.bin")}).asInt(), -1);
}

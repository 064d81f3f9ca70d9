// Environment, child processes and file-name handling.
#include "rtlb_support.h"

using namespace rtlb;
using xb::Value;

// Sets, reads and clears environment variables, then runs child processes with piped input and
// output.
TEST(RtlbEnv, VariablesAndChildProcesses) {
  EXPECT_TRUE(call("HB_SETENV", {S("RTLB_TEST_VAR"), S("v1")}).asBool());
  EXPECT_EQ(call("GETENV", {S("RTLB_TEST_VAR")}).str(), "v1");
  // Omitting the value removes the variable, so GETENV falls back to its default argument.
  EXPECT_TRUE(call("HB_SETENV", {S("RTLB_TEST_VAR")}).asBool());
  EXPECT_EQ(call("GETENV", {S("RTLB_TEST_VAR"), S("dflt")}).str(), "dflt");
  // A name containing '=' is refused.
  EXPECT_FALSE(call("HB_SETENV", {S("A=B"), S("x")}).asBool());

  RefCell out, err;
  // More input than a pipe holds, so feeding and reading must interleave.
  std::string big(200000, 'x');
  // The shell counts its stdin, writes to stderr and exits with 3, which HB_PROCESSRUN returns.
  // stdout and stderr arrive through the two references.
  EXPECT_EQ(call("HB_PROCESSRUN", {S("wc -c; echo oops >&2; exit 3"), S(big), out.ref, err.ref}).asInt(), 3);
  EXPECT_EQ(std::stoi(out.get().str()), 200000);
  EXPECT_EQ(err.get().str(), "oops\n");

  RefCell in, pout;
  // HB_PROCESSOPEN returns a process handle and puts pipe handles in the references: in feeds the
  // child's stdin and pout reads its stdout.
  int64_t h = call("HB_PROCESSOPEN", {S("cat"), in.ref, pout.ref}).asInt();
  ASSERT_GT(h, 0);
  EXPECT_EQ(call("FWRITE", {in.get(), S("piped")}).asInt(), 5);
  // Closing the write side lets cat reach end of input and exit, so HB_PROCESSVALUE can return its
  // status 0.
  call("FCLOSE", {in.get()});
  EXPECT_EQ(call("FREADSTR", {pout.get(), N(10)}).str(), "piped");
  EXPECT_EQ(call("HB_PROCESSVALUE", {N(h)}).asInt(), 0);
  call("FCLOSE", {pout.get()});
  EXPECT_EQ(call("HB_PROCESSVALUE", {N(1)}).asInt(), -1);  // not a child of the script
}

// Each path is split into directory, name and extension, and merging those parts must give back
// the same text.
TEST(RtlbEnv, FileNameParts) {
  // Only the last dot starts the extension. A leading dot belongs to the name, and a dot inside
  // the directory does not count.
  struct Case { const char* path; const char* dir; const char* name; const char* ext; } cases[] = {
      {"/a/b/c.txt", "/a/b/", "c", ".txt"}, {"c.tar.gz", "", "c.tar", ".gz"}, {"noext", "", "noext", ""},
      {"dir/.profile", "dir/", ".profile", ""}, {"a.b/c", "a.b/", "c", ""}, {"", "", "", ""},
  };
  for (auto& k : cases) {
    RefCell d, n, e;
    call("HB_FNAMESPLIT", {S(k.path), d.ref, n.ref, e.ref});
    EXPECT_EQ(d.get().str(), k.dir) << k.path;
    EXPECT_EQ(n.get().str(), k.name) << k.path;
    EXPECT_EQ(e.get().str(), k.ext) << k.path;
    EXPECT_EQ(call("HB_FNAMEMERGE", {S(k.dir), S(k.name), S(k.ext)}).str(), k.path);
  }
  EXPECT_EQ(call("HB_FNAMEEXTSET", {S("a/b.txt"), S("prg")}).str(), "a/b.prg");
  // HB_FNAMEEXTSETDEF leaves an existing extension alone.
  EXPECT_EQ(call("HB_FNAMEEXTSETDEF", {S("a/b.txt"), S("prg")}).str(), "a/b.txt");
  EXPECT_EQ(call("HB_DIRSEPADD", {S("a")}).str(), "a/");
  EXPECT_EQ(call("HB_DIRSEPDEL", {S("a//")}).str(), "a");
  // '.' segments are dropped and "b/.." cancels out, while the trailing slash is kept.
  EXPECT_EQ(call("HB_PATHNORMALIZE", {S("/a/./b/../c/")}).str(), "/a/c/");
  // "x/.." cancels, but the two leading ".." segments have nothing to cancel, so both remain.
  EXPECT_EQ(call("HB_PATHNORMALIZE", {S("../x/../../y")}).str(), "../../y");
  EXPECT_TRUE(call("HB_WILDMATCH", {S("a*c"), S("abcd")}).asBool());
  // A true third argument requires the whole text to match, so the trailing 'd' makes it fail.
  EXPECT_FALSE(call("HB_WILDMATCH", {S("a*c"), S("abcd"), L(true)}).asBool());
  EXPECT_TRUE(call("HB_FILEMATCH", {S("X.TXT"), S("?.TXT")}).asBool());
}

// Index updates on shared tables: a key change reaches the file in place,
// once per record change, and still reaches every other process and area;
// an update cut short leaves a file that reads as damaged; an image made
// from the last one (unchanged leaves copied) is the one made from nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "index_support.h"
#include "rdd/cdx_file.h"
#include "rdd/nsx_file.h"

namespace {

using indextest::run;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

struct Driver {
  const char* rdd;
  const char* ext;
};
const Driver kDrivers[] = {{"DBFNTX", "ntx"}, {"DBFCDX", "cdx"}, {"DBFNSX", "nsx"}};

std::string makeTable(const Driver& d, int records, const std::string& key = "WHO + Str( N, 5 )") {
  return std::string("LOCAL i\n"
                     "rddSetDefault( '") + d.rdd + "' )\n"
         "dbCreate( 'log', { { 'WHO', 'C', 1, 0 }, { 'N', 'N', 5, 0 } } )\n"
         "USE log EXCLUSIVE\n"
         "FOR i := 1 TO " + std::to_string(records) + "\n"
         "  APPEND BLANK\n"
         "  REPLACE WHO WITH 'X', N WITH i\n"
         "NEXT\n"
         "INDEX ON " + key + " TO logkey\n"
         "CLOSE\n";
}

std::string openShared(const Driver& d, const char* alias = "log") {
  return std::string("USE log SHARED NEW VIA '") + d.rdd + "' ALIAS " + alias + "\n"
         "dbSetIndex( 'logkey' )\n";
}

// Three processes append at once, each new key set after the blank one
// (some records keep the blank key): no key is lost and the order is sorted.
TEST(RddPerfShared, ProcessesAppendingAtOnceKeepEveryKey) {
  for (const Driver& d : kDrivers) {
    SCOPED_TRACE(d.rdd);
    indextest::ScratchCwd cwd;
    run(makeTable(d, 200));
    auto appender = [&](const char* who) {
      return "LOCAL i\n" + openShared(d) +
             "FOR i := 1 TO 120\n"
             "  APPEND BLANK\n"
             "  IF i % 10 != 0\n"
             "    REPLACE WHO WITH '" + who + "', N WITH ( i * 37 ) % 1000\n"
             "  ENDIF\n"
             "  dbUnlock()\n"
             "NEXT\n"
             "CLOSE\n";
    };
    pid_t kids[2];
    const char* names[2] = {"B", "C"};
    for (int k = 0; k < 2; ++k) {
      kids[k] = fork();
      ASSERT_GE(kids[k], 0);
      if (kids[k] == 0) {
        run(appender(names[k]));
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      }
    }
    run(appender("A"));
    for (pid_t kid : kids) {
      int status = 0;
      ASSERT_EQ(waitpid(kid, &status, 0), kid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string out = run("LOCAL i, c, n := 0, nBlank := 0, lSorted := .T., cLast := ''\n" + openShared(d) +
                          "FOR EACH c IN { 'A', 'B', 'C' }\n"
                          "  FOR i := 1 TO 120\n"
                          "    IF i % 10 != 0\n"
                          "      n += iif( dbSeek( c + Str( ( i * 37 ) % 1000, 5 ) ), 1, 0 )\n"
                          "    ENDIF\n"
                          "  NEXT\n"
                          "NEXT\n"
                          "GO TOP\n"
                          "DO WHILE ! Eof()\n"
                          "  lSorted := lSorted .AND. WHO + Str( N, 5 ) >= cLast\n"
                          "  cLast := WHO + Str( N, 5 )\n"
                          "  nBlank += iif( Empty( WHO ), 1, 0 )\n"
                          "  SKIP\n"
                          "ENDDO\n"
                          "? LastRec(), ordKeyCount(), n, nBlank, lSorted\n"
                          "CLOSE\n");
    EXPECT_EQ(out, "       560        560        324         36 .T.\n");
  }
}

// Two areas on one shared table in one process: each change one area makes
// is seen by the other's very next seek, also after many changes.
TEST(RddPerfShared, AnotherAreaSeesEveryChange) {
  for (const Driver& d : kDrivers) {
    SCOPED_TRACE(d.rdd);
    indextest::ScratchCwd cwd;
    run(makeTable(d, 3000));
    std::string out = run("LOCAL i, nRec, aSeen := {}\n" + openShared(d, "one") + openShared(d, "two") +
                          "SELECT one\n"
                          "FOR i := 1 TO 30\n"
                          "  APPEND BLANK\n"
                          "  REPLACE WHO WITH 'N', N WITH i\n"
                          "  dbUnlock()\n"
                          "NEXT\n"
                          "nRec := RecNo()\n"
                          "SELECT two\n"
                          "AAdd( aSeen, dbSeek( 'N   30' ) .AND. RecNo() == nRec )\n"
                          "SELECT one\n"
                          "dbGoto( 17 )\n"
                          "IF RLock()\n"
                          "  REPLACE WHO WITH 'M'\n"
                          "  dbUnlock()\n"
                          "ENDIF\n"
                          "SELECT two\n"
                          "AAdd( aSeen, dbSeek( 'M   17' ) .AND. RecNo() == 17 )\n"
                          "AAdd( aSeen, dbSeek( 'X   17' ) )\n"
                          "AAdd( aSeen, ordKeyCount() )\n"
                          "? hb_ValToExp( aSeen )\n"
                          "CLOSE ALL\n");
    EXPECT_EQ(out, "{.T., .T., .F., 3030}\n");

    // The file so changed is the one a rebuild writes (but the counter).
    auto bytes = [&] {
      std::string f = readFile(std::string("logkey.") + d.ext);
      size_t at = d.ext == std::string("ntx") ? 2 : 8;
      if (f.size() > at + 4) f.replace(at, 4, 4, '\0');
      if (d.ext == std::string("nsx") && f.size() > 24) f.replace(20, 4, 4, '\0');   // its checksum
      return f;
    };
    std::string changed = bytes();
    run("USE log EXCLUSIVE VIA '" + std::string(d.rdd) + "'\n"
        "dbSetIndex( 'logkey' )\n"
        "REINDEX\n"
        "CLOSE\n");
    std::string rebuilt = bytes();
    EXPECT_GT(rebuilt.size(), 4096u);
    EXPECT_TRUE(changed == rebuilt);
  }
}

// A process whose in-place index update fails half-way (the file may not
// grow: as when it dies in the middle of the update) leaves an index that
// the next open refuses as damaged, not one that gives wrong answers.
TEST(RddPerfShared, UpdateCutShortReadsAsCorruption) {
  for (const Driver& d : kDrivers) {
    SCOPED_TRACE(d.rdd);
    indextest::ScratchCwd cwd;
    // Keys far longer than the records, so the index outgrows the table.
    run(makeTable(d, 2000, "WHO + Str( N, 5 ) + Replicate( Str( N * 7, 6 ), 6 )"));
    off_t size = 0;
    for (std::string f : {std::string("logkey.") + d.ext, std::string("log.dbf")}) {
      struct stat st;
      ASSERT_EQ(stat(f.c_str(), &st), 0);
      size = std::max(size, st.st_size);
    }
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim = {(rlim_t)size + 1024, (rlim_t)size + 1024};
      setrlimit(RLIMIT_FSIZE, &lim);
      run("LOCAL i\n" + openShared(d) +
          "FOR i := 1 TO 400\n"
          "  APPEND BLANK\n"
          "  REPLACE WHO WITH 'Z', N WITH 3000 - i\n"
          "  dbUnlock()\n"
          "NEXT\n"
          "CLOSE\n");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    std::string out = run("LOCAL e\n"
                          "USE log SHARED VIA '" + std::string(d.rdd) + "'\n"
                          "BEGIN SEQUENCE WITH {| x | Break( x ) }\n"
                          "  dbSetIndex( 'logkey' )\n"
                          "  ? 'opened', ordKeyCount(), LastRec()\n"
                          "RECOVER USING e\n"
                          "  ? e:description, e:genCode, e:subCode\n"
                          "END SEQUENCE\n"
                          "CLOSE\n");
    EXPECT_EQ(out, "Corruption detected         32       1012\n");
  }
}

// The image made from the last one (leaves before the first changed key
// copied) is byte for byte the one made from nothing, through inserts and
// erases at the front, middle and end, in two tags, and record numbers
// that need wider entries.
TEST(RddPerfShared, ImageFromTheLastOneIsTheFullOne) {
  using namespace xb::rdd;
  for (bool nsx : {false, true}) {
    SCOPED_TRACE(nsx ? "nsx" : "cdx");
    std::vector<std::unique_ptr<IndexOrder>> tags;
    auto image = [&](uint32_t version, std::vector<LeafLayout>* layouts, const std::string* last) {
      std::string out;
      if (!nsx) return cdxImage(tags, version, layouts, last);
      EXPECT_TRUE(nsxImage(tags, version, out, layouts, last));
      return out;
    };

    for (const char* name : {"A", "B"}) {
      auto o = std::make_unique<IndexOrder>();
      o->tag = name;
      o->keyText = "K";
      o->format = IndexFormat::Cdx;
      o->shape.len = 10;
      std::vector<KeyEntry> keys;
      for (uint32_t r = 1; r <= 3000; ++r) {
        char k[16];
        snprintf(k, sizeof k, "%010u", (r * 7919u) % 100000u);
        keys.push_back({k, r});
      }
      o->load(std::move(keys));
      tags.push_back(std::move(o));
    }
    std::vector<LeafLayout> layouts;
    std::string last = image(1, &layouts, nullptr);
    for (auto& t : tags) t->keys.markUnchanged();
    uint32_t rec = 3000;
    auto key = [](uint32_t n) {
      char k[16];
      snprintf(k, sizeof k, "%010u", n);
      return std::string(k);
    };
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE(step);
      IndexOrder& o = *tags[step % 2];
      switch (step % 5) {
        case 0: o.insert(key(99999), ++rec); break;                  // the end
        case 1: o.insert(key(3), ++rec); break;                      // the front
        case 2: o.insert(key((uint32_t)step * 1637u % 100000u), ++rec); break;
        case 3: o.erase(o.keys[o.keys.size() / 2].key, o.keys[o.keys.size() / 2].rec); break;
        case 4: o.erase(o.keys[0].key, o.keys[0].rec); break;
      }
      if (step == 40) rec = 70000;   // record numbers past 16 bits
      std::string made = image(2 + step, &layouts, &last);
      ASSERT_EQ(made, image(2 + step, nullptr, nullptr));
      last = made;
      for (auto& t : tags) t->keys.markUnchanged();
    }
  }
}

}  // namespace

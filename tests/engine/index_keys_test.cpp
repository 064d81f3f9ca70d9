// The key list of an order under many changes, checked against a plain
// ordered set: positions, searches and UNIQUE stay right as blocks fill,
// split and empty.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "rdd/index_order.h"

using namespace xb::rdd;

namespace {

std::string key(int n) {
  char b[16];
  snprintf(b, sizeof b, "K%05d", n);
  return b;
}

TEST(IndexKeys, ManyInsertsAndErasesMatchAnOrderedSet) {
  IndexOrder o;
  std::set<KeyEntry> want;
  std::mt19937 rng(7);
  std::vector<KeyEntry> start;
  for (int i = 0; i < 700; ++i) start.push_back({key((int)(rng() % 3000)), (uint32_t)i + 1});
  o.load(start);
  want.insert(start.begin(), start.end());
  for (int step = 0; step < 20000; ++step) {
    KeyEntry e{key((int)(rng() % 3000)), (uint32_t)(rng() % 5000) + 1};
    if (rng() % 3 == 0 && !want.empty()) {
      auto it = want.begin();
      std::advance(it, (long)(rng() % want.size()));
      EXPECT_TRUE(o.erase(it->key, it->rec));
      want.erase(it);
    } else {
      o.insert(e.key, e.rec);
      want.insert(e);
    }
  }
  ASSERT_EQ((size_t)o.size(), want.size());
  int64_t i = 0;
  for (const KeyEntry& e : want) {
    ASSERT_TRUE(o.at(i) == e) << "at " << i;
    bool exact = false;
    EXPECT_EQ(o.find(e.key, e.rec, exact), i);
    EXPECT_TRUE(exact);
    ++i;
  }
  EXPECT_FALSE(o.erase("nothere", 1));
  // A prefix search over the whole list.
  int64_t after;
  int64_t first = o.seekFirst("K01", after);
  auto lb = want.lower_bound({"K01", 0});
  EXPECT_EQ(first, (int64_t)std::distance(want.begin(), lb));
  int64_t last = o.seekLast("K01", after);
  auto ub = want.lower_bound({"K02", 0});
  EXPECT_EQ(last, (int64_t)std::distance(want.begin(), ub) - 1);
  EXPECT_EQ(after, last + 1);
}

TEST(IndexKeys, UniqueKeepsTheLowestRecordAndDescendReversesPositions) {
  IndexOrder o;
  o.unique = true;
  o.load({{"B", 4}, {"A", 9}, {"B", 2}, {"C", 1}});
  ASSERT_EQ(o.size(), 3);
  EXPECT_EQ(o.at(1).rec, 2u);
  o.insert("A", 3);   // a lower record takes the key over
  o.insert("C", 8);   // a higher one does not come in
  EXPECT_EQ(o.at(0).rec, 3u);
  EXPECT_EQ(o.size(), 3);
  o.descend = true;
  EXPECT_EQ(o.at(0).key, "C");
  bool exact;
  EXPECT_EQ(o.find("A", 3, exact), 2);
  EXPECT_TRUE(exact);
  EXPECT_EQ(o.find("B", 5, exact), 1);   // would sit after B/2 going down
  EXPECT_FALSE(exact);
  int64_t after;
  EXPECT_EQ(o.seekFirst("BB", after), -1);
  EXPECT_EQ(after, 1);                   // soft seek lands on B, the next key down
}

}  // namespace

#include "rdd/cdx_file.h"
#include "rdd/ntx_file.h"
#include "rdd_test_support.h"

namespace {

// Every tree shape: the files read back exactly the keys written, for each
// count up to several pages in width and depth.
TEST(IndexKeys, FilesReadBackWhatWasWrittenForEveryCount) {
  rddtest::TempDir dir;
  std::string ntx = dir.file("t.ntx"), cdx = dir.file("t.cdx");
  for (int n = 0; n <= 1200; n += (n < 300 ? 1 : 7)) {
    IndexOrder o;
    o.tag = "T";
    o.keyText = "K";
    o.shape = {'C', 6, 0};
    std::vector<KeyEntry> all;
    for (int i = 0; i < n; ++i) all.push_back({key(i), (uint32_t)(n - i)});
    o.load(all);
    ASSERT_TRUE(writeNtx(ntx, o, 1));
    IndexOrder back;
    ASSERT_TRUE(readNtx(ntx, back)) << n;
    ASSERT_EQ(back.keys.toVector(), all) << "NTX with " << n << " keys";
    std::vector<std::unique_ptr<IndexOrder>> tags;
    tags.push_back(std::make_unique<IndexOrder>(std::move(o)));
    ASSERT_TRUE(writeCdx(cdx, tags, 1));
    std::vector<std::unique_ptr<IndexOrder>> read;
    ASSERT_TRUE(readCdx(cdx, read, [](IndexOrder&) { return ' '; })) << n;
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0]->keys.toVector(), all) << "CDX with " << n << " keys";
  }
}

}  // namespace

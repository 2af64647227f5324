// Work in parts over the usable cores: every part runs once, the later ones on
// threads of their own, and the parts cover the items in order.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/Parts.h"
#include "tests/common/OneCore.h"

namespace {

TEST(Parts, EachPartOnceTheFirstOnTheCallingThread) {
  for (int parts : {1, 2, 3}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::thread::id first;
    RunParts(parts, [&](int part) {
      ++runs[static_cast<size_t>(part)];
      std::lock_guard<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
      if (part == 0) first = std::this_thread::get_id();
    });
    for (int part = 0; part < parts; ++part) EXPECT_EQ(runs[static_cast<size_t>(part)].load(), 1) << parts;
    EXPECT_EQ(threads.size(), static_cast<size_t>(parts));
    EXPECT_EQ(first, std::this_thread::get_id());
  }
}

TEST(Parts, ConsecutiveRunsCoverTheItems) {
  const struct {
    long items;
    int parts;
  } rows[] = {{0, 1}, {1, 2}, {7, 2}, {100000, 2}, {10, 3}};
  for (const auto& row : rows) {
    EXPECT_EQ(PartBegin(row.items, row.parts, 0), 0);
    EXPECT_EQ(PartBegin(row.items, row.parts, row.parts), row.items);
    for (int part = 0; part < row.parts; ++part)
      EXPECT_LE(PartBegin(row.items, row.parts, part), PartBegin(row.items, row.parts, part + 1));
  }
}

// As many parts as the process may use cores, at most `most`, none below
// `least` items; a thread allowed one processor works in one part.
TEST(Parts, CountFollowsTheUsableCores) {
  const int cores = UsableCores();
  ASSERT_GE(cores, 1);
  EXPECT_EQ(PartsFor(100000, 20000), std::min(cores, 2));
  EXPECT_EQ(PartsFor(30000, 20000), 1);
  EXPECT_EQ(PartsFor(0, 20000), 1);
  EXPECT_EQ(PartsFor(1000000, 1000, 8), std::min(cores, 8));
  int onOne = 0, coresOnOne = 0;
  OnOneCore([&] {
    coresOnOne = UsableCores();
    onOne = PartsFor(100000, 20000);
  });
  EXPECT_EQ(coresOnOne, 1);
  EXPECT_EQ(onOne, 1);
}

}  // namespace

// Work in parts over the usable cores: every part runs once, the later ones on
// threads of their own, and the parts cover the items in order.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

// Work running beside this thread takes a core for as long as it runs: parts
// cut here meanwhile leave it that core (never fewer than one part); the
// holder's own parts still count its core; once it ends, the core is back.
TEST(Parts, ACoreTakenBesideIsLeftToItsHolder) {
  const int cores = UsableCores();
  const int free = std::min(cores, 8);
  ASSERT_EQ(PartsFor(1000000, 1000, 8), free);
  std::mutex lock;
  std::condition_variable changed;
  int step = 0;  // 1: the core is taken; 2: let go
  int holderParts = 0, holderPartsWithTwo = 0;
  std::thread holder([&] {
    const CoreTaken core;
    holderParts = PartsFor(1000000, 1000, 8);
    {
      const CoreTaken more;
      holderPartsWithTwo = PartsFor(1000000, 1000, 8);
    }
    std::unique_lock<std::mutex> hold(lock);
    step = 1;
    changed.notify_all();
    changed.wait(hold, [&] { return step == 2; });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return step == 1; });
  }
  EXPECT_EQ(holderParts, free);
  EXPECT_EQ(holderPartsWithTwo, free);  // both its own
  EXPECT_EQ(PartsFor(1000000, 1000, 8), std::max(1, std::min(cores - 1, 8)));
  EXPECT_EQ(PartsFor(100000, 20000), std::max(1, std::min(cores - 1, 2)));
  int onOne = 0;
  OnOneCore([&] { onOne = PartsFor(100000, 20000); });
  EXPECT_EQ(onOne, 1);
  {
    std::lock_guard<std::mutex> hold(lock);
    step = 2;
    changed.notify_all();
  }
  holder.join();
  EXPECT_EQ(PartsFor(1000000, 1000, 8), free);
}

}  // namespace

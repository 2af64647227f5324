// Work in parts over the usable cores: every part runs once, the later ones on
// threads of their own, and the parts cover the items in order.

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <set>
#include <stdexcept>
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

namespace {

long KernelThread() { return static_cast<long>(syscall(SYS_gettid)); }

// The threads are kept: parts run one after another on the same few threads,
// not on a new thread each time.
TEST(Parts, ThreadsAreKeptFromCallToCall) {
  std::set<long> threads;
  for (int call = 0; call < 40; ++call) {
    long second = 0;
    RunParts(2, [&](int part) {
      if (part == 1) second = KernelThread();
    });
    threads.insert(second);
  }
  EXPECT_LE(threads.size(), 3u);
  EXPECT_EQ(threads.count(KernelThread()), 0u);
}

// Items handed out as cores come free: each item once, under a thread number
// below the threads asked for, however many items there are.
TEST(Parts, EachItemOnceOnTheThreadsAsked) {
  const struct {
    int threads, items;
  } rows[] = {{2, 0}, {2, 1}, {2, 9}, {3, 2}, {1, 5}, {2, 200}};
  for (const auto& row : rows) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(row.items));
    std::atomic<int> badThread{0};
    ForEachItemOn(row.threads, row.items, [&](int thread, int item) {
      if (thread < 0 || thread >= std::max(1, row.threads)) ++badThread;
      // Uneven items: the early ones take longest.
      if (item < 3) std::this_thread::sleep_for(std::chrono::microseconds(300));
      ++runs[static_cast<size_t>(item)];
    });
    for (int item = 0; item < row.items; ++item)
      EXPECT_EQ(runs[static_cast<size_t>(item)].load(), 1) << row.threads << " threads, item " << item;
    EXPECT_EQ(badThread.load(), 0);
  }
}

// Calls close on each other's heels (the kept threads still watch for work)
// and far apart (they have gone to sleep), with parts of uneven length: each
// call returns only once all its parts have ended, and none waits forever.
TEST(Parts, CallsReturnOnlyOnceTheirPartsHaveEnded) {
  using Clock = std::chrono::steady_clock;
  for (const auto gap : {std::chrono::microseconds(0), std::chrono::microseconds(50), std::chrono::microseconds(1500)}) {
    for (int call = 1; call <= 60; ++call) {
      if (gap.count() > 0) std::this_thread::sleep_for(gap);
      int ended[3] = {0, 0, 0};
      RunParts(3, [&](int part) {
        const auto until = Clock::now() + std::chrono::microseconds(20 * ((part + call) % 4));
        while (Clock::now() < until) {
        }
        ended[part] = call;
      });
      for (int part = 0; part < 3; ++part) ASSERT_EQ(ended[part], call) << "gap " << gap.count() << " us, part " << part;
    }
  }
}

// Parts inside parts, and callers on several threads at once: every part runs
// once and every call returns.
TEST(Parts, NestedAndSideBySideCallsAllEnd) {
  constexpr int kCallers = 6, kCalls = 30;
  std::atomic<long> inner{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c)
    callers.emplace_back([&] {
      for (int k = 0; k < kCalls; ++k)
        RunParts(3, [&](int) { RunParts(2, [&](int) { ++inner; }); });
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(inner.load(), static_cast<long>(kCallers) * kCalls * 3 * 2);
}

// Work beside gives its result or its exception through get(), and one whose
// result is never asked for is waited for when it goes, as std::async's is.
TEST(Parts, BesideGivesItsResultAndIsAwaitedWhenDropped) {
  Beside<int> answer([] { return 42; });
  EXPECT_EQ(answer.get(), 42);
  Beside<int> failing([]() -> int { throw std::runtime_error("no atoms"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
  std::atomic<bool> done{false};
  {
    Beside<void> slow([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done = true;
    });
  }
  EXPECT_TRUE(done.load());
  Beside<void> first([&] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
  done = false;
  first = Beside<void>([&] { done = true; });
  first.wait();
  EXPECT_TRUE(done.load());
}

// A child made by fork has none of its parent's kept threads: its parts and its
// work beside still run (here in a child that would otherwise wait for ever).
TEST(Parts, AForkedChildRunsItsParts) {
  RunParts(2, [](int) {});  // the parent keeps a thread
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    std::atomic<int> runs{0};
    RunParts(2, [&](int) { ++runs; });
    Beside<int> beside([] { return 7; });
    _exit(runs.load() == 2 && beside.get() == 7 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A thread that is held to one core for a while does not hand that core on to
// the kept thread it happens to make.
TEST(Parts, AKeptThreadRunsOnTheProcessCores) {
  if (UsableCores() < 2) GTEST_SKIP() << "one core";
  // More busy work than this process has kept threads: the call below makes a new one.
  std::mutex lock;
  std::condition_variable changed;
  bool release = false;
  std::vector<std::unique_ptr<Beside<void>>> busy;
  for (int k = 0; k < 96; ++k)
    busy.push_back(std::make_unique<Beside<void>>([&] {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return release; });
    }));
  int cores = 0;
  OnOneCore([&] {
    RunParts(2, [&](int part) {
      if (part == 1) cores = UsableCores();
    });
  });
  {
    std::lock_guard<std::mutex> hold(lock);
    release = true;
  }
  changed.notify_all();
  busy.clear();
  EXPECT_EQ(cores, UsableCores());
}

}  // namespace

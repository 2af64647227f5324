#include "core/Parts.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {
std::atomic<int> gCoresTaken{0};
thread_local int tCoresHeld = 0;
}  // namespace

CoreTaken::CoreTaken() {
  gCoresTaken.fetch_add(1, std::memory_order_relaxed);
  ++tCoresHeld;
}

CoreTaken::~CoreTaken() {
  --tCoresHeld;
  gCoresTaken.fetch_sub(1, std::memory_order_relaxed);
}

bool WatchFor(const std::function<bool()>& done) {
  if (done()) return true;
  static const bool spare = UsableCores() > 1;
  if (!spare) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2000);
  for (unsigned k = 1;; ++k) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (done()) return true;
    if (k % 64 == 0) {
      if (std::chrono::steady_clock::now() >= until) return false;
      sched_yield();  // work of others waiting for this processor goes first
    }
  }
}

int PartsFor(long items, long least, int most) {
  if (items <= 0) return 1;
  const long bySize = least > 0 ? items / least : items;
  const long free = std::max(1L, static_cast<long>(UsableCores()) -
                                     (gCoresTaken.load(std::memory_order_relaxed) - tCoresHeld));
  return static_cast<int>(std::max(1L, std::min({free, static_cast<long>(most), bySize})));
}

// Threads are kept for the parts and the work beside: opening one large file
// asks for a thread some twenty times, and a new thread each time (its stack
// and thread storage made anew, an idle processor woken for it) cost more
// than the work of some of them.
namespace {

// One call's parts still running on kept threads.
struct Call {
  std::mutex lock;
  std::condition_variable ended;
  std::atomic<int> running;

  explicit Call(int parts) : running(parts) {}
  // Under the lock: the call cannot end (and this go) until it is let go.
  void Ended() {
    std::lock_guard<std::mutex> hold(lock);
    if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) ended.notify_one();
  }
  // Returns with the lock let go of, so the last part's Ended has let go too.
  void Await() {
    std::unique_lock<std::mutex> hold(lock);
    const auto over = [&] { return running.load(std::memory_order_acquire) == 0; };
    WatchThenWait(hold, ended, over, over);
  }
};

class Pool;

// A kept thread: it sleeps until it is given work, runs it, and is idle again.
class Worker {
 public:
  // Started once the rest is made; never joined, as the pool never ends.
  explicit Worker(Pool& pool) : pool_(pool) { std::thread([this] { Loop(); }).detach(); }

  void Give(std::function<void()> job, Call* call) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = std::move(job);
      call_ = call;
      given_.store(true, std::memory_order_release);
    }
    woken_.notify_one();  // no system call while the thread watches
  }

  Worker* nextIdle = nullptr;

 private:
  void Loop();

  Pool& pool_;
  std::mutex lock_;
  std::condition_variable woken_;
  std::function<void()> job_;
  Call* call_ = nullptr;
  std::atomic<bool> given_{false};  // job_ is set: what a watching thread looks at
};

// The kept threads, the idle ones on a stack; one more is made when none is
// idle. Never destroyed: a kept thread may still sleep in it as the process ends.
class Pool {
 public:
  Worker* Take() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (idle_) {
        Worker* w = idle_;
        idle_ = w->nextIdle;
        return w;
      }
    }
    return new Worker(*this);
  }
  void Back(Worker* w) {
    std::lock_guard<std::mutex> hold(lock_);
    w->nextIdle = idle_;
    idle_ = w;
  }

 private:
  std::mutex lock_;
  Worker* idle_ = nullptr;
};

// This process's pool. A child made by fork has none of its parent's threads
// (and its pool's lock may have been held at the fork): it starts a pool of its own.
Pool* gPool = nullptr;

Pool& ThePool() {
  static const bool made = [] {
    gPool = new Pool;
    pthread_atfork(nullptr, nullptr, [] { gPool = new Pool; });
    return true;
  }();
  static_cast<void>(made);
  return *gPool;
}

void Worker::Loop() {
  // The processors of the process, not those of the thread that happened to
  // need this one (a thread may be held to one core for a while).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(getpid(), sizeof set, &set) == 0) sched_setaffinity(0, sizeof set, &set);
  for (;;) {
    std::function<void()> job;
    Call* call = nullptr;
    {
      std::unique_lock<std::mutex> hold(lock_);
      WatchThenWait(
          hold, woken_, [&] { return given_.load(std::memory_order_acquire); }, [&] { return static_cast<bool>(job_); });
      job = std::move(job_);
      job_ = nullptr;
      call = call_;
      given_.store(false, std::memory_order_relaxed);
    }
    job();
    job = nullptr;
    // Idle before the call hears of the end: its next parts find this thread.
    pool_.Back(this);
    if (call) call->Ended();
  }
}

}  // namespace

void RunBeside(std::function<void()> work) {
  Worker* w = nullptr;
  try {
    w = ThePool().Take();
  } catch (const std::bad_alloc&) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  w->Give(std::move(work), nullptr);
}

void RunParts(int parts, const std::function<void(int part)>& work) {
  if (parts <= 1) {
    work(0);
    return;
  }
  // All the threads are taken before any is given its part: one whose part
  // ended at once would otherwise be idle again, and take a second part.
  std::vector<Worker*> workers;
  try {
    workers.reserve(static_cast<size_t>(parts - 1));
    while (static_cast<int>(workers.size()) < parts - 1) workers.push_back(ThePool().Take());
  } catch (...) {
    // No thread to be had: the parts not given run here.
  }
  Call call(static_cast<int>(workers.size()));
  int given = 1;
  for (Worker* w : workers) {
    w->Give([&work, given] { work(given); }, &call);
    ++given;
  }
  work(0);
  for (int part = given; part < parts; ++part) work(part);
  call.Await();
}

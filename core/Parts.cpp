#include "core/Parts.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
  int running = 0;

  void Started() {
    std::lock_guard<std::mutex> hold(lock);
    ++running;
  }
  // Under the lock: the call cannot end (and this go) until it is let go.
  void Ended() {
    std::lock_guard<std::mutex> hold(lock);
    if (--running == 0) ended.notify_one();
  }
  void Await() {
    std::unique_lock<std::mutex> hold(lock);
    ended.wait(hold, [&] { return running == 0; });
  }
};

// A kept thread: it sleeps until it is given work, runs it, and is idle again.
class Worker {
 public:
  Worker() : thread_([this] { Loop(); }) { thread_.detach(); }

  void Give(std::function<void()> job, Call* call) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      job_ = std::move(job);
      call_ = call;
    }
    woken_.notify_one();
  }

  Worker* nextIdle = nullptr;

 private:
  void Loop();

  std::mutex lock_;
  std::condition_variable woken_;
  std::function<void()> job_;
  Call* call_ = nullptr;
  std::thread thread_;  // last: starts when the rest is ready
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
    return new Worker;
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

// This process's pool: a child made by fork has none of its parent's threads.
Pool& ThePool() {
  static std::atomic<Pool*> pool{nullptr};
  static std::atomic<pid_t> owner{0};
  static std::mutex* making = new std::mutex;
  const pid_t self = getpid();
  Pool* p = pool.load(std::memory_order_acquire);
  if (p && owner.load(std::memory_order_acquire) == self) return *p;
  std::lock_guard<std::mutex> hold(*making);
  p = pool.load(std::memory_order_acquire);
  if (!p || owner.load(std::memory_order_acquire) != self) {
    p = new Pool;
    pool.store(p, std::memory_order_release);
    owner.store(self, std::memory_order_release);
  }
  return *p;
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
      woken_.wait(hold, [&] { return static_cast<bool>(job_); });
      job = std::move(job_);
      job_ = nullptr;
      call = call_;
    }
    job();
    job = nullptr;
    // Idle before the call hears of the end: its next parts find this thread.
    ThePool().Back(this);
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
  Call call;
  int given = 1;
  try {
    for (; given < parts; ++given) {
      Worker* w = ThePool().Take();
      call.Started();
      w->Give([&work, given] { work(given); }, &call);
    }
  } catch (...) {
    // No thread to be had: the parts not given run here.
  }
  work(0);
  for (int part = given; part < parts; ++part) work(part);
  call.Await();
}

#pragma once
// Work split over the cores the process may run on: a search over many atoms
// done in consecutive parts whose results are joined in part order, so the
// outcome is the same whichever number of parts ran.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The processors this process may run on (its affinity), at least 1.
int UsableCores();

// How many parts to cut `items` into: one per usable core not taken by work
// running beside the caller (see CoreTaken), at most `most`, none smaller than
// `least` items.
int PartsFor(long items, long least, int most = 2);

// Held by work that runs beside the thread that started it (a search started
// ahead, an array made meanwhile) for as long as it runs: parts cut meanwhile
// on other threads leave that core to it, instead of sharing it with it while
// their own core waits for them. The holder's own parts count its core.
class CoreTaken {
 public:
  CoreTaken();
  ~CoreTaken();
  CoreTaken(const CoreTaken&) = delete;
  CoreTaken& operator=(const CoreTaken&) = delete;
};

// Waking a thread that sleeps on a condition takes 50 us and more in a virtual
// machine (its idle processor has halted, and the host may have given its
// place to others), and a large open hands work between threads some hundred
// times, often a millisecond or two apart. So a thread about to sleep until
// done() holds first watches for it for up to 2 ms, giving way to any other
// work for its processor (true when it came). Only with a processor to spare:
// on one, the watcher would keep the thread it waits for from running.
bool WatchFor(const std::function<bool()>& done);

// Waits on `cv` with `lock` (held on the call and on the return) until done()
// holds, having first watched without the lock for seen(), a sign read without
// it that done() may hold.
template <class Seen, class Done>
void WatchThenWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Seen seen, Done done) {
  if (done()) return;
  lock.unlock();
  WatchFor(seen);
  lock.lock();
  cv.wait(lock, done);
}

// Runs work(part) for part = 0 .. parts - 1: the first on the calling thread,
// the others on threads of their own; returns when all have ended. A part's
// work must not throw.
void RunParts(int parts, const std::function<void(int part)>& work);

// Runs check(part) for part = 0 .. parts - 1 as RunParts runs its work; true
// when every part's check held (a part may stop at its first failure).
template <class Check>
bool EveryPartHolds(int parts, Check check) {
  std::vector<uint8_t> held(static_cast<size_t>(std::max(parts, 0)), 1);
  RunParts(parts, [&](int part) { held[static_cast<size_t>(part)] = check(part) ? 1 : 0; });
  return std::all_of(held.begin(), held.end(), [](uint8_t h) { return h != 0; });
}

// Runs work(thread, item) for item = 0 .. items - 1 on up to `threads` threads
// (the calling one among them, as thread 0), each taking the next item when it
// is free, so that uneven items even out.
template <class Work>
void ForEachItemOn(int threads, int items, Work work) {
  std::atomic<int> next{0};
  RunParts(std::max(1, std::min(threads, items)), [&](int thread) {
    for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < items;) work(thread, k);
  });
}

// Runs work() on a thread of its own beside the caller and returns at once.
// Throws std::system_error when no thread can be had. The work must not throw.
void RunBeside(std::function<void()> work);

// Work started beside the caller and its result, as std::async gives them: the
// result is waited for when it is asked for, and when it goes unasked.
template <class T>
class Beside {
 public:
  Beside() = default;
  // Throws std::system_error when no thread can be had; what the work throws
  // comes out of get().
  template <class Work>
  explicit Beside(Work work) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    result_ = task->get_future();
    RunBeside([task] { (*task)(); });
  }
  ~Beside() { wait(); }
  Beside(Beside&&) noexcept = default;
  Beside& operator=(Beside&& other) noexcept {
    if (this != &other) {
      wait();
      result_ = std::move(other.result_);
    }
    return *this;
  }
  Beside(const Beside&) = delete;
  Beside& operator=(const Beside&) = delete;

  bool valid() const { return result_.valid(); }
  void wait() const {
    if (result_.valid()) result_.wait();
  }
  T get() { return result_.get(); }

 private:
  std::future<T> result_;
};

// The first item of `part` when `items` are cut into `parts` consecutive runs.
inline long PartBegin(long items, int parts, int part) { return items * part / parts; }

// Per part (by part, then key) the count of each key in the part's stretch
// becomes the place its first element goes: the keys in order, within a key
// the parts in order. first, if given, gets each key's first place. Returns
// the count of all. The middle step of a stable counting sort in parts.
template <class T, class Allocator>
T CountsToPlaces(std::vector<T, Allocator>& cursor, size_t keys, int parts, T* first = nullptr) {
  T at = 0;
  for (size_t b = 0; b < keys; ++b) {
    if (first) first[b] = at;
    for (int part = 0; part < parts; ++part) {
      T& c = cursor[static_cast<size_t>(part) * keys + b];
      const T here = c;
      c = at;
      at += here;
    }
  }
  return at;
}

// The parts' lists joined in part order into `into`, each copied on a core.
template <class T>
void JoinParts(const std::vector<std::vector<T>>& parts, std::vector<T>& into) {
  std::vector<size_t> at(parts.size() + 1, 0);
  for (size_t p = 0; p < parts.size(); ++p) at[p + 1] = at[p] + parts[p].size();
  into.resize(at.back());
  if (parts.empty()) return;
  RunParts(static_cast<int>(parts.size()), [&](int part) {
    const std::vector<T>& from = parts[static_cast<size_t>(part)];
    std::copy(from.begin(), from.end(), into.begin() + static_cast<std::ptrdiff_t>(at[static_cast<size_t>(part)]));
  });
}

#include "core/Parts.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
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

void RunParts(int parts, const std::function<void(int part)>& work) {
  if (parts <= 1) {
    work(0);
    return;
  }
  std::vector<std::thread> others;
  others.reserve(static_cast<size_t>(parts - 1));
  int started = 1;
  try {
    for (; started < parts; ++started) others.emplace_back(work, started);
  } catch (...) {
    // No thread to be had: the parts not started run here.
  }
  work(0);
  for (int part = started; part < parts; ++part) work(part);
  for (std::thread& t : others) t.join();
}

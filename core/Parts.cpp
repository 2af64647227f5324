#include "core/Parts.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int PartsFor(long items, long least, int most) {
  if (items <= 0) return 1;
  const long bySize = least > 0 ? items / least : items;
  return static_cast<int>(std::max(1L, std::min({static_cast<long>(UsableCores()), static_cast<long>(most), bySize})));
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

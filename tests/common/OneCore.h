#pragma once
// Runs work on a thread allowed on one processor only (the first this process may
// use), so that code which splits its work by the usable cores runs in one part.

#include <sched.h>

#include <thread>

template <class Work>
void OnOneCore(Work work) {
  std::thread one([&] {
    cpu_set_t all, single;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&single);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &single);
        break;
      }
    sched_setaffinity(0, sizeof single, &single);
    work();
  });
  one.join();
}

#pragma once
// Small pieces the side-by-side benchmarks share.
#include <chrono>
#include <cstddef>
#include <ctime>
#include <vector>

// n pseudo-random floats from a linear congruential sequence started at seed,
// 16 bits each: in [-1, 1) when symmetric, else in [0, 1). Both sides of a
// comparison get the same kind of data without a random-number library.
inline std::vector<float> LcgValues(std::size_t n, unsigned seed = 1234567u, bool symmetric = true) {
  std::vector<float> v(n);
  unsigned s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    const float u = static_cast<float>((s >> 8) & 0xFFFF);
    x = symmetric ? u / 32768.0f - 1.0f : u / 65536.0f;
  }
  return v;
}

// Wall seconds of one call.
template <class Op>
double Seconds(Op op) {
  const auto start = std::chrono::steady_clock::now();
  op();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of the whole process, every thread's: under a software renderer
// or with work on helper threads, what a road costs whatever else the machine runs.
inline double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/*
 * Supplies uniform, normal and exponential deviates and random displacements, all drawn from a
 * PCG32 engine owned by the calling thread. The first use in a thread builds its engine from the
 * process seed and the next counter value, which makeEngine mixes into a state and a stream. The
 * free functions below the namespace are thin layers over Random::uniform and Random::normal,
 * except ran0, which shuffles raw engine outputs through a static table. The order of draws inside
 * each function fixes the numbers a given seed produces, so reordering them changes seeded
 * results.
 */
#include "core/Random.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <stdexcept>

#include "core/Numerics.h"

namespace Random {

namespace {
std::once_flag gSeedOnce;
std::atomic<uint64_t> gSeed{0};
std::atomic<uint64_t> gCounter{0};

uint64_t SeedFromDevice() {
  uint32_t r[4] = {0, 0, 0, 0};
  bool ok = false;
  if (FILE* f = std::fopen("/dev/urandom", "rb")) {
    ok = std::fread(r, sizeof(uint32_t), 4, f) == 4;
    std::fclose(f);
  }
  // A short read also lands here, and all four words are then replaced.
  if (!ok) {  // no device: the library's source and the clock
    std::random_device rd;
    auto now = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    for (int i = 0; i < 4; ++i) r[i] = rd() ^ static_cast<uint32_t>(now >> (8 * i));
  }
  uint64_t x = uint64_t(r[0]) ^ (uint64_t(r[1]) << 16) ^ (uint64_t(r[2]) << 32) ^ (uint64_t(r[3]) << 48);
  // mix64 maps 0 to 0, so the added constant keeps four zero words from giving a zero seed.
  return mix64(x + kGolden);
}

struct ThreadEngine {
  Pcg32 rng;
  ThreadEngine() : rng(makeEngine(startupSeed(), nextThreadIndex())) {}
};
thread_local ThreadEngine tEngine;
}  // namespace

Pcg32::Pcg32(uint64_t initState, uint64_t stream) {
  increment = (stream << 1) | 1u;
  // Equals one step from state 0, adding initState, and a second step.
  state = (initState + increment) * kMultiplier + increment;
}

uint32_t Pcg32::next() {
  uint64_t s = state;
  state = s * kMultiplier + increment;
  auto xorshifted = static_cast<uint32_t>(((s >> 18) ^ s) >> 27);
  auto rot = static_cast<uint32_t>(s >> 59);
  // Masking with 31 makes the left shift 0 when rot is 0; a shift by 32 would be undefined.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Pcg32::uniform() {
  // Separate statements fix which output becomes the low half; inside one expression the order of
  // the two calls would be unspecified.
  uint32_t g0 = next();
  uint32_t g1 = next();
  double u = (static_cast<double>(g0) + static_cast<double>(g1) * 4294967296.0) * 0x1p-64;
  // Near 2^64 the sum rounds up to 2^64 in double: keep the interval half open.
  if (u >= 1.0) u = 0x1.fffffffffffffp-1;
  return u;
}

// Each step can be undone (the multipliers are odd), so different inputs give different outputs.
uint64_t mix64(uint64_t z) {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9ULL;
  z ^= z >> 27;
  z *= 0x94d049bb133111ebULL;
  z ^= z >> 31;
  return z;
}

Pcg32 makeEngine(uint64_t seed, uint64_t id) {
  // For one seed, different ids give different z1 and hence different z2 and z3, so no two ids
  // share both state and increment. The last lines are the seeding of the Pcg32 constructor with
  // z2 as state and z3 as stream.
  uint64_t z1 = mix64(((id + kGolden) ^ seed) + kGolden);
  uint64_t z2 = mix64(z1 + kGolden);
  uint64_t z3 = mix64(z1 + 0x1635f5558ff5c2eULL);
  Pcg32 e;
  e.increment = 2 * z3 + 1;
  e.state = (z2 + e.increment) * kMultiplier + e.increment;
  return e;
}

uint64_t startupSeed() {
  // Threads arriving together wait here until the seed is stored. If drawing it throws, the flag
  // stays unset and a later call tries again.
  std::call_once(gSeedOnce, [] { gSeed.store(SeedFromDevice()); });
  return gSeed.load();
}

uint64_t nextThreadIndex() { return gCounter.fetch_add(1); }

Pcg32& engine() { return tEngine.rng; }

void setSeedForTesting(uint64_t seed) {
  // Uses up the flag, so that a later startupSeed() cannot overwrite the fixed seed.
  std::call_once(gSeedOnce, [] {});
  gSeed.store(seed);
  Pcg32& mine = tEngine.rng;  // constructs this thread's engine before the counter restarts
  gCounter.store(0);
  mine = makeEngine(seed, nextThreadIndex());
}

double uniform() { return engine().uniform(); }

double normal(double mean, double stddev) {
  // Written as a negation so that NaN is rejected too.
  if (!(stddev > 0.0)) throw std::invalid_argument("Random::normal(): stddev must be > 0.");
  Pcg32& e = engine();
  double u, v, s;
  do {
    u = 2.0 * e.uniform() - 1.0;
    v = 2.0 * e.uniform() - 1.0;
    s = u * u + v * v;
  } while (s <= 0.0 || s > 1.0);
  return mean + stddev * u * std::sqrt(-2.0 * std::log(s) / s);
}

}  // namespace Random

void InitializeRandomNumberGenerator() { Random::startupSeed(); }
double ran1() { return Random::uniform(); }
double gasdev() { return Random::normal(0.0, 1.0); }
double randn(double mean, double sigma) { return Random::normal(mean, sigma); }

double GaussianRandomNumber(double w) {
  static const double kSqrtLn2 = std::sqrt(std::log(2.0));
  return Random::normal(0.0, w / kSqrtLn2);
}

double ExponentialRandomNumber(double scale) { return -std::log(ran1()) * scale; }
double CreateRandomValue(double x) { return ran1() * x; }
double CreateRandomDisplacement(double x) { return x * (2.0 * ran1() - 1.0); }
// f is applied to one uniform deviate, so it acts as an inverse cumulative function, not as a
// density. The cast can round up to 1.0f, so f must accept that value.
double randomNumberAccordingToDistribution(float (*f)(float)) { return f(static_cast<float>(ran1())); }

void CreateRandomDisplacement(float r, float* dx, float* dy, float* dz) {
  double phi = TwoPi * ran1();
  double theta = Pi * ran1();
  *dx = static_cast<float>(r * std::cos(phi) * std::sin(theta));
  *dy = static_cast<float>(r * std::sin(phi) * std::sin(theta));
  *dz = static_cast<float>(r * std::cos(theta));
}

void Create3DGaussianDisplacement(float w, double* dx, double* dy, double* dz) {
  double phi = TwoPi * ran1();
  double theta = Pi * ran1();
  // For w <= 0 this throws after two draws, before any output is written.
  double r = std::fabs(GaussianRandomNumber(w));
  *dx = r * std::cos(phi) * std::sin(theta);
  *dy = r * std::sin(phi) * std::sin(theta);
  *dz = r * std::cos(theta);
}

// Each axis has standard deviation w / sqrt(2), which makes the root mean square length |w|. A
// width of 0 is allowed here and gives no displacement.
void Create2DGaussianDisplacement(float w, float* dx, float* dy) {
  double a = gasdev();
  double b = gasdev();
  *dx = static_cast<float>(a * w / std::sqrt(2.0));
  *dy = static_cast<float>(b * w / std::sqrt(2.0));
}

void CreateRandom2D(float x, float* dx, float* dy) {
  double phi = TwoPi * ran1();
  // The radius is uniform in length, not in area, so points are denser near the centre.
  double r = x * ran1();
  *dx = static_cast<float>(r * std::cos(phi));
  *dy = static_cast<float>(r * std::sin(phi));
}

void CreateRandom2D(double x, double* dx, double* dy) {
  double phi = TwoPi * ran1();
  double r = x * ran1();
  *dx = r * std::cos(phi);
  *dy = r * std::sin(phi);
}

void CreateRandom3D(float x, float* dx, float* dy, float* dz) {
  float phi = static_cast<float>(TwoPi * ran1());
  float theta = static_cast<float>(Pi * ran1());
  float r = static_cast<float>(x * ran1());
  float st = std::sin(theta);
  *dx = static_cast<float>(r * std::cos(phi)) * st;
  *dy = static_cast<float>(r * std::sin(phi)) * st;
  *dz = r * std::cos(theta);
}

void CreateRandom3D(double x, double* dx, double* dy, double* dz) {
  double phi = TwoPi * ran1();
  double theta = Pi * ran1();
  double r = x * ran1();
  *dx = r * std::cos(phi) * std::sin(theta);
  *dy = r * std::sin(phi) * std::sin(theta);
  *dz = r * std::cos(theta);
}

double ran0(int* idum) {
  static uint32_t table[98];
  static uint32_t y = 0;
  static bool filled = false;
  Random::Pcg32& e = Random::engine();
  if (*idum < 0 || !filled) {
    *idum = 1;
    for (int i = 0; i < 98; ++i) e.next();
    for (uint32_t& v : table) v = e.next();
    y = e.next();
    filled = true;
  }
  // j runs from 0 to 97, and 97 occurs just for the largest y, which is why the table has 98
  // entries. The value returned now also picks the slot of the next call; y = 2147483648 picks
  // slot 48. The slot must be read before it is refilled.
  auto j = static_cast<int>(static_cast<double>(y) * 97.0 / 4294967295.0);
  y = table[j];
  table[j] = e.next();
  return static_cast<double>(y) / 4294967295.0;
}

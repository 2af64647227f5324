#pragma once
// Random numbers: one PCG32 engine per thread, seeded from a process-wide
// 64-bit seed (drawn once from /dev/urandom on first use) and a per-engine
// counter, so two threads never share a sequence and no lock is needed.
//
// Normal deviates with a standard deviation of 0 or less throw
// std::invalid_argument("Random::normal(): stddev must be > 0.") - this holds
// for randn, GaussianRandomNumber and Create3DGaussianDisplacement. The rest of
// the program throws C strings: a caller that passes a width it did not check
// must catch std::invalid_argument (or std::exception) as well.

#include <cstdint>

namespace Random {

// The PCG32 generator (XSH RR output, multiplier 6364136223846793005).
struct Pcg32 {
  uint64_t state = 0;
  uint64_t increment = 1;  // always odd
  Pcg32() = default;
  // The reference PCG32 seeding with initial state and stream.
  Pcg32(uint64_t initState, uint64_t stream);
  uint32_t next();
  // (g0 + g1 * 2^32) * 2^-64 from two outputs g0 then g1, in [0, 1).
  double uniform();
};

inline constexpr uint64_t kMultiplier = 6364136223846793005ULL;
inline constexpr uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

// The 64-bit finaliser (splitmix64's mixing function).
uint64_t mix64(uint64_t z);
// The engine a thread with counter value id gets under a process seed.
Pcg32 makeEngine(uint64_t seed, uint64_t id);

// The process-wide seed: computed once, on first use, from /dev/urandom.
uint64_t startupSeed();
// Atomically returns the counter's value and increments it (one per engine).
uint64_t nextThreadIndex();
// The calling thread's engine, created on first use.
Pcg32& engine();

// Tests only: fixes the process-wide seed (before or instead of /dev/urandom),
// restarts the engine counter at 0 and reseeds the calling thread's engine with
// id 0. Engines of other threads already running keep their sequences.
void setSeedForTesting(uint64_t seed);

double uniform();  // [0, 1) from the calling thread's engine
// Marsaglia's polar method; throws std::invalid_argument for stddev <= 0.
double normal(double mean, double stddev);

}  // namespace Random

void InitializeRandomNumberGenerator();
double ran1();    // uniform in [0, 1)
double gasdev();  // standard normal
double randn(double mean, double sigma);  // throws std::invalid_argument for sigma <= 0
// Normal deviate, mean 0, standard deviation w / sqrt(ln 2); throws for w <= 0.
double GaussianRandomNumber(double w);
double ExponentialRandomNumber(double scale);  // -ln(U) * scale
double CreateRandomValue(double x);            // U * x
double CreateRandomDisplacement(double x);     // x (2U - 1), in [-x, x)
double randomNumberAccordingToDistribution(float (*f)(float));
// Fixed length r in a random direction (theta uniform in angle).
void CreateRandomDisplacement(float r, float* dx, float* dy, float* dz);
// Random direction, radius |N| with N = GaussianRandomNumber(w); throws for w <= 0.
void Create3DGaussianDisplacement(float w, double* dx, double* dy, double* dz);
void Create2DGaussianDisplacement(float w, float* dx, float* dy);
void CreateRandom2D(float x, float* dx, float* dy);
void CreateRandom2D(double x, double* dx, double* dy);
void CreateRandom3D(float x, float* dx, float* dy, float* dz);
void CreateRandom3D(double x, double* dx, double* dy, double* dz);
// Shuffled uniform deviate in [0, 1]; a negative *idum (re)starts it. One thread only.
double ran0(int* idum);

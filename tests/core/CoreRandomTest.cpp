// Random numbers: the generator against the published PCG32 and splitmix64
// reference outputs, reproducibility from a fixed seed, per-thread streams,
// and the statistics of the deviates.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Numerics.h"
#include "core/Random.h"

namespace {

TEST(CoreRandom, GeneratorMatchesPublishedReferenceOutputs) {
  // The reference PCG32 demo: initial state 42, stream 54.
  Random::Pcg32 rng(42u, 54u);
  const uint32_t expected[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
  for (uint32_t e : expected) EXPECT_EQ(rng.next(), e);
  // splitmix64 from state 0: the first output is mix(0 + golden ratio constant).
  EXPECT_EQ(Random::mix64(0x9e3779b97f4a7c15ULL), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(Random::mix64(2 * 0x9e3779b97f4a7c15ULL), 0x6e789e6aa1b965f4ULL);
}

TEST(CoreRandom, EngineSeedingFollowsTheMixingRecipe) {
  const uint64_t seed = 0x0123456789abcdefULL, id = 3, G = Random::kGolden;
  uint64_t z1 = Random::mix64(((id + G) ^ seed) + G);
  uint64_t z2 = Random::mix64(z1 + G);
  uint64_t z3 = Random::mix64(z1 + 0x1635f5558ff5c2eULL);
  Random::Pcg32 reference(z2, z3);  // PCG32 with initial state z2 and stream z3
  Random::Pcg32 e = Random::makeEngine(seed, id);
  EXPECT_EQ(e.increment, reference.increment);
  EXPECT_EQ(e.state, reference.state);
  EXPECT_EQ(e.increment % 2, 1u);
}

TEST(CoreRandom, UniformDeviateCombinesTwoOutputs) {
  Random::Pcg32 a(7, 9), b(7, 9);
  uint32_t g0 = b.next(), g1 = b.next();
  EXPECT_EQ(a.uniform(), (g0 + g1 * 4294967296.0) / 18446744073709551616.0);
}

TEST(CoreRandom, FixedSeedReproducesTheSequence) {
  Random::setSeedForTesting(12345);
  std::vector<double> first;
  for (int i = 0; i < 20; ++i) first.push_back(ran1());
  Random::setSeedForTesting(12345);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ran1(), first[i]);
  // The calling thread's engine is the first of the process: id 0.
  Random::setSeedForTesting(12345);
  Random::Pcg32 e0 = Random::makeEngine(12345, 0);
  EXPECT_EQ(ran1(), e0.uniform());
  Random::setSeedForTesting(54321);
  EXPECT_NE(ran1(), first[0]);
}

TEST(CoreRandom, ThreadsHaveTheirOwnStreams) {
  Random::setSeedForTesting(777);
  std::vector<double> a, b;
  std::thread ta([&a] { for (int i = 0; i < 8; ++i) a.push_back(ran1()); });
  ta.join();
  std::thread tb([&b] { for (int i = 0; i < 8; ++i) b.push_back(ran1()); });
  tb.join();
  EXPECT_NE(a, b);
  // Engines 1 and 2 of this seed, in creation order.
  Random::Pcg32 e1 = Random::makeEngine(777, 1), e2 = Random::makeEngine(777, 2);
  EXPECT_EQ(a[0], e1.uniform());
  EXPECT_EQ(b[0], e2.uniform());
}

TEST(CoreRandom, NonPositiveWidthThrowsTheDocumentedMessage) {
  for (double sigma : {0.0, -1.0}) {
    try {
      randn(0, sigma);
      FAIL() << "no exception for sigma " << sigma;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), "Random::normal(): stddev must be > 0.");
    }
  }
  EXPECT_THROW(GaussianRandomNumber(0), std::invalid_argument);
  double dx, dy, dz;
  EXPECT_THROW(Create3DGaussianDisplacement(-1.0f, &dx, &dy, &dz), std::invalid_argument);
}

TEST(CoreRandom, NormalDeviatesHaveUnitVariance) {
  Random::setSeedForTesting(2024);
  const int n = 100000;
  double sum = 0, sum2 = 0, sum4 = 0;
  for (int i = 0; i < n; ++i) {
    double g = gasdev();
    sum += g;
    sum2 += g * g;
    sum4 += g * g * g * g;
  }
  double mean = sum / n, var = sum2 / n - mean * mean;
  // Standard errors: mean 1/sqrt(n) = 0.0032, variance sqrt(2/n) = 0.0045.
  EXPECT_NEAR(mean, 0.0, 0.02);
  EXPECT_NEAR(var, 1.0, 0.03);
  EXPECT_NEAR(sum4 / n, 3.0, 0.15);  // the fourth moment of a normal law

  double s = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    double g = randn(5.0, 2.0);
    s += g;
    s2 += g * g;
  }
  EXPECT_NEAR(s / n, 5.0, 0.05);
  EXPECT_NEAR(std::sqrt(s2 / n - (s / n) * (s / n)), 2.0, 0.05);

  // GaussianRandomNumber(w): standard deviation w / sqrt(ln 2).
  double g2 = 0;
  for (int i = 0; i < n; ++i) {
    double g = GaussianRandomNumber(1.0);
    g2 += g * g;
  }
  EXPECT_NEAR(std::sqrt(g2 / n), 1.0 / std::sqrt(std::log(2.0)), 0.03);
}

TEST(CoreRandom, UniformAndDerivedDeviates) {
  Random::setSeedForTesting(99);
  const int n = 100000;
  double s = 0, expo = 0, lo = 1, hi = 0;
  for (int i = 0; i < n; ++i) {
    double u = ran1();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    lo = std::min(lo, u);
    hi = std::max(hi, u);
    s += u;
    expo += ExponentialRandomNumber(2.0);
    double d = CreateRandomDisplacement(3.0);
    ASSERT_GE(d, -3.0);
    ASSERT_LT(d, 3.0);
  }
  EXPECT_NEAR(s / n, 0.5, 0.005);  // sd of the mean 0.0009
  EXPECT_LT(lo, 1e-3);
  EXPECT_GT(hi, 1 - 1e-3);
  EXPECT_NEAR(expo / n, 2.0, 0.05);  // mean of an exponential law = scale

  for (int i = 0; i < 1000; ++i) {
    float dx, dy, dz;
    CreateRandomDisplacement(1.5f, &dx, &dy, &dz);
    ASSERT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.5, 1e-5);
    double ex, ey, ez;
    CreateRandom3D(2.0, &ex, &ey, &ez);
    ASSERT_LE(std::sqrt(ex * ex + ey * ey + ez * ez), 2.0 + 1e-12);
    double fx, fy;
    CreateRandom2D(2.0, &fx, &fy);
    ASSERT_LE(std::hypot(fx, fy), 2.0 + 1e-12);
  }
}

TEST(CoreRandom, ShuffledDeviatesStayInTheUnitInterval) {
  Random::setSeedForTesting(5);
  int idum = -1;
  double s = 0;
  for (int i = 0; i < 10000; ++i) {
    double r = ran0(&idum);
    ASSERT_GE(r, 0.0);
    ASSERT_LE(r, 1.0);
    s += r;
  }
  EXPECT_EQ(idum, 1);
  EXPECT_NEAR(s / 10000, 0.5, 0.02);
}

}  // namespace

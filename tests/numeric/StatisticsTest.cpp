// Statistics of whole arrays and of fractional rectangles, their cache, sort, median.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/FloatScan.h"
#include "numeric/TArray.h"
#include "tests/numeric/NumericTestSupport.h"

namespace {

TEST(Statistics, WholeArrayValuesAndTheirCache) {
  TArray a = RealArray(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(a.Max(nullptr), 4.0f);
  EXPECT_EQ(a.max, 4.0f);
  EXPECT_EQ(a.Min(nullptr), 1.0f);
  EXPECT_EQ(a.min, 1.0f);
  EXPECT_DOUBLE_EQ(a.Mean(nullptr), 2.5);
  EXPECT_DOUBLE_EQ(a.mean, 2.5);
  // Stdv divides by the element count, not by one less: the squared deviations from 2.5 add up to
  // 5, and 5 / 4 = 1.25.
  EXPECT_NEAR(a.Stdv(nullptr), std::sqrt(1.25), 1e-12);
  EXPECT_NEAR(a.stdv, std::sqrt(1.25), 1e-12);
  EXPECT_NEAR(a.RMS(nullptr), std::sqrt(7.5), 1e-12);
  EXPECT_DOUBLE_EQ(a.Sum(), 10.0);

  // Elements changed in place without resetting: Max, Mean and Stdv answer from the
  // cache, Min computes afresh.
  a.data[0] = 100;
  a.data[1] = -5;
  EXPECT_EQ(a.Max(nullptr), 4.0f);
  EXPECT_DOUBLE_EQ(a.Mean(nullptr), 2.5);
  EXPECT_NEAR(a.Stdv(nullptr), std::sqrt(1.25), 1e-12);
  EXPECT_EQ(a.Min(nullptr), -5.0f);
  // Without this call Max and Mean would go on answering 4 and 2.5; after it they use the present
  // elements 100, -5, 3 and 4, whose sum is 102.
  a.MarkStatisticsChanged();
  EXPECT_EQ(a.Max(nullptr), 100.0f);
  EXPECT_DOUBLE_EQ(a.Mean(nullptr), 102.0 / 4);
}

TEST(Statistics, RectangleFormsLeaveTheCachesAlone) {
  TArray a = RealArray(2, 2, {1, 2, 3, 4});
  FRect top;  // top 0, left 0, bottom 0.5, right 1: the first row
  top.bottom = 0.5;
  top.right = 1;
  EXPECT_DOUBLE_EQ(a.Mean(&top), 1.5);
  EXPECT_DOUBLE_EQ(a.Stdv(&top), 0.5);
  EXPECT_DOUBLE_EQ(a.RMS(&top), std::sqrt(2.5));
  EXPECT_EQ(a.Min(&top), 1.0f);
  EXPECT_EQ(a.Max(&top), 2.0f);
  // -99999 marks a statistic not yet computed. A rectangle's result stored here would be returned
  // by a later whole-array Mean as its own.
  EXPECT_EQ(a.mean, -99999.0);
  EXPECT_EQ(a.stdv, -99999.0);
  EXPECT_EQ(a.min, -99999.0f);
  EXPECT_EQ(a.max, -99999.0f);

  // top 0.9, bottom 0.95 of four rows: trunc(3.6) = trunc(3.8) = 3, no row.
  TArray b(2, 4, kRealArray, TestValues(8).data());
  FRect thin;
  thin.top = 0.9;
  thin.bottom = 0.95;
  thin.right = 1;
  // With no element selected the mean is NaN, while the extremes come back as the sentinels -1e20
  // and 1e20.
  EXPECT_TRUE(std::isnan(b.Mean(&thin)));
  EXPECT_EQ(b.Max(&thin), -1e20f);
  EXPECT_EQ(b.Min(&thin), 1e20f);
}

TEST(Statistics, ComplexArraysUseModuliAndTheCOperationsUseParts) {
  // The elements are 3+4i and 0+1i, with moduli 5 and 1, hence the sum 6 and the mean 3.
  TArray c = ComplexArray(2, 1, {3, 4, 0, 1});
  EXPECT_EQ(c.Max(nullptr), 5.0f);
  EXPECT_DOUBLE_EQ(c.Sum(), 6.0);
  EXPECT_DOUBLE_EQ(c.Mean(nullptr), 3.0);
  const Cmplx mx = c.CMax(), mn = c.CMin(), mean = c.CMean(), sum = c.CSum();
  EXPECT_EQ(mx.re, 3.0f);
  EXPECT_EQ(mx.im, 4.0f);
  EXPECT_EQ(mn.re, 0.0f);
  EXPECT_EQ(mn.im, 1.0f);
  EXPECT_EQ(mean.re, 1.5f);
  EXPECT_EQ(mean.im, 2.5f);
  EXPECT_EQ(sum.re, 3.0f);
  EXPECT_EQ(sum.im, 5.0f);
  // The real parts 3 and 0 each lie 1.5 from their mean, as do the imaginary parts 4 and 1; the
  // mean squares are 9 / 2 = 4.5 and 17 / 2 = 8.5.
  const Cmplx sd = c.CStdv(), rms = c.CRMS();
  EXPECT_FLOAT_EQ(sd.re, 1.5f);
  EXPECT_FLOAT_EQ(sd.im, 1.5f);
  EXPECT_FLOAT_EQ(rms.re, std::sqrt(4.5f));
  EXPECT_FLOAT_EQ(rms.im, std::sqrt(8.5f));
}

TEST(Statistics, PositionFormsReportTheFirstExtreme) {
  TArray a = RealArray(2, 2, {5, 1, 5, 2});
  short h = -1, k = -1;
  EXPECT_EQ(a.Max(&h, &k), 5.0f);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(k, 0);
  // The position form fills the same cache as the plain one.
  EXPECT_EQ(a.max, 5.0f);
  EXPECT_EQ(a.Min(&h, &k), 1.0f);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(k, 0);
  TArray empty;
  // h still holds 1 from the Min call, so the zero below shows that an empty array resets the
  // position.
  EXPECT_EQ(empty.Max(&h, &k), -1e20f);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(k, 0);
}

TEST(Statistics, SortAndMedian) {
  std::vector<float> v = {3, 1, 2};
  sort(v.data(), 3);
  EXPECT_EQ(v, (std::vector<float>{1, 2, 3}));
  std::vector<float> w = {3, 1};
  // Only the given count is sorted, so lengths 1 and 0 must leave the descending pair as it is.
  sort(w.data(), 1);
  sort(w.data(), 0);
  EXPECT_EQ(w, (std::vector<float>{3, 1}));

  const struct {
    std::vector<float> values;
    // Skipping does not drop every zero: {0, 0, 5, 7} gives (5 + 7) / 2 = 6, but {-1, 0, 2} gives
    // 0 and not 0.5, so a zero above a negative value still counts.
    bool skip;
    float median;
  } cases[] = {
      {{3, 1, 2}, false, 2}, {{4, 1, 3, 2}, false, 2.5f}, {{0, 0, 5, 7}, true, 6},
      {{-1, 0, 2}, true, 0}, {{0, 0, 0}, true, 0},         {{9}, false, 9},
  };
  for (const auto& c : cases) {
    TArray a(static_cast<int>(c.values.size()), kRealArray, c.values.data());
    EXPECT_EQ(a.Median(c.skip), c.median);
    EXPECT_EQ(Floats(a), c.values);  // the array itself is not sorted
  }
  TArray empty;
  EXPECT_TRUE(std::isnan(empty.Median(false)));

  TArray s = RealArray(4, 1, {4, -1, 3, 0});
  s.Sort();
  EXPECT_EQ(Floats(s), (std::vector<float>{-1, 0, 3, 4}));
}

TEST(Statistics, ScalarFill) {
  TArray c(2, 2, kComplexArray, TestValues(8).data());
  c = 2.0f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.data[2 * i], 2.0f);
    EXPECT_EQ(c.data[2 * i + 1], 0.0f);
  }
  TArray r(3, 1, kRealArray, nullptr);
  r = -1.5f;
  EXPECT_EQ(Floats(r), std::vector<float>(3, -1.5f));
}

TEST(Statistics, LargeSumsAreAccumulatedInDouble) {
  // 2^24 + 1 ones: a single-precision running sum would stop at 2^24.
  const int n = (1 << 24) + 1;
  TArray a(n, kRealArray, nullptr);
  a = 1.0f;
  EXPECT_NEAR(a.Mean(nullptr), 1.0, 1e-7);
  // A sum stuck at 2^24 would put the RMS about 3e-8 below 1, so this tolerance has to stay well
  // under that.
  EXPECT_NEAR(a.RMS(nullptr), 1.0, 1e-12);
}

// The vector scan against plain arithmetic: every run length across the
// eight-wide body and the tail, with a NaN, an infinity and the extreme placed in
// each lane in turn.
TEST(Statistics, FloatScanPassesOverNaNInEveryLaneAndTail) {
  for (long n = 0; n <= 21; ++n)
    for (long at = 0; at < n; ++at) {
      std::vector<float> v(static_cast<size_t>(n));
      for (long i = 0; i < n; ++i) v[size_t(i)] = float((i * 7) % 5) - 2.0f;  // -2..2
      v[size_t(at)] = std::nanf("");
      // The wrapped positions can coincide in short runs: for n = 2 both land on the same element,
      // and for n = 3 big equals at. The guards below keep the NaN first, then the large value.
      const long big = (at + 3) % n, small = (at + 5) % n;
      if (big != at) v[size_t(big)] = 1e20f;
      if (small != at && small != big) v[size_t(small)] = -std::numeric_limits<float>::infinity();
      // Comparisons with NaN are false, so this loop passes over it; for n = 1 the starting bounds
      // remain, and the scan must return the same ones.
      float lo = 1e30f, hi = -1e30f;
      for (float x : v) {
        if (x < lo) lo = x;
        if (x > hi) hi = x;
      }
      const TFloatRange r = ScanFloats(v.data(), n);
      EXPECT_EQ(r.min, lo) << n << " " << at;
      EXPECT_EQ(r.max, hi) << n << " " << at;
      EXPECT_TRUE(std::isnan(r.sum)) << "a NaN counts in the sum";
      EXPECT_EQ(r.n, n);
    }
  // Eleven values make one block of eight and a tail of three, with the minimum in the block and
  // the maximum in the tail.
  const std::vector<float> ramp{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  const TFloatRange r = ScanFloats(ramp.data(), long(ramp.size()));
  EXPECT_EQ(r.min, 1.0f);
  EXPECT_EQ(r.max, 11.0f);
  EXPECT_EQ(r.sum, 66.0);
  const TFloatRange none = ScanFloats(ramp.data(), 0);
  EXPECT_EQ(none.min, 1e30f);
  EXPECT_EQ(none.max, -1e30f);
  EXPECT_EQ(none.n, 0);
}

}  // namespace

#include "numeric/FFTPlans.h"

#include <map>
#include <set>
#include <tuple>

namespace {

// Beyond this many shapes new plans are made for one use and destroyed again, so a
// stream of odd sizes cannot grow the cache without bound.
constexpr std::size_t kMaxCachedPlans = 256;

// kind, columns, rows, sign, column stride, row stride, ii - ri, alignments
using PlanKey = std::tuple<int, int, int, int, long, long, long, int, int>;

struct PlanCache {
  std::map<PlanKey, fftwf_plan> plans;
  std::set<fftwf_plan> members;
  ~PlanCache() {
    for (auto& entry : plans) fftwf_destroy_plan(entry.second);
  }
  // Looks up or makes a plan; caller holds the planner lock.
  template <class Make>
  fftwf_plan get(const PlanKey& key, bool cacheable, Make make) {
    if (cacheable) {
      auto it = plans.find(key);
      if (it != plans.end()) return it->second;
    }
    fftwf_plan plan = make();
    if (plan && cacheable && plans.size() < kMaxCachedPlans) {
      plans.emplace(key, plan);
      members.insert(plan);
    }
    return plan;
  }
};

PlanCache& Cache() {
  static PlanCache cache;
  return cache;
}

}  // namespace

std::mutex& FFTWPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

fftwf_plan AcquireComplexPlan(int width, int height, int sign, fftwf_complex* data) {
  if (width < 1 || height < 1) return nullptr;
  float* f = reinterpret_cast<float*>(data);
  PlanKey key{0, width, height, sign, 0, 0, 0, fftwf_alignment_of(f), 0};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&] {
    return height == 1 ? fftwf_plan_dft_1d(width, data, data, sign, FFTW_ESTIMATE)
                       : fftwf_plan_dft_2d(height, width, data, data, sign, FFTW_ESTIMATE);
  });
}

fftwf_plan AcquireSplitPlan(int nc, int nr, long colStride, long rowStride, float* ri, float* ii) {
  if (nc < 1 || nr < 1) return nullptr;
  fftwf_iodim dims[2];
  dims[0].n = nr;
  dims[0].is = dims[0].os = static_cast<int>(rowStride);
  dims[1].n = nc;
  dims[1].is = dims[1].os = static_cast<int>(colStride);
  const long sep = static_cast<long>(ii - ri);
  const bool cacheable = sep == 1 || sep == -1;
  PlanKey key{1, nc, nr, 0, colStride, rowStride, sep, fftwf_alignment_of(ri), fftwf_alignment_of(ii)};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, cacheable, [&] {
    return fftwf_plan_guru_split_dft(2, dims, 0, nullptr, ri, ii, ri, ii, FFTW_ESTIMATE);
  });
}

void ReleasePlan(fftwf_plan plan) {
  if (!plan) return;
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  if (Cache().members.count(plan)) return;
  fftwf_destroy_plan(plan);
}

std::size_t CachedFFTPlanCount() {
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().plans.size();
}

#include "numeric/FFTPlans.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <tuple>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// Beyond this many shapes new plans are made for one use and destroyed again, so a
// stream of odd sizes cannot grow the cache without bound.
constexpr std::size_t kMaxCachedPlans = 256;

// Wisdom files are a few kilobytes; anything far larger is not ours.
constexpr qint64 kMaxWisdomBytes = 16 << 20;

enum PlanKind { kComplexKind, kSplitKind, kRealToComplexKind };

// kind, columns, rows, sign, column stride, row stride, ii - ri, alignments
using PlanKey = std::tuple<int, int, int, int, long, long, long, int, int>;

struct Wisdom {
  bool pathSet = false;  // false: the default path, resolved when first needed
  QString path;
  bool loadDue = true;
  FFTWisdomLoad result = FFTWisdomLoad::NotYet;
  QByteArray saved;  // the text last read or written, to skip rewriting the same
  std::size_t measured = 0;
};

struct PlanCache {
  std::map<PlanKey, fftwf_plan> plans;
  std::set<fftwf_plan> members;
  // Per shape and alignments: whether RealToHalfSpectrum's rows-then-columns route
  // ran quicker than its in-place one.
  std::map<PlanKey, bool> routes;
  Wisdom wisdom;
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
    const bool keep = cacheable && plans.size() < kMaxCachedPlans;
    fftwf_plan plan = make(keep);
    if (plan && keep) {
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

// ---- wisdom file (all under the planner lock) ----------------------------------------

const QString& WisdomPath(Wisdom& w) {
  if (!w.pathSet) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    w.path = folder.isEmpty() ? QString() : folder + QStringLiteral("/fftw-wisdom-float");
    w.pathSet = true;
  }
  return w.path;
}

// The file holds FFTW's text and then one line of ours naming the FFTW build and
// precision that wrote it and the SHA-256 of everything before the digest. FFTW
// aborts the whole process on some damaged wisdom (a flag value that does not fit
// its field fails an assertion), and it cannot be asked not to: so no text reaches
// FFTW unless that line vouches for it.
QByteArray SealPrefix() {
  return QByteArrayLiteral("quarvel-fftw-wisdom ") + QByteArray(fftwf_version) + QByteArrayLiteral(" float sha256:");
}

QByteArray Digest(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// "(fftw-3.3.10 fftwf_wisdom": how the text of this FFTW in single precision begins.
QByteArray WisdomHead() {
  QByteArray version(fftwf_version);  // "fftw-3.3.10-sse2-avx"
  const int cut = version.indexOf('-', 5);
  if (cut > 0) version.truncate(cut);
  return '(' + version + QByteArrayLiteral(" fftwf_wisdom");
}

// The FFTW text of a sealed file, or false with the reason it is not trusted.
bool Unseal(const QByteArray& file, QByteArray& body, const char*& reason) {
  if (file.isEmpty()) return reason = "empty", false;
  if (!file.endsWith('\n')) return reason = "cut short", false;
  const qsizetype start = file.lastIndexOf('\n', file.size() - 2) + 1;
  const QByteArray line = file.mid(start, file.size() - 1 - start);
  const QByteArray prefix = SealPrefix();
  if (!line.startsWith("quarvel-fftw-wisdom ")) return reason = "no check line", false;
  if (!line.startsWith(prefix)) return reason = "written by another FFTW build or precision", false;
  const QByteArray sealed = file.left(start + prefix.size());
  if (line.mid(prefix.size()) != Digest(sealed)) return reason = "digest does not match", false;
  body = file.left(start);
  if (!body.startsWith(WisdomHead()) || body.contains('\0')) return reason = "not this FFTW's single-precision wisdom", false;
  return true;
}

QByteArray Seal(const QByteArray& body) {
  const QByteArray sealed = body + SealPrefix();
  return sealed + Digest(sealed) + '\n';
}

void IgnoreWisdomFile(Wisdom& w, const char* reason) {
  // A cache file, rewritten after the next measured plan: a log line is enough.
  qInfo("FFT wisdom file %s ignored (%s); it will be replaced", QFile::encodeName(w.path).constData(), reason);
  fftwf_forget_wisdom();
  w.result = FFTWisdomLoad::Ignored;
  w.saved.clear();
}

void LoadWisdomOnce(Wisdom& w) {
  if (!w.loadDue) return;
  w.loadDue = false;
  const QString& path = WisdomPath(w);
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    w.result = FFTWisdomLoad::NoFile;
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return IgnoreWisdomFile(w, "unreadable");
  if (file.size() > kMaxWisdomBytes) return IgnoreWisdomFile(w, "too large");
  QByteArray body;
  const char* reason = nullptr;
  if (!Unseal(file.readAll(), body, reason)) return IgnoreWisdomFile(w, reason);
  if (!fftwf_import_wisdom_from_string(body.constData())) return IgnoreWisdomFile(w, "refused by FFTW");
  w.result = FFTWisdomLoad::Imported;
  w.saved = body;
}

void SaveWisdom(Wisdom& w) {
  const QString& path = WisdomPath(w);
  if (path.isEmpty()) return;
  char* exported = fftwf_export_wisdom_to_string();
  if (!exported) return;
  const QByteArray text(exported);
  std::free(exported);
  if (text == w.saved) return;
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes a temporary file beside the target and renames it over the
  // target on commit: a reader never sees half a file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(Seal(text));
  if (file.commit()) w.saved = text;
}

// ---- scratch buffers for measuring ----------------------------------------------------

// A buffer of n floats whose fftwf_alignment_of equals that of `like`: FFTW_MEASURE
// runs transforms on it while planning, and the plan then applies to buffers
// aligned as `like`. Null data when there is no memory for it.
class Scratch {
 public:
  Scratch(std::size_t n, const void* like) {
    const auto offset = static_cast<std::size_t>(fftwf_alignment_of(static_cast<float*>(const_cast<void*>(like))));
    base_ = static_cast<char*>(::operator new[](n * sizeof(float) + kBase, std::align_val_t(kBase), std::nothrow));
    data_ = base_ ? base_ + offset : nullptr;
  }
  ~Scratch() { ::operator delete[](base_, std::align_val_t(kBase)); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  float* floats() const { return reinterpret_cast<float*>(data_); }
  fftwf_complex* complex() const { return reinterpret_cast<fftwf_complex*>(data_); }

 private:
  static constexpr std::size_t kBase = 64;  // a multiple of every SIMD alignment FFTW uses
  char* base_;
  char* data_;
};

// Plans from wisdom when it knows the problem, otherwise measures (and keeps what it
// learnt). Neither a wisdom look-up nor FFTW_ESTIMATE touches the buffers, so those
// plan on the caller's own; measuring plans on scratch copies. A plan made for one
// use (the cache is full), or one without memory for the scratch, is estimated.
// plan(flags, onScratch) makes the plan, or gives null when the scratch is missing.
template <class Plan>
fftwf_plan Measured(bool keep, Plan plan) {
  Wisdom& w = Cache().wisdom;
  LoadWisdomOnce(w);
  fftwf_plan p = plan(FFTW_MEASURE | FFTW_WISDOM_ONLY, false);
  if (p) return p;
  if (keep && (p = plan(FFTW_MEASURE, true))) {
    ++w.measured;
    SaveWisdom(w);
    return p;
  }
  return plan(FFTW_ESTIMATE, false);
}

}  // namespace

std::mutex& FFTWPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

fftwf_plan AcquireComplexPlan(int width, int height, int sign, fftwf_complex* data) {
  if (width < 1 || height < 1) return nullptr;
  float* f = reinterpret_cast<float*>(data);
  PlanKey key{kComplexKind, width, height, sign, 0, 0, 0, fftwf_alignment_of(f), 0};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch scratch(onScratch ? 2 * static_cast<std::size_t>(width) * height : 0, data);
      fftwf_complex* s = onScratch ? scratch.complex() : data;
      if (!s) return nullptr;
      return height == 1 ? fftwf_plan_dft_1d(width, s, s, sign, flags)
                         : fftwf_plan_dft_2d(height, width, s, s, sign, flags);
    });
  });
}

fftwf_plan AcquireRealToComplexPlan(int width, int height, const float* in, fftwf_complex* out) {
  if (width < 1 || height < 1) return nullptr;
  float* fin = const_cast<float*>(in);
  PlanKey key{kRealToComplexKind, width, height, FFTW_FORWARD, 0, 0, 0, fftwf_alignment_of(fin),
              fftwf_alignment_of(reinterpret_cast<float*>(out))};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&](bool keep) {
    // Rows of the output are `width` complex elements apart; each holds width/2 + 1.
    const int rank = height == 1 ? 1 : 2;
    const int n[2] = {height, width};
    const int* dims = rank == 1 ? n + 1 : n;
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const std::size_t count = onScratch ? static_cast<std::size_t>(width) * height : 0;
      const Scratch source(count, in), result(2 * count, out);
      float* i = onScratch ? source.floats() : fin;
      fftwf_complex* o = onScratch ? result.complex() : out;
      if (!i || !o) return nullptr;
      return fftwf_plan_many_dft_r2c(rank, dims, 1, i, nullptr, 1, 0, o, dims, 1, 0, flags | FFTW_DESTROY_INPUT);
    });
  });
}

namespace {
// A complex element as one 64-bit unit: conjugating it flips one bit, and copying a
// row backwards moves whole units, which the compiler turns into vector permutes.
using ComplexBits = std::uint64_t __attribute__((may_alias));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr std::uint64_t kImaginarySign = std::uint64_t(1) << 31;
#else
constexpr std::uint64_t kImaginarySign = std::uint64_t(1) << 63;
#endif

// Elements first .. width - 1 of `row` from the conjugates of mirror's elements
// width - first down to 1. The two ranges never overlap (the right half of one row,
// the left half of its own or another row).
inline void MirrorRow(float* row, const float* mirror, int first, int width) {
  ComplexBits* __restrict t = reinterpret_cast<ComplexBits*>(row) + first;
  const ComplexBits* __restrict s = reinterpret_cast<const ComplexBits*>(mirror) + (width - first);
  const long n = width - first;
  for (long j = 0; j < n; ++j) t[j] = s[-j] ^ kImaginarySign;
}
}  // namespace

void FillHermitianHalf(float* data, int width, int height) {
  const int first = width / 2 + 1;
  if (first >= width) return;
  for (int v = 0; v < height; ++v)
    MirrorRow(data + 2L * v * width, data + 2L * ((height - v) % height) * width, first, width);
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
  PlanKey key{kSplitKind, nc, nr, 0, colStride, rowStride, sep, fftwf_alignment_of(ri), fftwf_alignment_of(ii)};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, cacheable, [&](bool) {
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

QString FFTWisdomPath() {
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return WisdomPath(Cache().wisdom);
}

void SetFFTWisdomPath(const QString& path) {
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  Wisdom& w = Cache().wisdom;
  w.path = path;
  w.pathSet = true;
  w.loadDue = true;
  w.result = FFTWisdomLoad::NotYet;
  w.saved.clear();
}

FFTWisdomLoad FFTWisdomLoadResult() {
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().wisdom.result;
}

std::size_t MeasuredFFTPlanCount() {
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().wisdom.measured;
}

// ---- compact half-spectrum plans --------------------------------------------------------

namespace {
constexpr int kCompactRealToComplexKind = 3;
constexpr int kComplexToRealKind = 4;
constexpr int kCompactDestroyingKind = 7;
constexpr int kInPlaceRealToComplexKind = 8;
constexpr int kRowsToHalfKind = 9;
constexpr int kHalfColumnsKind = 10;
constexpr int kHalfRouteKind = 11;  // a key of PlanCache::routes, not of a plan

// Rank and dimensions of a height x width problem (one row: a 1-D transform).
struct Shape {
  int rank;
  int n[2];
  const int* dims() const { return rank == 1 ? n + 1 : n; }
};
Shape ShapeOf(int width, int height) { return Shape{height == 1 ? 1 : 2, {height, width}}; }
}  // namespace

fftwf_plan AcquireCompactRealToComplexPlan(int width, int height, const float* in, fftwf_complex* out,
                                           bool mayDestroyInput) {
  if (width < 1 || height < 1) return nullptr;
  float* fin = const_cast<float*>(in);
  const unsigned inputFlag = mayDestroyInput ? FFTW_DESTROY_INPUT : 0u;
  PlanKey key{mayDestroyInput ? kCompactDestroyingKind : kCompactRealToComplexKind, width, height, FFTW_FORWARD, 0,
              0, 0, fftwf_alignment_of(fin), fftwf_alignment_of(reinterpret_cast<float*>(out))};
  const Shape shape = ShapeOf(width, height);
  const std::size_t half = static_cast<std::size_t>(width / 2 + 1) * height;
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch source(onScratch ? static_cast<std::size_t>(width) * height : 0, in);
      const Scratch result(onScratch ? 2 * half : 0, out);
      float* i = onScratch ? source.floats() : fin;
      fftwf_complex* o = onScratch ? result.complex() : out;
      if (!i || !o) return nullptr;
      return fftwf_plan_many_dft_r2c(shape.rank, shape.dims(), 1, i, nullptr, 1, 0, o, nullptr, 1, 0,
                                     flags | inputFlag);
    });
  });
}

namespace {
// AcquireInPlaceRealToComplexPlan under the planner lock.
fftwf_plan InPlaceRealToComplexPlan(int width, int height, float* data) {
  PlanKey key{kInPlaceRealToComplexKind, width, height, FFTW_FORWARD, 0, 0, 0, fftwf_alignment_of(data), 0};
  const Shape shape = ShapeOf(width, height);
  const std::size_t half = static_cast<std::size_t>(width / 2 + 1) * height;
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch scratch(onScratch ? 2 * half : 0, data);
      float* d = onScratch ? scratch.floats() : data;
      if (!d) return nullptr;
      // Rows of width/2 + 1 complex elements in; the real rows padded to that length.
      const int padded[2] = {shape.n[0], 2 * (width / 2 + 1)};
      const int* realDims = shape.rank == 1 ? padded + 1 : padded;
      return fftwf_plan_many_dft_r2c(shape.rank, shape.dims(), 1, d, realDims, 1, 0,
                                     reinterpret_cast<fftwf_complex*>(d), nullptr, 1, 0, flags);
    });
  });
}

// The first step of the other route: each row of `in` to its compact row of `half`,
// out of place, `in` kept.
fftwf_plan RowsToHalfPlan(int width, int height, float* in, float* half) {
  PlanKey key{kRowsToHalfKind, width, height, FFTW_FORWARD, 0, 0, 0, fftwf_alignment_of(in), fftwf_alignment_of(half)};
  const int first = width / 2 + 1;
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch source(onScratch ? static_cast<std::size_t>(width) * height : 0, in);
      const Scratch result(onScratch ? 2 * static_cast<std::size_t>(first) * height : 0, half);
      float* i = onScratch ? source.floats() : in;
      auto* o = reinterpret_cast<fftwf_complex*>(onScratch ? result.floats() : half);
      if (!i || !o) return nullptr;
      return fftwf_plan_many_dft_r2c(1, &width, height, i, nullptr, 1, width, o, nullptr, 1, first, flags);
    });
  });
}

// Its second step: the width/2 + 1 columns of `half`, in place.
fftwf_plan HalfColumnsPlan(int width, int height, float* half) {
  PlanKey key{kHalfColumnsKind, width, height, FFTW_FORWARD, 0, 0, 0, fftwf_alignment_of(half), 0};
  const int first = width / 2 + 1;
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch scratch(onScratch ? 2 * static_cast<std::size_t>(first) * height : 0, half);
      auto* c = reinterpret_cast<fftwf_complex*>(onScratch ? scratch.floats() : half);
      if (!c) return nullptr;
      return fftwf_plan_many_dft(1, &height, first, c, nullptr, first, 1, c, nullptr, first, 1, FFTW_FORWARD, flags);
    });
  });
}

// The plans of one route, run on `in` and `half`.
struct HalfPlans {
  fftwf_plan whole = nullptr;                    // in place on the rows copied into `half`
  fftwf_plan rows = nullptr, columns = nullptr;  // or these two
  void Run(float* in, int width, int height, float* half) const {
    if (rows) {
      fftwf_execute_dft_r2c(rows, in, reinterpret_cast<fftwf_complex*>(half));
      auto* c = reinterpret_cast<fftwf_complex*>(half);
      fftwf_execute_dft(columns, c, c);
      return;
    }
    const long compactRow = 2L * (width / 2 + 1);
    for (int v = 0; v < height; ++v)
      std::memcpy(half + v * compactRow, in + static_cast<long>(v) * width, static_cast<std::size_t>(width) * sizeof(float));
    fftwf_execute_dft_r2c(whole, half, reinterpret_cast<fftwf_complex*>(half));
  }
};

// True when the rows-then-columns route ran quicker than the in-place one on scratch
// buffers of the callers' alignments: the better of three alternate runs each.
bool RowsThenColumnsQuicker(int width, int height, const float* in, const float* half, const HalfPlans& inPlace,
                            const HalfPlans& split) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  const Scratch source(count, in), result(2 * static_cast<std::size_t>(width / 2 + 1) * height, half);
  if (!source.floats() || !result.floats()) return false;
  std::memset(source.floats(), 0, count * sizeof(float));
  double best[2] = {1e30, 1e30};
  for (int round = 0; round < 3; ++round)
    for (int k = 0; k < 2; ++k) {
      const auto start = std::chrono::steady_clock::now();
      (k ? split : inPlace).Run(source.floats(), width, height, result.floats());
      best[k] = std::min(best[k], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  return best[1] < best[0];
}

// The plans of the quicker route for this shape and these alignments (chosen the first
// time), or of the one asked for; the caller holds the planner lock. No plans when FFTW
// cannot plan the size.
HalfPlans HalfPlansFor(int width, int height, float* in, float* half, HalfSpectrumRoute route) {
  HalfPlans inPlace, split;
  if (route != HalfSpectrumRoute::RowsThenColumns) {
    inPlace.whole = InPlaceRealToComplexPlan(width, height, half);
    if (route == HalfSpectrumRoute::InPlace || height < 2 || !inPlace.whole) return inPlace;
  }
  split.rows = RowsToHalfPlan(width, height, in, half);
  split.columns = split.rows ? HalfColumnsPlan(width, height, half) : nullptr;
  if (!split.rows || !split.columns) {
    for (fftwf_plan p : {split.rows, split.columns})
      if (p && !Cache().members.count(p)) fftwf_destroy_plan(p);
    return inPlace;  // no plans for the route asked for when it was this one
  }
  if (route == HalfSpectrumRoute::RowsThenColumns) return split;
  PlanCache& cache = Cache();
  const bool cached = cache.members.count(inPlace.whole) && cache.members.count(split.rows) &&
                      cache.members.count(split.columns);
  PlanKey key{kHalfRouteKind, width, height, 0, 0, 0, 0, fftwf_alignment_of(in), fftwf_alignment_of(half)};
  auto chosen = cache.routes.find(key);
  bool quicker = false;
  if (chosen != cache.routes.end()) {
    quicker = chosen->second;
  } else if (cached) {
    // Timed once per shape: a few transforms beside the planning of the two routes.
    quicker = RowsThenColumnsQuicker(width, height, in, half, inPlace, split);
    if (cache.routes.size() < kMaxCachedPlans) cache.routes.emplace(key, quicker);
  }
  // One-use plans (the cache is full) go the in-place way without a trial.
  if (quicker && cached) return split;
  for (fftwf_plan p : {split.rows, split.columns})
    if (!cache.members.count(p)) fftwf_destroy_plan(p);
  return inPlace;
}
}  // namespace

fftwf_plan AcquireInPlaceRealToComplexPlan(int width, int height, float* data) {
  if (width < 1 || height < 1) return nullptr;
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return InPlaceRealToComplexPlan(width, height, data);
}

bool RealToHalfSpectrum(float* in, int width, int height, float* half, HalfSpectrumRoute route) {
  if (!in || !half || width < 1 || height < 1) return false;
  HalfPlans plans;
  {
    std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
    plans = HalfPlansFor(width, height, in, half, route);
  }
  if (!plans.whole && !plans.rows) return false;
  plans.Run(in, width, height, half);
  for (fftwf_plan p : {plans.whole, plans.rows, plans.columns}) ReleasePlan(p);
  return true;
}

bool RealToFullSpectrum(float* in, int width, int height, float* out) {
  if (!in || !out || width < 1 || height < 1) return false;
  const int first = width / 2 + 1;  // complex elements in a compact row
  const long compactRow = 2L * first, fullRow = 2L * width;
  // The compact half ends where `out` ends. Spreading row v forward never reaches
  // compact row v + 1 while (H - 1) x 2 (W - first) floats lie before the compact
  // half; that much room is always there, and the start moves down to a 64-byte
  // boundary (for the plan's vector loads) when the room allows.
  const long exact = 2L * height * (width - first);
  const long aligned = exact & ~15L;
  const long base = (exact - aligned) <= 2L * (width - first) ? aligned : exact;
  auto* half = reinterpret_cast<fftwf_complex*>(out + base);
  fftwf_plan plan = AcquireCompactRealToComplexPlan(width, height, in, half, true);
  if (!plan) return false;
  fftwf_execute_dft_r2c(plan, in, half);
  ReleasePlan(plan);
  if (first >= width && base == 0) return true;  // widths 1 and 2: already the full layout
  for (int v = 0; v < height; ++v) {
    float* row = out + v * fullRow;
    std::memmove(row, out + base + v * compactRow, static_cast<std::size_t>(compactRow) * sizeof(float));
    // The mirror row: spread already when it is this row or above, else still compact.
    const int m = v == 0 ? 0 : height - v;
    const float* mirror = m <= v ? out + m * fullRow : out + base + m * compactRow;
    if (first < width) MirrorRow(row, mirror, first, width);
  }
  return true;
}

namespace {
// Outputs from this size on are written past the cache: they cannot stay there, and
// plain stores would first read every line they fill.
constexpr std::size_t kStreamedOutputBytes = std::size_t(8) << 20;

#if defined(__SSE2__) && defined(__x86_64__)
// n complex elements to t: copied from s[0 .. n) or, mirrored, the conjugates of
// s[0], s[-1] ... s[1 - n]; streaming stores, 16 bytes at a time once t allows.
template <bool Mirrored>
void StreamRow(ComplexBits* t, const ComplexBits* s, long n) {
  auto element = [s](long j) { return static_cast<long long>(Mirrored ? s[-j] ^ kImaginarySign : s[j]); };
  long j = 0;
  if ((reinterpret_cast<std::uintptr_t>(t) & 15) && n > 0) _mm_stream_si64(reinterpret_cast<long long*>(t), element(j++));
  const __m128i sign = _mm_set_epi64x(static_cast<long long>(kImaginarySign), static_cast<long long>(kImaginarySign));
  for (; j + 2 <= n; j += 2) {
    __m128i v;
    if (Mirrored) {
      // s[-j - 1], s[-j] loaded, swapped into s[-j], s[-j - 1], conjugated.
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s - j - 1));
      v = _mm_xor_si128(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)), sign);
    } else {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
    }
    _mm_stream_si128(reinterpret_cast<__m128i*>(t + j), v);
  }
  if (j < n) _mm_stream_si64(reinterpret_cast<long long*>(t + j), element(j));
}
constexpr bool kCanStream = true;
#else
constexpr bool kCanStream = false;
#endif

// A full row from its compact row `own` and the compact row of its mirror.
void WriteFullRow(float* row, const float* own, const float* mirror, int first, int width, bool stream) {
#if defined(__SSE2__) && defined(__x86_64__)
  if (stream) {
    auto* t = reinterpret_cast<ComplexBits*>(row);
    StreamRow<false>(t, reinterpret_cast<const ComplexBits*>(own), first);
    if (first < width)
      StreamRow<true>(t + first, reinterpret_cast<const ComplexBits*>(mirror) + (width - first), width - first);
    return;
  }
#endif
  std::memcpy(row, own, 2 * static_cast<std::size_t>(first) * sizeof(float));
  if (first < width) MirrorRow(row, mirror, first, width);
}
}  // namespace

bool RealToFullSpectrum(float* in, int width, int height, float* out, float* half) {
  if (!half) return RealToFullSpectrum(in, width, height, out);
  if (!in || !out || width < 1 || height < 1) return false;
  const int first = width / 2 + 1;
  const long compactRow = 2L * first, fullRow = 2L * width;
  if (!RealToHalfSpectrum(in, width, height, half)) return false;
  const bool stream = kCanStream && 2 * std::size_t(width) * std::size_t(height) * sizeof(float) >= kStreamedOutputBytes;
  // Row v and its mirror row together: each compact row is read once.
  for (int v = 0; v <= height / 2; ++v) {
    const int m = (height - v) % height;
    WriteFullRow(out + v * fullRow, half + v * compactRow, half + m * compactRow, first, width, stream);
    if (m != v) WriteFullRow(out + m * fullRow, half + m * compactRow, half + v * compactRow, first, width, stream);
  }
#if defined(__SSE2__) && defined(__x86_64__)
  if (stream) _mm_sfence();
#endif
  return true;
}

fftwf_plan AcquireComplexToRealPlan(int width, int height, fftwf_complex* in, float* out) {
  if (width < 1 || height < 1) return nullptr;
  PlanKey key{kComplexToRealKind, width, height, FFTW_BACKWARD, 0, 0, 0,
              fftwf_alignment_of(reinterpret_cast<float*>(in)), fftwf_alignment_of(out)};
  const Shape shape = ShapeOf(width, height);
  const std::size_t half = static_cast<std::size_t>(width / 2 + 1) * height;
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch source(onScratch ? 2 * half : 0, in);
      const Scratch result(onScratch ? static_cast<std::size_t>(width) * height : 0, out);
      fftwf_complex* i = onScratch ? source.complex() : in;
      float* o = onScratch ? result.floats() : out;
      if (!i || !o) return nullptr;
      return fftwf_plan_many_dft_c2r(shape.rank, shape.dims(), 1, i, nullptr, 1, 0, o, nullptr, 1, 0,
                                     flags | FFTW_DESTROY_INPUT);
    });
  });
}

// ---- 3-D plans ---------------------------------------------------------------------------

namespace {
// 3-D keys carry the depth in the column-stride place (3-D plans have no strides).
constexpr int kComplex3DKind = 5;
constexpr int kRealToComplex3DKind = 6;
}  // namespace

fftwf_plan AcquireComplexPlan3D(int nx, int ny, int nz, int sign, fftwf_complex* data) {
  if (nx < 1 || ny < 1 || nz < 1) return nullptr;
  // One row, or one section: the 1-D and 2-D plans (with their own keys).
  if (ny == 1) return AcquireComplexPlan(nx, 1, sign, data);
  if (nz == 1) return AcquireComplexPlan(nx, ny, sign, data);
  float* f = reinterpret_cast<float*>(data);
  PlanKey key{kComplex3DKind, nx, ny, sign, nz, 0, 0, fftwf_alignment_of(f), 0};
  const long elements = static_cast<long>(nx) * ny * nz;
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep && elements <= kMaxMeasured3DElements, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch scratch(onScratch ? 2 * static_cast<std::size_t>(elements) : 0, data);
      fftwf_complex* s = onScratch ? scratch.complex() : data;
      if (!s) return nullptr;
      return fftwf_plan_dft_3d(nz, ny, nx, s, s, sign, flags);
    });
  });
}

fftwf_plan AcquireRealToComplexPlan3D(int nx, int ny, int nz, const float* in, fftwf_complex* out) {
  if (nx < 1 || ny < 2 || nz < 2) return nullptr;
  float* fin = const_cast<float*>(in);
  PlanKey key{kRealToComplex3DKind, nx, ny, FFTW_FORWARD, nz, 0, 0, fftwf_alignment_of(fin),
              fftwf_alignment_of(reinterpret_cast<float*>(out))};
  const long elements = static_cast<long>(nx) * ny * nz;
  const int n[3] = {nz, ny, nx};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep && elements <= kMaxMeasured3DElements, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const std::size_t count = onScratch ? static_cast<std::size_t>(elements) : 0;
      const Scratch source(count, in), result(2 * count, out);
      float* i = onScratch ? source.floats() : fin;
      fftwf_complex* o = onScratch ? result.complex() : out;
      if (!i || !o) return nullptr;
      // Output rows nx elements apart: the full layout, right half left to the fill.
      return fftwf_plan_many_dft_r2c(3, n, 1, i, nullptr, 1, 0, o, n, 1, 0, flags | FFTW_DESTROY_INPUT);
    });
  });
}

void FillHermitianHalf3D(float* data, int nx, int ny, int nz) {
  const int first = nx / 2 + 1;
  if (first >= nx) return;
  const long row = 2L * nx;
  for (int w = 0; w < nz; ++w) {
    const int mw = (nz - w) % nz;
    for (int v = 0; v < ny; ++v) {
      const int mv = (ny - v) % ny;
      float* target = data + row * (static_cast<long>(w) * ny + v);
      const float* mirror = data + row * (static_cast<long>(mw) * ny + mv);
      MirrorRow(target, mirror, first, nx);
    }
  }
}

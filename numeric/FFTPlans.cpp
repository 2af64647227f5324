#include "numeric/FFTPlans.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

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

// Measuring the plans of a large image takes seconds. A thread that must not wait
// for it (deferring set) gets a plan from wisdom, or else an estimated plan made for
// this one use (counted in tProvisionalPlans), and the measured plan is made on the
// planning thread for the next transform of that shape.
constexpr std::size_t kDeferredMeasureElements = std::size_t(1) << 18;
thread_local bool tDeferMeasuring = false;
thread_local bool tPlanningThread = false;
thread_local unsigned tProvisionalPlans = 0;
// Set when the process ends: no wisdom file is written after that.
std::atomic<bool> gPlanningStopped{false};

// Measuring on the planning thread gives way to a transform of another shape that
// waits for the planner lock: the waiter sets FFTW's time limit to nothing, which
// the planner reads between its trials, and the measuring ends with the estimated
// plan FFTW made first. The limit and the count of such requests change only under
// gGiveWayMutex while gMeasuring is set, so a measuring that was cut short knows it.
// A transform of the shape being measured waits for it instead: it then gets the
// measured plan, and a stream of them cannot keep the measuring from ever ending.
std::mutex gGiveWayMutex;
bool gMeasuring = false;
unsigned long gGiveWays = 0;
int gMeasuringShape[2] = {0, 0};  // columns and rows of the job under way
// Set on the planning thread when a plan of the job under way gave way: the job's
// remaining plans are estimated, no route is chosen, and the job is queued again.
thread_local bool tGaveWay = false;

// Runs a measuring plan; true when, on the planning thread, it was asked to give way.
template <class Work>
bool MeasureGivingWay(Work work) {
  if (!tPlanningThread) {
    work();
    return false;
  }
  unsigned long before;
  {
    std::lock_guard<std::mutex> hold(gGiveWayMutex);
    gMeasuring = true;
    before = gGiveWays;
    fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  }
  work();
  std::lock_guard<std::mutex> hold(gGiveWayMutex);
  gMeasuring = false;
  fftwf_set_timelimit(FFTW_NO_TIMELIMIT);
  return gGiveWays != before;
}

// Sets deferring for a problem of `elements` values while it lives; provisional()
// then says whether a plan made meanwhile was only estimated.
class DeferScope {
 public:
  explicit DeferScope(std::size_t elements)
      : before_(tProvisionalPlans), was_(tDeferMeasuring) {
    if (elements >= kDeferredMeasureElements && !tPlanningThread) tDeferMeasuring = true;
  }
  ~DeferScope() { tDeferMeasuring = was_; }
  DeferScope(const DeferScope&) = delete;
  DeferScope& operator=(const DeferScope&) = delete;
  bool provisional() const { return tProvisionalPlans != before_; }

 private:
  unsigned before_;
  bool was_;
};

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
  // members and provisional are changed under both the planner lock and
  // membersMutex, and read under either: giving a plan back never waits for a
  // plan being measured on the planning thread.
  std::mutex membersMutex;
  std::set<fftwf_plan> members;
  std::set<fftwf_plan> provisional;  // estimated for one use, destroyed on the planning thread
  // Per shape and alignments: the route of RealToHalfSpectrum that ran quickest.
  std::map<PlanKey, HalfSpectrumRoute> routes;
  // Per row length: the twiddle factors of a real row computed as a complex row of
  // half the length.
  std::map<int, std::vector<float>> twiddles;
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
    const unsigned provisionalBefore = tProvisionalPlans;
    fftwf_plan plan = make(keep);
    if (plan && keep) {
      std::lock_guard<std::mutex> lock(membersMutex);
      if (tProvisionalPlans == provisionalBefore) {
        plans.emplace(key, plan);
        members.insert(plan);
      } else {
        provisional.insert(plan);
      }
    }
    return plan;
  }
};

PlanCache& Cache() {
  // Never destroyed: a planning thread still measuring when the process ends may use it.
  static PlanCache* cache = new PlanCache;
  return *cache;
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
// precision that wrote it, the processor it was measured on and the SHA-256 of
// everything before the digest. FFTW aborts the whole process on some damaged
// wisdom (a flag value that does not fit its field fails an assertion), and it
// cannot be asked not to: so no text reaches FFTW unless that line vouches for it.
QByteArray BuildPrefix() {
  return QByteArrayLiteral("quarvel-fftw-wisdom ") + QByteArray(fftwf_version) + QByteArrayLiteral(" float ");
}

// The processor as its model and instruction-set flags name it (the first one
// listed). Plans are timings of this processor: a cache folder shared by machines
// of another kind (a home folder on the network) must not hand one's plans to the
// other, which would keep them for good.
QByteArray ProcessorTag() {
  static const QByteArray tag = [] {
    QFile file(QStringLiteral("/proc/cpuinfo"));
    QByteArray named;
    if (file.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> lines = file.readAll().split('\n');
      for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty() && !named.isEmpty()) break;  // the end of the first processor
        const QByteArray key = line.left(line.indexOf(':')).trimmed();
        if (key == "model name" || key == "flags" || key == "vendor_id" || key == "cpu family" || key == "model")
          named += line.trimmed() + '\n';
      }
    }
    return QCryptographicHash::hash(named, QCryptographicHash::Sha256).toHex().left(16);
  }();
  return tag;
}

QByteArray SealPrefix() { return BuildPrefix() + QByteArrayLiteral("cpu:") + ProcessorTag() + QByteArrayLiteral(" sha256:"); }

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
  if (!line.startsWith(BuildPrefix())) return reason = "written by another FFTW build or precision", false;
  if (!line.startsWith(prefix)) return reason = "measured on another processor", false;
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
  if (path.isEmpty() || gPlanningStopped) return;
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
  if (keep && (tDeferMeasuring || tGaveWay)) {
    ++tProvisionalPlans;
    return plan(FFTW_ESTIMATE, false);
  }
  if (keep) {
    if (MeasureGivingWay([&] { p = plan(FFTW_MEASURE, true); })) {
      // What FFTW had when it stopped is no measured plan: for this one use only.
      tGaveWay = true;
      ++tProvisionalPlans;
      return p ? p : plan(FFTW_ESTIMATE, false);
    }
    if (p) {
      ++w.measured;
      SaveWisdom(w);
      return p;
    }
  }
  return plan(FFTW_ESTIMATE, false);
}

// The planning thread: one job at a time, each a shape planned again on scratch
// buffers with measuring allowed; a shape already queued is not queued twice. It
// is stopped and joined at exit (a job under way is finished; queued ones dropped).
class PlanningThread {
 public:
  // Never destroyed either; at exit it is stopped, and a measurement under way is
  // waited for a moment and otherwise left to end with the process.
  static PlanningThread& Get() {
    static PlanningThread* thread = new PlanningThread;
    static struct Stopper {
      ~Stopper() { thread->Stop(); }
    } stopper;
    return *thread;
  }
  // A job that must run (freeing) runs even when the thread is stopping.
  void Post(const PlanKey& key, std::function<void()> job, bool mustRun = false) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stop_) {
      lock.unlock();
      if (mustRun) job();
      return;
    }
    if (!queued_.insert(key).second) return;
    const auto now = std::chrono::steady_clock::now();
    // Only a new shape counts as a request: a transform repeated on a stand-in
    // plan, and the freeing of that plan, must not hold its measuring back.
    if (!mustRun) lastPost_ = now;
    jobs_.push_back(Job{key, std::move(job), mustRun, now});
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    wake_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queued_.empty(); });
  }
  std::size_t Pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queued_.size();
  }
  void Pause(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
    wake_.notify_one();
  }
  void Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stop_ = true;
    gPlanningStopped = true;
    wake_.notify_one();
    if (!thread_.joinable()) return;
    if (idle_.wait_for(lock, std::chrono::seconds(2), [this] { return finished_; })) {
      lock.unlock();
      thread_.join();
    } else {
      thread_.detach();
    }
  }

 private:
  // What the jobs use is made first, so that it is destroyed after this thread is joined.
  PlanningThread() {
    Cache();
    FFTWPlannerMutex();
  }
  void Loop() {
    tPlanningThread = true;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || (!paused_ && !jobs_.empty()); });
      if (stop_) break;
      // Measuring competes with the transform and the picture that asked for it:
      // it starts once no new shape has been asked for for 1.5 s (the picture of a
      // large transform is drawn by then), and at the latest 3 s after its shape
      // was first asked for: a steady stream of transforms would otherwise run on
      // stand-in plans for good.
      if (!jobs_.front().mustRun) {
        const auto start = std::min(lastPost_ + kQuiet, jobs_.front().queued + kLongestDelay);
        if (std::chrono::steady_clock::now() < start) {
          wake_.wait_until(lock, start, [this] { return stop_; });
          continue;
        }
      }
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      {
        std::lock_guard<std::mutex> hold(gGiveWayMutex);
        gMeasuringShape[0] = std::get<1>(job.key);
        gMeasuringShape[1] = std::get<2>(job.key);
      }
      try {
        job.run();
      } catch (const std::bad_alloc&) {
        // No memory for the scratch: the shape stays estimated.
      }
      const bool again = tGaveWay;
      tGaveWay = false;
      lock.lock();
      if (again && !stop_) {
        // It gave way to a transform: measured again once the transforms pause.
        job.queued = lastPost_ = std::chrono::steady_clock::now();
        jobs_.push_back(std::move(job));
        continue;
      }
      queued_.erase(job.key);
      if (queued_.empty()) idle_.notify_all();
    }
    // Plans waiting to be freed are freed; measuring for next time is dropped.
    std::deque<Job> left;
    left.swap(jobs_);
    lock.unlock();
    for (Job& job : left)
      if (job.mustRun) job.run();
    lock.lock();
    queued_.clear();
    finished_ = true;
    idle_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  struct Job {
    PlanKey key;
    std::function<void()> run;
    bool mustRun;
    std::chrono::steady_clock::time_point queued;
  };
  std::deque<Job> jobs_;
  std::set<PlanKey> queued_;
  static constexpr std::chrono::milliseconds kQuiet{1500};
  static constexpr std::chrono::milliseconds kLongestDelay{3000};
  bool stop_ = false, paused_ = false, finished_ = false;
  std::chrono::steady_clock::time_point lastPost_;
  std::thread thread_;
};

// Alignment offsets stand for the caller's buffers in a job that runs after they
// are gone: a scratch buffer made "like" this pointer has the same alignment.
const float* LikeAlignment(int alignment) { return reinterpret_cast<const float*>(static_cast<std::uintptr_t>(alignment)); }

}  // namespace

std::mutex& FFTWPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_lock<std::mutex> LockFFTWPlanner(int width, int height) {
  std::unique_lock<std::mutex> lock(FFTWPlannerMutex(), std::try_to_lock);
  if (lock.owns_lock()) return lock;
  if (!tPlanningThread) {
    std::lock_guard<std::mutex> hold(gGiveWayMutex);
    if (gMeasuring && !(width == gMeasuringShape[0] && height == gMeasuringShape[1])) {
      ++gGiveWays;
      // One store of the planner's limit, as FFTW makes it itself, without its lock.
      fftwf_set_timelimit(0.0);
    }
  }
  lock.lock();
  return lock;
}

bool FFTPlanningIsMeasuring() {
  std::lock_guard<std::mutex> hold(gGiveWayMutex);
  return gMeasuring;
}

fftwf_plan AcquireComplexPlan(int width, int height, int sign, fftwf_complex* data) {
  if (width < 1 || height < 1) return nullptr;
  float* f = reinterpret_cast<float*>(data);
  PlanKey key{kComplexKind, width, height, sign, 0, 0, 0, fftwf_alignment_of(f), 0};
  const std::size_t n = static_cast<std::size_t>(width) * height;
  const DeferScope defer(n);
  fftwf_plan plan;
  {
    const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
    plan = Cache().get(key, true, [&](bool keep) {
      return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
        const Scratch scratch(onScratch ? 2 * n : 0, data);
        fftwf_complex* s = onScratch ? scratch.complex() : data;
        if (!s) return nullptr;
        return height == 1 ? fftwf_plan_dft_1d(width, s, s, sign, flags)
                           : fftwf_plan_dft_2d(height, width, s, s, sign, flags);
      });
    });
  }
  if (plan && defer.provisional()) {
    const int a = std::get<7>(key);
    PlanningThread::Get().Post(key, [=] {
      const Scratch s(2 * n, LikeAlignment(a));
      if (s.complex()) ReleasePlan(AcquireComplexPlan(width, height, sign, s.complex()));
    });
  }
  return plan;
}

namespace {
fftwf_plan RealToComplexPlanLocked(const PlanKey& key, int width, int height, const float* in, fftwf_complex* out);
}  // namespace

fftwf_plan AcquireRealToComplexPlan(int width, int height, const float* in, fftwf_complex* out) {
  if (width < 1 || height < 1) return nullptr;
  float* fin = const_cast<float*>(in);
  PlanKey key{kRealToComplexKind, width, height, FFTW_FORWARD, 0, 0, 0, fftwf_alignment_of(fin),
              fftwf_alignment_of(reinterpret_cast<float*>(out))};
  const std::size_t n = static_cast<std::size_t>(width) * height;
  const DeferScope defer(n);
  fftwf_plan plan = RealToComplexPlanLocked(key, width, height, in, out);
  if (plan && defer.provisional()) {
    const int ai = std::get<7>(key), ao = std::get<8>(key);
    PlanningThread::Get().Post(key, [=] {
      const Scratch i(n, LikeAlignment(ai)), o(2 * n, LikeAlignment(ao));
      if (i.floats() && o.complex()) ReleasePlan(AcquireRealToComplexPlan(width, height, i.floats(), o.complex()));
    });
  }
  return plan;
}

namespace {
fftwf_plan RealToComplexPlanLocked(const PlanKey& key, int width, int height, const float* in, fftwf_complex* out) {
  float* fin = const_cast<float*>(in);
  const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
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
}  // namespace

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
  const std::unique_lock<std::mutex> lock = LockFFTWPlanner(nc, nr);
  return Cache().get(key, cacheable, [&](bool) {
    return fftwf_plan_guru_split_dft(2, dims, 0, nullptr, ri, ii, ri, ii, FFTW_ESTIMATE);
  });
}

void ReleasePlan(fftwf_plan plan) {
  if (!plan) return;
  PlanCache& cache = Cache();
  bool provisional = false;
  {
    std::lock_guard<std::mutex> lock(cache.membersMutex);
    if (cache.members.count(plan)) return;
    provisional = cache.provisional.count(plan) > 0;
  }
  if (provisional) {
    // The planner may be measuring for seconds: the planning thread destroys it after.
    const auto bits = static_cast<long>(reinterpret_cast<std::uintptr_t>(plan));
    PlanningThread::Get().Post(
        PlanKey{-1, 0, 0, 0, bits, 0, 0, 0, 0},
        [plan] {
          const std::unique_lock<std::mutex> planner = LockFFTWPlanner();
          {
            std::lock_guard<std::mutex> members(Cache().membersMutex);
            Cache().provisional.erase(plan);
          }
          fftwf_destroy_plan(plan);
        },
        true);
    return;
  }
  const std::unique_lock<std::mutex> lock = LockFFTWPlanner();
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
constexpr int kHalfLengthRowKind = 12;
constexpr int kColumnBlockKind = 13;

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
  const DeferScope defer(static_cast<std::size_t>(width) * height);
  fftwf_plan plan = [&] {
    const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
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
  }();
  if (plan && defer.provisional()) {
    const int ai = std::get<7>(key), ao = std::get<8>(key);
    PlanningThread::Get().Post(key, [=] {
      const Scratch i(static_cast<std::size_t>(width) * height, LikeAlignment(ai)), o(2 * half, LikeAlignment(ao));
      if (i.floats() && o.complex())
        ReleasePlan(AcquireCompactRealToComplexPlan(width, height, i.floats(), o.complex(), mayDestroyInput));
    });
  }
  return plan;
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

// ---- real rows of even length as complex rows of half the length ----
//
// A row x of even length n = 2m seen as m complex values z_j = x_2j + i x_2j+1 (no
// copy: the same floats). With Z = DFT_m(z), E_k = (Z_k + conj Z_m-k) / 2 and
// O_k = -i (Z_k - conj Z_m-k) / 2 are the transforms of the even and odd samples, and
//   X_k = E_k + w^k O_k,  X_m-k = conj(E_k - w^k O_k),  w = exp(-2 pi i / n).
// FFTW's complex codelets are far better vectorised than its real-input ones: the rows
// of a large image take about half the time this way.

// cos and sin of -2 pi k / n for k = 0 .. m/2 + 1, each twice (the two floats of a
// complex element): cosines first, then sines.
std::vector<float> RowTwiddles(int width) {
  const int m = width / 2, count = m / 2 + 2;
  std::vector<float> t(4 * static_cast<std::size_t>(count));
  const double step = -2.0 * 3.14159265358979323846 / width;
  for (int k = 0; k < count; ++k) {
    const auto c = static_cast<float>(std::cos(step * k)), s = static_cast<float>(std::sin(step * k));
    t[2 * k] = t[2 * k + 1] = c;
    t[2 * (count + k)] = t[2 * (count + k) + 1] = s;
  }
  return t;
}

// X_0 .. X_m (m + 1 complex elements at x) from Z_0 .. Z_m-1 at z.
void RealRowFromHalfLength(const float* __restrict z, float* __restrict x, int m, const float* twiddles) {
  const float* wr = twiddles;
  const float* wi = twiddles + 2 * (m / 2 + 2);
  x[0] = z[0] + z[1];
  x[1] = 0.0f;
  x[2 * m] = z[0] - z[1];
  x[2 * m + 1] = 0.0f;
  int k = 1;
#if defined(__SSE2__) && defined(__x86_64__)
  // Elements k, k + 1 and their partners m - k, m - k - 1 at a time, while the two
  // pairs are distinct.
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 conj = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  const __m128 negateReal = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
  auto swapParts = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); };
  auto swapElements = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)); };
  for (; k + 1 < m - k - 1; k += 2) {
    const __m128 a = _mm_loadu_ps(z + 2 * k);                                       // Z_k, Z_k+1
    const __m128 b = _mm_xor_ps(swapElements(_mm_loadu_ps(z + 2 * (m - k - 1))), conj);  // conj Z_m-k, conj Z_m-k-1
    const __m128 e = _mm_mul_ps(_mm_add_ps(a, b), half);
    const __m128 d = _mm_mul_ps(_mm_sub_ps(a, b), half);
    const __m128 o = _mm_xor_ps(swapParts(d), conj);  // -i d
    // w o = Re(w) o + Im(w) i o
    const __m128 wo = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(wr + 2 * k), o),
                                 _mm_mul_ps(_mm_loadu_ps(wi + 2 * k), _mm_xor_ps(swapParts(o), negateReal)));
    _mm_storeu_ps(x + 2 * k, _mm_add_ps(e, wo));
    _mm_storeu_ps(x + 2 * (m - k - 1), swapElements(_mm_xor_ps(_mm_sub_ps(e, wo), conj)));
  }
#endif
  for (; k <= m - k; ++k) {
    const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * (m - k)], bi = -z[2 * (m - k) + 1];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float orl = 0.5f * (ai - bi), oim = -0.5f * (ar - br);
    const float c = wr[2 * k], s = wi[2 * k];
    const float pr = c * orl - s * oim, pi = c * oim + s * orl;
    x[2 * k] = er + pr;
    x[2 * k + 1] = ei + pi;
    x[2 * (m - k)] = er - pr;
    x[2 * (m - k) + 1] = pi - ei;
  }
}

// The complex transform of one row of `in` seen as width/2 complex values, out of
// place into a row buffer on a 64-byte boundary; `in` kept.
fftwf_plan HalfLengthRowPlan(int width, float* row, float* buffer) {
  PlanKey key{kHalfLengthRowKind, width, 1, FFTW_FORWARD, 0, 0, 0, fftwf_alignment_of(row),
              fftwf_alignment_of(buffer)};
  const int m = width / 2;
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool onScratch) -> fftwf_plan {
      const Scratch source(onScratch ? static_cast<std::size_t>(width) : 0, row);
      const Scratch result(onScratch ? static_cast<std::size_t>(width) : 0, buffer);
      auto* i = reinterpret_cast<fftwf_complex*>(onScratch ? source.floats() : row);
      auto* o = reinterpret_cast<fftwf_complex*>(onScratch ? result.floats() : buffer);
      if (!i || !o) return nullptr;
      return fftwf_plan_dft_1d(m, i, o, FFTW_FORWARD, flags | FFTW_PRESERVE_INPUT);
    });
  });
}

// Rows of one image take at most this many alignments (their starts step by a
// multiple of 8 bytes; FFTW's alignment is at most 64).
constexpr int kRowAlignments = 8;

// A row buffer of `floats` floats on a 64-byte boundary.
struct RowBuffer {
  explicit RowBuffer(std::size_t floats)
      : p(static_cast<float*>(::operator new[](floats * sizeof(float), std::align_val_t(64)))) {}
  ~RowBuffer() { ::operator delete[](p, std::align_val_t(64)); }
  RowBuffer(const RowBuffer&) = delete;
  RowBuffer& operator=(const RowBuffer&) = delete;
  float* p;
};

// The columns of the compact half without a measured plan for them. FFTW's estimated
// plan for many strided columns walks memory with a power-of-two stride and is two to
// four times slower than the measured one at 2048 rows; kColumnBlock columns copied
// into a contiguous buffer (one cache line of each row), transformed there as
// separate contiguous sequences and copied back keep within the caches, and FFTW's
// estimated plans for contiguous 1-D transforms are close to measured ones.
constexpr int kColumnBlock = 8;
// Sequences of a block lie this many elements further apart than their length: with
// a power-of-two length they would all fall on the same cache sets.
inline long ColumnBlockDistance(int height) { return height + 8L; }

// The plan for one block: kColumnBlock contiguous transforms of `height` elements
// in a buffer of its own on a 64-byte boundary, so it plans (and measures) there;
// the caller holds the planner lock.
fftwf_plan ColumnBlockPlan(int height) {
  const PlanKey key{kColumnBlockKind, kColumnBlock, height, FFTW_FORWARD, 0, 0, 0, 0, 0};
  return Cache().get(key, true, [&](bool keep) {
    return Measured(keep, [&](unsigned flags, bool) -> fftwf_plan {
      const int distance = static_cast<int>(ColumnBlockDistance(height));
      const RowBuffer buffer(2 * static_cast<std::size_t>(kColumnBlock) * static_cast<std::size_t>(distance));
      auto* b = reinterpret_cast<fftwf_complex*>(buffer.p);
      return fftwf_plan_many_dft(1, &height, kColumnBlock, b, nullptr, 1, distance, b, nullptr, 1, distance,
                                 FFTW_FORWARD, flags);
    });
  });
}

void BlockedColumns(fftwf_plan block, float* half, int first, int height) {
  const long distance = ColumnBlockDistance(height);
  const RowBuffer buffer(2 * static_cast<std::size_t>(kColumnBlock) * static_cast<std::size_t>(distance));
  auto* b = reinterpret_cast<ComplexBits*>(buffer.p);
  auto* h = reinterpret_cast<ComplexBits*>(half);
  for (int c0 = 0; c0 < first; c0 += kColumnBlock) {
    const int w = std::min(kColumnBlock, first - c0);
    if (w < kColumnBlock)  // the last block's unused sequences: zeros, not stale values
      std::memset(b + w * distance, 0, sizeof(ComplexBits) * static_cast<std::size_t>((kColumnBlock - w) * distance));
    for (int j = 0; j < height; ++j) {
      const ComplexBits* row = h + static_cast<long>(j) * first + c0;
      for (int c = 0; c < w; ++c) b[c * distance + j] = row[c];
    }
    fftwf_execute_dft(block, reinterpret_cast<fftwf_complex*>(b), reinterpret_cast<fftwf_complex*>(b));
    for (int j = 0; j < height; ++j) {
      ComplexBits* row = h + static_cast<long>(j) * first + c0;
      for (int c = 0; c < w; ++c) row[c] = b[c * distance + j];
    }
  }
}

// The plans of one route, run on `in` and `half`.
struct HalfPlans {
  fftwf_plan whole = nullptr;                    // in place on the rows copied into `half`
  fftwf_plan rows = nullptr, columns = nullptr;  // or the rows out of place, then the columns
  // or the rows as complex rows of half the length (one plan per row alignment), then
  // the columns (none for a single row)
  int rowCount = 0;
  // or, while the columns plan is not measured yet, the columns kColumnBlock at a
  // time through a contiguous buffer (columnBlock: a plan for one such block)
  fftwf_plan columnBlock = nullptr;
  int rowAlignment[kRowAlignments] = {};
  fftwf_plan halfLengthRows[kRowAlignments] = {};
  const float* twiddles = nullptr;
  std::shared_ptr<const std::vector<float>> ownTwiddles;  // when the cache keeps none
  HalfSpectrumRoute route = HalfSpectrumRoute::InPlace;

  bool Usable(int height) const {
    if (whole) return true;
    if (rowCount) return height < 2 || columns || columnBlock;
    return rows && columns;
  }
  template <class F>
  void ForEachPlan(F f) const {
    for (fftwf_plan p : {whole, rows, columns, columnBlock})
      if (p) f(p);
    for (int a = 0; a < rowCount; ++a) f(halfLengthRows[a]);
  }
  // Destroys the plans the cache does not hold; the caller holds the planner lock.
  void DropUncached() {
    std::set<fftwf_plan> seen;
    ForEachPlan([&](fftwf_plan p) {
      if (Cache().members.count(p) || !seen.insert(p).second) return;
      {
        std::lock_guard<std::mutex> members(Cache().membersMutex);
        Cache().provisional.erase(p);
      }
      fftwf_destroy_plan(p);
    });
    const HalfSpectrumRoute kept = route;
    *this = HalfPlans();
    route = kept;
  }
  bool AllCached() const {
    bool all = true;
    ForEachPlan([&](fftwf_plan p) { all = all && Cache().members.count(p); });
    return all;
  }
  void Run(float* in, int width, int height, float* half) const {
    auto* c = reinterpret_cast<fftwf_complex*>(half);
    const long compactRow = 2L * (width / 2 + 1);
    if (rowCount) {
      const int m = width / 2;
      const RowBuffer buffer(static_cast<std::size_t>(width));
      for (int v = 0; v < height; ++v) {
        float* row = in + static_cast<long>(v) * width;
        const int alignment = fftwf_alignment_of(row);
        int a = 0;
        while (a + 1 < rowCount && rowAlignment[a] != alignment) ++a;
        fftwf_execute_dft(halfLengthRows[a], reinterpret_cast<fftwf_complex*>(row),
                          reinterpret_cast<fftwf_complex*>(buffer.p));
        RealRowFromHalfLength(buffer.p, half + v * compactRow, m, twiddles);
      }
      if (columns) fftwf_execute_dft(columns, c, c);
      if (columnBlock) BlockedColumns(columnBlock, half, width / 2 + 1, height);
      return;
    }
    if (rows) {
      fftwf_execute_dft_r2c(rows, in, c);
      fftwf_execute_dft(columns, c, c);
      return;
    }
    for (int v = 0; v < height; ++v)
      std::memcpy(half + v * compactRow, in + static_cast<long>(v) * width, static_cast<std::size_t>(width) * sizeof(float));
    fftwf_execute_dft_r2c(whole, half, c);
  }
};

// The plans of a half-length route (even widths only): the columns by one plan over
// `half`, or a block of them at a time; the caller holds the lock.
HalfPlans HalfLengthPlans(int width, int height, float* in, float* half, bool columnBlocks) {
  HalfPlans p;
  p.route = columnBlocks ? HalfSpectrumRoute::HalfLengthRowsColumnBlocks : HalfSpectrumRoute::HalfLengthRows;
  if (width < 2 || width % 2 != 0) return p;
  const RowBuffer buffer(static_cast<std::size_t>(width));
  for (int v = 0; v < height && v < kRowAlignments; ++v) {
    float* row = in + static_cast<long>(v) * width;
    const int alignment = fftwf_alignment_of(row);
    if (std::find(p.rowAlignment, p.rowAlignment + p.rowCount, alignment) != p.rowAlignment + p.rowCount) continue;
    fftwf_plan plan = HalfLengthRowPlan(width, row, buffer.p);
    if (!plan) {
      p.DropUncached();
      return p;
    }
    p.rowAlignment[p.rowCount] = alignment;
    p.halfLengthRows[p.rowCount++] = plan;
  }
  if (height > 1) {
    if (columnBlocks)
      p.columnBlock = ColumnBlockPlan(height);
    else
      p.columns = HalfColumnsPlan(width, height, half);
    if (!p.columns && !p.columnBlock) {
      p.DropUncached();
      return p;
    }
  }
  PlanCache& cache = Cache();
  auto it = cache.twiddles.find(width);
  if (it == cache.twiddles.end() && cache.twiddles.size() < kMaxCachedPlans)
    it = cache.twiddles.emplace(width, RowTwiddles(width)).first;
  if (it != cache.twiddles.end()) {
    p.twiddles = it->second.data();
  } else {
    p.ownTwiddles = std::make_shared<const std::vector<float>>(RowTwiddles(width));
    p.twiddles = p.ownTwiddles->data();
  }
  return p;
}

// The quickest of `routes` on scratch buffers of the callers' alignments: the best of
// five alternate runs each. Half-length rows win by a fifth or more at most sizes and
// lose by a few percent at worst (where columns of awkward length dominate), while a
// busy machine can put more than that into one trial: another route replaces them
// only when clearly quicker.
int QuickestRoute(int width, int height, const float* in, const float* half, const HalfPlans* routes, int count) {
  int preferred = 0;
  for (int k = 0; k < count; ++k)
    if (routes[k].route == HalfSpectrumRoute::HalfLengthRows) preferred = k;
  const std::size_t n = static_cast<std::size_t>(width) * height;
  const Scratch source(n, in), result(2 * static_cast<std::size_t>(width / 2 + 1) * height, half);
  if (!source.floats() || !result.floats()) return preferred;
  std::memset(source.floats(), 0, n * sizeof(float));
  double best[4] = {1e30, 1e30, 1e30, 1e30};
  for (int round = 0; round < 5; ++round)
    for (int k = 0; k < count; ++k) {
      const auto start = std::chrono::steady_clock::now();
      routes[k].Run(source.floats(), width, height, result.floats());
      best[k] = std::min(best[k], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  int quickest = preferred;
  for (int k = 0; k < count; ++k)
    if (k != preferred && best[k] < 0.95 * best[preferred] && best[k] < best[quickest]) quickest = k;
  return quickest;
}

// The plans of the quickest route for this shape and these alignments (chosen the first
// time), or of the one asked for (the in-place one when the asked one cannot take the
// shape); the caller holds the planner lock. No plans when FFTW cannot plan the size.
// With `held` (the planning thread's hold of the planner lock) the trials run with
// the lock let go: they only execute plans, and a transform of another shape on
// another thread need not wait for them. There, an even width also leaves the
// in-place route out of the trials: measuring its plan is the longest hold of the
// lock (a second at 2048 x 2048), and half-length rows beat it at the sizes that
// are planned in the background.
HalfPlans HalfPlansFor(int width, int height, float* in, float* half, HalfSpectrumRoute route,
                       std::unique_lock<std::mutex>* held = nullptr) {
  auto inPlace = [&] {
    HalfPlans p;
    p.whole = InPlaceRealToComplexPlan(width, height, half);
    return p;  // route InPlace
  };
  auto split = [&] {
    HalfPlans p;
    p.route = HalfSpectrumRoute::RowsThenColumns;
    if (height < 2) return p;
    p.rows = RowsToHalfPlan(width, height, in, half);
    p.columns = p.rows ? HalfColumnsPlan(width, height, half) : nullptr;
    if (!p.Usable(height)) p.DropUncached();
    return p;
  };
  auto halfLength = [&] { return HalfLengthPlans(width, height, in, half, false); };
  auto halfLengthBlocks = [&] { return HalfLengthPlans(width, height, in, half, true); };
  HalfPlans asked;
  if (route == HalfSpectrumRoute::InPlace) return inPlace();
  if (route == HalfSpectrumRoute::RowsThenColumns) asked = split();
  if (route == HalfSpectrumRoute::HalfLengthRows) asked = halfLength();
  if (route == HalfSpectrumRoute::HalfLengthRowsColumnBlocks) asked = halfLengthBlocks();
  if (route != HalfSpectrumRoute::Quicker) return asked.Usable(height) ? asked : inPlace();

  PlanCache& cache = Cache();
  const PlanKey routeKey{kHalfRouteKind, width, height, 0, 0, 0, 0, fftwf_alignment_of(in), fftwf_alignment_of(half)};
  if (tDeferMeasuring && !cache.routes.count(routeKey)) {
    // No time for trials: half-length rows with whatever plans there are now, the
    // columns a block at a time (FFTW's estimated plan for the strided columns of a
    // large image is several times slower than a measured one; its estimated plans
    // for a contiguous block are not); the trials run on the planning thread.
    ++tProvisionalPlans;
    HalfPlans p = halfLengthBlocks();
    if (p.Usable(height)) return p;
    return inPlace();
  }
  const auto known = cache.routes.find(routeKey);
  if (known != cache.routes.end()) {
    // Only the chosen route's plans: the others may never have been measured.
    const HalfSpectrumRoute r = known->second;
    HalfPlans p = r == HalfSpectrumRoute::InPlace           ? inPlace()
                  : r == HalfSpectrumRoute::RowsThenColumns ? split()
                  : r == HalfSpectrumRoute::HalfLengthRows  ? halfLength()
                                                            : halfLengthBlocks();
    if (p.Usable(height)) return p;
    return inPlace();
  }
  HalfPlans candidates[4];
  int count = 0;
  const bool withInPlace = !held || width % 2 != 0;
  for (HalfPlans p : {withInPlace ? inPlace() : HalfPlans(), split(), halfLength(), halfLengthBlocks()}) {
    if (!p.Usable(height)) continue;
    if (p.AllCached() || count == 0) {
      candidates[count++] = p;
    } else {
      p.DropUncached();
    }
  }
  if (count == 0) return HalfPlans();
  const PlanKey& key = routeKey;
  int quickest = 0;
  if (count > 1) {
    auto chosen = cache.routes.find(key);
    if (chosen != cache.routes.end()) {
      while (quickest + 1 < count && candidates[quickest].route != chosen->second) ++quickest;
    } else if (!tGaveWay) {  // no choice from plans that were cut short
      // Timed once per shape: a few transforms beside the planning of the routes.
      if (held) held->unlock();
      quickest = QuickestRoute(width, height, in, half, candidates, count);
      if (held) held->lock();
      if (cache.routes.size() < kMaxCachedPlans) cache.routes.emplace(key, candidates[quickest].route);
    }
  }
  // One-use plans (the cache is full) go the first usable way without a trial.
  for (int k = 0; k < count; ++k)
    if (k != quickest) candidates[k].DropUncached();
  return candidates[quickest];
}
}  // namespace

fftwf_plan AcquireInPlaceRealToComplexPlan(int width, int height, float* data) {
  if (width < 1 || height < 1) return nullptr;
  const DeferScope defer(static_cast<std::size_t>(width) * height);
  fftwf_plan plan;
  {
    const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
    plan = InPlaceRealToComplexPlan(width, height, data);
  }
  if (plan && defer.provisional()) {
    const int a = fftwf_alignment_of(data);
    const PlanKey key{kInPlaceRealToComplexKind, width, height, FFTW_FORWARD, 0, 0, 0, a, 0};
    PlanningThread::Get().Post(key, [=] {
      const Scratch d(2 * static_cast<std::size_t>(width / 2 + 1) * height, LikeAlignment(a));
      if (d.floats()) ReleasePlan(AcquireInPlaceRealToComplexPlan(width, height, d.floats()));
    });
  }
  return plan;
}

bool RealToHalfSpectrum(float* in, int width, int height, float* half, HalfSpectrumRoute route) {
  if (!in || !half || width < 1 || height < 1) return false;
  HalfPlans plans;
  const DeferScope defer(static_cast<std::size_t>(width) * height);
  {
    const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
    plans = HalfPlansFor(width, height, in, half, route);
  }
  auto release = [](const HalfPlans& p) {
    std::set<fftwf_plan> released;
    p.ForEachPlan([&](fftwf_plan plan) {
      if (released.insert(plan).second) ReleasePlan(plan);
    });
  };
  if (!plans.Usable(height)) return false;
  plans.Run(in, width, height, half);
  release(plans);
  if (defer.provisional()) {
    // The plans measured and the route chosen on the planning thread, for next time.
    const int ai = fftwf_alignment_of(in), ah = fftwf_alignment_of(half);
    const PlanKey key{kHalfRouteKind, width, height, static_cast<int>(route), 1, 0, 0, ai, ah};
    PlanningThread::Get().Post(key, [=] {
      const Scratch i(static_cast<std::size_t>(width) * height, LikeAlignment(ai));
      const Scratch h(2 * static_cast<std::size_t>(width / 2 + 1) * height, LikeAlignment(ah));
      if (!i.floats() || !h.floats()) return;
      // One route's plans per hold of the planner lock, and the trials with it let
      // go: a transform of another shape waits at most for one route's measuring.
      if (route == HalfSpectrumRoute::Quicker)
        for (HalfSpectrumRoute one : {width % 2 ? HalfSpectrumRoute::InPlace : HalfSpectrumRoute::HalfLengthRows,
                                      HalfSpectrumRoute::RowsThenColumns, HalfSpectrumRoute::HalfLengthRows,
                                      HalfSpectrumRoute::HalfLengthRowsColumnBlocks}) {
          HalfPlans plans;
          {
            const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
            plans = HalfPlansFor(width, height, i.floats(), h.floats(), one);
          }
          release(plans);
        }
      HalfPlans measured;
      {
        std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
        measured = HalfPlansFor(width, height, i.floats(), h.floats(), route, &lock);
      }
      release(measured);
    });
  }
  return true;
}
HalfSpectrumRoute ChosenHalfSpectrumRoute(int width, int height, const float* in, const float* half) {
  const PlanKey key{kHalfRouteKind, width, height, 0, 0, 0, 0, fftwf_alignment_of(const_cast<float*>(in)),
                    fftwf_alignment_of(const_cast<float*>(half))};
  std::lock_guard<std::mutex> lock(FFTWPlannerMutex());
  const auto it = Cache().routes.find(key);
  return it == Cache().routes.end() ? HalfSpectrumRoute::Quicker : it->second;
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
  const DeferScope defer(static_cast<std::size_t>(width) * height);
  fftwf_plan plan = [&] {
    const std::unique_lock<std::mutex> lock = LockFFTWPlanner(width, height);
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
  }();
  if (plan && defer.provisional()) {
    const int ai = std::get<7>(key), ao = std::get<8>(key);
    PlanningThread::Get().Post(key, [=] {
      const Scratch i(2 * half, LikeAlignment(ai)), o(static_cast<std::size_t>(width) * height, LikeAlignment(ao));
      if (i.complex() && o.floats()) ReleasePlan(AcquireComplexToRealPlan(width, height, i.complex(), o.floats()));
    });
  }
  return plan;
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
  const std::unique_lock<std::mutex> lock = LockFFTWPlanner(nx, ny);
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
  const std::unique_lock<std::mutex> lock = LockFFTWPlanner(nx, ny);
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

void WaitForFFTPlanning() { PlanningThread::Get().Wait(); }

std::size_t PendingFFTPlanning() { return PlanningThread::Get().Pending(); }

void PauseFFTPlanning(bool paused) { PlanningThread::Get().Pause(paused); }

// Bond perception: from atoms to bond definitions (one per pair of elements and
// distance window), and the enumeration of bonded screen-atom pairs.
//
// Both searches use a cell list instead of testing every pair, so their cost
// grows linearly with the number of atoms. The perception keeps its atoms in
// compact arrays sorted by cell and carries the elements in the candidates, so
// no step reads the large atom records out of order; the candidate list is
// ordered by a stable radix sort on the distance, so the whole perception stays
// linear as well.

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

#include "core/LargeArrayAllocator.h"
#include "core/Parts.h"
#include "core/SpatialGrid.h"
#include "crystal/BondPerception.h"
#include "crystal/ViewProjectionHold.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/TCrystalObject.h"

namespace {

// Bond radii in Angstrom for Z = 1 .. 92; 1.2 above.
const float kBondRadius[92] = {
    0.31f, 0.28f, 1.28f, 0.96f, 0.84f, 0.76f, 0.71f, 0.66f, 0.57f, 0.58f,  // 1-10
    1.66f, 1.41f, 1.21f, 1.11f, 1.07f, 1.05f, 1.02f, 1.06f, 2.03f, 1.76f,  // 11-20
    1.70f, 1.60f, 1.53f, 1.39f, 1.39f, 1.32f, 1.26f, 1.24f, 1.32f, 1.22f,  // 21-30
    1.22f, 1.20f, 1.19f, 1.20f, 1.20f, 1.16f, 2.20f, 1.95f, 1.90f, 1.75f,  // 31-40
    1.64f, 1.54f, 1.47f, 1.46f, 1.42f, 1.39f, 1.45f, 1.44f, 1.42f, 1.39f,  // 41-50
    1.39f, 1.38f, 1.39f, 1.40f, 1.44f, 1.42f, 2.44f, 2.15f, 2.07f, 2.04f,  // 51-60
    2.03f, 2.01f, 1.99f, 1.98f, 1.98f, 1.96f, 1.94f, 1.92f, 1.92f, 1.89f,  // 61-70
    1.90f, 1.87f, 1.87f, 1.75f, 1.70f, 1.62f, 1.51f, 1.44f, 1.41f, 1.36f,  // 71-80
    1.36f, 1.32f, 1.45f, 1.46f, 1.48f, 1.40f, 1.50f, 1.50f, 2.60f, 2.21f,  // 81-90
    2.15f, 2.06f};                                                          // 91-92

constexpr int kH = 1, kC = 6, kN = 7, kO = 8, kMg = 12, kAl = 13, kSi = 14, kP = 15, kS = 16, kCa = 20;


bool IsMetal(int z) {
  return z == 3 || z == 4 || z == 11 || z == 12 || z == 13 || z == 19 || z == 20 || (z >= 21 && z <= 31) ||
         (z >= 37 && z <= 50) || (z >= 55 && z <= 82);
}

bool IsAlkaliLike(int z) {
  return z == 3 || z == 4 || z == 11 || z == 12 || z == 19 || z == 20 || z == 37 || z == 38 || z == 55 || z == 56;
}

int MaximumBonds(int z, bool hasOxygen, bool hasMetal, bool hasSilicon) {
  if (z == kH) return 1;
  if (z == kC || z == kN || z == kSi) return 4;
  if (z == kO) return (hasOxygen && (hasMetal || hasSilicon)) ? 4 : 2;
  if (z == kMg || z == kAl || z == kS) return 6;
  if (z == kP) return 5;
  if (z == kCa || IsMetal(z)) return 8;
  return 6;
}

// Relative factor of an atom of element x bonded to one of element y.
float RelativeFactor(int x, int y) {
  if (x == kH) return 1.18f;
  if (x == kO && IsAlkaliLike(y)) return 1.7f;
  if (IsAlkaliLike(x) && y == kO) return 1.45f;
  if (IsMetal(x)) return 1.25f;
  if (x == kSi) return 1.22f;
  if (x == kP) return 1.28f;
  if (x == kO) return IsMetal(y) ? 1.4f : 1.35f;
  return 1.32f;
}

int BondKind(int zi, int zj) {
  if (zi == kH || zj == kH) return 0;
  if ((zi == kP && zj == kO) || (zi == kO && zj == kP) || (zi == kSi && zj == kO) || (zi == kO && zj == kSi)) return 1;
  bool mi = IsMetal(zi), mj = IsMetal(zj);
  if (mi != mj) return 2;
  if (zi == kC || zj == kC) return 3;
  return 4;
}

// The arrays that grow with the atoms (hundreds of megabytes for a million
// atoms) start on huge pages.
template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

// A candidate bond: atoms i <= j (indices among the atoms that take part), their
// distance and elements. Its kind follows from the two elements; the cell shift
// of j only orders candidates of one pair, which the search already does.
struct Candidate {
  int32_t i;
  int32_t j;
  float d;
  int16_t zi;  // negative: fails a test that does not depend on the order (kept for the clusters)
  int16_t zj;
};

struct PairGroup {
  int larger;
  int smaller;
  float minimum;
  float maximum;
  int count;
};

inline uint32_t FloatKey(float d) {
  uint32_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;  // d >= 0, so the bit patterns order like the values
}

// Vectors that leave their elements uninitialised when they grow: the arrays
// below are written whole before they are read.
template <class T>
struct FreshAllocator : LargeArrayAllocator<T> {
  template <class U>
  struct rebind {
    using other = FreshAllocator<U>;
  };
  FreshAllocator() = default;
  template <class U>
  FreshAllocator(const FreshAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using CandidateList = std::vector<Candidate, FreshAllocator<Candidate>>;

// Items of a loop that a thread waiting for its outcome may take a share of.
struct SharedLoop {
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  int count = 0;
  int helperThread = 0;  // the thread number a helper works under
  std::function<void(int thread, int k)> work;
  std::mutex lock;
  std::condition_variable allDone;

  // Takes items until none are left; false when there were none to take.
  bool Take(int thread) {
    bool took = false;
    for (int k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      work(thread, k);
      took = true;
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        std::lock_guard<std::mutex> hold(lock);
        allDone.notify_all();
      }
    }
    return took;
  }
};

// Where a started perception offers its loop to the thread that will take its
// outcome: that thread, instead of waiting idle, takes items of the loop.
struct HelpDesk {
  std::mutex lock;
  std::condition_variable changed;
  std::shared_ptr<SharedLoop> loop;
  bool finished = false;
  // Each offer and the finish (set under the lock): what a watching helper looks at.
  std::atomic<unsigned> changes{0};

  void Offer(std::shared_ptr<SharedLoop> offered) {
    std::lock_guard<std::mutex> hold(lock);
    loop = std::move(offered);
    changes.fetch_add(1, std::memory_order_release);
    changed.notify_all();
  }

  void Finish() {
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
    changes.fetch_add(1, std::memory_order_release);
    changed.notify_all();
  }

  // Takes a share of every loop offered until the perception has finished.
  void Help() {
    std::shared_ptr<SharedLoop> last;
    unsigned seen = 0;
    for (;;) {
      std::shared_ptr<SharedLoop> offered;
      {
        std::unique_lock<std::mutex> hold(lock);
        WatchThenWait(
            hold, changed, [&] { return changes.load(std::memory_order_acquire) != seen; },
            [&] { return finished || (loop && loop != last); });
        seen = changes.load(std::memory_order_relaxed);
        if (finished) return;
        offered = loop;
      }
      offered->Take(offered->helperThread);
      last = std::move(offered);
    }
  }
};

// Runs work(thread, k) for k = 0 .. count - 1 on up to `threads` threads (the
// calling one among them), each taking the next k when it is free, so that
// uneven items even out. With a help desk, one more thread may join under the
// number `threads`; the call returns when every item is done.
template <class Work>
void ForEachItem(int threads, int count, Work work, HelpDesk* desk = nullptr) {
  if (!desk) {
    ForEachItemOn(threads, count, work);
    return;
  }
  auto loop = std::make_shared<SharedLoop>();
  loop->count = count;
  loop->helperThread = threads;
  loop->work = [&work](int thread, int k) { work(thread, k); };
  desk->Offer(loop);
  RunParts(std::max(1, std::min(threads, count)), [&](int thread) { loop->Take(thread); });
  {
    // Items a helper has taken are finished before the loop's data goes.
    std::unique_lock<std::mutex> hold(loop->lock);
    const auto all = [&] { return loop->done.load(std::memory_order_acquire) == count; };
    WatchThenWait(hold, loop->allDone, all, all);
  }
  std::lock_guard<std::mutex> hold(desk->lock);
  desk->loop.reset();
}

// Runs work(part) for part = 0 .. parts - 1. With a help desk (a perception
// started ahead), the parts are offered to the thread that awaits the outcome
// (when it does) rather than given threads of their own beside its work.
template <class Work>
void RunPartsOffered(int parts, Work work, HelpDesk* desk) {
  if (desk) ForEachItem(1, parts, [&work](int, int part) { work(part); }, desk);
  else RunParts(parts, work);
}

// The digits of an LSD radix sort of keys 0 .. span: as few passes of at most
// 11 bits as the span's bits need (at least `least`), the bits shared evenly.
// Few buckets keep the scattered writes within the caches and address
// translation buffers.
struct RadixDigits {
  int passes = 0, digit = 0;
  RadixDigits(uint64_t span, int least) {
    int bits = 0;
    while (bits < 64 && (span >> bits) != 0) ++bits;
    passes = std::max(least, (bits + 10) / 11);
    digit = passes > 0 ? (bits + passes - 1) / passes : 0;
  }
};

// Stable sort of the candidates (given in runs, in order) by distance into
// `list`: LSD radix sort over only the bits in which the keys differ
// (distances between 0.2 and 4 A span 26 of them, low and high the least and
// largest key). Each pass runs in consecutive stretches, one per thread: a
// stretch's candidates of a bucket go after those of the stretches before it,
// so the order is that of one pass.
void SortByDistance(const std::vector<CandidateList>& runs, uint32_t low, uint32_t high, int threads, CandidateList& list,
                    HelpDesk* desk = nullptr) {
  size_t n = 0;
  for (const CandidateList& run : runs) n += run.size();
  list.resize(n);
  if (n == 0) return;
  const RadixDigits digits(high - low, 1);  // one pass at least: it joins the runs
  const int passes = digits.passes, digit = digits.digit;
  const uint32_t buckets = 1u << digit;
  const int parts = PartsFor(static_cast<long>(n), 50000, threads);
  CandidateList buffer;
  if (passes > 1) buffer.resize(n);
  // The first pass reads the runs, each stretch whole runs of about n / parts.
  std::vector<size_t> firstRun(static_cast<size_t>(parts) + 1, runs.size());
  firstRun[0] = 0;
  {
    size_t run = 0, before = 0;
    for (int part = 1; part < parts; ++part) {
      const size_t wanted = static_cast<size_t>(PartBegin(static_cast<long>(n), parts, part));
      while (run < runs.size() && before + runs[run].size() <= wanted) before += runs[run++].size();
      firstRun[static_cast<size_t>(part)] = run;
    }
  }
  // Passes alternate between the buffer and the list, so the last writes the
  // list. Each pass counts, while it places the candidates, the next pass's
  // keys in the stretch each lands in: the list is read once per pass.
  Candidate* from = nullptr;
  const size_t stride = static_cast<size_t>(parts) * buckets;  // a writer's counts: by stretch, then bucket
  std::vector<size_t> cursor(stride), counted(static_cast<size_t>(parts) * stride, 0);
  std::vector<size_t> bound(static_cast<size_t>(parts) + 1);
  for (int part = 0; part <= parts; ++part) bound[static_cast<size_t>(part)] = static_cast<size_t>(PartBegin(static_cast<long>(n), parts, part));
  auto bucketOf = [low, buckets](const Candidate& c, int shift) { return ((FloatKey(c.d) - low) >> shift) & (buckets - 1); };
  for (int pass = 0; pass < passes; ++pass) {
    Candidate* to = ((passes - 1 - pass) % 2 == 0) ? list.data() : buffer.data();
    const int shift = pass * digit;
    auto forStretch = [&](int part, auto each) {
      if (pass == 0) {
        for (size_t r = firstRun[static_cast<size_t>(part)]; r < firstRun[static_cast<size_t>(part) + 1]; ++r)
          for (const Candidate& c : runs[r]) each(c);
      } else {
        for (size_t k = bound[static_cast<size_t>(part)]; k < bound[static_cast<size_t>(part) + 1]; ++k) each(from[k]);
      }
    };
    if (pass == 0) {
      RunPartsOffered(parts, [&](int part) {
        size_t* count = &cursor[static_cast<size_t>(part) * buckets];
        forStretch(part, [&](const Candidate& c) { ++count[bucketOf(c, shift)]; });
      }, desk);
    } else {
      for (size_t k = 0; k < stride; ++k) {
        size_t sum = 0;
        for (int writer = 0; writer < parts; ++writer) sum += counted[static_cast<size_t>(writer) * stride + k];
        cursor[k] = sum;
      }
    }
    CountsToPlaces(cursor, buckets, parts);
    const bool counting = pass + 1 < passes;
    const int nextShift = shift + digit;
    RunPartsOffered(parts, [&](int part) {
      size_t* next = &cursor[static_cast<size_t>(part) * buckets];
      size_t* count = &counted[static_cast<size_t>(part) * stride];
      if (counting) std::fill(count, count + stride, 0);
      forStretch(part, [&](const Candidate& c) {
        const size_t place = next[bucketOf(c, shift)]++;
        to[place] = c;
        if (counting) {
          int stretch = 0;
          while (place >= bound[static_cast<size_t>(stretch) + 1]) ++stretch;
          ++count[static_cast<size_t>(stretch) * buckets + bucketOf(c, nextShift)];
        }
      });
    }, desk);
    from = to;
  }
}

// Stable counting sort of in[0 .. n) into out by key(element) in [0, keys), in
// consecutive stretches, one per part: a stretch's elements of a key go after
// those of the stretches before it, so the order is that of one pass. The key
// may note itself in the element (it is asked once per element, before the
// element is moved). start, if given, gets each key's first place and n.
template <class T, class Key>
void StableCountingSort(T* in, T* out, int n, int keys, int parts, Key key, std::vector<int>* start = nullptr) {
  std::vector<int> cursor(static_cast<size_t>(parts) * static_cast<size_t>(keys), 0);
  std::vector<int> keyOf(static_cast<size_t>(n));
  RunParts(parts, [&](int part) {
    int* count = &cursor[static_cast<size_t>(part) * static_cast<size_t>(keys)];
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int k = static_cast<int>(PartBegin(n, parts, part)); k < last; ++k) ++count[keyOf[static_cast<size_t>(k)] = key(in[k])];
  });
  if (start) start->assign(static_cast<size_t>(keys) + 1, n);
  CountsToPlaces(cursor, static_cast<size_t>(keys), parts, start ? start->data() : nullptr);
  RunParts(parts, [&](int part) {
    int* next = &cursor[static_cast<size_t>(part) * static_cast<size_t>(keys)];
    const int last = static_cast<int>(PartBegin(n, parts, part + 1));
    for (int k = static_cast<int>(PartBegin(n, parts, part)); k < last; ++k) out[next[keyOf[static_cast<size_t>(k)]]++] = in[k];
  });
}

// Within each run of distances that follow each other within 0.001, orders the
// candidates by ascending kind (stable, counting sort over the five kinds).
template <class KindOf>
void OrderClustersByKind(CandidateList& list, KindOf kindOf) {
  size_t n = list.size();
  std::vector<Candidate> scratch;
  size_t begin = 0;
  while (begin < n) {
    size_t end = begin + 1;
    const int first = kindOf(list[begin]);
    bool mixed = false;
    while (end < n && list[end].d - list[end - 1].d <= 0.001f) {
      if (!mixed && kindOf(list[end]) != first) mixed = true;
      ++end;
    }
    if (mixed) {
      std::array<size_t, 6> offset{};
      for (size_t k = begin; k < end; ++k) ++offset[kindOf(list[k]) + 1];
      for (int k = 0; k < 5; ++k) offset[k + 1] += offset[k];
      scratch.resize(end - begin);
      for (size_t k = begin; k < end; ++k) scratch[offset[kindOf(list[k])]++] = list[k];
      std::copy(scratch.begin(), scratch.end(), list.begin() + begin);
    }
    begin = end;
  }
}

// Elements above 92 all behave as 93 does (radius 1.2, no metal): their pair
// properties are looked up under that number.
constexpr int kElementRows = 94;
inline int Row(int z) { return z < kElementRows ? z : kElementRows - 1; }

// Atoms of one element closer than this are one atom to the bond searches: no
// bond is that short (the perception never makes such a pair a candidate), and
// a pile of them at one place (a file that puts 100 000 atoms at the origin)
// would make every pair of the pile a pair to test.
constexpr double kCoincident = 0.2;

// Whether a bin of this edge holds far more atoms than any matter does (about
// 0.2 atoms per cubic Angstrom, a few hundred per bin even where symmetry
// stacks copies on special positions): only such piles are searched for
// coincident atoms, so every ordinary structure bonds exactly as before.
inline double CrowdLimit(double edge) { return std::max(2000.0, 8.0 * edge * edge * edge); }
inline bool Crowded(long atoms, double edge) { return atoms > CrowdLimit(edge); }

// Of the points ids[0 .. n) (in that order), marks in `merged` every one that
// lies closer than kCoincident to an earlier unmarked one of the same element.
// A hash of cells of that edge: the unmarked points of one element in a cell
// are few, so the pass is linear.
template <class Position, class Element>
void MarkCoincident(const int* ids, long n, Position position, Element element, std::vector<uint8_t>& merged) {
  std::unordered_map<uint64_t, std::vector<int>> kept;
  kept.reserve(64);
  const double limit2 = kCoincident * kCoincident;
  auto key = [](int64_t x, int64_t y, int64_t z, int e) {
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ULL + (h << 6) + (h >> 2);
    return h ^ static_cast<uint64_t>(e) * 0x27D4EB2F165667C5ULL;
  };
  for (long k = 0; k < n; ++k) {
    const int id = ids[k];
    const double* p = position(id);
    const int e = element(id);
    // Cell numbers kept within range: a far-off coordinate only shares its cell.
    auto cell = [](double v) {
      const double f = std::floor(v / kCoincident);
      return f == f ? static_cast<int64_t>(std::clamp(f, -1e15, 1e15)) : int64_t(0);
    };
    const int64_t c[3] = {cell(p[0]), cell(p[1]), cell(p[2])};
    bool near = false;
    for (int d = 0; d < 27 && !near; ++d) {
      auto found = kept.find(key(c[0] + d / 9 - 1, c[1] + (d / 3) % 3 - 1, c[2] + d % 3 - 1, e));
      if (found == kept.end()) continue;
      for (int other : found->second) {
        if (element(other) != e) continue;
        const double* q = position(other);
        const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        if (dx * dx + dy * dy + dz * dz < limit2) {
          near = true;
          break;
        }
      }
    }
    if (near) merged[static_cast<size_t>(id)] = 1;
    else kept[key(c[0], c[1], c[2], e)].push_back(id);
  }
}

// An atom that takes part, in cell order: compact, so that the search reads
// the neighbouring cells' atoms in a few runs of memory.
struct Site {
  double x, y, z;
  int32_t member;
  int16_t atomicNumber;
};

struct Nearest {
  float any = 10000.0f;
  float heavy = 10000.0f;  // to any element but H: a C-H at 1.1 A must not make every C-C at 1.54 A look too long
};

// What the perception reads of the atoms and the object, copied as it stands:
// per atom whether it takes part, its cell position and element; the
// conversion to Cartesian as the images of the three axes (it is linear), and
// the Cartesian images of the 27 cell shifts. Taking it is one pass of copies;
// the conversion is left to the search, which may run on another thread.
struct AtomSnapshot {
  struct Atom {
    double x, y, z;
    int16_t atomicNumber;
    bool takesPart;
  };
  LargeVector<Atom> atoms;
  double column[3][3] = {};
  double shiftXYZ[27][3] = {};

  static bool TakesPart(const TAtom& a) {
    return a.occupancy > 0 && a.drawingState != kDrawHidden && a.drawingState != kDrawCut && a.atomicNumber > 0;
  }

  void Take(TCrystalObject& object, const TAtom* source, int count) {
    atoms.resize(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
      const TAtom& a = source[i];
      atoms[static_cast<size_t>(i)] = {a.x, a.y, a.z, a.atomicNumber, TakesPart(a)};
    }
    Conversion(object, column, shiftXYZ);
  }

  static void Conversion(TCrystalObject& object, double column[3][3], double shiftXYZ[27][3]) {
    for (int axis = 0; axis < 3; ++axis) {
      TVector v(axis == 0, axis == 1, axis == 2, 0);
      object.ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
      column[axis][0] = v.x, column[axis][1] = v.y, column[axis][2] = v.z;
    }
    TVector origin(0, 0, 0, 0);
    object.ConvertFromRelativeABCCoordinatesToXYZCoordinates(origin);
    for (int s = 0; s < 27; ++s) {
      TVector v(s / 9 - 1, (s / 3) % 3 - 1, s % 3 - 1, 0);
      object.ConvertFromRelativeABCCoordinatesToXYZCoordinates(v);
      shiftXYZ[s][0] = v.x - origin.x;
      shiftXYZ[s][1] = v.y - origin.y;
      shiftXYZ[s][2] = v.z - origin.z;
    }
  }

  // Whether the atoms and the object still give exactly this snapshot; each
  // part stops at its first difference. The atoms are compared in consecutive
  // parts on the cores that work beside the caller has left free.
  bool Holds(TCrystalObject& object, const TAtom* source, int count) const {
    if (count < 0 || static_cast<size_t>(count) != atoms.size()) return false;
    double c[3][3], shifts[27][3];
    Conversion(object, c, shifts);
    if (std::memcmp(c, column, sizeof c) != 0 || std::memcmp(shifts, shiftXYZ, sizeof shifts) != 0) return false;
    const int parts = PartsFor(count, 20000);
    return EveryPartHolds(parts, [&](int part) {
      const int last = static_cast<int>(PartBegin(count, parts, part + 1));
      for (int i = static_cast<int>(PartBegin(count, parts, part)); i < last; ++i)
        if (!Same(source[i], atoms[static_cast<size_t>(i)])) return false;
      return true;
    });
  }

  static bool Same(const TAtom& a, const Atom& kept) {
    const bool takes = TakesPart(a);
    if (takes != kept.takesPart) return false;
    return !takes || (a.atomicNumber == kept.atomicNumber && std::memcmp(&a.x, &kept.x, sizeof a.x) == 0 &&
                      std::memcmp(&a.y, &kept.y, sizeof a.y) == 0 && std::memcmp(&a.z, &kept.z, sizeof a.z) == 0);
  }
};

// The atoms that take part, and every candidate among them ordered by atom,
// partner and cell shift, with each atom's nearest neighbour distances.
struct BondSearch {
  std::vector<int> members;
  std::vector<int16_t> elements;  // per member
  bool hasOxygen = false, hasSilicon = false, hasMetal = false;
  // Every candidate, in runs of consecutive atoms (in atom order).
  std::vector<CandidateList> candidates;
  std::vector<Nearest> nearest;
  int threads = 1;             // the cores the search may use
  HelpDesk* desk = nullptr;    // started ahead: where the taker may help
  int atomCount = 0;           // the atoms it was given
  // Each pair of element rows' distance limit, negative for pairs that never bond.
  std::vector<float> limits;
  bool directOnly = false;     // no periodic image came within reach: every candidate is a direct pair
  bool anyMerged = false;      // coincident atoms of a pile were left out

  size_t CandidateCount() const {
    size_t n = 0;
    for (const CandidateList& run : candidates) n += run.size();
    return n;
  }

  // What the search reads of the atoms and the object, gathered first: the
  // atoms that take part, their elements and places, the cell's shifts.
  LargeVector<double> xyz;
  float largestRadius = 0;
  bool present[kElementRows] = {};
  double shiftXYZ[27][3] = {};

  void Run(TCrystalObject& object, const TAtom* atoms, int count) {
    Gather(object, atoms, count);
    Search();
  }

  void Gather(TCrystalObject& object, const TAtom* atoms, int count) {
    AtomSnapshot snapshot;
    snapshot.Take(object, atoms, count);
    From(snapshot);
  }

  // The inputs from a snapshot of the atoms: the cell positions converted to
  // Cartesian through the snapshot's columns of the conversion.
  void From(const AtomSnapshot& snapshot) {
    const size_t count = snapshot.atoms.size();
    atomCount = static_cast<int>(count);
    members.reserve(count);
    elements.reserve(count);
    xyz.reserve(3 * count);
    const double(*c)[3] = snapshot.column;
    for (size_t i = 0; i < count; ++i) {
      const AtomSnapshot::Atom& a = snapshot.atoms[i];
      if (!a.takesPart) continue;
      const double x = c[0][0] * a.x + c[1][0] * a.y + c[2][0] * a.z;
      const double y = c[0][1] * a.x + c[1][1] * a.y + c[2][1] * a.z;
      const double z = c[0][2] * a.x + c[1][2] * a.y + c[2][2] * a.z;
      // An atom without a place has no distance to anything.
      if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) continue;
      members.push_back(static_cast<int>(i));
      elements.push_back(a.atomicNumber);
      xyz.push_back(x);
      xyz.push_back(y);
      xyz.push_back(z);
      const int e = a.atomicNumber;
      hasOxygen |= e == kO;
      hasSilicon |= e == kSi;
      hasMetal |= IsMetal(e);
      largestRadius = std::max(largestRadius, BondRadius(e));
      present[Row(e)] = true;
    }
    std::memcpy(shiftXYZ, snapshot.shiftXYZ, sizeof shiftXYZ);
  }

  void Search() {
    const int m = static_cast<int>(members.size());
    if (m == 0) return;

    limits.assign(kElementRows * kElementRows, -1.0f);
    for (int zi = 1; zi < kElementRows; ++zi)
      for (int zj = 1; zj < kElementRows; ++zj) {
        if (!present[zi] || !present[zj]) continue;
        const bool metalI = IsMetal(zi), metalJ = IsMetal(zj);
        if ((zi == kH && metalJ) || (zj == kH && metalI)) continue;
        if (hasOxygen && ((metalI && metalJ) || (metalI && zj == kSi) || (metalJ && zi == kSi))) continue;
        float f = (zi == kH || zj == kH) ? 1.35f : ((zi == kO || zj == kO) ? 1.55f : 1.45f);
        limits[zi * kElementRows + zj] = std::min(4.0f, (BondRadius(zi) + BondRadius(zj)) * f);
      }

    const double cutoff = std::min(4.0, 2.0 * largestRadius * 1.55) + 1e-6;
    const double cutoff2 = cutoff * cutoff;
    // The atoms' box, and cells at least one cut-off wide over it (wider where
    // the box would need more than `most` cells).
    double lo[3], hi[3];
    PointsBox(xyz.data(), m, lo, hi);
    auto edgeFor = [&](double most) {
      double edge = cutoff;
      for (int attempt = 0; attempt < 64; ++attempt) {
        double total = 1;
        for (int axis = 0; axis < 3; ++axis) total *= std::floor((hi[axis] - lo[axis]) / edge) + 1.0;
        if (total <= most) break;
        edge *= std::max(1.05, std::cbrt(total / most));
      }
      return edge;
    };
    struct Cells {
      double edge, inverseEdge;
      int dims[3];
      const double* lo;
      int Bin(double v, int axis) const {
        const double f = (v - lo[axis]) * inverseEdge;
        if (!(f > 0)) return 0;
        if (f >= dims[axis]) return dims[axis] - 1;
        return static_cast<int>(f);
      }
      int64_t Count() const { return int64_t(dims[0]) * dims[1] * dims[2]; }
      int Of(const double* v) const {
        return static_cast<int>((int64_t(Bin(v[2], 2)) * dims[1] + Bin(v[1], 1)) * dims[0] + Bin(v[0], 0));
      }
    };
    auto cellsOf = [&](double edge) {
      Cells cells{edge, 1.0 / edge, {1, 1, 1}, lo};
      for (int axis = 0; axis < 3; ++axis)
        cells.dims[axis] = static_cast<int>(std::floor((hi[axis] - lo[axis]) / edge) + 1.0);
      return cells;
    };

    // Coincident atoms of a pile (a cell of about two per atom that holds far
    // more than matter does) take no part: they look for no partners and no
    // atom finds them.
    std::vector<uint8_t> merged;
    {
      const Cells coarse = cellsOf(edgeFor(2.0 * m + 8.0));
      std::vector<int> count(static_cast<size_t>(coarse.Count()), 0);
      const double crowd = CrowdLimit(coarse.edge);
      bool crowded = false;
      for (int p = 0; p < m; ++p) crowded |= ++count[static_cast<size_t>(coarse.Of(&xyz[3 * static_cast<size_t>(p)]))] > crowd;
      if (crowded) {
        // Each crowded cell's atoms in their order.
        std::vector<std::vector<int>> piles(count.size());
        for (int p = 0; p < m; ++p) {
          const int c = coarse.Of(&xyz[3 * static_cast<size_t>(p)]);
          if (count[static_cast<size_t>(c)] > crowd) piles[static_cast<size_t>(c)].push_back(p);
        }
        merged.assign(static_cast<size_t>(m), 0);
        for (const std::vector<int>& ids : piles)
          if (!ids.empty())
            MarkCoincident(
                ids.data(), static_cast<long>(ids.size()), [&](int p) { return &xyz[3 * static_cast<size_t>(p)]; },
                [&](int p) { return static_cast<int>(elements[static_cast<size_t>(p)]); }, merged);
        anyMerged = std::find(merged.begin(), merged.end(), uint8_t(1)) != merged.end();
      }
    }

    // The search's cells: up to about eight per atom, so that a protein, which
    // fills its box unevenly, still gets cells as narrow as the cut-off. The
    // atoms sorted by cell.
    const Cells cells = cellsOf(edgeFor(8.0 * m + 8.0));
    const int* dims = cells.dims;
    auto binOf = [&cells](double v, int axis) { return cells.Bin(v, axis); };
    const int64_t cellCount = cells.Count();
    // Sorted stably (a cell's atoms in their order) by their cell numbers, a
    // few bits at a time: counting into the cells' own table would scatter an
    // increment per atom over it, and it is mostly empty (a protein's box).
    using Keyed = std::vector<uint64_t, FreshAllocator<uint64_t>>;  // cell << 32 | atom
    Keyed keyed;
    keyed.reserve(static_cast<size_t>(m));
    for (int p = 0; p < m; ++p) {
      if (!merged.empty() && merged[static_cast<size_t>(p)]) continue;
      keyed.push_back(uint64_t(cells.Of(&xyz[3 * static_cast<size_t>(p)])) << 32 | uint32_t(p));
    }
    const size_t n = keyed.size();
    const RadixDigits digits(static_cast<uint64_t>(cellCount - 1), 0);
    if (digits.passes > 0) {
      const int digit = digits.digit;
      Keyed spare(n);
      for (int pass = 0; pass < digits.passes; ++pass) {
        const int shift = 32 + pass * digit;
        StableCountingSort(keyed.data(), spare.data(), static_cast<int>(n), 1 << digit, 1,
                           [shift, digit](uint64_t k) { return static_cast<int>((k >> shift) & ((uint64_t(1) << digit) - 1)); });
        keyed.swap(spare);
      }
    }
    // Each cell's first site, written in one sweep up the table.
    std::vector<int, FreshAllocator<int>> cellStart(static_cast<size_t>(cellCount) + 1);
    LargeVector<Site> sites(n);
    int64_t nextCell = 0;
    for (size_t at = 0; at < n; ++at) {
      const int64_t cell = static_cast<int64_t>(keyed[at] >> 32);
      const int p = static_cast<int>(uint32_t(keyed[at]));
      while (nextCell <= cell) cellStart[static_cast<size_t>(nextCell++)] = static_cast<int>(at);
      sites[at] = {xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2], p, elements[p]};
    }
    while (nextCell <= cellCount) cellStart[static_cast<size_t>(nextCell++)] = static_cast<int>(n);
    keyed = {};

    // Candidates: every pair (p, q >= p) and every periodic image of q closer
    // than the pair's limit; d = |P_p - (P_q + L_s)| = |(P_p - L_s) - P_q|.
    // The atoms are searched in cell order, in runs of consecutive sites taken
    // by whichever core is free: neighbouring sites share their neighbouring
    // cells, which an atom order that jumps across the structure (atoms sorted
    // by element and type) would fetch from memory again for each atom. Each
    // run keeps its atoms' candidates, and they are joined afterwards into runs
    // of consecutive atoms in atom order, as one pass in that order lists them;
    // each core keeps its own nearest distances (joined by their minimum).
    //
    // The cell shifts that can bring an image of an atom within the cut-off of
    // the atoms' box at all (a large cell: only the zero shift); the others fail
    // every atom's test below, so they are left out before it (with a margin
    // far beyond rounding).
    int shifts[27], shiftCount = 0;
    for (int s = 0; s < 27; ++s) {
      bool reaches = true;
      for (int axis = 0; axis < 3; ++axis)
        reaches &= !(std::fabs(shiftXYZ[s][axis]) > (hi[axis] - lo[axis]) + cutoff + 1.0);
      if (reaches) shifts[shiftCount++] = s;
    }
    directOnly = shiftCount == 1 && shifts[0] == 13;
    threads = PartsFor(m, 20000);
    // Started ahead, the search runs on its own thread while the window is
    // made, and the thread that will take its outcome joins when it comes.
    const int searchThreads = desk ? 1 : threads;
    constexpr int kRun = 2048;
    const int siteCount = static_cast<int>(sites.size());
    const int siteRunCount = (siteCount + kRun - 1) / kRun;
    // A candidate as found, with the shift that orders the candidates of one pair.
    struct Found {
      Candidate c;
      int shift;
    };
    std::vector<std::vector<Found>> siteRuns(static_cast<size_t>(siteRunCount));
    // Each core's nearest distances by site, so that an atom and its partners,
    // which lie in neighbouring cells, update neighbouring entries.
    std::vector<std::vector<Nearest>> threadNearest(static_cast<size_t>(searchThreads + (desk ? 1 : 0)));
    const Site* const siteData = sites.data();
    const int* const startOf = cellStart.data();
    ForEachItem(searchThreads, siteRunCount, [&](int thread, int run) {
      std::vector<Nearest>& near = threadNearest[static_cast<size_t>(thread)];
      if (near.empty()) near.assign(static_cast<size_t>(siteCount), Nearest());
      const int first = run * kRun, last = std::min(siteCount, first + kRun);
      std::vector<Found>& found = siteRuns[static_cast<size_t>(run)];
      // Ordinary matter: a few partners per atom.
      found.reserve(static_cast<size_t>(last - first) * 4);
      // The sites within the cut-off, noted without a branch on each: whether
      // a site is a later atom is as good as random, and mispredicted
      // branches would cost more than the search's arithmetic.
      thread_local std::vector<const Site*> near2;
      for (int at = first; at < last; ++at) {
        const Site& site = siteData[at];
        const int p = site.member;
        const int zp = site.atomicNumber;
        const float* limitRow = &limits[Row(zp) * kElementRows];
        for (int shift = 0; shift < shiftCount; ++shift) {
          const int s = shifts[shift];
          const double qx = site.x - shiftXYZ[s][0], qy = site.y - shiftXYZ[s][1], qz = site.z - shiftXYZ[s][2];
          if (qx + cutoff < lo[0] || qx - cutoff > hi[0] || qy + cutoff < lo[1] || qy - cutoff > hi[1] ||
              qz + cutoff < lo[2] || qz - cutoff > hi[2])
            continue;
          const int i0 = binOf(qx - cutoff, 0), i1 = binOf(qx + cutoff, 0);
          const int j0 = binOf(qy - cutoff, 1), j1 = binOf(qy + cutoff, 1);
          const int k0 = binOf(qz - cutoff, 2), k1 = binOf(qz + cutoff, 2);
          // Without a shift each pair of sites is met once, from the earlier
          // site (sites lie in cell order, so only later cells are read);
          // with one, from the earlier atom, an atom with its own image a pair.
          const bool unshifted = s == 13;
          const Site* const after = siteData + at + 1;
          size_t hits = 0;
          // Rows of cells wholly before the site's own are skipped (its cell
          // found as when the sites were sorted).
          const int ownK = unshifted ? binOf(site.z, 2) : k0, ownJ = unshifted ? binOf(site.y, 1) : j0;
          for (int k = ownK; k <= k1; ++k)
            for (int j = k == ownK ? ownJ : j0; j <= j1; ++j) {
              const int64_t row = (int64_t(k) * dims[1] + j) * dims[0];
              const Site* q = siteData + startOf[row + i0];
              const Site* const end = siteData + startOf[row + i1 + 1];
              if (unshifted) {
                if (end <= after) continue;
                q = std::max(q, after);
              }
              if (near2.size() < hits + static_cast<size_t>(end - q)) near2.resize(2 * (hits + static_cast<size_t>(end - q)));
              const Site** out = near2.data();
              if (unshifted) {
                for (; q < end; ++q) {
                  const double dx = q->x - qx, dy = q->y - qy, dz = q->z - qz;
                  out[hits] = q;
                  hits += static_cast<size_t>(dx * dx + dy * dy + dz * dz <= cutoff2);
                }
              } else {
                for (; q < end; ++q) {
                  const double dx = q->x - qx, dy = q->y - qy, dz = q->z - qz;
                  const double d2 = dx * dx + dy * dy + dz * dz;
                  out[hits] = q;
                  hits += static_cast<size_t>((q->member >= p) & (d2 <= cutoff2));
                }
              }
            }
          for (size_t h = 0; h < hits; ++h) {
            const Site* q = near2[h];
            const double dx = q->x - qx, dy = q->y - qy, dz = q->z - qz;
            const double d2 = dx * dx + dy * dy + dz * dz;
            const float limit = limitRow[Row(q->atomicNumber)];
            const float d = static_cast<float>(std::sqrt(d2));
            if (d < 0.2f || d > limit) continue;  // also the pairs that never bond (limit < 0)
            const int zq = q->atomicNumber;
            if (p <= q->member)
              found.push_back({{p, q->member, d, static_cast<int16_t>(zp), static_cast<int16_t>(zq)}, s});
            else
              found.push_back({{q->member, p, d, static_cast<int16_t>(zq), static_cast<int16_t>(zp)}, s});
            Nearest& own = near[static_cast<size_t>(at)];
            Nearest& other = near[static_cast<size_t>(q - siteData)];
            own.any = std::min(own.any, d);
            other.any = std::min(other.any, d);
            if (zp != kH && zq != kH) {
              own.heavy = std::min(own.heavy, d);
              other.heavy = std::min(other.heavy, d);
            }
          }
        }
      }
    }, desk);
    // The candidates by their first atom, then each atom's by partner and
    // shift: the order of one pass over the atoms in their order. A stable
    // counting sort over the site runs in consecutive stretches, one per core
    // (started ahead: the stretches offered to the awaiting thread), a
    // stretch's candidates of an atom after those of the stretches before it.
    const int stretches = std::max(1, std::min(threads, siteRunCount));
    std::vector<int> cursor(static_cast<size_t>(stretches) * static_cast<size_t>(m), 0);
    // each(f, cursor of the stretch) for every candidate found in the stretch, in order.
    auto byStretch = [&](auto each) {
      RunPartsOffered(stretches, [&](int stretch) {
        int* at = &cursor[static_cast<size_t>(stretch) * static_cast<size_t>(m)];
        const int last = static_cast<int>(PartBegin(siteRunCount, stretches, stretch + 1));
        for (int run = static_cast<int>(PartBegin(siteRunCount, stretches, stretch)); run < last; ++run)
          for (const Found& f : siteRuns[static_cast<size_t>(run)]) each(f, at);
      }, desk);
    };
    byStretch([](const Found& f, int* count) { ++count[f.c.i]; });
    std::vector<int> firstOf(static_cast<size_t>(m) + 1, 0);
    firstOf[static_cast<size_t>(m)] = CountsToPlaces(cursor, static_cast<size_t>(m), stretches, firstOf.data());
    std::vector<Found> byAtom(static_cast<size_t>(firstOf[static_cast<size_t>(m)]));
    byStretch([&byAtom](const Found& f, int* next) { byAtom[static_cast<size_t>(next[f.c.i]++)] = f; });
    cursor = {};
    siteRuns = {};
    const int runCount = (m + kRun - 1) / kRun;
    candidates.assign(static_cast<size_t>(runCount), {});
    ForEachItem(searchThreads, runCount, [&](int, int run) {
      const int first = run * kRun, last = std::min(m, first + kRun);
      Found* const begin = byAtom.data() + firstOf[static_cast<size_t>(first)];
      for (int p = first; p < last; ++p) {
        Found* const from = byAtom.data() + firstOf[static_cast<size_t>(p)];
        Found* const to = byAtom.data() + firstOf[static_cast<size_t>(p) + 1];
        if (to - from < 2) continue;  // none (maybe no list at all) or one
        // A few each: insertion sort.
        for (Found* k = from + 1; k < to; ++k) {
          const Found moving = *k;
          Found* l = k;
          for (; l > from && (l[-1].c.j > moving.c.j || (l[-1].c.j == moving.c.j && l[-1].shift > moving.shift)); --l) *l = l[-1];
          *l = moving;
        }
      }
      const size_t total = static_cast<size_t>(firstOf[static_cast<size_t>(last)] - firstOf[static_cast<size_t>(first)]);
      CandidateList& joined = candidates[static_cast<size_t>(run)];
      joined.resize(total);
      for (size_t k = 0; k < total; ++k) joined[k] = begin[k].c;
    }, desk);
    nearest.assign(m, Nearest());
    for (int at = 0; at < siteCount; ++at) {
      Nearest joined;
      for (const std::vector<Nearest>& near : threadNearest) {
        if (near.empty()) continue;
        joined.any = std::min(joined.any, near[static_cast<size_t>(at)].any);
        joined.heavy = std::min(joined.heavy, near[static_cast<size_t>(at)].heavy);
      }
      nearest[static_cast<size_t>(siteData[at].member)] = joined;
    }
  }
};

// The direct pairs a perception found, kept for the first search of the bonded
// pairs among the screen atoms made from the same atoms: a pair within a drawn
// window is one of them while every window lies within the perception's limits
// by more than the two reckonings of the places may differ.
struct PerceivedPairs {
  std::vector<int> memberOf;      // per atom it was given, its place among the members, or -1
  std::vector<int16_t> elements;  // per member
  LargeVector<double> xyz;        // per member, Cartesian
  std::vector<float> limits;      // by element rows
  bool present[kElementRows] = {};
  std::vector<CandidateList> candidates;  // in runs; i and j are members
};

std::atomic<long> gPerceivedSearches{0};

}  // namespace

float BondRadius(int z) { return (z >= 1 && z <= 92) ? kBondRadius[z - 1] : 1.2f; }

long CountBondCandidates(TCrystalObject& object, const TAtom* atoms, int count) {
  if (!atoms || count < 1) return 0;
  BondSearch search;
  search.Run(object, atoms, count);
  return static_cast<long>(search.CandidateCount());
}

namespace {

// The bond definitions from a search that has gathered its atoms; with `kept`,
// its direct pairs too, when every candidate is one.
QList<TBondData> BondsFrom(BondSearch& search, float thickness, std::shared_ptr<const PerceivedPairs>* kept = nullptr) {
  QList<TBondData> result;
  search.Search();
  if (search.members.empty()) return result;
  const bool hasOxygen = search.hasOxygen, hasMetal = search.hasMetal, hasSilicon = search.hasSilicon;

  // The tests that do not depend on the order, while the candidates are still in
  // the order of their atoms: a candidate much longer than either atom's nearest
  // neighbour, or than its two radii allow, never becomes a bond. The factors
  // by pair of the elements present, as the test would work them out.
  std::vector<float> factor(kElementRows * kElementRows, 0.0f), longest(kElementRows * kElementRows, 0.0f);
  std::vector<uint8_t> kind(kElementRows * kElementRows, 0);
  for (int zi = 1; zi < kElementRows; ++zi)
    for (int zj = 1; zj < kElementRows; ++zj) {
      if (!search.present[zi] || !search.present[zj]) continue;
      factor[zi * kElementRows + zj] = RelativeFactor(zi, zj);
      longest[zi * kElementRows + zj] = (BondRadius(zi) + BondRadius(zj)) * 1.35f;
      kind[zi * kElementRows + zj] = static_cast<uint8_t>(BondKind(zi, zj));
    }
  std::vector<std::array<uint32_t, 2>> keys(static_cast<size_t>(search.threads) + 1, {~0u, 0u});
  // Started ahead, the awaiting thread is the second core.
  ForEachItem(search.desk ? 1 : search.threads, static_cast<int>(search.candidates.size()), [&](int thread, int run) {
    uint32_t low = keys[static_cast<size_t>(thread)][0], high = keys[static_cast<size_t>(thread)][1];
    for (Candidate& c : search.candidates[static_cast<size_t>(run)]) {
      const int zi = c.zi, zj = c.zj;
      const bool heavyPair = zi != kH && zj != kH;
      const Nearest& ni = search.nearest[c.i];
      const Nearest& nj = search.nearest[c.j];
      const float nearestI = heavyPair ? ni.heavy : ni.any;
      const float nearestJ = heavyPair ? nj.heavy : nj.any;
      const int ri = Row(zi), rj = Row(zj);
      if (c.d > nearestI * factor[ri * kElementRows + rj] || c.d > nearestJ * factor[rj * kElementRows + ri] ||
          c.d > longest[ri * kElementRows + rj])
        c.zi = static_cast<int16_t>(-c.zi);
      low = std::min(low, FloatKey(c.d));
      high = std::max(high, FloatKey(c.d));
    }
    keys[static_cast<size_t>(thread)] = {low, high};
  }, search.desk);
  uint32_t low = ~0u, high = 0;
  for (const auto& k : keys) low = std::min(low, k[0]), high = std::max(high, k[1]);

  // Shortest first; distances within 0.001 of each other by ascending pair kind,
  // so the result does not depend on the atom order.
  CandidateList candidates;
  SortByDistance(search.candidates, low, std::max(low, high), search.threads, candidates, search.desk);
  if (kept && search.directOnly && !search.anyMerged) {
    auto pairs = std::make_shared<PerceivedPairs>();
    pairs->memberOf.assign(static_cast<size_t>(search.atomCount), -1);
    for (size_t q = 0; q < search.members.size(); ++q)
      pairs->memberOf[static_cast<size_t>(search.members[q])] = static_cast<int>(q);
    pairs->elements = std::move(search.elements);
    pairs->xyz = std::move(search.xyz);
    pairs->limits = std::move(search.limits);
    std::copy(std::begin(search.present), std::end(search.present), std::begin(pairs->present));
    pairs->candidates = std::move(search.candidates);
    *kept = std::move(pairs);
  }
  search.candidates = {};
  OrderClustersByKind(candidates, [&kind](const Candidate& c) { return int(kind[Row(std::abs(c.zi)) * kElementRows + Row(c.zj)]); });

  // Accept a candidate while both atoms have bonds left; group accepted distances
  // of one element pair that lie within 12 % of a group's middle.
  int maximumBonds[kElementRows];
  for (int z = 1; z < kElementRows; ++z) maximumBonds[z] = MaximumBonds(z, hasOxygen, hasMetal, hasSilicon);
  std::vector<uint8_t> bonds(search.members.size(), 0);
  std::vector<PairGroup> groups;
  std::vector<std::vector<int>> groupLists;
  std::unordered_map<uint32_t, size_t> listOfPair;
  uint32_t lastPair = ~0u;
  size_t lastList = 0;
  for (const Candidate& c : candidates) {
    if (c.zi < 0) continue;
    const int zi = c.zi, zj = c.zj;
    if (bonds[c.i] >= maximumBonds[Row(zi)]) continue;
    if (c.j != c.i && bonds[c.j] >= maximumBonds[Row(zj)]) continue;
    ++bonds[c.i];
    if (c.j != c.i) ++bonds[c.j];
    const int larger = std::max(zi, zj), smaller = std::min(zi, zj);
    const uint32_t pair = uint32_t(larger) << 16 | uint32_t(smaller);
    if (pair != lastPair) {
      auto found = listOfPair.emplace(pair, groupLists.size());
      if (found.second) groupLists.emplace_back();
      lastPair = pair;
      lastList = found.first->second;
    }
    std::vector<int>& list = groupLists[lastList];
    bool taken = false;
    for (int g : list) {
      PairGroup& group = groups[g];
      float mid = (group.minimum + group.maximum) / 2.0f;
      if (std::fabs(c.d - mid) <= 0.12f * mid) {
        group.minimum = std::min(group.minimum, c.d);
        group.maximum = std::max(group.maximum, c.d);
        ++group.count;
        taken = true;
        break;
      }
    }
    if (!taken) {
      list.push_back(static_cast<int>(groups.size()));
      groups.push_back({larger, smaller, c.d, c.d, 1});
    }
  }

  // Groups by element pair and shortest distance; each becomes one bond
  // definition whose window is 5 % wider than the distances it holds.
  std::stable_sort(groups.begin(), groups.end(), [](const PairGroup& x, const PairGroup& y) {
    if (x.larger != y.larger) return x.larger < y.larger;
    if (x.smaller != y.smaller) return x.smaller < y.smaller;
    return x.minimum < y.minimum;
  });
  std::vector<TBondData> definitions;
  for (const PairGroup& g : groups) {
    TBondData bond;
    bond.draw = true;
    bond.thickness = thickness;
    bond.firstElement = static_cast<short>(g.larger);
    bond.secondElement = static_cast<short>(g.smaller);
    bond.maximumDistance = g.maximum * 1.05f;
    bond.minimumDistance = g.minimum * 0.95f;
    definitions.push_back(bond);
  }
  // Neighbouring definitions of one pair whose windows overlap become one.
  for (size_t k = 0; k + 1 < definitions.size();) {
    TBondData& here = definitions[k];
    const TBondData& next = definitions[k + 1];
    if (here.firstElement == next.firstElement && here.secondElement == next.secondElement &&
        here.maximumDistance >= next.minimumDistance) {
      here.maximumDistance = std::max(here.maximumDistance, next.maximumDistance);
      definitions.erase(definitions.begin() + static_cast<long>(k) + 1);
    } else {
      ++k;
    }
  }
  for (const TBondData& bond : definitions) result.append(bond);
  return result;
}

// What a perception started ahead gives: the definitions and its direct pairs.
struct Perception {
  QList<TBondData> bonds;
  std::shared_ptr<const PerceivedPairs> pairs;
};

// Perceptions started ahead of their use, by object: the snapshot of the atoms
// they started from and the definitions to come.
struct Started {
  std::shared_ptr<const AtomSnapshot> inputs;
  Beside<Perception> bonds;
  std::shared_ptr<HelpDesk> desk;
  float thickness = 0;
};

std::unordered_map<const TCrystalObject*, Started>& StartedTable() {
  static std::unordered_map<const TCrystalObject*, Started> table;
  return table;
}
std::mutex& StartedLock() {
  static std::mutex lock;
  return lock;
}

// The direct pairs of the perception an object last took, by object.
std::unordered_map<const TCrystalObject*, std::shared_ptr<const PerceivedPairs>>& PerceivedTable() {
  static std::unordered_map<const TCrystalObject*, std::shared_ptr<const PerceivedPairs>> table;
  return table;
}

// The object's kept pairs, taken out of the table.
std::shared_ptr<const PerceivedPairs> TakePerceived(const TCrystalObject* object) {
  std::lock_guard<std::mutex> hold(StartedLock());
  auto& table = PerceivedTable();
  auto found = table.find(object);
  if (found == table.end()) return nullptr;
  std::shared_ptr<const PerceivedPairs> out = std::move(found->second);
  table.erase(found);
  return out;
}

// Keeps `pairs` as the object's in place of any it had (none: forgets them).
void KeepPerceived(const TCrystalObject* object, std::shared_ptr<const PerceivedPairs> pairs) {
  std::shared_ptr<const PerceivedPairs> replaced = TakePerceived(object);
  if (!pairs) return;
  std::lock_guard<std::mutex> hold(StartedLock());
  PerceivedTable()[object] = std::move(pairs);
}

// The object's started perception, taken out of the table (none: no inputs).
Started TakeOut(const TCrystalObject* object) {
  std::lock_guard<std::mutex> hold(StartedLock());
  Started started;
  auto found = StartedTable().find(object);
  if (found == StartedTable().end()) return started;
  started = std::move(found->second);
  StartedTable().erase(found);
  return started;
}

}  // namespace

QList<TBondData> TCrystalObject::createBonds(TAtom* atoms, int count) {
  if (!atoms || count < 1) return {};
  BondSearch search;
  search.Gather(*this, atoms, count);
  return BondsFrom(search, mBondThickness);
}

void StartBondPerception(TCrystalObject& object, const TAtom* atoms, int count) {
  DropStartedBonds(&object);
  if (!atoms || count < 1) return;
  // Only the copying happens here; the conversion and search on their thread,
  // from the snapshot that is kept, unchanged, for the comparison.
  auto snapshot = std::make_shared<AtomSnapshot>();
  snapshot->Take(object, atoms, count);
  const float thickness = object.mBondThickness;
  auto desk = std::make_shared<HelpDesk>();
  Started started;
  try {
    started.bonds = Beside<Perception>([snapshot, thickness, desk] {
      const CoreTaken core;
      // The taker stops helping once the perception has ended, however it ends.
      struct Finished {
        HelpDesk* desk;
        ~Finished() { desk->Finish(); }
      } finished{desk.get()};
      BondSearch search;
      search.desk = desk.get();
      search.From(*snapshot);
      Perception outcome;
      outcome.bonds = BondsFrom(search, thickness, &outcome.pairs);
      return outcome;
    });
  } catch (...) {
    return;  // no thread to be had: the perception runs when it is asked for
  }
  started.inputs = std::move(snapshot);
  started.thickness = thickness;
  started.desk = std::move(desk);
  std::lock_guard<std::mutex> hold(StartedLock());
  StartedTable()[&object] = std::move(started);
}

bool TakeStartedBonds(TCrystalObject& object, const TAtom* atoms, int count, QList<TBondData>& bonds,
                      const std::function<void()>& meanwhile) {
  Started started = TakeOut(&object);
  if (!started.inputs || !atoms || count < 1) return false;
  // Only when the atoms and the cell are still what the started search copied.
  if (!started.inputs->Holds(object, atoms, count) || started.thickness != object.mBondThickness) return false;
  // The caller's own work first, while the search runs on: its serial stretches
  // would otherwise leave this core waiting.
  if (meanwhile) meanwhile();
  // A share of the work instead of waiting for it.
  if (started.desk) started.desk->Help();
  Perception outcome = started.bonds.get();
  bonds = std::move(outcome.bonds);
  // For the first search of the screen pairs, which checks they still serve.
  KeepPerceived(&object, std::move(outcome.pairs));
  return true;
}

void DropStartedBonds(const TCrystalObject* object) {
  Started started = TakeOut(object);
  if (started.bonds.valid()) started.bonds.wait();
  KeepPerceived(object, nullptr);
}

// The bonded pairs of the screen atoms depend on the atoms' cell positions,
// elements and states, the cell's metric and the drawn definitions, none of
// which a turn of the view changes; a turn only moves and re-sorts the atoms.
// So the pairs of the last search are kept (crystal/ScreenBondCache.h) with a
// fingerprint of all they depend on, and reused while the fingerprint holds.
namespace screenbonds {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
std::unordered_map<const TCrystalObject*, std::unique_ptr<State>>& Table() {
  static std::unordered_map<const TCrystalObject*, std::unique_ptr<State>> table;
  return table;
}

}  // namespace

State& Of(const TCrystalObject* object) {
  std::lock_guard<std::mutex> hold(TableLock());
  std::unique_ptr<State>& state = Table()[object];
  if (!state) state = std::make_unique<State>();
  return *state;
}

State* Find(const TCrystalObject* object) {
  std::lock_guard<std::mutex> hold(TableLock());
  auto it = Table().find(object);
  return it == Table().end() ? nullptr : it->second.get();
}

void Number(const TCrystalObject* object, int count) {
  State& state = Of(object);
  state.serials.resize(static_cast<size_t>(std::max(count, 0)));
  std::iota(state.serials.begin(), state.serials.end(), 0);
}

void ForgetNumbers(const TCrystalObject* object) {
  if (State* state = Find(object)) state->serials.clear();
}

void ForgetPairs(const TCrystalObject* object) {
  if (State* state = Find(object)) state->kept.reset();
}

const void* KeptPairs(const TCrystalObject* object) {
  const State* state = Find(object);
  return state ? state->kept.get() : nullptr;
}

void Drop(const TCrystalObject* object) {
  std::lock_guard<std::mutex> hold(TableLock());
  Table().erase(object);
}

long PerceivedSearches() { return gPerceivedSearches.load(std::memory_order_relaxed); }

}  // namespace screenbonds

namespace {

bool TakesPartInBonds(const SAtom& s) {
  if (s.drawingState == kDrawHidden || s.drawingState == kDrawCut || s.atom.drawingState == kDrawHidden ||
      s.atom.drawingState == kDrawCut)
    return false;
  return s.atom.occupancy > 0 && std::fabs(s.atom.visibility - 1.0f) <= 0.001f;
}

bool SameDefinitions(const std::vector<TBondData>& a, const std::vector<TBondData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const TBondData& x = a[k];
    const TBondData& y = b[k];
    if (x.firstElement != y.firstElement || x.secondElement != y.secondElement ||
        x.minimumDistance != y.minimumDistance || x.maximumDistance != y.maximumDistance ||
        x.thickness != y.thickness || x.draw != y.draw || !(x.colour == y.colour))
      return false;
  }
  return true;
}

inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}
inline uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The screen atoms that take part in bonds, in screen order: their indices,
// records, elements and view positions.
struct ScreenMembers {
  std::vector<int> members;
  std::vector<int> views;
  std::vector<int16_t> elements;
  std::vector<double> xyz;

  void Start(int n) {
    members.clear(), views.clear(), elements.clear(), xyz.clear();
    members.reserve(static_cast<size_t>(n));
    views.reserve(static_cast<size_t>(n));
    elements.reserve(static_cast<size_t>(n));
    xyz.reserve(3 * static_cast<size_t>(n));
  }
  void Add(const SAtom& s, int i) {
    members.push_back(i);
    views.push_back(s.viewIndex);
    elements.push_back(s.atom.atomicNumber);
    xyz.push_back(s.viewX);
    xyz.push_back(s.viewY);
    xyz.push_back(s.viewZ);
  }
  // Another part's members after these.
  void Append(const ScreenMembers& more) {
    members.insert(members.end(), more.members.begin(), more.members.end());
    views.insert(views.end(), more.views.begin(), more.views.end());
    elements.insert(elements.end(), more.elements.begin(), more.elements.end());
    xyz.insert(xyz.end(), more.xyz.begin(), more.xyz.end());
  }
  // Handed over to the search, and taken back from it, by the inputs read beforehand.
  void MoveInto(TCrystalObject::ScreenBondInputs& in) {
    in.members = std::move(members);
    in.views = std::move(views);
    in.elements = std::move(elements);
    in.xyz = std::move(xyz);
  }
  void TakeFrom(TCrystalObject::ScreenBondInputs& in) {
    members = std::move(in.members);
    views = std::move(in.views);
    elements = std::move(in.elements);
    xyz = std::move(in.xyz);
  }
};

// The screen atoms by serial (`where[serial]` = index), and the fingerprint
// of what their bonds depend on; false when the atoms are not numbered
// 0 .. n - 1 or their view positions are not the cell matrix applied to their
// cell positions (then nothing can be kept).

// The fingerprint's pass over the atoms may also gather the members, so that
// a new search does not read the large screen atoms a second time.
bool Fingerprint(const SAtom* atoms, const std::vector<int32_t>& serials, int n, const TMatrix& M,
                 std::vector<int>& where, uint64_t& fingerprint, double metric[6], ScreenMembers* gathered) {
  if (serials.size() != static_cast<size_t>(n)) return false;
  where.assign(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const int serial = serials[static_cast<size_t>(i)];
    if (serial < 0 || serial >= n || where[static_cast<size_t>(serial)] >= 0) return false;
    where[static_cast<size_t>(serial)] = i;
  }
  // Walked in array order (the atoms' own order in memory), each atom's part
  // keyed by its serial and summed, so the order of the walk does not matter:
  // in consecutive parts, one per core, whose members are joined in order.
  const int parts = PartsFor(n, 20000);
  std::vector<uint64_t> sums(static_cast<size_t>(parts), 0);
  std::vector<ScreenMembers> partMembers(static_cast<size_t>(parts - 1));
  if (gathered) gathered->Start(n);
  const bool held = EveryPartHolds(parts, [&](int part) {
    ScreenMembers* into = !gathered ? nullptr : part == 0 ? gathered : &partMembers[static_cast<size_t>(part - 1)];
    const int first = static_cast<int>(PartBegin(n, parts, part)), last = static_cast<int>(PartBegin(n, parts, part + 1));
    if (into && part > 0) into->Start(last - first);
    uint64_t sum = 0;
    for (int i = first; i < last; ++i) {
      // The screen atoms are large: the hardware does not fetch them in time.
      if (i + 16 < last) PrefetchFromAtomOn(atoms[i + 16]);
      const SAtom& s = atoms[i];
      const double x = s.atom.x, y = s.atom.y, z = s.atom.z;
      const double v[3] = {M(0, 0) * x + M(0, 1) * y + M(0, 2) * z, M(1, 0) * x + M(1, 1) * y + M(1, 2) * z,
                           M(2, 0) * x + M(2, 1) * y + M(2, 2) * z};
      const double view[3] = {s.viewX, s.viewY, s.viewZ};
      for (int k = 0; k < 3; ++k)
        if (!(std::fabs(view[k] - v[k]) <= 1e-4 + 1e-6 * std::fabs(v[k]))) return false;
      uint64_t h = Mix(0x51ed270b27d5a5f3ULL, static_cast<uint64_t>(serials[static_cast<size_t>(i)]));
      h = Mix(h, Bits(x));
      h = Mix(h, Bits(y));
      h = Mix(h, Bits(z));
      const bool takesPart = TakesPartInBonds(s);
      h = Mix(h, (static_cast<uint64_t>(static_cast<uint16_t>(s.atom.atomicNumber)) << 1) | (takesPart ? 1u : 0u));
      sum += h;
      if (takesPart && into) into->Add(s, i);
    }
    sums[static_cast<size_t>(part)] = sum;
    return true;
  });
  if (!held) return false;
  uint64_t sum = 0;
  for (int part = 0; part < parts; ++part) sum += sums[static_cast<size_t>(part)];
  if (gathered) {
    for (const ScreenMembers& more : partMembers) gathered->Append(more);
  }
  fingerprint = Mix(static_cast<uint64_t>(n), sum);
  int k = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) metric[k++] = M(0, i) * M(0, j) + M(1, i) * M(1, j) + M(2, i) * M(2, j);
  return true;
}

bool SameMetric(const double a[6], const double b[6]) {
  double scale = 0;
  for (int k = 0; k < 6; ++k) scale = std::max(scale, std::fabs(a[k]));
  for (int k = 0; k < 6; ++k)
    if (!(std::fabs(a[k] - b[k]) <= 1e-6 * scale)) return false;
  return true;
}

// Of the drawn definitions, the first that joins the two atoms' elements and
// holds their distance d: each pair of elements looks up only the definitions
// that join it, in their order.
class DrawnWindows {
 public:
  explicit DrawnWindows(const std::vector<TBondData>& drawn) {
    for (const TBondData& bond : drawn)
      for (int z : {static_cast<int>(bond.firstElement), static_cast<int>(bond.secondElement)})
        if (std::find(elements_.begin(), elements_.end(), z) == elements_.end()) elements_.push_back(z);
    const size_t e = elements_.size();
    lists_.assign(e * e, {});
    for (size_t x = 0; x < e; ++x)
      for (size_t y = 0; y < e; ++y)
        for (size_t b = 0; b < drawn.size(); ++b)
          if (drawn[b].Joins(elements_[x], elements_[y]))
            lists_[x * e + y].push_back({drawn[b].minimumDistance * 0.995f, drawn[b].maximumDistance * 1.005f,
                                         static_cast<int32_t>(b)});
  }
  // The element's place among those the definitions name, or -1: it bonds to nothing.
  int Id(int z) const {
    for (size_t k = 0; k < elements_.size(); ++k)
      if (elements_[k] == z) return static_cast<int>(k);
    return -1;
  }
  // The definition for atoms of element places x and y at distance d, or -1.
  int32_t Find(int x, int y, float d) const {
    for (const Window& w : lists_[static_cast<size_t>(x) * elements_.size() + static_cast<size_t>(y)])
      if (w.low <= d && d <= w.high) return w.bond;
    return -1;
  }

 private:
  struct Window {
    float low, high;
    int32_t bond;
  };
  std::vector<int> elements_;
  std::vector<std::vector<Window>> lists_;
};

// A bonded pair of screen atoms as found: rank is the earlier atom's place in
// the grid's order.
struct FoundPair {
  int32_t later, earlier, bond, rank;
};

// The pairs found in parts (each found once), in the order of a walk of the
// atoms by screen index in which each looks up its earlier partners bin by bin
// about itself: by the later atom, then by the partner's place in the grid's
// order. The order the parts found them in does not matter.
std::vector<screenbonds::Pair> InWalkOrder(std::vector<std::vector<FoundPair>>& partFound, int screenCount) {
  // By the later atom: a counting sort over the parts' pairs in part order.
  std::vector<FoundPair> all;
  JoinParts(partFound, all);
  const size_t total = all.size();
  partFound.clear();
  std::vector<FoundPair> byLater(total);
  std::vector<int> first;
  const int tailParts = PartsFor(static_cast<long>(total), 20000);
  StableCountingSort(all.data(), byLater.data(), static_cast<int>(total), screenCount, tailParts,
                     [](const FoundPair& f) { return f.later; }, &first);
  // Each atom's few partners by their place in the grid's order.
  std::vector<screenbonds::Pair> found(total);
  RunParts(tailParts, [&](int part) {
    const int from = static_cast<int>(PartBegin(screenCount, tailParts, part));
    const int to = static_cast<int>(PartBegin(screenCount, tailParts, part + 1));
    for (int i = from; i < to; ++i) {
      FoundPair* begin = byLater.data() + first[static_cast<size_t>(i)];
      FoundPair* end = byLater.data() + first[static_cast<size_t>(i) + 1];
      for (FoundPair* k = begin + 1; k < end; ++k) {
        const FoundPair moving = *k;
        FoundPair* l = k;
        for (; l > begin && (l - 1)->rank > moving.rank; --l) *l = *(l - 1);
        *l = moving;
      }
      for (FoundPair* k = begin; k < end; ++k) found[static_cast<size_t>(k - byLater.data())] = {k->later, k->earlier, k->bond};
    }
  });
  return found;
}

// The bonded pairs among the m atoms in the grid (members[p] the screen atom
// of point p, elements[p] its element, xyz[3 p] its place), each as (later, earlier, definition), ordered as a
// walk of the atoms by screen index finds them when each looks up its earlier
// partners bin by bin about itself: by the later atom, then by the partner's
// place in the grid's order.
//
// The grid's bins are often much wider than the radius (it keeps their number
// near the number of atoms, and a protein fills its box unevenly), so the pairs
// are searched apart from it: in columns along x one radius across in y and z,
// each column's atoms by slices of x as wide, every pair weighed once from
// compact copies (a column and the four after it, neighbouring slices). Parts of the
// columns run on threads of their own; the order above is restored by a
// counting sort, so the outcome depends only on which pairs bond.
std::vector<screenbonds::Pair> ScreenPairs(const TSpatialGrid& grid, const std::vector<int>& members,
                                           const std::vector<int16_t>& elements, const std::vector<double>& xyz, int m,
                                           const std::vector<TBondData>& drawn, double radius, int screenCount) {
  std::vector<screenbonds::Pair> found;
  if (m < 2) return found;
  const DrawnWindows windows(drawn);
  struct Point {
    double x, y, z;
    int32_t member;
    int32_t element;  // place among the definitions' elements
    int32_t rank;     // place in the grid's order
    int32_t slice;    // place along x
  };
  // The atoms that may bond: an element the definitions name, a finite place
  // (no distance to an atom without one falls in a window). Each point's
  // element place (-1: it takes no part), its place in the grid's order and the
  // box of those that take part, in consecutive parts, one per core.
  const int gatherParts = PartsFor(m, 20000);
  std::vector<int32_t> idOf(static_cast<size_t>(m)), rank(static_cast<size_t>(m));
  struct Box {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    int count = 0;
  };
  std::vector<Box> boxes(static_cast<size_t>(gatherParts));
  {
    const auto& order = grid.Order();
    RunParts(gatherParts, [&](int part) {
      const int first = static_cast<int>(PartBegin(m, gatherParts, part)), last = static_cast<int>(PartBegin(m, gatherParts, part + 1));
      for (int s = first; s < last; ++s) rank[static_cast<size_t>(order[static_cast<size_t>(s)])] = s;
      Box& box = boxes[static_cast<size_t>(part)];
      int lastZ = -1, lastId = -1;
      for (int p = first; p < last; ++p) {
        const double* v = &xyz[3 * static_cast<size_t>(p)];
        int id = -1;
        if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2])) {
          const int z = elements[static_cast<size_t>(p)];
          if (z != lastZ) lastZ = z, lastId = windows.Id(z);
          id = lastId;
        }
        idOf[static_cast<size_t>(p)] = id;
        if (id < 0) continue;
        ++box.count;
        for (int axis = 0; axis < 3; ++axis) box.lo[axis] = std::min(box.lo[axis], v[axis]), box.hi[axis] = std::max(box.hi[axis], v[axis]);
      }
    });
  }
  Box box;
  for (const Box& partBox : boxes) {
    box.count += partBox.count;
    for (int axis = 0; axis < 3; ++axis)
      box.lo[axis] = std::min(box.lo[axis], partBox.lo[axis]), box.hi[axis] = std::max(box.hi[axis], partBox.hi[axis]);
  }
  const int n = box.count;
  if (n < 2) return found;
  // Columns at least one radius across, no more of them than about two per atom.
  double lo[2] = {box.lo[1], box.lo[2]}, hi[2] = {box.hi[1], box.hi[2]};
  const double xLow = box.lo[0], xHigh = box.hi[0];
  double edge = radius > 0 ? radius : 1.0;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const double total = (std::floor((hi[0] - lo[0]) / edge) + 1.0) * (std::floor((hi[1] - lo[1]) / edge) + 1.0);
    if (total <= 2.0 * n + 8.0) break;
    edge *= std::max(1.05, std::sqrt(total / (2.0 * n + 8.0)));
  }
  int dims[2];
  for (int axis = 0; axis < 2; ++axis)
    dims[axis] = static_cast<int>(std::max(1.0, std::floor((hi[axis] - lo[axis]) / edge) + 1.0));
  const double inverseEdge = 1.0 / edge;
  auto binOf = [inverseEdge](double v, double low, int count) {
    const double f = (v - low) * inverseEdge;
    if (!(f > 0)) return 0;
    if (f >= count) return count - 1;
    return static_cast<int>(f);
  };
  // Along a column the atoms go by slices of x as wide as the columns: a pair
  // within the radius lies in one slice or two neighbouring ones.
  const int slices = static_cast<int>(std::min(std::max(1.0, std::floor((xHigh - xLow) / edge) + 1.0), 4.0 * n + 8.0));
  const int columns = dims[0] * dims[1];
  // The points by column, then by slice, then in member order: a stable
  // counting sort by column made straight from the members (each part's after
  // those of the parts before it), then each column's few points by slice.
  std::vector<Point> sorted(static_cast<size_t>(n));
  std::vector<int> start(static_cast<size_t>(columns) + 1, n);
  {
    std::vector<int> cursor(static_cast<size_t>(gatherParts) * static_cast<size_t>(columns), 0);
    std::vector<int32_t> columnOf(static_cast<size_t>(m));
    RunParts(gatherParts, [&](int part) {
      int* count = &cursor[static_cast<size_t>(part) * static_cast<size_t>(columns)];
      const int last = static_cast<int>(PartBegin(m, gatherParts, part + 1));
      for (int p = static_cast<int>(PartBegin(m, gatherParts, part)); p < last; ++p) {
        if (idOf[static_cast<size_t>(p)] < 0) continue;
        const double* v = &xyz[3 * static_cast<size_t>(p)];
        const int c = binOf(v[2], lo[1], dims[1]) * dims[0] + binOf(v[1], lo[0], dims[0]);
        columnOf[static_cast<size_t>(p)] = c;
        ++count[c];
      }
    });
    CountsToPlaces(cursor, static_cast<size_t>(columns), gatherParts, start.data());
    RunParts(gatherParts, [&](int part) {
      int* next = &cursor[static_cast<size_t>(part) * static_cast<size_t>(columns)];
      const int last = static_cast<int>(PartBegin(m, gatherParts, part + 1));
      for (int p = static_cast<int>(PartBegin(m, gatherParts, part)); p < last; ++p) {
        const int id = idOf[static_cast<size_t>(p)];
        if (id < 0) continue;
        const double* v = &xyz[3 * static_cast<size_t>(p)];
        sorted[static_cast<size_t>(next[columnOf[static_cast<size_t>(p)]]++)] = {
            v[0], v[1], v[2], members[static_cast<size_t>(p)], id, rank[static_cast<size_t>(p)], binOf(v[0], xLow, slices)};
      }
    });
    // Each column by slice, stably: a few points by insertion, a long column
    // (atoms in a line along x) by a merge sort unless it is in order already.
    RunParts(gatherParts, [&](int part) {
      const int last = static_cast<int>(PartBegin(columns, gatherParts, part + 1));
      for (int c = static_cast<int>(PartBegin(columns, gatherParts, part)); c < last; ++c) {
        Point* const begin = sorted.data() + start[static_cast<size_t>(c)];
        Point* const end = sorted.data() + start[static_cast<size_t>(c) + 1];
        if (end - begin > 32) {
          if (std::is_sorted(begin, end, [](const Point& a, const Point& b) { return a.slice < b.slice; })) continue;
          std::stable_sort(begin, end, [](const Point& a, const Point& b) { return a.slice < b.slice; });
          continue;
        }
        for (Point* k = begin + 1; k < end; ++k) {
          if (!(k->slice < (k - 1)->slice)) continue;
          const Point moving = *k;
          Point* l = k;
          for (; l > begin && (l - 1)->slice > moving.slice; --l) *l = *(l - 1);
          *l = moving;
        }
      }
    });
  }

  // Every matching pair lies well within the radius (the widest window ends
  // 2 % short of it), so farther pairs are dropped before the square root.
  const double reach2 = radius * radius;
  auto weigh = [&](const Point& a, const Point& c, std::vector<FoundPair>& out) {
    // Measured as the later atom measures it, from itself to the earlier one.
    const bool aLater = a.member > c.member;
    const Point& later = aLater ? a : c;
    const Point& earlier = aLater ? c : a;
    const double dx = earlier.x - later.x, dy = earlier.y - later.y, dz = earlier.z - later.z;
    const double d2 = dx * dx + dy * dy + dz * dz;
    if (!(d2 <= reach2)) return;
    const float d = static_cast<float>(std::sqrt(d2));
    const int32_t bond = windows.Find(later.element, earlier.element, d);
    if (bond >= 0) out.push_back({later.member, earlier.member, bond, earlier.rank});
  };
  const int parts = PartsFor(n, 20000);
  std::vector<int> firstColumn(static_cast<size_t>(parts) + 1, columns);
  firstColumn[0] = 0;
  for (int part = 1; part < parts; ++part) {
    const long wanted = PartBegin(n, parts, part);
    int c = firstColumn[static_cast<size_t>(part) - 1];
    while (c < columns && start[static_cast<size_t>(c)] < wanted) ++c;
    firstColumn[static_cast<size_t>(part)] = c;
  }
  std::vector<std::vector<FoundPair>> partFound(static_cast<size_t>(parts));
  RunParts(parts, [&](int part) {
    std::vector<FoundPair>& out = partFound[static_cast<size_t>(part)];
    out.reserve(static_cast<size_t>(n / parts) * 2);
    const Point* data = sorted.data();
    for (int c = firstColumn[static_cast<size_t>(part)]; c < firstColumn[static_cast<size_t>(part) + 1]; ++c) {
      const int a0 = start[static_cast<size_t>(c)], a1 = start[static_cast<size_t>(c) + 1];
      if (a0 == a1) continue;
      const int iy = c % dims[0], iz = c / dims[0];
      // Within the column: each atom with those after it within the radius in x.
      for (int a = a0; a < a1; ++a)
        for (int b = a + 1; b < a1 && data[b].slice <= data[a].slice + 1; ++b) weigh(data[a], data[b], out);
      // The four neighbouring columns after this one.
      static const int kAfter[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
      for (const auto& step : kAfter) {
        const int jy = iy + step[0], jz = iz + step[1];
        if (jy < 0 || jy >= dims[0] || jz >= dims[1]) continue;
        const int other = jz * dims[0] + jy;
        const int b0 = start[static_cast<size_t>(other)], b1 = start[static_cast<size_t>(other) + 1];
        int low = b0;
        for (int a = a0; a < a1 && low < b1; ++a) {
          const int slice = data[a].slice;
          while (low < b1 && data[low].slice < slice - 1) ++low;
          for (int b = low; b < b1 && data[b].slice <= slice + 1; ++b) weigh(data[a], data[b], out);
        }
      }
    }
  });
  return InWalkOrder(partFound, screenCount);
}

// The bonded pairs among the m atoms in the grid, in ScreenPairs' order, from
// the direct pairs of a perception of the atoms the screen atoms were made
// from (views[p]: point p's record). False, with nothing found, unless each
// point is a different one of the perception's atoms, of its element and at
// its place, and every drawn window lies within the perception's limits by
// more than the distances the two reckon may differ: then every pair within a
// window is one of its pairs.
//
// The points lie in screen order and the perception's atoms in the file's, at
// random to each other: what the pairs need of a point is first copied to its
// atom's place, so that the pairs, which come by atom, read it in order.
bool PairsFromPerception(const PerceivedPairs& perceived, const TSpatialGrid& grid, const std::vector<int>& members,
                         const std::vector<int>& views, const std::vector<int16_t>& elements,
                         const std::vector<double>& xyz, int m, const std::vector<TBondData>& drawn, int screenCount,
                         std::vector<screenbonds::Pair>& found) {
  found.clear();
  const int atoms = static_cast<int>(perceived.elements.size());  // the perception's members
  if (m < 2 || views.size() != static_cast<size_t>(m) || grid.Order().size() != static_cast<size_t>(m)) return false;
  const DrawnWindows windows(drawn);
  struct Point {
    double x, y, z;
    int32_t member, id, rank;  // screen index, element place, place in the grid's order
    int32_t element;
  };
  // Per perceived atom its point (-1: none) and what the pairs read of that point.
  std::unique_ptr<std::atomic<int32_t>[]> pointOf(new std::atomic<int32_t>[static_cast<size_t>(atoms)]);
  std::vector<Point, FreshAllocator<Point>> at(static_cast<size_t>(atoms));
  std::vector<int32_t> rank(static_cast<size_t>(m));
  const int parts = PartsFor(std::max(m, atoms), 20000);
  std::vector<double> apart(static_cast<size_t>(parts), 0);
  // The perceived atom of point p, or -1.
  auto atomOf = [&](int p) {
    const int view = views[static_cast<size_t>(p)];
    const bool known = view >= 0 && static_cast<size_t>(view) < perceived.memberOf.size();
    return known ? perceived.memberOf[static_cast<size_t>(view)] : -1;
  };
  const auto& order = grid.Order();
  RunParts(parts, [&](int part) {
    const int first = static_cast<int>(PartBegin(atoms, parts, part)), last = static_cast<int>(PartBegin(atoms, parts, part + 1));
    for (int q = first; q < last; ++q) pointOf[static_cast<size_t>(q)].store(-1, std::memory_order_relaxed);
    const int s0 = static_cast<int>(PartBegin(m, parts, part)), s1 = static_cast<int>(PartBegin(m, parts, part + 1));
    for (int s = s0; s < s1; ++s) rank[static_cast<size_t>(order[static_cast<size_t>(s)])] = s;
  });
  const bool placed = EveryPartHolds(parts, [&](int part) {
    const int last = static_cast<int>(PartBegin(m, parts, part + 1));
    for (int p = static_cast<int>(PartBegin(m, parts, part)); p < last; ++p) {
      const int q = atomOf(p);
      if (q < 0) return false;
      pointOf[static_cast<size_t>(q)].store(p, std::memory_order_relaxed);
    }
    return true;
  });
  // Each atom once: a point that does not find itself at its atom shares it with another.
  const bool once = placed && EveryPartHolds(parts, [&](int part) {
    const int last = static_cast<int>(PartBegin(m, parts, part + 1));
    for (int p = static_cast<int>(PartBegin(m, parts, part)); p < last; ++p) {
      const int q = atomOf(p);
      if (pointOf[static_cast<size_t>(q)].load(std::memory_order_relaxed) != p) return false;
      const double* v = &xyz[3 * static_cast<size_t>(p)];
      const int z = elements[static_cast<size_t>(p)];
      at[static_cast<size_t>(q)] = {v[0], v[1], v[2], members[static_cast<size_t>(p)], windows.Id(z),
                                    rank[static_cast<size_t>(p)], z};
    }
    return true;
  });
  // Each point of its atom's element, and how far from its atom's place.
  const bool same = once && EveryPartHolds(parts, [&](int part) {
    const int last = static_cast<int>(PartBegin(atoms, parts, part + 1));
    double worst = 0;
    for (int q = static_cast<int>(PartBegin(atoms, parts, part)); q < last; ++q) {
      if (pointOf[static_cast<size_t>(q)].load(std::memory_order_relaxed) < 0) continue;
      const Point& point = at[static_cast<size_t>(q)];
      if (point.element != perceived.elements[static_cast<size_t>(q)]) return false;
      const double* v = &perceived.xyz[3 * static_cast<size_t>(q)];
      for (const double d : {std::fabs(point.x - v[0]), std::fabs(point.y - v[1]), std::fabs(point.z - v[2])})
        if (!(d <= worst)) worst = d;  // a place that is not a number stays one
    }
    apart[static_cast<size_t>(part)] = worst;
    return true;
  });
  if (!same) return false;
  double worst = 0;
  for (const double d : apart)
    if (!(d <= worst)) worst = d;
  if (!(worst <= 1e-3)) return false;
  // Two places each off by up to `worst` along each axis change a distance by
  // at most 2 sqrt(3) worst; the rest covers the rounding of the distances.
  const float slack = static_cast<float>(2.0 * std::sqrt(3.0) * worst + 1e-5);
  for (const TBondData& bond : drawn) {
    const int a = bond.firstElement, b = bond.secondElement;
    // No point is of an element the perception had none of.
    if (a < 1 || b < 1 || !perceived.present[Row(a)] || !perceived.present[Row(b)]) continue;
    const float low = bond.minimumDistance * 0.995f, high = bond.maximumDistance * 1.005f;
    if (!(low <= high)) continue;  // holds no distance
    const float limit = perceived.limits[static_cast<size_t>(Row(a) * kElementRows + Row(b))];
    if (!(low >= 0.2f + slack && high + slack <= limit)) return false;
  }
  // The perceived pairs of two points, weighed as ScreenPairs weighs them.
  // The parts take even shares of all the candidates, in their order: the
  // runs a perception left may differ in size by far.
  const auto& runs = perceived.candidates;
  std::vector<long> runStart(runs.size() + 1, 0);
  for (size_t r = 0; r < runs.size(); ++r) runStart[r + 1] = runStart[r] + static_cast<long>(runs[r].size());
  const long total = runStart.back();
  const int pairParts = static_cast<int>(std::max(1L, std::min<long>(parts, total)));
  std::vector<std::vector<FoundPair>> partFound(static_cast<size_t>(pairParts));
  RunParts(pairParts, [&](int part) {
    std::vector<FoundPair>& out = partFound[static_cast<size_t>(part)];
    const long first = PartBegin(total, pairParts, part), last = PartBegin(total, pairParts, part + 1);
    // The runs that hold candidates of [first, last), each from where the share meets it.
    size_t run = static_cast<size_t>(std::upper_bound(runStart.begin(), runStart.end(), first) - runStart.begin()) - 1;
    for (; run < runs.size() && runStart[run] < last; ++run) {
      const long from = std::max(first, runStart[run]) - runStart[run], to = std::min(last, runStart[run + 1]) - runStart[run];
      for (long k = from; k < to; ++k) {
        const Candidate& c = runs[run][static_cast<size_t>(k)];
        if (pointOf[static_cast<size_t>(c.i)].load(std::memory_order_relaxed) < 0 ||
            pointOf[static_cast<size_t>(c.j)].load(std::memory_order_relaxed) < 0)
          continue;
        const Point& a = at[static_cast<size_t>(c.i)];
        const Point& b = at[static_cast<size_t>(c.j)];
        if (a.id < 0 || b.id < 0) continue;
        const Point& later = a.member > b.member ? a : b;
        const Point& earlier = a.member > b.member ? b : a;
        const double dx = earlier.x - later.x, dy = earlier.y - later.y, dz = earlier.z - later.z;
        const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        const int32_t bond = windows.Find(later.id, earlier.id, d);
        if (bond >= 0) out.push_back({later.member, earlier.member, bond, earlier.rank});
      }
    }
  });
  found = InWalkOrder(partFound, screenCount);
  gPerceivedSearches.fetch_add(1, std::memory_order_relaxed);
  return true;
}

}  // namespace

void TCrystalObject::PrepareScreenBondInputs(ScreenBondInputs& in) {
  in.atoms = screenAtoms.get();
  in.count = screenAtomCount;
  in.numbered = in.gathered = false;
  ScreenMembers().MoveInto(in);  // none gathered yet
  screenbonds::State* state = screenbonds::Find(this);
  in.state = state;
  in.serials = state ? state->serials.data() : nullptr;
  in.serialCount = state ? state->serials.size() : 0;
  in.projection = TViewProjectionHold::ProjectionsMade();
  if (!state || !screenAtoms || screenAtomCount < 2) return;
  // With pairs kept, a turn will most likely reuse them: then nothing is gathered.
  ScreenMembers gathered;
  ScreenMembers* gather = !state->kept ? &gathered : nullptr;
  in.numbered = Fingerprint(screenAtoms.get(), state->serials, screenAtomCount, abcToXYZMatrix, in.where,
                            in.fingerprint, in.metric, gather);
  if (in.numbered && gather) {
    in.gathered = true;
    gathered.MoveInto(in);
  }
}

long TCrystalObject::ForEachScreenBond(const std::function<void(int, int, const TBondData&)>& visit,
                                       ScreenBondInputs* prepared) {
  std::vector<TBondData> drawn;
  if (!visit) return ScreenBondPairs(nullptr, drawn, prepared);
  std::vector<screenbonds::Pair> pairs;
  const long count = ScreenBondPairs(&pairs, drawn, prepared);
  for (const screenbonds::Pair& p : pairs) visit(p.first, p.second, drawn[static_cast<size_t>(p.bond)]);
  return count;
}

long TCrystalObject::ScreenBondPairs(std::vector<screenbonds::Pair>* out, std::vector<TBondData>& drawn,
                                     ScreenBondInputs* prepared) {
  if (out) out->clear();
  drawn.clear();
  if (!screenAtoms || screenAtomCount < 2) return 0;
  float longest = 0;
  for (int b = 0; b < bondList.GetNumberOfBonds(); ++b) {
    TBondData* bond = bondList.GetBond(b);
    if (!bond || !bond->draw) continue;
    drawn.push_back(*bond);
    longest = std::max(longest, bond->maximumDistance);
  }
  if (drawn.empty()) return 0;

  screenbonds::State* state = screenbonds::Find(this);
  // Inputs read beforehand serve while the screen atoms and their numbering
  // are the ones they were read from.
  thread_local ScreenBondInputs own;
  ScreenBondInputs* in = prepared;
  if (!in || in->projection < 0 || in->atoms != screenAtoms.get() || in->count != screenAtomCount || in->state != state ||
      in->projection != TViewProjectionHold::ProjectionsMade() ||
      (state && (in->serials != state->serials.data() || in->serialCount != state->serials.size()))) {
    PrepareScreenBondInputs(own);
    in = &own;
  }
  const bool numbered = in->numbered;
  const std::vector<int>& where = in->where;
  const uint64_t fingerprint = in->fingerprint;
  const double* const metric = in->metric;
  ScreenMembers gathered;
  if (in->gathered) gathered.TakeFrom(*in);
  // Held here: a visit may make the crystal search again.
  const std::shared_ptr<const screenbonds::Pairs> kept = numbered ? state->kept : nullptr;
  if (kept && kept->count == screenAtomCount && kept->fingerprint == fingerprint && SameMetric(kept->metric, metric) &&
      SameDefinitions(kept->drawn, drawn)) {
    const long pairs = static_cast<long>(kept->pairs.size());
    drawn = kept->drawn;
    if (!out) return pairs;
    // In the order a new search gives: by the later atom of each pair.
    std::vector<int> start(static_cast<size_t>(screenAtomCount) + 1, 0);
    std::vector<screenbonds::Pair>& ordered = *out;
    ordered.resize(kept->pairs.size());
    for (const screenbonds::Pair& p : kept->pairs) {
      const int i = where[static_cast<size_t>(p.first)], k = where[static_cast<size_t>(p.second)];
      ++start[static_cast<size_t>(std::max(i, k)) + 1];
    }
    for (int i = 0; i < screenAtomCount; ++i) start[static_cast<size_t>(i) + 1] += start[static_cast<size_t>(i)];
    for (const screenbonds::Pair& p : kept->pairs) {
      const int i = where[static_cast<size_t>(p.first)], k = where[static_cast<size_t>(p.second)];
      ordered[static_cast<size_t>(start[static_cast<size_t>(std::max(i, k))]++)] = {std::max(i, k), std::min(i, k), p.bond};
    }
    return pairs;
  }

  const double radius = longest * 1.025;
  // Hidden (6), cut (7), empty and invisible atoms have no bonds.
  auto takesPart = [](const SAtom& s) { return TakesPartInBonds(s); };
  // One pass over the screen atoms in memory order (done already with the fingerprint's).
  // The fingerprint's pass gathered every member only when it went to the end.
  if (!in->gathered) {
    gathered.Start(screenAtomCount);
    for (int i = 0; i < screenAtomCount; ++i)
      if (takesPart(screenAtoms[i])) gathered.Add(screenAtoms[i], i);
  }
  std::vector<int> members = std::move(gathered.members);
  const std::vector<int> views = std::move(gathered.views);
  std::vector<int16_t> elements = std::move(gathered.elements);
  std::vector<double> xyz = std::move(gathered.xyz);
  int m = static_cast<int>(members.size());
  TSpatialGrid grid;
  grid.BuildInParts(xyz.data(), m, radius);
  // Coincident atoms of one element in a crowded bin draw no bonds of their own
  // (they would lie under those of the first of them): the others are searched
  // without them.
  std::vector<uint8_t> merged;
  // No bin is crowded unless the fullest is: then the bins need no pass.
  if (Crowded(grid.LargestBin(), grid.Edge())) {
    grid.ForEachBin([&](const int* points, int n) {
      if (!Crowded(n, grid.Edge())) return;
      if (merged.empty()) merged.assign(static_cast<size_t>(m), 0);
      std::vector<int> ids(points, points + n);
      std::sort(ids.begin(), ids.end());
      MarkCoincident(
          ids.data(), n, [&](int k) { return &xyz[3 * static_cast<size_t>(k)]; },
          [&](int k) { return static_cast<int>(elements[static_cast<size_t>(k)]); }, merged);
    });
  }
  if (!merged.empty()) {
    int kept = 0;
    for (int k = 0; k < m; ++k) {
      if (merged[static_cast<size_t>(k)]) continue;
      members[kept] = members[k];
      elements[static_cast<size_t>(kept)] = elements[static_cast<size_t>(k)];
      for (int axis = 0; axis < 3; ++axis) xyz[3 * kept + axis] = xyz[3 * k + axis];
      ++kept;
    }
    m = kept;
    members.resize(static_cast<size_t>(m));
    elements.resize(static_cast<size_t>(m));
    xyz.resize(3 * static_cast<size_t>(m));
    grid.BuildInParts(xyz.data(), m, radius);
  }
  // The pairs are found first and visited afterwards, so that a visit
  // cannot disturb what is kept.
  // The first search after a perception of these atoms starts from its pairs.
  const std::shared_ptr<const PerceivedPairs> perceived = TakePerceived(this);
  std::vector<screenbonds::Pair> found;
  if (!merged.empty() || !perceived ||
      !PairsFromPerception(*perceived, grid, members, views, elements, xyz, m, drawn, screenAtomCount, found))
    found = ScreenPairs(grid, members, elements, xyz, m, drawn, radius, screenAtomCount);
  const long pairs = static_cast<long>(found.size());
  if (numbered) {
    auto made = std::make_shared<screenbonds::Pairs>();
    made->fingerprint = fingerprint;
    made->count = screenAtomCount;
    std::copy(metric, metric + 6, made->metric);
    made->drawn = drawn;
    made->pairs.reserve(found.size());
    for (const screenbonds::Pair& p : found)
      made->pairs.push_back({state->serials[static_cast<size_t>(p.first)], state->serials[static_cast<size_t>(p.second)], p.bond});
    state->kept = std::move(made);
  } else if (state) {
    state->kept.reset();
  }
  if (out) *out = std::move(found);
  return pairs;
}

// The 2D drawing of a crystal object on a QPainter: depth-sorted screen atoms
// back to front, each atom first drawing its bonds and cell edges to the atoms
// already drawn (so every bond is drawn once and each ball covers the inner ends
// of its bonds), then its ball, polyhedron and label; the paste buffer on top.

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/ShadedSolids.h"
#include "core/TCoordinationShape.h"
#include "core/Parts.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalObject.h"
#include "crystal/TCrystalViewSprites.h"

namespace {

void PenColour(QPainter& p, const QColor& colour) {
  // Most atoms leave the pen as they found it: a new pen per atom costs more than the ball.
  if (p.pen().color() == colour) return;
  QPen pen = p.pen();
  pen.setColor(colour);
  p.setPen(pen);
}

void PenBlack(QPainter& p) {
  static const QColor black(Qt::black);  // made once: the walk asks for it twice an atom
  PenColour(p, black);
}

// The ball square of a screen atom: (x - r, y - r) to (x + r - 1, y + r - 1).
QRect BallRect(const SAtom& s) {
  const int x = static_cast<int>(s.screenX), y = static_cast<int>(s.screenY), r = s.screenRadius;
  return QRect(QPoint(x - r, y - r), QPoint(x + r - 1, y + r - 1));
}

void FrameBall(QPainter& p, QRect& r, const QColor& colour, float width) {
  RGBColorF c;
  ConvertQColorToRGBColor(&colour, &c);
  frameOval(p, &r, &c, width);
}

double ViewDistance(const SAtom& a, const SAtom& b) {
  const float dx = static_cast<float>(a.viewX - b.viewX), dy = static_cast<float>(a.viewY - b.viewY),
              dz = static_cast<float>(a.viewZ - b.viewZ);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool WholeNumbers(const TAtom& a) { return IsInteger(a.x) && IsInteger(a.y) && IsInteger(a.z); }

// Screen-atom indices of corner atoms keyed by their rounded cell position.
class CornerIndex {
 public:
  void Add(const TAtom& a, int index) { map_[Key(Round(a.x), Round(a.y), Round(a.z))].push_back(index); }
  // The indices one step away along one axis, in drawing order.
  const std::vector<int>& Neighbours(const TAtom& a) {
    found_.clear();
    const int64_t x = Round(a.x), y = Round(a.y), z = Round(a.z);
    const int64_t steps[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const auto& d : steps) {
      auto it = map_.find(Key(x + d[0], y + d[1], z + d[2]));
      if (it != map_.end()) found_.insert(found_.end(), it->second.begin(), it->second.end());
    }
    std::sort(found_.begin(), found_.end());
    return found_;
  }

 private:
  static int64_t Round(double v) { return std::llround(v); }
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    constexpr int64_t kMask = (1 << 21) - 1;
    return (static_cast<uint64_t>(x & kMask) << 42) | (static_cast<uint64_t>(y & kMask) << 21) |
           static_cast<uint64_t>(z & kMask);
  }
  std::unordered_map<uint64_t, std::vector<int>> map_;
  std::vector<int> found_;
};

// Copies made at once, after those queued, for the scope (when `on`).
class StraightCopies {
 public:
  StraightCopies(TSpriteCache* sprites, bool on) : sprites_(on && sprites && sprites->Queued() ? sprites : nullptr) {
    if (sprites_) sprites_->QueueCopies(false);
  }
  ~StraightCopies() {
    if (sprites_) sprites_->QueueCopies(true);
  }
  StraightCopies(const StraightCopies&) = delete;
  StraightCopies& operator=(const StraightCopies&) = delete;

 private:
  TSpriteCache* sprites_;
};

// Sets the object's sprite pointer for one paint and clears it after.
class SpritesDuring {
 public:
  SpritesDuring(TSpriteCache*& slot, TSpriteCache* cache) : slot_(slot) { slot_ = cache; }
  ~SpritesDuring() { slot_ = nullptr; }
  SpritesDuring(const SpritesDuring&) = delete;
  SpritesDuring& operator=(const SpritesDuring&) = delete;

 private:
  TSpriteCache*& slot_;
};

// A record's colour as the painter takes it, with its rgba for sprite keys.
struct PaintColour {
  RGBColorF from{-1, -1, -1};
  QColor colour;
  QRgb rgba = 0;
};

// Atoms and bonds come in runs of a few colours: the last two conversions are
// kept (per thread: an export may draw off the GUI thread). The entry is handed
// out where it lies, not copied out: a returned copy is read back wider than it
// was written, which stalled every atom. Of two calls in a row, the second
// replaces only the entry the first did not return, so both stay valid.
const PaintColour& ColourOf(const RGBColorF& c) {
  struct Kept {
    PaintColour entry[2];
    int last = 0;
  };
  static thread_local Kept kept;
  if (c == kept.entry[kept.last].from) return kept.entry[kept.last];
  const int other = 1 - kept.last;
  PaintColour& entry = kept.entry[other];
  if (!(c == entry.from)) {
    entry.from = c;
    entry.colour = ToQColor(c);
    entry.rgba = entry.colour.rgba();
  }
  kept.last = other;
  return entry;
}

// The look an atom is drawn with: its record's state, dimmed where a
// selection dimmed the screen copy (a selected or marked atom keeps its own).
int ShownState(const TAtom& record, const SAtom& s) {
  const int state = record.drawingState;
  return state == kDrawNormal && s.atom.drawingState == kDrawDimmed ? kDrawDimmed : state;
}

// Where the two halves of a bond of view length d go, whole pixels: from the
// middle (mx, my) to sk's end and to si's end. False when there is none.
struct HalfPlaces {
  int mx, my, pkx, pky, pix, piy;
  float half;
};
bool PlaceHalves(const SAtom& si, const SAtom& sk, float thickness, double d, bool wireframe, float atomSizeFactor,
                 float scale, HalfPlaces& p) {
  if (d <= 0) return false;
  const double ri = wireframe ? 0 : atomSizeFactor * 0.95 * si.atom.radius;
  const double rk = wireframe ? 0 : atomSizeFactor * 0.95 * sk.atom.radius;
  const int xi = static_cast<int>(si.screenX), yi = static_cast<int>(si.screenY);
  const int xk = static_cast<int>(sk.screenX), yk = static_cast<int>(sk.screenY);
  p.pkx = static_cast<int>(xk + (xi - xk) * rk / d), p.pky = static_cast<int>(yk + (yi - yk) * rk / d);
  p.pix = static_cast<int>(xi - (xi - xk) * ri / d), p.piy = static_cast<int>(yi - (yi - yk) * ri / d);
  p.mx = inear((p.pkx + p.pix) / 2.0), p.my = inear((p.pky + p.piy) / 2.0);
  p.half = std::max(1.0f, thickness * atomSizeFactor * scale);
  return true;
}

// A bond half's sprite key and the part of the picture it may cover, relative
// to its start.
TSpriteCache::Key HalfBondKey(int dx, int dy, float half, QRgb rgba) {
  return {2u, static_cast<uint32_t>(dx), static_cast<uint32_t>(dy), TSpriteCache::Bits(half), rgba, 0u, 0u, 0u};
}
QRect HalfBondArea(int dx, int dy, float half) {
  const int reach = static_cast<int>(std::ceil(half)) + 1;
  return QRect(QPoint(std::min(0, dx), std::min(0, dy)), QPoint(std::max(0, dx), std::max(0, dy)))
      .adjusted(-reach, -reach, reach, reach);
}

// One half of a bond from (x1, y1) to (x2, y2), whole pixels.
void HalfBond(QPainter& painter, TSpriteCache* sprites, int x1, int y1, int x2, int y2, float half,
              const QColor& colour, QRgb rgba) {
  if (!sprites) return shadeCylinder(painter, x1, y1, x2, y2, half, colour);
  const int dx = x2 - x1, dy = y2 - y1;
  sprites->Draw(HalfBondKey(dx, dy, half, rgba), QPoint(x1, y1), HalfBondArea(dx, dy, half),
                [&](QPainter& target, QPoint at) {
                  shadeCylinder(target, at.x(), at.y(), at.x() + dx, at.y() + dy, half, colour);
                });
}

// A plain shaded ball's sprite key: its square's size, colour and light.
TSpriteCache::Key BallKey(const QRect& r, QRgb rgba, bool shaded, const FPoint3D& light) {
  return {1u,
          static_cast<uint32_t>(r.width()),
          static_cast<uint32_t>(r.height()),
          rgba,
          shaded ? 1u : 0u,
          TSpriteCache::Bits(static_cast<float>(light.x)),
          TSpriteCache::Bits(static_cast<float>(light.y)),
          TSpriteCache::Bits(static_cast<float>(light.z))};
}

// The sprite keys of a walk's plain balls and bond halves, worked out on a
// second core ahead of the walk: the walk then only looks them up and copies.
// What is not plain, or has no sprite yet, the walk draws as ever. The keys
// come in runs of atoms taken in order by whichever is free: the thread that
// makes the queued copies, between its copies, or the walk itself when it has
// caught up with it (working out a key costs more than drawing from it, and a
// walk that only waited would leave its core to nothing).
struct KeysAhead {
  struct Half {
    int32_t x, y, dx, dy;
    float half;  // 0: the bond draws nothing
    QRgb rgba;
    uint64_t hash;
  };
  struct Ball {
    int32_t x, y, width, height;
    QRgb rgba;
    int32_t flags;  // kDrawn, kCorner, kPlain
    uint64_t hash;
  };
  // The walk draws the atom (the ball, the bonds to it, its cell edges); it
  // lies on a cell corner; its ball is plain, of the normal state.
  static constexpr int32_t kDrawn = 1, kCorner = 2, kPlain = 4;
  // Per screen atom its ball, per earlier bond its two halves (the later
  // atom's partner's half first, as drawn); kept from paint to paint.
  std::vector<Ball> balls;
  std::vector<Half> halves;
  static constexpr int kRunBits = 8;  // runs of 256 atoms

  // For a walk of `atoms` atoms, none worked out.
  void Start(int atoms) {
    runs = (atoms + (1 << kRunBits) - 1) >> kRunBits;
    // Made anew when short: atomics cannot be moved by a resize.
    if (static_cast<size_t>(runs) > done.size()) done = std::vector<std::atomic<uint8_t>>(static_cast<size_t>(runs));
    for (int r = 0; r < runs; ++r) done[static_cast<size_t>(r)].store(0, std::memory_order_relaxed);
    next.store(0, std::memory_order_relaxed);
  }
  // The next run no one has taken, or -1 when all are taken.
  int TakeNext() {
    const int r = next.fetch_add(1, std::memory_order_relaxed);
    return r < runs ? r : -1;
  }
  // Run r, when no one has taken it yet (the walk's own next run).
  bool Take(int r) {
    int expected = r;
    return next.compare_exchange_strong(expected, r + 1, std::memory_order_relaxed);
  }
  bool IsDone(int r) const { return done[static_cast<size_t>(r)].load(std::memory_order_acquire) != 0; }
  void Done(int r) {
    {
      std::lock_guard<std::mutex> hold(lock);
      done[static_cast<size_t>(r)].store(1, std::memory_order_release);
    }
    changed.notify_one();
  }
  // Waits until run r, taken by the thread beside, is worked out: that
  // thread has a core of its own, so the run is watched for before the walk sleeps.
  void WaitFor(int r) {
    if (IsDone(r)) return;
    std::unique_lock<std::mutex> hold(lock);
    const auto worked = [&] { return IsDone(r); };
    WatchThenWait(hold, changed, worked, worked);
  }

 private:
  int runs = 0;
  std::vector<std::atomic<uint8_t>> done;  // per run: its keys are worked out
  std::atomic<int> next{0};
  std::mutex lock;
  std::condition_variable changed;
};

}  // namespace

void TCrystalObject::CollectEarlierBonds(EarlierBonds& out) {
  out = EarlierBonds();
  if (screenAtomCount <= 0 || !screenAtoms) return;
  // What the pair search reads of the screen atoms is read while bonds started
  // ahead are awaited: on this core alone while their search runs, on both
  // once it has ended. Nothing changes the screen atoms in between.
  ScreenBondInputs inputs;
  CreateBondsMeanwhile([&] { PrepareScreenBondInputs(inputs); });
  if (bondList.GetNumberOfBonds() <= 0) return;
  // The pairs come by their later atom: each atom's partners are a run of the
  // list, in the search's order.
  std::vector<screenbonds::Pair> pairs;
  std::vector<TBondData> drawn;
  ScreenBondPairs(&pairs, drawn, &inputs);
  out.first.assign(static_cast<size_t>(screenAtomCount) + 1, 0);
  for (const screenbonds::Pair& p : pairs) ++out.first[static_cast<size_t>(p.first) + 1];
  for (int i = 0; i < screenAtomCount; ++i) out.first[static_cast<size_t>(i) + 1] += out.first[static_cast<size_t>(i)];
  out.partner.resize(pairs.size());
  out.thickness.resize(pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    out.partner[k] = pairs[k].second;
    out.thickness[k] = drawn[static_cast<size_t>(pairs[k].bond)].thickness;
  }
}

const DepthLayer* TCrystalObject::ShownLayer() const {
  if (currentLayer < 0) return nullptr;
  const DepthLayer* layer = layerList.get();
  for (int i = 0; layer && i < currentLayer; ++i) layer = layer->next.get();
  return layer;
}

bool TCrystalObject::IsDrawable(SAtom& s) {
  const TAtom* record = RecordOf(s);
  if (record->drawingState == kDrawCut) return false;
  if (record->drawingState == kDrawHidden && !showPolyhedra) return false;
  if (std::fabs(s.atom.visibility - 1.0f) > 0.001f) return false;
  return s.atom.drawingState != kDrawHidden;
}

void TCrystalObject::DrawShapeOf(QPainter& painter, SAtom& s, bool onlyWhenShown) {
  TCoordinationShape* shape = s.atom.coordinationShape.get();
  if (!shape || (onlyWhenShown && !shape->shown)) return;
  shape->setCenter(static_cast<float>(s.atom.x), static_cast<float>(s.atom.y), static_cast<float>(s.atom.z));
  painter.save();
  shape->Draw(painter);
  painter.restore();
}

namespace {

// The light that shades the balls: the crystal window's own, else the default.
FPoint3D BallLight(TCrystalObject& object) {
  FPoint3D light(kDefaultCrystalLight[0], kDefaultCrystalLight[1], kDefaultCrystalLight[2]);
  TObjectWindow* ow = ObjectWindowOf(object.OwnerWindow());
  if (ow && ow->GetWindowKind() == FourCC("CryW")) {
    float own[3];
    if (ow->GetShadingLight(own)) light = FPoint3D(own[0], own[1], own[2]);
  }
  return light;
}

// While an object draws its balls, the light it looked up for them (GUI thread only).
const TCrystalObject* gBallLightObject = nullptr;
FPoint3D gBallLight;

struct BallLightDuring {
  const TCrystalObject* previousObject;
  FPoint3D previousLight;
  BallLightDuring(const TCrystalObject* object, FPoint3D light)
      : previousObject(gBallLightObject), previousLight(gBallLight) {
    gBallLightObject = object;
    gBallLight = light;
  }
  ~BallLightDuring() {
    gBallLightObject = previousObject;
    gBallLight = previousLight;
  }
};

}  // namespace

void TCrystalObject::Draw2DScreenBalls(QPainter& painter) {
  if (screenAtomCount <= 0 || !screenAtoms) return;
  // The light is the window's: looked up once for all the balls.
  BallLightDuring light(this, BallLight(*this));
  const bool wireframe = modelView == 1;
  displayWidth = static_cast<short>(displayRect.right() - displayRect.left() + 1);
  displayHeight = static_cast<short>(displayRect.bottom() - displayRect.top() + 1);

  EarlierBonds earlier;
  if (showBonds || wireframe) CollectEarlierBonds(earlier);
  const bool bonds = !earlier.empty();
  TSpriteCache spriteCache(painter);
  // Copies of sprites go on on the second core; whatever this loop paints
  // itself (outlines, cell edges, frames, labels, shapes) flushes them first.
  spriteCache.QueueCopies();
  SpritesDuring during(sprites, &spriteCache);
  // Earlier corner atoms by their whole-number position: an edge joins corners
  // one cell step apart, so each corner looks up only its six neighbours.
  CornerIndex corners;

  const DepthLayer* layer = ShownLayer();
  const int records = ViewAtomCount();
  // Neither the count nor the pen's colour is known to anyone after the walk.
  struct DuringWalk {
    TCrystalObject& object;
    ~DuringWalk() {
      object.paintRecords = -1;
      object.penKnownBlack = false;
    }
  } duringWalk{*this};
  paintRecords = records;
  // Fetches what the atoms a few places on will need (their bonds' partners with `partners`).
  // Inlined by force: a call whose only effects are prefetches counts as
  // having none, and the compiler drops it.
  auto prefetch = [&](int i, bool partners) __attribute__((always_inline)) {
    // The screen atoms are large and the hardware does not see their stride:
    // the one whose record is fetched next is fetched first, from its own
    // atom on (the walk reads nothing of the window-object part before it).
    if (i + 32 < screenAtomCount) PrefetchFromAtomOn(screenAtoms[i + 32]);
    // The records are met in depth order, all over their array: the one needed
    // a few atoms on is fetched while this one is drawn.
    if (viewAtoms && i + 16 < screenAtomCount) {
      const int ahead = screenAtoms[i + 16].viewIndex;
      if (ahead >= 0 && ahead < records) {
        // Its state and colour mostly lie on the record's second line.
        __builtin_prefetch(&viewAtoms[ahead]);
        __builtin_prefetch(&viewAtoms[ahead].drawingState);
      }
    }
    // A bond's partner is an earlier atom anywhere in the array: its screen
    // place and radius are fetched a few atoms ahead, its record's colour after.
    if (partners && i + 16 < screenAtomCount) {
      for (int b = earlier.first[i + 16]; b < earlier.first[i + 17]; ++b) {
        const SAtom& o = screenAtoms[earlier.partner[b]];
        __builtin_prefetch(&o.atom.radius);
        __builtin_prefetch(&o.screenX);
        __builtin_prefetch(&o.viewIndex);
      }
    }
    if (partners && viewAtoms && i + 8 < screenAtomCount) {
      for (int b = earlier.first[i + 8]; b < earlier.first[i + 9]; ++b) {
        const int ahead = screenAtoms[earlier.partner[b]].viewIndex;
        if (ahead >= 0 && ahead < records) __builtin_prefetch(&viewAtoms[ahead].color);
      }
    }
  };
  // The keys of run r of the atoms in walk order.
  auto workOutRun = [&, light = gBallLight](KeysAhead& k, int r) {
    const int n = screenAtomCount;
    for (int i = r << KeysAhead::kRunBits, end = std::min(n, (r + 1) << KeysAhead::kRunBits); i < end; ++i) {
      prefetch(i, bonds);
      SAtom& s = screenAtoms[i];
      KeysAhead::Ball& ball = k.balls[static_cast<size_t>(i)];
      // As the walk tells what it draws (there is no layer), and DrawAtom a plain ball.
      ball.flags = IsDrawable(s) && s.atom.occupancy > 0 ? KeysAhead::kDrawn : 0;
      if (ball.flags && drawUnitCellOutline && WholeNumbers(s.atom)) ball.flags |= KeysAhead::kCorner;
      const TAtom* record = RecordOf(s);
      if (ball.flags && s.atom.visibility != 0 && ShownState(*record, s) == kDrawNormal) {
        const QRect r = BallRect(s);
        const QRgb rgba = ColourOf(record->color).rgba;
        ball = {r.x(), r.y(), r.width(), r.height(), rgba, ball.flags | KeysAhead::kPlain,
                TSpriteCache::Hash(BallKey(r, rgba, true, light))};
      }
      for (int b = bonds ? earlier.first[i] : 0, end = bonds ? earlier.first[i + 1] : 0; b < end; ++b) {
        SAtom& o = screenAtoms[earlier.partner[b]];
        KeysAhead::Half* h = &k.halves[2 * static_cast<size_t>(b)];
        HalfPlaces p;
        if (!PlaceHalves(s, o, earlier.thickness[b], ViewDistance(s, o), false, atomSizeFactor, scale, p)) {
          h[0].half = h[1].half = 0;
          continue;
        }
        const QRgb ck = ColourOf(RecordOf(o)->color).rgba, ci = ColourOf(record->color).rgba;
        h[0] = {p.mx, p.my, p.pkx - p.mx, p.pky - p.my, p.half, ck, 0};
        h[1] = {p.mx, p.my, p.pix - p.mx, p.piy - p.my, p.half, ci, 0};
        for (int e = 0; e < 2; ++e) h[e].hash = TSpriteCache::Hash(HalfBondKey(h[e].dx, h[e].dy, h[e].half, h[e].rgba));
      }
    }
    k.Done(r);
  };
  // A large plain walk has its keys worked out ahead (see KeysAhead); only a
  // crystal's own, as a subclass may draw its atoms another way.
  thread_local KeysAhead ahead;
  KeysAhead* keys = nullptr;
  // The keys are the side work of the thread that makes the queued copies:
  // a thread of their own would share a core with it on two, and the walk
  // would wait on whichever of them the core had left for a while.
  struct SideWorkEnds {
    TSpriteCache& cache;
    ~SideWorkEnds() { cache.EndSideWork(); }
  } sideWorkEnds{spriteCache};
  if (screenAtomCount >= TSpriteCache::keysAheadFrom && spriteCache.Queued() && !layer && !wireframe && shadedBalls &&
      !showPolyhedra && !drawLabels && typeid(*this) == typeid(TCrystal)) {
    ahead.balls.resize(static_cast<size_t>(screenAtomCount));
    ahead.halves.resize(2 * earlier.partner.size());
    ahead.Start(screenAtomCount);
    // The thread-local arrays are this thread's: the worker is handed them.
    // Without a second thread the walk draws as it does alone.
    if (spriteCache.SideWork([&workOutRun, into = &ahead] {
          const int r = into->TakeNext();
          if (r < 0) return false;
          workOutRun(*into, r);
          return true;
        })) {
      keys = &ahead;
      ++TSpriteCache::keysAheadPaints;
    }
  }
  bool penBlack = false;
  for (int i = 0; i < screenAtomCount; ++i) {
    if (keys) {
      constexpr int kAhead = 16;
      const int run = i >> KeysAhead::kRunBits;
      // A run begins: worked out here when no one has taken it yet.
      if ((i & ((1 << KeysAhead::kRunBits) - 1)) == 0) {
        if (keys->Take(run)) workOutRun(*keys, run);
        else keys->WaitFor(run);
      }
      // The keys a few atoms on are fetched ahead, once they are written.
      const int later = i + kAhead;
      if (later < screenAtomCount && ((later >> KeysAhead::kRunBits) == run || keys->IsDone(later >> KeysAhead::kRunBits))) {
        __builtin_prefetch(&keys->balls[static_cast<size_t>(i + kAhead)]);
        if (bonds)
          for (int b = earlier.first[i + kAhead]; b < earlier.first[i + kAhead + 1]; ++b)
            __builtin_prefetch(&keys->halves[2 * static_cast<size_t>(b)]);
      }
    }
    SAtom& s = screenAtoms[i];
    // With keys the walk need not read the atom or its record.
    const int32_t flags = keys ? keys->balls[static_cast<size_t>(i)].flags : 0;
    if (keys) {
      if (!(flags & KeysAhead::kDrawn)) continue;
    } else {
      prefetch(i, bonds);
      if (!IsDrawable(s)) continue;
    }
    bool inside = true;
    if (layer) {
      if (s.atom.occupancy < 0) continue;
      const float z = static_cast<float>(RecordOf(s)->z);
      inside = z >= layer->lowerDepth && z <= layer->upperDepth;
      if (!inside) {
        if (s.atom.occupancy > 0 && outlineAtomsNotInLayer && !wireframe) {
          spriteCache.Flush();
          DrawAtomOutline(painter, &s);
          penBlack = false;
        }
        continue;
      }
      if (RecordOf(s)->occupancy <= 0) continue;
    } else if (!keys && s.atom.occupancy <= 0) {
      continue;
    }
    if (drawUnitCellOutline && (keys ? (flags & KeysAhead::kCorner) != 0 : WholeNumbers(s.atom))) {
      spriteCache.Flush();
      for (int k : corners.Neighbours(s.atom)) DrawCellEdge(painter, s, screenAtoms[k]);
      PenBlack(painter);
      penBlack = true;
      corners.Add(s.atom, i);
    }
    if (bonds) {
      const long painted = spriteCache.PaintedDirectly();
      for (int b = earlier.first[i]; b < earlier.first[i + 1]; ++b) {
        if (keys) {
          const KeysAhead::Half* h = &keys->halves[2 * static_cast<size_t>(b)];
          if (h[0].half == 0) continue;  // the bond draws nothing
          for (int e = 0; e < 2; ++e) {
            const KeysAhead::Half& x = h[e];
            if (spriteCache.CopyKept(HalfBondKey(x.dx, x.dy, x.half, x.rgba), x.hash, QPoint(x.x, x.y),
                                     HalfBondArea(x.dx, x.dy, x.half)))
              continue;
            const PaintColour& c = ColourOf(RecordOf(e == 0 ? screenAtoms[earlier.partner[b]] : s)->color);
            HalfBond(painter, sprites, x.x, x.y, x.x + x.dx, x.y + x.dy, x.half, c.colour, c.rgba);
          }
          continue;
        }
        SAtom& o = screenAtoms[earlier.partner[b]];
        if (layer && !drawBondsNotInVisibleLayer && std::fabs(o.viewZ - s.viewZ) > 0.05) continue;
        DrawBondHalves(painter, s, o, earlier.thickness[b], ViewDistance(s, o));
      }
      // Copied halves leave the pen alone.
      if (!penBlack || spriteCache.PaintedDirectly() != painted) PenBlack(painter);
      penBlack = true;
    }
    if (!wireframe) {
      if (flags & KeysAhead::kPlain) {
        // A copy leaves the pen as it was; DrawAtom leaves it black.
        const KeysAhead::Ball& ball = keys->balls[static_cast<size_t>(i)];
        const QRect r(ball.x, ball.y, ball.width, ball.height);
        if (spriteCache.CopyKept(BallKey(r, ball.rgba, true, gBallLight), ball.hash, r.topLeft(),
                                 QRect(QPoint(0, 0), r.size()))) {
          if (!penBlack) PenBlack(painter);
          penBlack = true;
          continue;
        }
      }
      penKnownBlack = penBlack;
      DrawAtom(painter, &s);
      penBlack = penKnownBlack;
      penKnownBlack = false;
    } else if (showPolyhedra) {
      spriteCache.Flush();
      DrawShapeOf(painter, s, true);
      penBlack = false;
    }
  }
  spriteCache.Flush();
}

void TCrystalObject::DrawAtom(QPainter& painter, SAtom* atom) {
  // Whether the pen was black on the way in; afterwards, whether it still is.
  const bool penWasBlack = penKnownBlack;
  penKnownBlack = false;
  if (!atom || atom->atom.occupancy == 0 || atom->atom.visibility == 0) {
    penKnownBlack = penWasBlack;
    return;
  }
  const TAtom* record = RecordOf(*atom);
  const PaintColour& own = ColourOf(record->color);
  const QColor c = own.colour;
  const int state = ShownState(*record, *atom);
  // Only a plain shaded ball is a sprite copy alone: anything else goes
  // straight, its copies and its own painting in their order.
  StraightCopies straight(sprites, !(state <= kDrawNormal && shadedBalls && !showPolyhedra && !drawLabels));
  FPoint3D light = gBallLightObject == this ? gBallLight : BallLight(*this);
  QRect r = BallRect(*atom);
  auto paint = [&](QColor colour, QRgb rgba) {
    auto ball = [&](QPainter& target, QPoint at) {
      QRect square(at, r.size());
      if (shadedBalls) shadeOval(target, square, colour, &light);
      else paintOval(target, square, colour);
    };
    if (!sprites) return ball(painter, r.topLeft());
    sprites->Draw(BallKey(r, rgba, shadedBalls, light), r.topLeft(), QRect(QPoint(0, 0), r.size()), ball);
  };
  const bool inquired = atom == inquiredAtom;
  switch (state) {
    case kDrawSelected: {
      const QColor dark = c.darker(200);
      paint(dark, dark.rgba());
      if (inquired) FrameBall(painter, r, Qt::red, 1);
      QRect grown = r.adjusted(-3, -3, 3, 3);
      frameRect(painter, grown, &RGBblack, 1);
      break;
    }
    case kDrawMarked: {
      const QColor fill = ringGroups.isEmpty() ? c.lighter(125) : QColor(Qt::cyan);
      paint(fill, fill.rgba());
      if (inquired) FrameBall(painter, r, Qt::red, 1);
      if (ringGroups.isEmpty()) FrameBall(painter, r, fill, 3);
      PenColour(painter, c);
      break;
    }
    case kDrawDimmed:
      FrameBall(painter, r, c, 1);
      PenBlack(painter);
      break;
    case kDrawOutlined: {
      const QColor dark = c.darker(200);
      paint(dark, dark.rgba());
      FrameBall(painter, r, Qt::black, 1);
      break;
    }
    case 5:
      FrameBall(painter, r, c, 1);
      break;
    case kDrawHidden:
      if (showPolyhedra) DrawShapeOf(painter, *atom, true);
      break;
    default:
      if (state > kDrawHidden) break;
    {
      // The ball is filled, never stroked: the pen stays black for what follows.
      const long painted = sprites ? sprites->PaintedDirectly() : -1;
      paint(c, own.rgba);
      if (!shadedBalls) FrameBall(painter, r, Qt::black, 1);
      // A copied shaded ball leaves the pen as it was.
      if (!(penWasBlack && shadedBalls && sprites && sprites->PaintedDirectly() == painted)) PenBlack(painter);
      penKnownBlack = true;
      break;
    }
  }
  if (state < kDrawHidden && showPolyhedra) {
    DrawShapeOf(painter, *atom, true);
    penKnownBlack = false;
  }

  if (drawLabels && state != kDrawHidden && state != kDrawCut) {
    QString text = QString::fromLatin1(record->symbol ? record->symbol : "");
    text += QString::fromLatin1(record->name);
    const QByteArray bytes = text.toLatin1();
    // A zero or negative point size is not a font; the smallest readable is 1.
    const int size = std::max(1, static_cast<int>(scale * atomSizeFactor * 0.75f));
    const int x = static_cast<int>(atom->screenX), y = static_cast<int>(atom->screenY);
    drawText(painter, static_cast<float>(x + 2), static_cast<float>(y + 2), bytes.constData(), &RGBblack, size, false);
    drawText(painter, static_cast<float>(x), static_cast<float>(y), bytes.constData(), &RGBwhite, size, false);
    PenBlack(painter);
  }
}

void TCrystalObject::DrawAtom(QPainter& painter, int x, int y, int r, RGBColorF* colour) {
  if (!colour) return;
  QRect rect(QPoint(x - r, y - r), QPoint(x + r, y + r));
  QColor c = ToQColor(*colour);
  if (shadedBalls) shadeOval(painter, rect, c, nullptr);
  else paintOval(painter, rect, c);
}

void TCrystalObject::DrawAtomOutline(QPainter& painter, SAtom* atom) {
  if (!atom || atom->atom.occupancy == 0) return;
  const QColor c = ToQColor(RecordOf(*atom)->color);
  QRect r = BallRect(*atom);
  QColor fill = c;
  switch (atom->drawingState) {
    case kDrawSelected:
    case kDrawMarked:
      paintOval(painter, r, fill);
      FrameBall(painter, r, Qt::black, 3);
      break;
    case kDrawOutlined:
      paintOval(painter, r, fill);
      FrameBall(painter, r, Qt::black, 1);
      break;
    case kDrawNormal:
      FrameBall(painter, r, c, 1);
      break;
    default:
      return;
  }
  if (showPolyhedra) DrawShapeOf(painter, *atom, false);
}

void TCrystalObject::DrawBondHalves(QPainter& painter, SAtom& si, SAtom& sk, float thickness, double d) {
  HalfPlaces p;
  if (!PlaceHalves(si, sk, thickness, d, modelView == 1, atomSizeFactor, scale, p)) return;
  const PaintColour& ck = ColourOf(RecordOf(sk)->color);
  const PaintColour& ci = ColourOf(RecordOf(si)->color);
  HalfBond(painter, sprites, p.mx, p.my, p.pkx, p.pky, p.half, ck.colour, ck.rgba);
  HalfBond(painter, sprites, p.mx, p.my, p.pix, p.piy, p.half, ci.colour, ci.rgba);
}

void TCrystalObject::DoDrawBond(QPainter& painter, short z, long i) {
  if (i < 0 || i >= screenAtomCount) return;
  bool named = false;
  for (int b = 0; b < bondList.GetNumberOfBonds(); ++b)
    if (const TBondData* bond = bondList.GetBond(b)) named |= bond->firstElement == z || bond->secondElement == z;
  if (!named) return;
  const DepthLayer* layer = ShownLayer();
  SAtom& si = screenAtoms[i];
  // The cell list gives each pair once, from its later atom.
  ForEachScreenBond([&](int later, int k, const TBondData& bond) {
    if (later != i) return;
    SAtom& sk = screenAtoms[k];
    if (layer && !drawBondsNotInVisibleLayer && std::fabs(sk.viewZ - si.viewZ) > 0.05) return;
    DrawBondHalves(painter, si, sk, bond.thickness, ViewDistance(si, sk));
  });
  PenBlack(painter);
}

void TCrystalObject::DrawCellEdge(QPainter& painter, SAtom& si, SAtom& sk) {
  if (sk.atom.occupancy <= 0 || !WholeNumbers(sk.atom) || !WholeNumbers(si.atom)) return;
  const double steps = std::fabs(si.atom.x - sk.atom.x) + std::fabs(si.atom.y - sk.atom.y) +
                       std::fabs(si.atom.z - sk.atom.z);
  if (std::fabs(steps - 1.0) > 0.0001) return;
  const double d = ViewDistance(si, sk);
  if (d <= 0) return;
  const bool wireframe = modelView == 1;
  const double ri = wireframe ? 0 : atomSizeFactor * si.atom.radius / d;
  const double rk = wireframe ? 0 : atomSizeFactor * sk.atom.radius / d;
  const double dx = sk.screenX - si.screenX, dy = sk.screenY - si.screenY;
  static const RGBColorF kCyan{0, 65535, 65535};
  ::drawLine(painter, static_cast<float>(si.screenX + dx * ri), static_cast<float>(si.screenY + dy * ri),
             static_cast<float>(sk.screenX - dx * rk), static_cast<float>(sk.screenY - dy * rk), 3.0f, &kCyan);
}

void TCrystalObject::DoDrawUnitCellOutline(QPainter& painter, long i) {
  if (i < 0 || i >= screenAtomCount) return;
  for (long k = 0; k < i; ++k) DrawCellEdge(painter, screenAtoms[i], screenAtoms[k]);
  PenBlack(painter);
}

void TCrystalObject::DrawPasteBuffer(QPainter& painter) {
  if (!pasteBufferScreenAtoms || pasteBufferScreenAtoms->isEmpty() || modelView == 1) return;
  const DepthLayer* layer = ShownLayer();
  FPoint3D light(kDefaultCrystalLight[0], kDefaultCrystalLight[1], kDefaultCrystalLight[2]);
  for (int i = 0; i < pasteBufferScreenAtoms->size(); ++i) {
    SAtom* s = pasteBufferScreenAtoms->at(i);
    if (!s) continue;
    if (layer) {
      const TAtom* record = (pasteBuffer && i < pasteBuffer->size() && pasteBuffer->at(i)) ? pasteBuffer->at(i) : &s->atom;
      const float z = static_cast<float>(record->z);
      if ((z < layer->lowerDepth || z > layer->upperDepth) && !outlineAtomsNotInLayer) continue;
    }
    QRect r = BallRect(*s);
    QColor c = ToQColor(s->atom.color).lighter(200);
    shadeOval(painter, r, c, &light);
    FrameBall(painter, r, Qt::red, 1);
  }
  PenBlack(painter);
}

void TCrystalObject::drawLine(QPainter& painter, short x1, short y1, short x2, short y2) {
  painter.drawLine(x1, y1, x2, y2);
}

void TCrystalObject::drawCross(QPainter& painter, short x, short y) {
  painter.drawLine(x - 4, y, x + 4, y);
  painter.drawLine(x, y - 4, x, y + 4);
}

void TCrystalObject::drawCross(QPainter& painter, FPoint p) {
  painter.drawLine(static_cast<int>(p.x - 4), static_cast<int>(p.y), static_cast<int>(p.x + 4), static_cast<int>(p.y));
  painter.drawLine(static_cast<int>(p.x), static_cast<int>(p.y - 4), static_cast<int>(p.x), static_cast<int>(p.y + 4));
}

void TCrystalObject::rgbColorToFcolor(RGBColorF& colour, float* out) {
  out[0] = colour.red / 65535.0f;
  out[1] = colour.green / 65535.0f;
  out[2] = colour.blue / 65535.0f;
  out[3] = 1.0f;
}

void TCrystalObject::RGBFillColor(RGBColorF& colour, QPainter& painter) { PenColour(painter, ToQColor(colour)); }

void TCrystalObject::RGBStrokeColor(RGBColorF& colour, QPainter& painter) { PenColour(painter, ToQColor(colour)); }

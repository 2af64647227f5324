// TCrystal: the basis array, atom types
// and sorting, the projection of the drawable atoms, and the full refresh after a
// change of cell or space group.

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/TCoordinationShape.h"
#include "core/Numerics.h"
#include "core/LargeArrays.h"
#include "core/Parts.h"
#include "core/TCoordinateMapper.h"
#include "core/TPlane.h"
#include "core/UserMessages.h"
#include "core/TObjectWindow.h"
#include "core/SpatialGrid.h"
#include "crystal/ScreenAtomsAhead.h"
#include "crystal/ScreenBondCache.h"
#include "crystal/AtomOrder.h"
#include "crystal/TCrystal.h"
#include "crystal/ViewProjectionHold.h"
#include "formats/AtomData.h"
#include "formats/AtomTypeOrder.h"

namespace {

// Reorders an atom array so that position k receives the atom at order[k]; the
// polyhedra travel with their atoms.
void PermuteAtoms(TAtom* atoms, long n, const std::vector<long>& order) {
  if (n < 2) return;
  // Along the cycles of the permutation: each atom is copied once, through one
  // held atom per cycle.
  std::vector<char> done(static_cast<size_t>(n), 0);
  auto take = [](TAtom& to, TAtom& from) {
    to = from;
    to.coordinationShape = std::move(from.coordinationShape);
  };
  for (long start = 0; start < n; ++start) {
    if (done[start] || order[start] == start) continue;
    TAtom held;
    take(held, atoms[start]);
    long i = start;
    while (true) {
      done[i] = 1;
      const long from = order[i];
      if (from == start) {
        take(atoms[i], held);
        break;
      }
      take(atoms[i], atoms[from]);
      i = from;
    }
  }
}

template <class Key>
void SortAtomsBy(TAtom* atoms, long n, Key key) {
  if (!atoms || n < 2) return;
  bool sorted = true;
  for (long k = 1; k < n && sorted; ++k) sorted = !(key(atoms[k]) < key(atoms[k - 1]));
  if (sorted) return;
  std::vector<long> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0L);
  std::stable_sort(order.begin(), order.end(), [&](long p, long q) { return key(atoms[p]) < key(atoms[q]); });
  PermuteAtoms(atoms, n, order);
}

}  // namespace

bool SortAtomsByElementAndType(TAtom* atoms, long n) {
  if (!atoms || n < 2) return false;
  // The numbering skips atoms without an element, except the first.
  const bool allNamed = atoms[0].symbol != nullptr;
  for (long k = 1; k < n; ++k)
    if (!atoms[k].symbol) {
      // An atom without an element keeps its old type: the long way round.
      SortAtomsBy(atoms, n, [](const TAtom& t) { return t.atomicNumber; });
      return false;
    }
  std::vector<int32_t> key(static_cast<size_t>(n));
  int32_t lowest = 0, largest = 0;
  for (long i = 0; i < n; ++i) {
    key[static_cast<size_t>(i)] = atoms[i].atomicNumber;
    lowest = std::min(lowest, key[static_cast<size_t>(i)]);
    largest = std::max(largest, key[static_cast<size_t>(i)]);
  }
  std::vector<long> identity(static_cast<size_t>(n));
  std::iota(identity.begin(), identity.end(), 0L);
  if (lowest < 0) {
    SortAtomsBy(atoms, n, [](const TAtom& t) { return t.atomicNumber; });
    return false;
  }
  // Stable counting sorts over small whole keys: the atoms are read once each.
  auto byKey = [&key](long i) { return key[static_cast<size_t>(i)]; };
  std::vector<long> order = StableCountingOrder(identity, byKey, largest);
  const int types = NumberAtomTypesInOrder(atoms, order.data(), n);
  for (long i = 0; i < n; ++i) key[static_cast<size_t>(i)] = atoms[i].atomType;
  order = StableCountingOrder(order, byKey, types);
  PermuteAtoms(atoms, n, order);
  return allNamed;
}

// ---- basis

void TCrystal::SetBasisAtoms(const TAtom* atoms, long count) {
  basisAtoms.reset();
  numBasisAtoms = 0;
  if (!atoms || count <= 0) return;
  basisAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(count));
  for (long i = 0; i < count; ++i) basisAtoms[i] = atoms[i];
  numBasisAtoms = count;
}

// ---- atom types

void TCrystal::SortAtomsByElement() {
  SortAtomsBy(basisAtoms.get(), numBasisAtoms, [](const TAtom& t) { return t.atomicNumber; });
}

void TCrystal::SortAtomsByType() {
  SortAtomsBy(basisAtoms.get(), numBasisAtoms, [](const TAtom& t) { return t.atomType; });
}

int setAtomTypes(TAtom* atoms, int count) { return NumberAtomTypes(atoms, count); }

void SortAtoms(TAtom* atoms, int count) {
  SortAtomsBy(atoms, count, [](const TAtom& t) { return t.atomType; });
}

void TCrystal::SetAtomTypes() { SetAtomTypes(false); }

void TCrystal::SetAtomTypes(bool numbered) {
  if (!basisAtoms || numBasisAtoms <= 0) return;
  if (!numbered) {
    const int types = NumberAtomTypes(basisAtoms.get(), numBasisAtoms);
    atomTypeCount = static_cast<short>(types);
    if (types >= 2) SortAtomsByType();
  }
  // One pass over the basis finds the first atom of each run of a type and the
  // largest type; the copies below read each such atom once more, and nothing else.
  std::vector<long> firstOfRun;
  int largest = 0;
  for (long i = 0; i < numBasisAtoms; ++i) {
    const int type = basisAtoms[i].atomType;
    if (i == 0 || type != basisAtoms[i - 1].atomType) firstOfRun.push_back(i);
    largest = std::max(largest, type);
  }
  if (numbered) atomTypeCount = static_cast<short>(largest);
  MakeTypeLists(firstOfRun);
}

void TCrystal::SetAtomTypes(const std::vector<long>& typeRunStarts) {
  if (!basisAtoms || numBasisAtoms <= 0) return;
  // The runs must begin at the first atom, ascend and stay within the basis;
  // anything else is not a list of this basis's runs.
  bool fits = !typeRunStarts.empty() && typeRunStarts.front() == 0;
  for (size_t r = 1; fits && r < typeRunStarts.size(); ++r)
    fits = typeRunStarts[r] > typeRunStarts[r - 1] && typeRunStarts[r] < numBasisAtoms;
  if (!fits) return SetAtomTypes(true);
  // The types ascend along the atoms: the last atom's is the largest.
  atomTypeCount = static_cast<short>(basisAtoms[numBasisAtoms - 1].atomType);
  MakeTypeLists(typeRunStarts);
}

void TCrystal::MakeTypeLists(const std::vector<long>& firstOfRun) {
  const long runs = static_cast<long>(firstOfRun.size());
  {
    // A large entry has about as many types as atoms: the list is made of
    // copies of each run's first atom straight away.
    LargeArraysTouchedInParts inParts;
    atomTypes = std::make_unique<TAtomList>(runs, basisAtoms.get(), firstOfRun.data());
  }
  const int entries = std::max<int>(atomTypeCount, static_cast<int>(runs));
  atomTypeNumbers = std::make_unique<short[]>(entries);
  atomTypeSymbols = std::make_unique<char[][kTypeSymbolSize]>(entries);
  const int copyParts = PartsFor(runs, 20000);
  RunParts(copyParts, [&](int part) {
    // A large entry has a type for nearly every atom, of a few elements in
    // runs: each symbol is looked up once for its run.
    const char* lastSymbol = nullptr;
    int lastZ = 0;
    const long last = PartBegin(runs, copyParts, part + 1);
    for (long r = PartBegin(runs, copyParts, part); r < last; ++r) {
      const char* symbol = atomTypes->atoms[r].symbol;
      if (!symbol) continue;
      if (symbol != lastSymbol) lastZ = atomno(symbol), lastSymbol = symbol;
      atomTypeNumbers[r] = static_cast<short>(lastZ > 0 ? lastZ : 0);
      std::strncpy(atomTypeSymbols[r], symbol, kTypeSymbolSize - 1);
      atomTypeSymbols[r][kTypeSymbolSize - 1] = 0;
    }
  });
}

// ---- view

int64_t TCrystal::ClosedBlockAtomCount(short blockA, short blockB, short blockC) const {
  // An atom whose cell coordinate is 0 (within the 0.001 of the face test)
  // along an axis appears n + 1 times along it in the closed block, any other
  // n times. 64-bit products: blocks of more than 32767 cells are sized right.
  const int64_t n[3] = {std::max<short>(blockA, 0), std::max<short>(blockB, 0), std::max<short>(blockC, 0)};
  int64_t total = 0;
  for (int i = 0; i < numAtoms && viewAtoms; ++i) {
    const TAtom& atom = viewAtoms[i];
    const double p[3] = {atom.x, atom.y, atom.z};
    int64_t copies = 1;
    for (int axis = 0; axis < 3; ++axis)
      copies *= n[axis] + (!asDeposited && n[axis] > 0 && std::fabs(p[axis]) < 0.001 ? 1 : 0);
    total += copies;
  }
  return total;
}

namespace {
struct ScreenAtomsAhead {
  const TCrystal* crystal = nullptr;
  int64_t count = 0;
  Beside<std::unique_ptr<SAtom[]>> made;
};
std::mutex gAheadMutex;
ScreenAtomsAhead gAhead;
}  // namespace

void StartScreenAtomsAhead(const TCrystal* crystal, int64_t count) {
  if (!crystal || count <= 0 || count > int64_t(INT32_MAX)) return;
  ScreenAtomsAhead next;
  next.crystal = crystal;
  next.count = count;
  try {
    next.made = Beside<std::unique_ptr<SAtom[]>>([count] {
      const CoreTaken core;
      LargeArraysTouchedInParts inParts;
      return std::make_unique<SAtom[]>(static_cast<size_t>(count));
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: the view makes its own
  }
  ScreenAtomsAhead previous;
  {
    std::lock_guard<std::mutex> lock(gAheadMutex);
    previous = std::move(gAhead);
    gAhead = std::move(next);
  }
  // `previous` (an array never taken) is let go of here, outside the lock.
}

std::unique_ptr<SAtom[]> TakeScreenAtomsAhead(const TCrystal* crystal, int64_t* count) {
  *count = 0;
  ScreenAtomsAhead taken;
  {
    std::lock_guard<std::mutex> lock(gAheadMutex);
    if (!crystal || gAhead.crystal != crystal) return nullptr;
    taken = std::move(gAhead);
    gAhead = ScreenAtomsAhead();
  }
  try {
    std::unique_ptr<SAtom[]> atoms = taken.made.get();
    if (atoms) *count = taken.count;
    return atoms;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the view tries again, and says so if it too fails
  }
}

void TCrystal::CreateView(short blockA, short blockB, short blockC) {
  numFaceAtoms = CalculateNumFaceAtoms();
  inquiredAtom = nullptr;
  screenAtomCount = 0;
  screenbonds::ForgetNumbers(this);
  const int64_t slotCount = ClosedBlockAtomCount(blockA, blockB, blockC);
  int64_t aheadSlots = 0;
  std::unique_ptr<SAtom[]> ahead = TakeScreenAtomsAhead(this, &aheadSlots);
  // The present array is kept when it holds the block and is not much larger:
  // new memory is slow to touch the first time, and a view is rebuilt often.
  auto suits = [slotCount](int64_t held) { return slotCount > 0 && slotCount <= held && held <= 2 * slotCount + 1024; };
  bool keep = screenAtoms && suits(screenAtomSlots);
  if (!keep) {
    screenAtoms.reset();
    screenAtomSlots = 0;
    if (ahead && suits(aheadSlots)) {
      screenAtoms = std::move(ahead);
      screenAtomSlots = static_cast<int>(aheadSlots);
    } else if (slotCount > 0 && slotCount <= int64_t(INT32_MAX)) {
      LargeArraysTouchedInParts inParts;
      screenAtoms = std::make_unique<SAtom[]>(static_cast<size_t>(slotCount));
      screenAtomSlots = static_cast<int>(slotCount);
    } else if (slotCount > int64_t(INT32_MAX)) {
      PutMessage("The block of unit cells is too large to show.");
    }
  }
  na = blockA;
  nb = blockB;
  nc = blockC;
}

namespace {
struct HeldView {
  TCrystal* crystal;
  int holds;
  bool asked;
};
std::vector<HeldView> gHeldViews;
long gProjectionsMade = 0;
}  // namespace

TViewProjectionHold::TViewProjectionHold(TCrystal* crystal) : crystal_(crystal) {
  if (!crystal_) return;
  for (HeldView& h : gHeldViews)
    if (h.crystal == crystal_) {
      ++h.holds;
      return;
    }
  gHeldViews.push_back({crystal_, 1, false});
}

TViewProjectionHold::~TViewProjectionHold() {
  if (!crystal_) return;
  for (size_t k = 0; k < gHeldViews.size(); ++k) {
    if (gHeldViews[k].crystal != crystal_ || --gHeldViews[k].holds > 0) continue;
    const bool asked = gHeldViews[k].asked;
    gHeldViews.erase(gHeldViews.begin() + static_cast<std::ptrdiff_t>(k));
    if (asked) crystal_->UpdateViewAtoms();
    return;
  }
}

bool TViewProjectionHold::Defers(const TCrystal* crystal) {
  for (HeldView& h : gHeldViews)
    if (h.crystal == crystal) return h.asked = true;
  return false;
}

long TViewProjectionHold::ProjectionsMade() { return gProjectionsMade; }

void TCrystal::UpdateViewAtoms() {
  if (!gHeldViews.empty() && TViewProjectionHold::Defers(this)) return;
  ++gProjectionsMade;
  const TMatrix& V = abcToXYZMatrix;
  const float s = scale;
  if (displayMode != 1) {
    viewOrigin = TVector(V(0, 3), V(1, 3), V(2, 3), 0);
    SetUCellFaces();
  }
  const float v00 = float(V(0, 0)), v01 = float(V(0, 1)), v02 = float(V(0, 2));
  const float v10 = float(V(1, 0)), v11 = float(V(1, 1)), v12 = float(V(1, 2));
  const float v20 = float(V(2, 0)), v21 = float(V(2, 1)), v22 = float(V(2, 2));
  const float ox = float(viewOrigin.x), oy = float(viewOrigin.y), oz = float(V(2, 3));
  const int H = displayRect.bottom() - displayRect.top() + 1;
  // A large view in consecutive parts, one per core; each finds its own depth range.
  const int count = screenAtoms ? screenAtomCount : 0;
  const int parts = PartsFor(count, 20000);
  float lows[2] = {1e10f, 1e10f}, highs[2] = {-1e10f, -1e10f};
  // Whether each part's depths came out in drawing order, and its first and
  // last depth: a view that is still in order needs no sort.
  bool inOrder[2] = {true, true};
  float firstDepth[2] = {0, 0}, lastDepth[2] = {0, 0};
  RunParts(std::min(parts, 2), [&](int part) {
    float lowest = 1e10f, highest = -1e10f;
    bool ordered = true;
    float previous = 0;
    const int first = static_cast<int>(PartBegin(count, std::min(parts, 2), part));
    const int last = static_cast<int>(PartBegin(count, std::min(parts, 2), part + 1));
    for (int i = first; i < last; ++i) {
      SAtom& atom = screenAtoms[i];
      // The view atoms are met in depth order, all over their array: the one
      // needed a few atoms on is fetched while this one is worked out.
      if (viewAtoms && i + 16 < last) {
        const int ahead = screenAtoms[i + 16].viewIndex;
        if (ahead >= 0 && ahead < numAtoms) __builtin_prefetch(&viewAtoms[ahead].drawingState);
      }
      // The screen atoms themselves stream by too fast for the hardware to
      // fetch them in time: the lines this pass reads and writes, further on.
      if (i + 32 < last) {
        const SAtom& later = screenAtoms[i + 32];
        const char* from = reinterpret_cast<const char*>(&later.atom.x);
        const char* to = reinterpret_cast<const char*>(&later.viewIndex);
        for (const char* p = from; p <= to + 63; p += 64) __builtin_prefetch(p < to ? p : to, 1);
      }
      float x = float(atom.atom.x), y = float(atom.atom.y), z = float(atom.atom.z);
      float vx = v00 * x + v01 * y + v02 * z;
      float vy = v10 * x + v11 * y + v12 * z;
      float vz = v20 * x + v21 * y + v22 * z;
      atom.viewX = vx;
      atom.viewY = vy;
      atom.viewZ = vz;
      // The sort's key, drawDepth(): viewZ back in single precision, vz itself.
      if (i == first) firstDepth[part] = vz;
      else ordered = ordered && !(vz < previous);
      previous = vz;
      int sx = inear(s * vx + ox);
      int sy = displayMode == 1 ? inear(s * vy + oy) : inear(float(H) - (s * vy + oy));
      int sz = displayMode == 1 ? inear(s * vz) : inear(s * vz + oz);
      atom.screenX = static_cast<int16_t>(sx);
      atom.screenY = static_cast<int16_t>(sy);
      atom.screenDepth = static_cast<int16_t>(sz);
      atom.screenRadius = inear(atomSizeFactor * s * float(atom.atom.radius));
      if (viewAtoms && atom.viewIndex >= 0 && atom.viewIndex < numAtoms) {
        atom.atom.drawingState = viewAtoms[atom.viewIndex].drawingState;
      }
      lowest = std::min(lowest, float(atom.screenDepth));
      highest = std::max(highest, float(atom.screenDepth));
    }
    lows[part] = lowest;
    highs[part] = highest;
    inOrder[part] = ordered;
    lastDepth[part] = previous;
  });
  const float lowest = std::min(lows[0], lows[1]), highest = std::max(highs[0], highs[1]);
  if (screenAtomCount > 0 && screenAtoms) {
    float w = highest - lowest;
    depthRange[0] = lowest - 0.01f * w;
    depthRange[1] = highest + 0.01f * w;
  } else {
    depthRange[0] = 1e10f;
    depthRange[1] = -1e10f;
  }
  const int used = std::min(parts, 2);
  const bool sorted = inOrder[0] && (used < 2 || (inOrder[1] && !(firstDepth[1] < lastDepth[0])));
  SortScreenAtoms(sorted);
}

void TCrystal::SetCenter() {
  TMatrix& V = abcToXYZMatrix;
  float cx = float(na * V(0, 0) + nb * V(0, 1) + nc * V(0, 2)) / 2.0f;
  float cy = float(na * V(1, 0) + nb * V(1, 1) + nc * V(1, 2)) / 2.0f;
  float cz = float(na * V(2, 0) + nb * V(2, 1) + nc * V(2, 2)) / 2.0f;
  if (useOpenGL) {
    viewOrigin = TVector(cx + viewShift[0], cy + viewShift[1], cz + viewShift[2], 0);
    rotationCenter[0] = viewOrigin.x;
    rotationCenter[1] = viewOrigin.y;
    rotationCenter[2] = viewOrigin.z;
  } else {
    float W = displayWidth, H = displayHeight, s = scale;
    int16_t ox = static_cast<int16_t>(inear(W / 2 - s * cx + viewShift[0]));
    int16_t oy = static_cast<int16_t>(inear(H / 2 - s * cy + viewShift[1]));
    int16_t oz = static_cast<int16_t>(inear(-s * cz));
    viewOrigin = TVector(ox, oy, oz, 0);
    rotationCenter[0] = W / 2 + viewShift[0];
    rotationCenter[1] = H / 2 - viewShift[1];
    rotationCenter[2] = 0;
  }
  V(0, 3) = viewOrigin.x;
  V(1, 3) = viewOrigin.y;
  V(2, 3) = viewOrigin.z;
}

namespace {
// The widget the crystal is drawn in: its drawing area when it has one, else
// its window (a pointer conversion only: the crystal does not link the drawing
// library).
QWidget* OwnerWidget(TCrystal* crystal) {
  if (crystal->drawingArea) return static_cast<QWidget*>(crystal->drawingArea);
  return crystal->window;
}
}  // namespace

void TCrystal::Invalidate() {
  if (QWidget* w = OwnerWidget(this)) {
    displayRect = QRect(0, 0, w->width(), w->height());
    displayWidth = static_cast<short>(w->width());
    displayHeight = static_cast<short>(w->height());
    bounds = TRect(displayRect);
  }
  UpdateViewAtoms();
}

void TCrystal::Update() {
  UpdateUnitCellParameters();
  CreateView(1, 1, 1);
  SetTMatrix();
  SetSMatrix();
  if (QWidget* w = OwnerWidget(this)) {
    displayRect = QRect(0, 0, w->width(), w->height());
    displayWidth = static_cast<short>(w->width());
    displayHeight = static_cast<short>(w->height());
    bounds = TRect(displayRect);
  }
  SortAtomsByElement();
  SetAtomTypes();
  SortAtomsByType();
  magnification = 1.0;
  SetTransformationMatrix(zoneAxis);
  CreateUnitCellViewAtoms();
  if (bondsCreated) {
    bondList.DeleteAllBonds();
    bondsCreated = false;
    DeleteBondsDialog();
  }
  // The browser's rows point into the basis array just replaced.
  RenewSiteBrowser();
  RemoveAllObjects();
  if (hasCoordinationShapes) {
    ClearCoordinationShapeList(&coordinationShapes);
    hasCoordinationShapes = false;
  }
  recipLattice.reset();
  plane.reset();
  disRotMatrix = TMatrix();
  spaceGroupChanged = false;
}

void TCrystal::update(TCrystal* other) {
  if (!other || other == this) return;
  spaceGroupChanged = true;
  a = other->a;
  b = other->b;
  c = other->c;
  alpha = other->alpha;
  beta = other->beta;
  gamma = other->gamma;
  bool reexpand = other->spaceGroup != spaceGroup || other->numBasisAtoms != numBasisAtoms ||
                  other->numSymops != numSymops;
  // A copy of the other's basis (the other crystal stays whole).
  SetBasisAtoms(other->basisAtoms.get(), other->numBasisAtoms);
  spaceGroup = other->spaceGroup;
  secondSetting = other->secondSetting;
  hexagonalAxes = other->hexagonalAxes;
  hasSettingTransform = other->hasSettingTransform;
  centrosymmetric = other->centrosymmetric;
  numSymops = other->numSymops;
  if (numSymops < 1 || numSymops > kMaxSymops) numSymops = 1;
  for (int k = 0; k < numSymops; ++k) std::memcpy(symopTexts[k], other->symopTexts[k], kSymopTextSize);
  DecodeSymopTexts();
  atomTypeCount = other->atomTypeCount;
  SortAtomsByElement();
  SetAtomTypes();
  SortAtomsByType();
  if (reexpand && numBasisAtoms > 0) {
    cellAtomCapacity = CellCapacityFor(numBasisAtoms);
    viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(cellAtomCapacity));
    screenAtomCount = 0;
  }
  ApplySymmops();
  Update();
}

void TCrystal::UpdateAtomStyles() {
  for (int i = 0; i < numAtoms && viewAtoms; ++i) {
    TAtom& cell = viewAtoms[i];
    if (!basisAtoms || cell.basisIndex < 0 || cell.basisIndex >= numBasisAtoms) continue;
    const TAtom& basis = basisAtoms[cell.basisIndex];
    cell.radius = basis.radius;
    cell.color = basis.color;
    cell.drawingState = basis.drawingState;
  }
  for (int i = 0; i < screenAtomCount && screenAtoms; ++i) {
    SAtom& s = screenAtoms[i];
    if (!viewAtoms || s.viewIndex < 0 || s.viewIndex >= numAtoms) continue;
    const TAtom& cell = viewAtoms[s.viewIndex];
    s.atom.radius = cell.radius;
    s.atom.color = cell.color;
    s.atom.drawingState = cell.drawingState;
    s.drawingState = cell.drawingState;
  }
  UpdateViewAtoms();
  UpdateWindow();
  if (window) {
    TObjectWindow* w = ObjectWindowOf(window);
    if (w && window->isWindow()) w->DoUpdate();
    else window->update();
  }
}

void TCrystal::SizeAtoms(bool smaller) {
  if (smaller) atomSizeFactor /= 1.1f;
  else atomSizeFactor *= 1.1f;
  UpdateViewAtoms();
  Draw(static_cast<QWidget*>(nullptr));
}

void TCrystal::WriteInfo(const char* text) {
  if (TObjectWindow* w = ObjectWindowOf(window)) w->WriteInfo(text);
}

#pragma once
// Fixtures of the editing and picking tests: a cross-section or an interface
// holding a few hand-placed atoms in a 20 x 20 x 10 A slab, a window that keeps
// an atom clipboard and stands in for the drawing area, hand-made depth layers,
// box and rectangle selections, and synthetic presses and keys.

#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

#include "crystal/TCrystal.h"
#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/interface/SectionTestSupport.h"

namespace editingtest {

struct P {
  double x, y, z;
};

// The window of the model: its atom clipboard, and the drawing area's dim
// flags and reading of Option.
class FakeWindow : public QWidget, public TAtomClipboardHolder, public TSectionAreaState {
 public:
  const TSectionModel* model = nullptr;
  bool dimInside = false, dimOutside = false, option = false;
  std::vector<TAtom> clipboard;

  void clearAtomClipboard() override { clipboard.clear(); }
  void addAtomToClipboard(TAtom* atom) override { clipboard.push_back(*atom); }
  void printAtomClipboard() override {}
  QList<TAtom*>* getAtomsFromClipboard() override { return nullptr; }
  bool isAtomClipboardEmpty() override { return clipboard.empty(); }

  const TSectionModel* AreaModel() const override { return model; }
  bool DimInsideFlag() const override { return dimInside; }
  bool DimOutsideFlag() const override { return dimOutside; }
  bool OptionHeldForPress() const override { return option; }
};

constexpr double kW = 20, kH = 20, kD = 10;

// Copper atoms (radius 1.28) at the points, placed and fitted to 880 x 657.
inline void Fill(TSectionModel& m, const std::vector<P>& points) {
  crystaltest::EnsureElementTable();
  std::vector<TAtom> atoms;
  for (const P& p : points) {
    TAtom a = crystaltest::MakeAtom({29, p.x, p.y, p.z});
    a.radius = 1.28;
    atoms.push_back(a);
  }
  sectiontest::Place(m, atoms, kW, kH, kD);
}

// Layers with the given depth bounds; `current` -1 shows all.
inline void SetLayers(TSectionModel& m, const std::vector<std::pair<float, float>>& bounds, short current) {
  m.layerList.reset();
  DepthLayer* tail = nullptr;
  for (auto [low, high] : bounds) {
    auto layer = std::make_unique<DepthLayer>();
    layer->lowerDepth = low, layer->upperDepth = high;
    DepthLayer* added = layer.get();
    if (tail) tail->next = std::move(layer);
    else m.layerList = std::move(layer);
    tail = added;
  }
  m.layerCount = short(bounds.size());
  m.currentLayer = current;
}

// The record of the screen atom now at position i of the drawing order.
inline TAtom& RecordAt(TSectionModel& m, int i) { return m.viewAtoms[m.screenAtoms[i].viewIndex]; }

// The index of the record at a model point, or -1.
inline int RecordNear(TSectionModel& m, P p) {
  for (int i = 0; i < m.screenAtomCount; ++i) {
    const TAtom& a = m.viewAtoms[i];
    if (std::abs(a.x - p.x) < 1e-6 && std::abs(a.y - p.y) < 1e-6 && std::abs(a.z - p.z) < 1e-6) return i;
  }
  return -1;
}

// An axis-aligned box of model coordinates.
class Box : public TSelectionVolume {
 public:
  P low, high;
  Box(P l, P h) : low(l), high(h) {}
  bool IsInside(FPoint3D& p, bool) override {
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y && p.z >= low.z && p.z <= high.z;
  }
  const TVolume* BoundingVolume() const override { return nullptr; }
};

// A rectangle of screen pixels.
class Rect : public TSelectionArea {
 public:
  QRectF r;
  explicit Rect(QRectF rect) : r(rect) {}
  bool IsInside(QPointF& p, bool) override { return r.contains(p); }
};

inline QMouseEvent PressAt(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return QMouseEvent(QEvent::MouseButtonPress, QPointF(p), QPointF(p), Qt::LeftButton, Qt::LeftButton, mods);
}

inline bool SendKey(TSectionModel& m, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent e(QEvent::KeyPress, key, mods);
  return m.keyPressEvent(&e);
}

// A cross-section or an interface as the same model, with its window.
struct Models {
  FakeWindow window;
  TCrossSection section;
  TInterface interface;
  TSectionModel& Get(bool isSection) {
    TSectionModel& m = isSection ? static_cast<TSectionModel&>(section) : interface;
    window.model = &m;
    m.window = &window;
    return m;
  }
  ~Models() {
    section.window = nullptr;
    interface.window = nullptr;
  }
};

}  // namespace editingtest

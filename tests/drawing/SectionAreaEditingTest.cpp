// Editing through the section drawing areas with real models: the delete tool
// reads Option as the areas read it for the mouse (Alt, or Ctrl), the arrow
// keys move a paste buffer 1/scale Angstrom per press, and the dimming of a
// 3D selection follows the area's flags.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "app/TClipboard.h"
#include "app/TToolWindow.h"
#include "core/ElementTables.h"
#include "drawing/TCrossSectionDrawingArea.h"
#include "drawing/TInterfaceDrawingArea.h"
#include "formats/AtomData.h"
#include "interface/TInterface.h"
#include "tests/drawing/DrawingEventSupport.h"

using namespace drawingtest;

namespace {

// The function-local static makes the element data load once per process, however many fixtures
// are built.
struct Loaded {
  Loaded() {
    static bool done = false;
    if (!done) LoadAtomData();
    done = true;
  }
};

// Copper atoms in a 20 x 20 x 10 slab shown in a 400 x 300 area.
template <class Model, class Area>
struct Shown {
  // Declared first so that the element data is loaded before the constructor body asks for
  // symbols.
  Loaded loaded;
  ScopedPalette tools;
  QWidget window;
  Model model;
  Area* area = nullptr;

  // Every atom becomes copper with radius 1.28; only the positions vary between tests. The extents
  // are set before SetScale, and the screen positions are computed last, from the finished scale.
  explicit Shown(const std::vector<std::array<double, 3>>& points) {
    std::vector<TAtom> atoms;
    for (auto [x, y, z] : points) {
      TAtom a;
      a.atomicNumber = 29;
      a.symbol = ElementSymbol(29);
      a.x = x, a.y = y, a.z = z;
      a.radius = 1.28;
      atoms.push_back(a);
    }
    SetViewFrameAtoms(model, atoms.data(), int(atoms.size()));
    model.viewExtent[0] = 20, model.viewExtent[1] = 20, model.viewExtent[2] = 10;
    model.window = &window;
    area = new Area(&model, &window);
    area->resize(400, 300);
    // Qt holds back resize events for a widget that is not shown, so the area gets its event
    // directly.
    QResizeEvent resize(QSize(400, 300), QSize());
    QApplication::sendEvent(area, &resize);
    model.SetScale(400, 300);
    model.UpdateAtomSize();
    model.SetScreenPositions();
  }
  // The area goes first, while the model it was given still exists. Left to its parent window, it
  // would be deleted after the model, because members are destroyed in reverse order.
  ~Shown() {
    delete area;
    model.window = nullptr;
  }
  // Projects a model point at z = 0 and rounds it to a whole pixel, as a mouse position would be.
  QPointF At(double x, double y) {
    FPoint3D p(x, y, 0);
    model.ModelToScreen3D(p);
    return QPointF(std::round(p.x), std::round(p.y));
  }
  // A deleted atom stays in the array and is marked by a negative occupancy, so the marks are
  // counted rather than the array size.
  int Deleted() {
    int n = 0;
    for (int i = 0; i < model.screenAtomCount; ++i) n += model.viewAtoms[i].occupancy < 0;
    return n;
  }
};

TEST(SectionAreaEditing, TheDeleteToolTakesTheColumnWithAltOrCtrl) {
  struct Case {
    Qt::KeyboardModifiers mods;
    int deleted;
  };
  const Case cases[] = {{Qt::NoModifier, 1}, {Qt::AltModifier, 3}, {Qt::ControlModifier, 3}, {Qt::ShiftModifier, 1}};
  for (const Case& c : cases) {
    // Three atoms differ only in z and form one column under the click; the fourth stands apart
    // and would raise the count to 4 if taken. Each case builds a new model, since deletion marks
    // stay.
    Shown<TCrossSection, TCrossSectionDrawingArea> s({{10, 0, 1}, {10, 0, 4}, {10, 0, 7}, {15, 5, 5}});
    SetCurrentTool(kDeleteAtomTool);
    Click(s.area, s.At(10, 0), c.mods);
    EXPECT_EQ(s.Deleted(), c.deleted) << int(c.mods);
    Shown<TInterface, TInterfaceDrawingArea> i({{10, 0, 1}, {10, 0, 4}, {10, 0, 7}, {15, 5, 5}});
    SetCurrentTool(kDeleteAtomTool);
    Click(i.area, i.At(10, 0), c.mods);
    EXPECT_EQ(i.Deleted(), c.deleted) << int(c.mods);
  }
  SetCurrentTool(kPointerTool);
}

TEST(SectionAreaEditing, ArrowKeysMoveThePasteBufferAPixelAPress) {
  Shown<TCrossSection, TCrossSectionDrawingArea> s({{10, 0, 1}, {4, 4, 4}});
  // The clipboard is global, so leftovers from another test would be pasted too.
  gAtomClipboard.Clear();
  gAtomClipboard.Add(&s.model.viewAtoms[0]);
  s.model.PasteAtoms();
  ASSERT_NE(s.model.pasteBuffer, nullptr);
  // At scale 20 one key press is 1/20 = 0.05 Angstrom.
  s.model.scale = 20;
  s.model.SetScreenPositions();
  TAtom* a = s.model.pasteBuffer->first();
  const double x0 = a->x, y0 = a->y;
  // Three presses right give x + 0.15; one up and two down give y + 0.05 - 0.10 = -0.05.
  for (int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
    Key(s.area, key);
  EXPECT_NEAR(a->x - x0, 3 * 0.05, 1e-5);
  EXPECT_NEAR(a->y - y0, -0.05, 1e-5);
  // The atoms themselves stay.
  EXPECT_DOUBLE_EQ(s.model.viewAtoms[0].x, 10);
  gAtomClipboard.Clear();
}

// A box of model coordinates.
class Box : public TArea3DSelection {
 public:
  // Only x decides: the atom at x = 10 is inside, the one at x = 4 outside.
  bool IsInside(FPoint3D& p, bool) override { return p.x >= 8 && p.x <= 12; }
  const TVolume* BoundingVolume() const override { return nullptr; }
  bool IsNullSelection() override { return false; }
  void SetDefined(bool) override {}
  bool IsDefined() override { return true; }
  void Draw(QPainter&) override {}
  using TObject::Draw;
};

TEST(SectionAreaEditing, DimmingFollowsTheFlagsOfTheAreaThatShowsTheModel) {
  Shown<TCrossSection, TCrossSectionDrawingArea> s({{10, 0, 1}, {4, 4, 4}});
  auto* box = new Box;
  // The area owns the box from here on; the raw pointer is only borrowed for the call below.
  s.area->current3DSelection.reset(box);
  // Inside undimmed while the area dims the outside: inside 0, outside 3.
  s.area->dimOutside = true;
  // The call names no rule for the outside; that comes from the area's dimOutside.
  s.model.dimAtomsInside(box, false);
  EXPECT_EQ(s.model.viewAtoms[0].drawingState, kDrawNormal);
  EXPECT_EQ(s.model.viewAtoms[1].drawingState, kDrawDimmed);
  s.area->ApplyDimming(false);
  EXPECT_EQ(s.model.viewAtoms[1].drawingState, kDrawNormal);
}

TEST(SectionAreaEditing, TheAreasRectangleCutsWhatItShows) {
  Shown<TInterface, TInterfaceDrawingArea> s({{4, 0, 1}, {10, 0, 4}, {16, 0, 7}});
  EXPECT_EQ(s.area->CurrentSelectionArea(), nullptr);
  // In model coordinates the rectangle spans x 7 to 13 and y -3 to 3, so of the atoms at x = 4, 10
  // and 16 it holds only the middle one.
  const QPointF a = s.At(7, -3), b = s.At(13, 3);
  auto* rect = new TestRectSelection(a.toPoint());
  rect->b = b;
  s.area->currentSelection.reset(rect);
  s.model.CutAtoms(s.area->CurrentSelectionArea(), true);
  EXPECT_EQ(s.model.viewAtoms[0].drawingState, kDrawNormal);
  EXPECT_EQ(s.model.viewAtoms[1].drawingState, kDrawCut);
  EXPECT_LT(s.model.viewAtoms[1].occupancy, 0);
  EXPECT_EQ(s.model.viewAtoms[2].drawingState, kDrawNormal);
  // With false the cut takes what lies outside the same rectangle, here the two outer atoms.
  s.model.CutAtoms(s.area->CurrentSelectionArea(), false);
  EXPECT_EQ(s.model.viewAtoms[0].drawingState, kDrawCut);
  EXPECT_EQ(s.model.viewAtoms[2].drawingState, kDrawCut);
  gAtomClipboard.Clear();
}

}  // namespace

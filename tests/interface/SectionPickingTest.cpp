// Picking on cross-sections and interfaces: the hit test with its rim, depth
// layers and removed atoms, the click resolution without snap, the delete tool
// with and without Option, and the presses and keys the models answer first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/TToolWindow.h"
#include "core/TObjectList.h"
#include "crystal/TCrystalView.h"
#include "crystal/TUnitCell.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/CrossSectionTestSupport.h"
#include "tests/interface/InterfaceTestSupport.h"
#include "tests/interface/SectionEditingSupport.h"

using namespace editingtest;

namespace {

// One atom drawn at (100, 100) with a radius of 5 pixels.
void OneAtomAt100(TSectionModel& m) {
  Fill(m, {{10, 0, 5}});
  SAtom& s = m.screenAtoms[0];
  s.screenX = 100, s.screenY = 100, s.screenRadius = 5;
}

TEST(SectionPicking, APressOnTheRimMisses) {
  struct Case {
    double x, y;
    bool hit;
  };
  // Offsets are truncated to whole pixels before dx^2 + dy^2 < r^2.
  const Case cases[] = {
      {104, 100, true},   {105, 100, false}, {100, 95, false}, {103, 104, false},  // 9 + 16 = 25: on the rim
      {103, 103, true},   {104.9, 100, true}, {95.1, 100, true}, {94.9, 100, false},
      {105.0, 100.0, false},
  };
  for (bool isSection : {true, false}) {
    Models models;
    TSectionModel& m = models.Get(isSection);
    OneAtomAt100(m);
    for (const Case& c : cases) {
      FPoint f(c.x, c.y);
      EXPECT_EQ(m.findAtom(f) != nullptr, c.hit) << isSection << " at " << c.x << ", " << c.y;
      if (c.x == std::floor(c.x) && c.y == std::floor(c.y)) {
        QPoint q(int(c.x), int(c.y));
        EXPECT_EQ(m.GetSectionClick(&q, nullptr, nullptr, nullptr, true) >= 0, c.hit);
      }
    }
    // The pointer press: on the rim it is left to the drawing area.
    QMouseEvent rim = PressAt(QPoint(105, 100)), inside = PressAt(QPoint(104, 100));
    EXPECT_FALSE(m.mousePressEvent(&rim, kPointerTool));
    EXPECT_TRUE(m.mousePressEvent(&inside, kPointerTool));
  }
}

TEST(SectionPicking, TheAtomDrawnLastIsPickedAndRemovedOrOutOfLayerOnesNever) {
  Models models;
  TSectionModel& m = models.Get(true);
  // A column of four atoms on one screen point, depths 1, 3, 5 and 7.
  Fill(m, {{10, 0, 1}, {10, 0, 3}, {10, 0, 5}, {10, 0, 7}});
  const QPoint at = sectiontest::At(m, 10, 0);
  auto pickedDepth = [&]() {
    QPoint q = at;
    SAtom atom;
    return m.GetSectionClick(&q, nullptr, nullptr, &atom, true) >= 0 ? atom.atom.z : -1.0;
  };
  EXPECT_DOUBLE_EQ(pickedDepth(), 7);  // nearest the viewer, last drawn

  struct Case {
    const char* what;
    std::function<void()> change;
    double picked;
  };
  const Case cases[] = {
      {"hidden", [&] { m.screenAtoms[3].drawingState = kDrawHidden; }, 5},
      {"cut", [&] { m.screenAtoms[3].drawingState = kDrawCut; }, 5},
      {"deleted", [&] { m.screenAtoms[3].atom.occupancy = -1; }, 5},
      {"layer 0 to 4", [&] { SetLayers(m, {{0, 4}, {4, 8}}, 0); }, 3},
      {"layer 4 to 8", [&] { SetLayers(m, {{0, 4}, {4, 8}}, 1); }, 7},
      {"layer 7.5 to 9", [&] { SetLayers(m, {{0, 7.5f}, {7.5f, 9}}, 1); }, -1},
  };
  for (const Case& c : cases) {
    Fill(m, {{10, 0, 1}, {10, 0, 3}, {10, 0, 5}, {10, 0, 7}});
    SetLayers(m, {}, -1);
    c.change();
    EXPECT_DOUBLE_EQ(pickedDepth(), c.picked) << c.what;
  }
}

TEST(SectionPicking, WithoutSnapANewAtomSitsAtTheMiddleOfTheLayerInUse) {
  struct Case {
    std::vector<std::pair<float, float>> layers;
    short current;
    double z;
  };
  const Case cases[] = {
      {{}, -1, kD / 2},                  // no layers at all: half the depth
      {{{0, 2}, {4, 6}}, -1, 5},         // all shown: the last layer
      {{{0, 2}, {4, 6}, {6, 9}}, -1, 7.5},
      {{{0, 2}, {4, 6}}, 0, 1},
      {{{0, 2}, {4, 6}}, 1, 5},
  };
  for (bool isSection : {true, false}) {
    for (const Case& c : cases) {
      Models models;
      TSectionModel& m = models.Get(isSection);
      Fill(m, {{2, 2, 1}});
      SetLayers(m, c.layers, c.current);
      QPoint q = sectiontest::At(m, 12, -3);
      FPoint3D view;
      SAtom made;
      ASSERT_EQ(m.GetSectionClick(&q, &view, nullptr, &made, false), 1);
      EXPECT_NEAR(view.z, c.z, 1e-6);
      EXPECT_NEAR(made.atom.z, c.z, 1e-6);
      EXPECT_NEAR(made.atom.x, 12, 0.1);
      EXPECT_NEAR(made.atom.y, -3, 0.1);
      EXPECT_EQ(made.atom.atomicNumber, 29);
      EXPECT_DOUBLE_EQ(made.atom.occupancy, 1.0);
    }
  }
}

// A column of four atoms at (10, 0), depths 1, 3, 5, 7, and one apart.
struct DeleteCase {
  bool section;
  short layer;  // -1 all; layer 0 spans 0 .. 5.5
  bool option;
  std::vector<double> deleted;
};

class SectionDeleteTool : public testing::TestWithParam<DeleteCase> {};

TEST_P(SectionDeleteTool, OptionTakesTheColumnInTheCurrentLayer) {
  const DeleteCase& c = GetParam();
  Models models;
  TSectionModel& m = models.Get(c.section);
  Fill(m, {{10, 0, 1}, {10, 0, 3}, {10, 0, 5}, {10, 0, 7}, {15, 5, 5}});
  SetLayers(m, {{0, 5.5f}, {5.5f, 8}}, c.layer);
  models.window.clipboard.push_back(TAtom());  // the press replaces what was there
  models.window.model = nullptr;  // no drawing area shows it
  // The event's Alt stands for Option when no drawing area answers.
  QMouseEvent press = PressAt(sectiontest::At(m, 10, 0), c.option ? Qt::AltModifier : Qt::NoModifier);
  EXPECT_TRUE(m.mousePressEvent(&press, kDeleteAtomTool));

  std::vector<double> gone;
  for (int i = 0; i < m.screenAtomCount; ++i) {
    const TAtom& record = m.viewAtoms[i];
    const bool deleted = record.occupancy < 0;
    if (deleted) gone.push_back(record.z);
    // A cross-section also marks it cut; an interface only hides it by occupancy.
    EXPECT_EQ(record.drawingState, deleted && c.section ? kDrawCut : kDrawNormal);
  }
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, c.deleted);
  ASSERT_EQ(models.window.clipboard.size(), c.deleted.size());
  for (const TAtom& copy : models.window.clipboard) EXPECT_LT(copy.occupancy, 0);
  // A deleted atom is never picked again.
  QPoint q = sectiontest::At(m, 10, 0);
  SAtom top;
  if (m.GetSectionClick(&q, nullptr, nullptr, &top, true) >= 0) EXPECT_GT(top.atom.occupancy, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionDeleteTool,
                         testing::Values(DeleteCase{true, 0, true, {1, 3, 5}}, DeleteCase{true, 0, false, {5}},
                                         DeleteCase{true, -1, true, {1, 3, 5, 7}}, DeleteCase{true, -1, false, {7}},
                                         DeleteCase{true, 1, true, {7}}, DeleteCase{false, 0, true, {1, 3, 5}},
                                         DeleteCase{false, 0, false, {5}}, DeleteCase{false, -1, true, {1, 3, 5, 7}}));

TEST(SectionPicking, OptionIsReadAsTheDrawingAreaReadsIt) {
  // Ctrl is Option for the areas' mouse handling; the model asks the area.
  for (bool isSection : {true, false}) {
    Models models;
    TSectionModel& m = models.Get(isSection);
    Fill(m, {{10, 0, 1}, {10, 0, 3}, {10, 0, 5}});
    models.window.option = true;
    QMouseEvent press = PressAt(sectiontest::At(m, 10, 0), Qt::ControlModifier);
    m.mousePressEvent(&press, kDeleteAtomTool);
    int deleted = 0;
    for (int i = 0; i < m.screenAtomCount; ++i) deleted += m.viewAtoms[i].occupancy < 0;
    EXPECT_EQ(deleted, 3);
  }
}

TEST(SectionKeys, RadiusFactorUndoAndDeletion) {
  for (bool isSection : {true, false}) {
    Models models;
    TSectionModel& m = models.Get(isSection);
    Fill(m, {{10, 0, 5}});
    const int r0 = m.screenAtoms[0].screenRadius;

    EXPECT_FALSE(SendKey(m, Qt::Key_Up));  // no Option: left to the area
    EXPECT_FALSE(SendKey(m, Qt::Key_Delete));
    float expected = 0.5f;
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(SendKey(m, Qt::Key_Up, Qt::AltModifier));
      expected = float(double(expected) * 1.1);
    }
    EXPECT_EQ(m.atomSizeFactor, expected);
    EXPECT_GT(m.screenAtoms[0].screenRadius, r0);  // radii follow at once
    EXPECT_TRUE(SendKey(m, Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(m.atomSizeFactor, float(double(expected) / 1.1));
    // Option+Delete resets the factor; the radii wait for the next update.
    const int before = m.screenAtoms[0].screenRadius;
    EXPECT_TRUE(SendKey(m, Qt::Key_Backspace, Qt::AltModifier));
    EXPECT_EQ(m.atomSizeFactor, 0.5f);
    EXPECT_EQ(m.screenAtoms[0].screenRadius, before);

    // Ctrl+Z takes the newest overlay object and clears the atom selection.
    EXPECT_FALSE(SendKey(m, Qt::Key_Z, Qt::ControlModifier));
    m.objectList = std::make_unique<TObjectList>();
    auto* older = new TObject;
    auto* newer = new TObject;
    m.objectList->AddObject(older);
    m.objectList->AddObject(newer);
    m.addAtomToSelection(&m.screenAtoms[0]);
    EXPECT_TRUE(SendKey(m, Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(m.objectList->count, 1);
    EXPECT_EQ(m.objectList->GetLastObject(), older);
    EXPECT_TRUE(m.selectedAtoms.isEmpty());
    EXPECT_EQ(m.screenAtoms[0].drawingState, kDrawNormal);
    // Delete takes a selected overlay object, whatever the modifiers.
    older->Select(true);
    EXPECT_TRUE(SendKey(m, Qt::Key_Delete));
    EXPECT_EQ(m.objectList->count, 0);
    EXPECT_FALSE(SendKey(m, Qt::Key_Z, Qt::ControlModifier));
    // A key handler carried by the object takes every key.
    m.keyPressHook = [](TObject*, QKeyEvent*) { return true; };
    EXPECT_TRUE(SendKey(m, Qt::Key_A));
  }
}

// A pattern whose spots lie in a square about a point.
class SpotLattice : public TCrystalLatticeView {
 public:
  QRect spots;
  QPoint centre;
  SpotLattice(QRect s, QPoint c) : spots(s), centre(c) {}
  void SetColours(const RGBColorF&, const RGBColorF&) override {}
  void SetZoneAxisLabel(bool) override {}
  void SetCentrePoint(int x, int y) override { centre = QPoint(x, y); }
  void Draw(QPainter&, QWidget*, const QRect&) override {}
  void Draw(QWidget*) override {}
  bool HasReflectionAt(QPoint p) override { return spots.contains(p); }
  QPoint CentrePoint() const override { return centre; }
};

TEST(SectionPresses, CrossSectionPointerByDisplayMode) {
  struct Case {
    int mode;
    QPoint press;  // (10, 0) atom at `atom`, spots about (600, 500)
    bool result;
    bool centreMoved;  // to the pattern centre (mode 1/2) or to the view origin (mode 0)
  };
  Models models;
  TCrossSection& s = models.section;
  TSectionModel& m = models.Get(true);
  Fill(m, {{10, 0, 5}});
  s.crystal = sectiontest::PrimitiveCubic();
  s.crystal->recipLattice = std::make_unique<SpotLattice>(QRect(590, 490, 20, 20), QPoint(321, 234));
  const QPoint atom = sectiontest::At(m, 10, 0), spot(600, 500), empty(5, 5);
  const Case cases[] = {
      {0, atom, true, true},   {0, empty, false, false}, {0, spot, false, false},
      {1, spot, true, true},   {1, atom, false, false},  {2, spot, true, true},
      {2, atom, true, false},  {2, empty, false, false}, {3, atom, true, true},
  };
  for (const Case& c : cases) {
    s.latticeView = c.mode;
    s.rotationCentreX = s.rotationCentreY = -1;
    QMouseEvent e = PressAt(c.press);
    EXPECT_EQ(s.mousePressEvent(&e, kPointerTool), c.result) << c.mode;
    if (!c.centreMoved) {
      EXPECT_EQ(s.rotationCentreX, -1);
    } else if (c.mode == 1 || c.mode == 2) {
      EXPECT_EQ(s.rotationCentreX, 321);
      EXPECT_EQ(s.rotationCentreY, 234);
    } else {
      EXPECT_DOUBLE_EQ(s.rotationCentreX, s.viewOrigin.x + s.viewShift[0]);
      EXPECT_DOUBLE_EQ(s.rotationCentreY, s.viewOrigin.y + s.viewShift[1]);
    }
  }
  // Tools the cross-section does not handle are left to the area.
  QMouseEvent e = PressAt(atom);
  for (int tool : {kRotateTool, kPickerTool, kZoomTool}) EXPECT_FALSE(s.mousePressEvent(&e, tool)) << tool;
}

TEST(SectionPresses, InterfaceSpotsGrabTheirGrainAndAWins) {
  auto a = sectiontest::PrimitiveCubic(4), b = sectiontest::PrimitiveCubic(5);
  Models models;
  TInterface& in = models.interface;
  TSectionModel& m = models.Get(false);
  Fill(m, {{10, 0, 5}});
  in.crystalA = a.get(), in.crystalB = b.get();
  a->recipLattice = std::make_unique<SpotLattice>(QRect(100, 100, 20, 20), QPoint(300, 200));
  b->recipLattice = std::make_unique<SpotLattice>(QRect(110, 100, 40, 20), QPoint(999, 999));
  struct Case {
    int tool, mode;
    QPoint press;
    bool result;
    TCrystal* grabbed;
  };
  const Case cases[] = {
      {kPointerTool, 1, {105, 105}, true, a.get()},  // both patterns: A first
      {kPointerTool, 1, {140, 105}, true, b.get()},
      {kPointerTool, 1, {5, 5}, false, nullptr},
      {kPointerTool, 2, {140, 105}, true, b.get()},
      {kRotateTool, 1, {140, 105}, true, b.get()},
      {kRotateTool, 2, {5, 5}, false, nullptr},
      {kRotateTool, 0, {140, 105}, false, nullptr},  // no spots with atoms only
  };
  for (const Case& c : cases) {
    in.latticeView = c.mode;
    in.grabbedCrystal = a.get();
    in.pressOffsetX = -7;
    QMouseEvent e = PressAt(c.press);
    EXPECT_EQ(in.mousePressEvent(&e, c.tool), c.result) << c.tool << " " << c.mode;
    EXPECT_EQ(in.grabbedCrystal, c.grabbed);
    if (c.result) {
      // Both patterns are drawn about A's centre.
      EXPECT_EQ(in.rotationCentreX, 300);
      EXPECT_EQ(in.pressOffsetX, c.press.x() - 300);
      EXPECT_EQ(in.pressOffsetY, c.press.y() - 200);
    } else {
      EXPECT_EQ(in.pressOffsetX, -7);
    }
  }
  in.crystalA = in.crystalB = nullptr;
}

TEST(SectionPresses, InterfaceAnswersForToolsItDoesNotHandleAndTurnsAboutAQuarterWithShift) {
  Models models;
  TInterface& in = models.interface;
  TSectionModel& m = models.Get(false);
  Fill(m, {{10, 0, 5}});
  models.window.resize(401, 301);
  in.viewShift[0] = 3, in.viewShift[1] = 4;
  QMouseEvent e = PressAt(QPoint(50, 60), Qt::ShiftModifier);
  EXPECT_TRUE(in.mousePressEvent(&e, kRotateTool));
  EXPECT_EQ(in.rotationCentreX, 100 + 3);  // (401 - 1) / 4 + pan
  EXPECT_EQ(in.rotationCentreY, 75 + 4);
  EXPECT_EQ(in.pressOffsetX, 50 - 103);
  QMouseEvent plain = PressAt(QPoint(20, 30));
  EXPECT_TRUE(in.mousePressEvent(&plain, kLineTool));
  EXPECT_EQ(in.pressOffsetX, 20 - 103);
  EXPECT_FALSE(models.section.mousePressEvent(&plain, kLineTool));
}

TEST(SectionPresses, AnAtomPressGrabsItsGrainAndACellPressSelectsTheCell) {
  Models models;
  TInterface& in = models.interface;
  TSectionModel& m = models.Get(false);
  Fill(m, {{10, 0, 5}, {5, 5, 5}});
  in.latticeView = 0;
  in.grabbedCrystal = reinterpret_cast<TCrystal*>(&in);
  QMouseEvent onAtom = PressAt(sectiontest::At(m, 10, 0));
  EXPECT_TRUE(in.mousePressEvent(&onAtom, kPointerTool));
  EXPECT_EQ(in.grabbedCrystal, nullptr);  // an atom of neither grain
  EXPECT_DOUBLE_EQ(in.rotationCentreX, in.viewOrigin.x + in.viewShift[0]);

  // Empty space: the newest overlay object there toggles, and the press is left to the area.
  in.objectList = std::make_unique<TObjectList>();
  struct Marker : TObject {
    bool InObject(QPoint& p) override { return QRect(0, 0, 10, 10).contains(p); }
  };
  auto* marker = new Marker;
  in.objectList->AddObject(marker);
  QMouseEvent corner = PressAt(QPoint(4, 4));
  EXPECT_FALSE(in.mousePressEvent(&corner, kPointerTool));
  EXPECT_TRUE(marker->IsSelected());
  EXPECT_FALSE(in.mousePressEvent(&corner, kPointerTool));
  EXPECT_FALSE(marker->IsSelected());
}

TEST(SectionPresses, InterfacePickerColoursTheAtomAndWithShiftItsSiteInTheGrain) {
  ScriptedMessages().clear();
  auto a = sectiontest::PrimitiveCubic(4);
  Models models;
  TInterface& in = models.interface;
  TSectionModel& m = models.Get(false);
  Fill(m, {{10, 0, 5}, {15, 0, 5}});
  // Both atoms derive from basis atom 0 of crystal A.
  in.crystalA = a.get();
  for (int i = 0; i < m.screenAtomCount; ++i) m.viewAtoms[i].basisIndex = m.screenAtoms[i].atom.basisIndex = 0;
  const QPoint at = sectiontest::At(m, 10, 0);

  // Cancelled: nothing changes, and the press is taken.
  QMouseEvent e = PressAt(at);
  const RGBColorF before = m.viewAtoms[RecordNear(m, {10, 0, 5})].color;
  EXPECT_TRUE(in.mousePressEvent(&e, kPickerTool));
  EXPECT_EQ(m.viewAtoms[RecordNear(m, {10, 0, 5})].color.red, before.red);

  // Without a grain only the atom and its record take the colour.
  ScriptedMessages().colourAnswers.push_back(QColor(255, 0, 0));
  EXPECT_TRUE(in.mousePressEvent(&e, kPickerTool));
  EXPECT_EQ(m.viewAtoms[RecordNear(m, {10, 0, 5})].color.red, 65535);
  EXPECT_EQ(m.viewAtoms[RecordNear(m, {10, 0, 5})].color.green, 0);
  EXPECT_NE(m.viewAtoms[RecordNear(m, {15, 0, 5})].color.green, 0);
  in.crystalA = nullptr;

  // Empty space: left to the area.
  QMouseEvent empty = PressAt(QPoint(3, 3));
  EXPECT_FALSE(in.mousePressEvent(&empty, kPickerTool));
}

TEST(SectionPresses, PickerWithShiftColoursTheSiteThroughoutItsGrainOnly) {
  ScriptedMessages().clear();
  auto si = interfacetest::Silicon(), ge = interfacetest::Germanium();
  TInterfaceRecord r;
  TInterface in(si.get(), ge.get(), r);
  in.latticeView = 0;
  ASSERT_GT(in.screenAtomCount, 0);
  // The atom drawn last.
  int last = in.screenAtomCount - 1;
  while (last > 0 && in.screenAtoms[last].atom.occupancy <= 0) --last;
  QPoint at(inear(in.screenAtoms[last].screenX), inear(in.screenAtoms[last].screenY));
  SAtom top;
  QPoint q = at;
  ASSERT_GE(in.GetSectionClick(&q, nullptr, nullptr, &top, true), 0);
  TCrystal* grain = in.OwnerOf(top);
  ASSERT_NE(grain, nullptr);
  TCrystal* other = grain == in.crystalA ? in.crystalB : in.crystalA;
  const int basis = top.atom.basisIndex;
  ASSERT_GE(basis, 0);
  std::vector<RGBColorF> otherBefore;
  for (int i = 0; i < in.screenAtomCount; ++i)
    if (in.OwnerOf(in.screenAtoms[i]) == other) otherBefore.push_back(in.screenAtoms[i].atom.color);

  ScriptedMessages().colourAnswers.push_back(QColor(0, 0, 255));
  QMouseEvent e = PressAt(at, Qt::ShiftModifier);
  EXPECT_TRUE(in.mousePressEvent(&e, kPickerTool));
  EXPECT_EQ(grain->basisAtoms[basis].color.blue, 65535);
  EXPECT_EQ(grain->basisAtoms[basis].color.red, 0);
  int recoloured = 0;
  size_t k = 0;
  for (int i = 0; i < in.screenAtomCount; ++i) {
    const SAtom& s = in.screenAtoms[i];
    if (in.OwnerOf(s) == grain && s.atom.basisIndex == basis) {
      EXPECT_EQ(s.atom.color.blue, 65535);
      EXPECT_EQ(in.viewAtoms[s.viewIndex].color.blue, 65535);
      EXPECT_EQ(in.viewAtoms[s.viewIndex].color.green, 0);
      ++recoloured;
    } else if (in.OwnerOf(s) == other) {
      EXPECT_EQ(s.atom.color.red, otherBefore[k].red);
      EXPECT_EQ(s.atom.color.green, otherBefore[k++].green);
    }
  }
  EXPECT_GT(recoloured, 10);
}

}  // namespace

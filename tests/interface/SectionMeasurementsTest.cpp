// Measuring on cross-sections and interfaces: the hit test, distances, angles,
// planes seen edge-on, connector chains and the inquiry of one atom.

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <vector>

#include "core/FourCC.h"
#include "crystal/TCrystalViewHooks.h"
#include "crystal/TLineConnect.h"
#include "interface/TInterface.h"
#include "interface/TCrossSection.h"
#include "interface/TInterface.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/SectionTestSupport.h"

using namespace sectiontest;

namespace {

// 10 pixels per Angstrom in 880 x 657 (0.9 x 657 / 59.13), whole-pixel origin.
constexpr double kX = 58, kY = 59.13;

// Checks the measuring tools by clicking on atoms placed by hand and comparing the message log,
// the objects added to the model's list and the click counters. Fill turns these short
// descriptions into records and fits them at 10 pixels per Angstrom, so expected distances and
// hits can be worked out by head. Distance, angle and plane tools collect clicks in counters that
// return to 0 when a measurement is complete, and the connector tool shares the distance counter.
// The last test covers the reduction of a direction to small whole indices.
struct Atom {
  int z;
  double x, y, depth;
  DrawingState state = kDrawNormal;
  double occupancy = 1;
};

// Atoms of radius 1 A (5 pixels drawn) in a model 20 A deep.
template <class Model>
void Fill(Model& model, const std::vector<Atom>& atoms) {
  std::vector<TAtom> records;
  for (const Atom& a : atoms) {
    // The 0.5 is the value that the inquiry prints as dw.
    TAtom r = crystaltest::MakeAtom({a.z, a.x, a.y, a.depth, 0.5, a.occupancy});
    // Set before Place, so the screen atoms are built from records that already have their state.
    r.drawingState = a.state;
    records.push_back(r);
  }
  Place(model, records, kX, kY, 20);
}

int CountOf(TCrystalObject& model, uint32_t kind) {
  int n = 0;
  // Ends at the first null object; a model without an object list counts as 0.
  for (int i = 0; model.objectList && model.objectList->GetListObject(i); ++i)
    if (model.objectList->GetListObject(i)->GetObjectType() == kind) ++n;
  return n;
}
template <class T>
T* Newest(TCrystalObject& model, uint32_t kind) {
  // Index 0 is the newest object of the kind. The cast is unchecked, so T must be the class that
  // belongs to kind.
  return model.objectList ? static_cast<T*>(model.objectList->GetObjectOfType(kind, 0)) : nullptr;
}

TEST(SectionMeasurements, DistanceRealAndProjected) {
  TCrossSection section;
  // The offsets are 3, 4 and 12 A: the real distance is the root of 9 + 16 + 144, which is 13, and
  // the projected one leaves out the depth and is 5.
  Fill(section, {{29, 10, 10, 0}, {29, 13, 14, 12}});
  section.MeasureDistance(At(section, 10, 10), false);
  EXPECT_EQ(section.distanceClickCount, 1);
  section.MeasureDistance(At(section, 13, 14), false);
  EXPECT_EQ(section.distanceClickCount, 0);
  EXPECT_EQ(ScriptedMessages().log, "Dist. between Cu' and 'Cu' :Real: 13.00 A,  Proj : 5.00 A\n\n");
  auto* line = Newest<TLineMeasurement>(section, FourCC("meas"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->hasSecondAtom);
  EXPECT_NEAR(line->distance, 13, 1e-5);
  EXPECT_EQ(line->color.red, 0);  // black
  for (int i = 0; i < 2; ++i) EXPECT_EQ(section.screenAtoms[i].drawingState, kDrawSelected);
}

TEST(SectionMeasurements, RightAngle) {
  for (bool interface : {false, true}) {
    // The log is shared by both passes, and each compares it as a whole.
    ScriptedMessages().clear();
    std::unique_ptr<TSectionModel> model;
    if (interface) model = std::make_unique<TInterface>();
    else model = std::make_unique<TCrossSection>();
    Fill(*model, {{29, 11, 10, 0}, {29, 10, 10, 0}, {29, 10, 11, 0}});
    model->MeasureAngle(At(*model, 11, 10), false);
    // The second click is the corner of the angle. Its arms run along x and y at one depth, so the
    // real and the projected angle are both 90 degrees.
    model->MeasureAngle(At(*model, 10, 10), false);
    model->MeasureAngle(At(*model, 10, 11), false);
    EXPECT_EQ(model->angleClickCount, 0);
    EXPECT_EQ(ScriptedMessages().log, "Measured Angle:  90.00 Deg. Projected: 90.00\n\n") << interface;
    EXPECT_EQ(CountOf(*model, FourCC("angl")), 1);
  }
}

TEST(SectionMeasurements, TheHitTestPassesOverHiddenRemovedAndDeletedAtoms) {
  struct Case {
    DrawingState topState;
    double topOccupancy;
    bool topPicked;
  };
  // Where the upper iron atom may not be picked, the click must fall through to the copper below
  // it. Dimmed atoms remain pickable.
  const Case cases[] = {
      {kDrawNormal, 1, true}, {kDrawHidden, 1, false}, {kDrawCut, 1, false}, {kDrawNormal, -1, false},
      {kDrawDimmed, 1, true},
  };
  for (const Case& c : cases) {
    TCrossSection section;
    // The top atom (larger z) is iron, the one below it copper.
    Fill(section, {{29, 10, 10, 0}, {26, 10, 10, 5, c.topState, c.topOccupancy}});
    // The offset of 2 pixels each way is about 2.83 pixels from the centre, inside the drawn
    // radius of 5.
    FPoint p(At(section, 10, 10).x() + 2, At(section, 10, 10).y() - 2);
    SAtom* hit = section.findAtom(p);
    ASSERT_NE(hit, nullptr) << c.topState;
    EXPECT_EQ(hit->atom.atomicNumber, c.topPicked ? 26 : 29) << c.topState << " " << c.topOccupancy;
    EXPECT_EQ(p.x, hit->screenX);  // the point moves onto the atom
    EXPECT_EQ(p.y, hit->screenY);
  }
  // Within the radius only: 5 pixels drawn, offsets truncated.
  TCrossSection section;
  Fill(section, {{29, 10, 10, 0}});
  const QPoint centre = At(section, 10, 10);
  // The squared offset must stay below 25. So 4.9 becomes 4 and hits with 16, (3, 3.9) becomes (3,
  // 3) and hits with 18, while (5, 0) and (3, 4) give exactly 25 and miss.
  for (const auto& [dx, dy, hit] : std::vector<std::tuple<double, double, bool>>{
           {4.9, 0, true}, {5, 0, false}, {3, 3.9, true}, {3, 4, false}, {-4.99, 0, true}}) {
    FPoint p(centre.x() + dx, centre.y() + dy);
    EXPECT_EQ(section.findAtom(p) != nullptr, hit) << dx << "," << dy;
  }
}

TEST(SectionMeasurements, WhileALayerIsCurrentOnlyItsAtomsArePicked) {
  TCrossSection section;
  Fill(section, {{29, 10, 10, 0}, {26, 10, 10, 5}, {26, 12, 10, 5}});
  section.CreateLayers(0);
  // The iron atom at depth 5 lies over the copper one but belongs to another layer, so the click
  // has to reach the copper.
  section.currentLayer = 0;  // z = 0
  FPoint p(At(section, 10, 10).x(), At(section, 10, 10).y());
  SAtom* hit = section.findAtom(p);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->atom.atomicNumber, 29);
  FPoint q(At(section, 12, 10).x(), At(section, 12, 10).y());
  // The only atom here is outside the current layer, so the result is null and not the nearest
  // atom of another layer.
  EXPECT_EQ(section.findAtom(q), nullptr);
}

TEST(SectionMeasurements, ConnectorsShareTheDistanceClicksAndChainWithShift) {
  TCrossSection section;
  Fill(section, {{29, 10, 10, 0}, {29, 14, 10, 0}, {29, 18, 10, 0}, {29, 22, 10, 0}});
  // The first click of a distance, then the connector tool: it completes the
  // newest connector, and there is none.
  section.MeasureDistance(At(section, 10, 10), false);
  section.connectAtoms(At(section, 14, 10), false);
  EXPECT_EQ(section.distanceClickCount, 0);
  EXPECT_EQ(CountOf(section, FourCC("LnCn")), 0);

  section.connectAtoms(At(section, 10, 10), false);
  section.connectAtoms(At(section, 14, 10), false);
  // With shift a single click adds a connector, starting where the last one ended. Four atoms thus
  // give three connectors: 10 to 14, 14 to 18 and 18 to 22.
  section.connectAtoms(At(section, 18, 10), true);
  section.connectAtoms(At(section, 22, 10), true);
  EXPECT_EQ(CountOf(section, FourCC("LnCn")), 3);
  std::vector<std::pair<double, double>> ends;
  for (int i = 0; section.objectList->GetListObject(i); ++i) {
    // The list may also hold objects of other classes, for which the cast gives null.
    auto* c = dynamic_cast<TLineConnect*>(section.objectList->GetListObject(i));
    if (c && c->hasFirstAtom && c->hasSecondAtom) ends.push_back({c->firstAtom.viewX, c->secondAtom.viewX});
  }
  // Sorted so that the comparison does not depend on the order of the object list.
  std::sort(ends.begin(), ends.end());
  const std::vector<std::pair<double, double>> chain = {{10, 14}, {14, 18}, {18, 22}};
  EXPECT_EQ(ends, chain);
  // Connectors write nothing and select nothing beyond the distance's first atom.
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());
  EXPECT_EQ(section.screenAtoms[1].drawingState, kDrawNormal);
}

TEST(SectionMeasurements, AChainGoesOnFromTheSlotAfterTheAtomsAreRebuilt) {
  TCrossSection section;
  const std::vector<Atom> atoms = {{29, 10, 10, 0}, {29, 14, 10, 0}, {29, 18, 10, 0}};
  Fill(section, atoms);
  section.connectAtoms(At(section, 10, 10), false);
  section.connectAtoms(At(section, 14, 10), false);
  Fill(section, atoms);  // new screen atoms: the old ones are gone
  // The chain's start must be found by its slot among the new screen atoms; a pointer kept from
  // before the refill would no longer be valid.
  section.connectAtoms(At(section, 18, 10), true);
  auto* chained = Newest<TLineConnect>(section, FourCC("LnCn"));
  ASSERT_NE(chained, nullptr);
  EXPECT_EQ(chained->firstAtom.viewX, 14);
  EXPECT_EQ(chained->secondAtom.viewX, 18);
}

TEST(SectionMeasurements, InquiryShowsTheAtomAndASecondClickDeselectsIt) {
  TCrossSection section;
  Fill(section, {{29, 10, 10, 0}, {26, 14, 10, 3}});
  section.Inquire(At(section, 14, 10), false);
  ASSERT_NE(section.inquiredAtom, nullptr);
  EXPECT_EQ(section.inquiredAtom->atom.atomicNumber, 26);
  EXPECT_EQ(section.inquiredAtom->drawingState, kDrawSelected);
  EXPECT_EQ(ScriptedMessages().log, "Fe: at\tx: 14.000\ty: 10.000\tz: 3.000\tdw: 0.500\tocc: 1.000\n\n");
  section.Inquire(At(section, 10, 10), false);  // another atom: the first is deselected
  // Iron lies deeper in z and so comes second in the drawing order, at index 1.
  EXPECT_EQ(section.screenAtoms[1].drawingState, kDrawNormal);
  ScriptedMessages().clear();
  // A second click on the same atom clears the inquiry and writes just a line break.
  section.Inquire(At(section, 10, 10), false);
  EXPECT_EQ(section.inquiredAtom, nullptr);
  EXPECT_EQ(section.screenAtoms[0].drawingState, kDrawNormal);
  EXPECT_EQ(ScriptedMessages().log, "\n");
  // The log was not cleared in between, so the unchanged text shows that a click on empty ground
  // writes nothing.
  section.Inquire(At(section, 30, 30), false);  // beside every atom
  EXPECT_EQ(ScriptedMessages().log, "\n");
}

TEST(SectionMeasurements, InquiryWithOptionEditsTheAtom) {
  // Static, so the lambda below can write to it without a capture.
  static QString title;
  // Stands in for the dialog: it edits the atom it is given and returns true, as if the user had
  // accepted. The new element, position and occupancy must then reach both the record and the
  // screen atom.
  SetAtomInfoDialogRunner([](QWidget*, const QString& t, TAtom& atom, QPoint) {
    title = t;
    atom.atomicNumber = 26;
    atom.x = 20;
    atom.occupancy = 0.5;
    return true;
  });
  for (bool interface : {false, true}) {
    std::unique_ptr<TSectionModel> model;
    if (interface) model = std::make_unique<TInterface>();
    else model = std::make_unique<TCrossSection>();
    Fill(*model, {{29, 10, 10, 0}});
    model->Inquire(At(*model, 10, 10), true);
    EXPECT_EQ(title, interface ? "Interface Atom Info" : "Cross Section Atom Info");
    const SAtom& s = model->screenAtoms[0];
    EXPECT_EQ(s.atom.atomicNumber, 26);
    EXPECT_STREQ(s.atom.symbol, "Fe");
    EXPECT_EQ(model->viewAtoms[0].atomicNumber, 26);
    EXPECT_EQ(model->viewAtoms[0].x, 20);
    EXPECT_EQ(model->viewAtoms[0].occupancy, 0.5);
    EXPECT_EQ(s.viewX, 20);
    // The edit moves x from 10 to 20, so the screen position has to be recomputed and not just the
    // stored coordinates.
    EXPECT_EQ(s.screenX, At(*model, 20, 10).x());
    EXPECT_EQ(s.drawingState, kDrawNormal);
    EXPECT_EQ(model->inquiredAtom, nullptr);
  }
  // The runner is global, so it is taken out again for the tests that follow.
  SetAtomInfoDialogRunner(nullptr);
}

// A section whose lattice is a 4 A cube with its axes along the model's.
template <class Base>
class CubicModel : public Base {
 public:
  // Both grains have the same lattice but are separate objects, and it is by the object returned
  // that the grains are told apart.
  std::unique_ptr<TCrystal> left = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  std::unique_ptr<TCrystal> right = crystaltest::MakeCrystal({4, 4, 4, 90, 90, 90}, 1, {{29, 0, 0, 0}});
  // Answers with fixed lattices in place of the model's own lookup. The matrix turns Angstrom into
  // cell fractions by 1 / 4, with the fourth diagonal element put back to 1 because it is no
  // length. An interface atom at exactly x = 30 still counts as left.
  TCrystal* LatticeOfAtom(const SAtom& atom, TMatrix& toFractional) override {
    toFractional = TMatrix(0.25);
    toFractional(3, 3) = 1;
    // An interface's grains meet at x = 30.
    return Base::ViewSourceKind() == TCrystalViewSource::kInterfaceView && atom.viewX > 30 ? right.get()
                                                                                          : left.get();
  }
};

TEST(SectionMeasurements, ThePlaneThroughTwoAtomsSeenEdgeOn) {
  CubicModel<TCrossSection> section;
  // The line between the atoms is (4, 4), so the normal (-dy, dx) is (-4, 4), which in cell
  // fractions is (-1, 1, 0).
  Fill(section, {{29, 10, 10, 0}, {29, 14, 14, 0}});
  section.MeasurePlane(At(section, 10, 10), false);
  section.MeasurePlane(At(section, 14, 14), false);
  EXPECT_EQ(ScriptedMessages().log, QString::fromUtf8("Plane: \n(-1,1,0)\nd-spac.: \n2.83\xc3\x85\n\n"));
  auto* plane = Newest<TPlaneMeasurement>(section, FourCC("plne"));
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->planeNormal[0], -1);
  EXPECT_EQ(plane->planeNormal[1], 1);
  EXPECT_NEAR(plane->planeSeparation, 4 / std::sqrt(2.0), 1e-5);  // d(110) of a 4 A cube
}

TEST(SectionMeasurements, TheInterfacesPlaneStaysInOneGrain) {
  CubicModel<TInterface> interface;
  Fill(interface, {{29, 10, 10, 0}, {29, 40, 10, 0}, {29, 10, 18, 0}});
  interface.MeasurePlane(At(interface, 10, 10), false);
  interface.MeasurePlane(At(interface, 40, 10), false);
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"The two atoms belong to different grains"});
  // The refused click at x = 40 does not use up the measurement: the first atom is kept and the
  // next click can complete it.
  EXPECT_EQ(interface.planeClickCount, 1);
  // From (10, 10) to (10, 18) the line is (0, 8) and its normal (-8, 0), which reduces to (-1, 0,
  // 0) with a spacing of the full 4 A.
  interface.MeasurePlane(At(interface, 10, 18), false);
  EXPECT_EQ(interface.planeClickCount, 0);
  EXPECT_EQ(ScriptedMessages().log, "Plane: (-1,0,0)\td-spac.: 4.00A\n\n");  // normal (-dy, dx)
}

TEST(SectionMeasurements, TheInterfaceMeasuresNothingOnThePatternAloneAndFreePointsWithOption) {
  TInterface interface;
  Fill(interface, {{29, 10, 10, 0}, {29, 13, 14, 0}});
  // With this view set, the interface ignores the click, so the counter stays 0 and no
  // half-finished measurement is left for the clicks below.
  interface.latticeView = 1;
  interface.MeasureDistance(At(interface, 10, 10), false);
  EXPECT_EQ(interface.distanceClickCount, 0);
  interface.latticeView = 0;
  // Free points at the cursor, away from every atom.
  interface.MeasureDistance(At(interface, 30, 30), true);
  // The free points differ by 3 and 4 A, giving 5. The message names copper although no atom was
  // hit.
  interface.MeasureDistance(At(interface, 33, 34), true);
  EXPECT_EQ(ScriptedMessages().log, "Dist. between Cu' and 'Cu' :Real: 5.00 A,  Proj : 5.00 A\n\n");
  // The cross-section measures on the pattern view too.
  TCrossSection section;
  Fill(section, {{29, 10, 10, 0}});
  section.latticeView = 1;
  section.MeasureDistance(At(section, 10, 10), false);
  EXPECT_EQ(section.distanceClickCount, 1);
}

TEST(SectionMeasurements, FracVecToIntVecFindsSmallWholeIndices) {
  struct Case {
    double x, y, z;
    double ex, ey, ez;
  };
  const double r2 = std::sqrt(2.0);
  // Fractions are multiplied up, as 0.2, 0.3, 0.7 by 10, and common factors divided out, as 2, 4,
  // 6 by 2. With the root of 2 no whole multiple exists and the vector stays as it is; a zero
  // vector stays zero.
  const Case cases[] = {
      {0.5, 0.5, 1, 1, 1, 2},         {1.0 / 3, 2.0 / 3, 1, 1, 2, 3}, {0.2, 0.3, 0.7, 2, 3, 7},
      {1, r2, 0, 1, r2, 0},           {0, 0, 0, 0, 0, 0},             {-0.5, 0, 0.25, -2, 0, 1},
      {2, 4, 6, 1, 2, 3},
  };
  for (const Case& c : cases) {
    TVector v;
    // The fourth component starts at 7 so that the check below can tell whether the call sets it
    // to 0.
    v.x = c.x, v.y = c.y, v.z = c.z, v.t = 7;
    FracVecToIntVec(v);
    EXPECT_NEAR(v.x, c.ex, 1e-6) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(v.y, c.ey, 1e-6) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(v.z, c.ez, 1e-6) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(v.t, 0);
  }
}

}  // namespace

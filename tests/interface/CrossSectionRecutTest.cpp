// A cross-section cut again from an edited record forgets the cell defined on
// its old atoms and makes its crystal copy a new reciprocal lattice that keeps
// the old one's settings; the pan carries the lattice from where it is drawn.

#include <gtest/gtest.h>

#include "crystal/TCrystalView.h"
#include "crystal/TUnitCell.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

namespace {

// A lattice that only keeps its centre and says what it took over.
class CentreLattice : public TCrystalLatticeView {
 public:
  QPoint centre{-1, -1};
  int generation = 0;
  void SetColours(const RGBColorF&, const RGBColorF&) override {}
  void SetZoneAxisLabel(bool) override {}
  void SetCentrePoint(int x, int y) override { centre = QPoint(x, y); }
  void Draw(QPainter&, QWidget*, const QRect&) override {}
  void Draw(QWidget*) override {}
  QPoint CentrePoint() const override { return centre; }
  void TakeSettingsFrom(TCrystalLatticeView& other) override {
    auto& old = static_cast<CentreLattice&>(other);
    centre = old.centre;
    generation = old.generation + 1;
  }
};

struct ScopedMaker {
  ScopedMaker() {
    SetCrystalLatticeMaker([](TCrystal*) -> TCrystalLatticeView* { return new CentreLattice; });
  }
  ~ScopedMaker() { SetCrystalLatticeMaker(nullptr); }
};

CentreLattice* LatticeOf(TCrossSection& s) { return dynamic_cast<CentreLattice*>(s.crystal->recipLattice.get()); }

TEST(CrossSectionRecut, TheDefinedCellGoesAndClicksSnapAgain) {
  auto cu = Copper();
  auto s = MakeSection(cu.get(), Cut{});
  s->definedUnitCell = new TUnitCell(s.get());
  s->unitCellDefined = true;
  s->unitCellClickState = 2;
  s->constrainClicksToAtoms = false;

  // A refused cut changes nothing.
  CrossSectionViewRecord zero = RecordFor(cu.get(), Cut{TVector(0, 0, 0, 0)});
  EXPECT_FALSE(s->Update(zero));
  EXPECT_NE(s->definedUnitCell, nullptr);
  EXPECT_TRUE(s->unitCellDefined);

  CrossSectionViewRecord r = RecordFor(cu.get(), Cut{TVector(1, 1, 0, 0)});
  ASSERT_TRUE(s->Update(r));
  EXPECT_EQ(s->definedUnitCell, nullptr);
  EXPECT_FALSE(s->unitCellDefined);
  EXPECT_EQ(s->unitCellClickState, 0);
  EXPECT_TRUE(s->constrainClicksToAtoms);
  EXPECT_GT(s->screenAtomCount, 0);
}

TEST(CrossSectionRecut, ALatticeIsMadeAnewWithTheOldSettings) {
  ScopedMaker maker;
  auto cu = Copper();
  auto s = MakeSection(cu.get(), Cut{});
  // Without a lattice none is made: the window makes one when it is shown.
  CrossSectionViewRecord r = RecordFor(cu.get(), Cut{TVector(1, 1, 0, 0)});
  ASSERT_TRUE(s->Update(r));
  EXPECT_EQ(s->crystal->recipLattice, nullptr);

  CentreLattice* first = static_cast<CentreLattice*>(CrystalLatticeView(s->crystal.get(), true));
  ASSERT_NE(first, nullptr);
  first->centre = QPoint(321, 234);
  CrossSectionViewRecord back = RecordFor(cu.get(), Cut{TVector(0, 0, 1, 0)});
  ASSERT_TRUE(s->Update(back));
  CentreLattice* second = LatticeOf(*s);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->generation, 1);  // a new one, the old one's settings
  EXPECT_EQ(second->centre, QPoint(321, 234));
}

TEST(CrossSectionRecut, ThePanMovesTheLatticeFromWhereItIsDrawn) {
  auto cu = Copper();
  auto s = MakeSection(cu.get(), Cut{});
  auto* lattice = new CentreLattice;
  s->crystal->recipLattice.reset(lattice);
  s->SetScale(800, 600);
  EXPECT_EQ(lattice->centre, QPoint(400, 300));
  struct Step {
    short dx, dy;
    QPoint centre;  // the lattice's screen y points down
  } steps[] = {{10, 5, {410, 295}}, {-4, -2, {406, 297}}, {0, 0, {406, 297}}};
  for (const Step& st : steps) {
    s->Shift(st.dx, st.dy);
    EXPECT_EQ(lattice->centre, st.centre);
  }
  EXPECT_EQ(s->viewShift[0], 6);
  EXPECT_EQ(s->viewShift[1], 3);
  // Refitted, it is centred again, and a pan goes on from there.
  s->SetScale(500, 400);
  s->Shift(short(3), short(3));
  EXPECT_EQ(lattice->centre, QPoint(253, 197));
  // A lattice not yet drawn starts from the middle of the display.
  lattice->centre = QPoint(-1, -1);
  s->Shift(short(1), short(1));
  EXPECT_EQ(lattice->centre, QPoint(251, 199));
}

}  // namespace

// 3D selections: the cuboid's atom test in either frame, the null test, and a
// crystal cut out of interface and cross-section views by a cuboid.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/FourCC.h"
#include "interface/TInterface.h"
#include "selection/T3DSelection.h"
#include "tests/common/TestSupport.h"
#include "tests/selection/SelectionTestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;
using selectiontest::Box;

namespace {

TEST(T3DSelection, TheCuboidTestsPointsInTheObjectsFrameOrConvertsScreenPointsFirst) {
  // A view of 2 pixels per Angstrom, 100 pixels high: the screen point (x, y, d)
  // is the object point (x / 2, (100 - y) / 2, d / 2).
  TCrossSection section;
  section.scale = 2;
  section.displayHeight = 100;
  FVolume box = Box({0, 0, 0}, {10, 10, 10});
  T3DCuboidSelection selection(box, &section);
  EXPECT_EQ(selection.GetObjectType(), FourCC("tsel"));
  EXPECT_EQ(selection.BoundingVolume()->xmax(), 10.0f);

  struct Case {
    FPoint3D p;
    bool convert, inside;
  };
  const Case cases[] = {
      {{5, 5, 5}, false, true},     {{10, 90, 10}, false, false}, {{10, 90, 10}, true, true},
      {{10, 0, 10}, true, false},   {{9.99, 9.99, 9.99}, false, true}, {{10.01, 5, 5}, false, false},
      {{-0.01, 5, 5}, false, false},
  };
  for (const Case& c : cases) {
    FPoint3D p = c.p;
    EXPECT_EQ(selection.IsInside(p, c.convert), c.inside) << p.x << " " << p.y << " " << p.z << " " << c.convert;
  }
}

TEST(T3DSelection, SmallOrIncompleteSelectionsAreNull) {
  FVolume box = Box({0, 0, 0}, {1, 1, 1});
  struct Case {
    FPoint3D corner0, corner1;
    bool null;
  };
  const Case cases[] = {
      {{10, 10, 0}, {15.5, 14, 0}, true},
      {{10, 10, 0}, {16, 10, 0}, false},  // 6 apart is not less than 6
      {{10, 10, 0}, {10, 17, 0}, false},
  };
  for (const Case& c : cases) {
    T3DCuboidSelection selection(box, nullptr);
    selection.screenVolume->setCorner(0, c.corner0);
    selection.screenVolume->setCorner(1, c.corner1);
    EXPECT_EQ(selection.IsNullSelection(), c.null) << c.corner1.x << " " << c.corner1.y;
  }
  T3DCuboidSelection withoutScreen(box, nullptr);
  withoutScreen.screenVolume.reset();
  EXPECT_TRUE(withoutScreen.IsNullSelection());
  T3DSelection base(nullptr);
  EXPECT_TRUE(base.IsNullSelection());
  FPoint3D p(0, 0, 0);
  EXPECT_FALSE(base.IsInside(p, false));
}

// Accepts every point; its box is the one given.
class AcceptAll : public TSelectionVolume {
 public:
  explicit AcceptAll(FVolume box) {
    for (int k = 0; k < 8; ++k) volume.setCorner(k, box.corner(k));
  }
  bool IsInside(FPoint3D&, bool) override { return true; }
  const TVolume* BoundingVolume() const override { return &volume; }
  TCuboid volume;
};

std::unique_ptr<TCrystalViewSource> ViewOf(bool interfaceSource, std::vector<TAtom>& records) {
  if (interfaceSource) {
    auto i = std::make_unique<TInterface>();
    i->SetAtoms(records.data(), static_cast<int>(records.size()));
    return i;
  }
  auto s = std::make_unique<TCrossSection>();
  s->SetAtoms(records.data(), static_cast<int>(records.size()));
  return s;
}

TEST(CrystalFromViewSelection, AtomsInsideTheCuboidAreTakenAtTheirRecords) {
  EnsureElementTable();
  std::vector<TAtom> records = {MakeAtom({14, 1, 1, 1}), MakeAtom({8, 9, 4, 7}), MakeAtom({8, 2, 2, 2}),
                                MakeAtom({26, 11, 2, 2})};
  for (bool interfaceSource : {true, false}) {
    SCOPED_TRACE(interfaceSource);
    std::unique_ptr<TCrystalViewSource> view = ViewOf(interfaceSource, records);
    // The screen atoms carry other positions than their records: the records count.
    for (int i = 0; i < view->screenAtomCount; ++i) view->screenAtoms[i].viewX += 100;
    FVolume box = Box({0, 0, 0}, {10, 5, 8});
    T3DCuboidSelection selection(box, view.get());
    TCrystal crystal(view.get(), &selection);

    EXPECT_DOUBLE_EQ(crystal.a, 10);
    EXPECT_DOUBLE_EQ(crystal.b, 5);
    EXPECT_DOUBLE_EQ(crystal.c, 8);
    ASSERT_EQ(crystal.numBasisAtoms, 3);  // the iron atom lies outside
    // Sorted by element: O, O, Si.
    EXPECT_EQ(crystal.basisAtoms[2].atomicNumber, 14);
    EXPECT_NEAR(crystal.basisAtoms[2].x, 0.1, 1e-7);
    EXPECT_NEAR(crystal.basisAtoms[2].y, 0.2, 1e-7);
    EXPECT_NEAR(crystal.basisAtoms[2].z, 0.125, 1e-7);
    EXPECT_EQ(crystal.numCellAtoms, 3);
    EXPECT_FALSE(crystal.bondsCreated);
  }
}

TEST(CrystalFromViewSelection, PositionsOfAViewAreFoldedIntoTheCell) {
  EnsureElementTable();
  // On the far face (x = 10) and beyond it (x = 11), both accepted.
  std::vector<TAtom> records = {MakeAtom({8, 10, 1, 1}), MakeAtom({14, 11, 1, 1})};
  for (bool interfaceSource : {true, false}) {
    SCOPED_TRACE(interfaceSource);
    std::unique_ptr<TCrystalViewSource> view = ViewOf(interfaceSource, records);
    AcceptAll selection(Box({0, 0, 0}, {10, 5, 8}));
    TCrystal crystal(view.get(), &selection);
    ASSERT_EQ(crystal.numBasisAtoms, 2);
    EXPECT_DOUBLE_EQ(crystal.basisAtoms[0].x, 0.0);  // O: 1 folds to 0
    EXPECT_NEAR(crystal.basisAtoms[1].x, 0.1, 1e-7);  // Si: 1.1 folds to 0.1
  }
}

}  // namespace

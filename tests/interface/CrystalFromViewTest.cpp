// A crystal from everything an interface or cross-section view shows: the box
// of the visible atoms with the kind's margin, the hidden-atom question, cut and
// empty atoms left out, the name, and the cross-section's bonds.

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

#include "interface/TInterface.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

// Views are filled by hand with a few atoms and handed to the TCrystal constructor, which does the
// whole conversion; the tests then read the finished crystal. The same atoms usually go through
// both a cross-section and an interface, so a difference in the result comes from the kind of
// view. The hidden-atom question is asked during construction, so its scripted answers must be in
// place before a crystal is made.
TScriptedMessages& ScriptedMessages();

namespace {

// Filled by position in braces: z is the atomic number, while depth is the coordinate along the
// view that ends up as the atom's z. State and occupancy may be left out for an ordinary visible
// atom.
struct ViewAtom {
  int z;
  double x, y, depth;
  DrawingState state = kDrawNormal;
  double occupancy = 1;
};

// The view is default-constructed with no crystal behind it, so what the conversion finds is just
// the atoms and the name given here.
template <class View>
std::unique_ptr<View> MakeView(const char* name, const std::vector<ViewAtom>& atoms) {
  EnsureElementTable();
  auto view = std::make_unique<View>();
  view->SetName(name);
  std::vector<TAtom> records;
  for (const ViewAtom& a : atoms) {
    TAtom atom = MakeAtom({a.z, a.x, a.y, a.depth, 0.5, a.occupancy});
    atom.drawingState = a.state;
    records.push_back(atom);
  }
  view->SetAtoms(records.data(), static_cast<int>(records.size()));
  return view;
}

// Atoms spanning 0..10 x 0..6 x 0..4 A.
const std::vector<ViewAtom> kSpan = {{14, 0, 0, 0}, {8, 10, 6, 4}, {8, 5, 3, 2}};

// Returns the first match or null, so it identifies an atom only if its element occurs once: in
// kSpan that is silicon, at the origin, while oxygen occurs twice. Null serves as the proof that
// an atom was left out.
const TAtom* AtomOf(const TCrystal& c, int Z) {
  for (long i = 0; i < c.numBasisAtoms; ++i)
    if (c.basisAtoms[i].atomicNumber == Z) return &c.basisAtoms[i];
  return nullptr;
}

TEST(CrystalFromView, TheCellBoxesTheVisibleAtomsWithTheMarginOfTheKind) {
  ScriptedMessages().clear();
  auto interface = MakeView<TInterface>("Cu/Al", kSpan);
  TCrystal fromInterface(interface.get());
  auto section = MakeView<TCrossSection>("slab", kSpan);
  TCrystal fromSection(section.get());

  struct Expect {
    const TCrystal& crystal;
    double a, b, c;  // cell
    double x, y, z;  // the atom at the view's origin
  };
  // The margin is 1 A per side for an interface and 0.5 A for a cross-section: x spans 10, giving
  // 10 + 2 = 12 and 10 + 1 = 11. The atom at the origin moves in by one margin, to 1/12 and 0.5/11
  // of the cell.
  const Expect expects[] = {
      {fromInterface, 12, 8, 6, 1.0 / 12, 1.0 / 8, 1.0 / 6},
      {fromSection, 11, 7, 5, 0.5 / 11, 0.5 / 7, 0.5 / 5},
  };
  for (const Expect& e : expects) {
    EXPECT_DOUBLE_EQ(e.crystal.a, e.a);
    EXPECT_DOUBLE_EQ(e.crystal.b, e.b);
    EXPECT_DOUBLE_EQ(e.crystal.c, e.c);
    EXPECT_FLOAT_EQ(e.crystal.viewExtent[0], static_cast<float>(e.a));
    EXPECT_NEAR(e.crystal.volume, e.a * e.b * e.c, 1e-9);
    ASSERT_EQ(e.crystal.numBasisAtoms, 3);
    const TAtom* si = AtomOf(e.crystal, 14);
    ASSERT_TRUE(si);
    EXPECT_NEAR(si->x, e.x, 1e-7);
    EXPECT_NEAR(si->y, e.y, 1e-7);
    EXPECT_NEAR(si->z, e.z, 1e-7);
    EXPECT_EQ(e.crystal.spaceGroup, 1);
    EXPECT_EQ(e.crystal.numCellAtoms, 3);
    EXPECT_TRUE(e.crystal.modified);
    EXPECT_TRUE(e.crystal.disRotMatrix == TMatrix());
  }
  EXPECT_STREQ(fromInterface.name, "Crystal from Cu/Al");
  EXPECT_STREQ(fromSection.name, "Crystal from slab");
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::Question).empty());  // nothing hidden, nothing asked
}

TEST(CrystalFromView, HiddenAtomsJoinOnlyWhenTheUserSaysYes) {
  // The hidden atom lies outside the box of the shown ones; cut and empty atoms
  // never join.
  std::vector<ViewAtom> atoms = kSpan;
  // Only x = 12 lies beyond the shown span of 0 to 10; y and z are inside it, so just one
  // coordinate can leave the cell.
  atoms.push_back({26, 12, 3, 2, kDrawHidden});
  atoms.push_back({29, 5, 5, 1, kDrawCut});
  // Its drawing state is normal, so only the zero occupancy can keep it out.
  atoms.push_back({47, 5, 5, 1, kDrawNormal, 0.0});
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes);
    auto section = MakeView<TCrossSection>("slab", atoms);
    auto interface = MakeView<TInterface>("i", atoms);
    ScriptedMessages().clear();
    // One answer for each of the two constructors below; the same value twice makes their order
    // irrelevant.
    ScriptedMessages().questionAnswers = {yes, yes};
    TCrystal fromSection(section.get());
    TCrystal fromInterface(interface.get());
    const std::vector<QString> asked = ScriptedMessages().texts(TUserMessageKind::Question);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "There are Hidden Atoms. Include in the Unit Cell?");
    for (const TCrystal* c : {&fromSection, &fromInterface}) {
      EXPECT_EQ(c->numBasisAtoms, yes ? 4 : 3);
      EXPECT_DOUBLE_EQ(c->a, c == &fromSection ? 11 : 12);  // the hidden atom does not widen the box
      EXPECT_FALSE(AtomOf(*c, 29));
      EXPECT_FALSE(AtomOf(*c, 47));
    }
    if (yes) {
      // Beyond the box: a cross-section keeps x > 1, an interface folds it back.
      EXPECT_NEAR(AtomOf(fromSection, 26)->x, 12.5 / 11, 1e-7);
      // With the 1 A margin the atom sits at 13/12 = 1.083 of the cell, which folds back to 0.083.
      EXPECT_NEAR(AtomOf(fromInterface, 26)->x, 13.0 / 12 - 1, 1e-7);
      EXPECT_EQ(AtomOf(fromSection, 26)->drawingState, kDrawNormal);
    }
  }
}

TEST(CrystalFromView, OnlyACrossSectionHandsOverItsBonds) {
  auto section = MakeView<TCrossSection>("slab", kSpan);
  auto interface = MakeView<TInterface>("i", kSpan);
  // Both views get the same bond and the same flag, so the missing bonds of the second crystal can
  // only come from its kind.
  for (TCrystalViewSource* view : {static_cast<TCrystalViewSource*>(section.get()),
                                   static_cast<TCrystalViewSource*>(interface.get())}) {
    auto bond = new TBondData();
    bond->maximumDistance = 1.9f;
    view->bondList.AddBond(bond);
    view->bondsCreated = true;
  }
  TCrystal fromSection(section.get());
  TCrystal fromInterface(interface.get());
  EXPECT_TRUE(fromSection.bondsCreated);
  ASSERT_EQ(fromSection.bondList.GetNumberOfBonds(), 1);
  EXPECT_FLOAT_EQ(fromSection.bondList.GetBond(0)->maximumDistance, 1.9f);
  EXPECT_NE(fromSection.bondList.GetBond(0), section->bondList.GetBond(0));  // a copy
  EXPECT_FALSE(fromInterface.bondsCreated);
  EXPECT_EQ(fromInterface.bondList.GetNumberOfBonds(), 0);
}

TEST(CrystalFromView, ASourceNamedDnaGivesADnaCrystalWithoutOutline) {
  // The letters stand in lower case in the middle of the name, so neither an exact match nor one
  // on capitals alone would pass.
  auto section = MakeView<TCrossSection>("b-dna helix", kSpan);
  TCrystal crystal(section.get());
  EXPECT_STREQ(crystal.name, "Crystal from b-dna helix");
  EXPECT_TRUE(crystal.isDNA);
  EXPECT_FALSE(crystal.drawUnitCellOutline);
}

TEST(CrystalFromView, AViewWithoutVisibleAtomsGivesAnEmptyCrystalWithAValidCell) {
  // The only atom is cut, so the box has no extent and the margins alone remain: 0 + 2 x 1 = 2 A
  // per edge, not the zero that would leave the cell without volume.
  auto interface = MakeView<TInterface>("empty", {{14, 3, 3, 3, kDrawCut}});
  TCrystal crystal(interface.get());
  EXPECT_EQ(crystal.numBasisAtoms, 0);
  EXPECT_EQ(crystal.numCellAtoms, 0);
  EXPECT_DOUBLE_EQ(crystal.a, 2);
  EXPECT_DOUBLE_EQ(crystal.c, 2);
}

}  // namespace

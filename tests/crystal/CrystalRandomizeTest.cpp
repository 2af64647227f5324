// Random displacements of crystal atoms under a fixed seed: lengths equal to
// the amplitude, the same seed giving the same moves, the selection side and
// the minimum-distance rule with its failure count.

#include <gtest/gtest.h>

#include <QRectF>
#include <cmath>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "crystal/TSelectionArea.h"
#include "crystal/TSelectionVolume.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// With 10 A edges and right angles, a fraction of 0.1 is 1 A, which keeps the distances in the
// tests easy to follow.
const Cell kBox{10, 10, 10, 90, 90, 90};

// An axis-aligned box in Cartesian Angstrom.
class BoxVolume : public TSelectionVolume {
 public:
  BoxVolume(double lo, double hi) : lo_(lo), hi_(hi) {}
  // The point is compared in Cartesian Angstrom, with the bounds themselves counted as inside; the
  // flag is ignored.
  bool IsInside(FPoint3D& p, bool) override {
    return p.x >= lo_ && p.x <= hi_ && p.y >= lo_ && p.y <= hi_ && p.z >= lo_ && p.z <= hi_;
  }
  const TVolume* BoundingVolume() const override { return nullptr; }

 private:
  double lo_, hi_;
};

double CartesianShift(TCrystal& crystal, const TAtom& before, const TAtom& after) {
  auto w = [](double d) { return d - std::round(d); };
  TVector d(w(after.x - before.x), w(after.y - before.y), w(after.z - before.z), 0);
  crystal.ConvertFromRelativeABCCoordinatesToXYZCoordinates(d);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Copies are returned because randomizing changes the crystal's own basis atoms, and the tests
// need the positions from before.
std::vector<TAtom> Basis(const TCrystal& crystal) {
  return std::vector<TAtom>(crystal.basisAtoms.get(), crystal.basisAtoms.get() + crystal.numBasisAtoms);
}

TEST(RandomizeWholeCrystal, EveryBasisAtomMovesByTheAmplitudeRepeatably) {
  std::vector<std::vector<TAtom>> runs;
  for (int run = 0; run < 2; ++run) {
    // Seeding inside the loop starts both runs from the same generator state; seeding once before
    // it would give the second run different moves.
    Random::setSeedForTesting(20261214);
    auto crystal = MakeCrystal(kBox, 1, {{29, 0.5, 0.5, 0.5}, {8, 0.2, 0.3, 0.4}, {26, 0.7, 0.6, 0.9}});
    const auto before = Basis(*crystal);
    RandomizeData data;
    data.amplitude = 0.35f;
    crystal->RandomizeAtoms(data, true);
    ASSERT_EQ(crystal->numBasisAtoms, 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(CartesianShift(*crystal, before[i], crystal->basisAtoms[i]), 0.35, 1e-5) << i;
    EXPECT_TRUE(crystal->modified);
    // The drawn atoms follow the moved cell.
    EXPECT_EQ(crystal->numAtoms, 3);
    // Screen atoms carry their own coordinates, so they must be refreshed after the move;
    // viewIndex leads back to the view atom each one was made from.
    for (int i = 0; i < crystal->screenAtomCount; ++i) {
      const SAtom& s = crystal->screenAtoms[i];
      EXPECT_NEAR(s.atom.x, crystal->viewAtoms[s.viewIndex].x, 1e-6);
    }
    runs.push_back(Basis(*crystal));
  }
  // The comparison is exact, as the same seed must give the same numbers to the last bit.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runs[0][i].x, runs[1][i].x);
    EXPECT_EQ(runs[0][i].z, runs[1][i].z);
  }
}

TEST(RandomizeWholeCrystal, SymmetricCrystalBecomesItsP1CellFirst) {
  Random::setSeedForTesting(7);
  auto crystal = MakeCrystal({3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  // An untouched twin keeps the original fcc sites for comparison after the first crystal has
  // moved.
  auto reference = MakeCrystal({3.61, 3.61, 3.61, 90, 90, 90}, 225, {{29, 0, 0, 0}});
  RandomizeData data;
  data.amplitude = 0.2f;
  crystal->RandomizeAtoms(data, false);
  EXPECT_EQ(crystal->spaceGroup, 1);
  // The single site at the origin expands to the four atoms of the face-centred cell, which must
  // all be basis atoms once the group is P1.
  ASSERT_EQ(crystal->numBasisAtoms, 4);
  // Each moved atom lies 0.2 A from one fcc site.
  for (int i = 0; i < 4; ++i) {
    // Searching for the nearest site avoids relying on the order of the expanded atoms. Sites are
    // 3.61 / sqrt 2 = 2.55 A apart, so a 0.2 A move cannot bring an atom closer to the wrong one.
    double best = 1e9;
    for (int k = 0; k < reference->numAtoms; ++k)
      best = std::min(best, CartesianShift(*crystal, reference->viewAtoms[k], crystal->basisAtoms[i]));
    EXPECT_NEAR(best, 0.2, 1e-5) << i;
  }
}

TEST(RandomizeInVolume, OnlyAtomsOnTheChosenSideMove) {
  struct Case {
    bool inside;
    bool firstMoves, secondMoves;
  };
  // The atoms sit at 2.5 A and 7.5 A on each axis, so the 1 to 4 A box holds only the first.
  // Clearing the inside flag must swap which one moves.
  const Case cases[] = {{true, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    Random::setSeedForTesting(99);
    ScriptedMessages().clear();
    // One atom inside the box 1..4 A, one far outside it.
    auto crystal = MakeCrystal(kBox, 1, {{29, 0.25, 0.25, 0.25}, {29, 0.75, 0.75, 0.75}});
    const auto before = Basis(*crystal);
    BoxVolume box(1.0, 4.0);
    RandomizeData data;
    data.amplitude = 0.5f;
    data.inside = c.inside;
    crystal->RandomizeAtomsInVolume(data, &box);
    // A moved atom travels the full 0.5 A, so 0.49 separates it from one that stayed, with room
    // for rounding.
    EXPECT_EQ(CartesianShift(*crystal, before[0], crystal->basisAtoms[0]) > 0.49, c.firstMoves);
    EXPECT_EQ(CartesianShift(*crystal, before[1], crystal->basisAtoms[1]) > 0.49, c.secondMoves);
    EXPECT_TRUE(ScriptedMessages().log.isEmpty());
  }
}

TEST(RandomizeInVolume, ImpossibleDistanceCountsOneFailurePerAtom) {
  struct Case {
    int attempts;
    const char* line;
  };
  // The count is one with three attempts and also with none, so it counts atoms that could not be
  // placed, not tries.
  const Case cases[] = {
      {3, "There were 1 failures to place atoms at required distance in 3 attempts\n"},
      {0, "There were 1 failures to place atoms at required distance in 0 attempts\n"},
  };
  for (const Case& c : cases) {
    Random::setSeedForTesting(5);
    ScriptedMessages().clear();
    // Two atoms 1.5 A apart; 0.2 A moves can never put them 5 A apart.
    auto crystal = MakeCrystal(kBox, 1, {{29, 0.5, 0.5, 0.5}, {29, 0.65, 0.5, 0.5}});
    // This box holds both atoms wherever they move, leaving the distance rule as the only reason
    // for a failure.
    BoxVolume all(-100, 100);
    RandomizeData data;
    data.amplitude = 0.2f;
    // Two opposite 0.2 A moves widen the 1.5 A gap to 1.9 A at most, far short of 5 A.
    data.minimumDistance = 5.0f;
    data.maxAttempts = c.attempts;
    crystal->RandomizeAtomsInVolume(data, &all);
    EXPECT_EQ(ScriptedMessages().log, QString(c.line));
  }
}

TEST(RandomizeInVolume, WithoutAVolumeNothingMoves) {
  auto crystal = MakeCrystal(kBox, 1, {{29, 0.5, 0.5, 0.5}});
  RandomizeData data;
  crystal->RandomizeAtomsInVolume(data, nullptr);
  // The cast selects the overload for a 3D selection; a bare nullptr would fit both pointer
  // overloads.
  crystal->RandomizeAtoms(data, static_cast<T3DSelection*>(nullptr));
  EXPECT_DOUBLE_EQ(crystal->basisAtoms[0].x, 0.5);
}

// A rectangle of view pixels.
class PixelRect : public TSelectionArea {
 public:
  explicit PixelRect(QRectF r) : r_(r) {}
  bool IsInside(QPointF& p, bool convert) override {
    // The flag is accumulated, so a single call asking for conversion stays visible to the test
    // afterwards.
    converted |= convert;
    return r_.contains(p);
  }
  bool converted = false;

 private:
  QRectF r_;
};

// Two copper atoms of a 10 A P1 cell seen down c, one in the left half of the
// picture and one in the right; the selection is the left half.
struct AreaScene {
  std::unique_ptr<TCrystal> crystal = MakeCrystal(kBox, 1, {{29, 0.25, 0.5, 0.5}, {29, 0.75, 0.5, 0.5}});
  QRect view{0, 0, 400, 400};
  AreaScene() {
    // The display rectangle is set before the update so that the screen positions refer to this
    // 400 pixel view, whose middle is at x = 200.
    crystal->SetDisplayRect(view);
    crystal->UpdateViewAtoms();
  }
  QRectF LeftHalf() const { return QRectF(0, 0, 200, 400); }
  // Which basis atom sits left on screen (the screen order is by depth).
  int LeftAtom() const {
    const SAtom& s = crystal->screenAtoms[0];
    const bool firstLeft = s.screenX < 200;
    // Two yes or no facts settle it: whether the first screen atom is basis atom 0, and whether it
    // is on the left. If it is basis atom 1 and on the right, both are false, they agree, and atom
    // 0 is the left one.
    return (crystal->viewAtoms[s.viewIndex].basisIndex == 0) == firstLeft ? 0 : 1;
  }
};

TEST(RandomizeInArea, OnlyAtomsOnTheChosenSideOfTheDrawnSelectionMove) {
  for (bool inside : {true, false}) {
    Random::setSeedForTesting(4242);
    ScriptedMessages().clear();
    AreaScene scene;
    ASSERT_EQ(scene.crystal->screenAtomCount, 2);
    const int left = scene.LeftAtom();
    const auto before = Basis(*scene.crystal);
    PixelRect area(scene.LeftHalf());
    RandomizeData data;
    data.amplitude = 0.3f;
    data.inside = inside;
    scene.crystal->RandomizeAtomsInArea(data, &area);
    EXPECT_FALSE(area.converted);  // screen positions, as drawn
    const double moved[2] = {CartesianShift(*scene.crystal, before[0], scene.crystal->basisAtoms[0]),
                             CartesianShift(*scene.crystal, before[1], scene.crystal->basisAtoms[1])};
    // The moving atom goes exactly the amplitude (single precision), the other stays.
    EXPECT_NEAR(moved[left], inside ? 0.3 : 0.0, 1e-5) << inside;
    // With two atoms, 1 - left is the index of the other one, which must move exactly when the
    // left one does not.
    EXPECT_NEAR(moved[1 - left], inside ? 0.0 : 0.3, 1e-5) << inside;
    EXPECT_TRUE(scene.crystal->modified);
    EXPECT_TRUE(ScriptedMessages().log.isEmpty());
  }
}

TEST(RandomizeInArea, SameSeedSameMovesAndTheDistanceRule) {
  std::vector<TAtom> runs[2];
  for (auto& run : runs) {
    Random::setSeedForTesting(77);
    AreaScene scene;
    // The rectangle reaches far beyond the 400 pixel view, so both atoms are selected.
    PixelRect all(QRectF(-1000, -1000, 3000, 3000));
    RandomizeData data;
    data.amplitude = 0.4f;
    scene.crystal->RandomizeAtomsInArea(data, &all);
    run = Basis(*scene.crystal);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(runs[0][i].x, runs[1][i].x) << i;
    EXPECT_EQ(runs[0][i].y, runs[1][i].y) << i;
  }
  // 5 A apart, 0.1 A moves: a 6 A minimum can never hold for the second atom.
  Random::setSeedForTesting(78);
  ScriptedMessages().clear();
  AreaScene scene;
  PixelRect all(QRectF(-1000, -1000, 3000, 3000));
  RandomizeData data;
  data.amplitude = 0.1f;
  // Moves of 0.1 A each can stretch the 5 A gap to 5.2 A at most, so every try for the second atom
  // falls short of 6 A.
  data.minimumDistance = 6.0f;
  data.maxAttempts = 4;
  scene.crystal->RandomizeAtomsInArea(data, &all);
  EXPECT_EQ(ScriptedMessages().log,
            QString("There were 1 failures to place atoms at required distance in 4 attempts\n"));
}

TEST(RandomizeInArea, WindowSelectionsReachTheCrystalThroughTheInstalledConversion) {
  Random::setSeedForTesting(3);
  AreaScene scene;
  const auto before = Basis(*scene.crystal);
  RandomizeData data;
  // Nothing installed, or no selection: nothing moves.
  SetSelectionAreaOf(nullptr);
  scene.crystal->RandomizeAtoms(data, reinterpret_cast<TSelection*>(&scene));
  // The lambda below captures nothing, so it can name this rectangle only because it is static.
  static PixelRect everywhere(QRectF(-1000, -1000, 3000, 3000));
  SetSelectionAreaOf([](TSelection*) -> TSelectionArea* { return &everywhere; });
  // Here the conversion is installed but the selection is null, the reverse of the call above. The
  // check that follows covers both calls.
  scene.crystal->RandomizeAtoms(data, static_cast<TSelection*>(nullptr));
  EXPECT_EQ(CartesianShift(*scene.crystal, before[0], scene.crystal->basisAtoms[0]), 0.0);
  // The installed conversion ignores its argument, so the address of the scene serves only as a
  // selection pointer that is not null.
  scene.crystal->RandomizeAtoms(data, reinterpret_cast<TSelection*>(&scene));
  EXPECT_NEAR(CartesianShift(*scene.crystal, before[0], scene.crystal->basisAtoms[0]), data.amplitude, 1e-5);
  // The conversion is shared by the whole program and would outlast this test, so it is removed
  // before other tests run.
  SetSelectionAreaOf(nullptr);
}

}  // namespace

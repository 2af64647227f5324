// The reflection table of a reciprocal lattice: bounds and indexing, zone
// tests, the limits on g-max, ownership of the crystal and copies.

#include <gtest/gtest.h>

#include <cmath>

#include "crystal/TMicroscope.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/RecipLatticeTestSupport.h"

using namespace difftest;

namespace {

// Builds small crystals with the support header's makers, constructs a lattice from each, and
// compares the fields that construction filled with values worked out from the cell. The table
// also comes from ReCalculate, which reads mMaxGVector, so a test sets that field first and then
// calls it. The lattice refers to the crystal by pointer and the test's unique_ptr keeps it alive,
// except where the third constructor argument is true and the lattice deletes it. Messages gather
// in the shared ScriptedMessages(), so tests that count them clear it before the step they check.
TEST(RecipLattice, AluminiumCellGivesBoundsNineAndNineteenCubedEntries) {
  auto al = Fcc(13, 4.05);
  TRecipLattice lattice(al.get(), kSADPattern);
  EXPECT_NEAR(lattice.mAStar, 1 / 4.05, 1e-6);
  EXPECT_FLOAT_EQ(lattice.mMaxGVector, 2.0f);
  // The bound is int(g-max / a* + 1): 2 x 4.05 + 1 = 9.1, cut to 9, so an index runs from -9 to 9
  // and takes 19 values.
  EXPECT_EQ(lattice.mHMax, 9);
  EXPECT_EQ(lattice.mKMax, 9);
  EXPECT_EQ(lattice.mLMax, 9);
  EXPECT_EQ(lattice.mReflectionCount, 19L * 19 * 19);
  // (0, 0, 0) is the middle entry; h runs fastest.
  EXPECT_EQ(&lattice.reflection(0, 0, 0), &lattice.mReflections[(19L * 19 * 19) / 2]);
  EXPECT_EQ(&lattice.reflection(1, 0, 0) - &lattice.reflection(0, 0, 0), 1);
  EXPECT_EQ(&lattice.reflection(0, 1, 0) - &lattice.reflection(0, 0, 0), 19);
  EXPECT_EQ(&lattice.reflection(0, 0, 1) - &lattice.reflection(0, 0, 0), 19 * 19);
  // Every entry carries its own indices; those past g-max have no potential.
  for (long i = 0; i < lattice.mReflectionCount; ++i) {
    const TReflection& r = lattice.mReflections[i];
    ASSERT_EQ(&lattice.reflection(r.h, r.k, r.l), &r);
    // The table is a box around a sphere of radius g-max, so its corners lie outside: (9, 9, 9)
    // has g = 9 sqrt(3) / 4.05, about 3.85. The small margin keeps float rounding at the limit
    // from counting as past it.
    if (std::sqrt(r.g2) > 2.0f + 1e-5f) ASSERT_EQ(r.vg, 0.0f) << r.h << r.k << r.l;
  }
}

TEST(RecipLattice, ReciprocalCellOfAHexagonalCrystal) {
  auto mg = Magnesium();
  TRecipLattice lattice(mg.get(), kSADPattern);
  // a* = 2 / (a sqrt 3), c* = 1 / c, gamma* = 60 degrees.
  EXPECT_NEAR(lattice.mAStar, 2 / (3.2094 * std::sqrt(3.0)), 1e-5);
  EXPECT_NEAR(lattice.mCStar, 1 / 5.2108, 1e-6);
  EXPECT_NEAR(lattice.mCosGammaStar, 0.5, 1e-6);
  // The factor sqrt(3) / 2 is sin 120 degrees, which makes the cell about 46.48 cubic Angstrom.
  EXPECT_NEAR(lattice.mCellVolume, 3.2094 * 3.2094 * 5.2108 * std::sqrt(3.0) / 2, 1e-3);
  // d(100) = a sqrt(3) / 2.
  EXPECT_NEAR(1 / lattice.reflection(1, 0, 0).g, 3.2094 * std::sqrt(3.0) / 2, 1e-4);
}

TEST(RecipLattice, ZoneMembershipAndLaueZones) {
  auto cu = Fcc(29, 3.6149);
  TRecipLattice lattice(cu.get(), kSADPattern);
  // The one-argument InZone reads this field, while the overload below gets its axis from the
  // caller. Both test h u + k v + l w = 0: (1, -1, 0) gives 1 - 1 = 0 and is in, (1, 1, 1) gives 2
  // and is out.
  lattice.mZoneAxis = TVector(1, 1, 0);
  EXPECT_TRUE(lattice.InZone(lattice.reflection(1, -1, 0)));
  EXPECT_FALSE(lattice.InZone(lattice.reflection(1, 1, 1)));
  EXPECT_TRUE(lattice.InZone(TVector(1, 1, 0), lattice.reflection(-2, 2, 4)));
  EXPECT_FALSE(lattice.InZone(TVector(1, 1, 0), lattice.reflection(1, 0, 0)));
  EXPECT_EQ(lattice.LaueZoneIndex(TVector(1, 1, 0), lattice.reflection(1, 1, 1)), 2);
  // The index is that same sum with its sign kept: -1 - 2 + 0 = -3.
  EXPECT_EQ(lattice.LaueZoneIndex(TVector(1, 1, 0), lattice.reflection(-1, -2, 0)), -3);
}

TEST(RecipLattice, TypeDefaults) {
  auto cu = Fcc(29, 3.6149);
  struct Case {
    DiffractionPatternType type;
    const char* name;
    float gMax;
    bool kikuchi, holz, zoneLabel;
  };
  for (const Case& c : {Case{kSADPattern, "SAD Pattern", 2.0f, true, false, true},
                        Case{kRingPattern, "Ring Pattern", 1.5f, false, false, false},
                        Case{kKCBEDPattern, "Kinematical CBED Pattern", 4.0f, false, true, true}}) {
    // With false the crystal still belongs to cu, so a pass can destroy its lattice and the next
    // can use the same crystal.
    TRecipLattice lattice(cu.get(), c.type, false);
    EXPECT_STREQ(lattice.mName, c.name);
    EXPECT_FLOAT_EQ(lattice.mMaxGVector, c.gMax);
    EXPECT_EQ(lattice.mDrawKikuchiLines, c.kikuchi) << c.name;
    EXPECT_EQ(lattice.mDrawHOLZLines, c.holz) << c.name;
    EXPECT_EQ(lattice.mShowZoneAxis, c.zoneLabel) << c.name;
    EXPECT_EQ(lattice.mIsRingPattern, c.type == kRingPattern);
    EXPECT_EQ(lattice.objectType, FourCC("diff"));
    // What the clipboard's Paste label reads through the object base.
    EXPECT_EQ(static_cast<TObject&>(lattice).DiffractionPatternKind(), int(c.type));
    EXPECT_TRUE(lattice.complete);
  }
}

TEST(RecipLattice, MicroscopeGivesWavelengthAndConvergence) {
  auto cu = Fcc(29, 3.6149);
  TMicroscope microscope;
  TRecipLattice sad(cu.get(), kSADPattern, false), cbed(cu.get(), kKCBEDPattern, false);
  sad.SetMicroscope(&microscope);
  cbed.SetMicroscope(&microscope);
  EXPECT_NEAR(sad.mWavelength, 0.0196875, 1e-7);  // 300 kV
  EXPECT_FLOAT_EQ(sad.mVoltage, 300.0f);
  EXPECT_FLOAT_EQ(sad.mDiskRadius, 0.3f);  // spot patterns keep their spot scale
  EXPECT_NEAR(cbed.mDiskRadius, 0.15f, 1e-6);
}

TEST(RecipLattice, GMaxThatIsNotPositiveOrTooLargeIsRefusedAndTheTableKept) {
  auto si = Silicon();
  TRecipLattice lattice(si.get(), kSADPattern);
  const TReflection* table = lattice.mReflections.get();
  const long count = lattice.mReflectionCount;
  // NaN needs a case of its own because a test such as g <= 0 is false for it. At 40 the silicon
  // bounds would be int(40 x 5.431 + 1) = 218, which means 437 cubed, or about 83 million entries.
  for (float refused : {0.0f, -1.0f, NAN, 40.0f}) {
    SCOPED_TRACE(refused);
    ScriptedMessages().clear();
    lattice.mMaxGVector = refused;
    EXPECT_FALSE(lattice.ReCalculate());
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    // A refusal puts back the g-max that the kept table was built with, so field and table still
    // agree and the next pass starts from a valid state.
    EXPECT_FLOAT_EQ(lattice.mMaxGVector, 2.0f);
    EXPECT_EQ(lattice.mReflections.get(), table);
    EXPECT_EQ(lattice.mReflectionCount, count);
  }
  lattice.mMaxGVector = 1.0f;
  EXPECT_TRUE(lattice.ReCalculate());
  // The new bound is int(5.431 + 1) = 6, and (1, 1, 1), with g of about 0.32, is still inside the
  // smaller limit.
  EXPECT_EQ(lattice.mHMax, static_cast<int>(1.0f / lattice.mAStar + 1));
  EXPECT_GT(lattice.reflection(1, 1, 1).vg, 5.0f);
}

TEST(RecipLattice, AFirstTableTooLargeShrinksGMaxWithAMessage) {
  // A 60 A cell at the CBED default of 4 1/A would need (2 x 241 + 1)^3 entries.
  auto big = crystaltest::MakeCrystal(Cubic(60.0), 1, {{6, 0.1, 0.2, 0.3, 0}});
  ScriptedMessages().clear();
  // Construction has no earlier table to fall back on, so where ReCalculate would refuse, it
  // lowers g-max to a value whose table fits.
  TRecipLattice lattice(big.get(), kKCBEDPattern, false);
  EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_LT(lattice.mMaxGVector, 4.0f);
  EXPECT_LE(lattice.mReflectionCount, TRecipLattice::kMaxReflections);
  EXPECT_EQ(lattice.mReflectionCount, (2L * lattice.mHMax + 1) * (2L * lattice.mKMax + 1) * (2L * lattice.mLMax + 1));
}

TEST(RecipLattice, ProgressGoesToTheStatusLineEndingAtOneHundredPercent) {
  auto si = Silicon();  // 8 atoms, bounds 11: well above the threshold
  ScriptedMessages().clear();
  TRecipLattice lattice(si.get(), kSADPattern);
  const auto status = ScriptedMessages().texts(TUserMessageKind::Status);
  // Stops the test when there are too few texts, since the next check indexes back from the end.
  ASSERT_GE(status.size(), 3u);
  EXPECT_EQ(status[status.size() - 2], "Calc. Struct. Factors 100%");
  EXPECT_EQ(status.back(), "");
}

TEST(RecipLattice, ACopyOutlivesItsSourceAndItsCrystal) {
  auto si = Silicon();
  // The lattice gets a separate crystal because true makes it delete the one it is given; with
  // si.get() itself, si would free it a second time.
  auto* source = new TRecipLattice(new TCrystal(si.get()), kSADPattern, true);
  source->SetName("Pattern of silicon");
  source->SetSpotPatternZoneAxis(TVector(0, 1, 1));
  source->SetInfo("note");
  const float v111 = source->reflection(1, 1, 1).vg;
  std::unique_ptr<TObject> copy(source->Copy());
  delete source;  // deletes its crystal too
  auto* lattice = dynamic_cast<TRecipLattice*>(copy.get());
  ASSERT_NE(lattice, nullptr);
  EXPECT_STREQ(lattice->mName, "Pattern of silicon");
  // Compared before ReCalculate replaces the table, so this checks the copied entries and the
  // later comparison checks the crystal behind them.
  EXPECT_FLOAT_EQ(lattice->reflection(1, 1, 1).vg, v111);
  EXPECT_EQ(lattice->mZoneAxis, TVector(0, 1, 1));
  ASSERT_NE(lattice->info, nullptr);
  EXPECT_STREQ(lattice->info->text, "note");
  // Its own crystal copy is alive: the table can be rebuilt from it.
  EXPECT_TRUE(lattice->ReCalculate());
  EXPECT_NEAR(lattice->reflection(1, 1, 1).vg, v111, 1e-4f);
}

TEST(RecipLattice, RingPatternCopyKeepsItsRingFlagsAndName) {
  auto cu = Fcc(29, 3.6149);
  TRecipLattice rings(cu.get(), kRingPattern);
  TRecipLattice copy(&rings);
  EXPECT_TRUE(copy.mIsRingPattern);
  EXPECT_STREQ(copy.mName, "Ring Pattern");
  EXPECT_NE(copy.mCrystal, cu.get());
}

TEST(RecipLattice, ALatticeOfAnotherCrystalComputesItsOwnTable) {
  auto cu = Fcc(29, 3.6149);
  auto al = Fcc(13, 4.0495);
  TRecipLattice copper(cu.get(), kSADPattern);
  TRecipLattice aluminium(al.get(), &copper);
  EXPECT_STREQ(aluminium.mName, "");
  // Aluminium's 111 value is 8.45 A and copper's 11.53 A, so entries taken over from the copper
  // lattice would miss by far more than the tolerance.
  EXPECT_NEAR(StructureFactor(aluminium, 1, 1, 1), 8.45, 0.05);
}

TEST(RecipLattice, TheCrystalDeletesItsLatticeViewThroughTheAttachment) {
  auto cu = Fcc(29, 3.6149);
  // The crystal owns this lattice while the lattice points back at the crystal. If the lattice
  // deleted its crystal, the reset below would destroy the object whose member is being reset, and
  // cu would free it again.
  cu->recipLattice.reset(new TRecipLattice(cu.get(), kSADPattern));
  cu->recipLattice.reset();  // a view never deletes the window's crystal
  EXPECT_EQ(cu->numBasisAtoms, 1);
}

}  // namespace

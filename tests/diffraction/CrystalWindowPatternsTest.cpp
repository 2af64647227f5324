// The crystal window's pattern command on the lattice: orientation, microscope,
// CBED flags, title, and what happens without the pattern windows.

#include <gtest/gtest.h>

#include "diffraction/CrystalWindowPatterns.h"
#include "diffraction/TRecipLattice.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

// Pattern windows that record what they were given and own the lattices.
class FakeDialogs : public TDiffractionDialogs {
 public:
  void DisplayPattern(TRecipLattice* lattice) override { shown.emplace_back(lattice); }
  bool EditPattern(TRecipLattice& lattice, QWidget*) override {
    edited = &lattice;
    return answer;
  }
  void EditLatticeOptions(TRecipLattice&, QWidget*, const QString&) override {}
  std::vector<std::unique_ptr<TRecipLattice>> shown;
  TRecipLattice* edited = nullptr;
  bool answer = true;  // OK
};

struct DialogsInstalled {
  explicit DialogsInstalled(TDiffractionDialogs* d) : previous(GetDiffractionDialogs()) { SetDiffractionDialogs(d); }
  ~DialogsInstalled() { SetDiffractionDialogs(previous); }
  TDiffractionDialogs* previous;
};

TEST(CrystalWindowPatterns, EachKindIsOrientedTitledAndShown) {
  struct Case {
    int kind;
    bool zoneSet;  // [001]
    bool kikuchi;  // turned on for the convergent-beam pattern
  };
  for (const Case& c : {Case{kSADPattern, true, false}, Case{kRingPattern, false, false},
                        Case{kKCBEDPattern, true, true}}) {
    FakeDialogs dialogs;
    DialogsInstalled installed(&dialogs);
    TCrystal* copy = patterntest::Silicon();
    ASSERT_TRUE(OpenCrystalDiffractionPattern(copy, c.kind, nullptr, QStringLiteral("SAD Pattern of Si")));
    ASSERT_EQ(dialogs.shown.size(), 1u) << c.kind;
    TRecipLattice* lattice = dialogs.shown[0].get();
    EXPECT_EQ(dialogs.edited, lattice) << "the options dialog runs on the lattice that is shown";
    EXPECT_EQ(lattice->mCrystal, copy);
    EXPECT_TRUE(lattice->mOwnsCrystal);
    EXPECT_EQ(int(lattice->mPatternType), c.kind);
    EXPECT_STREQ(lattice->mName, "SAD Pattern of Si");
    if (c.kikuchi) {
      EXPECT_TRUE(lattice->mDrawKikuchiLines);
      EXPECT_TRUE(lattice->mIndexDiffractionSpots);
    }
    if (c.zoneSet) {
      EXPECT_DOUBLE_EQ(lattice->mZoneAxis.x, 0);
      EXPECT_DOUBLE_EQ(lattice->mZoneAxis.y, 0);
      EXPECT_DOUBLE_EQ(lattice->mZoneAxis.z, 1);
    }
    // Every kind takes the crystal's microscope, here the default one at
    // 300 kV: lambda = 0.01969 A (the ring pattern too, not 200 kV).
    EXPECT_NEAR(lattice->mWavelength, 0.01969, 1e-5) << c.kind;
    EXPECT_FLOAT_EQ(lattice->mVoltage, 300.0f) << c.kind;
  }
}

TEST(CrystalWindowPatterns, CancelOpensNothingAndTheCopyGoes) {
  FakeDialogs dialogs;
  dialogs.answer = false;
  DialogsInstalled installed(&dialogs);
  // ASan reports the lattice or the copy if either were left behind.
  for (int kind : {kSADPattern, kRingPattern, kKCBEDPattern}) {
    dialogs.edited = nullptr;
    EXPECT_FALSE(OpenCrystalDiffractionPattern(patterntest::Silicon(), kind, nullptr, QStringLiteral("x"))) << kind;
    EXPECT_NE(dialogs.edited, nullptr) << "the dialog ran";
    EXPECT_TRUE(dialogs.shown.empty()) << kind;
  }
}

TEST(CrystalWindowPatterns, WithoutPatternWindowsNothingOpensAndTheCopyGoes) {
  DialogsInstalled installed(nullptr);
  // ASan reports the copy if it were left behind.
  EXPECT_FALSE(OpenCrystalDiffractionPattern(patterntest::Silicon(), kSADPattern, nullptr, QStringLiteral("x")));
  EXPECT_FALSE(OpenCrystalDiffractionPattern(nullptr, kSADPattern, nullptr, QStringLiteral("x")));
}

}  // namespace

// Structure factors against published kinematical values: |F| (A per cell,
// B = 0) of the reflections of Si, Cu, Al and GaAs, mean inner potentials,
// Debye-Waller damping, systematic absences, the electron scattering factor
// near g = 0, and atoms or resources without scattering factors.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/common/TestSupport.h"
#include "tests/diffraction/RecipLatticeTestSupport.h"

using namespace difftest;

namespace {

struct Reflection {
  int h, k, l;
  double d;  // A
  double F;  // A per cell
};

struct Material {
  const char* name;
  std::unique_ptr<TCrystal> (*make)();
  std::vector<Reflection> reflections;
};

std::unique_ptr<TCrystal> MakeSi() { return Silicon(); }
std::unique_ptr<TCrystal> MakeCu() { return Fcc(29, 3.6149); }
std::unique_ptr<TCrystal> MakeAl() { return Fcc(13, 4.0495); }

TEST(StructureFactors, PublishedKinematicalValuesWithinHalfAPercent) {
  const std::vector<Material> materials = {
      {"Si", MakeSi, {{1, 1, 1, 3.1356, 18.43}, {2, 2, 0, 1.9201, 14.91}, {3, 1, 1, 1.6375, 8.46}, {4, 0, 0, 1.3578, 9.16}}},
      {"Cu", MakeCu, {{1, 1, 1, 2.0871, 11.53}, {2, 0, 0, 1.8075, 10.34}, {2, 2, 0, 1.2781, 7.64}}},
      {"Al", MakeAl, {{1, 1, 1, 2.3380, 8.45}, {2, 0, 0, 2.0248, 7.04}, {2, 2, 0, 1.4317, 4.46}}},
      {"GaAs",
       GalliumArsenide,
       {{1, 1, 1, 3.2639, 26.44}, {2, 0, 0, 2.8266, 1.86}, {2, 2, 0, 1.9987, 25.09}, {2, 2, 2, 1.6320, 0.77},
        {4, 0, 0, 1.4133, 17.70}}},
  };
  for (const Material& m : materials) {
    auto crystal = m.make();
    TRecipLattice lattice(crystal.get(), kSADPattern);
    for (const Reflection& r : m.reflections) {
      SCOPED_TRACE(testing::Message() << m.name << " " << r.h << r.k << r.l);
      const TReflection& e = lattice.reflection(r.h, r.k, r.l);
      EXPECT_NEAR(1.0 / e.g, r.d, 0.0005 * r.d);
      EXPECT_NEAR(StructureFactor(lattice, r.h, r.k, r.l), r.F, 0.005 * r.F);
      // Friedel's law: the same modulus on the other side.
      EXPECT_NEAR(lattice.reflection(-r.h, -r.k, -r.l).vg, e.vg, 1e-4 * e.vg);
    }
  }
}

TEST(StructureFactors, SiliconOneOneOneIsFiveAndAHalfVolts) {
  auto si = Silicon();
  TRecipLattice lattice(si.get(), kSADPattern);
  EXPECT_NEAR(lattice.reflection(1, 1, 1).vg, 5.51, 0.03);
}

TEST(StructureFactors, MeanInnerPotentialsAndTheirPlaceAsLargestValue) {
  struct Case {
    const char* name;
    std::unique_ptr<TCrystal> (*make)();
    double v0;
  };
  for (const Case& c : {Case{"Si", MakeSi, 13.8}, Case{"Cu", MakeCu, 21.5}, Case{"Al", MakeAl, 16.5}}) {
    SCOPED_TRACE(c.name);
    auto crystal = c.make();
    TRecipLattice lattice(crystal.get(), kSADPattern);
    EXPECT_NEAR(lattice.reflection(0, 0, 0).vg, c.v0, 0.01 * c.v0);
    EXPECT_FLOAT_EQ(lattice.mMaxStructureFactor, lattice.reflection(0, 0, 0).vg);
    // A ring pattern's largest value leaves the central beam out.
    TRecipLattice rings(crystal.get(), kRingPattern);
    EXPECT_LT(rings.mMaxStructureFactor, rings.reflection(0, 0, 0).vg);
  }
}

TEST(StructureFactors, DebyeWallerDampsByExpMinusBQuarterGSquared) {
  auto still = Fcc(29, 3.6149, 0.0);
  auto warm = Fcc(29, 3.6149, 0.55);
  TRecipLattice a(still.get(), kSADPattern), b(warm.get(), kSADPattern);
  for (auto hkl : {std::array<int, 3>{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}}) {
    const TReflection& r = a.reflection(hkl[0], hkl[1], hkl[2]);
    const double expected = r.vg * std::exp(-0.55 * r.g2 / 4);
    EXPECT_NEAR(b.reflection(hkl[0], hkl[1], hkl[2]).vg, expected, 1e-4 * r.vg) << hkl[0] << hkl[1] << hkl[2];
  }
}

TEST(StructureFactors, SystematicAbsences) {
  constexpr float kAbsent = 1e-4f;
  auto si = Silicon();
  auto cu = MakeCu();
  auto fe = Iron();
  auto mg = Magnesium();
  TRecipLattice siL(si.get(), kSADPattern), cuL(cu.get(), kSADPattern), feL(fe.get(), kSADPattern),
      mgL(mg.get(), kSADPattern);
  EXPECT_LT(siL.reflection(2, 0, 0).vg, kAbsent);
  EXPECT_LT(siL.reflection(2, 2, 2).vg, kAbsent);
  EXPECT_GT(siL.reflection(4, 0, 0).vg, 1.0f);
  for (auto hkl : {std::array<int, 3>{1, 0, 0}, {1, 1, 0}, {0, 0, 1}}) EXPECT_LT(cuL.reflection(hkl[0], hkl[1], hkl[2]).vg, kAbsent);
  EXPECT_NEAR(cuL.reflection(0, 0, 2).vg, cuL.reflection(2, 0, 0).vg, 1e-4f);
  // Body-centred: every h + k + l odd vanishes, every even one stays.
  for (int h = -3; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l) {
        const TReflection& r = feL.reflection(h, k, l);
        if (r.g > feL.mMaxGVector) continue;
        if ((h + k + l) % 2 != 0)
          EXPECT_LT(r.vg, kAbsent) << h << k << l;
        else
          EXPECT_GT(r.vg, 0.5f) << h << k << l;
      }
  // hcp: 001 is forbidden by the screw axis, 002 is not.
  EXPECT_LT(mgL.reflection(0, 0, 1).vg, kAbsent);
  EXPECT_GT(mgL.reflection(0, 0, 2).vg, 1.0f);
}

TEST(StructureFactors, ElectronScatteringFactorIsSmoothThroughZero) {
  auto cu = MakeCu();
  TRecipLattice lattice(cu.get(), kSADPattern);
  const int type = cu->basisAtoms[0].atomType - 1;
  const float f0 = lattice.form(0, 29, 0, type);
  // The limit 0.023934 sum a_i b_i of the fit, with no share of the constant.
  const TScatteringFactor& s = lattice.mScatteringFactors[type];
  double sum = 0;
  for (int i = 0; i < 4; ++i) sum += s.a[i] * s.b[i];
  EXPECT_NEAR(f0, 0.023934 * sum, 1e-5);
  // Near g = 0 the factor follows its expansion 0.023934 (sum a_i b_i - s^2
  // sum a_i b_i^2 / 2): no blow-up of the fit's residual (Z - sum a_i - c) / s^2,
  // which would add 60% at g = 0.02 1/A.
  double second = 0;
  for (int i = 0; i < 4; ++i) second += s.a[i] * s.b[i] * s.b[i] / 2;
  for (float g : {0.005f, 0.02f, 0.05f}) {
    const double s2 = g * g / 4.0;
    EXPECT_NEAR(lattice.form(g * g, 29, 0, type), 0.023934 * (sum - s2 * second), 2e-4 * f0) << g;
  }
  // And falls monotonically, staying positive.
  float previous = f0;
  for (float g : {0.001f, 0.02f, 0.1f, 0.5f, 1.0f, 2.0f, 4.0f}) {
    const float f = lattice.form(g * g, 29, 0, type);
    EXPECT_LE(f, previous) << g;
    EXPECT_GT(f, 0) << g;
    previous = f;
  }
  // Out-of-range types scatter nothing.
  EXPECT_EQ(lattice.form(1, 29, 0, -1), 0.0f);
  EXPECT_EQ(lattice.form(1, 29, 0, lattice.mScatteringFactorCount), 0.0f);
}

TEST(StructureFactors, AtomsWithoutATabulatedElementGiveAMessageAndScatterNothing) {
  for (int Z : {0, 93, 98}) {
    SCOPED_TRACE(Z);
    ScriptedMessages().clear();
    auto crystal = crystaltest::MakeCrystal(Cubic(4.0), 1, {{29, 0, 0, 0, 0}, {29, 0.5, 0.5, 0.5, 0}});
    // The second atom becomes an element past the table (or none).
    crystal->basisAtoms[1].atomicNumber = static_cast<int16_t>(Z);
    crystal->basisAtoms[1].atomType = 2;
    for (long i = 0; i < crystal->numCellAtoms; ++i)
      if (crystal->viewAtoms[i].x > 0.25) crystal->viewAtoms[i].atomType = 2;
    crystal->atomTypeCount = 2;
    TRecipLattice lattice(crystal.get(), kSADPattern);
    ASSERT_FALSE(ScriptedMessages().messages().empty());
    EXPECT_TRUE(ScriptedMessages().messages().front().contains("atom type 2"));
    // Only the copper atom scatters: 100 has the full copper value.
    EXPECT_NEAR(lattice.reflection(1, 0, 0).vg, lattice.reflection(0, 1, 0).vg, 1e-4f);
    EXPECT_GT(lattice.reflection(1, 0, 0).vg, 1.0f);
  }
}

TEST(StructureFactors, ATypeWithoutBasisAtomIsReportedNotRead) {
  ScriptedMessages().clear();
  auto crystal = PrimitiveCubic(4.0);
  // A cell atom claims a type that no basis atom has.
  crystal->viewAtoms[0].atomType = 5;
  TRecipLattice lattice(crystal.get(), kSADPattern);
  ASSERT_FALSE(ScriptedMessages().messages().empty());
  EXPECT_TRUE(ScriptedMessages().messages().front().contains("no basis atom"));
  EXPECT_LT(lattice.reflection(1, 0, 0).vg, 1e-6f);
}

TEST(StructureFactors, MissingResourceGivesTheMessageAndIsTriedAgainLater) {
  ForgetScatteringFactorTable();
  const QString kept = gDataFilesFolder;
  gDataFilesFolder = "/nonexistent/Datafiles";
  ScriptedMessages().clear();
  auto cu = MakeCu();
  {
    TRecipLattice lattice(cu.get(), kSADPattern);
    const auto texts = ScriptedMessages().texts(TUserMessageKind::Information);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "/nonexistent/Datafiles/ScatteringFactors.txt");
    EXPECT_EQ(lattice.reflection(1, 1, 1).vg, 0.0f);
  }
  gDataFilesFolder = kept;
  ScriptedMessages().clear();
  TRecipLattice lattice(cu.get(), kSADPattern);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  EXPECT_NEAR(StructureFactor(lattice, 1, 1, 1), 11.53, 0.06);
}

}  // namespace

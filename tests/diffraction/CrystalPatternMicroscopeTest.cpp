// The microscope of a structure file reaches the crystal's diffraction
// patterns: a file read through the normal reader, or written by the crystal's
// own writer and read back, gives its SAD, ring and CBED lattices the
// relativistic wavelength of its voltage; a crystal made without a file uses
// the default microscope, whatever file was read last.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "crystal/TMicroscope.h"
#include "diffraction/CrystalWindowPatterns.h"
#include "diffraction/TRecipLattice.h"
#include "tests/common/TestSupport.h"
#include "tests/diffraction/PatternTestSupport.h"

namespace {

const int kKinds[] = {kSADPattern, kRingPattern, kKCBEDPattern};

// lambda = h / sqrt(2 m0 e V (1 + e V / (2 m0 c^2))) with the CODATA 2018 values, in A.
double RelativisticWavelength(double kV) {
  const double h = 6.62607015e-34, m0 = 9.1093837015e-31, e = 1.602176634e-19, c = 299792458.0;
  const double eV = e * kV * 1000.0;
  return h / std::sqrt(2 * m0 * eV * (1 + eV / (2 * m0 * c * c))) * 1e10;
}

// A silicon ".at" file whose microscope runs at `kV` with a 0.5 mrad convergence.
std::string SiliconAtFile(const std::string& kV) {
  return "Silicon\n227\n5.431 5.431 5.431 90 90 90\n2\n0 0 1\n1 1\n1 1\n1 Si1 0 0 0\n"
         "JEM1400 1.2000 20.00 0.5000 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.0000 0.010000 0 0.00 0.010000\n" +
         kV + "\n0 0\n100\nNO\n-600\n1.5 0\n 0 0 0 0\nx,y,z\n";
}

QString FirstMessage() {
  auto m = ScriptedMessages().messages();
  return m.empty() ? QString() : m[0];
}

std::unique_ptr<TCrystal> ReadFile(const QString& path, const std::string& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return nullptr;
  file.write(text.c_str());
  file.close();
  return std::unique_ptr<TCrystal>(FromDocument(path));
}

// The lattice each pattern command would show for a copy of the crystal.
std::unique_ptr<TRecipLattice> PatternOf(TCrystal& crystal, int kind) {
  return MakeCrystalPatternLattice(new TCrystal(&crystal), kind);
}

TEST(CrystalPatternMicroscope, EveryPatternOfAStructureFileTakesTheFilesVoltage) {
  crystaltest::EnsureElementTable();
  ScriptedMessages().clear();
  struct Case {
    const char* kV;
    double lambda;  // A, published relativistic electron wavelengths
  };
  QTemporaryDir dir;
  for (const Case& c : {Case{"80", 0.041757}, Case{"120", 0.033492}, Case{"200", 0.025079}, Case{"300", 0.019687},
                        Case{"1000", 0.0087192}}) {
    const double kV = std::stod(c.kV);
    ASSERT_NEAR(RelativisticWavelength(kV), c.lambda, 1e-6) << c.kV;
    auto crystal = ReadFile(dir.filePath(QStringLiteral("si%1.at").arg(c.kV)), SiliconAtFile(c.kV));
    ASSERT_TRUE(crystal) << c.kV << ": " << FirstMessage().toStdString();
    for (int kind : kKinds) {
      auto lattice = PatternOf(*crystal, kind);
      ASSERT_TRUE(lattice);
      EXPECT_FLOAT_EQ(lattice->mVoltage, float(kV)) << c.kV << " kind " << kind;
      // The program's constants agree with CODATA to better than 1e-6.
      EXPECT_NEAR(lattice->mWavelength, RelativisticWavelength(kV), 1e-6 * c.lambda) << c.kV << " kind " << kind;
      if (kind == kKCBEDPattern) EXPECT_NEAR(lattice->mDiskRadius, 0.5, 1e-5) << "the file's convergence";
    }
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CrystalPatternMicroscope, TheWritersFileAt120kVGivesItsPatternsThe120kVWavelength) {
  std::unique_ptr<TCrystal> silicon(patterntest::Silicon());
  TMicroscope microscope;
  microscope.SetName("JEM1400");
  microscope.SetVoltage(120);
  silicon->SetMicroscope(microscope);
  QTemporaryDir dir;
  QString path = dir.filePath("si120.at");
  ASSERT_TRUE(silicon->SaveAsStructureFile(path));

  std::unique_ptr<TCrystal> back(FromDocument(path));
  ASSERT_TRUE(back) << FirstMessage().toStdString();
  EXPECT_EQ(back->Microscope().name, "JEM1400");
  EXPECT_FLOAT_EQ(back->Microscope().voltage, 120.0f);
  for (int kind : kKinds) {
    auto lattice = PatternOf(*back, kind);
    ASSERT_TRUE(lattice);
    EXPECT_NEAR(lattice->mWavelength, 0.033492, 4e-6) << kind;
    EXPECT_NEAR(lattice->mWavelength, RelativisticWavelength(120), 4e-6) << kind;
  }
}

TEST(CrystalPatternMicroscope, PatternsDoNotFollowTheFileReadLast) {
  crystaltest::EnsureElementTable();
  QTemporaryDir dir;
  auto at120 = ReadFile(dir.filePath("a.at"), SiliconAtFile("120"));
  auto at200 = ReadFile(dir.filePath("b.at"), SiliconAtFile("200"));
  ASSERT_TRUE(at120 && at200);
  std::unique_ptr<TCrystal> withoutFile(patterntest::Silicon());
  for (int kind : kKinds) {
    EXPECT_NEAR(PatternOf(*at120, kind)->mWavelength, 0.033492, 4e-6) << kind;
    EXPECT_NEAR(PatternOf(*at200, kind)->mWavelength, 0.025079, 3e-6) << kind;
    // The default microscope: 300 kV, 0.15 mrad.
    auto lattice = PatternOf(*withoutFile, kind);
    EXPECT_FLOAT_EQ(lattice->mVoltage, 300.0f) << kind;
    EXPECT_NEAR(lattice->mWavelength, 0.019687, 2e-6) << kind;
    if (kind == kKCBEDPattern) EXPECT_NEAR(lattice->mDiskRadius, 0.15, 1e-5);
  }
}

TEST(CrystalPatternMicroscope, LatticeIsOrientedAndOwnsTheCopy) {
  std::unique_ptr<TCrystal> silicon(patterntest::Silicon());
  for (int kind : kKinds) {
    TCrystal* copy = new TCrystal(silicon.get());
    auto lattice = MakeCrystalPatternLattice(copy, kind);
    ASSERT_TRUE(lattice);
    EXPECT_EQ(lattice->mCrystal, copy);
    EXPECT_TRUE(lattice->mOwnsCrystal);
    EXPECT_EQ(int(lattice->mPatternType), kind);
    EXPECT_EQ(bool(lattice->mDrawKikuchiLines), kind != kRingPattern) << kind;
    EXPECT_EQ(bool(lattice->mIndexDiffractionSpots), kind == kKCBEDPattern) << kind;
    if (kind != kRingPattern) EXPECT_DOUBLE_EQ(lattice->mZoneAxis.z, 1) << kind;
  }
  // Nothing to build: the copy goes (ASan reports it otherwise).
  EXPECT_FALSE(MakeCrystalPatternLattice(nullptr, kSADPattern));
  EXPECT_FALSE(MakeCrystalPatternLattice(new TCrystal(silicon.get()), kUnnamedPattern));
  EXPECT_FALSE(MakeCrystalPatternLattice(new TCrystal(silicon.get()), -1));
}

}  // namespace

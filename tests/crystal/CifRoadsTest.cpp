// The two roads from a CIF file to a crystal - the line-oriented reader and the
// import through the CIF library into the structure-file record - give the same
// crystal for every CIF fixture of the tests: space group, cell, and the atoms of
// the unit cell after expansion.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "formats/CifImport.h"
#include "formats/TCrystalStructureData.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifImportFixture.h"
#include "tests/formats/CifFixtures.h"
#include "tests/formats/CifTestFiles.h"

namespace {

struct RoadCase {
  std::string name;
  QByteArray text;
};

// Every .cif file under tests/, then the fixtures written into the test sources.
std::vector<RoadCase> AllCifFixtures() {
  std::vector<RoadCase> cases;
  QStringList files;
  const QDir source(QDir(TestDataDir("cif")).absoluteFilePath(QStringLiteral("../../..")));
  QDirIterator it(source.filePath(QStringLiteral("tests")), {QStringLiteral("*.cif")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  files.sort();
  for (const QString& path : files) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) cases.push_back({QDir::cleanPath(source.relativeFilePath(path)).toStdString(), f.readAll()});
  }
  for (const CifFixture& fixture : kCifFixtures) cases.push_back({fixture.name, QByteArray(fixture.text)});
  const std::pair<const char*, const char*> written[] = {
      {"ciftest rock salt", ciftest::kRockSalt},
      {"ciftest organic P21/c", ciftest::kOrganicP21c},
      {"ciftest silicon origin 2", ciftest::kSiliconOrigin2},
      {"ciftest silicon Hall", ciftest::kSiliconHallOnly},
      {"ciftest corundum hexagonal", ciftest::kCorundumHexagonal},
      {"ciftest partial occupancy", ciftest::kNumberOnlyPartial},
      {"ciftest P21/n", ciftest::kP21n},
      {"ciftest ND4Cl deuterium", ciftest::kDeuteratedAmmoniumChloride},
      {"ciftest CsCl repeated label", ciftest::kRepeatedLabels},
      {"ciftest atoms before global block", ciftest::kAtomsBeforeGlobalBlock},
  };
  for (const auto& [name, text] : written) cases.push_back({name, QByteArray(text)});
  return cases;
}

// The line reader's crystal without its calculated riding hydrogens, which the
// import does not make.
std::unique_ptr<TCrystal> LineRoad(const RoadCase& c) {
  TCrystalStructureData data(c.text, QString::fromStdString(c.name));
  data.setBasisAtoms(data.basisAtoms);
  return std::unique_ptr<TCrystal>(data.createCrystal());
}

std::unique_ptr<TCrystal> ImportRoad(const RoadCase& c) {
  TStrandelDataRec record(c.text.constData(), kCIFFile);
  if (!record.valid) return nullptr;
  return std::make_unique<TCrystal>(&record);
}

// Unit-cell atoms of the two crystals paired one to one: same element, same
// occupancy, same place within 1e-4 of the cell (across the cell's faces).
std::string CellAtomDifference(const TCrystal& p, const TCrystal& q) {
  if (p.numCellAtoms != q.numCellAtoms)
    return "cell atoms " + std::to_string(p.numCellAtoms) + " and " + std::to_string(q.numCellAtoms);
  std::vector<char> used(static_cast<size_t>(q.numCellAtoms), 0);
  for (long i = 0; i < p.numCellAtoms; ++i) {
    const TAtom& s = p.viewAtoms[i];
    bool found = false;
    for (long j = 0; j < q.numCellAtoms && !found; ++j) {
      const TAtom& t = q.viewAtoms[j];
      if (used[j] || s.atomicNumber != t.atomicNumber || std::fabs(s.occupancy - t.occupancy) > 1e-6) continue;
      const double d[3] = {s.x - t.x, s.y - t.y, s.z - t.z};
      bool same = true;
      for (double v : d) same = same && std::fabs(v - std::round(v)) < 1e-4;
      if (same) found = used[j] = 1;
    }
    if (!found)
      return "no partner for " + std::string(s.symbol ? s.symbol : "?") + " at " + std::to_string(s.x) + " " +
             std::to_string(s.y) + " " + std::to_string(s.z);
  }
  return std::string();
}

class CifRoadsTest : public CifImportFixture {
};

TEST_F(CifRoadsTest, EveryFixtureGivesTheSameCrystalOnBothRoads) {
  const std::vector<RoadCase> cases = AllCifFixtures();
  // The file of faults has a negative cell edge: no road makes a crystal of it.
  // The hostile fixtures: values no structure has, and a file without a cell.
  const std::vector<std::string> lineRefuses = {
      "tests/cif/data/road_faults.cif", "tests/cif/data/text_field_glued_value.cif",
      "tests/formats/data/atom-not-finite.cif", "tests/formats/data/huge-cell-edge.cif",
      "tests/formats/data/unknown-space-group.cif"};
  const std::vector<std::string> bothRefuse = {"tests/cif/data/road_faults.cif",
                                               "tests/cif/data/text_field_glued_value.cif",
                                               "tests/formats/data/unknown-space-group.cif"};
  int compared = 0;
  std::string table;
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TCrystal> line = LineRoad(c);
    std::unique_ptr<TCrystal> imported = ImportRoad(c);
    const bool lineExpectedToRefuse = std::count(lineRefuses.begin(), lineRefuses.end(), c.name) > 0;
    const bool importExpectedToRefuse = std::count(bothRefuse.begin(), bothRefuse.end(), c.name) > 0;
    EXPECT_EQ(line == nullptr, lineExpectedToRefuse);
    EXPECT_EQ(imported == nullptr, importExpectedToRefuse);
    table += c.name + ": line " + (line ? std::to_string(line->numCellAtoms) : "-") + ", import " +
             (imported ? std::to_string(imported->numCellAtoms) : "-") + "\n";
    if (!line || !imported) continue;
    ++compared;
    EXPECT_EQ(line->spaceGroup, imported->spaceGroup);
    EXPECT_EQ(line->numSymops, imported->numSymops);
    const double cell[2][6] = {{line->a, line->b, line->c, line->alpha, line->beta, line->gamma},
                               {imported->a, imported->b, imported->c, imported->alpha, imported->beta, imported->gamma}};
    // The record holds the cell in single precision.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cell[0][k], cell[1][k], 1e-6 * std::max(1.0, std::fabs(cell[0][k]))) << k;
    EXPECT_GT(line->numCellAtoms, 0);
    EXPECT_EQ(CellAtomDifference(*line, *imported), "");
  }
  EXPECT_GE(compared, 22);
  std::printf("%s", table.c_str());
}

// The three fixtures of the faults, checked against their physics on the
// import road: the crystal holds every atom the file describes.
TEST_F(CifRoadsTest, DeuteriumRepeatedLabelsAndTheGlobalBlockGiveWholeCells) {
  RoadCase nd4cl{"ND4Cl", QByteArray(ciftest::kDeuteratedAmmoniumChloride)};
  std::unique_ptr<TCrystal> crystal = ImportRoad(nd4cl);
  ASSERT_NE(crystal, nullptr);
  ASSERT_EQ(crystal->numCellAtoms, 6);
  int deuterium = 0;
  for (long i = 0; i < crystal->numCellAtoms; ++i) {
    const TAtom& atom = crystal->viewAtoms[i];
    if (atom.atomicNumber != 1) continue;
    ++deuterium;
    EXPECT_STREQ(atom.name, "D1");
    // Each D sits 1.03 A from the N at the nearest corner.
    double d2 = 0;
    for (double v : {atom.x, atom.y, atom.z}) d2 += std::pow((v - std::round(v)) * 3.82, 2);
    EXPECT_NEAR(std::sqrt(d2), 1.03, 0.005);
  }
  EXPECT_EQ(deuterium, 4);

  std::unique_ptr<TCrystal> cscl = ImportRoad({"CsCl", QByteArray(ciftest::kRepeatedLabels)});
  ASSERT_NE(cscl, nullptr);
  ASSERT_EQ(cscl->numCellAtoms, 2);
  const TAtom& p = cscl->viewAtoms[0];
  const TAtom& q = cscl->viewAtoms[1];
  EXPECT_NE(p.atomicNumber, q.atomicNumber);
  // Cs-Cl along the body diagonal: a sqrt(3) / 2.
  EXPECT_NEAR(4.123 * std::sqrt(std::pow(p.x - q.x, 2) + std::pow(p.y - q.y, 2) + std::pow(p.z - q.z, 2)), 3.571, 0.001);

  std::unique_ptr<TCrystal> salt = ImportRoad({"NaCl", QByteArray(ciftest::kAtomsBeforeGlobalBlock)});
  ASSERT_NE(salt, nullptr);
  EXPECT_EQ(salt->spaceGroup, 225);
  EXPECT_EQ(salt->numCellAtoms, 8);
}

}  // namespace

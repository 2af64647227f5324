// The structure-file, CIF and XYZ writers: the text of a known crystal against
// golden files, write -> read giving back cell, space group, operators and
// atoms, the path rules, and saves that fail without touching the old file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "formats/AtomData.h"
#include "formats/TStrandelDataRec.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const QString kData = TestDataDir("crystal") + "/";

// Silicon with an oxygen site of half occupancy and one of none (never written).
std::unique_ptr<TCrystal> KnownCrystal() {
  auto crystal = MakeCrystal(Cell{5.4307, 5.4307, 5.4307, 90, 90, 90}, 227,
                             {{14, 0.125, 0.125, 0.125, 0.4}, {8, 0.5, 0.5, 0.5, 1.2, 0.5}, {6, 0.3, 0.1, 0.2, 0.5, 0.0}});
  crystal->SetName("Silicon test");
  std::strcpy(crystal->basisAtoms[0].name, "1");
  return crystal;
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<std::string> Lines(const QByteArray& text) {
  std::vector<std::string> out;
  std::istringstream in(text.toStdString());
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// With QUARVEL_WRITE_GOLDEN=1 a missing golden file is written from the text.
void ExpectGolden(const QByteArray& text, const QString& golden) {
  QByteArray expected = Read(kData + golden);
  if (expected.isEmpty() && qEnvironmentVariableIntValue("QUARVEL_WRITE_GOLDEN") == 1) {
    QDir().mkpath(kData);
    QFile out(kData + golden);
    if (out.open(QIODevice::WriteOnly)) out.write(text);
    expected = text;
  }
  ASSERT_FALSE(expected.isEmpty()) << "missing golden file " << golden.toStdString();
  EXPECT_EQ(text.toStdString(), expected.toStdString());
}

struct ReadBack {
  int spaceGroup = 0;
  double cell[6] = {};
  std::vector<std::string> operators;
  struct Atom {
    std::string symbol;
    double x, y, z, debyeWaller, occupancy;
  };
  std::vector<Atom> atoms;
};

// The structure file's lines as the structure-file reader takes them.
ReadBack ReadStructureFile(const QByteArray& text) {
  ReadBack r;
  auto lines = Lines(text);
  size_t n = 1;
  r.spaceGroup = std::atoi(lines.at(n++).c_str());
  std::sscanf(lines.at(n++).c_str(), "%lf %lf %lf %lf %lf %lf", &r.cell[0], &r.cell[1], &r.cell[2], &r.cell[3],
              &r.cell[4], &r.cell[5]);
  n += 2;  // g-max, zone
  int operators = std::atoi(lines.at(n++).c_str());
  int atoms = std::atoi(lines.at(n++).c_str());
  for (int i = 0; i < atoms; ++i) {
    int type;
    char name[64];
    ReadBack::Atom a;
    std::sscanf(lines.at(n++).c_str(), "%d %63s %lf %lf %lf %lf %lf", &type, name, &a.x, &a.y, &a.z, &a.debyeWaller,
                &a.occupancy);
    a.symbol = name;
    r.atoms.push_back(a);
  }
  n += 1 + 1 + 1 + 1 + 1 + 1 + 2;  // microscope .. defocus, aperture and optic-axis lines
  for (int k = 0; k < operators; ++k) r.operators.push_back(lines.at(n++));
  return r;
}

ReadBack ReadCif(const QByteArray& text) {
  ReadBack r;
  auto lines = Lines(text);
  const char* cellTags[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                             "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    for (int k = 0; k < 6; ++k)
      if (line.rfind(std::string(cellTags[k]) + "\t", 0) == 0) r.cell[k] = std::atof(line.c_str() + std::strlen(cellTags[k]));
    if (line.rfind("_symmetry_Int_Tables_number", 0) == 0) r.spaceGroup = std::atoi(line.c_str() + 27);
    char quoted[128];
    int id;
    if (std::sscanf(line.c_str(), "%d '%127[^']'", &id, quoted) == 2) r.operators.push_back(quoted);
    char symbol[16];
    ReadBack::Atom a;
    double u;
    if (std::sscanf(line.c_str(), "%d %15s %lf %lf %lf %lf Uiso %lf", &id, symbol, &a.x, &a.y, &a.z, &u,
                    &a.occupancy) == 7) {
      a.symbol = symbol;
      a.debyeWaller = u * 8 * M_PI * M_PI;
      r.atoms.push_back(a);
    }
  }
  return r;
}

void ExpectSameCrystal(const ReadBack& r, const TCrystal& crystal, bool labelsInSymbol) {
  EXPECT_EQ(r.spaceGroup, crystal.spaceGroup);
  EXPECT_NEAR(r.cell[0], crystal.a, 1e-4);
  EXPECT_NEAR(r.cell[1], crystal.b, 1e-4);
  EXPECT_NEAR(r.cell[2], crystal.c, 1e-4);
  EXPECT_NEAR(r.cell[3], crystal.alpha * 180 / M_PI, 1e-2);
  EXPECT_NEAR(r.cell[4], crystal.beta * 180 / M_PI, 1e-2);
  EXPECT_NEAR(r.cell[5], crystal.gamma * 180 / M_PI, 1e-2);
  ASSERT_EQ(r.operators.size(), static_cast<size_t>(crystal.numSymops));
  for (int k = 0; k < crystal.numSymops; ++k) EXPECT_EQ(r.operators[k], crystal.symopTexts[k]);
  size_t next = 0;
  for (long i = 0; i < crystal.numBasisAtoms; ++i) {
    const TAtom& atom = crystal.basisAtoms[i];
    if (!(atom.occupancy > 0)) continue;
    ASSERT_LT(next, r.atoms.size());
    const ReadBack::Atom& got = r.atoms[next++];
    EXPECT_EQ(got.symbol, std::string(atom.symbol) + (labelsInSymbol ? atom.name : ""));
    EXPECT_NEAR(got.x, atom.x, 1e-6);
    EXPECT_NEAR(got.y, atom.y, 1e-6);
    EXPECT_NEAR(got.z, atom.z, 1e-6);
    EXPECT_NEAR(got.debyeWaller, atom.debyeWaller, 1e-4);
    EXPECT_NEAR(got.occupancy, atom.occupancy, 1e-2);
  }
  EXPECT_EQ(next, r.atoms.size());
}

TEST(CrystalWriters, StructureFileMatchesGoldenAndReadsBack) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  QString path = dir.filePath("silicon");
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  EXPECT_EQ(path, dir.filePath("silicon.at"));
  const QByteArray text = Read(path);
  ExpectGolden(text, "silicon.at");
  ExpectSameCrystal(ReadStructureFile(text), *crystal, true);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CrystalWriters, StructureFileWritesTheCrystalsOwnMicroscopeBlock) {
  auto first = KnownCrystal();
  auto second = KnownCrystal();
  auto* record = new TStrandelDataRec;
  std::strcpy(record->microscopeName, "JEM2100");
  record->voltage = 200.0f;
  record->gMax = 1.5f;
  record->zoneAxis[0] = 1;
  record->zoneAxis[1] = 1;
  record->zoneAxis[2] = 0;
  record->laueCircleCentre[0] = 0.25f;
  record->thickness[0] = 50;
  record->thickness[1] = 150;
  record->thickness[2] = 10;
  record->defocus[0] = -600;
  record->defocus[1] = -600;
  record->defocus[2] = 20;  // a step with equal ends: still three values
  first->structureRecord.reset(record);
  QTemporaryDir dir;
  QString withRecord = dir.filePath("a.at"), without = dir.filePath("b.at");
  ASSERT_TRUE(first->SaveAsStructureFile(withRecord));
  ASSERT_TRUE(second->SaveAsStructureFile(without));
  auto a = Lines(Read(withRecord)), b = Lines(Read(without));
  const size_t microscope = 7 + 2;  // seven header lines and the two atoms written
  EXPECT_EQ(a[3], "1.5");
  EXPECT_EQ(a[4], "1 1 0");
  EXPECT_EQ(a[microscope].rfind("JEM2100 ", 0), 0u) << a[microscope];
  EXPECT_EQ(a[microscope + 1], "200.000000");
  EXPECT_EQ(a[microscope + 2], "0.25 0.0");
  EXPECT_EQ(a[microscope + 3], "50.000000,150.000000,10.000000");
  EXPECT_EQ(a[microscope + 5], "-600.000000,-600.000000,20.000000");
  // The other crystal keeps the defaults.
  EXPECT_EQ(b[3], "2.0");
  EXPECT_EQ(b[4], "0 0 1");
  EXPECT_EQ(b[microscope].rfind("CM300 ", 0), 0u);
  EXPECT_EQ(b[microscope + 2], "0.0 0.0");
  EXPECT_EQ(b[microscope + 3], "100.00");
}

TEST(CrystalWriters, EditedViewWritesTheCellAtomsInP1) {
  auto crystal = KnownCrystal();
  crystal->viewAtomsEdited = true;
  QTemporaryDir dir;
  QString path = dir.filePath("edited.at");
  ASSERT_TRUE(crystal->SaveAsStructureFile(path));
  auto lines = Lines(Read(path));
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(lines[5], "1 1 0");
  int written = 0;
  for (int i = 0; i < crystal->numAtoms; ++i) written += crystal->viewAtoms[i].occupancy > 0;
  EXPECT_EQ(lines[6], std::to_string(written) + " " + std::to_string(crystal->atomTypeCount));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "x,y,z"), lines.end());
}

TEST(CrystalWriters, CifMatchesGoldenWithUFromBAndElementTypeSymbols) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  QString path = dir.filePath("silicon.txt");
  ASSERT_TRUE(crystal->SaveAsCIFFile(path));
  EXPECT_EQ(path, dir.filePath("silicon.cif"));
  const QByteArray text = Read(path);
  ExpectGolden(text, "silicon.cif");
  EXPECT_TRUE(text.startsWith("data_Silicon\n\n"));
  ReadBack r = ReadCif(text);
  ExpectSameCrystal(r, *crystal, false);
  // B = 0.4 A^2 is U = 0.4 / (8 pi^2) = 0.005066 A^2.
  EXPECT_TRUE(text.contains("  Si  0.125000  0.125000  0.125000  0.005066  Uiso  1.00\n"));
}

TEST(CrystalWriters, XyzMatchesGoldenAndHoldsTheShownAtoms) {
  auto crystal = KnownCrystal();
  crystal->UpdateViewAtoms();  // view positions in the crystal's own cell
  // Every screen atom sits where its cell position puts it (the [001] view of
  // a cube is unrotated): view = Cartesian of the block position.
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    EXPECT_NEAR(s.viewX, s.atom.x * 5.4307, 1e-4);
    EXPECT_NEAR(s.viewY, s.atom.y * 5.4307, 1e-4);
    EXPECT_NEAR(s.viewZ, s.atom.z * 5.4307, 1e-4);
  }
  QTemporaryDir dir;
  QString path = dir.filePath("silicon.XYZ");
  ASSERT_TRUE(crystal->SaveAsXYZFile(path));
  EXPECT_EQ(path, dir.filePath("silicon.XYZ"));
  const QByteArray text = Read(path);
  ExpectGolden(text, "silicon.xyz");
  auto lines = Lines(text);
  EXPECT_EQ(lines[0], std::to_string(crystal->screenAtomCount));
  EXPECT_EQ(lines[1], "Silicon test");
  EXPECT_EQ(lines.size(), static_cast<size_t>(crystal->screenAtomCount) + 2);
}

TEST(CrystalWriters, PathRules) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("x.at"));
  struct Case {
    QString in, out;
    int writer;  // 0 structure file, 1 CIF, 2 XYZ
  };
  const std::vector<Case> cases = {
      {"s", "s.at", 0},           {"s.AT", "s.at", 0},     {"s.txt", "s.txt", 0},
      {"x.at/inner", "x.at/inner.at", 0},
      {"c", "c.cif", 1},          {"c.CIF", "c.CIF", 1},   {"c.txt", "c.cif", 1},
      {"v", "v.xyz", 2},          {"v.Xyz", "v.Xyz", 2},   {"v.at", "v.xyz", 2},
  };
  for (const Case& k : cases) {
    QString path = dir.filePath(k.in);
    bool ok = k.writer == 0 ? crystal->SaveAsStructureFile(path)
                            : k.writer == 1 ? crystal->SaveAsCIFFile(path) : crystal->SaveAsXYZFile(path);
    EXPECT_TRUE(ok) << k.in.toStdString();
    EXPECT_EQ(path, dir.filePath(k.out));
    EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  }
}

TEST(CrystalWriters, SavePicksTheWriterByTheSuffixItself) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  crystal->hasFile = true;
  crystal->fileInfo = QFileInfo(dir.filePath("s.cif"));
  ASSERT_TRUE(crystal->SaveToOwnFile());
  EXPECT_TRUE(Read(dir.filePath("s.cif")).startsWith("data_Silicon"));
  crystal->fileInfo = QFileInfo(dir.filePath("s.dat"));  // contains "at" but is not ".at"
  EXPECT_FALSE(crystal->SaveToOwnFile());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("s.dat")));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("s.dat"));
  crystal->hasFile = false;
  EXPECT_FALSE(crystal->SaveToOwnFile());
}

TEST(CrystalWriters, FailedSaveKeepsTheOldFileAndTellsTheUser) {
  auto crystal = KnownCrystal();
  QTemporaryDir dir;
  // A folder that does not exist.
  QString missing = dir.filePath("no/such/folder/s.at");
  EXPECT_FALSE(crystal->SaveAsStructureFile(missing));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("Unable to save the file"));
  // A target that cannot be replaced (a folder of that name): it stays as it was.
  QString folder = dir.filePath("taken.cif");
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken.cif"));
  ASSERT_TRUE(QDir(folder).mkdir("inside"));
  EXPECT_FALSE(crystal->SaveAsCIFFile(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
  // No temporary file is left behind.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace

// PDB saving: the unit cell of any crystal in P1 (golden file and read back),
// and the PDB structure a crystal was read from, brought up to date or refused
// when the crystal's atoms no longer match its records.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

#include "formats/PDBStructure.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

const QString kData = TestDataDir("crystal") + "/";

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hands a structure to the crystal, whichever owning pointer holds it.
template <class Slot>
void GiveStructure(Slot& slot, PDBStructure* structure) {
  slot = Slot(structure);
}

// Rutile TiO2 (P4_2/mnm): 2 Ti and 4 O in the cell.
std::unique_ptr<TCrystal> Rutile() {
  auto crystal = MakeCrystal(Cell{4.594, 4.594, 2.959, 90, 90, 90}, 136, {{22, 0, 0, 0, 0.35}, {8, 0.3053, 0.3053, 0, 0.6}});
  crystal->SetName("Rutile");
  return crystal;
}

TEST(CrystalPdbWriter, UnitCellInP1MatchesGoldenAndReadsBack) {
  auto crystal = Rutile();
  ASSERT_EQ(crystal->numAtoms, 6);
  QTemporaryDir dir;
  const QString path = dir.filePath("rutile.pdb");
  ASSERT_TRUE(crystal->saveToPDBFIle(path));
  const QByteArray text = Read(path);
  QByteArray golden = Read(kData + "rutile-saved.pdb");
  if (golden.isEmpty() && qEnvironmentVariableIntValue("QUARVEL_WRITE_GOLDEN") == 1) {
    QFile out(kData + "rutile-saved.pdb");
    if (out.open(QIODevice::WriteOnly)) out.write(text);
    golden = text;
  }
  EXPECT_EQ(text.toStdString(), golden.toStdString());

  PDBStructure back(path);
  ASSERT_TRUE(back.hasCryst1);
  EXPECT_NEAR(back.cryst1.a, 4.594, 1e-3);
  EXPECT_NEAR(back.cryst1.c, 2.959, 1e-3);
  EXPECT_NEAR(back.cryst1.gamma, 90.0, 1e-2);
  EXPECT_EQ(back.cryst1.sGroup.trimmed(), "P 1");
  EXPECT_EQ(back.cryst1.z, 1);
  ASSERT_EQ(back.atoms.size(), 6);
  back.updateCoordinateTransform();
  for (int i = 0; i < 6; ++i) {
    const TAtom& atom = crystal->viewAtoms[i];
    const PDBAtomRecord& record = back.atoms[i];
    EXPECT_EQ(record.recordName, "HETATM");
    EXPECT_EQ(record.serial, i + 1);
    EXPECT_EQ(record.element, QString(atom.symbol));
    double fx, fy, fz;
    back.pdbToFractionalCoordinates(record.x, record.y, record.z, fx, fy, fz);
    EXPECT_NEAR(WrappedDistance(fx, fy, fz, atom.x, atom.y, atom.z), 0, 1e-3);
    EXPECT_NEAR(record.tempFactor, atom.debyeWaller, 1e-2);
  }
}

// Every unit-cell atom is written, so CRYST1 says P 1 with Z = 1 whatever the
// crystal's group: a reader that applies the CRYST1 symmetry (columns 56-66)
// finds exactly the atoms listed, no more.
TEST(CrystalPdbWriter, Cryst1OfTheWholeCellIsP1) {
  const struct {
    const char* what;
    Cell cell;
    int group;
    bool edited;
  } rows[] = {
      {"rutile", {4.594, 4.594, 2.959, 90, 90, 90}, 136, false},
      {"silicon", {5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, false},
      {"monoclinic", {5.1, 6.2, 7.3, 90, 101.2, 90}, 14, false},
      {"corundum, hexagonal axes", {4.7589, 4.7589, 12.991, 90, 90, 120}, 167, false},
      {"magnesium", {3.209, 3.209, 5.211, 90, 90, 120}, 194, false},
      {"triclinic", {5, 6, 7, 80, 85, 95}, 1, false},
      {"rutile, view edited", {4.594, 4.594, 2.959, 90, 90, 90}, 136, true},
  };
  QTemporaryDir dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto crystal = MakeCrystal(row.cell, row.group, {{22, 0.1, 0.2, 0.3, 0.35}});
    crystal->viewAtomsEdited = row.edited;
    const QString path = dir.filePath("out.pdb");
    ASSERT_TRUE(crystal->saveToPDBFIle(path));
    const QByteArray text = Read(path);
    ASSERT_TRUE(text.startsWith("CRYST1"));
    EXPECT_EQ(text.mid(55, 11).trimmed().toStdString(), "P 1");
    EXPECT_EQ(text.mid(66, 4).trimmed().toStdString(), "1");
    PDBStructure back(path);
    EXPECT_EQ(PDBStructure::spaceGroupNumber(back.cryst1.sGroup), 1);
    EXPECT_EQ(back.atoms.size(), crystal->numAtoms);
  }
}

TEST(CrystalPdbWriter, UpdatingTheReadStructureWritesTheCrystalsPositions) {
  auto crystal = Rutile();
  // A read structure with one record per basis atom, in basis order.
  auto* structure = new PDBStructure;
  structure->readText("CRYST1    4.594    4.594    2.959  90.00  90.00  90.00 P 42/m n m   2\n"
                      "HETATM    1 Ti   MOL A   1       0.000   0.000   0.000  1.00  0.35          Ti\n"
                      "HETATM    2 O    MOL A   1       1.403   1.403   0.000  1.00  0.60           O\n"
                      "END\n");
  ASSERT_EQ(structure->atoms.size(), 2);
  GiveStructure(crystal->pdbStructure, structure);
  // The oxygen moves; the file follows.
  for (long i = 0; i < crystal->numBasisAtoms; ++i)
    if (crystal->basisAtoms[i].atomicNumber == 8) crystal->basisAtoms[i].x = crystal->basisAtoms[i].y = 0.25;
  QTemporaryDir dir;
  QString path = dir.filePath("rutile.at");
  crystal->SaveAs(path);
  EXPECT_EQ(path, dir.filePath("rutile.at"));  // the caller's path stays
  PDBStructure back(dir.filePath("rutile.pdb"));
  ASSERT_EQ(back.atoms.size(), 2);
  const int oxygen = back.atoms[0].element.trimmed() == "O" ? 0 : 1;
  EXPECT_NEAR(back.atoms[oxygen].x, 0.25 * 4.594, 2e-3);
  EXPECT_NEAR(back.atoms[oxygen].y, 0.25 * 4.594, 2e-3);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CrystalPdbWriter, AtomsThatNoLongerMatchTheRecordsAreRefusedWithAMessage) {
  auto crystal = Rutile();
  auto* structure = new PDBStructure;
  structure->readText("HETATM    1 Ti   MOL A   1       0.000   0.000   0.000  1.00  0.35          Ti\n"
                      "HETATM    2 O    MOL A   1       1.403   1.403   0.000  1.00  0.60           O\n"
                      "HETATM    3 O    MOL A   1       3.191   3.191   0.000  1.00  0.60           O\n"
                      "END\n");
  GiveStructure(crystal->pdbStructure, structure);
  QTemporaryDir dir;
  const QString path = dir.filePath("old.pdb");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old\n");
  }
  crystal->hasFile = true;
  crystal->fileInfo = QFileInfo(path);
  EXPECT_FALSE(crystal->SaveToOwnFile());
  EXPECT_EQ(Read(path), QByteArray("old\n"));
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("no longer match"));
  // Atoms that name their records are placed whatever the counts.
  for (long i = 0; i < crystal->numBasisAtoms; ++i)
    crystal->basisAtoms[i].basisIndex = crystal->basisAtoms[i].atomicNumber == 22 ? 0 : 2;
  EXPECT_TRUE(crystal->SaveToOwnFile());
  PDBStructure back(path);
  ASSERT_EQ(back.atoms.size(), 3);
  EXPECT_NEAR(back.atoms[2].x, 0.3053 * 4.594, 2e-3);
  EXPECT_NEAR(back.atoms[1].x, 1.403, 1e-3);  // untouched record
  // A crystal whose atoms are all gone says so and keeps the file.
  crystal->numBasisAtoms = 0;
  EXPECT_FALSE(crystal->SaveToOwnFile());
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_EQ(PDBStructure(path).atoms.size(), 3);
}

}  // namespace

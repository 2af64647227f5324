// A PDB entry opens as deposited: the Dickerson-Drew dodecamer 1BNA (P 21 21 21,
// 486 DNA atoms and 73 waters) gives each of its atoms once, where the file has
// it, with the cell and group kept for the writers; the symmetry mates come
// only when asked for.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

#include "crystal/TCrystal.h"
#include "crystal/TCrystalFromRecord.h"
#include "formats/AtomData.h"
#include "formats/PDBStructure.h"
#include "formats/TCrystalStructureData.h"
#include "tests/common/TestSupport.h"

namespace {

QString EntryPath() { return TestDataDir("crystal") + QStringLiteral("/1bna.pdb"); }

class PdbEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool loaded = false;
    if (!loaded) LoadAtomData(), loaded = true;
    ScriptedMessages().clear();
    crystal.reset(FromDocument(EntryPath()));
    file = std::make_unique<PDBStructure>(EntryPath());
  }

  // Cartesian position of a unit-cell atom in the file's frame (orthogonal cell).
  static void Cartesian(const TCrystal& c, const TAtom& atom, double out[3]) {
    out[0] = atom.x * c.a, out[1] = atom.y * c.b, out[2] = atom.z * c.c;
  }

  std::unique_ptr<TCrystal> crystal;
  std::unique_ptr<PDBStructure> file;
};

TEST_F(PdbEntryTest, EachAtomOfTheFileOnceWhereTheFileHasIt) {
  ASSERT_NE(crystal, nullptr);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  ASSERT_EQ(file->atoms.size(), 559);  // 486 ATOM + 73 HETATM records
  EXPECT_EQ(crystal->numBasisAtoms, 559);
  ASSERT_EQ(crystal->numCellAtoms, 559);
  EXPECT_EQ(crystal->numAtoms, 559);
  // The cell and the group of CRYST1 stay, with the group's four operators.
  EXPECT_NEAR(crystal->a, 24.87, 1e-4);
  EXPECT_NEAR(crystal->b, 40.39, 1e-4);
  EXPECT_NEAR(crystal->c, 66.20, 1e-4);
  EXPECT_EQ(crystal->spaceGroup, 19);
  EXPECT_EQ(crystal->numSymops, 4);

  // Every record is met by exactly one cell atom at its own place, not moved
  // into the cell (the strands leave it: z of the file goes below 0).
  std::vector<int> met(static_cast<size_t>(file->atoms.size()), 0);
  int outside = 0;
  for (long k = 0; k < crystal->numCellAtoms; ++k) {
    const TAtom& atom = crystal->viewAtoms[k];
    ASSERT_GE(atom.basisIndex, 0);
    const int record = crystal->basisAtoms[atom.basisIndex].basisIndex;
    ASSERT_GE(record, 0);
    ASSERT_LT(record, file->atoms.size());
    ++met[static_cast<size_t>(record)];
    const PDBAtomRecord& r = file->atoms[record];
    double p[3];
    Cartesian(*crystal, atom, p);
    EXPECT_NEAR(p[0], r.x, 1e-3) << record;
    EXPECT_NEAR(p[1], r.y, 1e-3) << record;
    EXPECT_NEAR(p[2], r.z, 1e-3) << record;
    outside += atom.x < 0 || atom.x >= 1 || atom.y < 0 || atom.y >= 1 || atom.z < 0 || atom.z >= 1;
  }
  for (size_t i = 0; i < met.size(); ++i) EXPECT_EQ(met[i], 1) << i;
  EXPECT_GT(outside, 0);

  // One cell shows the model once: no far-face copies.
  crystal->CreateView(1, 1, 1);
  crystal->CreateUnitCellViewAtoms();
  EXPECT_EQ(crystal->screenAtomCount, 559);
}

TEST_F(PdbEntryTest, SymmetryMatesWhenAskedFor) {
  ASSERT_NE(crystal, nullptr);
  // P 21 21 21 has only general positions: four copies, all inside the cell.
  EXPECT_TRUE(crystal->PackUnitCell());
  EXPECT_FALSE(crystal->asDeposited);
  ASSERT_EQ(crystal->numCellAtoms, 4 * 559);
  for (long k = 0; k < crystal->numCellAtoms; ++k) {
    const TAtom& atom = crystal->viewAtoms[k];
    ASSERT_TRUE(atom.x >= 0 && atom.x < 1 && atom.y >= 0 && atom.y < 1 && atom.z >= 0 && atom.z < 1) << k;
  }
  EXPECT_FALSE(crystal->PackUnitCell());

  // Extending a deposited entry repeats the packed cell.
  std::unique_ptr<TCrystal> extended(FromDocument(EntryPath()));
  ASSERT_NE(extended, nullptr);
  ASSERT_TRUE(extended->Extend(1, 1, 2));
  EXPECT_EQ(extended->numCellAtoms, 2 * 4 * 559);
  EXPECT_NEAR(extended->c, 2 * 66.20, 1e-3);
}

TEST_F(PdbEntryTest, WritersKeepTheDepositedModelAndItsGroup) {
  ASSERT_NE(crystal, nullptr);
  QTemporaryDir dir;
  // PDB: every record keeps its own coordinates and CRYST1 its group.
  const QString pdbPath = dir.filePath("1bna.pdb");
  ASSERT_TRUE(crystal->savePDBStructure(pdbPath)) << ScriptedMessages().messages().size();
  PDBStructure back(pdbPath);
  ASSERT_EQ(back.atoms.size(), file->atoms.size());
  EXPECT_EQ(back.cryst1.sGroup.trimmed(), "P 21 21 21");
  for (int i = 0; i < back.atoms.size(); ++i) {
    EXPECT_EQ(back.atoms[i].name, file->atoms[i].name) << i;
    EXPECT_NEAR(back.atoms[i].x, file->atoms[i].x, 1e-3) << i;
    EXPECT_NEAR(back.atoms[i].y, file->atoms[i].y, 1e-3) << i;
    EXPECT_NEAR(back.atoms[i].z, file->atoms[i].z, 1e-3) << i;
  }

  // CIF: the group with its operators and the deposited atoms as the sites.
  QString cifPath = dir.filePath("1bna.cif");
  ASSERT_TRUE(crystal->SaveAsCIFFile(cifPath));
  TCrystalStructureData cif(cifPath);
  EXPECT_EQ(cif.spaceGroupNumber, 19);
  EXPECT_EQ(cif.symmetryOperations.size(), 4);
  EXPECT_EQ(cif.basisAtoms.size(), 559);
}

TEST_F(PdbEntryTest, ACopyStaysDeposited) {
  ASSERT_NE(crystal, nullptr);
  TCrystal copy(crystal.get());
  EXPECT_TRUE(copy.asDeposited);
  EXPECT_EQ(copy.numCellAtoms, 559);
  copy.ApplySymmops();
  EXPECT_EQ(copy.numCellAtoms, 559);
}

}  // namespace

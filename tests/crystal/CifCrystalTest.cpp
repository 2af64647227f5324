// Crystals made by the line-oriented CIF reader: group, cell and the number of
// atoms in one unit cell (Wyckoff multiplicities), riding hydrogens, refusals.
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <memory>

#include "crystal/TCrystal.h"
#include "formats/AtomData.h"
#include "formats/TCrystalStructureData.h"
#include "tests/common/TestSupport.h"
#include "tests/formats/CifFixtures.h"

// Runs CIF text through the reader and checks the crystal that comes out. Text is parsed into a
// TCrystalStructureData record, whose createCrystal expands the basis atoms by the symmetry
// operations into a TCrystal, or returns null when it refuses. Some tests fill the record by hand
// to reach states directly. Messages collect in one shared ScriptedMessages list, so a test that
// counts them clears it first.
TScriptedMessages& ScriptedMessages();

namespace {

// The record lives only for this call, while the crystal passes to the caller. A refused text
// gives an empty pointer, so callers test it before use.
std::unique_ptr<TCrystal> Build(const char* text) {
  TCrystalStructureData data(QByteArray(text), "test.cif");
  return std::unique_ptr<TCrystal>(data.createCrystal());
}

// Counts one unit cell only, the first numCellAtoms entries of viewAtoms; each match adds 1.
int CountElement(const TCrystal& crystal, int Z) {
  int n = 0;
  for (long i = 0; i < crystal.numCellAtoms; ++i) n += crystal.viewAtoms[i].atomicNumber == Z;
  return n;
}

}  // namespace

TEST(CifCrystal, RealFilesGiveTheWyckoffCountsOfTheirCells) {
  LoadAtomData();
  for (const CifFixture& f : kCifFixtures) {
    SCOPED_TRACE(f.name);
    // Cleared for each fixture, so that a message is blamed on the file that raised it.
    ScriptedMessages().clear();
    std::unique_ptr<TCrystal> crystal = Build(f.text);
    ASSERT_TRUE(crystal);
    EXPECT_TRUE(ScriptedMessages().messages().empty());
    EXPECT_EQ(crystal->spaceGroup, f.spaceGroup);
    EXPECT_NEAR(crystal->a, f.a, 1e-9);
    EXPECT_NEAR(crystal->c, f.c, 1e-9);
    // The crystal keeps its angles in radians, the fixtures in degrees.
    EXPECT_NEAR(crystal->beta * 180 / M_PI, f.beta, 1e-9);
    EXPECT_NEAR(crystal->gamma * 180 / M_PI, f.gamma, 1e-9);
    EXPECT_EQ(crystal->numCellAtoms, f.cellAtoms);
  }
}

TEST(CifCrystal, ElementsOfTheCellAtoms) {
  std::unique_ptr<TCrystal> spinel = Build(kSpinelOrigin2);
  ASSERT_TRUE(spinel);
  EXPECT_EQ(CountElement(*spinel, 12), 8);   // Mg 8a
  EXPECT_EQ(CountElement(*spinel, 13), 16);  // Al 16d
  EXPECT_EQ(CountElement(*spinel, 8), 32);   // O 32e

  std::unique_ptr<TCrystal> calcite = Build(kCalciteHexagonal);
  ASSERT_TRUE(calcite);
  EXPECT_EQ(CountElement(*calcite, 20), 6);
  EXPECT_EQ(CountElement(*calcite, 6), 6);
  EXPECT_EQ(CountElement(*calcite, 8), 18);

  std::unique_ptr<TCrystal> alloy = Build(kCopperGoldPartial);
  ASSERT_TRUE(alloy);
  // Copper and gold share sites and both stay in the list as separate atoms: 4 x 0.75 + 4 x 0.25
  // makes 4 whole atoms out of 8 entries.
  EXPECT_EQ(CountElement(*alloy, 29), 4);
  EXPECT_EQ(CountElement(*alloy, 79), 4);
  for (long i = 0; i < alloy->numCellAtoms; ++i)
    EXPECT_DOUBLE_EQ(alloy->viewAtoms[i].occupancy, alloy->viewAtoms[i].atomicNumber == 29 ? 0.75 : 0.25);
}

// A file may give U or B, and the crystal stores B = 8 pi^2 U. U = 0.0038 becomes about 0.300,
// while zincite's B values must arrive unscaled.
TEST(CifCrystal, DisplacementFactorsComeFromUOrB) {
  std::unique_ptr<TCrystal> rutile = Build(kRutileCod);
  ASSERT_TRUE(rutile);
  for (long i = 0; i < rutile->numBasisAtoms; ++i) {
    const TAtom& atom = rutile->basisAtoms[i];
    EXPECT_NEAR(atom.debyeWaller, 8 * M_PI * M_PI * (atom.atomicNumber == 22 ? 0.0038 : 0.0051), 1e-9);
  }
  std::unique_ptr<TCrystal> zincite = Build(kZincOxideIcsd);
  ASSERT_TRUE(zincite);
  for (long i = 0; i < zincite->numBasisAtoms; ++i)
    EXPECT_DOUBLE_EQ(zincite->basisAtoms[i].debyeWaller, zincite->basisAtoms[i].atomicNumber == 30 ? 0.52 : 0.60);
}

TEST(CifCrystal, RidingHydrogensAreBasisAtoms) {
  TCrystalStructureData data(QByteArray(kEthaneHydrogens), "ethane.cif");
  ASSERT_EQ(data.attachedAtoms.size(), 3);
  // One carbon plus its three hydrogens: allAtoms includes the attached atoms. Four positions per
  // site then give 4 C and 12 H in the cell.
  ASSERT_EQ(data.allAtoms.size(), 4);
  std::unique_ptr<TCrystal> ethane(data.createCrystal());
  ASSERT_TRUE(ethane);
  EXPECT_EQ(ethane->numBasisAtoms, 4);
  EXPECT_EQ(CountElement(*ethane, 6), 4);
  EXPECT_EQ(CountElement(*ethane, 1), 12);
  // Each H 0.96 A from the carbon it rides on, by the metric of the cell.
  const double a = 4.226, b = 5.623, c = 5.845, cb = std::cos(90.41 * M_PI / 180);
  // Only the a-c cross term appears because the other two angles are 90 degrees. The differences
  // aren't wrapped to the nearest image, so each hydrogen must be stored beside its carbon, not
  // folded back into the cell.
  for (const AtomSite& h : data.attachedAtoms) {
    const double dx = h.x - 0.1244, dy = h.y - 0.0829, dz = h.z - 0.0518;
    const double d2 = a * a * dx * dx + b * b * dy * dy + c * c * dz * dz + 2 * a * c * cb * dx * dz;
    EXPECT_NEAR(std::sqrt(d2), 0.96, 1e-4);
  }
}

// The mirror sends y to -y and leaves both carbons in place. Two operations on three hydrogens
// give six positions, which must merge to three.
TEST(CifCrystal, RidingHydrogensOnAMirrorAreNotDoubled) {
  // A methyl group whose carbons lie on the mirror of P m: 2 C + 3 H.
  const char* text =
      "data_x\n_cell_length_a 10\n_cell_length_b 10\n_cell_length_c 10\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\nx,-y,z\n"
      "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "_atom_site_fract_z\n_atom_site_attached_hydrogens\nC1 C 0.5 0 0.5 3\nC2 C 0.653 0 0.5 0\n";
  std::unique_ptr<TCrystal> crystal = Build(text);
  ASSERT_TRUE(crystal);
  EXPECT_EQ(crystal->spaceGroup, 6);
  EXPECT_EQ(CountElement(*crystal, 6), 2);
  EXPECT_EQ(CountElement(*crystal, 1), 3);
}

// There is no type symbol column, so elements come from the labels. Nor are operations listed, yet
// the crystal is built, unlike the hand-filled record without operations in the next test.
TEST(CifCrystal, UnknownElementsAreLeftOutAndNamed) {
  const char* text =
      "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 90\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
      "Fe1 0 0 0\nQ1 0.5 0.5 0.5\nDu2 0.2 0.2 0.2\n";
  ScriptedMessages().clear();
  std::unique_ptr<TCrystal> crystal = Build(text);
  ASSERT_TRUE(crystal);
  EXPECT_EQ(crystal->numBasisAtoms, 1);
  EXPECT_EQ(crystal->basisAtoms[0].atomicNumber, 26);
  // Both dropped sites share one message, in file order.
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("Q1, Du2"));
}

TEST(CifCrystal, InvalidRecordsAreRefusedWithTheirReason) {
  ScriptedMessages().clear();
  TCrystalStructureData empty;
  EXPECT_EQ(empty.createCrystal(), nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith("CIF parsing incomplete"));

  ScriptedMessages().clear();
  // The cell angles are missing too, but the single message expected is the one about the question
  // marks.
  std::unique_ptr<TCrystal> incomplete = Build(
      "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
      "_atom_site_fract_y\n_atom_site_fract_z\nFe1 0 0 0\n? ? ? ?\n");
  EXPECT_FALSE(incomplete);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].startsWith(
      "CIF FILE INCOMPLETE: Contains undetermined data (? markers) in required fields"));

  // A valid cell and sites but no operations.
  TCrystalStructureData noOps;
  noOps.unitCell = {4, 4, 4, 90, 90, 90};
  AtomSite fe;
  fe.label = "Fe1";
  fe.typeSymbol = "Fe";
  noOps.basisAtoms = {fe};
  noOps.allAtoms = {fe};
  EXPECT_EQ(noOps.createCrystal(), nullptr);
}

// With angles 60, 60, 90 the volume factor is sqrt(1 - 0.25 - 0.25 - 0 + 0) = sqrt(0.5), so V is
// about 84.85.
TEST(CifCrystal, CellVolumeAndExpansionArray) {
  TCrystalStructureData data;
  data.unitCell = {4, 5, 6, 60, 60, 90};
  for (int i = 0; i < 3; ++i) {
    AtomSite s;
    s.label = QString("O%1").arg(i + 1);
    s.typeSymbol = "O";
    s.x = 0.1 + 0.2 * i;
    s.y = 0.15;
    s.z = 0.3;
    data.basisAtoms.append(s);
  }
  data.allAtoms = data.basisAtoms;
  for (const char* op : {"x,y,z", "-x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,z"})
    data.symmetryOperations.append(TCrystalStructureData::parseSymmetryOperation(op));
  std::unique_ptr<TCrystal> crystal(data.createCrystal());
  ASSERT_TRUE(crystal);
  EXPECT_NEAR(crystal->volume, 4 * 5 * 6 * std::sqrt(0.5), 1e-9);
  // Room for every site under every operation, 3 x 4 = 12. No two images coincide here, so the
  // cell fills it completely.
  EXPECT_EQ(crystal->cellAtomCapacity, 12);
  EXPECT_EQ(crystal->numCellAtoms, 12);
  EXPECT_EQ(crystal->numSymops, 4);
  EXPECT_STREQ(crystal->symopTexts[3], "-x+1/2,-y+1/2,z");

  // The same record is edited and used again; the new volume must follow the new cell, 120 x
  // 0.866, about 103.92.
  data.unitCell = {4, 5, 6, 90, 90, 120};
  crystal.reset(data.createCrystal());
  ASSERT_TRUE(crystal);
  EXPECT_NEAR(crystal->volume, 4 * 5 * 6 * std::sin(120 * M_PI / 180), 1e-9);
}

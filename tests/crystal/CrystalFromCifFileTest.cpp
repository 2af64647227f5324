// A crystal from a data block that the CIF library read: cell, space group from
// its number, its name or its listed operators, atoms from type symbols or
// labels, Cartesian positions made fractional, and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cif/CifFile.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/formats/CifTestFiles.h"

using namespace crystaltest;

// Writes small CIF texts, lets CifFile parse them and builds a TCrystal from one block, then
// compares cell, group, operators, basis and expanded cell with known structures. Most tests go
// through FromCif, which reads from memory without a dictionary; the last one loads dictionaries
// into a CifFile first and checks the texts against them. The scripted message log is shared by
// the tests, so a test that looks at the log clears it beforehand.
TScriptedMessages& ScriptedMessages();

namespace {

// The crystal of the first block of the text, read from memory without a dictionary.
std::unique_ptr<TCrystal> FromCif(const std::string& text, int block = 0) {
  // The CifFile is local and gone when this returns, so the tests read their crystals after the
  // source has been destroyed. A crystal that kept pointers into the file would break here.
  EnsureElementTable();
  CifFile file;
  // EXPECT instead of ASSERT, because ASSERT needs a function returning void. After a failed read
  // the crystal is still built, so a second failure or an exception may follow the first.
  EXPECT_EQ(file.ReadBuffer(text.data(), text.size(), "test.cif", nullptr, 0), 1);
  return std::make_unique<TCrystal>(&file, block);
}

std::string CubicCell(double a) {
  // std::to_string writes six decimals, 5.4307 as 5.430700, so an edge with more decimals would
  // arrive rounded.
  const std::string s = std::to_string(a);
  return "_cell.length_a " + s + "\n_cell.length_b " + s + "\n_cell.length_c " + s +
         "\n_cell.angle_alpha 90\n_cell.angle_beta 90\n_cell.angle_gamma 90\n";
}

// Counts after the expansion by symmetry: the first numCellAtoms entries of viewAtoms are the
// atoms of the unit cell, whereas basisAtoms holds only the listed sites. Each comparison adds 0
// or 1.
int CellCount(const TCrystal& c, int Z) {
  int n = 0;
  for (long i = 0; i < c.numCellAtoms; ++i) n += c.viewAtoms[i].atomicNumber == Z;
  return n;
}

TEST(CrystalFromCifFile, SiliconByGroupNumberFillsTheDiamondCell) {
  // The log is checked from its very first line further down, so output of an earlier test has to
  // go first.
  ScriptedMessages().clear();
  const std::string text = "data_si\n" + CubicCell(5.4307) +
                           "_symmetry.Int_Tables_number 227\n"
                           "loop_\n_atom_site.label\n_atom_site.type_symbol\n_atom_site.fract_x\n"
                           "_atom_site.fract_y\n_atom_site.fract_z\n_atom_site.U_iso_or_equiv\n"
                           "Si1 Si 0 0 0 0.0063(2)\n";
  std::unique_ptr<TCrystal> si = FromCif(text);
  EXPECT_NEAR(si->a, 5.4307, 1e-9);
  EXPECT_NEAR(si->gamma, Pi / 2, 1e-12);
  EXPECT_EQ(si->spaceGroup, 227);
  EXPECT_EQ(si->numSymops, 192);  // Fd-3m from the table
  ASSERT_EQ(si->numBasisAtoms, 1);
  EXPECT_EQ(si->basisAtoms[0].symbol, ElementSymbol(14));
  EXPECT_FLOAT_EQ(static_cast<float>(si->basisAtoms[0].radius), gCovRad[13]);
  // U = 0.0063 A^2 is B = 8 pi^2 U = 0.497 A^2.
  EXPECT_NEAR(si->basisAtoms[0].debyeWaller, 8 * Pi * Pi * 0.0063, 1e-9);
  // The 192 operators bring the atom at the origin onto only 8 different places, 24 times each,
  // and the coinciding copies count once.
  EXPECT_EQ(si->numCellAtoms, 8);
  // Nearest Si-Si distance of diamond: a sqrt(3) / 4 = 2.3516 A.
  EXPECT_NEAR(si->NearestAtomDistance() / 1.01, 5.4307 * std::sqrt(3.0) / 4, 1e-4);
  EXPECT_TRUE(si->bondsCreated);
  EXPECT_FALSE(si->modified);
  EXPECT_STREQ(si->name, "");

  const QString& log = ScriptedMessages().log;
  // The three categories are cell, symmetry and atom_site. The column names in the later log lines
  // are in lower case although the text writes U_iso_or_equiv.
  EXPECT_TRUE(log.startsWith("Number of Categories in CIF File:\t3\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("Allocating Space for Atoms in CIF File:\t1\n"));
  EXPECT_TRUE(log.contains("Reading Atomic Number for 1 Atoms in CIF File...\n"));
  EXPECT_TRUE(log.contains("Reading fract_y for 1 Atoms in CIF File...\n"));
  EXPECT_TRUE(log.contains("Reading u_iso_or_equiv for 1 Atoms in CIF File...\n"));
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CrystalFromCifFile, PerovskiteByHermannMauguinName) {
  const std::string text = "data_sto\n" + CubicCell(3.905) +
                           "_space_group.name_H-M_alt 'P m -3 m'\n"
                           "loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
                           "_atom_site.fract_z\n_atom_site.occupancy\n"
                           "O2- 0.5 0.5 0 1\nTi4+ 0.5 0.5 0.5 1\nSr2+ 0 0 0 1\n";
  std::unique_ptr<TCrystal> sto = FromCif(text);
  EXPECT_EQ(sto->spaceGroup, 221);
  EXPECT_EQ(sto->numSymops, 48);
  ASSERT_EQ(sto->numBasisAtoms, 3);
  // Charged type symbols name their elements; the basis is sorted by element.
  EXPECT_EQ(sto->basisAtoms[0].atomicNumber, 8);
  EXPECT_EQ(sto->basisAtoms[1].atomicNumber, 22);
  EXPECT_EQ(sto->basisAtoms[2].atomicNumber, 38);
  // The 48 operators leave Sr on the corner and Ti in the centre, and spread O at 0.5 0.5 0 over
  // the three face centres: five atoms in all.
  EXPECT_EQ(CellCount(*sto, 38), 1);
  EXPECT_EQ(CellCount(*sto, 22), 1);
  EXPECT_EQ(CellCount(*sto, 8), 3);
  // Ti-O is half the cell edge.
  EXPECT_NEAR(sto->NearestAtomDistance() / 1.01, 3.905 / 2, 1e-4);
  // No displacement column: the default factor.
  EXPECT_DOUBLE_EQ(sto->basisAtoms[0].debyeWaller, 0.5);
}

TEST(CrystalFromCifFile, TheGroupComesFromNumberNameOrListedOperators) {
  // One way of stating the symmetry, with the group number and the operator count expected from
  // it.
  struct Case {
    const char* what;
    std::string symmetry;
    int group, operators;
  };
  // Group and operators are settled separately. A name or number that matches gives both from the
  // table, and one that does not leaves group 1 with the identity alone. A list replaces the
  // operators but not the number: with 221 and two listed lines the crystal keeps group 221 and
  // has 2 operators, not 48.
  const Case cases[] = {
      {"the table's symbol", "_space_group.name_H-M_alt 'P 21/c'\n", 14, 4},
      {"a symbol without blanks matches nothing", "_space_group.name_H-M_alt P21/c\n", 1, 1},
      {"core form of the number", "_space_group_IT_number 14\n", 14, 4},
      {"a number outside 1-230 is ignored", "_symmetry.Int_Tables_number 231\n", 1, 1},
      {"listed operators win over the table",
       "_symmetry.Int_Tables_number 221\nloop_\n_space_group_symop.operation_xyz\nx,y,z\n-x,-y,-z\n", 221, 2},
      {"the later operator list wins",
       "loop_\n_symmetry_equiv.pos_as_xyz\nx,y,z\n-x,-y,-z\n"
       "loop_\n_space_group_symop.operation_xyz\nx,y,z\n-x,y,-z\n-x,-y,-z\nx,-y,z\n",
       1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "data_g\n_cell.length_a 5\n_cell.length_b 6\n_cell.length_c 7\n"
                             "_cell.angle_alpha 90\n_cell.angle_beta 100\n_cell.angle_gamma 90\n" +
                             c.symmetry + "loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
                             "_atom_site.fract_z\nC 0.1 0.2 0.3\n";
    std::unique_ptr<TCrystal> crystal = FromCif(text);
    EXPECT_EQ(crystal->spaceGroup, c.group);
    EXPECT_EQ(crystal->numSymops, c.operators);
    // C at 0.1 0.2 0.3 lies on no symmetry element, so each operator yields an atom of its own;
    // -x,-y,-z, for example, leads to the equivalent of 0.9 0.8 0.7. On a special position copies
    // would merge and the two counts would differ.
    EXPECT_EQ(crystal->numCellAtoms, c.operators);  // a general position
    EXPECT_NEAR(crystal->cosBeta, std::cos(100 * Pi / 180), 1e-12);
  }
}

TEST(CrystalFromCifFile, CartesianPositionsBecomeFractional) {
  // With a fractionalisation matrix: M p + t.
  const std::string withMatrix =
      "data_m\n" + CubicCell(10) +
      "_atom_sites.fract_transf_matrix[1][1] 0.1\n_atom_sites.fract_transf_matrix[2][2] 0.1\n"
      "_atom_sites.fract_transf_matrix[3][3] 0.1\n_atom_sites.fract_transf_vector[1] 0.05\n"
      "_atom_sites.fract_transf_vector[2] 0.05\n_atom_sites.fract_transf_vector[3] 0.05\n"
      "loop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\nN 2 3 4\n";
  std::unique_ptr<TCrystal> m = FromCif(withMatrix);
  ASSERT_EQ(m->numBasisAtoms, 1);
  // Matrix elements that the text leaves out count as 0, so x = 0.1 * 2 + 0.05 = 0.25, and y and z
  // follow in the same way from 3 and 4.
  EXPECT_NEAR(m->basisAtoms[0].x, 0.25, 1e-12);
  EXPECT_NEAR(m->basisAtoms[0].y, 0.35, 1e-12);
  EXPECT_NEAR(m->basisAtoms[0].z, 0.45, 1e-12);

  // Without matrix and cell: centred in the default 4 A cell, 6 A apart.
  const std::string bare =
      "data_b\nloop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
      "O 0 0 1\nO 6 0 1\n";
  std::unique_ptr<TCrystal> b = FromCif(bare);
  EXPECT_DOUBLE_EQ(b->a, 4);
  ASSERT_EQ(b->numBasisAtoms, 2);
  // Both atoms are oxygen, so sorting by element does not settle which comes first; min and max
  // keep the check free of that order.
  const double x0 = std::min(b->basisAtoms[0].x, b->basisAtoms[1].x);
  const double x1 = std::max(b->basisAtoms[0].x, b->basisAtoms[1].x);
  // The middle of the atoms, x = 3, goes to 0.5: (0 - 3) / 4 + 0.5 = -0.25 and (6 - 3) / 4 + 0.5 =
  // 1.25. Basis positions outside 0 to 1 are kept as they are, not folded back into the cell.
  EXPECT_NEAR(x0, -0.25, 1e-12);
  EXPECT_NEAR(x1, 1.25, 1e-12);
  EXPECT_NEAR(b->basisAtoms[0].y, 0.5, 1e-12);
  EXPECT_NEAR(b->basisAtoms[0].z, 0.5, 1e-12);
}

TEST(CrystalFromCifFile, ElementsFromLabelsOnlyWithoutTypeSymbols) {
  const std::string atoms = "_atom_site.fract_x\n_atom_site.fract_y\n_atom_site.fract_z\n";
  std::unique_ptr<TCrystal> labels =
      FromCif("data_l\n" + CubicCell(2.87) + "loop_\n_atom_site.label\n" + atoms + "Fe1 0 0 0\n");
  ASSERT_EQ(labels->numBasisAtoms, 1);
  EXPECT_EQ(labels->basisAtoms[0].atomicNumber, 26);
  // The label Fe1 is split: its letters give the element, and the remaining 1 becomes the atom's
  // name.
  EXPECT_STREQ(labels->basisAtoms[0].name, "1");

  // Label and type symbol contradict each other on purpose. The type symbol decides, so the atom
  // is aluminium and the Fe of the label is not used.
  std::unique_ptr<TCrystal> both = FromCif("data_t\n" + CubicCell(2.87) +
                                           "loop_\n_atom_site.label\n_atom_site.type_symbol\n" + atoms +
                                           "Fe1 Al 0 0 0\n");
  EXPECT_EQ(both->basisAtoms[0].atomicNumber, 13);

  // A symbol that names no element leaves a copper atom, and the log says so.
  ScriptedMessages().clear();
  std::unique_ptr<TCrystal> unknown =
      FromCif("data_u\n" + CubicCell(3) + "loop_\n_atom_site.type_symbol\n" + atoms + "Qq 0 0 0\n");
  EXPECT_EQ(unknown->basisAtoms[0].atomicNumber, 29);
  EXPECT_EQ(unknown->basisAtoms[0].symbol, ElementSymbol(29));
  EXPECT_TRUE(ScriptedMessages().log.contains("name no element"));
}

TEST(CrystalFromCifFile, AnUnknownOccupancyReadsAsZero) {
  std::unique_ptr<TCrystal> c = FromCif("data_o\n" + CubicCell(4) +
                                        "loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
                                        "_atom_site.fract_z\n_atom_site.occupancy\nNa 0 0 0 ?\nCl 0.5 0.5 0.5 0.75\n");
  // The atom with the unknown occupancy stays in the basis, so both are counted. Its ? turns into
  // 0 and not into the 1 of a full site.
  ASSERT_EQ(c->numBasisAtoms, 2);
  EXPECT_DOUBLE_EQ(c->basisAtoms[0].occupancy, 0);     // Na, sorted first by Z = 11
  EXPECT_DOUBLE_EQ(c->basisAtoms[1].occupancy, 0.75);  // Cl
}

TEST(CrystalFromCifFile, ABlockWithoutAtomsThrowsReadError) {
  EnsureElementTable();
  const std::string noAtoms = "data_n\n" + CubicCell(4) + "_symmetry.Int_Tables_number 225\n";
  CifFile file;
  ASSERT_EQ(file.ReadBuffer(noAtoms.data(), noAtoms.size(), "n.cif", nullptr, 0), 1);
  // Block 0 exists but has no atom sites, while 1 and -1 lie outside the file's single block. All
  // three must end in the same exception.
  for (int block : {0, 1, -1}) {
    SCOPED_TRACE(block);
    ScriptedMessages().clear();
    // The constructor throws a plain string literal, so the handler has to catch const char*; a
    // handler for std::exception would not see it.
    try {
      TCrystal crystal(&file, block);
      ADD_FAILURE() << "no exception";
    } catch (const char* text) {
      EXPECT_STREQ(text, "Read Error");
    }
    // A block index out of range is logged as a block with 0 categories before the exception;
    // block 0 does have categories, so it is left out of this check.
    if (block != 0) EXPECT_TRUE(ScriptedMessages().log.startsWith("Number of Categories in CIF File:\t0\n"));
  }
  try {
    // The cast gives the null pointer the CifFile type, so that the constructor for CIF files is
    // the one called.
    TCrystal crystal(static_cast<CifFile*>(nullptr), 0);
    ADD_FAILURE() << "no exception";
  } catch (const char* text) {
    EXPECT_STREQ(text, "Read Error");
  }
}

TEST(CrystalFromCifFile, OperatorListsThatDoNotFitFallBackToTheTable) {
  std::string ops = "loop_\n_space_group_symop.operation_xyz\n";
  for (int i = 0; i < 201; ++i) ops += "x,y,z\n";
  std::unique_ptr<TCrystal> c = FromCif("data_f\n" + CubicCell(4) + "_space_group.IT_number 221\n" + ops +
                                        "loop_\n_atom_site.type_symbol\n_atom_site.fract_x\n_atom_site.fract_y\n"
                                        "_atom_site.fract_z\nCs 0 0 0\n");
  // The 201 listed lines are dropped as a whole, not cut short, and group 221 supplies its 48
  // operators. Only this count shows it: the listed lines are all the identity and would leave one
  // Cs atom as well.
  EXPECT_EQ(c->numSymops, 48);
  EXPECT_EQ(c->numCellAtoms, 1);
}

// Core-CIF files checked against the program's dictionaries, as the application
// reads them: their names arrive in their category-and-item form, the site
// labels as _atom_site.id.
TEST(CrystalFromCifFile, CoreCifsReadAgainstTheDictionary) {
  EnsureElementTable();
  const std::string dir = QUARVEL_CIF_DICT_DIR;
  CifFile file;
  // The order of the reads matters. The definition language goes in first, as block 0; the
  // dictionary is checked against it and looked up as block 1; the structures are then checked
  // against that dictionary by its block name.
  ASSERT_EQ(file.ReadFile((dir + "/ddl_core").c_str(), nullptr, 1), 1);
  ASSERT_EQ(file.ReadFile((dir + "/cif_mm.dic").c_str(), file._datablocks._data[0]._datablockName._text, 1), 1);
  const char* dictionary = file._datablocks._data[1]._datablockName._text;
  // Each call adds its block to the same CifFile, behind the dictionaries and the earlier
  // structures, so the block just read is the last one, _count - 1.
  auto read = [&](const std::string& text) {
    EXPECT_EQ(file.ReadBuffer(text.data(), text.size(), "core.cif", dictionary, 0), 1);
    return std::make_unique<TCrystal>(&file, static_cast<int>(file._datablocks._count) - 1);
  };

  std::unique_ptr<TCrystal> salt = read(ciftest::kRockSalt);
  EXPECT_EQ(salt->spaceGroup, 225);
  EXPECT_NEAR(salt->a, 5.6402, 1e-9);
  ASSERT_EQ(salt->numBasisAtoms, 2);
  EXPECT_EQ(salt->basisAtoms[0].atomicNumber, 11);
  EXPECT_NEAR(salt->basisAtoms[0].debyeWaller, 8 * Pi * Pi * 0.0120, 1e-9);
  EXPECT_EQ(CellCount(*salt, 11), 4);
  EXPECT_EQ(CellCount(*salt, 17), 4);
  // Na-Cl is half the cell edge.
  EXPECT_NEAR(salt->NearestAtomDistance() / 1.01, 5.6402 / 2, 1e-4);

  // Labels alone name the elements: bcc iron, Fe-Fe = a sqrt(3) / 2.
  std::unique_ptr<TCrystal> iron = read(
      "data_fe\n_cell_length_a 2.8665\n_cell_length_b 2.8665\n_cell_length_c 2.8665\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 90\n_cell_angle_gamma 90\n_space_group_IT_number 229\n"
      "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nFe1 0 0 0\n");
  EXPECT_EQ(iron->spaceGroup, 229);
  ASSERT_EQ(iron->numBasisAtoms, 1);
  EXPECT_EQ(iron->basisAtoms[0].atomicNumber, 26);
  // Body centring adds the atom in the middle of the cell to the one on the corner, and the
  // distance between them is 2.8665 * 1.7321 / 2 = 2.4825 A.
  EXPECT_EQ(iron->numCellAtoms, 2);
  EXPECT_NEAR(iron->NearestAtomDistance() / 1.01, 2.8665 * std::sqrt(3.0) / 2, 1e-4);
}

}  // namespace

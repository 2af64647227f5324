// The downloaded-structure record: validity, the derived texts and its own
// element tables.

#include <gtest/gtest.h>

#include "core/TAtom.h"
#include "formats/CrystalStructureData.h"

namespace {

// The label repeats the type, so sites of one type share a label; the position keeps its defaults,
// as no test here reads it.
AtomSite Site(const char* type, double occupancy = 1.0) {
  AtomSite s;
  s.label = type;
  s.typeSymbol = type;
  s.occupancy = occupancy;
  return s;
}

SymmetryOperation Operation(const char* text) {
  SymmetryOperation op;
  op.operation = text;
  return op;
}

// Builds the record up one part at a time: a cell and a site alone stay invalid until an operation
// is added.
TEST(CrystalStructureDataTest, ValidOnlyWithCellSitesAndOperations) {
  CrystalStructureData data;
  EXPECT_FALSE(data.isValid());
  EXPECT_EQ(data.spaceGroupNumber, 0);
  EXPECT_EQ(data.unitCell.gamma, 90.0);
  data.setUnitCell(UnitCell{5, 5, 5, 90, 90, 90});
  data.addBasisAtom(Site("Na"));
  EXPECT_FALSE(data.isValid());
  // With no number and no operations the text falls back to P1; once operations exist it gives
  // their count.
  EXPECT_EQ(data.getSpaceGroupInfo(), "P1");
  data.addSymmetryOperation(Operation("x,y,z"));
  EXPECT_TRUE(data.isValid());
  EXPECT_EQ(data.getSpaceGroupInfo(), "Space group with 1 operations");

  data.chemicalFormula = "Na";
  const QDateTime made = data.creationTime;
  CrystalStructureData copy = data;
  EXPECT_EQ(copy.chemicalFormula, "Na");
  EXPECT_EQ(copy.creationTime, made);
  // Clearing empties the atoms but must keep the creation time that the copy took over.
  copy.clear();
  EXPECT_EQ(copy.creationTime, made);
  EXPECT_TRUE(copy.allAtoms.isEmpty());
}

TEST(CrystalStructureDataTest, FormulaCountsBasisSitesByRoundedOccupancy) {
  CrystalStructureData data;
  data.setBasisAtoms({Site("Ca"), Site("Ti4+"), Site("O2-"), Site("O2-"), Site("O2-")});
  EXPECT_EQ(data.getChemicalFormula(), "CaO3Ti");
  // Replaces the five sites above. Charges are dropped, so Fe2+ and Fe3+ merge into Fe2.
  // Occupancies are rounded site by site: two Si at 0.5 give 2, where rounding their sum would
  // give 1, and Mg at 0.4 still appears.
  data.setBasisAtoms({Site("Fe2+"), Site("Fe3+"), Site("Mg", 0.4), Site("Si", 0.5), Site("Si", 0.5)});
  // The attached H is left out of the formula but counts among the types and in allAtoms: 5 + 1 =
  // 6.
  data.addAttachedAtom(Site("H"));
  EXPECT_EQ(data.getChemicalFormula(), "Fe2MgSi2");
  EXPECT_EQ(data.getAtomTypes(), QStringList({"Fe", "H", "Mg", "Si"}));
  EXPECT_EQ(data.getAttachedAtomTypes(), QStringList({"H"}));
  EXPECT_EQ(data.getAtomCountByType("Fe"), 2);
  EXPECT_EQ(data.allAtoms.size(), 6);
}

// A gamma of 90.0005 still passes for 90. A single oblique angle is monoclinic at beta but
// triclinic at gamma.
TEST(CrystalStructureDataTest, CrystalSystemsAndElementTables) {
  struct Case {
    UnitCell cell;
    const char* system;
  } cases[] = {
      {{5, 5, 5, 90, 90, 90.0005}, "Cubic"},     {{5, 5, 7, 90, 90, 120}, "Hexagonal"},
      {{5, 6, 7, 90, 100, 90}, "Monoclinic"},    {{5, 6, 7, 90, 90, 100}, "Triclinic"},
      {{5, 5, 5, 80, 80, 80}, "Trigonal"},       {{5, 5, 7, 90, 90, 90}, "Tetragonal"},
  };
  for (const Case& c : cases) {
    CrystalStructureData data;
    data.setUnitCell(c.cell);
    EXPECT_EQ(data.getCrystalSystem(), c.system);
  }
  EXPECT_EQ(CrystalStructureData::getAtomicNumber("Zn"), 30);
  // The lookup is case-sensitive: "ZN" misses zinc and gets 1.
  EXPECT_EQ(CrystalStructureData::getAtomicNumber("ZN"), 1);
  EXPECT_EQ(CrystalStructureData::getAtomicRadius("Cu"), 1.0);
  EXPECT_EQ(CrystalStructureData::getAtomicRadius("Si"), 1.18);
  TAtom atom;
  CrystalStructureData::setAtomColor(atom, "Cl");
  // Half of 65535, which a float holds exactly, so plain equality works.
  EXPECT_EQ(atom.color.red, 32767.5f);
  CrystalStructureData::setAtomColor(atom, "O");
  EXPECT_EQ(atom.color.red, 65535.0f);
  EXPECT_EQ(atom.color.green, 0.0f);
}

}  // namespace

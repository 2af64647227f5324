// Bond perception and bond definition lists, checked against known structures:
// bond lengths from the cell geometry and the coordination numbers of the bulk.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "crystal/ScreenBondCache.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"

using namespace crystaltest;

namespace {

// One crystal and what the bond search must find in it. A bond definition holds the higher atomic
// number first, so the pair is given as larger and smaller whatever the order of the sites: rock
// salt lists Na before Cl, yet its pair is 17, 11.
struct StructureCase {
  const char* name;
  Cell cell;
  int group;
  std::vector<Site> sites;
  int larger, smaller;       // the one bonded pair (atomic numbers)
  // Rutile has two Ti-O distances, 1.980 and 1.949 A, and the shorter is held here. The six bonds
  // expected per Ti need both to be accepted.
  double length;             // shortest bond, from the geometry
  // Needs an entry for every element in sites, because the test asserts that each screen atom's
  // element is found here.
  std::map<int, int> coordination;  // bonds per atom of each element in the bulk
};

const double kSqrt3 = std::sqrt(3.0);

// The table is built on the first call and kept, so references to its cases stay valid for the
// whole run.
const std::vector<StructureCase>& StructureCases() {
  static const std::vector<StructureCase> cases = {
      {"rock_salt", {5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}}, 17, 11, 5.64 / 2,
       {{11, 6}, {17, 6}}},
      {"diamond_silicon", {5.431, 5.431, 5.431, 90, 90, 90}, 227, {{14, 0, 0, 0}}, 14, 14, 5.431 * kSqrt3 / 4,
       {{14, 4}}},
      {"zinc_blende", {5.409, 5.409, 5.409, 90, 90, 90}, 216, {{30, 0, 0, 0}, {16, 0.25, 0.25, 0.25}}, 30, 16,
       5.409 * kSqrt3 / 4, {{30, 4}, {16, 4}}},
      {"fcc_copper", {3.615, 3.615, 3.615, 90, 90, 90}, 225, {{29, 0, 0, 0}}, 29, 29, 3.615 / std::sqrt(2.0),
       {{29, 12}}},
      {"bcc_iron", {2.8665, 2.8665, 2.8665, 90, 90, 90}, 229, {{26, 0, 0, 0}}, 26, 26, 2.8665 * kSqrt3 / 2,
       {{26, 8}}},
      {"rutile", {4.594, 4.594, 2.959, 90, 90, 90}, 136, {{22, 0, 0, 0}, {8, 0.3048, 0.3048, 0}}, 22, 8,
       // Ti-O: four equatorial bonds sqrt((x a)^2 ... ) and two apical sqrt(2) x a; the shorter:
       std::min(std::sqrt(2.0) * 0.3048 * 4.594,
                std::sqrt(std::pow((0.5 - 0.3048) * 4.594, 2) * 2 + std::pow(2.959 / 2, 2))),
       {{22, 6}, {8, 3}}},
  };
  return cases;
}

// Fills the screen list with a block of n cells along each axis. Screen atom indices and counts
// taken before this call do not describe the new block.
void ShowBlock(TCrystal& crystal, short n) {
  crystal.CreateView(n, n, n);
  crystal.SetTransformationMatrix(crystal.zoneAxis);
  crystal.CreateUnitCellViewAtoms();
}

// The parameter is an index into StructureCases(), which lets the test body and the name generator
// look up the same case.
class KnownStructure : public ::testing::TestWithParam<size_t> {};

// Checks the definition first, then the bonds it produces: a definition with the right elements
// and length could still join too many or too few neighbours.
TEST_P(KnownStructure, OneDefinitionForTheBondedPairAndBulkCoordination) {
  const StructureCase& c = StructureCases()[GetParam()];
  auto crystal = MakeCrystal(c.cell, c.group, c.sites);
  crystal->CreateBonds();
  crystal->SortBonds();
  ASSERT_TRUE(crystal->bondsCreated);
  ASSERT_EQ(crystal->bondList.GetNumberOfBonds(), 1) << c.name;
  TBondData* bond = crystal->bondList.GetBond(0);
  ASSERT_NE(bond, nullptr);
  EXPECT_EQ(bond->firstElement, c.larger) << c.name;
  EXPECT_EQ(bond->secondElement, c.smaller) << c.name;
  EXPECT_TRUE(bond->draw);
  EXPECT_LE(bond->minimumDistance, c.length) << c.name;
  EXPECT_GE(bond->maximumDistance, c.length) << c.name;
  // The window is the observed range widened by 5 %.
  EXPECT_NEAR(bond->minimumDistance, 0.95 * c.length, 0.02) << c.name;

  // Three cells along each axis give a middle cell with a whole cell on every side, so its atoms
  // have all their neighbours on the screen list.
  ShowBlock(*crystal, 3);
  std::vector<int> count(crystal->screenAtomCount, 0);
  long pairs = crystal->ForEachScreenBond([&](int i, int k, const TBondData& def) {
    const SAtom& p = crystal->screenAtoms[i];
    const SAtom& q = crystal->screenAtoms[k];
    EXPECT_TRUE(def.Joins(p.atom.atomicNumber, q.atom.atomicNumber));
    // View positions are compared with a length from the cell geometry, so the view must keep
    // distances in angstroms. The limit alone does not exclude second neighbours: in bcc iron they
    // lie at 2.8665 A against 2.4824 A, only 1.155 times as far. The coordination of 8 checked
    // below does that.
    double d = std::sqrt(std::pow(p.viewX - q.viewX, 2) + std::pow(p.viewY - q.viewY, 2) + std::pow(p.viewZ - q.viewZ, 2));
    EXPECT_LT(d, 1.2 * c.length) << c.name;
    // A pair is visited once, not once from each end, so both atoms are counted here. Counting
    // only i would give half the coordination in total.
    ++count[i];
    ++count[k];
  });
  EXPECT_GT(pairs, 0);
  int bulk = 0;
  for (int i = 0; i < crystal->screenAtomCount; ++i) {
    const SAtom& s = crystal->screenAtoms[i];
    auto expected = c.coordination.find(s.atom.atomicNumber);
    ASSERT_NE(expected, c.coordination.end());
    // Atoms at the surface of the block lack some neighbours, so for them the bulk coordination is
    // only an upper bound.
    EXPECT_LE(count[i], expected->second) << c.name;
    // Atom coordinates run in cells through the block, so 1 to 2 is the middle cell, its faces
    // included.
    bool inner = s.atom.x >= 1 && s.atom.x <= 2 && s.atom.y >= 1 && s.atom.y <= 2 && s.atom.z >= 1 && s.atom.z <= 2;
    if (!inner) continue;
    ++bulk;
    EXPECT_EQ(count[i], expected->second) << c.name << " atom " << i;
  }
  // Without an atom in the middle cell the equality above would never be tested and the loop would
  // pass for nothing.
  EXPECT_GT(bulk, 0);
}

// GoogleTest allows only letters, digits and underscores in these generated names and needs them
// unique, which binds the name field of each case.
INSTANTIATE_TEST_SUITE_P(Structures, KnownStructure, ::testing::Range<size_t>(0, StructureCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return StructureCases()[info.param].name; });

// Checks the perceived definitions first and then the drawn bonds, so an H-H pair would show up in
// either.
TEST(BondPerception, WaterAndMethaneMoleculesBondHydrogenOnce) {
  struct Molecule {
    const char* name;
    std::vector<Site> sites;  // fractional in a 20 A cube
    int centre;
    int centreBonds;
  };
  const double box = 20.0, oh = 0.9572, angle = 104.52 * M_PI / 180, ch = 1.087;
  // Component of a C-H bond along each axis when the hydrogens sit on alternate corners of a cube:
  // 1.087 / sqrt(3) = 0.628 A, and three such components give back 1.087 A.
  const double t = ch / std::sqrt(3.0);
  const Molecule molecules[] = {
      {"water",
       {{8, 0.5, 0.5, 0.5},
        {1, 0.5 + oh / box, 0.5, 0.5},
        {1, 0.5 + oh * std::cos(angle) / box, 0.5 + oh * std::sin(angle) / box, 0.5}},
       8,
       2},
      {"methane",
       {{6, 0.5, 0.5, 0.5},
        {1, 0.5 + t / box, 0.5 + t / box, 0.5 + t / box},
        {1, 0.5 - t / box, 0.5 - t / box, 0.5 + t / box},
        {1, 0.5 - t / box, 0.5 + t / box, 0.5 - t / box},
        {1, 0.5 + t / box, 0.5 - t / box, 0.5 - t / box}},
       6,
       4},
  };
  for (const Molecule& m : molecules) {
    auto crystal = MakeCrystal({box, box, box, 90, 90, 90}, 1, m.sites);
    QList<TBondData> found = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
    // The H-H distances, 1.51 A in water and 1.78 A in methane, are short enough to matter, yet
    // must give no definition.
    ASSERT_EQ(found.size(), 1) << m.name << ": only the centre-H pair, no H-H";
    EXPECT_EQ(found[0].firstElement, m.centre);
    EXPECT_EQ(found[0].secondElement, 1);
    crystal->CreateBonds();
    crystal->CreateView(1, 1, 1);
    crystal->CreateUnitCellViewAtoms();
    std::map<int, int> perElement;
    int total = 0;
    crystal->ForEachScreenBond([&](int i, int k, const TBondData&) {
      ++perElement[crystal->screenAtoms[i].atom.atomicNumber];
      ++perElement[crystal->screenAtoms[k].atom.atomicNumber];
      ++total;
    });
    EXPECT_EQ(total, m.centreBonds) << m.name;
    EXPECT_EQ(perElement[m.centre], m.centreBonds) << m.name;
    // Each hydrogen takes one bond, so the hydrogen ends number the same as the bonds of the
    // centre: 2 in water, 4 in methane.
    EXPECT_EQ(perElement[1], m.centreBonds) << m.name;
  }
}

TEST(BondPerception, NoOxygenPairsOfTwoMetalsInAnOxide) {
  // Rock-salt MgO: the Mg-Mg distance (2.98 A) is inside the metal-metal limit,
  // but with oxygen present two metals are never paired.
  auto crystal = MakeCrystal({4.212, 4.212, 4.212, 90, 90, 90}, 225, {{12, 0, 0, 0}, {8, 0.5, 0.5, 0.5}});
  QList<TBondData> found = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
  // The one definition is Mg-O at 4.212 / 2 = 2.106 A. The O-O distance equals the Mg-Mg distance
  // here and must not add a definition either.
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0].firstElement, 12);
  EXPECT_EQ(found[0].secondElement, 8);
}

TEST(BondPerception, PrimitiveCellWithAShortAxisBondsAnAtomToItsOwnImage) {
  // 1.5 A along a: within the C-C limit (0.76 + 0.76) x 1.45 = 2.2 A.
  auto crystal = MakeCrystal({1.5, 10, 10, 90, 90, 90}, 1, {{6, 0.5, 0.5, 0.5}});
  // The list holds a single atom, so the partner can only be the same atom one cell further along
  // a. A search that skipped an atom paired with itself would find nothing.
  QList<TBondData> found = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
  ASSERT_EQ(found.size(), 1);
  EXPECT_NEAR(found[0].minimumDistance, 1.5 * 0.95, 1e-4);
  EXPECT_NEAR(found[0].maximumDistance, 1.5 * 1.05, 1e-4);
  auto lonely = MakeCrystal({10, 10, 10, 90, 90, 90}, 1, {{6, 0.5, 0.5, 0.5}});
  // The nearest image is now 10 A away, far beyond the C-C limit.
  EXPECT_TRUE(lonely->createBonds(lonely->viewAtoms.get(), lonely->numAtoms).isEmpty());
}

TEST(BondPerception, EmptyInputGivesNoDefinitions) {
  TCrystal crystal;
  // A null array gives an empty list even when the count claims five atoms.
  EXPECT_TRUE(crystal.createBonds(nullptr, 5).isEmpty());
  EXPECT_TRUE(crystal.createBonds(crystal.viewAtoms.get(), 0).isEmpty());
  // Cut, hidden and empty atoms take no part.
  auto pair = MakeCrystal({10, 10, 10, 90, 90, 90}, 1, {{6, 0.5, 0.5, 0.5}, {6, 0.65, 0.5, 0.5}});
  // The pair is 0.15 x 10 = 1.5 A apart and does bond. This is the control: without it the empty
  // results below would prove nothing.
  ASSERT_EQ(pair->createBonds(pair->viewAtoms.get(), pair->numAtoms).size(), 1);
  pair->viewAtoms[1].drawingState = 7;
  EXPECT_TRUE(pair->createBonds(pair->viewAtoms.get(), pair->numAtoms).isEmpty());
  // The drawing state is put back before the occupancy is cleared, so each of the two exclusions
  // is tested alone.
  pair->viewAtoms[1].drawingState = 0;
  pair->viewAtoms[1].occupancy = 0;
  EXPECT_TRUE(pair->createBonds(pair->viewAtoms.get(), pair->numAtoms).isEmpty());
}

TEST(BondList, AddsReadsAndDeletesInOrder) {
  TBondList list;
  std::vector<TBondData*> added;
  for (int i = 0; i < 5; ++i) {
    auto* bond = new TBondData;
    bond->firstElement = static_cast<short>(10 + i);
    // Maximum distances fall from 3.0 to 2.0 A in the order of adding, so the ascending sort below
    // has to reverse the list.
    bond->maximumDistance = 3.0f - 0.25f * i;
    list.AddBond(bond);
    added.push_back(bond);
  }
  ASSERT_EQ(list.GetNumberOfBonds(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetBond(i), added[i]);
  EXPECT_EQ(list.GetBond(5), nullptr);
  EXPECT_EQ(list.GetBond(-1), nullptr);
  // Index 0 is read again after the two failed lookups, which must not disturb a later one.
  EXPECT_EQ(list.GetBond(0), added[0]);
  // Deletion by pointer closes the gap: the bond that was at index 3 is then at index 2. The
  // pointer added[2] must not be used after this.
  list.DeleteBond(added[2]);
  ASSERT_EQ(list.GetNumberOfBonds(), 4);
  EXPECT_EQ(list.GetBond(2), added[3]);
  list.DeleteBond(10);  // out of range: nothing
  EXPECT_EQ(list.GetNumberOfBonds(), 4);
  // Four definitions are left, hence the 4. Direction 1 sorts by ascending maximum distance and 0
  // by descending.
  SortBondsByLength(&list, 0, 4, SortDirection(1));
  for (int i = 1; i < 4; ++i) EXPECT_LE(list.GetBond(i - 1)->maximumDistance, list.GetBond(i)->maximumDistance);
  SortBondsByLength(&list, 0, 4, SortDirection(0));
  for (int i = 1; i < 4; ++i) EXPECT_GE(list.GetBond(i - 1)->maximumDistance, list.GetBond(i)->maximumDistance);
  list.DeleteAllBonds();
  EXPECT_EQ(list.GetNumberOfBonds(), 0);
  EXPECT_EQ(list.GetBond(0), nullptr);
}

TEST(BondList, EqualityJoinsEitherOrderWithinAThousandth) {
  TBondData x, y;
  x.firstElement = 8;
  x.secondElement = 14;
  x.minimumDistance = 1.5f;
  x.maximumDistance = 1.7f;
  y = x;
  // The elements are swapped and the maximum differs by 0.0009 A, inside the tolerance. The later
  // 1.702 differs by 0.002 A and breaks equality.
  std::swap(y.firstElement, y.secondElement);
  y.maximumDistance = 1.7009f;
  EXPECT_TRUE(x == y);
  y.maximumDistance = 1.702f;
  EXPECT_FALSE(x == y);
  EXPECT_FLOAT_EQ(TBondData().thickness, 0.25f);
}

TEST(BondList, PrintWritesOneLinePerDefinition) {
  EnsureElementTable();
  TBondList list;
  auto* bond = new TBondData;
  bond->firstElement = 17;
  bond->secondElement = 11;
  bond->minimumDistance = 2.68f;
  bond->maximumDistance = 2.96f;
  list.AddBond(bond);
  list.Print();
  // Only the start of the line is compared, so the test does not depend on the radius sum printed
  // after it. "Yes" also shows that a new definition is drawn by default, since draw is not set
  // above.
  EXPECT_TRUE(ScriptedMessages().log.startsWith("Cl - Na:  2.68 - 2.96 draw: Yes (R1+R2) = ")) << ScriptedMessages().log.toStdString();
}

TEST(BondList, CopyOfACrystalOwnsItsDefinitions) {
  auto source = MakeCrystal({5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}});
  source->CreateBonds();
  auto* copy = new TCrystal(source.get());
  ASSERT_TRUE(copy->bondsCreated);
  ASSERT_EQ(copy->bondList.GetNumberOfBonds(), 1);
  EXPECT_NE(copy->bondList.GetBond(0), source->bondList.GetBond(0));
  // The source goes first, so a copy that shared its definitions would read freed memory in the
  // next lines.
  source.reset();
  EXPECT_EQ(copy->bondList.GetBond(0)->firstElement, 17);
  // The conventional rock-salt cell holds 4 Na and 4 Cl.
  EXPECT_EQ(copy->numCellAtoms, 8);
  delete copy;
}

}  // namespace

namespace {

TEST(BondSelection, SortBondsDrawsTheShortestAndItsContinuation) {
  EnsureElementTable();
  auto crystal = MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {{14, 0, 0, 0}, {8, 0.3, 0, 0}});
  ASSERT_NE(crystal->atomTypes.get(), nullptr);
  struct Def {
    float minimum, maximum;
    bool drawn;  // expected after SortBonds
  };
  // Si-O windows: the shortest is drawn; the next starts within 10 % of the
  // shortest's reach and is drawn; the last starts far beyond both reaches and
  // beyond the sum of the covalent radii, and stays hidden.
  const Def defs[] = {{3.5f, 3.6f, false}, {1.80f, 1.90f, true}, {1.55f, 1.70f, true}};
  // The shortest window ends at 1.70 A, and 10 % more is 1.87 A, so the one starting at 1.80 A
  // continues it. The last starts at 3.5 A, past even 1.90 x 1.1 = 2.09 A. They are added longest
  // first, so the sort has work to do.
  for (const Def& d : defs) {
    auto* bond = new TBondData;
    bond->firstElement = 14;
    bond->secondElement = 8;
    bond->minimumDistance = d.minimum;
    bond->maximumDistance = d.maximum;
    // Starts hidden, so a definition found drawn afterwards was switched on by SortBonds.
    bond->draw = false;
    crystal->bondList.AddBond(bond);
  }
  // The hand-made list stands in for the result of CreateBonds.
  crystal->bondsCreated = true;
  crystal->SortBonds();
  ASSERT_EQ(crystal->bondList.GetNumberOfBonds(), 3);
  // Sorted by ascending maximum distance.
  const Def sorted[] = {defs[2], defs[1], defs[0]};
  for (int k = 0; k < 3; ++k) {
    TBondData* bond = crystal->bondList.GetBond(k);
    EXPECT_FLOAT_EQ(bond->maximumDistance, sorted[k].maximum);
    EXPECT_EQ(bond->draw, sorted[k].drawn) << k;
  }
}

}  // namespace

// Hydrogen next to heavy atoms: each atom's shortest bond is to H, yet the
// heavy-atom bonds (sp3 C-C 1.54 A, C-O 1.43 A) are kept; structures without H
// keep their single definition.
TEST(BondPerception, HeavyAtomBondsBesideShorterBondsToHydrogen) {
  struct Expected {
    int larger, smaller;
    double length;  // from the geometry below
  };
  struct Case {
    const char* name;
    Cell cell;
    int group;
    std::vector<Site> sites;
    std::vector<Expected> definitions;
    int bonds;  // bonds drawn in one cell; -1 for a periodic solid
  };
  const double box = 20.0;
  // Cartesian molecule in the middle of the box.
  auto molecule = [&](const std::vector<std::array<double, 4>>& atoms) {
    std::vector<Site> sites;
    // Each entry is the atomic number followed by x, y, z in angstroms. Dividing by the box edge
    // gives fractions, and 0.5 moves the origin to the middle of the cell.
    for (const auto& a : atoms) sites.push_back({int(a[0]), 0.5 + a[1] / box, 0.5 + a[2] / box, 0.5 + a[3] / box});
    return sites;
  };
  const double deg = M_PI / 180;
  // Ethane, staggered: C-C 1.535, C-H 1.094, H-C-C 111.2 degrees.
  const double cc = 1.535, ch = 1.094, hx = ch * std::cos(111.2 * deg), hr = ch * std::sin(111.2 * deg);
  // The cosine of 111.2 degrees is negative, so hx is -0.396 A and hr is 1.020 A. Adding hx at the
  // left carbon and subtracting it at the right one points the hydrogens away from the C-C bond.
  std::vector<std::array<double, 4>> ethane = {{6, -cc / 2, 0, 0}, {6, cc / 2, 0, 0}};
  for (int k = 0; k < 3; ++k) {
    const double phi = 120 * k * deg;
    ethane.push_back({1, -cc / 2 + hx, hr * std::cos(phi), hr * std::sin(phi)});
    // The extra 60 degrees turns the second methyl group into the gaps of the first, which is what
    // makes the molecule staggered.
    ethane.push_back({1, cc / 2 - hx, hr * std::cos(phi + 60 * deg), hr * std::sin(phi + 60 * deg)});
  }
  // Adamantane C10H16 (the DNA tests' molecule): C-C 1.54, C-H 1.10.
  const double p = 0.889119, q = 1.778239, h1 = 1.524205, h2 = 2.413334, h3 = 0.635081;
  // The constants follow from the bond lengths: p = 1.54 / sqrt(3), q = 2p, h3 = 1.10 / sqrt(3),
  // h1 = p + h3 and h2 = q + h3. Each bond is thus a step of equal size along all three axes.
  std::vector<std::array<double, 4>> adamantane = {
      {6, p, p, p},       {6, p, -p, -p},       {6, -p, p, -p},       {6, -p, -p, p},       {6, q, 0, 0},
      {6, -q, 0, 0},      {6, 0, q, 0},         {6, 0, -q, 0},        {6, 0, 0, q},         {6, 0, 0, -q},
      {1, h1, h1, h1},    {1, h1, -h1, -h1},    {1, -h1, h1, -h1},    {1, -h1, -h1, h1},    {1, h2, -h3, h3},
      {1, h2, h3, -h3},   {1, -h2, -h3, -h3},   {1, -h2, h3, h3},     {1, h3, h2, -h3},     {1, -h3, h2, h3},
      {1, h3, -h2, h3},   {1, -h3, -h2, -h3},   {1, -h3, h3, h2},     {1, h3, -h3, h2},     {1, -h3, -h3, -h2},
      {1, h3, h3, -h2}};
  // Methanol: C-O 1.427, O-H 0.956 (C-O-H 108.9), C-H 1.094 tetrahedral, staggered.
  const double co = 1.427, oh = 0.956, coh = 108.9 * deg, t = std::acos(-1.0 / 3);
  // The cosine of 108.9 degrees is negative, so the hydroxyl hydrogen lies beyond the oxygen, at x
  // = 1.737 A, and not back towards the carbon.
  std::vector<std::array<double, 4>> methanol = {
      {6, 0, 0, 0}, {8, co, 0, 0}, {1, co - oh * std::cos(coh), oh * std::sin(coh), 0}};
  // The hydroxyl hydrogen is at angle 0 about the C-O axis, so methyl hydrogens at 60, 180 and 300
  // degrees are staggered against it.
  for (double phi : {180.0, 60.0, 300.0})
    methanol.push_back({1, ch * std::cos(t), ch * std::sin(t) * std::cos(phi * deg), ch * std::sin(t) * std::sin(phi * deg)});
  // Water: O-H 0.9572, H-O-H 104.52.
  const double ow = 0.9572, hoh = 104.52 * deg;
  const std::vector<std::array<double, 4>> water = {
      {8, 0, 0, 0}, {1, ow, 0, 0}, {1, ow * std::cos(hoh), ow * std::sin(hoh), 0}};
  // Bond totals come from the molecules: ethane 1 C-C and 6 C-H, adamantane 12 C-C and 16 C-H,
  // methanol 3 C-H with one O-H and one C-O, water 2 O-H.
  const Case cases[] = {
      {"ethane", {box, box, box, 90, 90, 90}, 1, molecule(ethane), {{6, 6, cc}, {6, 1, ch}}, 7},
      {"adamantane", {box, box, box, 90, 90, 90}, 1, molecule(adamantane), {{6, 6, 1.54}, {6, 1, 1.10}}, 28},
      {"methanol", {box, box, box, 90, 90, 90}, 1, molecule(methanol), {{6, 1, ch}, {8, 1, oh}, {8, 6, co}}, 5},
      {"water", {box, box, box, 90, 90, 90}, 1, molecule(water), {{8, 1, ow}}, 2},
      {"rock_salt", {5.64, 5.64, 5.64, 90, 90, 90}, 225, {{11, 0, 0, 0}, {17, 0.5, 0.5, 0.5}}, {{17, 11, 2.82}}, -1},
      {"diamond_silicon", {5.431, 5.431, 5.431, 90, 90, 90}, 227, {{14, 0, 0, 0}}, {{14, 14, 5.431 * kSqrt3 / 4}},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto crystal = MakeCrystal(c.cell, c.group, c.sites);
    const QList<TBondData> found = crystal->createBonds(crystal->viewAtoms.get(), crystal->numAtoms);
    // With every expected definition also found below, the equal count leaves no room for an extra
    // one such as H-H.
    EXPECT_EQ(found.size(), static_cast<qsizetype>(c.definitions.size()));
    for (const Expected& e : c.definitions) {
      const bool held = std::any_of(found.begin(), found.end(), [&](const TBondData& d) {
        return d.firstElement == e.larger && d.secondElement == e.smaller && d.minimumDistance <= e.length &&
               e.length <= d.maximumDistance;
      });
      EXPECT_TRUE(held) << e.larger << "-" << e.smaller << " at " << e.length;
    }
    if (c.bonds < 0) continue;
    crystal->CreateBonds();
    crystal->SortBonds();
    crystal->CreateView(1, 1, 1);
    crystal->CreateUnitCellViewAtoms();
    // With no visitor the call only returns the number of bonds.
    EXPECT_EQ(crystal->ForEachScreenBond(nullptr), c.bonds);
  }
}

namespace {

// A bonded pair named by what does not change with the view: each atom's
// record and cell position.
using AtomKey = std::array<long, 4>;
using PairKey = std::pair<AtomKey, AtomKey>;

// Coordinates are rounded to 1e-4 of a cell, so rounding noise does not split a key while copies
// in different cells stay apart: x = 0.3048 gives 3048 and x = 1.3048 gives 13048.
AtomKey KeyOf(const SAtom& s) {
  return {s.viewIndex, std::lround(s.atom.x * 1e4), std::lround(s.atom.y * 1e4), std::lround(s.atom.z * 1e4)};
}

// The pairs as a visitor sees them, each checked against its definition's
// window at the atoms' present view positions.
std::vector<PairKey> VisitedPairs(TCrystal& crystal) {
  std::vector<PairKey> pairs;
  crystal.ForEachScreenBond([&](int i, int k, const TBondData& def) {
    // The visitor is given the higher index first, so a pair cannot arrive in both orders or join
    // an atom to itself.
    EXPECT_GT(i, k);
    EXPECT_LT(i, crystal.screenAtomCount);
    EXPECT_GE(k, 0);
    const SAtom& p = crystal.screenAtoms[i];
    const SAtom& q = crystal.screenAtoms[k];
    EXPECT_TRUE(def.Joins(p.atom.atomicNumber, q.atom.atomicNumber));
    const double d = std::sqrt(std::pow(p.viewX - q.viewX, 2) + std::pow(p.viewY - q.viewY, 2) + std::pow(p.viewZ - q.viewZ, 2));
    EXPECT_GE(d, def.minimumDistance * 0.99);
    EXPECT_LE(d, def.maximumDistance * 1.01);
    AtomKey a = KeyOf(p), b = KeyOf(q);
    // A turn re-sorts the screen atoms, so either atom of a pair may come first. Ordering by key
    // gives the pair one form in every view.
    if (b < a) std::swap(a, b);
    pairs.push_back({a, b});
  });
  // The order of visiting may change with the view too, so lists are compared sorted.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// The pairs of a search that keeps nothing from before.
std::vector<PairKey> FreshPairs(TCrystal& crystal) {
  // Dropping the kept pairs forces the next visit to search again, which makes the result the
  // reference for the kept ones.
  screenbonds::ForgetPairs(&crystal);
  return VisitedPairs(crystal);
}

// Each step changes one thing, then compares the pairs with the starting list, with a fresh
// search, or both. Edits are undone before the next where the starting list is needed again.
TEST(KeptScreenBonds, ATurnReusesThePairsAndEveryEditRenewsThem) {
  auto crystal = MakeCrystal({4.594, 4.594, 2.959, 90, 90, 90}, 136, {{22, 0, 0, 0}, {8, 0.3048, 0.3048, 0}});
  crystal->CreateBonds();
  crystal->SortBonds();
  ShowBlock(*crystal, 3);
  const std::vector<PairKey> start = VisitedPairs(*crystal);
  ASSERT_FALSE(start.empty());
  // The address serves only as an identity: if it is unchanged later, the same kept pairs are
  // still in use.
  const void* kept = screenbonds::KeptPairs(crystal.get());
  ASSERT_NE(kept, nullptr);

  // Turns re-sort the atoms; the pairs are the kept ones, at the atoms' new places.
  crystal->Rotate(17.0, kRotYAxis);
  crystal->Rotate(-31.0, kRotXAxis);
  EXPECT_EQ(VisitedPairs(*crystal), start);
  EXPECT_EQ(screenbonds::KeptPairs(crystal.get()), kept) << "a turn alone searches again";
  EXPECT_EQ(FreshPairs(*crystal), start);

  // A shorter bond window than any Ti-O distance: no bonds at all.
  TBondData* bond = crystal->bondList.GetBond(0);
  ASSERT_NE(bond, nullptr);
  const float maximum = bond->maximumDistance;
  // The maximum now lies below the minimum of about 1.85 A, so no distance can fit the window.
  bond->maximumDistance = 1.0f;
  crystal->Rotate(5.0, kRotYAxis);
  EXPECT_TRUE(VisitedPairs(*crystal).empty());
  bond->maximumDistance = maximum;
  // No turn comes between restoring the maximum and this visit, so the edit of the definition
  // alone must bring the pairs back.
  EXPECT_EQ(VisitedPairs(*crystal), start);
  // Not drawn: none.
  bond->draw = false;
  EXPECT_TRUE(VisitedPairs(*crystal).empty());
  bond->draw = true;

  // Cut atoms lose their bonds: every copy of one oxygen site of the cell.
  int oxygen = -1;
  for (int i = 0; i < crystal->numAtoms && oxygen < 0; ++i)
    if (crystal->viewAtoms[i].atomicNumber == 8) oxygen = i;
  ASSERT_GE(oxygen, 0);
  // The state is set on the cell's record, not on the screen atoms, and the turn that follows
  // comes before the pairs are read.
  crystal->viewAtoms[oxygen].drawingState = kDrawCut;
  crystal->Rotate(3.0, kRotZAxis);
  const std::vector<PairKey> cut = VisitedPairs(*crystal);
  EXPECT_EQ(cut, FreshPairs(*crystal));
  // Agreement with a fresh search is not enough, since both could ignore the cut. The list must
  // also have become shorter.
  EXPECT_LT(cut.size(), start.size());
  crystal->viewAtoms[oxygen].drawingState = kDrawNormal;
  crystal->Rotate(3.0, kRotZAxis);
  EXPECT_EQ(VisitedPairs(*crystal), start);

  // One screen atom hidden on its own.
  crystal->screenAtoms[crystal->screenAtomCount / 2].drawingState = kDrawHidden;
  // Here the screen atom itself was changed and no turn follows, so the visit has to notice the
  // state as it stands.
  const std::vector<PairKey> hidden = VisitedPairs(*crystal);
  EXPECT_EQ(hidden, FreshPairs(*crystal));
  EXPECT_LT(hidden.size(), start.size());

  // A moved atom gives the pairs of a new search once the view is made again.
  crystal->Rotate(1.0, kRotYAxis);
  // The result is not needed. The visit makes sure pairs are being kept before the atom moves, so
  // outdated ones would show.
  VisitedPairs(*crystal);
  // A shift of 0.06 is 0.28 A along each of x and y. It also moves the atom's key by 600 units per
  // axis, so pairs with this oxygen cannot match the starting list.
  crystal->viewAtoms[oxygen].x += 0.06f;
  crystal->viewAtoms[oxygen].y += 0.06f;
  // The screen atoms are made again from the changed records. The kept pairs are not dropped by
  // hand, so the visit below must renew them itself.
  crystal->CreateUnitCellViewAtoms();
  const std::vector<PairKey> moved = VisitedPairs(*crystal);
  EXPECT_EQ(moved, FreshPairs(*crystal));
  EXPECT_NE(moved, start);
}

}  // namespace

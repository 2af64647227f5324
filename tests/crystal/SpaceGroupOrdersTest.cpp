// Space groups from the table: operator counts, group axioms and text round trips
// for all 230 groups in both settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/SpaceGroup.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/SpaceGroupTestSupport.h"

namespace {

using spgtest::KeyOf;
using spgtest::OpKey;

// Checks the operators that BuildSpaceGroupOperators generates for all 230 space groups against a
// hand-entered table of group orders. The table is first tested against itself, as point-group
// order times centring, and then supplies the expected counts for both settings. Further tests
// check the generated lists as groups modulo the lattice, turn each operator's text back into a
// matrix, and exercise the fixed-array form with enough and with too little room. Rows are looked
// up by group number minus one, so their order matters as much as their contents.
struct GroupOrder {
  int number;
  const char* symbol;  // short Hermann-Mauguin symbol
  int order;           // general positions times centring, conventional cell
};

// Orders of the general positions of the International Tables, Vol. A
// (rhombohedral groups on hexagonal axes).
const GroupOrder kGroups[230] = {
{1, "P1", 1}, {2, "P-1", 2}, {3, "P2", 2}, {4, "P21", 2}, {5, "C2", 4}, 
{6, "Pm", 2}, {7, "Pc", 2}, {8, "Cm", 4}, {9, "Cc", 4}, {10, "P2/m", 4}, 
{11, "P21/m", 4}, {12, "C2/m", 8}, {13, "P2/c", 4}, {14, "P21/c", 4}, {15, "C2/c", 8}, 
{16, "P222", 4}, {17, "P2221", 4}, {18, "P21212", 4}, {19, "P212121", 4}, {20, "C2221", 8}, 
{21, "C222", 8}, {22, "F222", 16}, {23, "I222", 8}, {24, "I212121", 8}, {25, "Pmm2", 4}, 
{26, "Pmc21", 4}, {27, "Pcc2", 4}, {28, "Pma2", 4}, {29, "Pca21", 4}, {30, "Pnc2", 4}, 
{31, "Pmn21", 4}, {32, "Pba2", 4}, {33, "Pna21", 4}, {34, "Pnn2", 4}, {35, "Cmm2", 8}, 
{36, "Cmc21", 8}, {37, "Ccc2", 8}, {38, "Amm2", 8}, {39, "Aem2", 8}, {40, "Ama2", 8}, 
{41, "Aea2", 8}, {42, "Fmm2", 16}, {43, "Fdd2", 16}, {44, "Imm2", 8}, {45, "Iba2", 8}, 
{46, "Ima2", 8}, {47, "Pmmm", 8}, {48, "Pnnn", 8}, {49, "Pccm", 8}, {50, "Pban", 8}, 
{51, "Pmma", 8}, {52, "Pnna", 8}, {53, "Pmna", 8}, {54, "Pcca", 8}, {55, "Pbam", 8}, 
{56, "Pccn", 8}, {57, "Pbcm", 8}, {58, "Pnnm", 8}, {59, "Pmmn", 8}, {60, "Pbcn", 8}, 
{61, "Pbca", 8}, {62, "Pnma", 8}, {63, "Cmcm", 16}, {64, "Cmce", 16}, {65, "Cmmm", 16}, 
{66, "Cccm", 16}, {67, "Cmme", 16}, {68, "Ccce", 16}, {69, "Fmmm", 32}, {70, "Fddd", 32}, 
{71, "Immm", 16}, {72, "Ibam", 16}, {73, "Ibca", 16}, {74, "Imma", 16}, {75, "P4", 4}, 
{76, "P41", 4}, {77, "P42", 4}, {78, "P43", 4}, {79, "I4", 8}, {80, "I41", 8}, 
{81, "P-4", 4}, {82, "I-4", 8}, {83, "P4/m", 8}, {84, "P42/m", 8}, {85, "P4/n", 8}, 
{86, "P42/n", 8}, {87, "I4/m", 16}, {88, "I41/a", 16}, {89, "P422", 8}, {90, "P4212", 8}, 
{91, "P4122", 8}, {92, "P41212", 8}, {93, "P4222", 8}, {94, "P42212", 8}, {95, "P4322", 8}, 
{96, "P43212", 8}, {97, "I422", 16}, {98, "I4122", 16}, {99, "P4mm", 8}, {100, "P4bm", 8}, 
{101, "P42cm", 8}, {102, "P42nm", 8}, {103, "P4cc", 8}, {104, "P4nc", 8}, {105, "P42mc", 8}, 
{106, "P42bc", 8}, {107, "I4mm", 16}, {108, "I4cm", 16}, {109, "I41md", 16}, {110, "I41cd", 16}, 
{111, "P-42m", 8}, {112, "P-42c", 8}, {113, "P-421m", 8}, {114, "P-421c", 8}, {115, "P-4m2", 8}, 
{116, "P-4c2", 8}, {117, "P-4b2", 8}, {118, "P-4n2", 8}, {119, "I-4m2", 16}, {120, "I-4c2", 16}, 
{121, "I-42m", 16}, {122, "I-42d", 16}, {123, "P4/mmm", 16}, {124, "P4/mcc", 16}, {125, "P4/nbm", 16}, 
{126, "P4/nnc", 16}, {127, "P4/mbm", 16}, {128, "P4/mnc", 16}, {129, "P4/nmm", 16}, {130, "P4/ncc", 16}, 
{131, "P42/mmc", 16}, {132, "P42/mcm", 16}, {133, "P42/nbc", 16}, {134, "P42/nnm", 16}, {135, "P42/mbc", 16}, 
{136, "P42/mnm", 16}, {137, "P42/nmc", 16}, {138, "P42/ncm", 16}, {139, "I4/mmm", 32}, {140, "I4/mcm", 32}, 
{141, "I41/amd", 32}, {142, "I41/acd", 32}, {143, "P3", 3}, {144, "P31", 3}, {145, "P32", 3}, 
{146, "R3", 9}, {147, "P-3", 6}, {148, "R-3", 18}, {149, "P312", 6}, {150, "P321", 6}, 
{151, "P3112", 6}, {152, "P3121", 6}, {153, "P3212", 6}, {154, "P3221", 6}, {155, "R32", 18}, 
{156, "P3m1", 6}, {157, "P31m", 6}, {158, "P3c1", 6}, {159, "P31c", 6}, {160, "R3m", 18}, 
{161, "R3c", 18}, {162, "P-31m", 12}, {163, "P-31c", 12}, {164, "P-3m1", 12}, {165, "P-3c1", 12}, 
{166, "R-3m", 36}, {167, "R-3c", 36}, {168, "P6", 6}, {169, "P61", 6}, {170, "P65", 6}, 
{171, "P62", 6}, {172, "P64", 6}, {173, "P63", 6}, {174, "P-6", 6}, {175, "P6/m", 12}, 
{176, "P63/m", 12}, {177, "P622", 12}, {178, "P6122", 12}, {179, "P6522", 12}, {180, "P6222", 12}, 
{181, "P6422", 12}, {182, "P6322", 12}, {183, "P6mm", 12}, {184, "P6cc", 12}, {185, "P63cm", 12}, 
{186, "P63mc", 12}, {187, "P-6m2", 12}, {188, "P-6c2", 12}, {189, "P-62m", 12}, {190, "P-62c", 12}, 
{191, "P6/mmm", 24}, {192, "P6/mcc", 24}, {193, "P63/mcm", 24}, {194, "P63/mmc", 24}, {195, "P23", 12}, 
{196, "F23", 48}, {197, "I23", 24}, {198, "P213", 12}, {199, "I213", 24}, {200, "Pm-3", 24}, 
{201, "Pn-3", 24}, {202, "Fm-3", 96}, {203, "Fd-3", 96}, {204, "Im-3", 48}, {205, "Pa-3", 24}, 
{206, "Ia-3", 48}, {207, "P432", 24}, {208, "P4232", 24}, {209, "F432", 96}, {210, "F4132", 96}, 
{211, "I432", 48}, {212, "P4332", 24}, {213, "P4132", 24}, {214, "I4132", 48}, {215, "P-43m", 24}, 
{216, "F-43m", 96}, {217, "I-43m", 48}, {218, "P-43n", 24}, {219, "F-43c", 96}, {220, "I-43d", 48}, 
{221, "Pm-3m", 48}, {222, "Pn-3n", 48}, {223, "Pm-3n", 48}, {224, "Pn-3m", 48}, {225, "Fm-3m", 192}, 
{226, "Fm-3c", 192}, {227, "Fd-3m", 192}, {228, "Fd-3c", 192}, {229, "Im-3m", 96}, {230, "Ia-3d", 96}, 
};

// Point-group order of the crystal class of each range of group numbers.
int PointGroupOrder(int n) {
  // Bounds are inclusive and the ranges run on without gap or overlap from 1 to 230, so the first
  // match is the only one. Group 225 falls in 221 to 230 and gives 48.
  struct Range {
    int first, last, order;
  } ranges[] = {
      {1, 1, 1},       {2, 2, 2},       {3, 5, 2},       {6, 9, 2},       {10, 15, 4},     {16, 24, 4},
      {25, 46, 4},     {47, 74, 8},     {75, 80, 4},     {81, 82, 4},     {83, 88, 8},     {89, 98, 8},
      {99, 110, 8},    {111, 122, 8},   {123, 142, 16},  {143, 146, 3},   {147, 148, 6},   {149, 155, 6},
      {156, 161, 6},   {162, 167, 12},  {168, 173, 6},   {174, 174, 6},   {175, 176, 12},  {177, 182, 12},
      {183, 186, 12},  {187, 190, 12},  {191, 194, 24},  {195, 199, 12},  {200, 206, 24},  {207, 214, 24},
      {215, 220, 24},  {221, 230, 48},
  };
  for (const Range& r : ranges)
    if (n >= r.first && n <= r.last) return r.order;
  // A number outside 1 to 230 gives 0, which makes the product in the table test 0 and so unequal
  // to any order in the table.
  return 0;
}

// Number of lattice points in the conventional cell, by which the point-group order is multiplied.
// For Fm-3m that is 48 * 4 = 192, for R-3m 12 * 3 = 36.
int CentringMultiplicity(char lattice) {
  switch (lattice) {
    case 'P': return 1;
    case 'A': case 'B': case 'C': case 'I': return 2;
    case 'R': return 3;  // hexagonal axes
    case 'F': return 4;
  }
  return 0;
}

// Needs n from 1 to 230, as the index isn't checked, and rows in number order. The first letter of
// the symbol decides, which picks out 146, 148, 155, 160, 161, 166 and 167.
bool IsRhombohedral(int n) { return kGroups[n - 1].symbol[0] == 'R'; }

// Groups with a second origin choice in the International Tables.
bool HasTwoOrigins(int n) {
  // None of these 24 numbers is a rhombohedral group, so the two conditions never overlap when the
  // tests combine them.
  static const int list[] = {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142,
                             201, 203, 222, 224, 227, 228};
  for (int k : list)
    if (k == n) return true;
  return false;
}

TEST(SpaceGroupOrderTest, TableOfOrdersAgreesWithCrystalClassTimesCentring) {
  int sum = 0;
  for (int n = 1; n <= 230; ++n) {
    const GroupOrder& g = kGroups[n - 1];
    // Stops the test at the first misplaced row, since every lookup by n - 1 after it would read
    // the wrong group.
    ASSERT_EQ(g.number, n);
    EXPECT_EQ(g.order, PointGroupOrder(n) * CentringMultiplicity(g.symbol[0])) << n << " " << g.symbol;
    sum += g.order;
  }
  int twoOrigins = 0, rhombohedral = 0;
  for (int n = 1; n <= 230; ++n) {
    // A bool adds 0 or 1, so the sums count the groups for which each predicate holds. A number
    // dropped from the list or a mistyped R symbol shows up in the totals below.
    twoOrigins += HasTwoOrigins(n);
    rhombohedral += IsRhombohedral(n);
  }
  EXPECT_EQ(twoOrigins, 24);
  EXPECT_EQ(rhombohedral, 7);
}

TEST(SpaceGroupOrderTest, EveryGroupHasTheOrderOfItsConventionalCell) {
  for (int n = 1; n <= 230; ++n) {
    std::vector<TMatrix> ops;
    std::vector<std::string> texts;
    TSpaceGroupLineInfo info;
    // The returned count, the operators and the texts must agree in number, so that entry k of one
    // list belongs to entry k of the other.
    int count = BuildSpaceGroupOperators(n, false, ops, &texts, &info);
    EXPECT_EQ(count, kGroups[n - 1].order) << n << " " << kGroups[n - 1].symbol;
    EXPECT_EQ(ops.size(), static_cast<size_t>(count)) << n;
    EXPECT_EQ(texts.size(), static_cast<size_t>(count)) << n;
    // The flag is expected even though the first setting is requested here: it tells that the
    // group has another setting, not that one was applied. It should be true for 24 + 7 = 31
    // groups.
    EXPECT_EQ(info.hasSettingTransform, HasTwoOrigins(n) || IsRhombohedral(n)) << n;
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(SpaceGroupOrderTest, SecondSettingKeepsTheOrderOrDropsTheRhombohedralCentring) {
  for (int n = 1; n <= 230; ++n) {
    std::vector<TMatrix> ops;
    int count = BuildSpaceGroupOperators(n, true, ops);
    // Moving the origin leaves the number of operators alone, but rhombohedral axes give a
    // primitive cell without the threefold centring. Group 166 goes from 36 to 12, while 227 stays
    // at 192.
    int expected = IsRhombohedral(n) ? kGroups[n - 1].order / 3 : kGroups[n - 1].order;
    EXPECT_EQ(count, expected) << n << " " << kGroups[n - 1].symbol;
  }
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// Literal counts that don't pass through kGroups, so an error shared by the table and the helpers
// above can't hide here.
TEST(SpaceGroupOrderTest, NamedCounts) {
  struct Case {
    int number;
    bool second;
    int count;
  } cases[] = {{1, false, 1},    {2, false, 2},    {14, false, 4},    {146, false, 9},   {146, true, 3},
               {166, false, 36}, {166, true, 12},  {167, true, 12},   {221, false, 48},  {225, false, 192},
               {227, false, 192}, {227, true, 192}, {228, true, 192},  {229, false, 96},  {230, false, 96}};
  for (const Case& c : cases) {
    std::vector<TMatrix> ops;
    EXPECT_EQ(BuildSpaceGroupOperators(c.number, c.second, ops), c.count) << c.number << " " << c.second;
  }
}

// Checks that ops is a space group modulo the lattice: identity first, whole
// rotation entries with determinant +-1, translations in [0, 1), no duplicates,
// closed under composition, every inverse present.
void ExpectGroupAxioms(const std::vector<TMatrix>& ops, const std::string& what) {
  // A failed ASSERT leaves only this helper; the calling loop goes on with the next group.
  ASSERT_FALSE(ops.empty()) << what;
  EXPECT_EQ(ops[0], TMatrix()) << what << ": identity first";
  std::map<OpKey, size_t> index;
  for (size_t k = 0; k < ops.size(); ++k) {
    const TMatrix& m = ops[k];
    ASSERT_TRUE(spgtest::IsLatticeOperator(m)) << what << " operator " << k;
    // Cofactor expansion along the first row. With whole entries this small the arithmetic is
    // exact, which is why the result can be compared with 1.0 without a tolerance.
    double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                 m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    EXPECT_EQ(std::fabs(det), 1.0) << what << " operator " << k;
    for (int r = 0; r < 3; ++r) {
      // The half-open range gives each translation one representative: 1/2 may not also appear as
      // -1/2 or 3/2.
      EXPECT_GE(m(r, 3), 0.0) << what << " operator " << k;
      EXPECT_LT(m(r, 3), 1.0) << what << " operator " << k;
    }
    // emplace leaves an existing key in place and returns false in second, which is how a repeated
    // operator is noticed.
    bool inserted = index.emplace(KeyOf(m), k).second;
    EXPECT_TRUE(inserted) << what << ": operator " << k << " repeats " << spgtest::KeyText(KeyOf(m));
  }
  const OpKey identity = KeyOf(TMatrix());
  int missingProducts = 0, missingInverses = 0;
  for (const TMatrix& a : ops) {
    bool hasInverse = false;
    for (const TMatrix& b : ops) {
      // A product's translation may leave [0, 1), so the keys must be equal for operators
      // differing by a lattice vector. In group 14, -x,y+1/2,-z+1/2 applied twice gives x,y+1,z,
      // which has to count as the identity.
      OpKey k = KeyOf(a * b);
      // Misses are counted and compared once after the loops. A group of 192 operators forms 36864
      // products, and a check on each could print thousands of failures for one wrong operator.
      if (!index.count(k)) ++missingProducts;
      if (k == identity) hasInverse = true;
    }
    if (!hasInverse) ++missingInverses;
  }
  EXPECT_EQ(missingProducts, 0) << what;
  EXPECT_EQ(missingInverses, 0) << what;
}

TEST(SpaceGroupAxiomTest, EveryGroupIsClosedWithInversesAndNoDuplicates) {
  for (int setting = 0; setting < 2; ++setting)
    for (int n = 1; n <= 230; ++n) {
      std::vector<TMatrix> ops;
      BuildSpaceGroupOperators(n, setting == 1, ops);
      // Both settings go through the same checks; the label names the group and setting, as the
      // helper knows neither.
      ExpectGroupAxioms(ops, "group " + std::to_string(n) + (setting ? " second setting" : ""));
    }
}

// Every generated operator is written as a text of at most 63 characters that
// reads back to exactly the stored operator.
TEST(SpaceGroupTextTest, EveryOperatorTextReadsBackToItsOperator) {
  int checked = 0;
  for (int setting = 0; setting < 2; ++setting)
    for (int n = 1; n <= 230; ++n) {
      std::vector<TMatrix> ops;
      std::vector<std::string> texts;
      BuildSpaceGroupOperators(n, setting == 1, ops, &texts);
      // Must hold before the loop, which uses k to index both lists.
      ASSERT_EQ(ops.size(), texts.size());
      for (size_t k = 0; k < ops.size(); ++k) {
        // Strictly less, to leave room for the terminating null in a buffer of kSymopTextSize.
        EXPECT_LT(texts[k].size(), static_cast<size_t>(kSymopTextSize)) << texts[k];
        TMatrix back;
        std::string error;
        ASSERT_TRUE(DecodeGeneralSymop(texts[k], &back, &error)) << n << ": " << texts[k] << ": " << error;
        // Exact comparison: a fraction such as 1/3 has to be read back as the very value the
        // generator stored.
        EXPECT_EQ(back, ops[k]) << n << ": " << texts[k];
        // Writing the decoded operator again gives the same text.
        char again[kSymopTextSize];
        ASSERT_TRUE(EncodeGeneralSymop(again, &back));
        EXPECT_EQ(std::string(again), texts[k]) << n;
        ++checked;
      }
    }
  // Each group counts once per setting, the rhombohedral ones with a third in the second: 9 + 3 =
  // 12 for group 146, 192 + 192 = 384 for 225. Without this total, empty lists would pass the loop
  // unnoticed.
  int expected = 0;
  for (const GroupOrder& g : kGroups) expected += g.order + (g.symbol[0] == 'R' ? g.order / 3 : g.order);
  EXPECT_EQ(checked, expected);
}

TEST(SpaceGroupTextTest, FixedArrayEntryFillsTextsAndRespectsTheCapacity) {
  TMatrix ops[kMaxSymops];
  char texts[kMaxSymops][kSymopTextSize];
  std::memset(texts, 0, sizeof texts);
  EXPECT_EQ(BuildSpaceGroupOperators(14, false, ops, texts), 4);
  EXPECT_STREQ(texts[0], "x,y,z");
  EXPECT_STREQ(texts[1], "-x,y+1/2,-z+1/2");
  EXPECT_STREQ(texts[2], "-x,-y,-z");
  EXPECT_STREQ(texts[3], "x,-y+1/2,z+1/2");
  // Inverting -x,y+1/2,-z+1/2 gives x,-y-1/2,z-1/2; adding 1 to each -1/2 brings it to the 1/2
  // expected here and in the text.
  EXPECT_EQ(ops[3](1, 3), 0.5);  // the inverted operator's translation is in [0, 1)
  EXPECT_EQ(ops[3](2, 3), 0.5);

  EXPECT_EQ(BuildSpaceGroupOperators(225, false, ops, texts), 192);
  // Has to come before the refused call below, so that the single message counted there can only
  // be from that call.
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  // Room for 100 only: refused with a message, the identity alone is left.
  TMatrix few[100];
  char fewTexts[100][kSymopTextSize];
  // The result is 0, not the 100 that would fit: a partial list wouldn't be a group. The first
  // entry and its text are still set, so both arrays start with a valid operator.
  EXPECT_EQ(BuildSpaceGroupOperators(225, false, few, fewTexts, 100), 0);
  EXPECT_EQ(few[0], TMatrix());
  EXPECT_STREQ(fewTexts[0], "x,y,z");
  // Asserted because the next line reads element 0. The message must name the number of operators
  // needed, 192, not the capacity.
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("192 operators"));
}

}  // namespace

// Space-group operations for the CIF readers: the table's groups as records,
// Hall symbols closed by the same generation, and Hermann-Mauguin symbols as
// files write them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "formats/AtomData.h"
#include "formats/CifSpaceGroup.h"
#include "formats/SpaceGroup.h"

namespace {

// An operation as whole-number rotation entries and translations in 1/24 modulo 1.
std::vector<long> Key(const SymmetryOperation& op) {
  std::vector<long> k;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) k.push_back(std::lround(op.rotation[r][c]));
    long t = std::lround(op.translation[r] * 24.0);
    k.push_back(((t % 24) + 24) % 24);
  }
  return k;
}

std::set<std::vector<long>> Keys(const QList<SymmetryOperation>& ops) {
  std::set<std::vector<long>> out;
  for (const SymmetryOperation& op : ops) out.insert(Key(op));
  return out;
}

}  // namespace

TEST(CifSpaceGroup, TableGroupsAsRecords) {
  struct Case {
    int number;
    int count;
  } cases[] = {{1, 1}, {2, 2}, {4, 2}, {14, 4}, {146, 9}, {167, 36}, {194, 24}, {221, 48}, {225, 192}, {227, 192}, {230, 96}};
  for (const Case& c : cases) EXPECT_EQ(AssembleSpacegroup(c.number).size(), c.count) << c.number;
  QList<SymmetryOperation> p21 = AssembleSpacegroup(4);
  EXPECT_EQ(p21[0].operation, "x,y,z");
  EXPECT_EQ(p21[1].operation, "-x,y+1/2,-z");
  EXPECT_FLOAT_EQ(p21[1].translation.y(), 0.5f);
  EXPECT_EQ(GenerateSpacegroup("1 0 1 1 0 0").size(), 1);
  // Rhombohedral axes: 12 operations for R -3 c, no centring translations.
  EXPECT_EQ(SpaceGroupOperations(167, true).size(), 12);
  EXPECT_TRUE(SpaceGroupHasSecondSetting(227));
  EXPECT_FALSE(SpaceGroupHasSecondSetting(225));
}

TEST(CifSpaceGroup, HallSymbolsGiveTheTableGroups) {
  struct Case {
    const char* hall;
    int number;
    bool second;
  } cases[] = {
      {"P 1", 1, false},          {"-P 1", 2, false},        {"P 2yb", 4, false},       {"C 2y", 5, false},
      {"-P 2ybc", 14, false},     {"-C 2yc", 15, false},     {"P 2ac 2ab", 19, false},  {"-P 2ac 2n", 62, false},
      {"-P 4n 2n", 136, false},   {"R 3", 146, false},       {"-R 3 2\"c", 167, false}, {"P 6c -2c", 186, false},
      {"-P 6c 2c", 194, false},   {"-P 4 2 3", 221, false},  {"-F 4 2 3", 225, false},  {"F 4d 2 3 -1d", 227, false},
      {"-F 4vw 2vw 3", 227, true}, {"-I 4bd 2c 3", 230, false}, {"P 3*", 146, true},      {"-P 3* 2n", 167, true},
  };
  for (const Case& c : cases) {
    QList<SymmetryOperation> ops;
    QString error;
    ASSERT_TRUE(HallSymbolOperations(c.hall, ops, &error)) << c.hall << ": " << error.toStdString();
    EXPECT_EQ(Keys(ops), Keys(SpaceGroupOperations(c.number, c.second))) << c.hall;
    EXPECT_EQ(SpaceGroupNumberOfOperations(ops), c.number) << c.hall;
  }
}

TEST(CifSpaceGroup, HallOriginShiftMovesTheOrigin) {
  // P 21/c with its origin moved by (0, 1/4, 1/4) (twelfths 0 3 3): the
  // inversion centre sits at (0, 1/4, 1/4), i.e. -x, -y+1/2, -z+1/2.
  QList<SymmetryOperation> ops;
  ASSERT_TRUE(HallSymbolOperations("-P 2ybc (0 3 3)", ops));
  bool found = false;
  for (const SymmetryOperation& op : ops)
    if (op.operation == "-x,-y+1/2,-z+1/2") found = true;
  EXPECT_TRUE(found);
}

TEST(CifSpaceGroup, UnreadableHallSymbols) {
  QList<SymmetryOperation> ops;
  QString error;
  for (const char* bad : {"", "Q 2", "P 5", "P 2 2 2 2 2", "P 2 (x,y,z)", "P 2z3"}) {
    EXPECT_FALSE(HallSymbolOperations(bad, ops, &error)) << bad;
    EXPECT_FALSE(error.isEmpty()) << bad;
  }
}

TEST(CifSpaceGroup, SymbolsAsFilesWriteThem) {
  struct Case {
    const char* symbol;
    int number;
    const char* setting;
  } cases[] = {
      {"P 21/c", 14, ""},     {"P21/c", 14, ""},         {"p 21/c", 14, ""},       {"'P 1 21/c 1'", 14, ""},
      {"Fd-3m", 227, ""},     {"F d -3 m :2", 227, "2"}, {"F d -3 m Z", 227, "2"}, {"F d -3 m S", 227, "1"},
      {"R -3 c :H", 167, "H"}, {"R -3 c R", 167, "R"},   {"C m c e", 64, ""},      {"A e a 2", 41, ""},
      {"P 21/n", 14, ""},     {"P 21 21 21", 19, ""},    {"P 6/m m m", 191, ""},   {"Xx", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    QString setting;
    EXPECT_EQ(SpaceGroupNumberFromSymbol(c.symbol, &setting), c.number) << c.symbol;
    EXPECT_EQ(setting, c.setting) << c.symbol;
  }
  // Squeezing the blanks out of the table's symbols keeps them all distinct.
  for (int n = 1; n <= 230; ++n) EXPECT_EQ(SpaceGroupNumberFromSymbol(gSpaceGroupSymbol[n - 1]), n) << n;
}

// The symbol written beside a set of operators names the setting they are of:
// the operators of P 21/n are not those of P 21/c, group 14 though both are.
TEST(CifSpaceGroup, SettingSymbolOfOperationsNamesTheirSetting) {
  auto hall = [](const char* symbol) {
    QList<SymmetryOperation> ops;
    EXPECT_TRUE(HallSymbolOperations(QString::fromLatin1(symbol), ops)) << symbol;
    return ops;
  };
  QList<SymmetryOperation> shuffled = SpaceGroupOperations(14, false);
  std::reverse(shuffled.begin(), shuffled.end());
  for (SymmetryOperation& op : shuffled) op.translation += QVector3D(1, 0, -1);  // translations modulo 1
  const struct {
    const char* what;
    int number;
    QList<SymmetryOperation> ops;
    const char* symbol;
  } cases[] = {
      {"P 21/c, table setting", 14, SpaceGroupOperations(14, false), "P 21/c"},
      {"P 21/c in another order and cell", 14, shuffled, "P 21/c"},
      {"P 21/n", 14, hall("-P 2yn"), "P 21/n"},
      {"P 21/a", 14, hall("-P 2yab"), "P 21/a"},
      {"I 2/a", 15, hall("-I 2ya"), "I 2/a"},
      {"silicon, origin choice 2", 227, SpaceGroupOperations(227, true), "F d -3 m:2"},
      {"silicon, origin choice 1", 227, SpaceGroupOperations(227, false), "F d -3 m"},
      {"calcite, rhombohedral axes", 167, SpaceGroupOperations(167, true), "R -3 c:R"},
      {"calcite, hexagonal axes", 167, SpaceGroupOperations(167, false), "R -3 c"},
      {"P -1 operators called 14", 14, SpaceGroupOperations(2, false), ""},
      {"P 21/n operators called 15", 15, hall("-P 2yn"), ""},
      {"no group", 0, SpaceGroupOperations(1, false), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SettingSymbolOfOperations(c.number, c.ops).toStdString(), c.symbol);
    // The symbol read back names the same group.
    if (*c.symbol) EXPECT_EQ(SpaceGroupNumberFromSymbol(QString::fromLatin1(c.symbol)), c.number);
  }
}

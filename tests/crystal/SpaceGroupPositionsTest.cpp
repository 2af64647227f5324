// Generated operators against the general positions of the International Tables,
// Vol. A, across the seven crystal systems and both origin choices / both axes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "formats/SpaceGroup.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/SpaceGroupTestSupport.h"

namespace {

// One row of expected data. number and second select the group and setting to generate, while
// positions and centring give an answer independent of the generator: ExpectedSet turns them into
// the operators that have to come out. name appears in failure messages.
struct Position {
  int number;
  bool second;  // origin choice 2, or rhombohedral axes
  const char* name;
  // An empty text means a primitive lattice. Otherwise each listed translation adds one more copy
  // of the general position, so the 48 triplets of m-3m with the three F translations stand for 48
  // * 4 = 192 operators.
  const char* centring;   // centring translations besides (0,0,0)
  // Triplets are separated by semicolons. The language joins adjacent string literals, so a piece
  // that continues on the next source line has to end in a semicolon; without it two triplets
  // would run together.
  const char* positions;  // coordinate triplets of the general position
};

const char* const kF = "0,1/2,1/2; 1/2,0,1/2; 1/2,1/2,0";
const char* const kI = "1/2,1/2,1/2";
const char* const kRHex = "2/3,1/3,1/3; 1/3,2/3,2/3";

// The 48 operations of m-3m without translations.
const char* const kM3m =
    "x,y,z; -x,-y,z; -x,y,-z; x,-y,-z; z,x,y; z,-x,-y; -z,-x,y; -z,x,-y;"
    "y,z,x; -y,z,-x; y,-z,-x; -y,-z,x; y,x,-z; -y,-x,-z; y,-x,z; -y,x,z;"
    "x,z,-y; -x,z,y; -x,-z,-y; x,-z,y; z,y,-x; z,-y,x; -z,y,x; -z,-y,-x;"
    "-x,-y,-z; x,y,-z; x,-y,z; -x,y,z; -z,-x,-y; -z,x,y; z,x,-y; z,-x,y;"
    "-y,-z,-x; y,-z,x; -y,z,x; y,z,-x; -y,-x,z; y,x,z; -y,x,-z; y,-x,-z;"
    "-x,-z,y; x,-z,-y; x,z,y; -x,z,-y; -z,-y,x; -z,y,-x; z,-y,-x; z,y,x";

// A group tested in two settings has one row for each, with equal number and different second.
// Within a row the order of the triplets is free, because the comparison works on sets.
const Position kPositions[] = {
    // Triclinic and monoclinic (unique axis b).
    {2, false, "P-1", "", "x,y,z; -x,-y,-z"},
    {14, false, "P121/c1", "", "x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2"},
    {15, false, "C12/c1", "1/2,1/2,0", "x,y,z; -x,y,-z+1/2; -x,-y,-z; x,-y,z+1/2"},
    // Orthorhombic.
    {19, false, "P212121", "", "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z"},
    {33, false, "Pna21", "", "x,y,z; -x,-y,z+1/2; x+1/2,-y+1/2,z; -x+1/2,y+1/2,z+1/2"},
    {62, false, "Pnma", "",
     "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z; x+1/2,-y+1/2,-z+1/2;"
     "-x,-y,-z; x+1/2,y,-z+1/2; x,-y+1/2,z; -x+1/2,y+1/2,z+1/2"},
    {70, false, "Fddd origin 1", kF,
     "x,y,z; -x,-y,z; -x,y,-z; x,-y,-z;"
     "-x+1/4,-y+1/4,-z+1/4; x+1/4,y+1/4,-z+1/4; x+1/4,-y+1/4,z+1/4; -x+1/4,y+1/4,z+1/4"},
    {70, true, "Fddd origin 2", kF,
     "x,y,z; -x+3/4,-y+3/4,z; -x+3/4,y,-z+3/4; x,-y+3/4,-z+3/4;"
     "-x,-y,-z; x+1/4,y+1/4,-z; x+1/4,-y,z+1/4; -x,y+1/4,z+1/4"},
    // Tetragonal.
    {88, false, "I41/a origin 1", kI,
     "x,y,z; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4; y+1/2,-x,z+3/4;"
     "-x,-y+1/2,-z+1/4; x+1/2,y,-z+3/4; y,-x,-z; -y+1/2,x+1/2,-z+1/2"},
    {88, true, "I41/a origin 2", kI,
     "x,y,z; -x+1/2,-y,z+1/2; -y+3/4,x+1/4,z+1/4; y+3/4,-x+3/4,z+3/4;"
     "-x,-y,-z; x+1/2,y,-z+1/2; y+1/4,-x+3/4,-z+3/4; -y+1/4,x+1/4,-z+1/4"},
    {129, false, "P4/nmm origin 1", "",
     "x,y,z; -x,-y,z; -y+1/2,x+1/2,z; y+1/2,-x+1/2,z;"
     "-x+1/2,y+1/2,-z; x+1/2,-y+1/2,-z; y,x,-z; -y,-x,-z;"
     "-x+1/2,-y+1/2,-z; x+1/2,y+1/2,-z; y,-x,-z; -y,x,-z;"
     "x,-y,z; -x,y,z; -y+1/2,-x+1/2,z; y+1/2,x+1/2,z"},
    {129, true, "P4/nmm origin 2", "",
     "x,y,z; -x+1/2,-y+1/2,z; -y+1/2,x,z; y,-x+1/2,z;"
     "-x,y+1/2,-z; x+1/2,-y,-z; y+1/2,x+1/2,-z; -y,-x,-z;"
     "-x,-y,-z; x+1/2,y+1/2,-z; y+1/2,-x,-z; -y,x+1/2,-z;"
     "x,-y+1/2,z; -x+1/2,y,z; -y+1/2,-x+1/2,z; y,x,z"},
    {141, false, "I41/amd origin 1", kI,
     "x,y,z; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4; y+1/2,-x,z+3/4;"
     "-x+1/2,y,-z+3/4; x,-y+1/2,-z+1/4; y+1/2,x+1/2,-z+1/2; -y,-x,-z;"
     "-x,-y+1/2,-z+1/4; x+1/2,y,-z+3/4; y,-x,-z; -y+1/2,x+1/2,-z+1/2;"
     "x+1/2,-y+1/2,z+1/2; -x,y,z; -y+1/2,-x,z+3/4; y,x+1/2,z+1/4"},
    {141, true, "I41/amd origin 2", kI,
     "x,y,z; -x+1/2,-y,z+1/2; -y+1/4,x+3/4,z+1/4; y+1/4,-x+1/4,z+3/4;"
     "-x+1/2,y,-z+1/2; x,-y,-z; y+1/4,x+3/4,-z+1/4; -y+1/4,-x+1/4,-z+3/4;"
     "-x,-y,-z; x+1/2,y,-z+1/2; y+3/4,-x+1/4,-z+3/4; -y+3/4,x+3/4,-z+1/4;"
     "x+1/2,-y,z+1/2; -x,y,z; -y+3/4,-x+1/4,z+3/4; y+3/4,x+3/4,z+1/4"},
    // Trigonal: hexagonal and rhombohedral axes.
    {148, false, "R-3 hexagonal axes", kRHex, "x,y,z; -y,x-y,z; -x+y,-x,z; -x,-y,-z; y,-x+y,-z; x-y,x,-z"},
    {148, true, "R-3 rhombohedral axes", "", "x,y,z; z,x,y; y,z,x; -x,-y,-z; -z,-x,-y; -y,-z,-x"},
    {167, false, "R-3c hexagonal axes", kRHex,
     "x,y,z; -y,x-y,z; -x+y,-x,z; y,x,-z+1/2; x-y,-y,-z+1/2; -x,-x+y,-z+1/2;"
     "-x,-y,-z; y,-x+y,-z; x-y,x,-z; -y,-x,z+1/2; -x+y,y,z+1/2; x,x-y,z+1/2"},
    {167, true, "R-3c rhombohedral axes", "",
     "x,y,z; z,x,y; y,z,x; -z+1/2,-y+1/2,-x+1/2; -y+1/2,-x+1/2,-z+1/2; -x+1/2,-z+1/2,-y+1/2;"
     "-x,-y,-z; -z,-x,-y; -y,-z,-x; z+1/2,y+1/2,x+1/2; y+1/2,x+1/2,z+1/2; x+1/2,z+1/2,y+1/2"},
    // Hexagonal.
    {176, false, "P63/m", "",
     "x,y,z; -y,x-y,z; -x+y,-x,z; -x,-y,z+1/2; y,-x+y,z+1/2; x-y,x,z+1/2;"
     "-x,-y,-z; y,-x+y,-z; x-y,x,-z; x,y,-z+1/2; -y,x-y,-z+1/2; -x+y,-x,-z+1/2"},
    {194, false, "P63/mmc", "",
     "x,y,z; -y,x-y,z; -x+y,-x,z; -x,-y,z+1/2; y,-x+y,z+1/2; x-y,x,z+1/2;"
     "y,x,-z; x-y,-y,-z; -x,-x+y,-z; -y,-x,-z+1/2; -x+y,y,-z+1/2; x,x-y,-z+1/2;"
     "-x,-y,-z; y,-x+y,-z; x-y,x,-z; x,y,-z+1/2; -y,x-y,-z+1/2; -x+y,-x,-z+1/2;"
     "-y,-x,z; -x+y,y,z; x,x-y,z; y,x,z+1/2; x-y,-y,z+1/2; -x,-x+y,z+1/2"},
    // Cubic.
    {198, false, "P213", "",
     "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z;"
     "z,x,y; z+1/2,-x+1/2,-y; -z+1/2,-x,y+1/2; -z,x+1/2,-y+1/2;"
     "y,z,x; -y,z+1/2,-x+1/2; y+1/2,-z+1/2,-x; -y+1/2,-z,x+1/2"},
    {205, false, "Pa-3", "",
     "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z;"
     "z,x,y; z+1/2,-x+1/2,-y; -z+1/2,-x,y+1/2; -z,x+1/2,-y+1/2;"
     "y,z,x; -y,z+1/2,-x+1/2; y+1/2,-z+1/2,-x; -y+1/2,-z,x+1/2;"
     "-x,-y,-z; x+1/2,y,-z+1/2; x,-y+1/2,z+1/2; -x+1/2,y+1/2,z;"
     "-z,-x,-y; -z+1/2,x+1/2,y; z+1/2,x,-y+1/2; z,-x+1/2,y+1/2;"
     "-y,-z,-x; y,-z+1/2,x+1/2; -y+1/2,z+1/2,x; y+1/2,z,-x+1/2"},
    {225, false, "Fm-3m", kF, kM3m},
    {227, false, "Fd-3m origin 1", kF,
     "x,y,z; -x,-y+1/2,z+1/2; -x+1/2,y+1/2,-z; x+1/2,-y,-z+1/2;"
     "z,x,y; z+1/2,-x,-y+1/2; -z,-x+1/2,y+1/2; -z+1/2,x+1/2,-y;"
     "y,z,x; -y+1/2,z+1/2,-x; y+1/2,-z,-x+1/2; -y,-z+1/2,x+1/2;"
     "y+3/4,x+1/4,-z+3/4; -y+1/4,-x+1/4,-z+1/4; y+1/4,-x+3/4,z+3/4; -y+3/4,x+3/4,z+1/4;"
     "x+3/4,z+1/4,-y+3/4; -x+3/4,z+3/4,y+1/4; -x+1/4,-z+1/4,-y+1/4; x+1/4,-z+3/4,y+3/4;"
     "z+3/4,y+1/4,-x+3/4; z+1/4,-y+3/4,x+3/4; -z+3/4,y+3/4,x+1/4; -z+1/4,-y+1/4,-x+1/4;"
     "-x+1/4,-y+1/4,-z+1/4; x+1/4,y+3/4,-z+3/4; x+3/4,-y+3/4,z+1/4; -x+3/4,y+1/4,z+3/4;"
     "-z+1/4,-x+1/4,-y+1/4; -z+3/4,x+1/4,y+3/4; z+1/4,x+3/4,-y+3/4; z+3/4,-x+3/4,y+1/4;"
     "-y+1/4,-z+1/4,-x+1/4; y+3/4,-z+3/4,x+1/4; -y+3/4,z+1/4,x+3/4; y+1/4,z+3/4,-x+3/4;"
     "-y+1/2,-x,z+1/2; y,x,z; -y,x+1/2,-z+1/2; y+1/2,-x+1/2,-z;"
     "-x+1/2,-z,y+1/2; x+1/2,-z+1/2,-y; x,z,y; -x,z+1/2,-y+1/2;"
     "-z+1/2,-y,x+1/2; -z,y+1/2,-x+1/2; z+1/2,-y+1/2,-x; z,y,x"},
    {227, true, "Fd-3m origin 2", kF,
     "x,y,z; -x+3/4,-y+1/4,z+1/2; -x+1/4,y+1/2,-z+3/4; x+1/2,-y+3/4,-z+1/4;"
     "z,x,y; z+1/2,-x+3/4,-y+1/4; -z+3/4,-x+1/4,y+1/2; -z+1/4,x+1/2,-y+3/4;"
     "y,z,x; -y+1/4,z+1/2,-x+3/4; y+1/2,-z+3/4,-x+1/4; -y+3/4,-z+1/4,x+1/2;"
     "y+3/4,x+1/4,-z+1/2; -y,-x,-z; y+1/4,-x+1/2,z+3/4; -y+1/2,x+3/4,z+1/4;"
     "x+3/4,z+1/4,-y+1/2; -x+1/2,z+3/4,y+1/4; -x,-z,-y; x+1/4,-z+1/2,y+3/4;"
     "z+3/4,y+1/4,-x+1/2; z+1/4,-y+1/2,x+3/4; -z+1/2,y+3/4,x+1/4; -z,-y,-x;"
     "-x,-y,-z; x+1/4,y+3/4,-z+1/2; x+3/4,-y+1/2,z+1/4; -x+1/2,y+1/4,z+3/4;"
     "-z,-x,-y; -z+1/2,x+1/4,y+3/4; z+1/4,x+3/4,-y+1/2; z+3/4,-x+1/2,y+1/4;"
     "-y,-z,-x; y+3/4,-z+1/2,x+1/4; -y+1/2,z+1/4,x+3/4; y+1/4,z+3/4,-x+1/2;"
     "-y+1/4,-x+3/4,z+1/2; y,x,z; -y+3/4,x+1/2,-z+1/4; y+1/2,-x+1/4,-z+3/4;"
     "-x+1/4,-z+3/4,y+1/2; x+1/2,-z+1/4,-y+3/4; x,z,y; -x+3/4,z+1/2,-y+1/4;"
     "-z+1/4,-y+3/4,x+1/2; -z+3/4,y+1/2,-x+1/4; z+1/2,-y+1/4,-x+3/4; z,y,x"},
    {230, false, "Ia-3d", kI,
     "x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z;"
     "z,x,y; z+1/2,-x+1/2,-y; -z+1/2,-x,y+1/2; -z,x+1/2,-y+1/2;"
     "y,z,x; -y,z+1/2,-x+1/2; y+1/2,-z+1/2,-x; -y+1/2,-z,x+1/2;"
     "y+3/4,x+1/4,-z+1/4; -y+3/4,-x+3/4,-z+3/4; y+1/4,-x+1/4,z+3/4; -y+1/4,x+3/4,z+1/4;"
     "x+3/4,z+1/4,-y+1/4; -x+1/4,z+3/4,y+1/4; -x+3/4,-z+3/4,-y+3/4; x+1/4,-z+1/4,y+3/4;"
     "z+3/4,y+1/4,-x+1/4; z+1/4,-y+1/4,x+3/4; -z+1/4,y+3/4,x+1/4; -z+3/4,-y+3/4,-x+3/4;"
     "-x,-y,-z; x+1/2,y,-z+1/2; x,-y+1/2,z+1/2; -x+1/2,y+1/2,z;"
     "-z,-x,-y; -z+1/2,x+1/2,y; z+1/2,x,-y+1/2; z,-x+1/2,y+1/2;"
     "-y,-z,-x; y,-z+1/2,x+1/2; -y+1/2,z+1/2,x; y+1/2,z,-x+1/2;"
     "-y+1/4,-x+3/4,z+3/4; y+1/4,x+1/4,z+1/4; -y+3/4,x+3/4,-z+1/4; y+3/4,-x+1/4,-z+3/4;"
     "-x+1/4,-z+3/4,y+3/4; x+3/4,-z+1/4,-y+3/4; x+1/4,z+1/4,y+1/4; -x+3/4,z+3/4,-y+1/4;"
     "-z+1/4,-y+3/4,x+3/4; -z+3/4,y+3/4,-x+1/4; z+3/4,-y+1/4,-x+3/4; z+1/4,y+1/4,x+1/4"},
};

// For each row, the generated matrices and the typed triplets are reduced to keys and compared in
// both directions. The order in which the generator emits its operators is therefore not tested
// here.
TEST(SpaceGroupPositionTest, OperatorsEqualTheGeneralPositionOfTheInternationalTables) {
  for (const Position& p : kPositions) {
    std::string error;
    // Text that cannot be parsed comes back through error and ends the test at this row, so a
    // typing mistake in the table is not reported as a missing or extra operator.
    std::set<spgtest::OpKey> expected = spgtest::ExpectedSet(p.positions, p.centring, &error);
    ASSERT_TRUE(error.empty()) << p.name << ": " << error;
    std::vector<TMatrix> ops;
    int count = BuildSpaceGroupOperators(p.number, p.second, ops);
    // A positive count alone does not prove success, since an unusable group number falls back to
    // the identity with count 1. The comparison of sizes below settles it: even the smallest row,
    // P-1, expects two operators.
    ASSERT_GT(count, 0) << p.name;
    // The written position lists no operation twice, and the group has exactly as many.
    EXPECT_EQ(static_cast<size_t>(count), expected.size()) << p.name;
    for (const TMatrix& m : ops) ASSERT_TRUE(spgtest::IsLatticeOperator(m)) << p.name;
    std::set<spgtest::OpKey> got = spgtest::KeySet(ops);
    // Equal sizes could hide a swap, one operator lost and another invented, and a generated
    // duplicate would shrink got without changing count. Looking up each side in the other names
    // the exact operators that differ.
    for (const auto& k : expected) EXPECT_TRUE(got.count(k)) << p.name << ": missing " << spgtest::KeyText(k);
    for (const auto& k : got) EXPECT_TRUE(expected.count(k)) << p.name << ": extra " << spgtest::KeyText(k);
  }
  // A fallback to group 1 posts a message, so an empty list shows that no row of the table needed
  // one.
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// The two origin choices describe the same group: the second-setting operators
// are the first-setting ones conjugated by the origin shift p (x' = x - p).
TEST(SpaceGroupPositionTest, OriginChoiceTwoIsTheShiftedOriginChoiceOne) {
  // Groups 48 and 228 have no row in kPositions; their second setting is checked here against the
  // first instead of against typed triplets.
  struct Shift {
    int number;
    // The inversion of origin choice 1 has the translation 2p: for group 88, p = (0, 1/4, 1/8)
    // belongs to -x,-y+1/2,-z+1/4. The sign of p matters although 2p stays the same modulo 1: the
    // fourfold -y,x+1/2,z+1/4 becomes -y+3/4,x+1/4,z+1/4 with +1/4 on y (group 88), but
    // -y+1/4,x+3/4,z+1/4 with -1/4 (group 141).
    double p[3];  // position of origin 2 in the coordinates of origin 1
  } shifts[] = {{70, {0.125, 0.125, 0.125}}, {227, {0.125, 0.125, 0.125}}, {141, {0.0, -0.25, 0.125}},
                {88, {0.0, 0.25, 0.125}},    {129, {0.25, -0.25, 0.0}},   {48, {0.25, 0.25, 0.25}},
                {228, {0.375, 0.375, 0.375}}};
  for (const Shift& s : shifts) {
    std::vector<TMatrix> first, second;
    BuildSpaceGroupOperators(s.number, false, first);
    BuildSpaceGroupOperators(s.number, true, second);
    std::set<spgtest::OpKey> shifted;
    for (const TMatrix& m : first) {
      // x' = x - p: W' = W, w' = w + W p - p.
      TMatrix c = m;
      for (int r = 0; r < 3; ++r) {
        double wp = m(r, 0) * s.p[0] + m(r, 1) * s.p[1] + m(r, 2) * s.p[2];
        // In group 70 p is 1/8 on each axis: the inversion with w = 1/4 gives 1/4 - 1/8 - 1/8 = 0,
        // and the twofold -x,-y,z gives -1/4 on x and y, which the table above writes as 3/4. The
        // sum is not reduced here, so the match depends on KeyOf treating translations that differ
        // by a whole number as equal.
        c(r, 3) = m(r, 3) + wp - s.p[r];
      }
      shifted.insert(spgtest::KeyOf(c));
    }
    EXPECT_EQ(shifted, spgtest::KeySet(second)) << s.number;
    // In origin choice 2 the inversion sits at the origin.
    TMatrix inversion(-1.0);
    // The fourth diagonal element belongs to the homogeneous coordinate and has to be 1, or the
    // matrix would not be an affine operator.
    inversion(3, 3) = 1.0;
    EXPECT_TRUE(spgtest::KeySet(second).count(spgtest::KeyOf(inversion))) << s.number;
    // In the first setting the inversion carries the translation 2p, which for these groups is not
    // a lattice vector, so the plain -x,-y,-z must be absent. This also shows that the two calls
    // return different settings.
    EXPECT_FALSE(spgtest::KeySet(first).count(spgtest::KeyOf(inversion))) << s.number;
  }
}

}  // namespace

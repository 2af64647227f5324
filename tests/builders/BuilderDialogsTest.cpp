// The builder dialogs driven by keystrokes, as a user types: every keystroke
// runs its field's slot.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <set>

#include "builders/NanotubeDialog.h"
#include "builders/ParticleDialogs.h"
#include "tests/common/TestSupport.h"

namespace {

// Looks the widget up by object name and type together, so a name held by another kind of widget
// also gives null. The failure is recorded with the name, but the test goes on with the null.
template <class T>
T* Child(QWidget& d, const char* name) {
  T* w = d.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Replaces a field's text keystroke by keystroke.
void Type(QWidget& d, const char* field, const QString& text) {
  QLineEdit* e = Child<QLineEdit>(d, field);
  e->setFocus();
  // One Backspace on the selected text empties the field in a single keystroke, so its slot first
  // sees an empty string and then each growing prefix: "15" arrives as "", "1", "15".
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, text);
}

// The silent lookup for a line edit comes first because a value may sit in an edit or in a label;
// a failure is recorded only when neither has the name.
QString Text(QWidget& d, const char* name) {
  if (auto* e = d.findChild<QLineEdit*>(name)) return e->text();
  return Child<QLabel>(d, name)->text();
}

}  // namespace

TEST(NanotubeDialog, OpensOnTheDefaultTube) {
  CarbonNanotubeParameters record;
  TCreateNanotubeDialog d(&record);
  EXPECT_EQ(d.windowTitle(), "Create Nanotube");
  const struct {
    const char* field;
    const char* text;
  } shown[] = {{"parameterN", "20"},   {"parameterM", "10"},    {"parameterL", "2"},
               {"numberOfWalls", "1"}, {"diameter", "20.7132"}, {"chiralAngle", "19.1066"},
               {"length", "22.5418"},  {"minDistance", "1.03566"}, {"wallDiameter", "20.7132"},
               {"atomName1", "C"},     {"atomName2", "C"}};
  for (const auto& s : shown) EXPECT_EQ(Text(d, s.field), s.text) << s.field;
  EXPECT_FALSE(Child<QLineEdit>(d, "wallDiameter")->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(d, "translation")->isEnabled());
  EXPECT_FALSE(Child<QComboBox>(d, "options")->isEnabled());
  EXPECT_EQ(Child<QComboBox>(d, "options")->count(), 1);
  auto* spin = Child<QDoubleSpinBox>(d, "diameterIncrement");
  // A hundred radius steps of 1.03566 make 103.566; the tolerance also admits that value rounded
  // to two decimals.
  EXPECT_NEAR(spin->maximum(), 103.57, 0.006);
  EXPECT_EQ(spin->value(), 0);
  // (20,10) divided by its greatest common divisor, 10, gives the primitive (2,1). The shown
  // minDistance is the radius gained per such step: 10.3566 / 10 = 1.03566.
  EXPECT_EQ(d.primitiveN[0], 2);
  EXPECT_EQ(d.primitiveM[0], 1);
}

TEST(NanotubeDialog, DiameterMovesTheTubeInPrimitiveSteps) {
  CarbonNanotubeParameters record;
  TCreateNanotubeDialog d(&record);
  Type(d, "diameter", "3");  // below 4: ignored on the way
  EXPECT_EQ(Text(d, "parameterN"), "20");
  // Appends to the "3" already there, making 30, where Type would clear the field first. Radius 15
  // holds 14 whole steps of 1.03566, hence (28,14) with radius 14.4993.
  QTest::keyClicks(Child<QLineEdit>(d, "diameter"), "0");
  EXPECT_EQ(Text(d, "parameterN"), "28");
  EXPECT_EQ(Text(d, "parameterM"), "14");
  EXPECT_EQ(Text(d, "chiralAngle"), "19.1066");  // the angle is kept
  EXPECT_NEAR(Text(d, "wallDiameter").toDouble(), 2 * 14.4993, 1e-3);
}

// With m = 0 the divisor of (20,0) is 20, so the primitive step shrinks to (1,0) and adds only
// 0.391444 to the radius.
TEST(NanotubeDialog, ZigzagTube) {
  CarbonNanotubeParameters record;
  TCreateNanotubeDialog d(&record);
  Type(d, "parameterM", "0");
  EXPECT_EQ(Text(d, "chiralAngle"), "0");
  EXPECT_EQ(Text(d, "minDistance"), "0.391444");
  EXPECT_EQ(d.primitiveN[0], 1);
  EXPECT_EQ(d.primitiveM[0], 0);
}

// Three walls spaced by eight primitive steps each; then typing "15" walls
// passes through "1" on the way and must neither clear the walls' placements
// nor reach beyond the walls the builder takes.
TEST(NanotubeDialog, WallsAndTheirPlacementsSurviveTyping) {
  CarbonNanotubeParameters record;
  TCreateNanotubeDialog d(&record);
  Type(d, "numberOfWalls", "3");
  EXPECT_EQ(d.currentWall, 2);
  EXPECT_EQ(Child<QComboBox>(d, "options")->count(), 3);
  EXPECT_EQ(Text(d, "wallDiameter"), "37.2832");
  // Translation and rotation go to the current wall, index 2, the last of the three just made.
  Type(d, "translation", "1.5");
  Type(d, "rotation", "90");
  Type(d, "numberOfWalls", "15");
  EXPECT_LT(d.currentWall, kNanotubeDialogWalls);
  // Typing the new count may have moved the current wall, so wall 2 is selected again before its
  // translation is read back.
  Child<QComboBox>(d, "options")->setCurrentIndex(2);
  EXPECT_EQ(Text(d, "translation"), "1.5");
  d.accept();
  EXPECT_EQ(record.wallCount, 10);
  EXPECT_FLOAT_EQ(record.wallTranslation[2], 1.5f);
  EXPECT_FLOAT_EQ(record.wallRotation[2], 90.0f);
  // Offsets count from the first wall, not from the neighbour inside: wall 2 holds (16,8), which
  // makes (36,18).
  const int dn[] = {0, 8, 16}, dm[] = {0, 4, 8};
  for (int w = 0; w < 3; ++w) {
    EXPECT_EQ(record.deltaN[w], dn[w]) << w;
    EXPECT_EQ(record.deltaM[w], dm[w]) << w;
  }

  // The record builds the (20,10), (28,14), (36,18) walls.
  record.wallCount = 3;
  std::vector<NanotubeAtomSite> sites;
  QString error;
  ASSERT_TRUE(GenerateNanotubeSites(record, &sites, &error));
  std::set<long> radii;
  // Radii rounded to thousandths of an angstrom collapse the atoms of a wall into one entry, so
  // the set holds one number per wall.
  for (const auto& s : sites) radii.insert(std::lround(std::hypot(s.x, s.y) * 1e3));
  EXPECT_EQ(radii, (std::set<long>{10357, 14499, 18642}));
}

TEST(NanotubeDialog, ElementsOfTheSubLattices) {
  CarbonNanotubeParameters record;
  TCreateNanotubeDialog d(&record);
  // Typing the first element also fills the second, so the second has to be typed afterwards to
  // differ.
  Type(d, "atomName1", "B");
  EXPECT_EQ(Text(d, "atomName2"), "B");
  Type(d, "atomName2", "N");
  Type(d, "parameterN", "10");  // not above m = 10: ignored, yet OK stores it as typed
  d.accept();
  EXPECT_EQ(record.subLatticeType1[0], 5);
  EXPECT_EQ(record.subLatticeType2[0], 7);
  EXPECT_EQ(record.chiralN[0], 10);
  EXPECT_EQ(NanotubeName(record), "B-N Nanotube10_10");
}

TEST(ParticleDialogs, ShowTheRecordsAndClearTheFlags) {
  // Both flags start true, so finding them false right after construction shows that opening the
  // dialog clears them in the record, before any accept.
  IcosahedralParticleRecord ico = {2, 26, 3.0f, true, true};
  TCreateIcosahedralParticleDialog a(&ico);
  EXPECT_EQ(Text(a, "cardinality"), "2");
  EXPECT_EQ(Text(a, "bondLength"), "3");
  EXPECT_EQ(Text(a, "symbol"), "Fe");
  EXPECT_FALSE(ico.test || ico.logOutput);
  EXPECT_FALSE(Child<QCheckBox>(a, "test")->isChecked());
  CubeOctahedralParticleRecord cub = {5, 26, 2.55f, false, false};
  TCreateCubeOctahedralParticleDialog b(&cub);
  EXPECT_EQ(b.windowTitle(), "Create Cube-Octahedral Particle");
  EXPECT_EQ(Text(b, "cardinality"), "5");
  EXPECT_EQ(Text(b, "bondLength"), "2.55");
}

TEST(ParticleDialogs, AcceptReadsOrRefuses) {
  // Symbols match in either case, and "Cuxy" still gives copper, 29. Refused are an unknown or
  // empty symbol, text that is no number, zero shells and a count beyond the int range; the zeros
  // in those rows are never compared.
  const struct {
    const char *shells, *bond, *symbol;
    bool accepted;
    int n, z;
    float bond_;
  } cases[] = {{"3", "2.55", "cu", true, 3, 29, 2.55f},  {"4", "2.55", "CU", true, 4, 29, 2.55f},
               {"1", "2.88", "Cuxy", true, 1, 29, 2.88f}, {"2", "3", "Q", false, 0, 0, 0},
               {"2", "3", "", false, 0, 0, 0},            {"abc", "3", "Fe", false, 0, 0, 0},
               {"0", "3", "Fe", false, 0, 0, 0},          {"99999999999", "3", "Fe", false, 0, 0, 0},
               {"2", "x", "Fe", false, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shells << " " << c.bond << " " << c.symbol);
    // The message list is shared between cases, so a refusal left in it would spoil the counts
    // below.
    ScriptedMessages().clear();
    // Starting values differ from those of every accepted row, so a field that accept left
    // unwritten shows up.
    CubeOctahedralParticleRecord r = {5, 26, 3.0f, false, false};
    TCreateCubeOctahedralParticleDialog d(&r);
    Type(d, "cardinality", c.shells);
    Type(d, "bondLength", c.bond);
    Type(d, "symbol", c.symbol);
    Child<QCheckBox>(d, "test")->setChecked(true);
    d.accept();
    EXPECT_EQ(d.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
    if (c.accepted) {
      EXPECT_EQ(r.cardinality, c.n);
      EXPECT_EQ(r.element, c.z);
      EXPECT_FLOAT_EQ(r.bondLength, c.bond_);
      EXPECT_TRUE(r.test);
      EXPECT_TRUE(ScriptedMessages().messages().empty());
    } else {
      EXPECT_EQ(r.cardinality, 5);  // the record keeps its values
      EXPECT_EQ(r.element, 26);
      EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    }
  }
}

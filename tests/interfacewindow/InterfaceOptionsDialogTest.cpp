// The interface options dialog: what it shows of a record, how the repeat
// fields set the fixed depth, what collectInput writes back, and its fit on a
// low screen.

#include <gtest/gtest.h>

#include "interfacewindow/TInterfaceOptionsDialog.h"
#include "tests/interfacewindow/InterfaceDialogTestSupport.h"

using namespace interfacedialogtest;

namespace {

// Each test fills a TInterfaceOptionsRecord, builds a dialog on it and finds the child widgets by
// object name, so renaming a widget breaks these tests. Text typed into the fields reaches the
// record through collectInput, though a typed repeat count also changes the record's depth at
// once. The last tests run the dialog modally, where only OK collects, and check its fit. The
// fixture owns the two crystals, while the record holds plain pointers to them.
struct OptionsFixture : ::testing::Test {
  std::unique_ptr<TCrystal> si = Silicon(), ge = Germanium();
  // The repeat distances are passed in rather than taken from the crystals, so a test can choose
  // easy numbers or 0. All other fields keep the record's defaults, which several tests rely on:
  // automatic depth, one repeat each and a rotationB of 0.
  TInterfaceOptionsRecord Record(float depthA, float depthB) {
    TInterfaceOptionsRecord r;
    r.crystalA = si.get();
    r.crystalB = ge.get();
    r.depthA = depthA;
    r.depthB = depthB;
    return r;
  }
};

TEST_F(OptionsFixture, TheFormShowsTheRecordAndTheCrystalNames) {
  TInterfaceOptionsRecord r = Record(5.431f, 5.658f);
  r.topCrystalIsA = false;
  r.proximityTop = 0.25f;
  r.proximityBottom = -1.126f;
  r.translationA = TVector(1.23456, -2, 0.5);
  r.translationB = TVector(0, 3.14159, -7);
  r.rotationA = 12.3456f;
  r.rotationB = -30;
  r.rotationOfInterface = 45.678f;
  TInterfaceOptionsDialog dialog(&r, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Interface Options");
  EXPECT_EQ(dialog.size(), QSize(575, 410));
  // B on top: both buttons carry the crystals' names, B's checked.
  EXPECT_EQ(Child<QRadioButton>(dialog, "topCrystalIsA")->text(), "Si");
  EXPECT_EQ(Child<QRadioButton>(dialog, "topCrystalIsB")->text(), "Ge");
  EXPECT_FALSE(Child<QRadioButton>(dialog, "topCrystalIsA")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>(dialog, "topCrystalIsB")->isChecked());
  for (const char* name : {"nameCrystalA", "nameCrystalA2"}) EXPECT_EQ(Child<QLabel>(dialog, name)->text(), "Si");
  for (const char* name : {"nameCrystalB", "nameCrystalB2"}) EXPECT_EQ(Child<QLabel>(dialog, name)->text(), "Ge");
  // Expected texts are rounded, and not alike for the rotations: 12.3456 shows as 12.35 but 45.678
  // as 45.7. rotationB is shown with its sign turned, -30 as 30. The depth is the larger of 5.431
  // and 5.658.
  const struct {
    const char* field;
    const char* text;
  } shown[] = {{"proximityTop", "0.25"},     {"proximityBottom", "-1.13"}, {"translationAx", "1.23"},
               {"translationAy", "-2"},      {"translationAz", "0.5"},     {"translationBx", "0"},
               {"translationBy", "3.14"},    {"translationBz", "-7"},      {"rotationA", "12.35"},
               {"rotationB", "30"},          {"rotationOfInterface", "45.7"}, {"numRepeatA", "1"},
               {"numRepeatB", "1"},          {"depth", "5.658"}};
  for (const auto& s : shown) EXPECT_EQ(Text(dialog, s.field), s.text) << s.field;
  EXPECT_EQ(Child<QLabel>(dialog, "depthA")->text(), "5.431");
  EXPECT_EQ(Child<QLabel>(dialog, "depthB")->text(), "5.658");
  EXPECT_TRUE(Child<QRadioButton>(dialog, "automaticDepth")->isChecked());
  // The trailing space belongs to the expected label; trimming it here fails the comparison.
  EXPECT_EQ(Child<QRadioButton>(dialog, "fixedDepth")->text(), "Fixed Depth in Angstrom ");
  EXPECT_EQ(Child<QRadioButton>(dialog, "automaticDepth")->text(), "Depth - Automatic");
}

// The depth the dialog opens with: automatic depth takes the larger repeat, a
// fixed depth stays what the interface has (it used to reopen as one repeat
// each, and OK then shrank the slab).
TEST_F(OptionsFixture, ItOpensWithTheDepthTheInterfaceHas) {
  // With a fixed depth, each count is the whole number of repeats that fit: 30 / 3 gives 10, and
  // 30 / 7 = 4.29 gives 4. In the automatic rows the record's depth of 10 is ignored and both
  // counts stay 1.
  const struct {
    bool fixed;
    float depth, depthA, depthB;
    const char* shown;
    int repeatsA, repeatsB;
  } cases[] = {
      {false, 10, 3, 7, "7", 1, 1},
      {false, 10, 7, 3, "7", 1, 1},
      {true, 30, 3, 7, "30", 10, 4},
      {true, 10, 2.5f, 3.3f, "10", 4, 3},
      {true, 12.5f, 0, 5, "12.5", 1, 2},  // no repeat distance for A: its count stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    TInterfaceOptionsRecord r = Record(c.depthA, c.depthB);
    r.fixedDepth = c.fixed;
    r.depth = c.depth;
    TInterfaceOptionsDialog dialog(&r, nullptr);
    EXPECT_EQ(Text(dialog, "depth"), c.shown);
    EXPECT_EQ(Child<QRadioButton>(dialog, "fixedDepth")->isChecked(), c.fixed);
    EXPECT_EQ(Text(dialog, "numRepeatA"), QString::number(c.repeatsA));
    EXPECT_EQ(Text(dialog, "numRepeatB"), QString::number(c.repeatsB));
    dialog.collectInput();
    // Collecting without any edit stores the depth on display, so the automatic rows turn the
    // record's 10 into 7.
    EXPECT_FLOAT_EQ(r.depth, Text(dialog, "depth").toFloat());
    EXPECT_EQ(r.fixedDepth, c.fixed);
    EXPECT_EQ(r.numRepeatA, c.repeatsA);
    EXPECT_EQ(r.numRepeatB, c.repeatsB);
  }
}

TEST_F(OptionsFixture, RepeatsTypedSetTheFixedDepth) {
  // The typed count times its own repeat distance gives the depth, which is then divided by the
  // other distance: 4 * 2.5 = 10, and 10 / 3.3 = 3.03 gives 3. The added 0.001 keeps a quotient
  // just under a whole number from losing a repeat. A zero distance gives 0 here, whereas on
  // opening the count stays. In the last row 1.4e10 / 2 = 7e9 does not fit an int, and the other
  // count becomes 0.
  const struct {
    const char* typedInto;
    const char* count;
    float depthA, depthB;
    const char* depth;
    const char* otherField;
    const char* otherCount;
  } cases[] = {
      {"numRepeatA", "4", 2.5f, 3.3f, "10", "numRepeatB", "3"},  // trunc(10 / 3.3 + 0.001)
      {"numRepeatB", "2", 2.0f, 3.0f, "6", "numRepeatA", "3"},
      {"numRepeatA", "3", 2.0f, 3.0f, "6", "numRepeatB", "2"},   // 6 / 3 lands on a whole repeat
      {"numRepeatA", "x", 2.5f, 3.3f, "0", "numRepeatB", "0"},   // not a number: 0 repeats
      {"numRepeatA", "3", 2.0f, 0, "6", "numRepeatB", "0"},      // no repeat distance for B
      {"numRepeatA", "2000000000", 7.0f, 2.0f, "1.4e+10", "numRepeatB", "0"},  // beyond 32 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typedInto) + " " + c.count);
    TInterfaceOptionsRecord r = Record(c.depthA, c.depthB);
    TInterfaceOptionsDialog dialog(&r, nullptr);
    // Starting from automatic depth shows that the typing itself switches the dialog to fixed.
    ASSERT_TRUE(Child<QRadioButton>(dialog, "automaticDepth")->isChecked());
    Type(dialog, c.typedInto, c.count);
    EXPECT_EQ(Text(dialog, "depth"), c.depth);
    EXPECT_EQ(Text(dialog, c.otherField), c.otherCount);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "fixedDepth")->isChecked());
    // Checked before collectInput: typing a count has already written the depth to the record.
    EXPECT_FLOAT_EQ(r.depth, QString(c.depth).toFloat());
    dialog.collectInput();
    EXPECT_TRUE(r.fixedDepth);
    // The std::string makes this compare characters; two const char pointers would compare
    // addresses.
    EXPECT_EQ(QString::number(c.otherField == std::string("numRepeatB") ? r.numRepeatB : r.numRepeatA), c.otherCount);
  }
}

TEST_F(OptionsFixture, CollectInputReadsEveryField) {
  TInterfaceOptionsRecord r = Record(3, 4);
  r.translationA.t = 9;  // the fourth components are not the dialog's
  TInterfaceOptionsDialog dialog(&r, nullptr);
  Click(dialog, "topCrystalIsB");
  Type(dialog, "proximityTop", "0.5");
  Type(dialog, "proximityBottom", "-0.25");
  Type(dialog, "translationAx", "1");
  Type(dialog, "translationAy", "abc");  // not a number: 0
  Type(dialog, "translationAz", "2.5");
  Type(dialog, "translationBx", "-1");
  // An empty field also reads as 0, hence the middle component of (-1, 0, 3) below.
  Type(dialog, "translationBy", "");
  Type(dialog, "translationBz", "3");
  Type(dialog, "rotationA", "15");
  Type(dialog, "rotationB", "30");  // clockwise: stored negated
  Type(dialog, "rotationOfInterface", "5");
  Click(dialog, "fixedDepth");
  Type(dialog, "depth", "25");
  dialog.collectInput();
  EXPECT_FALSE(r.topCrystalIsA);
  EXPECT_FLOAT_EQ(r.proximityTop, 0.5f);
  EXPECT_FLOAT_EQ(r.proximityBottom, -0.25f);
  EXPECT_EQ(r.translationA, TVector(1, 0, 2.5));
  EXPECT_EQ(r.translationA.t, 9);
  EXPECT_EQ(r.translationB, TVector(-1, 0, 3));
  EXPECT_FLOAT_EQ(r.rotationA, 15);
  EXPECT_FLOAT_EQ(r.rotationB, -30);
  EXPECT_FLOAT_EQ(r.rotationOfInterface, 5);
  EXPECT_FLOAT_EQ(r.depth, 25);
  EXPECT_TRUE(r.fixedDepth);
  // The repeat distances and crystals are input only: typing a depth of 25 must leave them alone.
  EXPECT_FLOAT_EQ(r.depthA, 3);
  EXPECT_FLOAT_EQ(r.depthB, 4);
  EXPECT_EQ(r.crystalA, si.get());

  // Reopened, the clockwise rotation and the fixed depth read as typed.
  TInterfaceOptionsDialog again(&r, nullptr);
  // The sign is turned twice, 30 stored as -30 and shown as 30 again.
  EXPECT_EQ(Text(again, "rotationB"), "30");
  EXPECT_EQ(Text(again, "depth"), "25");
  EXPECT_TRUE(Child<QRadioButton>(again, "fixedDepth")->isChecked());
}

TEST_F(OptionsFixture, RunCollectsOnOkOnly) {
  for (bool ok : {true, false}) {
    TInterfaceOptionsRecord r = Record(3, 4);
    // Queued before the dialog opens, because RunInterfaceOptionsDialog blocks until it is closed;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [ok] {
      auto* dialog = qobject_cast<TInterfaceOptionsDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      Type(*dialog, "rotationB", "30");
      auto* box = Child<QDialogButtonBox>(*dialog, "buttonBox");
      box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    EXPECT_EQ(RunInterfaceOptionsDialog(&r, nullptr), ok);
    // Both rounds type 30, so the 0 after Cancel shows that the typed text was dropped.
    EXPECT_FLOAT_EQ(r.rotationB, ok ? -30 : 0);
  }
}

TEST_F(OptionsFixture, FitsALowScreen) {
  // The depths merely fill the record; nothing here reads them back.
  TInterfaceOptionsRecord r = Record(3, 4);
  TInterfaceOptionsDialog dialog(&r, nullptr);
  ExpectFitsLowScreen(dialog);
}

}  // namespace

// The number-of-slices dialog: its form, the range it offers, the thickness it
// shows, and what OK and Cancel leave in the caller's number.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "crystal/TCrystalViewHooks.h"
#include "interface/getNumberOfSlicesDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/interface/SectionTestSupport.h"

namespace {

// Widgets are looked up by object name, so those names are part of what the test fixes. The
// assertions on the looked-up pointers end the test before a missing widget is dereferenced.
TEST(NumberOfSlicesDialog, TheFormHasItsNamesTextsAndSize) {
  int n = 4;
  getNumberOfSlicesDialog dialog(8, &n, nullptr);
  EXPECT_EQ(dialog.objectName(), "getNumberOfSlicesDialog");
  EXPECT_EQ(dialog.windowTitle(), "Sice Crystal [001]");
  EXPECT_EQ(dialog.size(), QSize(356, 121));
  auto* note = dialog.findChild<QLabel*>("label_4");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "The slices are of equal thickness with no empty slices");
  EXPECT_EQ(note->geometry(), QRect(20, 18, 345, 16));
  auto* row = dialog.findChild<QWidget*>("widget");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->geometry(), QRect(48, 42, 291, 23));
  EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), "Set the number of Slices");
  // Written as byte escapes, so the expected text does not depend on the encoding of this source
  // file.
  EXPECT_EQ(dialog.findChild<QLabel*>("label_3")->text(), QString::fromUtf8("\xc3\x85"));
  auto* number = dialog.findChild<QSpinBox*>("numSlices");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->minimumWidth(), 50);
  EXPECT_EQ(dialog.findChild<QLabel*>("sliceThickness")->minimumWidth(), 50);
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->geometry(), QRect(174, 77, 174, 32));
  EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

// The caller's number goes in as the proposal and serves as both the starting value and the upper
// limit of the box.
TEST(NumberOfSlicesDialog, TheProposedNumberIsTheLargestOffered) {
  struct Case {
    float c;
    int proposed;
    int chosen;  // set in the box before reading the thickness
    const char* thickness;
  };
  // Thickness is c divided by the chosen number, to six significant digits: 10 / 3 reads 3.33333,
  // and 3.615 / 2 reads 1.8075.
  const Case cases[] = {
      {8, 4, 2, "4"},  // 2.0 A shows as 2 in 'g'
      {8, 1, 1, "8"},
      {300, 150, 150, "2"},
      {3.615f, 2, 2, "1.8075"},
      {10, 3, 3, "3.33333"},
  };
  for (const Case& c : cases) {
    int n = c.proposed;
    getNumberOfSlicesDialog dialog(c.c, &n, nullptr);
    auto* number = dialog.numberBox();
    EXPECT_EQ(number->minimum(), 1) << c.proposed;
    EXPECT_EQ(number->maximum(), c.proposed);
    EXPECT_EQ(number->value(), c.proposed);
    // Where chosen equals proposed, the value does not change and QSpinBox emits no signal, so the
    // label must already be right from construction.
    number->setValue(c.chosen);
    EXPECT_EQ(dialog.thicknessLabel()->text(), c.thickness) << c.c << "/" << c.chosen;
    // QSpinBox clamps to its maximum: with 4 proposed, 5 becomes 4.
    number->setValue(c.proposed + 1);  // beyond the proposal
    EXPECT_EQ(number->value(), c.proposed);
  }
}

TEST(NumberOfSlicesDialog, OkWritesTheNumberCancelLeavesIt) {
  int n = 5;
  {
    // An answer of 0 stands for Cancel: the call returns false and n keeps its 5. The braces end
    // this answer's life before the next one is set up.
    sectiontest::SliceDialogAnswer cancel(0);
    EXPECT_FALSE(getNumberOfSlices(10, n, nullptr));
    EXPECT_EQ(cancel.seen, 1);
  }
  EXPECT_EQ(n, 5);
  {
    sectiontest::SliceDialogAnswer three(3);
    EXPECT_TRUE(getNumberOfSlices(10, n, nullptr));
    EXPECT_EQ(three.thickness, "3.33333");
  }
  EXPECT_EQ(n, 3);
}

TEST(NumberOfSlicesDialog, TheCrystalsSlicingAsksThroughItsRunner) {
  // Without the dialog installed the crystal asks a ranged number.
  SetSliceCountRunner(nullptr);
  int n = 4;
  ScriptedMessages().rangeAnswers = {3};
  EXPECT_TRUE(RunSliceCountDialog(8, n, nullptr));
  EXPECT_EQ(n, 3);
  // n is still 3 from the ranged question, which is why the dialog offers at most 3 below;
  // choosing 2 gives 8 / 2 = 4.
  SetSliceCountRunner(&getNumberOfSlices);
  {
    sectiontest::SliceDialogAnswer two(2);
    EXPECT_TRUE(RunSliceCountDialog(8, n, nullptr));
    EXPECT_EQ(two.offeredMax, 3);
    EXPECT_EQ(two.thickness, "4");
  }
  EXPECT_EQ(n, 2);
  // The runner outlasts this test, so it is cleared for those that follow.
  SetSliceCountRunner(nullptr);
}

}  // namespace

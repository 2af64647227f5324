// The crystal view dialog: three- and four-index notation of hexagonal
// directions (Miller-Bravais U = (2u - v)/3, V = (2v - u)/3, T = -(U + V),
// W = w), directions without a whole-number form, the direction kind, the
// plane and the cell counts, as the record holds them after OK or Cancel.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QTest>

#include "dialogs/TViewCrystalDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/ViewDialogsTestSupport.h"

namespace {

// Fills direction4 from the three-index direction, so both notations describe the same axis before
// a dialog opens. Tests that start in four-index notation only need to set useFourIndex
// afterwards.
CrystalViewRecord HexagonalRecord(const TVector& direction) {
  CrystalViewRecord r;
  r.hexagonalAxes = true;
  r.useFourIndex = false;
  r.direction = direction;
  Convert3IndexNotationTo4(r.direction, r.direction4);
  return r;
}

using viewdialogs::Field;
using viewdialogs::Retype;

// The third field does double duty: it holds w in three-index notation and T in four-index
// notation, where W moves to viewWL. Hence viewWL is read only when `four` is true; otherwise it
// is hidden and not part of the direction.
QStringList IndexTexts(QDialog& d, bool four) {
  QStringList out{Field(d, "viewUH")->text(), Field(d, "viewVK")->text(), Field(d, "viewTI")->text()};
  if (four) out << Field(d, "viewWL")->text();
  return out;
}

QStringList Labels(QDialog& d) {
  QStringList out;
  for (const char* name : {"labelH", "labelK", "labelI", "labelL"}) {
    auto* label = d.findChild<QLabel*>(name);
    // isHidden() asks about the label itself. isVisible() would be false for all of them here,
    // because the dialog has not been shown.
    if (!label->isHidden()) out << label->text();
  }
  return out;
}

TEST(ViewCrystalDialog, HexagonalDirectionsSwitchBetweenThreeAndFourIndices) {
  struct Case {
    TVector three;
    QStringList four;   // U, V, T, W as shown
    QStringList back;   // u, v, w shown after switching back
  };
  // For [1 0 0] the formulas give U = 2/3, V = T = -1/3, shown as the whole numbers 2 -1 -1 0.
  // Going back, u = 2U + V = 3 and v = U + 2V = 0, so the expected 1 0 0 also checks that a common
  // factor is taken out.
  const Case cases[] = {
      {{1, 0, 0}, {"2", "-1", "-1", "0"}, {"1", "0", "0"}},
      {{1, 1, 0}, {"1", "1", "-2", "0"}, {"1", "1", "0"}},
      {{0, 0, 1}, {"0", "0", "0", "1"}, {"0", "0", "1"}},
      // No whole-number form: U = 4/3, V = -2/3, T = -2/3.
      {{2, 0, 1}, {"1.33333", "-0.666667", "-0.666667", "1"}, {"2", "0", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.four.join(' ').toStdString());
    CrystalViewRecord record = HexagonalRecord(c.three);
    TViewCrystalDialog d(&record, nullptr);
    auto* four = d.findChild<QRadioButton*>("fourIndexNotation");
    auto* three = d.findChild<QRadioButton*>("threeIndexNotation");
    ASSERT_FALSE(four->isHidden());
    EXPECT_TRUE(three->isChecked());
    EXPECT_EQ(Labels(d), QStringList({"u", "v", "w"}));
    EXPECT_TRUE(Field(d, "viewWL")->isHidden());

    four->click();
    // The record changes on the click itself, with no collectInput() in between.
    EXPECT_TRUE(record.useFourIndex);
    EXPECT_EQ(IndexTexts(d, true), c.four);
    EXPECT_EQ(Labels(d), QStringList({"u", "v", "t", "w"}));
    // T is fixed by U and V, so its field is locked in four-index notation and must be unlocked
    // again below, where it carries w.
    EXPECT_FALSE(Field(d, "viewTI")->isEnabled());
    EXPECT_FALSE(Field(d, "viewWL")->isHidden());

    three->click();
    EXPECT_FALSE(record.useFourIndex);
    EXPECT_EQ(IndexTexts(d, false), c.back);
    EXPECT_TRUE(Field(d, "viewTI")->isEnabled());
    EXPECT_TRUE(Field(d, "viewWL")->isHidden());
  }
}

TEST(ViewCrystalDialog, AFractionalFourIndexDirectionIsKeptByOK) {
  CrystalViewRecord record = HexagonalRecord({2, 0, 1});
  record.useFourIndex = true;
  {
    TViewCrystalDialog d(&record, nullptr);
    EXPECT_EQ(IndexTexts(d, true), QStringList({"1.33333", "-0.666667", "-0.666667", "1"}));
    // The fields show six digits, and 1.33333 read back would fail the comparison with 4/3 below.
    // Untouched fields must therefore leave the stored value alone.
    d.collectInput();
  }
  EXPECT_DOUBLE_EQ(record.direction4.x, 4.0 / 3.0);
  EXPECT_DOUBLE_EQ(record.direction4.y, -2.0 / 3.0);
  EXPECT_DOUBLE_EQ(record.direction4.t, -2.0 / 3.0);
  EXPECT_DOUBLE_EQ(record.direction4.z, 1.0);
  EXPECT_EQ(record.direction, TVector(2, 0, 1)) << "the zone axis survives OK";

  // Editing W alone keeps the exact U and V: [4/3 -2/3 -2/3 2] is [1 0 1].
  {
    TViewCrystalDialog d(&record, nullptr);
    // With U = 4/3, V = -2/3 and W = 2, u = 2U + V = 2 and v = U + 2V = 0, so [2 0 2] is stored
    // reduced as [1 0 1].
    Retype(Field(d, "viewWL"), "2");
    d.collectInput();
  }
  EXPECT_DOUBLE_EQ(record.direction4.x, 4.0 / 3.0);
  EXPECT_EQ(record.direction, TVector(1, 0, 1));

  // A typed integer replaces the shown fraction.
  {
    TViewCrystalDialog d(&record, nullptr);
    // With U = 1 and V = 0 the third field becomes -(1 + 0) = -1, and the direction is u = 2U + V
    // = 2, v = U + 2V = 1, w = 2, the W left by the block before.
    Retype(Field(d, "viewUH"), "1");
    Retype(Field(d, "viewVK"), "0");
    EXPECT_EQ(Field(d, "viewTI")->text(), "-1");
    d.collectInput();
  }
  EXPECT_EQ(record.direction, TVector(2, 1, 2)) << "[1 0 -1 2] = [2 1 2]";
}

TEST(ViewCrystalDialog, TheThirdFourIndexFieldFollowsTheFirstTwo) {
  CrystalViewRecord record = HexagonalRecord({1, 0, 0});
  record.useFourIndex = true;
  TViewCrystalDialog d(&record, nullptr);
  // V is typed before U, so T has to follow a change in either field: -(3 + 1) = -4.
  Retype(Field(d, "viewVK"), "1");
  Retype(Field(d, "viewUH"), "3");
  EXPECT_EQ(Field(d, "viewTI")->text(), "-4");
}

TEST(ViewCrystalDialog, ANonHexagonalCrystalHasThreeIndicesAndThePlaneNormalRelabelsOnly) {
  CrystalViewRecord record;
  record.direction = TVector(1, 2, 3);
  TViewCrystalDialog d(&record, nullptr);
  EXPECT_TRUE(d.findChild<QRadioButton*>("fourIndexNotation")->isHidden());
  EXPECT_TRUE(d.findChild<QRadioButton*>("threeIndexNotation")->isHidden());
  EXPECT_TRUE(Field(d, "viewWL")->isHidden());
  EXPECT_EQ(IndexTexts(d, false), QStringList({"1", "2", "3"}));
  // The first index is selected when the dialog opens, so typing replaces it instead of adding to
  // it.
  EXPECT_EQ(Field(d, "viewUH")->selectedText(), "1");

  d.findChild<QRadioButton*>("viewDirectionHKL")->click();
  EXPECT_TRUE(record.directionIsHKL) << "written at once";
  EXPECT_EQ(Labels(d), QStringList({"h", "k", "l"}));
  EXPECT_EQ(IndexTexts(d, false), QStringList({"1", "2", "3"}));
  d.findChild<QRadioButton*>("viewDirectionUVW")->click();
  EXPECT_FALSE(record.directionIsHKL);
  EXPECT_EQ(Labels(d), QStringList({"u", "v", "w"}));
  // The kind is left on the plane normal this time, so that collectInput() is seen to keep both
  // the flag and the numbers.
  d.findChild<QRadioButton*>("viewDirectionHKL")->click();
  d.collectInput();
  EXPECT_TRUE(record.directionIsHKL);
  EXPECT_EQ(record.direction, TVector(1, 2, 3));
}

TEST(ViewCrystalDialog, PlaneFieldsTickThePlaneAndAnUntickedPlaneKeepsItsSettings) {
  CrystalViewRecord record;
  record.planeIndices = TVector(1, 1, 1);
  // Set beforehand, so that the first OK must carry it through and the second, with the plane
  // unticked, must ignore the change made to it.
  record.hideAtomsInside = true;
  {
    TViewCrystalDialog d(&record, nullptr);
    auto* show = d.findChild<QCheckBox*>("viewPlaneHKL");
    EXPECT_FALSE(show->isChecked());
    // Typing in a plane field ticks the box by itself; the test never ticks it directly.
    Retype(Field(d, "viewPlaneK"), "2");
    EXPECT_TRUE(show->isChecked());
    d.findChild<QCheckBox*>("hideAtomsOutside")->setChecked(true);
    d.collectInput();
  }
  EXPECT_TRUE(record.showPlane);
  EXPECT_EQ(record.planeIndices, TVector(1, 2, 1));
  EXPECT_TRUE(record.hideAtomsOutside);
  EXPECT_TRUE(record.hideAtomsInside);
  {
    TViewCrystalDialog d(&record, nullptr);
    Retype(Field(d, "viewPlaneH"), "3");
    // Unticking has to come after the typing, because an edit in a plane field ticks the box again
    // and (3 2 1) would then be stored.
    d.findChild<QCheckBox*>("viewPlaneHKL")->setChecked(false);
    d.findChild<QCheckBox*>("hideAtomsInside")->setChecked(false);
    d.collectInput();
  }
  EXPECT_FALSE(record.showPlane);
  EXPECT_EQ(record.planeIndices, TVector(1, 2, 1)) << "unticked: the plane stays";
  EXPECT_TRUE(record.hideAtomsInside);
}

TEST(ViewCrystalDialog, CellCountsReadZeroWhenEmptiedAndStayWithinTheValidator) {
  CrystalViewRecord record;
  record.cellsA = 3;
  record.cellsB = 1;
  record.cellsC = 2;
  TViewCrystalDialog d(&record, nullptr);
  EXPECT_EQ(Field(d, "viewNumCellsA")->text(), "3");
  Retype(Field(d, "viewNumCellsA"), "");
  // The keys arrive one at a time: 1, 10 and 100 are accepted and the last 0 is refused, which
  // leaves 100 rather than an empty field or the old 1.
  Retype(Field(d, "viewNumCellsB"), "1000");
  EXPECT_EQ(Field(d, "viewNumCellsB")->text(), "100") << "1000 is refused";
  d.collectInput();
  EXPECT_EQ(record.cellsA, 0);
  EXPECT_EQ(record.cellsB, 100);
  EXPECT_EQ(record.cellsC, 2);
}

TEST(ViewCrystalDialog, ANotationSwitchOutlastsCancel) {
  CrystalViewRecord record = HexagonalRecord({1, 0, 0});
  {
    TViewCrystalDialog d(&record, nullptr);
    d.findChild<QRadioButton*>("fourIndexNotation")->click();
    // Rejecting does not undo the switch, since the click has already written the notation and the
    // converted direction to the record.
    d.reject();
  }
  EXPECT_TRUE(record.useFourIndex);
  EXPECT_EQ(record.direction4, TVector(2, -1, 0));
  // A second dialog on the same record shows that the notation is taken from the record at
  // opening.
  TViewCrystalDialog again(&record, nullptr);
  EXPECT_TRUE(again.findChild<QRadioButton*>("fourIndexNotation")->isChecked());
  EXPECT_EQ(IndexTexts(again, true), QStringList({"2", "-1", "-1", "0"}));
}

TEST(ViewCrystalDialog, FormAndPicture) {
  CrystalViewRecord record = HexagonalRecord({1, 1, 0});
  record.useFourIndex = true;
  Convert3IndexNotationTo4(record.direction, record.direction4);
  TViewCrystalDialog d(&record, nullptr);
  EXPECT_EQ(d.objectName(), "TViewCrystalDialog");
  EXPECT_EQ(d.windowTitle(), "View Crystal Unit Cell");
  // Equal minimum and maximum sizes make the dialog fixed in size.
  EXPECT_EQ(d.minimumSize(), QSize(496, 236));
  EXPECT_EQ(d.maximumSize(), QSize(496, 236));
  // Keyboard focus walks the cells, the indices, the plane, then the choices.
  const QStringList order = {"viewNumCellsA", "viewNumCellsB", "viewNumCellsC", "viewUH", "viewVK",
                             "viewTI",        "viewWL",        "viewPlaneH",    "viewPlaneK", "viewPlaneL",
                             "viewDirectionUVW", "viewDirectionHKL", "viewPlaneHKL"};
  QStringList chain;
  QWidget* w = d.findChild<QWidget*>(order[0]);
  // The focus chain is a ring that also holds widgets Tab skips, such as labels, so only those
  // with a tab policy are counted. The policy is independent of the enabled state, so the locked
  // viewTI still counts. If one of the expected widgets were missing, the walk would go on past
  // the last and pick up other names or repeat some, and the comparison would fail.
  while (chain.size() < order.size()) {
    if (w->focusPolicy() & Qt::TabFocus) chain << w->objectName();
    w = w->nextInFocusChain();
  }
  EXPECT_EQ(chain.join(' ').toStdString(), order.join(' ').toStdString());
  d.show();
  QCoreApplication::processEvents();
  // Only the saving is checked; the picture itself is for viewing by eye.
  EXPECT_TRUE(d.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("TViewCrystalDialog.png")));
}

}  // namespace

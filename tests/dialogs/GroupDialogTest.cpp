// The tag-group dialog (proposed id, typed id, optional colour) and the
// unit-cell content question, directly and through the runners the crystal
// and the sections call.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/TColorButton.h"
#include "crystal/TCrystalViewHooks.h"
#include "dialogs/CrystalDialogs.h"
#include "dialogs/TChooseUnitCellContentDialog.h"
#include "dialogs/TGroupDialog.h"
#include "interface/UnitCellContent.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/PickerDialogsTestSupport.h"

namespace {
// The helpers find widgets by object name. findChild returns null for an unknown name and the
// tests use the result unchecked, so renaming a widget in the form crashes them rather than
// failing a check.
QCheckBox* Box(QDialog* d) { return d->findChild<QCheckBox*>(QStringLiteral("checkBox")); }
QLineEdit* IdField(QDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("lineEdit")); }
TColorButton* Swatch(QDialog* d) { return d->findChild<TColorButton*>(QStringLiteral("toolButton")); }
}  // namespace

TEST(GroupDialog, ProposesTheIdWithCyanAndNoColourChosen) {
  TGroupDialog d(7);
  // Opens at the size it was drawn at, or larger where its texts need more room.
  EXPECT_EQ(d.size(), QSize(295, 137).expandedTo(d.minimumSizeHint()));
  EXPECT_EQ(d.windowTitle(), "Create Group Dialog");
  EXPECT_EQ(IdField(&d)->text(), "7");
  EXPECT_FALSE(Box(&d)->isChecked());
  EXPECT_EQ(Box(&d)->text(), "Optionally Set Group Color");
  EXPECT_EQ(d.groupColor, QColor(0, 255, 255));
  EXPECT_EQ(Swatch(&d)->color(), QColor(0, 255, 255));
  EXPECT_TRUE(Swatch(&d)->isEnabled());
  // The result of save is not looked at, so a picture that cannot be written does not fail the
  // test.
  d.grab().save(ShotPath("group-dialog"));
  d.accept();
  EXPECT_EQ(d.tagId(), 7);
  EXPECT_FALSE(d.useColor());
}

TEST(GroupDialog, TakesTheTypedIdWhenItIsAWholeNumber) {
  // An empty field and 0 both fall back to the proposed 7, so 0 does not count as a typed id. 9999
  // is the largest number that four digits can hold.
  struct {
    const char* typed;
    int id;
  } cases[] = {{"12", 12}, {"", 7}, {"9999", 9999}, {"0", 7}};
  for (const auto& c : cases) {
    TGroupDialog d(7);
    d.show();
    IdField(&d)->selectAll();
    // The proposed 7 has to be deleted explicitly: for the empty case keyClicks sends no key at
    // all, and the 7 would still stand in the field.
    QTest::keyClick(IdField(&d), Qt::Key_Backspace);
    QTest::keyClicks(IdField(&d), c.typed);
    d.accept();
    EXPECT_EQ(d.tagId(), c.id) << c.typed;
  }
  TGroupDialog d(7);
  d.show();
  IdField(&d)->selectAll();
  QTest::keyClicks(IdField(&d), "x-12345");  // the validator lets four digits through
  EXPECT_EQ(IdField(&d)->text(), "1234");
}

TEST(GroupDialog, APickedColourTurnsTheColourOnACancelledOneChangesNothing) {
  TGroupDialog d(3);
  d.show();
  QTest::mouseClick(Swatch(&d), Qt::LeftButton);  // no scripted answer: cancelled
  EXPECT_FALSE(Box(&d)->isChecked());
  EXPECT_EQ(d.groupColor, QColor(0, 255, 255));

  ScriptedMessages().colourAnswers.push_back(QColor(255, 0, 0));
  QTest::mouseClick(Swatch(&d), Qt::LeftButton);
  EXPECT_TRUE(Box(&d)->isChecked());
  EXPECT_EQ(d.groupColor, QColor(255, 0, 0));
  // Two starts: the cancelled click opened the chooser as well. The first start is the cyan the
  // dialog held at that moment.
  ASSERT_EQ(ScriptedMessages().colourStarts.size(), 2u);
  EXPECT_EQ(ScriptedMessages().colourStarts[0], QColor(0, 255, 255));

  // Unticking the box afterwards wins over the picked colour, while the swatch stays usable for
  // another pick.
  Box(&d)->setChecked(false);
  EXPECT_TRUE(Swatch(&d)->isEnabled());
  d.accept();
  EXPECT_FALSE(d.useColor());
}

TEST(GroupDialog, RunnerHandsBackIdAndColourOnOkAndNothingOnCancel) {
  InstallPickerDialogs();
  ASSERT_TRUE(HasGroupDialogRunner());
  TTagGroupChoice choice;
  choice.tag = 4;
  // The step must be queued before the runner is called, because the runner blocks until its
  // dialog closes.
  WhenModal([](QDialog* d) {
    IdField(d)->selectAll();
    QTest::keyClicks(IdField(d), "21");
    // The answer is queued before the click, since the click itself opens the colour chooser and
    // consumes it.
    ScriptedMessages().colourAnswers.push_back(QColor(0, 0, 255));
    QTest::mouseClick(Swatch(d), Qt::LeftButton);
    d->accept();
  });
  EXPECT_TRUE(RunGroupDialog(nullptr, choice));
  EXPECT_EQ(choice.tag, 21);
  EXPECT_TRUE(choice.useColour);
  EXPECT_FLOAT_EQ(choice.colour.red, 0.0f);
  // The choice holds its channels as floats up to 65535, so the 255 of the picked blue comes back
  // as 65535.
  EXPECT_FLOAT_EQ(choice.colour.blue, 65535.0f);

  TTagGroupChoice untouched;
  untouched.tag = 9;
  WhenModal([](QDialog* d) {
    // A changed field makes the check meaningful: after the reject the tag is still 9, not
    // something built from the typed 5.
    QTest::keyClicks(IdField(d), "5");
    d->reject();
  });
  EXPECT_FALSE(RunGroupDialog(nullptr, untouched));
  EXPECT_EQ(untouched.tag, 9);
  EXPECT_FALSE(untouched.useColour);
}

TEST(ChooseUnitCellContentDialog, AllLayersUnlessTheActiveLayerIsChosenEvenOnEscape) {
  TChooseUnitCellContentDialog d;
  // Opens at the size it was drawn at, or larger where its texts need more room.
  EXPECT_EQ(d.size(), QSize(338, 154).expandedTo(d.minimumSizeHint()));
  EXPECT_TRUE(d.includeAll());
  d.grab().save(ShotPath("unit-cell-content"));

  InstallPickerDialogs();
  ASSERT_TRUE(HasUnitCellContentRunner());
  WhenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_TRUE(AskUnitCellIncludesAllLayers(nullptr));
  WhenModal([](QDialog* d) {
    d->findChild<QRadioButton*>(QStringLiteral("radioButtonIncludeOne"))->setChecked(true);
    d->accept();
  });
  EXPECT_FALSE(AskUnitCellIncludesAllLayers(nullptr));
  // The answer follows the radio button and not the way the dialog is closed: with "include one"
  // set, a reject gives false just as OK does, while the plain Escape above gives true.
  WhenModal([](QDialog* d) {
    d->findChild<QRadioButton*>(QStringLiteral("radioButtonIncludeOne"))->setChecked(true);
    d->reject();
  });
  EXPECT_FALSE(AskUnitCellIncludesAllLayers(nullptr));
}

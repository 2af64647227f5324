// The pickers on a real display, opened as a person opens them: the palette's
// add-atom button brings the periodic table up at the mouse, and the space-group
// picker is clicked on its map; both confirmed with their OK buttons.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/TToolWindow.h"
#include "dialogs/CrystalDialogs.h"
#include "dialogs/SpaceGroupPickers.h"
#include "dialogs/TClickableMap.h"
#include "dialogs/TPeriodicTableDialog.h"
#include "tests/dialogs/PickerDialogsTestSupport.h"

namespace {

// Returns void because ASSERT_NE needs that; a failure leaves this helper alone, not the calling
// test.
void ClickOk(QDialog* d) {
  auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Window 0 stands for the whole screen, so the picture shows where the dialog stands among other
// windows. Without a primary screen nothing is saved and the test goes on.
void SaveScreen(const QString& name) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(ShotPath(name));
}

}  // namespace

TEST(PickerDialogsOnADisplay, AddAtomButtonOpensThePeriodicTableAtTheMouse) {
  InstallPickerDialogs();
  TToolWindow palette;
  palette.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
  // The element to add is a global shared with other tests, so it is put back at the end. Starting
  // from 29 lets the test see that the table opens with that cell current.
  const int saved = gCurrentElementToAdd;
  gCurrentElementToAdd = 29;
  QCursor::setPos(300, 200);
  QTest::qWait(20);
  QPoint opened;
  bool copperOutlined = false;
  // Registered before the click on the palette, because that click returns only once the modal
  // dialog has closed. What is seen inside is kept in the captured variables and checked
  // afterwards; an ASSERT in here leaves only the lambda.
  WhenModal([&](QDialog* d) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    opened = d->pos();
    auto* table = qobject_cast<TPeriodicTableDialog*>(d);
    ASSERT_NE(table, nullptr);
    copperOutlined = table->currentCell() && table->currentCell()->objectName() == "widget_29";
    // The point is relative to the cell, not to the dialog or the screen.
    QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("widget_11")), Qt::LeftButton, Qt::NoModifier,
                      QPoint(12, 13));
    QTest::qWait(20);
    SaveScreen(QStringLiteral("screen-periodic-table-sodium"));
    ClickOk(d);
  });
  QTest::mouseClick(palette.buttonFor(kAddAtomTool), Qt::LeftButton);
  EXPECT_TRUE(copperOutlined);
  EXPECT_EQ(opened, QPoint(300, 200));
  EXPECT_EQ(gCurrentElementToAdd, 11);
  EXPECT_EQ(palette.currentTool(), kAddAtomTool);
  gCurrentElementToAdd = saved;
}

TEST(PickerDialogsOnADisplay, OrthorhombicPickerChoosesByAClickOnItsMap) {
  // Starts away from the expected 39, so the final check can pass only if the click on the map
  // took effect.
  int number = 62;
  bool setting = false;
  QString field;
  WhenModal([&](QDialog* d) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    auto* map = d->findChild<TClickableMap*>(QStringLiteral("mapLabel"));
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(187, 57));
    // A click on the spare cell must change nothing: the field still reads 39 from the click
    // before.
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, QPoint(530, 130));  // the spare cell
    field = d->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text();
    QTest::qWait(20);
    SaveScreen(QStringLiteral("screen-orthorhombic-39"));
    ClickOk(d);
  });
  // Runs the dialog to its end, so the lambda above has to be in place first. The number comes
  // back through the pointer once OK is clicked.
  EXPECT_TRUE(RunSpaceGroupPicker(1, QPoint(100, 100), &number, &setting, nullptr));
  EXPECT_EQ(field, "39");
  EXPECT_EQ(number, 39);
  EXPECT_FALSE(setting);
}

// The new cross-section dialog: its form, the record shown, the lengths it
// shows while the user types, what OK writes back, and the runner.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "interface/TCreateNewCrossSectionDialog.h"
#include "tests/interface/CrossSectionTestSupport.h"

using namespace sectiontest;

namespace {

// The dialog's widgets, found by their object names.
struct Form {
  // findChild searches the whole widget tree below the dialog and gives nullptr for a name or type
  // that does not match. Nothing here checks for that, so renaming a widget in the form makes a
  // test crash at its first use of the pointer instead of failing an expectation. The dialog keeps
  // ownership: a Form holds plain pointers and must not be used after its dialog is gone.
  explicit Form(QWidget* d)
      : zoneAxisH(d->findChild<QLineEdit*>("zoneAxisH")),
        zoneAxisK(d->findChild<QLineEdit*>("zoneAxisK")),
        zoneAxisL(d->findChild<QLineEdit*>("zoneAxisL")),
        width(d->findChild<QLineEdit*>("width")),
        height(d->findChild<QLineEdit*>("height")),
        specifiedDepth(d->findChild<QLineEdit*>("specifiedDepth")),
        timesRepeatDistance(d->findChild<QLineEdit*>("timesRepeatDistance")),
        viewDirectionUVW(d->findChild<QRadioButton*>("viewDirectionUVW")),
        viewDirectionHKL(d->findChild<QRadioButton*>("viewDirectionHKL")),
        specifiedDepthButton(d->findChild<QRadioButton*>("specifiedDepthButton")),
        integralDepthButton(d->findChild<QRadioButton*>("integralDepthButton")),
        useFixedDepth(d->findChild<QGroupBox*>("useFixedDepth")),
        zoneAxisDepth(d->findChild<QLabel*>("zoneAxisDepth")),
        integralDepth(d->findChild<QLabel*>("integralDepth")),
        buttonBox(d->findChild<QDialogButtonBox*>("buttonBox")) {}
  QLineEdit *zoneAxisH, *zoneAxisK, *zoneAxisL, *width, *height, *specifiedDepth, *timesRepeatDistance;
  QRadioButton *viewDirectionUVW, *viewDirectionHKL, *specifiedDepthButton, *integralDepthButton;
  QGroupBox* useFixedDepth;
  QLabel *zoneAxisDepth, *integralDepth;
  QDialogButtonBox* buttonBox;
};

class NewCrossSectionDialog : public ::testing::Test {
 protected:
  // The crystal comes first because the record is built from its raw pointer. The fixture owns
  // both, so they outlive the dialogs that each test makes on the stack.
  void SetUp() override {
    crystal = Copper();
    record = DefaultCrossSectionViewRecord(crystal.get());
  }
  std::unique_ptr<TCrystal> crystal;
  // The dialogs get the address of this record, and collectInput writes into it, so tests set it
  // up before making a dialog and read the outcome from it afterwards.
  CrossSectionViewRecord record;
};

TEST_F(NewCrossSectionDialog, TheFormHasItsNamesTextsAndSize) {
  TCreateNewCrossSectionDialog dialog(&record);
  EXPECT_EQ(dialog.objectName(), "TCreateNewCrossSectionDialog");
  EXPECT_EQ(dialog.windowTitle(), "Create New Cross-Section");
  EXPECT_EQ(dialog.size(), QSize(490, 320));
  EXPECT_EQ(dialog.minimumSize(), QSize(490, 260));
  EXPECT_EQ(dialog.maximumSize(), QSize(502, 400));
  struct Text {
    const char* name;
    const char* text;
  };
  for (const Text& t : {Text{"label", "Zone Axis"}, Text{"label_2", "Width [A]"}, Text{"label_3", "Height [A]"},
                        Text{"label_5", "*"}, Text{"label_6", "="}})
    EXPECT_EQ(dialog.findChild<QLabel*>(t.name)->text(), t.text) << t.name;
  EXPECT_EQ(dialog.findChild<QRadioButton*>("viewDirectionUVW")->text(), "uvw (Crystal Direction) ");
  EXPECT_EQ(dialog.findChild<QRadioButton*>("viewDirectionHKL")->text(), "hkl (Surface Plane Normal)");
  EXPECT_EQ(dialog.findChild<QRadioButton*>("specifiedDepthButton")->text(), "Specified depth [Ang.]");
  EXPECT_EQ(dialog.findChild<QRadioButton*>("integralDepthButton")->text(), "Use n times length of zone axis");
  EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBox")->title(), "Viewing Direction");
  EXPECT_EQ(dialog.findChild<QGroupBox*>("groupBox_2")->title(), "Size of Cross Section");
  auto* fixed = dialog.findChild<QGroupBox*>("useFixedDepth");
  EXPECT_EQ(fixed->title(), "Use a fixed depth of the cross-section");
  EXPECT_TRUE(fixed->isCheckable());
  EXPECT_EQ(fixed->parent(), dialog.findChild<QGroupBox*>("groupBox_2"));
  const QFont font = dialog.findChild<QLineEdit*>("timesRepeatDistance")->font();
  EXPECT_EQ(font.family(), "Lucida Grande");
  EXPECT_EQ(font.pointSize(), 13);
  auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
  EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(box->orientation(), Qt::Horizontal);
  // The tab order.
  const char* order[] = {"zoneAxisK", "zoneAxisL", "width", "height", "specifiedDepth"};
  // The loop compares neighbours and so stops one short of the end: four pairs, the last being
  // height to specifiedDepth. nextInFocusChain gives the immediate successor, so a widget put
  // between two of these breaks the test even if the relative order stays.
  for (int i = 0; i + 1 < 5; ++i) {
    QWidget* w = dialog.findChild<QWidget*>(order[i]);
    EXPECT_EQ(w->nextInFocusChain(), dialog.findChild<QWidget*>(order[i + 1])) << order[i];
  }
}

TEST_F(NewCrossSectionDialog, ItShowsTheRecordWithTheZoneTruncated) {
  // With 1.7, truncation (1) and rounding (2) give different texts, so the field shows which one
  // is used.
  record.zoneAxis = TVector(1.7, 0, 2, 0);
  record.width = 12.5;
  record.height = 1234567;
  record.useFixedDepth = true;
  record.useIntegralDepth = false;
  record.depth = 7.25;
  record.repeatCount = 3;
  TCreateNewCrossSectionDialog dialog(&record);
  Form form(&dialog);
  Form* ui = &form;
  EXPECT_EQ(ui->zoneAxisH->text(), "1");
  EXPECT_EQ(ui->zoneAxisK->text(), "0");
  EXPECT_EQ(ui->zoneAxisL->text(), "2");
  EXPECT_EQ(ui->width->text(), "12.5");
  EXPECT_EQ(ui->height->text(), "1.23457e+06");  // six significant digits
  EXPECT_TRUE(ui->useFixedDepth->isChecked());
  EXPECT_EQ(ui->specifiedDepth->text(), "7.25");  // the depth when the integral depth is not used
  EXPECT_TRUE(ui->specifiedDepthButton->isChecked());
  EXPECT_FALSE(ui->integralDepthButton->isChecked());
  EXPECT_EQ(ui->timesRepeatDistance->text(), "3");
  EXPECT_TRUE(ui->viewDirectionUVW->isChecked());
  // |[1.7 0 2]| of copper = 3.615 sqrt(1.7^2 + 4) = 9.49 A.
  EXPECT_EQ(ui->zoneAxisDepth->text(), "9.49");
  // Three times the length of the untruncated zone: 3 x 9.489 = 28.47. The truncated [1 0 2] would
  // give 3 x 8.083 = 24.25.
  EXPECT_EQ(ui->integralDepth->text(), "28.47");
  // The zone is read back from the fields, so confirming loses the fraction: 1.7 was shown as 1
  // and is now stored as 1.
  dialog.collectInput();
  EXPECT_EQ(record.zoneAxis.x, 1);
  EXPECT_EQ(record.zoneAxis.z, 2);
}

TEST_F(NewCrossSectionDialog, TheLengthsFollowTheTyping) {
  TCreateNewCrossSectionDialog dialog(&record);
  Form form(&dialog);
  Form* ui = &form;
  // setText emits textChanged but not textEdited, so the labels must react to changes made by code
  // as well as to real key presses.
  ui->timesRepeatDistance->setText("2");
  EXPECT_EQ(ui->zoneAxisDepth->text(), "3.62");
  // The product is taken from the unrounded length: 2 x 3.615 = 7.23, whereas twice the shown 3.62
  // would be 7.24.
  EXPECT_EQ(ui->integralDepth->text(), "7.23");
  // Not a count: the labels stay.
  for (const char* text : {"0", "-1", "x", ""}) {
    ui->timesRepeatDistance->setText(text);
    EXPECT_EQ(ui->integralDepth->text(), "7.23") << text;
  }
  // The loop above ended with an empty count, so a valid one is put back before the zone changes
  // are measured.
  ui->timesRepeatDistance->setText("2");
  ui->zoneAxisH->setText("1");
  ui->zoneAxisK->setText("1");
  EXPECT_EQ(ui->zoneAxisDepth->text(), "6.26");  // a sqrt 3
  EXPECT_EQ(ui->integralDepth->text(), "12.52");
  // Clearing the fields one by one: [0 1 1], [0 0 1], then the zero zone,
  // which leaves the values of [0 0 1].
  ui->zoneAxisH->clear();
  // An empty index counts as 0, so with H and K both cleared the zone is [0 0 1] and its length is
  // a again.
  ui->zoneAxisK->clear();
  EXPECT_EQ(ui->zoneAxisDepth->text(), "3.62");
  ui->timesRepeatDistance->setText("5");
  // This leaves no direction to measure. The labels keep their last values, 3.62 and 18.08, and do
  // not drop to 0.
  ui->zoneAxisL->clear();
  EXPECT_EQ(ui->zoneAxisDepth->text(), "3.62");
  EXPECT_EQ(ui->integralDepth->text(), "18.08");  // 5 x 3.615 in single precision is 18.0750008
  // Plane indices are measured as a direction all the same.
  ui->viewDirectionHKL->setChecked(true);
  // K is still empty from above, so the two edits end at 1 0 1. Its length as a direction is 3.615
  // x 1.414 = 5.11; a plane spacing would be 3.615 / 1.414 = 2.56, so the number tells the two
  // readings apart.
  ui->zoneAxisH->setText("1");
  ui->zoneAxisL->setText("1");
  EXPECT_EQ(ui->zoneAxisDepth->text(), "5.11");  // a sqrt 2
}

TEST_F(NewCrossSectionDialog, OkWritesTheWidgetsBackWithTheDepthAsShown) {
  TCreateNewCrossSectionDialog dialog(&record);
  Form form(&dialog);
  Form* ui = &form;
  ui->zoneAxisH->setText("1");
  ui->zoneAxisK->setText("1");
  ui->zoneAxisL->setText("0");
  ui->viewDirectionHKL->setChecked(true);
  ui->width->setText("80");
  ui->height->setText("abc");  // not a number: 0
  ui->useFixedDepth->setChecked(true);
  // This choice decides which length ends up in record.depth. The specified depth typed next is
  // still stored in its own member, though it is not the active one.
  ui->integralDepthButton->setChecked(true);
  ui->specifiedDepth->setText("12.5");
  ui->timesRepeatDistance->setText("3");
  dialog.collectInput();
  EXPECT_EQ(record.zoneAxis.x, 1);
  EXPECT_EQ(record.zoneAxis.y, 1);
  EXPECT_EQ(record.zoneAxis.z, 0);
  EXPECT_TRUE(record.viewDirectionIsHKL);
  EXPECT_EQ(record.width, 80);
  EXPECT_EQ(record.height, 0);
  EXPECT_TRUE(record.useFixedDepth);
  EXPECT_TRUE(record.useIntegralDepth);
  EXPECT_EQ(record.specifiedDepth, 12.5f);
  EXPECT_EQ(record.repeatCount, 3);
  // 3 x 5.112 = 15.337 is shown and kept as 15.34.
  EXPECT_EQ(ui->integralDepth->text(), "15.34");
  // Exact comparison works because the value equals the rounded label; the unrounded 15.337 would
  // fail here.
  EXPECT_EQ(record.integralDepth, 15.34f);
  EXPECT_EQ(record.depth, 15.34f);
  EXPECT_EQ(record.crystal, crystal.get());

  // The two depth buttons exclude each other. Collecting again from the same dialog switches
  // record.depth from 15.34 to the 12.5 that stayed in the field.
  ui->specifiedDepthButton->setChecked(true);
  EXPECT_FALSE(ui->integralDepthButton->isChecked());
  dialog.collectInput();
  EXPECT_EQ(record.depth, 12.5f);
}

TEST_F(NewCrossSectionDialog, TheRunnerRunsTheDialogAndFillsTheRecordOnOk) {
  CrossSectionViewRecord r;
  // The timer must be queued before the runner is called, because the call blocks in the dialog's
  // own event loop. That loop fires the timer, and the lambda then finds the open dialog among the
  // top-level widgets.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TCreateNewCrossSectionDialog*>(w)) {
        EXPECT_EQ(d->windowTitle(), "Edit Cross Section");
        // Each Form is a temporary that only looks the widgets up; the dialog owns them, so the
        // click is valid after the first Form is gone.
        Form(d).width->setText("33");
        Form(d).buttonBox->button(QDialogButtonBox::Ok)->click();
      }
  });
  ASSERT_TRUE(RunNewCrossSectionDialog(crystal.get(), &r, nullptr, "Edit Cross Section"));
  EXPECT_EQ(r.width, 33);
  EXPECT_EQ(r.crystal, crystal.get());

  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TCreateNewCrossSectionDialog*>(w)) {
        Form(d).width->setText("44");
        // Rejecting after the edit shows that typed values reach the record only through OK: the
        // width stays 33 from the first run, not 44.
        d->reject();
      }
  });
  EXPECT_FALSE(RunNewCrossSectionDialog(crystal.get(), &r, nullptr));
  EXPECT_EQ(r.width, 33);
  // No timer is queued for this call, so a null record has to be turned down before a dialog
  // opens; otherwise the test would wait for input for ever.
  EXPECT_FALSE(RunNewCrossSectionDialog(crystal.get(), nullptr, nullptr));
}

}  // namespace

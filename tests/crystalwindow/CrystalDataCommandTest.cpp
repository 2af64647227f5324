// "Show Crystal Data" of the crystal window: the dialog runs on a copy, OK with
// a change hands the copy to the crystal and marks it modified, OK without one
// and Cancel leave the crystal as it was; only the front window opens it.

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "dialogs/TAtomTable.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "dialogs/TViewCrystalDataDialog.h"
#include "tests/crystalwindow/CrystalWindowTestFixture.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

using namespace crystalwindowtest;
using celldialogs::WhenModal;

namespace {

class CrystalDataCommand : public CrystalWindowTest {};

void Press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
  dialog->findChild<QDialogButtonBox*>("buttonBox")->button(which)->click();
}

TEST_F(CrystalDataCommand, OkWithoutAChangeAppliesNothing) {
  TCrystalWindow* w = Open(Silicon());
  // TCrystal::update rebuilds the view at magnification 1: a zoomed view shows
  // whether it ran.
  w->crystal->magnification = 2.5;
  bool seen = false;
  WhenModal<TViewCrystalDataDialog>(w, [&seen, w](TViewCrystalDataDialog* dialog) {
    seen = true;
    EXPECT_EQ(dialog->parentWidget(), w);
    Press(dialog, QDialogButtonBox::Ok);
  });
  w->doCommandShowCrystalData();
  EXPECT_TRUE(seen);
  EXPECT_EQ(w->crystal->magnification, 2.5);
  EXPECT_FALSE(w->crystal->modified);
  EXPECT_EQ(w->crystal->a, kSiliconA);
}

TEST_F(CrystalDataCommand, CancelAfterEditsKeepsTheCrystal) {
  TCrystalWindow* w = Open(Silicon());
  WhenModal<TViewCrystalDataDialog>(w, [](TViewCrystalDataDialog* dialog) {
    celldialogs::Type(dialog->findChild<QLineEdit*>("aAxis"), "6");
    Press(dialog, QDialogButtonBox::Cancel);
  });
  w->doCommandShowCrystalData();
  EXPECT_EQ(w->crystal->a, kSiliconA);
  EXPECT_EQ(w->crystal->c, kSiliconA);
  EXPECT_FALSE(w->crystal->modified);
}

TEST_F(CrystalDataCommand, ANewBasisReachesTheCrystalOnOk) {
  // Silicon (Fd-3m, 8a) with carbon added at (1/2, 1/2, 1/2), the 8b sites:
  // a second diamond lattice shifted by a/2 between the first.
  TCrystalWindow* w = Open(Silicon());
  WhenModal<TViewCrystalDataDialog>(w, [w](TViewCrystalDataDialog* dialog) {
    WhenModal<TBasisAtomsDialog>(w, [](TBasisAtomsDialog* basis) {
      basis->addAtom();
      basis->table()->item(1, 0)->setText("C");
      for (int column : {2, 3, 4}) basis->table()->item(1, column)->setText("0.5");
      basis->accept();
    });
    dialog->findChild<QPushButton*>("basisButton")->click();
    Press(dialog, QDialogButtonBox::Ok);
  });
  w->doCommandShowCrystalData();
  EXPECT_TRUE(w->crystal->modified);
  EXPECT_EQ(w->crystal->numBasisAtoms, 2);
  EXPECT_EQ(w->crystal->spaceGroup, 227);
  EXPECT_EQ(w->crystal->numAtoms, 16);
  EXPECT_EQ(w->crystal->cellAtomCapacity, w->crystal->CellCapacityFor(2));
  EXPECT_EQ(w->crystal->cellAtomCapacity, 2 * 192);
}

// The view outlives an edit of the data: a block of 2 x 2 x 3 cells, tilted
// with the arrow keys, keeps its counts, its tilts and its zoom after OK, and
// the header names the direction the view looks along. Lengthening the cubic
// cell turns no direction, so the header reads as before.
TEST_F(CrystalDataCommand, OkKeepsTheCellCountsAndTheView) {
  struct Case {
    const char* what;
    int up, right;  // arrow presses, half a degree each
  } cases[] = {{"along [0,0,1]", 0, 0}, {"tilted", 10, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCrystalWindow* w = Open(Silicon());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const int counts[3] = {2, 2, 3};
    w->drawNumberOfUnitCells(counts);
    w->crystal->magnification = 1.5;
    for (int i = 0; i < c.up; ++i) QTest::keyClick(w, Qt::Key_Up);
    for (int i = 0; i < c.right; ++i) QTest::keyClick(w, Qt::Key_Right);
    const QString header = w->crystal->ZoneAxisText();
    const float tilt[2] = {w->crystal->rotationAngleX, w->crystal->rotationAngleY};
    EXPECT_EQ(tilt[0] != 0 || tilt[1] != 0, c.up + c.right > 0);
    const int shown = w->crystal->screenAtomCount;

    WhenModal<TViewCrystalDataDialog>(w, [](TViewCrystalDataDialog* dialog) {
      celldialogs::Type(dialog->findChild<QLineEdit*>("aAxis"), "5.5");
      QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                        Qt::LeftButton);
    });
    w->doCommandShowCrystalData();
    TCrystal* crystal = w->crystal;
    EXPECT_DOUBLE_EQ(crystal->a, 5.5);
    EXPECT_TRUE(crystal->modified);
    EXPECT_EQ(crystal->na, 2);
    EXPECT_EQ(crystal->nb, 2);
    EXPECT_EQ(crystal->nc, 3);
    EXPECT_EQ(crystal->screenAtomCount, shown);
    EXPECT_EQ(crystal->magnification, 1.5);
    EXPECT_EQ(crystal->rotationAngleX, tilt[0]);
    EXPECT_EQ(crystal->rotationAngleY, tilt[1]);
    EXPECT_EQ(crystal->ZoneAxisText(), header);
    if (c.up + c.right == 0) {
      EXPECT_EQ(header, "[0,0,1]");
    }
    w->CloseWindow();
  }
}

// A cell that is not cubic any more: the zone axis stays and the tilts stay on
// it.
TEST_F(CrystalDataCommand, ANewCellKeepsTheZoneAndTheTiltsOnIt) {
  TCrystalWindow* w = Open(Silicon());
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  for (int i = 0; i < 20; ++i) QTest::keyClick(w, Qt::Key_Right);  // 10 degrees about y
  WhenModal<TViewCrystalDataDialog>(w, [](TViewCrystalDataDialog* dialog) {
    celldialogs::Type(dialog->findChild<QLineEdit*>("spacegroupNumber"), "P 42/m n m");
    QTest::keyClick(dialog->findChild<QLineEdit*>("spacegroupNumber"), Qt::Key_Return);
    celldialogs::Type(dialog->findChild<QLineEdit*>("cAxis"), "3.0");
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
  });
  w->doCommandShowCrystalData();
  TCrystal* crystal = w->crystal;
  ASSERT_EQ(crystal->spaceGroup, 136);
  EXPECT_DOUBLE_EQ(crystal->c, 3.0);
  EXPECT_EQ(crystal->zoneAxis.x, 0);
  EXPECT_EQ(crystal->zoneAxis.z, 1);
  EXPECT_EQ(crystal->rotationAngleY, 10.0f);
  // The header agrees with the view: a tilt of 10 degrees about y from [0 0 1]
  // in a cell of a = 5.4307, c = 3 A is the direction [u 0 1] with
  // u a / c = tan 10 deg, so |u| = 0.097.
  const QString header = crystal->ZoneAxisText();
  EXPECT_TRUE(header.contains("rotY=10.00")) << header.toStdString();
  ASSERT_TRUE(header.startsWith('[')) << header.toStdString();
  const QStringList indices = header.mid(1, header.indexOf(']') - 1).split(',');
  ASSERT_EQ(indices.size(), 3) << header.toStdString();
  const double u = indices[0].toDouble() / indices[2].toDouble();
  EXPECT_NEAR(std::fabs(u), std::tan(10.0 * M_PI / 180) * 3.0 / crystal->a, 0.006) << header.toStdString();
  EXPECT_EQ(indices[1].toDouble(), 0.0) << header.toStdString();
}

// "P 42/m n m" typed key by key into Crystal Data gives the crystal rutile's
// group, not the group 42 a number validator would leave of it.
TEST_F(CrystalDataCommand, ATypedHermannMauguinSymbolReachesTheCrystal) {
  auto basis = crystaltest::MakeCrystal({4.5937, 4.5937, 2.9587, 90, 90, 90}, 1,
                                        {{22, 0, 0, 0}, {8, 0.3053, 0.3053, 0}});
  basis->SetName(QStringLiteral("TiO2"));
  TCrystalWindow* w = Open(std::move(basis));
  WhenModal<TViewCrystalDataDialog>(w, [](TViewCrystalDataDialog* dialog) {
    celldialogs::Type(dialog->findChild<QLineEdit*>("spacegroupNumber"), "P 42/m n m");
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
  });
  w->doCommandShowCrystalData();
  EXPECT_EQ(w->crystal->spaceGroup, 136);
  EXPECT_EQ(w->crystal->numSymops, 16);
  EXPECT_EQ(w->crystal->numAtoms, 6);  // Ti 2a + O 4f
  EXPECT_TRUE(messages.messages().empty());
}

TEST_F(CrystalDataCommand, OnlyTheFrontWindowOpensIt) {
  TCrystalWindow* behind = Open(Silicon());
  Open(Silicon());
  WhenModal<QDialog>(behind, [](QDialog* dialog) {
    ADD_FAILURE() << "a window behind opened " << dialog->metaObject()->className();
    dialog->reject();
  });
  behind->doCommandShowCrystalData();
  EXPECT_FALSE(behind->crystal->modified);
}

}  // namespace

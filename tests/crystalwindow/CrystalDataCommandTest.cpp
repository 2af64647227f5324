// "Show Crystal Data" of the crystal window: the dialog runs on a copy, OK with
// a change hands the copy to the crystal and marks it modified, OK without one
// and Cancel leave the crystal as it was; only the front window opens it.

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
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

// Commands > Show Crystal Data on a silicon file, as a user meets it on a
// display: an operator added and then cancelled in "Symmetry Operators...",
// a new a typed (b and c follow, the cell being cubic), OK. The crystal keeps
// Fd-3m with its 192 operators and takes the new cell.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "app/SharedMenus.h"
#include "app/TQuarvelApplication.h"
#include "crystalwindow/TCrystalWindow.h"
#include "dialogs/TSymmopsDialog.h"
#include "dialogs/TViewCrystalDataDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

namespace {

using celldialogs::WhenModal;

TEST(CrystalDataMenu, AnOperatorAddedThenCancelledMakesSiliconP1WithItsOwnAxes) {
  ASSERT_TRUE(gTheApp->loadFile(TestDataDir("crystal") + "/silicon.at"));
  auto* window = qobject_cast<TCrystalWindow*>(gFrontWindow);
  ASSERT_NE(window, nullptr);
  TCrystal* si = window->crystal;
  ASSERT_EQ(si->spaceGroup, 227);
  ASSERT_EQ(si->numSymops, 192);
  const double b = si->b, c = si->c;
  window->SetMenuItems();
  QAction* action = FindSharedAction("actionShow_Crystal_Data");
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  EXPECT_TRUE(action->statusTip().isEmpty());

  bool seen = false;
  WhenModal<TViewCrystalDataDialog>(window, [&seen, window](TViewCrystalDataDialog* dialog) {
    seen = true;
    WhenModal<TSymmopsDialog>(window, [](TSymmopsDialog* symmops) {
      symmops->table()->setCurrentCell(0, 0);
      symmops->findChild<QPushButton*>("addSymmop")->click();
      EXPECT_EQ(symmops->table()->rowCount(), 193);
      symmops->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    });
    dialog->findChild<QPushButton*>("symmopButton")->click();
    // Touching the operators made the group P 1 at once: the axes no longer follow a.
    celldialogs::Type(dialog->findChild<QLineEdit*>("aAxis"), "5.5");
    EXPECT_NE(dialog->findChild<QLineEdit*>("bAxis")->text(), "5.5");
    EXPECT_NE(dialog->findChild<QLineEdit*>("cAxis")->text(), "5.5");
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
  });
  action->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(si->spaceGroup, 1);
  EXPECT_DOUBLE_EQ(si->a, 5.5);
  EXPECT_DOUBLE_EQ(si->b, b);
  EXPECT_DOUBLE_EQ(si->c, c);
  // The right-angled cell's volume follows: a b c.
  EXPECT_NEAR(si->volume, 5.5 * b * c, 1e-6);
  EXPECT_TRUE(si->modified);
  si->modified = false;
  window->CloseWindow();
}

}  // namespace

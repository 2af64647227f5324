// The crystal dialogs show their texts whole: every table header and cell in
// its column (the bonds dialog's "From", the basis dialog's "Tag"), and the
// window title in a title bar as wide as the window, at the program's font
// and at a larger one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include "crystal/TBondList.h"
#include "dialogs/TAtomTable.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "dialogs/TBondsDialog.h"
#include "dialogs/TEditPlaneDialog.h"
#include "dialogs/TSiteBrowser.h"
#include "dialogs/ViewDialogFields.h"
#include "tests/dialogs/CellDialogsTestSupport.h"

namespace {

// Runs the body at the program's font and at 14 points, the font put back after.
template <class Body>
void AtEachFont(Body body) {
  const QFont kept = QApplication::font();
  for (double points : {0.0, 14.0}) {
    QFont font = kept;
    if (points > 0) font.setPointSizeF(points);
    QApplication::setFont(font);
    SCOPED_TRACE(points > 0 ? "14 pt" : "program font");
    body();
  }
  QApplication::setFont(kept);
}

// Each header and cell text fits the width its column is shown at.
void ExpectColumnsShowTheirTexts(QTableWidget* table) {
  QHeaderView* header = table->horizontalHeader();
  for (int c = 0; c < table->columnCount(); ++c) {
    const QTableWidgetItem* item = table->horizontalHeaderItem(c);
    const QString title = item ? item->text() : QString();
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "header \"" << title.toStdString() << "\" is cut";
    for (int r = 0; r < table->rowCount(); ++r) {
      const QTableWidgetItem* cell = table->item(r, c);
      if (!cell || cell->text().isEmpty()) continue;
      const int need = table->fontMetrics().horizontalAdvance(cell->text()) + 4;
      EXPECT_GE(header->sectionSize(c), need) << "cell \"" << cell->text().toStdString() << "\" of column "
                                              << title.toStdString() << " is cut";
    }
  }
  // No column is pushed out of sight.
  EXPECT_GE(table->viewport()->width(), header->length() - 1) << "the columns do not fit the table";
}

TBondData* Bond(TCrystalObject& object, int z1, int z2) {
  auto* bond = new TBondData;
  bond->firstElement = static_cast<short>(z1);
  bond->secondElement = static_cast<short>(z2);
  object.bondList.AddBond(bond);
  return bond;
}

}  // namespace

TEST(CrystalDialogTexts, TheBondsDialogShowsItsHeadersAndTitleWhole) {
  struct Case {
    const char* name;
  } cases[] = {{"Si"}, {"rutile TiO2 P 42/m n m at 295 K"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AtEachFont([&] {
      TCrystalObject object;
      object.SetName(c.name);
      Bond(object, 26, 8);
      Bond(object, 17, 55);
      TBondsDialog dialog(&object, nullptr);
      ASSERT_TRUE(celldialogs::ShowActive(&dialog));
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Bond Properties: ") + c.name);
      EXPECT_GE(dialog.width(), TitleBarWidth(&dialog)) << "the title is cut";
      EXPECT_GE(dialog.width(), 334);
      ExpectColumnsShowTheirTexts(dialog.bondTable);
    });
  }
}

TEST(CrystalDialogTexts, TheBasisDialogShowsTheTagColumnWhole) {
  AtEachFont([] {
    auto crystal = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {{20, 0, 0, 0}, {8, 0.25, 0, 0.25}});
    crystal->basisAtoms[0].SetName("Ca12");
    crystal->basisAtoms[1].SetName("O3");
    TBasisAtomsDialog dialog(crystal.get(), nullptr);
    ASSERT_TRUE(celldialogs::ShowActive(&dialog));
    ExpectColumnsShowTheirTexts(dialog.table());
    EXPECT_GE(dialog.width(), TitleBarWidth(&dialog));
  });
}

TEST(CrystalDialogTexts, NamedEditorsShowTheirTitlesWhole) {
  auto crystal = crystaltest::MakeCrystal({5, 5, 5, 90, 90, 90}, 1, {{20, 0, 0, 0}});
  crystal->SetName("calcite from the Iceland spar of Helgustadir");
  TSiteBrowser browser(crystal.get(), nullptr);
  EXPECT_GE(browser.width(), TitleBarWidth(&browser)) << browser.windowTitle().toStdString();
  TEditPlaneDialog planes(crystal.get(), nullptr);
  EXPECT_GE(planes.width(), TitleBarWidth(&planes)) << planes.windowTitle().toStdString();
}

// The two cell-count dialogs: "Extend Crystal" starts at 2, 2, 2 whatever the
// caller holds and refuses an empty field; "Number of Unit Cells to View"
// starts at the caller's counts and hands an emptied field on as 0.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "dialogs/TExtendCrystalDialog.h"
#include "dialogs/TNumberOfUnitCellsDialog.h"
#include "tests/common/TestSupport.h"
#include "tests/dialogs/ViewDialogsTestSupport.h"

namespace {

using viewdialogs::Field;
using viewdialogs::Retype;

TEST(ExtendCrystalDialog, StartsAtTwoAndWritesTheCountsOnOK) {
  // Ones, so that the fields showing 2 cannot have taken their start from the caller.
  short counts[3] = {1, 1, 1};
  TExtendCrystalDialog d(counts, nullptr);
  EXPECT_EQ(d.windowTitle(), "Extend Crystal");
  EXPECT_EQ(d.maximumSize(), QSize(383, 189));
  EXPECT_EQ(d.findChild<QGroupBox*>("groupBox")->title(), "Extend the Crystal");
  EXPECT_EQ(d.findChild<QLabel*>("label_2")->text(), "Total number of unit cells in A direction:   ");
  for (const char* name : {"numCellsA", "numCellsB", "numCellsC"}) EXPECT_EQ(Field(d, name)->text(), "2");
  Retype(Field(d, "numCellsB"), "3");
  // The keys arrive one at a time: 1, 10 and 100 pass, and only the last 0, which would make 1000,
  // is refused, leaving 100.
  Retype(Field(d, "numCellsC"), "1000");
  EXPECT_EQ(Field(d, "numCellsC")->text(), "100") << "the validator refuses 1000";
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The caller's array is compared only after this call, which follows an accepted dialog.
  d.collectInput();
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[2], 100);
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(ExtendCrystalDialog, AnEmptyOrZeroCountIsRefused) {
  for (const QString text : {QString(), QStringLiteral("0")}) {
    SCOPED_TRACE(text.toStdString());
    // The message list is shared between runs, so it is emptied here for the count of exactly one
    // below to hold.
    ScriptedMessages().clear();
    short counts[3] = {1, 1, 1};
    TExtendCrystalDialog d(counts, nullptr);
    // Shown first, since staying visible after accept is how the refusal is recognised.
    d.show();
    Retype(Field(d, "numCellsA"), text);
    d.accept();
    EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
    EXPECT_EQ(ScriptedMessages().messages().size(), 1u);
    // The caller's 1 differs from the starting 2 as well as from the refused 0, so any early write
    // would show.
    EXPECT_EQ(counts[0], 1) << "nothing written";
    // The same dialog must recover from a refusal: with 4 typed in, the second accept closes it.
    Retype(Field(d, "numCellsA"), "4");
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
}

TEST(NumberOfUnitCellsDialog, StartsAtTheCallersCountsAndHandsEmptyFieldsOnAsZero) {
  TNumberOfUnitCellsDialog d(3, 1, 2, nullptr);
  EXPECT_EQ(d.windowTitle(), "Number of Unit Cells to View");
  EXPECT_EQ(d.maximumSize(), QSize(376, 189));
  EXPECT_EQ(d.findChild<QLabel*>("label")->text(), "Number of unit cells in B direction:   ");
  EXPECT_EQ(Field(d, "numCellsA")->text(), "3");
  // The first field opens with its text selected, so the first key typed replaces the 3 instead of
  // adding to it.
  EXPECT_EQ(Field(d, "numCellsA")->selectedText(), "3");
  EXPECT_EQ(Field(d, "numCellsB")->text(), "1");
  EXPECT_EQ(Field(d, "numCellsC")->text(), "2");
  // Unlike the extend dialog, this one accepts an emptied field. The count becomes 0 and its
  // neighbours keep 3 and 2, so whoever reads counts has to deal with the zero.
  Retype(Field(d, "numCellsB"), "");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.counts[0], 3);
  EXPECT_EQ(d.counts[1], 0);
  EXPECT_EQ(d.counts[2], 2);
}

TEST(CellCountDialogs, Pictures) {
  short counts[3] = {1, 1, 1};
  TExtendCrystalDialog extend(counts, nullptr);
  TNumberOfUnitCellsDialog view(3, 1, 2, nullptr);
  const QDir out(QCoreApplication::applicationDirPath());
  // The casts give the list one element type; without them the two pointer types would not deduce.
  for (QDialog* d : {static_cast<QDialog*>(&extend), static_cast<QDialog*>(&view)}) {
    d->show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    // Pictures go beside the test program under the dialog's object name, so the two names must
    // differ or the second picture replaces the first.
    EXPECT_TRUE(d->grab().save(out.filePath(d->objectName() + ".png")));
  }
}

}  // namespace

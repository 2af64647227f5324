// The periodic-table picker: its cells over the picture, the outline of the
// selected element, the choice confirmed by OK only, and the add-atom tool of
// the palette that runs it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <map>

#include "app/TToolWindow.h"
#include "core/ElementTables.h"
#include "dialogs/CrystalDialogs.h"
#include "dialogs/TPeriodicTableDialog.h"
#include "tests/dialogs/PickerDialogsTestSupport.h"

namespace {

// Cells are named by atomic number, such as widget_29 for copper. A number without a cell gives
// null, which the cell count below relies on.
TElementFrame* Cell(QDialog* d, int z) { return d->findChild<TElementFrame*>(QStringLiteral("widget_%1").arg(z)); }

bool IsRed(QRgb c) { return qRed(c) > 240 && qGreen(c) < 20 && qBlue(c) < 20; }

// Samples one pixel inside the middle of each side, as QRect's right() and bottom() are the last
// pixels within it. The cell at (12, 16) sized 24 by 27 is read at (13, 29), (23, 17), (34, 29)
// and (23, 41). Dialog coordinates serve directly as image pixels, which holds at a device pixel
// ratio of 1.
void ExpectOutlined(QWidget* dialog, QRect cell, bool outlined) {
  const QImage image = dialog->grab().toImage();
  const QPoint sides[] = {{cell.left() + 1, cell.center().y()}, {cell.center().x(), cell.top() + 1},
                          {cell.right() - 1, cell.center().y()}, {cell.center().x(), cell.bottom() - 1}};
  for (QPoint p : sides) EXPECT_EQ(IsRed(image.pixel(p)), outlined) << p.x() << "," << p.y();
}

}  // namespace

TEST(PeriodicTableDialog, FormPlacesACellOverEveryElement) {
  TPeriodicTableDialog d(29);
  EXPECT_EQ(d.size(), QSize(508, 335));
  EXPECT_EQ(d.windowTitle(), "Periodic Table");
  auto* label = d.findChild<QLabel*>(QStringLiteral("label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->geometry(), QRect(8, 12, 491, 280));
  EXPECT_EQ(label->pixmap().size(), QSize(491, 280));
  // Elements 57 and 70 lie in the separate strip at y 226, while 71 is back in the main table, in
  // the same row as 86 at y 162.
  struct {
    int z;
    QPoint at;
  } corners[] = {{1, {12, 16}},   {2, {470, 16}},   {11, {12, 74}},   {29, {280, 104}}, {57, {92, 226}},
                 {70, {442, 226}}, {71, {66, 162}}, {86, {470, 162}}, {88, {38, 192}},  {92, {173, 260}}};
  for (const auto& c : corners) {
    TElementFrame* cell = Cell(&d, c.z);
    ASSERT_NE(cell, nullptr) << c.z;
    EXPECT_EQ(cell->geometry(), QRect(c.at, QSize(24, 27))) << c.z;
  }
  int cells = 0;
  // Counts beyond 92 on purpose, so that a surplus cell would raise the total.
  for (int z = 1; z <= 120; ++z) cells += Cell(&d, z) != nullptr;
  EXPECT_EQ(cells, 92);
}

TEST(PeriodicTableDialog, OpenedWith29OutlinesCopperAndOkKeeps29) {
  TPeriodicTableDialog d(29);
  d.show();
  EXPECT_EQ(d.currentCell(), Cell(&d, 29));
  EXPECT_TRUE(Cell(&d, 29)->selected);
  ExpectOutlined(&d, QRect(280, 104, 24, 27), true);
  // This is the place of cell 11, which must stay without an outline.
  ExpectOutlined(&d, QRect(12, 74, 24, 27), false);
  d.grab().save(ShotPath("periodic-table-29"));
  d.accept();
  EXPECT_EQ(d.elementNumber, 29);
}

TEST(PeriodicTableDialog, ClickingSelectsAndMovesTheOutline) {
  TPeriodicTableDialog d(29);
  d.show();
  struct {
    // 11 is clicked twice to show that a second click keeps the cell selected instead of toggling
    // it. Ending on 1 sets up the two outline checks after the loop.
    int z;
  } clicks[] = {{11}, {11}, {92}, {71}, {1}};
  for (const auto& c : clicks) {
    QTest::mouseClick(Cell(&d, c.z), Qt::LeftButton);
    EXPECT_EQ(d.elementNumber, c.z);
    EXPECT_EQ(d.currentCell(), Cell(&d, c.z));
    int selected = 0;
    // Adds the flags up as 0 or 1: a total of 1 means the previous cell was cleared when the new
    // one was set.
    for (int z = 1; z <= 92; ++z) selected += Cell(&d, z)->selected;
    EXPECT_EQ(selected, 1);
  }
  ExpectOutlined(&d, QRect(12, 16, 24, 27), true);
  ExpectOutlined(&d, QRect(280, 104, 24, 27), false);
}

TEST(PeriodicTableDialog, OpenedWith0ShowsNoOutlineUntilAClick) {
  // 0 stands for no element: no cell is current, and OK leaves the number at 0.
  TPeriodicTableDialog d(0);
  EXPECT_EQ(d.currentCell(), nullptr);
  d.accept();
  EXPECT_EQ(d.elementNumber, 0);
}

// The picture's symbols come from scripts/data/elements.tsv; they are the
// program's own element symbols.
TEST(PeriodicTableDialog, PictureSymbolsAreTheProgramsElementSymbols) {
  QFile file(QStringLiteral(QUARVEL_SCRIPTS_DATA_DIR "/elements.tsv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  std::map<int, QString> symbols;
  while (!file.atEnd()) {
    // readLine keeps the line end, which stays in the last field, so the symbol compares equal
    // only while another column follows it.
    const QStringList f = QString::fromUtf8(file.readLine()).split('\t');
    bool ok = false;
    const int z = f[0].toInt(&ok);
    // Lines whose first field is not a number, such as a heading, are passed over.
    if (ok && f.size() > 1) symbols[z] = f[1];
  }
  // chemsymb starts at index 0, so element 6 is chemsymb[5]. A number absent from the file yields
  // an empty string here.
  for (int z = 1; z <= 92; ++z) EXPECT_EQ(symbols[z], QString::fromLatin1(chemsymb[z - 1])) << z;
}

TEST(PeriodicTableDialog, ChooserTakesOkOnlyAndNeverElementZero) {
  // OK alone is not enough: starting from 0 without a click, the chooser returns false and the
  // element stays 0.
  struct {
    const char* name;
    int start;
    int click;  // 0: none
    bool ok;
    bool chosen;
    int result;
  } cases[] = {
      {"sodium then OK", 29, 11, true, true, 11},
      {"sodium then Cancel", 29, 11, false, false, 29},
      {"OK without a click", 29, 0, true, true, 29},
      {"0 then OK", 0, 0, true, false, 0},
      {"uranium", 0, 92, true, true, 92},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int element = c.start;
    QPoint at;
    WhenModal([&](QDialog* d) {
      at = d->pos();
      if (c.click) QTest::mouseClick(Cell(d, c.click), Qt::LeftButton);
      // For the Cancel case the step leaves the dialog open, and WhenModal then rejects it.
      if (c.ok) d->accept();
    });
    EXPECT_EQ(ChooseElementFromPeriodicTable(element, QPoint(40, 30)), c.chosen);
    EXPECT_EQ(element, c.result);
    EXPECT_EQ(at, QPoint(40, 30));
  }
}

TEST(PeriodicTableDialog, AddAtomToolOfEveryPaletteAsksThePeriodicTable) {
  InstallPickerDialogs();
  ASSERT_TRUE(TToolWindow::hasDefaultElementChooser());
  TToolWindow palette;
  // The element to add is a global shared with other tests, so it is put back at the end.
  const int saved = gCurrentElementToAdd;
  gCurrentElementToAdd = 29;
  int openedWith = -1;
  WhenModal([&](QDialog* d) {
    // Read before the click, which changes elementNumber to 11. The initial -1 would reveal a step
    // that never ran.
    openedWith = qobject_cast<TPeriodicTableDialog*>(d)->elementNumber;
    QTest::mouseClick(Cell(d, 11), Qt::LeftButton);
    d->accept();
  });
  palette.selectTool(kAddAtomTool);
  EXPECT_EQ(openedWith, 29);
  EXPECT_EQ(gCurrentElementToAdd, 11);
  EXPECT_EQ(palette.currentTool(), kAddAtomTool);

  // Cancel keeps the element.
  WhenModal([&](QDialog* d) {
    // Element 26 is selected before the reject, so a choice written at the click and not at OK
    // would show up in the global.
    QTest::mouseClick(Cell(d, 26), Qt::LeftButton);
    d->reject();
  });
  palette.selectTool(kAddAtomTool);
  EXPECT_EQ(gCurrentElementToAdd, 11);
  gCurrentElementToAdd = saved;
}

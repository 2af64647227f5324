// The six space-group pickers: the grid under the mouse, the field kept in
// step with the map, the pictures drawn on the grid the map clicks on, and
// the run the crystal data dialog makes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "dialogs/SpaceGroupPickers.h"
#include "dialogs/TClickableMap.h"
#include "dialogs/TCubicSpacegroupDialog.h"
#include "dialogs/THexagonalSpacegroupDialog.h"
#include "dialogs/TMonoclinicSpacegroupDialog.h"
#include "dialogs/TOrthorhombicSpacegroupDialog.h"
#include "dialogs/TTetragonalSpacegroupDialog.h"
#include "dialogs/TTrigonalSpacegroupDialog.h"
#include "formats/AtomData.h"
#include "tests/dialogs/PickerDialogsTestSupport.h"

namespace {

// One row of expectations per picker, which lets the same checks run over all of them. Group
// numbers run from first to last inclusive, and a group's cell index is its number minus first.
// The grid may have more cells than groups: the orthorhombic one has 10 x 6 = 60 cells for the 59
// groups 16 to 74.
struct PickerCase {
  const char* name;
  // Returns a new dialog without a parent; the caller owns it and puts it into a unique_ptr.
  std::function<TSpaceGroupPickerBase*(int number)> make;
  int first, last, columns, rows;
  // Top left corner of cell 0 in the map's own coordinates, not the dialog's.
  QPoint origin;
  QSize picture, dialog;
  QRect map;
  const char* title;
  const char* box;  // nullptr: no check box
};

// The order matters: the symbol table test pairs these rows by index with its list of system
// names.
const std::vector<PickerCase>& Pickers() {
  static const std::vector<PickerCase> cases = {
      {"monoclinic", [](int n) { return new TMonoclinicSpacegroupDialog(n); }, 1, 15, 5, 3, {6, 6}, {296, 78},
       {327, 180}, {16, 12, 297, 81}, "Choose Spacegroup", nullptr},
      {"orthorhombic", [](int n) { return new TOrthorhombicSpacegroupDialog(n, false); }, 16, 74, 10, 6, {6, 6},
       {582, 149}, {611, 240}, {12, 8, 585, 149}, "Choose Spacegroup", " 2'nd Setting"},
      {"tetragonal", [](int n) { return new TTetragonalSpacegroupDialog(n, false); }, 75, 142, 10, 7, {6, 6},
       {583, 170}, {608, 262}, {12, 8, 585, 173}, "Choose Spacegroup", " 2'nd Setting"},
      {"trigonal", [](int n) { return new TTrigonalSpacegroupDialog(n, false); }, 143, 167, 5, 5, {6, 6},
       {297, 124}, {324, 238}, {12, 8, 301, 125}, "Choose Spacegroup", " Rhombohedral Axes"},
      {"hexagonal", [](int n) { return new THexagonalSpacegroupDialog(n); }, 168, 194, 5, 6, {6, 6}, {295, 147},
       {320, 231}, {12, 8, 297, 149}, "Choose Spacegroup", nullptr},
      {"cubic", [](int n) { return new TCubicSpacegroupDialog(n, false); }, 195, 230, 8, 5, {4, 6}, {467, 125},
       {488, 214}, {8, 12, 465, 125}, "Choose Spacegroup", " 2'nd Setting"},
  };
  return cases;
}

TClickableMap* MapOf(QDialog* d) { return d->findChild<TClickableMap*>(QStringLiteral("mapLabel")); }
QLineEdit* FieldOf(QDialog* d) { return d->findChild<QLineEdit*>(QStringLiteral("lineEdit")); }

// The match is exact, so a blended or scaled outline pixel would not count.
bool IsDarkBlue(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 128; }

// The outline of the selected cell: the middle of each of its four sides is
// dark blue, and the cell's inside is not.
void ExpectOutlined(TClickableMap* map, QRect cell) {
  // The right and bottom lines are read at x + width and y + height, one past the QRect, because
  // cells share their border lines with their neighbours. For the cell (348, 98, 57, 23) the
  // samples are (376, 98), (376, 121), (348, 109) and (405, 109), and the centre is (376, 109).
  const QImage image = map->grab().toImage();
  const int cx = cell.x() + cell.width() / 2, cy = cell.y() + cell.height() / 2;
  EXPECT_TRUE(IsDarkBlue(image.pixel(cx, cell.top()))) << "top of " << cell.x() << "," << cell.y();
  EXPECT_TRUE(IsDarkBlue(image.pixel(cx, cell.y() + cell.height()))) << "bottom";
  EXPECT_TRUE(IsDarkBlue(image.pixel(cell.left(), cy))) << "left";
  EXPECT_TRUE(IsDarkBlue(image.pixel(cell.x() + cell.width(), cy))) << "right";
  // Rules out a cell that is filled instead of outlined.
  EXPECT_FALSE(IsDarkBlue(image.pixel(cx, cy)));
}

// The position is in the widget's coordinates and decides which cell is hit; without one, QTest
// would click the centre.
void Click(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p); }

}  // namespace

TEST(SpaceGroupPickers, FormsHaveTheirSizesTitlesPicturesAndGrids) {
  for (const PickerCase& c : Pickers()) {
    SCOPED_TRACE(c.name);
    // Opened with its first number, each picker must show cell 0 selected and that number in the
    // field.
    std::unique_ptr<TSpaceGroupPickerBase> d(c.make(c.first));
    EXPECT_EQ(d->size(), c.dialog);
    EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.title));
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
    TClickableMap* map = MapOf(d.get());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->geometry(), c.map);
    EXPECT_EQ(map->pixmap().size(), c.picture);
    EXPECT_EQ(map->cellWidth, 57);
    EXPECT_EQ(map->cellHeight, 23);
    EXPECT_EQ(QPoint(map->gridLeft, map->gridTop), c.origin);
    EXPECT_EQ(map->cellCount, c.last - c.first + 1);
    EXPECT_EQ(map->gridColumns, c.columns);
    EXPECT_EQ(map->gridRows, c.rows);
    EXPECT_EQ(map->selectedCell, 0);
    EXPECT_EQ(FieldOf(d.get())->text(), QString::number(c.first));
    auto* box = d->findChild<QCheckBox*>(QStringLiteral("secondSetting"));
    if (c.box) {
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QString::fromLatin1(c.box));
      EXPECT_FALSE(box->isChecked());
    } else {
      // Pickers without a second setting must not have the box at all, not even hidden.
      EXPECT_EQ(box, nullptr);
    }
  }
}

TEST(SpaceGroupPickers, OrthorhombicOpenedWith62OutlinesIndex46AndAClickChooses39) {
  TOrthorhombicSpacegroupDialog d(62, false);
  d.show();
  TClickableMap* map = MapOf(&d);
  // 62 - 16 = 46, which is column 6 of row 4 in a grid of ten columns. Its corner is 6 + 6 * 57 =
  // 348 and 6 + 4 * 23 = 98, the rectangle checked below.
  EXPECT_EQ(map->selectedCell, 46);
  EXPECT_EQ(FieldOf(&d)->text(), "62");
  ExpectOutlined(map, QRect(348, 98, 57, 23));
  d.grab().save(ShotPath("orthorhombic-62"));

  // (187 - 6) / 57 gives column 3 and (57 - 6) / 23 gives row 2, so the index is 23 and the group
  // 16 + 23 = 39.
  Click(map, QPoint(187, 57));
  EXPECT_EQ(d.spaceGroupNumber, 39);
  EXPECT_EQ(map->selectedCell, 23);
  EXPECT_EQ(FieldOf(&d)->text(), "39");

  // The grid's last cell stands for no group.
  EXPECT_EQ(map->mapIndex(QPoint(530, 130)), 59);
  // mapIndex does return 59 for this cell, but 16 + 59 = 75 is beyond the picker's last number 74,
  // so number, outline and field all stay as they were.
  Click(map, QPoint(530, 130));
  EXPECT_EQ(d.spaceGroupNumber, 39);
  EXPECT_EQ(map->selectedCell, 23);
  EXPECT_EQ(FieldOf(&d)->text(), "39");

  // Off the grid: -1 is sent and ignored.
  std::vector<int> sent;
  QObject::connect(map, &TClickableMap::clicked, [&](int i) { sent.push_back(i); });
  // x 584 falls into column (584 - 6) / 57 = 10, one past the last. The right button is reported
  // like the left one.
  QTest::mouseClick(map, Qt::RightButton, Qt::NoModifier, QPoint(584, 5));
  EXPECT_EQ(sent, std::vector<int>{-1});
  EXPECT_EQ(d.spaceGroupNumber, 39);
}

TEST(SpaceGroupPickers, CubicOpenedWith230OutlinesIndex35) {
  TCubicSpacegroupDialog d(230, true);
  TClickableMap* map = MapOf(&d);
  EXPECT_EQ(map->selectedCell, 35);
  // 230 - 195 = 35 is column 3 of row 4 with eight columns, so the corner is 4 + 3 * 57 = 175 and
  // 6 + 4 * 23 = 98.
  ExpectOutlined(map, QRect(175, 98, 57, 23));
  EXPECT_TRUE(d.secondSetting());
  d.grab().save(ShotPath("cubic-230"));
}

TEST(SpaceGroupPickers, MapIndexTruncatesTowardZeroAndRejectsOutside) {
  // The cell size is not set here, so the results rest on the map's defaults: x 62 is still column
  // 0 and x 63 is column 1, a width of 57.
  TClickableMap map;
  map.gridLeft = 6, map.gridTop = 6, map.gridColumns = 10, map.gridRows = 6;
  // Integer division drops the fraction toward zero, so a strip nearly one cell wide before the
  // grid still counts as the first column: -50 gives -56 / 57 = 0, while -60 gives -66 / 57 = -1
  // and is rejected. At the far end 575 is the last x inside, since (576 - 6) / 57 is already 10.
  struct {
    QPoint p;
    int index;
  } cases[] = {{{6, 6}, 0},      {{2, 2}, 0},      {{-50, 10}, 0}, {{-60, 10}, -1},  {{62, 6}, 0},   {{63, 6}, 1},
               {{6, 29}, 1 * 10}, {{575, 143}, 59}, {{576, 10}, -1}, {{10, 144}, -1}, {{187, 57}, 23}};
  for (const auto& c : cases) EXPECT_EQ(map.mapIndex(c.p), c.index) << c.p.x() << "," << c.p.y();
}

TEST(SpaceGroupPickers, AClickInTheCornerChoosesTheFirstNumberOfEveryPicker) {
  for (const PickerCase& c : Pickers()) {
    SCOPED_TRACE(c.name);
    // Starts on the last number, so the click has to change the number, the field and the outline.
    std::unique_ptr<TSpaceGroupPickerBase> d(c.make(c.last));
    d->show();
    // The point lies left of and above the grid's origin in every picker, and reaches cell 0 only
    // through the truncation toward zero.
    Click(MapOf(d.get()), QPoint(2, 2));
    EXPECT_EQ(d->spaceGroupNumber, c.first);
    EXPECT_EQ(FieldOf(d.get())->text(), QString::number(c.first));
    EXPECT_EQ(MapOf(d.get())->selectedCell, 0);
  }
}

TEST(SpaceGroupPickers, TypedNumbersOfTheOwnRangeMoveTheOutlineOthersChangeNothing) {
  TMonoclinicSpacegroupDialog d(1);
  d.show();
  QLineEdit* field = FieldOf(&d);
  TClickableMap* map = MapOf(&d);
  field->selectAll();
  QTest::keyClicks(field, "14");
  // 14 has index 13, column 3 of row 2 with five columns, which puts the outline at 6 + 171 = 177
  // and 6 + 46 = 52.
  EXPECT_EQ(d.spaceGroupNumber, 14);
  EXPECT_EQ(map->selectedCell, 13);
  ExpectOutlined(map, QRect(177, 52, 57, 23));
  // The cases build on each other in one dialog: 16 and the empty text keep the earlier 14, and
  // 230 keeps the 2 set just before it.
  struct {
    const char* text;
    int number;
  } cases[] = {{"16", 14}, {"", 14}, {"2", 2}, {"230", 2}, {"15", 15}};
  for (const auto& c : cases) {
    // setText emits textChanged but not textEdited, so the picker has to follow text set by the
    // program as well as typed keys.
    field->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(d.spaceGroupNumber, c.number) << c.text;
    EXPECT_EQ(map->selectedCell, c.number - 1) << c.text;
    EXPECT_EQ(field->text(), QString::fromLatin1(c.text));  // left as typed
  }
  // The validator lets digits through, nothing else.
  field->clear();
  // The x is refused, and 23 stays although it is outside this picker's 1 to 15: the range is
  // judged apart from the validator.
  QTest::keyClicks(field, "2x3");
  EXPECT_EQ(field->text(), "23");
}

TEST(SpaceGroupPickers, TrigonalBoxStartsAsGivenAndOkReturnsIt) {
  TTrigonalSpacegroupDialog d(150, true);
  auto* box = d.findChild<QCheckBox*>(QStringLiteral("secondSetting"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->parentWidget(), &d);  // on the dialog itself, outside the layout
  EXPECT_EQ(box->geometry(), QRect(12, 140, 165, 20));
  EXPECT_TRUE(d.secondSetting());
  // secondSetting() follows the box as it is now, not the value given to the constructor.
  box->setChecked(false);
  EXPECT_FALSE(d.secondSetting());
  d.grab().save(ShotPath("trigonal-150"));
}

TEST(SpaceGroupPickers, RunPutsThePickerAtTheMouseAndWritesTheChoiceOnOk) {
  // Number and setting serve both ways: they give the picker its start and receive the choice.
  int number = 62;
  bool setting = false;
  QPoint at;
  WhenModal([&](QDialog* d) {
    at = d->pos();
    auto* picker = qobject_cast<TOrthorhombicSpacegroupDialog*>(d);
    // An ASSERT in here leaves only the step, not the test. WhenModal then rejects the dialog, so
    // the run still returns.
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->spaceGroupNumber, 62);
    Click(MapOf(d), QPoint(187, 57));
    d->findChild<QCheckBox*>(QStringLiteral("secondSetting"))->setChecked(true);
    d->accept();
  });
  // Index 1 selects the orthorhombic picker. Both results are written when OK closes it.
  EXPECT_TRUE(RunSpaceGroupPicker(1, QPoint(120, 80), &number, &setting, nullptr));
  EXPECT_EQ(at, QPoint(120, 80));
  EXPECT_EQ(number, 39);
  EXPECT_TRUE(setting);
}

TEST(SpaceGroupPickers, RunStartsAtTheFirstNumberForAnotherSystemAndCancelChangesNothing) {
  // 225 is a cubic number, outside the tetragonal 75 to 142, so the picker falls back to 75 and
  // also starts with its box unticked despite the true passed in.
  int number = 225;
  bool setting = true;
  WhenModal([&](QDialog* d) {
    auto* picker = qobject_cast<TTetragonalSpacegroupDialog*>(d);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->spaceGroupNumber, 75);
    EXPECT_FALSE(picker->secondSetting());
    Click(MapOf(d), QPoint(2, 2 + 23));
    d->reject();
  });
  EXPECT_FALSE(RunSpaceGroupPicker(2, QPoint(), &number, &setting, nullptr));
  EXPECT_EQ(number, 225);
  EXPECT_TRUE(setting);
}

TEST(SpaceGroupPickers, RunOfAPickerWithoutBoxLeavesTheSettingAlone) {
  int number = 194;
  // Starts as true so that a run which wrote a default false for the absent box would be noticed.
  bool setting = true;
  WhenModal([&](QDialog* d) {
    EXPECT_NE(qobject_cast<THexagonalSpacegroupDialog*>(d), nullptr);
    Click(MapOf(d), QPoint(6 + 57 * 2 + 5, 6 + 1 + 5));  // index 2: 170
    d->accept();
  });
  EXPECT_TRUE(RunSpaceGroupPicker(4, QPoint(), &number, &setting, nullptr));
  EXPECT_EQ(number, 170);
  EXPECT_TRUE(setting);
  // An index past the last picker and a null number pointer both give false. No step is queued for
  // these two calls, so a dialog opened here would have nothing to close it.
  EXPECT_FALSE(RunSpaceGroupPicker(6, QPoint(), &number, &setting, nullptr));
  EXPECT_FALSE(RunSpaceGroupPicker(0, QPoint(), nullptr, &setting, nullptr));
}

// The pictures: every group's cell is framed on the map's grid lines and
// holds its symbol; the spare cells of the grid are blank.
TEST(SpaceGroupPickers, PicturesPutEachGroupInTheCellTheMapClicksOn) {
  for (const PickerCase& c : Pickers()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TSpaceGroupPickerBase> d(c.make(c.first));
    TClickableMap* map = MapOf(d.get());
    // Removes the selection before the grab: the outline's dark blue would otherwise pass for a
    // dark grid line.
    map->selectedCell = -1;
    const QImage image = map->grab().toImage();
    const int used = c.last - c.first + 1;
    for (int i = 0; i < c.columns * c.rows; ++i) {
      // The index runs row by row. In the orthorhombic grid, index 23 starts at 6 + 57 * 3 = 177
      // and 6 + 23 * 2 = 52.
      const int x = c.origin.x() + 57 * (i % c.columns), y = c.origin.y() + 23 * (i / c.columns);
      int ink = 0, marks = 0;
      // Only the inside is scanned, 56 by 22 pixels, leaving out the border lines that belong to
      // the grid.
      for (int yy = y + 1; yy < y + 23; ++yy)
        for (int xx = x + 1; xx < x + 57; ++xx) {
          const QRgb p = image.pixel(xx, yy);
          // Marks are pixels with red clearly below white, enough to spoil a blank cell. Ink is
          // the stricter count of dark pixels that make up a symbol.
          if (qRed(p) < 200) ++marks;
          if (qRed(p) < 60 && qGreen(p) < 60) ++ink;
        }
      if (i < used) {
        EXPECT_LT(qRed(image.pixel(x, y + 12)), 230) << "left line of cell " << i;
        EXPECT_LT(qRed(image.pixel(x + 28, y)), 230) << "top line of cell " << i;
        // The pixel next to the left line must be light again, which pins the line to exactly the
        // column where the map starts the cell.
        EXPECT_GT(qRed(image.pixel(x + 1, y + 12)), 230) << "inside cell " << i;
        EXPECT_GT(ink, 20) << "symbol of cell " << i;
      } else {
        // Only the inside of a spare cell must be empty; its border may carry lines of its
        // neighbours.
        EXPECT_EQ(marks, 0) << "spare cell " << i;
      }
    }
    d->grab().save(ShotPath(QStringLiteral("picker-%1").arg(QLatin1String(c.name))));
  }
}

// The symbols drawn into the pictures come from scripts/data; they must be the
// program's own symbols, and the systems must be the pickers' ranges.
TEST(SpaceGroupPickers, SymbolTableMatchesTheProgramsSymbolsAndThePickerRanges) {
  QFile file(QStringLiteral(QUARVEL_SCRIPTS_DATA_DIR "/spacegroup-symbols.tsv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  std::map<int, std::pair<QString, QString>> rows;
  bool header = true;
  while (!file.atEnd()) {
    // chopped(1) takes off the line end, so the file's last line needs one too or it loses the
    // final character of its symbol.
    const QString line = QString::fromUtf8(file.readLine()).chopped(1);
    if (line.isEmpty() || line.startsWith('#')) continue;
    // The first line that is neither blank nor a # line must be the heading, which guards the
    // column order used below.
    if (header) {
      EXPECT_EQ(line, "number\tsystem\tsymbol");
      header = false;
      continue;
    }
    const QStringList f = line.split('\t');
    ASSERT_EQ(f.size(), 3) << line.toStdString();
    rows[f[0].toInt()] = {f[1], f[2]};
  }
  // The map keeps one entry per number, so a repeated number would leave fewer than 230.
  ASSERT_EQ(rows.size(), 230u);
  for (int n = 1; n <= 230; ++n) EXPECT_EQ(rows[n].second, QString::fromLatin1(gSpaceGroupSymbol[n - 1])) << n;
  // Must stay in the order of Pickers(), as both are read with the same index.
  const char* systems[] = {"monoclinic", "orthorhombic", "tetragonal", "trigonal", "hexagonal", "cubic"};
  for (size_t k = 0; k < Pickers().size(); ++k) {
    const PickerCase& c = Pickers()[k];
    for (int n = c.first; n <= c.last; ++n) {
      // Groups 1 and 2 are triclinic but are offered by the monoclinic picker, which covers 1 to
      // 15.
      const QString want = n <= 2 ? QStringLiteral("triclinic") : QString::fromLatin1(systems[k]);
      EXPECT_EQ(rows[n].first, want) << n;
    }
  }
}

TEST(ClickableWidgets, FrameReportsPressesAndTheSelectableFrameDrawsNothing) {
  TClickableFrame frame;
  frame.resize(20, 10);
  int clicks = 0;
  QObject::connect(&frame, &TClickableFrame::clicked, [&] { ++clicks; });
  frame.show();
  QTest::mouseClick(&frame, Qt::LeftButton);
  QTest::mouseClick(&frame, Qt::MiddleButton);
  // The left and the middle press each count once.
  EXPECT_EQ(clicks, 2);
  QImage image = frame.grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(10, 0), QColor(Qt::blue));

  TSelectableFrame plain;
  // A Box shape would make a plain QFrame draw its border; the white top row below shows that this
  // class leaves it out.
  plain.setFrameShape(QFrame::Box);
  plain.resize(20, 10);
  plain.setAutoFillBackground(true);
  QPalette palette = plain.palette();
  palette.setColor(QPalette::Window, Qt::white);
  plain.setPalette(palette);
  image = plain.grab().toImage();
  for (int x = 0; x < 20; ++x) EXPECT_EQ(image.pixelColor(x, 0), QColor(Qt::white)) << x;

  TClickableLabel label;
  label.gridLeft = 6, label.gridTop = 6, label.gridColumns = 10, label.gridRows = 6;
  // The label maps points as the map does: (187, 57) is cell 23 again, and a column far past the
  // tenth gives -1.
  EXPECT_EQ(label.mapIndex(QPoint(187, 57)), 23);
  EXPECT_EQ(label.mapIndex(QPoint(5000, 57)), -1);
}

/*
 * Exercises the table windows: cells, labels and sizes, selections passed between tables, window
 * tags and saved text. A table is built from an array, an image or another table; in the last case
 * it listens to that table, whose SelectRow and SelectColumn reach it as messages. FakeImage plays
 * the image and records what a table tells it. Tags are counted in the global gImageWindowTags, so
 * the tests that check tags clear it before and after. Labels, selections and messages count rows
 * and columns from 1, the Qt items from 0.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstring>

#include "app/TTable.h"
#include "tests/common/TestSupport.h"

namespace {

// Builds an array from values given row by row. An empty list gives width times height zeros; a
// list of another length is taken as it is.
TTableArray RealArray(int width, int height, std::vector<float> values) {
  TTableArray a;
  a.width = width;
  a.height = height;
  a.data = std::move(values);
  if (a.data.empty()) a.data.assign(size_t(width) * size_t(height), 0.0f);
  return a;
}

// An image without a window: the setters and ShowAsTable keep what the table passes in, so a test
// can compare it afterwards.
struct FakeImage : TTableImage {
  TTableArray pixels;
  // With -1 the table takes the next free tag, A0 after a reset; a number of 0 or more asks for
  // that tag.
  short tag = -1;
  QByteArray name;
  // Only noted for comparison; the image does not own the widget.
  QWidget* shownIn = nullptr;
  TTableArray CopyTableArray() override { return pixels; }
  short GetWindowTag() override { return tag; }
  void SetWindowTag(short t) override { tag = t; }
  QByteArray GetImageName() override { return name; }
  void SetImageName(const char* n) override { name = n; }
  void ShowAsTable(QWidget* w) override { shownIn = w; }
};

// A fresh tag table for each test that counts tags.
void ResetTags() {
  delete[] gImageWindowTags;
  // The null makes the next tag request start a new count; the old pointer would refer to freed
  // memory.
  gImageWindowTags = nullptr;
}

// Gives the selected rows counted from 1, as SelectRow takes them. Qt reports only rows that are
// selected across all columns.
QList<int> SelectedRows(TTable& t) {
  QList<int> rows;
  for (const QModelIndex& i : t.tableWidget->selectionModel()->selectedRows()) rows.append(i.row() + 1);
  return rows;
}

}  // namespace

TEST(Table, PlainTableLabelsAndNumbersItsCells) {
  // The cast picks the constructor, since a bare nullptr would fit several pointer types.
  TTable table(static_cast<TCommander*>(nullptr));
  EXPECT_EQ(table.kind, FourCC("iTbl"));
  ASSERT_EQ(table.tableWidget->rowCount(), 8);
  ASSERT_EQ(table.tableWidget->columnCount(), 10);
  EXPECT_EQ(table.tableWidget->verticalHeaderItem(0)->text(), "C1");
  EXPECT_EQ(table.tableWidget->verticalHeaderItem(7)->text(), "C8");
  EXPECT_EQ(table.tableWidget->horizontalHeaderItem(9)->text(), "10");
  // The text follows the zero-based indexes, 2 * 1000 + 4, though the labels count from 1.
  EXPECT_EQ(table.tableWidget->item(2, 4)->text(), "2004");  // row 3, column 5
  EXPECT_EQ(table.tableWidget->item(2, 4)->font().pointSize(), 10);
  EXPECT_EQ(gCurrentFrontTableWindow, &table);
  EXPECT_FALSE(table.isVisible());
}

TEST(Table, WindowSizeFollowsTheCellsUpToALimit) {
  const TTableArray big = RealArray(20, 40, {});  // 21 x 60 and 41 x 24 pass the limits
  TTable large(&big);
  // The cells would need 21 * 60 = 1260 by 41 * 24 = 984, so both sides stop at their limit.
  EXPECT_EQ(large.size(), QSize(800, 700));
  const TTableArray small = RealArray(3, 2, {1, 2, 3, 4, 5, 6});
  TTable table(&small);
  // One column and one row are added for the labels: (3 + 1) * 60 = 240 and (2 + 1) * 24 = 72.
  EXPECT_EQ(table.size(), QSize(240, 72));
  EXPECT_EQ(table.array, nullptr) << "the array is shown, not kept";
  EXPECT_EQ(table.tableWidget->item(1, 2)->text(), "6");
}

TEST(Table, SelectingARowSelectsItInTheListeningTable) {
  TTable first(static_cast<TCommander*>(nullptr));
  TTable second(&first);  // listens to the first
  first.SelectRow(4);
  EXPECT_EQ(SelectedRows(first), QList<int>{4});
  EXPECT_EQ(SelectedRows(second), QList<int>{4});
  EXPECT_EQ(second.selectedRow, 4);
  // The same row offered again clears the stored selection there.
  int row = 4;
  // The message carries a pointer to the number, so the variable has to live until the call is
  // done.
  TMessage again(kSelectRowMessage, &row);
  EXPECT_TRUE(second.ListenToMessage(again));
  EXPECT_EQ(second.selectedRow, -1);
  // Numbers outside the table are taken and ignored; other codes are not taken.
  int outside = 9;
  TMessage far(kSelectRowMessage, &outside);
  // True means that the message code is known, not that anything was selected: the table has 8
  // rows.
  EXPECT_TRUE(second.ListenToMessage(far));
  EXPECT_EQ(second.selectedRow, -1);
  TMessage other(FourCC("xxxx"), &row);
  EXPECT_FALSE(second.ListenToMessage(other));
}

TEST(Table, ColumnSelectionTravelsAndClicksAreRecorded) {
  TTable first(static_cast<TCommander*>(nullptr));
  TTable second(&first);
  first.SelectColumn(7);
  // The sender does not store its own column here; the number arrives only in the listener.
  EXPECT_EQ(first.selectedColumn, -1);
  EXPECT_EQ(second.selectedColumn, 7);
  EXPECT_TRUE(second.tableWidget->selectionModel()->isColumnSelected(6, QModelIndex()));
  // A click arrives in zero-based indexes, so (2, 3) is recorded as row 3 and column 4.
  first.doClickTableEntry(2, 3);
  EXPECT_EQ(first.clickedCell.row, 3);
  EXPECT_EQ(first.clickedCell.column, 4);
  EXPECT_EQ(first.selectedRow, 3);
  EXPECT_EQ(first.selectedColumn, 4);
}

TEST(Table, AClosingCommanderTellsItsListenersThereIsNoSelection) {
  // Made with new so that it can go away before the table that listens to it.
  auto* first = new TTable(static_cast<TCommander*>(nullptr));
  TTable second(first);
  first->SelectRow(2);
  ASSERT_EQ(second.selectedRow, 2);
  delete first;  // broadcasts -1: ignored, the stored row stays
  EXPECT_EQ(second.selectedRow, 2);
  // The second table was built last and became the front one; deleting the first must not clear
  // that.
  EXPECT_EQ(gCurrentFrontTableWindow, &second);
}

TEST(Table, LabelsRoundTripAndOutOfRangeNumbersGiveEmptyText) {
  TTable table(static_cast<TCommander*>(nullptr));
  table.SetColLabel(2, "X-Pos");
  table.SetRowLabel(8, "last");
  char out[64] = "garbage";
  table.GetColLabel(2, out);
  EXPECT_STREQ(out, "X-Pos");
  EXPECT_EQ(table.tableWidget->horizontalHeaderItem(1)->text(), "X-Pos");
  table.GetRowLabel(8, out);
  EXPECT_STREQ(out, "last");
  // The table has 10 columns, so 11 is past the end; the buffer still holds "last" and has to be
  // emptied by the call.
  table.GetColLabel(11, out);
  EXPECT_STREQ(out, "");
  table.SetColLabel(0, "ignored");  // out of range: nothing
  table.SetColWidth(33);
  EXPECT_EQ(table.tableWidget->columnWidth(9), 33);
  table.SetRowHeight(30);
  EXPECT_EQ(table.tableWidget->rowHeight(7), 30);
}

TEST(Table, WindowTagsAreTakenInOrderAndLimited) {
  ResetTags();
  TTable table(static_cast<TCommander*>(nullptr));
  table.AssignWindowTag(-1);
  EXPECT_EQ(table.windowTag, "A0");
  // The table still holds A0 while it looks for a free tag, so it gets the next one.
  table.AssignWindowTag(-1);
  EXPECT_EQ(table.windowTag, "A1");
  // A number above the range brings up a message and is replaced by the highest tag, 499.
  table.AssignWindowTag(600);
  EXPECT_EQ(table.windowTag, "A499");
  EXPECT_EQ(ScriptedMessages().messages(), std::vector<QString>{"Please use a window tag in the range 0-499"});
  // Moving to another tag frees the old one.
  table.SetWindowTag(7);
  EXPECT_EQ(table.windowTag, "A7");
  // Each entry counts the uses of its tag: 499 falls back to 0 when the table moves to 7.
  EXPECT_EQ(gImageWindowTags[499], 0);
  EXPECT_EQ(gImageWindowTags[7], 1);
  EXPECT_EQ(table.windowTitle(), "A7 : untitled");
  ResetTags();
}

TEST(Table, ImageTableKeepsACopyTakesTheTagAndShows) {
  ResetTags();
  FakeImage image;
  image.pixels = RealArray(2, 3, {1.5f, 2, 3, 4, 5, 6});
  image.tag = 5;
  image.name = "Trace";
  TTableWindow table(&image);
  EXPECT_TRUE(table.isVisible());
  // A table made from an image keeps its own copy of the numbers, whereas one made from a bare
  // array keeps none.
  ASSERT_NE(table.array, nullptr);
  EXPECT_EQ(table.array->data, image.pixels.data);
  EXPECT_EQ(table.rows, 3);
  EXPECT_EQ(table.columns, 2);
  EXPECT_EQ(table.rowHeight, 16);
  EXPECT_EQ(table.windowTitle(), "A5 : Trace");
  EXPECT_EQ(image.shownIn, &table);
  // The new title goes to the window and to the image's name; the tag in front stays.
  table.SetTableTitle("Peaks");
  EXPECT_EQ(table.windowTitle(), "A5 : Peaks");
  EXPECT_EQ(image.name, "Peaks");
  table.close();
  ResetTags();
}

TEST(Table, ComplexArraysShowRealAndImaginaryColumns) {
  ResetTags();
  FakeImage image;
  image.pixels.width = 2;
  image.pixels.height = 1;
  image.pixels.complex = true;
  // Each complex value takes two floats, real part first, so a width of 2 becomes 4 columns and
  // column 4 is the imaginary part of value 2.
  image.pixels.data = {1, -1, 2, -2};
  TTable table(&image, 60, 24);
  EXPECT_EQ(table.windowTitle(), "A0 : Untitled");
  ASSERT_EQ(table.columns, 4);
  char label[32];
  table.GetColLabel(1, label);
  EXPECT_STREQ(label, "Real 1");
  table.GetColLabel(4, label);
  EXPECT_STREQ(label, "Imag 2");
  EXPECT_EQ(table.tableWidget->item(0, 1)->text(), "-1");
  EXPECT_EQ(table.tableWidget->item(0, 2)->text(), "2");
  table.close();
  ResetTags();
}

TEST(Table, RefinedPeaksTableNamesItsColumns) {
  ResetTags();
  FakeImage image;
  // Eight columns, so that the last named one, "Chi-Sq", exists; the values do not matter and are
  // zero.
  image.pixels = RealArray(8, 1, {});
  TRefinedPeaksTable table(&image, 50, 20);
  char label[32];
  table.GetColLabel(1, label);
  EXPECT_STREQ(label, "IX");
  table.GetColLabel(8, label);
  EXPECT_STREQ(label, "Chi-Sq");
  table.close();
  ResetTags();
}

TEST(Table, SaveContentWritesEveryNumberExactly) {
  QTemporaryDir dir;
  // Values whose six-digit display would change them must still be written exactly.
  const TTableArray values = RealArray(2, 2, {1.0f, 1234567.0f, -2.5e-12f, 0.1f});
  TTable table(&values);
  const QString path = dir.filePath("cells.txt");
  ASSERT_TRUE(table.SaveContent(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last line feed
  // A tab stands before each value, so a line without a row label begins with one.
  EXPECT_EQ(lines[0], "\t1\t1234567");
  EXPECT_EQ(lines[1], "\t-2.5e-12\t0.1");
  EXPECT_EQ(lines[2], "");
  // A number typed into a cell is written as typed.
  table.tableWidget->item(0, 0)->setText("3.25");
  ASSERT_TRUE(table.SaveContent(path.toUtf8().constData()));
  // Closed and opened again so that reading starts at the top of the newly written file.
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("\t3.25\t1234567\n"));
  EXPECT_FALSE(table.SaveContent(dir.filePath("no/such/folder/cells.txt")));
}

TEST(Table, LabelledSaveOnlyForOtherKinds) {
  QTemporaryDir dir;
  const TTableArray values = RealArray(2, 1, {1, 2});
  TTable table(&values);
  // The flags alone change nothing while the table has its default kind; labels appear only after
  // the kind is changed below.
  table.writeColumnLabels = table.writeRowLabels = true;
  const QString path = dir.filePath("t.txt");
  ASSERT_TRUE(table.SaveContent(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "\t1\t2\n");
  f.close();
  table.kind = FourCC("pkTb");
  ASSERT_TRUE(table.SaveContent(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // With labels the row label fills the place before the first tab, and a heading line comes
  // first.
  EXPECT_EQ(f.readAll(), "col/row\t1\t2\nC1\t1\t2\n");
}

/*
 * Shows a 2D float array in a QTableWidget, links its row and column selection with other tables
 * and writes the cells as tab-separated text. The constructors all lead to FillWidget, which makes
 * cells and labels; tables made from an image get there through InitFromImage, which also claims a
 * window tag. A user's selection arrives in doSelectionChanged and is broadcast; a receiving table
 * applies it in ListenToMessage with the widget's signals blocked, so it is not sent back.
 * Messages, labels and stored selections count from 1, the widget from 0.
 */
#include "app/TTable.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/UserMessages.h"

namespace {

// The values of the plain table: row r, column c shows r x 1000 + c.
TTableArray CountingArray(int rows, int columns) {
  TTableArray a;
  a.width = columns;
  a.height = rows;
  a.data.resize(size_t(rows) * size_t(columns));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) a.data[size_t(r) * columns + c] = float(r * 1000 + c);
  return a;
}

QString ShownText(float v) { return QString::number(double(v), 'g', 6); }

// The cell's number as the shortest text that reads back as the same float, in
// the C locale: the value it was filled with while its text is unchanged (the
// shown text keeps only 6 digits), else what was typed; a text that is no
// number is written as it stands.
QByteArray NumberText(const QTableWidgetItem* item) {
  if (!item) return QByteArray();
  const QString shown = item->text();
  const QVariant stored = item->data(Qt::UserRole);
  bool ok = false;
  float v = 0.0f;
  // For example, 0.1234567 is shown as 0.123457; while the cell still shows that, the stored
  // 0.1234567 is written, so saving loses no digits. Typing the shown text again counts as
  // unchanged.
  if (stored.isValid() && ShownText(stored.toFloat()) == shown) {
    v = stored.toFloat();
  } else {
    v = shown.toFloat(&ok);
    if (!ok) return shown.toUtf8();
  }
  // The shortest form of a float needs far fewer than 64 characters, so the conversion cannot run
  // out of room.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return QByteArray(buffer, int(result.ptr - buffer));
}

QByteArray Latin1OrEmpty(const QList<QString>& labels, int number) {
  if (number < 1 || number > labels.size()) return QByteArray();
  return labels.at(number - 1).toLatin1();
}

}  // namespace

TTable::TTable(TCommander* commander) : TWindow(commander), TCommander() {
  // SaveContent tests this kind: while it is iTbl, the label flags have no effect.
  kind = FourCC("iTbl");
  // A local array is enough, because FillWidget copies the numbers into the cells and keeps no
  // pointer to it.
  const TTableArray values = CountingArray(8, 10);
  FillWidget(&values);
}

TTable::TTable(const TTableArray* a) : TWindow(nullptr), TCommander() {
  kind = FourCC("iTbl");
  FillWidget(a);
}

TTable::TTable(TTableImage* img, short colWidth, short rowH, TCommander* commander)
    : TWindow(commander), TCommander() {
  kind = FourCC("iTbl");
  columnWidth = colWidth;
  rowHeight = rowH;
  const QByteArray name = img->GetImageName();
  InitFromImage(img, name.isEmpty() ? QStringLiteral("Untitled") : QString::fromLatin1(name));
}

TTable::TTable(TTableImage* img, const char* title, TCommander* commander) : TWindow(commander), TCommander() {
  kind = FourCC("iTbl");
  InitFromImage(img, QString::fromUtf8(title ? title : ""));
}

// The order matters: the tag must be assigned before the title is set, since the title begins with
// it. The array copy belongs to the table and is deleted by the destructor; the image is only
// referred to and must outlive its use here.
void TTable::InitFromImage(TTableImage* img, const QString& title) {
  image = img;
  array = new TTableArray(img->CopyTableArray());
  FillWidget(array);
  AssignWindowTag(img->GetWindowTag());
  SetTitleText(title);
  img->ShowAsTable(this);
  show();
}

TRefinedPeaksTable::TRefinedPeaksTable(TTableImage* img, short colWidth, short rowH, TCommander* commander)
    : TTable(img, colWidth, rowH, commander) {
  static const char* const kLabels[] = {"IX", "IY", "X-Pos", "Y-Pos", "Ampl", "Sigma", "Base", "Chi-Sq"};
  // SetColLabel ignores numbers beyond the last column, so an array with fewer than eight columns
  // just gets fewer labels.
  for (int c = 1; c <= 8; ++c) SetColLabel(c, kLabels[c - 1]);
}

// The -1 broadcasts tell listeners that nothing is selected here; another table accepts them
// without changing its own selection. The front-table pointer is cleared only if it still names
// this table, as a later one may have replaced it.
TTable::~TTable() {
  delete array;
  array = nullptr;
  Broadcast(kSelectRowMessage, -1);
  Broadcast(kSelectColumnMessage, -1);
  if (gCurrentFrontTableWindow == this) gCurrentFrontTableWindow = nullptr;
}

void TTable::FillWidget(const TTableArray* values) {
  const bool complex = values && values->complex;
  const int width = values ? values->width : 0;
  // Counts are taken as 16-bit signed numbers, like the tables' own sizes.
  rows = values ? int(int16_t(values->height)) : 0;
  columns = int(int16_t(complex ? 2 * width : width));
  // A count above 32767 can turn negative in 16 bits: 40000 becomes -25536, which is raised to 0
  // and gives an empty table. Null values also give an empty table.
  rows = std::max(rows, 0);
  columns = std::max(columns, 0);

  tableWidget = new QTableWidget(this);
  setCentralWidget(tableWidget);
  tableWidget->setColumnCount(columns);
  tableWidget->setRowCount(rows);
  rowLabels.clear();
  columnLabels.clear();
  for (int r = 0; r < rows; ++r) {
    tableWidget->setRowHeight(r, rowHeight);
    rowLabels.append(QStringLiteral("C%1").arg(r + 1));
  }
  for (int c = 0; c < columns; ++c) {
    tableWidget->setColumnWidth(c, columnWidth);
    // Each complex element takes two neighbouring columns: c = 4 is labelled "Real 3" and c = 5
    // "Imag 3", both read from element 2.
    if (complex)
      columnLabels.append(QStringLiteral("%1 %2").arg(c % 2 ? "Imag" : "Real").arg(c / 2 + 1));
    else
      columnLabels.append(QString::number(c + 1));
  }
  tableWidget->setVerticalHeaderLabels(rowLabels);
  tableWidget->setHorizontalHeaderLabels(columnLabels);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int element = complex ? c / 2 : c;
      const float v = complex && (c % 2) ? values->ImagAt(r, element) : values->RealAt(r, element);
      auto* item = new QTableWidgetItem(ShownText(v));
      // The full float is kept beside the rounded text for NumberText to write.
      item->setData(Qt::UserRole, v);
      QFont font = item->font();
      font.setPointSize(10);
      item->setFont(font);
      tableWidget->setItem(r, c, item);
    }
  }
  // Connected after the cells are filled, so filling cannot reach the slots.
  connect(tableWidget, &QTableWidget::cellClicked, this, &TTable::doClickTableEntry);
  connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &TTable::doSelectionChanged);
  gCurrentFrontTableWindow = this;
  // The extra row and column leave room for the headers: 8 rows and 10 columns at the default
  // sizes give 660 x 216.
  resize(std::min((columns + 1) * columnWidth, 800), std::min((rows + 1) * rowHeight, 700));
}

void TTable::RepaintTable() { tableWidget->viewport()->update(); }

void TTable::Broadcast(uint64_t code, int number) {
  // The payload points at this call's own parameter, so a listener must read the number during the
  // call and not keep the pointer.
  TMessage message(code, &number);
  BroadCastMessage(message);
}

void TTable::SetColLabel(int column, const char* text) {
  if (column < 1 || column > columns || column > columnLabels.size()) return;
  const QString label = QString::fromUtf8(text ? text : "");
  // The list and the header item must change together: saving and the label getters read the list,
  // while the window shows the header.
  columnLabels[column - 1] = label;
  tableWidget->setHorizontalHeaderItem(column - 1, new QTableWidgetItem(label));
  RepaintTable();
}

void TTable::SetRowLabel(int row, const char* text) {
  if (row < 1 || row > rows || row > rowLabels.size()) return;
  const QString label = QString::fromUtf8(text ? text : "");
  rowLabels[row - 1] = label;
  tableWidget->setVerticalHeaderItem(row - 1, new QTableWidgetItem(label));
  RepaintTable();
}

void TTable::GetColLabel(int column, char* out) {
  const QByteArray s = Latin1OrEmpty(columnLabels, column);
  // The extra byte is the terminating zero, which a QByteArray has even when empty. The caller's
  // buffer must hold the label and that zero.
  std::memcpy(out, s.constData(), size_t(s.size()) + 1);
}

void TTable::GetRowLabel(int row, char* out) {
  const QByteArray s = Latin1OrEmpty(rowLabels, row);
  std::memcpy(out, s.constData(), size_t(s.size()) + 1);
}

void TTable::SetRowHeight(short h) {
  rowHeight = h;
  for (int r = 0; r < rows; ++r) tableWidget->setRowHeight(r, h);
  RepaintTable();
}

void TTable::SetColWidth(short w) {
  columnWidth = w;
  for (int c = 0; c < columns; ++c) tableWidget->setColumnWidth(c, w);
  RepaintTable();
}

void TTable::SetTitleText(const QString& text) { setWindowTitle(windowTag + QStringLiteral(" : ") + text); }

void TTable::SetTableTitle(const char* text) {
  SetTitleText(QString::fromUtf8(text ? text : ""));
  if (image) image->SetImageName(text ? text : "");
}

// Selecting from code does not pass through doSelectionChanged: its broadcast
// would reach the listeners before this one and toggle their stored selection off.
void TTable::SelectRow(int row) {
  {
    const QSignalBlocker quiet(tableWidget);
    tableWidget->selectRow(row - 1);
  }
  // Toggles as ListenToMessage does: selecting row 3 twice stores 3, then -1, and broadcasts 3
  // both times, so a linked table that agreed before goes through the same steps.
  selectedRow = selectedRow == row ? -1 : row;
  Broadcast(kSelectRowMessage, row);
  RepaintTable();
}

void TTable::SelectColumn(int column) {
  {
    const QSignalBlocker quiet(tableWidget);
    tableWidget->selectColumn(column - 1);
  }
  selectedColumn = -1;
  Broadcast(kSelectColumnMessage, column);
  RepaintTable();
}

void TTable::doClickTableEntry(int row, int column) {
  // The widget's (2, 3) is stored as row 3, column 4. Nothing is broadcast here; that is left to
  // doSelectionChanged.
  selectedRow = row + 1;
  selectedColumn = column + 1;
  clickedCell.row = row + 1;
  clickedCell.column = column + 1;
  RepaintTable();
}

void TTable::ClickCell(TableCell& cell) {
  clickedCell = cell;
  RepaintTable();
}

void TTable::doSelectionChanged() {
  // With no current cell the widget gives -1, which becomes 0 here; receiving tables ignore that
  // number.
  const int r = tableWidget->currentRow() + 1;
  const int c = tableWidget->currentColumn() + 1;
  // Only a changed number is sent, because a repeated one would toggle the listener's selection
  // off. Moving from row 3, column 2 to row 3, column 5 sends only the column.
  if (r != selectedRow) {
    selectedRow = r;
    Broadcast(kSelectRowMessage, r);
  }
  if (c != selectedColumn) {
    selectedColumn = c;
    Broadcast(kSelectColumnMessage, c);
  }
}

bool TTable::ListenToMessage(TMessage& m) {
  const bool isRow = m.code == kSelectRowMessage;
  if (!isRow && m.code != kSelectColumnMessage) return false;
  const int d = m.payload ? *static_cast<int*>(m.payload) : -1;
  // The message is recognised but the number does not fit this table, as with -1 or a row of a
  // longer table; the selection stays as it was.
  if (d < 1 || d > (isRow ? rows : columns)) return true;
  int& selected = isRow ? selectedRow : selectedColumn;
  if (d == selected) {
    // A repeated number clears only the stored selection; the widget's highlight is left alone.
    selected = -1;
  } else {
    selected = d;
    // Without this, selecting would run doSelectionChanged and broadcast the selection back.
    const QSignalBlocker quiet(tableWidget);
    if (isRow)
      tableWidget->selectRow(d - 1);
    else
      tableWidget->selectColumn(d - 1);
  }
  // The item is null when the table has no cell there, for instance a table without columns;
  // scrolling is then skipped.
  if (QTableWidgetItem* item = isRow ? tableWidget->item(d - 1, 0) : tableWidget->item(0, d - 1))
    tableWidget->scrollToItem(item);
  RepaintTable();
  return true;
}

int TTable::TakeFreeTag() {
  // The trailing parentheses zero the bytes, so every tag starts out free.
  if (!gImageWindowTags) gImageWindowTags = new unsigned char[kImageWindowTagCount]();
  for (int n = 0; n < kImageWindowTagCount; ++n) {
    if (gImageWindowTags[n] == 0) {
      gImageWindowTags[n] = 1;
      return n;
    }
  }
  return -1;
}

void TTable::AssignWindowTag(short tag) {
  if (!gImageWindowTags) gImageWindowTags = new unsigned char[kImageWindowTagCount]();
  int use = tag;
  if (tag < 0) {
    use = TakeFreeTag();
    // With all tags taken, the window tag and the image's tag stay unchanged.
    if (use < 0) return;
  } else {
    if (tag >= kImageWindowTagCount) {
      PutMessage("Please use a window tag in the range 0-499");
      use = kImageWindowTagCount - 1;
    }
    // A tag given by the caller is marked even if it is already in use; only a negative one asks
    // for a free tag.
    gImageWindowTags[use] = 1;
  }
  windowTag = QStringLiteral("A%1").arg(use);
  if (image) image->SetWindowTag(short(use));
}

void TTable::SetWindowTag(short tag) {
  if (tag < 0) {
    const int use = TakeFreeTag();
    if (use >= 0) windowTag = QStringLiteral("A%1").arg(use);
    SetTitleText(QStringLiteral("untitled"));
    return;
  }
  if (!gImageWindowTags) gImageWindowTags = new unsigned char[kImageWindowTagCount]();
  // The tag held so far is freed; a tag outside the table is refused like a new one.
  bool ok = false;
  // Drops the leading "A", so "A12" gives 12. An empty tag does not convert, and then nothing is
  // freed.
  const int old = windowTag.mid(1).toInt(&ok);
  if (ok && old >= 0 && old < kImageWindowTagCount) gImageWindowTags[old] = 0;
  int use = tag;
  if (use >= kImageWindowTagCount) {
    PutMessage("Please use a window tag in the range 0-499");
    use = kImageWindowTagCount - 1;
  }
  // Marked after the old tag is freed, so setting the same tag again leaves it in use.
  gImageWindowTags[use] = 1;
  windowTag = QStringLiteral("A%1").arg(use);
  if (image) {
    image->SetWindowTag(short(use));
    const QByteArray name = image->GetImageName();
    SetTitleText(name.isEmpty() ? QStringLiteral("untitled") : QString::fromUtf8(name));
  } else {
    SetTitleText(QStringLiteral("untitled"));
  }
}

bool TTable::SaveContent(const char* path) { return path && SaveContent(QFile::decodeName(path)); }

bool TTable::SaveContent(const QString& path) {
  // Written to a temporary file and renamed over the target only when complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const bool labelled = kind != FourCC("iTbl");
  QByteArray text;
  if (labelled && writeColumnLabels) {
    // Every value is preceded by a tab, so the first field is reserved for row labels; without
    // them it stays empty in the header and the rows alike, and the columns still line up.
    if (writeRowLabels) text += "col/row";
    for (int c = 1; c <= columns; ++c) text += "\t" + Latin1OrEmpty(columnLabels, c);
    text += "\n";
  }
  for (int r = 0; r < rows; ++r) {
    if (labelled && writeRowLabels) text += Latin1OrEmpty(rowLabels, r + 1);
    for (int c = 0; c < columns; ++c) {
      text += "\t" + NumberText(tableWidget->item(r, c));
    }
    text += "\n";
  }
  // After a short write commit is not called, and the file already at the path stays untouched.
  return file.write(text) == text.size() && file.commit();
}

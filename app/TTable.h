#pragma once
// Table windows: a 2D float array shown as a spreadsheet, one cell per element,
// whose row and column selection is linked with other tables through the
// messages "sRow" and "sCol" (payload: a pointer to the 1-based number, -1 for
// none). A table is a window (a listener of the commander it was built with)
// and a commander of the tables built with it.
//
// The array and the image come from folders above this one, so a table takes
// them through TTableArray (a copy of the numbers) and TTableImage (what a
// table reads and sets of its image); the image classes provide both.

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

#include "app/TWindow.h"
#include "core/TCommander.h"

class QTableWidget;

// The numbers of a 2D array: width x height floats, or for a complex array
// width x height pairs (real, imaginary), row by row.
struct TTableArray {
  int width = 0;
  int height = 0;
  bool complex = false;
  std::vector<float> data;
  // The real part of element (row, column), 0-based.
  float RealAt(int row, int column) const {
    const size_t i = size_t(row) * size_t(width) + size_t(column);
    return complex ? data[2 * i] : data[i];
  }
  float ImagAt(int row, int column) const {
    const size_t i = size_t(row) * size_t(width) + size_t(column);
    return complex ? data[2 * i + 1] : 0.0f;
  }
};

// What a table uses of the image it shows.
class TTableImage {
 public:
  virtual ~TTableImage() = default;
  // A copy of the image's pixel array.
  virtual TTableArray CopyTableArray() = 0;
  virtual short GetWindowTag() = 0;
  virtual void SetWindowTag(short tag) = 0;
  // The image's name as stored (no name: empty).
  virtual QByteArray GetImageName() = 0;
  virtual void SetImageName(const char* name) = 0;
  // The image is now shown as a table in this window.
  virtual void ShowAsTable(QWidget* tableWindow) = 0;
};

struct TableCell {
  int row = 0;     // 1-based
  int column = 0;  // 1-based
};

class TTable;

// The table most recently constructed; null after it is destroyed.
inline TTable* gCurrentFrontTableWindow = nullptr;
// Byte n is 1 while window tag n (0 to 499) is in use; made on first use and
// shared with the image windows.
inline unsigned char* gImageWindowTags = nullptr;
constexpr int kImageWindowTagCount = 500;

constexpr uint64_t kSelectRowMessage = FourCC("sRow");
constexpr uint64_t kSelectColumnMessage = FourCC("sCol");

class TTable : public TWindow, public TCommander {
  Q_OBJECT

 public:
  QTableWidget* tableWidget = nullptr;
  TableCell clickedCell;
  int selectedRow = -1;
  int selectedColumn = -1;
  bool writeColumnLabels = false;
  bool writeRowLabels = false;
  TTableImage* image = nullptr;  // not owned
  TTableArray* array = nullptr;  // owned copy of the image's array
  QString windowTag;             // "A" and the tag number
  int rows = 0;
  int columns = 0;
  short columnWidth = 60;
  short rowHeight = 24;
  QList<QString> rowLabels;
  QList<QString> columnLabels;

  // 8 rows, 10 columns; cell (r, c) shows r x 1000 + c. Not shown.
  explicit TTable(TCommander* commander);
  // Shows the array's values without keeping them. Not shown.
  explicit TTable(const TTableArray* a);
  // Shows a copy of the image's array, takes its window tag; shown.
  TTable(TTableImage* img, short columnWidth, short rowHeight, TCommander* commander = nullptr);
  TTable(TTableImage* img, const char* title, TCommander* commander = nullptr);
  ~TTable() override;

  void SetColLabel(int column, const char* text);
  void SetRowLabel(int row, const char* text);
  // Copies the label (Latin-1) into out; a number out of range gives "".
  void GetColLabel(int column, char* out);
  void GetRowLabel(int row, char* out);
  void SetRowHeight(short h);
  void SetColWidth(short w);
  void SetTableTitle(const char* text);
  void SelectRow(int row);
  void SelectColumn(int column);
  void ClickCell(TableCell& cell);
  virtual void SetCellData(TableCell&, void*) {}
  virtual bool FetchCellData(TableCell&, void*) { return true; }
  void AssignWindowTag(short tag);
  void SetWindowTag(short tag);
  // Tab-separated values, one line per row; false when the file cannot be written.
  bool SaveContent(const char* path);
  bool SaveContent(const QString& path);

  using TWindow::ListenToMessage;
  bool ListenToMessage(TMessage& m) override;

 public slots:
  void doClickTableEntry(int row, int column);
  void doSelectionChanged();

 protected:
  // The cells' numbers: one column per element, or for a complex array a real
  // and an imaginary column per element.
  void FillWidget(const TTableArray* values);
  void InitFromImage(TTableImage* img, const QString& title);

 private:
  void Broadcast(uint64_t code, int number);
  void RepaintTable();
  void SetTitleText(const QString& text);
  // Marks and returns the lowest free tag; -1 when all are in use.
  static int TakeFreeTag();
};

class TTableWindow : public TTable {
  Q_OBJECT
 public:
  explicit TTableWindow(TTableImage* img, TCommander* commander = nullptr) : TTable(img, 60, 16, commander) {}
};

class TRefinedPeaksTable : public TTable {
  Q_OBJECT
 public:
  TRefinedPeaksTable(TTableImage* img, short columnWidth, short rowHeight, TCommander* commander = nullptr);
};

/*
 * Loads a crystal's operator texts into a three-column table and, on OK, turns the rows back into
 * texts and matrices. Cell edits run from cellChanged through textChanged to handleTextChanged,
 * which records a change once mReady is set. Adding or deleting a row touches only the table and
 * the group number, while accept first decodes the whole table and then stores it, so a refusal
 * can come only before the first write.
 */
#include "dialogs/TSymmopsDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "dialogs/TAtomTable.h"
#include "dialogs/ViewDialogFields.h"
#include "formats/SymopText.h"
#include "app/ScreenFit.h"
#include "ui_TSymmopsDialog.h"

TSymmopsDialog::TSymmopsDialog(TCrystal* crystal, QWidget* parent)
    : QDialog(parent), mCrystal(crystal), ui(new Ui::TSymmopsDialog) {
  ui->setupUi(this);
  FreeFixedDialogSize(this);
  tableWidget = ui->tableWidget;
  // Connected before the table is filled, so each setItem below reports a cell change; mReady is
  // still false then, which keeps the filling from counting as an edit.
  connect(tableWidget, &QTableWidget::cellChanged, this, &TSymmopsDialog::handleCellChanged);
  connect(this, &TSymmopsDialog::textChanged, this, &TSymmopsDialog::handleTextChanged);
  const int count = mCrystal ? std::clamp<int>(mCrystal->numSymops, 0, kMaxSymops) : 0;
  tableWidget->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    char text[kSymopTextSize];
    std::memcpy(text, mCrystal->symopTexts[row], kSymopTextSize);
    // A text that fills its whole slot has no terminator of its own.
    text[kSymopTextSize - 1] = 0;
    const QStringList parts = SplitOperator(QString::fromLatin1(text));
    for (int column = 0; column < 3; ++column) tableWidget->setItem(row, column, new QTableWidgetItem(parts[column]));
  }
  connect(tableWidget, &QTableWidget::currentCellChanged, this, &TSymmopsDialog::enableDelete);
  enableDelete();
  mReady = true;
  mChanged = false;
  FocusOkButton(ui->buttonBox);
}

void TSymmopsDialog::enableDelete() { ui->deleteSymmop->setEnabled(tableWidget->currentRow() >= 0); }

TSymmopsDialog::~TSymmopsDialog() { delete ui; }

// "x, y+1/2, -z" has its commas at 1 and 8 and gives "x", "y+1/2" and "-z". A third comma stays in
// the last part.
QStringList TSymmopsDialog::SplitOperator(const QString& text) {
  const int first = text.indexOf(QLatin1Char(','));
  const int second = first < 0 ? -1 : text.indexOf(QLatin1Char(','), first + 1);
  QStringList parts;
  if (first < 0) {
    parts << text << QString() << QString();
  } else if (second < 0) {
    parts << text.left(first) << text.mid(first + 1) << QString();
  } else {
    parts << text.left(first) << text.mid(first + 1, second - first - 1) << text.mid(second + 1);
  }
  for (QString& part : parts) part = part.simplified();
  return parts;
}

void TSymmopsDialog::handleCellChanged(int row, int column) {
  if (column < 0 || column > 2) return;
  const QTableWidgetItem* cell = tableWidget->item(row, column);
  emit textChanged(row, column, cell ? cell->text() : QString());
}

void TSymmopsDialog::handleTextChanged(int, int, QString) {
  if (mReady) mChanged = true;
}

void TSymmopsDialog::addSymmop() {
  const int current = tableWidget->currentRow();
  // The new row goes below the current one, or to the end when none is current, and starts as the
  // identity x, y, z.
  const int row = current >= 0 ? current + 1 : tableWidget->rowCount();
  tableWidget->insertRow(row);
  tableWidget->setItem(row, 0, new QTableWidgetItem(QStringLiteral("x")));
  tableWidget->setItem(row, 1, new QTableWidgetItem(QStringLiteral("y")));
  tableWidget->setItem(row, 2, new QTableWidgetItem(QStringLiteral("z")));
  // Another operator list is no longer the named group.
  if (mCrystal) mCrystal->spaceGroup = 1;
  mChanged = true;
  enableDelete();
}

void TSymmopsDialog::deleteSymmop() {
  const int current = tableWidget->currentRow();
  if (current < 0) return;
  tableWidget->removeRow(current);
  if (mCrystal) mCrystal->spaceGroup = 1;
  // Removing a row emits no cellChanged, so the change is recorded here.
  mChanged = true;
  enableDelete();
}

// A row of -1 stands for a complaint about the table as a whole and leaves the selection alone.
bool TSymmopsDialog::refuse(int row, const QString& text) {
  if (row >= 0 && row < tableWidget->rowCount()) tableWidget->setCurrentCell(row, 0);
  PutMessage(text);
  return false;
}

void TSymmopsDialog::accept() {
  // Must precede the loop, which reads the items and not an open cell editor.
  CommitTableEdit(tableWidget);
  if (!mCrystal) return QDialog::accept();

  // Every complete row must fit the crystal before any is stored: a refused
  // table leaves the operators as they were and the dialog open.
  struct Row {
    int row;
    std::string text;
    TMatrix op;
  };
  // Keeps the decoded matrices, so the storing loop has nothing left to refuse.
  std::vector<Row> rows;
  for (int row = 0; row < tableWidget->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < 3; ++column) {
      const QTableWidgetItem* cell = tableWidget->item(row, column);
      const QString text = cell ? cell->text().trimmed() : QString();
      if (text.isEmpty()) break;
      cells << text;
    }
    if (cells.size() < 3) continue;  // an incomplete row is left out
    const QString joined = cells.join(QLatin1Char(','));
    // One byte of the slot is kept for the terminating zero. Cells are joined without spaces: "x",
    // "y+1/2" and "-z" take 10 characters.
    if (joined.size() > kSymopTextSize - 1)
      return (void)refuse(row, QStringLiteral("The symmetry operator in row %1 is longer than %2 characters:\n%3")
                                   .arg(row + 1)
                                   .arg(kSymopTextSize - 1)
                                   .arg(joined));
    Row r{row, joined.toLatin1().toStdString(), TMatrix()};
    std::string error;
    if (!DecodeGeneralSymop(r.text, &r.op, &error))
      return (void)refuse(row, QStringLiteral("The symmetry operator in row %1 cannot be read: %2\n(%3)")
                                   .arg(row + 1)
                                   .arg(joined)
                                   .arg(QString::fromStdString(error)));
    rows.push_back(std::move(r));
  }
  // Counts complete rows only, so blank ones do not use up the limit.
  if (rows.size() > size_t(kMaxSymops))
    return (void)refuse(-1, QStringLiteral("A crystal holds at most %1 symmetry operators; the table has %2.")
                                .arg(kMaxSymops)
                                .arg(rows.size()));
  if (rows.empty()) return (void)refuse(-1, QStringLiteral("A crystal needs at least one symmetry operator."));

  // Allocated at full capacity, so any index below kMaxSymops is valid.
  if (!mCrystal->symops) mCrystal->symops = std::make_unique<TMatrix[]>(kMaxSymops);
  mCrystal->numSymops = 0;
  for (const Row& r : rows) {
    // The running count is also the index, which closes gaps: with row 1 incomplete, rows 0 and 2
    // are stored as 0 and 1.
    const int k = mCrystal->numSymops;
    // Clears the slot first, so a shorter text keeps no tail of the old one.
    std::memset(mCrystal->symopTexts[k], 0, kSymopTextSize);
    std::memcpy(mCrystal->symopTexts[k], r.text.data(), r.text.size());
    mCrystal->symops[k] = r.op;
    ++mCrystal->numSymops;
  }
  QDialog::accept();
}

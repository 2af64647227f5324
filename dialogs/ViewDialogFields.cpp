/*
 * Parses and formats the numbers of dialog fields and sizes windows and tables to the text they
 * show. The parsers turn unusable text into 0 instead of reporting an error, so callers cannot
 * tell it from a typed 0.
 */
#include "dialogs/ViewDialogFields.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

// Surrounding blanks are ignored, but the rest must be a whole number: " 12 " gives 12, while
// "12.5" gives 0.
int FieldInteger(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : 0;
}

double FieldNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0.0;
}

QString GeneralNumber(double value) { return QString::number(value, 'g', 6); }

// The box must have an OK button; the pointer is used without a null test.
void FocusOkButton(QDialogButtonBox* box) {
  QPushButton* ok = box->button(QDialogButtonBox::Ok);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  ok->setFocus();
}

int TitleBarWidth(const QWidget* window) {
  if (!window) return 0;
  // Desktops draw titles bold, mostly somewhat larger than the text of windows.
  QFont font = QApplication::font();
  font.setBold(true);
  // A font sized in pixels reports a point size of -1 and keeps its size. Otherwise 9 points
  // become 10, the least used, and 12 become 13.2.
  if (font.pointSizeF() > 0) font.setPointSizeF(std::max(font.pointSizeF() * 1.1, 10.0));
  const int text = QFontMetrics(font).horizontalAdvance(window->windowTitle());
  // The icon, the close, maximise and minimise buttons and the bar's margins.
  const int bar = 4 * std::max(24, QFontMetrics(font).height() + 8) + 24;
  // With a bold font 14 pixels high, each of the four places takes max(24, 22) = 24, so the bar
  // adds 4 * 24 + 24 = 120 to the title.
  return text + bar;
}

void FitWidthToTitle(QWidget* window) {
  if (!window) return;
  const int need = TitleBarWidth(window);
  if (window->minimumWidth() >= need) return;
  // The maximum is raised first, so that the new minimum never lies above it.
  if (window->maximumWidth() < need) window->setMaximumWidth(need);
  window->setMinimumWidth(need);
  if (window->width() < need) window->resize(need, window->height());
}

void FitColumnsToTexts(QTableWidget* table, const int* leastWidths, int count) {
  if (!table) return;
  QHeaderView* header = table->horizontalHeader();
  int total = 0;
  for (int c = 0; c < table->columnCount(); ++c) {
    // Columns beyond count, or all of them when leastWidths is null, start from the header's
    // default width.
    int width = c < count && leastWidths ? leastWidths[c] : header->defaultSectionSize();
    width = std::max(width, header->sectionSizeHint(c));
    // The cells' own texts, as the view measures them (public on the base view).
    width = std::max(width, static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c));
    table->setColumnWidth(c, width);
    total += width;
  }
  const int frame = 2 * table->frameWidth();
  const int rows = table->verticalHeader()->isVisible() ? table->verticalHeader()->sizeHint().width() : 0;
  const int bar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
  // Room for the vertical scroll bar is always included, so its appearance takes nothing from the
  // columns: 300 of columns, 2 of frame, 20 of row header and 16 of bar ask for 338. A larger
  // existing minimum stays.
  table->setMinimumWidth(std::max(table->minimumWidth(), total + frame + rows + bar));
}

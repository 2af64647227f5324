#pragma once
// What the number fields of the view, cell-count and bounding-volume dialogs
// share, and the OK button of the table dialogs.

#include <QString>

class QDialogButtonBox;

// The largest number of cells a field takes.
constexpr int kMaxCellCount = 999;

// A field's text as a decimal integer; 0 when it is empty, no integer or
// beyond 32 bits.
int FieldInteger(const QString& text);
// A field's text as a number (C locale); 0 when it is none or not finite.
double FieldNumber(const QString& text);
// The shortest decimal form with at most 6 significant digits.
QString GeneralNumber(double value);

// The box's OK button made the default (Return presses it) and given the focus.
void FocusOkButton(QDialogButtonBox* box);

class QTableWidget;
class QWidget;

// The width a window needs for its whole title in a title bar: the title in
// the bar's bold font, with room for the bar's icon and buttons.
int TitleBarWidth(const QWidget* window);
// Widens the window (its least width, and a fixed most width with it) so that
// its title shows whole; a wide enough window keeps its size.
void FitWidthToTitle(QWidget* window);
// Each column at least as wide as its header and its cells need (the widths
// given are the least); the table asks for the room of all its columns.
void FitColumnsToTexts(QTableWidget* table, const int* leastWidths, int count);

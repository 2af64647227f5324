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

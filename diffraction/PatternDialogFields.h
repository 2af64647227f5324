#pragma once
// The numeric fields of the pattern option dialogs. Every field takes numbers
// with "." whatever the user's locale, and OK reads it through ReadNumberField,
// which refuses (with a message) an empty or non-numeric text and a value out
// of range instead of letting it pass as 0.

#include <QString>

class QLineEdit;

enum class FieldRange { Any, NotNegative, Positive };

// A C-locale number validator on the field.
void SetNumberValidator(QLineEdit* edit);

// The field's text as a finite number; false when there is none.
bool ParseNumberField(const QLineEdit* edit, double& value);

// The field's number in `value`; false, after a message naming `label`, when the
// text is not a number or the value lies outside `range`.
bool ReadNumberField(QLineEdit* edit, const QString& label, FieldRange range, double& value);

// The relativistic electron wavelength in A for an accelerating voltage in kV.
float ElectronWavelength(double kV);

// A number in the general format with `digits` significant digits ("0.1", "0.000667").
QString GeneralNumber(double value, int digits);

#pragma once
// The numeric fields of the pattern option dialogs. Every field takes numbers
// with "." whatever the user's locale, and OK reads it through ReadNumberField,
// which refuses (with a message) an empty or non-numeric text and a value out
// of range instead of letting it pass as 0.

#include <QString>

#include "core/RGBColor.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
struct TVector;

enum class FieldRange { Any, NotNegative, Positive };

// A C-locale number validator on the field; `plainNotation` also keeps out
// exponents ("1e3").
void SetNumberValidator(QLineEdit* edit, bool plainNotation = false);

// The field's text as a finite number; false when there is none.
bool ParseNumberField(const QLineEdit* edit, double& value);

// The field's number in `value`; false, after a message naming `label`, when the
// text is not a number or the value lies outside `range`.
bool ReadNumberField(QLineEdit* edit, const QString& label, FieldRange range, double& value);

// The field shows `value` with six significant digits; `shown` keeps that text.
void ShowNumberField(QLineEdit* edit, QString& shown, double value);

// The d-spacing unit buttons: the one for the lattice's units checked, both
// usable only while d-spacings are shown.
void ShowDSpacingUnits(QAbstractButton* real, QAbstractButton* reciprocal, bool reciprocalUnits, bool shown);

// The Kikuchi-line options (HOLZ lines, indices): checked as the lattice has
// them, usable only while Kikuchi lines are drawn.
void ShowKikuchiOptions(QAbstractButton* includeHOLZ, QAbstractButton* index, bool includeHOLZLines,
                        bool indexLines, bool drawn);

// A field loaded with the text `shown`: an unedited one keeps `value`, the
// lattice's own number, instead of reading back its rounded display.
struct ShownNumberField {
  QLineEdit* edit;
  const QString& shown;
  QLabel* label;
  FieldRange range;
  double value;
  bool edited() const;
};

// Reads every edited field into its value; false at the first one refused.
bool ReadShownFields(ShownNumberField* fields, int count);
template <int N>
bool ReadShownFields(ShownNumberField (&fields)[N]) {
  return ReadShownFields(fields, N);
}

// The relativistic electron wavelength in A for an accelerating voltage in kV.
float ElectronWavelength(double kV);

// A number in the general format with `digits` significant digits ("0.1", "0.000667").
QString GeneralNumber(double value, int digits);

// A number rounded to the nearest integer ("3", "-2").
QString IntegerText(double value);

// The three fields show v's components as integers (a zone [uvw], an axis (hkl)).
void SetIntegerFields(QLineEdit* first, QLineEdit* second, QLineEdit* third, const TVector& v);

// A zone axis as the dialogs show it: "[ 1, 0, 0 ]".
QString ZoneAxisText(const TVector& zone);

// On OK: a colour chosen unlike the lattice's replaces it and marks it changed;
// one chosen equal to it (or not chosen) is no change.
void TakeChosenColor(const RGBColorF& chosen, RGBColorF& color, bool& changed);

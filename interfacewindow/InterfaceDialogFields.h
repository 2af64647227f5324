#pragma once
// What the three interface dialogs share: how they show and read numbers, the
// four-index notation of hexagonal crystals, and the checks OK runs before it
// lets a record go.

#include <QString>

#include "core/TVector.h"
#include "interface/InterfaceRecords.h"

class QLineEdit;
class TCrystal;

namespace interfacedialog {

inline const char kRelationshipNotPossible[] =
    "The orientation relationship between matrix and precipitate 1 is not possible";
inline const char kNoCrystalWindow[] = "An interface needs an open crystal window: open crystals A and B first.";
inline const char kZeroZoneAxis[] = "The zone axis must not be zero.";
inline const char kZeroInterfacePlane[] = "The interface plane must not be zero.";
inline const char kZeroRotationAxis[] = "The rotation axis must not be zero.";
inline const char kBadSize[] = "The width and the height must be greater than zero.";

// An index as a whole number truncated toward zero ("-0" never shows).
QString IndexText(double value);
// setNum in the general format.
QString GeneralText(double value, int digits);
// The toolkit's reading: 0 for a text that is not a number (and for no field).
float ReadFloat(const QLineEdit* field);
// The third Miller-Bravais index -(U + V) of the U and V texts; a text that is
// not a 32-bit integer counts as 0.
QString FourthIndexText(const QString& u, const QString& v);
// [U V T W] typed as (U, V, W) into three indices (2U + V, 2V + U, W), t 0.
TVector FromFourIndexDirection(const TVector& uvw);
// The crystal's name as its 256-character UTF-8 buffer holds it.
QString CrystalName(const TCrystal* crystal);
// The plane-normal/direction angle of A against that of B (planes and
// directions of the record), within 0.1 degree; false for a missing crystal.
bool RelationshipPossible(TInterfaceRecord& record);
// Empty when the record can build an interface; else why not. A zero zone
// axis, interface plane or (axis/angle mode) rotation axis has no frame, and
// the viewed area needs a width and a height.
QString ShapeProblem(const TInterfaceRecord& record);
// True when the record's shape can be built; otherwise says why.
bool ShapeAccepted(const TInterfaceRecord& record);

// The fields both interface forms end with: the grains' rotations (B's is
// shown turned the other way), penetrating lattices, size and closest distance.
template <class Form>
void ReadClosingFields(const Form* ui, TInterfaceRecord* record) {
  TOrientationRecord& o = record->orientation;
  o.rotationA = ReadFloat(ui->rotationCrystalA);
  o.rotationB = -ReadFloat(ui->rotationCrystalB);
  o.drawPenetratingLattices = ui->drawPenetratingLattices->isChecked();
  record->view.width = ReadFloat(ui->interfaceWidth);
  record->view.height = ReadFloat(ui->interfaceHeight);
  record->minDistance = ReadFloat(ui->minDistance);
}

}  // namespace interfacedialog

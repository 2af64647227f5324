/*
 * Converts between field texts and the numbers of an interface record, and tests a record before
 * it is used. ShapeProblem returns the first reason found against the record, and ShapeAccepted
 * shows that reason to the user. RelationshipPossible tests the two crystals against each other
 * and only returns its answer, so the caller has to report it.
 */
#include "interfacewindow/InterfaceDialogFields.h"

#include "core/UserMessages.h"

#include <QLineEdit>
#include <cmath>
#include <cstring>

#include "crystal/TCrystal.h"
#include "interface/InterfaceRecords.h"

namespace interfacedialog {

QString IndexText(double value) {
  // -2.7 becomes -2; -0.4 becomes -0.0, which compares equal to 0 and is then overwritten with
  // positive zero.
  double whole = std::trunc(value);
  if (whole == 0) whole = 0;  // no "-0"
  return QString::number(whole, 'f', 0);
}

QString GeneralText(double value, int digits) {
  QString text;
  text.setNum(value, 'g', digits);
  return text;
}

float ReadFloat(const QLineEdit* field) { return field ? field->text().toFloat() : 0.0f; }

QString FourthIndexText(const QString& u, const QString& v) {
  // Summed in 64 bits because two 32-bit indices can overflow an int; 1 and 1 give -2.
  const qint64 sum = qint64(u.toInt(nullptr, 10)) + qint64(v.toInt(nullptr, 10));
  return QString::number(-sum);
}

// (1, 0, 0) becomes (2, 1, 0).
TVector FromFourIndexDirection(const TVector& d) { return TVector(2 * d.x + d.y, 2 * d.y + d.x, d.z, 0); }

QString CrystalName(const TCrystal* crystal) {
  if (!crystal) return QString();
  // The length is bounded by the buffer size, so a name that fills the buffer without a
  // terminating zero is not read past its end.
  return QString::fromUtf8(crystal->name, qsizetype(strnlen(crystal->name, TCrystal::kNameSize)));
}

bool RelationshipPossible(TInterfaceRecord& record) {
  TCrystal* a = record.crystalA;
  TCrystal* b = record.crystalB;
  if (!a || !b) return false;
  TOrientationRecord& o = record.orientation;
  TVector gA, gB;
  a->RlToRecipVector(o.directionA, gA);
  b->RlToRecipVector(o.directionB, gB);
  return PossibleOrientationRelationship(a, o.planeA, gA, b, o.planeB, gB);
}

namespace {
bool IsZero(const TVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
}  // namespace

QString ShapeProblem(const TInterfaceRecord& record) {
  const TOrientationRecord& o = record.orientation;
  if (IsZero(o.zoneAxis)) return QString::fromUtf8(kZeroZoneAxis);
  if (IsZero(o.interfacePlane)) return QString::fromUtf8(kZeroInterfacePlane);
  if (!o.specifyAsPlaneDirection && IsZero(o.rotationAxis)) return QString::fromUtf8(kZeroRotationAxis);
  // The negated comparisons also reject NaN, which a test for <= 0 would let through.
  if (!(record.view.width > 0) || !(record.view.height > 0)) return QString::fromUtf8(kBadSize);
  return QString();
}

}  // namespace interfacedialog

bool interfacedialog::ShapeAccepted(const TInterfaceRecord& record) {
  const QString problem = ShapeProblem(record);
  if (problem.isEmpty()) return true;
  PutMessage(problem);
  return false;
}

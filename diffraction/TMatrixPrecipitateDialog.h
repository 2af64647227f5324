#pragma once
// TMatrixPrecipitateDialog: "Matrix / Precipitate Orientation Relationship",
// where the user picks the crystal windows that give the matrix and up to three
// precipitates, their orientation relationships, rotations, colours and
// visibility, and the settings common to every pattern. OK checks everything
// first and only then writes it into the pattern, so a refused OK or a Cancel
// leaves the pattern as it was.

#include <QDialog>
#include <QList>
#include <QString>

#include "core/RGBColor.h"
#include "core/TVector.h"
#include "diffraction/TMatrixPrecipitateDiffractionPattern.h"

class QColor;
class QLineEdit;
class TCrystal;

namespace Ui {
class TMatrixPrecipitateDialog;
}

class TMatrixPrecipitateDialog : public QDialog {
  Q_OBJECT

 public:
  Ui::TMatrixPrecipitateDialog* mForm = nullptr;  // owned
  TMatrixPrecipitateDiffractionPattern* mPattern = nullptr;  // not owned
  TCrystal* mMatrixCrystal = nullptr;  // not owned
  TCrystal* mPrecipitate1Crystal = nullptr;
  TCrystal* mPrecipitate2Crystal = nullptr;
  TCrystal* mPrecipitate3Crystal = nullptr;
  RGBColorF mMatrixColor, mPrecipitate1Color, mPrecipitate2Color, mPrecipitate3Color;
  bool mModified = false;
  QList<TCrystalWindowEntry> mCrystalWindows;

  TMatrixPrecipitateDialog(TMatrixPrecipitateDiffractionPattern* pattern, QWidget* parent);
  ~TMatrixPrecipitateDialog() override;

  void initialize();
  void deActivatePrecipitate2();
  void activatePrecipitate2();
  void deActivatePrecipitate3();
  void activatePrecipitate3();
  void resetRotations();

 public slots:
  void changeMatrixColor(QColor color);
  void changePrecipitate1Color(QColor color);
  void changePrecipitate2Color(QColor color);
  void changePrecipitate3Color(QColor color);
  void precipitate2Changed(int index);
  void precipitate3Changed(int index);
  void isEdited(const QString&);
  void isChanged(int);
  void zoneAxisChanged(QString);
  void accept() override;

 private:
  // The six index fields (h, k, l, u, v, w) of relation `row` (0 to 2) for the
  // matrix or its precipitate.
  QList<QLineEdit*> IndexFields(int row, bool matrix) const;
  QLineEdit* RotationField(int i) const;
  void SetPrecipitateActive(int row, bool active);
  void ConfigureLattice(TCrystal* crystal, const RGBColorF& colour, bool matrix);
  TCrystal*& DialogCrystal(int i);
  RGBColorF& ColourAt(int i);
};

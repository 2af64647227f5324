#pragma once
// TKCBEDPatternOptionsDialog: sets up a kinematical convergent-beam pattern: the
// zone axis and the reflection along x, the beam tilt (as a tilt direction, as
// theta and phi, or as rotations about the pattern's x and y axes; editing one
// form recomputes the others), labels, colours and the camera, microscope and
// limit settings. The Kikuchi-line and d-spacing boxes, the colour choices, the
// voltage and Reset act on the lattice at once; OK writes the rest and
// re-orients and re-tilts the pattern where needed.

#include <QColor>
#include <QDialog>
#include <QString>
#include <cstdint>

#include "core/RGBColor.h"
#include "core/TVector.h"

class TRecipLattice;
namespace Ui {
class TKCBEDPatternOptionsDialog;
}

class TKCBEDPatternOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TKCBEDPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent);
  ~TKCBEDPatternOptionsDialog() override;

  void initialize();
  // Writes the dialog into the lattice; false (after a message) when a field is
  // refused, with nothing written.
  bool collectInput();
  void resetRotations();

  // The tilt conversions, angles in degrees (see the source for the axes each uses).
  void CalculateTiltPhiThetaAngles(TVector& tilt, double& theta, double& phi);
  void CalculatePhiThetaTiltDirection(double theta, double phi, TVector& tilt);
  void CalculateTiltXYAngles(TVector& tilt, double& rotationX, double& rotationY);
  void CalculateXYTiltDirection(double rotationX, double rotationY, TVector& tilt);

 public slots:
  void zoneAxisChanged(QString);
  void changeSpotColor(QColor color);
  void changeLineColor(QColor color);
  void changeTextColor(QColor color);
  void changeCBEDLineColor(QColor color);
  void changeWindowColor(QColor color);
  void drawKikuchiLinesToggled(bool state);
  void showDSpacingsToggled(bool state);
  void resetZoneAxis();
  void tiltDirectionEdited(QString);
  void rotationEdited(QString);
  void rotationXYEdited(QString);
  void voltageEdited(QString text);
  void accept() override;

 private:
  bool WorkingTiltAxes(TVector& g, TVector& y, float& lg, float& ly);
  void ShowTiltDirection();
  void ShowThetaPhi();
  void ShowRotations();

  Ui::TKCBEDPatternOptionsDialog* ui;
  TRecipLattice* mLattice;
  uint8_t mReorientOnAccept = 0;
  RGBColorF mNewSpotColor, mNewLineColor, mNewTextColor, mNewWindowColor, mNewCBEDLineColor;
  TVector mInitialZoneAxis;
  TVector mWorkingZoneAxis;
  TVector mWorkingXDirection;
  TVector mWorkingTiltDirection;
  double mWorkingRotationX = 0, mWorkingRotationY = 0;
  double mWorkingTheta = 0, mWorkingPhi = 0;
  // The texts the settings fields were loaded with: an unedited field keeps the
  // lattice's value instead of its rounded display.
  QString mShownCameraLength, mShownVoltage, mShownDiskRadius, mShownMaxExcitationError, mShownMaxGVector,
      mShownMinStructureFactor;
};

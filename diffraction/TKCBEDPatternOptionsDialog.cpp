/*
 * Edits the settings of one lattice through a form that keeps the same tilt in three linked
 * shapes: a reciprocal vector, the angles theta and phi, and rotations about X and Y. Typing in
 * one shape runs a slot that converts it into the other two and refreshes their fields, but does
 * not rewrite the fields being typed in. The conversions use the electron wavelength and an x axis
 * g with a y axis made from zone and g. Colours, axes and tilt wait in working members until OK,
 * while the voltage and some switches go to the lattice at once. On OK collectInput() checks the
 * fields, copies them over, and recalculates or reorients where needed.
 */
#include "diffraction/TKCBEDPatternOptionsDialog.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "app/ScreenFit.h"
#include "app/TColorButton.h"
#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "diffraction/PatternDialogFields.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/PatternDraw.h"
#include "diffraction/TRecipLattice.h"
#include "ui_TKCBEDPatternOptionsDialog.h"

namespace {

// A colour actually chosen (a cancelled chooser sends none) marks the lattice's
// colour changed at once.
void TakeColor(QColor c, RGBColorF& color, bool& changed) {
  ConvertQColorToRGBColor(&c, &color);
  changed = true;
}

// A field read while the user types: what is not a number yet counts as 0.
double FieldValue(const QLineEdit* edit) {
  double v = 0;
  return ParseNumberField(edit, v) ? v : 0.0;
}

// For display: 0.123456 is shown as 0.12, while the working member keeps its full value.
QString Fixed2(double v) { return QString::asprintf("%.2f", v); }
QString Fixed4(double v) { return QString::asprintf("%.4f", v); }

float RecipLength(TCrystal& crystal, TVector v) { return static_cast<float>(crystal.LengthOfRecipVector(v)); }

double Degrees(double radians) { return radians * 180.0 / Pi; }
double Radians(double degrees) { return degrees * Pi / 180.0; }

}  // namespace

// The lattice is borrowed and must outlive the dialog. The fields are filled before they are
// widened, since the widening goes by the values in them, and the form is fitted to the screen
// after that.
TKCBEDPatternOptionsDialog::TKCBEDPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent)
    : QDialog(parent), ui(new Ui::TKCBEDPatternOptionsDialog), mLattice(lattice) {
  ui->setupUi(this);
  for (QLineEdit* edit : findChildren<QLineEdit*>()) SetNumberValidator(edit);
  initialize();
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
}

TKCBEDPatternOptionsDialog::~TKCBEDPatternOptionsDialog() { delete ui; }

// ---- the tilt conversions

// The lattice's own axes (mZoneAxis, mXDirection), as its conversion does.
void TKCBEDPatternOptionsDialog::CalculateTiltPhiThetaAngles(TVector& t, double& theta, double& phi) {
  theta = phi = 0;
  // A tilt of practically no length has no direction, and its length is a divisor below; both
  // angles then stay 0.
  if (!mLattice->mCrystal || std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z) < 1e-7) return;
  TCrystal& crystal = *mLattice->mCrystal;
  // The * of two vectors is their cross product, and ^ further down is the dot product of their
  // components.
  TVector g = mLattice->mXDirection, y = mLattice->mZoneAxis * mLattice->mXDirection;
  const float lt = RecipLength(crystal, t), lg = RecipLength(crystal, g), ly = RecipLength(crystal, y);
  theta = Degrees(std::asin(mLattice->mWavelength * lt));
  // Without an x axis in the zone the azimuth has nothing to be measured from.
  if (!(lg > 0) || !(ly > 0)) return;
  const double cg = crystal.ReciprocalDotProduct(t, g) / (double(lg) * lt);
  const double cy = crystal.ReciprocalDotProduct(t, y) / (double(ly) * lt);
  // Rounding can push a cosine just past 1, for which acos gives no number; hence the clamp.
  phi = Degrees(std::acos(std::clamp(cg, -1.0, 1.0)));
  // acos covers 0 to 180 degrees, so the y axis decides the half. A tilt against y has cg = 0 and
  // cy = -1: phi starts as 90, the angle to y is 180, and the result is 270.
  if (Degrees(std::acos(std::clamp(cy, -1.0, 1.0))) > 90) phi = 360 - phi;
}

// The working x axis g and the y axis zone x g, with their reciprocal lengths.
// False without a crystal, or without an x axis in the zone: there is no
// direction to tilt along then.
bool TKCBEDPatternOptionsDialog::WorkingTiltAxes(TVector& g, TVector& y, float& lg, float& ly) {
  if (!mLattice->mCrystal) return false;
  TCrystal& crystal = *mLattice->mCrystal;
  g = mWorkingXDirection;
  y = mWorkingZoneAxis * mWorkingXDirection;
  g.t = y.t = 0;
  lg = RecipLength(crystal, g);
  ly = RecipLength(crystal, y);
  // Both lengths are divisors in the callers, so true promises that they are above 0.
  return lg > 0 && ly > 0;
}

// The dialog's working axes; no tilt rather than 0/0 without them.
void TKCBEDPatternOptionsDialog::CalculatePhiThetaTiltDirection(double theta, double phi, TVector& t) {
  t = TVector();
  TVector g, y;
  float lg = 0, ly = 0;
  if (!WorkingTiltAxes(g, y, lg, ly)) return;
  // Undoes theta = asin(wavelength x length): k is the length of the tilt in reciprocal space.
  // Dividing by lg and ly makes the axes unit vectors. For k = 2 and phi = 90 the g part vanishes,
  // up to rounding, and y is scaled to length 2.
  const double k = std::sin(Radians(theta)) / mLattice->mWavelength;
  t = g * (k * std::cos(Radians(phi)) / lg) + y * (k * std::sin(Radians(phi)) / ly);
  t.t = 0;
}

// The working axes, in single precision.
void TKCBEDPatternOptionsDialog::CalculateTiltXYAngles(TVector& t, double& rx, double& ry) {
  rx = ry = 0;
  if (!mLattice->mCrystal) return;
  TCrystal& crystal = *mLattice->mCrystal;
  TVector g = mWorkingXDirection, y = mWorkingZoneAxis * mWorkingXDirection;
  const float gg = float(g ^ g), yy = float(y ^ y);
  // p and q are multiples of g and y, found by projection. An axis of zero length gives a share of
  // 0 instead of a division by zero.
  const float p = gg > 0 ? float(t ^ g) / gg : 0.0f, q = yy > 0 ? float(t ^ y) / yy : 0.0f;
  const float a = RecipLength(crystal, g * double(p)), b = RecipLength(crystal, y * double(q));
  const float lambda = mLattice->mWavelength;
  float y1 = std::atan(lambda * a), x1 = std::atan(lambda * b);
  // Lengths carry no sign, so it is taken from the shares: a tilt along +g is a negative rotation
  // about Y, and one along +y a positive rotation about X.
  if (p > 0) y1 = -y1;
  if (q < 0) x1 = -x1;
  ry = Degrees(y1);
  rx = Degrees(x1);
  ry = float(ry);
  rx = float(rx);
}

// The working axes, in single precision.
void TKCBEDPatternOptionsDialog::CalculateXYTiltDirection(double rx, double ry, TVector& t) {
  // Set first, so that a failed axis test leaves the caller with no tilt.
  t = TVector();
  TVector g, y;
  float lg = 0, ly = 0;
  if (!WorkingTiltAxes(g, y, lg, ly)) return;
  const float lambda = mLattice->mWavelength;
  // Each angle becomes a reciprocal length, sin(angle) / wavelength: 3 degrees at 0.025 gives
  // about 2.09. Dividing by the length of an axis then turns it into a multiple of that axis.
  const float sx = std::sin(float(Radians(rx))) / lambda, sy = std::sin(float(Radians(ry))) / lambda;
  const float fg = sy / lg, fy = sx / ly;
  t = TVector(float(fg * g.x - fy * y.x), float(fg * g.y - fy * y.y), float(fg * g.z - fy * y.z), 0);
}

// ---- loading

void TKCBEDPatternOptionsDialog::initialize() {
  TRecipLattice& l = *mLattice;
  mNewSpotColor = l.mSpotColor;
  mNewLineColor = l.mLineColor;
  mNewTextColor = l.mTextColor;
  mNewWindowColor = l.mWindowColor;
  mNewCBEDLineColor = l.mCBEDLineColor;
  mWorkingZoneAxis = l.mZoneAxis;

  SetIntegerFields(ui->zoneU, ui->zoneV, ui->zoneW, l.mZoneAxis);
  SetIntegerFields(ui->xaxisH, ui->xaxisK, ui->xaxisL, l.mXDirection);

  mWorkingTiltDirection = l.mTiltDirection;
  mWorkingXDirection = l.mXDirection;
  mWorkingTheta = l.mRotationTheta;
  mWorkingPhi = l.mRotationPhi;
  // The X and Y rotations are worked out from the tilt rather than taken from the lattice. This
  // needs the working zone and x axis, which therefore have to be set above.
  CalculateTiltXYAngles(mWorkingTiltDirection, mWorkingRotationX, mWorkingRotationY);
  ShowThetaPhi();
  ShowRotations();
  ShowTiltDirection();

  // The mShown members written here go back to ReadShownFields() in collectInput(), together with
  // the lattice's values.
  ShowNumberField(ui->cameraLength, mShownCameraLength, l.mCameraLength);
  ShowNumberField(ui->voltage, mShownVoltage, l.mVoltage);
  ShowNumberField(ui->diskRadius, mShownDiskRadius, l.mDiskRadiusReciprocal);
  ShowNumberField(ui->maxExcitationError, mShownMaxExcitationError, l.mMaxExcitationError);
  ShowNumberField(ui->maxGVector, mShownMaxGVector, l.mMaxGVector);
  ShowNumberField(ui->minStructureFactor, mShownMinStructureFactor, l.mMinStructureFactor);

  ui->indexDiffractionSpots->setChecked(l.mIndexDiffractionSpots);
  ui->showDSpacings->setChecked(l.mShowDSpacings);
  ui->drawKikuchiLines->setChecked(l.mDrawKikuchiLines);
  ShowDSpacingUnits(ui->dspacingRealUnits, ui->dspacingReciprocaUnits, l.mDSpacingReciprocalUnits, l.mShowDSpacings);
  ui->indexHOLZLines->setChecked(l.mIndexHOLZLines);
  ShowKikuchiOptions(ui->includeHOLZLines, ui->indexKikuchiLines, l.mIncludeHOLZLines, l.mIndexKikuchiLines,
                     l.mDrawKikuchiLines);
  ui->grayScale->setChecked(l.mGrayScale);
  ui->drawWhiteOnBlack->setChecked(l.mDrawWhiteOnBlack);

  ui->spotColor->setColor(mNewSpotColor);
  ui->lineColor->setColor(mNewLineColor);
  ui->textColor->setColor(mNewTextColor);
  ui->cbedLineColor->setColor(mNewCBEDLineColor);
  ui->windowColor->setColor(mNewWindowColor);
  // Connected after the buttons have their colours, so that loading does not count as a choice.
  // The unique connection keeps a second run of initialize() from calling each slot twice.
  connect(ui->spotColor, &TColorButton::modified, this, &TKCBEDPatternOptionsDialog::changeSpotColor,
          Qt::UniqueConnection);
  connect(ui->lineColor, &TColorButton::modified, this, &TKCBEDPatternOptionsDialog::changeLineColor,
          Qt::UniqueConnection);
  connect(ui->textColor, &TColorButton::modified, this, &TKCBEDPatternOptionsDialog::changeTextColor,
          Qt::UniqueConnection);
  connect(ui->cbedLineColor, &TColorButton::modified, this, &TKCBEDPatternOptionsDialog::changeCBEDLineColor,
          Qt::UniqueConnection);
  connect(ui->windowColor, &TColorButton::modified, this, &TKCBEDPatternOptionsDialog::changeWindowColor,
          Qt::UniqueConnection);

  TVector current;
  l.GetCurrentZoneAxis(current);
  ui->currentZone->setText(ZoneAxisText(current));
  // Cleared near the end, so that a slot set off by filling the fields leaves no reorientation
  // pending.
  mReorientOnAccept = 0;
  mInitialZoneAxis = l.mZoneAxis;
}

// The fields hold four decimals, and tiltDirectionEdited() reads all three back. Editing one
// therefore also takes the shown values of the other two: 0.33333 becomes 0.3333.
void TKCBEDPatternOptionsDialog::ShowTiltDirection() {
  ui->tiltDirectionH->setText(Fixed4(mWorkingTiltDirection.x));
  ui->tiltDirectionK->setText(Fixed4(mWorkingTiltDirection.y));
  ui->tiltDirectionL->setText(Fixed4(mWorkingTiltDirection.z));
}

void TKCBEDPatternOptionsDialog::ShowThetaPhi() {
  ui->rotationTheta->setText(Fixed2(mWorkingTheta));
  ui->rotationPhi->setText(Fixed2(mWorkingPhi));
}

void TKCBEDPatternOptionsDialog::ShowRotations() {
  ui->rotationX->setText(Fixed2(mWorkingRotationX));
  ui->rotationY->setText(Fixed2(mWorkingRotationY));
}

// ---- slots

void TKCBEDPatternOptionsDialog::zoneAxisChanged(QString) {
  mWorkingZoneAxis = TVector(FieldValue(ui->zoneU), FieldValue(ui->zoneV), FieldValue(ui->zoneW), 0);
  TVector g(0, 0, 0, 0);
  mLattice->FindShortestGVectorInZone(mWorkingZoneAxis, g);
  ui->xaxisH->setText(QString::number(int(g.x)));
  ui->xaxisK->setText(QString::number(int(g.y)));
  ui->xaxisL->setText(QString::number(int(g.z)));
  mWorkingXDirection = g;
  resetRotations();
}

// Clears the three shapes of the tilt together, members and fields, so that they cannot disagree.
// It does not ask for a reorientation itself; after a zone change collectInput() notices the new
// zone by comparison.
void TKCBEDPatternOptionsDialog::resetRotations() {
  mWorkingTheta = mWorkingPhi = mWorkingRotationX = mWorkingRotationY = 0;
  mWorkingTiltDirection.x = mWorkingTiltDirection.y = mWorkingTiltDirection.z = 0;
  const QString zero = GeneralNumber(0, 6);
  for (QLineEdit* edit : {ui->rotationTheta, ui->rotationPhi, ui->tiltDirectionH, ui->tiltDirectionK,
                          ui->tiltDirectionL, ui->rotationX, ui->rotationY})
    edit->setText(zero);
}

void TKCBEDPatternOptionsDialog::tiltDirectionEdited(QString) {
  mWorkingTiltDirection =
      TVector(FieldValue(ui->tiltDirectionH), FieldValue(ui->tiltDirectionK), FieldValue(ui->tiltDirectionL), 0);
  CalculateTiltPhiThetaAngles(mWorkingTiltDirection, mWorkingTheta, mWorkingPhi);
  ShowThetaPhi();
  CalculateTiltXYAngles(mWorkingTiltDirection, mWorkingRotationX, mWorkingRotationY);
  ShowRotations();
  // Makes OK apply the orientation even if the zone, the x axis and the rotations compare equal to
  // the old ones.
  mReorientOnAccept = 1;
}

// The tilt vector is found first, because the X and Y rotations are derived from it. The argument
// is not used, so voltageEdited() can call this with an empty string.
void TKCBEDPatternOptionsDialog::rotationEdited(QString) {
  mWorkingTheta = FieldValue(ui->rotationTheta);
  mWorkingPhi = FieldValue(ui->rotationPhi);
  CalculatePhiThetaTiltDirection(mWorkingTheta, mWorkingPhi, mWorkingTiltDirection);
  ShowTiltDirection();
  CalculateTiltXYAngles(mWorkingTiltDirection, mWorkingRotationX, mWorkingRotationY);
  ShowRotations();
  mReorientOnAccept = 1;
}

void TKCBEDPatternOptionsDialog::rotationXYEdited(QString) {
  const double rx = FieldValue(ui->rotationX), ry = FieldValue(ui->rotationY);
  mWorkingRotationX = rx;
  mWorkingRotationY = ry;
  CalculateXYTiltDirection(rx, ry, mWorkingTiltDirection);
  ShowTiltDirection();
  // With a single rotation theta is its size and phi follows from its sign: X = -3 alone gives
  // theta 3 and phi -90, Y = 3 alone gives theta 3 and phi 180.
  if (rx != 0 && ry == 0) {
    mWorkingTheta = std::fabs(rx);
    mWorkingPhi = rx > 0 ? 90 : -90;
  } else if (rx == 0 && ry != 0) {
    mWorkingTheta = std::fabs(ry);
    mWorkingPhi = ry > 0 ? 180 : 0;
  } else {
    // Also reached with both rotations at 0, where the tilt is zero and both angles come back as
    // 0.
    CalculateTiltPhiThetaAngles(mWorkingTiltDirection, mWorkingTheta, mWorkingPhi);
  }
  ShowThetaPhi();
  mReorientOnAccept = 1;
}

void TKCBEDPatternOptionsDialog::voltageEdited(QString) {
  // Only a usable voltage reaches the lattice: an emptied or zero field would
  // give an infinite wavelength.
  double v = 0;
  if (!ParseNumberField(ui->voltage, v) || !(v > 0)) return;
  // Written at once rather than on OK, because the tilt conversions read the wavelength from the
  // lattice.
  mLattice->mVoltage = static_cast<float>(v);
  mLattice->mWavelength = ElectronWavelength(mLattice->mVoltage);
  const TVector& t = mWorkingTiltDirection;
  // Without a tilt there is nothing to convert again. Otherwise the tilt length goes as 1 /
  // wavelength at fixed angles: going from 0.05 to 0.025 doubles it.
  if (std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z) < 1e-4) return;
  // The angles stay; the tilt they stand for changes with the wavelength.
  rotationEdited(QString());
}

// Besides storing the switch, this keeps the two options that depend on Kikuchi lines enabled only
// while the lines are drawn.
void TKCBEDPatternOptionsDialog::drawKikuchiLinesToggled(bool state) {
  mLattice->mDrawKikuchiLines = state;
  ui->includeHOLZLines->setEnabled(state);
  ui->indexKikuchiLines->setEnabled(state);
}

void TKCBEDPatternOptionsDialog::showDSpacingsToggled(bool state) {
  mLattice->mShowDSpacings = state;
  ui->dspacingRealUnits->setEnabled(state);
  ui->dspacingReciprocaUnits->setEnabled(state);
}

void TKCBEDPatternOptionsDialog::changeSpotColor(QColor c) {
  TakeColor(c, mNewSpotColor, mLattice->mSpotColorChanged);
}
void TKCBEDPatternOptionsDialog::changeLineColor(QColor c) {
  TakeColor(c, mNewLineColor, mLattice->mLineColorChanged);
}
void TKCBEDPatternOptionsDialog::changeTextColor(QColor c) {
  TakeColor(c, mNewTextColor, mLattice->mTextColorChanged);
}
void TKCBEDPatternOptionsDialog::changeCBEDLineColor(QColor c) {
  TakeColor(c, mNewCBEDLineColor, mLattice->mCBEDLineColorChanged);
}
void TKCBEDPatternOptionsDialog::changeWindowColor(QColor c) {
  TakeColor(c, mNewWindowColor, mLattice->mWindowColorChanged);
}

// Works on the lattice directly and repaints its owner, without waiting for OK.
void TKCBEDPatternOptionsDialog::resetZoneAxis() {
  TRecipLattice& l = *mLattice;
  ui->currentZone->setText(ZoneAxisText(mInitialZoneAxis));
  // Copied before the zone is set, since that call may choose another x axis.
  const TVector x = l.mXDirection;
  l.SetSpotPatternZoneAxis(l.mZoneAxis);
  // A reflection lies in the zone when its dot product with the axis is 0, as (1 0 0) does in [0 0
  // 1]. Only then can the former x axis be put back.
  if (static_cast<float>(l.mZoneAxis ^ x) == 0.0f) l.OrientSpotPattern(x);
  l.mRotationTheta = l.mRotationPhi = l.mRotationX = l.mRotationY = 0;
  RepaintOwner(l);
  mReorientOnAccept = 1;
}

// ---- OK

bool TKCBEDPatternOptionsDialog::collectInput() {
  TRecipLattice& l = *mLattice;
  // Read and check every field before anything is written.
  double zone[3], xaxis[3], theta, phi, rx, ry;
  QLineEdit* zoneFields[3] = {ui->zoneU, ui->zoneV, ui->zoneW};
  QLineEdit* xFields[3] = {ui->xaxisH, ui->xaxisK, ui->xaxisL};
  for (int i = 0; i < 3; ++i)
    if (!ReadNumberField(zoneFields[i], ui->label_3->text(), FieldRange::Any, zone[i])) return false;
  for (int i = 0; i < 3; ++i)
    if (!ReadNumberField(xFields[i], ui->label_4->text(), FieldRange::Any, xaxis[i])) return false;
  // A zero vector has no direction, so neither the zone nor the x axis may be one.
  if (zone[0] == 0 && zone[1] == 0 && zone[2] == 0) {
    PutMessage("The zone axis [uvw] must not be [0 0 0].");
    ui->zoneU->setFocus();
    return false;
  }
  if (xaxis[0] == 0 && xaxis[1] == 0 && xaxis[2] == 0) {
    PutMessage("The x-axis [hkl] must not be (0 0 0).");
    ui->xaxisH->setFocus();
    return false;
  }
  if (!ReadNumberField(ui->rotationTheta, ui->label_8->text(), FieldRange::Any, theta) ||
      !ReadNumberField(ui->rotationPhi, ui->label_18->text(), FieldRange::Any, phi) ||
      !ReadNumberField(ui->rotationX, "Rotation about X", FieldRange::Any, rx) ||
      !ReadNumberField(ui->rotationY, "Rotation about Y", FieldRange::Any, ry))
    return false;
  // The order matters: the values are taken out by index below, so a new entry in the middle
  // shifts those after it.
  ShownNumberField settings[] = {
      {ui->cameraLength, mShownCameraLength, ui->label_11, FieldRange::Positive, l.mCameraLength},
      {ui->voltage, mShownVoltage, ui->label_12, FieldRange::Positive, l.mVoltage},
      {ui->diskRadius, mShownDiskRadius, ui->label_13, FieldRange::Positive, l.mDiskRadiusReciprocal},
      {ui->maxExcitationError, mShownMaxExcitationError, ui->label_14, FieldRange::NotNegative,
       l.mMaxExcitationError},
      {ui->maxGVector, mShownMaxGVector, ui->label_15, FieldRange::Positive, l.mMaxGVector},
      {ui->minStructureFactor, mShownMinStructureFactor, ui->label_16, FieldRange::NotNegative,
       l.mMinStructureFactor},
  };
  if (!ReadShownFields(settings)) return false;

  // Kept from before the copying, to find out below what changed.
  const float oldGMax = l.mMaxGVector;
  const double oldRotationX = l.mRotationX, oldRotationY = l.mRotationY;
  const TVector oldZone = l.mZoneAxis, oldX = l.mXDirection;

  l.mZoneAxis.x = zone[0];
  l.mZoneAxis.y = zone[1];
  l.mZoneAxis.z = zone[2];
  l.mXDirection.x = xaxis[0];
  l.mXDirection.y = xaxis[1];
  l.mXDirection.z = xaxis[2];
  l.mRotationTheta = theta;
  l.mRotationPhi = phi;
  l.mRotationX = rx;
  l.mRotationY = ry;
  l.mCameraLength = static_cast<float>(settings[0].value);
  l.mVoltage = static_cast<float>(settings[1].value);
  l.mDiskRadiusReciprocal = static_cast<float>(settings[2].value);
  l.mMaxExcitationError = static_cast<float>(settings[3].value);
  // Capped at 8, so an entry of 10 is stored as 8. The comparison with the old limit uses the
  // capped value: typing 10 when it was already 8 recalculates nothing.
  l.mMaxGVector = std::min(static_cast<float>(settings[4].value), 8.0f);
  l.mMinStructureFactor = static_cast<float>(settings[5].value);

  l.mIndexDiffractionSpots = ui->indexDiffractionSpots->isChecked();
  l.mShowDSpacings = ui->showDSpacings->isChecked();
  l.mDSpacingReciprocalUnits = ui->dspacingReciprocaUnits->isChecked();
  l.mIndexHOLZLines = ui->indexHOLZLines->isChecked();
  l.mDrawKikuchiLines = ui->drawKikuchiLines->isChecked();
  l.mIncludeHOLZLines = ui->includeHOLZLines->isChecked();
  l.mIndexKikuchiLines = ui->indexKikuchiLines->isChecked();
  l.mGrayScale = ui->grayScale->isChecked();
  l.mDrawWhiteOnBlack = ui->drawWhiteOnBlack->isChecked();

  l.mSpotColor = mNewSpotColor;
  l.mLineColor = mNewLineColor;
  l.mTextColor = mNewTextColor;
  l.mWindowColor = mNewWindowColor;
  l.mCBEDLineColor = mNewCBEDLineColor;

  // Showing d-spacings forces the values on; otherwise the structure factor option decides.
  l.mShowValues = l.mShowDSpacings ? true : l.mIncludeStructureFactors;
  // Has to follow the voltage and come before the recalculation and the tilt conversion, so that
  // both work with the new wavelength.
  l.mWavelength = ElectronWavelength(l.mVoltage);
  if (!(l.mMaxGVector == oldGMax)) l.ReCalculate();

  if (mReorientOnAccept || l.mZoneAxis != oldZone || l.mXDirection != oldX || l.mRotationX != oldRotationX ||
      l.mRotationY != oldRotationY) {
    const TVector typedX = l.mXDirection;
    l.SetSpotPatternZoneAxis(l.mZoneAxis);
    // SetSpotPatternZoneAxis() may pick its own x axis, so the typed one is put back if it lies in
    // the zone. For the zone [0 0 1], (1 1 0) gives 0 and is used, while (1 0 1) gives 1 and is
    // not.
    if (static_cast<long>(l.mZoneAxis ^ typedX) == 0) l.OrientSpotPattern(typedX);
    // A zone typed without a reflection in it left the dialog no x axis: the
    // tilt is then measured from the pattern's own axes.
    TVector y = mWorkingZoneAxis * mWorkingXDirection, g = mWorkingXDirection;
    if (!l.mCrystal || !(l.mCrystal->LengthOfRecipVector(g) > 0) || !(l.mCrystal->LengthOfRecipVector(y) > 0)) {
      mWorkingZoneAxis = l.mZoneAxis;
      mWorkingXDirection = l.mXDirection;
    }
    // Uses the axes settled just above, so it has to come after the reorientation. The angles are
    // then worked out again from the stored tilt, which keeps the two in agreement.
    CalculatePhiThetaTiltDirection(l.mRotationTheta, l.mRotationPhi, l.mTiltDirection);
    l.CalculateThetaPhiFromTiltDirection(l.mTiltDirection, l.mRotationTheta, l.mRotationPhi);
    if (!mReorientOnAccept) l.mOrientationChanged = true;
  }
  return true;
}

void TKCBEDPatternOptionsDialog::accept() {
  if (!collectInput()) return;
  QDialog::accept();
}

// Runs the dialog modally and edits the lattice in place; true means that OK was pressed and the
// input accepted.
bool RunKCBEDPatternOptions(TRecipLattice& lattice, QWidget* parent) {
  TKCBEDPatternOptionsDialog dialog(&lattice, parent);
  return dialog.exec() == QDialog::Accepted;
}

/*
 * Edits the orientation, microscope values and display settings of a spot pattern directly on its
 * lattice. Loading fills the form from the lattice; accept reads all fields, refuses unusable
 * values before writing any, then stores the rest, recalculates if the g limit changed and finally
 * re-orients the pattern if the zone, x-axis or tilts changed. The zone, x-axis and rotation
 * fields depend on each other, so editing the zone clears the tilts. Resetting the zone works on
 * the lattice at once and leaves a flag that makes accept orient again.
 */
#include "diffraction/TSADPatternOptionsDialog.h"

#include <QColor>
#include <QLineEdit>
#include <cmath>

#include "app/ScreenFit.h"
#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "diffraction/PatternDialogFields.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/TRecipLattice.h"
#include "ui_TSADPatternOptionsDialog.h"

namespace {

QString General(double v) { return GeneralNumber(v, 6); }
// toFloat gives 0 for empty or unreadable text and reads "." as the decimal point in every locale.
// accept therefore has to reject 0 itself wherever a field cannot be 0.
float Read(const QLineEdit* field) { return field->text().toFloat(); }

}  // namespace

TSADPatternOptionsDialog::TSADPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent)
    : QDialog(parent), ui(new Ui::TSADPatternOptionsDialog), mLattice(lattice) {
  ui->setupUi(this);
  // Numbers are read with "." whatever the desktop's language.
  for (QLineEdit* field : {ui->zoneU, ui->zoneV, ui->zoneW, ui->xaxisH, ui->xaxisK, ui->xaxisL, ui->rotationX,
                           ui->rotationY, ui->cameraLength, ui->voltage, ui->diskRadius, ui->maxExcitationError,
                           ui->maxGVector, ui->minStructureFactor})
    SetNumberValidator(field, true);
  // The validators are in place before the fields are filled, and the fields are filled before
  // they are widened to their contents.
  initialize();
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
}

TSADPatternOptionsDialog::~TSADPatternOptionsDialog() { delete ui; }

void TSADPatternOptionsDialog::initialize() {
  TRecipLattice& l = *mLattice;
  mNewSpotColor = l.mSpotColor;
  mNewLineColor = l.mLineColor;
  mNewTextColor = l.mTextColor;
  mNewWindowColor = l.mWindowColor;
  // Kept for the label that resetZoneAxis writes. The lattice's own mZoneAxis is not assigned by
  // this dialog until accept, so until then both hold the same zone.
  mInitialZoneAxis = l.mZoneAxis;
  SetIntegerFields(ui->zoneU, ui->zoneV, ui->zoneW, l.mZoneAxis);
  ui->rotationX->setText(General(l.mRotationX));
  ui->rotationY->setText(General(l.mRotationY));
  SetIntegerFields(ui->xaxisH, ui->xaxisK, ui->xaxisL, l.mXDirection);
  ui->cameraLength->setText(General(l.mCameraLength));
  ui->voltage->setText(General(l.mVoltage));
  ui->diskRadius->setText(General(l.mDiskRadius));
  ui->maxExcitationError->setText(General(l.mMaxExcitationError));
  ui->maxGVector->setText(General(l.mMaxGVector));
  ui->minStructureFactor->setText(General(l.mMinStructureFactor));

  ui->indexDiffractionSpots->setChecked(l.mIndexDiffractionSpots);
  // Set before the check boxes whose toggles would write them into the lattice.
  const bool showD = l.mShowDSpacings, kikuchi = l.mDrawKikuchiLines;
  ui->showDSpacings->setChecked(showD);
  ui->drawKikuchiLines->setChecked(kikuchi);
  ShowDSpacingUnits(ui->dspacingRealUnits, ui->dspacingReciprocaUnits, l.mDSpacingReciprocalUnits, showD);
  ui->includeStructureFactors->setChecked(l.mIncludeStructureFactors);
  ShowKikuchiOptions(ui->includeHOLZLines, ui->indexKikuchiLines, l.mIncludeHOLZLines, l.mIndexKikuchiLines,
                     kikuchi);
  ui->doubleDiffraction->setChecked(l.mDoubleDiffraction);
  ui->grayScale->setChecked(l.mGrayScale);
  ui->drawWhiteOnBlack->setChecked(l.mDrawWhiteOnBlack);
  ui->lockCameraLength->setChecked(l.mLockCameraLength);
  ui->lockDiskRadius->setChecked(l.mLockDiskRadius);

  ui->spotColor->setColor(mNewSpotColor);
  ui->lineColor->setColor(mNewLineColor);
  ui->textColor->setColor(mNewTextColor);
  ui->windowColor->setColor(mNewWindowColor);
  // textEdited fires for typing but not for setText, so loading the zone here does not wipe the
  // rotations loaded next to it, while a zone typed by the user does.
  for (QLineEdit* zone : {ui->zoneU, ui->zoneV, ui->zoneW})
    connect(zone, &QLineEdit::textEdited, this, &TSADPatternOptionsDialog::zoneAxisEdited, Qt::UniqueConnection);
  connect(ui->spotColor, &TColorButton::modified, this, &TSADPatternOptionsDialog::changeSpotColor,
          Qt::UniqueConnection);
  connect(ui->lineColor, &TColorButton::modified, this, &TSADPatternOptionsDialog::changeLineColor,
          Qt::UniqueConnection);
  connect(ui->textColor, &TColorButton::modified, this, &TSADPatternOptionsDialog::changeTextColor,
          Qt::UniqueConnection);
  connect(ui->windowColor, &TColorButton::modified, this, &TSADPatternOptionsDialog::changeWindowColor,
          Qt::UniqueConnection);

  // The label shows the zone the lattice reports for its present orientation, which is asked for
  // separately from the stored zone in the edit fields.
  TVector current;
  l.GetCurrentZoneAxis(current);
  ui->currentZone->setText(ZoneAxisText(current));
  // A freshly loaded form has nothing pending; from here only resetZoneAxis sets the flag.
  mReorientOnAccept = false;
}

// Proposes an x-axis for the zone in the fields by asking the lattice for the shortest g-vector in
// it. Only the form changes; the lattice's x direction waits for accept. The components are cut to
// whole numbers, and g starts as 0 0 0, which accept treats as no direction.
void TSADPatternOptionsDialog::zoneAxisChanged(QString) {
  const TVector zone(Read(ui->zoneU), Read(ui->zoneV), Read(ui->zoneW), 0);
  TVector g(0, 0, 0, 0);
  mLattice->FindShortestGVectorInZone(zone, g);
  ui->xaxisH->setText(QString::asprintf("%d", int(g.x)));
  ui->xaxisK->setText(QString::asprintf("%d", int(g.y)));
  ui->xaxisL->setText(QString::asprintf("%d", int(g.z)));
}

// The tilts were given relative to the previous zone, so a newly typed zone starts untilted.
void TSADPatternOptionsDialog::zoneAxisEdited(QString const&) {
  ui->rotationX->setText(QStringLiteral("0.00"));
  ui->rotationY->setText(QStringLiteral("0.00"));
}

// Writes to the lattice at once, and keeps the two dependent boxes usable only while Kikuchi lines
// are on. Their own states are stored by accept.
void TSADPatternOptionsDialog::drawKikuchiLinesToggled(bool state) {
  mLattice->mDrawKikuchiLines = state;
  ui->includeHOLZLines->setEnabled(state);
  ui->indexKikuchiLines->setEnabled(state);
}

void TSADPatternOptionsDialog::showDSpacingsToggled(bool state) {
  mLattice->mShowDSpacings = state;
  ui->dspacingRealUnits->setEnabled(state);
  ui->dspacingReciprocaUnits->setEnabled(state);
}

void TSADPatternOptionsDialog::changeSpotColor(QColor c) { ConvertQColorToRGBColor(&c, &mNewSpotColor); }
void TSADPatternOptionsDialog::changeLineColor(QColor c) { ConvertQColorToRGBColor(&c, &mNewLineColor); }
void TSADPatternOptionsDialog::changeTextColor(QColor c) { ConvertQColorToRGBColor(&c, &mNewTextColor); }
void TSADPatternOptionsDialog::changeWindowColor(QColor c) { ConvertQColorToRGBColor(&c, &mNewWindowColor); }

// Puts the pattern back on its stored zone without tilts, immediately and not only in the form.
void TSADPatternOptionsDialog::resetZoneAxis() {
  TRecipLattice& l = *mLattice;
  ui->currentZone->setText(ZoneAxisText(mInitialZoneAxis));
  // Copied before the zone is set, so the steps below use the earlier x direction whatever that
  // call does to mXDirection.
  const TVector x = l.mXDirection;
  l.SetSpotPatternZoneAxis(l.mZoneAxis);
  // A reflection lies in the zone when this sum is 0. For zone [0 0 1], x-axis 2 0 0 gives 0 and
  // is used; 1 0 1 gives 1, so the orientation chosen by SetSpotPatternZoneAxis stays.
  const float dot = float(l.mZoneAxis.x * x.x + l.mZoneAxis.y * x.y + l.mZoneAxis.z * x.z);
  if (dot == 0 && (x.x != 0 || x.y != 0 || x.z != 0)) l.OrientSpotPattern(x);
  ui->rotationX->setText(QStringLiteral("0.00"));
  ui->rotationY->setText(QStringLiteral("0.00"));
  l.mRotationX = l.mRotationY = 0;
  // The lattice may have no window, so the repaint is conditional.
  if (l.window) l.window->update();
  // The tilts are now 0 in both the lattice and the form, so accept's comparisons could find no
  // difference; the flag makes it orient the pattern anyway.
  mReorientOnAccept = true;
}

void TSADPatternOptionsDialog::accept() {
  TRecipLattice& l = *mLattice;
  // The form has no field for the fourth component, so the lattice's own is carried over.
  const TVector zone(Read(ui->zoneU), Read(ui->zoneV), Read(ui->zoneW), l.mZoneAxis.t);
  const TVector xAxis(Read(ui->xaxisH), Read(ui->xaxisK), Read(ui->xaxisL), l.mXDirection.t);
  const float rotationX = Read(ui->rotationX), rotationY = Read(ui->rotationY);
  const float cameraLength = Read(ui->cameraLength), voltage = Read(ui->voltage);
  const float diskRadius = Read(ui->diskRadius), maxError = Read(ui->maxExcitationError);
  // An entry of 12 becomes 8 here. Negative entries and NaN pass through the minimum and are
  // refused by the check below.
  const float gMax = std::min(Read(ui->maxGVector), 8.0f), minV = Read(ui->minStructureFactor);
  // An emptied field reads as 0: such a pattern has no wavelength, no
  // direction or no scale, so nothing is written.
  if (!(voltage > 0) || !std::isfinite(voltage)) {
    PutMessage(QStringLiteral("Enter a microscope voltage above 0 kV."));
    return;
  }
  if (zone.x == 0 && zone.y == 0 && zone.z == 0) {
    PutMessage(QStringLiteral("Enter a zone axis other than [0 0 0]."));
    return;
  }
  if (!(cameraLength > 0) || !std::isfinite(cameraLength)) {
    PutMessage(QStringLiteral("Enter a camera length above 0."));
    return;
  }
  if (!(gMax > 0)) {
    PutMessage(QStringLiteral("Enter a maximum g-vector above 0."));
    return;
  }

  // The old values are saved before the lattice is overwritten, because the later comparisons
  // decide whether to recalculate and re-orient.
  const float oldGMax = l.mMaxGVector;
  const double oldRotationX = l.mRotationX, oldRotationY = l.mRotationY;
  const TVector oldZone = l.mZoneAxis, oldX = l.mXDirection;
  l.mZoneAxis = zone;
  l.mXDirection = xAxis;
  l.mRotationX = rotationX;
  l.mRotationY = rotationY;
  l.mCameraLength = cameraLength;
  l.mVoltage = voltage;
  l.mDiskRadius = diskRadius;
  l.mMaxExcitationError = maxError;
  l.mMaxGVector = gMax;
  l.mMinStructureFactor = minV;
  l.mIndexDiffractionSpots = ui->indexDiffractionSpots->isChecked();
  l.mShowDSpacings = ui->showDSpacings->isChecked();
  l.mIncludeStructureFactors = ui->includeStructureFactors->isChecked();
  l.mDSpacingReciprocalUnits = ui->dspacingReciprocaUnits->isChecked();
  l.mDrawKikuchiLines = ui->drawKikuchiLines->isChecked();
  l.mIncludeHOLZLines = ui->includeHOLZLines->isChecked();
  l.mIndexKikuchiLines = ui->indexKikuchiLines->isChecked();
  l.mDoubleDiffraction = ui->doubleDiffraction->isChecked();
  l.mGrayScale = ui->grayScale->isChecked();
  l.mDrawWhiteOnBlack = ui->drawWhiteOnBlack->isChecked();
  l.mLockCameraLength = ui->lockCameraLength->isChecked();
  l.mLockDiskRadius = ui->lockDiskRadius->isChecked();

  TakeChosenColor(mNewSpotColor, l.mSpotColor, l.mSpotColorChanged);
  TakeChosenColor(mNewLineColor, l.mLineColor, l.mLineColorChanged);
  TakeChosenColor(mNewTextColor, l.mTextColor, l.mTextColorChanged);
  l.mWindowColor = mNewWindowColor;
  // This must follow the chosen colours, because it replaces them: white spots and text on a black
  // window. The line colour stays as chosen.
  if (l.mDrawWhiteOnBlack) {
    l.mSpotColor = RGBwhite;
    l.mSpotColorChanged = true;
    l.mWindowColor = RGBblack;
    l.mWindowColorChanged = true;
    l.mTextColor = RGBwhite;
    l.mTextColorChanged = true;
  }
  l.mShowValues = l.mShowDSpacings ? true : l.mIncludeStructureFactors;
  // The voltage check above guarantees a positive, finite argument.
  l.mWavelength = ElectronWavelength(l.mVoltage);
  l.mOrientationChanged = true;
  // Comes before the orientation below, so that the pattern is oriented with the new g limit
  // already applied.
  if (l.mMaxGVector != oldGMax) l.ReCalculate();

  // The old tilts are narrowed to float because the fields are read as float; a double 1.1 and a
  // float 1.1 would otherwise count as a change.
  if (mReorientOnAccept || l.mZoneAxis != oldZone || l.mXDirection != oldX || l.mRotationX != float(oldRotationX) ||
      l.mRotationY != float(oldRotationY)) {
    const TVector typed = l.mXDirection;
    l.SetSpotPatternZoneAxis(l.mZoneAxis);
    // For zone [1 1 0] and x-axis 1 -1 0 the sum is 1 - 1 + 0 = 0, so the typed axis is used. An
    // axis outside the zone is not used to orient the pattern.
    const int dot = int(l.mZoneAxis.x * typed.x + l.mZoneAxis.y * typed.y + l.mZoneAxis.z * typed.z);
    // A typed x-axis of 0 0 0 has no direction: the zone's shortest reflection stays.
    if (dot == 0 && (typed.x != 0 || typed.y != 0 || typed.z != 0)) l.OrientSpotPattern(typed);
    // The tilts start from the untilted zone set above. Rotations about different axes do not
    // commute, so swapping X and Y would give another orientation.
    if (l.mRotationX != 0) l.Rotate(l.mRotationX, kRotXAxis);
    if (l.mRotationY != 0) l.Rotate(l.mRotationY, kRotYAxis);
  }
  QDialog::accept();
}

// Returns true only when the dialog was accepted. After false, changes made by the immediate
// controls may still be in the lattice.
bool RunSADPatternOptions(TRecipLattice& lattice, QWidget* parent) {
  TSADPatternOptionsDialog dialog(&lattice, parent);
  return dialog.exec() == QDialog::Accepted;
}

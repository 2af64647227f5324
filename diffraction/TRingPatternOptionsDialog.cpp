/*
 * Edits the display settings of a ring pattern directly on the lattice it is given. Loading copies
 * the lattice's settings into the form, the slots keep dependent buttons in step and hold chosen
 * colours in the dialog, and accept checks the number fields before copying everything back. The
 * partial-rings and d-spacing toggles are the exception: they write to the lattice at once, and
 * Cancel does not undo them. The lattice is not owned and must outlive the dialog.
 */
#include "diffraction/TRingPatternOptionsDialog.h"

#include <algorithm>
#include <cmath>

#include "app/ScreenFit.h"
#include "app/TColorButton.h"
#include "core/Colors.h"
#include "diffraction/PatternDialogFields.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/TRecipLattice.h"
#include "ui_TRingPatternOptionsDialog.h"

TRingPatternOptionsDialog::TRingPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent)
    : QDialog(parent), ui(new Ui::TRingPatternOptionsDialog), mLattice(lattice) {
  ui->setupUi(this);
  SetNumberValidator(ui->maxGVector);
  SetNumberValidator(ui->minStructureFactor);
  // The fields need their values before they can be widened to them, and the form is fitted to the
  // screen last because widening can change its size.
  initialize();
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
}

TRingPatternOptionsDialog::~TRingPatternOptionsDialog() { delete ui; }

void TRingPatternOptionsDialog::initialize() {
  TRecipLattice& l = *mLattice;
  mNewLineColor = l.mLineColor;
  mNewTextColor = l.mTextColor;
  mNewWindowColor = l.mWindowColor;

  // The shown text is kept as well as set: a limit of 1.23456 appears as 1.235, and accept passes
  // this text along so that an untouched field does not turn the limit into 1.235.
  mShownMaxGVector = QString::asprintf("%.3f", double(l.mMaxGVector));
  mShownMinStructureFactor = QString::asprintf("%.2f", double(l.mMinStructureFactor));
  ui->maxGVector->setText(mShownMaxGVector);
  ui->minStructureFactor->setText(mShownMinStructureFactor);

  ui->indexDiffractionSpots->setChecked(l.mIndexDiffractionSpots);
  ui->showDSpacings->setChecked(l.mShowDSpacings);
  ui->drawCenterSpot->setChecked(l.mDrawCenterSpot);
  ShowDSpacingUnits(ui->dspacingRealUnits, ui->dspacingReciprocaUnits, l.mDSpacingReciprocalUnits, l.mShowDSpacings);
  ui->grayScale->setChecked(l.mGrayScale);
  ui->drawWhiteOnBlack->setChecked(l.mDrawWhiteOnBlack);
  ui->drawPartialRings->setChecked(l.mDrawPartialRings);

  ui->drawRightSideCircles->setChecked(l.mDrawRightSideCircles);
  ui->drawLeftSideCircles->setChecked(!l.mDrawRightSideCircles);
  ui->drawArcs->setChecked(l.mDrawArcs);
  ui->drawSemiCircles->setChecked(!l.mDrawArcs);
  // The partial-rings toggle ran while the ring type was not loaded yet: settle
  // the enabled states from the lattice.
  ui->drawArcs->setEnabled(l.mDrawPartialRings);
  ui->drawSemiCircles->setEnabled(l.mDrawPartialRings);
  // The side choice belongs to semicircles. With partial rings on and arcs chosen both side
  // buttons are disabled; with partial rings on and arcs not chosen both are enabled.
  ui->drawRightSideCircles->setEnabled(l.mDrawPartialRings && !l.mDrawArcs);
  ui->drawLeftSideCircles->setEnabled(l.mDrawPartialRings && !l.mDrawArcs);

  ui->lineColor->setColor(mNewLineColor);
  ui->textColor->setColor(mNewTextColor);
  ui->windowColor->setColor(mNewWindowColor);
  // initialize is public and may run again; the unique connections keep a second run from calling
  // each colour slot twice per change.
  connect(ui->lineColor, &TColorButton::modified, this, &TRingPatternOptionsDialog::changeLineColor,
          Qt::UniqueConnection);
  connect(ui->textColor, &TColorButton::modified, this, &TRingPatternOptionsDialog::changeTextColor,
          Qt::UniqueConnection);
  connect(ui->windowColor, &TColorButton::modified, this, &TRingPatternOptionsDialog::changeWindowColor,
          Qt::UniqueConnection);
}

// The colour slots fill only the dialog's copies, which reach the lattice in accept, so Cancel
// leaves the old colours in place.
void TRingPatternOptionsDialog::changeLineColor(QColor color) { ConvertQColorToRGBColor(&color, &mNewLineColor); }
void TRingPatternOptionsDialog::changeTextColor(QColor color) { ConvertQColorToRGBColor(&color, &mNewTextColor); }
void TRingPatternOptionsDialog::changeWindowColor(QColor color) {
  ConvertQColorToRGBColor(&color, &mNewWindowColor);
}

void TRingPatternOptionsDialog::drawPartialCirclesToggled(bool on) {
  mLattice->mDrawPartialRings = on;
  ui->drawArcs->setEnabled(on);
  ui->drawSemiCircles->setEnabled(on);
  // Turning partial rings back on must not enable the side buttons while arcs are selected, so the
  // semicircle button has a say too.
  const bool sides = on && ui->drawSemiCircles->isChecked();
  ui->drawRightSideCircles->setEnabled(sides);
  ui->drawLeftSideCircles->setEnabled(sides);
}

void TRingPatternOptionsDialog::showDSpacingsToggled(bool on) {
  mLattice->mShowDSpacings = on;
  ui->dspacingRealUnits->setEnabled(on);
  ui->dspacingReciprocaUnits->setEnabled(on);
}

// Partial rings need no test here, because this button is itself disabled while they are off and
// cannot be clicked then.
void TRingPatternOptionsDialog::drawSemiCirclesClicked() {
  ui->drawRightSideCircles->setEnabled(true);
  ui->drawLeftSideCircles->setEnabled(true);
}

void TRingPatternOptionsDialog::drawArcsClicked() {
  ui->drawRightSideCircles->setEnabled(false);
  ui->drawLeftSideCircles->setEnabled(false);
}

void TRingPatternOptionsDialog::accept() {
  TRecipLattice& l = *mLattice;
  // Everything is read before anything is written: a refused field leaves the
  // lattice as it was and the dialog open.
  ShownNumberField fields[] = {
      {ui->maxGVector, mShownMaxGVector, ui->label_15, FieldRange::Positive, l.mMaxGVector},
      {ui->minStructureFactor, mShownMinStructureFactor, ui->label_16, FieldRange::NotNegative,
       l.mMinStructureFactor},
  };
  if (!ReadShownFields(fields)) return;
  const double gMax = fields[0].value, minFactor = fields[1].value;

  const float oldGMax = l.mMaxGVector;
  // The limit is capped at 8: an entry of 12 stores 8, and if the old limit was 8 too, the
  // comparison further down sees no change and skips the recalculation.
  l.mMaxGVector = std::min(static_cast<float>(gMax), 8.0f);
  l.mMinStructureFactor = static_cast<float>(minFactor);
  l.mIndexDiffractionSpots = ui->indexDiffractionSpots->isChecked();
  l.mShowDSpacings = ui->showDSpacings->isChecked();
  l.mDSpacingReciprocalUnits = ui->dspacingReciprocaUnits->isChecked();
  l.mDrawPartialRings = ui->drawPartialRings->isChecked();
  l.mDrawCenterSpot = ui->drawCenterSpot->isChecked();
  l.mDrawArcs = ui->drawArcs->isChecked();
  l.mDrawRightSideCircles = ui->drawRightSideCircles->isChecked();
  l.mGrayScale = ui->grayScale->isChecked();
  l.mDrawWhiteOnBlack = ui->drawWhiteOnBlack->isChecked();
  l.mLineColor = mNewLineColor;
  l.mTextColor = mNewTextColor;
  l.mWindowColor = mNewWindowColor;
  // Values are shown whenever d-spacings are; otherwise the structure-factor setting, which this
  // dialog does not offer, decides.
  l.mShowValues = l.mShowDSpacings ? true : l.mIncludeStructureFactors;
  // A lattice without a usable voltage keeps its wavelength rather than an infinite one.
  if (l.mVoltage > 0 && std::isfinite(l.mVoltage)) l.mWavelength = ElectronWavelength(l.mVoltage);
  l.mOrientationChanged = true;
  // Only a changed g limit triggers the recalculation; the other settings are stored without it.
  if (!(l.mMaxGVector == oldGMax)) l.ReCalculate();
  QDialog::accept();
}

// Runs modally and returns true only after accept has written the settings. A refused number keeps
// the dialog open, so the call does not return at that point.
bool RunRingPatternOptions(TRecipLattice& lattice, QWidget* parent) {
  TRingPatternOptionsDialog dialog(&lattice, parent);
  return dialog.exec() == QDialog::Accepted;
}

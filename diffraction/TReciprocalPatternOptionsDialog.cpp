/*
 * Shows a lattice's pattern options in a modal dialog and writes the choices back when it is
 * accepted. Opening it copies the lattice's values into the widgets and remembers the numbers as
 * shown, so that accepting can tell edited fields from untouched ones. Colours wait in the
 * dialog's own copies until then. Accepting checks the number fields first, stores everything, and
 * recalculates the lattice only if g-max changed. The lattice is borrowed, so it must outlive the
 * dialog.
 */
#include "diffraction/TReciprocalPatternOptionsDialog.h"

#include <QCheckBox>
#include <cmath>

#include "app/ScreenFit.h"
#include "app/TColorButton.h"
#include "core/Colors.h"
#include "diffraction/PatternDialogFields.h"
#include "diffraction/PatternDialogs.h"
#include "diffraction/TRecipLattice.h"
#include "ui_TReciprocalPatternOptionsDialog.h"

TReciprocalPatternOptionsDialog::TReciprocalPatternOptionsDialog(TRecipLattice* lattice, QWidget* parent)
    : QDialog(parent), ui(new Ui::TReciprocalPatternOptionsDialog), mLattice(lattice) {
  // setupUi creates the widgets, so nothing may use the ui pointers before it. initialize then
  // fills them ahead of the two layout calls, which therefore see the lattice's real values.
  ui->setupUi(this);
  for (QLineEdit* edit : {ui->diskRadius, ui->maxExcitationError, ui->maxGVector, ui->minStructureFactor})
    SetNumberValidator(edit);
  initialize();
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
}

// Frees only the struct of widget pointers; the widgets are children of the dialog and Qt destroys
// them with it.
TReciprocalPatternOptionsDialog::~TReciprocalPatternOptionsDialog() { delete ui; }

void TReciprocalPatternOptionsDialog::initialize() {
  TRecipLattice& l = *mLattice;
  mNewSpotColor = l.mSpotColor;
  mNewLineColor = l.mLineColor;
  mNewTextColor = l.mTextColor;
  // Derived for display only: a radius of 0.1 with camera length 100 shows 0.001. accept does not
  // read this field back.
  const float r = l.mDiskRadiusReciprocal / l.mCameraLength;

  // The disc radius is a fraction of 1/A: shown with its digits, not rounded to
  // an integer (which showed the default 0.1 as 0 and stored 0 on a plain OK).
  ShowNumberField(ui->diskRadius, mShownDiskRadius, l.mDiskRadiusReciprocal);
  ui->diskRadius2->setText(GeneralNumber(r, 3));
  // Each mShown member is handed to accept's field list with the same widget, so the pairs must
  // match in both places.
  ShowNumberField(ui->maxExcitationError, mShownMaxExcitationError, l.mMaxExcitationError);
  ShowNumberField(ui->maxGVector, mShownMaxGVector, l.mMaxGVector);
  ShowNumberField(ui->minStructureFactor, mShownMinStructureFactor, l.mMinStructureFactor);

  ui->indexDiffractionSpots->setChecked(l.mIndexDiffractionSpots);
  ui->showDSpacings->setChecked(l.mShowDSpacings);
  ui->includeStructureFactors->setChecked(l.mIncludeStructureFactors);

  ShowDSpacingUnits(ui->dspacingRealUnits, ui->dspacingReciprocaUnits, l.mDSpacingReciprocalUnits, l.mShowDSpacings);

  ui->drawKikuchiLines->setChecked(l.mDrawKikuchiLines);
  ShowKikuchiOptions(ui->includeHOLZLines, ui->indexKikuchiLines, l.mIncludeHOLZLines, l.mIndexKikuchiLines,
                     l.mDrawKikuchiLines);

  // Looked up by object name, so a form without this check box still works and the lattice keeps
  // its setting.
  if (auto* lock = findChild<QCheckBox*>("lockCameraLength")) lock->setChecked(l.mLockCameraLength);
  ui->lockDiskRadius->setChecked(l.mLockDiskRadius);

  ui->spotColor->setColor(mNewSpotColor);
  ui->lineColor->setColor(mNewLineColor);
  ui->textColor->setColor(mNewTextColor);
  // UniqueConnection keeps a repeated initialize from connecting a slot twice, which would run it
  // twice for each change.
  connect(ui->spotColor, &TColorButton::modified, this, &TReciprocalPatternOptionsDialog::changeSpotColor,
          Qt::UniqueConnection);
  connect(ui->lineColor, &TColorButton::modified, this, &TReciprocalPatternOptionsDialog::changeLineColor,
          Qt::UniqueConnection);
  connect(ui->textColor, &TColorButton::modified, this, &TReciprocalPatternOptionsDialog::changeTextColor,
          Qt::UniqueConnection);
}

// Like the other two colour slots, this changes only the dialog's copy, so cancelling leaves the
// lattice's colour alone.
void TReciprocalPatternOptionsDialog::changeLineColor(QColor color) {
  ConvertQColorToRGBColor(&color, &mNewLineColor);
}
void TReciprocalPatternOptionsDialog::changeTextColor(QColor color) {
  ConvertQColorToRGBColor(&color, &mNewTextColor);
}
void TReciprocalPatternOptionsDialog::changeSpotColor(QColor color) {
  ConvertQColorToRGBColor(&color, &mNewSpotColor);
}

// This flag reaches the lattice while the dialog is still open, and accept stores the check box
// state again. The two dependent boxes are only disabled, so they keep their ticks for when the
// lines are switched back on.
void TReciprocalPatternOptionsDialog::drawKikuchiLinesToggled(bool on) {
  mLattice->mDrawKikuchiLines = on;
  ui->includeHOLZLines->setEnabled(on);
  ui->indexKikuchiLines->setEnabled(on);
}

void TReciprocalPatternOptionsDialog::showDSpacingsToggled(bool on) {
  mLattice->mShowDSpacings = on;
  ui->dspacingRealUnits->setEnabled(on);
  ui->dspacingReciprocaUnits->setEnabled(on);
}

void TReciprocalPatternOptionsDialog::accept() {
  TRecipLattice& l = *mLattice;
  // Everything is read before anything is written: a refused field leaves the
  // lattice as it was and the dialog open. An unedited field keeps its value.
  ShownNumberField fields[] = {
      {ui->diskRadius, mShownDiskRadius, ui->label_13, FieldRange::Positive, l.mDiskRadiusReciprocal},
      {ui->maxExcitationError, mShownMaxExcitationError, ui->label_14, FieldRange::NotNegative,
       l.mMaxExcitationError},
      {ui->maxGVector, mShownMaxGVector, ui->label_15, FieldRange::Positive, l.mMaxGVector},
      {ui->minStructureFactor, mShownMinStructureFactor, ui->label_16, FieldRange::NotNegative,
       l.mMinStructureFactor},
  };
  // Returning before QDialog::accept is what keeps the dialog open after a refused field.
  if (!ReadShownFields(fields)) return;

  // Saved before the field overwrites it, for the comparison that decides on recalculation.
  const float oldGMax = l.mMaxGVector;
  if (fields[0].edited()) {
    // The disc keeps its angular size in proportion; a ratio that is not defined
    // (no old radius) leaves the angle alone.
    const float d = static_cast<float>(fields[0].value);
    // Must use the old reciprocal radius, so it runs before that is replaced: going from 0.1 to
    // 0.2 turns an angle of 0.5 into 1.0. An old radius of 0 gives infinity or NaN, which the
    // isfinite test rejects.
    const float scaled = d / l.mDiskRadiusReciprocal * l.mDiskRadius;
    if (std::isfinite(scaled)) l.mDiskRadius = scaled;
    l.mDiskRadiusReciprocal = d;
  }
  if (fields[1].edited()) l.mMaxExcitationError = static_cast<float>(fields[1].value);
  if (fields[2].edited()) l.mMaxGVector = static_cast<float>(fields[2].value);
  if (fields[3].edited()) l.mMinStructureFactor = static_cast<float>(fields[3].value);

  l.mIndexDiffractionSpots = ui->indexDiffractionSpots->isChecked();
  l.mShowDSpacings = ui->showDSpacings->isChecked();
  l.mIncludeStructureFactors = ui->includeStructureFactors->isChecked();
  l.mDSpacingReciprocalUnits = ui->dspacingReciprocaUnits->isChecked();
  l.mDrawKikuchiLines = ui->drawKikuchiLines->isChecked();
  l.mIncludeHOLZLines = ui->includeHOLZLines->isChecked();
  l.mIndexKikuchiLines = ui->indexKikuchiLines->isChecked();
  if (auto* lock = findChild<QCheckBox*>("lockCameraLength")) l.mLockCameraLength = lock->isChecked();
  l.mLockDiskRadius = ui->lockDiskRadius->isChecked();

  TakeChosenColor(mNewSpotColor, l.mSpotColor, l.mSpotColorChanged);
  TakeChosenColor(mNewLineColor, l.mLineColor, l.mLineColorChanged);
  TakeChosenColor(mNewTextColor, l.mTextColor, l.mTextColorChanged);
  // True when either d-spacings or structure factors are shown. It must follow the two assignments
  // it reads.
  l.mShowValues = l.mShowDSpacings ? true : l.mIncludeStructureFactors;
  // The reflection table is computed for one g-max, so only that change needs new reflections.
  // This runs after all options are stored, so the recalculation sees the new settings, and before
  // exec returns to the caller.
  if (!(l.mMaxGVector == oldGMax)) l.ReCalculate();
  QDialog::accept();
}

// Blocks until the dialog closes and returns true only if it was accepted. An empty title keeps
// the one from the form.
bool RunReciprocalPatternOptions(TRecipLattice& lattice, QWidget* parent, const QString& title) {
  TReciprocalPatternOptionsDialog dialog(&lattice, parent);
  if (!title.isEmpty()) dialog.setWindowTitle(title);
  return dialog.exec() == QDialog::Accepted;
}

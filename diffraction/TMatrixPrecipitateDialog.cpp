/*
 * Fills a form from a matrix/precipitate pattern, tracks the user's edits and writes the form back
 * on OK. The work runs over four slots, 0 for the matrix and 1 to 3 for the precipitates, and
 * small accessors turn a slot into its field, crystal or colour. mModified tells the caller that
 * the orientations must be computed again, which the dialog leaves to it. Colours stay in the
 * dialog until accept hands them to ConfigureLattice, which also creates a missing reciprocal
 * lattice. The common settings must be in the pattern before that call, since it reads them there.
 */
#include "diffraction/TMatrixPrecipitateDialog.h"

#include <QColor>
#include <QLineEdit>
#include <cmath>

#include "app/ScreenFit.h"
#include "app/TColorButton.h"
#include "core/Colors.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "diffraction/CrystalLatticeInstall.h"
#include "diffraction/TRecipLattice.h"
#include "ui_TMatrixPrecipitateDialog.h"

namespace {

const char* const kNoCrystalWindow = "Open a crystal window to choose the matrix and precipitate crystals";

// Six significant digits without trailing zeros: 150.0 shows as 150 and 0.025 stays 0.025.
QString Number(double x) { return QString::number(x, 'g', 6); }

// Whole numbers in base 10; anything else reads as 0.
double IndexValue(const QLineEdit* field) {
  // toInt refuses a fraction, so 1.5 gives 0 and not 1. Whole indices let accept compare a sum of
  // products with exactly 0.
  bool ok = false;
  const int v = field->text().trimmed().toInt(&ok, 10);
  return ok ? double(v) : 0.0;
}

double FloatValue(const QLineEdit* field) {
  bool ok = false;
  const double v = field->text().trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

RGBColorF FromQColor(const QColor& c) {
  RGBColorF out;
  ConvertQColorToRGBColor(&c, &out);
  return out;
}

}  // namespace

TMatrixPrecipitateDialog::TMatrixPrecipitateDialog(TMatrixPrecipitateDiffractionPattern* pattern, QWidget* parent)
    : QDialog(parent), mForm(new Ui::TMatrixPrecipitateDialog), mPattern(pattern) {
  // setupUi must come first because initialize fills the widgets it creates.
  mForm->setupUi(this);
  initialize();
  WidenFieldsToTheirValues(this);
  FitDialogFormToScreen(this);
}

// The form object is not a QObject and has no parent to free it; the widgets it points to are
// children of the dialog and go with it.
TMatrixPrecipitateDialog::~TMatrixPrecipitateDialog() { delete mForm; }

// Builds object names and looks them up: row 1 with matrix true gives matrixTwoH to matrixTwoW.
// The names must match the form exactly, since a renamed widget shows up only at run time, as a
// null entry. initialize and accept rely on the order h, k, l, u, v, w.
QList<QLineEdit*> TMatrixPrecipitateDialog::IndexFields(int row, bool matrix) const {
  static const char* const words[3] = {"One", "Two", "Three"};
  QList<QLineEdit*> fields;
  for (const char* c : {"H", "K", "L", "U", "V", "W"})
    fields << findChild<QLineEdit*>(QString(matrix ? "matrix" : "precipitate") + words[row] + c);
  return fields;
}

// Slot 0 is the matrix, so the precipitate of relation row r has its rotation at r + 1.
QLineEdit* TMatrixPrecipitateDialog::RotationField(int i) const {
  static const char* const names[4] = {"matrixOneRotation", "precipitateOneRotation", "precipitateTwoRotation",
                                       "precipitateThreeRotation"};
  return findChild<QLineEdit*>(names[i]);
}

// Returns a reference so that callers can set the pointer. After initialize it is the pattern's
// own copy, after accept the crystal of the chosen window.
TCrystal*& TMatrixPrecipitateDialog::DialogCrystal(int i) {
  switch (i) {
    case 1: return mPrecipitate1Crystal;
    case 2: return mPrecipitate2Crystal;
    case 3: return mPrecipitate3Crystal;
    default: return mMatrixCrystal;
  }
}

RGBColorF& TMatrixPrecipitateDialog::ColourAt(int i) {
  switch (i) {
    case 1: return mPrecipitate1Color;
    case 2: return mPrecipitate2Color;
    case 3: return mPrecipitate3Color;
    default: return mMatrixColor;
  }
}

void TMatrixPrecipitateDialog::initialize() {
  QComboBox* pickers[4] = {mForm->chooseMatrix, mForm->choosePrecipitate1, mForm->choosePrecipitate2,
                           mForm->choosePrecipitate3};
  // This extra first entry shifts these two pickers by one against mCrystalWindows: window 0 is
  // their index 1. The matrix and the first precipitate have no such entry because accept requires
  // them. It has to be added before the titles.
  mForm->choosePrecipitate2->addItem("None");
  mForm->choosePrecipitate3->addItem("None");
  mModified = false;
  for (int i = 0; i < 4; ++i) DialogCrystal(i) = nullptr;
  mCrystalWindows = OpenCrystalWindows();
  for (const TCrystalWindowEntry& e : mCrystalWindows)
    for (QComboBox* picker : pickers) picker->addItem(e.title);
  mForm->chooseMatrix->setCurrentIndex(0);
  // With two or more windows the second is offered as the precipitate; with one, matrix and
  // precipitate start as the same crystal.
  mForm->choosePrecipitate1->setCurrentIndex(mCrystalWindows.size() >= 2 ? 1 : 0);
  mForm->showMatrix->setChecked(true);
  mForm->showPrecipitateOne->setChecked(true);

  for (int i = 0; i < 4; ++i) {
    TCrystal* crystal = mPattern->CrystalAt(i);
    if (!crystal) continue;
    const QString name = QString::fromLatin1(crystal->name);
    // Crystals are matched to windows by title, and the first match wins when titles repeat.
    // Without a match the slot's dialog crystal stays null.
    for (int w = 0; w < mCrystalWindows.size(); ++w) {
      if (mCrystalWindows[w].title != name) continue;
      pickers[i]->setCurrentIndex(i < 2 ? w : w + 1);
      DialogCrystal(i) = crystal;
      break;
    }
  }
  // The direct call is needed because the picker signals are not connected yet, so setting the
  // index does not disable the fields.
  if (!mPrecipitate2Crystal) {
    mForm->choosePrecipitate2->setCurrentIndex(0);
    deActivatePrecipitate2();
  }
  if (!mPrecipitate3Crystal) {
    mForm->choosePrecipitate3->setCurrentIndex(0);
    deActivatePrecipitate3();
  }

  QCheckBox* shows[4] = {mForm->showMatrix, mForm->showPrecipitateOne, mForm->showPrecipitateTwo,
                         mForm->showPrecipitateThree};
  TColorButton* buttons[4] = {mForm->colorMatrix, mForm->colorPrecipitateOne, mForm->colorPrecipitateTwo,
                              mForm->colorPrecipitateThree};
  const RGBColorF fallback[4] = {RGBblack, RGBred, RGBblue, RGBgreen};
  void (TMatrixPrecipitateDialog::*colourSlots[4])(QColor) = {
      &TMatrixPrecipitateDialog::changeMatrixColor, &TMatrixPrecipitateDialog::changePrecipitate1Color,
      &TMatrixPrecipitateDialog::changePrecipitate2Color, &TMatrixPrecipitateDialog::changePrecipitate3Color};
  for (int i = 0; i < 4; ++i) {
    ColourAt(i) = fallback[i];
    // A slot left null here needs no edit tracking: choosing a crystal for it later sets
    // mModified, in the picker's slot or when accept makes the new copy.
    if (DialogCrystal(i)) {
      QList<QLineEdit*> fields;
      if (i == 0) {
        // The matrix has its own plane and direction in each of the three relations, so it loads
        // three rows where a precipitate loads one.
        for (int row = 0; row < 3; ++row) {
          const QList<QLineEdit*> f = IndexFields(row, true);
          const TVector& plane = mPattern->mMatrixOrientation[row][0];
          const TVector& direction = mPattern->mMatrixOrientation[row][1];
          const double values[6] = {plane.x, plane.y, plane.z, direction.x, direction.y, direction.z};
          for (int j = 0; j < 6; ++j) f[j]->setText(Number(values[j]));
          fields << f;
        }
      } else {
        const QList<QLineEdit*> f = IndexFields(i - 1, false);
        const TVector& plane = mPattern->mPrecipitateOrientation[i - 1][0];
        const TVector& direction = mPattern->mPrecipitateOrientation[i - 1][1];
        const double values[6] = {plane.x, plane.y, plane.z, direction.x, direction.y, direction.z};
        for (int j = 0; j < 6; ++j) f[j]->setText(Number(values[j]));
        fields << f;
      }
      RotationField(i)->setText(Number(mPattern->RotationAt(i)));
      fields << RotationField(i);
      // textEdited fires only for the user's typing, not for setText, so loading the values leaves
      // mModified false.
      for (QLineEdit* f : fields) connect(f, &QLineEdit::textEdited, this, &TMatrixPrecipitateDialog::isEdited);
      shows[i]->setChecked(mPattern->ShowAt(i));
      if (TRecipLattice* lattice = CrystalRecipLattice(DialogCrystal(i))) ColourAt(i) = lattice->mSpotColor;
    }
    buttons[i]->setColor(ColourAt(i));
    connect(buttons[i], &TColorButton::modified, this, colourSlots[i]);
  }

  // These settings do not enter the orientation matrices, so they are not tied to isEdited here;
  // accept writes them whether or not mModified is set.
  mForm->cameraLength->setText(Number(mPattern->mCommonCameraLength));
  mForm->maxExcitationError->setText(Number(mPattern->mCommonMaxExcitationError));
  mForm->voltage->setText(Number(mPattern->mMicroscopeVoltage));
  mForm->doubleDiffractionLimit->setText(Number(mPattern->mDoubleDiffractionSensitivity));
  mForm->lockCameraLength->setChecked(mPattern->mLockCameraLength);
  // The last three fields are named U, V, W but hold mMatrixYNormal, which the pattern converts as
  // a plane normal, while the H, K, L fields hold the zone direction.
  QLineEdit* zone[6] = {mForm->matrixZoneAxisH,   mForm->matrixZoneAxisK,   mForm->matrixZoneAxisL,
                        mForm->matrixYdirectionU, mForm->matrixYdirectionV, mForm->matrixYdirectionW};
  const double zoneValues[6] = {mPattern->mMatrixZone.x,    mPattern->mMatrixZone.y,    mPattern->mMatrixZone.z,
                                mPattern->mMatrixYNormal.x, mPattern->mMatrixYNormal.y, mPattern->mMatrixYNormal.z};
  for (int j = 0; j < 6; ++j) {
    zone[j]->setText(Number(zoneValues[j]));
    connect(zone[j], &QLineEdit::textEdited, this, &TMatrixPrecipitateDialog::isEdited);
  }
  mForm->showDoubleDiffraction->setChecked(mPattern->mShowDoubleDiffraction);

  // Connected last: isChanged and the activate methods set mModified, and the setCurrentIndex
  // calls above would otherwise mark an untouched dialog as changed.
  connect(mForm->chooseMatrix, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TMatrixPrecipitateDialog::isChanged);
  connect(mForm->choosePrecipitate1, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TMatrixPrecipitateDialog::isChanged);
  connect(mForm->choosePrecipitate2, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TMatrixPrecipitateDialog::precipitate2Changed);
  connect(mForm->choosePrecipitate3, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TMatrixPrecipitateDialog::precipitate3Changed);
}

// Takes row 1 or 2 only, since the first precipitate cannot be switched off. The matrix fields of
// the row are switched as well, because that plane and direction serve this one relation.
void TMatrixPrecipitateDialog::SetPrecipitateActive(int row, bool active) {
  QList<QWidget*> widgets;
  for (QLineEdit* f : IndexFields(row, true)) widgets << f;
  for (QLineEdit* f : IndexFields(row, false)) widgets << f;
  widgets << RotationField(row + 1);
  if (row == 1) widgets << mForm->showPrecipitateTwo << mForm->colorPrecipitateTwo;
  else widgets << mForm->showPrecipitateThree << mForm->colorPrecipitateThree;
  for (QWidget* w : widgets) w->setEnabled(active);
}

// Leaves mModified alone: initialize calls this too, and removing one precipitate does not alter
// the orientation of the others.
void TMatrixPrecipitateDialog::deActivatePrecipitate2() { SetPrecipitateActive(1, false); }
// Runs for each choice other than None, including a change from one window to another, because a
// different crystal needs its orientation computed.
void TMatrixPrecipitateDialog::activatePrecipitate2() {
  mModified = true;
  SetPrecipitateActive(1, true);
}
void TMatrixPrecipitateDialog::deActivatePrecipitate3() { SetPrecipitateActive(2, false); }
void TMatrixPrecipitateDialog::activatePrecipitate3() {
  mModified = true;
  SetPrecipitateActive(2, true);
}

void TMatrixPrecipitateDialog::resetRotations() {
  for (int i = 0; i < 4; ++i) RotationField(i)->setText("0");
}

// The colour slots only store the choice, so Cancel leaves the lattices as they were.
void TMatrixPrecipitateDialog::changeMatrixColor(QColor color) { mMatrixColor = FromQColor(color); }
void TMatrixPrecipitateDialog::changePrecipitate1Color(QColor color) { mPrecipitate1Color = FromQColor(color); }
void TMatrixPrecipitateDialog::changePrecipitate2Color(QColor color) { mPrecipitate2Color = FromQColor(color); }
void TMatrixPrecipitateDialog::changePrecipitate3Color(QColor color) { mPrecipitate3Color = FromQColor(color); }

// Index 0 is None and Qt gives -1 for a picker with no selection; both switch the precipitate off.
void TMatrixPrecipitateDialog::precipitate2Changed(int index) {
  if (index < 1) deActivatePrecipitate2();
  else activatePrecipitate2();
}

void TMatrixPrecipitateDialog::precipitate3Changed(int index) {
  if (index < 1) deActivatePrecipitate3();
  else activatePrecipitate3();
}

void TMatrixPrecipitateDialog::isEdited(const QString&) { mModified = true; }
void TMatrixPrecipitateDialog::isChanged(int) { mModified = true; }
void TMatrixPrecipitateDialog::zoneAxisChanged(QString) { resetRotations(); }

void TMatrixPrecipitateDialog::ConfigureLattice(TCrystal* crystal, const RGBColorF& colour, bool matrix) {
  TRecipLattice* lattice = CrystalRecipLattice(crystal);
  // Only a crystal without a lattice goes through this block, so the disk radius and centre of an
  // existing lattice survive another OK.
  if (!lattice) {
    lattice = new TRecipLattice(crystal, kSADPattern);
    // The crystal's recipLattice takes ownership, so deleting the crystal deletes this lattice as
    // well.
    crystal->recipLattice.reset(lattice);
    lattice->mDrawKikuchiLines = false;
    lattice->mLockDiskRadius = false;
    lattice->SetWindow(mPattern->window);
    if (mPattern->window) lattice->mCenter = QPoint(mPattern->window->width() / 2, mPattern->window->height() / 2);
    lattice->mDiskRadius = matrix ? 0.05f : 0.015f;
  }
  lattice->mSpotColor = lattice->mTextColor = colour;
  lattice->mSpotColorChanged = lattice->mTextColorChanged = true;
  const float V = float(mPattern->mMicroscopeVoltage);
  lattice->mVoltage = V;
  lattice->mCameraLength = float(mPattern->mCommonCameraLength);
  // Relativistic electron wavelength in ångström for V in kilovolts. For V = 200 the bracket is
  // 200 + 39.14 = 239.14, the root of 239140 is 489.02, and the result is about 0.0251.
  lattice->mWavelength = float(12.263652 / std::sqrt(1000.0 * (double(V) + 0.0009785025 * double(V) * V)));
  lattice->mMaxExcitationError = float(mPattern->mCommonMaxExcitationError);
  lattice->mZeroLayerOnly = true;
  lattice->mShowZoneAxis = false;
}

void TMatrixPrecipitateDialog::accept() {
  if (mCrystalWindows.isEmpty()) {
    PutMessage(kNoCrystalWindow);
    return;
  }
  // ---- read everything
  QComboBox* pickers[4] = {mForm->chooseMatrix, mForm->choosePrecipitate1, mForm->choosePrecipitate2,
                           mForm->choosePrecipitate3};
  int chosen[4];  // window index, -1 none
  for (int i = 0; i < 4; ++i) {
    const int index = pickers[i]->currentIndex();
    // Takes off the None entry of the last two pickers: index 0 becomes -1 and index 3 becomes
    // window 2. A picker with no selection also ends below 0, which is refused for the first two
    // slots.
    chosen[i] = i < 2 ? index : index - 1;
    if (chosen[i] >= mCrystalWindows.size()) chosen[i] = -1;
  }
  if (chosen[0] < 0 || chosen[1] < 0) {
    PutMessage(kNoCrystalWindow);
    return;
  }
  // The crystal each pattern will hold: its present copy when the window is the same.
  TCrystal* crystals[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < 4; ++i) {
    if (chosen[i] < 0) continue;
    const TCrystalWindowEntry& e = mCrystalWindows[chosen[i]];
    TCrystal* present = mPattern->CrystalAt(i);
    // A changed choice is checked with the window's own crystal; the copy is made only in the
    // apply step, so a refusal has nothing to undo.
    crystals[i] = present && QString::fromLatin1(present->name) == e.title ? present : e.crystal;
  }
  TVector matrixPairs[3][2], precipitatePairs[3][2];
  for (int row = 0; row < 3; ++row) {
    const QList<QLineEdit*> m = IndexFields(row, true), p = IndexFields(row, false);
    matrixPairs[row][0] = TVector(IndexValue(m[0]), IndexValue(m[1]), IndexValue(m[2]), 0);
    matrixPairs[row][1] = TVector(IndexValue(m[3]), IndexValue(m[4]), IndexValue(m[5]), 0);
    precipitatePairs[row][0] = TVector(IndexValue(p[0]), IndexValue(p[1]), IndexValue(p[2]), 0);
    precipitatePairs[row][1] = TVector(IndexValue(p[3]), IndexValue(p[4]), IndexValue(p[5]), 0);
  }
  const TVector zone(IndexValue(mForm->matrixZoneAxisH), IndexValue(mForm->matrixZoneAxisK),
                     IndexValue(mForm->matrixZoneAxisL), 0);
  const TVector yNormal(IndexValue(mForm->matrixYdirectionU), IndexValue(mForm->matrixYdirectionV),
                        IndexValue(mForm->matrixYdirectionW), 0);

  // ---- check all before anything changes
  bool refused = false;
  // Both members of a pair go to the check as reciprocal vectors, so the directions are converted
  // first. The loop stops at the first impossible relation and gives one message.
  for (int n = 1; n <= 3; ++n) {
    if (!crystals[n]) continue;
    TVector p = matrixPairs[n - 1][0], d = matrixPairs[n - 1][1], dRecip;
    TVector q = precipitatePairs[n - 1][0], e = precipitatePairs[n - 1][1], eRecip;
    crystals[0]->RlToRecipVector(d, dRecip);
    crystals[n]->RlToRecipVector(e, eRecip);
    if (!PossibleOrientationRelationship(crystals[0], p, dRecip, crystals[n], q, eRecip)) {
      PutMessage(QString("The orientation relationship between matrix and precipitate %1 is not possible").arg(n));
      refused = true;
      break;
    }
  }
  // hu + kv + lw is zero for a direction lying in a plane in any crystal system. Exact comparison
  // works because the indices are whole: 1 1 0 with 1 -1 0 gives 1 - 1 + 0 = 0. A zero vector
  // passes here and is refused by OrientationProblem.
  if (zone.x * yNormal.x + zone.y * yNormal.y + zone.z * yNormal.z != 0) {
    PutMessage("The Zone Axis and the Y-direction must be perpendicular");
    refused = true;
  }
  // Runs the calculation of SetMatrixPrecipitateRotationMatrices without storing its result, which
  // finds zero and parallel pairs before the pattern is touched.
  if (!refused) {
    const QString problem =
        TMatrixPrecipitateDiffractionPattern::OrientationProblem(crystals, matrixPairs, precipitatePairs, zone, yNormal);
    if (!problem.isEmpty()) {
      PutMessage(problem);
      refused = true;
    }
  }
  if (refused) return;

  // ---- apply
  for (int i = 0; i < 4; ++i) {
    // A reference to the pattern's own pointer, so the assignments below change the pattern.
    TCrystal*& held = mPattern->CrystalAt(i);
    if (chosen[i] < 0) {
      // Must precede the delete: the pattern's selected lattice may belong to this crystal and
      // would be left dangling.
      mPattern->ForgetLatticeOf(held);
      delete held;
      held = nullptr;
      mPattern->NameAt(i).clear();
      DialogCrystal(i) = nullptr;
      continue;
    }
    const TCrystalWindowEntry& e = mCrystalWindows[chosen[i]];
    DialogCrystal(i) = e.crystal;
    if (!held || QString::fromLatin1(held->name) != e.title) {
      // A new copy has no orientation yet: the caller must compute it.
      mModified = true;
      mPattern->ForgetLatticeOf(held);
      delete held;
      held = new TCrystal(e.crystal);
      // The copy takes the window title as its name because its window is found again by comparing
      // the two.
      held->SetName(e.title);
    }
    mPattern->NameAt(i) = e.title;
  }
  // Written before the loop that calls ConfigureLattice, which takes voltage, camera length and
  // excitation error from the pattern.
  mPattern->mCommonCameraLength = FloatValue(mForm->cameraLength);
  mPattern->mCommonMaxExcitationError = FloatValue(mForm->maxExcitationError);
  mPattern->mMicroscopeVoltage = FloatValue(mForm->voltage);
  mPattern->mDoubleDiffractionSensitivity = FloatValue(mForm->doubleDiffractionLimit);
  mPattern->SetLockCameraLength(mForm->lockCameraLength->isChecked());

  QCheckBox* shows[4] = {mForm->showMatrix, mForm->showPrecipitateOne, mForm->showPrecipitateTwo,
                         mForm->showPrecipitateThree};
  // Matrix pairs are stored for all three relations, while a precipitate's pair is stored below
  // only when its crystal is present.
  for (int row = 0; row < 3; ++row) {
    mPattern->mMatrixOrientation[row][0] = matrixPairs[row][0];
    mPattern->mMatrixOrientation[row][1] = matrixPairs[row][1];
  }
  for (int i = 0; i < 4; ++i) {
    TCrystal* crystal = mPattern->CrystalAt(i);
    if (!crystal) continue;
    if (i > 0) {
      mPattern->mPrecipitateOrientation[i - 1][0] = precipitatePairs[i - 1][0];
      mPattern->mPrecipitateOrientation[i - 1][1] = precipitatePairs[i - 1][1];
    }
    mPattern->RotationAt(i) = FloatValue(RotationField(i));
    mPattern->ShowAt(i) = shows[i]->isChecked();
    ConfigureLattice(crystal, ColourAt(i), i == 0);
  }
  mPattern->mMatrixZone = zone;
  mPattern->mMatrixYNormal = yNormal;
  mPattern->mShowDoubleDiffraction = mForm->showDoubleDiffraction->isChecked();
  QDialog::accept();
}

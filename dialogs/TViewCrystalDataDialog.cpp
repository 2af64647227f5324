#include "dialogs/TViewCrystalDataDialog.h"

#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "dialogs/SpaceGroupPickers.h"
#include "dialogs/TAtomDialog.h"
#include "dialogs/TBasisAtomsDialog.h"
#include "dialogs/TSymmopsDialog.h"
#include "dialogs/ViewDialogFields.h"
#include "formats/AtomData.h"
#include "formats/CifSpaceGroup.h"
#include "ui_TViewCrystalDataDialog.h"

namespace {

struct GroupRange {
  int first, last;
};
// The space groups of each chooser item.
constexpr GroupRange kSystems[TViewCrystalDataDialog::kSystemCount] = {
    {1, 2}, {3, 15}, {16, 74}, {75, 142}, {143, 167}, {168, 194}, {195, 230}};
// The picker of a chooser item (dialogs/SpaceGroupPickers.h counts from monoclinic).
int PickerOf(int crystalSystem) { return std::max(0, crystalSystem - 1); }

bool Rhombohedral(int n, bool s) { return n >= 143 && n <= 167 && s; }
bool Trigonal(int n) { return n >= 143 && n <= 167; }
// c follows a: cubic groups and trigonal ones on rhombohedral axes.
bool CFollowsA(int n, bool s) { return n >= 195 || Rhombohedral(n, s); }

QString Length(double value) { return QString::asprintf("%.4f", value); }
QString Angle(float degrees) { return QString::asprintf("%.2f", double(degrees)); }

float FieldValue(const QLineEdit* field) { return field->text().toFloat(); }

// A field still showing the copy's value as it was written gives that value
// in full; a typed one is read in single precision (angles in degrees).
double ReadField(const QLineEdit* field, double current, bool angle) {
  if (angle) {
    float degrees = static_cast<float>(current);
    RadToDegree(&degrees);
    if (field->text() == Angle(degrees)) return current;
    double value = FieldValue(field);
    DegreeToRad(&value);
    return value;
  }
  return field->text() == Length(current) ? current : double(FieldValue(field));
}

}  // namespace

TViewCrystalDataDialog::TViewCrystalDataDialog(TCrystal* crystal, QWidget* parent)
    : QDialog(parent), mCrystal(crystal), ui(new Ui::TViewCrystalDataDialog) {
  ui->setupUi(this);
  mReady = false;
  mChanged = false;
  mCopy = std::make_unique<TCrystal>(crystal);
  aAxis = findChild<QLineEdit*>(QStringLiteral("aAxis"));
  bAxis = findChild<QLineEdit*>(QStringLiteral("bAxis"));
  cAxis = findChild<QLineEdit*>(QStringLiteral("cAxis"));
  alpha = findChild<QLineEdit*>(QStringLiteral("alpha"));
  beta = findChild<QLineEdit*>(QStringLiteral("beta"));
  gamma = findChild<QLineEdit*>(QStringLiteral("gamma"));
  for (QLineEdit* field : {aAxis, bAxis, cAxis, alpha, beta, gamma}) {
    auto* validator = new QDoubleValidator(field);
    validator->setLocale(QLocale::c());
    validator->setNotation(QDoubleValidator::StandardNotation);
    field->setValidator(validator);
    connect(field, &QLineEdit::textEdited, this, &TViewCrystalDataDialog::textIsBeingEdited);
  }

  showSpacegroup();
  aAxis->setText(Length(mCopy->a));
  aAxis->selectAll();
  bAxis->setText(Length(mCopy->b));
  cAxis->setText(Length(mCopy->c));
  float angles[3] = {float(mCopy->alpha), float(mCopy->beta), float(mCopy->gamma)};
  QLineEdit* angleFields[3] = {alpha, beta, gamma};
  for (int i = 0; i < 3; ++i) {
    RadToDegree(&angles[i]);
    angleFields[i]->setText(Angle(angles[i]));
  }
  showCounts();
  lockFields();

  // A number or a symbol: no validator, which would cut "P 42/m n m" to 42.
  ui->spacegroupNumber->setMaxLength(40);
  {
    // Room for a symbol with its setting, such as "P 42/m n m" or "F d -3 m :2".
    const int room = ui->spacegroupNumber->fontMetrics().horizontalAdvance(QStringLiteral("P 42/m n m :2")) + 14;
    ui->spacegroupNumber->setMaximumWidth(std::max(ui->spacegroupNumber->maximumWidth(), room));
    ui->spacegroupNumber->setMinimumWidth(room);
  }
  ui->spacegroupNumber->setToolTip(
      QStringLiteral("Type a space-group number (1 to 230) or a Hermann-Mauguin symbol and press Return"));
  ui->spacegroupNumber->installEventFilter(this);
  // Leaving the field takes a group it names; what names none waits for Return
  // or OK to be refused, so that the click that left it does not close the
  // dialog over the message.
  connect(ui->spacegroupNumber, &QLineEdit::editingFinished, this, [this] {
    if (!mReady || ui->spacegroupNumber->hasFocus()) return;
    int n = 0;
    bool s = false;
    if (ReadTypedSpacegroup(ui->spacegroupNumber->text(), mCopy->spaceGroup, mCopy->secondSetting, &n, &s, nullptr))
      applyTypedSpacegroup();
  });

  FocusOkButton(ui->buttonBox);
  mReady = true;
}

TViewCrystalDataDialog::~TViewCrystalDataDialog() {
  // The field loses the focus while the widgets go: that is no edit.
  mReady = false;
  ui->spacegroupNumber->disconnect(this);
  delete ui;
}

int TViewCrystalDataDialog::CrystalSystemOf(int number) {
  for (int i = 0; i < kSystemCount; ++i)
    if (number >= kSystems[i].first && number <= kSystems[i].last) return i;
  return 0;
}

bool TViewCrystalDataDialog::PickerHasSetting(int crystalSystem) {
  return crystalSystem == 2 || crystalSystem == 3 || crystalSystem == 4 || crystalSystem == 6;
}

void TViewCrystalDataDialog::PickerStart(int crystalSystem, int number, bool secondSetting, int* start,
                                         bool* startSetting) {
  const GroupRange range = kSystems[std::clamp(crystalSystem, 0, kSystemCount - 1)];
  const bool inRange = number >= range.first && number <= range.last;
  *start = inRange ? number : range.first;
  *startSetting = PickerHasSetting(crystalSystem) && inRange && secondSetting;
}

void TViewCrystalDataDialog::showSpacegroup() {
  ui->spacegroupChooser->setCurrentIndex(CrystalSystemOf(mCopy->spaceGroup));
  ui->spacegroupNumber->setText(QString::number(mCopy->spaceGroup));
}

void TViewCrystalDataDialog::showCounts() {
  ui->numBasisAtoms->setText(QString::number(mCopy->numBasisAtoms));
  ui->numUnitCellAtoms->setText(QString::number(mCopy->numAtoms));
  ui->numSymmetryOperators->setText(QString::number(mCopy->numSymops));
}

// Disables what the group fixes; values are left as they are.
void TViewCrystalDataDialog::lockFields() {
  const int n = mCopy->spaceGroup;
  const bool s = mCopy->secondSetting;
  const bool known = n >= 1 && n <= 230;
  bAxis->setEnabled(!(known && n >= 75));
  cAxis->setEnabled(!(known && CFollowsA(n, s)));
  alpha->setEnabled(!(known && n >= 3 && !Rhombohedral(n, s)));
  beta->setEnabled(!(known && n >= 16));
  gamma->setEnabled(!(known && n >= 16));
}

void TViewCrystalDataDialog::setLockedAngle(QLineEdit* field, double* radians, float degrees) {
  field->setText(Angle(degrees));
  field->setEnabled(false);
  double value = degrees;
  DegreeToRad(&value);
  *radians = value;
}

bool TViewCrystalDataDialog::getSpcgrpNumber(QPoint where, int* number, bool* secondSetting, int crystalSystem) {
  if (crystalSystem < 0 || crystalSystem >= kSystemCount || !number || !secondSetting) return false;
  int start = 1;
  bool setting = false;
  PickerStart(crystalSystem, *number, *secondSetting, &start, &setting);
  if (!RunSpaceGroupPicker(PickerOf(crystalSystem), where, &start, &setting, this)) return false;
  *number = start;
  if (PickerHasSetting(crystalSystem)) *secondSetting = setting;
  return true;
}

void TViewCrystalDataDialog::setSpacegroup(int groupSelection) {
  if (!mReady) return;
  int n = mCopy->spaceGroup;
  bool s = mCopy->secondSetting;
  if (!getSpcgrpNumber(QCursor::pos(), &n, &s, groupSelection) || n < 1 || n > 230) {
    ui->spacegroupChooser->setCurrentIndex(CrystalSystemOf(mCopy->spaceGroup));
    return;
  }
  applySpacegroup(n, s);
}

bool TViewCrystalDataDialog::ReadTypedSpacegroup(const QString& text, int currentNumber, bool currentSetting,
                                                 int* number, bool* secondSetting, QString* reason) {
  const QString typed = text.trimmed();
  auto refuse = [&](const QString& why) {
    if (reason) *reason = why;
    return false;
  };
  if (typed.isEmpty())
    return refuse(QStringLiteral("Type a space-group number from 1 to 230 or a Hermann-Mauguin symbol."));
  bool isNumber = false;
  const int typedNumber = typed.toInt(&isNumber);
  int n = 0;
  QString setting, hall;
  if (isNumber) {
    if (typedNumber < 1 || typedNumber > 230)
      return refuse(QStringLiteral("\"%1\" is no space group: the numbers run from 1 to 230.").arg(typed));
    n = typedNumber;
  } else {
    n = SpaceGroupNumberFromSymbol(typed, &setting, &hall);
    if (n < 1 || n > 230)
      return refuse(QStringLiteral("\"%1\" is no space group: type a number from 1 to 230 or a Hermann-Mauguin "
                                   "symbol such as P 42/m n m.")
                        .arg(typed));
    // A setting the table does not generate (P 21/n) would give another group's operators.
    if (!hall.isEmpty())
      return refuse(QStringLiteral("\"%1\" is a setting of space group %2 that the space-group table does not "
                                   "list: type the group's standard symbol, %3.")
                        .arg(typed)
                        .arg(n)
                        .arg(QString::fromLatin1(gSpaceGroupSymbol[n - 1])));
  }
  // The origin choice or the axes carry over within a system that has them.
  const int system = CrystalSystemOf(n);
  bool s = PickerHasSetting(system) && CrystalSystemOf(currentNumber) == system && currentSetting &&
           SpaceGroupHasSecondSetting(n);
  if (!setting.isEmpty()) {
    // The settings the table makes: hexagonal or rhombohedral axes for the R
    // groups, origin choice 1 or 2 where it has two, and else only its own.
    const bool axes = Trigonal(n) && SpaceGroupHasSecondSetting(n);
    const bool origins = !axes && SpaceGroupHasSecondSetting(n);
    bool known = true;
    if (axes && (setting == "H" || setting == "R")) s = setting == "R";
    else if (origins && (setting == "1" || setting == "2")) s = setting == "2";
    else if (!axes && !origins && (setting == "1" || setting == "B")) s = false;
    else known = false;
    if (!known)
      return refuse(QStringLiteral("\"%1\" names a setting (%2) of space group %3 that the space-group table "
                                   "does not list.")
                        .arg(typed, setting)
                        .arg(n));
  }
  *number = n;
  *secondSetting = s;
  return true;
}

bool TViewCrystalDataDialog::applyTypedSpacegroup() {
  const QString typed = ui->spacegroupNumber->text().trimmed();
  if (typed == QString::number(mCopy->spaceGroup)) return true;
  int n = 0;
  bool s = false;
  QString reason;
  if (!ReadTypedSpacegroup(typed, mCopy->spaceGroup, mCopy->secondSetting, &n, &s, &reason)) {
    ui->spacegroupNumber->setText(QString::number(mCopy->spaceGroup));
    PutMessage(reason);
    return false;
  }
  if (n == mCopy->spaceGroup && s == bool(mCopy->secondSetting)) {
    showSpacegroup();  // the symbol of the group already taken
    return true;
  }
  applySpacegroup(n, s);
  return true;
}

bool TViewCrystalDataDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->spacegroupNumber && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Return there takes the group; it must not also press OK.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      applyTypedSpacegroup();
      ui->spacegroupNumber->selectAll();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TViewCrystalDataDialog::applySpacegroup(int n, bool s) {
  const float a = FieldValue(aAxis);
  const float alphaTyped = FieldValue(alpha);
  float betaValue = FieldValue(beta);
  for (QLineEdit* field : {bAxis, cAxis, alpha, beta, gamma}) field->setEnabled(true);

  // The cell the group fixes goes into the copy before the group expands it.
  if (n >= 3) {
    if (Rhombohedral(n, s)) {
      setLockedAngle(beta, &mCopy->beta, alphaTyped);
      betaValue = alphaTyped;
    } else {
      setLockedAngle(alpha, &mCopy->alpha, 90.0f);
      if (n >= 16) {
        setLockedAngle(beta, &mCopy->beta, 90.0f);
        betaValue = 90.0f;
      }
    }
  }
  if (n >= 195 || (n >= 16 && n <= 142)) {
    setLockedAngle(gamma, &mCopy->gamma, 90.0f);
  } else if (n >= 168 || (Trigonal(n) && !s)) {
    setLockedAngle(gamma, &mCopy->gamma, 120.0f);
    mCopy->hexagonalAxes = true;
  } else if (Trigonal(n)) {
    setLockedAngle(gamma, &mCopy->gamma, betaValue);
  }
  if (n >= 75) {
    mCopy->b = a;
    bAxis->setText(Length(mCopy->b));
    bAxis->setEnabled(false);
  }
  if (CFollowsA(n, s)) {
    mCopy->c = a;
    cAxis->setText(Length(mCopy->c));
    cAxis->setEnabled(false);
  }

  mCopy->spaceGroup = static_cast<short>(n);
  mCopy->secondSetting = s;
  mCopy->spaceGroupChanged = true;
  mCopy->UpdateUnitCellParameters();
  mCopy->SetSpacegroup(static_cast<short>(n), s);

  showSpacegroup();
  showCounts();
  mChanged = true;
}

void TViewCrystalDataDialog::textIsBeingEdited(QString string) {
  QObject* field = sender();
  const int n = mCopy->spaceGroup;
  const bool cFollows = CFollowsA(n, mCopy->secondSetting);
  if (field == aAxis) {
    if (n >= 75) bAxis->setText(string);
    if (cFollows) cAxis->setText(string);
  } else if (field == bAxis) {
    if (n >= 75) aAxis->setText(string);
    if (n >= 75 && cFollows) cAxis->setText(string);
  } else if (field == cAxis) {
    if (cFollows) {
      aAxis->setText(string);
      bAxis->setText(string);
    }
  }
}

void TViewCrystalDataDialog::textHasChanged() {
  if (mReady) mChanged = true;
}

void TViewCrystalDataDialog::expandCopy() {
  TCrystal& copy = *mCopy;
  const long n = copy.numBasisAtoms;
  if (n >= 1) {
    copy.cellAtomCapacity = copy.CellCapacityFor(n);
    copy.screenAtomCount = 0;  // they name records of the old array
    copy.viewAtoms = std::make_unique<TAtom[]>(static_cast<size_t>(copy.cellAtomCapacity));
  } else {
    copy.cellAtomCapacity = 0;
  }
  copy.ApplySymmops();
}

void TViewCrystalDataDialog::showBasis() {
  TBasisAtomsDialog dialog(mCopy.get(), this);
  if (dialog.exec() != QDialog::Accepted || !dialog.isChanged()) return;
  mChanged = true;
  mCopy->SetAtomTypes();
  expandCopy();
  showCounts();
}

void TViewCrystalDataDialog::showSymmops() {
  const int group = mCopy->spaceGroup;
  TSymmopsDialog dialog(mCopy.get(), this);
  const bool accepted = dialog.exec() == QDialog::Accepted && dialog.isChanged();
  // Adding or deleting a row made the group P1 at once, even when cancelled:
  // the fields follow, and the change counts.
  if (mCopy->spaceGroup != group) mChanged = true;
  if (accepted) {
    mChanged = true;
    expandCopy();
  }
  showSpacegroup();
  lockFields();
  showCounts();
}

void TViewCrystalDataDialog::showAtoms() {
  TAtomDialog dialog(mCopy.get(), this);
  dialog.exec();
}

void TViewCrystalDataDialog::accept() {
  // A group typed but not yet taken is taken now, or the cell would be stored
  // for one group and the copy left with another.
  if (!applyTypedSpacegroup()) return;
  TCrystal& copy = *mCopy;
  double* cell[6] = {&copy.a, &copy.b, &copy.c, &copy.alpha, &copy.beta, &copy.gamma};
  QLineEdit* fields[6] = {aAxis, bAxis, cAxis, alpha, beta, gamma};
  double values[6];
  for (int i = 0; i < 6; ++i) values[i] = ReadField(fields[i], *cell[i], i >= 3);
  // What the group ties together stays exactly equal.
  const int n = copy.spaceGroup;
  const bool s = copy.secondSetting;
  if (n >= 1 && n <= 230) {
    if (n >= 75) values[1] = values[0];
    if (CFollowsA(n, s)) values[2] = values[0];
    if (Rhombohedral(n, s)) values[4] = values[5] = values[3];
  }
  // A cell with an edge of 0 or less, or angles that close no cell, is not
  // taken: the copy keeps its cell and the dialog stays open.
  double kept[6];
  for (int i = 0; i < 6; ++i) {
    kept[i] = *cell[i];
    *cell[i] = values[i];
  }
  QString reason;
  if (!copy.HasValidCell(&reason)) {
    for (int i = 0; i < 6; ++i) *cell[i] = kept[i];
    PutMessage(QStringLiteral("The unit cell is not valid: %1.").arg(reason));
    return;
  }
  QDialog::accept();
}

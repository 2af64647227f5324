/*
 * Carries the Randomize Atoms settings between the process-wide options, the dialog's widgets and
 * the randomiser's record. RunRandomizeDialog gives TRandomizeDialog a working copy of
 * gRandomizeOptions, and only accept writes the widgets back into that copy, so a cancelled dialog
 * leaves the globals as they were. While the dialog is open the element pairs live as text rows of
 * bondList, written by FormatPairRow and read back by ParsePairRow, so the two must agree on the
 * format. After OK, FillRandomizeData turns the symbols into atomic numbers.
 */
#include "dialogs/TRandomizeDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "core/ElementTables.h"
#include "crystal/RandomizeData.h"
#include "crystal/TCrystalObject.h"
#include "ui_TRandomizeDialog.h"

// Positional values, so their order must follow the fields of RandomizeOptions: amplitude 0.5, 10
// attempts, common distance 1.25 and in use, no selection, inside.
RandomizeOptions gRandomizeOptions = {0.5, 10, 1.25, true, false, true, {}};

namespace {

constexpr int kLongestRow = 256;
constexpr int kLongestSymbol = 15;

// The atomic number of an element symbol (case-sensitive), 0 for none.
int AtomicNumberOfSymbol(const QString& symbol) {
  const QByteArray text = symbol.toLatin1();
  for (int z = 1; z <= kElementSymbolCount; ++z)
    if (text == ElementSymbol(z)) return z;
  return 0;
}

// A number without a symbol gives an empty string rather than a null pointer passed on.
QString SymbolOfAtomicNumber(int z) {
  const char* symbol = ElementSymbol(z);
  return symbol ? QString::fromLatin1(symbol) : QString();
}

}  // namespace

// Each symbol is padded or cut to two characters: C, Si and 1.5 give "C  - Si : 1.500". The byte
// arrays are named so that their data outlives the formatting call.
QString FormatPairRow(const QString& first, const QString& second, double distance) {
  const QByteArray a = first.toLatin1(), b = second.toLatin1();
  return QString::asprintf("%-2.2s - %-2.2s : %.3f", a.constData(), b.constData(), distance).left(kLongestRow - 1);
}

bool ParsePairRow(const QString& row, AtomPairDistance* pair) {
  if (row.size() > kLongestRow) return false;
  // The first symbol runs to the first blank, so the dash after it is never part of it.
  static const QRegularExpression pattern(QStringLiteral(
      "^\\s*(\\S{1,%1})\\s*-\\s*(\\S{1,%1})\\s*:\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)").arg(kLongestSymbol));
  // The pattern is anchored at the start only, so text after the number is ignored. The padding
  // stays outside the captures: "C  - Si : 1.500" yields "C", "Si" and "1.500".
  const QRegularExpressionMatch m = pattern.match(row);
  if (!m.hasMatch()) return false;
  bool ok = false;
  // The pattern admits numbers too large for a float, such as 1e50; toFloat reports those as
  // failed. The output pair is written only after this check, so a refused row leaves it
  // untouched.
  const float distance = m.captured(3).toFloat(&ok);
  if (!ok) return false;
  pair->first = m.captured(1);
  pair->second = m.captured(2);
  pair->distance = distance;
  return true;
}

void FillRandomizeData(const RandomizeOptions& options, RandomizeData& data) {
  data.amplitude = static_cast<float>(options.maxDisplacementAmplitude);
  data.minimumDistance = static_cast<float>(options.commonMinimumDistance);
  data.maxAttempts = options.maxAttempts;
  data.useCommonDistance = options.useCommonDistance;
  data.inside = options.randomizeInsideSelection;
  // Cleared before the early return, so that pairs of an earlier run cannot linger when the common
  // distance applies.
  data.pairDistances.clear();
  if (options.useCommonDistance) return;
  for (const AtomPairDistance& p : options.pairDistances) {
    RandomizePairDistance pair;
    pair.first = static_cast<short>(AtomicNumberOfSymbol(p.first));
    pair.second = static_cast<short>(AtomicNumberOfSymbol(p.second));
    pair.distance = static_cast<float>(p.distance);
    // AtomicNumberOfSymbol gives 0 for an unknown symbol, and one such symbol drops the whole
    // pair.
    if (pair.first > 0 && pair.second > 0) data.pairDistances.push_back(pair);
  }
}

bool RunRandomizeDialog(TCrystalObject* object, bool selectionAvailable, QWidget* parent) {
  RandomizeOptions options = gRandomizeOptions;
  // The dialog therefore opens with an empty bondList on each run.
  options.pairDistances.clear();
  options.selectionAvailable = selectionAvailable;
  auto* dialog = new TRandomizeDialog(object, &options, parent);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  // The results are in the local options by now, written by accept, so the dialog can go before
  // they are read.
  delete dialog;
  if (!accepted) return false;
  gRandomizeOptions.maxDisplacementAmplitude = options.maxDisplacementAmplitude;
  gRandomizeOptions.maxAttempts = options.maxAttempts;
  gRandomizeOptions.commonMinimumDistance = options.commonMinimumDistance;
  gRandomizeOptions.useCommonDistance = options.useCommonDistance;
  gRandomizeOptions.randomizeInsideSelection = options.randomizeInsideSelection;
  gRandomizeOptions.pairDistances.clear();
  // The pairs go to the randomiser for this run only.
  FillRandomizeData(options, gRandomizeData);
  return true;
}

// Keeps both pointers without owning them; options must outlive the dialog because accept writes
// through it.
TRandomizeDialog::TRandomizeDialog(TCrystalObject* crystal, RandomizeOptions* options, QWidget* parent)
    : QDialog(parent), ui(new Ui::TRandomizeDialog), options(options), crystal(crystal) {
  ui->setupUi(this);
  // The body scrolls up and down on a low screen; it is never narrower than
  // its contents with the scroll bar beside them, so no text is cut.
  ui->scrollArea->setMinimumWidth(ui->scrollAreaContents->minimumSizeHint().width() +
                                  ui->scrollArea->verticalScrollBar()->sizeHint().width());
  // The lookup needs the widgets made by setupUi, and the object names must match the form: the
  // pointers are used below without a null check.
  firstAtom = findChild<QListWidget*>(QStringLiteral("firstAtom"));
  secondAtom = findChild<QListWidget*>(QStringLiteral("secondAtom"));
  bondList = findChild<QListWidget*>(QStringLiteral("bondList"));
  addBond = findChild<QPushButton*>(QStringLiteral("addBond"));
  deleteBond = findChild<QPushButton*>(QStringLiteral("deleteBond"));
  modifyBond = findChild<QPushButton*>(QStringLiteral("modifyBond"));

  ui->maxDisplacementAmplitude->setText(QString::number(options->maxDisplacementAmplitude, 'g', 6));
  ui->commonDistance->setText(QString::number(options->commonMinimumDistance, 'g', 6));
  ui->distance->setText(QString::number(options->commonMinimumDistance, 'g', 6));
  ui->maxAttempts->setText(QString::number(options->maxAttempts));
  if (options->useCommonDistance) ui->useCommonDistance->setChecked(true);
  else ui->useSpecifiedDistances->setChecked(true);
  if (options->randomizeInsideSelection) ui->randomizeInsideSelection->setChecked(true);
  else ui->randomizeOutsideSelection->setChecked(true);
  // Disabled buttons keep their checked state, so without a selection accept still returns the
  // stored inside/outside choice.
  ui->randomizeInsideSelection->setEnabled(options->selectionAvailable);
  ui->randomizeOutsideSelection->setEnabled(options->selectionAvailable);

  connect(firstAtom, &QListWidget::itemClicked, this, &TRandomizeDialog::selectFirstAtom);
  connect(secondAtom, &QListWidget::itemClicked, this, &TRandomizeDialog::selectSecondAtom);
  connect(bondList, &QListWidget::itemClicked, this, &TRandomizeDialog::selectBond);
  connect(addBond, &QPushButton::clicked, this, &TRandomizeDialog::doAddBond);
  connect(deleteBond, &QPushButton::clicked, this, &TRandomizeDialog::doDeleteBond);
  connect(modifyBond, &QPushButton::clicked, this, &TRandomizeDialog::doModifyBond);
  // Add waits until an atom is chosen in both lists, Delete and Modify until a readable bond row
  // is clicked.
  addBond->setEnabled(false);
  deleteBond->setEnabled(false);
  modifyBond->setEnabled(false);
  setLists();
}

TRandomizeDialog::~TRandomizeDialog() { delete ui; }

// Offers each symbol once, in the order of the crystal's atom types. The lists are appended to,
// not cleared, so a second call would double their rows.
void TRandomizeDialog::setLists() {
  QStringList symbols;
  if (crystal && crystal->atomTypeNumbers)
    for (int t = 0; t < crystal->atomTypeCount; ++t) {
      const QString symbol = SymbolOfAtomicNumber(crystal->atomTypeNumbers[t]);
      if (!symbols.contains(symbol)) symbols.append(symbol);
    }
  firstAtom->addItems(symbols);
  secondAtom->addItems(symbols);
  // These rows carry six decimals where FormatPairRow writes three; ParsePairRow reads both.
  for (const AtomPairDistance& p : options->pairDistances) {
    const QByteArray a = p.first.toLatin1(), b = p.second.toLatin1();
    bondList->addItem(QString::asprintf("%s - %s : %f", a.constData(), b.constData(), p.distance));
  }
}

// With a null item the list's current row is taken. The row number is remembered for doAddBond,
// which does not look at the highlighted item.
void TRandomizeDialog::selectFirstAtom(QListWidgetItem* item) {
  if (item) firstAtom->setCurrentItem(item);
  const int row = firstAtom->currentRow();
  if (row < 0 || row >= firstAtom->count()) return;
  firstRow = row;
  firstAtomChosen = true;
  if (secondAtomChosen) addBond->setEnabled(true);
}

void TRandomizeDialog::selectSecondAtom(QListWidgetItem* item) {
  if (item) secondAtom->setCurrentItem(item);
  const int row = secondAtom->currentRow();
  if (row < 0 || row >= secondAtom->count()) return;
  secondRow = row;
  secondAtomChosen = true;
  if (firstAtomChosen) addBond->setEnabled(true);
}

void TRandomizeDialog::selectBond(QListWidgetItem* item) {
  if (!item) return;
  AtomPairDistance pair;
  if (!ParsePairRow(item->text(), &pair)) return;
  ui->distance->setText(QString::asprintf("%.3f", pair.distance));
  // One index serves both lists because setLists fills them with the same symbols. Setting the
  // current row emits no itemClicked, so firstRow and secondRow still hold the last clicked atoms.
  for (int i = 0; i < firstAtom->count(); ++i) {
    const QString text = firstAtom->item(i)->text();
    if (text == pair.first) firstAtom->setCurrentRow(i);
    if (text == pair.second) secondAtom->setCurrentRow(i);
  }
  modifyBond->setEnabled(true);
  deleteBond->setEnabled(true);
}

void TRandomizeDialog::doAddBond() {
  QListWidgetItem* first = firstAtom->item(firstRow);
  QListWidgetItem* second = secondAtom->item(secondRow);
  if (!first || !second) return;
  const QString text = ui->distance->text();
  // An empty field means 2.0, while text that is not a number reads as 0. Rows are not compared,
  // so the same pair can be added twice.
  const double distance = text.isEmpty() ? 2.0 : text.toDouble();
  bondList->addItem(FormatPairRow(first->text(), second->text(), distance));
  bondList->update();
}

void TRandomizeDialog::doDeleteBond() {
  const QList<QListWidgetItem*> selected = bondList->selectedItems();
  // takeItem hands the row over to the caller, hence the delete.
  for (QListWidgetItem* item : selected) delete bondList->takeItem(bondList->row(item));
  bondList->update();
}

// Unlike doAddBond this takes the highlighted atoms, which selectBond has set to the row's own
// pair, and it rewrites only the first selected row.
void TRandomizeDialog::doModifyBond() {
  const QList<QListWidgetItem*> first = firstAtom->selectedItems(), second = secondAtom->selectedItems(),
                                rows = bondList->selectedItems();
  if (first.isEmpty() || second.isEmpty() || rows.isEmpty()) return;
  const QString text = ui->distance->text();
  const double distance = text.isEmpty() ? 2.0 : text.toDouble();
  rows.first()->setText(FormatPairRow(first.first()->text(), second.first()->text(), distance));
}

void TRandomizeDialog::accept() {
  options->maxDisplacementAmplitude = ui->maxDisplacementAmplitude->text().toDouble();
  bool ok = false;
  const int attempts = ui->maxAttempts->text().toInt(&ok);
  // Anything but a whole number, such as "1.5", counts as 0 attempts.
  options->maxAttempts = ok ? attempts : 0;
  options->commonMinimumDistance = ui->commonDistance->text().toDouble();
  options->useCommonDistance = ui->useCommonDistance->isChecked();
  options->randomizeInsideSelection = ui->randomizeInsideSelection->isChecked();
  if (!options->useCommonDistance) {
    if (bondList->count() == 0) {
      // Specified distances with no rows fall back to the common distance, and RunRandomizeDialog
      // stores that choice for the next run.
      options->useCommonDistance = true;
    } else {
      options->pairDistances.clear();
      for (int i = 0; i < bondList->count(); ++i) {
        AtomPairDistance pair;
        // A row that does not read keeps no distance.
        if (ParsePairRow(bondList->item(i)->text(), &pair)) options->pairDistances.append(pair);
      }
    }
  }
  // Called last: it ends exec, after which the caller reads the record.
  QDialog::accept();
}

/*
 * Edits the bond list of a crystal object in place: an accepted change goes straight into the
 * TBondData and the crystal window is updated, with no copy to discard. Table row i stands for
 * bond i of the list, and entry k of both element lists stands for elementList[k], so these must
 * be changed together. The ready flag is off while the code itself fills or alters the table,
 * which keeps the slots from taking those changes for user edits. currentBond holds the row that
 * deleteBond will remove, or -1 for none.
 */
#include "dialogs/TBondsDialog.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "core/ElementTables.h"
#include "core/UserMessages.h"
#include "crystal/TBondList.h"
#include "crystal/TCrystalObject.h"
#include "dialogs/ViewDialogFields.h"
#include "formats/AtomData.h"
#include "ui_TBondsDialog.h"

namespace {

constexpr int kLowestElement = 1, kHighestElement = 92;

bool IsElement(int z) { return z >= kLowestElement && z <= kHighestElement; }

QString Symbol(int z) { return QString::fromLatin1(ElementSymbol(z) ? ElementSymbol(z) : ""); }

QString Length(float value) { return QString::asprintf("%.2f", value); }

// A number typed into a cell; 0 when the text is none.
float TypedNumber(const QString& text) {
  // The isfinite test matters because toFloat also accepts texts such as "inf" and "nan".
  bool ok = false;
  const float value = text.trimmed().toFloat(&ok);
  return ok && std::isfinite(value) ? value : 0.0f;
}

// The element of a typed symbol: its first two characters count ("Fe2" is iron).
int TypedElement(const QString& text) {
  // The cut comes after trimming, so leading blanks do not use up the two characters.
  const QByteArray latin = text.trimmed().toLatin1().left(2);
  return atomno(latin.constData());
}

}  // namespace

TBondsDialog::TBondsDialog(TCrystalObject* object, QWidget* parent)
    : QDialog(parent), form(new Ui::TBondsDialog) {
  form->setupUi(this);
  ready = false;
  addBondButton = form->addBond;
  deleteBondButton = form->deleteBond;
  bondTable = form->bondTable;
  fromAtom = form->fromAtom;
  toAtom = form->toAtom;
  minBondLength = form->minBondLength;
  maxBondLength = form->maxBondLength;
  crystalObject = object;
  // Points into the object, which must therefore outlive the dialog.
  bondList = object ? &object->bondList : nullptr;
  setWindowTitle(QStringLiteral("Edit Bond Properties: ") + QString::fromLatin1(object ? object->name : ""));
  currentBond = -1;
  deleteBondButton->setEnabled(false);

  const int count = BondCount();
  bondTable->setRowCount(count);
  // The atom types supply the element lists when the object has any; otherwise the elements are
  // collected from the bonds, each one once.
  const bool fromTypes = object && object->atomTypeCount > 0 && object->atomTypeNumbers;
  if (fromTypes) {
    for (int t = 0; t < object->atomTypeCount; ++t) elementList.push_back(object->atomTypeNumbers[t]);
  } else {
    elementList.reserve(1000);
  }
  for (int i = 0; i < count; ++i) {
    TBondData* bond = bondList->GetBond(i);
    if (!bond) continue;
    // An element number outside 1 to 92 is replaced by 29 in the bond itself, not just on screen,
    // so opening the dialog can already change the list.
    if (!IsElement(bond->firstElement)) bond->firstElement = 29;
    if (!IsElement(bond->secondElement)) bond->secondElement = 29;
    if (!fromTypes)
      for (int z : {int(bond->firstElement), int(bond->secondElement)})
        if (std::find(elementList.begin(), elementList.end(), z) == elementList.end()) elementList.push_back(z);
    FillRow(i, *bond);
  }
  fromAtom->clear();
  toAtom->clear();
  // Both lists are filled in the order of elementList, because addBond uses their index to look up
  // the element.
  for (int z : elementList) {
    fromAtom->addItem(Symbol(z));
    toAtom->addItem(Symbol(z));
  }
  EnableAdd();
  FitTexts();

  currentBond = 0;
  // Slots are still off, so selecting the row does not fill the fields; SelectBond is called
  // directly for that.
  if (count > 0) {
    bondTable->selectRow(0);
    SelectBond(0);
  }
  ready = true;
}

TBondsDialog::~TBondsDialog() { delete form; }

void TBondsDialog::FitTexts() {
  // Widths drawn for one font: a header such as "From" must not lose letters.
  const int widths[] = {36, 34, 54, 54, 54, 20};
  FitColumnsToTexts(bondTable, widths, 6);
  // The fixed width grows where the texts need more, the title included.
  layout()->activate();
  // Takes the larger of the present minimum and what the layout needs. With a minimum of 300, a
  // maximum of 320 and a need of 340, the maximum, the minimum and the width if smaller all become
  // 340.
  const int need = std::max(minimumWidth(), layout()->totalMinimumSize().width());
  if (maximumWidth() < need) setMaximumWidth(need);
  setMinimumWidth(need);
  if (width() < need) resize(need, height());
  FitWidthToTitle(this);
}

int TBondsDialog::BondCount() const { return bondList ? bondList->GetNumberOfBonds() : 0; }

// Creates new items for all six columns. Setting them can raise itemChanged, so callers keep ready
// off meanwhile.
void TBondsDialog::FillRow(int row, const TBondData& bond) {
  auto set = [&](int column, const QString& text) { bondTable->setItem(row, column, new QTableWidgetItem(text)); };
  set(kFrom, Symbol(bond.firstElement));
  set(kTo, Symbol(bond.secondElement));
  set(kMin, Length(bond.minimumDistance));
  set(kMax, Length(bond.maximumDistance));
  set(kWidth, QString::asprintf("%.3f", bond.thickness));
  auto* draw = new QTableWidgetItem;
  // The check state is the cell's whole content; its text stays empty.
  draw->setCheckState(bond.draw ? Qt::Checked : Qt::Unchecked);
  bondTable->setItem(row, kDraw, draw);
}

void TBondsDialog::SetComboTo(QComboBox* combo, int z) {
  // Several entries may carry the symbol (one element in two atom types): the last wins.
  const QString symbol = Symbol(z);
  for (int k = 0; k < combo->count(); ++k)
    if (combo->itemText(k) == symbol) combo->setCurrentIndex(k);
}

// Makes a row current and copies its bond into the fields used for adding, so a new bond can start
// from an existing one. A row without a bond only turns the delete button off and leaves
// currentBond and the fields as they are.
void TBondsDialog::SelectBond(int row) {
  TBondData* bond = (row >= 0 && row < BondCount()) ? bondList->GetBond(row) : nullptr;
  if (!bond) {
    deleteBondButton->setEnabled(false);
    return;
  }
  currentBond = row;
  // The fields carry two decimals: a length of 2.456 appears as "2.46", and addBond would read
  // 2.46 from it.
  minBondLength->setText(Length(bond->minimumDistance));
  maxBondLength->setText(Length(bond->maximumDistance));
  SetComboTo(fromAtom, bond->firstElement);
  SetComboTo(toAtom, bond->secondElement);
  deleteBondButton->setEnabled(true);
}

void TBondsDialog::EnableAdd() {
  const bool elements = fromAtom->count() > 0 && toAtom->count() > 0;
  addBondButton->setEnabled(elements);
  // Without an element the lists say so, and the button why it is off.
  const QString none = QStringLiteral("none");
  fromAtom->setPlaceholderText(none);
  toAtom->setPlaceholderText(none);
  addBondButton->setToolTip(elements ? QStringLiteral("Add a bond between the two elements chosen, for distances "
                                                      "between the two lengths")
                                     : QStringLiteral("No element to bond: the crystal has neither atom types nor "
                                                      "bonds"));
}

void TBondsDialog::drawClicked(int row, int) {
  if (ready) SelectBond(row);
}

void TBondsDialog::tableClicked() {
  if (ready) SelectBond(bondTable->currentRow());
}

// Takes over one cell edit. A value that fails its test leaves the bond as it was, the typed text
// stays in the cell and the window is not updated.
void TBondsDialog::itemChanged(QTableWidgetItem* item) {
  if (!ready || !item || item->tableWidget() != bondTable) return;
  const int row = item->row();
  TBondData* bond = (row >= 0 && row < BondCount()) ? bondList->GetBond(row) : nullptr;
  if (!bond) return;
  const QString text = item->text();
  QString shown;
  switch (item->column()) {
    case kFrom:
    case kTo: {
      const int z = TypedElement(text);
      if (!IsElement(z)) return;  // the cell keeps what was typed
      (item->column() == kFrom ? bond->firstElement : bond->secondElement) = static_cast<short>(z);
      shown = Symbol(z);
      break;
    }
    case kMin: {
      const float value = TypedNumber(text);
      // The minimum must be positive and below the present maximum: with a maximum of 2.50, typing
      // 3 is refused. Text that is no number arrives as 0 and is refused too. To move both limits
      // up, the maximum has to be changed first.
      if (!(value > 0 && value < bond->maximumDistance)) return;
      bond->minimumDistance = value;
      shown = Length(value);
      break;
    }
    case kMax: {
      const float value = TypedNumber(text);
      // To move both limits down, the minimum has to be changed first.
      if (!(value > 0 && value > bond->minimumDistance)) return;
      bond->maximumDistance = value;
      shown = Length(value);
      break;
    }
    case kWidth: {
      const float value = TypedNumber(text);
      if (!(value > 0)) return;
      bond->thickness = value;
      shown = QString::asprintf("%.3f", value);
      break;
    }
    case kDraw:
      // No text is set in shown, so the rewrite below is skipped for the check box.
      bond->draw = item->checkState() == Qt::Checked;
      break;
    default:
      return;
  }
  // The cell is brought to the standard form while the bond keeps what was typed: "2.456" becomes
  // "2.46" on screen and stays 2.456 in the bond.
  if (!shown.isEmpty() && shown != text) {
    ready = false;  // our own rewrite is no edit
    item->setText(shown);
    ready = true;
  }
  currentBond = row;
  if (crystalObject) crystalObject->UpdateWindow();
}

void TBondsDialog::addBond() {
  if (!ready || !bondList) return;
  // An index of -1 means that a list has no current entry.
  const int from = fromAtom->currentIndex(), to = toAtom->currentIndex();
  // Without an element in either list there is nothing to bond.
  if (from < 0 || to < 0 || from >= int(elementList.size()) || to >= int(elementList.size()) ||
      !IsElement(elementList[from]) || !IsElement(elementList[to])) {
    PutMessage(QStringLiteral("No bond was added: choose two elements first (the crystal offers none when it has "
                              "neither atom types nor bonds)."));
    return;
  }
  // Text that is no number counts as 0, so an empty minimum with a maximum of 3 gives a bond from
  // 0 to 3.
  const float minimum = TypedNumber(minBondLength->text());
  const float maximum = TypedNumber(maxBondLength->text());
  // A window that no distance fits would never draw a bond.
  if (!(minimum < maximum)) {
    PutMessage(QStringLiteral("No bond was added: the minimum length (%1) must be less than the maximum length (%2).")
                   .arg(minBondLength->text().trimmed(), maxBondLength->text().trimmed()));
    return;
  }
  auto* bond = new TBondData;
  bond->firstElement = static_cast<short>(elementList[from]);
  bond->secondElement = static_cast<short>(elementList[to]);
  bond->minimumDistance = minimum;
  bond->maximumDistance = maximum;
  // The bond joins the list before its row is made, so the new last row already has a bond when
  // the selection changes. The pointer is still used below and is not deleted here.
  bondList->AddBond(bond);
  const int row = bondTable->rowCount();
  ready = false;
  bondTable->insertRow(row);
  FillRow(row, *bond);
  ready = true;
  // Done with ready on again, so the selection can be handled like one made by the user.
  bondTable->selectRow(row);
  currentBond = row;
  deleteBondButton->setEnabled(true);
  if (crystalObject) crystalObject->UpdateWindow();
}

void TBondsDialog::deleteBond() {
  // The constructor sets currentBond to 0 even for an empty list; the comparison with BondCount
  // covers that case.
  if (!ready || !bondList || currentBond < 0 || currentBond >= BondCount()) return;
  ready = false;  // the selection moving away is no choice of the user
  bondTable->removeRow(currentBond);
  bondTable->clearSelection();
  bondTable->setCurrentItem(nullptr);
  ready = true;
  // The index is still the one of the removed row. Later bonds move down by one just as the rows
  // did, so both stay aligned.
  bondList->DeleteBond(currentBond);
  // No bond is current after a deletion; the user must select a row before deleting again.
  currentBond = -1;
  deleteBondButton->setEnabled(false);
  if (crystalObject) crystalObject->UpdateWindow();
}

void TBondsDialog::SetAllDrawn(bool draw) {
  if (!ready || !bondList) return;
  // With ready off, itemChanged ignores each check box set below, so the window is updated once at
  // the end and not once per bond.
  ready = false;
  for (int i = 0; i < BondCount(); ++i) {
    if (TBondData* bond = bondList->GetBond(i)) bond->draw = draw;
    // Bond and check box are set separately, since the change of the box is not passed on to the
    // bond here.
    if (QTableWidgetItem* item = bondTable->item(i, kDraw)) item->setCheckState(draw ? Qt::Checked : Qt::Unchecked);
  }
  ready = true;
  if (crystalObject) crystalObject->UpdateWindow();
}

void TBondsDialog::activateAll() { SetAllDrawn(true); }

void TBondsDialog::deactivateAll() { SetAllDrawn(false); }

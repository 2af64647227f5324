/*
 * Edits private copies of the crystal's basis atoms, one TAtom per table row, and writes them back
 * on OK. The constructor copies the atoms and fills the rows; after that each cell edit arrives in
 * handleTextChanged and updates the record of that row. Adding and deleting must change the table
 * and mAtoms together, since the row number is the only link between them. The accept method
 * finishes an open edit, checks the tags, rebuilds the atoms from records and cell texts, and only
 * then touches the crystal.
 */
#include "dialogs/TBasisAtomsDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/ElementTables.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "dialogs/TAtomTable.h"
#include "dialogs/ViewDialogFields.h"
#include "formats/AtomData.h"
#include "app/ScreenFit.h"
#include "ui_TBasisAtomsDialog.h"

namespace {

// The columns from kX to kOccupancy must stay contiguous, because accept loops over them. Columns
// 3 to 5 are addressed by plain number.
enum Column { kSymbol = 0, kTag = 1, kX = 2, kOccupancy = 6, kColor = 8 };
constexpr int kColumnWidths[6] = {50, 28, 64, 64, 64, 64};
constexpr int kTagLength = TAtom::kNameSize - 1;
constexpr int kLastElement = 92;

// The tag is the atom's name field: its editor takes no more than fits.
class TTagDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(kTagLength);
    return editor;
  }
};

QString CellText(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* cell = table->item(row, column);
  return cell ? cell->text() : QString();
}

// Empty or "-..." is no tag.
bool IsTag(const QString& text) { return !text.isEmpty() && !text.startsWith(QLatin1Char('-')); }

// Gives the field of the record behind a numeric column, or null for a column that has none. It
// must agree with the column order used in fillRow.
double* NumberField(TAtom& atom, int column) {
  switch (column) {
    case 2: return &atom.x;
    case 3: return &atom.y;
    case 4: return &atom.z;
    case 5: return &atom.debyeWaller;
    case 6: return &atom.occupancy;
    default: return nullptr;
  }
}

// A cell still showing the record's value as it was written keeps the record's
// full precision; only what was typed over is read back.
double ReadNumberCell(const QString& text, double recordValue) {
  // Both formats are tried because occupancy is written with two decimals at opening and four in
  // an added row. An occupancy of 0.333333 shown as "0.33" comes back as 0.333333, while "0.5"
  // typed over it is read as 0.5.
  if (text == QString::asprintf("%.4f", recordValue) || text == QString::asprintf("%.2f", recordValue))
    return recordValue;
  return static_cast<double>(text.toFloat());
}

}  // namespace

TBasisAtomsDialog::TBasisAtomsDialog(TCrystal* crystal, QWidget* parent)
    : QDialog(parent), ui(new Ui::TBasisAtomsDialog), mCrystal(crystal) {
  ui->setupUi(this);
  FreeFixedDialogSize(this);
  mReady = false;
  mAddButton = ui->addAtom;
  mDeleteButton = ui->deleteAtom;
  tableWidget = ui->tableWidget;
  // A view does not own its delegate, so the table is made its parent and deletes it.
  tableWidget->setItemDelegateForColumn(kTag, new TTagDelegate(tableWidget));
  // New types are counted here, starting from the crystal's own count, so that Cancel leaves that
  // count as it was.
  mTypeCount = mCrystal ? mCrystal->atomTypeCount : 0;
  const long count = mCrystal && mCrystal->basisAtoms ? std::max(0L, mCrystal->numBasisAtoms) : 0;
  mRowCount = static_cast<int>(count);
  {
    const QSignalBlocker quiet(tableWidget);
    tableWidget->setRowCount(mRowCount);
    mAtoms.reserve(static_cast<size_t>(count));
    for (int i = 0; i < mRowCount; ++i) {
      // Each record is a copy behind its own pointer. Edits stay away from the crystal, and a
      // record keeps its address when others are inserted or erased.
      mAtoms.push_back(std::make_unique<TAtom>(&mCrystal->basisAtoms[i]));
      fillRow(i, *mAtoms.back(), "%.2f");
    }
    // Widths drawn for one font: the Tag column and its header must not be cut.
    FitColumnsToTexts(tableWidget, kColumnWidths, 6);
  }
  FreeFixedDialogSize(this);
  FitWidthToTitle(this);
  // From here on the slots accept edits; while the flag is off they return at once.
  mReady = true;
  mChanged = false;
  FocusOkButton(ui->buttonBox);
}

TBasisAtomsDialog::~TBasisAtomsDialog() { delete ui; }

const TAtom* TBasisAtomsDialog::atomAt(int row) const {
  return row >= 0 && row < int(mAtoms.size()) ? mAtoms[size_t(row)].get() : nullptr;
}

// Writes a whole row from a record. Any occupancyFormat passed here must also be known to
// ReadNumberCell, or an untouched occupancy would lose precision on OK.
void TBasisAtomsDialog::fillRow(int row, const TAtom& atom, const char* occupancyFormat) {
  auto set = [this, row](int column, const QString& text) { tableWidget->setItem(row, column, new QTableWidgetItem(text)); };
  set(kSymbol, atom.symbol ? QString::fromLatin1(atom.symbol) : QString());
  set(kTag, atom.name[0] ? QString::fromLatin1(atom.name) : QStringLiteral("-"));
  set(2, QString::asprintf("%.4f", atom.x));
  set(3, QString::asprintf("%.4f", atom.y));
  set(4, QString::asprintf("%.4f", atom.z));
  set(5, QString::asprintf("%.4f", atom.debyeWaller));
  set(kOccupancy, QString::asprintf(occupancyFormat, atom.occupancy));
}

void TBasisAtomsDialog::handleTextChanged(int row, int column, QString text) {
  if (!mReady) return;
  if (row < 0 || row >= int(mAtoms.size())) return;
  TAtom& atom = *mAtoms[size_t(row)];
  if (column == kSymbol) {
    const int z = atomno(text.toLatin1().constData());
    if (z >= 1 && z <= kLastElement) {
      const TAtom* same = nullptr;
      // The cell of this row already holds the new text, so the row itself is left out of the
      // search. Case is ignored: "fe" finds a row showing "Fe".
      for (int other = 0; other < int(mAtoms.size()) && !same; ++other)
        if (other != row && CellText(tableWidget, other, kSymbol).compare(text, Qt::CaseInsensitive) == 0)
          same = mAtoms[size_t(other)].get();
      if (same) {
        // An element already in the table lends its type, colour and radius, so that atoms of one
        // element keep the same look and are recoloured together.
        atom.atomicNumber = same->atomicNumber;
        atom.symbol = same->symbol;
        atom.color = same->color;
        atom.radius = same->radius;
        atom.atomType = same->atomType;
      } else {
        atom.atomicNumber = static_cast<int16_t>(z);
        atom.symbol = chemsymb[z - 1];
        SetCovalentRadiusAndColor(&atom);
        // A type of its own; the crystal's count follows only on OK.
        atom.atomType = ++mTypeCount;
      }
    }
  } else if (column == kTag) {
    // The old name is cleared first, so an empty text or one starting with "-" leaves the atom
    // without a tag.
    atom.SetName(nullptr);
    if (IsTag(text)) atom.SetName(text.toLatin1().constData());
  } else if (double* field = NumberField(atom, column)) {
    *field = static_cast<double>(text.toFloat());
  }
  mChanged = true;
}

void TBasisAtomsDialog::addAtom() {
  // An edit in progress must reach its record first, because that record may be the one copied
  // below.
  CommitTableEdit(tableWidget);
  const int rows = tableWidget->rowCount();
  // The new atom copies the selected row, or the last row when nothing is selected, and goes right
  // below it. With three rows and no selection, row 2 is copied to row 3. An empty table gives
  // reference -1, so a default atom goes into row 0.
  const int reference = tableWidget->selectedItems().isEmpty() ? rows - 1 : tableWidget->currentRow();
  const bool hasReference = reference >= 0 && reference < int(mAtoms.size());
  auto atom = hasReference ? std::make_unique<TAtom>(mAtoms[size_t(reference)].get()) : std::make_unique<TAtom>();
  const int row = hasReference ? reference + 1 : rows;
  {
    // The new row shows its record; it does not read itself back.
    const QSignalBlocker quiet(tableWidget);
    tableWidget->insertRow(row);
    fillRow(row, *atom, "%.4f");
  }
  // Inserted at the same index as the table row, to keep records and rows in step.
  mAtoms.insert(mAtoms.begin() + row, std::move(atom));
  tableWidget->selectRow(row);
  tableWidget->viewport()->update();
  ++mRowCount;
  mChanged = true;
}

void TBasisAtomsDialog::deleteAtom() {
  if (tableWidget->selectedItems().isEmpty()) return;
  const int row = tableWidget->currentRow();
  if (row < 0 || row >= int(mAtoms.size())) return;
  // Record and row are removed at the same index; removing just one would shift every later atom
  // against its text.
  mAtoms.erase(mAtoms.begin() + row);
  tableWidget->removeRow(row);
  --mRowCount;
  mChanged = true;
}

void TBasisAtomsDialog::clickedAtom(int row, int) {
  if (mReady) mClickedRow = row;
}

void TBasisAtomsDialog::handleColorChanged(int row, QColor color) {
  if (!mReady || row < 0 || row >= int(mAtoms.size())) return;
  RGBColorF rgb;
  ConvertQColorToRGBColor(&color, &rgb);
  const int32_t type = mAtoms[size_t(row)]->atomType;
  // The colour belongs to the atom type, so every row of that type gets it, not only the row that
  // was double-clicked.
  for (int i = 0; i < int(mAtoms.size()); ++i) {
    if (i != row && mAtoms[size_t(i)]->atomType != type) continue;
    mAtoms[size_t(i)]->color = rgb;
    if (QTableWidgetItem* cell = tableWidget->item(i, kColor)) cell->setData(Qt::DecorationRole, color);
  }
  mChanged = true;
  update();
}

void TBasisAtomsDialog::accept() {
  CommitTableEdit(tableWidget);
  if (!mCrystal) return QDialog::accept();
  // The smaller of the two counts keeps both the cell and the record index in range.
  const int rows = std::min<int>(tableWidget->rowCount(), int(mAtoms.size()));
  // A tag longer than the name field would be cut without a word: say so.
  for (int row = 0; row < rows; ++row) {
    const QString tag = CellText(tableWidget, row, kTag);
    if (IsTag(tag) && tag.toLatin1().size() > kTagLength) {
      tableWidget->setCurrentCell(row, kTag);
      PutMessage(QStringLiteral("The tag \"%1\" of row %2 is longer than %3 characters.").arg(tag).arg(row + 1).arg(kTagLength));
      // Returning without QDialog::accept keeps the dialog open at the offending cell. Nothing has
      // been written to the crystal yet.
      return;
    }
  }
  std::vector<TAtom> atoms(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    TAtom& atom = atoms[size_t(row)];
    // The copy brings along what the table does not show as text, such as colour, radius and type.
    // The cells then override the rest, and a symbol that names no element from 1 to 92 leaves the
    // record's element in place.
    atom = *mAtoms[size_t(row)];
    const int z = atomno(CellText(tableWidget, row, kSymbol).toLatin1().constData());
    if (z >= 1 && z <= kLastElement) {
      atom.atomicNumber = static_cast<int16_t>(z);
      atom.symbol = chemsymb[z - 1];
    }
    const QString tag = CellText(tableWidget, row, kTag);
    atom.SetName(nullptr);
    if (IsTag(tag)) atom.SetName(tag.toLatin1().constData());
    for (int column = kX; column <= kOccupancy; ++column) {
      // NumberField has an entry for every column of this loop, so the pointer is not null.
      double* field = NumberField(atom, column);
      *field = ReadNumberCell(CellText(tableWidget, row, column), *field);
    }
  }
  mCrystal->SetBasisAtoms(atoms.data(), rows);
  // The count can only grow: deleting atoms does not lower it, so type numbers already given out
  // stay below or equal to it.
  mCrystal->atomTypeCount = std::max(mCrystal->atomTypeCount, mTypeCount);
  QDialog::accept();
}

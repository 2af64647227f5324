#pragma once
// TBasisAtomsDialog: "Atoms in the Motif", the basis atoms of a crystal in a
// TAtomTable: element, tag, fractional position, Debye-Waller factor and
// occupancy of each, with "+" and "-" for adding and deleting atoms. Edits are
// held in the dialog's own records; only OK writes the crystal's basis (and the
// count of atom types a new element raised). Cancel leaves the crystal alone.

#include <QColor>
#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

#include "core/TAtom.h"

class QPushButton;
class TAtomTable;
class TCrystal;
namespace Ui {
class TBasisAtomsDialog;
}

class TBasisAtomsDialog : public QDialog {
  Q_OBJECT

 public:
  TBasisAtomsDialog(TCrystal* crystal, QWidget* parent);
  ~TBasisAtomsDialog() override;

  // Something was edited, added or deleted (read after exec).
  bool isChanged() const { return mChanged; }
  TAtomTable* table() const { return tableWidget; }
  int rowCount() const { return mRowCount; }
  // The record behind a row (null outside the table).
  const TAtom* atomAt(int row) const;
  // The crystal's count of atom types with the new elements typed so far.
  short typeCount() const { return mTypeCount; }

 public slots:
  void addAtom();
  void deleteAtom();
  void clickedAtom(int row, int column);
  void handleColorChanged(int row, QColor color);
  void handleTextChanged(int row, int column, QString text);
  void accept() override;

 private:
  void fillRow(int row, const TAtom& atom, const char* occupancyFormat);

  Ui::TBasisAtomsDialog* ui;
  QPushButton* mAddButton = nullptr;
  QPushButton* mDeleteButton = nullptr;
  TAtomTable* tableWidget = nullptr;
  TCrystal* mCrystal;
  int mRowCount = 0;
  bool mReady = false;
  bool mChanged = false;
  std::vector<std::unique_ptr<TAtom>> mAtoms;  // one per row, in row order
  int mClickedRow = 0;
  short mTypeCount = 0;
};

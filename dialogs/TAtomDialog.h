#pragma once
// TAtomDialog: "Atoms in the Unit Cell", every atom of a crystal's unit cell
// (the basis expanded by the operators) in a TAtomTable, for viewing. Cells can
// be edited, but nothing reaches the crystal.

#include <QDialog>

struct TAtom;
class TAtomTable;
class TCrystal;
namespace Ui {
class TAtomDialog;
}

class TAtomDialog : public QDialog {
  Q_OBJECT

 public:
  TAtomDialog(TCrystal* crystal, QWidget* parent);
  ~TAtomDialog() override;

  TAtomTable* table() const;

 private:
  Ui::TAtomDialog* ui;
};

// The texts of an atom's row: symbol (empty without one), tag or "-", then x,
// y, z, Debye-Waller factor and occupancy with "%.4f".
void FillAtomRow(TAtomTable* table, int row, const TAtom& atom);

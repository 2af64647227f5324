#pragma once
// TBondsDialog ("Atomic Bonds"): the live editor of a crystal object's bond
// definitions. Each row is the definition at that index of the object's bond
// list; every accepted change goes straight into the list and the object's view
// is repainted. The dialog reads the list only when it is built; the object
// keeps it and shows it again on every request.

#include <QDialog>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TBondData;
class TBondList;
class TCrystalObject;

namespace Ui {
class TBondsDialog;
}

class TBondsDialog : public QDialog {
  Q_OBJECT

 public:
  enum Column { kFrom = 0, kTo, kMin, kMax, kWidth, kDraw };

  Ui::TBondsDialog* form = nullptr;  // owned
  QPushButton* addBondButton = nullptr;
  QPushButton* deleteBondButton = nullptr;
  QTableWidget* bondTable = nullptr;
  QComboBox* fromAtom = nullptr;
  QComboBox* toAtom = nullptr;
  QLineEdit* minBondLength = nullptr;
  QLineEdit* maxBondLength = nullptr;
  TBondList* bondList = nullptr;          // the object's
  TCrystalObject* crystalObject = nullptr;  // not owned
  int currentBond = -1;                   // -1: none
  std::vector<int> elementList;           // atomic numbers in combo order
  bool ready = false;

  TBondsDialog(TCrystalObject* object, QWidget* parent);
  ~TBondsDialog() override;

 public slots:
  void addBond();
  void deleteBond();
  void drawClicked(int row, int column);
  void tableClicked();
  void itemChanged(QTableWidgetItem* item);
  void activateAll();
  void deactivateAll();

 private:
  int BondCount() const;
  // Columns, width and title fitted to their texts.
  void FitTexts();
  // Columns 0 .. 5 of a row from the definition.
  void FillRow(int row, const TBondData& bond);
  // The element fields and "-" follow the definition at row (or are disabled).
  void SelectBond(int row);
  void SetComboTo(QComboBox* combo, int z);
  void SetAllDrawn(bool draw);
  // "+" needs an element in both lists.
  void EnableAdd();
};

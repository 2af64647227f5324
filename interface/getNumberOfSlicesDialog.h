#pragma once
// The question how many slices of equal thickness a unit cell is cut into
// before each slice is written as a structure file. Offers the proposed number
// as the largest one and shows the slice thickness as the number changes. Used
// by the slicing of a defined unit cell and, through the crystal's runner, by
// the slicing of a crystal's cell.

#include <QDialog>
#include <memory>

class QLabel;
class QSpinBox;

namespace Ui {
class getNumberOfSlicesDialog;
}

class getNumberOfSlicesDialog : public QDialog {
  Q_OBJECT

 public:
  // c: the cell length along the slicing direction (Angstrom); result: the
  // caller's number, read now (the largest number offered) and written on OK.
  getNumberOfSlicesDialog(float c, int* result, QWidget* parent = nullptr);
  ~getNumberOfSlicesDialog() override;

  QSpinBox* numberBox() const { return numSlices; }
  QLabel* thicknessLabel() const { return sliceThickness; }

 public slots:
  void numSlicesChanged(int count);
  void accept() override;

 private:
  std::unique_ptr<Ui::getNumberOfSlicesDialog> ui;
  QSpinBox* numSlices = nullptr;
  QLabel* sliceThickness = nullptr;
  float cellLength = 0;
  int* result = nullptr;
};

// Runs the dialog modally; true when accepted, with the chosen number in count.
// Cancel leaves count as it was.
bool getNumberOfSlices(float c, int& count, QWidget* parent);

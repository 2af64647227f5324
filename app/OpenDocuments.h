#pragma once
// The dialog that asks how a many-section MRC file opens. The opening of
// documents itself is the program's (program/ProgramDocuments.h).

#include <QDialog>

class QRadioButton;

// Asks whether a many-section MRC file opens as an image stack (true) or a volume.
class TOpenMRCFileDialog : public QDialog {
  Q_OBJECT
 public:
  // The caller's bool receives the choice on OK; it must outlive the dialog.
  explicit TOpenMRCFileDialog(bool* asStack, QWidget* parent = nullptr);

 public slots:
  void accept() override;

 private:
  bool* choice;
  QRadioButton* imageStack = nullptr;
};

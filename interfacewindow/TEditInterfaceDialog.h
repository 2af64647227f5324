#pragma once
// "Edit Interface": the orientation relationship, interface plane, zone axis,
// grain rotations, overlap distance, viewed area and lattice switch of an
// existing interface, on a copy of its record. The crystals are fixed and only
// named. Indices show and are read back in the three indices the record holds:
// a direction once typed in four indices keeps its stored form.

#include <QDialog>

#include "interface/InterfaceRecords.h"

namespace Ui {
class TEditInterfaceDialog;
}

class TEditInterfaceDialog : public QDialog {
  Q_OBJECT

 public:
  TEditInterfaceDialog(TInterfaceRecord* record, QWidget* parent = nullptr);
  ~TEditInterfaceDialog() override;

  void setup();
  void accept() override;

 private:
  TInterfaceRecord* record;  // not owned
  Ui::TEditInterfaceDialog* ui;  // owned
};

// Runs the dialog on the record; true, with the record rewritten, after OK.
// An installed runner takes the dialog's place (tests, scripted callers).
using TEditInterfaceRunner = bool (*)(TInterfaceRecord* record, QWidget* parent);
void SetEditInterfaceDialogRunner(TEditInterfaceRunner runner);
bool RunEditInterfaceDialog(TInterfaceRecord* record, QWidget* parent);

#pragma once
// "Interface Options": which grain lies on top, the gaps at the boundary, the
// shifts and turns of the grains and of the whole interface, and the depth of
// the slab, either automatic or fixed as whole repeats of A or B. Works on the
// caller's record: the repeat fields rewrite depth and repeats as the user
// types, collectInput (after OK) writes the rest.

#include <QDialog>

#include "interface/InterfaceRecords.h"

namespace Ui {
class TInterfaceOptionsDialog;
}

class TInterfaceOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  TInterfaceOptionsDialog(TInterfaceOptionsRecord* record, QWidget* parent = nullptr);
  ~TInterfaceOptionsDialog() override;

  void initialize();
  void collectInput();

 public slots:
  // The user typed in numRepeatB: A follows.
  void calculateNumberRepeatA();
  // The user typed in numRepeatA: B follows.
  void calculateNumberRepeatB();

 private:
  void ShowDepth();

  TInterfaceOptionsRecord* record;  // not owned
  Ui::TInterfaceOptionsDialog* ui;  // owned
};

// Runs the dialog on the record and, after OK, collects its input; true then.
// An installed runner takes the dialog's place (tests, scripted callers).
using TInterfaceOptionsRunner = bool (*)(TInterfaceOptionsRecord* record, QWidget* parent);
void SetInterfaceOptionsDialogRunner(TInterfaceOptionsRunner runner);
bool RunInterfaceOptionsDialog(TInterfaceOptionsRecord* record, QWidget* parent);

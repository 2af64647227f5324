#pragma once
// The modal dialog that sets the viewing direction, size and depth of a new or
// edited cross-section. It edits a record its caller owns: the caller fills the
// record, runs the dialog and, after OK, calls collectInput, which writes the
// widgets back into the record. While it is open it shows the length of the
// zone axis and the integral depth as the user types.

#include <QDialog>
#include <QString>

#include "interface/CrossSectionViewRecord.h"

class TCrystal;
namespace Ui {
class TCreateNewCrossSectionDialog;
}

class TCreateNewCrossSectionDialog : public QDialog {
  Q_OBJECT

 public:
  TCreateNewCrossSectionDialog(CrossSectionViewRecord* record, QWidget* parent = nullptr);
  ~TCreateNewCrossSectionDialog() override;

  // Writes the widgets into the record (nothing is validated).
  void collectInput();

 public slots:
  void setZoneAxisLength();
  void setIntegralLength();

 private:
  // Shows the zone-axis length and n times it; nothing for a zero zone or without a crystal.
  void ShowLengths(int n);

  CrossSectionViewRecord* record;  // not owned
  Ui::TCreateNewCrossSectionDialog* ui;  // owned
};

// Runs the dialog on the record (its crystal set to `crystal` when one is
// given) with an optional window title; true, with the record filled in, after
// OK. An installed runner takes the dialog's place (tests, scripted callers).
using TNewCrossSectionRunner = bool (*)(TCrystal* crystal, CrossSectionViewRecord* record, QWidget* parent,
                                        const QString& title);
void SetNewCrossSectionDialogRunner(TNewCrossSectionRunner runner);
bool RunNewCrossSectionDialog(TCrystal* crystal, CrossSectionViewRecord* record, QWidget* parent,
                              const QString& title = QString());

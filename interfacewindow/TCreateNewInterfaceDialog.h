#pragma once
// "Create New Interface": picks crystals A and B among the open crystal
// windows and reads their orientation relationship (parallel planes and
// directions, or an axis and an angle), the interface plane, the zone axis, the
// grain rotations, the overlap distance and the viewed area into the caller's
// record. Hexagonal crystals may give directions and the zone axis in four
// indices; the record gets them in three. OK checks the relationship and the
// shape and keeps the dialog open on a failure.

#include <QDialog>
#include <QString>

#include "app/TWindowList.h"
#include "interface/InterfaceRecords.h"

class QCheckBox;
class QLineEdit;
class TCrystal;
namespace Ui {
class TCreateNewInterfaceDialog;
}

class TCreateNewInterfaceDialog : public QDialog {
  Q_OBJECT

 public:
  TCreateNewInterfaceDialog(TInterfaceRecord* record, QWidget* parent = nullptr);
  ~TCreateNewInterfaceDialog() override;

  void setup();
  void accept() override;

 public slots:
  void crystalASelected(int index);
  void crystalBSelected(int index);
  void crystalADirectionUEdited(const QString& text);
  void crystalADirectionVEdited(const QString& text);
  void crystalBDirectionUEdited(const QString& text);
  void crystalBDirectionVEdited(const QString& text);
  void zoneAxisUEdited(const QString& text);
  void zoneAxisVEdited(const QString& text);
  void rotationAxisEdited(const QString& text);
  void rotationAngleEdited(const QString& text);
  void use4IndexNotationForA(bool on);
  void use4IndexNotationForB(bool on);
  void use4IndexNotationForZone(bool on);
  void zoneAxisIsRelativeToAClicked(bool);
  void zoneAxisIsRelativeToBClicked(bool);

 private:
  TCrystal* CrystalAt(int index);
  bool Shown(const QWidget* w) const;
  bool CheckedAndShown(const QCheckBox* box) const;
  void ShowCrystalNames();
  void CrystalChosen(bool isA, int index);
  void ZoneRelativeTo(bool isA);
  void SelectPlaneDirectionMode();
  void UpdateLabelT();

  TInterfaceRecord* record;  // not owned
  TCrystal* crystalA = nullptr;
  TCrystal* crystalB = nullptr;
  TWindowList windows;  // the crystal windows offered, in list order
  Ui::TCreateNewInterfaceDialog* ui;  // owned
};

// Runs the dialog on the record; true, with the record filled, after OK.
// With no crystal window open it says so and opens nothing. An installed runner
// takes the dialog's place (tests, scripted callers).
using TNewInterfaceRunner = bool (*)(TInterfaceRecord* record, QWidget* parent);
void SetNewInterfaceDialogRunner(TNewInterfaceRunner runner);
bool RunNewInterfaceDialog(TInterfaceRecord* record, QWidget* parent);
// The number of open crystal windows the dialog would offer.
int OpenCrystalWindowCount();

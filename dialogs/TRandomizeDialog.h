#pragma once
// TRandomizeDialog: the options of Randomize Atoms - how far an atom may move,
// how many attempts a displacement may take, the least distance displaced atoms
// keep (one for all atoms, or one per pair of elements) and which side of the
// selection moves. It edits a RandomizeOptions record and moves nothing itself;
// RunRandomizeDialog is the window commands' road from the process-wide
// options to the randomiser's record.

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class TCrystalObject;
struct RandomizeData;

namespace Ui {
class TRandomizeDialog;
}

struct AtomPairDistance {
  QString first;
  QString second;
  double distance = 0;  // Angstrom
};

struct RandomizeOptions {
  double maxDisplacementAmplitude;  // Angstrom
  int maxAttempts;
  double commonMinimumDistance;  // Angstrom
  bool useCommonDistance;
  bool selectionAvailable;  // set by the caller; enables the inside/outside choice
  bool randomizeInsideSelection;
  QList<AtomPairDistance> pairDistances;
};

extern RandomizeOptions gRandomizeOptions;

// A pair row as Add and Modify write it: "%-2.2s - %-2.2s : %.3f".
QString FormatPairRow(const QString& first, const QString& second, double distance);
// Reads "first - second : distance" (the symbols are runs of non-blank
// characters, the distance a leading number); rows longer than 256 characters
// or symbols longer than 15 are refused. False when the row does not read.
bool ParsePairRow(const QString& row, AtomPairDistance* pair);

// The randomiser's record from the options: the scalar fields and, when the
// pair distances apply, the pairs whose symbols name elements.
void FillRandomizeData(const RandomizeOptions& options, RandomizeData& data);

// The window command's part: runs the dialog over a copy of gRandomizeOptions
// (no pairs), and after OK stores its scalar fields back and fills
// gRandomizeData. True when accepted.
bool RunRandomizeDialog(TCrystalObject* object, bool selectionAvailable, QWidget* parent);

class TRandomizeDialog : public QDialog {
  Q_OBJECT

 public:
  TRandomizeDialog(TCrystalObject* crystal, RandomizeOptions* options, QWidget* parent = nullptr);
  ~TRandomizeDialog() override;

  void setLists();

 public slots:
  void selectFirstAtom(QListWidgetItem* item);
  void selectSecondAtom(QListWidgetItem* item);
  void selectBond(QListWidgetItem* item);
  void doAddBond();
  void doDeleteBond();
  void doModifyBond();
  void accept() override;

 private:
  Ui::TRandomizeDialog* ui;
  RandomizeOptions* options;
  TCrystalObject* crystal;
  QListWidget* firstAtom;
  QListWidget* secondAtom;
  QListWidget* bondList;
  QPushButton* addBond;
  QPushButton* deleteBond;
  QPushButton* modifyBond;
  bool firstAtomChosen = false;
  bool secondAtomChosen = false;
  int firstRow = -1;
  int secondRow = -1;
};

#pragma once
// TViewCrystalDataDialog: "Crystal Data", the lattice parameters and space group
// of a crystal, its counts of basis atoms, unit-cell atoms and operators, and
// the way to the basis, operator and unit-cell atom dialogs and the space-group
// pickers. Everything is edited on a private copy of the crystal; the window
// applies the copy (TCrystal::update) after OK when isChanged() says so. The
// window's crystal itself is never written.

#include <QDialog>
#include <QPoint>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TCrystal;
namespace Ui {
class TViewCrystalDataDialog;
}

class TViewCrystalDataDialog : public QDialog {
  Q_OBJECT

 public:
  TViewCrystalDataDialog(TCrystal* crystal, QWidget* parent);
  ~TViewCrystalDataDialog() override;

  // The edited copy (owned by the dialog) and whether anything was changed.
  TCrystal* workingCopy() const { return mCopy.get(); }
  bool isChanged() const { return mChanged; }

  // Runs the space-group picker of a crystal-system index (0 to 6) with its
  // corner at `where`; true with the chosen number (and, for the pickers with a
  // setting box, the setting) when the user took one.
  virtual bool getSpcgrpNumber(QPoint where, int* number, bool* secondSetting, int crystalSystem);

  // The chooser's index of a space-group number: 0 triclinic (and any number
  // outside 1 to 230), 1 monoclinic, 2 orthorhombic, 3 tetragonal, 4 trigonal,
  // 5 hexagonal, 6 cubic. Triclinic groups are picked from the monoclinic
  // picker, whose map starts with them.
  static constexpr int kSystemCount = 7;
  static int CrystalSystemOf(int number);
  // What a picker of the index starts at: the current number and setting when
  // the number is of its system, else its first group and no setting. Pickers
  // without a setting box (monoclinic, hexagonal) always start without one.
  static void PickerStart(int crystalSystem, int number, bool secondSetting, int* start, bool* startSetting);
  static bool PickerHasSetting(int crystalSystem);
  // What "Spacegroup #" holds: a number from 1 to 230, or a Hermann-Mauguin
  // symbol of the space-group table in a setting the table generates (":1",
  // ":2", ":H", ":R" or none; without one the current setting carries over
  // within its crystal system). False with the reason for anything else.
  static bool ReadTypedSpacegroup(const QString& text, int currentNumber, bool currentSetting, int* number,
                                  bool* secondSetting, QString* reason);

 public slots:
  void showBasis();
  void showSymmops();
  void showAtoms();
  void textHasChanged();
  void textIsBeingEdited(QString string);
  void accept() override;
  void setSpacegroup(int groupSelection);
  // The number or symbol typed into "Spacegroup #" becomes the group (Return
  // there, or leaving the field); false, with a message and the old number
  // shown back, when it names no group of the table.
  bool applyTypedSpacegroup();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The group and setting go into the copy, with the cell they fix.
  void applySpacegroup(int n, bool s);
  void showCounts();
  void showSpacegroup();
  void lockFields();
  // Makes the unit-cell array anew for the copy's basis and expands it.
  void expandCopy();
  void setLockedAngle(QLineEdit* field, double* radians, float degrees);

  std::unique_ptr<TCrystal> mCopy;
  TCrystal* mCrystal;
  QLineEdit* aAxis = nullptr;
  QLineEdit* bAxis = nullptr;
  QLineEdit* cAxis = nullptr;
  QLineEdit* alpha = nullptr;
  QLineEdit* beta = nullptr;
  QLineEdit* gamma = nullptr;
  bool mReady = false;
  bool mChanged = false;
  Ui::TViewCrystalDataDialog* ui;
};

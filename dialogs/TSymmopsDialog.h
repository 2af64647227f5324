#pragma once
// TSymmopsDialog: "Symmetry Operators", the crystal's operators in
// general-position form, one per row, one coordinate expression per column.
// Rows can be edited, added ("+") and deleted ("-"); OK replaces the crystal's
// operator texts and matrices. A list of operators changed in length no longer
// is the named group: adding or deleting a row makes the crystal's group
// number 1 at once, whether the dialog is accepted or not; the operators
// themselves change only on OK.

#include <QDialog>
#include <QString>
#include <QStringList>

class QTableWidget;
class TCrystal;
namespace Ui {
class TSymmopsDialog;
}

class TSymmopsDialog : public QDialog {
  Q_OBJECT

 public:
  TSymmopsDialog(TCrystal* crystal, QWidget* parent);
  ~TSymmopsDialog() override;

  // Something was edited, added or deleted (read after exec).
  bool isChanged() const { return mChanged; }
  QTableWidget* table() const { return tableWidget; }

  // The three cells of a stored operator text: split at its first and second
  // comma, each part simplified; parts a text lacks are empty.
  static QStringList SplitOperator(const QString& text);

 signals:
  void textChanged(int row, int column, QString text);

 public slots:
  void handleCellChanged(int row, int column);
  void addSymmop();
  void deleteSymmop();
  void handleTextChanged(int row, int column, QString text);
  void accept() override;

 private:
  // Says what is wrong with the table and points at the row; false when a
  // row cannot be stored (the dialog then stays open).
  bool refuse(int row, const QString& text);

  TCrystal* mCrystal;
  bool mReady = false;
  bool mChanged = false;
  // "-" is enabled only while a row is current.
  void enableDelete();
  QTableWidget* tableWidget = nullptr;
  Ui::TSymmopsDialog* ui;
};

#pragma once
// TAtomTable: the table in which the crystal editing dialogs show atoms, one row
// per atom (columns Symbol, Tag, X, Y, Z, DW, OCC; column 8, where a table has
// one, holds the atom's colour in its decoration). It hands cell edits and
// colour choices to the dialog that holds it: at construction its signals are
// connected, by signature, to the parent's handleTextChanged(int,int,QString)
// and handleColorChanged(int,QColor) where the parent has them.

#include <QColor>
#include <QString>
#include <QTableWidget>

class QAbstractItemView;

class TAtomTable : public QTableWidget {
  Q_OBJECT

 public:
  explicit TAtomTable(QWidget* parent = nullptr);

 signals:
  void colorChanged(int row, QColor color);
  void textChanged(int row, int column, QString text);

 public slots:
  void handleCellDoubleClicked(int row, int column);
  void handleCellChanged(int row, int column);
};

// Sends the view a Tab key press, as the user would, so that an edit in
// progress ends and its text reaches the model before the rows are read; an
// editor the key left open (a table of one cell) is committed too.
void CommitTableEdit(QAbstractItemView* view);

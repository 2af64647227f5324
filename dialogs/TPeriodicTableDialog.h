#pragma once
// The element picker of the add-atom tool: a picture of the periodic table
// (elements 1 to 92) with a clickable cell over each element. A click selects;
// OK confirms. The caller reads `elementNumber` after exec.

#include <QDialog>
#include <QFrame>

namespace Ui {
class TPeriodicTableDialog;
}

// A transparent cell over one element of the picture; red outline while selected.
class TElementFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TElementFrame(QWidget* parent = nullptr);

  bool selected = false;

 signals:
  void frameClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class TPeriodicTableDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TPeriodicTableDialog(int element, QWidget* parent = nullptr);
  ~TPeriodicTableDialog() override;

  int elementNumber = 0;
  TElementFrame* currentCell() const { return current; }

 public slots:
  void selectElement();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Ui::TPeriodicTableDialog* ui;
  TElementFrame* current = nullptr;
};

// Runs the picker at `at` (global) starting with atomicNumber; true, with the
// choice in atomicNumber, when OK confirmed an element of 1 to 92.
bool ChooseElementFromPeriodicTable(int& atomicNumber, const QPoint& at);

#pragma once
// Proposes the tag id of a new group of atoms and, optionally, a colour for
// them. After OK the caller reads tagId(), whether checkBox is checked and
// groupColor.

#include <QColor>
#include <QDialog>

class QCheckBox;
class QLineEdit;
class TColorButton;

namespace Ui {
class TGroupDialog;
}

class TGroupDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TGroupDialog(int tagId, QWidget* parent = nullptr);
  ~TGroupDialog() override;

  // The typed id once accepted (a whole number of 1 to 9999, the width a tag
  // takes); the proposed one when the field holds none.
  int tagId() const { return tag; }
  bool useColor() const;
  QColor groupColor{Qt::cyan};

 public slots:
  void accept() override;
  void setGroupColor(QColor color);
  void useSelectedColorClicked(int state);

 private:
  Ui::TGroupDialog* ui;
  int tag;
  QCheckBox* checkBox;
  QLineEdit* lineEdit;
  TColorButton* toolButton;
};

#pragma once
// What the six space-group pickers share: a map of one crystal system's groups
// (numbers first..last in a grid of 57 x 23 cells) and a number field, kept in
// step. spaceGroupNumber always holds a number of the picker's own range.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class TClickableMap;

struct TSpaceGroupMapLayout {
  int first;    // number of cell 0
  int last;     // highest number of the system
  int columns;  // grid columns x rows
  int rows;
  int left;  // grid origin in the map label
  int top;
  const char* picture;  // resource path
};

class TSpaceGroupPickerBase : public QDialog {
  Q_OBJECT

 public:
  int spaceGroupNumber = 0;

  const TSpaceGroupMapLayout& mapLayout() const { return layout; }

 public slots:
  void chooseSpaceGroup(int index);
  void spaceGroupEdited(QString text);

 protected:
  TSpaceGroupPickerBase(const TSpaceGroupMapLayout& layout, QWidget* parent);
  // Runs after the form is built: the number, the field, the box and the map.
  void setUpPicker(int number, QCheckBox* settingBox, bool setting);

 private:
  TSpaceGroupMapLayout layout;
  QLineEdit* field = nullptr;
  TClickableMap* map = nullptr;
};

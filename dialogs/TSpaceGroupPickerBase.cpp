#include "dialogs/TSpaceGroupPickerBase.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPixmap>

#include "dialogs/TClickableMap.h"

TSpaceGroupPickerBase::TSpaceGroupPickerBase(const TSpaceGroupMapLayout& layout, QWidget* parent)
    : QDialog(parent), layout(layout) {}

void TSpaceGroupPickerBase::setUpPicker(int number, QCheckBox* settingBox, bool setting) {
  // A bare panel: the caller puts it at the mouse.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  spaceGroupNumber = number;
  field = findChild<QLineEdit*>(QStringLiteral("lineEdit"));
  if (field) {
    field->setValidator(new QIntValidator(1, 230, this));
    field->setText(QString::number(number));
  }
  if (settingBox && setting) settingBox->setChecked(true);
  map = findChild<TClickableMap*>(QStringLiteral("mapLabel"));
  if (map) {
    map->setPixmap(QPixmap(QString::fromLatin1(layout.picture)));
    map->cellWidth = 57;
    map->cellHeight = 23;
    map->gridLeft = layout.left;
    map->gridTop = layout.top;
    map->cellCount = layout.last - layout.first + 1;
    map->gridRows = layout.rows;
    map->gridColumns = layout.columns;
    connect(map, &TClickableMap::clicked, this, &TSpaceGroupPickerBase::chooseSpaceGroup);
    map->selectedCell = number - layout.first;
    map->update();
  }
  // Connected after the first text, which therefore does not pass through it.
  if (field) connect(field, &QLineEdit::textChanged, this, &TSpaceGroupPickerBase::spaceGroupEdited);
}

void TSpaceGroupPickerBase::chooseSpaceGroup(int index) {
  const unsigned count = unsigned(layout.last - layout.first + 1);
  // -1 (outside the grid) and the empty cells after the last group are ignored.
  if (unsigned(index) >= count || layout.first + index == spaceGroupNumber) return;
  spaceGroupNumber = layout.first + index;
  if (map) {
    map->selectedCell = index;
    map->update();
  }
  if (field) field->setText(QString::number(spaceGroupNumber));
}

void TSpaceGroupPickerBase::spaceGroupEdited(QString text) {
  bool ok = false;
  int value = text.toInt(&ok, 10);
  if (!ok) value = 0;
  // A number of another system, a partial number or nothing keeps the choice.
  if (value < layout.first || value > layout.last || value == spaceGroupNumber) return;
  spaceGroupNumber = value;
  if (map) {
    map->selectedCell = value - layout.first;
    map->update();
  }
}

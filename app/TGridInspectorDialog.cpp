/*
 * Builds the inspector's controls and keeps them in step with the bound grid. Values go from the
 * grid to the controls through LoadGrid and come back through the two slots, which store the new
 * value and ask the grid's window to repaint. While it lives, the dialog is registered in
 * gGridInspectorDialog and TGridInspector::current. The grid may be null, so setGrid and the slots
 * test it before use.
 */
#include "app/TGridInspectorDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include "app/TColorButton.h"
#include "core/Colors.h"

void TGridInspectorDialog::Form::setupUi(TGridInspectorDialog* d) {
  d->setObjectName("TGridInspectorDialog");
  // Laid out, so the captions show whole at any font and scale.
  auto* column = new QVBoxLayout(d);
  groupBox = new QGroupBox(d);
  groupBox->setObjectName("groupBox");
  groupBox->setTitle(QString());
  auto* colourRow = new QHBoxLayout(groupBox);
  label = new QLabel(groupBox);
  label->setObjectName("label");
  label->setText("Color:");
  colourRow->addWidget(label);
  colorButton = new TColorButton(groupBox);
  colorButton->setObjectName("colorButton");
  colorButton->setText(QString());
  colorButton->setMinimumSize(91, 26);
  colourRow->addWidget(colorButton);
  column->addWidget(groupBox);
  groupBox_2 = new QGroupBox(d);
  groupBox_2->setObjectName("groupBox_2");
  groupBox_2->setTitle("Spacing");
  auto* spacingRow = new QHBoxLayout(groupBox_2);
  // No range is set: the slider keeps its default 0 to 99.
  slider = new QSlider(groupBox_2);
  slider->setObjectName("slider");
  slider->setMinimumWidth(160);
  slider->setOrientation(Qt::Horizontal);
  slider->setTickPosition(QSlider::NoTicks);
  spacingRow->addWidget(slider);
  column->addWidget(groupBox_2);
  // The layout holds the dialog at its size hint, so the user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
  d->setWindowTitle("Grid Inspector");
  QObject::connect(slider, &QSlider::sliderMoved, d, &TGridInspectorDialog::spacingChanged);
}

TGridInspectorDialog::TGridInspectorDialog(TGrid* g, QWidget* parent) : QDialog(parent), grid(g), ui(new Form) {
  ui->setupUi(this);
  gGridInspectorDialog = this;
  TGridInspector::current = this;
  if (grid) {
    LoadGrid();
    connect(ui->colorButton, &TColorButton::modified, this, &TGridInspectorDialog::colorChangeRequested);
  }
}

TGridInspectorDialog::~TGridInspectorDialog() {
  delete ui;
  // Each pointer is cleared only if it still names this dialog, so a newer registration survives
  // the end of an older one.
  if (gGridInspectorDialog == this) gGridInspectorDialog = nullptr;
  if (TGridInspector::current == this) TGridInspector::current = nullptr;
}

// Callers check grid first. The cast drops the fraction and the slider clamps to its range: a
// spacing of 12.7 shows as 12 and 150 as 99, while the grid keeps its own value until the handle
// is dragged.
void TGridInspectorDialog::LoadGrid() {
  RGBColorF c;
  ConvertQColorToRGBColor(&grid->color, &c);
  ui->colorButton->setColor(c);
  // setValue does not emit sliderMoved, so loading never writes back.
  ui->slider->setValue(static_cast<int>(grid->spacing));
}

void TGridInspectorDialog::setGrid(TGrid* g) {
  grid = g;
  if (!grid) return;
  LoadGrid();
  update();
}

namespace {
void RepaintOwner(TGrid* grid) {
  if (grid->window) grid->window->update();
}
}  // namespace

void TGridInspectorDialog::colorChangeRequested(QColor color) {
  if (!grid) return;
  grid->color = color;
  RepaintOwner(grid);
}

void TGridInspectorDialog::spacingChanged(int value) {
  if (!grid) return;
  grid->spacing = static_cast<float>(value);
  RepaintOwner(grid);
}

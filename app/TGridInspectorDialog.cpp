#include "app/TGridInspectorDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include "app/TColorButton.h"
#include "core/Colors.h"

void TGridInspectorDialog::Form::setupUi(TGridInspectorDialog* d) {
  d->setObjectName("TGridInspectorDialog");
  d->resize(209, 134);
  d->setMinimumSize(QSize(209, 134));
  d->setMaximumSize(QSize(209, 134));
  groupBox = new QGroupBox(d);
  groupBox->setObjectName("groupBox");
  groupBox->setGeometry(QRect(10, 10, 181, 46));
  groupBox->setTitle(QString());
  colorButton = new TColorButton(groupBox);
  colorButton->setObjectName("colorButton");
  colorButton->setGeometry(QRect(70, 10, 91, 26));
  colorButton->setText(QString());
  label = new QLabel(groupBox);
  label->setObjectName("label");
  label->setGeometry(QRect(20, 10, 39, 26));
  label->setText("Color:");
  groupBox_2 = new QGroupBox(d);
  groupBox_2->setObjectName("groupBox_2");
  groupBox_2->setGeometry(QRect(10, 60, 181, 61));
  groupBox_2->setTitle("Spacing");
  // No range is set: the slider keeps its default 0 to 99.
  slider = new QSlider(groupBox_2);
  slider->setObjectName("slider");
  slider->setGeometry(QRect(10, 30, 160, 21));
  slider->setOrientation(Qt::Horizontal);
  slider->setTickPosition(QSlider::NoTicks);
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
  if (gGridInspectorDialog == this) gGridInspectorDialog = nullptr;
  if (TGridInspector::current == this) TGridInspector::current = nullptr;
}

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

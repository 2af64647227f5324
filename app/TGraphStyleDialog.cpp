#include "app/TGraphStyleDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <type_traits>

#include "app/TColorButton.h"
#include "core/Colors.h"

struct TGraphOptionsWindow::Form {
  QLabel *label, *label_2, *label_3, *label_4, *label_5, *label_6;
  QLineEdit *xMin, *xMax, *yMin, *yMax, *markerSize;
  QCheckBox *drawGrid, *drawFilledMarkers;
  TColorButton* lineColor;
  QGroupBox* groupBox;
  QRadioButton *drawSquares, *drawCrosses, *drawCircles;
  QRadioButton *drawPoints, *drawLine, *drawFilledLine, *drawFilled, *drawPointsLine;
  QButtonGroup *modes, *shapes;
  QComboBox* whichCurve;

  template <class W>
  static W* Make(QWidget* parent, const char* name, int x, int y, int w, int h, const char* text = nullptr) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(QRect(x, y, w, h));
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W> ||
                  std::is_base_of_v<QLineEdit, W>)
      if (text) widget->setText(text);
    return widget;
  }

  void setupUi(QDialog* d) {
    d->setObjectName("TGraphOptionsWindow");
    d->resize(258, 296);
    d->setMinimumSize(QSize(258, 264));
    d->setMaximumSize(QSize(258, 296));
    d->setWindowTitle("Graph Window Style");
    label_3 = Make<QLabel>(d, "label_3", 80, 8, 60, 16, "Min");
    label_4 = Make<QLabel>(d, "label_4", 160, 8, 60, 16, "Max");
    label = Make<QLabel>(d, "label", 10, 28, 60, 21, "X-Axis");
    xMin = Make<QLineEdit>(d, "xMin", 80, 28, 70, 21, "0");
    xMax = Make<QLineEdit>(d, "xMax", 160, 28, 70, 21, "0");
    label_2 = Make<QLabel>(d, "label_2", 10, 54, 60, 21, "Y-Axis");
    yMin = Make<QLineEdit>(d, "yMin", 80, 54, 70, 21, "0");
    yMax = Make<QLineEdit>(d, "yMax", 160, 54, 70, 21, "0");
    drawGrid = Make<QCheckBox>(d, "drawGrid", 10, 82, 100, 21, "Draw Grid");
    lineColor = Make<TColorButton>(d, "lineColor", 120, 82, 40, 22);
    label_5 = Make<QLabel>(d, "label_5", 166, 82, 90, 21, "Fill/Line Color");
    groupBox = Make<QGroupBox>(d, "groupBox", 10, 110, 238, 150);
    groupBox->setTitle("Graph Style");
    label_6 = Make<QLabel>(groupBox, "label_6", 10, 24, 30, 21, "Size");
    markerSize = Make<QLineEdit>(groupBox, "markerSize", 44, 24, 60, 21, "23456789");
    drawFilledMarkers = Make<QCheckBox>(groupBox, "drawFilledMarkers", 120, 24, 110, 21, "Draw Filled");
    drawSquares = Make<QRadioButton>(groupBox, "drawSquares", 10, 50, 100, 20, "Squares");
    drawCrosses = Make<QRadioButton>(groupBox, "drawCrosses", 10, 72, 100, 20, "Crosses");
    drawCircles = Make<QRadioButton>(groupBox, "drawCircles", 10, 94, 100, 20, "Circles");
    drawPoints = Make<QRadioButton>(groupBox, "drawPoints", 120, 50, 110, 18, "Points");
    drawLine = Make<QRadioButton>(groupBox, "drawLine", 120, 68, 110, 18, "Line");
    drawFilledLine = Make<QRadioButton>(groupBox, "drawFilledLine", 120, 86, 110, 18, "Filled + Line");
    drawFilled = Make<QRadioButton>(groupBox, "drawFilled", 120, 104, 110, 18, "Filled");
    drawPointsLine = Make<QRadioButton>(groupBox, "drawPointsLine", 120, 122, 110, 18, "Points + Line");
    // The marker shapes and the drawing modes share one box but are two choices.
    shapes = new QButtonGroup(d);
    for (QRadioButton* b : {drawSquares, drawCrosses, drawCircles}) shapes->addButton(b);
    modes = new QButtonGroup(d);
    for (QRadioButton* b : {drawPoints, drawLine, drawFilledLine, drawFilled, drawPointsLine}) modes->addButton(b);
    whichCurve = Make<QComboBox>(d, "whichCurve", 10, 266, 238, 24);
  }
};

TGraphOptionsWindow::TGraphOptionsWindow(TGraphStyleHost* window)
    : QDialog(window->GraphWidget()), graphWindow(window), curve(window->currentCurve), ui(new Form) {
  ui->setupUi(this);
  connect(ui->xMin, &QLineEdit::textEdited, this, &TGraphOptionsWindow::xMinEdited);
  connect(ui->xMax, &QLineEdit::textEdited, this, &TGraphOptionsWindow::xMaxEdited);
  connect(ui->yMin, &QLineEdit::textEdited, this, &TGraphOptionsWindow::yMinEdited);
  connect(ui->yMax, &QLineEdit::textEdited, this, &TGraphOptionsWindow::yMaxEdited);
  connect(ui->markerSize, &QLineEdit::textEdited, this, &TGraphOptionsWindow::spotSizeEdited);
  connect(ui->drawGrid, &QCheckBox::clicked, this, &TGraphOptionsWindow::drawGridChanged);
  connect(ui->drawFilledMarkers, &QCheckBox::clicked, this, &TGraphOptionsWindow::drawFilledChanged);
  connect(ui->lineColor, &TColorButton::modified, this, &TGraphOptionsWindow::changeColor);
  connect(ui->drawPoints, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawPointsClicked);
  connect(ui->drawPointsLine, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawPointsLineClicked);
  connect(ui->drawLine, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawLineClicked);
  connect(ui->drawFilled, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawFilledClicked);
  connect(ui->drawFilledLine, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawFilledLineClicked);
  connect(ui->drawCircles, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawCirclesClicked);
  connect(ui->drawCrosses, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawCrossesClicked);
  connect(ui->drawSquares, &QRadioButton::clicked, this, &TGraphOptionsWindow::drawSquaresClicked);
  Update();
}

TGraphOptionsWindow::~TGraphOptionsWindow() {
  delete ui;
  if (graphWindow && graphWindow->optionsDialog == this) graphWindow->optionsDialog = nullptr;
}

TGraphCurveStyle* TGraphOptionsWindow::Style() {
  if (curve < 0 || size_t(curve) >= graphWindow->curveStyles.size()) return nullptr;
  return &graphWindow->curveStyles[size_t(curve)];
}

QRadioButton* TGraphOptionsWindow::ModeButton(int mode) {
  switch (mode) {
    case kDrawLine: return ui->drawLine;
    case kDrawFilledLine: return ui->drawFilledLine;
    case kDrawPoints: return ui->drawPoints;
    case kDrawPointsLine: return ui->drawPointsLine;
    default: return ui->drawFilled;
  }
}

QRadioButton* TGraphOptionsWindow::ShapeButton(int shape) {
  switch (shape) {
    case kMarkerCrosses: return ui->drawCrosses;
    case kMarkerCircles: return ui->drawCircles;
    default: return ui->drawSquares;
  }
}

void TGraphOptionsWindow::Update() {
  ui->xMin->setText(QString::number(graphWindow->xMin));
  ui->xMax->setText(QString::number(graphWindow->xMax));
  ui->yMin->setText(QString::number(graphWindow->yMin));
  ui->yMax->setText(QString::number(graphWindow->yMax));
  TGraphCurveStyle* s = Style();
  if (!s) return;
  ui->markerSize->setText(QString::number(s->markerSize));
  ui->drawGrid->setChecked(s->drawGrid);
  ui->drawFilledMarkers->setChecked(s->filledMarkers);
  ModeButton(s->drawMode)->setChecked(true);
  ShapeButton(s->markerShape)->setChecked(true);
  ui->lineColor->setColor(s->lineColor);
}

void TGraphOptionsWindow::SetRangeEnd(QLineEdit* edit, float& end, float other, bool isMinimum) {
  // The text as a float (0 when it is no number); a value that would invert the range is ignored.
  const float v = edit->text().toFloat();
  if (isMinimum ? !(v < other) : !(v > other)) return;
  end = v;
  graphWindow->RedrawGraph();
}

void TGraphOptionsWindow::xMinEdited(QString) { SetRangeEnd(ui->xMin, graphWindow->xMin, graphWindow->xMax, true); }
void TGraphOptionsWindow::xMaxEdited(QString) { SetRangeEnd(ui->xMax, graphWindow->xMax, graphWindow->xMin, false); }
void TGraphOptionsWindow::yMinEdited(QString) { SetRangeEnd(ui->yMin, graphWindow->yMin, graphWindow->yMax, true); }
void TGraphOptionsWindow::yMaxEdited(QString) { SetRangeEnd(ui->yMax, graphWindow->yMax, graphWindow->yMin, false); }

void TGraphOptionsWindow::spotSizeEdited(QString) {
  TGraphCurveStyle* s = Style();
  if (!s) return;
  bool ok = false;
  const int v = ui->markerSize->text().toInt(&ok, 10);
  // The size is kept in 16 bits: larger values would wrap to another size.
  if (!ok || v < 1 || v > INT16_MAX || v == s->markerSize) return;
  s->markerSize = int16_t(v);
  graphWindow->RedrawGraph();
}

void TGraphOptionsWindow::drawFilledChanged(bool flag) {
  if (TGraphCurveStyle* s = Style()) {
    s->filledMarkers = flag;
    graphWindow->RedrawGraph();
  }
}

void TGraphOptionsWindow::drawGridChanged(bool flag) {
  if (TGraphCurveStyle* s = Style()) {
    s->drawGrid = flag;
    graphWindow->RedrawGraph();
  }
}

void TGraphOptionsWindow::changeColor(QColor color) {
  TGraphCurveStyle* s = Style();
  if (!s) return;
  RGBColorF c;
  ConvertQColorToRGBColor(&color, &c);
  s->lineColor = c;
  if (graphWindow->curveColors.size() <= size_t(curve)) graphWindow->curveColors.resize(size_t(curve) + 1);
  graphWindow->curveColors[size_t(curve)] = c;
  graphWindow->RedrawGraph();
  update();
}

void TGraphOptionsWindow::SetMode(int mode) {
  TGraphCurveStyle* s = Style();
  if (!s) return;
  ModeButton(s->drawMode)->setChecked(false);
  ModeButton(mode)->setChecked(true);
  s->drawMode = mode;
  graphWindow->RedrawGraph();
}

void TGraphOptionsWindow::SetShape(int shape) {
  TGraphCurveStyle* s = Style();
  if (!s) return;
  ShapeButton(s->markerShape)->setChecked(false);
  ShapeButton(shape)->setChecked(true);
  s->markerShape = shape;
  graphWindow->RedrawGraph();
}

void TGraphOptionsWindow::drawPointsClicked(bool) { SetMode(kDrawPoints); }
void TGraphOptionsWindow::drawPointsLineClicked(bool) { SetMode(kDrawPointsLine); }
void TGraphOptionsWindow::drawLineClicked(bool) { SetMode(kDrawLine); }
void TGraphOptionsWindow::drawFilledClicked(bool) { SetMode(kDrawFilled); }
void TGraphOptionsWindow::drawFilledLineClicked(bool) { SetMode(kDrawFilledLine); }
void TGraphOptionsWindow::drawCirclesClicked(bool) { SetShape(kMarkerCircles); }
void TGraphOptionsWindow::drawCrossesClicked(bool) { SetShape(kMarkerCrosses); }
void TGraphOptionsWindow::drawSquaresClicked(bool) { SetShape(kMarkerSquares); }

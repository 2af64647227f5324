/*
 * Edits the axis ranges of a graph window and the style of one of its curves, with each accepted
 * change applied at once. Every control is connected to a slot that writes into the
 * TGraphStyleHost and calls RedrawGraph(); there is no OK or Cancel step. Update() goes the other
 * way and loads the host's values into the controls. The slots listen to signals that only user
 * actions send, so this loading does not come back as an edit. Everything about a curve goes
 * through Style(), which gives null when the curve does not exist.
 */
#include "app/TGraphStyleDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <type_traits>

#include "app/TColorButton.h"
#include "core/Colors.h"

// Holds pointers only, all set by setupUi(). The widgets and button groups belong to the dialog
// through their Qt parents.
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

  // Creates a widget with its parent and object name. The text is used only for buttons, labels
  // and line edits.
  template <class W>
  static W* Make(QWidget* parent, const char* name, const char* text = nullptr) {
    auto* widget = new W(parent);
    widget->setObjectName(name);
    // The test has to be made at compile time: QGroupBox and QComboBox have no setText(), so a
    // plain if would not compile for them. This is also why the group box gets its title
    // separately.
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W> ||
                  std::is_base_of_v<QLineEdit, W>)
      if (text) widget->setText(text);
    return widget;
  }

  // Builds the controls in a three-column grid: captions in row 0, the two axes in rows 1 and 2,
  // then rows for grid and colour, for the style box and for the curve list, each spanning all
  // columns. The texts given to the range fields are replaced when the constructor calls Update().
  void setupUi(QDialog* d) {
    d->setObjectName("TGraphOptionsWindow");
    d->setWindowTitle("Graph Window Style");
    // Laid out, so every caption shows whole at any font and scale.
    auto* grid = new QGridLayout(d);
    label_3 = Make<QLabel>(d, "label_3", "Min");
    label_4 = Make<QLabel>(d, "label_4", "Max");
    label = Make<QLabel>(d, "label", "X-Axis");
    xMin = Make<QLineEdit>(d, "xMin", "0");
    xMax = Make<QLineEdit>(d, "xMax", "0");
    label_2 = Make<QLabel>(d, "label_2", "Y-Axis");
    yMin = Make<QLineEdit>(d, "yMin", "0");
    yMax = Make<QLineEdit>(d, "yMax", "0");
    for (QLineEdit* edit : {xMin, xMax, yMin, yMax}) edit->setMinimumWidth(70);
    grid->addWidget(label_3, 0, 1);
    grid->addWidget(label_4, 0, 2);
    grid->addWidget(label, 1, 0);
    grid->addWidget(xMin, 1, 1);
    grid->addWidget(xMax, 1, 2);
    grid->addWidget(label_2, 2, 0);
    grid->addWidget(yMin, 2, 1);
    grid->addWidget(yMax, 2, 2);
    auto* colourRow = new QHBoxLayout;
    drawGrid = Make<QCheckBox>(d, "drawGrid", "Draw Grid");
    lineColor = Make<TColorButton>(d, "lineColor");
    lineColor->setFixedSize(40, 22);
    label_5 = Make<QLabel>(d, "label_5", "Fill/Line Color");
    colourRow->addWidget(drawGrid);
    colourRow->addWidget(lineColor);
    colourRow->addWidget(label_5);
    colourRow->addStretch();
    grid->addLayout(colourRow, 3, 0, 1, 3);
    groupBox = Make<QGroupBox>(d, "groupBox");
    groupBox->setTitle("Graph Style");
    grid->addWidget(groupBox, 4, 0, 1, 3);
    // Inside the box, row 0 holds the marker size and the fill option. The shapes follow in column
    // 0 from row 1 to 3 and the modes in column 1 from row 1 to 5, which is why row restarts at 1.
    auto* style = new QGridLayout(groupBox);
    label_6 = Make<QLabel>(groupBox, "label_6", "Size");
    markerSize = Make<QLineEdit>(groupBox, "markerSize", "23456789");
    markerSize->setMinimumWidth(60);
    drawFilledMarkers = Make<QCheckBox>(groupBox, "drawFilledMarkers", "Draw Filled");
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(label_6);
    sizeRow->addWidget(markerSize);
    style->addLayout(sizeRow, 0, 0);
    style->addWidget(drawFilledMarkers, 0, 1);
    drawSquares = Make<QRadioButton>(groupBox, "drawSquares", "Squares");
    drawCrosses = Make<QRadioButton>(groupBox, "drawCrosses", "Crosses");
    drawCircles = Make<QRadioButton>(groupBox, "drawCircles", "Circles");
    drawPoints = Make<QRadioButton>(groupBox, "drawPoints", "Points");
    drawLine = Make<QRadioButton>(groupBox, "drawLine", "Line");
    drawFilledLine = Make<QRadioButton>(groupBox, "drawFilledLine", "Filled + Line");
    drawFilled = Make<QRadioButton>(groupBox, "drawFilled", "Filled");
    drawPointsLine = Make<QRadioButton>(groupBox, "drawPointsLine", "Points + Line");
    int row = 1;
    for (QRadioButton* b : {drawSquares, drawCrosses, drawCircles}) style->addWidget(b, row++, 0);
    row = 1;
    for (QRadioButton* b : {drawPoints, drawLine, drawFilledLine, drawFilled, drawPointsLine}) style->addWidget(b, row++, 1);
    whichCurve = Make<QComboBox>(d, "whichCurve");
    grid->addWidget(whichCurve, 5, 0, 1, 3);
    // The marker shapes and the drawing modes share one box but are two choices.
    shapes = new QButtonGroup(d);
    for (QRadioButton* b : {drawSquares, drawCrosses, drawCircles}) shapes->addButton(b);
    modes = new QButtonGroup(d);
    for (QRadioButton* b : {drawPoints, drawLine, drawFilledLine, drawFilled, drawPointsLine}) modes->addButton(b);
  }
};

// window must not be null, since it is used at once as the source of the parent widget. The curve
// number is taken here and not read from the window again in this code, so the dialog keeps
// editing the curve that was current when it opened.
TGraphOptionsWindow::TGraphOptionsWindow(TGraphStyleHost* window)
    : QDialog(window->GraphWidget()), graphWindow(window), curve(window->currentCurve), ui(new Form) {
  ui->setupUi(this);
  // textEdited is sent for typing but not for setText(), and clicked is not sent for setChecked().
  // With toggled or textChanged instead, each Update() would write values back and redraw the
  // graph.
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
  // Comes last, as it needs the widgets made by setupUi().
  Update();
}

TGraphOptionsWindow::~TGraphOptionsWindow() {
  delete ui;
  // The window's pointer is cleared only if it still refers to this dialog, so a newer dialog
  // registered there is left alone. The window must still exist at this point.
  if (graphWindow && graphWindow->optionsDialog == this) graphWindow->optionsDialog = nullptr;
}

// Looks the curve up anew on every call, because a pointer into curveStyles becomes invalid when
// the vector grows. Callers should use the result at once and not store it.
TGraphCurveStyle* TGraphOptionsWindow::Style() {
  if (curve < 0 || size_t(curve) >= graphWindow->curveStyles.size()) return nullptr;
  return &graphWindow->curveStyles[size_t(curve)];
}

// Never returns null: kDrawFilled and any unknown mode both give the Filled button, so callers can
// use the result unchecked.
QRadioButton* TGraphOptionsWindow::ModeButton(int mode) {
  switch (mode) {
    case kDrawLine: return ui->drawLine;
    case kDrawFilledLine: return ui->drawFilledLine;
    case kDrawPoints: return ui->drawPoints;
    case kDrawPointsLine: return ui->drawPointsLine;
    default: return ui->drawFilled;
  }
}

// Squares stand for kMarkerSquares and also for any unknown shape, so there is always a button to
// check.
QRadioButton* TGraphOptionsWindow::ShapeButton(int shape) {
  switch (shape) {
    case kMarkerCrosses: return ui->drawCrosses;
    case kMarkerCircles: return ui->drawCircles;
    default: return ui->drawSquares;
  }
}

void TGraphOptionsWindow::Update() {
  // The fields show six significant digits, so 1234567 appears as "1.23457e+06". The graph keeps
  // its exact value, because setting the text does not start an edit.
  ui->xMin->setText(QString::number(graphWindow->xMin));
  ui->xMax->setText(QString::number(graphWindow->xMax));
  ui->yMin->setText(QString::number(graphWindow->yMin));
  ui->yMax->setText(QString::number(graphWindow->yMax));
  TGraphCurveStyle* s = Style();
  // The ranges belong to the window and are shown in any case; what follows belongs to the curve
  // and is left alone when there is none.
  if (!s) return;
  ui->markerSize->setText(QString::number(s->markerSize));
  ui->drawGrid->setChecked(s->drawGrid);
  ui->drawFilledMarkers->setChecked(s->filledMarkers);
  ModeButton(s->drawMode)->setChecked(true);
  ShapeButton(s->markerShape)->setChecked(true);
  ui->lineColor->setColor(s->lineColor);
}

// Takes the member to change by reference, so one method serves all four ends. other is the
// opposite end of the same axis, and isMinimum tells on which side of it the new value must lie.
void TGraphOptionsWindow::SetRangeEnd(QLineEdit* edit, float& end, float other, bool isMinimum) {
  // The text as a float (0 when it is no number); a value that would invert the range is ignored.
  const float v = edit->text().toFloat();
  // Written as negated comparisons so that a NaN, for which both comparisons are false, is refused
  // too; equal ends are also refused. With xMax at 10, typing "12" into xMin first sets 1, then 12
  // is refused and xMin stays 1.
  if (isMinimum ? !(v < other) : !(v > other)) return;
  end = v;
  graphWindow->RedrawGraph();
}

// The signal's text is not needed, since SetRangeEnd() reads the field itself. Each pair must name
// the field, its own end and the opposite end of the same axis.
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

// flag is the state of the box after the click, so it can be stored as it is.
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
  // The colour is kept in the curve's style and also in curveColors, which may be shorter. For
  // curve 2 and one stored colour the vector grows to 3 entries before entry 2 is written. The
  // index cannot be negative here, because Style() has already accepted it.
  if (graphWindow->curveColors.size() <= size_t(curve)) graphWindow->curveColors.resize(size_t(curve) + 1);
  graphWindow->curveColors[size_t(curve)] = c;
  graphWindow->RedrawGraph();
  update();
}

// Shared by the five mode slots: it sets the buttons, stores the mode and redraws. Without a curve
// nothing is stored or redrawn.
void TGraphOptionsWindow::SetMode(int mode) {
  TGraphCurveStyle* s = Style();
  if (!s) return;
  // The old mode has to be read before it is overwritten below. The new button is checked last, so
  // a click on the mode already in use still ends with its button checked.
  ModeButton(s->drawMode)->setChecked(false);
  ModeButton(mode)->setChecked(true);
  s->drawMode = mode;
  graphWindow->RedrawGraph();
}

// Works like SetMode() for the marker shapes, which have their own button group, so choosing a
// shape leaves the drawing mode as it is.
void TGraphOptionsWindow::SetShape(int shape) {
  TGraphCurveStyle* s = Style();
  if (!s) return;
  ShapeButton(s->markerShape)->setChecked(false);
  ShapeButton(shape)->setChecked(true);
  s->markerShape = shape;
  graphWindow->RedrawGraph();
}

// The checked state sent with the signal is ignored: a click on a radio button means that this
// choice is wanted, even if it was already set.
void TGraphOptionsWindow::drawPointsClicked(bool) { SetMode(kDrawPoints); }
void TGraphOptionsWindow::drawPointsLineClicked(bool) { SetMode(kDrawPointsLine); }
void TGraphOptionsWindow::drawLineClicked(bool) { SetMode(kDrawLine); }
void TGraphOptionsWindow::drawFilledClicked(bool) { SetMode(kDrawFilled); }
void TGraphOptionsWindow::drawFilledLineClicked(bool) { SetMode(kDrawFilledLine); }
void TGraphOptionsWindow::drawCirclesClicked(bool) { SetShape(kMarkerCircles); }
void TGraphOptionsWindow::drawCrossesClicked(bool) { SetShape(kMarkerCrosses); }
void TGraphOptionsWindow::drawSquaresClicked(bool) { SetShape(kMarkerSquares); }

/*
 * Drives three dialogs through their child widgets, without showing them, and checks what reaches
 * the grid or graph behind them. Children are looked up by object name, so those names are part of
 * what the dialogs must keep. Setting a text or slider from code does not send the signals of a
 * user's edit, so the tests emit textEdited or sliderMoved themselves. Colour choosers take their
 * answers from the queue in ScriptedMessages, which must be filled before the click.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QWidget>

#include "app/TColorButton.h"
#include "app/TGetTwoNumbersDialog.h"
#include "app/TGraphStyleDialog.h"
#include "app/TGridInspectorDialog.h"
#include "tests/common/TestSupport.h"

namespace {

QLineEdit* Edit(QWidget* d, const char* name) {
  auto* e = d->findChild<QLineEdit*>(name);
  // A missing child is recorded as a failure but the null is still returned, because ASSERT_NE
  // cannot be used in a function that returns a value.
  EXPECT_NE(e, nullptr) << name;
  return e;
}

struct Answers {
  int firstInt, secondInt;
  float firstFloat, secondFloat;
};

// The dialog's readers for two typed texts.
Answers Read(const QString& first, const QString& second) {
  TGetTwoNumbersDialog d("a", "b", 0, 0, nullptr);
  Edit(&d, "firstNumber")->setText(first);
  Edit(&d, "secondNumber")->setText(second);
  // The order must match the fields of Answers: both integers first, then both floats.
  return {d.firstInteger(), d.secondInteger(), d.firstValue(), d.secondValue()};
}

// A graph window stand-in that counts redraws.
struct FakeGraph : TGraphStyleHost {
  // The dialogs take this widget as parent. A dialog on the stack must be declared after the graph
  // so that it goes first; otherwise the widget would delete an object that is not on the heap.
  QWidget widget;
  int redraws = 0;
  FakeGraph() {
    xMin = 0; xMax = 3; yMin = -1; yMax = 1;
    // With two curves and the second one current, a dialog that wrote to curve 0 by mistake would
    // fail the checks on index 1.
    curveStyles.resize(2);
    curveColors.resize(2);
    currentCurve = 1;
    curveStyles[1].drawMode = kDrawLine;
    curveStyles[1].markerShape = kMarkerCrosses;
    curveStyles[1].markerSize = 6;
    // Both flags start off here, so that one click turns each on.
    curveStyles[1].drawGrid = false;
    curveStyles[1].filledMarkers = false;
  }
  QWidget* GraphWidget() override { return &widget; }
  void RedrawGraph() override { ++redraws; }
};

}  // namespace

TEST(TwoNumbersDialog, ShowsCaptionsAndStartValues) {
  TGetTwoNumbersDialog d("Width:", "Height:", 2.5f, 1234567.0f, nullptr);
  EXPECT_EQ(d.windowTitle(), "Input Two Numbers");
  EXPECT_EQ(d.findChild<QLabel*>("firstText")->text(), "Width:");
  EXPECT_EQ(d.findChild<QLabel*>("secondText")->text(), "Height:");
  EXPECT_EQ(Edit(&d, "firstNumber")->text(), "2.5");
  // The field shows six significant digits, so a large start value is rounded: reading this text
  // back would give 1234570.
  EXPECT_EQ(Edit(&d, "secondNumber")->text(), "1.23457e+06");
  // Equal minimum and maximum sizes keep the user from resizing the dialog.
  EXPECT_EQ(d.minimumSize(), QSize(277, 119));
  EXPECT_EQ(d.maximumSize(), QSize(277, 119));
}

TEST(TwoNumbersDialog, ReadersGiveZeroForWhatIsNoNumber) {
  // The whole text has to be a number, so "12abc" gives 0 and not 12. 2147483648 is one above the
  // largest int: 0 as an integer, but fine as a float. "2.5" and "1e3" are likewise numbers for
  // the float readers alone.
  struct Case {
    const char* text;
    int asInt;
    float asFloat;
  } cases[] = {
      {"12abc", 0, 0.0f}, {"", 0, 0.0f}, {"2147483648", 0, 2147483648.0f}, {"2.5", 0, 2.5f},
      {"-17", -17, -17.0f}, {"1e3", 0, 1000.0f},
  };
  for (const Case& c : cases) {
    Answers a = Read(c.text, c.text);
    EXPECT_EQ(a.firstInt, c.asInt) << c.text;
    EXPECT_EQ(a.secondInt, c.asInt) << c.text;
    EXPECT_FLOAT_EQ(a.firstFloat, c.asFloat) << c.text;
    EXPECT_FLOAT_EQ(a.secondFloat, c.asFloat) << c.text;
  }
}

TEST(GridInspector, LoadsTheGridAndOnlyADraggedSliderWritesBack) {
  QWidget area;
  TGrid grid(&area);
  // The slider holds whole numbers and shows 20. The fraction reveals an unwanted write-back,
  // which would turn 20.7 into 20.
  grid.spacing = 20.7f;
  grid.color = QColor(10, 200, 30);
  TGridInspectorDialog dialog(&grid, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Grid Inspector");
  auto* slider = dialog.findChild<QSlider*>("slider");
  auto* button = dialog.findChild<TColorButton*>("colorButton");
  ASSERT_TRUE(slider && button);
  EXPECT_EQ(slider->value(), 20);
  EXPECT_EQ(slider->maximum(), 99);
  EXPECT_EQ(button->color(), QColor(10, 200, 30));
  EXPECT_FLOAT_EQ(grid.spacing, 20.7f) << "loading never writes back";
  slider->setValue(40);  // keyboard or wheel: the grid is left alone
  EXPECT_FLOAT_EQ(grid.spacing, 20.7f);
  // The slider was set to 40 just before, so a spacing of 20 shows that the grid takes the number
  // the signal carries, not the slider's value.
  emit slider->sliderMoved(20);
  EXPECT_FLOAT_EQ(grid.spacing, 20.0f);
  emit slider->sliderMoved(0);
  EXPECT_FLOAT_EQ(grid.spacing, 0.0f);
}

TEST(GridInspector, ColourPickedGoesToTheGridAndNowhereWithoutOne) {
  QWidget area;
  TGrid grid(&area);
  // This lies beyond the slider's end of 99. The grid must keep 150 even after a colour is picked,
  // so the shown 99 must not be written along with the colour.
  grid.spacing = 150.0f;
  TGridInspectorDialog dialog(&grid, nullptr);
  auto* button = dialog.findChild<TColorButton*>("colorButton");
  EXPECT_EQ(dialog.findChild<QSlider*>("slider")->value(), 99) << "shown at the slider's end";
  ScriptedMessages().colourAnswers = {QColor(255, 0, 0)};
  button->click();
  EXPECT_EQ(grid.color, QColor(255, 0, 0));
  EXPECT_FLOAT_EQ(grid.spacing, 150.0f);

  dialog.setGrid(nullptr);
  ScriptedMessages().colourAnswers = {QColor(0, 0, 255)};
  button->click();
  EXPECT_EQ(button->color(), QColor(0, 0, 255)) << "the swatch changes";
  EXPECT_EQ(grid.color, QColor(255, 0, 0)) << "the grid does not";

  TGrid other(&area);
  other.spacing = 7.9f;
  dialog.setGrid(&other);
  EXPECT_EQ(dialog.inspectedGrid(), &other);
  EXPECT_EQ(dialog.findChild<QSlider*>("slider")->value(), 7);
  // The colour of other was left alone, so this is the grey a new TGrid starts with. It replaces
  // the blue picked before, which shows that setGrid reloads the swatch as well as the slider.
  EXPECT_EQ(button->color(), QColor(150, 150, 150));
}

TEST(GraphStyleDialog, FillsItselfFromTheWindow) {
  FakeGraph graph;
  auto* d = new TGraphOptionsWindow(&graph);
  EXPECT_EQ(d->parent(), &graph.widget);
  EXPECT_EQ(d->windowTitle(), "Graph Window Style");
  EXPECT_EQ(Edit(d, "xMax")->text(), "3");
  EXPECT_EQ(Edit(d, "yMin")->text(), "-1");
  EXPECT_EQ(Edit(d, "markerSize")->text(), "6");
  EXPECT_TRUE(d->findChild<QRadioButton*>("drawLine")->isChecked());
  EXPECT_TRUE(d->findChild<QRadioButton*>("drawCrosses")->isChecked());
  // The test sets the link itself. The dialog's destructor has to clear it, or the graph would
  // keep a pointer to a deleted dialog.
  graph.optionsDialog = d;
  delete d;
  EXPECT_EQ(graph.optionsDialog, nullptr);
}

TEST(GraphStyleDialog, RangesNeverInvert) {
  FakeGraph graph;
  TGraphOptionsWindow d(&graph);
  QLineEdit* xMin = Edit(&d, "xMin");
  QLineEdit* xMax = Edit(&d, "xMax");
  xMin->setText("5");
  emit xMin->textEdited("5");  // above the maximum 3: ignored
  EXPECT_FLOAT_EQ(graph.xMin, 0.0f);
  EXPECT_EQ(graph.redraws, 0);
  // Raising the maximum first makes room, so the 5 refused above is now accepted. The two accepted
  // edits give two redraws, and the refused one adds none.
  xMax->setText("10");
  emit xMax->textEdited("10");
  emit xMin->textEdited("5");
  EXPECT_FLOAT_EQ(graph.xMax, 10.0f);
  EXPECT_FLOAT_EQ(graph.xMin, 5.0f);
  EXPECT_EQ(graph.redraws, 2);
  QLineEdit* yMax = Edit(&d, "yMax");
  yMax->setText("abc");  // no number counts as 0, above the minimum -1
  emit yMax->textEdited("abc");
  EXPECT_FLOAT_EQ(graph.yMax, 0.0f);
}

TEST(GraphStyleDialog, MarkerSizeTakesOnlySizesThatFit) {
  FakeGraph graph;
  TGraphOptionsWindow d(&graph);
  QLineEdit* size = Edit(&d, "markerSize");
  // The old size 6 must survive each of these, so a field that is empty or half typed does not
  // leave the curve with an unusable marker size.
  for (const char* ignored : {"", "0", "-3", "70000", "x"}) {
    size->setText(ignored);
    emit size->textEdited(ignored);
    EXPECT_EQ(graph.curveStyles[1].markerSize, 6) << ignored;
  }
  size->setText("12");
  emit size->textEdited("12");
  EXPECT_EQ(graph.curveStyles[1].markerSize, 12);
}

TEST(GraphStyleDialog, ExactlyOneModeAndOneMarkerStayChecked) {
  FakeGraph graph;
  TGraphOptionsWindow d(&graph);
  auto* circles = d.findChild<QRadioButton*>("drawCircles");
  circles->click();
  EXPECT_EQ(graph.curveStyles[1].markerShape, kMarkerCircles);
  // isChecked adds 1 or 0, so the sum is 1 just when a single button is on.
  int markers = 0;
  for (const char* n : {"drawSquares", "drawCrosses", "drawCircles"})
    markers += d.findChild<QRadioButton*>(n)->isChecked();
  EXPECT_EQ(markers, 1);
  d.findChild<QRadioButton*>("drawPointsLine")->click();
  EXPECT_EQ(graph.curveStyles[1].drawMode, kDrawPointsLine);
  int modes = 0;
  for (const char* n : {"drawPoints", "drawLine", "drawFilledLine", "drawFilled", "drawPointsLine"})
    modes += d.findChild<QRadioButton*>(n)->isChecked();
  EXPECT_EQ(modes, 1);
  // Radio buttons under one parent exclude each other by default. The modes and the markers
  // therefore need separate groups, or the click on a mode would have cleared the marker.
  EXPECT_TRUE(circles->isChecked()) << "the two choices are independent";
}

TEST(GraphStyleDialog, FlagsAndColourReachTheCurve) {
  FakeGraph graph;
  TGraphOptionsWindow d(&graph);
  d.findChild<QCheckBox*>("drawGrid")->click();
  d.findChild<QCheckBox*>("drawFilledMarkers")->click();
  EXPECT_TRUE(graph.curveStyles[1].drawGrid);
  EXPECT_TRUE(graph.curveStyles[1].filledMarkers);
  ScriptedMessages().colourAnswers = {QColor(255, 0, 0)};
  d.findChild<TColorButton*>("lineColor")->click();
  // A channel of 255 becomes 65535 in the model. The colour is stored twice, in the curve's style
  // and in curveColors, and both must be updated.
  EXPECT_FLOAT_EQ(graph.curveStyles[1].lineColor.red, 65535.0f);
  EXPECT_FLOAT_EQ(graph.curveColors[1].red, 65535.0f);
  EXPECT_FLOAT_EQ(graph.curveColors[1].green, 0.0f);
}

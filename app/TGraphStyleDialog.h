#pragma once
// TGraphOptionsWindow: the modeless "Graph Window Style" dialog of a graph
// window: axis ranges, grid, the curve's drawing mode, marker shape and size,
// and colour. Every change goes straight into the graph window, which redraws;
// there is no OK or Cancel. The graph window lives in a folder above this one,
// so the dialog works on it through TGraphStyleHost, which the graph window
// implements.

#include <QColor>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

#include "app/GraphWindowProperties.h"
#include "core/RGBColor.h"

class TGraphOptionsWindow;
class TColorButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;


// What the style dialog reads and writes of its graph window.
class TGraphStyleHost {
 public:
  float xMin = 0.0f, xMax = 1.0f, yMin = 0.0f, yMax = 1.0f;
  std::vector<TGraphCurveStyle> curveStyles;  // one per curve
  std::vector<RGBColorF> curveColors;         // one per curve
  int currentCurve = 0;
  TGraphOptionsWindow* optionsDialog = nullptr;  // owned as a child of the window

  virtual ~TGraphStyleHost() = default;
  // The graph window itself: the dialog's parent.
  virtual QWidget* GraphWidget() = 0;
  // Redraws the graph (the window's update).
  virtual void RedrawGraph() = 0;
};

class TGraphOptionsWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TGraphOptionsWindow(TGraphStyleHost* window);
  ~TGraphOptionsWindow() override;

  // Refills every control from the graph window.
  void Update();

  TGraphStyleHost* graphWindow;  // not owned
  int curve;                     // the curve whose settings are edited

 public slots:
  void xMinEdited(QString);
  void xMaxEdited(QString);
  void yMinEdited(QString);
  void yMaxEdited(QString);
  void spotSizeEdited(QString);
  void drawFilledChanged(bool flag);
  void drawGridChanged(bool flag);
  void changeColor(QColor color);
  void drawPointsClicked(bool);
  void drawPointsLineClicked(bool);
  void drawLineClicked(bool);
  void drawFilledClicked(bool);
  void drawFilledLineClicked(bool);
  void drawCirclesClicked(bool);
  void drawCrossesClicked(bool);
  void drawSquaresClicked(bool);

 private:
  struct Form;
  Form* ui;
  // The edited curve's settings; null when the window has no such curve.
  TGraphCurveStyle* Style();
  void SetRangeEnd(QLineEdit* edit, float& end, float other, bool isMinimum);
  void SetMode(int mode);
  void SetShape(int shape);
  QRadioButton* ModeButton(int mode);
  QRadioButton* ShapeButton(int shape);
};

#pragma once
// TImage3DVolumeDisplayWindow: a volume (its own copy) shown in 3D through
// TImage3DVolumeDisplay, with the "Display Control" dock (colour tables, look-up
// table, levels, complex mode, texture detail) on the right and the "Slice
// Display" dock (three axis slices, extraction to 2D images) on the left.

#include <QImage>
#include <QList>

#include "app/TWindow.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class Q3DScatter;
class TColorTableFrame;
class TImage3D;
class TImage3DVolumeDisplay;
class TImageControlDockWidget;
class TImageStack;
class TLUTDisplay;

// A placeholder in the central area until the graph's container replaces it.
class TImage3dDisplayWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TImage3dDisplayWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};

// The widgets of the window, by their object names.
struct TImage3DVolumeDisplayForm {
  QWidget* centralwidget = nullptr;
  TImage3dDisplayWidget* displayWidget = nullptr;
  QStatusBar* statusbar = nullptr;
  TImageControlDockWidget* displayControl = nullptr;
  QWidget* dockWidgetContents = nullptr;
  TColorTableFrame* PickColors = nullptr;
  TColorTableFrame* ColorScale = nullptr;
  TColorTableFrame* OutputScale = nullptr;
  TLUTDisplay* displayLUT = nullptr;
  TColorTableFrame* InputScale = nullptr;
  QPushButton* invertColorTable = nullptr;
  QPushButton* resetColorTable = nullptr;
  QCheckBox* LogScale = nullptr;
  QSlider* brightnessSlider = nullptr;
  QSlider* contrastSlider = nullptr;
  QGroupBox* groupBox = nullptr;
  QLabel* minValueLabel = nullptr;
  QLineEdit* MinDisplayIntensityValue = nullptr;
  QLabel* maxValueLabel = nullptr;
  QLineEdit* MaxDisplayIntensityValue = nullptr;
  QSlider* minIntensitySlider = nullptr;
  QSlider* maxIntensitySlider = nullptr;
  QCheckBox* rescaleColorTable = nullptr;
  QComboBox* complexDisplayMode = nullptr;
  QRadioButton* textureDetailLow = nullptr;
  QRadioButton* textureDetailMedium = nullptr;
  QRadioButton* textureDetailHigh = nullptr;
  TColorTableFrame* colorTable1Frame = nullptr;
  TColorTableFrame* colorTable2Frame = nullptr;
  TColorTableFrame* colorTable3Frame = nullptr;
  QRadioButton* selectColorTable1 = nullptr;
  QRadioButton* selectColorTable2 = nullptr;
  QRadioButton* selectColorTable3 = nullptr;
  QCheckBox* showGrid = nullptr;
  QDockWidget* sliceDisplay = nullptr;
  QCheckBox* sliceCheckBox[3] = {};
  QPushButton* extractSlice[3] = {};
  QSlider* sliceSlider[3] = {};
  QFrame* sliceFrame[3] = {};
  QLabel* sliceLabel[3] = {};
  QCheckBox* drawSliceFramesCheckBox = nullptr;

  void build(QMainWindow* window);
};

class TImage3DVolumeDisplayWindow : public TWindow {
  Q_OBJECT

 public:
  TImage3DVolumeDisplayForm* form = nullptr;  // owned
  TImageControlDockWidget* controlDock = nullptr;
  TImage3DVolumeDisplay* renderer = nullptr;  // owned
  QWidget* viewContainer = nullptr;
  Q3DScatter* graph = nullptr;  // the view container's
  TColorTableFrame* outputStrip = nullptr;
  QList<unsigned int> colorTable1, colorTable2, colorTable3;
  QList<unsigned int> inputScale, outputScale;
  TImage3D* volumeCopy = nullptr;  // owned
  bool copyFailed = false;         // no memory for the copy

  TImage3DVolumeDisplayWindow(TImage3D* volume, QWidget* parent = nullptr);
  TImage3DVolumeDisplayWindow(TImageStack* stack, QWidget* parent = nullptr);
  ~TImage3DVolumeDisplayWindow() override;

  void setup();
  void setupColorTables();
  // The 3D view as now rendered, the size of the view container.
  QImage qImage();
  // The output strip's colours as now shown (rotation included).
  QList<unsigned int> outputStripColors() const;
  void showStatus(const QString& text);

 public slots:
  void toggleColorTable1(bool on);
  void toggleColorTable2(bool on);
  void toggleColorTable3(bool on);
  void invertLUT();
  void resetLUT();
  void doCommandSaveScreen() override;
  void displayBlackLevel(double v);
  void displayWhiteLevel(double v);
  void extractXSlice();
  void extractYSlice();
  void extractZSlice();

 private:
  void finishConstruction(const QString& title);
  void extractSlice(int axis);
  void toggleColorTable(int number, bool on);
};

/*
 * Builds the window that shows a volume in 3D: the two dock panels, the graph in the middle and
 * the wiring between controls and renderer. A constructor lays out the form, copies the source
 * volume, then runs setup, which fills in ranges and texts, creates graph and renderer, and
 * connects signals last. The window, the strips and the renderer share the colour tables held
 * here, with the output strip as the source of the colours in use. The renderer borrows the volume
 * copy, so it has to go before the copy does. Later work starts from slots: changing tables,
 * resetting the look-up table, extracting a slice as an image and saving the view.
 */
#include "volumedisplay/TImage3DVolumeDisplayWindow.h"

#include <Q3DScatter>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "app/ScreenFit.h"
#include "app/WindowsMenu.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "image/TPalette.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "volumedisplay/TImage3DVolumeDisplay.h"
#include "volumedisplay/VolumeDisplayWidgets.h"

namespace {

QFont PointFont(int points) {
  QFont f;
  f.setPointSize(points);
  return f;
}

// The geometry is absolute within the parent, which also owns the strip. The strip has no colours
// until setup gives it a table.
TColorTableFrame* NewStrip(QWidget* parent, const char* name, QRect geometry) {
  auto* strip = new TColorTableFrame(parent);
  strip->setObjectName(QLatin1String(name));
  strip->setFrameShape(QFrame::StyledPanel);
  strip->setFrameShadow(QFrame::Raised);
  strip->setGeometry(geometry);
  return strip;
}

// With small false the label keeps the font it inherits from its parent; otherwise it gets 11
// points.
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, bool small) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  if (small) label->setFont(PointFont(11));
  return label;
}

QSlider* NewSlider(QWidget* parent, const char* name) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(QLatin1String(name));
  return slider;
}

// The parent owns the swatch, so build can drop the returned pointer.
QFrame* NewSwatch(QWidget* parent, const char* name, QPoint at) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(QLatin1String(name));
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setGeometry(QRect(at, QSize(24, 24)));
  return frame;
}

// Six significant digits with trailing zeros dropped: 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06".
QString ShortestText(double v) { return QString::number(v, 'g', 6); }

// The panels keep their drawn size and scroll up and down where the window is
// lower than they are (a small or scaled screen): the window fits the screen.
void ScrollInDock(QDockWidget* dock, QWidget* contents, QSize size) {
  // A scroll area does not resize its contents unless told to, so the size set here is the size
  // the panel keeps. The absolute geometries in build rely on that.
  contents->setMinimumSize(size);
  contents->resize(size);
  auto* scroll = new QScrollArea(dock);
  scroll->setObjectName(dock->objectName() + QStringLiteral("Scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // With no horizontal bar the dock must be wide enough for the contents, which the width computed
  // below ensures.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the contents, which build creates without a parent.
  scroll->setWidget(contents);
  dock->setWidget(scroll);
  // Room for the vertical bar is added to the panel's width, so the bar does not cover the
  // controls when it appears.
  const int width = size.width() + scroll->verticalScrollBar()->sizeHint().width();
  // The low minimum height lets the dock shrink far below its contents (720 in both calls), and
  // the vertical bar then reaches the rest.
  dock->setMinimumSize(width, 120);
  dock->setMaximumWidth(width + 2);
}

}  // namespace

// Creates the widgets and stores those needed later in the form's fields. It connects nothing, and
// many texts are placeholders that setup or the constructors replace, so it has to run before
// either uses a field.
void TImage3DVolumeDisplayForm::build(QMainWindow* window) {
  // A name set by the caller is kept.
  if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("TImage3DVolumeDisplayWindow"));
  window->resize(1177, 800);
  window->setLayoutDirection(Qt::LeftToRight);
  window->setWindowTitle(QStringLiteral("MainWindow"));

  centralwidget = new QWidget(window);
  centralwidget->setObjectName(QStringLiteral("centralwidget"));
  displayWidget = new TImage3dDisplayWidget(centralwidget);
  displayWidget->setObjectName(QStringLiteral("displayWidget"));
  // This central widget is temporary: setup puts the graph's container in its place.
  window->setCentralWidget(centralwidget);
  statusbar = new QStatusBar(window);
  statusbar->setObjectName(QStringLiteral("statusbar"));
  window->setStatusBar(statusbar);

  // ---- Display Control ----
  displayControl = new TImageControlDockWidget(window);
  displayControl->setObjectName(QStringLiteral("displayControl"));
  displayControl->setWindowTitle(QStringLiteral("Display Control"));
  // The closable feature is left out, so the dock has no close button and the user cannot lose the
  // panel that way.
  displayControl->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // The left area is excluded; the slice dock is placed there at the end of build.
  displayControl->setAllowedAreas(Qt::RightDockWidgetArea | Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
  dockWidgetContents = new QWidget;
  dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
  QWidget* c = dockWidgetContents;

  // The three upright strips are 22 wide and start 26 apart, at 4, 30 and 56. The look-up display
  // follows at 80, and the input strip under it has the same left edge and width of 128, so the
  // two line up.
  PickColors = NewStrip(c, "PickColors", QRect(4, 4, 22, 128));
  ColorScale = NewStrip(c, "ColorScale", QRect(30, 4, 22, 128));
  OutputScale = NewStrip(c, "OutputScale", QRect(56, 4, 22, 128));
  displayLUT = new TLUTDisplay(c);
  displayLUT->setObjectName(QStringLiteral("displayLUT"));
  displayLUT->setGeometry(QRect(80, 4, 128, 128));
  InputScale = NewStrip(c, "InputScale", QRect(80, 134, 128, 22));

  invertColorTable = new QPushButton(QStringLiteral("Invert"), c);
  invertColorTable->setObjectName(QStringLiteral("invertColorTable"));
  invertColorTable->setGeometry(QRect(4, 160, 90, 26));
  resetColorTable = new QPushButton(QStringLiteral("Reset"), c);
  resetColorTable->setObjectName(QStringLiteral("resetColorTable"));
  resetColorTable->setMinimumWidth(60);
  resetColorTable->setMaximumWidth(107);
  resetColorTable->setGeometry(QRect(100, 160, 90, 26));
  LogScale = new QCheckBox(QStringLiteral("Log Scale"), c);
  LogScale->setObjectName(QStringLiteral("LogScale"));
  LogScale->setGeometry(QRect(4, 188, 200, 20));

  NewSwatch(c, "frame", QPoint(4, 212));
  auto* brightnessLabel = NewLabel(c, "label_5", QStringLiteral("Brightness"), true);
  brightnessLabel->setMaximumHeight(20);
  brightnessLabel->setGeometry(QRect(32, 214, 170, 20));
  brightnessSlider = NewSlider(c, "brightnessSlider");
  brightnessSlider->setGeometry(QRect(4, 238, 200, 20));
  NewSwatch(c, "frame_2", QPoint(4, 262));
  auto* contrastLabel = NewLabel(c, "label_4", QStringLiteral("Contrast"), true);
  contrastLabel->setMaximumHeight(20);
  contrastLabel->setGeometry(QRect(32, 264, 170, 20));
  contrastSlider = NewSlider(c, "contrastSlider");
  contrastSlider->setGeometry(QRect(4, 288, 200, 20));

  groupBox = new QGroupBox(QStringLiteral("Display Limits (Black / White)"), c);
  groupBox->setObjectName(QStringLiteral("groupBox"));
  groupBox->setGeometry(QRect(2, 312, 206, 112));
  // Builds one row of caption, value label and edit field. The last two parameters are references
  // to pointers, so the row's widgets land directly in the form's fields. Rows are 24 high: at 20
  // and 46 they end at 44 and 70, just above the slider at 72.
  auto levelRow = [&](const char* widgetName, const char* layoutName, int y, const char* labelName,
                      const QString& labelText, const char* valueName, const QString& valueText,
                      const char* editName, const QString& editText, QLabel*& value, QLineEdit*& edit) {
    auto* row = new QWidget(groupBox);
    row->setObjectName(QLatin1String(widgetName));
    row->setGeometry(QRect(4, y, 198, 24));
    auto* layout = new QHBoxLayout(row);
    layout->setObjectName(QLatin1String(layoutName));
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = NewLabel(row, labelName, labelText, true);
    label->setFixedWidth(30);
    value = NewLabel(row, valueName, valueText, true);
    value->setMinimumWidth(60);
    edit = new QLineEdit(editText, row);
    edit->setObjectName(QLatin1String(editName));
    edit->setFont(PointFont(11));
    edit->setFixedWidth(70);
    layout->addWidget(label);
    layout->addWidget(value);
    layout->addWidget(edit);
  };
  // The numbers passed here are shown only until setup writes the volume's own extremes; with no
  // voxels they stay.
  levelRow("layoutWidget", "horizontalLayout", 20, "label", QStringLiteral("Min:"), "minValueLabel",
           QStringLiteral("0.000"), "MinDisplayIntensityValue", QStringLiteral("0.0"), minValueLabel,
           MinDisplayIntensityValue);
  levelRow("layoutWidget1", "horizontalLayout_2", 46, "label_2", QStringLiteral("Max:"), "maxValueLabel",
           QStringLiteral("1.00000"), "MaxDisplayIntensityValue", QStringLiteral("1.0"), maxValueLabel,
           MaxDisplayIntensityValue);
  minIntensitySlider = NewSlider(groupBox, "minIntensitySlider");
  minIntensitySlider->setGeometry(QRect(4, 72, 198, 18));
  maxIntensitySlider = NewSlider(groupBox, "maxIntensitySlider");
  maxIntensitySlider->setGeometry(QRect(4, 92, 198, 18));

  rescaleColorTable = new QCheckBox(QStringLiteral("Transparent Black/White levels"), c);
  rescaleColorTable->setObjectName(QStringLiteral("rescaleColorTable"));
  rescaleColorTable->setFont(PointFont(11));
  rescaleColorTable->setGeometry(QRect(4, 428, 204, 20));

  auto* modeBox = new QWidget(c);
  modeBox->setObjectName(QStringLiteral("layoutWidget3"));
  modeBox->setGeometry(QRect(4, 450, 200, 46));
  auto* modeLayout = new QVBoxLayout(modeBox);
  modeLayout->setObjectName(QStringLiteral("verticalLayout_9"));
  modeLayout->setContentsMargins(0, 0, 0, 0);
  modeLayout->setSpacing(2);
  auto* modeLabel = NewLabel(modeBox, "label_3", QStringLiteral("Complex Data Display Mode"), true);
  modeLabel->setMaximumHeight(20);
  complexDisplayMode = new QComboBox(modeBox);
  complexDisplayMode->setObjectName(QStringLiteral("complexDisplayMode"));
  // The position in this list is the mode number. The index goes to the renderer and to
  // ComplexDisplayValue, and extractSlice uses it to look up kModeNames, so the order must change
  // in all of these places together.
  complexDisplayMode->addItems({QStringLiteral("Modulus"), QStringLiteral("Phase"), QStringLiteral("Modulus Square"),
                                QStringLiteral("Real"), QStringLiteral("Imaginary")});
  modeLayout->addWidget(modeLabel);
  modeLayout->addWidget(complexDisplayMode);

  auto* detailBox = new QGroupBox(QStringLiteral("Texture Detail"), c);
  detailBox->setObjectName(QStringLiteral("groupBox_2"));
  detailBox->setGeometry(QRect(2, 500, 206, 96));
  auto* detailWidget = new QWidget(detailBox);
  detailWidget->setObjectName(QStringLiteral("layoutWidget2"));
  detailWidget->setGeometry(QRect(4, 20, 198, 72));
  auto* detailLayout = new QVBoxLayout(detailWidget);
  detailLayout->setObjectName(QStringLiteral("verticalLayout_2"));
  detailLayout->setContentsMargins(0, 0, 0, 0);
  // The three buttons share one parent, which makes them mutually exclusive without a button
  // group. A button moved to another parent would drop out of the set.
  textureDetailLow = new QRadioButton(QStringLiteral("Low "), detailWidget);
  textureDetailLow->setObjectName(QStringLiteral("textureDetailLow"));
  textureDetailMedium = new QRadioButton(QStringLiteral("Medium"), detailWidget);
  textureDetailMedium->setObjectName(QStringLiteral("textureDetailMedium"));
  textureDetailHigh = new QRadioButton(QStringLiteral("High"), detailWidget);
  textureDetailHigh->setObjectName(QStringLiteral("textureDetailHigh"));
  detailLayout->addWidget(textureDetailLow);
  detailLayout->addWidget(textureDetailMedium);
  detailLayout->addWidget(textureDetailHigh);

  auto* tableBox = new QGroupBox(QStringLiteral("Color Table"), c);
  tableBox->setObjectName(QStringLiteral("groupBoxColorTable"));
  tableBox->setGeometry(QRect(2, 600, 206, 88));
  // Pointers to the form's fields let one loop fill all three tables' widgets. Index 0 stands for
  // table 1, as in the object names.
  TColorTableFrame** frames[3] = {&colorTable1Frame, &colorTable2Frame, &colorTable3Frame};
  QRadioButton** selects[3] = {&selectColorTable1, &selectColorTable2, &selectColorTable3};
  for (int i = 0; i < 3; ++i) {
    // The byte array is a named local so that the pointer from constData stays valid during the
    // NewStrip call.
    const QByteArray frameName = "colorTable" + QByteArray::number(i + 1) + "Frame";
    *frames[i] = NewStrip(tableBox, frameName.constData(), QRect(4, 22 + 22 * i, 160, 16));
    (*frames[i])->setMinimumWidth(128);
    (*frames[i])->setMaximumWidth(256);
    *selects[i] = new QRadioButton(QString(), tableBox);
    (*selects[i])->setObjectName(QStringLiteral("selectColorTable%1").arg(i + 1));
    (*selects[i])->setMaximumWidth(30);
    (*selects[i])->setGeometry(QRect(170, 20 + 22 * i, 30, 20));
  }

  showGrid = new QCheckBox(QStringLiteral("Show Grid Axes"), c);
  showGrid->setObjectName(QStringLiteral("showGrid"));
  showGrid->setFont(PointFont(11));
  showGrid->setGeometry(QRect(4, 692, 200, 20));

  // The size must enclose the absolute geometries above: the lowest control starts at 692 and is
  // 20 high, so it ends at 712 within 720. A control added below needs a larger height here.
  ScrollInDock(displayControl, dockWidgetContents, QSize(210, 720));
  window->addDockWidget(Qt::RightDockWidgetArea, displayControl);

  // ---- Slice Display ----
  sliceDisplay = new QDockWidget(window);
  sliceDisplay->setObjectName(QStringLiteral("sliceDisplay"));
  sliceDisplay->setWindowTitle(QStringLiteral("Slice Display"));
  sliceDisplay->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // Has no parent until ScrollInDock hands it to the scroll area.
  auto* sliceContents = new QWidget;
  sliceContents->setObjectName(QStringLiteral("dockWidgetContents_5"));
  auto* column = new QWidget(sliceContents);
  column->setObjectName(QStringLiteral("layoutWidget4"));
  column->setGeometry(QRect(4, 4, 192, 712));
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setObjectName(QStringLiteral("verticalLayout_5"));
  columnLayout->setContentsMargins(0, 0, 0, 0);
  static const char* const kAxis = "XYZ";
  static const char* const kGroupLayouts[3] = {"verticalLayout", "verticalLayout_3", "verticalLayout_4"};
  // The index a means the same axis in each of these arrays, 0 for X, 1 for Y and 2 for Z. setup
  // and extractSlice depend on that order. The frames are named from 1, so X has sliceFrame1.
  for (int a = 0; a < 3; ++a) {
    const QChar axis = QLatin1Char(kAxis[a]);
    auto* group = new QVBoxLayout;
    group->setObjectName(QLatin1String(kGroupLayouts[a]));
    group->setSpacing(2);
    sliceCheckBox[a] = new QCheckBox(QStringLiteral("Slice Volume on %1 axis").arg(axis), column);
    sliceCheckBox[a]->setObjectName(QStringLiteral("slice%1CheckBox").arg(axis));
    extractSlice[a] = new QPushButton(QStringLiteral("Extract Slice"), column);
    extractSlice[a]->setObjectName(QStringLiteral("extract%1Slice").arg(axis));
    extractSlice[a]->setFont(PointFont(11));
    sliceSlider[a] = new QSlider(Qt::Horizontal, column);
    sliceSlider[a]->setObjectName(QStringLiteral("slice%1Slider").arg(axis));
    sliceFrame[a] = new QFrame(column);
    sliceFrame[a]->setObjectName(QStringLiteral("sliceFrame%1").arg(a + 1));
    sliceFrame[a]->setFixedSize(160, 160);
    sliceFrame[a]->setFrameShape(QFrame::Box);
    sliceFrame[a]->setFrameShadow(QFrame::Raised);
    // The label sits in the frame without a layout, so its place and size come from setup, which
    // knows the volume's proportions.
    sliceLabel[a] = new QLabel(sliceFrame[a]);
    sliceLabel[a]->setObjectName(QStringLiteral("slice%1Label").arg(axis));
    sliceLabel[a]->setFrameShape(QFrame::Box);
    sliceLabel[a]->setMaximumSize(160, 160);
    group->addWidget(sliceCheckBox[a]);
    group->addWidget(extractSlice[a]);
    group->addWidget(sliceSlider[a]);
    group->addWidget(sliceFrame[a]);
    columnLayout->addLayout(group);
  }
  drawSliceFramesCheckBox = new QCheckBox(QStringLiteral("Draw Slice Frames"), column);
  drawSliceFramesCheckBox->setObjectName(QStringLiteral("drawSliceFramesCheckBox"));
  drawSliceFramesCheckBox->setFont(PointFont(12));
  columnLayout->addWidget(drawSliceFramesCheckBox);
  ScrollInDock(sliceDisplay, sliceContents, QSize(200, 720));
  window->addDockWidget(Qt::LeftDockWidgetArea, sliceDisplay);
}

// ---- construction ----

TImage3DVolumeDisplayWindow::TImage3DVolumeDisplayWindow(TImage3D* volume, QWidget*) : TWindow(nullptr) {
  // The parent argument is ignored and the window is created without one. A null volume is
  // accepted: the window still opens, titled as untitled and with nothing to render.
  form = new TImage3DVolumeDisplayForm;
  form->build(this);
  try {
    // The window works on its own copy, so it does not depend on the caller's volume staying
    // alive. If the constructor throws, the assignment never happens and volumeCopy keeps the
    // value it had before.
    volumeCopy = volume ? new TImage3D(static_cast<const TImage3D*>(volume), static_cast<const Volume*>(nullptr)) : nullptr;
  } catch (const char*) {
    copyFailed = true;  // the renderer then has nothing to show
  } catch (const std::bad_alloc&) {
    copyFailed = true;
  }
  finishConstruction((volume ? volume->name : QStringLiteral("untitled")) + QStringLiteral(": 3D Volume Display"));
}

// Same course as the other constructor, but the volume is assembled from a stack and the title
// uses the stack's file name without its folder. A null stack leaves that part of the title empty.
TImage3DVolumeDisplayWindow::TImage3DVolumeDisplayWindow(TImageStack* stack, QWidget*) : TWindow(nullptr) {
  form = new TImage3DVolumeDisplayForm;
  form->build(this);
  try {
    volumeCopy = stack ? new TImage3D(stack) : nullptr;
  } catch (const char*) {
    copyFailed = true;
  } catch (const std::bad_alloc&) {
    copyFailed = true;
  }
  const QString file = stack ? QFileInfo(stack->filePath).fileName() : QString();
  finishConstruction(file + QStringLiteral(": 3D Volume Display"));
}

// The steps common to both constructors. setup comes before show, so the window first appears with
// its ranges, captions and renderer in place.
void TImage3DVolumeDisplayWindow::finishConstruction(const QString& title) {
  setWindowTitle(title);
  setup();
  SetupMenuCallBacks();
  show();
  FitWindowToScreen(this);
  AddWindowToWindowsMenu(this);
}

TImage3DVolumeDisplayWindow::~TImage3DVolumeDisplayWindow() {
  // The renderer holds a plain pointer to volumeCopy, so it goes first. Deleting it also drops its
  // signal connections, so widgets destroyed later by the base class cannot call into it.
  delete renderer;
  renderer = nullptr;
  delete form;
  delete volumeCopy;
}

// The output strip starts with a copy of table 1, which matches the radio button that setup
// checks. The strips are given the addresses of these lists, so the lists must stay in place as
// long as the strips do.
void TImage3DVolumeDisplayWindow::setupColorTables() {
  colorTable1 = ColorTable(1);
  colorTable2 = ColorTable(2);
  colorTable3 = ColorTable(3);
  inputScale = ColorTable(1);
  outputScale = ColorTable(1);
}

// Order matters here: control values are set before any signal is connected, so none of them
// reaches a slot. Then come the graph, the tables and the output strip, which the renderer needs,
// then the renderer, and the connections last.
void TImage3DVolumeDisplayWindow::setup() {
  TImage3DVolumeDisplayForm& f = *form;
  const bool hasVoxels = volumeCopy && volumeCopy->array && volumeCopy->array->data;
  // Without a copy all three sizes are 0, and the code below has to cope with that.
  const int n[3] = {volumeCopy ? volumeCopy->nx : 0, volumeCopy ? volumeCopy->ny : 0, volumeCopy ? volumeCopy->nz : 0};

  for (QCheckBox* box : f.sliceCheckBox) box->setChecked(false);
  for (int a = 0; a < 3; ++a) {
    // The lower bound of 0 keeps the range valid for an empty axis, where n - 1 would be -1. Five
    // planes give 0 to 4 with the slider at 2; a single plane gives 0 to 0.
    f.sliceSlider[a]->setRange(0, std::max(0, n[a] - 1));
    f.sliceSlider[a]->setValue(n[a] / 2);
    f.sliceSlider[a]->setEnabled(true);
  }
  // The caption shows a quarter of each side, rounded down: 256 x 256 x 66 reads 64x64x16.
  f.textureDetailLow->setText(QStringLiteral("Low (%1x%2x%3)").arg(n[0] / 4).arg(n[1] / 4).arg(n[2] / 4));
  f.textureDetailLow->setChecked(true);
  // Medium and High stay disabled here. The renderer receives both buttons further down and takes
  // over their captions.
  f.textureDetailMedium->setText(QStringLiteral("Generating..."));
  f.textureDetailMedium->setChecked(false);
  f.textureDetailMedium->setEnabled(false);
  f.textureDetailHigh->setText(QStringLiteral("Generating..."));
  f.textureDetailHigh->setChecked(false);
  f.textureDetailHigh->setEnabled(false);
  f.rescaleColorTable->setChecked(false);
  f.showGrid->setChecked(true);
  // Both level sliders run in percent, and their starting values match the renderer's initial
  // blackLevel of 0 and whiteLevel of 100. With no signals connected yet, a change here must be
  // made there too.
  f.minIntensitySlider->setRange(0, 100);
  f.minIntensitySlider->setValue(0);
  f.maxIntensitySlider->setRange(0, 100);
  f.maxIntensitySlider->setValue(100);
  f.brightnessSlider->setRange(0, 100);
  f.brightnessSlider->setValue(50);
  f.contrastSlider->setRange(0, 100);
  f.contrastSlider->setValue(50);
  // Edit fields and labels start out equal. Later displayBlackLevel and displayWhiteLevel change
  // the edit fields alone, so the labels go on showing the volume's extremes.
  if (hasVoxels) {
    const double lo = volumeCopy->array->Min(nullptr, nullptr, nullptr);
    const double hi = volumeCopy->array->Max(nullptr, nullptr, nullptr);
    f.minValueLabel->setText(ShortestText(lo));
    f.MinDisplayIntensityValue->setText(ShortestText(lo));
    f.maxValueLabel->setText(ShortestText(hi));
    f.MaxDisplayIntensityValue->setText(ShortestText(hi));
  }
  for (int a = 0; a < 3; ++a) {
    f.sliceLabel[a]->setFrameShape(QFrame::Box);
    // The slice picture is stretched to the label's rectangle, so the geometry on the next line
    // decides the proportions seen.
    f.sliceLabel[a]->setScaledContents(true);
    f.sliceLabel[a]->setGeometry(SliceLabelGeometry(a, n[0], n[1], n[2]));
  }
  f.drawSliceFramesCheckBox->setChecked(false);
  f.LogScale->setChecked(false);
  // Not connected yet, so toggleColorTable does not run; the output strip gets its table directly
  // below.
  f.selectColorTable1->setChecked(true);

  graph = new Q3DScatter();
  // The container takes ownership of the graph's window, which is why the destructor does not
  // delete the graph.
  viewContainer = QWidget::createWindowContainer(graph);
  viewContainer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  viewContainer->setFocusPolicy(Qt::StrongFocus);
  setCentralWidget(viewContainer);
  f.centralwidget = nullptr;  // deleted with the old central widget
  f.displayWidget = nullptr;

  // A real volume has no mode to choose, and extractSlice ignores the box for it.
  if (!volumeCopy || !volumeCopy->isComplex) f.complexDisplayMode->setEnabled(false);

  // The strips read these tables; the renderer reads the output strip.
  setupColorTables();
  controlDock = f.displayControl;
  // Must be set before the renderer is created, since outputStripColors falls back to the plain
  // outputScale list while this pointer is null.
  outputStrip = f.OutputScale;
  // These two strips keep their tables for good: toggleColorTable changes the output strip alone.
  f.PickColors->setColorTable(&colorTable3);
  f.ColorScale->setColorTable(&colorTable1);
  f.OutputScale->setColorTable(&outputScale);
  f.InputScale->setColorTable(&inputScale);
  f.colorTable1Frame->setColorTable(&colorTable1);
  f.colorTable2Frame->setColorTable(&colorTable2);
  f.colorTable3Frame->setColorTable(&colorTable3);
  // Of the strips set up here this one alone is made rotatable, and its colorTableEntriesChanged
  // signal is connected below so that the renderer follows.
  outputStrip->rotatable = true;

  // volumeCopy may be null here, after a failed copy or a null source.
  renderer = new TImage3DVolumeDisplay(graph, volumeCopy, this);
  // A failed copy is reported ahead of the renderer's refusal, because the refusal would merely
  // describe the missing volume and not the cause.
  if (copyFailed) showStatus(QStringLiteral("There is not enough memory to copy this volume for display."));
  else if (!renderer->refusal.isEmpty()) showStatus(renderer->refusal);

  // Has to follow the "Generating..." captions set above, or they would overwrite what the
  // renderer writes on a button whose level is too large.
  renderer->setMediumDetailRB(f.textureDetailMedium);
  renderer->setHighDetailRB(f.textureDetailHigh);
  renderer->setSliceSliders(f.sliceSlider[0], f.sliceSlider[1], f.sliceSlider[2]);
  renderer->setSliceLabels(f.sliceLabel[0], f.sliceLabel[1], f.sliceLabel[2]);

  TImage3DVolumeDisplay* r = renderer;
  connect(f.sliceCheckBox[0], &QCheckBox::stateChanged, r, &TImage3DVolumeDisplay::sliceX);
  connect(f.sliceCheckBox[1], &QCheckBox::stateChanged, r, &TImage3DVolumeDisplay::sliceY);
  connect(f.sliceCheckBox[2], &QCheckBox::stateChanged, r, &TImage3DVolumeDisplay::sliceZ);
  connect(f.sliceSlider[0], &QSlider::valueChanged, r, &TImage3DVolumeDisplay::adjustSliceX);
  connect(f.sliceSlider[1], &QSlider::valueChanged, r, &TImage3DVolumeDisplay::adjustSliceY);
  connect(f.sliceSlider[2], &QSlider::valueChanged, r, &TImage3DVolumeDisplay::adjustSliceZ);
  connect(f.textureDetailLow, &QRadioButton::toggled, r, &TImage3DVolumeDisplay::toggleLowDetail);
  connect(f.textureDetailMedium, &QRadioButton::toggled, r, &TImage3DVolumeDisplay::toggleMediumDetail);
  connect(f.textureDetailHigh, &QRadioButton::toggled, r, &TImage3DVolumeDisplay::toggleHighDetail);
  connect(f.LogScale, &QCheckBox::stateChanged, r, &TImage3DVolumeDisplay::setLogScale);
  connect(f.complexDisplayMode, &QComboBox::currentIndexChanged, r, &TImage3DVolumeDisplay::setComplexDisplayMode);
  connect(f.drawSliceFramesCheckBox, &QCheckBox::stateChanged, r, &TImage3DVolumeDisplay::setDrawSliceFrames);
  // Colour table changes go through the window and not straight to the renderer, because the
  // output strip must switch first.
  connect(f.selectColorTable1, &QRadioButton::toggled, this, &TImage3DVolumeDisplayWindow::toggleColorTable1);
  connect(f.selectColorTable2, &QRadioButton::toggled, this, &TImage3DVolumeDisplayWindow::toggleColorTable2);
  connect(f.selectColorTable3, &QRadioButton::toggled, this, &TImage3DVolumeDisplayWindow::toggleColorTable3);
  // The signal carries a check state as a number while the slot wants a bool. Passing r as the
  // context object ends the connection when the renderer is deleted.
  connect(f.rescaleColorTable, &QCheckBox::stateChanged, r,
          [r](int state) { r->toggleTransparentBlackWhiteLevels(state != 0); });
  connect(f.minIntensitySlider, &QSlider::valueChanged, r, &TImage3DVolumeDisplay::setBlackLevel);
  connect(f.maxIntensitySlider, &QSlider::valueChanged, r, &TImage3DVolumeDisplay::setWhitelevel);
  connect(f.brightnessSlider, &QSlider::valueChanged, r, &TImage3DVolumeDisplay::setBrightnessValue);
  connect(f.contrastSlider, &QSlider::valueChanged, r, &TImage3DVolumeDisplay::setContrastValue);
  // Brightness and contrast feed the renderer and the look-up display separately, so the curve
  // drawn in the panel moves along with the volume's colours. Invert and reset are doubled below
  // for the same reason.
  connect(f.brightnessSlider, &QSlider::valueChanged, f.displayLUT, &TLUTDisplay::setBrightnessValue);
  connect(f.contrastSlider, &QSlider::valueChanged, f.displayLUT, &TLUTDisplay::setContrastValue);
  connect(f.invertColorTable, &QPushButton::clicked, this, &TImage3DVolumeDisplayWindow::invertLUT);
  connect(f.invertColorTable, &QPushButton::clicked, f.displayLUT, &TLUTDisplay::invertContrast);
  connect(f.resetColorTable, &QPushButton::clicked, this, &TImage3DVolumeDisplayWindow::resetLUT);
  connect(f.resetColorTable, &QPushButton::clicked, f.displayLUT, &TLUTDisplay::resetLUT);
  connect(f.showGrid, &QCheckBox::stateChanged, r, &TImage3DVolumeDisplay::toggleShowGrid);
  connect(f.OutputScale, &TColorTableFrame::colorTableEntriesChanged, r,
          &TImage3DVolumeDisplay::outputColorTableChanged);
  connect(f.extractSlice[0], &QPushButton::clicked, this, &TImage3DVolumeDisplayWindow::extractXSlice);
  connect(f.extractSlice[1], &QPushButton::clicked, this, &TImage3DVolumeDisplayWindow::extractYSlice);
  connect(f.extractSlice[2], &QPushButton::clicked, this, &TImage3DVolumeDisplayWindow::extractZSlice);
}

// Returns what the strip shows at this moment, which can differ from outputScale once another
// table is chosen.
QList<unsigned int> TImage3DVolumeDisplayWindow::outputStripColors() const {
  return outputStrip ? outputStrip->shownColors() : outputScale;
}

// With no timeout given, the message stays until another replaces it or it is cleared.
void TImage3DVolumeDisplayWindow::showStatus(const QString& text) { statusBar()->showMessage(text); }

// ---- slots ----

void TImage3DVolumeDisplayWindow::toggleColorTable(int number, bool on) {
  // Moving between exclusive radio buttons sends two signals, off for the old and on for the new.
  // Acting on the off signal would put the old table back or do the work twice.
  if (!on) return;
  // Any number other than 2 or 3 means table 1.
  const QList<unsigned int>* table = number == 3 ? &colorTable3 : number == 2 ? &colorTable2 : &colorTable1;
  // The strip switches before the renderer is told, as the renderer takes its colours from the
  // strip; the other way round it would pick up the previous table.
  outputStrip->setColorTable(table);
  outputStrip->update();
  if (number == 1) renderer->toggleColorTable1(true);
  else if (number == 2) renderer->toggleColorTable2(true);
  else renderer->toggleColorTable3(true);
}

void TImage3DVolumeDisplayWindow::toggleColorTable1(bool on) { toggleColorTable(1, on); }
void TImage3DVolumeDisplayWindow::toggleColorTable2(bool on) { toggleColorTable(2, on); }
void TImage3DVolumeDisplayWindow::toggleColorTable3(bool on) { toggleColorTable(3, on); }

void TImage3DVolumeDisplayWindow::invertLUT() { renderer->invertLUT(); }

void TImage3DVolumeDisplayWindow::resetLUT() {
  // The renderer is reset directly because a slider already at 50 sends no signal. A slider at 70
  // does send one when set to 50, and that also updates the renderer and the look-up display.
  renderer->resetLUT();
  form->brightnessSlider->setValue(50);
  form->contrastSlider->setValue(50);
}

void TImage3DVolumeDisplayWindow::displayBlackLevel(double v) { form->MinDisplayIntensityValue->setText(ShortestText(v)); }
void TImage3DVolumeDisplayWindow::displayWhiteLevel(double v) { form->MaxDisplayIntensityValue->setText(ShortestText(v)); }

void TImage3DVolumeDisplayWindow::extractXSlice() { extractSlice(0); }
void TImage3DVolumeDisplayWindow::extractYSlice() { extractSlice(1); }
void TImage3DVolumeDisplayWindow::extractZSlice() { extractSlice(2); }

// Copies one plane of the volume, at the slider's position on the given axis, into a new image
// window. Values come straight from the voxels at full resolution, not from the reduced textures.
void TImage3DVolumeDisplayWindow::extractSlice(int axis) {
  if (!volumeCopy || !volumeCopy->array || !volumeCopy->array->data) return;
  const TArray3D& array = *volumeCopy->array;
  const int nx = array.nx, ny = array.ny, nz = array.nz;
  const int n[3] = {nx, ny, nz};
  // The slider is read when the button is clicked, whether or not that axis is currently sliced in
  // the view.
  const int at = form->sliceSlider[axis]->value();
  // Guards the index arithmetic below against a position outside the array.
  if (at < 0 || at >= n[axis]) return;
  // Columns x rows: X nz x ny, Y nx x nz, Z nx x ny.
  const int columns = axis == 0 ? nz : nx;
  // For a volume of 10 x 20 x 30 this gives 30 x 20 for X, 10 x 30 for Y and 10 x 20 for Z.
  const int rows = axis == 2 ? ny : (axis == 0 ? ny : nz);
  TImage* image = nullptr;
  try {
    // The constructor may throw either kind of exception caught below; both end in a message and
    // no image.
    image = new TImage(columns, rows, nullptr, 90.0f, kFloatData);
  } catch (const std::exception&) {
    PutMessage(QStringLiteral("A slice of %1 x %2 pixels is too large for an image.").arg(columns).arg(rows));
    return;
  } catch (const char* why) {
    PutMessage(QString::fromLatin1(why));
    return;
  }
  // -1 marks real data; for complex data the mode is 0 to 4.
  const int mode = array.isComplex ? form->complexDisplayMode->currentIndex() : -1;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) {
      int x, y, z;
      // Only the X slice has z running along the columns; the other two have x there.
      if (axis == 0) x = at, y = row, z = col;
      else if (axis == 1) x = col, y = at, z = row;
      else x = col, y = row, z = at;
      // x varies fastest, then y, then z. In a 10 x 20 volume, voxel (3, 4, 5) is 3 + 10 * (4 + 20
      // * 5) = 1043. The 64-bit casts matter: a side of 2000 gives 8 billion voxels, more than an
      // int holds.
      const int64_t i = int64_t(x) + int64_t(nx) * (int64_t(y) + int64_t(ny) * z);
      // Complex voxels are stored as real and imaginary pairs, so voxel 1043 is at 2086 and 2087.
      const float v = array.isComplex ? float(ComplexDisplayValue(array.data[2 * i], array.data[2 * i + 1], mode))
                                      : array.data[i];
      image->SetPixel(col, row, v);
    }
  // Reverses the rows of the Y slice, so z runs the opposite way from the loop's order.
  if (axis == 1) image->FlipVertical();
  static const char* const kModeNames[5] = {"Modulus", "Phase", "Modulus Square", "Real", "Imaginary"};
  const QString prefix = mode < 0 ? QStringLiteral("Image") : QStringLiteral("Image %1").arg(QLatin1String(kModeNames[mode]));
  // Gives for example "Image: Slice at Z = 5" for real data and "Image Phase: Slice at X = 12" for
  // complex data.
  const QString name = QStringLiteral("%1: Slice at %2 = %3").arg(prefix, QString(QLatin1Char("XYZ"[axis]))).arg(at);
  // The slice gets the colours on the output strip at the moment of extraction.
  const QList<unsigned int> colours = outputStripColors();
  TPalette palette(&colours);
  image->SetPalette(&palette);
  image->SetName(name);
  // Placed after the pixel loop, since the statistics describe the finished pixels.
  image->SetMeanAndStandardDeviation();
  // An image that could not be displayed has no window to look after it, so it is deleted here.
  if (!image->Display(nullptr, nullptr)) delete image;
}

// Renders the graph off screen at the container's size, without multisampling. Returns a null
// image when there is no view or it has no area; doCommandSaveScreen checks for that.
QImage TImage3DVolumeDisplayWindow::qImage() {
  if (!graph || !viewContainer) return QImage();
  const QSize size = viewContainer->size();
  if (size.isEmpty()) return QImage();
  return graph->renderToImage(0, size);
}

// The picture goes to the home folder by default (the root is not writable),
// in a format the toolkit can write, chosen by the typed suffix; a failure is
// said, not swallowed.
void TImage3DVolumeDisplayWindow::doCommandSaveScreen() {
  // Only the window in front answers the command.
  if (gFrontWindow != this) return;
  // Taken before the dialog opens, so the file shows the view as it was when the command was
  // given.
  const QImage picture = qImage();
  QString filter;
  TFileDialogRequest request;
  request.caption = QStringLiteral("Save Screen As");
  request.directory = QDir::homePath() + QLatin1Char('/') + windowTitle() + QStringLiteral(".png");
  request.filter = QStringLiteral("PNG Image (*.png);;TIFF Image (*.tif);;JPEG Image (*.jpg)");
  request.defaultSuffix = QStringLiteral("png");
  // Receives the filter chosen in the dialog, which decides the format when the name comes back
  // without a suffix.
  request.selectedFilter = &filter;
  QString path = GetSaveFileName(request);
  if (path.isEmpty()) return;
  // Lower case makes "view.TIF" count as tif. Only the part after the last dot is taken, so
  // "scan.v2" has the suffix v2 and is turned down below.
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) {
    // A chosen TIFF filter turns "scan" into "scan.tif"; an empty or unknown filter falls back to
    // png.
    suffix = filter.contains(QLatin1String("TIFF")) ? QStringLiteral("tif")
             : filter.contains(QLatin1String("JPEG")) ? QStringLiteral("jpg")
                                                       : QStringLiteral("png");
    path += QLatin1Char('.') + suffix;
  }
  // Stays null for a suffix outside the three formats, and nothing is written then.
  const char* format = nullptr;
  if (suffix == QLatin1String("png")) format = "PNG";
  else if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) format = "TIFF";
  else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) format = "JPG";
  if (!format) {
    PutMessage(QStringLiteral("A picture cannot be saved as \"%1\": use a name ending in .tif, .png or .jpg.")
                   .arg(QFileInfo(path).fileName()));
    return;
  }
  QFile file(path);
  // The order of the tests protects an existing file: opening for writing empties it, so a null
  // picture is ruled out first.
  if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, format)) {
    PutMessage(QStringLiteral("Unable to save the picture to %1").arg(path));
    // Still open here means that the write failed, so the partial file is removed. If opening
    // failed, whatever is on disk is left alone.
    if (file.isOpen()) file.remove();
  }
}

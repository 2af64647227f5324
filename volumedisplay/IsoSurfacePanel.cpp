/*
 * Assembles the control dock from top to bottom and reads the sampling step back from it. Small
 * helpers create the named widgets and rows; the options decide which blocks are added and what
 * the button says. The controls sit in one contents widget, which goes into a scroll area and that
 * into the dock, so the window ends up owning them. No signals are connected here: users of the
 * dock find its widgets by object name, so a renamed widget is no longer found.
 */
#include "volumedisplay/IsoSurfacePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include "app/ScreenFit.h"
#include "app/TColorButton.h"

namespace {

QFont Small() {
  QFont font;
  font.setPointSize(11);
  return font;
}

template <class W>
W* Make(QWidget* parent, const char* name, const QString& text = QString()) {
  W* widget = new W(parent);
  widget->setObjectName(QLatin1String(name));
  // Compile-time branches let the template also take classes without setText, such as QComboBox
  // and QSlider. Push buttons get their text here but keep the default font.
  if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QCheckBox> || std::is_same_v<W, QPushButton> ||
                std::is_same_v<W, QLineEdit>) {
    if (!text.isEmpty()) widget->setText(text);
  }
  if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QCheckBox> || std::is_same_v<W, QLineEdit>)
    widget->setFont(Small());
  if constexpr (std::is_same_v<W, QLabel>) widget->setMaximumHeight(20);
  return widget;
}

QSlider* Slider(QWidget* parent, const char* name) {
  QSlider* slider = Make<QSlider>(parent, name);
  slider->setOrientation(Qt::Horizontal);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(10);
  return slider;
}

// Returns the layout, not the box that holds it; the caller reaches the box through parentWidget()
// and must place it in an outer layout. A height of 0 sets no minimum.
QHBoxLayout* Row(QWidget* parent, const char* holder, const char* layout, int height) {
  QWidget* box = Make<QWidget>(parent, holder);
  box->setMinimumHeight(height);
  auto* row = new QHBoxLayout(box);
  row->setObjectName(QLatin1String(layout));
  row->setContentsMargins(0, 0, 0, 0);
  return row;
}

// The widest number the windows show ('g' format, six digits): the range
// labels and the iso value keep room for it, so a new volume's range never
// widens the panel or cuts its digits.
int WidestValue(const QWidget* w) { return w->fontMetrics().horizontalAdvance(QStringLiteral("-8.88888e-88")); }

// The panel is as wide as its texts need and scrolls up and down where the
// window is lower than the panel (a small or scaled screen).
class TPanelScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // With the horizontal bar switched off, a narrower area would cut the controls. Room for the
  // vertical bar is counted even while it is hidden, so its appearance does not squeeze the panel:
  // a panel of 240 with a bar of 16 and no frame asks for 256. The low height lets the window
  // shrink and the bar take over.
  QSize minimumSizeHint() const override {
    const int frame = 2 * frameWidth();
    const int panel = widget() ? widget()->minimumSizeHint().width() : 0;
    return {panel + verticalScrollBar()->sizeHint().width() + frame, 120};
  }
  // Asks for the panel's full height, so scrolling is needed only when the window cannot give it.
  QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    const int height = widget() ? widget()->sizeHint().height() : 0;
    return {minimumSizeHint().width(), height + frame};
  }
};

}  // namespace

QDockWidget* BuildIsoSurfacePanel(QMainWindow* window, const TIsoSurfacePanelOptions& options) {
  auto* dock = new QDockWidget(window);
  dock->setObjectName(QStringLiteral("dockWidget"));
  dock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::TopDockWidgetArea);
  auto* scroll = new TPanelScrollArea(dock);
  scroll->setObjectName(QStringLiteral("dockScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the contents follow the area's width; otherwise they would keep their own size.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* contents = new QWidget(scroll);
  contents->setObjectName(QStringLiteral("dockWidgetContents"));
  auto* column = new QVBoxLayout(contents);
  column->setObjectName(QStringLiteral("dockWidgetLayout"));
  column->setContentsMargins(6, 6, 6, 6);
  if (options.complexMode) {
    column->addWidget(
        Make<QLabel>(contents, "complexDisplayModeLabel", QObject::tr("Complex Data Display Mode")));
    auto* mode = Make<QComboBox>(contents, "complexDisplayMode");
    // The entries stand in the order of TIsoComplexMode, from 0 for the modulus to 4 for the
    // imaginary part; an index used as a mode needs both orders kept alike.
    mode->addItems({QObject::tr("Modulus"), QObject::tr("Phase"), QObject::tr("Modulus Square"), QObject::tr("Real"),
                    QObject::tr("Imaginary")});
    column->addWidget(mode);
    auto* logScale = Make<QCheckBox>(contents, "logScale", QObject::tr("log scale"));
    logScale->setChecked(true);
    column->addWidget(logScale);
  }
  auto* group = Make<QGroupBox>(contents, "groupBox");
  group->setTitle(QObject::tr("Iso-Surface Parameters"));
  column->addWidget(group);
  auto* grid = new QGridLayout(group);
  grid->setObjectName(QStringLiteral("groupBoxLayout"));
  auto* valueLabel = Make<QLabel>(group, "label_6", QObject::tr("Value of Iso-Surface"));
  grid->addWidget(valueLabel, 0, 0);
  auto* value = Make<QLineEdit>(group, "isoSurfaceValue");
  // A line edit draws its text inside a frame and margins, so it needs more than the bare text
  // width.
  value->setMinimumWidth(WidestValue(value) + 12);
  grid->addWidget(value, 0, 1);
  grid->addWidget(Slider(group, "isoSurfaceSlider"), 1, 0, 1, 2);
  auto* minValue = Make<QLabel>(group, "minValue", QStringLiteral("0.00"));
  minValue->setMinimumWidth(WidestValue(minValue));
  grid->addWidget(minValue, 2, 0);
  auto* maxValue = Make<QLabel>(group, "maxValue", QStringLiteral("7.6764"));
  maxValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  maxValue->setMinimumWidth(WidestValue(maxValue));
  grid->addWidget(maxValue, 2, 1);
  QHBoxLayout* colourRow = Row(group, "layoutWidget1", "horizontalLayout", options.colourLayoutHeight);
  grid->addWidget(colourRow->parentWidget(), 3, 0, 1, 2);
  // Made without a parent; adding it to the row's layout hands it to the row's box.
  auto* colourLabel = Make<QLabel>(nullptr, "label_18", QObject::tr("Color"));
  colourLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  colourRow->addWidget(colourLabel);
  auto* colour = new TColorButton(group);
  colour->setObjectName(QStringLiteral("color"));
  colour->setMinimumWidth(100);
  colourRow->addWidget(colour);
  grid->addWidget(Make<QLabel>(group, "label_14", QObject::tr("Opacity")), 4, 0, 1, 2);
  grid->addWidget(Slider(group, "opacitySlider"), 5, 0, 1, 2);
  grid->addWidget(Make<QLabel>(group, "label_15", QStringLiteral("0")), 6, 0);
  auto* hundred = Make<QLabel>(group, "label_16", QStringLiteral("100"));
  hundred->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(hundred, 6, 1);
  QHBoxLayout* stepRow = Row(group, "layoutWidget", "horizontalLayout_3", 0);
  grid->addWidget(stepRow->parentWidget(), 7, 0, 1, 2);
  stepRow->addWidget(Make<QLabel>(nullptr, "label_17", QObject::tr("Volume Sampling Step")));
  auto* step = Make<QLineEdit>(nullptr, "samplingInterval", QStringLiteral("4"));
  step->setAlignment(Qt::AlignCenter);
  stepRow->addWidget(step);

  if (options.crystalBoxes) {
    QWidget* holder = Make<QWidget>(contents, "layoutWidget2");
    auto* boxes = new QVBoxLayout(holder);
    boxes->setObjectName(QStringLiteral("verticalLayout"));
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->addWidget(Make<QCheckBox>(nullptr, "showGrid", QObject::tr("Show  Axes")));
    boxes->addWidget(Make<QCheckBox>(nullptr, "showSurface", QObject::tr("Show Surface")));
    boxes->addWidget(Make<QCheckBox>(nullptr, "showCrystal", QObject::tr("Show  Crystal")));
    // The boxes become children of the holder only when added to its layout, so this search must
    // follow the adding.
    for (auto* box : holder->findChildren<QCheckBox*>()) box->setChecked(true);
    column->addWidget(holder);
  } else {
    // Has the same object name as in the other branch, so a lookup of the axes box works with
    // either set of options.
    auto* axes = Make<QCheckBox>(contents, "showGrid", QObject::tr("Show  Axes"));
    axes->setChecked(true);
    column->addWidget(axes);
  }
  auto* generate = Make<QPushButton>(contents, "generateIsoSurface", options.generateText);
  generate->setMinimumHeight(32);
  column->addWidget(generate);
  QHBoxLayout* windowRow = Row(contents, "layoutWidget_2", "horizontalLayout_2", options.colourLayoutHeight);
  column->addWidget(windowRow->parentWidget());
  auto* windowLabel = Make<QLabel>(nullptr, "label_19", QObject::tr("Window Color"));
  windowLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  windowRow->addWidget(windowLabel);
  auto* windowColour = new TColorButton(contents);
  windowColour->setObjectName(QStringLiteral("windowColor"));
  windowColour->setMinimumWidth(80);
  windowRow->addWidget(windowColour);
  // Takes up spare height, keeping the controls together at the top.
  column->addStretch(1);
  // Gets only the contents widget, so the fields must already be under it.
  WidenFieldsToTheirValues(contents);
  // The contents have their layout and children by now, which QScrollArea needs to size and show
  // them; the area takes ownership.
  scroll->setWidget(contents);
  dock->setWidget(scroll);
  window->addDockWidget(Qt::RightDockWidgetArea, dock);
  return dock;
}

int ReadSamplingInterval(QWidget* window) {
  auto* field = window ? window->findChild<QLineEdit*>(QStringLiteral("samplingInterval")) : nullptr;
  if (!field) return 0;
  bool ok = false;
  // Text such as 2.5 or abc gives 0, the same as a missing field. A negative number passes
  // through: -2 is returned as it is, and IsoGridCells turns a step below 1 into 0 cells.
  const int value = field->text().toInt(&ok, 10);
  return ok ? value : 0;
}

#include "volumedisplay/IsoSurfacePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/TColorButton.h"

namespace {

QFont Small() {
  QFont font;
  font.setPointSize(11);
  return font;
}

template <class W>
W* Make(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text = QString()) {
  W* widget = new W(parent);
  widget->setObjectName(QLatin1String(name));
  if (w > 0) widget->setGeometry(x, y, w, h);
  if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QCheckBox> || std::is_same_v<W, QPushButton> ||
                std::is_same_v<W, QLineEdit>) {
    if (!text.isEmpty()) widget->setText(text);
  }
  if constexpr (std::is_same_v<W, QLabel> || std::is_same_v<W, QCheckBox> || std::is_same_v<W, QLineEdit>)
    widget->setFont(Small());
  if constexpr (std::is_same_v<W, QLabel>) widget->setMaximumHeight(20);
  return widget;
}

QSlider* Slider(QWidget* parent, const char* name, int x, int y, int w, int h) {
  QSlider* slider = Make<QSlider>(parent, name, x, y, w, h);
  slider->setOrientation(Qt::Horizontal);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(10);
  return slider;
}

QHBoxLayout* Row(QWidget* parent, const char* holder, const char* layout, int x, int y, int w, int h) {
  QWidget* box = Make<QWidget>(parent, holder, x, y, w, h);
  auto* row = new QHBoxLayout(box);
  row->setObjectName(QLatin1String(layout));
  row->setContentsMargins(0, 0, 0, 0);
  return row;
}

}  // namespace

QDockWidget* BuildIsoSurfacePanel(QMainWindow* window, const TIsoSurfacePanelOptions& options) {
  auto* dock = new QDockWidget(window);
  dock->setObjectName(QStringLiteral("dockWidget"));
  dock->setAllowedAreas(Qt::RightDockWidgetArea | Qt::TopDockWidgetArea);
  auto* contents = new QWidget(dock);
  contents->setObjectName(QStringLiteral("dockWidgetContents"));
  const int top = options.complexMode ? 100 : 18;
  if (options.complexMode) {
    dock->setFixedSize(212, 726);
    Make<QLabel>(contents, "complexDisplayModeLabel", 12, 8, 191, 20, QObject::tr("Complex Data Display Mode"));
    auto* mode = Make<QComboBox>(contents, "complexDisplayMode", 4, 28, 201, 26);
    mode->addItems({QObject::tr("Modulus"), QObject::tr("Phase"), QObject::tr("Modulus Square"), QObject::tr("Real"),
                    QObject::tr("Imaginary")});
    Make<QCheckBox>(contents, "logScale", 8, 64, 189, 20, QObject::tr("log scale"))->setChecked(true);
  } else {
    dock->setMinimumSize(212, 410);
    dock->setMaximumSize(212, 726);
  }
  auto* group = Make<QGroupBox>(contents, "groupBox", 8, top, 197, 261);
  group->setTitle(QObject::tr("Iso-Surface Parameters"));
  Make<QLabel>(group, "label_6", 10, 38, 111, 16, QObject::tr("Value of Iso-Surface"));
  Make<QLineEdit>(group, "isoSurfaceValue", 128, 36, 61, 21);
  Slider(group, "isoSurfaceSlider", 10, 58, 177, 22);
  Make<QLabel>(group, "minValue", 8, 84, 61, 16, QStringLiteral("0.00"));
  Make<QLabel>(group, "maxValue", 140, 84, 53, 16, QStringLiteral("7.6764"))
      ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QHBoxLayout* colourRow = Row(group, "layoutWidget1", "horizontalLayout", 12, 124, 177, options.colourLayoutHeight);
  auto* colourLabel = Make<QLabel>(nullptr, "label_18", 0, 0, 0, 0, QObject::tr("Color"));
  colourLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  colourRow->addWidget(colourLabel);
  auto* colour = new TColorButton(group);
  colour->setObjectName(QStringLiteral("color"));
  colour->setMinimumWidth(100);
  colourRow->addWidget(colour);
  Make<QLabel>(group, "label_14", 10, 154, 61, 16, QObject::tr("Opacity"));
  Slider(group, "opacitySlider", 10, 174, 181, 22);
  Make<QLabel>(group, "label_15", 15, 194, 21, 16, QStringLiteral("0"));
  Make<QLabel>(group, "label_16", 170, 194, 21, 16, QStringLiteral("100"));
  QHBoxLayout* stepRow = Row(group, "layoutWidget", "horizontalLayout_3", 10, 224, 181, 23);
  stepRow->addWidget(Make<QLabel>(nullptr, "label_17", 0, 0, 0, 0, QObject::tr("Volume Sampling Step")));
  auto* step = Make<QLineEdit>(nullptr, "samplingInterval", 0, 0, 0, 0, QStringLiteral("4"));
  step->setAlignment(Qt::AlignCenter);
  stepRow->addWidget(step);

  int y;
  if (options.crystalBoxes) {
    QWidget* holder = Make<QWidget>(contents, "layoutWidget2", 8, 290, 200, 76);
    auto* column = new QVBoxLayout(holder);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(Make<QCheckBox>(nullptr, "showGrid", 0, 0, 0, 0, QObject::tr("Show  Axes")));
    column->addWidget(Make<QCheckBox>(nullptr, "showSurface", 0, 0, 0, 0, QObject::tr("Show Surface")));
    column->addWidget(Make<QCheckBox>(nullptr, "showCrystal", 0, 0, 0, 0, QObject::tr("Show  Crystal")));
    for (auto* box : holder->findChildren<QCheckBox*>()) box->setChecked(true);
    y = 372;
  } else {
    Make<QCheckBox>(contents, "showGrid", 8, 376, 189, 20, QObject::tr("Show  Axes"))->setChecked(true);
    y = 404;
  }
  Make<QPushButton>(contents, "generateIsoSurface", 4, y, 206, 32, options.generateText);
  QHBoxLayout* windowRow = Row(contents, "layoutWidget_2", "horizontalLayout_2", 8, y + 44 - (options.crystalBoxes ? 4 : 0),
                               193, options.colourLayoutHeight);
  auto* windowLabel = Make<QLabel>(nullptr, "label_19", 0, 0, 0, 0, QObject::tr("Window Color"));
  windowLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  windowRow->addWidget(windowLabel);
  auto* windowColour = new TColorButton(contents);
  windowColour->setObjectName(QStringLiteral("windowColor"));
  windowColour->setMinimumWidth(80);
  windowRow->addWidget(windowColour);
  dock->setWidget(contents);
  window->addDockWidget(Qt::RightDockWidgetArea, dock);
  return dock;
}

int ReadSamplingInterval(QWidget* window) {
  auto* field = window ? window->findChild<QLineEdit*>(QStringLiteral("samplingInterval")) : nullptr;
  if (!field) return 0;
  bool ok = false;
  const int value = field->text().toInt(&ok, 10);
  return ok ? value : 0;
}

/*
 * Lets the user threshold a volume and see the result as a surface, working on a volume of its own
 * made from another volume or an image stack. The constructors make that volume, build lays out
 * the panel and the view, and setup gives the controls their starting values and connects them.
 * Level changes go from the slider to the view at once, but the costly meshing waits for a short
 * timer and runs only after a surface has first been asked for. The typed level is turned into a
 * slider percent, so both inputs take the same path.
 */
#include "volumedisplay/TImage3DSurfaceDisplayWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/TColorButton.h"
#include "app/WindowsMenu.h"
#include "volume/TImage3D.h"
#include "volume/TImageStack.h"
#include "volumedisplay/IsoSurfacePanel.h"
#include "volumedisplay/IsoSurfacePictures.h"
#include "volumedisplay/TImage3DSurfaceWidget.h"

namespace {
// Six significant digits, always with a decimal point whatever the system locale: 1234567 becomes
// 1.23457e+06. applyTypedIsoValue reads the same notation back.
QString Value(float v) {
  QString text;
  text.setNum(double(v), 'g', 6);
  return text;
}
}  // namespace

TImage3DSurfaceDisplayWindow::TImage3DSurfaceDisplayWindow(TImage3D* source, QWidget*) : TWindow(nullptr) {
  // A null source gives a volume of one voxel, so the rest of the window can rely on having a
  // volume object. The parent argument is not used.
  volume = source ? new TImage3D(source, static_cast<const Volume*>(nullptr)) : new TImage3D(1, 1, 1, nullptr, kFloatData, 90.0f, false);
  build(source ? source->name : QStringLiteral("untitled"));
}

TImage3DSurfaceDisplayWindow::TImage3DSurfaceDisplayWindow(TImageStack* stack, QWidget*) : TWindow(nullptr) {
  volume = new TImage3D(stack);
  build(stack ? stack->name : QStringLiteral("untitled"));
}

void TImage3DSurfaceDisplayWindow::build(const QString& name) {
  setObjectName(QStringLiteral("TImage3DSurfaceDisplayWindow"));
  resize(1150, 770);
  // No fixed least height: the side panel scrolls, so the window fits a small
  // or scaled screen.
  statusBar()->setObjectName(QStringLiteral("statusbar"));
  TIsoSurfacePanelOptions options;
  options.complexMode = true;
  options.generateText = tr("Generate Iso-Surface");
  // The panel comes first because the lookups below and in setup find its controls by object name;
  // a renamed control would give a null pointer there.
  BuildIsoSurfacePanel(this, options);
  setWindowTitle(name + QStringLiteral(": 3D Surface Thresholding Display"));
  isoSurfaceSlider = findChild<QAbstractSlider*>(QStringLiteral("isoSurfaceSlider"));
  opacitySlider = findChild<QAbstractSlider*>(QStringLiteral("opacitySlider"));
  isoSurfaceValue = findChild<QLineEdit*>(QStringLiteral("isoSurfaceValue"));
  widget = new TImage3DSurfaceWidget(volume, this);
  setCentralWidget(widget);
  connect(widget, &TIsoSurfaceView::statusChanged, this, [this](const QString& text) { statusBar()->showMessage(text); });
  // setup needs both the view and the slider pointers, so it runs after they are set and before
  // the window is shown.
  setup();
  SetupMenuCallBacks();
  show();
  AddWindowToWindowsMenu(this);
}

TImage3DSurfaceDisplayWindow::~TImage3DSurfaceDisplayWindow() {
  // The view's worker reads the volume: the view goes first.
  if (regenerateTimer) regenerateTimer->stop();
  // The view is a child of this window and would otherwise be destroyed by the base class, after
  // the volume it reads had been deleted.
  delete widget;
  widget = nullptr;
  delete volume;
}

void TImage3DSurfaceDisplayWindow::setup() {
  widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  widget->setFocusPolicy(Qt::StrongFocus);
  widget->setOpacity(50);
  widget->setSamplingStep(4);
  widget->setComplexDisplayMode(0);
  auto* showGrid = findChild<QCheckBox*>(QStringLiteral("showGrid"));
  showGrid->setChecked(false);
  isoSurfaceSlider->setRange(0, 100);
  // The starting values are set before the signals are connected, so they call no handler here;
  // that is why the view is given the same 25 and 50 percent directly.
  isoSurfaceSlider->setValue(25);
  isoSurfaceSlider->setEnabled(true);
  widget->setIsoSurfaceValue(25);
  opacitySlider->setRange(0, 100);
  opacitySlider->setValue(50);
  opacitySlider->setEnabled(true);
  findChild<QLineEdit*>(QStringLiteral("samplingInterval"))->setText(QStringLiteral("4"));
  auto* log = findChild<QCheckBox*>(QStringLiteral("logScale"));
  log->setChecked(false);
  const bool complex = volume->array && volume->array->isComplex;
  auto* mode = findChild<QComboBox*>(QStringLiteral("complexDisplayMode"));
  // The choice of displayed quantity only makes sense for complex data, so for other volumes it
  // stays visible but disabled.
  mode->setEnabled(complex);
  findChild<QLabel*>(QStringLiteral("complexDisplayModeLabel"))->setEnabled(complex);
  colorButton = findChild<TColorButton*>(QStringLiteral("color"));
  colorButton->setColor(QColor(160, 160, 164));
  widget->colorChanged(QColor(160, 160, 164));
  // The surface colour goes straight to the view, while the background colour passes through the
  // window, which repaints as well.
  connect(colorButton, &TColorButton::modified, widget, &TImage3DSurfaceWidget::colorChanged);
  auto* windowColour = findChild<TColorButton*>(QStringLiteral("windowColor"));
  windowColour->setColor(QColor(Qt::black));
  connect(windowColour, &TColorButton::modified, this, &TImage3DSurfaceDisplayWindow::windowColorChanged);
  connect(log, &QCheckBox::stateChanged, this, &TImage3DSurfaceDisplayWindow::setLogScale);
  connect(mode, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TImage3DSurfaceDisplayWindow::setComplexDisplayMode);
  connect(isoSurfaceSlider, &QAbstractSlider::valueChanged, this, &TImage3DSurfaceDisplayWindow::setIsoSurfaceValue);
  connect(opacitySlider, &QAbstractSlider::valueChanged, this, &TImage3DSurfaceDisplayWindow::setOpacity);
  connect(findChild<QPushButton*>(QStringLiteral("generateIsoSurface")), &QPushButton::clicked, this,
          &TImage3DSurfaceDisplayWindow::generateIsoSurface);
  connect(showGrid, &QCheckBox::stateChanged, widget, [this](int state) { widget->toggleShowAxes(state != 0); });
  // editingFinished comes on Enter or when the field loses focus, not on each key, so a half-typed
  // number is not applied.
  connect(isoSurfaceValue, &QLineEdit::editingFinished, this, &TImage3DSurfaceDisplayWindow::applyTypedIsoValue);
  // A dragged slider sends many levels: the surface is remade once it rests.
  regenerateTimer = new QTimer(this);
  // Each start() begins the wait again: changes at 0, 100 and 200 ms lead to a single meshing at
  // about 350 ms.
  regenerateTimer->setSingleShot(true);
  regenerateTimer->setInterval(150);
  connect(regenerateTimer, &QTimer::timeout, this, [this] { widget->generateImage3DLevelSet(); });
}

int TImage3DSurfaceDisplayWindow::samplingInterval() { return ReadSamplingInterval(this); }

void TImage3DSurfaceDisplayWindow::showMinvalue(float value) {
  if (auto* label = findChild<QLabel*>(QStringLiteral("minValue"))) label->setText(Value(value));
}

void TImage3DSurfaceDisplayWindow::showMaxvalue(float value) {
  if (auto* label = findChild<QLabel*>(QStringLiteral("maxValue"))) label->setText(Value(value));
}

void TImage3DSurfaceDisplayWindow::showIsoSurfaceValue(float value) {
  // setText does not emit editingFinished, so writing the level here does not call
  // applyTypedIsoValue in turn.
  if (auto* field = findChild<QLineEdit*>(QStringLiteral("isoSurfaceValue"))) field->setText(Value(value));
}

QImage TImage3DSurfaceDisplayWindow::qImage() { return widget->grabFramebuffer(); }

void TImage3DSurfaceDisplayWindow::generateIsoSurface() {
  // From now on changes of level or displayed quantity remake the surface by themselves; before
  // the first request they only set the view's state.
  surfaceRequested = true;
  // Drops a waiting remake, since the meshing started here already uses the current settings.
  if (regenerateTimer) regenerateTimer->stop();
  widget->generateImage3DLevelSet();
}

void TImage3DSurfaceDisplayWindow::windowColorChanged(QColor color) {
  widget->windowColorChanged(color);
  widget->update();
  update();
}

void TImage3DSurfaceDisplayWindow::PR1() { widget->Partition_Mode(1); }
void TImage3DSurfaceDisplayWindow::PR2() { widget->Partition_Mode(2); }
void TImage3DSurfaceDisplayWindow::PG1() { widget->Polygon_Mode(1); }
void TImage3DSurfaceDisplayWindow::PG2() { widget->Polygon_Mode(2); }
void TImage3DSurfaceDisplayWindow::BL1() { widget->Blending_Mode(1); }
void TImage3DSurfaceDisplayWindow::BL2() { widget->Blending_Mode(2); }

void TImage3DSurfaceDisplayWindow::setLogScale(int) {}

void TImage3DSurfaceDisplayWindow::setComplexDisplayMode(int val) {
  complexDisplayMode = val;
  widget->setComplexDisplayMode(val);
  // Another quantity has another range: the level shown now belongs to it.
  if (surfaceRequested && regenerateTimer) regenerateTimer->start();
}

void TImage3DSurfaceDisplayWindow::setIsoSurfaceValue(int value) {
  widget->setIsoSurfaceValue(value);
  // The view has the new percent already; only the meshing is delayed.
  if (surfaceRequested && regenerateTimer) regenerateTimer->start();
}

void TImage3DSurfaceDisplayWindow::applyTypedIsoValue() {
  QLocale c = QLocale::c();
  // Without this, a comma typed as a decimal sign could pass as a thousands separator: 1,234 would
  // be read as 1234. Now such text is refused and the old level returns.
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double typed = c.toDouble(isoSurfaceValue->text().trimmed(), &ok);
  const double low = widget->minValue, high = widget->maxValue;
  // Starting from the current percent means that refused input falls through to the code below
  // without changing the level.
  int percent = widget->isoValue;
  // Not a number, or a volume without a range: the field shows the level again.
  if (ok && std::isfinite(typed) && high > low)
    percent = int(std::lround(std::clamp((typed - low) / (high - low) * 100.0, 0.0, 100.0)));
  if (percent != isoSurfaceSlider->value())
    isoSurfaceSlider->setValue(percent);  // remakes the surface through the slider's signal
  else
    widget->setIsoSurfaceValue(percent);
}

void TImage3DSurfaceDisplayWindow::setOpacity(int value) {
  opacity = value;
  // Opacity and colours do not alter the mesh, so a repaint is enough and the timer is left alone.
  widget->setOpacity(value);
  widget->update();
  update();
}

void TImage3DSurfaceDisplayWindow::doCommandSaveScreen() {
  // The command acts only for the front window; a call that reaches another one is ignored.
  if (gFrontWindow != this) return;
  SavePictureAs(windowTitle(), widget->grabFramebuffer());
}

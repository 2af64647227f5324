/*
 * Shows an iso-surface of a crystal potential, with the crystal's atoms, beside a panel of
 * controls. The potential is either copied from the caller or computed on a worker thread, in
 * which case potentialArrived takes it over on the GUI thread and runs a surface request made
 * meanwhile. Panel, context menu and keys all change the state of the one widget, and the handlers
 * here keep check boxes, colour buttons and menu marks in step with it. A movie is recorded by a
 * timer that turns the scene and hands each grabbed frame to the recorder.
 */
#include "volumedisplay/TCrystal3DSurfaceDisplayWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "app/SharedMenus.h"
#include "app/TClipboard.h"
#include "app/TColorButton.h"
#include "app/WindowsMenu.h"
#include "core/MovieRecorder.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"
#include "volume/TImage3D.h"
#include "volumedisplay/IsoSurfacePanel.h"
#include "volumedisplay/IsoSurfacePictures.h"
#include "volumedisplay/TCrystal3DSurfaceWidget.h"

namespace {

QString Value(float v) {
  QString text;
  text.setNum(double(v), 'g', 6);
  return text;
}

const QColor kBlack(0, 0, 0), kWhite(255, 255, 255), kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255);

}  // namespace

// Copies the source twice: one copy stays with the window, the other belongs to the worker, so the
// two threads share no crystal. The window opens at once with no volume; potentialArrived supplies
// it later.
TCrystal3DSurfaceDisplayWindow::TCrystal3DSurfaceDisplayWindow(TCrystal* source, TCrystalPotentialMaker maker, QWidget*)
    : TWindow(nullptr) {
  crystal = new TCrystal(source);
  crystal->ConvertUnitCellToMonoClinic();
  // The potential is made from a copy of its own on a worker; this copy keeps
  // the atom list the view draws.
  auto* work = new TCrystal(crystal);
  // Comes after the worker's copy is made, so that copy is taken from the crystal before surface
  // detection starts.
  crystal->startSurfaceDetection();
  if (maker) {
    potentialWatcher.setFuture(QtConcurrent::run([maker, work]() -> TImage3D* {
      // The lambda captures a raw pointer, which keeps it copyable; ownership is taken on its
      // first line, so the crystal is freed on success and on an exception alike.
      std::unique_ptr<TCrystal> owned(work);
      try {
        return maker(owned.get());
      } catch (...) {
        // Null is the failure signal: potentialArrived turns it into a message.
        return nullptr;
      }
    }));
    connect(&potentialWatcher, &QFutureWatcherBase::finished, this, [this] { potentialArrived(); });
  } else {
    // With no maker nothing runs that could free the second copy.
    delete work;
  }
  build(QString::fromLatin1(source ? source->name : ""));
  if (maker) statusBar()->showMessage(QStringLiteral("Computing the crystal potential..."));
}

// Takes copies of both inputs, so the caller keeps its own. No future is started here, which is
// how later code tells that no potential is on its way.
TCrystal3DSurfaceDisplayWindow::TCrystal3DSurfaceDisplayWindow(TImage3D* source, TCrystal* crystal_, QWidget*)
    : TWindow(nullptr) {
  // The cast tells the compiler which constructor overload is meant, which a bare nullptr may not.
  if (source) volume = new TImage3D(source, static_cast<const Volume*>(nullptr));
  if (crystal_) crystal = new TCrystal(crystal_);
  build(QString::fromLatin1(crystal_ ? crystal_->name : ""));
}

// Shared by both constructors. The panel must be built first, since the sliders and fields are
// found in it by object name, and the widget must exist before setup connects the controls to it.
// In the computed case the widget is created with a null volume and gets the real one through
// setVolume.
void TCrystal3DSurfaceDisplayWindow::build(const QString& name) {
  setObjectName(QStringLiteral("TCrystal3DSurfaceDisplayWindow"));
  resize(1150, 770);
  // No fixed least height: the side panel scrolls, so the window fits a small
  // or scaled screen.
  statusBar()->setObjectName(QStringLiteral("statusbar"));
  TIsoSurfacePanelOptions options;
  options.crystalBoxes = true;
  options.generateText = tr("Update Iso-Surface");
  options.colourLayoutHeight = 28;
  BuildIsoSurfacePanel(this, options);
  setWindowTitle(name + QStringLiteral(": 3D Surface Thresholding Display"));
  isoSurfaceSlider = findChild<QAbstractSlider*>(QStringLiteral("isoSurfaceSlider"));
  opacitySlider = findChild<QAbstractSlider*>(QStringLiteral("opacitySlider"));
  isoSurfaceValue = findChild<QLineEdit*>(QStringLiteral("isoSurfaceValue"));
  widget = new TCrystal3DSurfaceWidget(crystal, volume, this);
  setCentralWidget(widget);
  connect(widget, &TIsoSurfaceView::statusChanged, this, [this](const QString& text) { statusBar()->showMessage(text); });
  setup();
  SetupMenuCallBacks();
  show();
  AddWindowToWindowsMenu(this);
}

TCrystal3DSurfaceDisplayWindow::~TCrystal3DSurfaceDisplayWindow() {
  // A movie cut short by closing still gets a complete file.
  if (frameTimer) frameTimer->stop();
  finishRecording();
  // The worker cannot be abandoned, because its result would have no owner.
  potentialWatcher.waitForFinished();
  // A result that was never taken over is deleted here. Once potentialArrived has taken it, volume
  // is that same pointer and is deleted below, so it must not be deleted twice.
  if (potentialWatcher.future().isValid() && !volume) delete potentialWatcher.future().result();
  // The widget goes before the volume and the crystal because it was given pointers to both.
  delete widget;
  widget = nullptr;
  delete volume;
  if (crystal) {
    crystal->endSurfaceDetection();
    delete crystal;
  }
}

// Takes ownership of the worker's result. It is reached from the finished signal, from
// waitForPotential and from generateIsoSurface, so the first test makes a second arrival do
// nothing once the volume is held. Callers must know that the worker has finished, as result()
// would otherwise block the window.
void TCrystal3DSurfaceDisplayWindow::potentialArrived() {
  if (volume || !potentialWatcher.future().isValid()) return;
  volume = potentialWatcher.future().result();
  if (!volume) {
    statusBar()->showMessage(QStringLiteral("The crystal potential could not be computed."));
    PutMessage(QStringLiteral("The crystal potential could not be computed (not enough memory?)."));
    return;
  }
  statusBar()->clearMessage();
  widget->setVolume(volume);
  if (generateWhenReady) {
    // Cleared before generating, so one request yields one surface.
    generateWhenReady = false;
    widget->generateImage3DLevelSet();
  }
}

// Blocks the GUI thread until the worker is done, then takes the result directly. The finished
// signal still queued at that point later finds the volume set and returns. Without a worker it
// returns at once.
void TCrystal3DSurfaceDisplayWindow::waitForPotential() {
  if (!potentialWatcher.future().isValid()) return;
  potentialWatcher.waitForFinished();
  potentialArrived();
}

// The window keeps ownership of the returned volume, so it is valid no longer than the window.
// Null when the computation failed or there was nothing to compute.
TImage3D* TCrystal3DSurfaceDisplayWindow::createCrystalPotential() {
  waitForPotential();
  return volume;
}

// Gives the controls their starting values first and connects them afterwards, so setting a value
// here does not call the handlers. The widget is therefore told the same opacity, sampling step
// and iso value by direct calls; a changed default must be changed in both places.
void TCrystal3DSurfaceDisplayWindow::setup() {
  widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  widget->setFocusPolicy(Qt::StrongFocus);
  widget->setOpacity(opacity);
  widget->setSamplingStep(samplingStep);
  auto* showGrid = findChild<QCheckBox*>(QStringLiteral("showGrid"));
  auto* showSurface = findChild<QCheckBox*>(QStringLiteral("showSurface"));
  auto* showCrystal = findChild<QCheckBox*>(QStringLiteral("showCrystal"));
  showGrid->setChecked(false);
  showSurface->setChecked(true);
  showCrystal->setChecked(false);
  isoSurfaceSlider->setRange(0, 100);
  isoSurfaceSlider->setValue(25);
  isoSurfaceSlider->setEnabled(true);
  // The same 25 as the slider above, whose valueChanged is not connected yet.
  widget->setIsoSurfaceValue(25);
  opacitySlider->setRange(0, 100);
  opacitySlider->setValue(opacity);
  opacitySlider->setEnabled(true);
  findChild<QLineEdit*>(QStringLiteral("samplingInterval"))->setText(QString::number(samplingStep));
  colorButton = findChild<TColorButton*>(QStringLiteral("color"));
  colorButton->setColor(kRed);
  connect(colorButton, &TColorButton::modified, this, &TCrystal3DSurfaceDisplayWindow::colorChanged);
  auto* windowColour = findChild<TColorButton*>(QStringLiteral("windowColor"));
  windowColour->setColor(kBlack);
  connect(windowColour, &TColorButton::modified, this, &TCrystal3DSurfaceDisplayWindow::windowColorChanged);
  connect(isoSurfaceSlider, &QAbstractSlider::valueChanged, this, &TCrystal3DSurfaceDisplayWindow::setIsoSurfaceValue);
  connect(opacitySlider, &QAbstractSlider::valueChanged, this, &TCrystal3DSurfaceDisplayWindow::setOpacity);
  connect(findChild<QPushButton*>(QStringLiteral("generateIsoSurface")), &QPushButton::clicked, this,
          &TCrystal3DSurfaceDisplayWindow::generateIsoSurface);
  // Naming the widget as context ends these connections when it is deleted, which the destructor
  // does while the check boxes still exist.
  connect(showGrid, &QCheckBox::stateChanged, widget, [this](int s) { widget->setShowAxes(s != 0); });
  connect(showSurface, &QCheckBox::stateChanged, widget, [this](int s) { widget->setShowSurface(s != 0); });
  connect(showCrystal, &QCheckBox::stateChanged, widget, [this](int s) { widget->setShowCrystal(s != 0); });
}

// Generates at once when the volume is there or no worker was started. While the worker runs, the
// request is remembered instead and potentialArrived carries it out, so pressing the button
// several times still gives one surface.
void TCrystal3DSurfaceDisplayWindow::generateIsoSurface() {
  if (!volume && potentialWatcher.future().isValid()) {
    // The surface follows as soon as the potential is taken over; a potential
    // already computed but not yet taken (its signal still queued) is taken now.
    generateWhenReady = true;
    if (potentialWatcher.future().isFinished()) potentialArrived();
    return;
  }
  widget->generateImage3DLevelSet();
}

// Reads the interval from the panel on each call; this window keeps no copy of the typed text.
int TCrystal3DSurfaceDisplayWindow::samplingInterval() { return ReadSamplingInterval(this); }

// Looks the label up by name at each call and does nothing if the panel has none.
void TCrystal3DSurfaceDisplayWindow::showMinvalue(float value) {
  if (auto* label = findChild<QLabel*>(QStringLiteral("minValue"))) label->setText(Value(value));
}

void TCrystal3DSurfaceDisplayWindow::showMaxvalue(float value) {
  if (auto* label = findChild<QLabel*>(QStringLiteral("maxValue"))) label->setText(Value(value));
}

void TCrystal3DSurfaceDisplayWindow::showIsoSurfaceValue(float value) {
  if (auto* field = findChild<QLineEdit*>(QStringLiteral("isoSurfaceValue"))) field->setText(Value(value));
}

void TCrystal3DSurfaceDisplayWindow::setIsoSurfaceValue(int value) { widget->setIsoSurfaceValue(value); }

void TCrystal3DSurfaceDisplayWindow::setOpacity(int value) {
  widget->setOpacity(value);
  widget->update();
  update();
}

void TCrystal3DSurfaceDisplayWindow::colorChanged(QColor color) {
  widget->colorChanged(color);
  widget->update();
  // 5 is the "Custom..." entry, so a colour picked on the button moves the check mark there even
  // if it happens to be pure red.
  surfaceChoice = 5;
  update();
}

void TCrystal3DSurfaceDisplayWindow::windowColorChanged(QColor color) {
  widget->windowColorChanged(color);
  widget->update();
  backgroundChoice = 5;
  update();
}

// Flips the widget's flag first and then sets the box to match. The box's stateChanged handler
// sets the flag to that same value instead of toggling it, so the round trip ends there. The two
// toggles below work the same way.
void TCrystal3DSurfaceDisplayWindow::toggleDrawSurface() {
  widget->showSurface = !widget->showSurface;
  widget->update();
  findChild<QCheckBox*>(QStringLiteral("showSurface"))->setChecked(widget->showSurface);
}

void TCrystal3DSurfaceDisplayWindow::toggleDrawCrystal() {
  widget->showCrystal = !widget->showCrystal;
  widget->update();
  findChild<QCheckBox*>(QStringLiteral("showCrystal"))->setChecked(widget->showCrystal);
}

void TCrystal3DSurfaceDisplayWindow::toggleShowAxes() {
  widget->showAxes = !widget->showAxes;
  widget->update();
  findChild<QCheckBox*>(QStringLiteral("showGrid"))->setChecked(widget->showAxes);
}

// Applies a background and records which menu entry gets the check mark: 0 white, 1 black, 2 red,
// 3 green, 4 blue, 5 custom. These numbers must agree with the comparisons in makeContextMenu.
void TCrystal3DSurfaceDisplayWindow::setBackground(QColor colour, int choice) {
  widget->windowColor = colour;
  backgroundChoice = choice;
  widget->update();
  if (auto* button = findChild<TColorButton*>(QStringLiteral("windowColor"))) {
    button->setColor(colour);
    button->update();
  }
}

// Uses the numbering of setBackground, with 2 to 5 in use for surfaces.
void TCrystal3DSurfaceDisplayWindow::setSurface(QColor colour, int choice) {
  widget->setColor(colour);
  surfaceChoice = choice;
  widget->update();
  colorButton = findChild<TColorButton*>(QStringLiteral("color"));
  if (colorButton) {
    colorButton->setColor(colour);
    colorButton->update();
  }
}

void TCrystal3DSurfaceDisplayWindow::doCommandBlackBackground() { setBackground(kBlack, 1); }
void TCrystal3DSurfaceDisplayWindow::doCommandWhiteBackground() { setBackground(kWhite, 0); }
void TCrystal3DSurfaceDisplayWindow::doCommandRedBackground() { setBackground(kRed, 2); }
void TCrystal3DSurfaceDisplayWindow::doCommandGreenBackground() { setBackground(kGreen, 3); }
void TCrystal3DSurfaceDisplayWindow::doCommandBlueBackground() { setBackground(kBlue, 4); }

void TCrystal3DSurfaceDisplayWindow::doCommandCustomBackground() {
  // The chooser starts from the colour now in use.
  QColor colour = widget->windowColor;
  ChooseColor(&colour);
  setBackground(colour, 5);
}

void TCrystal3DSurfaceDisplayWindow::doCommandRedSurface() { setSurface(kRed, 2); }
void TCrystal3DSurfaceDisplayWindow::doCommandGreenSurfaced() { setSurface(kGreen, 3); }
void TCrystal3DSurfaceDisplayWindow::doCommandBlueSurface() { setSurface(kBlue, 4); }

void TCrystal3DSurfaceDisplayWindow::doCommandCustomSurface() {
  QColor colour = widget->surfaceColor;
  ChooseColor(&colour);
  setSurface(colour, 5);
}

// Stores the colour alone: unlike setBackground it neither repaints nor updates the button or the
// menu choice. The same holds for setSurfaceColor.
void TCrystal3DSurfaceDisplayWindow::setWindowColor(QColor colour) { widget->windowColor = colour; }
void TCrystal3DSurfaceDisplayWindow::setSurfaceColor(QColor colour) { widget->surfaceColor = colour; }

// Changes the panel's button and leaves the widget's colour as it is.
void TCrystal3DSurfaceDisplayWindow::updateSurfaceColorChoice(QColor& colour) {
  if (auto* button = findChild<TColorButton*>(QStringLiteral("color"))) {
    button->setColor(colour);
    button->update();
  }
}

void TCrystal3DSurfaceDisplayWindow::updateWindowColorChoice(QColor& colour) {
  if (auto* button = findChild<TColorButton*>(QStringLiteral("windowColor"))) {
    button->setColor(colour);
    button->update();
  }
}

// These slots have no front-window test, so they act on this window whichever one is in front.
void TCrystal3DSurfaceDisplayWindow::PR1() { widget->Partition_Mode(1); }
void TCrystal3DSurfaceDisplayWindow::PR2() { widget->Partition_Mode(2); }
void TCrystal3DSurfaceDisplayWindow::PG1() { widget->Polygon_Mode(1); }
void TCrystal3DSurfaceDisplayWindow::PG2() { widget->Polygon_Mode(2); }
void TCrystal3DSurfaceDisplayWindow::BL1() { widget->Blending_Mode(1); }
void TCrystal3DSurfaceDisplayWindow::BL2() { widget->Blending_Mode(2); }

void TCrystal3DSurfaceDisplayWindow::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape does something only while a mesh is being built, but the key counts as handled
      // either way.
      if (widget->meshing()) widget->cancelMeshing();
      break;
    // Left and Right move the surface offset in steps of 0.1, so ten presses shift it by 1.
    case Qt::Key_Left: widget->changeSurfaceOffsetBy(-0.1f); break;
    case Qt::Key_Right: widget->changeSurfaceOffsetBy(0.1f); break;
    case Qt::Key_Up:
      widget->changeAtomicScaleFactorBy(0.01f);
      if (alt) {
        widget->useAtomColors = false;
        widget->update();
      } else {
        widget->changeAtomicScaleFactorBy(0.01f);
      }
      break;
    case Qt::Key_Down:
      if (alt) {
        widget->useAtomColors = true;
        widget->update();
      } else {
        widget->changeAtomicScaleFactorBy(-0.01f);
      }
      break;
    // Returns before the accept below, so a key not used here goes on to the parent.
    default: event->ignore(); return;
  }
  event->accept();
}

// Built afresh at each call, so the check marks and texts show the state of that moment and need
// no updating elsewhere. The caller owns the menu.
QMenu* TCrystal3DSurfaceDisplayWindow::makeContextMenu() {
  auto* menu = new QMenu;
  // Generic in the receiver because some entries call this window and others go straight to the
  // widget.
  const auto add = [&](QMenu* into, const QString& text, bool checked, auto* receiver, auto slot) {
    QAction* action = into->addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    connect(action, &QAction::triggered, receiver, slot);
    return action;
  };
  add(menu, tr("Show Surface"), widget->showSurface, this, &TCrystal3DSurfaceDisplayWindow::toggleDrawSurface);
  add(menu, tr("Show Crystal"), widget->showCrystal, this, &TCrystal3DSurfaceDisplayWindow::toggleDrawCrystal);
  add(menu, tr("Show Axes"), widget->showAxes, this, &TCrystal3DSurfaceDisplayWindow::toggleShowAxes);
  menu->addSeparator();
  add(menu, tr("Opaque Surface"), widget->blendingMode != 1, widget, &TCrystal3DSurfaceWidget::toggleTransparancy);
  // This entry has no check mark; its text changes with the polygon mode instead.
  QAction* mesh = menu->addAction(widget->polygonMode == 1 ? tr("Meshed Surface") : tr("Filled Surface"));
  connect(mesh, &QAction::triggered, widget, &TCrystal3DSurfaceWidget::toggleFilledSurface);
  menu->addSeparator();
  QMenu* surface = menu->addMenu(tr("Surface Color"));
  add(surface, tr("Red"), surfaceChoice == 2, this, &TCrystal3DSurfaceDisplayWindow::doCommandRedSurface);
  add(surface, tr("Green"), surfaceChoice == 3, this, &TCrystal3DSurfaceDisplayWindow::doCommandGreenSurfaced);
  add(surface, tr("Blue"), surfaceChoice == 4, this, &TCrystal3DSurfaceDisplayWindow::doCommandBlueSurface);
  add(surface, tr("Custom..."), surfaceChoice == 5, this, &TCrystal3DSurfaceDisplayWindow::doCommandCustomSurface);
  QMenu* background = menu->addMenu(tr("Window Background Color"));
  add(background, tr("White"), backgroundChoice == 0, this, &TCrystal3DSurfaceDisplayWindow::doCommandWhiteBackground);
  add(background, tr("Black"), backgroundChoice == 1, this, &TCrystal3DSurfaceDisplayWindow::doCommandBlackBackground);
  add(background, tr("Red"), backgroundChoice == 2, this, &TCrystal3DSurfaceDisplayWindow::doCommandRedBackground);
  add(background, tr("Green"), backgroundChoice == 3, this, &TCrystal3DSurfaceDisplayWindow::doCommandGreenBackground);
  add(background, tr("Blue"), backgroundChoice == 4, this, &TCrystal3DSurfaceDisplayWindow::doCommandBlueBackground);
  add(background, tr("Custom..."), backgroundChoice == 5, this,
      &TCrystal3DSurfaceDisplayWindow::doCommandCustomBackground);
  return menu;
}

void TCrystal3DSurfaceDisplayWindow::contextMenuEvent(QContextMenuEvent* event) {
  // Deleted on return, which is after exec has closed the menu and run the chosen action.
  std::unique_ptr<QMenu> menu(makeContextMenu());
  menu->exec(event->globalPos());
}

void TCrystal3DSurfaceDisplayWindow::on_actionCommandsMenuAboutToShow() {
  if (gFrontWindow != this) return;
  TWindow::on_actionCommandsMenuAboutToShow();
  // Done after the base class has handled the menu, so this enabling has the last word.
  if (QAction* action = FindSharedAction("actionCreateMovie")) action->setEnabled(true);
}

void TCrystal3DSurfaceDisplayWindow::on_actionDisplayOptionMenuAboutToShow() {
  if (gFrontWindow != this) return;
  TWindow::on_actionDisplayOptionMenuAboutToShow();
}

QImage TCrystal3DSurfaceDisplayWindow::qImage() { return widget->grabFramebuffer(); }

// The caller owns the returned pixmap.
QPixmap* TCrystal3DSurfaceDisplayWindow::getPixmap() {
  const QImage picture = widget->grabFramebuffer();
  auto* pixmap = new QPixmap(picture.size());
  QPainter painter(pixmap);
  painter.drawImage(0, 0, picture);
  return pixmap;
}

// The picture is kept in a member because the returned pointer refers to its pixels, four bytes
// each. The pointer stays good until the next call replaces the picture or the window is
// destroyed.
unsigned char* TCrystal3DSurfaceDisplayWindow::getPixels() {
  pixelsPicture = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  return pixelsPicture.bits();
}

void TCrystal3DSurfaceDisplayWindow::doCommandCopy() {
  if (gFrontWindow != this) return;
  // The picture goes to the desktop alone: an object copied earlier must not
  // be pasted in its place.
  gClipBoard->AddObjectToClipBoard(nullptr);
  AddImageToClipBoard(widget->grabFramebuffer());
  SetClipBoardIsConverted(false);
}

void TCrystal3DSurfaceDisplayWindow::doCommandSaveScreen() {
  if (gFrontWindow != this) return;
  SavePictureAs(windowTitle(), widget->grabFramebuffer());
}

void TCrystal3DSurfaceDisplayWindow::doCommandCreateMovie() {
  // A second movie cannot start while one is being recorded, since recorder, timer and counter
  // exist once per window.
  if (gFrontWindow != this || recording) return;
  const QString folder =
      QSettings().value(QStringLiteral("structurefile/opendirectory"), QDir::homePath()).toString();
  TFileDialogRequest request;
  request.caption = tr("Save Movie File");
  request.directory = folder + QLatin1Char('/') + windowTitle();
  request.filter = tr("Movie File (*.mpg)");
  const QString path = GetSaveFileName(request);
  if (path.isEmpty()) return;
  QStringList checked;
  if (!RunCreateMovieDialog(this, checked)) return;
  // The rotation must be set before recording starts, as each timer tick reads its turn and its
  // frame count. Cancelling either dialog leaves before this point, with nothing to undo.
  movie = MovieRotationFor(checked);
  startRecording(path);
}

// Sets up recorder, frame size and timer, and sets the recording flag only when the encoder has
// started. Both failure paths clear the rotation, so the window is ready for another try.
void TCrystal3DSurfaceDisplayWindow::startRecording(QString path) {
  try {
    recorder = MakeMovieRecorder(path, kMovieCodecMPEG2);
  } catch (const std::exception& failure) {
    SayVideoExportFailed(QString::fromLocal8Bit(failure.what()));
    movie = TMovieRotation();
    return;
  }
  const QImage first = widget->grabFramebuffer();
  // Clearing the lowest bit rounds each side down to an even number: 801 x 600 becomes 800 x 600.
  // The size is fixed here for the whole movie, and MovieFrameImage receives it for each frame, so
  // resizing the window does not change what the encoder was told.
  movieSize = QSize(first.width() & ~1, first.height() & ~1);
  frameCounter = 0;
  if (!recorder->startVideoEncoding(60, movieSize.width(), movieSize.height(), kMovieFrameLayout, kMovieFrameType)) {
    recorder.reset();
    movie = TMovieRotation();
    return;
  }
  recording = true;
  frameTimer = new QTimer(this);
  connect(frameTimer, &QTimer::timeout, this, &TCrystal3DSurfaceDisplayWindow::recordNextVideoFrame);
  frameTimer->start(10);
}

// Runs once per timer tick: turn the scene, grab it, encode it. The turn must come before the
// grab, or the frame would show the previous position.
void TCrystal3DSurfaceDisplayWindow::recordNextVideoFrame() {
  if (!recording || !recorder) return;
  TurnForMovieFrame(*widget, movie, frameCounter);
  update();
  QImage frame = MovieFrameImage(widget->grabFramebuffer(), movieSize);
  recorder->nextFrame(frame.bits());
  // Tested after the frame is written, with the counter starting at 0, so a frameCount of 100
  // gives frames 0 to 100, which is 101 in all.
  if (frameCounter == movie.frameCount) {
    frameTimer->stop();
    // deleteLater, because this code is running inside the timer's own timeout signal. The pointer
    // is cleared so that the destructor does not touch the timer.
    frameTimer->deleteLater();
    frameTimer = nullptr;
    finishRecording();
  }
  ++frameCounter;
}

// Called at the last frame, from stopRecording and from the destructor. The encoder is stopped
// before the recorder is released, so the file is closed off properly; with no movie running this
// merely resets the members.
void TCrystal3DSurfaceDisplayWindow::finishRecording() {
  if (recording && recorder) recorder->stopVideoEncoding();
  recording = false;
  recorder.reset();
  movie = TMovieRotation();
}

void TCrystal3DSurfaceDisplayWindow::stopRecording() { finishRecording(); }

// Makes a single step about the current movie axis, in the direction given by -1.
void TCrystal3DSurfaceDisplayWindow::animate() {
  widget->rotateScene(movie.axis, -1);
  update();
}

void TCrystal3DSurfaceDisplayWindow::doMovieUpdate(int i) {
  // i counts from 0 and the message from 1, so i = 0 reads "Frame #1".
  WriteInfo(QStringLiteral("Frame #%1").arg(i + 1).toLatin1().constData());
  // repaint draws before returning, where update would merely queue the drawing. processEvents
  // then runs whatever is waiting, user input included, so other handlers of this window may run
  // before this call ends.
  widget->repaint(widget->rect());
  QCoreApplication::processEvents();
}

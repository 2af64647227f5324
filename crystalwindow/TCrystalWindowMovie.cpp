// Rotation animation and movie recording of the crystal window. Both run on the
// window's one timer; while one of them holds it the other waits its turn (the
// animation gives way to a recording, a recording refuses a second one).

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/TToolWindow.h"
#include "core/MovieRecorder.h"
#include "core/UserMessages.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TMovieFrameSink.h"
#include "crystalwindow/TOpenGLWidget.h"
#include "drawing/TCrystalDrawingArea.h"

namespace {

constexpr int kFrameRate = 60;
constexpr int kRecordingTick = 10;  // ms


}  // namespace

void TCrystalWindow::startAnimating(TypeRotAxis axis) {
  if (recording) return;
  if (timer) {
    // A new axis while turning: the running animation's timer goes first.
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
  }
  animating = true;
  rotationAxis = axis;
  timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &TCrystalWindow::animate);
  // A frame time the user set to zero or below would spin without pause.
  timer->start(std::max(1, gAnimationFrameTime));
}

void TCrystalWindow::animate() {
  if (!crystal) return;
  crystal->Rotate(-1.0, static_cast<TypeRotAxis>(rotationAxis));
  update();
}

void TCrystalWindow::stopAnimating() {
  if (recording) return;  // the timer is the recording's
  animating = false;
  if (timer) {
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
  }
  rotationAxis = kRotYAxis;
}

void TCrystalWindow::doCommandCreateMovie() {
  if (!IsFront() || !crystal || recording) return;
  // Without an encoder the file and axis would be asked for nothing.
  if (!HasMovieRecorderMaker()) {
    SayVideoExportFailed(QString::fromLatin1(kNoMovieEncoderText));
    return;
  }
  const QString folder = QSettings().value("structurefile/opendirectory", QDir::homePath()).toString();
  const QString path = GetSaveFileName({"Save Movie File", folder + "/" + windowTitle(), "Movie File (*.mpg)", ""});
  if (path.isEmpty()) return;
  QStringList checked;
  if (!RunCreateMovieDialog(this, checked)) return;
  const TMovieRotation movie = MovieRotationFor(checked);
  frameCount = movie.frameCount;
  int axis = movie.axis;
  if (animating) stopAnimating();
  rotationAxis = axis;
  savedZoneAxisFlag = crystal->drawZoneAxis;
  crystal->drawZoneAxis = false;
  startRecording(path);
}

void TCrystalWindow::startRecording(QString path) {
  if (recording || !crystal) return;
  if (animating) {
    const int axis = rotationAxis;
    stopAnimating();
    rotationAxis = axis;
  }
  const QImage view = qImage();
  movieFrameSize = view.size();
  frameCounter = 0;
  std::unique_ptr<TMovieFrameSink> made;
  try {
    made = MakeMovieRecorder(path, kMovieCodecMPEG2);
  } catch (const std::exception& e) {
    SayVideoExportFailed(QString::fromLocal8Bit(e.what()));
    crystal->drawZoneAxis = savedZoneAxisFlag;
    rotationAxis = kRotYAxis;
    return;
  }
  if (!made->startVideoEncoding(kFrameRate, view.width(), view.height(), kMovieFrameLayout, kMovieFrameType)) {
    // The recorder has said why.
    crystal->drawZoneAxis = savedZoneAxisFlag;
    rotationAxis = kRotYAxis;
    return;
  }
  recorder = made.release();
  recording = true;
  timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &TCrystalWindow::recordNextVideoFrame);
  // A window closed mid-recording takes its timer with it: the file is still
  // finished and the recorder freed.
  connect(timer, &QObject::destroyed, [sink = recorder] {
    sink->stopVideoEncoding();
    delete sink;
  });
  timer->start(kRecordingTick);
}

void TCrystalWindow::recordNextVideoFrame() {
  if (!recording || !crystal) return;
  TurnForMovieFrame(*crystal, {rotationAxis, frameCount}, frameCounter);
  update();

  std::unique_ptr<QPixmap> pixmap(getPixmap());
  QImage frame = MovieFrameImage(pixmap ? pixmap->toImage() : QImage(), movieFrameSize);
  recorder->nextFrame(frame.bits());
  // The recorder has said why; later frames would go nowhere.
  if (recorder->failed() || frameCounter == frameCount) stopRecording();
  ++frameCounter;
}

void TCrystalWindow::stopRecording() {
  // Idle, there is nothing to give back: the saved zone-axis flag is stale then.
  if (!recording) return;
  // The timer goes too: a finished recording leaves nothing ticking.
  if (timer) {
    QObject::disconnect(timer, &QObject::destroyed, nullptr, nullptr);
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
  }
  recorder->stopVideoEncoding();
  delete recorder;
  recorder = nullptr;
  recording = false;
  rotationAxis = kRotYAxis;
  if (crystal) crystal->drawZoneAxis = savedZoneAxisFlag;
}

void TCrystalWindow::doMovieUpdate(int frame) {
  char info[256];
  std::snprintf(info, sizeof info, "Frame #%d", frame + 1);
  WriteInfo(info);
  // Only the view repaints: a movie made by the crystal does not bring its window forward.
  if (renderer == kOpenGLRenderer && openGLWidget) {
    openGLWidget->update();
    openGLWidget->update();
  } else if (crystalArea) {
    crystalArea->update();
  }
  QCoreApplication::processEvents();
}

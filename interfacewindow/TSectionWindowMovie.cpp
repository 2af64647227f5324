// Rotation animation and movie recording of the section windows. The animation
// and a recording have timers of their own; both turn the same model. Frames
// keep the size the recording started with, and the file is always finished,
// also when the window closes mid-recording.

#include <QImage>
#include <QTimer>
#include <exception>

#include "core/MovieRecorder.h"
#include "core/TVector.h"
#include "core/UserMessages.h"
#include "crystalwindow/TMovieFrameSink.h"
#include "drawing/WindowPictures.h"
#include "interface/TSectionModel.h"
#include "interfacewindow/TSectionWindow.h"

namespace {

constexpr int kAnimationTick = 20;  // ms
constexpr int kRecordingTick = 10;  // ms
// TMovieRecorder ignores this rate when it gets it in startVideoEncoding and stamps its stream
// with 25 frames per second.
constexpr int kFrameRate = 60;
}  // namespace

void TSectionWindow::startAnimating(TypeRotAxis axis) {
  // A second start replaces the running timer, so two timers never turn the model at once.
  if (animationTimer) {
    animationTimer->stop();
    animationTimer->deleteLater();
  }
  animating = true;
  animationAxis = axis;
  animationTimer = new QTimer(this);
  connect(animationTimer, &QTimer::timeout, this, &TSectionWindow::animate);
  animationTimer->start(kAnimationTick);
}

void TSectionWindow::stopAnimating() {
  animating = false;
  if (animationTimer) {
    animationTimer->stop();
    animationTimer->deleteLater();
    animationTimer = nullptr;
  }
  animationAxis = kRotYAxis;
}

void TSectionWindow::animate() {
  if (!model) return;
  model->Rotate(-1.0, static_cast<TypeRotAxis>(animationAxis));
  // Only a repaint: a spinning window must not take the activation back.
  RepaintFrameOnly();
}

void TSectionWindow::doCommandCreateMovie() {
  if (!IsFront() || !model || recording) return;
  const QString suggested = OpenDirectory() + QLatin1Char('/') + TitleAsFileName(windowTitle());
  const QString path = GetSaveFileName({"Save Movie File", suggested, "Movie File (*.mpg)", ""});
  if (path.isEmpty()) return;
  QStringList checked;
  if (!RunCreateMovieDialog(this, checked)) return;
  // Axis and frame count must be set before startRecording, which reads neither but puts the axis
  // back to kRotYAxis when it fails.
  const TMovieRotation movie = MovieRotationFor(checked);
  animationAxis = movie.axis;
  frameCount = movie.frameCount;
  startRecording(path);
}

void TSectionWindow::startRecording(const QString& path) {
  if (recording || !model) return;
  // The picture is taken before a recorder is made, so a window without one ends here with no file
  // touched.
  const QImage view = qImage();
  if (view.isNull()) {
    SayVideoExportFailed(QStringLiteral("The window is too small to be recorded."));
    animationAxis = kRotYAxis;
    return;
  }
  movieFrameSize = view.size();
  frameCounter = 0;
  std::unique_ptr<TMovieFrameSink> made;
  try {
    made = MakeMovieRecorder(path, kMovieCodecMPEG2);
  } catch (const std::exception& e) {
    SayVideoExportFailed(QString::fromLocal8Bit(e.what()));
    animationAxis = kRotYAxis;
    return;
  }
  if (!made->startVideoEncoding(kFrameRate, view.width(), view.height(), kMovieFrameLayout, kMovieFrameType)) {
    // Destroying the recorder makes TMovieRecorder cancel its unfinished file, so a movie already
    // at that path stays.
    made.reset();
    SayVideoExportFailed(
        QStringLiteral("The encoder could not start for frames of %1 x %2 pixels.").arg(view.width()).arg(view.height()));
    animationAxis = kRotYAxis;
    return;
  }
  movieRecorder = std::move(made);
  recording = true;
  recordingTimer = new QTimer(this);
  connect(recordingTimer, &QTimer::timeout, this, &TSectionWindow::recordNextVideoFrame);
  recordingTimer->start(kRecordingTick);
}

void TSectionWindow::recordNextVideoFrame() {
  if (!recording || !model || !movieRecorder) return;
  TurnForMovieFrame(*model, {animationAxis, frameCount}, frameCounter);
  RepaintFrameOnly();

  // The recorder reads exactly the size it was started with, so a window resized since then must
  // be fitted to movieFrameSize first.
  QImage frame = MovieFrameImage(qImage(), movieFrameSize);
  movieRecorder->nextFrame(frame.bits());
  // The recorder has said why; later frames would go nowhere.
  if (movieRecorder->failed() || frameCounter == frameCount) stopRecording();
  // Counted up after the end test, so pictures 0 to frameCount are taken: a frameCount of 3 gives
  // four. After a stop the value no longer matters, since startRecording sets it to 0.
  ++frameCounter;
}

void TSectionWindow::stopRecording() {
  if (recordingTimer) {
    recordingTimer->stop();
    // recordNextVideoFrame calls this from the timer's own timeout signal, so the timer may be
    // deleted only once control is back in the event loop.
    recordingTimer->deleteLater();
    recordingTimer = nullptr;
  }
  if (recording && movieRecorder) {
    // The flush must come before the reset: it writes the pictures the encoder still holds, and
    // TMovieRecorder's destructor then adds the end code and commits the file.
    movieRecorder->stopVideoEncoding();
    movieRecorder.reset();
  }
  recording = false;
  animationAxis = kRotYAxis;
}

// The crystal's own movie maker: one blocking loop that turns the crystal a
// step, lets its window show the frame and hands the window's picture to the
// recorder. Nothing else runs meanwhile except the events the loop processes.

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <memory>

#include "core/MovieRecorder.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "crystal/TCrystal.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr int kFramePause = 10;  // ms between frames

void ReportExportFailure(const std::exception& e) {
  PutMessage(QStringLiteral("Video Export Failed"),
             QStringLiteral("Failed to initialize video export:\n%1").arg(QString::fromLocal8Bit(e.what())));
}

// Lets the window settle for a moment without blocking its events.
void PauseBetweenFrames() {
  QTimer pause;
  pause.setSingleShot(true);
  pause.start(kFramePause);
  while (pause.isActive() && pause.remainingTime() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Clears the recording flag however the loop ends (a recorder may throw).
struct RenderingVideo {
  RenderingVideo() { TCrystal::renderingVideo_ = true; }
  ~RenderingVideo() { TCrystal::renderingVideo_ = false; }
};

}  // namespace

void TCrystal::CreateMovie(QString path, TypeRotAxis axis, int frames) {
  if (renderingVideo_) return;
  // The window paints the frames; without one there is nothing to record.
  QPointer<QWidget> windowWidget(window);
  TObjectWindow* owner = ObjectWindowOf(window);
  if (!owner) return;
  const float step = frames > 0 ? static_cast<float>(-360.0 / frames) : 0.0f;
  const float stepRadians = static_cast<float>(step * kDegree);

  std::unique_ptr<QPixmap> first(owner->getPixmap());
  if (!first || first->isNull()) return;
  const QSize size = first->size();
  first.reset();

  std::unique_ptr<TMovieFrameSink> recorder;
  try {
    recorder = MakeMovieRecorder(path, kMovieCodecMPEG2);
    // An encoder that did not start has said why; frames would go nowhere.
    if (!recorder->startVideoEncoding(frames / 2, size.width(), size.height(), kMovieFrameLayout, kMovieFrameType))
      return;
  } catch (const std::exception& e) {
    ReportExportFailure(e);
    return;
  }

  {
    RenderingVideo flag;
    for (int i = 0; i < frames; ++i) {
      SetDisRotMatrix(axis, stepRadians);
      UpdateRotatedView(false);
      owner->DoUpdate();
      owner->doMovieUpdate(i);
      QCoreApplication::processEvents();
      PauseBetweenFrames();
      // Closing the window mid-movie takes the crystal with it: finish the
      // file and touch nothing of ours.
      if (!windowWidget) {
        recorder->stopVideoEncoding();
        return;
      }
      std::unique_ptr<QPixmap> pixmap(owner->getPixmap());
      QImage frame = MovieFrameImage(pixmap ? pixmap->toImage() : QImage(), size);
      recorder->nextFrame(frame.bits());
      if (recorder->failed()) break;  // the recorder has said why
    }
    recorder->stopVideoEncoding();
  }
  recorder.reset();
  owner->WriteInfo(" ");
}

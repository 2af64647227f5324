// Recording an image stack's slices as a movie: the window steps through the
// stack on a timer and hands a capture of itself to the recorder after each
// step. Only a stack slice makes a recorder, so nothing else leaves a file;
// every frame has the size of the first capture, also after a resize; the
// recorder is the window's, so closing the window finishes the file.

#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/TQuarvelApplication.h"
#include "core/FourCC.h"
#include "core/MovieRecorder.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/TImageWindow.h"

namespace {

constexpr int kFrameInterval = 100;  // ms
constexpr int kFrameRate = 60;       // not used by the encoder

// The stack the shown slice belongs to; null for a section or a plain image.
TImageVolumeOwner* StackOf(TImage* image) {
  TImageVolumeOwner* owner = VolumeOwnerOf(image);
  return owner && owner->ImageKind() == FourCC("stkI") ? owner : nullptr;
}

}  // namespace

void TImageWindow::startRecording(QString path) {
  if (isRecording) return;
  TImageVolumeOwner* stack = StackOf(image);
  if (!stack) {
    // A section counts its volume's sections but records nothing, and no
    // recorder is made: its file would stay empty.
    if (TImageVolumeOwner* owner = VolumeOwnerOf(image); owner && owner->ImageKind() == FourCC("sect"))
      framesToRecord = owner->Depth();
    return;
  }

  std::unique_ptr<TMovieFrameSink> recorder;
  try {
    recorder = MakeMovieRecorder(path, kMovieCodecMPEG2);
  } catch (const std::exception& e) {
    PutMessage(QStringLiteral("Video Export Failed"),
               QStringLiteral("Failed to initialize video export:\n%1").arg(QString::fromLocal8Bit(e.what())));
    return;
  }
  OpenLogWindow();

  framesToRecord = stack->Depth();
  stack->ShowPosition(0);  // hands slice 0 to this window
  update();
  const QImage first = qImage();
  recordFrameSize = first.size();
  framesRecorded = 0;
  Report("Starting video recorder\n");
  if (first.isNull() || framesToRecord < 1 ||
      !recorder->startVideoEncoding(kFrameRate, first.width(), first.height(), kMovieFrameLayout, kMovieFrameType)) {
    recorder.reset();
    PutMessage("Failed to start the movie recorder\n");
    return;
  }
  movieRecorder = std::move(recorder);
  isRecording = true;
  if (!recordTimer) {
    recordTimer = new QTimer(this);
    connect(recordTimer, &QTimer::timeout, this, &TImageWindow::recordNextVideoFrame);
  }
  recordTimer->start(kFrameInterval);
}

void TImageWindow::recordNextVideoFrame() {
  if (!isRecording || !movieRecorder) return;
  TImageVolumeOwner* stack = StackOf(image);
  if (!stack) {
    // The window was given another image (a received one replaces the stack):
    // no frame can follow, so the file is finished rather than left open.
    stopRecording();
    return;
  }
  stack->ShowPosition(framesRecorded);
  update();
  // Lets the window draw; a close or a stop may arrive meanwhile.
  QPointer<TImageWindow> self(this);
  ProcessEvents();
  if (!self || !isRecording || !movieRecorder) return;

  char line[256];
  std::snprintf(line, sizeof line, "Recording frame # %d\n", framesRecorded);
  Report(line);
  // Cropped or padded to the start size: the encoder reads exactly that many pixels.
  QImage frame = MovieFrameImage(qImage(), recordFrameSize);
  movieRecorder->nextFrame(frame.bits());
  // The recorder has said why; later frames would go nowhere.
  if (movieRecorder->failed()) {
    stopRecording();
    return;
  }

  ++framesRecorded;
  if (framesRecorded >= framesToRecord) {
    Report("Reached the number of frames to record\n");
    stopRecording();
  }
}

void TImageWindow::stopRecording() {
  // The timer stops with the recording; a tick already queued finds nothing to do.
  if (recordTimer) {
    recordTimer->stop();
    recordTimer->deleteLater();
    recordTimer = nullptr;
  }
  if (!isRecording) return;
  Report("Stopping\n");
  if (movieRecorder) movieRecorder->stopVideoEncoding();
  isRecording = false;
  movieRecorder.reset();
}

// The recorder maker hook and the frame pictures handed to it.

#include "core/MovieRecorder.h"

#include <stdexcept>

#include "core/UserMessages.h"

namespace {

// A function-local static is built on the first call, so an installer run from another file's
// static initialiser already finds a constructed, empty holder.
TMovieRecorderMaker& RecorderMaker() {
  static TMovieRecorderMaker maker;
  return maker;
}

TCreateMovieDialogRunner& DialogRunner() {
  static TCreateMovieDialogRunner runner;
  return runner;
}

}  // namespace

void SetMovieRecorderMaker(TMovieRecorderMaker maker) { RecorderMaker() = std::move(maker); }
bool HasMovieRecorderMaker() { return static_cast<bool>(RecorderMaker()); }

// Both failures become exceptions with readable text: calling an empty std::function would throw
// std::bad_function_call instead, and a null result is stopped here so that callers may use the
// recorder without testing it.
std::unique_ptr<TMovieFrameSink> MakeMovieRecorder(const QString& path, int codec) {
  if (!RecorderMaker()) throw std::runtime_error(kNoMovieEncoderText);
  std::unique_ptr<TMovieFrameSink> recorder = RecorderMaker()(path, codec);
  if (!recorder) throw std::runtime_error("The movie encoder could not be created.");
  return recorder;
}

// The picture stays anchored at its top left corner: a 100 x 80 view recorded at 120 x 60 loses
// its last 20 rows and gains 20 black columns on the right.
QImage MovieFrameImage(const QImage& view, QSize size) {
  // RGB32 is 0xffRRGGBB per pixel: blue first in memory on this little-endian platform.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "movie frames are written as little-endian RGB32");
  if (view.isNull()) {
    QImage black(size, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
  }
  QImage frame = view.convertToFormat(QImage::Format_RGB32);
  // Outside the picture copy() gives zero bytes: black.
  if (frame.size() != size) frame = frame.copy(QRect(QPoint(0, 0), size));
  return frame;
}

void SetCreateMovieDialogRunner(TCreateMovieDialogRunner runner) { DialogRunner() = std::move(runner); }
bool HasCreateMovieDialogRunner() { return static_cast<bool>(DialogRunner()); }

bool RunCreateMovieDialog(QWidget* parent, QStringList& checked) {
  // Cleared before the dialog test, so a false return for a missing dialog cannot leave an earlier
  // choice in the list.
  checked.clear();
  if (!DialogRunner()) {
    PutMessage(QStringLiteral("Video Export Failed"),
               QStringLiteral("Failed to initialize video export:\n%1").arg(QLatin1String(kNoMovieEncoderText)));
    return false;
  }
  return DialogRunner()(parent, checked);
}

namespace {
// Null until a player is installed; GetMoviePlayer returns it as it is, so test it before calling.
TMoviePlayer gMoviePlayer = nullptr;
}  // namespace

void SetMoviePlayer(TMoviePlayer player) { gMoviePlayer = player; }
TMoviePlayer GetMoviePlayer() { return gMoviePlayer; }

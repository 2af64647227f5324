#pragma once
// The movie recorder as crystals and their windows use it. The encoder lives in
// the movie library far above this one, which installs its maker at start-up;
// tests install fakes.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// MPEG-2 video, the codec of the crystal movies.
inline constexpr int kMovieCodecMPEG2 = 2;
// The picture layout the encoder is told of (GL_RGBA, GL_UNSIGNED_BYTE); it
// reads only the size.
inline constexpr int kMovieFrameLayout = 0x1908;
inline constexpr unsigned kMovieFrameType = 0x1401;

class TMovieFrameSink {
 public:
  // Completes and closes the file.
  virtual ~TMovieFrameSink() = default;
  // Prepares frames of width x height pixels; the frame rate and the two layout
  // codes are not used. False after the recorder has shown its own message.
  virtual bool startVideoEncoding(int frameRate, int width, int height, int pixelFormat, unsigned pixelType) = 0;
  // One picture of width x height pixels, 4 bytes each: blue, green, red,
  // unused (a 32-bit image). Null is ignored.
  virtual void nextFrame(void* pixels) = 0;
  // Flushes the encoder.
  virtual void stopVideoEncoding() = 0;
  // True once encoding or writing has failed: the recorder has said so once and
  // takes no more frames, so the recording window should stop.
  virtual bool failed() const { return false; }
};

// Makes a recorder writing `path` with the codec; throws an std::exception whose
// what() names the failure.
using TMovieRecorderMaker = std::function<std::unique_ptr<TMovieFrameSink>(const QString& path, int codec)>;
// An empty maker restores the default, which has no encoder.
void SetMovieRecorderMaker(TMovieRecorderMaker maker);
bool HasMovieRecorderMaker();
// Why MakeMovieRecorder fails while no maker is installed.
inline constexpr const char* kNoMovieEncoderText = "No movie encoder is installed.";
// Throws when no encoder is installed or the maker fails; never null.
std::unique_ptr<TMovieFrameSink> MakeMovieRecorder(const QString& path, int codec);

// The view's picture as one frame of a recording of `size`: 4 bytes per pixel,
// blue, green, red, unused, rows packed. A view that changed size since the
// start is cropped or padded with black, so the encoder never reads past it.
QImage MovieFrameImage(const QImage& view, QSize size);

// Runs the modal "Create Movie" dialog; true when accepted, with `checked` the
// object names of its checked radio buttons. The movie library installs its
// dialog; tests install fakes.
using TCreateMovieDialogRunner = std::function<bool(QWidget* parent, QStringList& checked)>;
void SetCreateMovieDialogRunner(TCreateMovieDialogRunner runner);
bool HasCreateMovieDialogRunner();
// False (nothing chosen) when no dialog is installed, after saying so.
bool RunCreateMovieDialog(QWidget* parent, QStringList& checked);

// Play Movie: asks for a movie file and plays it in a window of its own. The
// movie library installs it.
using TMoviePlayer = void (*)();
void SetMoviePlayer(TMoviePlayer player);
TMoviePlayer GetMoviePlayer();

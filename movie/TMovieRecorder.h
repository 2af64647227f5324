#pragma once
// The movie recorder of every recording window: 32-bit pictures in, a raw
// MPEG-2 video elementary stream (".mpg", 25 frames per second, 16 Mbit/s) out,
// ending with the sequence end code.

#include <QString>
#include <memory>

#include "core/MovieRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

class QIODevice;
class QMainWindow;
class QSaveFile;
class TImage;
class TWindow;
struct SwsContext;

class TMovieRecorder : public TMovieFrameSink {
 public:
  // The path gets ".mpg" in place of its last suffix (see MoviePath). Each
  // constructor throws tgt::Exception when the codec or the file cannot be had.
  TMovieRecorder(QString path, AVCodecID codec);
  // The same with the path in UTF-8.
  TMovieRecorder(char const* path, AVCodecID codec);
  // MPEG-2 video into the path as it is given.
  explicit TMovieRecorder(QString path);
  // Writes into an open device of the caller's; the recorder owns it.
  TMovieRecorder(std::unique_ptr<QIODevice> device, AVCodecID codec);
  // Appends the end code and puts the file in place; a recording that failed,
  // or whose encoder never started, leaves whatever was there before.
  ~TMovieRecorder() override;

  TMovieRecorder(const TMovieRecorder&) = delete;
  TMovieRecorder& operator=(const TMovieRecorder&) = delete;

  // The frames are `width` pixels a row; an odd side loses its last column or
  // row, since 4:2:0 pictures have even sides. The rate and layout codes are not
  // read: always 25 frames per second of blue, green, red, unused bytes.
  bool startVideoEncoding(int frameRate, int width, int height, int pixelFormat, unsigned pixelType) override;
  void nextFrame(void* pixels) override;
  void stopVideoEncoding() override;
  bool failed() const override { return broken; }

  // Grabs the window and adds it as the next frame; the first call starts the
  // encoder with its size, later pictures are fitted to that size.
  bool AddWindowToMovie(TWindow* window);
  bool AddWindowToMovie(QMainWindow* window);
  // The image as it is displayed, sides rounded down to even numbers.
  bool AddImageToMovie(TImage* image);
  // Sets the bit rate; the first argument has no effect.
  void setup(int preset, int bitRate);

  // The file a movie named `path` is written to: the last suffix becomes ".mpg"
  // in the absolute folder; a path without one gets ".mpg" appended.
  static QString MoviePath(const QString& path);
  // Marks a stream as BT.601 in the limited range, which is how the recorder
  // converts its pictures (see ConvertAsBT601).
  static void TagBT601(AVCodecContext* codecContext);
  // Sets a picture conversion to full-range RGB in, BT.601 limited-range YUV out.
  static void ConvertAsBT601(SwsContext* conversion);
  // The file being written (empty for a device of the caller's).
  QString fileName() const { return path_; }
  int bitRate() const { return bitRate_; }

 private:
  void openFile(const QString& path);
  void makeContext();
  bool addPicture(const QImage& picture);
  // Sends the frame (null flushes) and writes every packet that comes out.
  bool encode(AVFrame* picture);
  bool write(const char* data, qint64 size);
  // The first failure says so once and ends the recording.
  void fail(const char* text);

  std::unique_ptr<QIODevice> out;
  QSaveFile* saveFile = nullptr;  // = out when writing a named file
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  const AVCodec* codec = nullptr;
  AVCodecID codecId = AV_CODEC_ID_NONE;
  SwsContext* conversion = nullptr;
  int frameCounter = 0;
  bool started = false;        // by AddWindowToMovie or AddImageToMovie
  bool encoderOpen = false;
  bool startFailed = false;    // the last start did not open the encoder
  bool flushed = false;
  bool broken = false;
  int bitRate_ = 16000000;
  int inputWidth = 0;          // pixels per row of the frames handed over
  int inputHeight = 0;
  QString path_;
};

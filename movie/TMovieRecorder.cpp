// The MPEG-2 movie recorder. The file is written through a QSaveFile and put in
// place only when the recording went through, so a failed start or a full disk
// leaves the movie that was there before.

#include "movie/TMovieRecorder.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QPixmap>
#include <QSaveFile>

#include "app/TWindow.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "movie/Exceptions.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kFramesPerSecond = 25;
constexpr char kEndCode[4] = {0x00, 0x00, 0x01, char(0xB7)};

}  // namespace

QString TMovieRecorder::MoviePath(const QString& path) {
  const QFileInfo info(path);
  if (info.suffix().isEmpty()) return path + QStringLiteral(".mpg");
  return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".mpg");
}

TMovieRecorder::TMovieRecorder(QString path, AVCodecID codec) : codecId(codec) {
  makeContext();
  openFile(MoviePath(path));
}

TMovieRecorder::TMovieRecorder(char const* path, AVCodecID codec)
    : TMovieRecorder(QString::fromUtf8(path ? path : ""), codec) {}

TMovieRecorder::TMovieRecorder(QString path) : codecId(AV_CODEC_ID_MPEG2VIDEO) {
  makeContext();
  openFile(path);
}

TMovieRecorder::TMovieRecorder(std::unique_ptr<QIODevice> device, AVCodecID codec) : codecId(codec) {
  makeContext();
  if (!device || !device->isWritable()) {
    avcodec_free_context(&context);
    throw tgt::Exception("Could not open the movie file");
  }
  out = std::move(device);
}

void TMovieRecorder::makeContext() {
  codec = avcodec_find_encoder(codecId);
  if (!codec) throw tgt::Exception("Codec not found");
  context = avcodec_alloc_context3(codec);
  if (!context) throw tgt::Exception("Could not allocate video codec context");
  context->bit_rate = bitRate_;
}

void TMovieRecorder::openFile(const QString& path) {
  auto file = std::make_unique<QSaveFile>(path);
  if (!file->open(QIODevice::WriteOnly)) {
    avcodec_free_context(&context);
    throw tgt::Exception("Could not open the movie file");
  }
  path_ = path;
  saveFile = file.get();
  out = std::move(file);
}

TMovieRecorder::~TMovieRecorder() {
  if (out) {
    // The movie replaces the old file only when it went through.
    bool keep = !broken && !startFailed;
    if (keep) keep = write(kEndCode, sizeof kEndCode);
    if (saveFile) {
      if (!keep) {
        saveFile->cancelWriting();
      } else if (!saveFile->commit()) {
        fail("Could not write the movie file");
      }
    } else {
      out->close();
    }
  }
  avcodec_free_context(&context);
  av_frame_free(&frame);
  av_packet_free(&packet);
  sws_freeContext(conversion);
}

void TMovieRecorder::fail(const char* text) {
  if (broken) return;
  broken = true;
  PutMessage(text);
}

bool TMovieRecorder::write(const char* data, qint64 size) {
  if (broken) return false;
  if (size > 0 && out->write(data, size) != size) {
    fail("Could not write the movie file");
    return false;
  }
  return true;
}

bool TMovieRecorder::startVideoEncoding(int, int width, int height, int, unsigned) {
  if (encoderOpen || broken) return false;
  if (startFailed) {
    // A context that failed to open cannot be opened again.
    avcodec_free_context(&context);
    av_frame_free(&frame);
    context = avcodec_alloc_context3(codec);
    if (!context) {
      PutMessage("Could not open codec");
      return false;
    }
    context->bit_rate = bitRate_;
  }
  startFailed = true;
  // 4:2:0 pictures have even sides: an odd side loses its last column or row.
  const int evenWidth = width > 0 ? width & ~1 : 0, evenHeight = height > 0 ? height & ~1 : 0;
  context->width = evenWidth;
  context->height = evenHeight;
  context->time_base = AVRational{1, kFramesPerSecond};
  context->framerate = AVRational{kFramesPerSecond, 1};
  context->gop_size = 10;
  context->pix_fmt = AV_PIX_FMT_YUV420P;
  // The pictures are converted with the BT.601 matrix into the limited range
  // (swscale's default): the stream says so. Without these words a player
  // guesses, and for pictures of HD size it guesses BT.709, which turns cyan
  // blue-green and red orange.
  TagBT601(context);
  context->max_b_frames = 1;
  // Rows of macroblocks are coded on every core, as the ffmpeg tool does; the
  // stream depends only on the number of threads.
  context->thread_count = 0;
  context->thread_type = FF_THREAD_SLICE;
  if (codecId == AV_CODEC_ID_H264) av_opt_set(context->priv_data, "preset", "slow", 0);
  if (evenWidth < 2 || evenHeight < 2 || avcodec_open2(context, codec, nullptr) < 0) {
    PutMessage("Could not open codec");
    return false;
  }
  frame = av_frame_alloc();
  packet = packet ? packet : av_packet_alloc();
  if (!frame || !packet) {
    PutMessage("Could not allocate video frame");
    return false;
  }
  frame->format = context->pix_fmt;
  frame->width = context->width;
  frame->height = context->height;
  if (av_frame_get_buffer(frame, 32) < 0) {
    PutMessage("Could not allocate raw picture buffer");
    return false;
  }
  inputWidth = width;
  inputHeight = height;
  frameCounter = 0;
  encoderOpen = true;
  startFailed = false;
  return true;
}

void TMovieRecorder::TagBT601(AVCodecContext* codecContext) {
  codecContext->color_range = AVCOL_RANGE_MPEG;
  codecContext->colorspace = AVCOL_SPC_SMPTE170M;
  codecContext->color_primaries = AVCOL_PRI_SMPTE170M;
  codecContext->color_trc = AVCOL_TRC_SMPTE170M;
}

void TMovieRecorder::ConvertAsBT601(SwsContext* conversion) {
  const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
  sws_setColorspaceDetails(conversion, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
}

void TMovieRecorder::nextFrame(void* pixels) {
  if (!pixels || !encoderOpen || broken || flushed) return;
  if (!conversion) {
    // Blue, green, red and an ignored byte: the bits of an RGB32 or ARGB32
    // QImage on this little-endian machine.
    conversion = sws_getContext(context->width, context->height, AV_PIX_FMT_BGR0, context->width, context->height,
                                context->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!conversion) {
      fail("Could not initialize the conversion context\n");
      return;
    }
    ConvertAsBT601(conversion);
  }
  // The encoder may still hold the last picture for its B-frame.
  if (av_frame_make_writable(frame) < 0) {
    fail("Error encoding frame");
    return;
  }
  const uint8_t* source[4] = {static_cast<const uint8_t*>(pixels), nullptr, nullptr, nullptr};
  const int sourceStride[4] = {4 * inputWidth, 0, 0, 0};
  sws_scale(conversion, source, sourceStride, 0, context->height, frame->data, frame->linesize);
  frame->pts = frameCounter++;
  encode(frame);
}

void TMovieRecorder::stopVideoEncoding() {
  if (!encoderOpen || broken || flushed) return;
  flushed = true;
  encode(nullptr);
}

bool TMovieRecorder::encode(AVFrame* picture) {
  if (avcodec_send_frame(context, picture) < 0) {
    fail("Error encoding frame");
    return false;
  }
  for (;;) {
    const int result = avcodec_receive_packet(context, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      fail("Error encoding frame");
      return false;
    }
    const bool written = write(reinterpret_cast<const char*>(packet->data), packet->size);
    av_packet_unref(packet);
    if (!written) return false;
  }
}

bool TMovieRecorder::addPicture(const QImage& picture) {
  if (broken) return false;
  if (!started) {
    frameCounter = 0;
    Report("Starting video recorder\n");
    if (!startVideoEncoding(60, picture.width(), picture.height(), kMovieFrameLayout, kMovieFrameType)) {
      PutMessage("Failed to start the movie recorder\n");
      return false;
    }
    started = true;
  }
  // A window resized since the start is cropped or padded: exactly the started
  // size is read.
  QImage fitted = MovieFrameImage(picture, QSize(inputWidth, inputHeight));
  nextFrame(fitted.bits());
  return !broken;
}

bool TMovieRecorder::AddWindowToMovie(QMainWindow* window) {
  if (!window) return false;
  const QPixmap picture = window->grab(QRect(0, 0, window->width(), window->height()));
  return addPicture(picture.toImage());
}

bool TMovieRecorder::AddWindowToMovie(TWindow* window) { return AddWindowToMovie(static_cast<QMainWindow*>(window)); }

bool TMovieRecorder::AddImageToMovie(TImage* image) {
  if (!image) return false;
  if (!image->displayImage) image->CreateQImage(true, true);
  return addPicture(image->qImage());
}

void TMovieRecorder::setup(int, int bitRate) {
  bitRate_ = bitRate;
  if (context) context->bit_rate = bitRate;
}

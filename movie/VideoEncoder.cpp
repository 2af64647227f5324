/*
 * Encodes pictures handed over one at a time into a video file through FFmpeg, with container and
 * codec picked by a preset. The process has one encoding at most: its state sits in a static slot
 * that startVideoEncoding fills as its last step, nextFrame feeds and stopVideoEncoding empties.
 * Emptying the slot is what finishes the file, since the context's destructor flushes the encoder
 * and writes the trailer. Preset and bit rate are read at the start, so setup has to come first
 * and does not change a running encoding.
 */
#include "movie/VideoEncoder.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/UserMessages.h"
#include "movie/TMovieRecorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace voreen {

const std::string VideoEncoder::loggerCat_ = "tgt.VideoEncoder";

namespace {

constexpr int kGL_RGBA = 0x1908;
constexpr unsigned kGL_UNSIGNED_BYTE = 0x1401;
constexpr unsigned kGL_UNSIGNED_SHORT = 0x1403;
constexpr unsigned kGL_FLOAT = 0x1406;

struct Preset {
  const char* name;
  const char* container;  // libavformat short name; null: guessed from the file name
  AVCodecID codec;        // none: the container's own
  const char* ending;
};

// "wmv" and "mpg" name no muxer in this FFmpeg: their containers are "asf" and "mpeg".
const Preset kPresets[] = {
    {"auto", nullptr, AV_CODEC_ID_NONE, "mpg"},
    {"mpeg4 in avi", "avi", AV_CODEC_ID_MPEG4, "avi"},
    {"wmv in wmv", "asf", AV_CODEC_ID_WMV2, "wmv"},
    {"flv in flv", "flv", AV_CODEC_ID_FLV1, "flv"},
    {"huffyuv in avi", "avi", AV_CODEC_ID_HUFFYUV, "avi"},
    {"ogg in ogg", "ogg", AV_CODEC_ID_THEORA, "ogg"},
};
constexpr int kPresetCount = int(sizeof kPresets / sizeof kPresets[0]);
// Stands in for a preset number outside the table, such as -1 or 6.
const Preset kOtherPreset = {"", "mpeg", AV_CODEC_ID_MPEG2VIDEO, "mpg"};

const Preset& PresetFor(int preset) { return preset >= 0 && preset < kPresetCount ? kPresets[preset] : kOtherPreset; }

void Log(const std::string& text) { Report(QString::fromStdString(text + "\n")); }

// Owns what one encoding allocates. The pointers start as null and the two flags as false, so the
// destructor can also clean up after a start that threw halfway.
class VEAVContext {
 public:
  virtual ~VEAVContext() {
    if (codecContext && codecOpen && headerWritten) {
      // Frames the encoder still holds go out before the trailer.
      drain(nullptr);
    }
    // Only a file with a header may get a trailer, and the output must still be open for it. The
    // stream is not freed by itself because it goes with the format context.
    if (headerWritten) av_write_trailer(formatContext);
    avcodec_free_context(&codecContext);
    av_frame_free(&picture);
    av_packet_free(&packet);
    sws_freeContext(conversion);
    if (formatContext) {
      if (formatContext->pb) avio_closep(&formatContext->pb);
      avformat_free_context(formatContext);
    }
  }

  // Encodes the picture (null flushes) and hands the packets to the container.
  bool drain(AVFrame* frame) {
    // One picture in does not mean one packet out: an encoder may hold pictures back and give
    // several packets later, hence the loop.
    if (avcodec_send_frame(codecContext, frame) < 0) return false;
    for (;;) {
      const int result = avcodec_receive_packet(codecContext, packet);
      // Neither code is a failure: the first means the encoder wants another picture, the second
      // that a flush has given out everything.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) return false;
      // The encoder counts time in frames, while the container may have chosen a finer clock when
      // its header was written. At 25 frames per second and a clock of 1/90000, frame 1 becomes
      // 3600.
      av_packet_rescale_ts(packet, codecContext->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(formatContext, packet);
      av_packet_unref(packet);
      if (written < 0) return false;
    }
  }

  AVFormatContext* formatContext = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* codecContext = nullptr;
  SwsContext* conversion = nullptr;
  AVFrame* picture = nullptr;
  AVPacket* packet = nullptr;
  // The time stamp of the next picture, in units of one frame.
  int frameCounter = 0;
  unsigned pixelType = 0;
  int pixelFormat = 0;
  bool codecOpen = false;
  bool headerWritten = false;
  std::string fileName;
};

// A static inside a function is built at the first call and destroyed at normal program exit,
// which also finishes an encoding still running then.
std::unique_ptr<VEAVContext>& Slot() {
  static std::unique_ptr<VEAVContext> slot;
  return slot;
}

}  // namespace

VideoEncoder::VideoEncoder() {
  // The slot is the process's: an encoding left running is finished, not leaked.
  Slot().reset();
}

VideoEncoder::~VideoEncoder() = default;

// Nothing is checked here: a bit rate that is too low is refused at the next start.
void VideoEncoder::setup(int newPreset, int newBitRate) {
  preset = newPreset;
  bitRate = newBitRate;
}

bool VideoEncoder::isEncoding() { return Slot() != nullptr; }

std::string VideoEncoder::encodingFileName() { return Slot() ? Slot()->fileName : std::string(); }

void VideoEncoder::startVideoEncoding(std::string fileName, int fps, int width, int height, int format,
                                      unsigned int type) {
  // A start during a running encoding does nothing and throws nothing; the running one keeps its
  // file and size.
  if (Slot()) return;
  // All checks run before the throw, so the log names every bad parameter and not just the first.
  bool valid = true;
  if (format != kGL_RGBA) {
    Log("Only GL_RGBA is supported as pixel format");
    valid = false;
  }
  if (type != kGL_UNSIGNED_BYTE && type != kGL_UNSIGNED_SHORT && type != kGL_FLOAT) {
    Log("Only GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT and GL_FLOAT are supported as component types");
    valid = false;
  }
  if (fps <= 0 || width <= 0 || height <= 0) {
    Log("The frame rate, width and height must be greater than 0");
    valid = false;
  }
  // The 4:2:0 formats keep one colour sample for two by two pixels.
  if (width % 2 != 0 || height % 2 != 0) {
    Log("The width and height must be even");
    valid = false;
  }
  if (bitRate < 400000) {
    Log("The bit rate must be at least 400000");
    valid = false;
  }
  if (!valid) throw tgt::Exception("invalid parameters, see log for details");

  // Held locally until everything has worked: a throw below releases what was made so far and
  // leaves the slot empty.
  auto context = std::make_unique<VEAVContext>();
  context->pixelType = type;
  context->pixelFormat = format;
  context->formatContext = avformat_alloc_context();
  if (!context->formatContext) throw tgt::Exception("Failed to allocate format-context");

  const Preset& chosen = PresetFor(preset);
  const AVOutputFormat* container = nullptr;
  AVCodecID codecId = chosen.codec;
  // Without a fixed container the file name decides, and the codec is that container's default. A
  // name FFmpeg does not recognise gets an ending added: "clip.xyz" becomes "clip.xyz.mpg".
  if (!chosen.container) {
    container = av_guess_format(nullptr, fileName.c_str(), nullptr);
    if (!container) {
      container = av_guess_format("mpeg", nullptr, nullptr);
      fileName += ".mpg";
    }
    if (container) codecId = container->video_codec;
  } else {
    // The ending is the last four characters of the name.
    if (fileName.size() < 4) throw std::out_of_range("the file name is shorter than its ending");
    container = av_guess_format(chosen.container, nullptr, nullptr);
  }
  if (!container || codecId == AV_CODEC_ID_NONE) throw tgt::Exception("Failed to allocate format-context");
  context->formatContext->oformat = container;
  // Stored after the ending may have been added, so encodingFileName gives the name really
  // written.
  context->fileName = fileName;

  const AVCodec* codec = avcodec_find_encoder(codecId);
  if (!codec) {
    Log("No encoder for " + std::string(avcodec_get_name(codecId)));
    throw tgt::Exception("Could not init codec, see log for details");
  }
  context->stream = avformat_new_stream(context->formatContext, nullptr);
  context->codecContext = avcodec_alloc_context3(codec);
  context->packet = av_packet_alloc();
  if (!context->stream || !context->codecContext || !context->packet)
    throw tgt::Exception("Could not init codec, see log for details");
  context->stream->id = 1;
  AVCodecContext* c = context->codecContext;
  c->codec_id = codecId;
  c->codec_type = AVMEDIA_TYPE_VIDEO;
  c->bit_rate = bitRate;
  c->width = width;
  c->height = height;
  // One tick is one frame, so time stamps are plain frame numbers: number 50 at 25 frames per
  // second is shown after 2 seconds.
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  context->stream->time_base = c->time_base;
  c->gop_size = 10;
  // The HuffYUV encoder does not take 4:2:0 pictures.
  c->pix_fmt = codecId == AV_CODEC_ID_HUFFYUV ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
  // Converted as BT.601 into the limited range: said in the stream, or a
  // player guesses (BT.709 for HD sizes).
  TMovieRecorder::TagBT601(c);
  if (codecId == AV_CODEC_ID_MPEG1VIDEO) c->mb_decision = 2;
  if (codecId == AV_CODEC_ID_MPEG4) c->codec_tag = MKTAG('D', 'X', '5', '0');
  if (codecId == AV_CODEC_ID_MPEG2VIDEO) c->max_b_frames = 1;
  c->strict_std_compliance = FF_COMPLIANCE_VERY_STRICT;
  // Such containers keep the codec's headers once for the whole stream instead of in the packets.
  // The flag has to be set before the encoder is opened.
  if (container->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  if (const int opened = avcodec_open2(c, codec, nullptr); opened < 0) {
    av_strerror(opened, reason, sizeof reason);
    Log("Could not open the " + std::string(codec->name) + " encoder: " + reason);
    throw tgt::Exception("Could not init codec, see log for details");
  }
  context->codecOpen = true;
  // Copied only after opening, because the encoder fills in its headers then and the container
  // header needs them.
  if (avcodec_parameters_from_context(context->stream->codecpar, c) < 0)
    throw tgt::Exception("Could not init codec, see log for details");

  context->picture = av_frame_alloc();
  if (!context->picture) throw tgt::Exception("Could not init codec, see log for details");
  context->picture->format = c->pix_fmt;
  context->picture->width = width;
  context->picture->height = height;
  // The buffer size follows from the format, width and height set just above.
  if (av_frame_get_buffer(context->picture, 32) < 0) throw tgt::Exception("Could not init codec, see log for details");

  // Opening for writing empties an existing file, so it comes after the codec setup: a codec that
  // fails leaves the old file alone.
  if (avio_open(&context->formatContext->pb, fileName.c_str(), AVIO_FLAG_WRITE) < 0)
    throw tgt::Exception("file " + fileName + " is not accessible for write-access");
  if (const int written = avformat_write_header(context->formatContext, nullptr); written < 0) {
    av_strerror(written, reason, sizeof reason);
    Log(std::string("Could not write the container header: ") + reason);
    throw tgt::Exception("file " + fileName + " is not accessible for write-access");
  }
  context->headerWritten = true;
  Slot() = std::move(context);
}

// The buffer must hold width times height pixels of four components, in the size and type given at
// the start; this cannot be checked here. A picture that fails is reported and the encoding stays
// open for the next one.
void VideoEncoder::nextFrame(void* pixels) {
  VEAVContext* context = Slot().get();
  if (!pixels || !context) return;
  if (context->pixelFormat != kGL_RGBA) {
    Report("ERROR: Only GL_RGBA as input format supported.");
    return;
  }
  AVCodecContext* c = context->codecContext;
  const int width = c->width, height = c->height;
  // Rows are packed without padding, three bytes a pixel: 1920 by 1080 takes 6220800 bytes.
  std::vector<uint8_t> rgb(size_t(3) * width * height);
  switch (context->pixelType) {
    case kGL_UNSIGNED_BYTE: {
      const auto* in = static_cast<const uint8_t*>(pixels);
      // Byte pictures are read as blue, green, red, unused, and their rows keep their order: 10,
      // 20, 30, 255 becomes 30, 20, 10. The two other types are read red first and turned upside
      // down.
      for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        rgb[3 * i] = in[4 * i + 2];
        rgb[3 * i + 1] = in[4 * i + 1];
        rgb[3 * i + 2] = in[4 * i];
      }
      break;
    }
    case kGL_UNSIGNED_SHORT: {
      // Rows come bottom first; the high byte of each component.
      const auto* in = static_cast<const uint16_t*>(pixels);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          // With a height of 4, output row 0 reads input row 3 and output row 3 reads input row 0.
          const uint16_t* p = in + 4 * (size_t(height - 1 - y) * width + x);
          uint8_t* q = &rgb[3 * (size_t(y) * width + x)];
          for (int k = 0; k < 3; ++k) q[k] = uint8_t(p[k] >> 8);
        }
      break;
    }
    case kGL_FLOAT: {
      const auto* in = static_cast<const float*>(pixels);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          // Values are clamped to 0 through 1 and the fraction is cut off: 0.5 gives 127, and 1.0
          // or more gives 255.
          const float* p = in + 4 * (size_t(height - 1 - y) * width + x);
          uint8_t* q = &rgb[3 * (size_t(y) * width + x)];
          // NaN counts as 0.
          for (int k = 0; k < 3; ++k) q[k] = uint8_t(std::clamp(p[k] > 0.0f ? p[k] : 0.0f, 0.0f, 1.0f) * 255.0f);
        }
      break;
    }
    default:
      Report("ERROR: Unknown pixel type. Only GL_FLOAT/GL_UNSIGNED_SHORT/GL_UNSIGNED_BYTE supported");
      return;
  }
  // Made for the first picture and kept, since size and format stay fixed during an encoding. Both
  // sides have the same size, so only the pixel format changes.
  if (!context->conversion) {
    context->conversion = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, c->pix_fmt, SWS_BICUBIC,
                                         nullptr, nullptr, nullptr);
    if (!context->conversion) {
      Report("ERROR: Could not initialize the conversion context\n");
      return;
    }
    TMovieRecorder::ConvertAsBT601(context->conversion);
  }
  // The encoder may still refer to the buffer of an earlier picture it holds back. Writing into it
  // would change that picture, so a shared buffer is replaced first.
  if (av_frame_make_writable(context->picture) < 0) {
    Report("ERROR: Could not encode the frame\n");
    return;
  }
  const uint8_t* source[4] = {rgb.data(), nullptr, nullptr, nullptr};
  const int stride[4] = {3 * width, 0, 0, 0};
  sws_scale(context->conversion, source, stride, 0, height, context->picture->data, context->picture->linesize);
  context->picture->pts = context->frameCounter++;
  if (!context->drain(context->picture)) Report("ERROR: Could not encode the frame\n");
}

void VideoEncoder::stopVideoEncoding() {
  if (!Slot()) {
    Report("ERROR: Encoding has already aborted");
    return;
  }
  Slot().reset();
}

// The endings and the descriptions below run in parallel, entry by entry; their order is not that
// of the presets.
std::vector<std::string> VideoEncoder::getSupportedFormatsByFileEnding() { return {"avi", "mpg", "wmv", "flv", "ogg"}; }

std::vector<std::string> VideoEncoder::getSupportedFormatDescriptions() {
  return {"AVI video files", "MPEG video files", "WMV video files", "Flash FLV video files", "OGG video files"};
}

// The index of a name is the preset number that setup takes. The count follows the table by itself
// but this list does not, so a new preset has to be added here too.
const char* const* VideoEncoder::getContainerCodecPairNames() {
  static const char* const names[] = {kPresets[0].name, kPresets[1].name, kPresets[2].name,
                                      kPresets[3].name, kPresets[4].name, kPresets[5].name};
  return names;
}

int VideoEncoder::getContainerCodecPairCount() { return kPresetCount; }

// The ending comes without a dot, and startVideoEncoding does not append it. For "auto" it is
// "mpg", whatever container the file name leads to.
const char* VideoEncoder::getContainerAppendix() const { return PresetFor(preset).ending; }

}  // namespace voreen

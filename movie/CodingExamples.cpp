/*
 * Runs libavcodec over plain files: two routines encode a generated tone and generated pictures,
 * two decode a file to raw samples or grey pictures. The encoders refill one frame, send it, write
 * the packets that come out, and finish with a null frame that brings out what the codec still
 * holds. The decoders read blocks of fixed size, let a parser cut them into packets, and take
 * frames until the decoder wants more input. Codec objects and files belong to unique pointers, so
 * an early return after a message releases them.
 */
#include "movie/CodingExamples.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/UserMessages.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// Bytes asked of one fread; the buffers add the decoder's padding on top of this.
constexpr int kAudioInbufSize = 20480;
constexpr int kVideoInbufSize = 4096;
constexpr uint8_t kEndCode[4] = {0x00, 0x00, 0x01, 0xB7};

// The format needs a Qt place marker, not a printf one: "Could not open %1" with "a.mp2" shows
// "Could not open a.mp2".
void Say(const char* format, const char* argument) {
  PutMessage(QString::fromUtf8(format).arg(QString::fromUtf8(argument)));
}

// Lets a unique pointer close the stream, so the early returns of the routines below need no
// fclose of their own.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool SupportsSampleFormat(const AVCodec* codec, AVSampleFormat format) {
  // The list ends with AV_SAMPLE_FMT_NONE. A codec without a list counts as not supporting the
  // format.
  for (const AVSampleFormat* p = codec->sample_fmts; p && *p != AV_SAMPLE_FMT_NONE; ++p)
    if (*p == format) return true;
  return false;
}

int HighestSampleRate(const AVCodec* codec) {
  // Without a list of rates the codec names no preference, and 44100 is used. Otherwise the list
  // ends with a zero.
  if (!codec->supported_samplerates) return 44100;
  int best = 0;
  for (const int* p = codec->supported_samplerates; *p; ++p) best = std::max(best, *p);
  return best;
}

AVChannelLayout MostChannels(const AVCodec* codec) {
  AVChannelLayout best = AV_CHANNEL_LAYOUT_STEREO;
  if (!codec->ch_layouts) return best;
  int most = 0;
  // The list ends with a layout of zero channels. Only a strictly larger count replaces the best,
  // so the first of several equal layouts wins.
  for (const AVChannelLayout* p = codec->ch_layouts; p->nb_channels; ++p)
    if (p->nb_channels > most) {
      most = p->nb_channels;
      // A plain struct copy still shares any channel map with the codec's own table, so the caller
      // makes its copy with av_channel_layout_copy.
      best = *p;
    }
  return best;
}

// Encodes (null flushes) and writes every packet; false after saying why.
bool EncodeAudio(AVCodecContext* context, AVFrame* frame, AVPacket* packet, FILE* out, const char* failure) {
  if (avcodec_send_frame(context, frame) < 0) {
    PutMessage(failure);
    return false;
  }
  // One frame may give no packet or several, so packets are taken until the encoder wants more
  // input (EAGAIN) or, after a flush, has no more (EOF). Both count as success.
  for (;;) {
    const int result = avcodec_receive_packet(context, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      PutMessage(failure);
      return false;
    }
    const bool written = std::fwrite(packet->data, 1, packet->size, out) == size_t(packet->size);
    // Released before the result is tested, so a failed write does not keep the packet's data.
    av_packet_unref(packet);
    if (!written) {
      PutMessage("Could not write the output file");
      return false;
    }
  }
}

}  // namespace

// Looks at each '%' in turn until one starts a valid placeholder. For "img%03d.pgm" and 7 the '%'
// is at 3, the zero flag at 4 and the width 3 at 5, which gives "img007.pgm". A '%' that starts no
// placeholder stays in the name as text, and a null pattern counts as empty.
std::string FrameFileName(const char* pattern, int number) {
  const std::string text = pattern ? pattern : "";
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    size_t end = at + 1;
    const bool zero = end < text.size() && text[end] == '0';
    if (zero) ++end;
    // At most three width digits are taken, which keeps std::stoi in range. In "%1234d" the scan
    // stops at the 4, which is not a 'd', so nothing is replaced there.
    size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) && end - digits < 3) ++end;
    if (end < text.size() && text[end] == 'd') {
      // No digits means width 0, so plain %d prints the number without padding.
      const int width = end > digits ? std::stoi(text.substr(digits, end - digits)) : 0;
      char number_text[32];
      std::snprintf(number_text, sizeof number_text, zero ? "%0*d" : "%*d", width, number);
      return text.substr(0, at) + number_text + text.substr(end + 1);
    }
  }
  return text;
}

void audio_encode_example(char const* filename) {
  std::printf("Encode audio file %s\n", filename);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
  AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!codec || !c) {
    PutMessage("Codec AV_CODEC_ID_MP2 not found");
    return;
  }
  // The deleter needs a local pointer, because avcodec_free_context takes the address of one and
  // sets it to null.
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(c, [](AVCodecContext* p) {
    avcodec_free_context(&p);
  });
  c->bit_rate = 64000;
  c->sample_fmt = AV_SAMPLE_FMT_S16;
  // The sample loop below writes interleaved 16-bit values, so an encoder without this format
  // cannot be used.
  if (!SupportsSampleFormat(codec, c->sample_fmt)) {
    Say("Encoder does not support sample format %1", av_get_sample_fmt_name(c->sample_fmt));
    return;
  }
  c->sample_rate = HighestSampleRate(codec);
  const AVChannelLayout layout = MostChannels(codec);
  if (av_channel_layout_copy(&c->ch_layout, &layout) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    PutMessage("Could not open codec");
    return;
  }
  // Opened only after the codec, because "wb" empties an existing file and a failed codec setup
  // should not cost it.
  File out(std::fopen(filename, "wb"));
  if (!out) {
    Say("Could not open %1", filename);
    return;
  }
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!frame || !packet) {
    PutMessage("Could not allocate audio frame");
    return;
  }
  // frame_size is known only after avcodec_open2. It counts samples per channel, not in total.
  frame->nb_samples = c->frame_size;
  frame->format = c->sample_fmt;
  if (av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) < 0) {
    PutMessage("Could not allocate audio frame");
    return;
  }
  const int channels = c->ch_layout.nb_channels;
  // For 1152 samples in stereo this gives 1152 * 2 * 2 = 4608 bytes. The last argument, the
  // alignment, must be the same in avcodec_fill_audio_frame below, or the two sizes may differ.
  const int size = av_samples_get_buffer_size(nullptr, channels, c->frame_size, c->sample_fmt, 0);
  if (size < 0) {
    PutMessage("Could not get sample buffer size");
    return;
  }
  // The frame only points into this buffer and does not own it. The encoder therefore copies the
  // samples when a frame is sent, and the loop can refill the buffer without asking for a writable
  // frame.
  std::unique_ptr<uint16_t, void (*)(void*)> samples(static_cast<uint16_t*>(av_malloc(size)), av_free);
  if (!samples) {
    PutMessage(QStringLiteral("Could not allocate %1 bytes for samples buffer").arg(size));
    return;
  }
  if (avcodec_fill_audio_frame(frame.get(), channels, c->sample_fmt, reinterpret_cast<const uint8_t*>(samples.get()),
                               size, 0) < 0) {
    PutMessage("Could not setup audio frame");
    return;
  }
  // The phase runs on from frame to frame; starting again at 0 in each would put a jump in the
  // tone at the borders.
  float t = 0;
  // Phase per sample: at 44100 Hz it is about 0.0627, so one period takes about 100 samples.
  const float step = float(2 * M_PI * 440.0 / c->sample_rate);
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < c->frame_size; ++j) {
      // The cast goes through int because converting a negative float straight to an unsigned type
      // is undefined. A value of -10000 becomes 55536, which has the same 16 bits as the signed
      // sample.
      samples.get()[channels * j] = uint16_t(int(std::sin(t) * 10000));
      for (int k = 1; k < channels; ++k) samples.get()[channels * j + k] = samples.get()[channels * j];
      t += step;
    }
    // Time is counted in samples: with 1152 per frame, the frame with i = 2 starts at 2304.
    frame->pts = int64_t(i) * c->frame_size;
    if (!EncodeAudio(c, frame.get(), packet.get(), out.get(), "Error encoding audio frame")) return;
  }
  // Without this flush the packets the encoder still holds would be missing at the end of the
  // file.
  EncodeAudio(c, nullptr, packet.get(), out.get(), "Error encoding frame");
}

void audio_decode_example(char const* outfilename, char const* filename) {
  std::printf("Decode audio file %s to %s\n", filename, outfilename);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP2);
  if (!codec) {
    PutMessage("Codec AV_CODEC_ID_MP2 not found");
    return;
  }
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(avcodec_alloc_context3(codec),
                                                                     [](AVCodecContext* p) { avcodec_free_context(&p); });
  if (!context) {
    PutMessage("Could not allocate audio codec context");
    return;
  }
  std::unique_ptr<AVCodecParserContext, void (*)(AVCodecParserContext*)> parser(av_parser_init(codec->id),
                                                                                av_parser_close);
  if (!parser || avcodec_open2(context.get(), codec, nullptr) < 0) {
    PutMessage("Could not open codec");
    return;
  }
  File in(std::fopen(filename, "rb"));
  if (!in) {
    Say("Could not open %1", filename);
    return;
  }
  // Opened after the input, so a missing input file does not empty an existing output file.
  File out(std::fopen(outfilename, "wb"));
  if (!out) {
    Say("Could not open %1", outfilename);
    return;
  }
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!frame || !packet) {
    PutMessage("Could not allocate audio frame");
    return;
  }
  // The decoder may read a little past the end of its data. fread fills only the first
  // kAudioInbufSize bytes, so the padding behind them stays zero.
  std::vector<uint8_t> buffer(kAudioInbufSize + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  // Writes what the decoder gives; planar samples are interleaved, since one
  // plane holds one channel only.
  auto drain = [&]() -> bool {
    for (;;) {
      const int result = avcodec_receive_frame(context.get(), frame.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        PutMessage("Error while decoding");
        return false;
      }
      const AVSampleFormat format = AVSampleFormat(frame->format);
      // An unknown format gives 0 here and is refused below, before the value is used as a sample
      // size.
      const int bytes = av_get_bytes_per_sample(format);
      const int channels = frame->ch_layout.nb_channels;
      if (bytes <= 0 || channels <= 0 ||
          av_samples_get_buffer_size(nullptr, channels, frame->nb_samples, format, 1) < 0) {
        PutMessage("Failed to calculate data size");
        return false;
      }
      // Two planar channels are written as left 0, right 0, left 1, right 1, the order that packed
      // samples already have in their single plane.
      if (av_sample_fmt_is_planar(format)) {
        for (int i = 0; i < frame->nb_samples; ++i)
          for (int ch = 0; ch < channels; ++ch) std::fwrite(frame->extended_data[ch] + bytes * i, 1, bytes, out.get());
      } else {
        std::fwrite(frame->extended_data[0], 1, size_t(bytes) * channels * frame->nb_samples, out.get());
      }
    }
  };
  bool end = false;
  while (!end) {
    const size_t read = std::fread(buffer.data(), 1, kAudioInbufSize, in.get());
    end = read == 0;
    // At the end an empty call gives the parser's last packet.
    const uint8_t* data = end ? nullptr : buffer.data();
    size_t held = read;
    // The body must run once even with nothing held, or the empty call at the end of the file
    // would never reach the parser.
    do {
      // Returns how many bytes it took. The packet size stays 0 while the parser is still
      // collecting, so a packet may need several blocks and one block may hold several packets.
      const int used = av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size, data, int(held),
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) {
        PutMessage("Error while decoding");
        return;
      }
      if (data) data += used;
      held -= size_t(used);
      if (packet->size > 0) {
        if (avcodec_send_packet(context.get(), packet.get()) < 0) {
          PutMessage("Error while decoding");
          return;
        }
        // Emptying the decoder after each packet keeps it ready to accept the next one.
        if (!drain()) return;
      }
    } while (held > 0);
  }
  // A null packet tells the decoder that the input is over, and drain then writes the frames it
  // had kept back.
  if (avcodec_send_packet(context.get(), nullptr) >= 0) drain();
}

void video_encode_example(char const* filename, AVCodecID codec_id) {
  char status[300];
  // A long file name is cut to fit the buffer; this affects only the status text.
  std::snprintf(status, sizeof status, "Encode video file %s\n", filename);
  WriteStatus(status);
  const AVCodec* codec = avcodec_find_encoder(codec_id);
  if (!codec) {
    PutMessage("Codec not found");
    return;
  }
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(avcodec_alloc_context3(codec),
                                                                     [](AVCodecContext* p) { avcodec_free_context(&p); });
  AVCodecContext* c = context.get();
  if (!c) {
    PutMessage("Could not allocate video codec context");
    return;
  }
  c->bit_rate = 400000;
  c->width = 352;
  c->height = 288;
  // The unit of the frames' pts: one step is 1/25 second.
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->gop_size = 10;
  // With B-frames the encoder holds pictures back and gives packets in coding order, so a sent
  // frame need not produce a packet at once.
  c->max_b_frames = 1;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // The preset is a private option of the encoder and has to be set before avcodec_open2 reads it.
  if (codec_id == AV_CODEC_ID_H264) av_opt_set(c->priv_data, "preset", "slow", 0);
  if (avcodec_open2(c, codec, nullptr) < 0) {
    PutMessage("Could not open codec");
    return;
  }
  File out(std::fopen(filename, "wb"));
  if (!out) {
    Say("Could not open %1", filename);
    return;
  }
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!frame || !packet) {
    PutMessage("Could not allocate video frame");
    return;
  }
  frame->format = c->pix_fmt;
  frame->width = c->width;
  frame->height = c->height;
  // Rows are aligned, so linesize may be larger than the width. The loops below therefore step
  // from row to row by linesize.
  if (av_frame_get_buffer(frame.get(), 32) < 0) {
    PutMessage("Could not allocate raw picture buffer");
    return;
  }
  int written = 0;
  // Encodes (null flushes), printing and writing every packet.
  auto encode = [&](AVFrame* picture) -> bool {
    if (avcodec_send_frame(c, picture) < 0) {
      PutMessage("Error encoding frame");
      return false;
    }
    for (;;) {
      const int result = avcodec_receive_packet(c, packet.get());
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
      if (result < 0) {
        PutMessage("Error encoding frame");
        return false;
      }
      // Numbers packets as they come out, which can be later than the frame they belong to and in
      // another order.
      std::printf("Write frame %3d (size=%5d)\n", written++, packet->size);
      const bool ok = std::fwrite(packet->data, 1, packet->size, out.get()) == size_t(packet->size);
      av_packet_unref(packet.get());
      if (!ok) {
        Say("Could not write %1", filename);
        return false;
      }
    }
  };
  for (int i = 0; i < 25; ++i) {
    std::fflush(stdout);
    // The encoder may still refer to the last picture. Drawing into shared data would change it,
    // so the frame gets a buffer of its own first when needed.
    if (av_frame_make_writable(frame.get()) < 0) {
      PutMessage("Error encoding frame");
      return;
    }
    // A diagonal grey ramp that moves by 3 a frame and wraps at 256: x = 300, y = 100, i = 10
    // gives 430, stored as 174.
    for (int y = 0; y < c->height; ++y)
      for (int x = 0; x < c->width; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + y + i * 3);
    // In 4:2:0 the two colour planes have half the width and height, here 176 x 144.
    for (int y = 0; y < c->height / 2; ++y)
      for (int x = 0; x < c->width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + y + i * 2);
        frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + x + i * 5);
      }
    frame->pts = i;
    if (!encode(frame.get())) return;
  }
  if (!encode(nullptr)) return;
  // Comes after the flush, because the held packets still have to go in front of the end code.
  if (std::fwrite(kEndCode, 1, sizeof kEndCode, out.get()) != sizeof kEndCode) Say("Could not write %1", filename);
  std::printf("\n");
}

// Sends one packet, then saves frames until the decoder has no more to give. Emptying it on each
// successful call lets the next packet be accepted. `frame_count` belongs to the caller and runs
// on over the calls, so the file numbers do too.
int decode_write_frame(char const* pattern, AVCodecContext* avctx, AVFrame* frame, int* frame_count, AVPacket* pkt,
                       int last) {
  // A null or empty packet is passed on as null, which starts the draining.
  int result = avcodec_send_packet(avctx, pkt && pkt->size > 0 ? pkt : nullptr);
  if (result == AVERROR_EOF) result = 0;  // drained already
  if (result < 0) {
    std::fprintf(stderr, "Error while decoding frame %d\n", *frame_count);
    return result;
  }
  for (;;) {
    result = avcodec_receive_frame(avctx, frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) break;
    if (result < 0) {
      std::fprintf(stderr, "Error while decoding frame %d\n", *frame_count);
      return result;
    }
    // `last` changes only this line of output, not the decoding.
    std::printf("Saving %sframe %3d\n", last ? "last " : "", *frame_count);
    std::fflush(stdout);
    const std::string name = FrameFileName(pattern, *frame_count).substr(0, 1024);
    // A file that cannot be opened is reported but does not end the decoding, and its frame still
    // uses up a number.
    if (File out{std::fopen(name.c_str(), "w")}) {
      std::fprintf(out.get(), "P5\n%d %d\n%d\n", frame->width, frame->height, 255);
      // Written row by row because linesize may be larger than the width. Only plane 0, the
      // brightness, is saved, which makes the picture grey.
      for (int y = 0; y < frame->height; ++y) std::fwrite(frame->data[0] + size_t(y) * frame->linesize[0], 1, frame->width, out.get());
    } else {
      Say("Could not open %1", name.c_str());
    }
    av_frame_unref(frame);
    ++*frame_count;
  }
  // The whole packet went to the decoder.
  if (pkt) pkt->size = 0;
  return 0;
}

void video_decode_example(char const* pattern, char const* filename) {
  // Has the same zeroed padding behind the data as the audio decoder's buffer.
  std::vector<uint8_t> buffer(kVideoInbufSize + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::printf("Decode video file %s to %s\n", filename, pattern);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!codec) {
    PutMessage("Codec AV_CODEC_ID_MPEG1VIDEO not found");
    return;
  }
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(avcodec_alloc_context3(codec),
                                                                     [](AVCodecContext* p) { avcodec_free_context(&p); });
  if (!context) {
    PutMessage("Could not allocate video codec context");
    return;
  }
  // Packets need not hold whole frames: the parser cuts the stream into them.
  std::unique_ptr<AVCodecParserContext, void (*)(AVCodecParserContext*)> parser(av_parser_init(codec->id),
                                                                                av_parser_close);
  if (!parser || avcodec_open2(context.get(), codec, nullptr) < 0) {
    PutMessage("Could not open codec");
    return;
  }
  File in(std::fopen(filename, "rb"));
  if (!in) {
    Say("Could not open %1", filename);
    return;
  }
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* p) { av_frame_free(&p); });
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!frame || !packet) {
    PutMessage("Could not allocate video frame");
    return;
  }
  int frame_count = 0;
  bool end = false;
  while (!end) {
    const size_t read = std::fread(buffer.data(), 1, kVideoInbufSize, in.get());
    end = read == 0;
    // At the end an empty call gives the parser's last packet.
    const uint8_t* data = end ? nullptr : buffer.data();
    size_t held = read;
    // Runs once with nothing held at the end of the file, so that the parser can give its last
    // packet.
    do {
      const int used = av_parser_parse2(parser.get(), context.get(), &packet->data, &packet->size, data, int(held),
                                        AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) {
        PutMessage("Error: decode_write_frame");
        return;
      }
      if (data) data += used;
      held -= size_t(used);
      // An empty packet must not be passed on here: decode_write_frame would take it as the end of
      // the stream and start draining.
      if (packet->size > 0 && decode_write_frame(pattern, context.get(), frame.get(), &frame_count, packet.get(), 0) < 0) {
        PutMessage("Error: decode_write_frame");
        return;
      }
    } while (held > 0);
  }
  // The frame the decoder still holds.
  packet->data = nullptr;
  // Size 0 makes decode_write_frame send null, so the frames still held come out and are announced
  // as "last".
  packet->size = 0;
  decode_write_frame(pattern, context.get(), frame.get(), &frame_count, packet.get(), 1);
  std::printf("\n");
}

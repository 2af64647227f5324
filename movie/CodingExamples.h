#pragma once
// Small routines that run libavcodec over files: MPEG audio layer II encoding
// and decoding, a synthetic video stream, and MPEG-1 video decoded into one
// grey-scale PGM picture per frame. No command calls them.

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

// 200 frames of a 440 Hz tone, amplitude 10000 in every channel.
void audio_encode_example(char const* filename);
// The file's samples, interleaved 16-bit or whatever the decoder gives, raw.
void audio_decode_example(char const* outfilename, char const* filename);
// 25 synthetic frames of 352 x 288, then the sequence end code.
void video_encode_example(char const* filename, AVCodecID codec_id);
// One PGM per frame; `pattern` names the files, its first %d (with an optional
// width and zero flag) replaced by the frame number and nothing else read as a
// format.
void video_decode_example(char const* pattern, char const* filename);
// Decodes the packet (an empty one drains the decoder) and saves every frame
// that comes out; 0, or the decoder's negative result.
int decode_write_frame(char const* pattern, AVCodecContext* avctx, AVFrame* frame, int* frame_count, AVPacket* pkt,
                       int last);

// The file name for frame `number`: `pattern` with its first %d, %Nd or %0Nd
// replaced; a pattern without one is the name of every frame.
std::string FrameFileName(const char* pattern, int number);

#pragma once
// A video encoder into container files (AVI, ASF, FLV, Ogg, MPEG program
// streams) chosen by a preset or by the file's ending. No command uses it; the
// movie recorder is the program's encoder. One encoding runs per process.

#include <string>
#include <vector>

#include "movie/Exceptions.h"

namespace voreen {

class VideoEncoder {
 public:
  // Bit rate 800000, preset 0 ("auto"). A running encoding is finished first.
  VideoEncoder();
  ~VideoEncoder();

  // preset: an index of getContainerCodecPairNames.
  void setup(int preset, int bitRate);
  // Opens the file and writes the container header; throws tgt::Exception
  // (std::out_of_range for a named container's file name under four
  // characters). Does nothing while an encoding runs.
  void startVideoEncoding(std::string fileName, int fps, int width, int height, int format, unsigned int type);
  // One frame of width x height GL_RGBA pixels of the started component type.
  void nextFrame(void* pixels);
  // Flushes the encoder, writes the trailer and closes the file.
  void stopVideoEncoding();

  static std::vector<std::string> getSupportedFormatsByFileEnding();
  static std::vector<std::string> getSupportedFormatDescriptions();
  static const char* const* getContainerCodecPairNames();
  static int getContainerCodecPairCount();
  const char* getContainerAppendix() const;

  // Whether an encoding is running in the process, and the file it writes.
  static bool isEncoding();
  static std::string encodingFileName();

  static const std::string loggerCat_;

 private:
  int bitRate = 800000;
  int preset = 0;
};

}  // namespace voreen

#pragma once
// A movie recorder that encodes nothing and keeps what it was handed, for the
// crystal's and the crystal window's recording tests.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/MovieRecorder.h"
#include "core/TMatrix.h"
#include "crystal/TCrystal.h"

struct RecorderLog {
  QString path;
  int codec = -1;
  int makes = 0, starts = 0, frameRate = -1, width = 0, height = 0, frames = 0, stops = 0;
  bool startResult = true, deleted = false;
  std::vector<TMatrix> orientations;  // the crystal's display rotation at each frame
  std::vector<uint32_t> firstPixels;  // blue, green and red of each frame's first pixel, blue lowest
  TCrystal* crystal = nullptr;
  std::function<void()> onFrame;
};

class FakeRecorder : public TMovieFrameSink {
 public:
  explicit FakeRecorder(RecorderLog& log) : log_(log) {}
  ~FakeRecorder() override { log_.deleted = true; }
  bool startVideoEncoding(int rate, int width, int height, int, unsigned) override {
    ++log_.starts;
    log_.frameRate = rate;
    log_.width = width;
    log_.height = height;
    return log_.startResult;
  }
  void nextFrame(void* pixels) override {
    // Reads the whole picture, as an encoder does (the sanitizer sees any overrun).
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    unsigned sum = 0;
    for (long i = 0; i < 4L * log_.width * log_.height; ++i) sum += bytes[i];
    (void)sum;
    ++log_.frames;
    log_.firstPixels.push_back(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
    if (log_.crystal) log_.orientations.push_back(log_.crystal->disRotMatrix);
    if (log_.onFrame) log_.onFrame();
  }
  void stopVideoEncoding() override { ++log_.stops; }

 private:
  RecorderLog& log_;
};

// 200 frames of 1280 x 720 through the movie recorder against the ffmpeg
// command line encoding the same raw BGRA frames with the recorder's settings
// (MPEG-2 video, 16 Mbit/s, GOP 10, one B-frame, 25 frames per second), timed
// alternately in one run. The ratio counter is recorder time / ffmpeg time.
//
// Run from a Release build, pinned to a few CPUs:
//   taskset -c 2-5 build-rel/bench/bench_movie
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "core/SilentMessages.h"
#include "core/UserMessages.h"
#include "movie/TMovieRecorder.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 200;

// The frames both sides encode: moving gradients with some texture, and the
// same bytes as a raw file for the command line.
struct Frames {
  QTemporaryDir dir;
  std::vector<QByteArray> frames;
  QString raw;
  Frames() {
    raw = dir.filePath("frames.bgra");
    QFile file(raw);
    file.open(QIODevice::WriteOnly);
    unsigned seed = 12345;
    for (int f = 0; f < kFrames; ++f) {
      QByteArray frame(4 * kWidth * kHeight, Qt::Uninitialized);
      auto* p = reinterpret_cast<unsigned char*>(frame.data());
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, p += 4) {
          seed = seed * 1664525u + 1013904223u;
          p[0] = static_cast<unsigned char>(x + 2 * f);
          p[1] = static_cast<unsigned char>(y + f);
          p[2] = static_cast<unsigned char>(((x ^ y) >> 2) + ((seed >> 28) & 7));
          p[3] = 255;
        }
      file.write(frame);
      frames.push_back(std::move(frame));
    }
  }
  static Frames& Get() {
    static Frames frames;
    return frames;
  }
};

double RecorderSeconds() {
  Frames& f = Frames::Get();
  const QString out = f.dir.filePath("recorder.mpg");
  return Seconds([&] {
    TMovieRecorder recorder(out);
    recorder.startVideoEncoding(60, kWidth, kHeight, 0x1908, 0x1401);
    for (QByteArray& frame : f.frames) recorder.nextFrame(frame.data());
    recorder.stopVideoEncoding();
  });
}

double FfmpegSeconds() {
  Frames& f = Frames::Get();
  const QString out = f.dir.filePath("ffmpeg.mpg");
  return Seconds([&] {
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-y", "-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1280x720", "-r", "25",
                            "-i", f.raw, "-c:v", "mpeg2video", "-b:v", "16M", "-g", "10", "-bf", "1", "-f",
                            "mpeg2video", out});
    ffmpeg.waitForFinished(-1);
  });
}

void BM_MovieRecorderVsFfmpeg(benchmark::State& state) {
  static TSilentMessageHandler quiet;
  SetUserMessageHandler(&quiet);
  Frames::Get();
  double recorder = 0, ffmpeg = 0;
  int runs = 0;
  for (auto _ : state) {
    const double r = RecorderSeconds();
    const double c = FfmpegSeconds();
    recorder += r;
    ffmpeg += c;
    ++runs;
    state.SetIterationTime(r);
  }
  state.counters["recorder_s"] = recorder / runs;
  state.counters["ffmpeg_s"] = ffmpeg / runs;
  state.counters["ratio"] = recorder / ffmpeg;
}
BENCHMARK(BM_MovieRecorderVsFfmpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Reading the shared DM3 and SER files (ImportGatanDM3File, ImportSERFile) side by
// side with HyperSpy's load of the same file, both from the page cache, timed
// alternately in one run. The argument is the file's place in kFiles.
//
// Run from a Release build, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_image --benchmark_filter=Dm3Ser
// The HyperSpy side is bench/image/dm3ser_peer.py (same file list).
#include <benchmark/benchmark.h>

#include <QString>
#include <chrono>
#include <vector>

#include "bench/common/PythonPeer.h"
#include "core/SilentMessages.h"
#include "core/UserMessages.h"
#include "image/TDM3File.h"
#include "image/TImage.h"
#include "image/TSerFile.h"

namespace {

const char* const kFiles[] = {"dm3-2d-f32.dm3", "dm3-3d-u8.dm3", "dm3-eels.dm3", "dm3-diffraction.dm3",
                              "dm3-um-unit.dm3", "dm3-2d-rgb.dm3", "ser-v210-f32.ser", "ser-v220-i32.ser",
                              "ser-v210-spectrum.ser", "ser-v210-stack.ser"};

QString RealFile(int k) {
  const std::string here = PythonPeer::Beside(__FILE__, "");
  return QString::fromStdString(here + "../../tests/image/data/real/" + kFiles[k]);
}

void BM_Dm3SerRead(benchmark::State& state) {
  // The readers log a line per SER file; the bench has no log.
  static TSilentMessageHandler quiet;
  SetUserMessageHandler(&quiet);
  const int k = int(state.range(0));
  const QString path = RealFile(k);
  const bool dm3 = path.endsWith(".dm3");
  state.SetLabel(kFiles[k]);
  for (auto _ : state) {
    std::vector<TImage*> images;
    const auto start = std::chrono::steady_clock::now();
    TImage* image = dm3 ? ImportGatanDM3File(path, &images) : ImportSERFile(path, &images);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!image) {
      state.SkipWithError("no image");
      break;
    }
    images.push_back(image);
    for (TImage* i : images) delete i;
  }
  SetUserMessageHandler(nullptr);
}

void BM_Dm3SerHyperSpy(benchmark::State& state) {
  PythonPeer& peer = PythonPeer::For(PythonPeer::Beside(__FILE__, "dm3ser_peer.py"));
  if (!peer.available()) {
    state.SkipWithError(peer.banner().c_str());
    return;
  }
  state.SetLabel(kFiles[state.range(0)]);
  PeerBench(state, peer, "load");
}

}  // namespace

BENCHMARK(BM_Dm3SerRead)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Dm3SerHyperSpy)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMicrosecond);

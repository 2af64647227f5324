// The HDF5 inspector's two heavy reads side by side with h5py + numpy:
//   Volume  [1024][1024][64] uint16 loaded as a volume (one block read, reordered
//           x-fastest into float32)   vs  h5py d[:, :, :] + numpy to x-fastest float32
//   Plane   one plane [:, :, k] of [4096][4096][8] uint16 shown in the inspector
//           (read, converted, handed to the view)   vs  h5py d[:, :, k] + numpy .T float32
// followed by a table of the ratios (ours / peer) and the volume load's peak memory
// over the raw block plus the volume.
//
// Run from a Release build with -DQUARVEL_BUILD_BENCH=ON, pinned to one CPU:
//   taskset -c 2 build-rel/bench/bench_hdf5
// The files are written once into a temporary folder (about 400 MB) and removed at
// the end; the peer is bench/hdf5/hdf5_peer.py under /usr/bin/python3 (or
// $QUARVEL_BENCH_PYTHON), asked for one timed call per iteration.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "bench/common/WidgetBenchMain.h"
#include "hdf5/HDF5Support.h"
#include "hdf5/THDFFileInspectorWindow.h"
#include "image/TImageVolumeOwner.h"
#include "volume/TImage3D.h"
#include "volume/VolumeProgress.h"

extern int qInitResources_Quarvel();

namespace {

QTemporaryDir* gFolder = nullptr;

std::string PeerScript() { return PythonPeer::Beside(__FILE__, "hdf5_peer.py"); }

PythonPeer& Peer() {
  return PythonPeer::For(PeerScript(), {"QUARVEL_HDF5_BENCH_DIR=" + gFolder->path().toStdString()});
}

// A contiguous uint16 dataset named after its file, element [x][y][z] = x + 3y + 7z (mod 2^16).
void Write(const char* name, hsize_t nx, hsize_t ny, hsize_t nz) {
  const QByteArray path = QFile::encodeName(gFolder->filePath(QString("%1.h5").arg(name)));
  THid file(H5Fcreate(path.constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
  hsize_t dims[3] = {nx, ny, nz};
  THid space(H5Screate_simple(3, dims, nullptr));
  THid set(H5Dcreate2(file, name, H5T_STD_U16LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  std::vector<uint16_t> slab(ny * nz);
  hsize_t memDims[1] = {ny * nz};
  THid mem(H5Screate_simple(1, memDims, nullptr));
  for (hsize_t x = 0; x < nx; ++x) {
    for (hsize_t y = 0; y < ny; ++y)
      for (hsize_t z = 0; z < nz; ++z) slab[y * nz + z] = uint16_t(x + 3 * y + 7 * z);
    hsize_t start[3] = {x, 0, 0}, count[3] = {1, ny, nz};
    H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
    H5Dwrite(set, H5T_NATIVE_USHORT, mem, space, H5P_DEFAULT, slab.data());
  }
}

std::unique_ptr<THDFFileInspectorWindow> Inspector(const char* name) {
  auto content = ReadHDFFileContent(gFolder->filePath(QString("%1.h5").arg(name)), false, nullptr);
  if (!content) return nullptr;
  auto w = std::make_unique<THDFFileInspectorWindow>(content.release());
  w->displayDataset(nullptr, name);
  return w;
}

long StatusKb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

double gPeakRatio = 0;

void VolumeLoad(benchmark::State& state) {
  auto w = Inspector("vol");
  if (!w) return state.SkipWithError("no file");
  w->dimensionCheckBoxes[2]->setChecked(true);
  auto load = [&] {
    TImage* image = w->loadImageFromCurrentDataSet();
    return image ? image->volumeOwner : nullptr;
  };
  if (TImageVolumeOwner* v = load()) v->DeleteAll();  // warm-up
  for (auto _ : state) {
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS:");
    TImageVolumeOwner* v = nullptr;
    state.SetIterationTime(Seconds([&] { v = load(); }));
    const long peak = StatusKb("VmHWM:");
    if (!v) return state.SkipWithError("no volume");
    v->DeleteAll();
    const double budget = 1024.0 * 1024 * 64 * (2 + 4) / 1024.0;  // raw block + float volume, kB
    gPeakRatio = std::max(gPeakRatio, double(peak - before) / budget);
  }
  state.counters["peak/(raw+volume)"] = gPeakRatio;
}

void PlaneShow(benchmark::State& state) {
  auto w = Inspector("planes");
  if (!w) return state.SkipWithError("no file");
  int k = 1;
  for (auto _ : state) {
    k = k % 8 + 1;
    state.SetIterationTime(Seconds([&] { w->dimensionSpinBoxes[2]->setValue(k); }));
  }
}

void PeerRow(benchmark::State& state, const char* request) { PeerBench(state, Peer(), request); }

class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name == "median")
        ms[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qInitResources_Quarvel();
  DrawOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  QuietHDF5Errors();
  // No progress dialog in the timing.
  SetVolumeProgressHandler([](const QString&, int64_t, int64_t) { return true; });
  QTemporaryDir folder;
  gFolder = &folder;
  Write("vol", 1024, 1024, 64);
  Write("planes", 4096, 4096, 8);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto row = [](benchmark::internal::Benchmark* b, int iterations) {
    b->Arg(3)->UseManualTime()->Iterations(iterations)->Unit(benchmark::kMillisecond);
  };
  row(benchmark::RegisterBenchmark("Volume/Quarvel", VolumeLoad), 5);
  row(benchmark::RegisterBenchmark("Plane/Quarvel", PlaneShow), 8);
  if (Peer().available()) {
    row(benchmark::RegisterBenchmark("Volume/h5py", PeerRow, "volume"), 5);
    row(benchmark::RegisterBenchmark("Plane/h5py", PeerRow, "plane"), 8);
  }
  std::printf("Peer: /usr/bin/python3 %s: %s\n", PeerScript().c_str(), Peer().banner().c_str());
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nms               ours       h5py   ours/h5py\n");
  for (const char* op : {"Volume", "Plane"}) {
    const auto ours = collector.ms.find(std::string(op) + "/Quarvel"), peer = collector.ms.find(std::string(op) + "/h5py");
    if (ours == collector.ms.end()) continue;
    if (peer == collector.ms.end() || peer->second <= 0)
      std::printf("%-10s %10.1f %10s %11s\n", op, ours->second, "-", "-");
    else
      std::printf("%-10s %10.1f %10.1f %11.3f\n", op, ours->second, peer->second, ours->second / peer->second);
  }
  std::printf("Volume load peak memory / (raw block + volume): %.2f\n", gPeakRatio);
  benchmark::Shutdown();
  gFolder = nullptr;
  return 0;
}

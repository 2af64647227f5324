// The real FFT timed as a program calls it, apart from Google Benchmark: a plain
// loop with steady_clock around RealToHalfSpectrum (the compact half spectrum into a
// new buffer, the input kept: what scipy.fft.rfft2 computes) and around TArray::FFT
// of a real array (the full spectrum), alternating with scipy.fft.rfft2 of the same
// values timed by bench/numeric/numeric_peer.py in the same run.
//
//   taskset -c 6,7 build-bench/bench/rfft_driver [--sizes=1024,2048] [--reps=31]
//       [--wisdom=fresh|kept|none|PATH] [--what=half,full] [--wait]
//
// --wisdom=fresh (default) starts from an empty wisdom file of this run; kept uses
// the driver's own file in the user's cache folder, which outlives the run as the
// program's does; none plans without a file. --wait lets background planning finish
// before each size's loop (what the Google Benchmark rows do).
// Each size prints the first call (planning and, for the first size, loading FFTW
// included), then the median and the best of the loop on both sides, the ratio of
// the medians, and the medians of the loop's first and last thirds (a plan that
// changes during the loop shows there).
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/BenchSupport.h"
#include "bench/common/PythonPeer.h"
#include "numeric/ArrayAllocator.h"
#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

double Best(const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }

std::vector<double> Part(const std::vector<double>& v, std::size_t from, std::size_t to) {
  return std::vector<double>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

std::string Option(int argc, char** argv, const char* name, const char* fallback) {
  const std::size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=') return argv[i] + length + 1;
  return fallback;
}

bool Flag(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return true;
  return false;
}

std::vector<int> Sizes(const std::string& text) {
  std::vector<int> sizes;
  std::stringstream s(text);
  for (std::string item; std::getline(s, item, ',');)
    if (const int n = std::atoi(item.c_str()); n > 1) sizes.push_back(n);
  return sizes;
}

void Report(const char* what, int n, double first, const std::vector<double>& ours, const std::vector<double>& peer,
            std::size_t pendingIterations) {
  const std::size_t third = ours.size() / 3;
  const double ms = 1e3;
  std::printf("%-5s %5d  first %8.2f ms | ours median %7.2f best %7.2f | rfft2 median %7.2f best %7.2f | "
              "ratio %5.2f (best %5.2f) | thirds %5.2f -> %5.2f | %zu of %zu while planning\n",
              what, n, first * ms, Median(ours) * ms, Best(ours) * ms, Median(peer) * ms, Best(peer) * ms,
              peer.empty() ? -1.0 : Median(ours) / Median(peer), peer.empty() ? -1.0 : Best(ours) / Best(peer),
              third ? Median(Part(ours, 0, third)) / (peer.empty() ? 1.0 : Median(peer)) : -1.0,
              third ? Median(Part(ours, ours.size() - third, ours.size())) / (peer.empty() ? 1.0 : Median(peer)) : -1.0,
              pendingIterations, ours.size());
  std::fflush(stdout);
}

// The first call alone, then `reps` calls alternating with the peer's.
template <class Once>
void TimeAgainstPeer(const char* what, int n, int reps, bool wait, Once once, PythonPeer& peer,
                     const std::string& request) {
  const double first = once();
  if (wait) WaitForFFTPlanning();
  std::vector<double> ours, theirs;
  std::size_t pending = 0;
  for (int r = 0; r < reps; ++r) {
    pending += PendingFFTPlanning() > 0;
    ours.push_back(once());
    if (peer.available()) theirs.push_back(peer.Time(request));
  }
  Report(what, n, first, ours, theirs, pending);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setOrganizationName(QStringLiteral("halcyne"));
  QCoreApplication::setApplicationName(QStringLiteral("rfft_driver"));
  UseAllocatorSettingsForLargeArrays();  // as the program's main does
  const std::vector<int> sizes = Sizes(Option(argc, argv, "--sizes", "1024,2048"));
  const int reps = std::max(3, std::atoi(Option(argc, argv, "--reps", "31").c_str()));
  const std::string wisdom = Option(argc, argv, "--wisdom", "fresh");
  const std::string what = Option(argc, argv, "--what", "half,full");
  const bool wait = Flag(argc, argv, "--wait");

  QTemporaryDir run;
  if (wisdom == "fresh")
    SetFFTWisdomPath(run.path() + QStringLiteral("/fftw-wisdom-float"));
  else if (wisdom == "none")
    SetFFTWisdomPath(QString());
  else if (wisdom != "kept")
    SetFFTWisdomPath(QString::fromStdString(wisdom));

  PythonPeer& peer = PythonPeer::For(PythonPeer::Beside(__FILE__, "../numeric_peer.py"));
  std::printf("wisdom %s\npeer %s\n", FFTWisdomPath().toLocal8Bit().constData(), peer.banner().c_str());

  for (int n : sizes) {
    const std::vector<float> source = LcgValues(static_cast<std::size_t>(n) * n);
    const std::string request = "rfft2 " + std::to_string(n);
    if (peer.available()) peer.Time(request);  // the peer's data and first call
    const std::size_t halfFloats = 2 * static_cast<std::size_t>(n / 2 + 1) * n;
    if (what.find("half") != std::string::npos) {
      const TArray a(n, n, kRealArray, source.data());
      auto once = [&] {
        float* half = TArray::NewBuffer(halfFloats);
        const double s = Seconds([&] { RealToHalfSpectrum(a.data, n, n, half); });
        TArray::DeleteBuffer(half);
        return s;
      };
      TimeAgainstPeer("half", n, reps, wait, once, peer, request);
      float* half = TArray::NewBuffer(halfFloats);
      static const char* const names[] = {"none chosen yet", "in place", "rows then columns", "half-length rows",
                                          "half-length rows, column blocks"};
      std::printf("      route %s; input %% 64 = %d, half %% 64 = %d\n",
                  names[static_cast<int>(ChosenHalfSpectrumRoute(n, n, a.data, half))],
                  static_cast<int>(reinterpret_cast<std::uintptr_t>(a.data) % 64),
                  static_cast<int>(reinterpret_cast<std::uintptr_t>(half) % 64));
      TArray::DeleteBuffer(half);
    }
    if (what.find("full") != std::string::npos) {
      auto once = [&] {
        TArray a(n, n, kRealArray, source.data());
        return Seconds([&] { a.FFT(); });
      };
      TimeAgainstPeer("full", n, reps, wait, once, peer, request);
    }
  }
  return 0;
}

// Measured FFTW plans: planning never touches the caller's data, what FFTW learnt is
// kept in a wisdom file that a later process reuses, and a bad file is not trusted.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/LargeArrays.h"
#include "numeric/FFTPlans.h"
#include "numeric/TArray.h"
#include "tests/common/TestSupport.h"
#include "tests/numeric/NumericTestSupport.h"

extern char** environ;

namespace {

// No test of this program writes into the user's real cache folder: the default
// wisdom path resolves inside Qt's test locations.
const bool kTestLocations = [] {
  QStandardPaths::setTestModeEnabled(true);
  return true;
}();

constexpr const char* kChildWisdomVariable = "QUARVEL_TEST_CHILD_WISDOM";

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Forward transforms of a real and a complex array of the given size checked
// against the direct sum; returns the worst relative error.
double TransformError(int w, int h, unsigned seed) {
  double worst = 0;
  for (bool real : {true, false}) {
    const std::vector<float> v = TestValues((real ? 1 : 2) * static_cast<std::size_t>(w) * h, seed);
    TArray a(w, h, real ? kRealArray : kComplexArray, v.data());
    const CVec expected = DirectDFT(ToComplex(a), w, h, -1);
    a.FFT();
    const CVec got = ToComplex(a);
    const double scale = Scale(expected);
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]) / scale);
  }
  return worst;
}

// A few frequencies of the full spectrum `got` (interleaved, w x h) of the values v
// (real, or interleaved complex) against the direct sum; gives the spectrum's largest part.
double ExpectProbesMatchTheDirectSum(const std::vector<float>& v, int w, int h, bool real, const float* got) {
  const std::size_t n = static_cast<std::size_t>(w) * h;
  const int probes[][2] = {{0, 0}, {1, 0}, {0, 3}, {w / 2, h / 3}, {w - 5, h - 1}};
  double scale = 0;
  for (std::size_t i = 0; i < 2 * n; ++i) scale = std::max(scale, double(std::fabs(got[i])));
  for (const auto& p : probes) {
    std::complex<double> sum = 0;
    for (int k = 0; k < h; ++k)
      for (int j = 0; j < w; ++j) {
        const std::size_t i = static_cast<std::size_t>(k) * w + j;
        const std::complex<double> x = real ? std::complex<double>(v[i], 0) : std::complex<double>(v[2 * i], v[2 * i + 1]);
        const double phase = -2.0 * M_PI * (double(p[0]) * j / w + double(p[1]) * k / h);
        sum += x * std::complex<double>(std::cos(phase), std::sin(phase));
      }
    const std::size_t e = 2 * (static_cast<std::size_t>(p[1]) * w + p[0]);
    EXPECT_NEAR(got[e], sum.real(), 2e-5 * scale) << p[0] << "," << p[1];
    EXPECT_NEAR(got[e + 1], sum.imag(), 2e-5 * scale) << p[0] << "," << p[1];
  }
  return scale;
}

class FFTWisdom : public ::testing::Test {
 protected:
  void SetUp() override {
    // Plans still being measured for an earlier test write no wisdom into this one's file.
    WaitForFFTPlanning();
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath(QStringLiteral("fftw-wisdom-float"));
    SetFFTWisdomPath(path_);
  }
  void TearDown() override {
    // A test that stops early with its planning paused leaves nothing waiting.
    PauseFFTPlanning(false);
    WaitForFFTPlanning();
    SetFFTWisdomPath(QString());
  }
  QTemporaryDir dir_;
  QString path_;
};

TEST(FFTWisdomDefault, LivesInTheCacheFolder) {
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  ASSERT_FALSE(cache.isEmpty());
  EXPECT_EQ(FFTWisdomPath(), cache + QStringLiteral("/fftw-wisdom-float"));
}

TEST_F(FFTWisdom, AMeasuredPlanIsWrittenAsWisdomFFTWAccepts) {
  EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::NotYet);
  const std::size_t measured = MeasuredFFTPlanCount();
  EXPECT_LT(TransformError(23, 14, 3u), 2e-6);
  EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::NoFile);
  EXPECT_GT(MeasuredFFTPlanCount(), measured);
  const QByteArray saved = ReadAll(path_);
  ASSERT_TRUE(saved.startsWith("(fftw-3")) << saved.left(40).toStdString();
  EXPECT_TRUE(saved.contains("fftwf_wisdom"));
  EXPECT_NE(fftwf_import_wisdom_from_string(saved.constData()), 0);
  // Only the file itself is left behind: the temporary was renamed over it.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("fftw-wisdom-float")});
}

// Files FFTW must not trust: the planner goes on without them, results stay right,
// and the file is replaced by good wisdom once a plan has been measured.
TEST_F(FFTWisdom, ABadFileIsIgnoredAndReplaced) {
  // Genuine wisdom to cut short.
  EXPECT_LT(TransformError(27, 10, 4u), 2e-6);
  const QByteArray genuine = ReadAll(path_);
  ASSERT_GT(genuine.size(), 40);

  struct Case {
    const char* name;
    QByteArray bytes;
    int w, h;  // a shape not planned before in this process
  };
  const Case cases[] = {
      {"truncated", genuine.left(genuine.size() / 2), 29, 11},
      {"empty", QByteArray(), 31, 6},
      {"binary garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 19, 13},
      {"double precision", QByteArray("(fftw-3.3.10 fftw_wisdom #x0 #x0 #x0 #x0\n)\n"), 37, 5},
      {"unknown solver",
       genuine.left(genuine.indexOf('\n') + 1) + "  (fftwf_no_such_solver 0 #x10bdd #x10bdd #x0 #x1 #x2 #x3 #x4)\n)\n", 41, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path_, c.bytes);
    SetFFTWisdomPath(path_);
    EXPECT_LT(TransformError(c.w, c.h, 5u), 2e-6);
    EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::Ignored);
    const QByteArray now = ReadAll(path_);
    EXPECT_NE(now, c.bytes);
    EXPECT_NE(fftwf_import_wisdom_from_string(now.constData()), 0);
  }
}

TEST_F(FFTWisdom, AFolderThatCannotBeWrittenOnlyCostsTheSaving) {
  QFile blocker(dir_.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The wisdom "folder" is a plain file: nothing can be written under it.
  SetFFTWisdomPath(dir_.filePath(QStringLiteral("file/fftw-wisdom-float")));
  EXPECT_LT(TransformError(43, 2, 6u), 2e-6);
  EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::NoFile);
}

// Large shapes: the first transform runs on an estimated plan and measures nothing
// on its own thread; the measured plans are made on the planning thread and give the
// same spectrum; from then on nothing is planned again.
TEST_F(FFTWisdom, ALargeFirstTransformWaitsForNoMeasuring) {
  struct Case {
    const char* name;
    int w, h;
    bool real;
  };
  // A stand-in takes the columns of the half spectrum a block of 8 at a time: 520
  // leaves 261 of them, the last block one column wide, over an odd height.
  const Case cases[] = {{"real power of two", 512, 512, true},
                        {"real, columns not a whole number of blocks", 520, 509, true},
                        {"real, odd width", 601, 480, true},
                        {"complex", 600, 480, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = static_cast<std::size_t>(c.w) * c.h;
    const std::vector<float> v = TestValues((c.real ? 1 : 2) * n, 21u);
    auto transform = [&] {
      TArray a(c.w, c.h, c.real ? kRealArray : kComplexArray, v.data());
      a.FFT();
      return std::vector<float>(a.data, a.data + 2 * n);
    };
    PauseFFTPlanning(true);
    const std::size_t measured = MeasuredFFTPlanCount();
    const std::vector<float> estimated = transform();
    EXPECT_EQ(MeasuredFFTPlanCount(), measured) << "measured on the caller's thread";
    EXPECT_GE(PendingFFTPlanning(), 1u);
    const double scale = ExpectProbesMatchTheDirectSum(v, c.w, c.h, c.real, estimated.data());
    PauseFFTPlanning(false);
    WaitForFFTPlanning();
    EXPECT_EQ(PendingFFTPlanning(), 0u);
    EXPECT_GT(MeasuredFFTPlanCount(), measured);
    const std::vector<float> later = transform();
    double worst = 0;
    for (std::size_t i = 0; i < later.size(); ++i) worst = std::max(worst, double(std::fabs(later[i] - estimated[i])));
    EXPECT_LT(worst, 2e-5 * scale);
    // Everything is known now: no plan is made, measured or queued again.
    const std::size_t plans = CachedFFTPlanCount(), measuredNow = MeasuredFFTPlanCount();
    transform();
    EXPECT_EQ(CachedFFTPlanCount(), plans);
    EXPECT_EQ(MeasuredFFTPlanCount(), measuredNow);
    EXPECT_EQ(PendingFFTPlanning(), 0u);
  }
  EXPECT_TRUE(QFile::exists(path_));
}

// Transforms that keep coming, as from a loop over many images of one size, still
// get their measured plans: the planning thread waits for a pause in the requests
// only so long.
TEST_F(FFTWisdom, AStreamOfTransformsDoesNotHoldItsMeasuringBack) {
  const int w = 610, h = 470;  // FFTW's shape (not powers of two), planned by no other test
  const std::vector<float> v = TestValues(2 * static_cast<std::size_t>(w) * h, 33u);
  const std::size_t measured = MeasuredFFTPlanCount();
  QElapsedTimer wall;
  wall.start();
  // A runaway guard only: measuring starts within 3 s of the stream.
  while (MeasuredFFTPlanCount() == measured && wall.elapsed() < 60000) {
    TArray a(w, h, kComplexArray, v.data());
    a.FFT();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_GT(MeasuredFFTPlanCount(), measured) << "no plan measured while transforms kept coming";
}

// A transform of a new shape asked for while the planning thread measures another
// does not wait out that measuring (seconds for prime sides): the measuring gives
// way, the transform runs on an estimated plan, and both shapes are measured later.
TEST_F(FFTWisdom, ATransformDoesNotWaitForTheMeasuringOfAnotherShape) {
  const int sw = 1021, sh = 1031;  // prime sides, planned by no other test
  const int w = 614, h = 466;      // the shape asked for meanwhile, planned by no other test
  const std::vector<float> slow = TestValues(2 * static_cast<std::size_t>(sw) * sh, 41u);
  auto transformSlow = [&] {
    TArray a(sw, sh, kComplexArray, slow.data());
    a.FFT();
    return std::vector<float>(a.data, a.data + 2 * static_cast<std::size_t>(sw) * sh);
  };
  PauseFFTPlanning(true);
  const std::vector<float> estimated = transformSlow();
  const std::size_t measured = MeasuredFFTPlanCount();
  PauseFFTPlanning(false);
  QElapsedTimer wall;
  wall.start();
  while (!FFTPlanningIsMeasuring() && wall.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(FFTPlanningIsMeasuring()) << "the planning thread never started measuring";

  const std::size_t n = static_cast<std::size_t>(w) * h;
  const std::vector<float> v = TestValues(2 * n, 42u);
  TArray a(w, h, kComplexArray, v.data());
  wall.restart();
  a.FFT();
  const qint64 waited = wall.elapsed();
  // Had it waited for the lock, the measuring would have ended first.
  EXPECT_EQ(MeasuredFFTPlanCount(), measured) << "the transform waited " << waited << " ms for the measuring";
  RecordProperty("transform_ms", static_cast<int>(waited));
  ExpectProbesMatchTheDirectSum(v, w, h, false, a.data);

  // The measuring that gave way is done again: the prime shape ends up measured,
  // with the same spectrum, and nothing is left to plan.
  WaitForFFTPlanning();
  EXPECT_EQ(PendingFFTPlanning(), 0u);
  EXPECT_GE(MeasuredFFTPlanCount(), measured + 2) << "both shapes measured";
  const std::size_t plans = CachedFFTPlanCount(), measuredNow = MeasuredFFTPlanCount();
  const std::vector<float> later = transformSlow();
  EXPECT_EQ(CachedFFTPlanCount(), plans);
  EXPECT_EQ(MeasuredFFTPlanCount(), measuredNow);
  EXPECT_EQ(PendingFFTPlanning(), 0u);
  double big = 0, worst = 0;
  for (std::size_t i = 0; i < later.size(); ++i) {
    big = std::max(big, double(std::fabs(estimated[i])));
    worst = std::max(worst, double(std::fabs(later[i] - estimated[i])));
  }
  EXPECT_LT(worst, 2e-5 * big);
}

// A frequency filter of a large real image waits for no measuring either: its
// first run goes on estimated plans, its measured plans are made on the planning
// thread, and before and after that it damps each wave by its Gaussian weight.
TEST_F(FFTWisdom, AFirstFrequencyFilterWaitsForNoMeasuring) {
  const int w = 646, h = 452;  // 2^18 values and more, planned by no other test
  // A constant, 5 periods along x and 40 along y; weights exp(-f^2 / s^2), f in cycles a pixel.
  const double s = 0.02, kx = 5, ky = 40;
  const double gx = std::exp(-std::pow(kx / w / s, 2)), gy = std::exp(-std::pow(ky / h / s, 2));
  std::vector<float> v(static_cast<std::size_t>(w) * h), expected(v.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double a = std::cos(2 * M_PI * kx * x / w), b = 0.5 * std::cos(2 * M_PI * ky * y / h);
      v[static_cast<std::size_t>(y) * w + x] = static_cast<float>(2 + a + b);
      expected[static_cast<std::size_t>(y) * w + x] = static_cast<float>(2 + gx * a + gy * b);
    }
  auto filtered = [&] {
    TArray a(w, h, kRealArray, v.data());
    EXPECT_TRUE(a.FrequencyFilterReal(TArray::kGaussianLowPass, s, 0, 1.0 / w, 1.0 / h, false));
    EXPECT_FALSE(a.complex);
    double worst = 0;
    for (std::size_t i = 0; i < v.size(); ++i) worst = std::max(worst, double(std::fabs(a.data[i] - expected[i])));
    return worst;
  };
  PauseFFTPlanning(true);
  const std::size_t measured = MeasuredFFTPlanCount();
  EXPECT_LT(filtered(), 2e-5);
  EXPECT_EQ(MeasuredFFTPlanCount(), measured) << "measured on the caller's thread";
  EXPECT_GE(PendingFFTPlanning(), 1u) << "nothing left to measure for next time";
  PauseFFTPlanning(false);
  WaitForFFTPlanning();
  EXPECT_GT(MeasuredFFTPlanCount(), measured);
  const std::size_t plans = CachedFFTPlanCount(), measuredNow = MeasuredFFTPlanCount();
  EXPECT_LT(filtered(), 2e-5);
  EXPECT_EQ(CachedFFTPlanCount(), plans);
  EXPECT_EQ(MeasuredFFTPlanCount(), measuredNow);
  EXPECT_EQ(PendingFFTPlanning(), 0u);
}

// The shapes the two processes below plan.
void PlanSharedShapes() {
  EXPECT_LT(TransformError(26, 18, 7u), 2e-6);
  EXPECT_LT(TransformError(64, 16, 8u), 2e-6);
}

// Runs this test program again with one test selected and the wisdom file named in
// the environment; returns its exit status.
int RunChild(const QString& wisdom, std::string* output,
             const char* test = "FFTWisdomChild.ReusesTheSavedWisdom") {
  char exe[4096];
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) return -1;
  exe[len] = '\0';
  const std::string log = (QDir::tempPath() + QStringLiteral("/quarvel-wisdom-child-%1.txt").arg(getpid())).toStdString();
  std::string filter = std::string("--gtest_filter=") + test;
  std::string variable = std::string(kChildWisdomVariable) + "=" + QFile::encodeName(wisdom).toStdString();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kChildWisdomVariable, std::strlen(kChildWisdomVariable)) != 0) env.push_back(*e);
  env.push_back(variable.data());
  env.push_back(nullptr);
  char* argv[] = {exe, filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  *output = text.str();
  std::remove(log.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FFTWisdom, ASecondProcessPlansFromTheSavedWisdomWithoutMeasuring) {
  PlanSharedShapes();
  ASSERT_TRUE(QFile::exists(path_));
  std::string output;
  const int status = RunChild(path_, &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// The second process of the test above; skipped when run on its own.
TEST(FFTWisdomChild, ReusesTheSavedWisdom) {
  const char* wisdom = std::getenv(kChildWisdomVariable);
  if (!wisdom) GTEST_SKIP() << "run by ASecondProcessPlansFromTheSavedWisdomWithoutMeasuring";
  SetFFTWisdomPath(QFile::decodeName(wisdom));
  const std::size_t measured = MeasuredFFTPlanCount();
  PlanSharedShapes();
  EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::Imported);
  EXPECT_EQ(MeasuredFFTPlanCount(), measured) << "plans were measured again";
}

// ---- damaged files ------------------------------------------------------------------------

// A file with its check line's digest made anew over the (changed) text before it.
QByteArray Reseal(QByteArray file) {
  file.truncate(file.lastIndexOf("sha256:") + 7);
  return file + QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex() + '\n';
}

// One byte FFTW itself dies on: the blank after the first flag field of the first
// solver line becomes '0', so the flags no longer fit their bits and FFTW's planner
// fails an assertion and aborts inside fftwf_import_wisdom_from_string.
QByteArray AbortingFlip(QByteArray file) {
  const qsizetype line = file.indexOf("\n  (");
  const qsizetype flags = file.indexOf(" #x", line);
  const qsizetype blank = file.indexOf(' ', flags + 1);
  if (line < 0 || flags < 0 || blank < 0) return QByteArray();
  file[blank] = '0';
  return file;
}

// Every damage a cache file may come to, each opened by a fresh process (FFTW
// aborting would end this one): the process plans normally, says nothing worse
// than one log line, and leaves a good file in place of the damaged one.
TEST_F(FFTWisdom, ADamagedFileNeverReachesFFTWAndIsReplaced) {
  EXPECT_LT(TransformError(25, 12, 12u), 2e-6);
  const QByteArray genuine = ReadAll(path_);
  ASSERT_TRUE(genuine.contains("\nquarvel-fftw-wisdom ")) << genuine.toStdString();
  const QByteArray version(fftwf_version);
  std::mt19937 random(77);
  QByteArray noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  QByteArray digestFlip = genuine;
  digestFlip[digestFlip.size() - 5] = digestFlip[digestFlip.size() - 5] == 'a' ? 'b' : 'a';
  QByteArray otherBuild = genuine;
  otherBuild.replace(otherBuild.lastIndexOf(version), version.size(), "fftw-3.3.8-sse2");
  QByteArray doublePrecision = genuine;
  doublePrecision.replace("fftwf_", "fftw_");
  // Plans timed on another kind of processor, in a cache folder the two share.
  QByteArray otherProcessor = genuine;
  const qsizetype cpu = otherProcessor.lastIndexOf(" cpu:");
  ASSERT_GT(cpu, 0) << genuine.toStdString();
  const qsizetype cpuEnd = otherProcessor.indexOf(' ', cpu + 1);
  otherProcessor.replace(cpu + 5, cpuEnd - cpu - 5, QByteArray(cpuEnd - cpu - 5, '0'));

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"flipped byte FFTW aborts on", AbortingFlip(genuine)},
      {"flipped byte in the digest", digestFlip},
      {"truncated", genuine.left(genuine.size() / 2)},
      {"without its check line", genuine.left(genuine.indexOf("quarvel-fftw-wisdom "))},
      {"other FFTW build", Reseal(otherBuild)},
      {"double precision", Reseal(doublePrecision)},
      {"measured on another processor", Reseal(otherProcessor)},
      {"empty", QByteArray()},
      {"random bytes", noise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.bytes, genuine);
    const QString damaged = dir_.filePath(QStringLiteral("damaged"));
    WriteAll(damaged, c.bytes);
    std::string output;
    EXPECT_EQ(RunChild(damaged, &output, "FFTWisdomChild.IgnoresADamagedFile"), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    const QByteArray now = ReadAll(damaged);
    EXPECT_NE(now, c.bytes);
    EXPECT_TRUE(now.startsWith("(fftw-3")) << now.left(40).toStdString();
  }
}

QtMessageHandler gPreviousHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>>* gLogged = nullptr;

void CollectLog(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (gLogged) gLogged->emplace_back(type, text);
  if (gPreviousHandler) gPreviousHandler(type, context, text);
}

// The child of the test above; skipped when run on its own.
TEST(FFTWisdomChild, IgnoresADamagedFile) {
  const char* wisdom = std::getenv(kChildWisdomVariable);
  if (!wisdom) GTEST_SKIP() << "run by ADamagedFileNeverReachesFFTWAndIsReplaced";
  std::vector<std::pair<QtMsgType, QString>> logged;
  gLogged = &logged;
  gPreviousHandler = qInstallMessageHandler(CollectLog);
  const QString path = QFile::decodeName(wisdom);
  SetFFTWisdomPath(path);
  EXPECT_LT(TransformError(26, 18, 13u), 2e-6);
  qInstallMessageHandler(gPreviousHandler);
  gLogged = nullptr;
  EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::Ignored);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].first, QtInfoMsg);
  EXPECT_TRUE(logged[0].second.contains(QStringLiteral("ignored"))) << logged[0].second.toStdString();
  EXPECT_TRUE(ScriptedMessages().captured.empty());
  // What replaced it is trusted by the next reader.
  SetFFTWisdomPath(path);
  EXPECT_LT(TransformError(15, 9, 14u), 2e-6);
  EXPECT_EQ(FFTWisdomLoadResult(), FFTWisdomLoad::Imported);
}

// ---- planning on scratch buffers --------------------------------------------------------

TEST(MeasuredPlans, PlanningLeavesTheCallersBuffersAlone) {
  const int w = 46, h = 22;  // planned nowhere else
  const std::size_t n = static_cast<std::size_t>(w) * h;
  TArray complexData(w, h, kComplexArray, TestValues(2 * n, 9u).data());
  TArray realData(w, h, kRealArray, TestValues(n, 10u).data());
  TArray output(w, h, kComplexArray, TestValues(2 * n, 11u).data());
  const std::vector<float> c0 = Floats(complexData), r0 = Floats(realData), o0 = Floats(output);

  auto* c = reinterpret_cast<fftwf_complex*>(complexData.data);
  fftwf_plan forward = AcquireComplexPlan(w, h, FFTW_FORWARD, c);
  fftwf_plan real = AcquireRealToComplexPlan(w, h, realData.data, reinterpret_cast<fftwf_complex*>(output.data));
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(Floats(complexData), c0);
  EXPECT_EQ(Floats(realData), r0);
  EXPECT_EQ(Floats(output), o0);

  // The plans then serve these buffers.
  const CVec input = ToComplex(complexData);
  fftwf_execute_dft(forward, c, c);
  double worst = 0;
  const CVec expected = DirectDFT(input, w, h, -1);
  const CVec got = ToComplex(complexData);
  for (std::size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(got[i] - expected[i]) / Scale(expected));
  EXPECT_LT(worst, 2e-6);
  ReleasePlan(forward);
  ReleasePlan(real);
}

// ---- large buffers ------------------------------------------------------------------------

// The VmFlags of the mapping that holds `address`, from /proc/self/smaps.
std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto a = reinterpret_cast<unsigned long>(address);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long lo = 0, hi = 0;
    // Mapping headers start "lo-hi perms ..."; the field lines start with a name.
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2) {
      inside = lo <= a && a < hi;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line;
  }
  return std::string();
}

TEST(LargeBuffers, AreAdvisedAsHugePages) {
  if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
    GTEST_SKIP() << "no transparent huge pages in this kernel";
  const std::size_t floats = std::size_t(3) << 20;  // 12 MiB
  float* buffer = TArray::NewBuffer(floats);
  // Well inside the buffer, away from its partial first and last pages.
  const std::string flags = MappingFlags(buffer + floats / 2);
  TArray::DeleteBuffer(buffer);
  ASSERT_FALSE(flags.empty());
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

// Buffers from 4 MiB up start on a huge page, and while the program keeps freed large
// arrays one given back is handed out again for the next request of its size, so a
// repeated transform finds its result's pages already there. Smaller buffers keep the
// 64-byte alignment.
TEST(LargeBuffers, StartOnAHugePageAndAreKeptForTheNextOfTheirSize) {
  TArray::ReleaseKeptBuffers();  // whatever earlier tests left
  SetLargeArrayRetention(std::size_t(64) << 20);
  const std::uintptr_t hugePage = std::uintptr_t(2) << 20;
  const std::size_t floats = (std::size_t(5) << 20) / sizeof(float) + 3;  // a little over 5 MiB: 6 MiB of pages
  float* first = TArray::NewBuffer(floats);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % hugePage, 0u);
  first[floats - 1] = 1.0f;  // the whole request is usable
  TArray::DeleteBuffer(first);
  float* again = TArray::NewBuffer(floats);
  EXPECT_EQ(again, first);
  TArray::DeleteBuffer(again);
  // A request of more huge pages does not take it; another size of as many does.
  float* larger = TArray::NewBuffer(floats + (std::size_t(2) << 20) / sizeof(float));
  EXPECT_NE(larger, first);
  float* sameClass = TArray::NewBuffer(floats - 1000);
  EXPECT_EQ(sameClass, first);
  TArray::DeleteBuffer(sameClass);
  TArray::DeleteBuffer(larger);
  EXPECT_GE(TArray::ReleaseKeptBuffers(), std::size_t(14) << 20);  // the 6 and 8 MiB buffers
  EXPECT_EQ(TArray::ReleaseKeptBuffers(), 0u);

  for (std::size_t floats : {std::size_t(1), std::size_t(1000), std::size_t(3) << 18}) {  // up to 3 MiB
    float* small = TArray::NewBuffer(floats);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 64, 0u) << floats;
    small[floats - 1] = 1.0f;
    TArray::DeleteBuffer(small);
  }
  TArray::DeleteBuffer(nullptr);

  // Without a retention nothing is kept.
  SetLargeArrayRetention(0);
  TArray::DeleteBuffer(TArray::NewBuffer(floats));
  EXPECT_EQ(TArray::ReleaseKeptBuffers(), 0u);
}

TEST(LargeBuffers, ManyThreadsTakeAndGiveBackAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> misaligned{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &misaligned] {
      for (int round = 0; round < 40; ++round) {
        const std::size_t floats = (std::size_t(1 + (t + round) % 3) << 20);  // 4, 8 or 12 MiB
        float* b = TArray::NewBuffer(floats);
        if (reinterpret_cast<std::uintptr_t>(b) % (std::uintptr_t(2) << 20) != 0) ++misaligned;
        b[0] = b[floats - 1] = float(t);
        TArray::DeleteBuffer(b);
        float* s = TArray::NewBuffer(100 + t);
        s[0] = 1.0f;
        TArray::DeleteBuffer(s);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(misaligned.load(), 0);
}

}  // namespace

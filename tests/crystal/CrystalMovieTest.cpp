// The crystal's own blocking movie maker, with a recorder that keeps what it is
// given and a window that paints a fixed picture: how many frames, of what
// size, the turn of each frame about the chosen axis, the window's frame
// numbers, failures of the recorder and a second movie while one runs.

#include <gtest/gtest.h>

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/FourCC.h"
#include "core/MovieRecorder.h"
#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystal/FakeMovieRecorder.h"

using namespace crystaltest;

namespace {

constexpr int kPictureWidth = 96, kPictureHeight = 64;

// A window whose picture is a fixed grey rectangle; it notes what the movie asks of it.
class MovieWindow : public QWidget, public TObjectWindow {
 public:
  MovieWindow() { resize(400, 320); }
  uint32_t GetWindowKind() const override { return FourCC("CryW"); }
  void DoUpdate() override { ++updates; }
  void WriteInfo(const char* text) override { info = QString::fromLatin1(text); }
  QPixmap* getPixmap() override {
    auto* pixmap = new QPixmap(kPictureWidth, kPictureHeight);
    pixmap->fill(QColor(10, 20, 30));
    return pixmap;
  }
  void doMovieUpdate(int frame) override {
    frames.push_back(frame);
    if (onFrame) onFrame(frame);
  }

  int updates = 0;
  QString info;
  std::vector<int> frames;
  std::function<void(int)> onFrame;
};


// The rotation of `degrees` about a coordinate axis, as the display rotation
// composes it (x' = x cos + y sin about z, and so on).
TMatrix AxisTurn(int axis, double degrees) {
  const double c = std::cos(degrees * Pi / 180), s = std::sin(degrees * Pi / 180);
  TMatrix r;
  const int i = axis == 0 ? 1 : 0, j = axis == 2 ? 1 : 2;
  r(i, i) = c;
  r(j, j) = c;
  // About y the sine changes place: x' = x cos - z sin.
  const double sign = axis == 1 ? -1 : 1;
  r(i, j) = sign * s;
  r(j, i) = -sign * s;
  return r;
}

double MaxDifference(const TMatrix& a, const TMatrix& b) {
  double d = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) d = std::max(d, std::fabs(a(i, j) - b(i, j)));
  return d;
}

class CrystalMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    crystal_ = MakeCrystal({5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, {{14, 0, 0, 0}});
    window_ = std::make_unique<MovieWindow>();
    crystal_->SetWindow(window_.get());
    crystal_->disRotMatrix = TMatrix();
    log_.crystal = crystal_.get();
    SetMovieRecorderMaker([this](const QString& path, int codec) {
      ++log_.makes;
      log_.path = path;
      log_.codec = codec;
      return std::make_unique<FakeRecorder>(log_);
    });
  }
  void TearDown() override {
    SetMovieRecorderMaker(nullptr);
    TCrystal::renderingVideo_ = false;
    if (crystal_) crystal_->SetWindow(nullptr);
  }

  std::unique_ptr<TCrystal> crystal_;
  std::unique_ptr<MovieWindow> window_;
  RecorderLog log_;
};

// Twelve frames about z: each a further -30 degrees, the last back at the start.
TEST_F(CrystalMovie, TwelveFramesAboutZMakeAFullTurn) {
  crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 12);
  EXPECT_EQ(log_.makes, 1);
  EXPECT_EQ(log_.path, "/tmp/quarvel-crystal.mpg");
  EXPECT_EQ(log_.codec, kMovieCodecMPEG2);
  EXPECT_EQ(log_.starts, 1);
  EXPECT_EQ(log_.frameRate, 6);
  EXPECT_EQ(log_.width, kPictureWidth);
  EXPECT_EQ(log_.height, kPictureHeight);
  ASSERT_EQ(log_.frames, 12);
  for (int k = 0; k < 12; ++k) {
    EXPECT_LT(MaxDifference(log_.orientations[k], AxisTurn(2, -30.0 * (k + 1))), 1e-5) << k;
    // Blue, green, red of the window's picture.
    EXPECT_EQ(log_.firstPixels[k], 30u | 20u << 8 | 10u << 16) << k;
  }
  EXPECT_LT(MaxDifference(crystal_->disRotMatrix, TMatrix()), 1e-4);
  EXPECT_EQ(window_->frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_GE(window_->updates, 12);
  EXPECT_EQ(log_.stops, 1);
  EXPECT_TRUE(log_.deleted);
  EXPECT_FALSE(TCrystal::renderingVideo_);
  EXPECT_EQ(window_->info, " ");
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

// Each axis in its own turn and number of frames.
TEST_F(CrystalMovie, EachAxisTurnsByAFullTurnOverTheFrames) {
  const struct {
    TypeRotAxis axis;
    int frames;
  } cases[] = {{kRotXAxis, 8}, {kRotYAxis, 5}, {kRotZAxis, 3}};
  for (const auto& c : cases) {
    log_ = RecorderLog{};
    log_.crystal = crystal_.get();
    crystal_->disRotMatrix = TMatrix();
    crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", c.axis, c.frames);
    ASSERT_EQ(log_.frames, c.frames) << c.axis;
    EXPECT_EQ(log_.frameRate, c.frames / 2) << c.axis;
    for (int k = 0; k < c.frames; ++k)
      EXPECT_LT(MaxDifference(log_.orientations[k], AxisTurn(c.axis, -360.0 * (k + 1) / c.frames)), 1e-5)
          << c.axis << " frame " << k;
  }
}

// No frames: the recorder is opened and closed, the crystal stays put.
TEST_F(CrystalMovie, NoFramesEncodesNothing) {
  for (int frames : {0, -3}) {
    log_ = RecorderLog{};
    window_->info.clear();
    crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotXAxis, frames);
    EXPECT_EQ(log_.frames, 0) << frames;
    EXPECT_EQ(log_.stops, 1) << frames;
    EXPECT_TRUE(log_.deleted) << frames;
    EXPECT_EQ(window_->info, " ") << frames;
    EXPECT_FALSE(TCrystal::renderingVideo_);
    EXPECT_EQ(MaxDifference(crystal_->disRotMatrix, TMatrix()), 0.0);
  }
  EXPECT_TRUE(window_->frames.empty());
}

TEST_F(CrystalMovie, RecorderThatCannotBeMadeIsReported) {
  SetMovieRecorderMaker([](const QString&, int) -> std::unique_ptr<TMovieFrameSink> {
    throw std::runtime_error("Could not open /nowhere/x.mpg");
  });
  crystal_->CreateMovie("/nowhere/x.mpg", kRotZAxis, 12);
  ASSERT_EQ(ScriptedMessages().captured.size(), 1u);
  // A message with a title (the kind shows it).
  EXPECT_EQ(ScriptedMessages().captured[0].kind, TUserMessageKind::Information);
  EXPECT_EQ(ScriptedMessages().captured[0].text, "Failed to initialize video export:\nCould not open /nowhere/x.mpg");
  EXPECT_FALSE(TCrystal::renderingVideo_);
  EXPECT_TRUE(window_->frames.empty());
  EXPECT_EQ(MaxDifference(crystal_->disRotMatrix, TMatrix()), 0.0);

  // No encoder installed at all: the same message, with its reason.
  SetMovieRecorderMaker(nullptr);
  crystal_->CreateMovie("/tmp/x.mpg", kRotZAxis, 12);
  ASSERT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_TRUE(ScriptedMessages().messages()[1].startsWith("Failed to initialize video export:\n"));
}

// An encoder that refuses to start has said why; nothing is encoded into it.
TEST_F(CrystalMovie, EncoderThatDoesNotStartGetsNoFrames) {
  log_.startResult = false;
  crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 12);
  EXPECT_EQ(log_.starts, 1);
  EXPECT_EQ(log_.frames, 0);
  EXPECT_TRUE(log_.deleted);
  EXPECT_FALSE(TCrystal::renderingVideo_);
  EXPECT_EQ(MaxDifference(crystal_->disRotMatrix, TMatrix()), 0.0);
}

// A second movie asked for while one records (from the events the loop
// processes) is refused at once; the first goes on to its end.
TEST_F(CrystalMovie, SecondMovieWhileRecordingReturnsAtOnce) {
  int refused = 0;
  log_.onFrame = [&] {
    if (log_.frames != 2) return;
    EXPECT_TRUE(TCrystal::renderingVideo_);
    const TMatrix before = crystal_->disRotMatrix;
    crystal_->CreateMovie("/tmp/second.mpg", kRotXAxis, 4);
    EXPECT_EQ(MaxDifference(crystal_->disRotMatrix, before), 0.0);
    ++refused;
  };
  crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 6);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(log_.makes, 1);
  EXPECT_EQ(log_.frames, 6);
  EXPECT_EQ(log_.path, "/tmp/quarvel-crystal.mpg");
  EXPECT_FALSE(TCrystal::renderingVideo_);

  // The flag alone refuses.
  TCrystal::renderingVideo_ = true;
  crystal_->CreateMovie("/tmp/third.mpg", kRotZAxis, 6);
  EXPECT_EQ(log_.makes, 1);
  EXPECT_TRUE(TCrystal::renderingVideo_);
}

// A recorder that throws mid-movie does not leave the crystal refusing every
// later movie.
TEST_F(CrystalMovie, RecorderThrowingWhileEncodingClearsTheFlag) {
  log_.onFrame = [&] {
    if (log_.frames == 3) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 6), std::runtime_error);
  EXPECT_FALSE(TCrystal::renderingVideo_);
  EXPECT_TRUE(log_.deleted);
}

// A crystal in no window has no picture to record.
TEST_F(CrystalMovie, WithoutWindowNothingIsRecorded) {
  crystal_->SetWindow(nullptr);
  crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 12);
  EXPECT_EQ(log_.makes, 0);
  EXPECT_FALSE(TCrystal::renderingVideo_);
}

// The window closed during the movie: the file is finished, the loop ends and
// nothing touches the window again.
TEST_F(CrystalMovie, WindowClosedMidMovieEndsIt) {
  window_->onFrame = [&](int frame) {
    if (frame == 2) QTimer::singleShot(0, [this] { window_.reset(); });
  };
  crystal_->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 12);
  EXPECT_FALSE(window_);
  EXPECT_EQ(log_.frames, 2);
  EXPECT_EQ(log_.stops, 1);
  EXPECT_TRUE(log_.deleted);
  EXPECT_FALSE(TCrystal::renderingVideo_);
  crystal_->window = nullptr;
}

}  // namespace

// The crystal window's rotation animation and movie recording, with a recorder
// that keeps what it is given: frame counts and sizes, the turn of each frame
// (checked as a rotation angle about the chosen axis), the pixel byte order,
// input held off while recording, and the window's state after a recording
// ends, fails to start or is never begun.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/TToolWindow.h"
#include "app/TWindow.h"
#include "core/Numerics.h"
#include "crystalwindow/TCrystalWindow.h"
#include "crystalwindow/TMovieFrameSink.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/crystal/FakeMovieRecorder.h"


namespace {


// The cosine of a rotation matrix's angle (well conditioned near 0 and 180 degrees).
double RotationCosine(const TMatrix& m) { return (m(0, 0) + m(1, 1) + m(2, 2) - 1) / 2; }
// The angle of a rotation matrix, degrees, and whether it turns about `axis`
// (that column is the unit vector along it).
double RotationDegrees(const TMatrix& m) {
  const double c = (m(0, 0) + m(1, 1) + m(2, 2) - 1) / 2;
  return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / Pi;
}
bool FixesAxis(const TMatrix& m, double x, double y, double z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  x /= n, y /= n, z /= n;
  const double rx = m(0, 0) * x + m(0, 1) * y + m(0, 2) * z, ry = m(1, 0) * x + m(1, 1) * y + m(1, 2) * z,
               rz = m(2, 0) * x + m(2, 1) * y + m(2, 2) * z;
  return std::fabs(rx - x) < 1e-4 && std::fabs(ry - y) < 1e-4 && std::fabs(rz - z) < 1e-4;
}

class CrystalWindowMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    auto crystal = crystaltest::MakeCrystal({5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, {{14, 0, 0, 0}});
    crystal->SetName(QStringLiteral("Si"));
    window_ = new TCrystalWindow(crystal.release(), QString());
    window_->resize(300, 240);
    MakeFrontWindow(window_);
    log_.crystal = window_->crystal;
    SetMovieRecorderMaker([this](const QString& path, int codec) {
      log_.path = path;
      log_.codec = codec;
      return std::make_unique<FakeRecorder>(log_);
    });
    gAnimationFrameTime = 20;
  }
  void TearDown() override {
    SetMovieRecorderMaker(nullptr);
    SetCreateMovieDialogRunner(nullptr);
    if (window_) window_->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Create Movie with the file and the dialog's checked button answered.
  void CreateMovie(const QString& button, const QString& file = "/tmp/quarvel-movie.mpg") {
    ScriptedMessages().fileAnswers.push_back(file);
    SetCreateMovieDialogRunner([button](QWidget*, QStringList& checked) {
      if (button.isEmpty()) return false;
      checked << button;
      return true;
    });
    window_->doCommandCreateMovie();
  }
  // Runs the frames by hand, as the timer would, until the recording ends.
  void RecordAll() {
    for (int guard = 0; window_->recording && guard < 1000; ++guard) window_->recordNextVideoFrame();
  }

  QPointer<TCrystalWindow> window_;
  RecorderLog log_;
};

TEST_F(CrystalWindowMovie, RecordingAboutXTurnsThreeDegreesAFrame) {
  window_->crystal->drawZoneAxis = true;
  CreateMovie("rotateX");
  ASSERT_TRUE(window_->recording);
  EXPECT_EQ(log_.codec, kMovieCodecMPEG2);
  EXPECT_EQ(log_.path, "/tmp/quarvel-movie.mpg");
  EXPECT_EQ(window_->rotationAxis, kRotXAxis);
  EXPECT_EQ(window_->frameCount, 120);
  EXPECT_FALSE(window_->crystal->drawZoneAxis);  // off while recording
  ASSERT_TRUE(window_->timer);
  EXPECT_EQ(window_->timer->interval(), 10);
  const QImage view = window_->qImage();
  EXPECT_EQ(log_.width, view.width());
  EXPECT_EQ(log_.height, view.height());

  RecordAll();
  // 120 turns and a closing frame in the first frame's orientation.
  ASSERT_EQ(log_.frames, 121);
  for (int k = 0; k < log_.frames; ++k) {
    EXPECT_NEAR(RotationCosine(log_.orientations[k]), std::cos(3.0 * (k + 1) * Pi / 180), 2e-5) << k;
    EXPECT_TRUE(FixesAxis(log_.orientations[k], 1, 0, 0)) << k;
  }
  EXPECT_NEAR(RotationDegrees(log_.orientations.back()), RotationDegrees(log_.orientations.front()), 0.01);
  // Back to idle: encoder flushed once, file closed, zone axis and axis restored.
  EXPECT_EQ(log_.stops, 1);
  EXPECT_TRUE(log_.deleted);
  EXPECT_FALSE(window_->recording);
  EXPECT_EQ(window_->recorder, nullptr);
  EXPECT_EQ(window_->timer, nullptr);
  EXPECT_EQ(window_->rotationAxis, kRotYAxis);
  EXPECT_TRUE(window_->crystal->drawZoneAxis);
  // A late tick does nothing.
  window_->recordNextVideoFrame();
  EXPECT_EQ(log_.frames, 121);
}

// y for 120 frames, then x, then z, then a repeat that turns nothing.
TEST_F(CrystalWindowMovie, RecordingYThenXThenZ) {
  CreateMovie("rotateXYZ");
  ASSERT_TRUE(window_->recording);
  EXPECT_EQ(window_->frameCount, 360);
  EXPECT_EQ(window_->rotationAxis, 4);
  RecordAll();
  ASSERT_EQ(log_.frames, 361);
  const struct {
    int frame;
    double degrees;
    double axis[3];
  } checks[] = {{0, 3, {0, 1, 0}},    {59, 180, {0, 1, 0}}, {119, 0, {0, 1, 0}}, {120, 3, {1, 0, 0}},
                {200, 243, {1, 0, 0}}, {240, 3, {0, 0, 1}}, {359, 0, {1, 0, 0}}};
  for (const auto& c : checks) {
    EXPECT_NEAR(RotationCosine(log_.orientations[c.frame]), std::cos(c.degrees * Pi / 180), 2e-5) << c.frame;
    EXPECT_TRUE(FixesAxis(log_.orientations[c.frame], c.axis[0], c.axis[1], c.axis[2])) << c.frame;
  }
  // The last frame repeats the one before.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(log_.orientations[360](i, j), log_.orientations[359](i, j));
  EXPECT_EQ(window_->rotationAxis, kRotYAxis);
}

TEST_F(CrystalWindowMovie, DialogButtonsChooseTheAxis) {
  const struct {
    const char* button;
    int axis;
    int frames;
    double direction[3];
  } cases[] = {{"rotateY", kRotYAxis, 120, {0, 1, 0}},
               {"rotateZ", kRotZAxis, 120, {0, 0, 1}},
               {"rotate111", kRotDiagonal, 120, {1, 1, 1}},
               {"", kRotYAxis, 120, {0, 1, 0}}};  // nothing checked: y
  for (const auto& c : cases) {
    log_ = RecorderLog{};
    log_.crystal = window_->crystal;
    window_->crystal->disRotMatrix = TMatrix();
    ScriptedMessages().fileAnswers.push_back("/tmp/quarvel-movie.mpg");
    const QString button = QString::fromLatin1(c.button);
    SetCreateMovieDialogRunner([button](QWidget*, QStringList& checked) {
      if (!button.isEmpty()) checked << button;
      return true;
    });
    window_->doCommandCreateMovie();
    ASSERT_TRUE(window_->recording) << c.button;
    EXPECT_EQ(window_->rotationAxis, c.axis) << c.button;
    EXPECT_EQ(window_->frameCount, c.frames) << c.button;
    for (int k = 0; k < 10; ++k) window_->recordNextVideoFrame();
    EXPECT_NEAR(RotationDegrees(log_.orientations[9]), 30, 0.01) << c.button;
    EXPECT_TRUE(FixesAxis(log_.orientations[9], c.direction[0], c.direction[1], c.direction[2])) << c.button;
    window_->stopRecording();
    EXPECT_FALSE(window_->recording);
    EXPECT_EQ(window_->timer, nullptr);
  }
}

// The frame's bytes are blue, green, red, unused; a view that grew or shrank
// since the start is cut or padded to the recording's size.
TEST(MovieFrame, ByteOrderAndSize) {
  QImage view(4, 3, QImage::Format_ARGB32_Premultiplied);
  view.fill(QColor(200, 100, 50));
  const QImage same = MovieFrameImage(view, QSize(4, 3));
  ASSERT_EQ(same.size(), QSize(4, 3));
  EXPECT_EQ(same.bytesPerLine(), 16);
  const uchar* b = same.constBits();
  EXPECT_EQ(b[0], 50);
  EXPECT_EQ(b[1], 100);
  EXPECT_EQ(b[2], 200);
  const QImage larger = MovieFrameImage(view, QSize(6, 5));
  ASSERT_EQ(larger.size(), QSize(6, 5));
  EXPECT_EQ(larger.pixel(3, 2) & 0xffffff, 0xc86432u);
  EXPECT_EQ(larger.pixel(5, 4) & 0xffffff, 0u);
  EXPECT_EQ(MovieFrameImage(view, QSize(2, 2)).size(), QSize(2, 2));
  EXPECT_EQ(MovieFrameImage(QImage(), QSize(2, 2)).pixel(1, 1) & 0xffffff, 0u);
}

TEST_F(CrystalWindowMovie, FramesKeepTheirSizeWhenTheWindowChanges) {
  CreateMovie("rotateZ");
  ASSERT_TRUE(window_->recording);
  const int w = log_.width, h = log_.height;
  window_->resize(420, 330);
  // The recording's own timer may tick while the resize is handled on a busy
  // machine: count only the frames recorded by hand after it.
  QCoreApplication::processEvents();
  const int before = log_.frames;
  for (int k = 0; k < 3; ++k) window_->recordNextVideoFrame();
  EXPECT_EQ(log_.frames - before, 3);  // each read w x h x 4 bytes without overrun
  EXPECT_EQ(log_.width, w);
  EXPECT_EQ(log_.height, h);
  window_->stopRecording();
}

// A window that goes mid-recording still finishes its file.
TEST_F(CrystalWindowMovie, ClosingMidRecordingFinishesTheFile) {
  CreateMovie("rotateX");
  ASSERT_TRUE(window_->recording);
  for (int k = 0; k < 5; ++k) window_->recordNextVideoFrame();
  delete window_.data();
  EXPECT_EQ(log_.frames, 5);
  EXPECT_EQ(log_.stops, 1);
  EXPECT_TRUE(log_.deleted);
}

TEST_F(CrystalWindowMovie, InputIsHeldOffWhileRecording) {
  CreateMovie("rotateX");
  ASSERT_TRUE(window_->recording);
  const TMatrix before = window_->crystal->disRotMatrix;
  const float scale = window_->crystal->scale;
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  window_->keyPressEvent(&right);
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  window_->wheelEvent(&wheel);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 60), QPointF(60, 60), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  window_->mousePressEvent(&press);
  QMouseEvent move(QEvent::MouseMove, QPointF(90, 80), QPointF(90, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  window_->mouseMoveEvent(&move);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(window_->crystal->disRotMatrix(i, j), before(i, j));
  EXPECT_FLOAT_EQ(window_->crystal->scale, scale);
  window_->stopRecording();
}

TEST_F(CrystalWindowMovie, FailuresLeaveTheWindowAsItWas) {
  window_->crystal->drawZoneAxis = true;
  // The encoder cannot be made: the message names the cause; the zone axis comes back.
  SetMovieRecorderMaker([](const QString&, int) -> std::unique_ptr<TMovieFrameSink> {
    throw std::runtime_error("Could not open /nowhere/x.mpg");
  });
  CreateMovie("rotateX");
  EXPECT_FALSE(window_->recording);
  EXPECT_EQ(window_->timer, nullptr);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Failed to initialize video export:\nCould not open /nowhere/x.mpg");
  EXPECT_TRUE(window_->crystal->drawZoneAxis);
  EXPECT_EQ(window_->rotationAxis, kRotYAxis);

  // No encoder installed at all: the same message, with the reason, before
  // the file is asked for.
  SetMovieRecorderMaker(nullptr);
  const size_t asked = ScriptedMessages().texts(TUserMessageKind::SaveFile).size();
  CreateMovie("rotateX");
  EXPECT_FALSE(window_->recording);
  ASSERT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_TRUE(ScriptedMessages().messages()[1].startsWith("Failed to initialize video export:\n"));
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::SaveFile).size(), asked);
  ScriptedMessages().fileAnswers.clear();

  // The encoder refuses to start (it reports itself): the recorder is deleted.
  SetMovieRecorderMaker([this](const QString&, int) { return std::make_unique<FakeRecorder>(log_); });
  log_.startResult = false;
  CreateMovie("rotateX");
  EXPECT_EQ(log_.starts, 1);
  EXPECT_TRUE(log_.deleted);
  EXPECT_FALSE(window_->recording);
  EXPECT_EQ(window_->recorder, nullptr);
  EXPECT_EQ(ScriptedMessages().messages().size(), 2u);
  EXPECT_TRUE(window_->crystal->drawZoneAxis);
}

TEST_F(CrystalWindowMovie, WithoutAnEncoderItSaysSoBeforeAskingAnything) {
  window_->crystal->drawZoneAxis = true;
  SetMovieRecorderMaker(nullptr);
  int dialogs = 0;
  SetCreateMovieDialogRunner([&dialogs](QWidget*, QStringList& checked) {
    ++dialogs;
    checked << "rotateX";
    return true;
  });
  ScriptedMessages().fileAnswers.push_back("/tmp/quarvel-movie.mpg");
  window_->doCommandCreateMovie();
  ASSERT_EQ(ScriptedMessages().captured.size(), 1u) << "one message, no file question";
  EXPECT_EQ(ScriptedMessages().messages().front(),
            "Failed to initialize video export:\nNo movie encoder is installed.");
  EXPECT_EQ(ScriptedMessages().fileAnswers.size(), 1u) << "the file was not asked for";
  EXPECT_EQ(dialogs, 0) << "the axis was not asked for";
  EXPECT_FALSE(window_->recording);
  EXPECT_EQ(window_->timer, nullptr);
  EXPECT_TRUE(window_->crystal->drawZoneAxis);
  EXPECT_EQ(window_->rotationAxis, kRotYAxis);
}

TEST_F(CrystalWindowMovie, CancelOrBackWindowChangesNothing) {
  window_->crystal->drawZoneAxis = true;
  // Save dialog cancelled.
  SetCreateMovieDialogRunner([](QWidget*, QStringList&) { return true; });
  window_->doCommandCreateMovie();
  // Movie dialog cancelled.
  CreateMovie("");
  // Not the front window.
  MakeFrontWindow(nullptr);
  CreateMovie("rotateX");
  EXPECT_EQ(log_.starts, 0);
  EXPECT_FALSE(window_->recording);
  EXPECT_TRUE(window_->crystal->drawZoneAxis);
  EXPECT_EQ(window_->rotationAxis, kRotYAxis);
  // The back window never asked for its file.
  EXPECT_TRUE(ScriptedMessages().fileAnswers.size() == 1);
  // Stopping when idle leaves the zone axis alone.
  window_->stopRecording();
  EXPECT_TRUE(window_->crystal->drawZoneAxis);
}

// One degree about the axis each tick of gAnimationFrameTime: 50 degrees a second at 20 ms.
TEST_F(CrystalWindowMovie, AnimationTurnsOneDegreeATick) {
  window_->startAnimating(kRotZAxis);
  ASSERT_TRUE(window_->animating);
  ASSERT_TRUE(window_->timer);
  EXPECT_EQ(window_->timer->interval(), 20);
  EXPECT_DOUBLE_EQ(1000.0 / window_->timer->interval() * 1.0, 50.0);
  for (int k = 0; k < 25; ++k) window_->animate();
  EXPECT_NEAR(RotationDegrees(window_->crystal->disRotMatrix), 25, 0.01);
  EXPECT_TRUE(FixesAxis(window_->crystal->disRotMatrix, 0, 0, 1));
  // A recording cannot start its own timer under the animation's: the
  // animation gives way and the recording runs alone.
  CreateMovie("rotateX");
  EXPECT_FALSE(window_->animating);
  ASSERT_TRUE(window_->recording);
  QPointer<QTimer> recordingTimer = window_->timer;
  window_->startAnimating(kRotXAxis);  // refused while recording
  EXPECT_FALSE(window_->animating);
  window_->stopAnimating();            // leaves the recording's timer alone
  EXPECT_EQ(window_->timer, recordingTimer.data());
  window_->stopRecording();
  window_->startAnimating(kRotYAxis);
  window_->stopAnimating();
  EXPECT_FALSE(window_->animating);
  EXPECT_EQ(window_->timer, nullptr);
  EXPECT_EQ(window_->rotationAxis, kRotYAxis);
}

// The timer drives the whole recording by itself.
TEST_F(CrystalWindowMovie, TimerRecordsTheWholeMovie) {
  CreateMovie("rotateY");
  ASSERT_TRUE(window_->recording);
  QElapsedTimer clock;
  clock.start();
  while (window_->recording && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(window_->recording);
  EXPECT_EQ(log_.frames, 121);
}

// The crystal's own movie in its window: frames of the window's view, the
// frame number in the status line, a blank one at the end, a full turn.
TEST_F(CrystalWindowMovie, CrystalMovieRecordsTheWindowsView) {
  window_->show();
  QCoreApplication::processEvents();
  const QImage view = window_->qImage();
  const TMatrix start = window_->crystal->disRotMatrix;
  std::vector<QString> status;
  QStatusBar* bar = window_->statusBar();
  QObject::connect(bar, &QStatusBar::messageChanged, bar, [&](const QString& text) { status.push_back(text); });
  window_->crystal->CreateMovie("/tmp/quarvel-crystal.mpg", kRotZAxis, 12);
  ASSERT_EQ(log_.frames, 12);
  EXPECT_EQ(log_.width, view.width());
  EXPECT_EQ(log_.height, view.height());
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(RotationCosine(log_.orientations[k]), std::cos(-30.0 * (k + 1) * Pi / 180), 2e-5) << k;
    EXPECT_TRUE(FixesAxis(log_.orientations[k], 0, 0, 1)) << k;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(window_->crystal->disRotMatrix(i, j), start(i, j), 1e-4);
  EXPECT_NE(std::find(status.begin(), status.end(), "Info: Frame #1"), status.end());
  EXPECT_NE(std::find(status.begin(), status.end(), "Info: Frame #12"), status.end());
  EXPECT_EQ(bar->currentMessage(), "Info:  ");
  EXPECT_EQ(log_.stops, 1);
  EXPECT_TRUE(log_.deleted);
  EXPECT_FALSE(TCrystal::renderingVideo_);
  // The timer-driven recording of the window is not involved.
  EXPECT_FALSE(window_->recording);
  EXPECT_EQ(window_->timer, nullptr);
}

TEST_F(CrystalWindowMovie, MovieUpdateShowsTheFrameNumber) {
  window_->doMovieUpdate(2);
  EXPECT_EQ(window_->statusBar()->currentMessage(), "Info: Frame #3");
}

// The crystal's drawing asks the window for its colour; a custom one comes with it.
TEST_F(CrystalWindowMovie, WindowColourReachesTheCrystal) {
  window_->setWindowColor(kWindowColorWhite);
  RGBColorF custom{1, 2, 3};
  EXPECT_EQ(window_->GetWindowColor(&custom), kWindowColorWhite);
  EXPECT_EQ(custom, (RGBColorF{1, 2, 3}));
  window_->backgroundColor = RGBColorF{65535, 32768, 0};
  window_->setWindowColor(kWindowColorCustom);
  EXPECT_EQ(window_->GetWindowColor(&custom), kWindowColorCustom);
  EXPECT_EQ(custom, (RGBColorF{65535, 32768, 0}));
  EXPECT_EQ(window_->GetWindowColor(nullptr), kWindowColorCustom);
}

}  // namespace

// The animation repaints its window every tick; a window the user works in
// meanwhile keeps the keyboard and stays the front window.
TEST_F(CrystalWindowMovie, AnimationBehindLeavesTheActiveWindowAlone) {
  QPointer<TWindow> other = new TWindow();
  window_->show();
  other->show();
  other->activateWindow();
  for (int i = 0; i < 20 && !other->isActiveWindow(); ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(other->isActiveWindow()) << "the platform activates windows";
  ASSERT_EQ(gFrontWindow, other.data());

  window_->startAnimating(kRotZAxis);
  QElapsedTimer clock;
  clock.start();
  while (RotationDegrees(window_->crystal->disRotMatrix) < 3.5 && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  window_->stopAnimating();
  EXPECT_GE(RotationDegrees(window_->crystal->disRotMatrix), 3.5) << "the timer ticked";
  window_->update();
  QCoreApplication::processEvents();
  EXPECT_TRUE(other->isActiveWindow());
  EXPECT_FALSE(window_->isActiveWindow());
  EXPECT_EQ(QApplication::activeWindow(), other.data());
  EXPECT_EQ(gFrontWindow, other.data());
  delete other.data();
}

// Recording a stack's slices from an image window through a fake recorder and
// a fake stack: one frame per slice in order, the log lines, the start size
// kept through a resize (the recorder reads exactly that many bytes, so ASan
// sees any over-read), nothing made for a section or a plain image, failures
// reported, the timer stopped, and closing the window finishing the file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/FourCC.h"
#include "core/MovieRecorder.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/TImageWindow.h"
#include "tests/common/TestSupport.h"

namespace {

constexpr int kSliceW = 130;
constexpr int kSliceH = 60;

// A stack (or a 3D image's sections) of n slices; slice i is bright left of
// column (i + 1) W / (n + 1) and dark right of it, so a frame tells its slice.
class FakeStack : public TImageVolumeOwner {
 public:
  std::vector<TImage*> slices;
  int current = 0;
  unsigned kind;
  int* deletions;

  FakeStack(int n, unsigned k, int* deleted) : kind(k), deletions(deleted) {
    for (int i = 0; i < n; ++i) {
      std::vector<float> pixels(size_t(kSliceW) * kSliceH);
      const int edge = (i + 1) * kSliceW / (n + 1);
      for (int y = 0; y < kSliceH; ++y)
        for (int x = 0; x < kSliceW; ++x) pixels[size_t(y) * kSliceW + x] = x < edge ? 1.0f : 0.0f;
      auto* slice = new TImage(kSliceW, kSliceH, pixels.data(), 90.0f, kFloatData);
      slice->volumeOwner = this;
      slice->modified = false;
      slices.push_back(slice);
    }
  }
  unsigned ImageKind() const override { return kind; }
  int Depth() const override { return int(slices.size()); }
  float ZStep() const override { return 1.0f; }
  int CurrentPosition() const override { return current; }
  void ShowPosition(int index) override {
    index = std::clamp(index, 0, Depth() - 1);
    QWidget* window = slices[current]->window;
    if (index != current) slices[current]->window = nullptr;
    current = index;
    slices[current]->window = window;
    if (window) slices[current]->Display(nullptr, nullptr);  // hands it to the window
  }
  void DeleteAll() override {
    ++*deletions;
    for (TImage* s : slices) delete s;
    slices.clear();
    delete this;
  }
};

struct RecorderLog {
  int made = 0;
  int started = 0;
  int stopped = 0;
  int closed = 0;
  QSize size;
  std::vector<QImage> frames;
  std::vector<int> shownSlice;  // the stack position at each frame
  FakeStack* stack = nullptr;
};

// Like the real recorder it creates its file at once.
class FakeRecorder : public TMovieFrameSink {
 public:
  FakeRecorder(RecorderLog& l, const QString& path, bool starts) : log(l), start(starts) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
  }
  ~FakeRecorder() override { ++log.closed; }
  bool startVideoEncoding(int, int w, int h, int, unsigned) override {
    ++log.started;
    log.size = QSize(w, h);
    return start;
  }
  void nextFrame(void* pixels) override {
    // Reads exactly the started size, as the encoder does.
    QImage frame(log.size, QImage::Format_RGB32);
    std::memcpy(frame.bits(), pixels, size_t(log.size.width()) * log.size.height() * 4);
    log.frames.push_back(frame);
    log.shownSlice.push_back(log.stack ? log.stack->CurrentPosition() : -1);
  }
  void stopVideoEncoding() override { ++log.stopped; }

 private:
  RecorderLog& log;
  bool start;
};

// The share of bright pixels along a frame's middle row.
double BrightShare(const QImage& frame) {
  const int y = frame.height() / 2;
  int bright = 0;
  for (int x = 0; x < frame.width(); ++x) bright += qGray(frame.pixel(x, y)) > 128;
  return double(bright) / frame.width();
}

class ImageWindowMovieTest : public ::testing::Test {
 protected:
  RecorderLog log;
  QTemporaryDir folder;
  QString path;
  int deletions = 0;
  bool encoderStarts = true;
  FakeStack* stack = nullptr;
  TImageWindow* w = nullptr;

  void SetUp() override {
    path = folder.filePath("slices.mpg");
    SetMovieRecorderMaker([this](const QString& p, int codec) {
      EXPECT_EQ(codec, 2);  // MPEG-2 video
      ++log.made;
      return std::make_unique<FakeRecorder>(log, p, encoderStarts);
    });
  }
  void TearDown() override {
    delete w;
    SetMovieRecorderMaker(nullptr);
  }
  void OpenStack(int n, unsigned kind = FourCC("stkI")) {
    stack = new FakeStack(n, kind, &deletions);
    log.stack = stack;
    w = new TImageWindow(stack->slices[0]);
    w->ResizeClient(2 * kSliceW, 2 * kSliceH);
    QApplication::processEvents();
  }
  // The frame timer's ticks, without waiting for them.
  // A frame by hand. The window's own timer is held first: on a loaded machine
  // a frame can outlast its interval, and a tick let in while the frame draws
  // would step the stack under the test's feet.
  void Tick() {
    if (w->recordTimer) w->recordTimer->stop();
    w->recordNextVideoFrame();
  }
  void RunTicks(int most = 1000) {
    for (int guard = 0; w->isRecording && guard < most; ++guard) Tick();
  }
  static QString ExpectedLog(int frames) {
    QString text = "Starting video recorder\n";
    for (int i = 0; i < frames; ++i) text += QString("Recording frame # %1\n").arg(i);
    return text + "Reached the number of frames to record\nStopping\n";
  }
};

TEST_F(ImageWindowMovieTest, TwelveSlicesGiveTwelveFramesInOrder) {
  OpenStack(12);
  w->startRecording(path);
  ASSERT_TRUE(w->isRecording);
  EXPECT_EQ(w->framesToRecord, 12);
  ASSERT_NE(w->recordTimer, nullptr);
  EXPECT_TRUE(w->recordTimer->isActive());
  EXPECT_EQ(w->recordTimer->interval(), 100);
  // The real timer drives it: 12 ticks of 100 ms.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !w->isRecording; }, 10000));

  EXPECT_EQ(ScriptedMessages().log, ExpectedLog(12));
  ASSERT_EQ(log.frames.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(log.shownSlice[i], i);
    EXPECT_EQ(log.frames[i].size(), log.size);
    // Slice i is bright over (i + 1) / 13 of its width.
    EXPECT_NEAR(BrightShare(log.frames[i]), (i + 1) / 13.0, 0.03) << i;
  }
  EXPECT_EQ(log.started, 1);
  EXPECT_EQ(log.stopped, 1);
  EXPECT_EQ(log.closed, 1);
  EXPECT_EQ(w->movieRecorder, nullptr);
  EXPECT_EQ(w->recordTimer, nullptr);
  EXPECT_EQ(w->image, stack->slices[11]) << "the window shows the last slice";
  EXPECT_TRUE(QFile::exists(path));
}

TEST_F(ImageWindowMovieTest, FramesKeepTheStartSizeThroughResizes) {
  OpenStack(12);
  w->ResizeClient(261, 121);  // odd: frames are even-sized
  QApplication::processEvents();
  w->startRecording(path);
  ASSERT_TRUE(w->isRecording);
  EXPECT_EQ(log.size, QSize(260, 120));
  for (int i = 0; i < 4; ++i) Tick();
  w->ResizeClient(120, 50);  // smaller: a full frame would over-read
  QApplication::processEvents();
  for (int i = 0; i < 4; ++i) Tick();
  w->ResizeClient(400, 300);  // larger
  QApplication::processEvents();
  RunTicks();
  ASSERT_EQ(log.frames.size(), 12u);
  for (const QImage& f : log.frames) EXPECT_EQ(f.size(), QSize(260, 120));
  EXPECT_EQ(ScriptedMessages().log, ExpectedLog(12));
}

TEST_F(ImageWindowMovieTest, OddWidthRecordsEvenFrames) {
  OpenStack(3);
  w->ResizeClient(501, 301);
  QApplication::processEvents();
  if (w->ClientSize().width() != 501) GTEST_SKIP() << "the platform did not give the client 501 pixels";
  w->startRecording(path);
  EXPECT_EQ(log.size, QSize(500, 300));
  RunTicks();
  EXPECT_EQ(log.frames.size(), 3u);
}

TEST_F(ImageWindowMovieTest, SectionsAndPlainImagesRecordNothingAndLeaveNoFile) {
  OpenStack(7, FourCC("sect"));
  w->startRecording(path);
  EXPECT_EQ(w->framesToRecord, 7) << "a section counts its volume's sections";
  EXPECT_FALSE(w->isRecording);
  EXPECT_EQ(log.made, 0);
  EXPECT_EQ(w->recordTimer, nullptr);
  EXPECT_FALSE(QFile::exists(path));
  delete w;
  w = nullptr;
  EXPECT_EQ(deletions, 1);

  std::vector<float> pixels(16 * 16, 1.0f);
  w = new TImageWindow(new TImage(16, 16, pixels.data(), 90.0f, kFloatData));
  w->startRecording(path);
  EXPECT_FALSE(w->isRecording);
  EXPECT_EQ(log.made, 0);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(ScriptedMessages().log.isEmpty());
}

TEST_F(ImageWindowMovieTest, RecorderThatCannotBeMadeIsReported) {
  SetMovieRecorderMaker([](const QString&, int) -> std::unique_ptr<TMovieFrameSink> {
    throw std::runtime_error("No room on the disk.");
  });
  OpenStack(4);
  w->startRecording(path);
  EXPECT_FALSE(w->isRecording);
  EXPECT_EQ(w->recordTimer, nullptr);
  const auto shown = ScriptedMessages().messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Failed to initialize video export:\nNo room on the disk.");
}

TEST_F(ImageWindowMovieTest, EncoderThatDoesNotStartIsReportedAndReleased) {
  encoderStarts = false;
  OpenStack(4);
  w->startRecording(path);
  EXPECT_FALSE(w->isRecording);
  EXPECT_EQ(w->movieRecorder, nullptr);
  EXPECT_EQ(log.closed, 1);
  EXPECT_EQ(w->recordTimer, nullptr);
  const auto shown = ScriptedMessages().messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Failed to start the movie recorder\n");
  Tick();
  EXPECT_TRUE(log.frames.empty());
}

TEST_F(ImageWindowMovieTest, StoppingEarlyEndsTheFileAndStopsTheTimer) {
  OpenStack(12);
  w->startRecording(path);
  for (int i = 0; i < 3; ++i) Tick();
  w->stopRecording();
  EXPECT_FALSE(w->isRecording);
  EXPECT_EQ(log.stopped, 1);
  EXPECT_EQ(log.closed, 1);
  EXPECT_EQ(w->recordTimer, nullptr);
  EXPECT_TRUE(ScriptedMessages().log.endsWith("Recording frame # 2\nStopping\n"));
  Tick();
  w->stopRecording();
  EXPECT_EQ(log.frames.size(), 3u);
  EXPECT_EQ(log.stopped, 1);
  // A second recording starts afresh.
  w->startRecording(path);
  EXPECT_TRUE(w->isRecording);
  RunTicks();
  EXPECT_EQ(log.frames.size(), 15u);
  EXPECT_EQ(log.shownSlice.back(), 11);
}

TEST_F(ImageWindowMovieTest, AWindowNoLongerShowingTheStackFinishesTheFile) {
  OpenStack(12);
  w->startRecording(path);
  for (int i = 0; i < 3; ++i) Tick();
  // A received image of another width replaces the slice, and the stack goes.
  std::vector<float> pixels(40 * 40, 2.0f);
  TImage received(40, 40, pixels.data(), 90.0f, kFloatData);
  w->AddMessage(FourCC("Lfft"));
  TMessage message(FourCC("Lfft"), &received);
  w->ListenToMessage(message);
  ASSERT_EQ(deletions, 1);
  log.stack = nullptr;
  Tick();
  EXPECT_FALSE(w->isRecording);
  EXPECT_EQ(log.stopped, 1);
  EXPECT_EQ(log.closed, 1) << "the file is finished";
  EXPECT_EQ(w->recordTimer, nullptr);
  EXPECT_EQ(log.frames.size(), 3u);
  EXPECT_TRUE(ScriptedMessages().log.endsWith("Recording frame # 2\nStopping\n"));
}

TEST_F(ImageWindowMovieTest, ClosingTheWindowFinishesTheFileAndDeletesTheStackOnce) {
  OpenStack(12);
  w->startRecording(path);
  for (int i = 0; i < 2; ++i) Tick();
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  w = nullptr;  // deleted on close
  EXPECT_EQ(log.closed, 1);
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(log.frames.size(), 2u);
}

}  // namespace

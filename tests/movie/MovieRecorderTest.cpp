// The movie recorder against what ffprobe and ffmpeg read back: stream kind,
// size, rate, frame count, colours, the end code, the file naming rule, and
// what a failed start or a failing device leaves behind.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <memory>
#include <random>

#include <QMainWindow>
#include <vector>

#include "image/TImage.h"
#include "movie/Exceptions.h"
#include "movie/TMovieRecorder.h"
#include "tests/common/TestSupport.h"
#include "tests/movie/MovieTestSupport.h"

using namespace movietest;

namespace {

// Records `frames` synthetic pictures of width x height into `path`.
void Record(const QString& path, int width, int height, int frames, int rate = 60, int format = 0x1908,
            unsigned type = 0x1401) {
  // A failed ASSERT in here returns from Record alone; the calling test goes on with whatever file
  // there is. The recorder goes out of scope when Record returns, so callers read a finished file.
  TMovieRecorder recorder(path);
  ASSERT_TRUE(recorder.startVideoEncoding(rate, width, height, format, type));
  for (int i = 0; i < frames; ++i) {
    // The picture lives for one turn of the loop, so the recorder has to be done with its pixels
    // when nextFrame returns.
    QImage frame = SyntheticFrame(width, height, i);
    recorder.nextFrame(frame.bits());
  }
  recorder.stopVideoEncoding();
}

// A device that takes `limit` bytes and fails every write after them.
class FailingDevice : public QIODevice {
 public:
  // The device opens itself, since the recorder is handed a ready device and not a file name.
  explicit FailingDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }
  qint64 written = 0;
  int failures = 0;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 size) override {
    // A write that would cross the limit is refused whole and not counted. With a limit of 10240
    // and 10000 taken, 500 more bytes return -1 and leave `written` at 10000; 200 bytes would
    // still fit.
    if (written + size > limit_) {
      ++failures;
      return -1;
    }
    written += size;
    return size;
  }

 private:
  qint64 limit_;
};

// gtest builds a new fixture for each test, so each one has an empty folder of its own, which goes
// away with the fixture.
class MovieRecorder : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString File(const QString& name) const { return dir.filePath(name); }
};

TEST_F(MovieRecorder, MPEG2StreamOf121FramesAt25PerSecond) {
  const QString path = File("spin.mpg");
  Record(path, 640, 480, 121);
  const auto probe = Probe(path);
  EXPECT_EQ(probe.value("codec_name"), "mpeg2video");
  EXPECT_EQ(probe.value("width"), "640");
  EXPECT_EQ(probe.value("height"), "480");
  EXPECT_EQ(probe.value("pix_fmt"), "yuv420p");
  // Record asks for 60 frames a second by default, yet the stream has 25: the rate argument has no
  // effect.
  EXPECT_EQ(probe.value("r_frame_rate"), "25/1");
  // ffprobe counts these by decoding. The full 121 are there because stopVideoEncoding flushes the
  // frames the encoder still held back.
  EXPECT_EQ(probe.value("nb_read_frames"), "121");
  const QByteArray bytes = ReadAll(path);
  EXPECT_TRUE(bytes.endsWith(EndCode()));
  // A raw elementary stream: it starts with the sequence header.
  EXPECT_TRUE(bytes.startsWith(QByteArray("\x00\x00\x01\xb3", 4)));
}

TEST_F(MovieRecorder, PureRedDecodesAsRed) {
  const QString path = File("red.mpg");
  {
    TMovieRecorder recorder(path);
    ASSERT_TRUE(recorder.startVideoEncoding(60, 64, 48, 0x1908, 0x1401));
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha. A recorder that
    // took the first byte for red would give a blue movie here.
    QImage red(64, 48, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    for (int i = 0; i < 5; ++i) recorder.nextFrame(red.bits());
    recorder.stopVideoEncoding();
  }
  const QByteArray rgb = DecodeRGB(path);
  // 5 frames of 64 x 48 x 3 bytes are 46080 bytes. The check is fatal since the offsets below
  // index into this array.
  ASSERT_EQ(rgb.size(), 5 * 64 * 48 * 3);
  // The first pixel, the centre of the first frame at (24 * 64 + 32) * 3 = 4704, and the last
  // pixel of the last frame.
  for (qsizetype at : {qsizetype(0), qsizetype((24 * 64 + 32) * 3), rgb.size() - 3}) {
    // The cast matters where char is signed: a full red of 255 would read as -1. The margin of 3
    // allows for rounding in the colour conversion and the lossy coding.
    EXPECT_NEAR(quint8(rgb[at]), 255, 3) << at;
    EXPECT_NEAR(quint8(rgb[at + 1]), 0, 3) << at;
    EXPECT_NEAR(quint8(rgb[at + 2]), 0, 3) << at;
  }
}

TEST_F(MovieRecorder, OddSidesLoseTheirLastColumnAndRow) {
  const QString path = File("odd.mpg");
  // yuv420p keeps one colour sample for every 2 x 2 pixels, so the coded sides are made even: 641
  // becomes 640 and 481 becomes 480.
  Record(path, 641, 481, 3);
  const auto probe = Probe(path);
  EXPECT_EQ(probe.value("width"), "640");
  EXPECT_EQ(probe.value("height"), "480");
  EXPECT_EQ(probe.value("nb_read_frames"), "3");
}

TEST_F(MovieRecorder, RateAndLayoutArgumentsAreNotRead) {
  Record(File("a.mpg"), 96, 64, 12, 60, 0x1908, 0x1401);
  // The same pictures with zeros for rate, format and type: the start must succeed and the bytes
  // must not change.
  Record(File("b.mpg"), 96, 64, 12, 0, 0, 0);
  const QByteArray a = ReadAll(File("a.mpg"));
  // ReadAll gives an empty array for a file it cannot open, so without this check two missing
  // files would compare equal.
  EXPECT_GT(a.size(), 100);
  EXPECT_EQ(a, ReadAll(File("b.mpg")));
}

TEST_F(MovieRecorder, OnlyBlueGreenAndRedMatter) {
  // A fixed seed gives the same noise in each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto record = [&](const QString& path, bool noise) {
    TMovieRecorder recorder(path);
    ASSERT_TRUE(recorder.startVideoEncoding(60, 32, 32, 0x1908, 0x1401));
    for (int i = 0; i < 4; ++i) {
      QImage frame = SyntheticFrame(32, 32, i);
      auto* bytes = frame.bits();
      // The fourth byte of each pixel is the one that must not matter. One running index covers
      // the picture because rows of 32-bit pixels have no padding: 32 * 32 * 4 = 4096 bytes.
      for (int p = 0; p < 32 * 32; ++p) bytes[4 * p + 3] = noise ? quint8(random()) : 0xff;
      recorder.nextFrame(bytes);
    }
    recorder.stopVideoEncoding();
  };
  record(File("plain.mpg"), false);
  record(File("noise.mpg"), true);
  EXPECT_EQ(ReadAll(File("plain.mpg")), ReadAll(File("noise.mpg")));
}

TEST_F(MovieRecorder, WithoutFramesOnlyTheEndCode) {
  {
    TMovieRecorder started(File("started.mpg"));
    ASSERT_TRUE(started.startVideoEncoding(60, 64, 48, 0x1908, 0x1401));
    // A null picture is skipped: it adds no frame and raises no message.
    started.nextFrame(nullptr);
    started.stopVideoEncoding();
    TMovieRecorder idle(File("idle.mpg"));
    // Frames before a start go nowhere.
    QImage frame = SyntheticFrame(64, 48, 0);
    idle.nextFrame(frame.bits());
  }
  // Read after the block, because the idle recorder writes its end code when it is destroyed.
  EXPECT_EQ(ReadAll(File("started.mpg")), EndCode());
  EXPECT_EQ(ReadAll(File("idle.mpg")), EndCode());
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST_F(MovieRecorder, UnflushedFramesAreLostButTheFileEnds) {
  {
    TMovieRecorder recorder(File("cut.mpg"));
    ASSERT_TRUE(recorder.startVideoEncoding(60, 64, 48, 0x1908, 0x1401));
    // There is no stopVideoEncoding after this loop. The destructor closes the file with the end
    // code but drops the frames still inside the encoder.
    for (int i = 0; i < 6; ++i) {
      QImage frame = SyntheticFrame(64, 48, i);
      recorder.nextFrame(frame.bits());
    }
  }
  const QByteArray bytes = ReadAll(File("cut.mpg"));
  EXPECT_TRUE(bytes.endsWith(EndCode()));
  const int frames = Probe(File("cut.mpg")).value("nb_read_frames").toInt();
  // How many frames the encoder holds back is its own affair, so the test asks for a range, 1 to
  // 5, and not for a number.
  EXPECT_GE(frames, 1);
  EXPECT_LT(frames, 6);
}

// A bare name gets .mpg added and stays relative. A name with an ending is made absolute, and what
// follows its last dot is replaced: clip.tar.gz becomes clip.tar.mpg. So movie.mpg keeps its name
// but gains the path.
TEST(MoviePath, SuffixRule) {
  const struct {
    const char* given;
    QString expected;
  } cases[] = {
      {"movie", "movie.mpg"},
      {"dir/movie.avi", QDir("dir").absolutePath() + "/movie.mpg"},
      {"clip.tar.gz", QDir::current().absolutePath() + "/clip.tar.mpg"},
      {"movie.mpg", QDir::current().absolutePath() + "/movie.mpg"},
      {"/tmp/a/b.mov", "/tmp/a/b.mpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(TMovieRecorder::MoviePath(c.given), c.expected) << c.given;
}

TEST_F(MovieRecorder, ConstructorsNameTheFile) {
  {
    // The constructors that take a codec put the name through the suffix rule; the one with the
    // name alone, used for kept.avi below, leaves it as it is.
    TMovieRecorder named(File("Film ä.avi"), AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(named.fileName(), File("Film ä.mpg"));
    const QByteArray utf8 = File("Über.mov").toUtf8();
    TMovieRecorder fromUtf8(utf8.constData(), AV_CODEC_ID_MPEG2VIDEO);
    EXPECT_EQ(fromUtf8.fileName(), File("Über.mpg"));
    TMovieRecorder unchanged(File("kept.avi"));
    EXPECT_EQ(unchanged.fileName(), File("kept.avi"));
    ASSERT_TRUE(named.startVideoEncoding(60, 32, 32, 0x1908, 0x1401));
    QImage frame = SyntheticFrame(32, 32, 0);
    named.nextFrame(frame.bits());
    named.stopVideoEncoding();
  }
  EXPECT_EQ(Probe(File("Film ä.mpg")).value("nb_read_frames"), "1");
  // This recorder and the next were never started, so their files hold the end code and nothing
  // else.
  EXPECT_EQ(ReadAll(File("Über.mpg")), EndCode());
  EXPECT_EQ(ReadAll(File("kept.avi")), EndCode());
}

TEST_F(MovieRecorder, ConstructionFailuresThrow) {
  try {
    TMovieRecorder recorder(File("no/such/folder/x.mpg"), AV_CODEC_ID_MPEG2VIDEO);
    // FAIL records the failure and returns from the test; it throws nothing, so the catch below
    // cannot swallow it.
    FAIL() << "no exception";
  } catch (const tgt::Exception& e) {
    EXPECT_STREQ(e.what(), "Could not open the movie file");
  }
  try {
    TMovieRecorder recorder(File("x.mpg"), AV_CODEC_ID_NONE);
    FAIL() << "no exception";
  } catch (const tgt::Exception& e) {
    EXPECT_STREQ(e.what(), "Codec not found");
  }
  // The codec is looked up before the file is made, so a failed construction leaves no empty movie
  // behind.
  EXPECT_FALSE(QFileInfo::exists(File("x.mpg")));
}

TEST_F(MovieRecorder, FailedStartKeepsTheOldMovie) {
  const QString path = File("old.mpg");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old movie");
  }
  {
    TMovieRecorder recorder(path);
    // A size of 0 x 0 makes the start fail. The frame and the stop after it must then do nothing.
    EXPECT_FALSE(recorder.startVideoEncoding(60, 0, 0, 0x1908, 0x1401));
    QImage frame = SyntheticFrame(8, 8, 0);
    recorder.nextFrame(frame.bits());
    recorder.stopVideoEncoding();
  }
  // A recorder that was never started leaves an end code in its file; one whose start failed
  // leaves the earlier contents alone.
  EXPECT_EQ(ReadAll(path), "the old movie");
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Could not open codec");
  // Nothing is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.mpg"});
}

TEST_F(MovieRecorder, AFailingDeviceEndsTheRecordingWithOneMessage) {
  auto owned = std::make_unique<FailingDevice>(10 * 1024);
  // The recorder takes over the device, so this plain pointer is fetched before the move. It stays
  // good as long as `recorder` lives, here to the end of the test.
  FailingDevice* device = owned.get();
  TMovieRecorder recorder(std::move(owned), AV_CODEC_ID_MPEG2VIDEO);
  ASSERT_TRUE(recorder.startVideoEncoding(60, 320, 240, 0x1908, 0x1401));
  std::mt19937 random(3);
  int handed = 0;
  for (; handed < 60; ++handed) {
    // Noise does not compress: the limit comes within a few frames.
    QImage frame(320, 240, QImage::Format_RGB32);
    for (int p = 0; p < 320 * 240; ++p) reinterpret_cast<quint32*>(frame.bits())[p] = random();
    recorder.nextFrame(frame.bits());
    // Leaving early keeps `handed` below 60; a recorder that never noticed the failure would run
    // the loop out and end at 60.
    if (recorder.failed()) break;
  }
  EXPECT_TRUE(recorder.failed());
  EXPECT_LT(handed, 60);
  // Taken before the last calls: the count may not grow, which shows that a failed recorder no
  // longer touches the device, not even to flush.
  const int failures = device->failures;
  // Later frames and the flush write nothing more.
  QImage frame = SyntheticFrame(320, 240, 0);
  recorder.nextFrame(frame.bits());
  recorder.stopVideoEncoding();
  EXPECT_EQ(device->failures, failures);
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Could not write the movie file");
}

TEST_F(MovieRecorder, SetupSetsTheBitRate) {
  TMovieRecorder recorder(File("rate.mpg"));
  EXPECT_EQ(recorder.bitRate(), 16000000);
  recorder.setup(3, 2000000);
  EXPECT_EQ(recorder.bitRate(), 2000000);
}

TEST_F(MovieRecorder, WindowsAndImagesStartWithTheirFirstPicture) {
  QMainWindow window;
  window.resize(201, 151);
  {
    TMovieRecorder recorder(File("window.mpg"));
    // No startVideoEncoding is needed: the first picture starts the recording and fixes its size,
    // 201 x 151 cut to 200 x 150.
    EXPECT_TRUE(recorder.AddWindowToMovie(&window));
    // A window grown since the start is cut to the first size.
    window.resize(260, 190);
    EXPECT_TRUE(recorder.AddWindowToMovie(&window));
    recorder.stopVideoEncoding();
  }
  auto probe = Probe(File("window.mpg"));
  EXPECT_EQ(probe.value("width"), "200");
  EXPECT_EQ(probe.value("height"), "150");
  EXPECT_EQ(probe.value("nb_read_frames"), "2");

  std::vector<float> ramp(65 * 33);
  // Each pixel holds its column number, 0 to 64, so all rows are alike and brightness depends on x
  // alone.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i % 65);
  TImage image(65, 33, ramp.data());
  {
    TMovieRecorder recorder(File("image.mpg"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(recorder.AddImageToMovie(&image));
    recorder.stopVideoEncoding();
  }
  probe = Probe(File("image.mpg"));
  EXPECT_EQ(probe.value("width"), "64");
  EXPECT_EQ(probe.value("height"), "32");
  EXPECT_EQ(probe.value("nb_read_frames"), "3");
  // One start for each recorder, however many pictures follow: two windows and three images still
  // log it twice.
  EXPECT_EQ(ScriptedMessages().log.count("Starting video recorder\n"), 2);
  // The ramp runs dark to light from left to right.
  const QByteArray rgb = DecodeRGB(File("image.mpg"));
  ASSERT_EQ(rgb.size(), 3 * 64 * 32 * 3);
  const int row = 16 * 64 * 3;
  // Columns 2 and 61 of row 16 in the first frame, at bytes 3078 and 3255. The right one must be
  // more than 100 levels brighter.
  EXPECT_LT(quint8(rgb[row + 2 * 3]) + 100, quint8(rgb[row + 61 * 3]));
}

}  // namespace

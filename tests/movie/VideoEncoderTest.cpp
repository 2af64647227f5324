// The container encoder: every preset writes a file ffprobe reads with the
// container and codec of the table and every frame handed over; bad arguments
// throw before a file exists; one encoding at a time per process.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

#include "movie/VideoEncoder.h"
#include "tests/common/TestSupport.h"
#include "tests/movie/MovieTestSupport.h"

using namespace movietest;

namespace {

constexpr int kRGBA = 0x1908;
constexpr unsigned kByte = 0x1401, kShort = 0x1403, kFloat = 0x1406;

class VideoEncoderTest : public ::testing::Test {
 protected:
  // The running encoding belongs to the process, not to an encoder object, and constructing an
  // encoder finishes it. Without this, a test that stopped at a failed ASSERT would leave its
  // encoding to the next one. TearDown runs before `dir` is removed, so the file is finished while
  // its folder still exists.
  void TearDown() override {
    // No encoding outlives a test.
    voreen::VideoEncoder reset;
  }
  QTemporaryDir dir;
};

TEST_F(VideoEncoderTest, EveryPresetWritesItsContainerAndCodec) {
  const struct {
    int preset;
    const char* file;
    const char* container;  // as ffprobe names it
    const char* codec;
  } cases[] = {
      {0, "auto.avi", "avi", "mpeg4"},
      {1, "p1.avi", "avi", "mpeg4"},
      {2, "p2.wmv", "asf", "wmv2"},
      {3, "p3.flv", "flv", "flv1"},
      {4, "p4.avi", "avi", "huffyuv"},
      {5, "p5.ogg", "ogg", "theora"},
      {9, "p9.mpg", "mpeg", "mpeg2video"},
  };
  // Preset 0 picks the container from the ending, here .avi; the other rows name a preset together
  // with the ending that belongs to it.
  for (const auto& c : cases) {
    voreen::VideoEncoder encoder;
    encoder.setup(c.preset, 2000000);
    const std::string path = dir.filePath(c.file).toStdString();
    encoder.startVideoEncoding(path, 25, 320, 240, kRGBA, kByte);
    for (int i = 0; i < 50; ++i) {
      QImage frame = SyntheticFrame(320, 240, i);
      encoder.nextFrame(frame.bits());
    }
    // The probes come after the stop, when the delayed frames and the container's closing data are
    // in the file.
    encoder.stopVideoEncoding();
    const auto probe = Probe(QString::fromStdString(path));
    EXPECT_EQ(probe.value("format_name"), c.container) << c.file;
    EXPECT_EQ(probe.value("codec_name"), c.codec) << c.file;
    EXPECT_EQ(probe.value("nb_read_frames"), "50") << c.file;
    EXPECT_EQ(probe.value("width"), "320") << c.file;
  }
  // Seven good encodings in a row must not log a single line.
  EXPECT_TRUE(ScriptedMessages().log.isEmpty()) << ScriptedMessages().log.toStdString();
}

TEST_F(VideoEncoderTest, AutoWithAnUnknownEndingWritesMpeg) {
  voreen::VideoEncoder encoder;
  // Without a setup call the encoder works in auto mode.
  encoder.startVideoEncoding(dir.filePath("clip.unknownending").toStdString(), 25, 64, 48, kRGBA, kByte);
  // The unknown ending is kept and .mpg is added after it, unlike the recorder's rule, which
  // replaces the ending. The name really used is read from the class, since the caller's path is
  // no longer right.
  EXPECT_EQ(voreen::VideoEncoder::encodingFileName(), dir.filePath("clip.unknownending.mpg").toStdString());
  QImage frame = SyntheticFrame(64, 48, 0);
  encoder.nextFrame(frame.bits());
  encoder.stopVideoEncoding();
  const auto probe = Probe(dir.filePath("clip.unknownending.mpg"));
  EXPECT_EQ(probe.value("format_name"), "mpeg");
  EXPECT_EQ(probe.value("nb_read_frames"), "1");
}

TEST_F(VideoEncoderTest, InvalidParametersThrowBeforeAnyFile) {
  const struct {
    int fps, width, height, format;
    unsigned type;
    int bitRate;
  } cases[] = {{25, 321, 240, kRGBA, kByte, 800000},  {25, 320, 241, kRGBA, kByte, 800000},
               {0, 320, 240, kRGBA, kByte, 800000},   {25, 320, 240, 0x1907, kByte, 800000},
               {25, 320, 240, kRGBA, 0x1405, 800000}, {25, 320, 240, kRGBA, kByte, 399999},
               {25, -2, 240, kRGBA, kByte, 800000}};
  // Each row breaks one rule and keeps the others: odd width, odd height, no rate, another format,
  // another type, a bit rate of 399999, and a width that is even but negative.
  for (const auto& c : cases) {
    voreen::VideoEncoder encoder;
    encoder.setup(1, c.bitRate);
    const std::string path = dir.filePath("bad.avi").toStdString();
    try {
      encoder.startVideoEncoding(path, c.fps, c.width, c.height, c.format, c.type);
      ADD_FAILURE() << "no exception for " << c.width << "x" << c.height;
    } catch (const tgt::Exception& e) {
      // The text is the same for each bad value; what was wrong is found in the log, which is why
      // the log may not be empty after the loop.
      EXPECT_STREQ(e.what(), "invalid parameters, see log for details");
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bad.avi")));
    // The process-wide flag must not stay set after a throw, or the next start would be ignored as
    // a second encoding.
    EXPECT_FALSE(voreen::VideoEncoder::isEncoding());
  }
  EXPECT_FALSE(ScriptedMessages().log.isEmpty());
  // A named container needs a name with its ending.
  voreen::VideoEncoder encoder;
  encoder.setup(3, 800000);
  // "a.f" has three characters, fewer than the four of ".flv", so the comparison of endings runs
  // out of range. That gives the standard library's exception and not a tgt::Exception.
  EXPECT_THROW(encoder.startVideoEncoding("a.f", 25, 64, 48, kRGBA, kByte), std::out_of_range);
}

TEST_F(VideoEncoderTest, OneEncodingAtATime) {
  voreen::VideoEncoder first;
  first.setup(1, 800000);
  first.startVideoEncoding(dir.filePath("one.avi").toStdString(), 25, 64, 48, kRGBA, kByte);
  // `first` is still alive here but no longer has an encoding; its file is complete and can be
  // probed at once.
  voreen::VideoEncoder second;  // finishes the first one's file
  EXPECT_FALSE(voreen::VideoEncoder::isEncoding());
  EXPECT_TRUE(Probe(dir.filePath("one.avi")).value("format_name") == "avi");
  second.setup(1, 800000);
  second.startVideoEncoding(dir.filePath("two.avi").toStdString(), 25, 64, 48, kRGBA, kByte);
  // While it runs another start does nothing.
  second.startVideoEncoding(dir.filePath("three.avi").toStdString(), 25, 64, 48, kRGBA, kByte);
  // The ignored start neither throws nor creates a file, and the encoding into two.avi goes on.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("three.avi")));
  second.stopVideoEncoding();
  // Cleared so that the log holds just the line from the second stop, which finds nothing running.
  ScriptedMessages().clear();
  second.stopVideoEncoding();
  EXPECT_EQ(ScriptedMessages().log, "ERROR: Encoding has already aborted");
}

TEST_F(VideoEncoderTest, ShortAndFloatComponentsComeBottomRowFirst) {
  const int w = 32, h = 32;
  // Top half red, bottom half blue, as the rows are handed over bottom first.
  std::vector<uint16_t> shorts(size_t(4) * w * h);
  // Both arrays start as zeros, 4 * 32 * 32 = 4096 components each. Green and the fourth component
  // are never set, so the colours must come out right with the fourth one at 0.
  std::vector<float> floats(size_t(4) * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool bottomInMemory = y < h / 2;  // first rows in memory are the picture's bottom
      uint16_t* s = &shorts[4 * (size_t(y) * w + x)];
      float* f = &floats[4 * (size_t(y) * w + x)];
      s[0] = bottomInMemory ? 0 : 0xffff;
      s[2] = bottomInMemory ? 0xffff : 0;
      // Values outside 0 to 1 are brought back into it: -1 counts as 0 and 7 as 1, so both arrays
      // describe the same picture.
      f[0] = bottomInMemory ? -1.0f : 7.0f;  // clamped
      f[2] = bottomInMemory ? 1.0f : 0.0f;
    }
  const struct {
    unsigned type;
    const void* pixels;
    const char* file;
  } cases[] = {{kShort, shorts.data(), "short.mpg"}, {kFloat, floats.data(), "float.mpg"}};
  for (const auto& c : cases) {
    voreen::VideoEncoder encoder;
    encoder.setup(9, 4000000);
    encoder.startVideoEncoding(dir.filePath(c.file).toStdString(), 25, w, h, kRGBA, c.type);
    // nextFrame takes a pointer to non-const data, hence the cast. The same array serves all three
    // frames, so the encoder must leave it unchanged.
    for (int i = 0; i < 3; ++i) encoder.nextFrame(const_cast<void*>(c.pixels));
    encoder.stopVideoEncoding();
    const QByteArray rgb = DecodeRGB(dir.filePath(c.file));
    ASSERT_EQ(rgb.size(), 3 * w * h * 3) << c.file;
    // ffmpeg puts the top row first. Rows 4 and 28 at column 16 start at bytes 432 and 2736 of the
    // first frame, well away from the colour edge at row 16, where shared colour samples would mix
    // red and blue.
    const int top = (4 * w + 16) * 3, bottom = (28 * w + 16) * 3;
    // The bounds are wide because the coding is lossy; they tell red from blue and do not measure
    // the shade.
    EXPECT_GT(quint8(rgb[top]), 200) << c.file;
    EXPECT_LT(quint8(rgb[top + 2]), 60) << c.file;
    EXPECT_LT(quint8(rgb[bottom]), 60) << c.file;
    EXPECT_GT(quint8(rgb[bottom + 2]), 200) << c.file;
  }
}

TEST(VideoEncoderTables, NamesEndingsAndDescriptions) {
  EXPECT_EQ(voreen::VideoEncoder::getSupportedFormatsByFileEnding(),
            (std::vector<std::string>{"avi", "mpg", "wmv", "flv", "ogg"}));
  EXPECT_EQ(voreen::VideoEncoder::getSupportedFormatDescriptions().front(), "AVI video files");
  const char* const* names = voreen::VideoEncoder::getContainerCodecPairNames();
  const char* expected[] = {"auto", "mpeg4 in avi", "wmv in wmv", "flv in flv", "huffyuv in avi", "ogg in ogg"};
  // The table is a bare pointer without a length, so the loop keeps to the six names listed here.
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(names[i], expected[i]);
  const char* endings[] = {"mpg", "avi", "wmv", "flv", "avi", "ogg", "mpg"};
  for (int preset = 0; preset < 7; ++preset) {
    voreen::VideoEncoder encoder;
    encoder.setup(preset, 800000);
    // The ending is known right after setup, before any encoding starts. Auto, preset 0, answers
    // mpg, the ending it adds to names it does not know.
    EXPECT_STREQ(encoder.getContainerAppendix(), endings[preset]) << preset;
  }
  EXPECT_EQ(voreen::VideoEncoder::loggerCat_, "tgt.VideoEncoder");
}

}  // namespace

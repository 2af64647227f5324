// The coding routines write files that ffprobe reads as the text says, and the
// decoder turns an MPEG-1 run into one PGM per frame.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "movie/CodingExamples.h"
#include "tests/common/TestSupport.h"
#include "tests/movie/MovieTestSupport.h"

using namespace movietest;

namespace {

TEST(CodingExamples, VideoEncodingGives25FramesAndTheEndCode) {
  QTemporaryDir dir;
  const QString path = dir.filePath("synthetic.mpg");
  video_encode_example(QFile::encodeName(path).constData(), AV_CODEC_ID_MPEG2VIDEO);
  const auto probe = Probe(path);
  EXPECT_EQ(probe.value("codec_name"), "mpeg2video");
  EXPECT_EQ(probe.value("width"), "352");
  EXPECT_EQ(probe.value("height"), "288");
  EXPECT_EQ(probe.value("nb_read_frames"), "25");
  EXPECT_TRUE(ReadAll(path).endsWith(EndCode()));
  ASSERT_FALSE(ScriptedMessages().texts(TUserMessageKind::Status).empty());
  EXPECT_EQ(ScriptedMessages().texts(TUserMessageKind::Status)[0], "Encode video file " + path + "\n");
  EXPECT_TRUE(ScriptedMessages().messages().empty());
}

TEST(CodingExamples, AudioEncodingGivesStereoMP2At48kHz) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tone.mp2");
  audio_encode_example(QFile::encodeName(path).constData());
  const auto probe = ProbeAudio(path);
  EXPECT_EQ(probe.value("codec_name"), "mp2");
  EXPECT_EQ(probe.value("sample_rate"), "48000");
  EXPECT_EQ(probe.value("channels"), "2");
  EXPECT_NEAR(probe.value("duration").toDouble(), 200 * 1152 / 48000.0, 0.05);

  // Decoded back: the tone's amplitude, 10000, in both channels.
  const QString raw = dir.filePath("tone.raw");
  audio_decode_example(QFile::encodeName(raw).constData(), QFile::encodeName(path).constData());
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  const QByteArray bytes = ReadAll(raw);
  ASSERT_GT(bytes.size(), 4 * 48000);
  // mp2 decodes to 16-bit or float samples: the tone's root mean square,
  // 10000 / sqrt(2), either way (a few per cent of coding loss at 64 kbit/s).
  const bool shorts = bytes.size() < 3 * 2 * 200 * 1152 + 100000;
  const qsizetype count = bytes.size() / (shorts ? 2 : 4);
  double sum = 0;
  for (qsizetype i = 4000; i < count - 4000; ++i) {
    const double v = shorts ? reinterpret_cast<const int16_t*>(bytes.constData())[i]
                            : reinterpret_cast<const float*>(bytes.constData())[i] * 32768.0;
    sum += v * v;
  }
  EXPECT_NEAR(std::sqrt(sum / double(count - 8000)), 10000 / std::sqrt(2.0), 0.03 * 7071);
}

TEST(CodingExamples, DecodingAnMPEG1RunWritesOnePictureAFrame) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("run.mpg");
  video_encode_example(QFile::encodeName(movie).constData(), AV_CODEC_ID_MPEG1VIDEO);
  // A stray % in the pattern is only a character.
  const QString pattern = dir.filePath("frame%s-%03d.pgm");
  video_decode_example(QFile::encodeName(pattern).constData(), QFile::encodeName(movie).constData());
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  const QStringList pictures = QDir(dir.path()).entryList({"*.pgm"}, QDir::Files, QDir::Name);
  ASSERT_EQ(pictures.size(), 25);
  EXPECT_EQ(pictures.first(), "frame%s-000.pgm");
  EXPECT_EQ(pictures.last(), "frame%s-024.pgm");
  const QByteArray pgm = ReadAll(dir.filePath("frame%s-010.pgm"));
  const QByteArray header("P5\n352 288\n255\n");
  ASSERT_EQ(pgm.size(), header.size() + 352 * 288);
  EXPECT_TRUE(pgm.startsWith(header));
  // Luma x + y + 3i of frame 10 at (100, 50): 180, within the coding error.
  EXPECT_NEAR(quint8(pgm[header.size() + 50 * 352 + 100]), 180, 12);

  // Without a placeholder every frame goes to one name.
  QTemporaryDir other;
  video_decode_example(QFile::encodeName(other.filePath("same.pgm")).constData(), QFile::encodeName(movie).constData());
  EXPECT_EQ(QDir(other.path()).entryList(QDir::Files), QStringList{"same.pgm"});
}

TEST(CodingExamples, FrameFileNames) {
  const struct {
    const char* pattern;
    int number;
    const char* expected;
  } cases[] = {{"f%d.pgm", 7, "f7.pgm"},      {"f%03d.pgm", 7, "f007.pgm"}, {"f%3d", 7, "f  7"},
               {"%s%n%d", 12, "%s%n12"},       {"plain.pgm", 3, "plain.pgm"}, {"100%", 1, "100%"},
               {"a%d%d", 5, "a5%d"}};
  for (const auto& c : cases) EXPECT_EQ(FrameFileName(c.pattern, c.number), c.expected) << c.pattern;
}

TEST(CodingExamples, MissingInputSaysSo) {
  QTemporaryDir dir;
  video_decode_example(QFile::encodeName(dir.filePath("f%d.pgm")).constData(),
                       QFile::encodeName(dir.filePath("none.mpg")).constData());
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_EQ(ScriptedMessages().messages()[0], "Could not open " + dir.filePath("none.mpg"));
}

}  // namespace

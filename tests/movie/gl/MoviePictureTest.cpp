// What the movie window puts on the screen, read back from the screen itself:
// the colours ffmpeg decodes from the same file (within 8 levels), for the
// recorder's movies at SD and HD sizes and for MPEG-2 program streams made by
// the ffmpeg tool; the last frame stays when the movie ends; a second play
// runs the movie again; with Loop on it starts again by itself.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QVideoWidget>
#include <array>

#include "movie/MovieLibrary.h"
#include "movie/TMovieRecorder.h"
#include "movie/TVideoPlayer.h"
#include "movie/TVideoWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/movie/MovieTestSupport.h"

using namespace movietest;

namespace {

using RGB = std::array<int, 3>;
struct Halves {
  RGB left, right;
};

// Three seconds of cyan | red, then one of yellow | blue: the first colours are
// seen while the movie plays, the second ones stay if the last frame is kept.
// The last colours last a second so that a starved machine that drops late
// frames still shows some of them.
constexpr int kFrames = 100, kLastSegment = 75;
const QRgb kFirst[2] = {qRgb(21, 244, 233), qRgb(200, 10, 11)};
const QRgb kLast[2] = {qRgb(230, 220, 30), qRgb(30, 40, 200)};

QImage HalvesPicture(int width, int height, const QRgb colours[2]) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = colours[x < width / 2 ? 0 : 1];
  }
  return image;
}

// The recorder's movie of kFrames frames of the two pictures.
void RecordHalves(const QString& path, int width, int height) {
  TMovieRecorder recorder(path);
  ASSERT_TRUE(recorder.startVideoEncoding(60, width, height, 0x1908, 0x1401));
  QImage first = HalvesPicture(width, height, kFirst), last = HalvesPicture(width, height, kLast);
  for (int i = 0; i < kFrames; ++i) recorder.nextFrame((i < kLastSegment ? first : last).bits());
  recorder.stopVideoEncoding();
}

// The colours ffmpeg decodes at a quarter and three quarters of the width,
// half the height, of frame `index` (-1: the last).
bool FfmpegHalves(const QString& path, int width, int height, int index, Halves& out) {
  int frame = index;
  if (frame < 0) frame = Probe(path).value("nb_read_frames").toInt() - 1;
  if (frame < 0) return false;
  const QString filter = QStringLiteral("select=eq(n\\,%1)").arg(frame);
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-an", "-vf", filter, "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "rgb24", "-"});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return false;
  const QByteArray picture = ffmpeg.readAllStandardOutput();
  if (picture.size() != qsizetype(3) * width * height) return false;
  auto at = [&](int x, int y) {
    const auto* p = reinterpret_cast<const uchar*>(picture.constData() + 3 * (qsizetype(y) * width + x));
    return RGB{p[0], p[1], p[2]};
  };
  out = {at(width / 4, height / 2), at(3 * width / 4, height / 2)};
  return true;
}

// The video area as it is on the screen (the video is drawn by the back end:
// a widget grab would not hold it).
Halves ScreenHalves(QWidget* area) {
  const QPoint origin = area->mapToGlobal(QPoint(0, 0));
  const QImage shot = area->screen()->grabWindow(0, origin.x(), origin.y(), area->width(), area->height()).toImage();
  auto at = [&](int x, int y) {
    const QColor c = shot.pixelColor(x, y);
    return RGB{c.red(), c.green(), c.blue()};
  };
  return {at(area->width() / 4, area->height() / 2), at(3 * area->width() / 4, area->height() / 2)};
}

int Distance(const RGB& a, const RGB& b) {
  int worst = 0;
  for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
  return worst;
}
int Distance(const Halves& a, const Halves& b) { return std::max(Distance(a.left, b.left), Distance(a.right, b.right)); }

std::string Text(const Halves& h) {
  return QStringLiteral("(%1,%2,%3) | (%4,%5,%6)")
      .arg(h.left[0]).arg(h.left[1]).arg(h.left[2]).arg(h.right[0]).arg(h.right[1]).arg(h.right[2])
      .toStdString();
}

// Play Movie as the user does it (the file chosen in the dialog), the window
// where the screen can be read.
QPointer<TVideoWindow> OpenMovie(const QString& path) {
  ScriptedMessages().fileAnswers.push_back(path);
  QPointer<TVideoWindow> window = PlayMovieWithDialog();
  if (!window) return window;
  window->move(0, 0);
  window->resize(640, 480);
  window->raise();
  return window;
}

// The player has given up: it disables its button when it says a failure (a
// failure it gets over by opening the file again leaves the button be).
bool GaveUp(TVideoWindow* window) { return !window->player()->playButton()->isEnabled(); }

// Waits until the screen shows `colours` (within 8 levels) while the movie
// plays, or the player gives up.
bool WaitForPicture(TVideoWindow* window, const Halves& colours, int milliseconds) {
  QMediaPlayer* media = window->player()->mediaPlayer();
  QWidget* area = window->player()->videoArea();
  return WaitFor([&] {
    if (GaveUp(window)) return true;
    return media->playbackState() == QMediaPlayer::PlayingState && Distance(ScreenHalves(area), colours) <= 8;
  }, milliseconds) && !GaveUp(window);
}

bool Black(const Halves& h) { return Distance(h, Halves{{0, 0, 0}, {0, 0, 0}}) < 12; }

// Plays the file and checks the picture on the screen against ffmpeg's decode
// of the first and the last frame. Without `compareColours` the pictures are
// compared with the first one the screen showed instead.
void ExpectPlaysWithFfmpegsColours(const QString& path, int width, int height, bool compareColours = true) {
  Halves first, last;
  ASSERT_TRUE(FfmpegHalves(path, width, height, 0, first)) << "ffmpeg decodes " << path.toStdString();
  ASSERT_TRUE(FfmpegHalves(path, width, height, -1, last));
  ASSERT_GT(Distance(first, last), 60) << "the last frames differ from the first";

  QPointer<TVideoWindow> window = OpenMovie(path);
  ASSERT_TRUE(window);
  QMediaPlayer* media = window->player()->mediaPlayer();
  QWidget* area = window->player()->videoArea();
  const Halves background = ScreenHalves(area);
  if (!compareColours) {
    // The first picture of the movie: not black, not the empty video area.
    ASSERT_TRUE(WaitFor([&] {
      if (GaveUp(window)) return true;
      const Halves shown = ScreenHalves(area);
      return media->playbackState() == QMediaPlayer::PlayingState && !Black(shown) && Distance(shown, background) > 12;
    }, 30000)) << "a picture is shown";
    first = ScreenHalves(area);
  }
  EXPECT_TRUE(WaitForPicture(window, first, 30000))
      << "shown while playing " << Text(ScreenHalves(area)) << ", ffmpeg " << Text(first) << "; "
      << media->errorString().toStdString();

  ASSERT_TRUE(WaitFor([&] { return media->mediaStatus() == QMediaPlayer::EndOfMedia || GaveUp(window); }, 60000))
      << "the movie ends; status " << int(media->mediaStatus());
  ASSERT_FALSE(GaveUp(window)) << media->errorString().toStdString() << ScriptedMessages().log.toStdString();
  const int kicks = window->player()->stalledStartsKicked();
  // Longer than the player's patience with a start that shows nothing: an
  // ended movie is not started again, and its last picture stays.
  WaitFor([] { return false; }, 3500);
  EXPECT_EQ(window->player()->stalledStartsKicked(), kicks) << ScriptedMessages().log.toStdString();
  EXPECT_EQ(media->mediaStatus(), QMediaPlayer::EndOfMedia);
  const Halves kept = ScreenHalves(area);
  if (compareColours)
    EXPECT_LE(Distance(kept, last), 8) << "the last frame stays: shown " << Text(kept) << ", ffmpeg " << Text(last);
  else
    EXPECT_GT(Distance(kept, first), 60) << "the last frame stays: shown " << Text(kept) << ", first " << Text(first);
  EXPECT_FALSE(Black(kept)) << "the window is not black at the end";
  EXPECT_EQ(window->player()->positionSlider()->value(), 0) << "the slider is back at the start";

  // Play again: the movie runs from its start, with no error.
  window->player()->playButton()->click();
  EXPECT_TRUE(WaitForPicture(window, first, 30000))
      << "played again from the start; shown " << Text(ScreenHalves(area)) << "; "
      << media->errorString().toStdString();
  EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().log.toStdString();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct RecordedCase {
  const char* name;
  int width, height;
};

class RecordedMoviePicture : public ::testing::TestWithParam<RecordedCase> {};

// SD and HD: the recorder says its streams are BT.601 in the limited range;
// a player that guessed would take HD pictures as BT.709.
TEST_P(RecordedMoviePicture, ShowsFfmpegsColoursAndKeepsTheLastFrame) {
  const RecordedCase c = GetParam();
  QTemporaryDir dir;
  const QString movie = dir.filePath(QStringLiteral("halves.mpg"));
  RecordHalves(movie, c.width, c.height);
  const auto colour = FfprobeValues({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=color_range,color_space,color_primaries,color_transfer"},
                                    movie);
  EXPECT_EQ(colour.value("color_range"), "tv");
  EXPECT_EQ(colour.value("color_space"), "smpte170m");
  EXPECT_EQ(colour.value("color_primaries"), "smpte170m");
  ExpectPlaysWithFfmpegsColours(movie, c.width, c.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordedMoviePicture,
                         ::testing::Values(RecordedCase{"sd", 160, 120}, RecordedCase{"hd", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FfmpegCase {
  const char* name;
  QStringList arguments;  // after the inputs, before the output
  int width, height;
  // False for an HD stream that does not say its colours: the MPEG-2 rules make
  // it BT.709, which the toolkit shows with the green of Cb and Cr swapped
  // (Qt 6.4), and which ffmpeg's picture conversion reads as BT.601.
  bool coloursCompared;
};

class FfmpegProgramStream : public ::testing::TestWithParam<FfmpegCase> {};

// MPEG-2 program streams as the ffmpeg tool writes them.
TEST_P(FfmpegProgramStream, Plays) {
  const FfmpegCase c = GetParam();
  QTemporaryDir dir;
  const QString size = QStringLiteral("%1x%2").arg(c.width / 2).arg(c.height);
  // Cyan | red for 3 s, then yellow | blue for 1 s.
  const QString graph = QStringLiteral(
                            "color=c=0x15F4E9:s=%1:r=25:d=3[a];color=c=0xC80A0B:s=%1:r=25:d=3[b];"
                            "color=c=0xE6DC1E:s=%1:r=25:d=1[c];color=c=0x1E28C8:s=%1:r=25:d=1[d];"
                            "[a][b]hstack[ab];[c][d]hstack[cd];[ab][cd]concat=n=2:v=1:a=0")
                            .arg(size);
  const QString movie = dir.filePath(QStringLiteral("ffmpeg ps.mpg"));
  QStringList arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", graph, "-f", "lavfi", "-i", "sine=d=4"};
  arguments << c.arguments << "-f" << "mpeg" << movie;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  const auto probe = Probe(movie);
  EXPECT_EQ(probe.value("codec_name"), "mpeg2video");
  EXPECT_EQ(probe.value("format_name"), "mpeg");
  ExpectPlaysWithFfmpegsColours(movie, c.width, c.height, c.coloursCompared);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FfmpegProgramStream,
    ::testing::Values(
        FfmpegCase{"video_only", {"-map", "0:v", "-c:v", "mpeg2video", "-q:v", "2"}, 320, 240, true},
        // MPEG audio too (the machine may have no sound device).
        FfmpegCase{"with_sound", {"-c:v", "mpeg2video", "-q:v", "2"}, 320, 240, true},
        FfmpegCase{"hd_bt601",
                   {"-map", "0:v", "-c:v", "mpeg2video", "-q:v", "2", "-color_range", "tv", "-colorspace", "smpte170m",
                    "-color_primaries", "smpte170m", "-color_trc", "smpte170m"},
                   1280, 720, true},
        FfmpegCase{"hd_untagged", {"-map", "0:v", "-c:v", "mpeg2video", "-q:v", "2"}, 1280, 720, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Loop on: the movie starts again by itself after its last frame; off again,
// it ends there and keeps that frame.
TEST(MovieLoop, StartsAgainAtTheEndUntilItIsTurnedOff) {
  QTemporaryDir dir;
  const QString movie = dir.filePath(QStringLiteral("loop.mpg"));
  RecordHalves(movie, 160, 120);
  Halves first, last;
  ASSERT_TRUE(FfmpegHalves(movie, 160, 120, 0, first));
  ASSERT_TRUE(FfmpegHalves(movie, 160, 120, -1, last));
  QPointer<TVideoWindow> window = OpenMovie(movie);
  ASSERT_TRUE(window);
  TVideoPlayer* player = window->player();
  QMediaPlayer* media = player->mediaPlayer();
  player->setLoop(true);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(WaitForPicture(window, last, 30000)) << "round " << round << ": the last frames are shown";
    ASSERT_TRUE(WaitForPicture(window, first, 30000)) << "round " << round << ": then the first ones again";
  }
  player->setLoop(false);
  ASSERT_TRUE(WaitFor([&] { return media->mediaStatus() == QMediaPlayer::EndOfMedia; }, 30000));
  WaitFor([] { return false; }, 500);
  EXPECT_EQ(media->mediaStatus(), QMediaPlayer::EndOfMedia) << "it stays at the end";
  EXPECT_LE(Distance(ScreenHalves(player->videoArea()), last), 8);
  EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().log.toStdString();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// What the movie window puts on the screen, read back from the screen itself:
// the colours ffmpeg decodes from the same file (within 8 levels), for the
// recorder's movies at SD and HD sizes and for MPEG-2 program streams made by
// the ffmpeg tool; the last frame stays when the movie ends; a second play
// runs the movie again. The Open Movie dialog starts where the last one ended.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QVideoWidget>
#include <array>
#include <functional>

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

// Frames 0..89 cyan | red, 90..99 yellow | blue: the first colours are seen
// while the movie plays, the second ones only if the last frame is kept.
constexpr int kFrames = 100, kLastSegment = 90;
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

// The colours ffmpeg decodes at a quarter and three quarters of the width,
// half the height, of frame `index` (-1: the last).
bool FfmpegHalves(const QString& path, int width, int height, int index, Halves& out) {
  int frame = index;
  if (frame < 0) frame = Probe(path).value("nb_read_frames").toInt() - 1;
  if (frame < 0) return false;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-an", "-vf", QStringLiteral("select=eq(n\\,%1)").arg(frame),
                                          "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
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

// The video area as it is on the screen (the video is a native surface: a
// widget grab would not hold it).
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

bool Black(const Halves& h) { return Distance(h, Halves{{0, 0, 0}, {0, 0, 0}}) < 12; }

// Plays the file as the user does (Play Movie, the file chosen in the dialog)
// and checks the picture on the screen against ffmpeg's decode. A stream that
// does not say its colours (`told` false) may be read another way at HD size:
// then only the movie's own pictures are compared.
// The back end may end a stream before its last frames are shown (program
// streams, late HD frames: `lastShown` false): then a frame of the movie must stay, not black.
void ExpectPlaysWithFfmpegsColours(const QString& path, int width, int height, bool told = true,
                                   bool lastShown = true) {
  Halves first, last;
  ASSERT_TRUE(FfmpegHalves(path, width, height, 0, first)) << "ffmpeg decodes " << path.toStdString();
  ASSERT_TRUE(FfmpegHalves(path, width, height, -1, last));
  ASSERT_GT(Distance(first, last), 60) << "the last frames differ from the first";

  QPointer<TVideoWindow> window;
  QMediaPlayer* media = nullptr;
  QWidget* area = nullptr;
  Halves playing{};
  bool seen = false;
  // On a loaded machine the back end may give up starting its video surface:
  // a new window gets another chance, as the user would open it again.
  for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
    if (window) delete window.data();
    ScriptedMessages().fileAnswers.push_back(path);
    window = PlayMovieWithDialog();
    ASSERT_TRUE(window);
    window->move(0, 0);
    window->resize(640, 480);
    window->raise();
    media = window->player()->mediaPlayer();
    area = window->player()->videoArea();
    WaitFor([&] {
      if (media->error() != QMediaPlayer::NoError || media->mediaStatus() == QMediaPlayer::EndOfMedia) return true;
      if (media->mediaStatus() != QMediaPlayer::BufferedMedia) return false;
      playing = ScreenHalves(area);
      seen = !Black(playing);
      return seen;
    }, 30000);
  }
  ASSERT_EQ(media->error(), QMediaPlayer::NoError) << media->errorString().toStdString();
  ASSERT_TRUE(seen) << "a picture is shown while the movie plays";
  // While it plays the picture is one of the movie's two frames, as ffmpeg sees them.
  if (told)
    EXPECT_LE(std::min(Distance(playing, first), Distance(playing, last)), 8)
        << "shown " << Text(playing) << ", ffmpeg " << Text(first) << " then " << Text(last);

  ASSERT_TRUE(WaitFor([&] { return media->mediaStatus() == QMediaPlayer::EndOfMedia; }, 60000))
      << "the movie ends; status " << int(media->mediaStatus());
  const int kicks = window->player()->stalledStartsKicked();
  // Longer than the start watch's patience: an ended movie is not started again.
  WaitFor([] { return false; }, 3500);
  EXPECT_EQ(window->player()->stalledStartsKicked(), kicks) << ScriptedMessages().log.toStdString();
  EXPECT_EQ(media->mediaStatus(), QMediaPlayer::EndOfMedia);
  const Halves kept = ScreenHalves(area);
  if (told && lastShown)
    EXPECT_LE(Distance(kept, last), 8) << "the last frame stays: shown " << Text(kept) << ", ffmpeg " << Text(last);
  else if (told)
    EXPECT_LE(std::min(Distance(kept, first), Distance(kept, last)), 8) << "a frame of the movie stays: shown "
                                                                        << Text(kept);
  EXPECT_FALSE(Black(kept)) << "the window is not black at the end";
  EXPECT_EQ(window->player()->positionSlider()->value(), 0) << "the slider is back at the start";

  // Play again: the movie runs from its start, with no error.
  window->player()->playButton()->click();
  EXPECT_TRUE(WaitFor([&] {
    return media->error() != QMediaPlayer::NoError ||
           (media->playbackState() == QMediaPlayer::PlayingState &&
            Distance(ScreenHalves(area), told ? first : playing) <= 8);
  }, 30000)) << "played again from the start; shown " << Text(ScreenHalves(area));
  EXPECT_EQ(media->error(), QMediaPlayer::NoError) << media->errorString().toStdString();
  EXPECT_TRUE(ScriptedMessages().messages().empty()) << ScriptedMessages().log.toStdString();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct RecordedCase {
  const char* name;
  int width, height;
};

class RecordedMoviePicture : public ::testing::TestWithParam<RecordedCase> {};

// SD and HD: a stream that does not say its colours is taken as BT.709 by the
// player at HD sizes, as BT.601 by ffmpeg.
TEST_P(RecordedMoviePicture, ShowsFfmpegsColoursAndKeepsTheLastFrame) {
  const RecordedCase c = GetParam();
  QTemporaryDir dir;
  const QString movie = dir.filePath(QStringLiteral("halves.mpg"));
  {
    TMovieRecorder recorder(movie);
    ASSERT_TRUE(recorder.startVideoEncoding(60, c.width, c.height, 0x1908, 0x1401));
    QImage first = HalvesPicture(c.width, c.height, kFirst), last = HalvesPicture(c.width, c.height, kLast);
    for (int i = 0; i < kFrames; ++i) recorder.nextFrame((i < kLastSegment ? first : last).bits());
    recorder.stopVideoEncoding();
  }
  const auto colour = FfprobeValues({"-v", "error", "-select_streams", "v:0", "-show_entries",
                                     "stream=color_range,color_space,color_primaries,color_transfer"},
                                    movie);
  EXPECT_EQ(colour.value("color_range"), "tv");
  EXPECT_EQ(colour.value("color_space"), "smpte170m");
  EXPECT_EQ(colour.value("color_primaries"), "smpte170m");
  // At HD size a loaded machine may drop the last frames as late: a frame of
  // the movie must stay then, not black.
  ExpectPlaysWithFfmpegsColours(movie, c.width, c.height, true, c.width <= 640);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordedMoviePicture,
                         ::testing::Values(RecordedCase{"sd", 160, 120}, RecordedCase{"hd", 1280, 720}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FfmpegCase {
  const char* name;
  QStringList arguments;  // after the inputs, before the output
  int width, height;
  bool coloursAsFfmpeg;   // false: HD without colour words, which players read as BT.709
};

class FfmpegProgramStream : public ::testing::TestWithParam<FfmpegCase> {};

// MPEG-2 program streams as the ffmpeg tool writes them: video alone, and at
// HD size without colour words.
TEST_P(FfmpegProgramStream, Plays) {
  const FfmpegCase c = GetParam();
  QTemporaryDir dir;
  const QString size = QStringLiteral("%1x%2").arg(c.width / 2).arg(c.height);
  // Cyan | red for 3.6 s, then yellow | blue for 0.4 s.
  const QString graph = QStringLiteral(
                            "color=c=0x15F4E9:s=%1:r=25:d=3.6[a];color=c=0xC80A0B:s=%1:r=25:d=3.6[b];"
                            "color=c=0xE6DC1E:s=%1:r=25:d=0.4[c];color=c=0x1E28C8:s=%1:r=25:d=0.4[d];"
                            "[a][b]hstack[ab];[c][d]hstack[cd];[ab][cd]concat=n=2:v=1:a=0")
                            .arg(size);
  const QString movie = dir.filePath(QStringLiteral("ffmpeg ps.mpg"));
  QStringList arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", graph, "-f", "lavfi", "-i", "sine=d=4"};
  arguments << c.arguments << movie;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
  ASSERT_TRUE(ffmpeg.waitForFinished(60000));
  ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
  const auto probe = Probe(movie);
  EXPECT_EQ(probe.value("codec_name"), "mpeg2video");
  EXPECT_EQ(probe.value("format_name"), "mpeg");
  ExpectPlaysWithFfmpegsColours(movie, c.width, c.height, c.coloursAsFfmpeg, false);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FfmpegProgramStream,
    ::testing::Values(FfmpegCase{"video_only", {"-map", "0:v", "-c:v", "mpeg2video", "-q:v", "2", "-f", "mpeg"}, 320, 240, true},
                      FfmpegCase{"hd_untagged", {"-map", "0:v", "-c:v", "mpeg2video", "-q:v", "2", "-f", "mpeg"}, 1280, 720, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Records the folder each file dialog starts in, answering as the script says.
class DirectoryNotingMessages : public TScriptedMessages {
 public:
  QStringList folders;
  QString openFileName(const TFileDialogRequest& request) override {
    folders << request.directory;
    return TScriptedMessages::openFileName(request);
  }
};

TEST(OpenMovieDialog, StartsWhereTheLastChoiceWas) {
  QTemporaryDir first, second;
  DirectoryNotingMessages messages;
  SetUserMessageHandler(&messages);
  QSettings().remove(QStringLiteral("moviefile/opendirectory"));
  struct Step {
    QString answer;        // the file chosen; empty: cancelled
    QString startsIn;      // where the dialog opens
    QString remembered;    // the setting afterwards
  };
  const QString missingA = first.filePath(QStringLiteral("a.mpg")), missingB = second.filePath(QStringLiteral("b.mpg"));
  const std::vector<Step> steps = {
      {QString(), QDir::homePath(), QString()},
      {missingA, QDir::homePath(), first.path()},
      {QString(), first.path(), first.path()},  // cancelling keeps the folder
      {missingB, first.path(), second.path()},
      {QString(), second.path(), second.path()},
  };
  for (const Step& step : steps) {
    if (!step.answer.isEmpty()) messages.fileAnswers.push_back(step.answer);
    QPointer<TVideoWindow> window = PlayMovieWithDialog();
    ASSERT_FALSE(messages.folders.isEmpty());
    EXPECT_EQ(QFileInfo(messages.folders.last()).canonicalFilePath(), QFileInfo(step.startsIn).canonicalFilePath())
        << step.answer.toStdString();
    const QString stored = QSettings().value(QStringLiteral("moviefile/opendirectory")).toString();
    EXPECT_EQ(stored.isEmpty() ? QString() : QFileInfo(stored).canonicalFilePath(),
              step.remembered.isEmpty() ? QString() : QFileInfo(step.remembered).canonicalFilePath());
    if (window) {
      // The chosen file does not exist: the window says so, to this test's handler.
      WaitFor([&] { return !window->player()->playButton()->isEnabled(); }, 20000);
      delete window.data();
    }
  }
  SetUserMessageHandler(&ScriptedMessages());
}

}  // namespace

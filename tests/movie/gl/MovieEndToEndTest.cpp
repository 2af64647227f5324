// A Si crystal window records "Create Movie..." through the installed recorder
// and dialog into a file ffprobe reads; Play Movie shows such a file and its
// controls act on the playback.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <functional>

#include "app/TWindow.h"
#include "crystalwindow/TCrystalWindow.h"
#include "movie/MovieLibrary.h"
#include "movie/TCreateMovieDialog.h"
#include "movie/TMovieRecorder.h"
#include "movie/TVideoPlayer.h"
#include "movie/TVideoWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "tests/movie/MovieTestSupport.h"

using namespace movietest;

namespace {

TEST(MovieEndToEnd, SiCrystalTurnsAboutThreeAxesIn361Frames) {
  // Installs the recorder and the dialog that the window's command reaches through process-wide
  // hooks; the test takes them out again at its end.
  InstallMovieLibrary();
  auto crystal = crystaltest::MakeCrystal({5.4307, 5.4307, 5.4307, 90, 90, 90}, 227, {{14, 0, 0, 0}});
  crystal->SetName(QStringLiteral("Si"));
  auto* window = new TCrystalWindow(crystal.release(), QString());
  // An odd size, so that the cut to even sides has something to do.
  window->resize(301, 241);
  window->show();
  MakeFrontWindow(window);
  ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }, 5000));

  QTemporaryDir dir;
  // The answer is queued before the command asks for a file name. The .avi ending is replaced, so
  // the movie is looked for under .mpg.
  ScriptedMessages().fileAnswers.push_back(dir.filePath("si spin.avi"));
  bool dialogSeen = false;
  // The command blocks in a modal dialog, so the answer has to be scheduled before the call. The
  // timer fires in the dialog's own event loop, chooses the rotation and accepts. If no dialog is
  // up by then, dialogSeen stays false and the check after the command reports it.
  QTimer::singleShot(0, [&dialogSeen] {
    auto* dialog = qobject_cast<TCreateMovieDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogSeen = true;
    dialog->findChild<QRadioButton*>(QStringLiteral("rotateXYZ"))->setChecked(true);
    dialog->accept();
  });
  window->doCommandCreateMovie();
  EXPECT_TRUE(dialogSeen);
  // The command returns while the recording goes on; the frames are made from the event loop,
  // which WaitFor keeps running below.
  ASSERT_TRUE(window->recording);
  // Read while the recording is active, to compare with the file's size later.
  const QSize view = window->movieFrameSize;
  ASSERT_TRUE(WaitFor([&] { return !window->recording; }, 180000)) << "the recording ends by itself";
  EXPECT_TRUE(ScriptedMessages().messages().empty());

  const QString movie = dir.filePath("si spin.mpg");
  const auto probe = Probe(movie);
  EXPECT_EQ(probe.value("codec_name"), "mpeg2video");
  EXPECT_EQ(probe.value("nb_read_frames"), "361");
  // Clearing the lowest bit gives the even size the recorder writes: 301 becomes 300, and 300
  // stays 300.
  EXPECT_EQ(probe.value("width").toInt(), view.width() & ~1);
  EXPECT_EQ(probe.value("height").toInt(), view.height() & ~1);
  EXPECT_TRUE(ReadAll(movie).endsWith(EndCode()));
  window->CloseWindow();
  // The hooks outlive the window, so they are cleared for the tests that follow in this process.
  SetMovieRecorderMaker(nullptr);
  SetCreateMovieDialogRunner(nullptr);
}

class MoviePlayback : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test plays a movie that was not
  // recorded. The recorder is local and has closed the file before the body runs.
  void SetUp() override {
    // Ten seconds of 25 frames a second.
    movie = dir.filePath("clip.mpg");
    TMovieRecorder recorder(movie);
    ASSERT_TRUE(recorder.startVideoEncoding(60, 160, 120, 0x1908, 0x1401));
    // 250 frames at the 25 a second the recorder writes make 10 s; the 60 passed above changes
    // nothing.
    for (int i = 0; i < 250; ++i) {
      QImage frame = SyntheticFrame(160, 120, i);
      recorder.nextFrame(frame.bits());
    }
    recorder.stopVideoEncoding();
  }
  QTemporaryDir dir;
  QString movie;
};

TEST_F(MoviePlayback, PlayPauseSeekAndLoop) {
  // A QPointer turns null when the window is deleted, so it can be tested safely after a close or
  // a delete.
  QPointer<TVideoWindow> window;
  TVideoPlayer* player = nullptr;
  QMediaPlayer* media = nullptr;
  // On a loaded machine the back end may give up starting its video surface
  // ("main thread blocked") or stall without a word: a new window gets another chance.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    // `player` and `media` belong to the window deleted here and are fetched anew from the next
    // one below. A window that failed the last try is kept, so that the checks after the loop can
    // report its error.
    if (window) delete window.data();
    ScriptedMessages().fileAnswers.push_back(movie);
    window = PlayMovieWithDialog();
    ASSERT_TRUE(window);
    player = window->player();
    media = player->mediaPlayer();
    WaitFor([&] { return media->position() > 0 || media->error() != QMediaPlayer::NoError; }, 30000);
    // Both are needed: the wait also ends on an error or when its time is up, and an error may
    // come after the position has moved.
    started = media->position() > 0 && media->error() == QMediaPlayer::NoError;
  }
  EXPECT_EQ(window->windowTitle(), "clip");
  ASSERT_EQ(media->error(), QMediaPlayer::NoError) << media->errorString().toStdString();
  ASSERT_TRUE(started) << "playback starts";
  EXPECT_TRUE(player->playButton()->isEnabled());
  EXPECT_TRUE(WaitFor([&] { return player->positionSlider()->value() > 0; }, 5000)) << "the slider follows";
  // Ten seconds are 10000 ms; the lower bound leaves room for a back end that estimates the
  // length.
  EXPECT_TRUE(WaitFor([&] { return media->duration() > 9000; }, 5000)) << media->duration();
  EXPECT_EQ(player->positionSlider()->maximum(), media->duration()) << "the slider spans the duration";

  // The button pauses; the position holds.
  player->playButton()->click();
  EXPECT_EQ(media->playbackState(), QMediaPlayer::PausedState);
  // A condition that is never true makes WaitFor a pause that still runs the event loop. These 200
  // ms let late position updates arrive before the position is noted.
  WaitFor([] { return false; }, 200);
  const qint64 held = media->position();
  WaitFor([] { return false; }, 400);
  EXPECT_EQ(media->position(), held);

  // Releasing the slider seeks there and stays paused.
  QSlider* slider = player->positionSlider();
  // This is what a mouse drag does: press, move, release. The slider counts in milliseconds, so
  // 5000 is the middle of the clip.
  slider->setSliderDown(true);
  slider->setSliderPosition(5000);
  slider->setSliderDown(false);  // released
  EXPECT_EQ(media->playbackState(), QMediaPlayer::PausedState);
  // The seek finishes later and may land on a nearby frame. At 40 ms a frame, the 200 ms allowed
  // are five frames: 4920 passes, 4700 does not.
  EXPECT_TRUE(WaitFor([&] { return std::abs(media->position() - 5000) < 200; }, 5000)) << media->position();

  player->setLoop(true);
  // Qt counts plays here: -1 means without end, 1 means once.
  EXPECT_EQ(media->loops(), -1);
  EXPECT_TRUE(player->isLooping());
  player->setLoop(false);
  EXPECT_EQ(media->loops(), 1);
  window->close();
  // Carries out pending deferred deletes now, so that a window due for deletion is gone before the
  // folder with the movie is removed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MoviePlayback, AnUnreadableFileDisablesTheButtonWithOneLogLine) {
  const QString bad = dir.filePath("bad.mpg");
  {
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A run of one letter holds no start code, so there is no stream for a decoder to find.
    file.write(QByteArray(4096, 'x'));
  }
  QPointer<TVideoWindow> window = PlayMovieFile(bad);
  ASSERT_TRUE(window);
  TVideoPlayer* player = window->player();
  ASSERT_TRUE(WaitFor([&] { return !player->playButton()->isEnabled(); }, 20000));
  // Keeps the event loop going a little longer, so that a second report of the same failure would
  // show up in the counts below.
  WaitFor([] { return false; }, 300);
  EXPECT_FALSE(player->playButton()->isEnabled());
  EXPECT_TRUE(window->isVisible()) << "the window stays open";
  const std::vector<QString> lines = ScriptedMessages().texts(TUserMessageKind::Report);
  ASSERT_EQ(lines.size(), 1u) << ScriptedMessages().log.toStdString();
  // Which error the back end gives depends on the platform, so any of the four texts will do, but
  // there must be exactly one.
  const QStringList table = {"Error: media resource couldn't be resolved\n",
                             "Error: The format of media resource isn't (fully) supported\n",
                             "Error: The format of a media resource isn't (fully) supported\n",
                             "Error: There are not the appropriate permissions to play the media resource\n"};
  EXPECT_TRUE(table.contains(lines[0])) << lines[0].toStdString();
  // The user is told once why the window stays black, naming the file.
  ASSERT_EQ(ScriptedMessages().messages().size(), 1u);
  EXPECT_TRUE(ScriptedMessages().messages()[0].contains("bad.mpg")) << ScriptedMessages().messages()[0].toStdString();
  ScriptedMessages().clear();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Play Movie on two seconds of the recorder's MPEG-2 shows a picture at once:
// a frame reaches the video widget's sink, and it is not black.
TEST(MovieShowsPicture, PlayMovieOnATwoSecondRecordingShowsAFrame) {
  QTemporaryDir dir;
  const QString movie = dir.filePath("two seconds.mpg");
  {
    TMovieRecorder recorder(movie);
    ASSERT_TRUE(recorder.startVideoEncoding(60, 160, 120, 0x1908, 0x1401));
    for (int i = 0; i < 50; ++i) {
      QImage frame = SyntheticFrame(160, 120, i);
      recorder.nextFrame(frame.bits());
    }
    recorder.stopVideoEncoding();
  }
  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers.push_back(movie);
  QPointer<TVideoWindow> window = PlayMovieWithDialog();
  ASSERT_TRUE(window);
  window->resize(320, 300);
  QVideoSink* sink = window->player()->videoArea()->videoSink();
  ASSERT_NE(sink, nullptr);
  QImage picture;
  // Keeps the first valid frame and ignores the later ones. `picture` is captured by reference, so
  // it must outlive the connection, which ends with the sink.
  QObject::connect(sink, &QVideoSink::videoFrameChanged, sink, [&picture](const QVideoFrame& frame) {
    if (frame.isValid() && picture.isNull()) picture = frame.toImage();
  });
  QMediaPlayer* media = window->player()->mediaPlayer();
  // Ends on an error too, so that a broken back end fails quickly with its message and not after
  // 30 s.
  EXPECT_TRUE(WaitFor([&] { return !picture.isNull() || media->error() != QMediaPlayer::NoError; }, 30000))
      << "no frame; status " << int(media->mediaStatus()) << ", state " << int(media->playbackState());
  EXPECT_EQ(media->error(), QMediaPlayer::NoError) << media->errorString().toStdString();
  ASSERT_FALSE(picture.isNull()) << "a frame reaches the video sink";
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  int bright = 0;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  // Looks at every fourth pixel both ways: a 160 x 120 frame gives 40 * 30 = 1200 samples. Each
  // one with a grey value above 40 adds 1, and more than 20 are enough to rule out a black frame.
  for (int y = 0; y < rgb.height(); y += 4)
    for (int x = 0; x < rgb.width(); x += 4) bright += qGray(rgb.pixel(x, y)) > 40;
  EXPECT_GT(bright, 20) << "the picture is not black";
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

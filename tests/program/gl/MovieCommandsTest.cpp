// On a display: the multimedia back end keeps allocations of its sound server past exit.
// Play Movie opens a playback window for the chosen file; the shared Loop item
// acts on the playback window in front and is offered only there. The movie
// library is a module the program loads on first use: its classes are known
// here by name only.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "app/TQuarvelApplication.h"
#include "app/TWindow.h"
#include "core/FourCC.h"
#include "core/MovieRecorder.h"
#include "tests/common/TestSupport.h"

namespace {

QAction* Action(const char* name) { return gTheApp->findChild<QAction*>(QString::fromLatin1(name)); }

TEST(MovieCommands, PlayMovieOpensAWindowWhoseLoopFollowsTheMenu) {
  ASSERT_NE(gTheApp, nullptr);
  EXPECT_TRUE(HasMovieRecorderMaker());
  EXPECT_TRUE(HasCreateMovieDialogRunner());
  QTemporaryDir dir;
  const QString movie = dir.filePath("clip.mpg");
  {
    std::unique_ptr<TMovieFrameSink> recorder = MakeMovieRecorder(movie, kMovieCodecMPEG2);
    ASSERT_TRUE(recorder->startVideoEncoding(60, 64, 48, 0x1908, 0x1401));
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::darkCyan);
    for (int i = 0; i < 10; ++i) recorder->nextFrame(frame.bits());
    recorder->stopVideoEncoding();
  }
  QSettings().setValue("moviefile/opendirectory", dir.path());
  ScriptedMessages().fileAnswers.push_back(movie);
  ASSERT_TRUE(Action("actionPlayMovie")->isEnabled());
  gTheApp->handleCommand(static_cast<int>(FourCC("plMv")));
  QPointer<TWindow> window = gFrontWindow;
  ASSERT_TRUE(window && window->inherits("TVideoWindow")) << "a playback window in front";
  auto* media = window->findChild<QMediaPlayer*>();
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(window->windowTitle(), "clip");
  EXPECT_TRUE(window->isVisible());

  QAction* loop = Action("actionLoopMovie");
  ASSERT_TRUE(loop);
  window->on_actionCommandsMenuAboutToShow();
  EXPECT_TRUE(loop->isEnabled());
  EXPECT_FALSE(loop->isChecked());
  loop->trigger();
  EXPECT_EQ(media->loops(), -1);
  loop->trigger();
  EXPECT_EQ(media->loops(), 1);

  // Another window in front: Loop is not offered and does not reach the player.
  QPointer<TWindow> other = new TWindow();
  MakeFrontWindow(other);
  other->on_actionCommandsMenuAboutToShow();
  EXPECT_FALSE(loop->isEnabled());
  loop->setChecked(true);
  QMetaObject::invokeMethod(window, "setLoop");
  EXPECT_EQ(media->loops(), 1);

  // Cancelling the chooser opens nothing.
  gTheApp->handleCommand(static_cast<int>(FourCC("plMv")));
  EXPECT_EQ(gFrontWindow, other.data());
  EXPECT_TRUE(ScriptedMessages().messages().empty());
  loop->setChecked(false);
  delete other.data();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MovieCommands, AMovieThatCannotPlaySaysWhy) {
  QTemporaryDir dir;
  const QString broken = dir.filePath("broken.mpg");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  ScriptedMessages().clear();
  ScriptedMessages().fileAnswers.push_back(broken);
  gTheApp->handleCommand(static_cast<int>(FourCC("plMv")));
  QPointer<TWindow> window = gFrontWindow;
  ASSERT_TRUE(window && window->inherits("TVideoWindow"));
  EXPECT_TRUE(QTest::qWaitFor([] { return !ScriptedMessages().messages().empty(); }, 20000));
  if (!ScriptedMessages().messages().empty())
    EXPECT_TRUE(ScriptedMessages().messages()[0].contains("broken.mpg")) << ScriptedMessages().messages()[0].toStdString();
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

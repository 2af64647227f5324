// The Open Movie dialog starts in the folder of the last movie chosen.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <vector>

#include "movie/MovieLibrary.h"
#include "movie/TVideoPlayer.h"
#include "movie/TVideoWindow.h"
#include "tests/common/TestSupport.h"
#include "tests/movie/MovieTestSupport.h"

using namespace movietest;

namespace {

TEST(OpenMovieDialog, StartsWhereTheLastChoiceWas) {
  QTemporaryDir first, second;
  TScriptedMessages messages;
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
    ASSERT_FALSE(messages.fileRequests.empty());
    EXPECT_EQ(QFileInfo(messages.fileRequests.back().directory).canonicalFilePath(), QFileInfo(step.startsIn).canonicalFilePath())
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

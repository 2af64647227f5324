// Start-up loads only what the first window needs: the program does not name
// Qt Network, Qt Print Support, FFTW or GLU as libraries it needs, none of them
// is loaded before its first window has painted, the log window paints with the
// palette ahead of the start-up picture, and printing and the update check load
// their modules when first used.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>

#include "app/Printing.h"
#include "app/TQuarvelApplication.h"
#include "app/VersionChecker.h"
#include "tests/common/TestSupport.h"

namespace {

const QStringList kLoadedOnFirstUse = {"libQt6Network", "libQt6PrintSupport", "libfftw3f", "libGLU"};

}  // namespace

TEST(Startup, TheProgramNeedsNoLibraryItLoadsOnFirstUse) {
  QProcess ldd;
  ldd.start("ldd", {QStringLiteral(QUARVEL_PROGRAM_FILE)});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  ASSERT_TRUE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
  for (const QString& name : kLoadedOnFirstUse) EXPECT_FALSE(libraries.contains(name)) << name.toStdString();
}

// A start on `platform` with a home of its own that stops once the first
// window has painted, the dynamic loader naming every library it opens.
QProcessEnvironment FirstPaintEnvironment(const QTemporaryDir& home, const QString& platform) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", platform);
  env.insert("QUARVEL_EXIT_AFTER_FIRST_PAINT", "1");
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("LD_DEBUG", "files");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return env;
}

TEST(Startup, NoneOfThemIsLoadedBeforeTheFirstWindowPaints) {
  QTemporaryDir home;
  QProcess program;
  program.setProcessEnvironment(FirstPaintEnvironment(home, "offscreen"));
  program.start(QStringLiteral(QUARVEL_PROGRAM_FILE), {});
  ASSERT_TRUE(program.waitForFinished(120000));
  ASSERT_TRUE(program.readAllStandardOutput().contains("first window painted"));
  const QString loaded = QString::fromLocal8Bit(program.readAllStandardError());
  ASSERT_TRUE(loaded.contains("libQt6Widgets")) << "no loader report";
  for (const QString& name : kLoadedOnFirstUse) EXPECT_FALSE(loaded.contains(name)) << name.toStdString();
}

// The palette and the log window come up together; the log is the first
// document window to paint, without waiting for the work that follows the
// first paint (the window icon, the start-up picture), and no image format
// plugin is loaded before it (the loader's report and the marker share one
// channel, in the order they happened).
TEST(Startup, TheLogWindowPaintsWithThePaletteBeforeTheStartupPicture) {
  QStringList platforms = {"offscreen"};
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms << "xcb";
  for (const QString& platform : platforms) {
    SCOPED_TRACE(platform.toStdString());
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(FirstPaintEnvironment(home, platform));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(QUARVEL_PROGRAM_FILE), {});
    ASSERT_TRUE(program.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(program.readAll());
    const qsizetype marker = output.indexOf("first window painted");
    ASSERT_GE(marker, 0) << output.right(2000).toStdString();
    ASSERT_TRUE(output.left(marker).contains("libQt6Widgets")) << "no loader report";
    EXPECT_FALSE(output.left(marker).contains("/imageformats/")) << output.left(marker).toStdString();
    QStringList lines;
    for (const QString& line : output.mid(marker).split('\n', Qt::SkipEmptyParts))
      if (line.startsWith("painted: ") || line.startsWith("shown: ") || line.startsWith("window icon: ")) lines << line;
    EXPECT_TRUE(lines.contains("painted: Log Window")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("shown: tool Tools")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("shown: window Log Window")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("window icon: none")) << lines.join('|').toStdString();
    for (const QString& line : lines) EXPECT_FALSE(line.startsWith("shown: splash")) << line.toStdString();
  }
}

TEST(Startup, PrintingLoadsItsModuleOnFirstUse) {
  // The test application installed the program's hooks: printing is the stand-in.
  ASSERT_TRUE(HasPrinting());
  QTemporaryDir dir;
  const QString path = dir.filePath("page.pdf");
  int dpi = 0;
  ASSERT_TRUE(PrintToPdf(path, [&](QPagedPaintDevice* printer) {
    dpi = printer->logicalDpiX();
    QPainter painter(printer);
    painter.drawText(QPoint(200, 200), "Si 111");
  })) << ScriptedMessages().log.toStdString();
  EXPECT_EQ(dpi, 1200);
  EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST(Startup, TheUpdateCheckLoadsItsModuleOnlyWhenAServerIsSet) {
  QSettings settings(QStringLiteral("halcyne"), QStringLiteral("Quarvel"));
  settings.remove(kUpdateServerKey);
  EXPECT_EQ(StartUpdateCheck(), nullptr);
  // Port 9 on this machine answers nothing: the check fails quietly later.
  settings.setValue(kUpdateServerKey, "127.0.0.1:9");
  QObject* check = StartUpdateCheck();
  settings.remove(kUpdateServerKey);
  ASSERT_NE(check, nullptr) << ScriptedMessages().log.toStdString();
  EXPECT_STREQ(check->metaObject()->className(), "VersionChecker");
  delete check;
}

namespace {

// A finished update check as the application meets one: its answer in "text".
class AnsweredCheck : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QUrl updatePage MEMBER page)
 public:
  QString text;
  QUrl page;
 signals:
  void finished(bool ok);
};

}  // namespace

// The application follows a started check and reads its answer line by line:
// the number each line begins with.
TEST(Startup, TheApplicationReadsTheAnswerOfItsUpdateCheck) {
  ASSERT_NE(gTheApp, nullptr);
  gOurVersionNumberMajor = 2, gOurVersionNumberMinor = 3, gOurVersionNumberIncremental = 4;
  const struct {
    bool ok;
    const char* text;
    bool notice;
    int latestMajor;
  } cases[] = {
      {true, "2\n4\n", true, 2},        {true, "5 (beta)", false, 5},     {true, "2\n3\n5\n", true, 2},
      {true, "2\n3\n4\n", false, 2},    {false, "2\n4\n0\n", false, 0}, {true, "<html>2.4</html>", false, 0},
      {true, "2 \n3 (stable)\n9 fixes\n", true, 2},
  };
  for (const auto& c : cases) {
    ScriptedMessages().clear();
    gHasNotifiedVersionUpdate = false;
    gLatestVersionNumberMajor = 0;
    AnsweredCheck check;
    check.text = c.text;
    gTheApp->followUpdateCheck(&check);
    emit check.finished(c.ok);
    const auto questions = ScriptedMessages().texts(TUserMessageKind::Question);
    EXPECT_EQ(questions.size(), c.notice ? 1u : 0u) << c.text;
    EXPECT_EQ(gLatestVersionNumberMajor, c.latestMajor) << c.text;
    if (c.notice && !questions.empty())
      EXPECT_TRUE(questions.front().contains("You are running version 2.3.4")) << questions.front().toStdString();
  }
  // Once per run.
  ScriptedMessages().clear();
  AnsweredCheck again;
  again.text = "2\n9\n";
  gTheApp->followUpdateCheck(&again);
  emit again.finished(true);
  EXPECT_TRUE(ScriptedMessages().texts(TUserMessageKind::Question).empty());
  // The edit that carried the text is gone afterwards.
  QPointer<QTextEdit> edit = new QTextEdit;
  edit->setPlainText("2\n4\n");
  gTheApp->checkVersionURL(edit);
  EXPECT_TRUE(edit.isNull());
  gTheApp->setCurrentVersion();
  gHasNotifiedVersionUpdate = false;
}

#include "StartupTest.moc"

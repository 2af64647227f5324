/*
 * Runs the update check from the HTTP request to the notice, against a small server on the
 * loopback address. RunCheck sends one request, waits in a local event loop and gives a successful
 * reply to CheckVersionText, which compares it with the program's version numbers. The tests then
 * count the questions that ScriptedMessages() recorded. Version numbers and the flag for a notice
 * already shown are globals, so the fixture sets 2.3.4 and clears the flag beforehand. The
 * remaining tests cover the server address, the update dialog, and the splash and about screens.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TSplashScreen.h"
#include "app/TUpdateApplicationDialog.h"
#include "app/VersionChecker.h"
#include "updatecheck/VersionChecker.h"
#include "tests/common/TestSupport.h"

// Receives the pages the program asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

namespace {

// A loopback HTTP server answering every request with one status and body.
class LoopbackServer {
 public:
  QByteArray status = "200 OK";
  QByteArray body;
  QByteArray lastRequest;
  int requests = 0;

  LoopbackServer() {
    // No port is given, so the system picks a free one and url() has to ask the server for it.
    server.listen(QHostAddress::LocalHost);
    // The server works on the test's own thread, so it answers only while an event loop runs,
    // which is what RunCheck provides.
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
          lastRequest += socket->readAll();
          // A blank line ends the header of an HTTP request and may arrive in a later piece than
          // the first bytes.
          if (!lastRequest.contains("\r\n\r\n")) return;
          ++requests;
          // The status and body are read at this moment, so a test can change them between checks.
          socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          // Qt sends what is still waiting to be written before it disconnects, so the reply is
          // not cut short.
          socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/download/quarvel.txt").arg(server.serverPort())); }

 private:
  QTcpServer server;
};

// Runs one check against the server and waits for its answer.
bool RunCheck(const QUrl& url) {
  VersionChecker checker(url);
  // What the application's checkVersion does with the answer.
  QObject::connect(&checker, &VersionChecker::finished, &checker, [&checker](bool ok) {
    if (ok) CheckVersionText(checker.property("text").toString(), checker.property("updatePage").toUrl());
  });
  bool result = false;
  QEventLoop loop;
  QObject::connect(&checker, &VersionChecker::finished, [&](bool ok) {
    result = ok;
    loop.quit();
  });
  // If no answer comes within 15 seconds the loop ends with result still false. The loop is the
  // timer's receiver, so a timer that outlives it does nothing.
  QTimer::singleShot(15000, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gOurVersionNumberMajor = 2;
    gOurVersionNumberMinor = 3;
    gOurVersionNumberIncremental = 4;
    gHasNotifiedVersionUpdate = false;
  }
  void TearDown() override {
    // A major number of 0 stands for no known version, as the splash test shows.
    gOurVersionNumberMajor = gOurVersionNumberMinor = gOurVersionNumberIncremental = 0;
    gHasNotifiedVersionUpdate = false;
  }
  size_t notices() const { return ScriptedMessages().texts(TUserMessageKind::Question).size(); }
};

TEST_F(UpdateCheckTest, NoticeOnlyForANewerReleaseOfTheSameMajorVersion) {
  LoopbackServer server;
  // The numbers are compared in order. With 2.3.4 running, 2, 3, 5 gives a notice by its last
  // number and 2, 4, 0 by its minor number, while 2, 2, 9 is older and 3, 0, 0 has another major
  // number. Blank lines and surrounding spaces are skipped, so the untidy reply in the fourth row
  // still reads as 2, 3, 5.
  const struct {
    const char* reply;
    bool notice;
  } cases[] = {
      {"2\n3\n5\n", true},      {"2\n4\n0\n", true},   {"2\n2\n9\n", false},
      {"3\n0\n0\n", false},     {"2\n3\n4\n", false},  {"2\n", false},
      // A newer minor number decides alone; what follows it is not read.
      {"2\n4\n", true},         {"2\n4\nx\n", true},   {"<html><body>2.4.0</body></html>", false},
      {"2\n4\n0\n1\n", true},   {"", false},           {"\n 2 \r\n\n3\r\n 5\n\n", true},
      // The number a line begins with; the rest of the line is not read.
      {"5 (beta)", false},       {"2 (stable)\n3.\n5 fixes\n", true},  {"2\n3\nnext\n", false},
  };
  for (const auto& c : cases) {
    ScriptedMessages().clear();
    // Without this reset the notice from the first row would suppress those of all later rows.
    gHasNotifiedVersionUpdate = false;
    server.body = c.reply;
    // True means only that the reply arrived, so it also holds for the HTML page and the empty
    // body.
    EXPECT_TRUE(RunCheck(server.url())) << c.reply;
    EXPECT_EQ(notices(), c.notice ? 1u : 0u) << c.reply;
  }
}

TEST_F(UpdateCheckTest, TheNumbersReadAreKeptAsTheLatestVersion) {
  LoopbackServer server;
  const struct {
    const char* reply;
    int major, minor, incremental;
  } cases[] = {
      {"5 (beta)", 5, 0, 0},       // another major version: nothing more is read
      {"2\n4\n9\n", 2, 4, 0},      // a newer minor version: the third line is not read
      {"2\n3\n7 rc1\n", 2, 3, 7},
      {"2\nminor\n", 2, 0, 0},    // no number: 0
      {"-1\n", -1, 0, 0},
  };
  for (const auto& c : cases) {
    // 99 is a marker: a number that the check failed to set would show up as 99, while parts that
    // are not read must become 0.
    gLatestVersionNumberMajor = gLatestVersionNumberMinor = gLatestVersionNumberIncremental = 99;
    server.body = c.reply;
    ASSERT_TRUE(RunCheck(server.url())) << c.reply;
    EXPECT_EQ(gLatestVersionNumberMajor, c.major) << c.reply;
    EXPECT_EQ(gLatestVersionNumberMinor, c.minor) << c.reply;
    EXPECT_EQ(gLatestVersionNumberIncremental, c.incremental) << c.reply;
  }
}

TEST_F(UpdateCheckTest, ALongReplyIsNoVersionText) {
  LoopbackServer server;
  // The text begins with 2.4.0, which would bring a notice, so only the length of the reply can be
  // the reason for silence.
  server.body = "2\n4\n0\n" + QByteArray(300, ' ');
  EXPECT_TRUE(RunCheck(server.url()));
  server.body = "2\n4\n0\n" + QByteArray(100000, '\n');  // stopped while it arrives
  // The result is ignored because the transfer may be broken off; what counts is that no notice
  // follows.
  RunCheck(server.url());
  EXPECT_EQ(notices(), 0u);
}

TEST_F(UpdateCheckTest, NoticeShownOncePerRunWithBothVersions) {
  LoopbackServer server;
  server.body = "2\n3\n5\n";
  ASSERT_TRUE(RunCheck(server.url()));
  // The second check finds the flag set by the first and asks nothing.
  ASSERT_TRUE(RunCheck(server.url()));
  ASSERT_EQ(notices(), 1u);
  const QString notice = ScriptedMessages().texts(TUserMessageKind::Question).front();
  EXPECT_TRUE(notice.contains("You are running version 2.3.4")) << notice.toStdString();
  EXPECT_TRUE(notice.contains("The current version of Quarvel is 2.3.5")) << notice.toStdString();
  EXPECT_EQ(gLatestVersionNumberIncremental, 5);
}

TEST_F(UpdateCheckTest, RequestNamesTheProgramAndAcceptsText) {
  LoopbackServer server;
  server.body = "2\n3\n4\n";
  ASSERT_TRUE(RunCheck(server.url()));
  // Header names may be written in either case, so the request is compared in lower case.
  const QByteArray request = server.lastRequest.toLower();
  EXPECT_TRUE(request.startsWith("get /download/quarvel.txt http/1.1")) << request.constData();
  EXPECT_TRUE(request.contains("user-agent: quarvel/2.3.4\r\n")) << request.constData();
  // Qt's network classes send a user agent that begins with Mozilla unless the program sets its
  // own.
  EXPECT_FALSE(request.contains("mozilla"));
  EXPECT_TRUE(request.contains("accept: text/plain,text/html,*/*\r\n"));
}

TEST_F(UpdateCheckTest, FailuresShowNothing) {
  LoopbackServer server;
  server.status = "404 Not Found";
  // A newer version in the body shows that the status alone stops the notice.
  server.body = "2\n3\n5\n";
  EXPECT_FALSE(RunCheck(server.url()));
  EXPECT_EQ(notices(), 0u);
  // A port where nobody listens.
  QTcpServer closed;
  // Listening and closing again yields a port number that was free a moment ago, so the connection
  // should be refused.
  closed.listen(QHostAddress::LocalHost);
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_FALSE(RunCheck(QUrl(QStringLiteral("http://127.0.0.1:%1/download/quarvel.txt").arg(port))));
  EXPECT_EQ(notices(), 0u);
  EXPECT_TRUE(ScriptedMessages().captured.empty());
}

TEST_F(UpdateCheckTest, AcceptingTheNoticeOpensTheUpdatePage) {
  LoopbackServer server;
  server.body = "2\n4\n0\n";
  UrlCatcher catcher;
  // Qt now hands http addresses to the catcher's slot instead of a browser. The slot is found by
  // name, and the handler must be removed while the catcher still exists.
  QDesktopServices::setUrlHandler("http", &catcher, "open");
  ScriptedMessages().questionAnswers.push_back(true);
  ASSERT_TRUE(RunCheck(server.url()));
  QDesktopServices::unsetUrlHandler("http");
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened.front().path(), "/updates.htm");
  // The update page comes from the server that was checked: same port, different path.
  EXPECT_EQ(catcher.opened.front().port(), server.url().port());
}

TEST(UpdateServerTest, OnlyAPlainHostMakesAnHttpsAddress) {
  EXPECT_EQ(UpdateServerUrl("updates.example.org", "/download/quarvel.txt"),
            QUrl("https://updates.example.org/download/quarvel.txt"));
  EXPECT_EQ(UpdateServerUrl(" host.example:8443 ", "/updates.htm"), QUrl("https://host.example:8443/updates.htm"));
  // Each of these is blank or carries more than a host and port, such as a path, a login, a query
  // or a scheme, and the answer is an empty address.
  for (const char* bad : {"", "   ", "evil.example/other", "user:pw@host.example", "host.example?q=1",
                          "host.example#frag", "http://host.example"})
    EXPECT_TRUE(UpdateServerUrl(bad, "/download/quarvel.txt").isEmpty()) << bad;
}

TEST(UpdateServerTest, NoServerSetMeansNoRequest) {
  QStandardPaths::setTestModeEnabled(true);
  QTemporaryDir dir;
  // Settings go to a temporary folder, so removing the key below cannot touch the user's own.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
  QSettings(QStringLiteral("halcyne"), QStringLiteral("Quarvel")).remove(kUpdateServerKey);
  EXPECT_EQ(StartUpdateCheck(), nullptr);
}

TEST(UpdateDialogTest, FormShowsBothVersionsAndItsButtons) {
  TUpdateApplicationDialog dialog("2.3.4", "2.3.5");
  EXPECT_EQ(dialog.size(), QSize(400, 161));
  EXPECT_EQ(dialog.findChild<QLabel*>("versionNumber")->text(), "2.3.4");
  EXPECT_EQ(dialog.findChild<QLabel*>("newVersionNumber")->text(), "2.3.5");
  EXPECT_EQ(dialog.findChild<QLabel*>("label")->text(), "Your version of Quarvel is out of date");
  auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
  EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), "Update Quarvel");
  EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text(), "Not Now");
}

TEST(SplashTest, VersionLineAndPlacement) {
  gOurVersionNumberMajor = 0;
  EXPECT_EQ(TSplashScreen::VersionLine(), "");
  gOurVersionNumberMajor = 1;
  gOurVersionNumberMinor = 2;
  gOurVersionNumberIncremental = 3;
  EXPECT_EQ(TSplashScreen::VersionLine(), "Version 1.2.3 (Intel)");
  // The caller owns the splash screen, hence the smart pointer.
  std::unique_ptr<TSplashScreen> splash(CreateSplashScreen());
  EXPECT_EQ(splash->pos(), QPoint(80, 40));
  EXPECT_EQ(splash->pixmap().size(), QSize(640, 400));
  // There is no fixture here to put the version back to zero.
  gOurVersionNumberMajor = gOurVersionNumberMinor = gOurVersionNumberIncremental = 0;
  TAboutScreen about;
  EXPECT_EQ(about.findChild<QLabel*>("label_2")->text(), "About Quarvel");
  EXPECT_FALSE(about.findChild<QLabel*>("image")->pixmap().isNull());
}

}  // namespace

#include "UpdateCheckTest.moc"

#pragma once
// Test helpers: the stand-in database server (fake_databases.py) on a loopback
// address, and the search configuration pointed at this machine only.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "dbsearch/DatabaseConfig.h"

class FakeDatabase {
 public:
  explicit FakeDatabase(const QString& host = QStringLiteral("127.0.0.1")) : host_(host) {
    scenarioPath_ = dir_.filePath("scenario.json");
    logPath_ = dir_.filePath("requests.log");
    // Written before the start so that the process finds a valid, empty scenario.
    setScenario(QJsonObject());
    process_.start("/usr/bin/python3", {QStringLiteral(QUARVEL_FAKE_DATABASES), host, scenarioPath_, logPath_});
    // The process prints its port as its first line. If it does not start or print within the time
    // limits, port_ stays 0 and running() is false.
    if (process_.waitForStarted(10000) && process_.waitForReadyRead(10000))
      port_ = process_.readLine().trimmed().toInt();
  }
  ~FakeDatabase() {
    // End of input is the sign to quit; a process that is still there after 5 s is killed.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }
  bool running() const { return port_ > 0; }
  QString base() const { return QStringLiteral("http://%1:%2").arg(host_).arg(port_); }
  void setScenario(const QJsonObject& scenario) {
    QFile f(scenarioPath_);
    if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(scenario).toJson());
  }
  // path -> one answer (repeated)
  void answer(const QString& path, const QJsonObject& answer) {
    // Adds to the scenario on disk, so answers set for other paths stay and an earlier list for
    // this path is replaced.
    QJsonObject s = current();
    s.insert(path, QJsonArray{answer});
    setScenario(s);
  }
  void answers(const QString& path, const QJsonArray& answers) {
    QJsonObject s = current();
    s.insert(path, answers);
    setScenario(s);
  }
  QList<QJsonObject> requests() const {
    QList<QJsonObject> out;
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object();
    return out;
  }
  QList<QJsonObject> requests(const QString& path) const {
    QList<QJsonObject> out;
    for (const QJsonObject& r : requests())
      if (r.value("path").toString() == path) out << r;
    return out;
  }

 private:
  QJsonObject current() const {
    QFile f(scenarioPath_);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
  }
  QString host_;
  QTemporaryDir dir_;
  QString scenarioPath_, logPath_;
  QProcess process_;
  int port_ = 0;
};

// The body travels as a JSON string, so it has to be valid UTF-8 text.
inline QJsonObject Answer(const QByteArray& body, int status = 200, const QJsonObject& headers = {}) {
  QJsonObject a{{"status", status}, {"body", QString::fromUtf8(body)}};
  if (!headers.isEmpty()) a.insert("headers", headers);
  return a;
}

// Every server of the search on this machine (a closed port unless a test
// points one at a stand-in), short time-outs; restored afterwards.
class LocalDatabases {
 public:
  LocalDatabases() : saved_(DatabaseConfig()) {
    TDatabaseConfig& c = DatabaseConfig();
    const QString closed = QStringLiteral("http://127.0.0.9:1");
    c.codBase = c.mpOptimadeBase = c.mpRestBase = c.nomadBase = c.materialsCloudArchiveBase =
        c.materialsCloudOptimadeBase = c.aflowBase = closed;
    c.codDomain = QStringLiteral("127.0.0.3");
    c.mpDomain = QStringLiteral("127.0.0.2");
    c.nomadDomain = QStringLiteral("127.0.0.1");
    c.materialsCloudDomain = QStringLiteral("127.0.0.4");
    c.aflowDomain = QStringLiteral("127.0.0.5");
    c.transferTimeoutMs = 5000;
    c.retryBaseDelayMs = 100;
    c.maxRetryDelayMs = 2000;
  }
  ~LocalDatabases() { DatabaseConfig() = saved_; }

 private:
  TDatabaseConfig saved_;
};

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  // The condition is tested before the clock, so one that already holds succeeds even with no time
  // left.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Waits out the full time, for tests that show that nothing more happens.
inline void Spin(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

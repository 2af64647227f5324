#pragma once
// The update check: one HTTPS GET of the version text on the update server (a
// setting; empty means no request at all). A reply of three integer lines that
// names a newer minor or incremental release of the running major version tells
// the user once per run; anything else, and any failure, does nothing.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

extern int gOurVersionNumberMajor;
extern int gOurVersionNumberMinor;
extern int gOurVersionNumberIncremental;
extern int gLatestVersionNumberMajor;
extern int gLatestVersionNumberMinor;
extern int gLatestVersionNumberIncremental;
extern bool gHasNotifiedVersionUpdate;

// Setting that names the update server ("host" or "host:port").
inline constexpr const char* kUpdateServerKey = "updates/server";
// Time allowed for the whole transfer.
inline constexpr int kUpdateTransferTimeoutMs = 10000;

// Three lines, each one integer (blank lines and surrounding blanks skipped),
// at most 255 bytes in all; false for anything else.
bool ParseVersionText(const QByteArray& text, int version[3]);
// A newer minor or incremental release of the same major version.
bool IsNewerRelease(const int running[3], const int newest[3]);
// Compares the text with the running version; when it names a newer release,
// tells the user once per run and opens updatePage when asked.
void CheckVersionText(const QString& text, const QUrl& updatePage);
// https://server + path, or an empty URL when the server is empty or not a plain host[:port].
QUrl UpdateServerUrl(const QString& server, const QString& path);

class VersionChecker : public QObject {
  Q_OBJECT
 public:
  // Sends the GET at once; an invalid URL sends nothing.
  explicit VersionChecker(const QUrl& url, QObject* parent = nullptr);
  const QString& text() const { return downloaded; }
  // "/updates.htm" on the same server.
  QUrl updatePage() const;

 signals:
  void finished(bool ok);

 public slots:
  void onReplyFinished(QNetworkReply* reply);
  // Runs the comparison on the downloaded text when the fetch succeeded.
  void notifyIfNewer(bool ok);

 private:
  QNetworkAccessManager* manager;
  QUrl url;
  QString downloaded;
};

// Starts the check against the server of the settings, connected to
// notifyIfNewer; null (and no request) while no server is set.
VersionChecker* StartUpdateCheck(QObject* parent = nullptr);

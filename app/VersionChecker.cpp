/*
 * Starts the fetch of the version text and, separately, judges a text that has arrived.
 * StartUpdateCheck builds the URL from the settings and hands it to the installed fetcher;
 * CheckVersionText compares a text with the running version globals and leaves the numbers it read
 * in the latest version globals. The running version must be set before a text is judged, since
 * those globals start at 0.
 */
#include "app/VersionChecker.h"

#include <QDesktopServices>
#include <QSettings>

#include "app/GeneralDialogs.h"
#include "app/VersionText.h"
#include "core/UserMessages.h"

int gOurVersionNumberMajor = 0;
int gOurVersionNumberMinor = 0;
int gOurVersionNumberIncremental = 0;
int gLatestVersionNumberMajor = 0;
int gLatestVersionNumberMinor = 0;
int gLatestVersionNumberIncremental = 0;
bool gHasNotifiedVersionUpdate = false;

namespace {
QString VersionString(const int v[3]) { return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]); }
}  // namespace

void CheckVersionText(const QString& text, const QUrl& updatePage) {
  const QByteArray bytes = text.toLatin1();
  // A text of 256 bytes returns here, so the latest version globals keep what an earlier text
  // gave.
  if (bytes.size() > kMaxVersionTextBytes) return;
  const int running[3] = {gOurVersionNumberMajor, gOurVersionNumberMinor, gOurVersionNumberIncremental};
  int newest[3] = {0, 0, 0};
  const bool newer = ReadVersionText(bytes, running, newest);
  // Stored whether or not the release is newer; numbers the reader did not reach are stored as 0.
  gLatestVersionNumberMajor = newest[0];
  gLatestVersionNumberMinor = newest[1];
  gLatestVersionNumberIncremental = newest[2];
  if (!newer || gHasNotifiedVersionUpdate) return;
  // Set before the question is put, so a text judged while the user is still deciding does not ask
  // a second time.
  gHasNotifiedVersionUpdate = true;
  const QString ours = VersionString(running), theirs = VersionString(newest);
  bool wanted;
  if (TApplicationMessages* messages = ApplicationMessages()) {
    wanted = messages->updateAvailable(ours, theirs);
  } else {
    const QString notice = QStringLiteral("Your version of Quarvel is out of date\nYou are running version %1\n"
                                          "The current version of Quarvel is %2")
                               .arg(ours, theirs);
    wanted = TwoButtonDialog(notice.toUtf8().constData(), " Go to Update Page ", "Not Now", nullptr);
  }
  if (wanted && updatePage.isValid()) QDesktopServices::openUrl(updatePage);
}

QUrl UpdateServerUrl(const QString& server, const QString& path) {
  const QString host = server.trimmed();
  if (host.isEmpty()) return QUrl();
  // StrictMode rejects malformed input instead of repairing it. A server of "host/x" parses, but
  // its path becomes "/x" followed by the given path, so the comparison with path below turns it
  // down.
  QUrl url(QStringLiteral("https://") + host + path, QUrl::StrictMode);
  // Only a host and port: no user, path, query or fragment smuggled in.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != path ||
      url.hasQuery() || url.hasFragment())
    return QUrl();
  return url;
}

namespace {
TUpdateFetcher& Fetcher() {
  static TUpdateFetcher fetcher;
  return fetcher;
}
}  // namespace

void SetUpdateFetcher(TUpdateFetcher fetcher) { Fetcher() = std::move(fetcher); }
bool HasUpdateFetcher() { return bool(Fetcher()); }
const TUpdateFetcher& GetUpdateFetcher() { return Fetcher(); }

QObject* StartUpdateCheck(QObject* parent) {
  QSettings settings(QStringLiteral("halcyne"), QStringLiteral("Quarvel"));
  const QUrl url = UpdateServerUrl(settings.value(QLatin1String(kUpdateServerKey)).toString(),
                                   QStringLiteral("/download/quarvel.txt"));
  // A copy: the call may install the real fetcher over this one.
  const TUpdateFetcher fetch = Fetcher();
  // Calling an empty std::function would throw, so it is tested along with the URL.
  if (url.isEmpty() || !fetch) return nullptr;
  return fetch(url, parent);
}

/*
 * Fetches a short text over HTTP and announces the outcome with one signal. The constructor sends
 * the request, the manager's finished signal leads to onReplyFinished, and the text is stored
 * there before finished(ok) goes out, so a listener can read text() in its slot.
 * InstallUpdateFetcher registers a factory that gives each check its own object.
 */
#include "updatecheck/VersionChecker.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

VersionChecker::VersionChecker(const QUrl& target, QObject* parent)
    : QObject(parent), manager(new QNetworkAccessManager(this)), url(target) {
  connect(manager, &QNetworkAccessManager::finished, this, &VersionChecker::onReplyFinished);
  // The signal finished comes from a reply, so with an invalid URL a caller gets no signal to wait
  // for.
  if (!url.isValid()) return;
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/plain,text/html,*/*");
  request.setRawHeader("User-Agent", QStringLiteral("Quarvel/%1.%2.%3")
                                         .arg(gOurVersionNumberMajor)
                                         .arg(gOurVersionNumberMinor)
                                         .arg(gOurVersionNumberIncremental)
                                         .toLatin1());
  request.setTransferTimeout(kUpdateTransferTimeoutMs);
  QNetworkReply* reply = manager->get(request);
  // A version text is a few bytes: stop a transfer that is plainly something else.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    // An aborted reply still finishes, with an error, so onReplyFinished reports false.
    if (received > 4096) reply->abort();
  });
}

QUrl VersionChecker::updatePage() const {
  if (!url.isValid()) return QUrl();
  QUrl page = url;
  page.setPath(QStringLiteral("/updates.htm"));
  page.setQuery(QString());
  return page;
}

void VersionChecker::onReplyFinished(QNetworkReply* reply) {
  const bool ok = reply->error() == QNetworkReply::NoError;
  // One byte past the limit is enough to know the text is too long.
  if (ok) downloaded = QString::fromUtf8(reply->read(kMaxVersionTextBytes + 1));
  // The reply is still emitting its signal here, so its deletion has to wait for the event loop.
  reply->deleteLater();
  emit finished(ok);
}

void InstallUpdateFetcher() {
  SetUpdateFetcher([](const QUrl& url, QObject* parent) -> QObject* {
    return new VersionChecker(url, parent);
  });
}

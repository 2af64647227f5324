#pragma once
// The update check's request on Qt Network: one GET of the version text,
// answered by comparing it with the running version (app/VersionChecker.h).
// The program loads this folder as a module when a check runs.

#include <QObject>
#include <QString>
#include <QUrl>

#include "app/VersionChecker.h"

class QNetworkAccessManager;
class QNetworkReply;

class VersionChecker : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ text)
  Q_PROPERTY(QUrl updatePage READ updatePage)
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

 private:
  QNetworkAccessManager* manager;
  QUrl url;
  QString downloaded;
};

// Installs the fetcher StartUpdateCheck uses: a VersionChecker for the URL.
void InstallUpdateFetcher();

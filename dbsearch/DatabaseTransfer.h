#pragma once
// TDatabaseTransfer: one GET of the database search with the search's rules:
// a transfer time-out, a few retries with back-off when the server is busy
// (429 or 5xx, Retry-After honoured up to a cap), the answer size bounded, and
// an abort that stops the reply and any pending retry. Each handler of the
// window gets its own transfer, so one request's end never disturbs another's.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>

class QNetworkAccessManager;

class TDatabaseTransfer : public QObject {
  Q_OBJECT

 public:
  // The request is sent by start(); refused (finished with an error at once)
  // when its address is neither https nor on this machine.
  TDatabaseTransfer(QNetworkAccessManager* manager, const QNetworkRequest& request, QObject* parent = nullptr);
  ~TDatabaseTransfer() override;

  void start();
  // Stops the reply and any retry; nothing is emitted afterwards.
  void abort();
  bool isRunning() const { return running; }

  QUrl url() const { return request.url(); }
  QNetworkReply::NetworkError error() const { return errorCode; }
  QString errorString() const { return errorText; }
  bool timedOut() const { return errorCode == QNetworkReply::TimeoutError && timeoutSeen; }
  int httpStatus() const { return status; }
  QString reasonPhrase() const { return reason; }
  QByteArray body() const { return answer; }
  QList<QPair<QByteArray, QByteArray>> rawHeaders() const { return headers; }
  int attempts() const { return attemptCount; }

 signals:
  // The answer or the final failure; emitted once.
  void finished(TDatabaseTransfer* transfer);
  // A busy answer: the next try follows after delayMs.
  void retrying(TDatabaseTransfer* transfer, int attempt, int delayMs, int httpStatus);

 private:
  void send();
  void replyFinished();
  void fail(QNetworkReply::NetworkError code, const QString& text);
  int retryDelay(QNetworkReply* reply) const;

  QNetworkAccessManager* manager;
  QNetworkRequest request;
  QPointer<QNetworkReply> reply;
  QTimer retryTimer;
  bool running = false;
  bool aborted = false;
  bool timeoutSeen = false;
  bool tooLarge = false;
  int attemptCount = 0;
  QNetworkReply::NetworkError errorCode = QNetworkReply::NoError;
  QString errorText;
  int status = 0;
  QString reason;
  QByteArray answer;
  QList<QPair<QByteArray, QByteArray>> headers;
};

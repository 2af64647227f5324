/*
 * Carries one GET from start() to its finished signal. start() checks the address and calls
 * send(); the reply ends in replyFinished(), which either arms retryTimer for another send() or
 * reports the result. The steps share the running and aborted flags and the current reply, which
 * abort() clears to silence whatever is still pending.
 */
#include "dbsearch/DatabaseTransfer.h"

#include <QDateTime>
#include <QNetworkAccessManager>

#include "dbsearch/DatabaseConfig.h"

TDatabaseTransfer::TDatabaseTransfer(QNetworkAccessManager* m, const QNetworkRequest& r, QObject* parent)
    : QObject(parent), manager(m), request(r) {
  retryTimer.setSingleShot(true);
  // A coarse timer may fire 5% early: a server's Retry-After is a lower bound.
  retryTimer.setTimerType(Qt::PreciseTimer);
  connect(&retryTimer, &QTimer::timeout, this, &TDatabaseTransfer::send);
  request.setTransferTimeout(DatabaseConfig().transferTimeoutMs);
  // Redirects may not leave https (or this machine).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
}

TDatabaseTransfer::~TDatabaseTransfer() { abort(); }

void TDatabaseTransfer::start() {
  if (running) return;
  running = true;
  aborted = false;
  attemptCount = 0;
  if (!IsAllowedDatabaseUrl(request.url())) {
    // Reported from the event loop like any other failure.
    QTimer::singleShot(0, this, [this] {
      // An abort() before the event loop gets here clears running, and nothing is reported.
      if (running) fail(QNetworkReply::ProtocolUnknownError,
                        QStringLiteral("Refused to send a request to %1: only https addresses are used")
                            .arg(request.url().toDisplayString()));
    });
    return;
  }
  send();
}

void TDatabaseTransfer::abort() {
  aborted = true;
  running = false;
  retryTimer.stop();
  if (reply) {
    QNetworkReply* r = reply;
    reply = nullptr;
    // Disconnect first: aborting a reply emits its finished signal, which would otherwise call
    // back into this object.
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
}

void TDatabaseTransfer::send() {
  if (aborted) return;
  ++attemptCount;
  timeoutSeen = false;
  tooLarge = false;
  reply = manager->get(request);
  QNetworkReply* r = reply;
  connect(r, &QNetworkReply::finished, this, &TDatabaseTransfer::replyFinished);
  connect(r, &QNetworkReply::downloadProgress, this, [this, r](qint64 received, qint64) {
    if (received > DatabaseConfig().maxAnswerBytes && !tooLarge) {
      // Set before the abort, because replyFinished() runs as a result of it and must tell this
      // case from a time-out.
      tooLarge = true;
      r->abort();
    }
  });
}

int TDatabaseTransfer::retryDelay(QNetworkReply* r) const {
  const TDatabaseConfig& c = DatabaseConfig();
  // Doubles per attempt: with a base of 1000 ms, attempts 1, 2 and 3 give 1000, 2000 and 4000 ms.
  // The shift stops at 10.
  int delay = c.retryBaseDelayMs << qMin(attemptCount - 1, 10);
  const QByteArray after = r->rawHeader("Retry-After").trimmed();
  if (!after.isEmpty()) {
    bool ok = false;
    const qint64 seconds = after.toLongLong(&ok);
    if (ok && seconds >= 0) {
      delay = int(qMin<qint64>(seconds * 1000, c.maxRetryDelayMs));
    } else {
      // Not a number of seconds, so it is tried as a date; a past one gives 0, an unreadable one
      // leaves the back-off.
      const QDateTime when = QDateTime::fromString(QString::fromLatin1(after), Qt::RFC2822Date);
      if (when.isValid())
        delay = int(qBound<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when), qint64(c.maxRetryDelayMs)));
    }
  }
  return qMin(delay, c.maxRetryDelayMs);
}

void TDatabaseTransfer::replyFinished() {
  QNetworkReply* r = reply;
  if (!r || aborted) return;
  reply = nullptr;
  r->deleteLater();
  status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
  headers = r->rawHeaderPairs();
  const bool busy = status == 429 || (status >= 500 && status <= 599);
  // With maxRetries 3, attempts 1 to 3 may be repeated and the fourth is final, so at most four
  // requests go out.
  if (busy && attemptCount <= DatabaseConfig().maxRetries) {
    const int delay = retryDelay(r);
    emit retrying(this, attemptCount, delay, status);
    // A slot connected to retrying may have called abort(); starting the timer now would undo
    // that.
    if (aborted) return;
    retryTimer.start(delay);
    return;
  }
  answer = tooLarge ? QByteArray() : r->readAll();
  QNetworkReply::NetworkError code = r->error();
  QString text = r->errorString();
  // Tested first, since the abort for size also ends as a cancelled operation.
  if (tooLarge) {
    code = QNetworkReply::UnknownContentError;
    text = QStringLiteral("The answer is larger than %1 MB, more than any search result or structure needs; "
                          "it was not read. Ask for fewer results.")
               .arg(DatabaseConfig().maxAnswerBytes >> 20);
  } else if (code == QNetworkReply::OperationCanceledError) {
    // Only the transfer time-out cancels a reply that was not aborted here.
    code = QNetworkReply::TimeoutError;
    timeoutSeen = true;
    text = QStringLiteral("No answer within %1 s").arg(DatabaseConfig().transferTimeoutMs / 1000.0);
  }
  if (code != QNetworkReply::NoError) {
    fail(code, text);
    return;
  }
  errorCode = QNetworkReply::NoError;
  errorText.clear();
  // Cleared before the signal, so a slot may call start() again.
  running = false;
  emit finished(this);
}

void TDatabaseTransfer::fail(QNetworkReply::NetworkError code, const QString& text) {
  errorCode = code;
  errorText = text;
  running = false;
  emit finished(this);
}

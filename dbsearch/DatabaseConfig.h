#pragma once
// Where the structure databases live and how the search talks to them: server
// addresses, the domain names the answers are told apart by, time-outs and
// retries. One process-wide record; tests point it at local servers.

#include <QString>
#include <QUrl>

struct TDatabaseConfig {
  // Base addresses (scheme and host, no trailing slash).
  QString codBase = QStringLiteral("https://www.crystallography.net");
  QString mpOptimadeBase = QStringLiteral("https://optimade.materialsproject.org");
  QString mpRestBase = QStringLiteral("https://api.materialsproject.org");
  QString nomadBase = QStringLiteral("https://nomad-lab.eu");
  QString materialsCloudArchiveBase = QStringLiteral("https://archive.materialscloud.org");
  QString materialsCloudOptimadeBase = QStringLiteral("https://optimade.materialscloud.org");
  QString aflowBase = QStringLiteral("https://aflow.org");
  QString mpWebSite = QStringLiteral("https://next-gen.materialsproject.org");

  // Substrings that tell a host's provider apart.
  QString codDomain = QStringLiteral("crystallography.net");
  QString mpDomain = QStringLiteral("materialsproject.org");
  QString materialsCloudDomain = QStringLiteral("materialscloud.org");
  QString aflowDomain = QStringLiteral("aflow.org");
  QString nomadDomain = QStringLiteral("nomad-lab.eu");

  int transferTimeoutMs = 30000;
  int maxRetries = 3;             // further tries after a 429 or 5xx answer
  int retryBaseDelayMs = 1000;    // back-off 1, 2, 4 s without Retry-After
  int maxRetryDelayMs = 30000;    // cap of a server's Retry-After
  // Largest answer read: a full page of results or one structure is a few MB,
  // and reading JSON takes about ten times its size in memory.
  qint64 maxAnswerBytes = 32LL * 1024 * 1024;

  // The hosts that may receive the Materials Project credentials: exactly the
  // hosts of its two servers.
  bool IsMaterialsProjectHost(const QUrl& url) const;
};

TDatabaseConfig& DatabaseConfig();

// https anywhere; plain http only to this machine (127.0.0.0/8, ::1, localhost).
bool IsAllowedDatabaseUrl(const QUrl& url);
bool IsLoopbackHost(const QString& host);

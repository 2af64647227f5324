/*
 * Holds the process-wide settings record and judges URLs by scheme, host and port: whether a
 * request may go there, and whether the target is a Materials Project server.
 */
#include "dbsearch/DatabaseConfig.h"

#include <QHostAddress>

TDatabaseConfig& DatabaseConfig() {
  static TDatabaseConfig config;
  return config;
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  if (!address.setAddress(host)) return false;
  return address.isLoopback();
}

bool IsAllowedDatabaseUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

bool TDatabaseConfig::IsMaterialsProjectHost(const QUrl& url) const {
  if (!IsAllowedDatabaseUrl(url)) return false;
  for (const QString& base : {mpOptimadeBase, mpRestBase}) {
    const QUrl b(base);
    // A missing port counts as the scheme's default, so an https base without a port matches port
    // 443 but not 8443.
    if (b.host().compare(url.host(), Qt::CaseInsensitive) == 0 && b.scheme() == url.scheme() &&
        b.port(b.scheme() == QLatin1String("https") ? 443 : 80) ==
            url.port(url.scheme() == QLatin1String("https") ? 443 : 80))
      return true;
  }
  return false;
}

#pragma once
// The update check: one HTTPS GET of the version text on the update server (a
// setting; empty means no request at all). A reply of three integer lines that
// names a newer minor or incremental release of the running major version tells
// the user once per run; anything else, and any failure, does nothing.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

extern int gOurVersionNumberMajor;
extern int gOurVersionNumberMinor;
extern int gOurVersionNumberIncremental;
extern int gLatestVersionNumberMajor;
extern int gLatestVersionNumberMinor;
extern int gLatestVersionNumberIncremental;
extern bool gHasNotifiedVersionUpdate;

// Setting that names the update server ("host" or "host:port").
inline constexpr const char* kUpdateServerKey = "updates/server";
// The longest version text.
inline constexpr int kMaxVersionTextBytes = 255;
// Time allowed for the whole transfer.
inline constexpr int kUpdateTransferTimeoutMs = 10000;

// Reads the text (app/VersionText.h; a text over 255 bytes is no version text
// and is not read), keeps the numbers read as the latest version, and when it
// names a newer release tells the user once per run and opens updatePage when asked.
void CheckVersionText(const QString& text, const QUrl& updatePage);
// https://server + path, or an empty URL when the server is empty or not a plain host[:port].
QUrl UpdateServerUrl(const QString& server, const QString& path);

// The request itself stands on Qt Network, which the program loads only when a
// check runs: the updatecheck folder installs the fetcher (a module of the
// program). It sends the GET for the URL; the object it returns owns the
// request, emits finished(bool ok) and holds the answer in its property "text"
// and the update page in "updatePage" (the application compares them:
// TQuarvelApplication::checkVersion).
using TUpdateFetcher = std::function<QObject*(const QUrl& url, QObject* parent)>;
void SetUpdateFetcher(TUpdateFetcher fetcher);
bool HasUpdateFetcher();
const TUpdateFetcher& GetUpdateFetcher();

// Starts the check against the server of the settings through the fetcher;
// null (and no request) while no server is set or no fetcher is installed.
QObject* StartUpdateCheck(QObject* parent = nullptr);

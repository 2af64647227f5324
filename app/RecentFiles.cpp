/*
 * Stores the recent paths in the settings and mirrors them into menu actions. The settings are
 * read afresh on each refresh, so the actions hold only a copy that goes stale until the next one.
 * TRecentFiles owns a fixed row of actions and turns a click into openRequested, without opening
 * anything itself.
 */
#include "app/RecentFiles.h"

#include <QAction>
#include <QFileInfo>
#include <QSettings>

namespace {
const char* kRecentKey = "recentFileList";

}  // namespace

QStringList RecentFileList() {
  QStringList files = QSettings(QStringLiteral("halcyne"), QStringLiteral("Quarvel"))
                          .value(QLatin1String(kRecentKey))
                          .toStringList();
  // Trims only the returned copy; a longer stored list stays until the next SetCurrentFile.
  if (files.size() > kMaxRecentFiles) files.erase(files.begin() + kMaxRecentFiles, files.end());
  return files;
}

void SetCurrentFile(const QString& path) {
  QSettings settings(QStringLiteral("halcyne"), QStringLiteral("Quarvel"));
  QStringList files = settings.value(QLatin1String(kRecentKey)).toStringList();
  // Removing before prepending moves a known path to the head: with a, b, c stored, c gives c, a,
  // b. The match is on the exact string.
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kMaxRecentFiles) files.removeLast();
  settings.setValue(QLatin1String(kRecentKey), files);
}

QString StrippedName(const QString& path) { return QFileInfo(path).fileName(); }

void UpdateRecentFileActions(const QList<QAction*>& actions) {
  const QStringList files = RecentFileList();
  for (int i = 0; i < actions.size(); ++i) {
    QAction* action = actions[i];
    if (i < files.size()) {
      // The number is the mnemonic; an ampersand of the file name is a character.
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(StrippedName(files[i]).replace(QLatin1Char('&'), QLatin1String("&&"))));
      action->setData(files[i]);
      action->setVisible(true);
    } else {
      // A hidden action keeps its old text and path.
      action->setVisible(false);
    }
  }
}

TRecentFiles::TRecentFiles(QObject* parent) : QObject(parent) {
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    auto* action = new QAction(this);
    action->setVisible(false);
    // All actions share one slot, which finds the path through sender().
    connect(action, &QAction::triggered, this, &TRecentFiles::openRecentFile);
    entries.append(action);
  }
  refresh();
}

void TRecentFiles::add(const QString& path) {
  SetCurrentFile(path);
  refresh();
}

void TRecentFiles::refresh() { UpdateRecentFileActions(entries); }

void TRecentFiles::openRecentFile() {
  if (auto* action = qobject_cast<QAction*>(sender())) emit openRequested(action->data().toString());
}

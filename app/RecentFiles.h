#pragma once
// The structure files opened last, newest first, at most eight, kept in the
// settings ("recentFileList") so every window and the next run share them.
// Loaders record a path only after the file opened.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;

inline constexpr int kMaxRecentFiles = 8;

// The stored list (at most the first eight entries).
QStringList RecentFileList();
// Puts the path at the head of the stored list (no duplicates, at most eight).
void SetCurrentFile(const QString& path);
// The label's file name: the last path component.
QString StrippedName(const QString& path);
// Fills the actions from the stored list: "&1 name" with the path as data;
// actions past the list's end are hidden.
void UpdateRecentFileActions(const QList<QAction*>& actions);

// The eight recent-file actions of the shared File menu. Choosing one emits
// openRequested with its path; the menu code connects that to its loader.
class TRecentFiles : public QObject {
  Q_OBJECT
 public:
  explicit TRecentFiles(QObject* parent = nullptr);
  const QList<QAction*>& actions() const { return entries; }
  // Records an opened file and refreshes the actions.
  void add(const QString& path);
  void refresh();

 signals:
  void openRequested(const QString& path);

 private slots:
  void openRecentFile();

 private:
  QList<QAction*> entries;
};

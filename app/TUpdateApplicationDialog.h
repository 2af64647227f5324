#pragma once
// The notice that a newer release exists: the running and the newest version,
// with a button that asks for the update page.

#include <QDialog>
#include <QString>

class TUpdateApplicationDialog : public QDialog {
  Q_OBJECT
 public:
  TUpdateApplicationDialog(const QString& runningVersion, const QString& newestVersion, QWidget* parent = nullptr);
};

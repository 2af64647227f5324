#pragma once
// Drives the modal runs of the picker tests: the step runs on the dialog once
// it is the active modal widget; a dialog the step leaves open is rejected so
// no test hangs on exec.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

inline void WhenModal(std::function<void(QDialog*)> step) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (++*tries > 400) timer->deleteLater();  // nothing came: give up
      return;
    }
    timer->stop();
    timer->deleteLater();
    step(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

// Screenshots of the dialogs go here, for a look by eye.
inline QString ShotPath(const QString& name) {
  const QString dir = QDir::temp().filePath(QStringLiteral("quarvel-dialog-shots"));
  QDir().mkpath(dir);
  return QDir(dir).filePath(name + QStringLiteral(".png"));
}

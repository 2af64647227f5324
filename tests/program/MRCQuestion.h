// Answers the MRC file question the program asks when it opens an MRC file.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

// Answers the question when it comes up: the stack or the volume, then OK.
inline void AnswerMRCQuestion(bool asStack) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, asStack] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal->objectName() != QLatin1String("TOpenMRCFileDialog")) return;
    modal->findChild<QRadioButton*>(asStack ? "imageStack" : "image3D")->setChecked(true);
    static_cast<QDialog*>(modal)->accept();
    timer->stop();
    timer->deleteLater();
  });
  timer->start();
}

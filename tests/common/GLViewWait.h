#pragma once
// The wait for an OpenGL view's context, shared by the window tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>

// Waits up to 5 s for the view's first initializeGL.
inline bool WaitValid(QOpenGLWidget* view) {
  QElapsedTimer clock;
  clock.start();
  while (!view->isValid() && clock.elapsed() < 5000) QApplication::processEvents();
  return view->isValid();
}

#pragma once
// The wait for an OpenGL view's context, shared by the window tests.
#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLWidget>

// Waits up to 5 s for the view's first initializeGL.
// Any view with isValid(): a QOpenGLWidget or the crystal's native view.
template <class View>
bool WaitValid(View* view) {
  QElapsedTimer clock;
  clock.start();
  while (!view->isValid() && clock.elapsed() < 5000) QApplication::processEvents();
  return view->isValid();
}

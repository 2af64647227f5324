// Placeholders for the mouse, key and movie operations until they are built.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "core/MovieRecorder.h"
#include "imagewindow/TImageWindow.h"

// Mouse and key events go straight on to TWindow, so this window adds no handling of its own and
// the base class alone decides whether an event is accepted. The tool handlers below have empty
// bodies, so calling one changes nothing.
void TImageWindow::mousePressEvent(QMouseEvent* event) { TWindow::mousePressEvent(event); }
void TImageWindow::mouseReleaseEvent(QMouseEvent* event) { TWindow::mouseReleaseEvent(event); }
void TImageWindow::mouseDoubleClickEvent(QMouseEvent* event) { TWindow::mouseDoubleClickEvent(event); }
void TImageWindow::mouseMoveEvent(QMouseEvent* event) { TWindow::mouseMoveEvent(event); }
void TImageWindow::wheelEvent(QWheelEvent* event) { TWindow::wheelEvent(event); }
void TImageWindow::keyPressEvent(QKeyEvent* event) { TWindow::keyPressEvent(event); }
void TImageWindow::keyReleaseEvent(QKeyEvent* event) { TWindow::keyReleaseEvent(event); }
void TImageWindow::DoMouseDownPointerTool(QMouseEvent*) {}
void TImageWindow::DoMouseMovedPointerTool(QMouseEvent*) {}
// The point comes by reference but is left untouched, so the caller keeps its own value.
void TImageWindow::DoMagnifyingGlass(QPoint&) {}
void TImageWindow::DoHandTool(QPoint&) {}
void TImageWindow::startRecording(QString) {}
void TImageWindow::stopRecording() {}
void TImageWindow::recordNextVideoFrame() {}

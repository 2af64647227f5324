/*
 * Shows a crystal in a scrollable widget by drawing it straight onto the viewport instead of
 * through scene items. The renderer choice swaps the viewport, and the paint handler then draws
 * with QPainter or, for OpenGL, stands back. Wheel events change the view's scale.
 */
#include "crystal/TCrystalGraphicsView.h"

#include <QGraphicsScene>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "crystal/TCrystalObject.h"

TCrystalView::TCrystalView(QWidget* window, TCrystalObject* crystal) : QGraphicsView(window), object(crystal) {
  setViewport(new QWidget);
  viewScene = new QGraphicsScene(this);
  setScene(viewScene);
  setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
  setDragMode(QGraphicsView::ScrollHandDrag);
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  show();
}

void TCrystalView::setRenderer(RendererType type) {
  rendererType = type;
  if (type == OpenGL) setViewport(new QOpenGLWidget);
  else setViewport(new QWidget);
}

// A usual wheel notch of 120 gives 1.2^0.5, about 1.095; the opposite notch gives the reciprocal,
// so the two cancel out.
double TCrystalView::WheelZoomFactor(int delta) { return std::pow(1.2, delta / 240.0); }

void TCrystalView::paintEvent(QPaintEvent* event) {
  if (!object || rendererType == OpenGL) return;
  // A scroll area's paint event is the viewport's: the crystal is drawn there.
  QPainter painter(viewport());
  object->Draw(painter);
}

void TCrystalView::wheelEvent(QWheelEvent* event) {
  if (!object) return;
  const int delta = event->angleDelta().y();
  if (std::abs(delta) < 6) {
    event->ignore();
    return;
  }
  const double f = WheelZoomFactor(delta);
  scale(f, f);
  event->accept();
}

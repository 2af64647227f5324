#pragma once
// TCrystalView: a graphics view that shows one crystal object in its window,
// painted with the object's 2D drawing, zoomed by the mouse wheel and panned by
// dragging. Its viewport is a plain widget or an OpenGL widget; with OpenGL the
// view paints nothing itself.

#include <QGraphicsView>

class QGraphicsScene;
class TCrystalObject;

class TCrystalView : public QGraphicsView {
  Q_OBJECT

 public:
  enum RendererType { Native = 0, OpenGL = 1 };

  // A child of the window (the crystal window), showing the object (not owned).
  TCrystalView(QWidget* window, TCrystalObject* object);

  // 1 puts an OpenGL viewport in place, any other value a plain one.
  void setRenderer(RendererType type);
  RendererType renderer() const { return rendererType; }
  TCrystalObject* crystalObject() const { return object; }

  // The zoom of one wheel step of d eighths of a degree: 1.2^(d / 240).
  static double WheelZoomFactor(int delta);

 public slots:
  void setHighQualityAntialiasing(bool) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  RendererType rendererType = Native;
  TCrystalObject* object = nullptr;
  QGraphicsScene* viewScene = nullptr;  // a Qt child of the view
};

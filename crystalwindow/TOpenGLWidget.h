#pragma once
// The fixed-function OpenGL view of one crystal: orthographic projection, one
// directional light fixed to the viewer, colour-material lighting and the clear
// colour of the owning window. The crystal draws itself into this widget's
// context; its labels come back through TCrystalGLViewHost and are painted with
// QPainter over the finished frame (OpenGL 1.x has no text).

#include <QOpenGLFunctions>
#include <QString>
#include <vector>

#include "core/Geometry.h"
#include "crystal/TLineConnect.h"
#include "crystalwindow/TCrystalGLView.h"

class QFont;

class TOpenGLWidget : public TCrystalGLView, protected QOpenGLFunctions, public TCrystalGLViewHost {
 public:
  // No crystal yet and the window colour 1 (black); the owning window sets both.
  explicit TOpenGLWidget(QWidget* parent = nullptr);

  double viewHalfWidth = 20.0;  // Angstrom; fixed by initializeGL from the crystal's size
  double aspectRatio = 1.0;

  // Widget position (x right, y down, logical pixels) and depth (0 near, 1 far)
  // of a model point.
  FPoint3D objectToWindowPosition(FPoint3D point) override;
  FPoint convertAngstromToScreenPixelPosition(FPoint& a) override;
  int backgroundMode() override { return windowColor; }
  // Kept until the current frame is drawn, then painted over it.
  void addOverlayLabel(const TOverlayLabel& label) override;

  // Model units per logical pixel along x.
  double angstromPerPixel();
  // Text at a widget position (baseline), in the current OpenGL colour.
  void renderText(int x, int y, const QString& text, const QFont& font);
  void renderText(int x, int y, const QString& text);
  // Text at the projected position of a model point, in Helvetica 8 pt.
  void renderText(double x, double y, double z, const QString& text);

  // Scales the modelview matrix and the crystal's display scale; the stored
  // magnification (what resizeGL rebuilds) stays. Nothing without a context.
  void changeMagnification(double factor);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;

 private:
  void ApplyProjection();
  void RestoreAfterPainter();
  void PaintText(int x, int y, const QString& text, const QFont* font);

  std::vector<TOverlayLabel> labels_;
};

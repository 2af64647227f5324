#pragma once
// A second OpenGL view of a crystal, lighter than TOpenGLWidget: no text or
// projection services and no resize handling; every frame rebuilds the
// projection from the crystal's size and the widget's. The light controls and
// their values are those of TOpenGLWidget (TCrystalGLView).

#include "crystalwindow/TCrystalGLView.h"

class TGLWidget : public TCrystalGLView {
 public:
  // Keeps the crystal (not owned). OpenGL is set up once the widget has its
  // context (initializeGL), never here. The window colour starts at 0.
  TGLWidget(TCrystal* crystal, QWidget* parent = nullptr);

  // Draws a frame into the current context, as painting does but without the
  // custom colour; nothing without a context or a crystal.
  void drawGL();
  // Scales the modelview matrix (once there is a context) and the crystal's
  // display scale (always).
  void changeMagnification(float factor);

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void ApplyProjection();
  void Render(bool customColour);
};

// The second OpenGL view of a crystal: fixed-function set-up and a frame that
// refits the projection each time.

#include "crystalwindow/TGLWidget.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/RGBColor.h"
#include "core/TObjectWindow.h"
#include "crystal/TCrystal.h"

TGLWidget::TGLWidget(TCrystal* crystal, QWidget* parent) : TCrystalGLView(crystal, 0, parent) { AcceptPinch(); }

void TGLWidget::ApplyProjection() {
  const int w = width(), h = height();
  SetViewport(w, h);
  const float s = static_cast<float>(FittingHalfWidth(crystal));
  // A widget not laid out yet may have no height: keep the projection finite.
  const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-s, s, -s / aspect, s / aspect, -5 * s, 5 * s);
}

void TGLWidget::initializeGL() {
  ApplyProjection();
  // Light changes made before the context existed are kept.
  SetUpFixedFunction();
}

void TGLWidget::paintGL() {
  if (!crystal) return;
  Render(true);
}

void TGLWidget::drawGL() {
  if (!crystal || !MakeCurrentIfReady()) return;
  Render(false);
}

void TGLWidget::Render(bool customColour) {
  ApplyProjection();
  glMatrixMode(GL_MODELVIEW);
  crystal->SetRect(0, 0, static_cast<short>(width()), static_cast<short>(height()));
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Takes effect with the next frame's clear; any other value keeps the last.
  if (!SetPlainClearColour(windowColor) && windowColor == 6 && customColour) {
    if (TObjectWindow* owner = ObjectWindowOf(crystal->window)) {
      RGBColorF custom{0, 0, 0};
      if (owner->GetWindowColor(&custom) == 6)
        glClearColor(custom.red / 65535.0f, custom.green / 65535.0f, custom.blue / 65535.0f, 1);
    }
  }
  crystal->Draw(this);
  glFlush();
}

void TGLWidget::changeMagnification(float factor) { Magnify(factor, false); }

// The OpenGL view as a native child window: draws into a frame buffer object,
// then copies it into the window and swaps.

#include "crystalwindow/TNativeGLWidget.h"

#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QWindow>
#include <algorithm>

namespace {

// Painting over the frame: the frame buffer object bound whenever the painter
// needs its target.
class FramePainting : public QOpenGLPaintDevice {
 public:
  FramePainting(QOpenGLFramebufferObject* fbo) : QOpenGLPaintDevice(fbo->size()), fbo_(fbo) {}
  void ensureActiveTarget() override { fbo_->bind(); }

 private:
  QOpenGLFramebufferObject* fbo_;
};

}  // namespace

TNativeGLWidget::TNativeGLWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NativeWindow);
  // The window exists from here on but not yet on the display: made as an
  // OpenGL window, it gets a visual the context can draw to on any driver.
  if (QWindow* window = windowHandle()) window->setSurfaceType(QSurface::OpenGLSurface);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Native siblings would change how the rest of the window is drawn.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  // What the application looks for in a click on an OpenGL view.
  setProperty("quarvelOpenGLView", true);
}

TNativeGLWidget::~TNativeGLWidget() {
  if (context_) {
    // Current while the frame's objects and the context's textures go.
    MakeCurrentOn(Surface());
    delete paintDevice_;
    delete fbo_;
    context_->doneCurrent();
    delete context_;
  }
  delete offscreen_;
}

bool TNativeGLWidget::isValid() const { return initialized_ && context_ && context_->isValid(); }

QSurface* TNativeGLWidget::Surface() {
  QWindow* window = windowHandle();
  if (window && window->handle()) {
    // Made for raster painting where the window came before this view's set-up.
    if (window->surfaceType() != QSurface::OpenGLSurface) window->setSurfaceType(QSurface::OpenGLSurface);
    return window;
  }
  if (!offscreen_) {
    offscreen_ = new QOffscreenSurface(screen());
    offscreen_->setFormat(context_ ? context_->format() : QSurfaceFormat::defaultFormat());
    offscreen_->create();
  }
  return offscreen_;
}

bool TNativeGLWidget::MakeCurrentOn(QSurface* surface) {
  if (!context_ || !surface || !context_->makeCurrent(surface)) return false;
  if (fbo_) fbo_->bind();
  return true;
}

bool TNativeGLWidget::Initialize() {
  if (initialized_) return true;
  if (failed_ || size().isEmpty()) return false;
  context_ = new QOpenGLContext;
  context_->setFormat(QSurfaceFormat::defaultFormat());
  context_->setScreen(screen());
  if (!context_->create() || !MakeCurrentOn(Surface())) {
    delete context_;
    context_ = nullptr;
    failed_ = true;
    return false;
  }
  RecreateFrameBuffer();
  initialized_ = true;
  initializeGL();
  return true;
}

void TNativeGLWidget::RecreateFrameBuffer() {
  const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
  if (fbo_ && fbo_->size() == pixels) return;
  delete paintDevice_;
  paintDevice_ = nullptr;
  delete fbo_;
  // As QOpenGLWidget's: eight bits a channel with alpha, depth and stencil packed.
  QOpenGLFramebufferObjectFormat format;
  format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  format.setInternalTextureFormat(0x8058);  // GL_RGBA8
  fbo_ = new QOpenGLFramebufferObject(pixels, format);
  fbo_->bind();
  context_->functions()->glClearColor(0, 0, 0, 0);
  context_->functions()->glClear(0x00004000 | 0x00000100 | 0x00000400);  // colour, depth, stencil
}

void TNativeGLWidget::makeCurrent() {
  if (initialized_) MakeCurrentOn(Surface());
}

void TNativeGLWidget::doneCurrent() {
  if (context_) context_->doneCurrent();
}

unsigned TNativeGLWidget::defaultFramebufferObject() const { return fbo_ ? fbo_->handle() : 0; }

QPaintDevice* TNativeGLWidget::FramePaintDevice() {
  if (!fbo_) return nullptr;
  if (!paintDevice_) {
    paintDevice_ = new FramePainting(fbo_);
    paintDevice_->setDevicePixelRatio(devicePixelRatioF());
  }
  fbo_->bind();
  return paintDevice_;
}

void TNativeGLWidget::Render() {
  MakeCurrentOn(Surface());
  inPaintGL_ = true;
  paintGL();
  inPaintGL_ = false;
  fbo_->bind();
}

bool TNativeGLWidget::event(QEvent* e) {
  if (e->type() == QEvent::Show && !initialized_ && window()->windowHandle()) Initialize();
  return QWidget::event(e);
}

void TNativeGLWidget::paintEvent(QPaintEvent*) {
  if (!Initialize()) return;
  QWindow* window = windowHandle();
  if (!window || !window->handle() || !isVisible()) return;
  Render();
  if (!MakeCurrentOn(window)) return;
  // The frame into the window's back buffer, then shown.
  const QRect whole(QPoint(0, 0), fbo_->size());
  QOpenGLFramebufferObject::blitFramebuffer(nullptr, whole, fbo_, whole, 0x00004000, 0x2600);  // colour, nearest
  context_->swapBuffers(window);
  fbo_->bind();
}

void TNativeGLWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!initialized_) return;
  MakeCurrentOn(Surface());
  RecreateFrameBuffer();
  resizeGL(width(), height());
  update();
}

QImage TNativeGLWidget::grabFramebuffer() {
  if (!Initialize()) return QImage();
  if (!inPaintGL_) Render();
  MakeCurrentOn(Surface());
  const QSize pixels = fbo_->size();
  QImage image(pixels, QImage::Format_RGBA8888);
  auto* f = context_->functions();
  f->glPixelStorei(0x0D05, 4);  // GL_PACK_ALIGNMENT
  f->glReadPixels(0, 0, pixels.width(), pixels.height(), 0x1908, 0x1401, image.bits());  // GL_RGBA, GL_UNSIGNED_BYTE
  // Opaque, as the window shows it, and top row first.
  image = image.mirrored().convertToFormat(QImage::Format_RGBX8888).convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(devicePixelRatioF());
  return image;
}

#pragma once
// An OpenGL view that is a native child window. It draws into its own frame
// buffer object, as QOpenGLWidget does (same formats, so the same pixels and
// grabs), but shows the frame by copying it into its own window and swapping,
// instead of handing the texture to the top-level window to be composed with
// the widgets' backing store: under a software renderer that composition cost
// more per frame than drawing 10^4 atoms' bonds. It stays a QWidget, so mouse,
// key, gesture and paint events, event filters and tests reach it as before.

#include <QImage>
#include <QWidget>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLPaintDevice;
class QSurface;

class TNativeGLWidget : public QWidget {
 public:
  explicit TNativeGLWidget(QWidget* parent = nullptr);
  ~TNativeGLWidget() override;

  // True once the context exists and initializeGL has run.
  bool isValid() const;
  QOpenGLContext* context() const { return context_; }
  // Makes the context current with the frame buffer object bound; nothing
  // before the view is initialized.
  void makeCurrent();
  void doneCurrent();
  // Draws a frame (paintGL) and reads it back, opaque, device pixels.
  QImage grabFramebuffer();
  unsigned defaultFramebufferObject() const;

 protected:
  virtual void initializeGL() {}
  virtual void resizeGL(int, int) {}
  virtual void paintGL() {}
  // A painter's target over the frame being drawn (for texts over it).
  QPaintDevice* FramePaintDevice();

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  QPaintEngine* paintEngine() const override { return nullptr; }

 private:
  // Creates the context and the frame buffer and runs initializeGL; false
  // where OpenGL cannot be had.
  bool Initialize();
  QSurface* Surface();
  bool MakeCurrentOn(QSurface* surface);
  void RecreateFrameBuffer();
  void Render();

  QOpenGLContext* context_ = nullptr;
  QOffscreenSurface* offscreen_ = nullptr;
  QOpenGLFramebufferObject* fbo_ = nullptr;
  QOpenGLPaintDevice* paintDevice_ = nullptr;
  bool initialized_ = false;
  bool failed_ = false;
  bool inPaintGL_ = false;
};

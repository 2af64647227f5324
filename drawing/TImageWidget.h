#pragma once
// TImageWidget: a drawing area showing one image, or the first image of a
// series, fitted to the widget, with panning, click and rectangle zoom, an
// optional wheel zoom and a double click that refits the view or opens a copy
// of the image. Its own view transform is
//   widget = image pixel x magnification + origin,
// and the area's conversions map between widget and image pixels. As a
// commander it offers every pan or zoom as the message "draw" (payload three
// floats: origin x, origin y, magnification) and, as a listener, follows the
// "draw" of another widget; a null payload stops it listening.
//
// Ownership: the widget deletes only what it was given to own, once, and never
// an image it was handed without ownership, whatever later calls pass.
// Option for mouse actions is Alt, or Ctrl where the window manager took Alt
// (TDrawingArea::OptionHeldForMouse); Control is the Meta key.

#include "core/Geometry.h"
#include "core/TCommander.h"
#include "drawing/TDrawingArea.h"

class TImage;
class TImageWidget;

// Runs first on a double click over a shown image; true ends the handling.
typedef bool (*TImageWidgetDoubleClickHook)(void* data, TImageWidget* widget);

class TImageWidget : public TDrawingArea, public TCommander, public TListener {
  Q_OBJECT

 public:
  static constexpr uint32_t kDrawMessage = FourCC("draw");

  TImage* image = nullptr;     // the single image
  TImage** series = nullptr;   // the images of a series
  TRect imageRect{0, 0, -1, -1};  // widget pixels covered by the image
  float originX = 0, originY = 0;  // widget position of image pixel (0, 0)
  TImage* currentImage = nullptr;
  int seriesCount = 0;
  bool ownsImages = false;
  bool wheelZoomEnabled = false;
  TImageWidgetDoubleClickHook doubleClickHook = nullptr;
  void* doubleClickData = nullptr;

  explicit TImageWidget(QWidget* parent = nullptr);
  ~TImageWidget() override;

  void SetImage(TImage* image, bool owns);
  void SetImageSeries(TImage** images, int count, bool owns);
  void UpdateImage(bool rescale);
  void ResetPanAndZoom() override;
  bool ListenToMessage(TMessage& message) override;
  using TListener::ListenToMessage;

  void DoHandTool(QPoint& p);
  void DoMagnifyingGlass(QPoint& p);

  // Widget <-> image pixels, in place. TPoint and TRect round half away from
  // zero, QPoint and QRect truncate, the others are exact.
  void WindowToImagePoint(TPoint& p);
  void WindowToImagePoint(QPoint& p);
  void WindowToImagePoint(FPoint& p);
  void WindowToImagePoint(QPointF& p);
  void ImageToWindowPoint(TPoint& p);
  void ImageToWindowPoint(QPoint& p);
  void ImageToWindowPoint(FPoint& p);
  void ImageToWindowPoint(QPointF& p);
  void WindowToImageRect(FRect& r);
  void WindowToImageRect(TRect& r);
  void WindowToImageRect(QRect& r);
  void WindowToImageRect(QRectF& r);
  void ImageToWindowRect(FRect& r);
  void ImageToWindowRect(TRect& r);
  void ImageToWindowRect(QRect& r);
  void ImageToWindowRect(QRectF& r);

  // The area's conversions are the image conversions.
  void ScreenToObject(QPoint& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(QPoint& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(QPointF& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(QPointF& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(FPoint& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(FPoint& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(TPoint& p) override { WindowToImagePoint(p); }
  void ObjectToScreen(TPoint& p) override { ImageToWindowPoint(p); }
  void ScreenToObject(FRect& r) override { WindowToImageRect(r); }
  void ObjectToScreen(FRect& r) override { ImageToWindowRect(r); }
  void ScreenToObject(TRect& r) override { WindowToImageRect(r); }
  void ObjectToScreen(TRect& r) override { ImageToWindowRect(r); }
  void ScreenToObject(QRect& r) override { WindowToImageRect(r); }
  void ObjectToScreen(QRect& r) override { ImageToWindowRect(r); }
  void ScreenToObject(QRectF& r) override { WindowToImageRect(r); }
  void ObjectToScreen(QRectF& r) override { ImageToWindowRect(r); }
  QPointF MapperOrigin() override { return QPointF(originX, originY); }
  using TDrawingArea::ObjectToScreen;
  using TDrawingArea::ScreenToObject;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Fit();
  // The image pixel under a widget point, rounded half away from zero.
  QPoint ImagePointUnder(QPointF widgetPoint) const;
  // Magnification m about a fixed widget point showing image point `at`.
  void ZoomAbout(QPointF fixed, QPoint at, float m);
  void BroadcastDraw();
  void ReleaseImages();
  float ImageWidth() const;
  float ImageHeight() const;
  bool ownsSingle = false;  // whether `image` is ours to delete
  bool ownsSeries = false;  // whether `series` (and its images) are ours
};

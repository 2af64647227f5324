/*
 * Shows an image under a pan and zoom transform and turns mouse and wheel input into changes of
 * it. The transform lives in originX, originY and magnification; imageRect repeats it as the
 * rectangle that paintEvent draws into, so code that changes one must change the others. Fit
 * derives them from the widget size, DoHandTool shifts them and ZoomAbout rebuilds them around a
 * fixed point. Mouse and wheel changes end in BroadcastDraw, and another widget takes the values
 * over in ListenToMessage, which sends nothing on, so two widgets can follow each other without an
 * endless exchange.
 */
#include "drawing/TImageWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/TToolWindow.h"
#include "image/TImage.h"
#include "core/UserMessages.h"

namespace {
// A dragged zoom rectangle narrower or lower than this is a click.
constexpr int kMinZoomRect = 16;
}  // namespace

TImageWidget::TImageWidget(QWidget* parent) : TDrawingArea(parent), TListener(this) {
  magnification = 1.0;
  AddMessage(kDrawMessage);
}

TImageWidget::~TImageWidget() {
  for (int i = 0; listeners && i < listeners->count; ++i) {
    TListener* l = listeners->GetListener(i);
    if (l && l->messages && l->messages->SupportsMessage(kDrawMessage)) l->messages->RemoveMessage(kDrawMessage);
  }
  ReleaseImages();
}

// Deletes what the widget owns and forgets everything it shows.
void TImageWidget::ReleaseImages() {
  if (ownsSeries && series) {
    for (int i = 0; i < seriesCount; ++i)
      if (series[i] != image) delete series[i];
    delete[] series;
  }
  if (ownsSingle) delete image;
  image = currentImage = nullptr;
  series = nullptr;
  seriesCount = 0;
  ownsSingle = ownsSeries = false;
}

float TImageWidget::ImageWidth() const { return currentImage ? float(currentImage->Width()) : 0.0f; }
float TImageWidget::ImageHeight() const { return currentImage ? float(currentImage->Height()) : 0.0f; }

// The smaller ratio makes the whole image fit, and the rectangle is centred. A 200 x 100 image in
// a 400 x 300 widget gets min(2, 3) = 2, so imageRect is (0, 50, 400, 250) and the origin (0, 50).
// The origin is read back from the truncated rectangle, which keeps both in step. Without an
// image, or with an empty one, the old view stays.
void TImageWidget::Fit() {
  if (!currentImage || currentImage->Width() <= 0 || currentImage->Height() <= 0) return;
  const float W = float(width()), H = float(height());
  const float w = ImageWidth(), h = ImageHeight();
  const float m = std::min(W / w, H / h);
  const float hw = (w * m) / 2.0f, hh = (h * m) / 2.0f;
  imageRect = TRect(int16_t(W / 2.0f - hw), int16_t(H / 2.0f - hh), int16_t(W / 2.0f + hw), int16_t(H / 2.0f + hh));
  magnification = m;
  originX = float(imageRect.left);
  originY = float(imageRect.top);
}

// Old images are deleted according to the flags stored when they were set, not the new owns, and
// one that is passed in again is spared. A replacement keeps the current pan and zoom; Fit runs
// only when no image was shown before or imageRect is still empty (right < left), as it is at the
// start.
void TImageWidget::SetImage(TImage* newImage, bool owns) {
  ownsImages = owns;
  if (newImage == image && !series) {
    // The same image again: it can gain ownership but never be deleted here.
    ownsSingle = ownsSingle || owns;
    return;
  }
  const bool hadImage = currentImage != nullptr;
  const bool emptyRect = imageRect.right < imageRect.left;
  TImage* old = image;
  const bool oldOwned = ownsSingle && old != newImage;
  if (series) {
    TImage** oldSeries = series;
    const int oldCount = seriesCount;
    const bool seriesOwned = ownsSeries;
    series = nullptr;
    seriesCount = 0;
    ownsSeries = false;
    if (seriesOwned) {
      for (int i = 0; i < oldCount; ++i)
        if (oldSeries[i] != newImage) delete oldSeries[i];
      delete[] oldSeries;
    }
  }
  if (oldOwned) delete old;
  image = currentImage = newImage;
  ownsSingle = owns;
  if (!hadImage || emptyRect) Fit();
}

// keepFirst spares an owned single image that is also the first of the new series. Passing the
// array already held skips the deletions. A null array or a count below 1 leaves no current image,
// and the view is then not refitted.
void TImageWidget::SetImageSeries(TImage** images, int count, bool owns) {
  ownsImages = owns;
  if (images != series) {
    TImage* keepFirst = images && count > 0 ? images[0] : nullptr;
    if (ownsSingle && image != keepFirst) delete image;
    ownsSingle = false;
    image = nullptr;
    if (ownsSeries && series) {
      for (int i = 0; i < seriesCount; ++i) delete series[i];
      delete[] series;
    }
  }
  series = images;
  seriesCount = images ? std::max(count, 0) : 0;
  ownsSeries = owns && series;
  currentImage = seriesCount > 0 ? series[0] : nullptr;
  if (imageRect.right < imageRect.left && currentImage) Fit();
  update();
}

void TImageWidget::UpdateImage(bool rescale) {
  if (!currentImage) return;
  currentImage->Update(rescale);
  currentImage->modified = true;
}

void TImageWidget::ResetPanAndZoom() {
  Fit();
  update();
}

void TImageWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect frame(0, 0, width(), height());
  if (currentImage) {
    TRect source(0, 0, currentImage->Width(), currentImage->Height());
    currentImage->SetRect(imageRect);
    currentImage->Draw(painter, source, imageRect, false);
  }
  QPen pen = painter.pen();
  pen.setWidth(2);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
  if (currentImage) DrawObjects(painter);
}

void TImageWidget::mousePressEvent(QMouseEvent* event) {
  SetModifierFlags(event->modifiers());
  optionDown = OptionHeldForMouse(event->modifiers());
  QPoint p = RoundedPosition(event);
  lastMousePosition = currentMousePosition = p;
  mouseDown = true;
  if (GetCurrentTool() != kZoomTool) return;
  TSelectionMaker* maker = GetSelectionMaker();
  if (!maker) return;
  Qt::KeyboardModifiers modifiers = event->modifiers();
  TAreaSelection* selection = maker->MakeAreaSelection(2, p, modifiers, this);
  if (!selection) return;
  // The area owns it through currentSelection; the list only draws it.
  selection->deleteWithList = false;
  currentSelection.reset(selection);
  AddObject(selection);
  selection->SetWindow(this);
  update();
}

void TImageWidget::mouseMoveEvent(QMouseEvent* event) {
  currentMousePosition = RoundedPosition(event);
  if (currentMousePosition == lastMousePosition) return;
  const int tool = GetCurrentTool();
  if (tool == 0 || tool == 8 || tool == 18) {
    DoHandTool(currentMousePosition);
  } else if (tool == kZoomTool && displayList) {
    if (TObject* rect = displayList->GetObjectOfType(FourCC("tsel"))) {
      rect->mouseMoveEvent(event, 0);
      update();
    }
  }
  lastMousePosition = currentMousePosition;
}

// Origin and rectangle move by the same whole pixels since the last event, so they cannot drift
// apart. A drag from (10, 10) to (15, 8) adds 5 to the x values and -2 to the y values.
void TImageWidget::DoHandTool(QPoint& p) {
  QPoint d = p - lastMousePosition;
  originX += float(d.x());
  originY += float(d.y());
  imageRect.left += d.x(), imageRect.right += d.x();
  imageRect.top += d.y(), imageRect.bottom += d.y();
  update();
  BroadcastDraw();
}

void TImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  mouseDown = false;
  // The release that ends a double click would zoom the refitted view again.
  if (ignoreNextRelease) {
    ignoreNextRelease = false;
    return;
  }
  if (GetCurrentTool() != kZoomTool) return;
  QPoint p = RoundedPosition(event);
  DoMagnifyingGlass(p);
}

QPoint TImageWidget::ImagePointUnder(QPointF w) const {
  const double m = magnification;
  return QPoint(inear((w.x() - originX) / m), inear((w.y() - originY) / m));
}

// Solves widget = image x m + origin for the origin that leaves `at` under `fixed`: with fixed
// (100, 100), at (50, 50) and m = 3 the origin is (-50, -50). Position and size are rounded
// separately, so the drawn size depends on m alone and does not flicker by a pixel with the
// position.
void TImageWidget::ZoomAbout(QPointF fixed, QPoint at, float m) {
  magnification = m;
  originX = float(fixed.x() - at.x() * double(m));
  originY = float(fixed.y() - at.y() * double(m));
  const int l = inear(originX), t = inear(originY);
  imageRect = TRect(l, t, l + inear(ImageWidth() * m), t + inear(ImageHeight() * m));
}

// A release zooms into the dragged rectangle or counts as a click. The rectangle is copied out in
// widget coordinates before RemoveObject, because the selection may not outlive that step. The
// size test is strict: a side of exactly 16 pixels is still a click.
void TImageWidget::DoMagnifyingGlass(QPoint& p) {
  if (!currentImage) return;
  const QPoint clicked = ImagePointUnder(p);
  TObject* rectObject = displayList ? displayList->GetObjectOfType(FourCC("tsel")) : nullptr;
  bool zoomed = false;
  if (rectObject) {
    auto* selection = dynamic_cast<TAreaSelection*>(rectObject);
    FRect r = selection ? selection->SelectionRect() : FRect();
    if (selection) selection->ObjectToScreen(r);
    displayList->RemoveObject(rectObject);
    if (currentSelection.get() == rectObject) currentSelection.reset();
    else if (rectObject->IsDeletedWithList()) rectObject = nullptr;  // deleted by the list
    if (r.right - r.left > kMinZoomRect && r.bottom - r.top > kMinZoomRect) {
      QPointF centre((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
      WindowToImageRect(r);
      // In a 400 x 300 widget at magnification 2, a rectangle of 100 x 50 widget pixels covers 50
      // x 25 image pixels, and min(400 / 50, 300 / 25) gives 8. The smaller ratio keeps the whole
      // rectangle's size within the widget.
      const float m = std::min(float(width()) / float(r.right - r.left), float(height()) / float(r.bottom - r.top));
      ZoomAbout(centre, ImagePointUnder(centre), m);
      SetCurrentTool(0);
      zoomed = true;
    }
  }
  if (!zoomed) {
    // A click zooms in by 1.1, or by 2 with Shift; Option turns the same steps into their
    // inverses. Control keeps the widget's centre fixed instead of the clicked point.
    float f = shiftDown ? 2.0f : 1.1f;
    if (optionDown) f = shiftDown ? 0.5f : 1.0f / 1.1f;
    QPointF fixed = p;
    QPoint at = clicked;
    if (controlDown) {
      fixed = QPointF(width() / 2, height() / 2);
      at = ImagePointUnder(fixed);
    }
    ZoomAbout(fixed, at, float(magnification) * f);
  }
  update();
  BroadcastDraw();
}

void TImageWidget::mouseDoubleClickEvent(QMouseEvent*) {
  ignoreNextRelease = true;
  if (!currentImage) return;
  if (doubleClickHook && doubleClickHook(doubleClickData, this)) return;
  if (GetCurrentTool() == kZoomTool) {
    ResetPanAndZoom();
    BroadcastDraw();
    return;
  }
  if (!GetImageDisplayHook()) {
    PutMessage("No image window is available to show a copy of the image.");
    return;
  }
  auto* copy = new TImage(currentImage, nullptr);
  if (!copy->Display(nullptr, nullptr)) delete copy;  // the window did not take it
}

void TImageWidget::wheelEvent(QWheelEvent* event) {
  if (!wheelZoomEnabled) {
    event->accept();
    return;
  }
  // A step of 120 gives 1.2^0.5, about 1.095, and -120 its inverse. Changes below one percent are
  // left out, so a delta of 13 (about 1.0099) does nothing while 14 (about 1.0107) zooms. Ignored
  // events go on to the parent widget, but with wheel zoom disabled they are accepted and stop
  // here.
  const int d = event->angleDelta().y();
  if (std::abs(d) < 6 || !currentImage) {
    event->ignore();
    return;
  }
  const float f = std::pow(1.2f, float(d) / 240.0f);
  if (std::fabs(1.0f - f) < 0.01f) {
    event->ignore();
    return;
  }
  const QPointF c(width() / 2, height() / 2);
  const QPoint at = ImagePointUnder(c);
  ZoomAbout(c, at, float(magnification) * f);
  Report(QString::asprintf("ImageLocation = %f,%f  : ScreenLocation = %f,%f  -- Magnification = %f\n", double(at.x()),
                           double(at.y()), c.x(), c.y(), magnification));
  event->accept();
  update();
  BroadcastDraw();
}

void TImageWidget::BroadcastDraw() {
  if (!IsAnyoneListeningToMessage(kDrawMessage)) return;
  // The payload is a local array, so a listener has to read it during the call and must not keep
  // the pointer.
  float payload[3] = {originX, originY, float(magnification)};
  TMessage message(kDrawMessage, payload);
  BroadCastMessage(message);
}

// Takes over the sender's origin and magnification but builds imageRect with this widget's own
// image size, so widgets with different images share the transform, not the rectangle. The corners
// are rounded after adding the origin, whereas ZoomAbout rounds origin and size apart.
bool TImageWidget::ListenToMessage(TMessage& message) {
  if (message.code != kDrawMessage || !messages || !messages->SupportsMessage(kDrawMessage)) return false;
  if (!message.payload) {
    if (messages) messages->RemoveMessage(kDrawMessage);
    return false;
  }
  const float* v = static_cast<const float*>(message.payload);
  magnification = v[2];
  originX = v[0];
  originY = v[1];
  const float m = v[2];
  imageRect = TRect(inear(originX), inear(originY), inear(originX + ImageWidth() * m),
                    inear(originY + ImageHeight() * m));
  update();
  return true;
}

// Conversions. The integer window-to-image forms subtract the origin in single
// precision before dividing.
void TImageWidget::WindowToImagePoint(TPoint& p) {
  p = TPoint(inear((float(p.x) - originX) / magnification), inear((float(p.y) - originY) / magnification));
}
void TImageWidget::WindowToImagePoint(QPoint& p) {
  p = QPoint(int((float(p.x()) - originX) / magnification), int((float(p.y()) - originY) / magnification));
}
void TImageWidget::WindowToImagePoint(FPoint& p) {
  p = FPoint((p.x - originX) / magnification, (p.y - originY) / magnification);
}
void TImageWidget::WindowToImagePoint(QPointF& p) {
  p = QPointF((p.x() - originX) / magnification, (p.y() - originY) / magnification);
}
void TImageWidget::ImageToWindowPoint(TPoint& p) {
  p = TPoint(inear(p.x * magnification + originX), inear(p.y * magnification + originY));
}
void TImageWidget::ImageToWindowPoint(QPoint& p) {
  p = QPoint(int(p.x() * magnification + originX), int(p.y() * magnification + originY));
}
void TImageWidget::ImageToWindowPoint(FPoint& p) {
  p = FPoint(p.x * magnification + originX, p.y * magnification + originY);
}
void TImageWidget::ImageToWindowPoint(QPointF& p) {
  p = QPointF(p.x() * magnification + originX, p.y() * magnification + originY);
}

namespace {
// A rectangle converts its two corners with the point form of its own type.
template <typename F>
void MapCorners(FRect& r, F convert) {
  FPoint a(r.left, r.top), b(r.right, r.bottom);
  convert(a), convert(b);
  r.left = a.x, r.top = a.y, r.right = b.x, r.bottom = b.y;
}
template <typename F>
void MapCorners(TRect& r, F convert) {
  TPoint a(r.left, r.top), b(r.right, r.bottom);
  convert(a), convert(b);
  r = TRect(int(a.x), int(a.y), int(b.x), int(b.y));
}
template <typename F>
void MapCorners(QRect& r, F convert) {
  // bottomRight of a QRect is its last pixel, not the edge after it. With origin 0 and
  // magnification 2, an image rectangle 10 pixels wide from 0 has its right corner at 9, which
  // maps to 18 and makes a width of 19. The QRectF form below uses the true edge and gets 20.
  QPoint a = r.topLeft(), b = r.bottomRight();
  convert(a), convert(b);
  r = QRect(a, b);
}
template <typename F>
void MapCorners(QRectF& r, F convert) {
  QPointF a = r.topLeft(), b = r.bottomRight();
  convert(a), convert(b);
  r = QRectF(a, b);
}
}  // namespace

// The generic lambda picks the point overload that matches the corner type in MapCorners, so each
// rectangle type inherits the rounding of its point type.
void TImageWidget::WindowToImageRect(FRect& r) { MapCorners(r, [this](auto& p) { WindowToImagePoint(p); }); }
void TImageWidget::WindowToImageRect(TRect& r) { MapCorners(r, [this](auto& p) { WindowToImagePoint(p); }); }
void TImageWidget::WindowToImageRect(QRect& r) { MapCorners(r, [this](auto& p) { WindowToImagePoint(p); }); }
void TImageWidget::WindowToImageRect(QRectF& r) { MapCorners(r, [this](auto& p) { WindowToImagePoint(p); }); }
void TImageWidget::ImageToWindowRect(FRect& r) { MapCorners(r, [this](auto& p) { ImageToWindowPoint(p); }); }
void TImageWidget::ImageToWindowRect(TRect& r) { MapCorners(r, [this](auto& p) { ImageToWindowPoint(p); }); }
void TImageWidget::ImageToWindowRect(QRect& r) { MapCorners(r, [this](auto& p) { ImageToWindowPoint(p); }); }
void TImageWidget::ImageToWindowRect(QRectF& r) { MapCorners(r, [this](auto& p) { ImageToWindowPoint(p); }); }

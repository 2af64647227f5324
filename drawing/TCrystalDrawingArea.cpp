/*
 * Paints a crystal in a widget, converts between widget pixels and crystal coordinates, and zooms
 * the view. A paint hands the crystal the widget's rectangle and then draws from back to front,
 * with the selections last. The ScreenToObject and ObjectToScreen overloads work through the
 * crystal's current view and need a non-null crystal. Wheel and pinch share ZoomModel, which zooms
 * either the reciprocal lattice or the crystal. The owning window is asked for its colour and
 * recording state through AreaWindow, which can return null.
 */
#include "drawing/TCrystalDrawingArea.h"

#include <QPainter>
#include <QPinchGesture>
#include <QWheelEvent>
#include <cmath>

#include "core/Colors.h"
#include "image/TImage.h"
#include "crystal/TCrystal.h"

TCrystalDrawingArea::TCrystalDrawingArea(TCrystal* c, QWidget* window)
    : TDrawingArea(window), crystal(c), crystalWindow(window) {
  // Strong focus lets a click or Tab give the area the keyboard, which its key handlers need.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
}

TCrystalDrawingArea::~TCrystalDrawingArea() {
  current3DSelection.reset();
  // The image is owned through a raw pointer, so it has to be freed explicitly.
  removeBackgroundImage();
}

// The result is null when the window does not implement the interface or there is no window, so
// callers must test it.
TCrystalAreaWindow* TCrystalDrawingArea::AreaWindow() { return dynamic_cast<TCrystalAreaWindow*>(crystalWindow); }

bool TCrystalDrawingArea::IsRecording() {
  TCrystalAreaWindow* w = AreaWindow();
  return w && w->IsRecordingMovie();
}

TSelectionDisplayFlags TCrystalDrawingArea::selectionDisplayFlags() const {
  TSelectionDisplayFlags f;
  f.dimInside = dimInside;
  f.dimOutside = dimOutside;
  f.drawInside = drawInside;
  f.drawOutside = drawOutside;
  return f;
}

// ---- background image

void TCrystalDrawingArea::setBackgroundImage(TImage* image) {
  // The old image is deleted first, so the new one must not be the image already held. Passing
  // null just removes the image.
  removeBackgroundImage();
  backgroundImage = image;
  if (image) image->SetParentWidget(this);
}

void TCrystalDrawingArea::removeBackgroundImage() {
  if (!backgroundImage) return;
  backgroundImage->SetParentWidget(nullptr);
  delete backgroundImage;
  backgroundImage = nullptr;
}

void TCrystalDrawingArea::scaleImageToModel() {
  if (!backgroundImage || !crystal) return;
  // q becomes Angstrom per image pixel. At 0.05 nanometre per pixel it is 0.5, and with a crystal
  // scale of 20 pixels per Angstrom an image 300 pixels wide gets a width of 3000. Other unit
  // kinds leave the rectangle as it was.
  float q = backgroundImage->scaleX;
  if (backgroundImage->unitKind == kImageNanometre) q *= 10;
  else if (backgroundImage->unitKind != kImageAngstrom) return;
  float s = crystal->scale;
  float w = q * s * backgroundImage->Width(), h = q * s * backgroundImage->Height();
  // The rectangle is centred on imageCenter and its right and bottom are the last pixels inside,
  // hence the minus one. A width of 3000 around x = 400 runs from -1100 to 1899.
  int left = int(imageCenter.x() - 0.5f * w), top = int(imageCenter.y() - 0.5f * h);
  TRect bounds(left, top, left + int(w) - 1, top + int(h) - 1);
  backgroundImage->SetRect(bounds);
}

FPoint TCrystalDrawingArea::convertPointToAngstrom(QPoint& p) {
  if (!crystal) return FPoint(p.x(), p.y());
  int cx = width() / 2, cy = height() / 2;
  double s = crystal->scale;
  // Widget y runs down and model y up, so y is subtracted from the centre. In a 400 by 300 widget
  // at scale 20 with viewOrigin at 0, 0, pixel (240, 130) gives (2, 1).
  return FPoint((p.x() - cx) / s + crystal->viewOrigin.x, (cy - p.y()) / s + crystal->viewOrigin.y);
}

FPoint TCrystalDrawingArea::convertAngstromToScreenPixelPosition(FPoint& a) {
  int cx = width() / 2, cy = height() / 2;
  double s = crystal ? crystal->scale : 1.0;
  return FPoint(cx + a.x * s, cy - a.y * s);
}

// ---- painting

void TCrystalDrawingArea::paintEvent(QPaintEvent*) {
  if (!crystal || !crystalWindow) return;
  QPainter painter(this);
  TRect whole(0, 0, width() - 1, height() - 1);
  crystal->SetRect(whole);
  if (TCrystalAreaWindow* w = AreaWindow()) {
    const RGBColorF* fill = nullptr;
    // Declared outside the switch because fill may point to it and is read afterwards. A null fill
    // leaves the widget's background unpainted.
    RGBColorF custom = w->CustomWindowColor();
    switch (w->WindowColor()) {
      case 1: fill = &RGBblack; break;
      case 2: fill = &RGBwhite; break;
      case 3: fill = &RGBred; break;
      case 4: fill = &RGBgreen; break;
      case 5: fill = &RGBblue; break;
      case 6: fill = &custom; break;
      default: break;
    }
    if (fill) {
      QColor colour;
      RGBColorF c = *fill;
      ConvertRGBColorToQColor(&c, &colour);
      painter.setPen(colour);
      painter.fillRect(rect(), colour);
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (backgroundImage) backgroundImage->Draw(painter);
  // The fill left the window colour in the pen; without this reset, drawing that relies on the
  // current pen would vanish into the background.
  painter.setPen(Qt::black);
  crystal->Draw(painter);
  DrawObjects(painter);
  if (current3DSelection) current3DSelection->Draw(painter);
  if (currentSelection) currentSelection->Draw(painter);
}

// ---- conversions through the crystal's view

namespace {
FPoint3D ToView(TCrystal* c, FPoint3D p) { return c->ConvertFromCrystalObjectToViewPoint(p); }
FPoint3D FromView(TCrystal* c, FPoint3D p) { return c->ConvertFromViewToCrystalObjectPoint(p); }
TVector ToViewVector(TCrystal* c, double x, double y) {
  TVector v(x, y, 0, 0);
  c->ConvertFromCrystalObjectXYZToViewVector(v);
  return v;
}
TVector FromViewVector(TCrystal* c, double x, double y) {
  TVector v(x, y, 0, 0);
  c->ConvertFromViewToCrystalObjectXYZVector(v);
  return v;
}
// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The TRect overloads and
// ObjectToScreen(QPoint&) use it where the other integer conversions mostly use inear.
int Trunc(double v) { return static_cast<int>(v); }
}  // namespace

// Null also covers a null crystal, an empty recipLattice and a lattice that is not a TObject.
TObject* ReciprocalLatticeOf(TCrystal* c) { return c ? dynamic_cast<TObject*>(c->recipLattice.get()) : nullptr; }

void TCrystalDrawingArea::ScreenToObject(QPoint& p) {
  TVector v = FromViewVector(crystal, p.x(), p.y());
  p = QPoint(inear(v.x), inear(v.y));
}
void TCrystalDrawingArea::ObjectToScreen(QPoint& p) {
  TVector v = ToViewVector(crystal, p.x(), p.y());
  p = QPoint(Trunc(v.x), Trunc(v.y));
}
void TCrystalDrawingArea::ScreenToObject(QPointF& p) {
  FPoint3D q = FromView(crystal, FPoint3D(p.x(), p.y(), 0));
  p = QPointF(q.x, q.y);
}
void TCrystalDrawingArea::ObjectToScreen(QPointF& p) {
  TVector v = ToViewVector(crystal, p.x(), p.y());
  p = QPointF(v.x, v.y);
}
// Only two opposite corners are converted and nothing here sorts them, so a view that turns or
// flips can put left beyond right.
void TCrystalDrawingArea::ScreenToObject(TRect& r) {
  TVector a = FromViewVector(crystal, r.left, r.top), b = FromViewVector(crystal, r.right, r.bottom);
  r = TRect(Trunc(a.x), Trunc(a.y), Trunc(b.x), Trunc(b.y));
}
void TCrystalDrawingArea::ObjectToScreen(TRect& r) {
  TVector a = ToViewVector(crystal, r.left, r.top), b = ToViewVector(crystal, r.right, r.bottom);
  r = TRect(Trunc(a.x), Trunc(a.y), Trunc(b.x), Trunc(b.y));
}
void TCrystalDrawingArea::ScreenToObject(QRect& r) {
  TVector a = FromViewVector(crystal, r.left(), r.top()), b = FromViewVector(crystal, r.right(), r.bottom());
  // QRect's right() and bottom() name the last pixel inside, so the rectangle is rebuilt from two
  // corner points and not from a width and height.
  r = QRect(QPoint(inear(a.x), inear(a.y)), QPoint(inear(b.x), inear(b.y)));
}
void TCrystalDrawingArea::ObjectToScreen(QRect& r) {
  TVector a = ToViewVector(crystal, r.left(), r.top()), b = ToViewVector(crystal, r.right(), r.bottom());
  r = QRect(QPoint(inear(a.x), inear(a.y)), QPoint(inear(b.x), inear(b.y)));
}
void TCrystalDrawingArea::ScreenToObject(QRectF& r) {
  TVector a = FromViewVector(crystal, r.left(), r.top());
  TVector b = FromViewVector(crystal, r.left() + r.width(), r.top() + r.height());
  // The width or height becomes negative if the view flips that axis.
  r = QRectF(a.x, a.y, b.x - a.x, b.y - a.y);
}
void TCrystalDrawingArea::ObjectToScreen(QRectF& r) {
  TVector a = ToViewVector(crystal, r.left(), r.top());
  TVector b = ToViewVector(crystal, r.left() + r.width(), r.top() + r.height());
  r = QRectF(a.x, a.y, b.x - a.x, b.y - a.y);
}
void TCrystalDrawingArea::ScreenToObject(FPoint& p) {
  TVector v = FromViewVector(crystal, p.x, p.y);
  p = FPoint(v.x, v.y);
}
void TCrystalDrawingArea::ObjectToScreen(FPoint& p) {
  FPoint3D q = ToView(crystal, FPoint3D(p.x, p.y, 0));
  p = FPoint(q.x, q.y);
}
void TCrystalDrawingArea::ScreenToObject(TPoint& p) {
  TVector v = FromViewVector(crystal, p.x, p.y);
  p = TPoint(inear(v.x), inear(v.y));
}
void TCrystalDrawingArea::ObjectToScreen(TPoint& p) {
  FPoint3D q = ToView(crystal, FPoint3D(p.x, p.y, 0));
  p = TPoint(q.x, q.y);
}
void TCrystalDrawingArea::ScreenToObject(FRect& r) {
  FPoint3D a = FromView(crystal, FPoint3D(r.left, r.top, 0)), b = FromView(crystal, FPoint3D(r.right, r.bottom, 0));
  r.left = a.x; r.top = a.y; r.right = b.x; r.bottom = b.y;
}
void TCrystalDrawingArea::ObjectToScreen(FRect& r) {
  FPoint3D a = ToView(crystal, FPoint3D(r.left, r.top, 0)), b = ToView(crystal, FPoint3D(r.right, r.bottom, 0));
  r.left = a.x; r.top = a.y; r.right = b.x; r.bottom = b.y;
}
FPoint3D TCrystalDrawingArea::ScreenToObject(FPoint3D& p) { return FromView(crystal, p); }
// The screen position is written to the copy and lost; the caller gets only the rotated point,
// before scaling and shifting.
FPoint3D TCrystalDrawingArea::ObjectToScreen(const FPoint3D& p) {
  FPoint3D q = p;
  return ObjectToScreen(q);
}
FPoint3D TCrystalDrawingArea::ObjectToScreen(FPoint3D& p) {
  const TMatrix& m = crystal->disRotMatrix;
  float s = crystal->scale;
  float x = float(p.x), y = float(p.y), z = float(p.z);
  float rx = float(m(0, 0)) * x + float(m(0, 1)) * y + float(m(0, 2)) * z;
  float ry = float(m(1, 0)) * x + float(m(1, 1)) * y + float(m(1, 2)) * z;
  float rz = float(m(2, 0)) * x + float(m(2, 1)) * y + float(m(2, 2)) * z;
  p.x = s * rx + float(m(0, 3));
  // The rotated y is scaled, shifted and then taken from the height to turn it downward. With
  // height 300, s = 20, ry = 2 and a shift of 150 the result is 300 - (40 + 150) = 110.
  p.y = float(height()) - (s * ry + float(m(1, 3)));
  p.z = s * rz + float(m(2, 3));
  return FPoint3D(rx, ry, rz);
}
// The other two coordinates are set to zero, so these single-axis versions match the full
// conversion only while the view does not mix the axes.
double TCrystalDrawingArea::ScreenToObjectX(double x) { return FromView(crystal, FPoint3D(x, 0, 0)).x; }
double TCrystalDrawingArea::ScreenToObjectY(double y) { return FromView(crystal, FPoint3D(0, y, 0)).y; }
double TCrystalDrawingArea::ObjectToScreenX(double x) { return ToView(crystal, FPoint3D(x, 0, 0)).x; }
double TCrystalDrawingArea::ObjectToScreenY(double y) { return ToView(crystal, FPoint3D(0, y, 0)).y; }
// The cast selects the double overload; without it the function would call itself without end.
int TCrystalDrawingArea::ScreenToObjectX(int x) { return inear(ScreenToObjectX(double(x))); }
int TCrystalDrawingArea::ScreenToObjectY(int y) { return inear(ScreenToObjectY(double(y))); }
int TCrystalDrawingArea::ObjectToScreenX(int x) { return inear(ObjectToScreenX(double(x))); }
int TCrystalDrawingArea::ObjectToScreenY(int y) { return inear(ObjectToScreenY(double(y))); }

// ---- zoom

void TCrystalDrawingArea::ZoomModel(double factor, bool latticeWanted) {
  if (latticeWanted) {
    // If a lattice is wanted but missing, nothing is zoomed. The wheel can end up here, whereas a
    // pinch checks for the lattice first and falls back to the crystal.
    if (TObject* lattice = ReciprocalLatticeOf(crystal)) lattice->ChangeMagnification(factor);
    return;
  }
  crystal->ChangeMagnification(factor);
  if (backgroundImage && imageScaled) scaleImageToModel();
}

void TCrystalDrawingArea::wheelEvent(QWheelEvent* event) {
  if (!crystal) {
    event->ignore();
    return;
  }
  // Accepted before the recording test, so a wheel turn during a movie is swallowed and not
  // offered to the parent.
  event->accept();
  if (IsRecording()) return;
  int d = event->angleDelta().y();
  // Drops tiny turns and purely horizontal scrolling, where the y delta is 0.
  if (std::abs(d) < 6) return;
  // A delta of 120 gives the square root of 1.2, about 1.095, and -120 gives its inverse, so equal
  // turns back and forth cancel out.
  double f = std::pow(1.2, d / 240.0);
  bool option = event->modifiers() & Qt::AltModifier;
  ZoomModel(f, crystal->latticeView == 1 || (crystal->latticeView == 2 && option));
  // A selected display object is scaled by the same factor, even when the zoom went to the
  // lattice.
  if (displayList)
    if (TObject* selected = displayList->GetSelectedObject()) selected->ChangeMagnification(f);
  update();
}

void TCrystalDrawingArea::pinchTriggered(QPinchGesture* gesture) {
  if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged) {
    if (!crystal || IsRecording()) return;
    float r = float(pinchBase * gesture->scaleFactor() / magnification);
    if (r != 1.0f) {
      bool lattice = (crystal->latticeView == 1 || optionDown) && ReciprocalLatticeOf(crystal);
      ZoomModel(r, lattice);
      magnification *= r;
      update();
    }
  }
  if (gesture->state() == Qt::GestureFinished) {
    magnification = pinchBase;
    pinchBase = 1.0;
  }
}

void TCrystalDrawingArea::resizeEvent(QResizeEvent* event) {
  TDrawingArea::resizeEvent(event);
  if (!crystal) return;
  int W = width(), H = height();
  QRect r(QPoint(0, 0), QPoint(W - 1, H - 1));
  FitCrystal(r, false);
  crystal->SetRect(short(0), short(0), short(W), short(H));
  if (backgroundImage && imageScaled) {
    // The centre must be updated first, because scaleImageToModel places the image around it.
    imageCenter = QPoint(W / 2, H / 2);
    scaleImageToModel();
    update();
  }
}

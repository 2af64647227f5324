// The image on screen: showing it in a window, painting, zoom, hit tests and
// the mouse, key and context-menu events its window hands it.
#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TObjectWindow.h"
#include "image/ImageScreen.h"
#include "image/TImage.h"
#include "image/TPalette.h"

namespace {
// Ties an image to the window that shows it. Display builds the picture and reuses the present
// window, adopts the one given or asks the display hook to open one. The Draw overloads paint the
// picture, and the one that takes only a target records in bounds where it landed. Hit tests leave
// partCode, dragX and dragY behind, and mouseMoveEvent reads them to move or resize bounds, so
// InObject has to run before a drag. Menu choices go back to the window as slot names.
constexpr uint32_t kImageWindowKind = FourCC("iwnd");
constexpr uint32_t kGraphWindowKind = FourCC("igrf");
constexpr uint32_t kTableWindowKind = FourCC("iTbl");

QAction* RunMenuModally(QMenu* menu, QPoint at) { return menu->exec(at); }
ImageMenuRunner gImageMenuRunner = RunMenuModally;

// Windows of these kinds hold a link to the image they show, which Display sets and CloseWindow
// clears. Windows of other kinds are never told about the image here.
bool ShowsOneImage(uint32_t kind) {
  return kind == kImageWindowKind || kind == kGraphWindowKind || kind == kTableWindowKind;
}

// Image windows are activated before they repaint (the window base's update does so).
void RepaintActivated(QWidget* window) {
  if (!window->isActiveWindow()) window->activateWindow();
  window->update();
}

QPoint RoundedPosition(const QMouseEvent* e) {
  const QPointF at = e->position();
  return QPoint(inear(at.x()), inear(at.y()));
}

// Inclusive right and bottom, as the bounds of a shown image are kept.
TRect Inclusive(const TRect& r) { return TRect(r.left, r.top, r.right - 1, r.bottom - 1); }
}  // namespace

// Runs index for index with kTexts in contextMenuEvent, the null marking the separator. The slots
// are looked up by name at run time, so the compiler does not notice a renamed slot or a shifted
// entry.
const char* const kComplexMenuSlots[11] = {
    "displayImageModulus",  "displayImagePhase",     "displayImageModulusSquare", "displayImageRealPart",
    "displayImageImaginaryPart", nullptr,            "extractImageRealPart",      "extractImageImaginaryPart",
    "extractImageModulus",  "extractImageModulusSquare", "extractImagePhase"};

// Gives null for a null window and for one that does not implement the link, so callers test the
// result.
TImageWindowLink* ImageWindowLinkOf(QWidget* window) { return dynamic_cast<TImageWindowLink*>(window); }

// Passing null brings back the modal menu, so RunImageMenu always has a function to call.
void SetImageMenuRunner(ImageMenuRunner runner) { gImageMenuRunner = runner ? runner : RunMenuModally; }
QAction* RunImageMenu(QMenu* menu, QPoint globalPosition) { return gImageMenuRunner(menu, globalPosition); }

// ---- geometry ----

void TImage::GetImageDisplayRect(TRect* rect) const {
  if (!rect) return;
  if (realSpace && axisAngle != 90.0f) {
    float a = axisAngle > 90.0f ? 180.0f - axisAngle : axisAngle;
    DegreeToRad(&a);
    *rect = TRect(0, 0, inear(std::cos(a) * float(height) + float(width)), inear(std::sin(a) * float(height)));
  } else {
    *rect = TRect(0, 0, width, height);
  }
}

TRect TImage::getImageRect() const {
  TRect r;
  GetImageDisplayRect(&r);
  return r;
}

void TImage::UpdateCalibrationUnitString() {
  static const char* const kUnits[7] = {"Pixels", "A", "nm", "1/Pixels", "1/A", "1/nm", "eV"};
  // An unknown unit leaves both strings as they were, and kUnits is not read out of range.
  if (unitKind < 0 || unitKind > 6) return;
  std::snprintf(unitString, sizeof unitString, "%s", kUnits[unitKind]);
  std::snprintf(valueUnitString, sizeof valueUnitString, "%s", unitKind == 6 ? "Counts" : kUnits[unitKind]);
}

// Zooms about the centre of bounds: 0..100 at factor 2 has centre 50 and half extent 100, giving
// -50..150. The magnification takes the exact factor while bounds are rounded, so the two can
// drift slightly apart over many zooms.
void TImage::ChangeMagnification(double factor) {
  magnification *= factor;
  const float f = static_cast<float>(factor);
  const float cx = float(bounds.left + bounds.right) * 0.5f, cy = float(bounds.top + bounds.bottom) * 0.5f;
  // The half extents are whole pixels, so a zoom keeps the centre on a pixel
  // or half-pixel: 99 wide at 0.909091 gives 45 either side of 49.5.
  const int hw = int(float(bounds.right - bounds.left) * f * 0.5f);
  const int hh = int(float(bounds.bottom - bounds.top) * f * 0.5f);
  bounds = TRect(inear(cx - float(hw)), inear(cy - float(hh)), inear(cx + float(hw)), inear(cy + float(hh)));
}

void TImage::Shift(short dx, short dy) {
  TObject::Shift(dx, dy);
  // The trace keeps its own position, so it has to be moved along with the image it lies on.
  if (lineTrace) lineTrace->Shift(dx, dy);
}

// ---- showing ----

bool TImage::DisplayAtPosition(int x, int y, QWidget* w, TRect* part) {
  displayPositionX = x;
  displayPositionY = y;
  return Display(w, part);
}

// The result tells whether a window has the image. On false the caller still owns an image that
// nothing shows, as mouseDoubleClickEvent relies on.
bool TImage::Display(QWidget* w, TRect* part) {
  isDisplayed = true;
  if (window) {  // shown already: show it again there
    const uint32_t kind = WindowKindOf(window);
    if (ShowsOneImage(kind))
      if (TImageWindowLink* link = ImageWindowLinkOf(window)) link->SetWindowImage(this);
    if (kind == kImageWindowKind) RepaintActivated(window);
    window->raise();
    return true;
  }
  // The picture comes first because the palette's colours are loaded into it. An image that
  // already has a palette keeps it; the grey ramp is only the fallback.
  auto prepare = [this] {
    if (!displayImage) CreateQImage(true, true);
    if (!palette) {
      RGBColorF grey[TPalette::kSize];
      FillGreyRamp(grey);
      SetPalette(grey, TPalette::kSize);
      paletteKind = 1;
    }
    LoadPaletteIntoDisplayImage();
  };
  if (w) {  // drawn inside another window
    // The host window is only remembered: it is neither told of the image nor repainted here. An
    // image shown as a graph or table leaves bounds untouched.
    window = w;
    if (displayMode == kDisplayImageWindow) {
      bounds = Inclusive(part ? *part : getImageRect());
      prepare();
    }
    return true;
  }
  ImageDisplayHook open = GetImageDisplayHook();
  switch (displayMode) {
    case kDisplayImageWindow:
      bounds = Inclusive(getImageRect());
      prepare();
      return open ? open(this, nullptr, nullptr) : false;
    case kDisplayRealRowGraph:
    case kDisplayGraph:
    case kDisplayComplexRowGraph: return open ? open(this, nullptr, nullptr) : false;
    default: return false;  // tables open nothing here
  }
}

void TImage::CloseWindow() {
  if (!window) return;
  // Kept in a local because window is cleared before the delete. Whatever the window's destructor
  // runs then finds the image detached, and the link no longer leads back to it.
  QWidget* w = window;
  const uint32_t kind = WindowKindOf(w);
  if (kind == kImageWindowKind) RepaintActivated(w);
  if (ShowsOneImage(kind))
    if (TImageWindowLink* link = ImageWindowLinkOf(w)) link->SetWindowImage(nullptr);
  window = nullptr;
  drawingArea = nullptr;
  delete w;
}

// ---- painting ----

void TImage::Draw(QPainter& p) {
  if (!displayImage) {
    CreateQImage(true, false);
    if (!palette) {
      RGBColorF grey[TPalette::kSize];
      FillGreyRamp(grey);
      SetPalette(grey, TPalette::kSize);
      paletteKind = 1;
    }
    LoadPaletteIntoDisplayImage();
  }
  if (!displayImage || displayImage->isNull()) return;
  isDisplayed = true;
  // Bounds are inclusive and a drawing target is exclusive, so one is added here and taken off
  // again by the overload called below: 0..99 becomes 0..100 and returns to 0..99. Without it the
  // picture would shrink by a pixel at each repaint.
  TRect target(bounds.left, bounds.top, bounds.right + 1, bounds.bottom + 1);
  Draw(p, target, false);
  if (lineTrace) lineTrace->Draw(p);
  if (selected) {
    frameRect(p, &target, &RGBred, -1.0f);
    // Read after the picture is drawn, since that call rewrites bounds. The handles are centred on
    // the same four corners that InHandles tests.
    const int xs[2] = {bounds.left, bounds.right}, ys[2] = {bounds.top, bounds.bottom};
    for (int y : ys)
      for (int x : xs) {
        TRect handle(x - 3, y - 3, x + 3, y + 3);
        paintRect(p, &handle, &RGBgreen);
      }
    RGBForeColor(p, &RGBblack);
  }
}

namespace {
// The drawn rectangle: the target, or with keepAspect the largest rectangle of
// the source's proportions centred in it.
TRect DrawnRect(const TRect& target, int w, int h, bool keepAspect) {
  if (!keepAspect || w <= 0 || h <= 0) return target;
  const float s = std::min(float(target.right - target.left) / float(w), float(target.bottom - target.top) / float(h));
  const int dw = inear(s * float(w)), dh = inear(s * float(h));
  const int cx = (target.left + target.right) / 2, cy = (target.top + target.bottom) / 2;
  const int left = cx - dw / 2, top = cy - dh / 2;
  return TRect(left, top, left + dw, top + dh);
}

QRectF AsQRectF(const TRect& r) { return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top); }
}  // namespace

void TImage::Draw(QPainter& p, TRect& target, bool keepAspect) {
  if (!displayImage) {
    CreateQImage(true, true);
    LoadPaletteIntoDisplayImage();
  }
  if (!displayImage || displayImage->isNull()) return;
  isDisplayed = true;
  if (height == 1) {  // a row is a graph, not a picture
    // Empty in the inclusive sense: no point passes the inside test of InObject.
    bounds = TRect(0, 0, -1, -1);
    return;
  }
  const TRect drawn = DrawnRect(target, width, height, keepAspect);
  p.drawImage(AsQRectF(drawn), *displayImage, QRectF(0, 0, displayImage->width(), displayImage->height()));
  bounds = Inclusive(drawn);
}

void TImage::Draw(QPainter& p, TRect& source, TRect& target, bool keepAspect) {
  if (!displayImage) {
    CreateQImage(true, true);
    LoadPaletteIntoDisplayImage();
  }
  if (!displayImage || displayImage->isNull()) return;
  isDisplayed = true;
  // Clipped to the image's pixels, and the proportions come from the clipped part. A source of
  // 0..150 on an image 100 wide is read as 0..100 and still fills the whole target. Unlike the
  // overload above, this one does not record the drawn place in bounds.
  const TRect part(std::max(source.left, 0), std::max(source.top, 0), std::min<int>(source.right, width),
                   std::min<int>(source.bottom, height));
  const TRect drawn = DrawnRect(target, part.right - part.left, part.bottom - part.top, keepAspect);
  p.drawImage(AsQRectF(drawn), *displayImage, AsQRectF(part));
}

QImage TImage::ScrapPicture() const {
  if (displayImage) return *displayImage;
  // The picture is a cache built on demand, so a const call may fill it. It is tested again
  // afterwards because building it can leave none.
  TImage* self = const_cast<TImage*>(this);
  self->CreateQImage(true, false);
  return displayImage ? *displayImage : QImage();
}

QImage TImage::qImage() {
  // Clears the lowest bit to make both sides even. An image 101 wide is squeezed into 100 columns,
  // and a side of 1 becomes 0, which yields a null picture.
  const int w = std::max<int>(width, 0) & ~1, h = std::max<int>(height, 0) & ~1;
  QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return picture;
  picture.fill(0);
  TRect whole(0, 0, w, h);
  TObject::SetRect(whole);
  {
    // The inner scope ends the painter before the picture is converted below; a painter must not
    // still be active on it then.
    QPainter p(&picture);
    TRect source = getImageRect(), target(0, 0, w, h);
    Draw(p, source, target, false);
  }
  return picture.convertToFormat(QImage::Format_ARGB32);
}

QByteArray TImage::getPixels() {
  const QImage picture = qImage();
  // The byte array makes its own copy, so it outlives the local picture. At 4 bytes a pixel, 100 x
  // 50 pixels give 20000 bytes.
  return QByteArray(reinterpret_cast<const char*>(picture.constBits()), int(picture.sizeInBytes()));
}

// ---- hit tests and events ----

bool TImage::InHandles(QPoint& p) {
  partCode = 0;
  if (!selected) return false;
  struct Corner { int x, y, oppositeX, oppositeY, code; };
  const Corner corners[4] = {{bounds.left, bounds.top, bounds.right, bounds.bottom, 2},
                             {bounds.right, bounds.top, bounds.left, bounds.bottom, 4},
                             {bounds.left, bounds.bottom, bounds.right, bounds.top, 8},
                             {bounds.right, bounds.bottom, bounds.left, bounds.top, 6}};
  for (const Corner& c : corners)
    if (std::abs(p.x() - c.x) <= 2 && std::abs(p.y() - c.y) <= 2) {
      dragX = c.oppositeX;
      dragY = c.oppositeY;
      partCode = c.code;
      return true;
    }
  return false;
}

bool TImage::InObject(QPoint& p) {
  partCode = 0;
  // Handles are tried first because they straddle the corners: a press there would otherwise start
  // a move or miss the image.
  if (InHandles(p)) return true;
  if (p.x() < bounds.left || p.x() >= bounds.right || p.y() < bounds.top || p.y() >= bounds.bottom) return false;
  // For a move these hold the last mouse position, not a fixed corner as they do for a resize.
  dragX = p.x();
  dragY = p.y();
  partCode = 1;
  return true;
}

// With tool 0 only a press on the line trace returns true; a press elsewhere deselects the trace
// and returns false, leaving the image itself to the caller.
bool TImage::mousePressEvent(QMouseEvent* e, int tool) {
  QPoint at = RoundedPosition(e);
  switch (tool) {
    case 0:
      if (!lineTrace) return false;
      if (lineTrace->InObject(at)) {
        lineTrace->Select(true);
        lineTrace->mousePressEvent(e, tool);
        return true;
      }
      lineTrace->Select(false);
      if (window) window->update(DrawingQRect(bounds));
      return false;
    case 1: {
      const bool option = e->modifiers() & Qt::AltModifier, shift = e->modifiers() & Qt::ShiftModifier;
      // Alt zooms out and Shift takes the larger step: 1.1 plain, 0.909091 (about 1/1.1) with Alt,
      // 2 with Shift, 0.5 with both. Each Alt click thus undoes a plain one.
      const float factor = shift ? (option ? 0.5f : 2.0f) : (option ? 0.909091f : 1.1f);
      ChangeMagnification(factor);
      return true;
    }
    case 25:
      if (lineTrace) {
        delete lineTrace;
        // Cleared at once, because the other methods take a non-null lineTrace as a live one.
        lineTrace = nullptr;
        if (window) window->update(DrawingQRect(bounds));
      }
      return true;
    case 18: return true;  // the window pans
    default: return false;
  }
}

bool TImage::mouseMoveEvent(QMouseEvent* e, int tool) {
  if (tool == 25) {
    if (lineTrace) lineTrace->mouseMoveEvent(e, tool);
    return false;
  }
  if (tool != 0) return false;
  // A selected trace takes the drag before the image does, and only this case returns true.
  if (lineTrace && lineTrace->IsSelected()) {
    lineTrace->mouseMoveEvent(e, tool);
    return true;
  }
  const TRect shown = getImageRect();
  const int sh = shown.bottom - shown.top;
  // Width over height of the unzoomed image, which a resize keeps; a flat rectangle falls back to
  // 1.
  const float a = sh != 0 ? float(shown.right - shown.left) / float(sh) : 1.0f;
  const QPoint at = RoundedPosition(e);
  const int x = at.x(), y = at.y();
  switch (partCode) {
    case 1:
      bounds = TRect(bounds.left + x - dragX, bounds.top + y - dragY, bounds.right + x - dragX,
                     bounds.bottom + y - dragY);
      // Moving the reference point along makes each event add only the step since the last one;
      // otherwise the image would run ahead of the mouse.
      dragX = x;
      dragY = y;
      return false;
    // In all four resizes only the mouse's y counts, and the width follows from the proportions.
    // With the fixed corner at (200, 100), a = 2 and y = 50, the left edge is 200 - 2 * 50 = 100.
    case 2: bounds = TRect(int(float(dragX) - a * float(dragY - y)), y, dragX, dragY); break;
    case 4: bounds = TRect(dragX, y, int(float(dragX) + a * float(dragY - y)), dragY); break;
    case 6: bounds = TRect(dragX, dragY, int(float(dragX) + a * float(y - dragY)), y); break;
    case 8: bounds = TRect(int(float(dragX) - a * float(y - dragY)), dragY, dragX, y); break;
    default: return false;
  }
  // The 1 is added because bounds are inclusive: 0..199 on an image 100 wide is a magnification of
  // 2.
  if (width > 0) magnification = double(bounds.right - bounds.left + 1) / double(width);
  return false;
}

bool TImage::mouseDoubleClickEvent(QMouseEvent*, int tool) {
  if (tool == 1) {
    // Returns to one screen pixel per image pixel around the present centre, whatever zooms or
    // resizes came before.
    magnification = 1.0;
    const int cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
    const int left = cx - width / 2, top = cy - height / 2;
    bounds = TRect(left, top, left + width, top + height);
  } else if (tool == 0) {
    // The copy belongs to this method until Display succeeds, so it would leak if it were not
    // deleted on failure.
    TImage* copy = Copy();
    if (!copy->Display(nullptr, nullptr)) delete copy;  // no window took it
  }
  return true;
}

bool TImage::keyPressEvent(QKeyEvent* e) {
  // Gives false when there is no trace, so the key counts as unhandled.
  auto removeTrace = [this] {
    if (!lineTrace) return false;
    delete lineTrace;
    lineTrace = nullptr;
    if (window) window->update();
    return true;
  };
  switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: return removeTrace();
    case Qt::Key_X: return (e->modifiers() & Qt::ControlModifier) ? removeTrace() : false;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      if (!lineTrace) return false;
      const int k = e->key();
      // One pixel per key press; y grows downwards, so Up is -1.
      lineTrace->Shift(short(k == Qt::Key_Left ? -1 : k == Qt::Key_Right ? 1 : 0),
                       short(k == Qt::Key_Up ? -1 : k == Qt::Key_Down ? 1 : 0));
      return true;
    }
    default: return false;
  }
}

bool TImage::contextMenuEvent(QContextMenuEvent* e) {
  // The entries choose between the parts of complex pixels, so real images and other kinds of
  // window get no menu.
  if (WindowKindOf(window) != kImageWindowKind || !pixelArray || !pixelArray->complex) return false;
  static const char* const kTexts[11] = {"Display Modulus",      "Display Phase",          "Display Modulus Square",
                                         "Display Real Part",    "Display Imaginary Part", nullptr,
                                         "Extract Real Part",    "Extract Imaginary Part", "Extract Modulus",
                                         "Extract Modulus Square", "Extract Phase"};
  QMenu menu;
  for (int i = 0; i < 11; ++i) {
    if (!kTexts[i]) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QCoreApplication::translate("TImage", kTexts[i]));
    action->setData(QByteArray(kComplexMenuSlots[i]));
    if (i < 5) {
      action->setCheckable(true);
      // The first five entries follow the order of the complexDisplayMode values from 1 up: the
      // second, at i = 1, is checked in mode 2. Reordering them would tick the wrong one.
      action->setChecked(complexDisplayMode == i + 1);
    }
  }
  QAction* chosen = RunImageMenu(&menu, e->globalPos());
  // Null when the menu is dismissed without a choice. The actions belong to the local menu, so the
  // choice has to be used before this method returns.
  if (chosen) {
    const QByteArray slot = chosen->data().toByteArray();
    QMetaObject::invokeMethod(window, slot.constData());
  }
  return true;
}

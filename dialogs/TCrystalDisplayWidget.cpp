/*
 * Shows one crystal and turns mouse, wheel and resize events into calls on it; the crystal does
 * its own drawing in paintEvent. No method here deletes the crystal, and the event handlers cope
 * with having none. A press records lastPoint, from which the hand and rotate tools measure each
 * following move. The active tool is asked for at every event, so it can change between two of
 * them.
 */
#include "dialogs/TCrystalDisplayWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/TObject.h"
#include "crystal/TCrystal.h"

namespace {

QPoint Rounded(const QPointF& p) { return QPoint(inear(p.x()), inear(p.y())); }

// A null result tells paintEvent to fill nothing.
const RGBColorF* BackgroundOf(int code) {
  switch (code) {
    case 1: return &RGBblack;
    case 2: return &RGBwhite;
    case 3: return &RGBred;
    case 4: return &RGBgreen;
    case 5: return &RGBblue;
    default: return nullptr;
  }
}

}  // namespace

TCrystalDisplayWidget::TCrystalDisplayWidget(QWidget* parent) : QWidget(parent) {}

TCrystalDisplayWidget::TCrystalDisplayWidget(TCrystal* crystal, QWidget* parent) : QWidget(parent), crystal(crystal) {
  setGeometry(200, 150, 640, 640);
  if (crystal) {
    crystal->SetParentWidget(this);
    // The corners are inclusive, so 0 to 639 gives the 640 pixels set as the widget's size.
    QRect r(QPoint(0, 0), QPoint(639, 639));
    crystal->SetDisplayRect(r);
  }
}

// Null is allowed and detaches the crystal; the repaint then clears the picture.
void TCrystalDisplayWidget::setCrystal(TCrystal* c) {
  crystal = c;
  if (crystal) crystal->SetWindow(this);
  update();
}

std::pair<double, double> TCrystalDisplayWidget::convertPointToAngstrom(QPoint& p) {
  // Without a usable scale the pixel position is returned unchanged, which also avoids dividing by
  // 0.
  if (!crystal || crystal->scale == 0) return {double(p.x()), double(p.y())};
  const float perPixel = 1.0f / crystal->scale;
  const int w = width() / 2, h = height() / 2;
  // The widget's centre maps to viewOrigin, and y is turned over because it grows downward on
  // screen. In a 640 by 640 widget at scale 20, (340, 300) lies 1 to the right of the origin and 1
  // above it.
  return {double(float(p.x() - w) * perPixel) + crystal->viewOrigin.x,
          double(float(h - p.y()) * perPixel) + crystal->viewOrigin.y};
}

// Gives two results: p is overwritten with the screen position, while the return value holds the
// transformed coordinates before scaling and shifting. Callers that still need the original point
// must copy it first.
FPoint3D TCrystalDisplayWidget::ObjectToScreen(FPoint3D& p) {
  if (!crystal) return p;
  const TMatrix& M = crystal->abcToXYZMatrix;
  const float px = float(p.x), py = float(p.y), pz = float(p.z);
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = float(M(i, 0)) * px + float(M(i, 1)) * py + float(M(i, 2)) * pz;
  const double s = crystal->scale;  // pixels per Angstrom
  // The matrix's last column is added after scaling, so it counts in pixels.
  p = FPoint3D(r[0] * s + M(0, 3), height() - (r[1] * s + M(1, 3)), r[2] * s + M(2, 3));
  return FPoint3D(r[0], r[1], r[2]);
}

void TCrystalDisplayWidget::mousePressEvent(QMouseEvent* event) {
  if (!crystal) return;
  const QPoint p = Rounded(event->position());
  if (p.x() < 0 || p.x() > width() || p.y() < 0 || p.y() > height()) return;
  // Set for every button, because mouseMoveEvent does not check which one is held.
  lastPoint = currentPoint = p;
  if (event->button() != Qt::LeftButton) return;
  const bool shift = event->modifiers() & Qt::ShiftModifier, option = OptionHeld(event->modifiers());
  switch (GetCurrentTool()) {
    case kZoomTool: {
      const double old = scale;
      if (option && shift) scale *= 0.5;
      else if (option) scale /= 1.1;
      else if (shift) scale *= 2;
      else scale *= 1.1;
      // The crystal gets only the ratio of this click: a plain click at scale 2 makes it 2.2 and
      // passes on 1.1.
      crystal->ChangeMagnification(float(scale / old));
      update();
      break;
    }
    case kQuestionMarkTool:
      crystal->Inquire(p, false);
      break;
    default:
      break;
  }
}

void TCrystalDisplayWidget::mouseReleaseEvent(QMouseEvent*) {}

void TCrystalDisplayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (crystal) crystal->mouseDoubleClickEvent(event, GetCurrentTool());
}

void TCrystalDisplayWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!crystal) return;
  const QPoint p = Rounded(event->position());
  currentPoint = p;
  switch (GetCurrentTool()) {
    case kHandTool:
      // Panning takes the step as last minus current, the reverse of rotation below: a drag 5
      // pixels to the right passes -5 here and 5 there.
      crystal->PanView(float(lastPoint.x() - p.x()), float(lastPoint.y() - p.y()));
      break;
    case kRotateTool:
      crystal->Rotate(short(p.x() - lastPoint.x()), short(p.y() - lastPoint.y()),
                      bool(event->modifiers() & Qt::ShiftModifier));
      break;
    default:
      return;
  }
  // Moves the start forward, so each event passes on only its own step and not the whole drag
  // again.
  lastPoint = p;
  update();
}

void TCrystalDisplayWidget::wheelEvent(QWheelEvent* event) {
  if (!crystal) return;
  int d = event->angleDelta().y();
  // Some platforms turn Alt+wheel into a sideways wheel.
  if (d == 0 && (event->modifiers() & Qt::AltModifier)) d = event->angleDelta().x();
  if (std::abs(d) < 6) return;
  // A usual wheel notch of 120 gives the square root of 1.2, about 1.095, and a notch back about
  // 0.913, so the two cancel out.
  const double factor = std::pow(1.2, d / 240.0);
  TObject* target = crystal;
  const bool option = OptionHeld(event->modifiers());
  // View 1 zooms the reciprocal lattice, view 2 does so only with Option held, and otherwise the
  // crystal is zoomed. If there is no such lattice the cast gives null and nothing is zoomed.
  if (crystal->latticeView == 1 || (crystal->latticeView == 2 && option))
    target = dynamic_cast<TObject*>(crystal->recipLattice.get());
  if (!target) return;
  target->ChangeMagnification(factor);
  event->accept();
  update();
}

void TCrystalDisplayWidget::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

void TCrystalDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (const RGBColorF* rgb = BackgroundOf(backgroundColor)) {
    QColor colour;
    ConvertRGBColorToQColor(rgb, &colour);
    painter.setPen(colour);
    painter.fillRect(rect(), colour);
  }
  if (!crystal) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::black);
  crystal->Draw(painter);
}

void TCrystalDisplayWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!crystal) return;
  QRect r(0, 0, width(), height());
  crystal->UpdateDisplayRect(r);
  // Keeps the crystal's bounds in step with the display rectangle just passed on.
  crystal->bounds = TRect(short(0), short(0), short(width()), short(height()));
}

/*
 * Paints the small controls of the volume window and turns mouse input into their state. The two
 * look-up widgets take a line from LUTCurve in the unit square, scale it to pixels with y flipped,
 * and draw a fixed ramp of bars with it. The colour strip keeps a map of source indices beside the
 * colours it shows; a drag rotates the map, rereads the colours through it, repaints and signals.
 * The dock also paints the look-up widget through that widget's own draw method.
 */
#include "volumedisplay/VolumeDisplayWidgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "volumedisplay/VolumeTextures.h"

namespace {

QPoint RoundedPosition(const QMouseEvent* e) {
  const QPointF p = e->position();
  return QPoint(inear(p.x()), inear(p.y()));
}

// Bars k = 0..31 of height k, the tallest reaching 0.2 of the height from the top.
void DrawHistogramBars(QPainter& p, int (&histogram)[32], int width, int height) {
  const int16_t ww = int16_t(width - 2), hh = int16_t(height - 2);
  // Rewrites the caller's array at each paint, so the bars do not depend on what it held before.
  for (int k = 0; k < 32; ++k) histogram[k] = k;
  for (int k = 0; k < 32; ++k) {
    // Dividing by 34 for 32 bars leaves a gap at the right: at width 104 the last bar stands at 31
    // * 102 / 34 + 1 = 94.
    const int x = (k * ww) / 34 + 1;
    // At height 102 the tallest bar ends at 100 - 80 = 20, a fifth of the way down.
    const int top = int(hh - histogram[k] * 0.8 * hh / 31);
    p.drawLine(x, hh - 2, x, top);
  }
}

}  // namespace

// ---- TLUTDisplay ----

TLUTDisplay::TLUTDisplay(QWidget* parent) : QWidget(parent) {}

void TLUTDisplay::setContrastValue(int v) {
  // The extra 0.001 keeps the divisor above zero at the slider's end: 50 gives about 1, 100 gives
  // 100000.
  contrast = float(v / (100.001 - v));
  update();
}

void TLUTDisplay::setBrightnessValue(int v) {
  brightness = float(v / 100.0);
  update();
}

void TLUTDisplay::invertContrast() {
  // A negative contrast selects the falling line in LUTCurve.
  contrast = -contrast;
  update();
}

void TLUTDisplay::resetLUT() {
  contrast = 1.0f;
  brightness = 0.5f;
  update();
}

void TLUTDisplay::mousePressEvent(QMouseEvent* e) {
  pressMouse = lastMouse = RoundedPosition(e);
}

void TLUTDisplay::mouseMoveEvent(QMouseEvent* e) { lastMouse = RoundedPosition(e); }

QLine TLUTDisplay::curveLine() const {
  const int16_t w = int16_t(width() - 3), h = int16_t(height() - 3);
  const TLUTCurve c = LUTCurve(contrast, brightness);
  auto px = [](double f, int16_t n) { return inear(float(f) * float(n)); };
  // Widget y grows downwards, hence h minus the scaled value. Contrast 1 and brightness 0.5 run
  // from (0, h) to (w, 0), the rising diagonal.
  return QLine(px(c.start.x(), w), h - px(c.start.y(), h), px(c.end.x(), w), h - px(c.end.y(), h));
}

void TLUTDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QPen pen = p.pen();
  pen.setColor(Qt::black);
  pen.setWidthF(2.0);
  p.setPen(pen);
  // Inset by a pixel, so the two-pixel pen is not cut off at the widget's edge.
  p.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
  pen.setColor(Qt::red);
  p.setPen(pen);
  p.drawLine(curveLine());
  QPen bars = p.pen();
  bars.setColor(Qt::blue);
  bars.setWidthF(1.0);
  p.setPen(bars);
  DrawHistogramBars(p, histogram, width(), height());
}

// ---- TLookupDisplayWidget ----

void TLookupDisplayWidget::mousePressEvent(QMouseEvent* e) { pressMouse = lastMouse = RoundedPosition(e); }
void TLookupDisplayWidget::mouseMoveEvent(QMouseEvent* e) { lastMouse = RoundedPosition(e); }

// Uses only the painter it is given, which lets the dock draw the same picture with its own.
void TLookupDisplayWidget::draw(QPainter& p) {
  const int16_t w = int16_t(width() - 1), h = int16_t(height() - 1);
  p.drawRect(QRect(QPoint(0, 0), QPoint(w, h)));
  const TLUTCurve c = LUTCurve(contrast, brightness);
  auto px = [](double f, int16_t n) { return inear(float(f) * float(n)); };
  p.drawLine(px(c.start.x(), w), h - px(c.start.y(), h), px(c.end.x(), w), h - px(c.end.y(), h));
  drawHistogram(p);
}

void TLookupDisplayWidget::drawHistogram(QPainter& p) { DrawHistogramBars(p, histogram, width(), height()); }

void TLookupDisplayWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  draw(p);
}

// ---- TColorTableFrame ----

void TColorTableFrame::setColorTable(const QList<unsigned int>* table) {
  // The pointer is kept because dragging reads the table again. Map and colours keep the size
  // taken here, so a table that changes its size must be set again. Null empties both.
  sourceTable = table;
  const int n = table ? int(table->size()) : 0;
  shown.resize(n);
  indexMap.resize(n);
  for (int i = 0; i < n; ++i) {
    shown[i] = (*table)[i];
    indexMap[i] = i;
  }
}

QList<QRect> TColorTableFrame::bandRects() const {
  QList<QRect> bands;
  const int n = int(shown.size());
  if (n == 0) return bands;
  if (height() > width()) {
    // Neighbouring bands share their border pixel, so rounding leaves no gaps: 4 bands in 10
    // pixels cover 0..2, 2..5, 5..7 and 7..10, and the later band paints over the shared line.
    const float step = float(height()) / float(n);
    for (int o = 0; o < n; ++o)
      bands.append(QRect(QPoint(0, int(o * step)), QPoint(width() - 1, int((o + 1) * step))));
  } else {
    const float step = float(width()) / float(n);
    for (int j = 0; j < n; ++j)
      bands.append(QRect(QPoint(int(j * step), 0), QPoint(int((j + 1) * step), height() - 1)));
  }
  return bands;
}

void TColorTableFrame::paintEvent(QPaintEvent*) {
  if (!sourceTable) return;
  QPainter p(this);
  p.drawRect(QRect(QPoint(0, 0), QPoint(width() - 1, height() - 1)));
  const int n = int(shown.size());
  const bool vertical = height() > width();
  const QList<QRect> bands = bandRects();
  for (int b = 0; b < n; ++b) {
    const unsigned int c = vertical ? shown[n - 1 - b] : shown[b];
    // fillRect takes the width exclusive; the bands' corners are inclusive.
    const QRect& r = bands[b];
    p.fillRect(QRect(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1),
               QColor::fromRgb(c & 0x00ffffffu));
  }
}

void TColorTableFrame::mousePressEvent(QMouseEvent* e) { lastMouse = RoundedPosition(e); }

void TColorTableFrame::mouseMoveEvent(QMouseEvent* e) {
  if (!rotatable) return;
  const QPoint p = RoundedPosition(e);
  const int dx = p.x() - lastMouse.x(), dy = p.y() - lastMouse.y();
  // Moved on at each event, so a shift covers only the movement since the last one and the shifts
  // add up in the map.
  lastMouse = p;
  const bool vertical = height() > width();
  const int n = sourceTable ? int(sourceTable->size()) : 0;
  const int shift = StripShift(vertical ? dy : dx, n, vertical ? height() : width());
  // A missing source gives n = 0 and so a shift of 0; this return therefore also protects the
  // table access below.
  if (shift == 0) return;
  RotateIndexMap(indexMap, shift, n);
  for (int i = 0; i < indexMap.size(); ++i) shown[i] = (*sourceTable)[indexMap[i]];
  update();
  emit colorTableEntriesChanged();
}

// ---- TImageControlDockWidget ----

void TImageControlDockWidget::paintEvent(QPaintEvent* e) {
  // The base class paints first and ends its own painting before a painter is opened on the same
  // widget.
  QDockWidget::paintEvent(e);
  // Found by object name: a look-up widget named otherwise is not drawn here.
  auto* lookup = findChild<TLookupDisplayWidget*>(QStringLiteral("displayLUT"));
  if (!lookup) return;
  QPainter p(this);
  lookup->draw(p);
}

// ---- TColorPushButton ----

void TColorPushButton::doClicked() {
  QColor chosen = color;
  // The dialog works on a copy, so the button keeps its colour when no choice is made.
  if (ChooseColor(&chosen)) color = chosen;
  update();
}

void TColorPushButton::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  QPainter p(this);
  const QRect r(QPoint(0, 0), QPoint(width() - 1, height() - 1));
  p.fillRect(r, color);
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(r);
}

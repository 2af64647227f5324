/*
 * Draws graphs with axes, ticks, labels, curves and legends through a QPainter. A coordinate goes
 * from world units to NDC, a 0 to 1 fraction of the display, by the linear mapping of set_mapping,
 * and from there to device pixels by the display size. The scales, the viewport, the current
 * position and the text settings all live in the shared gPlot. The display limits and the viewport
 * must therefore be set first, then the world and its mapping (graph2d does both and draws the
 * axes), and only then the curves and texts.
 */
#include "imagewindow/Plotting.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/Colors.h"
#include "core/Numerics.h"
#include "core/Painter.h"

// One state serves every plot, so limits, viewport and mapping left by one graph also scale the
// next unless that one sets its own before drawing.
PlotState gPlot;

// The text is formatted twice: a first pass without a buffer only measures it, the second writes
// it. The first pass uses up args, hence the copy. The extra byte holds the terminating zero and
// is trimmed off again; an empty result or a formatting error gives an empty string.
std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    text.resize(size_t(n) + 1);
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(size_t(n));
  }
  va_end(again);
  return text;
}

namespace {


// Infinities go to the nearer end and NaN to 0, so the conversion to pixels that follows gets a
// finite number.
float ClampUnit(float v) {
  if (std::isnan(v)) return 0.0f;
  return std::min(1.0f, std::max(0.0f, v));
}

// The integer part of log10(v), taken one lower for values just under a power
// of ten below 1 and one higher for values just under one above: the decade
// that labels and exponent labels of an axis share.
int TolerantLog10(float v) {
  if (!(v > 0.0f) || !std::isfinite(v)) return 0;
  const float lg = std::log10(v);
  // The cast drops the fraction towards zero, so values below 1 need a step down: 0.05 has the
  // logarithm -1.30, is cut to -1 and becomes -2. 0.0999 (-1.0004) stays at -1, and 999.9
  // (2.99996) is raised from 2 to 3.
  int n = int(lg);
  const float fraction = std::fabs(lg - float(n));
  if (lg < 0.0f && fraction >= 0.001f) --n;
  if (lg >= 0.0f && fraction > 0.999f) ++n;
  return n;
}

// The pen is copied, changed in one property and set back, so the colour and style chosen by
// earlier calls survive. The next two helpers work the same way.
void SetPenWidthF(QPainter& p, qreal width) {
  QPen pen = p.pen();
  pen.setWidthF(width);
  p.setPen(pen);
}

void SetPenStyle(QPainter& p, Qt::PenStyle style) {
  QPen pen = p.pen();
  pen.setStyle(style);
  p.setPen(pen);
}

void SetPenColour(QPainter& p, const QColor& colour) {
  QPen pen = p.pen();
  pen.setColor(colour);
  p.setPen(pen);
}

// Clips to the plot rectangle and puts the caller's clip back afterwards.
class PlotClip {
 public:
  // The caller's clip is read in the initialisers, before the body replaces it; hadClip tells an
  // absent clip from an empty region.
  explicit PlotClip(QPainter& p) : painter(p), hadClip(p.hasClipping()), saved(p.clipRegion()) {
    const QPoint topLeft(int(x_abs_pdc(gPlot.world.xmin)), int(y_abs_pdc(gPlot.world.ymax)));
    const QPoint bottomRight(int(x_abs_pdc(gPlot.world.xmax)), int(y_abs_pdc(gPlot.world.ymin)));
    // A world given high to low swaps the corners, and normalized() puts them back in order.
    p.setClipRect(QRect(topLeft, bottomRight).normalized(), Qt::ReplaceClip);
  }
  ~PlotClip() {
    if (hadClip)
      painter.setClipRegion(saved, Qt::ReplaceClip);
    else
      painter.setClipping(false);
  }

 private:
  QPainter& painter;
  bool hadClip;
  QRegion saved;
};

// Lines of one curve are handed to the painter in batches: the same pixels as
// one call per segment, without the per-call cost on long curves.
class LineBatch {
 public:
  // Lines wait here until a flush and are drawn with the pen of that moment, so the pen must not
  // change while lines are pending.
  explicit LineBatch(QPainter& p) : painter(p) { lines.reserve(4096); }
  ~LineBatch() { Flush(); }
  void Add(long x1, long y1, long x2, long y2) {
    lines.append(QLine(int(x1), int(y1), int(x2), int(y2)));
    if (lines.size() >= 4096) Flush();
  }
  void Flush() {
    if (!lines.isEmpty()) painter.drawLines(lines);
    lines.clear();
  }

 private:
  QPainter& painter;
  QVector<QLine> lines;
};

// line_abs's pixel ends: each NDC coordinate clamped into [0, 1] on its own.
void ClampedLine(float x1, float y1, float x2, float y2, long* px1, long* py1, long* px2, long* py2) {
  *px1 = x_ndc_pdc(ClampUnit(x_wrld_ndc(x1)));
  *py1 = y_ndc_pdc(ClampUnit(y_wrld_ndc(y1)));
  *px2 = x_ndc_pdc(ClampUnit(x_wrld_ndc(x2)));
  *py2 = y_ndc_pdc(ClampUnit(y_wrld_ndc(y2)));
}

// The bar of one value: from the zero level to the value, both inside the world's y range.
void Bar(QPainter& p, float x1, float x2, float value, const RGBColorF* colour) {
  float top, bottom;
  // With a world of 2 to 10, a value of 5 fills from 2 to 5, since the zero level lies below the
  // range. With a world of -5 to 5, a value of -3 fills from -3 up to 0.
  if (value < 0.0f) {
    top = std::min(0.0f, gPlot.world.ymax);
    bottom = std::max(gPlot.world.ymin, value);
  } else {
    top = std::min(gPlot.world.ymax, value);
    bottom = std::max(0.0f, gPlot.world.ymin);
  }
  long left = x_abs_pdc(x1), right = x_abs_pdc(x2);
  long t = y_abs_pdc(top), b = y_abs_pdc(bottom);
  // Reversed axes map the ends the other way round; the rectangle needs left before right and top
  // before bottom.
  if (left > right) std::swap(left, right);
  if (t > b) std::swap(t, b);
  TRect r{int(left), int(t), int(right), int(b)};
  if (colour)
    paintRect(p, r, colour);
  else
    paintRect(p, r);
}

void DrawLineText(QPainter& p, const std::string& text) { drawstring(p, text.c_str()); }

enum class Axis { kX, kY };

// The walk of ticks shared by both axes. The walk runs from the lower end to the
// upper whichever way round the range was given, and stops when a step no longer
// changes the value in single precision or after kMaxTicksPerAxis ticks.
int WalkTicks(QPainter& p, float from, float to, bool grid, Axis axis) {
  const bool isX = axis == Axis::kX;
  if (!std::isfinite(from) || !std::isfinite(to)) return 0;
  const float signedRange = to - from;
  // Two finite ends can still be so far apart that their difference overflows, which also leaves
  // nothing to walk.
  if (signedRange == 0.0f || !std::isfinite(signedRange)) return 0;
  const float lo = std::min(from, to), hi = std::max(from, to);
  const float range = hi - lo;

  const double lg = std::log10(double(range));
  // This rounds the exponent down for ranges below 1 as well: a range of 50 gives 1 and a decade
  // of 10, a range of 0.5 gives -1 and a decade of 0.1.
  const int e = int(lg < 0.0 ? lg - 1.0 : lg);
  const float decade = float(std::pow(10.0, e));
  if (!(decade > 0.0f) || !std::isfinite(decade)) return 0;

  const PlotRect& v = gPlot.view;
  const float viewSpan = isX ? v.xmax - v.xmin : v.ymax - v.ymin;
  const int pixels = (isX ? gPlot.displayWidth : gPlot.displayHeight) - 1;
  // The length of one decade in pixels decides how finely it is divided. With 500 pixels, a
  // viewport span of 0.8 and a range of 0 to 50, a decade of 10 takes 80 pixels, so the step is 2.
  // In the three finer cases this keeps the ticks about ten pixels or more apart.
  const int decadeLength = inear(double(pixels) * double(viewSpan) * double(decade) / double(range));
  float step;
  if (decadeLength >= 101)
    step = decade / 10.0f;
  else if (decadeLength >= 51)
    step = decade / 5.0f;
  else if (decadeLength >= 26)
    step = decade / 2.0f;
  else
    step = decade;
  if (!(step > 0.0f)) return 0;

  const float quotient = lo / step;
  if (!std::isfinite(quotient)) return 0;
  // Ticks sit on multiples of the step, not on the range's end. Truncation goes towards zero, so a
  // positive start can land below lo: 3 with a step of 2 gives 2, and is moved up to 4.
  float t = float(std::trunc(quotient)) * step;
  if (t < lo) t += step;
  // The small allowance keeps the last tick when repeated additions have drifted just past hi.
  const float end = hi + range / 10000.0f;
  // NDC length of one step; signed, so that ticks follow a reversed mapping too.
  const float ndcStep = viewSpan * step / signedRange;
  // A minor tick gets a number only if the ticks are more than 50 pixels apart along x, or 30
  // along y.
  const float labelledMinor = (isX ? 50.0f : 30.0f) / float(pixels);
  // Only the first tick goes through the mapping; the others add ndcStep. The two agree only if
  // from and to are the ends of the current world, which is what axes passes.
  float position = isX ? x_wrld_ndc(t) : y_wrld_ndc(t);
  const float gridInsetX = 2.0f / float(gPlot.displayWidth - 1);
  const float gridInsetY = 2.0f / float(gPlot.displayHeight - 1);

  int ticks = 0;
  while (t <= end && ticks < kMaxTicksPerAxis) {
    ++ticks;
    const float q = t / decade;
    const float fraction = std::fabs(q - std::trunc(q));
    // Major ticks are whole multiples of the decade. Minor ones lie at least a tenth of a decade
    // off, so a margin of 0.05 absorbs rounding without mistaking one for the other.
    const bool major = fraction < 0.05f || fraction > 0.95f;
    const bool inside = isX ? (position > v.xmin && position < v.xmax) : (position > v.ymin && position < v.ymax);
    if (grid && inside) {
      if (major)
        gray(p);
      else
        lightgray(p);
      dash(p);
      if (isX)
        line_ndc(p, position, v.ymin + gridInsetY, position, v.ymax - gridInsetY);
      else
        line_ndc(p, v.xmin + gridInsetX, position, v.xmax - gridInsetX, position);
      // The pen goes back to solid black because the tick mark drawn next uses the same pen.
      solid(p);
      black(p);
    }
    const float tickLength = isX ? (major ? 0.015f : 0.01f) : (major ? 0.0105f : 0.007f);
    if (isX)
      line_ndc(p, position, v.ymin, position, v.ymin + tickLength);
    else
      line_ndc(p, v.xmin, position, v.xmin + tickLength, position);
    float next;
    if (major) {
      // Rounding can leave a tiny remainder where the walk crosses zero. Setting it to exactly 0
      // makes the label read "0" and lets the walk go on from there without the error.
      const float value = std::fabs(t) < 0.1f * decade ? 0.0f : t;
      if (isX)
        label(p, position, v.ymin, value, 1);
      else
        label(p, v.xmin, position, value, 2);
      next = value + step;
    } else {
      if (std::fabs(ndcStep) > labelledMinor) {
        if (isX)
          label(p, position, v.ymin, t, 1);
        else
          label(p, v.xmin, position, t, 2);
      }
      next = t + step;
    }
    if (!(next > t)) break;  // the step is below the values' precision
    t = next;
    position += ndcStep;
  }

  int power = 0;
  if (AxisExponent(from, to, &power)) {
    if (isX) {
      const std::string text = FormatText("* 10 ** %d", power);
      MoveTo(float(x_abs_pdc(to) - 4 - stringwidth(p, text.c_str())), float(y_ndc_pdc(v.ymin - 0.03f) + 6));
      DrawLineText(p, text);
    } else {
      const std::string text = FormatText("*10**%d", power);
      MoveTo(float(x_ndc_pdc(v.xmin) + 8 - stringwidth(p, text.c_str())), float(y_abs_pdc(1.02f * to) - 6));
      DrawLineText(p, text);
    }
  }
  return ticks;
}

// Scales the painter's font by a factor for the life of the object.
class ScaledFont {
 public:
  // Fonts are sized either in points or in pixels, and the unused measure reads as -1, so the one
  // in use is scaled. Text must be measured after this object is made, or the width belongs to the
  // old font.
  ScaledFont(QPainter& p, float factor) : painter(p), saved(p.font()) {
    QFont f = saved;
    if (f.pointSizeF() > 0)
      f.setPointSizeF(f.pointSizeF() * factor);
    else if (f.pixelSize() > 0)
      f.setPixelSize(std::max(1, inear(f.pixelSize() * factor)));
    p.setFont(f);
  }
  ~ScaledFont() { painter.setFont(saved); }

 private:
  QPainter& painter;
  QFont saved;
};

}  // namespace

// ---------------------------------------------------------------------------
// Frame and mapping

void SetDisplayLimits(short W, short H) {
  gPlot.displayWidth = W;
  gPlot.displayHeight = H;
}

void physor(float x, float y) {
  gPlot.view.xmin = x;
  gPlot.view.ymin = y;
}

// The size is added to the lower left corner, so physor has to be called before this.
void area2d(float w, float h) {
  gPlot.view.xmax = gPlot.view.xmin + w;
  gPlot.view.ymax = gPlot.view.ymin + h;
}

void set_world(float xmin, float xmax, float ymin, float ymax) { gPlot.world = {xmin, xmax, ymin, ymax}; }
void set_window(float xmin, float xmax, float ymin, float ymax) { gPlot.window = {xmin, xmax, ymin, ymax}; }
void set_viewport(float xmin, float xmax, float ymin, float ymax) { gPlot.view = {xmin, xmax, ymin, ymax}; }

// Must run again after any change of world or viewport, since the conversions read only the stored
// factors.
void set_mapping() {
  const PlotRect& w = gPlot.world;
  const PlotRect& v = gPlot.view;
  // A world without extent along an axis (a constant curve at 0) maps onto the
  // middle of the viewport instead of dividing by zero.
  const float xs = w.xmax - w.xmin, ys = w.ymax - w.ymin;
  if (xs != 0.0f && std::isfinite(xs)) {
    // A world of 0 to 10 on a viewport of 0.1 to 0.9 gives the factor 0.08 and the offset 0.1, so
    // 5 lands on 0.5.
    gPlot.a_wrld_ndc = (v.xmax - v.xmin) / xs;
    gPlot.b_wrld_ndc = v.xmin - gPlot.a_wrld_ndc * w.xmin;
  } else {
    gPlot.a_wrld_ndc = 0.0f;
    gPlot.b_wrld_ndc = (v.xmin + v.xmax) / 2.0f;
  }
  if (ys != 0.0f && std::isfinite(ys)) {
    gPlot.c_wrld_ndc = (v.ymax - v.ymin) / ys;
    gPlot.d_wrld_ndc = v.ymin - gPlot.c_wrld_ndc * w.ymin;
  } else {
    gPlot.c_wrld_ndc = 0.0f;
    gPlot.d_wrld_ndc = (v.ymin + v.ymax) / 2.0f;
  }
}

// The viewport has to be set already, because the mapping is worked out from it here.
void graph2d(QPainter& p, float xmin, float xmax, float ymin, float ymax, bool gridX, bool gridY) {
  set_world(xmin, xmax, ymin, ymax);
  set_window(xmin, xmax, ymin, ymax);
  set_mapping();
  axes(p, gridX, gridY);
}

void axes(QPainter& p, bool gridX, bool gridY) {
  const PlotRect w = gPlot.world;
  line_abs(p, w.xmin, w.ymin, w.xmax, w.ymin);
  line_abs(p, w.xmin, w.ymin, w.xmin, w.ymax);
  ticks_x(p, w.xmin, w.xmax, gridX);
  ticks_y(p, w.ymin, w.ymax, gridY);
}

void drawframe(QPainter& p) {
  const PlotRect v = gPlot.view;
  // The frame is drawn 2 wide; afterwards the width is 1, whatever the caller had set.
  SetPenWidthF(p, 2.0);
  line_ndc(p, v.xmin, v.ymin, v.xmax, v.ymin);
  line_ndc(p, v.xmax, v.ymin, v.xmax, v.ymax);
  line_ndc(p, v.xmax, v.ymax, v.xmin, v.ymax);
  line_ndc(p, v.xmin, v.ymax, v.xmin, v.ymin);
  SetPenWidthF(p, 1.0);
}

int ticks_x(QPainter& p, float xmin, float xmax, bool grid) { return WalkTicks(p, xmin, xmax, grid, Axis::kX); }

int ticks_y(QPainter& p, float ymin, float ymax, bool grid) {
  // Drawing the y axis switches text instructions off, so a caller who wants them in a legend
  // calls instrct after axes or graph2d.
  gPlot.INSTRUCT = 0;
  return WalkTicks(p, ymin, ymax, grid, Axis::kY);
}

bool AxisExponent(float lo, float hi, int* power) {
  // The end with the larger magnitude decides for the whole axis. 0 to 50000 gives a power of 4
  // and 0 to 0.0005 gives -4, while 0 to 5000 needs none and leaves *power unwritten.
  const float v = std::fabs(hi) > std::fabs(lo) ? std::fabs(hi) : std::fabs(lo);
  if (!(v > 0.0f) || !std::isfinite(v)) return false;
  if (!(v > 10000.0f || v < 0.001f)) return false;
  *power = TolerantLog10(v);
  return true;
}

std::string LabelText(float value, long orientation) {
  if (value == 0.0f) return "0";
  const PlotRect& w = gPlot.world;
  const float lo = orientation == 1 ? w.xmin : w.ymin;
  const float hi = orientation == 1 ? w.xmax : w.ymax;
  // The format follows the larger end of the axis and not the value, so all labels except zero
  // share one style. On an axis up to 0.05, n is -2 and 0.02 reads "0.020"; on one up to 50000, n
  // is 4 and 20000 reads "2.00", to go with the exponent text that WalkTicks adds.
  const int n = TolerantLog10(std::max(std::fabs(lo), std::fabs(hi)));
  switch (n) {
    case 0: return FormatText("%5.2f", double(value));
    case 1:
    case 2:
    case 3: return FormatText("%.0f", double(value));
    case -1:
    case -2:
    case -3: return FormatText("%.*f", 1 - n, double(value));
    default: return FormatText("%.2f", double(value) / std::pow(10.0, n));
  }
}

void label(QPainter& p, float nx, float ny, float value, long orientation) {
  const std::string text = LabelText(value, orientation);
  const int width = stringwidth(p, text.c_str());
  // Numbers of the x axis are centred under their tick; those of the y axis end 4 pixels left of
  // it, however long they are.
  if (orientation == 1)
    MoveTo(float(x_ndc_pdc(nx) - width / 2), float(y_ndc_pdc(ny) + 15));
  else
    MoveTo(float(x_ndc_pdc(nx) - 4 - width), float(y_ndc_pdc(ny) + 6));
  DrawLineText(p, text);
}

// ---------------------------------------------------------------------------
// Conversions

float x_wrld_ndc(float x) { return gPlot.a_wrld_ndc * x + gPlot.b_wrld_ndc; }
float y_wrld_ndc(float y) { return gPlot.c_wrld_ndc * y + gPlot.d_wrld_ndc; }
long x_ndc_pdc(float nx) { return inear(nx * float(gPlot.displayWidth - 1)); }
// NDC grows upwards while device rows grow downwards, hence the subtraction.
long y_ndc_pdc(float ny) { return long(gPlot.displayHeight) - long(inear(ny * float(gPlot.displayHeight - 1))); }
long x_abs_pdc(float x) { return x_ndc_pdc(x_wrld_ndc(x)); }
long y_abs_pdc(float y) { return y_ndc_pdc(y_wrld_ndc(y)); }
float x_pdc_ndc(long px) { return float(px) / float(gPlot.displayWidth - 1); }
float y_pdc_ndc(long py) { return float(py) / float(gPlot.displayHeight - 1); }

// ---------------------------------------------------------------------------
// Current position and lines

void MoveTo(float x, float y) {
  gPlot._xpos = x;
  gPlot._ypos = y;
}

void Move(float dx, float dy) {
  gPlot._xpos += dx;
  gPlot._ypos += dy;
}

void LineTo(QPainter& p, float x, float y) { p.drawLine(QLine(int(gPlot._xpos), int(gPlot._ypos), int(x), int(y))); }

void move_pdc(long x, long y) { MoveTo(float(x), float(y)); }
void move_ndc(float nx, float ny) { MoveTo(float(x_ndc_pdc(nx)), float(y_ndc_pdc(ny))); }
void move_abs(float x, float y) { MoveTo(float(x_abs_pdc(x)), float(y_abs_pdc(y))); }

// The current position is left at the first end of the line, not the far one; CurveLines keeps to
// the same rule.
void line_pdc(QPainter& p, long x1, long y1, long x2, long y2) {
  p.drawLine(QLine(int(x1), int(y1), int(x2), int(y2)));
  move_pdc(x1, y1);
}

void line_ndc(QPainter& p, float x1, float y1, float x2, float y2) {
  line_pdc(p, x_ndc_pdc(x1), y_ndc_pdc(y1), x_ndc_pdc(x2), y_ndc_pdc(y2));
}

void line_abs(QPainter& p, float x1, float y1, float x2, float y2) {
  long px1, py1, px2, py2;
  ClampedLine(x1, y1, x2, y2, &px1, &py1, &px2, &py2);
  line_pdc(p, px1, py1, px2, py2);
}

void line(QPainter& p, float x1, float y1, float x2, float y2) { line_abs(p, x1, y1, x2, y2); }

void write_pixel(QPainter& p, long x, long y) {
  move_pdc(x, y);
  p.drawLine(QLine(int(x), int(y), int(x), int(y)));
}

// ---------------------------------------------------------------------------
// Text

void drawstring(QPainter& p, const char* text) {
  drawText(p, gPlot._xpos, gPlot._ypos, text ? text : "", nullptr, -1, false);
}

void DrawChar(QPainter& p, char c) {
  const char text[2] = {c, 0};
  drawstring(p, text);
  // The next character starts where this one ends in the painter's font (4
  // pixels at least): a fixed 4 pixels drew wider letters over each other.
  gPlot._xpos += float(std::max(4, p.fontMetrics().horizontalAdvance(QString::fromLatin1(text, 1))));
}

void GraphText(QPainter& p, float x, float y, const char* text, TextJustType just) {
  const float px = float(x_abs_pdc(x)), py = float(y_abs_pdc(y));
  const int width = stringwidth(p, text);
  switch (just) {
    case kJustLeft: MoveTo(px, py); break;
    case kJustCentre: MoveTo(px - float(width / 2), py); break;
    case kJustRight: MoveTo(px - float(width), py); break;
    // An unlisted justification leaves the current position alone, and the text is drawn there.
    default: break;
  }
  drawstring(p, text);
}

void write_legend(QPainter& p, float nx, float ny, float size, float, const char* text) {
  // Legends are short labels: at most 8 characters are written.
  const std::string copy = std::string(text ? text : "").substr(0, 8);
  const long px = x_ndc_pdc(nx), py = y_ndc_pdc(ny);
  // A start left of the display or above it drops the whole text.
  if (px < 0 || py < 0) return;
  move_pdc(px, py);
  gPlot.TEXT_SIZE = size;
  // Shifts are measured from this baseline, so a second instruction replaces the first instead of
  // adding to it.
  const float baseline = gPlot._ypos;
  const char* cursor = copy.c_str();
  while (*cursor) {
    // An instruction draws nothing itself; it sets height and size for the characters after it.
    // Its characters do count towards the eight kept above.
    if (gPlot.INSTRUCT && *cursor == gPlot.INSTRUCTION_SYMBOL) {
      ++cursor;
      long shift = 0;
      float newSize = gPlot.TEXT_SIZE;
      decode_instruction(&cursor, &shift, size, &newSize);
      gPlot._ypos = baseline - float(shift);
      gPlot.TEXT_SIZE = newSize;
      continue;
    }
    DrawChar(p, *cursor++);
  }
}

void messag(QPainter& p, float nx, float ny, float size, float unused, const char* text) {
  const std::string s(text ? text : "");
  write_legend(p, nx, ny, size, unused, s.substr(0, s.find('$')).c_str());
}

// Reads the instruction after its symbol: a level letter, an optional X, then H and a size. "EH5"
// raises the text by 8 pixels and sets half of size, "LH7" lowers it by 3 at 0.7 of size, and
// "EXHX" returns to the baseline and full size. Case does not matter. Where the text breaks off or
// H is missing, newSize keeps the value the caller put in. The cursor ends after the last
// character read.
void decode_instruction(const char** cursor, long* shift, float size, float* newSize) {
  const char*& c = *cursor;
  auto upper = [](char ch) { return char(std::toupper(static_cast<unsigned char>(ch))); };
  // Never past the end of the text: an instruction cut short ends there.
  if (!*c) return;
  const char first = upper(*c++);
  if (first == 'E') *shift = 8;
  if (first == 'L') *shift = -3;
  if (*c && upper(*c) == 'X') {
    *shift = 0;
    ++c;
  }
  if (!*c) return;
  if (upper(*c++) != 'H') return;
  if (!*c) return;
  if (upper(*c++) == 'X') {
    *newSize = size;
    return;
  }
  if (!*c) return;
  const char digit = *c++;
  if (digit >= '0' && digit <= '9') *newSize = size * float(digit - '0') / 10.0f;
}

void eushft(char c) {
  gPlot.SHIFT = 1;
  gPlot.SHIFT_SYMBOL = c;
}

void instrct(char c) {
  gPlot.INSTRUCT = 1;
  gPlot.INSTRUCTION_SYMBOL = c;
}

void TextSize(QPainter&, int) {}

// Counts the character places of a title up to '$', which yname and headin use to centre it. An
// instruction symbol and up to four characters after it take no place.
int TitlePlaces(const char* text) {
  if (!text) return 0;
  int n = 0;
  const char* c = text;
  while (*c && *c != '$') {
    if (gPlot.INSTRUCTION_SYMBOL && *c == gPlot.INSTRUCTION_SYMBOL) {
      ++c;
      for (int i = 0; i < 4 && *c; ++i) ++c;
      continue;
    }
    // A character followed by the shift symbol is not counted, but the symbol itself is, so the
    // pair takes one place. Reading c[1] stays in bounds, as it is at worst the terminating zero.
    if (static_cast<unsigned char>(c[1]) != static_cast<unsigned char>(gPlot.SHIFT_SYMBOL)) ++n;
    ++c;
  }
  return n;
}

void xname(QPainter& p, const char* text, float factor) {
  ScaledFont scaled(p, factor);
  const PlotRect& v = gPlot.view;
  // Measured in the scaled font, so the title is centred as drawn. It is placed 30 pixels below
  // the axis, clear of the tick numbers at 15, and without write_legend's limit of eight
  // characters.
  const int width = stringwidth(p, text);
  const float x = float(x_ndc_pdc((v.xmin + v.xmax) / 2.0f) - width / 2);
  const float y = float(y_ndc_pdc(v.ymin) + 30);
  drawText(p, x, y, text ? text : "", nullptr, -1, false);
}

void yname(QPainter& p, const char* text, float factor) {
  ScaledFont scaled(p, factor);
  const PlotRect& v = gPlot.view;
  const int n = TitlePlaces(text);
  const float nx = v.xmin - 0.04f * factor;
  // Half the title's estimated length, at 6 pixels per place, is taken off the middle: 8 places at
  // factor 1 on a height of 400 start 48 / 800 = 0.06 below it.
  const float ny = (v.ymin + v.ymax) / 2.0f - float(n) * 6.0f * factor / (2.0f * float(gPlot.displayHeight));
  write_legend(p, nx, ny, factor, 0.0f, text);
}

void headin(QPainter& p, const char* text, float factor) {
  ScaledFont scaled(p, factor);
  const PlotRect& v = gPlot.view;
  const int n = TitlePlaces(text);
  // The same estimate across the width: 5 places on a width of 600 start 0.025 left of the middle.
  const float nx = (v.xmin + v.xmax) / 2.0f - float(n) * 6.0f * factor / (2.0f * float(gPlot.displayWidth));
  write_legend(p, nx, v.ymax + 0.05f, factor, 0.0f, text);
}

// ---------------------------------------------------------------------------
// Pens and colours

void DoubleLine(QPainter& p) { SetPenWidthF(p, 2.0); }
void thkcrv(QPainter& p) { SetPenWidthF(p, 2.0); }
void nrmcrv(QPainter& p) { SetPenWidthF(p, 1.0); }
void PenSize(QPainter& p, int w, int) { SetPenWidthF(p, w); }
void solid(QPainter& p) { SetPenStyle(p, Qt::SolidLine); }
void dash(QPainter& p) { SetPenStyle(p, Qt::DashLine); }
void dot(QPainter& p) { SetPenStyle(p, Qt::DotLine); }
void dot_dash(QPainter& p) { SetPenStyle(p, Qt::DashDotLine); }
void black(QPainter& p) { SetPenColour(p, Qt::black); }
void gray(QPainter& p) { SetPenColour(p, Qt::gray); }
void lightgray(QPainter& p) { SetPenColour(p, Qt::lightGray); }
void color(QPainter& p, short) { RGBForeColor(p, &RGBblack); }
void marker(char c) { gPlot.MARKER_SYMBOL = c; }
void on_data() {}
void off_data() {}

// ---------------------------------------------------------------------------
// Curves

namespace {

void CurveLines(QPainter& p, const float* x, const float* y, long n, long every) {
  if (n < 2) return;
  LineBatch batch(p);
  const std::string symbol(1, gPlot.MARKER_SYMBOL);
  for (long i = 1; i < n; ++i) {
    // The loop starts at 1, so the first point gets no symbol: with an interval of 10 the symbols
    // stand at points 10, 20 and so on. An interval of 0 means none, and the test keeps it out of
    // the remainder.
    if (every != 0 && i % every == 0) {
      // The waiting lines are drawn first so that the symbol lies on top of them.
      batch.Flush();
      write_legend(p, x_wrld_ndc(x[i]), y_wrld_ndc(y[i]) - 0.005f, 1.0f, 0.0f, gPlot.MARKER_SYMBOL ? symbol.c_str() : "");
    }
    long px1, py1, px2, py2;
    ClampedLine(x[i - 1], y[i - 1], x[i], y[i], &px1, &py1, &px2, &py2);
    batch.Add(px1, py1, px2, py2);
  }
  batch.Flush();
  // Batched lines bypass line_pdc, and symbols move the current position, so it is set here to the
  // start of the last segment.
  move_pdc(x_ndc_pdc(ClampUnit(x_wrld_ndc(x[n - 2]))), y_ndc_pdc(ClampUnit(y_wrld_ndc(y[n - 2]))));
}

void EndCurve(QPainter& p) { black(p); }

}  // namespace

// Draws bars first, then lines, then point marks, so that the later ones stay visible. The clip
// and the brush are put back at the end, but the pen is left black whatever its colour was before.
void curve(QPainter& p, const float* x, const float* y, long n, long labelEvery, GraphStyle style,
           const RGBColorF* colour) {
  if (!x || !y || n <= 0) return;
  const QBrush brush = p.brush();
  {
    PlotClip clip(p);
    static const RGBColorF kDefault{0.0f, 0.0f, 35980.0f};
    RGBForeColor(p, colour ? colour : &kDefault);
    if (style == kDrawFilled || style == kDrawFilledLine)
      for (long i = 0; i + 1 < n; ++i) Bar(p, x[i], x[i + 1], y[i], nullptr);
    if (style == kDrawLine || style == kDrawFilledLine || style == kDrawPointsLine) CurveLines(p, x, y, n, labelEvery);
    if (style == kDrawPoints || style == kDrawPointsLine) {
      p.setBrush(Qt::NoBrush);
      for (long i = 0; i < n; ++i) {
        const int px = int(x_abs_pdc(x[i])), py = int(y_abs_pdc(y[i]));
        p.drawRect(QRect(px - 2, py - 2, 4, 4));
      }
    }
  }
  p.setBrush(brush);
  EndCurve(p);
}

void curve(QPainter& p, const float* x, const float* y, long n, GraphWindowProperties& props) {
  if (!x || !y || n <= 0) return;
  const QBrush brush = p.brush();
  {
    PlotClip clip(p);
    RGBForeColor(p, &props.lineColor);
    const int mode = props.drawMode;
    if (mode == kDrawFilled || mode == kDrawFilledLine) {
      for (long i = 0; i + 1 < n; ++i) Bar(p, x[i], x[i + 1], y[i], &props.lineColor);
      if (n >= 2) {
        // The last point has no successor, so its bar repeats the width of the one before: for x
        // of 1, 2, 3 it runs from 3 to 4.
        Bar(p, x[n - 1], x[n - 1] + (x[n - 1] - x[n - 2]), y[n - 1], &props.lineColor);
      } else {
        // A single point has no spacing to copy. Its bar takes the world's width less 0.1, so 9.9
        // for a world of 0 to 10, and 0.1 where that would be negative.
        float width = (gPlot.world.xmax - gPlot.world.xmin) - 0.1f;
        if (width < 0.0f) width = 0.1f;
        Bar(p, x[0], x[0] + width, y[0], &props.lineColor);
      }
    }
    if (mode == kDrawLine || mode == kDrawFilledLine || mode == kDrawPointsLine)
      CurveLines(p, x, y, n, props.labelInterval);
    if (mode == kDrawPoints || mode == kDrawPointsLine) {
      const int s = props.markerSize;
      const QColor fill = ToQColor(props.lineColor);
      for (long i = 0; i < n; ++i) {
        const int px = int(x_abs_pdc(x[i])), py = int(y_abs_pdc(y[i]));
        // markerSize is half the side, so a size of 3 gives a box of 6 centred on the point.
        const QRect square(px - s, py - s, 2 * s, 2 * s);
        switch (props.markerShape) {
          case kMarkerSquares:
            p.setBrush(props.filledMarkers ? QBrush(fill) : QBrush(Qt::NoBrush));
            p.drawRect(square);
            break;
          case kMarkerCircles:
            p.setBrush(props.filledMarkers ? QBrush(fill) : QBrush(Qt::NoBrush));
            p.drawEllipse(square);
            break;
          case kMarkerCrosses:
            line_pdc(p, px - s, py, px + s, py);
            line_pdc(p, px, py - s, px, py + s);
            break;
          default: break;
        }
      }
    }
  }
  p.setBrush(brush);
  EndCurve(p);
}

void circle(QPainter& p, float x, float y, float r, GraphWindowProperties& props) {
  const QBrush brush = p.brush();
  {
    PlotClip clip(p);
    SetPenWidthF(p, props.lineWidth);
    const long cx = x_abs_pdc(x), cy = y_abs_pdc(y);
    // The radius is scaled by the y axis alone, so the shape stays round on screen even when x and
    // y have different scales. The absolute value is needed because rows decrease as y grows.
    const long radius = std::labs(y_abs_pdc(y) - y_abs_pdc(y + r));
    RGBForeColor(p, &props.lineColor);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(int(cx - radius), int(cy - radius), int(2 * radius), int(2 * radius)));
    SetPenWidthF(p, 1.0);
  }
  p.setBrush(brush);
  black(p);
}

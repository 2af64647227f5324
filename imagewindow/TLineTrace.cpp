/*
 * Samples an image along a line, averaging across the line's width, and shows the profile in a
 * graph window. Finishing, dragging, shifting or changing the width leads to SetTraceData, which
 * refills traceData and ends in ShowProfile. The array holds n positions followed by n values, and
 * the statistics read the second half. Trace and graph window point at each other and either may
 * go first, so the link is checked through a QPointer before use and cut in the destructor.
 * TLineArray is separate: a list of lines that is drawn, selected and hit as one object.
 */
#include "imagewindow/TLineTrace.h"

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/GeneralDialogs.h"
#include "app/WindowsMenu.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/Painter.h"
#include "core/TObjectList.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"

namespace {

// Reads the value of image pixel (x, y) as the image shows it (its complex
// display mode: amplitude, phase, amplitude squared, real or imaginary part),
// addressing a Fourier-space image from its centre, where its zero frequency is
// shown, whatever the array's storage order.
class PixelReader {
 public:
  // Needs an image with a pixel array, and keeps a reference to that array, so the reader must not
  // outlive it.
  explicit PixelReader(TImage& image)
      : array_(*image.pixelArray),
        w_(array_.width),
        h_(array_.height),
        complex_(array_.complex),
        realSpace_(image.realSpace),
        mode_(image.complexDisplayMode) {}

  float operator()(int x, int y) const {
    const long i = Index(x, y);
    if (!complex_) {
      const float v = array_.data[i];
      switch (mode_) {
        case kShowPhase:
        case kShowImaginaryPart: return 0.0f;
        case kShowModulusSquare: return v * v;
        default: return v;
      }
    }
    // Complex pixels are stored as pairs, so pixel i takes elements 2i and 2i + 1.
    const float re = array_.data[2 * i], im = array_.data[2 * i + 1];
    switch (mode_) {
      case kShowPhase: return std::atan2(im, re);
      case kShowModulusSquare: return re * re + im * im;
      case kShowRealPart: return re;
      case kShowImaginaryPart: return im;
      default: return std::sqrt(re * re + im * im);
    }
  }

  // A real image in real space shown as itself: the element is the value.
  bool Plain() const {
    // Lets the sampling loop read the array directly instead of choosing a mode for each pixel.
    return !complex_ && realSpace_ && mode_ != kShowPhase && mode_ != kShowImaginaryPart &&
           mode_ != kShowModulusSquare;
  }

 private:
  long Index(int x, int y) const {
    if (realSpace_) return long(y) * w_ + x;
    // Moves the centre to element 0 and wraps negative offsets. For width 8, x = 4 reads column 0,
    // x = 3 reads column 7 and x = 0 reads column 4.
    int hx = x - w_ / 2, ky = y - h_ / 2;
    if (hx < 0) hx += w_;
    if (ky < 0) ky += h_;
    return long(ky) * w_ + hx;
  }

  const TArray& array_;
  const int w_, h_;
  const bool complex_, realSpace_;
  const int mode_;
};

template <class T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// ---------------------------------------------------------------------------

TLineTrace::TLineTrace(QPoint& point, TImage* source, QRect* rect, bool)
    : TLine(point, source ? source->window : nullptr, &RGBred, rect), image(source) {
  lineWidth = 1.0f;
  color = RGBred;
  if (image) {
    unitScale = image->scaleX;
    unitKind = image->unitKind;
  }
  // Keeps SetTraceData from sampling until finishCreate has accepted the line.
  complete = false;
  SetInfo("Line Tace");
  objectType = FourCC("trac");
}

TLineTrace::TLineTrace(TLineTrace* other) : TLine(other) {
  // A deep copy, because each trace deletes its own array.
  if (other->traceData) traceData = new TArray(*other->traceData);
  unitScale = other->unitScale;
  unitKind = other->unitKind;
  minValue = other->minValue;
  maxValue = other->maxValue;
  SetInfo("Line Tace");
  objectType = FourCC("trac");
}

TLineTrace::~TLineTrace() {
  // Comes before the data is freed, so that the graph window no longer points to this trace.
  DetachGraphWindow();
  delete traceData;
}

float TLineTrace::WindowLength() {
  FPoint a = startPoint, b = endPoint;
  ObjectToScreen(a);
  ObjectToScreen(b);
  const double dx = b.x - a.x, dy = b.y - a.y;
  return float(std::sqrt(dx * dx + dy * dy));
}

bool TLineTrace::finishCreate() {
  complete = false;
  // Measured on screen, so the shortest accepted line depends on the zoom. A rejected line is
  // still selected, but is neither completed nor sampled.
  const bool accepted = WindowLength() > 4.0f;
  if (accepted) {
    if (startPoint.x > endPoint.x) std::swap(startPoint, endPoint);
    complete = true;
    SetTraceData();
  }
  Select(true);
  return accepted;
}

void TLineTrace::SetTraceData() {
  if (!complete) return;
  // A copy carries no image; an image without pixels has nothing to sample.
  if (!image || !image->pixelArray || !image->pixelArray->data) return;
  const int w = int16_t(image->pixelArray->width), h = int16_t(image->pixelArray->height);
  if (w <= 0 || h <= 0) return;

  // Dragging can carry one end past the other; the profile always runs from the left end.
  if (startPoint.x > endPoint.x) std::swap(startPoint, endPoint);
  // Non-finite ends (a window of zero size maps to them) clamp to the origin.
  auto clampTo = [](double v, int hi) { return std::isfinite(v) ? Clamp(v, 0.0, double(hi)) : 0.0; };
  endPoint.x = clampTo(endPoint.x, w - 1);
  endPoint.y = clampTo(endPoint.y, h - 1);
  startPoint.x = clampTo(startPoint.x, w - 1);
  startPoint.y = clampTo(startPoint.y, h - 1);

  const int dx = inear(endPoint.x - startPoint.x), dy = inear(endPoint.y - startPoint.y);
  if (dx == 0 && dy == 0) return;  // collapsed to one pixel: the last profile stays

  const float o = lineWidth / 2.0f;
  // These values serve vertical lines, and slopes of 1000 or more, which count as vertical: the
  // averaging then runs horizontally.
  float ux = 1.0f, uy = 0.0f;  // across the line
  if (dx != 0) {
    const float s = float(dy) / float(dx);
    if (std::fabs(s) < 1000.0f) {
      // (s, -1) / r is the unit vector perpendicular to the line. For dx = 4 and dy = 3, s is 0.75
      // and r 1.25, giving (0.6, -0.8).
      const float r = std::sqrt(1.0f + s * s);
      ux = s / r;
      uy = -1.0f / r;
    }
  }

  const float len = std::sqrt(float(dx) * float(dx) + float(dy) * float(dy));
  // One sample per pixel of length, rounded: dx = 4 and dy = 3 give 5 samples, at steps 0 to 4
  // from the start. The length is at least 1 here, so n is never 0.
  const int n = int(len + 0.5f);
  // The old profile is freed only after the early returns, which therefore leave it in place.
  delete traceData;
  traceData = new TArray(n, 2, kRealArray, nullptr);
  minValue = 1e9f;
  maxValue = -1e9f;
  float* positions = traceData->data;
  float* values = traceData->data + n;
  const float sx = float(dx) / len, sy = float(dy) / len;
  // The steps run from -half to half, so their number is odd: width 1 averages 1 pixel, widths 2
  // and 3 average 3, width 4 averages 5. A non-finite or negative width falls back to one pixel,
  // and the cap bounds the loop.
  const int half = std::isfinite(o) && o >= 0.0f ? int(std::min(o, float(2 * TImage::kMaxSide))) : 0;

  PixelReader value(*image);
  const float* plain = value.Plain() ? image->pixelArray->data : nullptr;
  for (int i = 0; i < n; ++i) {
    positions[i] = float(i);
    const double cx = startPoint.x + double(float(i) * sx), cy = startPoint.y + double(float(i) * sy);
    double sum = 0.0;
    int count = 0;
    for (int j = -half; j <= half; ++j) {
      const int px = inear(cx + double(float(j) * ux)), py = inear(cy + double(float(j) * uy));
      // Pixels outside the image are left out of both sum and count, so the average near an edge
      // is not pulled towards zero.
      if (px < 0 || px >= w || py < 0 || py >= h) continue;
      sum += plain ? plain[long(py) * w + px] : value(px, py);
      ++count;
    }
    const float v = count ? float(sum / count) : 0.0f;
    values[i] = v;
    minValue = std::min(minValue, v);
    maxValue = std::max(maxValue, v);
  }
  ShowProfile();
}

int TLineTrace::NumberOfSamples() const { return traceData ? traceData->width : 0; }

void TLineTrace::ShowMarkerPosition(float position, float second) {
  showMarker = true;
  markerPosition = position;
  // -1 means no second position; a second marker already shown then stays until
  // RemoveMarkerPosition.
  if (second != -1.0f) {
    showSecondMarker = true;
    secondMarkerPosition = second;
  }
  UpdateWindow();
}

void TLineTrace::RemoveMarkerPosition() {
  showMarker = false;
  showSecondMarker = false;
  UpdateWindow();
}

// Without samples it returns infinity and leaves index unchanged, so the caller should set index
// beforehand. Among equal values the first one wins.
float TLineTrace::Min(float& index) {
  float best = std::numeric_limits<float>::infinity();
  const int n = NumberOfSamples();
  const float* v = n ? traceData->data + n : nullptr;
  for (int i = 0; i < n; ++i)
    if (v[i] < best) {
      best = v[i];
      index = float(i);
    }
  return best;
}

// Works like Min, with negative infinity as the result when there are no samples.
float TLineTrace::Max(float& index) {
  float best = -std::numeric_limits<float>::infinity();
  const int n = NumberOfSamples();
  const float* v = n ? traceData->data + n : nullptr;
  for (int i = 0; i < n; ++i)
    if (v[i] > best) {
      best = v[i];
      index = float(i);
    }
  return best;
}

float TLineTrace::Mean() {
  const int n = NumberOfSamples();
  if (n == 0) return std::numeric_limits<float>::quiet_NaN();
  const float* v = traceData->data + n;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += v[i];
  return float(sum / n);
}

// Divides by n, not n - 1, so a single sample gives 0; no samples give NaN, as in Mean.
float TLineTrace::Stdv() {
  const int n = NumberOfSamples();
  if (n == 0) return std::numeric_limits<float>::quiet_NaN();
  const float* v = traceData->data + n;
  const double m = Mean();
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += (v[i] - m) * (v[i] - m);
  return float(std::sqrt(sum / n));
}

// In image pixels; unitScale is not applied.
float TLineTrace::GetLength() {
  const double dx = endPoint.x - startPoint.x, dy = endPoint.y - startPoint.y;
  return float(std::sqrt(dx * dx + dy * dy));
}

float TLineTrace::GetAngle() {
  const FPoint& left = startPoint.x <= endPoint.x ? startPoint : endPoint;
  const FPoint& right = startPoint.x <= endPoint.x ? endPoint : startPoint;
  const double dx = right.x - left.x, dy = right.y - left.y;
  if (dx == 0.0) return 90.0f;
  if (dy == 0.0) return 0.0f;
  // The sign is turned because y grows downwards: a line rising to the right with dx = 4 and dy =
  // -4 gives 45. Ordering the ends by x keeps the result between -90 and 90.
  return float(-std::atan2(dy, dx) * 180.0 / M_PI);
}

void TLineTrace::EditLineTrace() {
  int answer = PromptInteger("Line Trace Integration Width", int(lineWidth));
  // Zero and negative answers become 1, the single-pixel width.
  if (answer < 2) answer = 1;
  if (image) {
    const int larger = std::max<int>(image->width, image->height);
    // The width is cut only when it exceeds both sides: in a 100 by 50 image 80 stays, while 120
    // becomes 100.
    if (answer > image->width && answer > image->height) answer = larger;
  }
  lineWidth = float(answer);
  UpdateWindow();
  SetTraceData();
}

void TLineTrace::GetObjectInfoText(char* text) {
  // The C conventions for numbers whatever the user's locale.
  const QByteArray s = QString::asprintf("LineTrace=%.1f \nAngle=%.2f\nx1,y1 = %d,%d\nx2,y2 = %d,%d",
                                         double(GetLength()), double(GetAngle()), inear(startPoint.x),
                                         inear(startPoint.y), inear(endPoint.x), inear(endPoint.y))
                           .toUtf8();
  // The caller's buffer must hold kTextSize bytes; longer text is cut to leave room for the
  // closing zero.
  const size_t n = std::min<size_t>(size_t(s.size()), TObjectInfo::kTextSize - 1);
  std::memcpy(text, s.constData(), n);
  text[n] = 0;
}

void TLineTrace::Draw(QPainter& painter) { TLine::Draw(painter); }

bool TLineTrace::mouseMoveEvent(QMouseEvent* event, int tool) {
  TLine::mouseMoveEvent(event, tool);
  // Runs after TLine has handled the move, so the profile follows the current ends.
  SetTraceData();
  return false;
}

bool TLineTrace::mouseDoubleClickEvent(QMouseEvent*, int) {
  EditLineTrace();
  return true;
}

bool TLineTrace::contextMenuEvent(QContextMenuEvent*) {
  Edit();
  return true;
}

void TLineTrace::Shift(short dx, short dy) {
  if (!image) return;
  const TRect& b = image->bounds;
  auto inside = [&b](double x, double y) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; };
  // The move is refused as a whole if either end would leave the image. Clamping the ends instead
  // would change the line's length or angle.
  if (!inside(startPoint.x + dx, startPoint.y + dy) || !inside(endPoint.x + dx, endPoint.y + dy)) return;
  TLine::Shift(dx, dy);
  SetTraceData();
}

// ---- the graph window ----

TGraphWindow* TLineTrace::LiveGraphWindow() {
  // The window may have been closed (and deleted) since the last profile.
  if (graphWindow && graphGuard.isNull()) graphWindow = nullptr;
  return graphWindow;
}

void TLineTrace::ShowProfile() {
  if (TGraphWindow* g = LiveGraphWindow()) {
    g->Update(this);
  } else {
    graphWindow = new TGraphWindow(this, nullptr);
    // The guard turns null when the window is destroyed, which the plain pointer cannot show.
    graphGuard = graphWindow;
    graphWindow->show();
    AddWindowToWindowsMenu(graphWindow);
  }
  graphWindow->update();
}

void TLineTrace::DetachGraphWindow() {
  // The window may meanwhile belong to another trace, whose link must stay. The window itself is
  // left open.
  if (TGraphWindow* g = LiveGraphWindow(); g && g->lineTrace == this) g->lineTrace = nullptr;
  graphWindow = nullptr;
  graphGuard.clear();
}

// ---------------------------------------------------------------------------

TLineArray::TLineArray() : lines(new TObjectList) {}

TLineArray::TLineArray(TLineArray* other) : TObject(static_cast<const TObject*>(other)), lines(new TObjectList) {
  if (!other->lines) return;
  for (int i = 0; i < other->lines->count; ++i) {
    TObject* o = other->lines->GetListObject(i);
    if (!o) continue;
    const uint32_t kind = o->GetObjectType();
    // The cast comes before the kind is checked, so line may be used only in the branches below;
    // objects of other kinds are not copied.
    TLine* line = static_cast<TLine*>(o);
    TLine* copy = nullptr;
    if (kind == FourCC("line")) {
      copy = new TLine(line);
    } else if (kind == FourCC("arow")) {
      copy = new TArrow(line);
      copy->objectType = FourCC("arow");
    } else if (kind == FourCC("vect")) {
      copy = new TLineVector(line);
      copy->objectType = FourCC("vect");
    }
    if (copy) lines->AddObject(copy);
  }
}

TLineArray::~TLineArray() { delete lines; }

TObject* TLineArray::Copy() { return new TLineArray(this); }

void TLineArray::Select(bool s) {
  selected = s;
  for (int i = 0; i < lines->count; ++i)
    if (TObject* o = lines->GetListObject(i)) o->Select(s);
}

void TLineArray::Draw(QPainter& painter) {
  RGBForeColor(painter, selected ? &RGBgreen : &RGBred);
  for (int i = 0; i < lines->count; ++i)
    if (TObject* o = lines->GetListObject(i)) o->Draw(painter);
  RGBForeColor(painter, &RGBblack);
}

bool TLineArray::InObject(QPoint& p) {
  for (int i = 0; i < lines->count; ++i)
    if (TObject* o = lines->GetListObject(i); o && o->InObject(p)) return true;
  return false;
}

void TLineArray::SetWindow(QWidget* w) {
  TObject::SetWindow(w);
  // Covers the window at its size when set; without a window the bounds are empty.
  bounds = w ? TRect(0, 0, w->width(), w->height()) : TRect(0, 0, 0, 0);
}

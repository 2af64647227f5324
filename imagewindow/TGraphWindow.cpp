// The graph window: construction, the curves taken from its image, the data and
// display ranges, the line trace's profile, window tags, closing.

#include "imagewindow/TGraphWindow.h"

#include <QByteArray>
#include <QColor>
#include <QTableWidget>  // app/TTable.h needs it first
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/ImageWindowTools.h"
#include "app/ShellUtilities.h"
#include "app/TDisplayObjectList.h"
#include "app/TLogWindow.h"
#include "app/TTable.h"
#include "app/WindowsMenu.h"
#include "app/TToolWindow.h"
#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/Numerics.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"
#include "imagewindow/GraphWindowLinks.h"
#include "imagewindow/ImageWindowTags.h"
#include "numeric/TArray.h"

namespace {

// The default curve colour (the style record's lineColor).
const RGBColorF kDefaultCurveColour{0.0f, 0.0f, 35980.0f};

// Keeps at most 31 bytes and the terminator; a null source gives an empty title.
void CopyTitle(char (&to)[32], const char* from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

// Widening of one end pair when both ends are equal: 0 gives +-0.05, else the
// maximum grows by 5 % and the minimum shrinks by 5 % of the new maximum.
void WidenEqualEnds(float dataMin, float dataMax, float& shownMin, float& shownMax, bool specialAtZero) {
  if (specialAtZero && dataMax == 0.0f) {
    shownMax = 0.05f;
    shownMin = -0.05f;
    return;
  }
  // The maximum moves first and the minimum uses the new one: 100 gives 105 and 100 - 5.25 =
  // 94.75. The absolute values keep the order for negative data: -100 gives -95 and -104.75.
  shownMax = float(double(dataMax) + 0.05 * std::fabs(double(dataMax)));
  shownMin = float(double(dataMin) - 0.05 * std::fabs(double(shownMax)));
}

// The y rule: 5 % of the span at each end, or the equal-ends rule.
void WidenY(float dataMin, float dataMax, float& shownMin, float& shownMax, bool specialAtZero) {
  if (dataMax != dataMin) {
    // Data from 0 to 10 has g = 0.5 and is shown from -0.5 to 10.5.
    const float g = float((double(dataMax) - double(dataMin)) / 20.0);
    shownMax = float(double(dataMax) + double(g));
    shownMin = float(double(dataMin) - double(g));
  } else {
    WidenEqualEnds(dataMin, dataMax, shownMin, shownMax, specialAtZero);
  }
}

}  // namespace

// ---- shared construction steps ----

void TGraphWindow::StartWindow() {
  // Each constructor runs this first, so the pointers that later steps and the destructor test are
  // null before anything can use them.
  kind = FourCC("igrf");
  optionsWindow = nullptr;
  lineTrace = nullptr;
  graphMarker = nullptr;
  currentSelection = nullptr;
  chosenGraph = 0;
  displayList = new TDisplayObjectList;
  SetupMenuCallBacks();
  SetToolButtons();
}

void TGraphWindow::SetupMenuCallBacks() { TWindow::SetupMenuCallBacks(); }

void TGraphWindow::SetToolButtons() {
  EnableAllTools();
  EnableTool(kRectangleSelectionTool);
}

// Gives n curves of p points their records, all with the same drawMode. The first curve has the
// default colour and each later one moves the hue on by 1/n, so the curves spread round the colour
// circle at equal saturation and value. The colour goes into both graphColors and the curve's
// lineColor.
void TGraphWindow::SetUpCurves(int64_t n, int64_t p, int drawMode) {
  if (n < 0) n = 0;
  graphProperties.assign(size_t(n), GraphWindowProperties());
  graphColors.assign(size_t(n), kDefaultCurveColour);
  graphLengths.assign(size_t(n), p);
  QColor colour;
  ConvertRGBColorToQColor(&kDefaultCurveColour, &colour);
  float h = 0, s = 0, v = 0;
  colour.getHsvF(&h, &s, &v);
  const float d = float(1.0 / double(n > 0 ? n : 1));
  for (int64_t i = 0; i < n; ++i) {
    RGBColorF c;
    ConvertQColorToRGBColor(&colour, &c);
    graphColors[size_t(i)] = c;
    graphProperties[size_t(i)].lineColor = c;
    graphProperties[size_t(i)].drawMode = drawMode;
    h += d;
    // setHsvF takes a hue of 0 to 1. With n = 4 a hue of 0.917 steps to 1.167 and wraps to 0.167.
    if (h > 1.0f) h -= 1.0f;
    colour.setHsvF(h, s, v, 1.0f);
  }
}

// Makes the window one pixel wide per data point, but at least 600. It also takes the tag, so
// image must be set before this call and SetTitle, which starts the title with the tag, must come
// after it.
void TGraphWindow::PlaceWindow(int64_t p, short tag) {
  setWindowPosition();
  const int w = int(std::max<int64_t>(600, p));
  setGeometry(gWindowPosition.x(), gWindowPosition.y(), w, 400);
  graphMarker = nullptr;
  AssignWindowTag(tag);
}

void TGraphWindow::SetTitle(const QString& text) {
  QByteArray title = QByteArray(windowTag) + " : " + text.toUtf8();
  // At most 255 bytes, cut before a partial UTF-8 sequence.
  if (title.size() > 255) {
    // title[n] is the first byte to be dropped. If a three-byte character fills bytes 254 to 256,
    // byte 255 is a continuation byte, so n steps back to 254 and the whole character goes.
    int n = 255;
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80) --n;
    title.truncate(n);
  }
  SetWindowTitleText(this, title.constData());
}

int TGraphWindow::DataWidth() const { return graphData ? graphData->width : 0; }

void TGraphWindow::RefreshOptions() {
  if (optionsWindow) optionsWindow->Update();
}

// ---- constructors ----

TGraphWindow::TGraphWindow(TCommander* commander) : TWindow(commander) {
  StartWindow();
  GraphWindowProperties style;
  style.drawMode = 0;
  graphProperties.assign(1, style);
  numGraphs = 0;
}

// Builds one curve from the trace's profile, whose second row holds the y values. The window works
// on its own copy and makes a one-row image from the same profile, so image is null when the
// profile cannot be used.
TGraphWindow::TGraphWindow(TLineTrace* trace, TCommander* commander) : TWindow(commander) {
  StartWindow();
  lineTrace = trace;
  const TArray* profile = TraceProfile(trace);
  // Without a usable profile a single point stands in, so that x[0] and x[p - 1] below still
  // exist.
  graphData = profile && profile->height >= 2 ? new TArray(profile, nullptr) : new TArray(1, 2, kRealArray, nullptr);
  numGraphs = 1;
  const int p = graphData->width;
  SetUpCurves(1, p, 0);
  image = ImageFromTrace(trace);
  const float step = TraceStep(trace);
  float* x = graphData->data;
  const float* y = graphData->data + p;
  // Positions are worked out afresh as index times step: with a step of 0.5, point 10 lies at 5.
  for (int j = 0; j < p; ++j) x[j] = float(j) * step;
  for (int j = 0; j < p; ++j) {
    dataYMax = std::max(dataYMax, y[j]);
    dataYMin = std::min(dataYMin, y[j]);
  }
  dataXMin = x[0];
  dataXMax = x[p - 1];
  displayXMin = dataXMin;
  displayXMax = dataXMax;
  WidenY(dataYMin, dataYMax, displayYMin, displayYMax, false);
  CopyTitle(xAxisTitle, image ? image->unitString : "");
  yAxisTitle[0] = 0;
  PlaceWindow(p, image ? image->windowTag : -1);
  const QString source = TraceSourceName(trace);
  const QString text = source.isNull() ? QString("LineTrace") : QString("LineTrace ") + source;
  SetTitle(text);
  if (image) {
    image->SetName(text);
    image->SetWindow(this);
  }
  show();
}

// Takes over the image: the window releases it later through ReleaseImage. The number of curves
// must be settled first, because it fixes the size of graphData and of the style records that
// FillCurvesFromImage writes to.
TGraphWindow::TGraphWindow(TImage* source, TCommander* commander) : TWindow(commander) {
  StartWindow();
  image = source;
  const int w = image->width;
  const int h = image->height;
  const int mode = image->displayMode;
  const bool graphMode = mode == kDisplayRealRowGraph || mode == kDisplayGraph || mode == kDisplayComplexRowGraph;
  if (graphMode && !image->isComplex && mode == kDisplayGraph)
    numGraphs = h > 1 ? h / 2 : 1;
  else
    numGraphs = h;
  if (graphMode)
    xAxisTitle[0] = 0;
  else
    CopyTitle(xAxisTitle, image->unitString);
  // All x rows come first, then all y rows: with 3 curves, curve 0 has its x in row 0 and its y in
  // row 3. Pair mode uses two image rows per curve, so 5 rows give 2 curves and the last row is
  // left out.
  graphData = new TArray(w, int(2 * numGraphs), kRealArray, nullptr);
  SetUpCurves(numGraphs, w, h != 1 ? 1 : 0);
  image->SetWindow(this);
  FillCurvesFromImage(true);
  WidenDisplayRange(true, true);
  static const char* const kUnitWords[] = {"Pixels", "1/Pixels", "A", "1/A", "nm", "1/nm"};
  CopyTitle(yAxisTitle, image->valueUnitString);
  // A value unit that is one of these length units is not used as the y title.
  for (const char* word : kUnitWords)
    if (std::strcmp(yAxisTitle, word) == 0) yAxisTitle[0] = 0;
  PlaceWindow(w, image->windowTag);
  SetTitle(image->name.isEmpty() ? QString("Untitled") : image->name);
  image->SetWindow(this);
  show();
  setFocus(Qt::OtherFocusReason);
}

// Copies the curves, styles and image of another window. The copy has no link to a line trace, and
// it starts with the full data range instead of the zoom of the other window.
TGraphWindow::TGraphWindow(TGraphWindow* other) : TWindow(nullptr) {
  StartWindow();
  graphData = other->graphData ? new TArray(other->graphData, nullptr) : new TArray(1, 2, kRealArray, nullptr);
  if (other->image) {
    image = new TImage(other->image, nullptr);
    image->SetDisplayType(other->image->displayMode);
  }
  numGraphs = other->numGraphs;
  graphLengths = other->graphLengths;
  graphColors = other->graphColors;
  graphProperties = other->graphProperties;
  dataXMax = other->dataXMax;
  dataXMin = other->dataXMin;
  dataYMax = other->dataYMax;
  dataYMin = other->dataYMin;
  displayXMin = dataXMin;
  displayXMax = dataXMax;
  displayYMin = dataYMin;
  displayYMax = dataYMax;
  if (dataYMax == dataYMin) WidenEqualEnds(dataYMin, dataYMax, displayYMin, displayYMax, false);
  std::memcpy(xAxisTitle, other->xAxisTitle, sizeof xAxisTitle);
  std::memcpy(yAxisTitle, other->yAxisTitle, sizeof yAxisTitle);
  PlaceWindow(graphData->width, image ? image->windowTag : -1);
  const QString text = QString("Copy of ") + other->windowTitle();
  if (image) image->name = text;
  SetTitle(text);
  if (image) image->SetWindow(this);
  show();
  setFocus(Qt::OtherFocusReason);
}

// The image goes before the retired stack, because ReleaseImage may be what puts the stack into
// retiredOwner. The trace is told as well, so that it does not keep a pointer to a window that is
// gone.
TGraphWindow::~TGraphWindow() {
  DeleteMarker();
  delete graphData;
  graphData = nullptr;
  TImage* shown = image;
  image = nullptr;
  ReleaseImage(shown);
  if (retiredOwner) {
    TImageVolumeOwner* owner = retiredOwner;
    retiredOwner = nullptr;
    owner->DeleteAll();
  }
  if (lineTrace) TraceForgetGraphWindow(lineTrace, this);
  lineTrace = nullptr;
  delete optionsWindow;
  optionsWindow = nullptr;
  ReleaseImageWindowTag(windowTag);
  windowTag[0] = 0;
}

// Ends the window's hold on an image. A plain image is deleted here, but a slice belongs to its
// stack, so only the stack's owner is noted and the destructor deletes it. The image's back link
// is cleared only if it still names this window.
void TGraphWindow::ReleaseImage(TImage* old) {
  if (!old) return;
  if (old->window == this) old->SetWindow(nullptr);
  if (TImageVolumeOwner* owner = VolumeOwnerOf(old)) {
    // The slice stays its stack's; closing the window that showed it deletes the stack.
    if (owner != retiredOwner) {
      // Only one stack can wait at a time; taking a slice from a second stack deletes the first at
      // once.
      if (retiredOwner) retiredOwner->DeleteAll();
      retiredOwner = owner;
    }
    return;
  }
  delete old;
}

// Swaps the displayed image and keeps the displayed range. Null drops the pointer without
// releasing anything, and the same image again only refreshes the curves. Moving between slices of
// one stack keeps the stack alive, since its deletion waits for the destructor.
void TGraphWindow::SetWindowImage(TImage* shown) {
  if (!shown) {
    image = nullptr;  // the caller keeps it
    return;
  }
  if (shown == image) {
    DoUpdate(false);
    return;
  }
  TImage* old = image;
  image = shown;
  // An image that another window has taken over in the meantime is left to that window.
  if (old && old->window == this) ReleaseImage(old);
  DoUpdate(false);
}

// ---- closing ----

bool TGraphWindow::AttemptClose() {
  // With the options window open, a call closes just that window and returns false; the next call
  // returns true.
  if (optionsWindow) {
    delete optionsWindow;
    optionsWindow = nullptr;
    return false;
  }
  return true;
}

// ---- curves from the image ----

void TGraphWindow::FillCurvesFromImage(bool fromConstructor) {
  // Rewrites the curves from the pixels and stretches the data range to cover them. It never
  // shrinks that range, so DoUpdate empties it beforehand. Points and curves beyond the image's
  // size are not written.
  if (!image || !image->pixelArray || !graphData) return;
  TArray* pixels = image->pixelArray;
  const int p = graphData->width;
  const int n = int(numGraphs);
  const int imageWidth = std::min<int>(image->width, pixels->width);
  const int imageHeight = std::min<int>(image->height, pixels->height);
  // Only the points and rows both the image and the data array have.
  const int w = std::min(imageWidth, p);
  const int half = imageWidth / 2;
  const float scale = image->scaleX;
  const float origin = image->offsetX;
  const int mode = image->displayMode;
  const bool complexPixels = pixels->complex;
  float* data = graphData->data;
  bool xFromImage = false;
  for (int i = 0; i < n; ++i) {
    // Curve i has its x in row i and its y in row n + i: with n = 3 and p = 100, curve 1 starts at
    // 100 and 400.
    float* x = data + size_t(i) * size_t(p);
    float* y = data + size_t(n + i) * size_t(p);
    if (complexPixels) {
      if (i >= imageHeight) break;
      // Complex pixels are stored as real and imaginary pairs, hence the factor 2 in the row
      // offset and in the indices below.
      const float* row = pixels->data + 2 * size_t(i) * size_t(pixels->width);
      // In these two modes each pixel is a point, real part across and imaginary part up;
      // otherwise a complex pixel is plotted as its modulus.
      if (image->realSpace && (mode == kDisplayRealRowGraph || mode == kDisplayGraph)) {
        for (int j = 0; j < w; ++j) {
          x[j] = row[2 * j];
          y[j] = row[2 * j + 1];
        }
        graphProperties[size_t(i)].drawMode = mode == kDisplayRealRowGraph ? 0 : 4;
        xFromImage = true;
      } else if (image->realSpace) {
        for (int j = 0; j < w; ++j) {
          x[j] = float(j) * scale + origin;
          y[j] = std::sqrt(row[2 * j] * row[2 * j] + row[2 * j + 1] * row[2 * j + 1]);
        }
      } else {
        for (int j = 0; j < w; ++j) {
          // Outside real space the zero lies in the middle and the offset is not used: a width of
          // 8 gives half = 4, so j = 0 is at -4 * scale and j = 4 at 0.
          x[j] = float(j - half) * scale;
          const float* e = pixels->GetRealHK(j - half, i);
          y[j] = std::sqrt(e[0] * e[0] + e[1] * e[1]);
        }
      }
    } else {
      if (image->realSpace && mode == kDisplayGraph && imageHeight > 1) {
        // Pairs of rows: x from row 2i, y from row 2i + 1.
        if (2 * i + 1 >= imageHeight) break;
        // Curve 1 reads rows 2 and 3.
        const float* xr = pixels->data + size_t(2 * i) * size_t(pixels->width);
        const float* yr = xr + pixels->width;
        for (int j = 0; j < w; ++j) {
          x[j] = xr[j];
          y[j] = yr[j];
        }
        // On a refresh only the first curve is put back to mode 4; the others keep the mode in
        // their records.
        if (fromConstructor || i == 0) graphProperties[size_t(i)].drawMode = 4;
        xFromImage = true;
      } else if (image->realSpace) {
        // A one-row image in pair mode has no second row: its one row is plotted as values.
        if (i >= imageHeight) break;
        const float* row = pixels->data + size_t(i) * size_t(pixels->width);
        for (int j = 0; j < w; ++j) {
          x[j] = float(j) * scale + origin;
          y[j] = row[j];
        }
      } else {
        if (i >= imageHeight) break;
        for (int j = 0; j < w; ++j) {
          x[j] = float(j - half) * scale;
          y[j] = *pixels->GetDataHK(j - half, i);
        }
      }
    }
    for (int j = 0; j < w; ++j) {
      dataYMax = std::max(dataYMax, y[j]);
      dataYMin = std::min(dataYMin, y[j]);
      // An x taken from pixels can come in any order, so every point has to be looked at.
      if (xFromImage) {
        dataXMax = std::max(dataXMax, x[j]);
        dataXMin = std::min(dataXMin, x[j]);
      }
    }
  }
  // A calculated x depends on j alone and is the same for all curves, so the ends of the first
  // curve give the range.
  if (!xFromImage && n > 0 && w > 0) {
    dataXMin = data[0];
    dataXMax = data[w - 1];
  }
}

// Sets the displayed range from the data range. The y range always goes through WidenY, while x
// gets a margin only when its ends are equal, so curves normally run from edge to edge.
void TGraphWindow::WidenDisplayRange(bool specialCaseAtZero, bool imageScaleAtZero) {
  displayXMin = dataXMin;
  displayXMax = dataXMax;
  if (dataXMax == dataXMin) {
    // A single point at 0 with a scaleX of 1 is shown from -0.05 to 1.05.
    if (dataXMax == 0.0f && imageScaleAtZero && image) {
      displayXMax = float(double(image->scaleX) + 0.05);
      displayXMin = -0.05f;
    } else {
      WidenEqualEnds(dataXMin, dataXMax, displayXMin, displayXMax, specialCaseAtZero);
    }
  }
  WidenY(dataYMin, dataYMax, displayYMin, displayYMax, specialCaseAtZero);
}

// Reads the image again after its pixels, scale or mode changed. Without resetRange the displayed
// range stays, which preserves a zoom; without an image nothing happens, not even a repaint.
void TGraphWindow::DoUpdate(bool resetRange) {
  if (!image) return;
  image->SetWindow(this);
  // Empty ends let the first value read replace them; otherwise the range of the old data would
  // linger.
  dataXMax = kEmptyMax;
  dataXMin = kEmptyMin;
  dataYMax = kEmptyMax;
  dataYMin = kEmptyMin;
  FillCurvesFromImage(false);
  if (resetRange) {
    WidenDisplayRange(true, false);
    RefreshOptions();
  }
  // Follows the refill, so the marker is updated against the new curve values.
  if (graphMarker) UpdateGraphMarker(graphMarker);
  update();
}

// ---- the line trace ----

TImage* TGraphWindow::ImageFromTrace(TLineTrace* trace) {
  // Makes a one-row image of the profile's y values, or gives null if the profile lacks a point or
  // its second row. The caller owns the result and has to set its name and window.
  const TArray* profile = TraceProfile(trace);
  if (!profile || profile->width < 1 || profile->height < 2) return nullptr;
  const int p = profile->width;
  const float step = TraceStep(trace);
  TImage* made = new TImage(p, 1, profile->data + p, 90.0f, kFloatData);
  made->scaleX = step;
  // 200 points with a step of 0.5 give a size of 100.
  made->sizeX = float(p) * step;
  made->unitKind = TraceUnitKind(trace);
  made->UpdateCalibrationUnitString();
  return made;
}

// Takes a changed profile into the existing window. An unusable profile leaves the old curve in
// place. With the same number of points only the y values are replaced and the view stays; another
// number replaces the array and resets range, magnification and pan.
void TGraphWindow::Update(TLineTrace* trace) {
  DeleteMarker();
  lineTrace = trace;
  const TArray* profile = TraceProfile(trace);
  if (!profile || profile->width < 1 || profile->height < 2) {
    update();
    return;
  }
  const int p = profile->width;
  const int q = DataWidth();
  const float step = TraceStep(trace);
  if (p == q && graphData && graphData->height >= 2) {
    // The y rows start at half the height, which is row 1 for a single curve.
    std::copy(profile->data + p, profile->data + 2 * size_t(p), graphData->data + size_t(graphData->height / 2) * size_t(p));
  } else {
    delete graphData;
    graphData = new TArray(profile, nullptr);
    for (int j = 0; j < p; ++j) graphData->data[j] *= step;
  }
  if (graphLengths.empty()) graphLengths.push_back(p);
  graphLengths[0] = p;
  if (image) {
    // The new image is made from bare profile data, so the name has to be carried over before the
    // old image is released.
    const QString kept = image->name;
    TImage* old = image;
    image = nullptr;
    ReleaseImage(old);
    image = ImageFromTrace(trace);
    if (image) {
      image->name = kept;
      image->SetWindow(this);
    }
  }
  // These pointers are taken only now, because the array may have been replaced above.
  const float* x = graphData->data;
  const float* y = graphData->data + size_t(graphData->height / 2) * size_t(p);
  dataYMax = kEmptyMax;
  dataYMin = kEmptyMin;
  for (int j = 0; j < p; ++j) {
    dataYMax = std::max(dataYMax, y[j]);
    dataYMin = std::min(dataYMin, y[j]);
  }
  dataXMin = x[0];
  dataXMax = x[p - 1];
  if (p != q) {
    displayXMin = dataXMin;
    displayXMax = dataXMax;
    displayYMin = dataYMin;
    displayYMax = dataYMax;
    magnification = 1.0;
    panX = panY = 0.0;
  }
  update();
}

// Shows a graph marker on the traced image by turning graph positions back into profile indices:
// with a step of 0.5, x1 = 10 is index 20. An x2 of -1 means there is only one position. If a
// position falls outside the profile, the mark on the image is removed.
void TGraphWindow::ShowMarkerPositionOnLineTrace(float x1, float x2) {
  if (!lineTrace) return;
  const float step = TraceStep(lineTrace);
  const int p = DataWidth();
  const float p1 = x1 / step;
  const auto inside = [p](float v) { return v >= 0.0f && v < float(p); };
  if (x2 == -1.0f) {
    if (inside(p1)) {
      TraceShowMarkerPosition(lineTrace, p1, -1.0f);
      return;
    }
  } else {
    const float p2 = x2 / step;
    if (inside(p1) && inside(p2)) {
      TraceShowMarkerPosition(lineTrace, p1, p2);
      return;
    }
  }
  TraceRemoveMarkerPosition(lineTrace);
}

// ---- calibration and colours ----

void TGraphWindow::SetOffsetAndCalibrationX(float offset, float) {
  if (!image || image->isComplex || !image->realSpace || !graphData) return;
  // The offset is kept in the image because FillCurvesFromImage reads it from there; a change to
  // the x values alone would be lost at the next update.
  image->offsetX = offset;
  const int p = graphData->width;
  const int w = std::min<int>(image->width, p);
  for (int64_t i = 0; i < numGraphs; ++i) {
    float* x = graphData->data + size_t(i) * size_t(p);
    for (int j = 0; j < w; ++j) x[j] = float(j) * image->scaleX + offset;
  }
  // The range is reset so that the shifted curves stay in view.
  DoUpdate(true);
}

// Row i of the array colours curve i, with red, green and blue from 0 to 1 in its first three
// columns: 0.2 becomes 13107. Surplus rows are ignored, and curves without a row keep their
// colour.
void TGraphWindow::SetGraphColors(TArray* colors) {
  if (!colors || !colors->data) return;
  const int rows = colors->height;
  const int w = colors->width;
  if (w < 3) return;
  for (int i = 0; i < rows && i < numGraphs && size_t(i) < graphColors.size(); ++i) {
    // In a complex array the step of 2 picks the real parts.
    const size_t step = colors->complex ? 2 : 1;
    const float* row = colors->data + size_t(i) * size_t(w) * step;
    RGBColorF& c = graphColors[size_t(i)];
    c.red = float(inear(row[0] * 65535.0f) & 0xFFFF);
    c.green = float(inear(row[step] * 65535.0f) & 0xFFFF);
    c.blue = float(inear(row[2 * step] * 65535.0f) & 0xFFFF);
  }
  DoUpdate(false);
}

// ---- tags ----

int TGraphWindow::TagNumber() const { return ImageWindowTagNumber(windowTag); }

void TGraphWindow::AssignWindowTag(short tag) {
  const int number = TakeImageWindowTag(tag);
  if (number < 0) return;  // all 500 in use: no tag
  std::snprintf(windowTag, sizeof windowTag, "%s", ImageWindowTagText(number).constData());
  // A negative request stays negative: the image gets a new number with each window.
  if (image) image->windowTag = tag < 0 ? tag : short(number);
}

void TGraphWindow::SetWindowTag(short tag) {
  int number = -1;
  if (tag < 0) {
    // The new number is taken while the old one is still held, so the window keeps its tag if none
    // is free.
    number = TakeImageWindowTag(-1);
    if (number < 0) return;
    // The number the window had is given back, not kept taken for good.
    if (ImageWindowTagNumber(windowTag) != number) ReleaseImageWindowTag(windowTag);
    if (image) image->windowTag = -1;
  } else {
    // Here the old number is released first, so that asking for the window's present number can
    // succeed.
    ReleaseImageWindowTag(windowTag);
    number = TakeImageWindowTag(std::min<int>(tag, kImageWindowTagCount - 1));
    if (image) image->windowTag = short(number);
  }
  std::snprintf(windowTag, sizeof windowTag, "%s", ImageWindowTagText(number).constData());
  // The title begins with the tag and must be rebuilt.
  SetTitle(image ? image->name : QString("untitled"));
}

// ---- opening from an image ----

void ShowImageInGraphWindow(TImage* image) {
  if (!image) return;
  // The constructor already shows the window and takes over the image, so the caller must not
  // delete the image.
  AddWindowToWindowsMenu(new TGraphWindow(image, nullptr));
}

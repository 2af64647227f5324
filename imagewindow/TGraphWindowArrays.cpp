// Graph windows from plain arrays and pairs of images, and appending the rows
// of a pasted graph as further curves.

#include <QColor>
#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/FourCC.h"
#include "core/UserMessages.h"
#include "image/TImage.h"
#include "imagewindow/TGraphWindow.h"
#include "numeric/TArray.h"

namespace {

// Element (j, row) of an array as a real value (the real part of a complex one).
float RealAt(const TArray* a, int j, int row) {
  // Rows lie one after another, and a complex element takes two floats, real part first, hence the
  // doubled index. The factors are widened before multiplying so a large array cannot overflow
  // int.
  const size_t i = size_t(row) * size_t(a->width) + size_t(j);
  return a->complex ? a->data[2 * i] : a->data[i];
}

// Widens lo and hi rather than setting them, so the caller must start from the empty range (lo
// 1e20, hi -1e20) for the first value to replace both. A NaN fails both comparisons and leaves the
// range as it was.
void RealRange(const TArray* a, float& lo, float& hi) {
  for (int r = 0; r < a->height; ++r)
    for (int j = 0; j < a->width; ++j) {
      const float v = RealAt(a, j, r);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
}

// A null, dataless or zero-sized array fails here, and the builders below then fall back to a
// single curve of one point.
bool Usable(const TArray* a) { return a && a->data && a->width > 0 && a->height > 0; }

}  // namespace

// Plots each row of the array as a curve against its column index. The window title is built from
// the new image's name.
TGraphWindow::TGraphWindow(const char*, TArray* array, TCommander* commander) : TWindow(commander) {
  StartWindow();
  const int p = Usable(array) ? array->width : 1;
  const int n = Usable(array) ? array->height : 1;
  numGraphs = n;
  SetUpCurves(n, p, n != 1 ? 1 : 0);
  image = Usable(array) ? new TImage(array, 90.0f) : new TImage(1, 1, nullptr, 90.0f, kFloatData);
  graphData = new TArray(p, 2 * n, kRealArray, nullptr);
  TArray* pixels = image->pixelArray;
  const bool complexPixels = pixels->complex;
  // The mode must match the pixel kind: AddGraph takes complex rows in the real row mode as x and
  // y pairs, while these complex rows are plotted by modulus.
  image->SetDisplayType(complexPixels ? kDisplayComplexRowGraph : kDisplayRealRowGraph);
  const int half = p / 2;
  for (int i = 0; i < n; ++i) {
    float* x = graphData->data + size_t(i) * size_t(p);
    float* y = graphData->data + size_t(n + i) * size_t(p);
    for (int j = 0; j < p; ++j) {
      // In Fourier space the index is centred: p = 5 gives h from -2 to 2, p = 4 gives -2 to 1.
      // The same h is both the x value and the index used to fetch the pixel.
      const int h = image->realSpace ? j : j - half;
      x[j] = float(h);
      if (complexPixels) {
        const float* e = pixels->GetRealHK(h, i);
        y[j] = std::sqrt(e[0] * e[0] + e[1] * e[1]);
      } else {
        y[j] = *pixels->GetDataHK(h, i);
      }
      dataYMax = std::max(dataYMax, y[j]);
      dataYMin = std::min(dataYMin, y[j]);
    }
  }
  // The first row is enough for the x range, since every curve gets the same ascending x values.
  dataXMin = graphData->data[0];
  dataXMax = graphData->data[p - 1];
  displayXMin = dataXMin;
  displayXMax = dataXMax;
  // A twentieth of the span is added at each end so the extremes do not touch the frame: data from
  // 0 to 10 is shown from -0.5 to 10.5.
  if (dataYMax != dataYMin) {
    const float g = float((double(dataYMax) - double(dataYMin)) / 20.0);
    displayYMax = float(double(dataYMax) + double(g));
    displayYMin = float(double(dataYMin) - double(g));
  } else {
    displayYMax = float(double(dataYMax) + 0.05 * std::fabs(double(dataYMax)));
    displayYMin = float(double(dataYMin) - 0.05 * std::fabs(double(displayYMax)));
  }
  xAxisTitle[0] = yAxisTitle[0] = 0;
  PlaceWindow(p, image->windowTag);
  // The image's name has to be read here, before SetName below replaces it with the window's
  // title.
  const QString text = image->name.isEmpty() ? QString("Untitled") : QString("Graph of ") + image->name;
  SetTitle(text);
  image->SetName(text);
  image->SetWindow(this);
  show();
  setFocus(Qt::OtherFocusReason);
}

TGraphWindow::TGraphWindow(const char* title, TArray* x, TArray* y, const char* xTitle, const char* yTitle,
                           TCommander* commander)
    : TWindow(commander) {
  StartWindow();
  BuildFromArrays(x, y, xTitle, yTitle);
  SetTitle(QString::fromUtf8(title ? title : ""));
  show();
  setFocus(Qt::OtherFocusReason);
}

TGraphWindow::TGraphWindow(const char* title, TImage* x, TImage* y, const char* xTitle, const char* yTitle,
                           TCommander* commander)
    : TWindow(commander) {
  StartWindow();
  // A null image becomes a null array, which BuildFromArrays treats as unusable input. The pixels
  // are read, not taken over.
  BuildFromArrays(x ? x->pixelArray : nullptr, y ? y->pixelArray : nullptr, xTitle, yTitle);
  SetTitle(QString::fromUtf8(title ? title : ""));
  show();
  setFocus(Qt::OtherFocusReason);
}

// The x array sets the number of points and the y array the number of curves. The values go both
// into graphData, for plotting, and into a complex image, so that the image alone carries the
// whole graph. The data range must still be empty on entry.
void TGraphWindow::BuildFromArrays(const TArray* x, const TArray* y, const char* xTitle, const char* yTitle) {
  const bool usable = Usable(x) && Usable(y);
  const int p = usable ? x->width : 1;
  const int n = usable ? y->height : 1;
  // The message does not stop the build: xRow repeats the last x row for the curves left over.
  // With 2 x rows and 4 y rows, curves 1, 2 and 3 share x row 1.
  if (usable && x->height != y->height && x->height != 1)
    PutMessage("Unexpected situation in creation of graphwindow");
  // The x row that goes with curve i: its own, the single one, or (heights that
  // do not match) the last x has.
  const auto xRow = [x](int i) { return std::min(i, x->height - 1); };
  graphData = new TArray(p, 2 * n, kRealArray, nullptr);
  image = new TImage(p, n, nullptr, 90.0f, kComplexFloatData);
  float* pairs = image->pixelArray->data;
  if (usable) {
    for (int i = 0; i < n; ++i) {
      float* gx = graphData->data + size_t(i) * size_t(p);
      float* gy = graphData->data + size_t(n + i) * size_t(p);
      for (int j = 0; j < p; ++j) {
        const float xv = RealAt(x, j, xRow(i));
        // A y row shorter than x is filled up with zeros; the curve lengths set further down leave
        // these out. With x 100 wide and y 80, columns 80 to 99 are filler and the length is 80.
        const float yv = j < y->width ? RealAt(y, j, i) : 0.0f;
        gx[j] = xv;
        gy[j] = yv;
        // Each complex element holds x as its real part and y as its imaginary part, the form
        // AddGraph expects in the real row mode.
        pairs[2 * (size_t(i) * size_t(p) + size_t(j))] = xv;
        pairs[2 * (size_t(i) * size_t(p) + size_t(j)) + 1] = yv;
      }
    }
    // The range comes from the source arrays and not from graphData, so the filler zeros of a
    // short y cannot widen it.
    RealRange(y, dataYMin, dataYMax);
    RealRange(x, dataXMin, dataXMax);
  } else {
    // Without data the range collapses to zero, because the empty limits would reach the display
    // range as -1e20 and 1e20.
    dataXMin = dataXMax = dataYMin = dataYMax = 0.0f;
  }
  // The pixels were written straight through the data pointer, so the array has to be told that
  // its statistics are out of date.
  image->pixelArray->MarkStatisticsChanged();
  image->SetDisplayType(kDisplayRealRowGraph);
  image->SetWindow(this);
  // The image scale is the first x step, or 1 for a single point: x values starting 0, 0.5 give
  // 0.5, and 100 points a sizeX of 50.
  const float scale = p >= 2 ? graphData->data[1] - graphData->data[0] : 1.0f;
  image->scaleX = image->scaleY = scale;
  image->sizeX = scale * float(p);
  image->sizeY = scale * float(n);
  displayXMin = dataXMin;
  displayXMax = dataXMax;
  if (dataYMax != dataYMin) {
    const float g = float((double(dataYMax) - double(dataYMin)) / 20.0);
    displayYMax = float(double(dataYMax) + double(g));
    displayYMin = float(double(dataYMin) - double(g));
  } else {
    displayYMax = float(double(dataYMax) + 0.05 * std::fabs(double(dataYMax)));
    displayYMin = float(double(dataYMin) - 0.05 * std::fabs(double(displayYMax)));
  }
  numGraphs = n;
  SetUpCurves(n, p, n != 1 ? 1 : 0);
  // This must follow SetUpCurves, which gives every curve the full length p.
  const int64_t length = usable ? std::min(y->width, p) : 1;
  for (auto& l : graphLengths) l = length;
  // Titles longer than 31 characters are cut to fit the 32-byte field, and a null title becomes an
  // empty one.
  std::snprintf(xAxisTitle, sizeof xAxisTitle, "%s", xTitle ? xTitle : "");
  std::snprintf(yAxisTitle, sizeof yAxisTitle, "%s", yTitle ? yTitle : "");
  PlaceWindow(p, -1);
}

TImage* TGraphWindow::AddGraph(TImage* other) {
  if (!other || !other->pixelArray || !other->pixelArray->data || !image || !image->pixelArray || !graphData)
    return image;
  TArray* source = other->pixelArray;
  // The image and its array each state a size; taking the smaller keeps the reads below inside the
  // array.
  const int e = std::min<int>(other->width, source->width);
  const int f = std::min<int>(other->height, source->height);
  if (e < 1 || f < 1) return image;
  const int k = int(numGraphs);
  const int q = DataWidth();
  const int n = k + f;
  // The data becomes as wide as the wider side: 2 curves of 100 points plus 3 rows of 150 give n =
  // 5 and p = 150.
  const int p = std::max(e, q);
  numGraphs = n;

  // The resize fills just the added entries with e, so the earlier curves keep their lengths.
  graphLengths.resize(size_t(n), e);
  // The colour walk over every place from the first style's colour; the old
  // curves keep theirs, the new ones continue the spread of hues.
  if (graphProperties.empty()) graphProperties.emplace_back();
  graphProperties.resize(size_t(std::max<int>(k, int(graphProperties.size()))));
  // Taken by value, because the resize on the next line may move the elements.
  const GraphWindowProperties first = graphProperties[0];
  graphProperties.resize(size_t(n), first);
  graphColors.resize(size_t(n), first.lineColor);
  QColor colour;
  ConvertRGBColorToQColor(&first.lineColor, &colour);
  float h = 0, s = 0, v = 0;
  colour.getHsvF(&h, &s, &v);
  // The hue advances by 1/n per curve, old ones included though they are not recoloured. With n =
  // 4 and a first hue of 0.6, curve 3 gets 0.6 + 0.75 - 1 = 0.35.
  const float d = float(1.0 / double(n));
  for (int i = 0; i < n; ++i) {
    if (i >= k) {
      RGBColorF c;
      ConvertQColorToRGBColor(&colour, &c);
      graphColors[size_t(i)] = c;
      graphProperties[size_t(i)] = first;
      graphProperties[size_t(i)].lineColor = c;
    }
    h += d;
    if (h > 1.0f) h -= 1.0f;
    colour.setHsvF(h, s, v, 1.0f);
  }

  // The new image: the old rows, then the other image's.
  TImage* old = image;
  TArray* oldPixels = old->pixelArray;
  const bool complexImage = oldPixels->complex;
  // The new image keeps the old one's kind, so a complex row added to a real image loses its
  // imaginary part, and a real row added to a complex one gets zeros there.
  TImage* made = new TImage(p, n, nullptr, 90.0f, complexImage ? kComplexFloatData : kFloatData);
  made->scaleX = made->scaleY = old->scaleX;
  made->sizeX = old->scaleX * float(p);
  made->sizeY = old->scaleX * float(n);
  made->SetDisplayType(old->displayMode);
  made->SetWindow(this);
  float* to = made->pixelArray->data;
  const size_t stride = complexImage ? 2 : 1;
  const int oldRows = std::min<int>(k, oldPixels->height);
  const int oldWidth = std::min(oldPixels->width, p);
  for (int r = 0; r < oldRows; ++r)
    std::copy(oldPixels->data + size_t(r) * size_t(oldPixels->width) * stride,
              oldPixels->data + (size_t(r) * size_t(oldPixels->width) + size_t(oldWidth)) * stride,
              to + size_t(r) * size_t(p) * stride);
  // The other image's rows, each element read as its own kind.
  for (int r = 0; r < f; ++r) {
    float* row = to + size_t(k + r) * size_t(p) * stride;
    for (int j = 0; j < e; ++j) {
      const size_t i = size_t(r) * size_t(source->width) + size_t(j);
      if (complexImage) {
        row[2 * j] = source->complex ? source->data[2 * i] : source->data[i];
        row[2 * j + 1] = source->complex ? source->data[2 * i + 1] : 0.0f;
      } else {
        row[j] = source->complex ? source->data[2 * i] : source->data[i];
      }
    }
  }
  made->pixelArray->MarkStatisticsChanged();
  image = made;
  // The old rows have been copied and image already points at the replacement, so the old image
  // can go now.
  ReleaseImage(old);

  // The old curves into the wider data array.
  TArray* data = new TArray(p, 2 * n, kRealArray, nullptr);
  // The row stride changes from q to p, and the y block moves down to make room for the new x
  // rows: with k = 2 and n = 5, y row 2 becomes row 5.
  for (int i = 0; i < k; ++i) {
    std::copy(graphData->data + size_t(i) * size_t(q), graphData->data + size_t(i + 1) * size_t(q),
              data->data + size_t(i) * size_t(p));
    std::copy(graphData->data + size_t(k + i) * size_t(q), graphData->data + size_t(k + i + 1) * size_t(q),
              data->data + size_t(n + i) * size_t(p));
  }
  delete graphData;
  graphData = data;

  // The new curves from the other image.
  const float scale = old == made ? made->scaleX : made->scaleX;
  const int mode = made->displayMode;
  const int half = p / 2;
  for (int r = 0; r < f; ++r) {
    float* x = data->data + size_t(k + r) * size_t(p);
    float* y = data->data + size_t(n + k + r) * size_t(p);
    if (source->complex) {
      const float* row = source->data + 2 * size_t(r) * size_t(source->width);
      if (mode == kDisplayRealRowGraph || mode == kDisplayGraph) {
        for (int j = 0; j < e; ++j) {
          x[j] = row[2 * j];
          y[j] = row[2 * j + 1];
          dataXMax = std::max(dataXMax, x[j]);
          dataXMin = std::min(dataXMin, x[j]);
        }
      } else {
        // The x row is filled to the full width p, but y just for the e points the other image
        // has; graphLengths ends the curve there.
        for (int j = 0; j < p; ++j) x[j] = float(j) * scale;
        for (int j = 0; j < e; ++j) y[j] = std::sqrt(row[2 * j] * row[2 * j] + row[2 * j + 1] * row[2 * j + 1]);
      }
    } else if (other->realSpace) {
      const float* row = source->data + size_t(r) * size_t(source->width);
      for (int j = 0; j < p; ++j) x[j] = float(j) * scale;
      for (int j = 0; j < e; ++j) y[j] = row[j];
    } else {
      for (int j = 0; j < p; ++j) x[j] = float(j - half) * scale;
      // The centred index wraps within the other image's own row.
      for (int j = 0; j < e; ++j) {
        int h = j - half;
        // The remainder keeps the sign of h, hence the correction below. With p = 10 and a source
        // width of 4, j = 0 gives h = -5, then -1, then 3.
        h %= source->width;
        if (h < 0) h += source->width;
        y[j] = *source->GetDataHK(h, r);
      }
    }
    for (int j = 0; j < e; ++j) {
      dataYMax = std::max(dataYMax, y[j]);
      dataYMin = std::min(dataYMin, y[j]);
    }
  }
  // The display range is rebuilt from the enlarged data range, so a zoom or pan in force before is
  // lost.
  WidenDisplayRange(true, false);
  RefreshOptions();
  update();
  return image;
}

#include "image/TImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "image/TPalette.h"

namespace {
ImageDisplayHook gImageDisplayHook = nullptr;
ImageEditRunner gImageEditRunner = nullptr;

ImageDisplayMode DefaultDisplayMode(int h, bool complex) {
  return h == 1 ? kDisplayRealRowGraph + 3 * int(complex) : kDisplayImageWindow;
}

void InstallGreyPalette(TImage& image) {
  RGBColorF grey[TPalette::kSize];
  FillGreyRamp(grey);
  image.SetPalette(grey, TPalette::kSize);
  image.paletteKind = 1;
}
}  // namespace

void SetImageDisplayHook(ImageDisplayHook hook) { gImageDisplayHook = hook; }
ImageDisplayHook GetImageDisplayHook() { return gImageDisplayHook; }
void SetImageEditRunner(ImageEditRunner runner) { gImageEditRunner = runner; }
ImageEditRunner GetImageEditRunner() { return gImageEditRunner; }

TRect TImage::DisplayRectangle() const {
  if (std::fabs(axisAngle - 90.0f) < 0.01f) return TRect(0, 0, width, height);
  float a = axisAngle <= 90.0f ? axisAngle : 180.0f - axisAngle;
  DegreeToRad(&a);
  const float c = std::cos(a), s = std::sin(a);
  return TRect(0, 0, inear(float(height) * c + float(width)), inear(s * float(height)));
}

void TImage::InitDefaults(int w, int h, float angle) {
  if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide) throw std::invalid_argument("image size out of range");
  objectType = FourCC("imag");
  SetInfo("Image");
  width = static_cast<int16_t>(w);
  height = static_cast<int16_t>(h);
  axisAngle = angle;
  sizeX = float(w);
  sizeY = float(h);
  bounds = DisplayRectangle();
}

TImage::TImage(int w, int h, const void* data, float angle, ImageDataType type) {
  InitDefaults(w, h, angle);
  const bool complex = type == kComplexFloatData || type == kComplexDoubleData;
  pixelArray = new TArray(w, h, complex ? kComplexArray : kRealArray, nullptr);
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  displayMode = DefaultDisplayMode(h, isComplex);
  InstallGreyPalette(*this);
  if (data) {
    if (type >= kInt8Data && type <= kComplexDoubleData) pixelArray->SetData(const_cast<void*>(data), type, false);
    pixels = pixelArray->data;
    SetMeanAndStandardDeviation();
  }
}

TImage::TImage(const TArray* array, float angle) {
  if (!array) throw std::invalid_argument("image from a null array");
  InitDefaults(array->width, array->height, angle);
  pixelArray = new TArray(*array);
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  displayMode = DefaultDisplayMode(height, isComplex);
  InstallGreyPalette(*this);
}

TImage::TImage(QWidget* w, const TArray* array, float angle) : TImage(array, angle) {
  window = w;
  SetMeanAndStandardDeviation();
}

TImage::TImage(const TArray& array, const TRect* rect) {
  pixelArray = new TArray(array, rect);
  InitDefaults(pixelArray->width, pixelArray->height, 90.0f);
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  displayMode = DefaultDisplayMode(height, isComplex);
  InstallGreyPalette(*this);
}

TImage::TImage(const TImage& re, const TImage& im) {
  objectType = FourCC("imag");
  SetInfo("Image");
  pixelArray = new TArray(*re.pixelArray, *im.pixelArray);
  width = re.width;
  height = re.height;
  axisAngle = re.axisAngle;
  sizeX = re.sizeX;
  sizeY = re.sizeY;
  scaleX = re.scaleX;
  scaleY = re.scaleY;
  std::memcpy(unitString, re.unitString, sizeof unitString);
  std::memcpy(valueUnitString, re.valueUnitString, sizeof valueUnitString);
  unitKind = re.unitKind;
  isComplex = true;
  pixels = pixelArray->data;
  bounds = TRect(0, 0, 0, 0);
  InstallGreyPalette(*this);
}

TImage::TImage(const QString&) {
  objectType = FourCC("imag");
  SetInfo("Image");
  modified = false;
  InstallGreyPalette(*this);
}

TImage::TImage(const TImage* src, const TRect* rect) : TObject(*src) { CopyFrom(*src, rect, true); }
TImage::TImage(const TImage& src, const TRect* rect) : TObject(src) { CopyFrom(src, rect, false); }

void TImage::CopyFrom(const TImage& src, const TRect* rect, bool fromPointer) {
  window = nullptr;
  drawingArea = nullptr;
  ownerList = nullptr;
  SetInfo("Image");  // replaces (and frees) the info record the TObject copy made
  complexDisplayMode = src.complexDisplayMode;
  scaleX = src.scaleX;
  scaleY = src.scaleY;
  std::memcpy(unitString, src.unitString, sizeof unitString);
  std::memcpy(valueUnitString, src.valueUnitString, sizeof valueUnitString);
  unitKind = src.unitKind;
  logDisplay = src.logDisplay;
  minValue = src.minValue, blackLimit = src.blackLimit, whiteLimit = src.whiteLimit, maxValue = src.maxValue;
  contrast = src.contrast, brightness = src.brightness;
  displayMin = src.displayMin, displayMax = src.displayMax, displayLow = src.displayLow, displayHigh = src.displayHigh;
  mean = src.mean;
  standardDeviation = src.standardDeviation;
  realSourceTransform = src.realSourceTransform;
  realSourceTransformPending = src.realSourceTransformPending;
  isComplex = src.isComplex;
  if (!rect) {
    width = src.width, height = src.height;
    axisAngle = src.axisAngle;
    sizeX = src.sizeX, sizeY = src.sizeY;
    offsetX = src.offsetX;
    meanIsZero = src.meanIsZero;
    realSpace = src.realSpace;
    userLimits = src.userLimits;
    displayMode = fromPointer ? src.displayMode : kDisplayImageWindow;
    pixelArray = src.pixelArray ? new TArray(*src.pixelArray) : new TArray(width, height, kRealArray, nullptr);
  } else {
    // Clip to the source so a stray rectangle never reads outside it.
    const int sw = src.width, sh = src.height;
    const int l = std::clamp(rect->left, 0, sw), t = std::clamp(rect->top, 0, sh);
    const int r = std::clamp(rect->right, l, sw), b = std::clamp(rect->bottom, t, sh);
    width = static_cast<int16_t>(r - l);
    height = static_cast<int16_t>(b - t);
    bounds = TRect(0, 0, width, height);
    axisAngle = 90.0f;
    sizeX = sw > 0 ? src.sizeX * float(width) / float(sw) : 0.0f;
    sizeY = sh > 0 ? src.sizeY * float(height) / float(sh) : 0.0f;
    offsetX = 0.0f;
    meanIsZero = false;
    userLimits = false;
    realSpace = src.realSpace;
    const TArray* a = src.pixelArray;
    pixelArray = new TArray(width, height, a && a->complex ? kComplexArray : kRealArray, nullptr);
    if (a) {
      pixelArray->storageMode = a->storageMode;
      if (a->storageMode == kRealSpaceStorage) {
        const int n = a->complex ? 2 : 1;
        for (int y = 0; y < height; ++y)
          std::memcpy(pixelArray->data + size_t(y) * width * n, a->data + (size_t(y + t) * a->width + l) * n,
                      sizeof(float) * size_t(width) * n);
      } else if (a->storageMode == kReciprocalSpaceStorage) {
        TArray* sa = const_cast<TArray*>(a);
        pixelArray->storageMode = kRealSpaceStorage;
        realSpace = true;
        const int hw = sw / 2, hh = sh / 2;
        for (int y = t; y < b; ++y)
          for (int x = l; x < r; ++x) {
            const float* v = sa->GetDataHK(x - hw, y - hh);
            float* d = pixelArray->data + (size_t(y - t) * width + (x - l)) * (a->complex ? 2 : 1);
            d[0] = v[0];
            if (a->complex) d[1] = v[1];
          }
      }
    }
    displayMode = DefaultDisplayMode(height, pixelArray->complex);
  }
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  InstallGreyPalette(*this);
}

TImage& TImage::operator=(const TImage& src) {
  if (this == &src) return *this;
  delete displayImage;
  displayImage = nullptr;
  delete lineTrace;
  lineTrace = nullptr;
  width = src.width, height = src.height;
  axisAngle = src.axisAngle;
  bounds = src.bounds;
  objectType = src.objectType;
  unitKind = src.unitKind;
  complexDisplayMode = src.complexDisplayMode;
  displayMode = src.displayMode;
  paletteKind = src.paletteKind;
  sizeX = src.sizeX, sizeY = src.sizeY;
  scaleX = src.scaleX, scaleY = src.scaleY;
  std::memcpy(unitString, src.unitString, sizeof unitString);
  std::memcpy(valueUnitString, src.valueUnitString, sizeof valueUnitString);
  minValue = src.minValue, blackLimit = src.blackLimit, whiteLimit = src.whiteLimit, maxValue = src.maxValue;
  contrast = src.contrast, brightness = src.brightness;
  std::memcpy(displayHistogram, src.displayHistogram, sizeof displayHistogram);
  meanIsZero = src.meanIsZero;
  realSpace = src.realSpace;
  realSourceTransform = src.realSourceTransform;
  realSourceTransformPending = src.realSourceTransformPending;
  userLimits = src.userLimits;
  logDisplay = src.logDisplay;
  mean = src.mean;
  standardDeviation = src.standardDeviation;
  selected = false;
  isDisplayed = false;
  modified = true;
  SetInfo("Image");
  if (src.pixelArray) {
    if (pixelArray) *pixelArray = *src.pixelArray;
    else pixelArray = new TArray(*src.pixelArray);
  }
  if (pixelArray) {
    isComplex = pixelArray->complex;
    pixels = pixelArray->data;
  }
  return *this;
}

TImage::~TImage() {
  if (ownsDisplayArray) delete displayArray;
  delete palette;
  delete pixelArray;
  delete lineTrace;
  delete displayImage;
}

TImage* TImage::Copy() { return new TImage(this, nullptr); }

void TImage::SyncFromArray() {
  if (!pixelArray) return;
  pixels = pixelArray->data;
  isComplex = pixelArray->complex;
  if (width != pixelArray->width || height != pixelArray->height) {
    width = static_cast<int16_t>(pixelArray->width);
    height = static_cast<int16_t>(pixelArray->height);
    sizeChanged = true;
  }
}

void TImage::SetName(const QString& n) {
  name = n;
  auto* w = dynamic_cast<TObjectWindow*>(window);
  if (!w || (w->GetWindowKind() != FourCC("iwnd") && w->GetWindowKind() != FourCC("igrf"))) return;
  window->setWindowTitle(QString::asprintf("%d : ", int(windowTag)) + name);
}

void TImage::SetName(const char* n) { SetName(n ? QString::fromUtf8(n) : QString()); }

void TImage::SetFilePath(const QString& path) {
  filePath = path;
  fileInfo = QFileInfo(path);
  name = fileInfo.completeBaseName();
  hasFile = true;
}

void TImage::SetMeanAndStandardDeviation() {
  mean = 0.0;
  standardDeviation = 0.0;
  minValue = 1e30f;
  maxValue = -1e30f;
  if (!pixelArray || !pixelArray->data) return;
  const size_t n = size_t(width) * size_t(height);
  const float* d = pixelArray->data;
  const bool c = pixelArray->complex;
  auto value = [&](size_t i) { return c ? std::sqrt(d[2 * i] * d[2 * i] + d[2 * i + 1] * d[2 * i + 1]) : d[i]; };
  double sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const float v = value(i);
    if (v > maxValue) maxValue = v;
    if (v < minValue) minValue = v;
    sum += v;
  }
  mean = sum / double(n);
  double sq = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const float dv = float(double(value(i)) - mean);
    sq += double(dv * dv);
  }
  standardDeviation = std::sqrt(sq / double(n));
  if (mean != 0.0) meanIsZero = false;
  pixelArray->min = minValue;
  pixelArray->max = maxValue;
  pixelArray->mean = mean;
  pixelArray->stdv = standardDeviation;
}

void TImage::SetData(void* data, ImageDataType type, bool columnMajor) {
  if (pixelArray) pixelArray->SetData(data, type, columnMajor);
  if (pixelArray) {
    pixels = pixelArray->data;
    isComplex = pixelArray->complex;
  }
  SetMeanAndStandardDeviation();
}

void TImage::Update(bool recompute) {
  if (!isDisplayed || !pixelArray) return;
  if (width != pixelArray->width || height != pixelArray->height) {
    width = static_cast<int16_t>(pixelArray->width);
    height = static_cast<int16_t>(pixelArray->height);
    bounds = DisplayRectangle();
    sizeChanged = true;
  }
  pixels = pixelArray->data;
  if (displayImage) {
    delete displayImage;
    displayImage = nullptr;
    CreateQImage(recompute, false);
  }
  if (lineTrace) lineTrace->SetTraceData();
}

void TImage::Edit() {
  if (!window || !gImageEditRunner) return;
  if (gImageEditRunner(this)) window->update();
}

void TImage::GetObjectInfoText(char* text) {
  std::snprintf(text, 256, "Image: \n%s\nWidth=%d\nHeight=%d", name.toLatin1().constData(), int(width), int(height));
}

void TImage::SetPalette(const RGBColorF* colours, short n) {
  delete palette;
  palette = new TPalette(colours, n);
  if (displayImage && palette->list) {
    if (displayImage->colorCount() > 0) {
      for (int i = 0; i < displayImage->colorCount() && i < palette->list->size(); ++i)
        displayImage->setColor(i, (*palette->list)[i]);
    } else {
      displayImage->setColorTable(*palette->list);
    }
  }
  if (window) window->update();
}

void TImage::SetPalette(const TPalette* other) {
  TPalette copy(other);
  delete palette;
  palette = new TPalette(&copy);
  if (displayImage && palette->list) {
    if (displayImage->colorCount() > 0) {
      for (int i = 0; i < displayImage->colorCount() && i < palette->list->size(); ++i)
        displayImage->setColor(i, (*palette->list)[i]);
    } else {
      displayImage->setColorTable(*palette->list);
    }
  }
  if (window) window->update();
}

// ---- on screen (basic; the image window builds on these) ----

void TImage::Draw(QPainter& p) {
  TRect source(0, 0, width, height);
  Draw(p, source, bounds, false);
}

void TImage::Draw(QPainter& p, TRect& destination, bool smooth) {
  TRect source(0, 0, width, height);
  Draw(p, source, destination, smooth);
}

void TImage::Draw(QPainter& p, TRect& source, TRect& destination, bool smooth) {
  if (!displayImage) CreateQImage(true, false);
  isDisplayed = true;
  if (!displayImage || displayImage->isNull()) return;
  QRectF to(destination.left, destination.top, destination.right - destination.left,
            destination.bottom - destination.top);
  QRectF from(source.left, source.top, source.right - source.left, source.bottom - source.top);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  p.drawImage(to, *displayImage, from);
  p.restore();
}

QImage TImage::ScrapPicture() const {
  if (displayImage) return *displayImage;
  TImage* self = const_cast<TImage*>(this);
  self->CreateQImage(true, false);
  return displayImage ? *displayImage : QImage();
}

bool TImage::InObject(QPoint& p) {
  dragX = p.x();
  dragY = p.y();
  return p.x() >= bounds.left && p.x() < bounds.right && p.y() >= bounds.top && p.y() < bounds.bottom;
}

bool TImage::mouseMoveEvent(QMouseEvent* e, int tool) {
  if (tool != 0 && tool != 18) return false;
  QPoint at = e->position().toPoint();
  const int dx = at.x() - dragX, dy = at.y() - dragY;
  dragX = at.x();
  dragY = at.y();
  Shift(static_cast<short>(dx), static_cast<short>(dy));
  return true;
}

bool TImage::Display(QWidget* w, TRect* part) {
  return gImageDisplayHook ? gImageDisplayHook(this, w, part) : false;
}

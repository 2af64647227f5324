/*
 * Builds, copies, names and refreshes a 2D image around the pixel array it owns. The pixels
 * pointer and isComplex mirror that array, so they are read again after it is replaced or
 * converted. Constructors fail by throwing: bad sizes and null arrays after a message, lack of
 * memory without one. Assignment and SetData report lack of memory themselves and return. A pixel
 * change travels outward: array, mirrored fields, statistics, then Update, which rebuilds the
 * picture and the line trace of a displayed image.
 */
#include "image/TImage.h"
#include "image/TImageVolumeOwner.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "core/Numerics.h"
#include "core/TObjectWindow.h"
#include "core/UserMessages.h"
#include "image/ImageScreen.h"
#include "image/TPalette.h"

namespace {
// Both hooks are plain process-wide pointers without locking, null until the window layer installs
// them; Edit tests its runner before the call.
ImageDisplayHook gImageDisplayHook = nullptr;
ImageEditRunner gImageEditRunner = nullptr;

// One-row images open as graphs: 4 + 3 * 0 = 4 is the real row graph, 4 + 3 * 1 = 7 the complex
// one. The arithmetic relies on those two constants staying 3 apart.
ImageDisplayMode DefaultDisplayMode(int h, bool complex) {
  return h == 1 ? kDisplayRealRowGraph + 3 * int(complex) : kDisplayImageWindow;
}

// Sizes are 16-bit: a side beyond that would be silently cut.
void CheckSides(int w, int h) {
  // Zero sides pass, so empty images are legal; 32767 passes and 32768 throws. The message is out
  // before the throw, so a catcher need not repeat it.
  if (w >= 0 && h >= 0 && w <= TImage::kMaxSide && h <= TImage::kMaxSide) return;
  PutMessage(QString::asprintf("An image of %d x %d pixels cannot be made: each side must lie between 0 and %d.", w,
                               h, TImage::kMaxSide));
  throw std::invalid_argument("image size out of range");
}

// A constructor that cannot get its pixel memory gives up; whoever asked for
// the image reports it once (an operation making several images says it once).
[[noreturn]] void OutOfMemory() { throw std::bad_alloc(); }

void InstallGreyPalette(TImage& image) {
  RGBColorF grey[TPalette::kSize];
  FillGreyRamp(grey);
  image.SetPalette(grey, TPalette::kSize);
  // Set after SetPalette, so the kind ends as 1 whatever the setter stored.
  image.paletteKind = 1;
}
}  // namespace

void SetImageDisplayHook(ImageDisplayHook hook) { gImageDisplayHook = hook; }
ImageDisplayHook GetImageDisplayHook() { return gImageDisplayHook; }
void SetImageEditRunner(ImageEditRunner runner) { gImageEditRunner = runner; }
ImageEditRunner GetImageEditRunner() { return gImageEditRunner; }

// Gives the upright box around the sheared image. An obtuse angle is folded to its acute partner,
// since both lean equally far: 100 x 100 at 120 degrees uses 60, giving a width of 100 * 0.5 + 100
// = 150 and a height of about 86.6 before conversion to integers.
TRect TImage::DisplayRectangle() const {
  if (std::fabs(axisAngle - 90.0f) < 0.01f) return TRect(0, 0, width, height);
  float a = axisAngle <= 90.0f ? axisAngle : 180.0f - axisAngle;
  DegreeToRad(&a);
  const float c = std::cos(a), s = std::sin(a);
  return TRect(0, 0, inear(float(height) * c + float(width)), inear(s * float(height)));
}

// The size check must come first, because the casts to 16 bits below would wrap a larger side. The
// bounds come last, because DisplayRectangle reads the width, height and angle set here. No pixel
// memory is touched.
void TImage::InitDefaults(int w, int h, float angle) {
  CheckSides(w, h);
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
  try {
    pixelArray = new TArray(w, h, complex ? kComplexArray : kRealArray, nullptr);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  displayMode = DefaultDisplayMode(h, isComplex);
  InstallGreyPalette(*this);
  // Without data the statistics keep their not-computed marks. With data of a type outside the
  // listed range the pixels stay zero, yet the statistics are still computed.
  if (data) {
    if (type >= kInt8Data && type <= kComplexDoubleData) pixelArray->SetData(const_cast<void*>(data), type, false);
    // Read again because SetData may have given the array another buffer.
    pixels = pixelArray->data;
    SetMeanAndStandardDeviation();
  }
}

TImage::TImage(const TArray* array, float angle) {
  if (!array) {
    PutMessage("An image cannot be made without its pixel array.");
    throw std::invalid_argument("image from a null array");
  }
  // Checks the array's int sizes before memory is spent on the copy. This constructor leaves the
  // statistics uncomputed; the overload taking a window computes them.
  InitDefaults(array->width, array->height, angle);
  try {
    pixelArray = new TArray(*array);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  displayMode = DefaultDisplayMode(height, isComplex);
  InstallGreyPalette(*this);
}

// The window is only recorded: nothing is opened and isDisplayed stays false.
TImage::TImage(QWidget* w, const TArray* array, float angle) : TImage(array, angle) {
  window = w;
  SetMeanAndStandardDeviation();
}

TImage::TImage(const TArray& array, const TRect* rect) {
  // The requested size is checked before allocation; the final size is then taken from the array
  // actually made.
  if (rect) CheckSides(rect->right - rect->left, rect->bottom - rect->top);
  else CheckSides(array.width, array.height);
  try {
    pixelArray = new TArray(array, rect);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
  InitDefaults(pixelArray->width, pixelArray->height, 90.0f);
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  displayMode = DefaultDisplayMode(height, isComplex);
  InstallGreyPalette(*this);
}

// The first image supplies the size, angle, calibration and units; the second contributes only its
// pixels. The name and file identity of both are left behind.
TImage::TImage(const TImage& re, const TImage& im) {
  if (!re.pixelArray || !im.pixelArray) {
    PutMessage("An image cannot be made without its pixel array.");
    throw std::invalid_argument("complex image from an image without pixels");
  }
  objectType = FourCC("imag");
  SetInfo("Image");
  try {
    pixelArray = new TArray(*re.pixelArray, *im.pixelArray);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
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
  // The bounds start empty here, unlike in the constructors that go through InitDefaults.
  bounds = TRect(0, 0, 0, 0);
  InstallGreyPalette(*this);
}

// The text is ignored. The result has no pixel array, zero sides and a null pixels pointer, and
// counts as unmodified, so methods must test pixelArray before using it.
TImage::TImage(const QString&) {
  objectType = FourCC("imag");
  SetInfo("Image");
  modified = false;
  InstallGreyPalette(*this);
}

// The source must not be null, as it is dereferenced at once. The pointer form keeps the source's
// display mode in a whole copy; the reference form resets it to the image window.
TImage::TImage(const TImage* src, const TRect* rect) : TObject(*src) { CopyFrom(*src, rect, true); }
TImage::TImage(const TImage& src, const TRect* rect) : TObject(src) { CopyFrom(src, rect, false); }

void TImage::CopyFrom(const TImage& src, const TRect* rect, bool fromPointer) {
  // The TObject copy brought over the source's attachments; clearing them keeps the new image out
  // of the source's window and list. Name, file identity, volume owner, display picture and line
  // trace are not copied either.
  window = nullptr;
  drawingArea = nullptr;
  ownerList = nullptr;
  SetInfo("Image");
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
    try {
      // A source without pixels still yields an array of its size, so the copy has one in either
      // case.
      pixelArray = src.pixelArray ? new TArray(*src.pixelArray) : new TArray(width, height, kRealArray, nullptr);
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
  } else {
    // Clip to the source so a stray rectangle never reads outside it.
    const int sw = src.width, sh = src.height;
    // Right and bottom are clamped from the already clamped left and top, so the size cannot turn
    // negative. In a source 100 wide, left 120 and right 80 both become 100, giving width 0.
    const int l = std::clamp(rect->left, 0, sw), t = std::clamp(rect->top, 0, sh);
    const int r = std::clamp(rect->right, l, sw), b = std::clamp(rect->bottom, t, sh);
    width = static_cast<int16_t>(r - l);
    height = static_cast<int16_t>(b - t);
    bounds = TRect(0, 0, width, height);
    axisAngle = 90.0f;
    // The physical size shrinks with the pixel count: 50 of 200 columns of an image with sizeX 10
    // gives 2.5. The test avoids dividing by an empty source's zero width.
    sizeX = sw > 0 ? src.sizeX * float(width) / float(sw) : 0.0f;
    sizeY = sh > 0 ? src.sizeY * float(height) / float(sh) : 0.0f;
    offsetX = 0.0f;
    // A region of a zero-mean image generally has a mean of its own, so the flag cannot be
    // inherited.
    meanIsZero = false;
    userLimits = false;
    realSpace = src.realSpace;
    const TArray* a = src.pixelArray;
    try {
      if (!a || !a->data) {
        pixelArray = new TArray(width, height, kRealArray, nullptr);
      } else if (width == 0 || height == 0) {
        // An empty region keeps the real or complex kind without going through the region copy.
        pixelArray = new TArray(width, height, a->complex ? kComplexArray : kRealArray, nullptr);
      } else if (a->storageMode == kReciprocalSpaceStorage) {
        // As the window shows it: pixel (x, y) is element (x - w/2, y - h/2), wrapped.
        const TRect shifted(l - sw / 2, t - sh / 2, r - sw / 2, b - sh / 2);
        // In a source 256 wide, l = 128 maps to element 0 and l = 0 to element -128, which wraps
        // to 128. The cut-out is then treated as an ordinary real-space picture.
        pixelArray = new TArray(*a, &shifted);
        realSpace = true;
      } else if (a->storageMode == kRealSpaceStorage) {
        const TRect part(l, t, r, b);
        pixelArray = new TArray(*a, &part);
      } else {
        pixelArray = new TArray(width, height, a->complex ? kComplexArray : kRealArray, nullptr);
        pixelArray->storageMode = a->storageMode;
      }
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
    // Chosen from the region's own shape: a single row cut from a window image becomes a graph.
    displayMode = DefaultDisplayMode(height, pixelArray->complex);
  }
  // Overrides the flag copied from the source above, since the array just made decides.
  isComplex = pixelArray->complex;
  pixels = pixelArray->data;
  // The copy starts with the grey ramp, whatever palette the source has.
  InstallGreyPalette(*this);
}

TImage& TImage::operator=(const TImage& src) {
  if (this == &src) return *this;
  // The new pixels first: a failed allocation leaves this image as it was.
  // An array of another element count is replaced, since the sizes follow src.
  TArray* replacement = nullptr;
  const TArray* from = src.pixelArray;
  // Equal counts and kinds reuse the present array: 100 x 200 and 200 x 100 both hold 20000
  // elements, so no replacement is made.
  if (from && (!pixelArray || pixelArray->count != from->count || pixelArray->complex != from->complex)) {
    try {
      replacement = new TArray(*from);
    } catch (const std::bad_alloc&) {
      PutMessage("Out of Memory");
      return *this;
    }
  }
  // Both were derived from the old pixels. They are deleted only after the allocation has
  // succeeded, so the early return above loses nothing.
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
  // Update does nothing from here until the image is displayed again. The name, file identity and
  // window pointer of this image stay as they were.
  isDisplayed = false;
  modified = true;
  SetInfo("Image");
  if (replacement) {
    delete pixelArray;
    pixelArray = replacement;
  } else if (src.pixelArray) {
    *pixelArray = *src.pixelArray;
  }
  if (pixelArray) {
    isComplex = pixelArray->complex;
    // The old buffer may have been freed with the replaced array.
    pixels = pixelArray->data;
  }
  return *this;
}

TImage::~TImage() {
  // The display array can belong to someone else, so it goes only when the flag says it is owned;
  // the other pointers here are always owned.
  if (ownsDisplayArray) delete displayArray;
  delete palette;
  delete pixelArray;
  delete lineTrace;
  delete displayImage;
}

// Takes the pointer form, so the display mode survives. The caller owns the result, and lack of
// memory arrives as std::bad_alloc.
TImage* TImage::Copy() { return new TImage(this, nullptr); }

// The pointer and complex flag are refreshed even when the size is then refused. The bounds are
// left alone, whereas Update recomputes them when it finds a new size.
void TImage::SyncFromArray() {
  if (!pixelArray) return;
  pixels = pixelArray->data;
  isComplex = pixelArray->complex;
  if (pixelArray->width > kMaxSide || pixelArray->height > kMaxSide) {
    PutMessage(QString::asprintf("An image of %d x %d pixels cannot be shown: each side must be at most %d.",
                                 pixelArray->width, pixelArray->height, kMaxSide));
    return;  // 16-bit sizes would wrap
  }
  if (width != pixelArray->width || height != pixelArray->height) {
    width = static_cast<int16_t>(pixelArray->width);
    height = static_cast<int16_t>(pixelArray->height);
    sizeChanged = true;
  }
}

namespace {
// The tag text of an image or graph window showing the image; false for other windows.
bool TitledWindowTag(QWidget* window, int16_t windowTag, QByteArray& tag) {
  const uint32_t kind = WindowKindOf(window);
  if (kind != FourCC("iwnd") && kind != FourCC("igrf")) return false;
  // The window's own tag text wins; without a link, tag number 3 gives "A3".
  if (TImageWindowLink* link = ImageWindowLinkOf(window)) tag = link->WindowTagText().toLatin1();
  else tag = QByteArray("A") + QByteArray::number(windowTag);
  return true;
}
}  // namespace

void TImage::SetName(const QString& n) {
  name = n;
  QByteArray tag;
  if (!TitledWindowTag(window, windowTag, tag)) return;
  char head[256];
  std::snprintf(head, sizeof head, "%s : ", tag.constData());
  // Only the prefix passes through the fixed buffer, so a long name reaches the title uncut and
  // keeps characters outside Latin-1.
  window->setWindowTitle(QString::fromLatin1(head) + name);
}

void TImage::SetName(const char* n) {
  // The full name is kept, null counting as empty, while the title built below is cut to 255
  // bytes.
  name = n ? QString::fromUtf8(n) : QString();
  QByteArray tag;
  if (!TitledWindowTag(window, windowTag, tag)) return;
  char title[256];
  std::snprintf(title, sizeof title, "%s : %s", tag.constData(), n ? n : "");
  window->setWindowTitle(QString::fromUtf8(title));
}

void TImage::SetFilePath(const QString& path) {
  filePath = path;
  fileInfo = QFileInfo(path);
  // Drops only the last suffix: "run.01.dm3" becomes "run.01". The name is assigned directly, so
  // an open window keeps its title, and the file need not exist.
  name = fileInfo.completeBaseName();
  hasFile = true;
}

void TImage::SetMeanAndStandardDeviation() {
  mean = 0.0;
  standardDeviation = 0.0;
  // The extremes start inverted, so without a pixel array the minimum stays above the maximum.
  minValue = 1e30f;
  maxValue = -1e30f;
  if (!pixelArray) return;
  ValueStatistics(*pixelArray, minValue, maxValue, mean, standardDeviation);
  // The flag is only ever cleared here; a mean of exactly 0 does not set it.
  if (mean != 0.0) meanIsZero = false;
  // The array keeps its own copy of the statistics, which must agree with the image's.
  pixelArray->min = minValue;
  pixelArray->max = maxValue;
  pixelArray->mean = mean;
  pixelArray->stdv = standardDeviation;
}

void TImage::SetData(void* data, ImageDataType type, bool columnMajor) {
  if (!pixelArray) {
    PutMessage("This image has no pixel array to take the data.");
    return;
  }
  try {
    // The array makes itself complex or real before converting; a failed
    // allocation there leaves it untouched.
    pixelArray->SetData(data, type, columnMajor);
  } catch (const std::bad_alloc&) {
    PutMessage("Out of Memory");
    return;
  }
  pixels = pixelArray->data;
  isComplex = pixelArray->complex;
  // Needed because the old statistics describe the replaced values. The display is not refreshed;
  // that takes a later Update.
  SetMeanAndStandardDeviation();
}

void TImage::Update(bool recompute) {
  if (!isDisplayed || !pixelArray) return;
  if (pixelArray->width > kMaxSide || pixelArray->height > kMaxSide) {
    PutMessage(QString::asprintf("An image of %d x %d pixels cannot be shown: each side must be at most %d.",
                                 pixelArray->width, pixelArray->height, kMaxSide));
    return;
  }
  if (width != pixelArray->width || height != pixelArray->height) {
    width = static_cast<int16_t>(pixelArray->width);
    height = static_cast<int16_t>(pixelArray->height);
    // This returns the rectangle to the origin, dropping any earlier shift or zoom, but only when
    // the size changed.
    bounds = DisplayRectangle();
    sizeChanged = true;
  }
  pixels = pixelArray->data;
  isComplex = pixelArray->complex;
  // The picture is rebuilt only if one existed, and recompute has an effect only then.
  if (displayImage) {
    delete displayImage;
    displayImage = nullptr;
    CreateQImage(recompute, false);
    // Without a palette the load below would return without setting any colours.
    if (!palette) InstallGreyPalette(*this);
    LoadPaletteIntoDisplayImage();
  }
  // Comes last, so the profile is sampled from the refreshed pixels and sizes.
  if (lineTrace) lineTrace->SetTraceData();
}

void TImage::Edit() {
  if (!window) {
    PutMessage("The image information can be edited only while the image is shown in a window.");
    return;
  }
  // With no runner installed nothing happens and no message appears; the repaint follows only an
  // accepted dialog.
  if (gImageEditRunner && gImageEditRunner(this)) window->update();
}

void TImage::GetObjectInfoText(char* text) {
  // The caller's buffer must hold at least 256 bytes; longer text is cut, so a long name can push
  // out the size lines.
  std::snprintf(text, 256, "Image: \n%s\nWidth=%d\nHeight=%d", name.toLatin1().constData(), int(width), int(height));
}

void TImage::LoadPaletteIntoDisplayImage() {
  if (!displayImage || !palette || !palette->list) return;
  // An existing table is overwritten up to the shorter of the two lengths, leaving further entries
  // as they were; an empty one takes the whole palette.
  if (displayImage->colorCount() > 0) {
    for (int i = 0; i < displayImage->colorCount() && i < palette->list->size(); ++i)
      displayImage->setColor(i, (*palette->list)[i]);
  } else {
    displayImage->setColorTable(*palette->list);
  }
}

// Null for a null image as well as for one outside any volume, so callers need no test of their
// own.
TImageVolumeOwner* VolumeOwnerOf(const TImage* image) { return image ? image->volumeOwner : nullptr; }
